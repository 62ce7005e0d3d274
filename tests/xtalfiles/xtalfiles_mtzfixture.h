#ifndef QEL_TESTS_XTALFILES_MTZFIXTURE_H
#define QEL_TESTS_XTALFILES_MTZFIXTURE_H

// MTZ test material: a known structure the writer writes, and an assembler of MTZ files from
// their parts (preamble, reflection table, header records, tail) so that a malformed variant
// is a few lines.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/capture.h"
#include "xtalfiles/cmtzlib.h"
#include "xtalfiles/library_utils.h"
#include "xtalfiles/zerv_parser.h"
#include "tests/xtalfiles/mtz_symmetry.h"

namespace xtaltest {

inline const float kNan = zerv_nan().f;

inline std::string Pad80(const std::string& s) { return s.size() >= 80 ? s.substr(0, 80) : s + std::string(80 - s.size(), ' '); }

// The symmetry of P 21 21 21 under the given space-group name.
inline void SetP212121(MTZSYMM& sym, const char* name = "P 21 21 21") {
  SetSymmetry(sym, 19, name, "PG222", "X,Y,Z, -X+1/2,-Y,Z+1/2, -X,Y+1/2,-Z+1/2, X+1/2,-Y+1/2,-Z", 4);
}

// The structure of the byte tests: a base crystal with H, K, L and a crystal of two datasets,
// P 21 21 21, three reflections, two history lines and two batches added out of order.
struct Known {
  MTZ* mtz;
  MTZCOL* cols[7];  // H K L FP SIGFP DANO M_ISYM
  MTZCOL* unused;
};

inline const float kRefl[3][7] = {
    {1, 0, 0, 100.5f, 2.25f, kNan, 1},
    {0, 2, 3, 50.0f, 1.5f, -0.75f, 2},
    {-1, 1, 1, 75.25f, 3.0f, 1.125f, 3},
};

inline Known BuildKnown(bool in_memory) {
  Known k;
  MTZ* mtz = MtzMalloc(0, nullptr);
  mtz->reflections_in_memory = in_memory ? 1 : 0;
  std::strcpy(mtz->title, "Known structure for the writer");
  const float nocell[6] = {0, 0, 0, 0, 0, 0};
  const float cell[6] = {50, 60, 70, 90, 90, 90};
  MTZXTAL* base = MtzAddXtal(mtz, "HKL_base", "HKL_base", nocell);
  MTZSET* hkl = MtzAddDataset(mtz, base, "HKL_base", 0.0f);
  k.cols[0] = MtzAddColumn(mtz, hkl, "H", "H");
  k.cols[1] = MtzAddColumn(mtz, hkl, "K", "H");
  k.cols[2] = MtzAddColumn(mtz, hkl, "L", "H");
  MTZXTAL* x1 = MtzAddXtal(mtz, "crystal1", "proj1", cell);
  MTZSET* native = MtzAddDataset(mtz, x1, "native", 1.5418f);
  MTZSET* peak = MtzAddDataset(mtz, x1, "peak", 0.97925f);
  k.cols[3] = MtzAddColumn(mtz, native, "FP", "F");
  k.cols[4] = MtzAddColumn(mtz, native, "SIGFP", "Q");
  k.cols[5] = MtzAddColumn(mtz, peak, "DANO", "D");
  k.cols[6] = MtzAddColumn(mtz, peak, "M_ISYM", "Y");
  k.unused = MtzAddColumn(mtz, peak, "unused", "R");
  MtzToggleColumn(k.unused);
  MTZCOL* order[5] = {k.cols[0], k.cols[1], k.cols[2], nullptr, nullptr};
  MtzSetSortOrder(mtz, order);

  SetP212121(mtz->symmetry, "P 21 21 21   ");

  const char history[2][80] = {"From the writer test", "  second line"};
  MtzAddHistory(mtz, history, 2);

  MTZBATCH* twelve = MtzMallocBatch();
  twelve->number = 12;
  std::strcpy(twelve->title, "batch twelve");
  twelve->dataset_id = peak->setid;
  MTZBATCH* seven = MtzMallocBatch();
  seven->number = 7;
  std::strcpy(seven->title, "batch seven");
  std::strcpy(seven->axis_labels[0], "PHI");
  std::strcpy(seven->axis_labels[1], "KAPPA");
  std::strcpy(seven->axis_labels[2], "OMEGA");
  seven->data_type = 2;
  seven->naxes = 3;
  seven->ndetectors = 1;
  seven->dataset_id = peak->setid;
  for (int i = 0; i < 6; i++) seven->cell[i] = cell[i];
  seven->phi_start = 10.0f;
  seven->phi_end = 11.0f;
  seven->wavelength = 0.97925f;
  seven->detector_distance[0] = 150.0f;
  seven->detector_distance[1] = 99.0f;  // a second detector the batch does not have
  twelve->next = seven;
  mtz->batch = twelve;
  k.mtz = mtz;
  return k;
}

inline void WriteReflections(Known& k) {
  for (int r = 0; r < 3; r++) ASSERT_EQ(zerv_lwrefl(k.mtz, kRefl[r], k.cols, 7, r + 1), 1);
}

inline std::string WriteKnownInMemory(const std::string& path) {
  Known k = BuildKnown(true);
  WriteReflections(k);
  EXPECT_EQ(MtzPut(k.mtz, path.c_str()), 1);
  MtzFree(k.mtz);
  return qeltest::ReadFile(path);
}

inline std::string WriteKnownInFileMode(const std::string& path) {
  Known k = BuildKnown(false);
  k.mtz->output_file = MtzOpenForWrite(path.c_str());
  EXPECT_NE(k.mtz->output_file, nullptr);
  WriteReflections(k);
  EXPECT_EQ(MtzPut(k.mtz, path.c_str()), 1);
  MtzFree(k.mtz);
  return qeltest::ReadFile(path);
}


// An MTZ file from its parts. The header position is 21 + the table's length unless set; END
// follows the header records and the tail pieces follow END, then the closing record.
struct MtzAssembly {
  std::vector<float> table;
  std::vector<std::string> header;
  std::vector<std::string> tail;  // records (Pad80) and binary batch records, as bytes
  bool big_endian = false;
  int64_t header_position = -1;
  bool end = true;
  bool closing = true;

  static std::string Word(uint32_t bits, bool big_endian) {
    std::string w(4, '\0');
    for (int i = 0; i < 4; i++) w[big_endian ? 3 - i : i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return w;
  }
  static std::string RealWord(float value, bool big_endian) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return Word(bits, big_endian);
  }
  // A binary batch record of 29 integers and 156 reals in the file's byte order.
  static std::string BatchWords(const int (&ints)[29], const float (&reals)[156], bool big_endian) {
    std::string out;
    for (int i : ints) out += Word(static_cast<uint32_t>(i), big_endian);
    for (float r : reals) out += RealWord(r, big_endian);
    return out;
  }

  std::string Bytes() const {
    std::string out = "MTZ ";
    int64_t position = header_position >= 0 ? header_position : 21 + static_cast<int64_t>(table.size());
    out += Word(static_cast<uint32_t>(position), big_endian);
    out += big_endian ? std::string("\x11\x11\0\0", 4) : std::string("\x44\x41\0\0", 4);
    out += std::string(68, '\0');
    for (float v : table) out += RealWord(v, big_endian);
    for (auto const& r : header) out += Pad80(r);
    if (end) out += Pad80("END");
    for (auto const& t : tail) out += t;
    if (closing) out += Pad80("MTZENDOFHEADERS");
    return out;
  }
};

// A small valid file: three columns H K L of two reflections in the base dataset, P 1.
inline MtzAssembly SmallFile() {
  MtzAssembly a;
  a.table = {1, 0, 0, 0, 2, 3};
  a.header = {"VERS MTZ:V1.1",
              "TITLE small file",
              "NCOL        3            2        0",
              "CELL    10.0000   20.0000   30.0000   90.0000   90.0000   90.0000",
              "SORT    0   0   0   0   0",
              "SYMINF   1  1 P     1                 'P 1' PG1",
              "SYMM X,  Y,  Z",
              "RESO 0.0100000000000000   0.0125000000000000",
              "VALM NAN",
              "COLUMN H                              H            0.0000            1.0000    0",
              "COLUMN K                              H            0.0000            2.0000    0",
              "COLUMN L                              H            0.0000            3.0000    0"};
  return a;
}

}  // namespace xtaltest

#endif
