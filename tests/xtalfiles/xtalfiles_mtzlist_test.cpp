/*
 * Compares the text printed by the MTZ listing calls with strings kept here. Build makes a small
 * structure in memory for the header, keyed and hierarchy listings, and Batch makes a batch header
 * whose flags choose the lines printed for it. The header text is kept in blocks that are joined
 * differently for each print level, so a change of one number format or blank in the listing has
 * to be made in the block that holds it. The last test works on a written and reopened file
 * instead, because it compares the order of columns in the structure with their order in the file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/harness/capture.h"
#include "tests/xtalfiles/xtalfiles_fixture.h"
#include "tests/xtalfiles/xtalfiles_mtzfixture.h"
#include "xtalfiles/cmtzlib.h"
#include "xtalfiles/library_err.h"
#include "xtalfiles/zerv_parser.h"

namespace {

using MtzListing = xtaltest::FileTest;

// A base dataset with H, K, L and crystal x1 (project p1) with dataset d1 holding F and
// M/ISYM; two reflections, one history line, P 1.
struct Listed {
  MTZ* mtz;
  // Tests pick columns by position: 0 to 2 are H, K and L, 3 is F and 4 is M_ISYM.
  MTZCOL* cols[5];
};

// The structure is filled in memory and not read from a file, so the listings show what is set
// here; the sort order is not set and prints as zeros. The caller frees mtz, and the column
// pointers go with it.
Listed Build() {
  Listed l;
  MTZ* mtz = MtzMalloc(0, nullptr);
  std::strcpy(mtz->title, "List test");
  const float nocell[6] = {0, 0, 0, 0, 0, 0}, cell[6] = {10, 20, 30, 90, 90, 90};
  MTZSET* base = MtzAddDataset(mtz, MtzAddXtal(mtz, "HKL_base", "HKL_base", nocell), "HKL_base", 0.0f);
  MTZXTAL* x1 = MtzAddXtal(mtz, "x1", "p1", cell);
  MTZSET* d1 = MtzAddDataset(mtz, x1, "d1", 1.5f);
  l.cols[0] = MtzAddColumn(mtz, base, "H", "H");
  l.cols[1] = MtzAddColumn(mtz, base, "K", "H");
  l.cols[2] = MtzAddColumn(mtz, base, "L", "H");
  l.cols[3] = MtzAddColumn(mtz, d1, "F", "F");
  l.cols[4] = MtzAddColumn(mtz, d1, "M_ISYM", "Y");
  // These two rows give the ranges in kColumnTable: H 0 to 1, K 0 to 0, L 0 to 2, F 5 to 7 and
  // M_ISYM 1 to 2.
  const float r1[5] = {1, 0, 0, 5, 1}, r2[5] = {0, 0, 2, 7, 2};
  zerv_lwrefl(mtz, r1, l.cols, 5, 1);
  zerv_lwrefl(mtz, r2, l.cols, 5, 2);
  // Limits in 1/d^2, set by hand and not taken from the rows: (0, 0, 2) would give 4/900, about
  // 0.0044, which lies outside them.
  x1->resmin = 0.01f;
  x1->resmax = 0.04f;
  const char history[1][80] = {"hist line"};
  MtzAddHistory(mtz, history, 1);
  MTZSYMM& sym = mtz->symmetry;
  sym.nsym = sym.nsym_primitive = 1;
  sym.spacegroup_num = 1;
  std::strcpy(sym.spacegroup_name, "P 1");
  std::strcpy(sym.pointgroup_name, "PG1");
  sym.lattice_type = 'P';
  symop_to_mat4("X,Y,Z", "X,Y,Z" + 5, &sym.symop[0][0][0]);
  l.mtz = mtz;
  return l;
}

// Opens the listing at each level from 1 to 4. The base dataset has its own section and is left
// out of the number of datasets, which is 1, but its H, K and L are among the 5 columns.
const std::string kHead =
    " * Title:\n"
    "\n"
    " List test\n"
    "\n"
    " * Base dataset:\n"
    "\n"
    "        0 HKL_base\n"
    "          HKL_base\n"
    "          HKL_base\n"
    "\n"
    " * Number of Datasets = 1\n"
    "\n"
    " * Dataset ID, project/crystal/dataset names, cell dimensions, wavelength:\n"
    "\n"
    "        1 p1\n"
    "          x1\n"
    "          d1\n"
    "             10.0000   20.0000   30.0000   90.0000   90.0000   90.0000\n"
    "             1.50000\n"
    "\n"
    " * Number of Columns = 5\n"
    "\n"
    " * Number of Reflections = 2\n"
    "\n"
    " * Missing value set to NaN in input mtz file\n"
    "\n";
// Present at levels 2 and 3 only.
const std::string kHistory =
    " * HISTORY for current MTZ file :\n"
    "\n"
    " hist line\n"
    "\n";
// The compact form, used at levels 1, 2 and 4. Labels, types and dataset ids match by position, so
// the fifth entries describe M/ISYM, of type Y in dataset 1. The last line has no line end here;
// kTail starts with it.
const std::string kShortColumns =
    " * Column Labels :\n"
    "\n"
    " H K L F M/ISYM\n"
    "\n"
    " * Column Types :\n"
    "\n"
    " H H H F Y\n"
    "\n"
    " * Associated datasets :\n"
    "\n"
    " 0 0 0 1 1";
// Takes the place of kShortColumns at level 3. The label stored as M_ISYM is printed as M/ISYM in
// both forms.
const std::string kColumnTable =
    " * Column Labels, Types, Ranges [and Dataset IDs] :\n"
    "\n"
    " H                               H              0.0000              1.0000        0 \n"
    " K                               H              0.0000              0.0000        0 \n"
    " L                               H              0.0000              2.0000        0 \n"
    " F                               F              5.0000              7.0000        1 \n"
    " M/ISYM                          Y              1.0000              2.0000        1 \n";
// The resolution range is printed as 1/d^2 and again as d: 1/sqrt(0.01) is 10 A and 1/sqrt(0.04)
// is 5 A. The cell is that of x1, not the zeros of the base crystal.
const std::string kTail =
    "\n"
    "\n"
    " * Cell Dimensions : (obsolete - refer to dataset cell dimensions above)\n"
    "\n"
    "   10.0000   20.0000   30.0000   90.0000   90.0000   90.0000 \n"
    "\n"
    " *  Resolution Range :\n"
    "\n"
    "    0.01000    0.04000     (     10.000 -      5.000 A )\n"
    "\n"
    " * Sort Order :\n"
    "\n"
    "      0     0     0     0     0\n"
    "\n";
// Ends the listing at levels 1 and 2, where kSymmetry ends it at 3 and 4.
const std::string kSpaceGroupLine =
    " * Space group = 'P 1' (number     1)\n"
    "\n";
const std::string kSymmetry =
    " * Number of Symmetry Operations = 1 \n"
    " * Number of Primitive Operations = 1 \n"
    " * Space Group = 1 'P 1' \n"
    " * Lattice Type = P \n"
    " * Point Group Name = PG1 \n"
    "\n"
    " * Symmetry Operations : \n"
    "\n"
    " Symmetry 1 X,  Y,  Z                                                   \n"
    "  1.00  0.00  0.00  0.00 \n"
    "  0.00  1.00  0.00  0.00 \n"
    "  0.00  0.00  1.00  0.00 \n"
    "  0.00  0.00  0.00  1.00 \n";

// Returns the printed text, and hands over the return value of zerv_lhprt only if the caller
// passes a place for it.
std::string Listing(const MTZ* mtz, int level, int* result = nullptr) {
  int r = 0;
  auto got = qeltest::Capture([&] { r = zerv_lhprt(mtz, level); });
  if (result) *result = r;
  return got.out;
}

// Level 0 prints nothing and returns 2, where level 1 returns 1. Level 2 adds the history to level
// 1, level 3 has the history with the column table and the full symmetry, and level 4 has the full
// symmetry but short columns and no history.
TEST_F(MtzListing, HeaderAtEachLevel) {
  Listed l = Build();
  int result = 0;
  EXPECT_EQ(Listing(l.mtz, 0, &result), "");
  EXPECT_EQ(result, 2);
  EXPECT_EQ(Listing(l.mtz, 1, &result), kHead + kShortColumns + kTail + kSpaceGroupLine);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Listing(l.mtz, 2), kHead + kHistory + kShortColumns + kTail + kSpaceGroupLine);
  EXPECT_EQ(Listing(l.mtz, 3), kHead + kHistory + kColumnTable + kTail + kSymmetry);
  EXPECT_EQ(Listing(l.mtz, 4), kHead + kShortColumns + kTail + kSymmetry);
  // Numbers never follow the process locale.
  qeltest::ScopedCLocale comma;
  // Without this check a system that lacks such a locale would pass the comparison without having
  // tested anything.
  ASSERT_TRUE(comma.active());
  EXPECT_EQ(Listing(l.mtz, 3), kHead + kHistory + kColumnTable + kTail + kSymmetry);
  comma.Restore();
  MtzFree(l.mtz);
}

TEST_F(MtzListing, HeaderVariants) {
  // No crystals, a real missing number, batches read and added.
  MTZ* mtz = MtzMalloc(0, nullptr);
  mtz->missing_number_flag.value = 0.0f;
  // Points at the place where the next batch is hooked in, first the list head and then the last
  // batch's next, so the first batch needs no special case.
  MTZBATCH** link = &mtz->batch;
  for (int i = 0; i < 8; i++) {
    *link = MtzMallocBatch();
    link = &(*link)->next;
  }
  // Of the 8 batches 6 count as read from a file, and the listing reports the other 2.
  mtz->nbat_file = 6;
  std::string out = Listing(mtz, 1);
  EXPECT_NE(out.find("\n * Number of Datasets = 0\n\n"), std::string::npos);
  EXPECT_EQ(out.find("Base dataset"), std::string::npos);
  EXPECT_NE(out.find(" * Missing value set to 0.000000 in input mtz file\n\n"), std::string::npos);
  EXPECT_NE(out.find(" * Number of Batches = 2\n\n"), std::string::npos);
  EXPECT_NE(out.find(" *  Resolution Range :\n\n   Not set - no crystals or reflections? \n\n"), std::string::npos);
  // Written reflections give the limits; only the largest set has no low-resolution end.
  mtz->out_resmin = 0.0f;
  // 1/sqrt(0.25) is 2 A. The lower limit of 0 has no finite d, so "inf" is printed in its place.
  mtz->out_resmax = 0.25f;
  out = Listing(mtz, 1);
  EXPECT_NE(out.find("    0.00000    0.25000     ( inf  -      2.000 A )\n\n"), std::string::npos);
  MtzFree(mtz);

  // A base dataset without active columns or batches is not listed.
  Listed l = Build();
  // H, K and L are all the columns the base has. The number of datasets stays 1, since it did not
  // count the base before either.
  for (int c = 0; c < 3; c++) l.cols[c]->active = 0;
  out = Listing(l.mtz, 1);
  EXPECT_EQ(out.find("Base dataset"), std::string::npos);
  EXPECT_NE(out.find(" * Number of Datasets = 1\n"), std::string::npos);
  MtzFree(l.mtz);
}

// This listing follows the structure more literally than zerv_lhprt: the base crystal appears like
// any other, with its cell of zeros, and labels are printed as stored, so M_ISYM keeps its
// underscore.
TEST_F(MtzListing, KeyedListing) {
  Listed l = Build();
  l.cols[4]->active = 0;  // inactive columns are listed too
  auto got = qeltest::Capture([&] { EXPECT_EQ(zerv_lhprt_adv(l.mtz), 1); });
  EXPECT_EQ(got.out,
            " HEADER INFORMATION FROM MTZ FILE \n\n"
            " * File information :\n\n"
            "data::mtzfile::title       List test\n"
            "data::mtzfile::spacegroup_num       1\n"
            "data::mtzfile::num_reflections       2\n"
            "data::mtzfile::missing_number_flag       NaN\n"
            "data::mtzfile::sort_order       (not implemented)\n"
            "\n * Crystals, datasets :\n"
            "\ndata::crystal::crystal_name       HKL_base\n"
            "data::crystal::project_name       HKL_base\n"
            "data::crystal::cell           0.0000    0.0000    0.0000    0.0000    0.0000    0.0000\n"
            "\n    data::crystal::dataset::dataset_name       HKL_base\n"
            "    data::crystal::dataset::wavelength          0.00000\n"
            "\n        data::crystal_i::dataset_i::column_i::label data::crystal_i::dataset_i::column_i::type\n"
            "                     H                               H  \n"
            "                     K                               H  \n"
            "                     L                               H  \n"
            "\ndata::crystal::crystal_name       x1\n"
            "data::crystal::project_name       p1\n"
            "data::crystal::cell          10.0000   20.0000   30.0000   90.0000   90.0000   90.0000\n"
            "\n    data::crystal::dataset::dataset_name       d1\n"
            "    data::crystal::dataset::wavelength          1.50000\n"
            "\n        data::crystal_i::dataset_i::column_i::label data::crystal_i::dataset_i::column_i::type\n"
            "                     F                               F  \n"
            "                     M_ISYM                          Y  \n"
            "\n * HISTORY for current MTZ file :\n\n"
            " hist line\n");
  MtzFree(l.mtz);
}

// The arguments are the flags; the measured values are the same for each batch, so differences
// between the two expected texts come from the flags alone. Fields not set here are zero, which is
// why the cell fix flags and the start time print as 0.
MTZBATCH Batch(int data_type, int nearest, int misset, int mosaicity, int scan, int nbscale, int beam) {
  MTZBATCH b{};
  b.number = 12;
  std::strcpy(b.title, "batch title");
  std::strcpy(b.axis_labels[0], "PHI");
  std::strcpy(b.axis_labels[1], "KAPPA");
  std::strcpy(b.axis_labels[2], "OMEGA");
  b.data_type = data_type;
  b.nearest_axis = nearest;
  b.crystal_number = 1;
  b.dataset_id = 2;
  const float cell[6] = {50, 60, 70, 90, 90, 90};
  std::memcpy(b.cell, cell, sizeof cell);
  // The nine values 0.1 to 0.9 are stored column by column: the listing's first row is 0.1, 0.4,
  // 0.7, elements 0, 3 and 6.
  for (int i = 0; i < 9; i++) b.orientation_matrix[i] = 0.1f * static_cast<float>(i + 1);
  b.misset_flag = misset;
  for (int i = 0; i < 6; i++) b.misset_angles[i / 3][i % 3] = static_cast<float>(i + 1);
  b.mosaicity_flag = mosaicity;
  b.crystal_data[0] = 0.3f;
  b.crystal_data[1] = 0.4f;
  // The listing prints the number as it stands, 5, but must stop at the three axes that have a
  // label and a vector.
  b.naxes = 5;  // more than a batch holds
  for (int i = 0; i < 3; i++) {
    b.datum_angles[i] = static_cast<float>(i + 1);
    b.axis_vectors[i][i] = 1.0f;
  }
  b.scan_axis = scan;
  b.phi_start = 10;
  b.phi_end = 11;
  b.phi_range = 1;
  b.time_stop = 5;
  b.nbscale = nbscale;
  b.scale = 1.5f;
  b.scale_sd = 0.1f;
  b.bfactor = -2.0f;
  b.bfactor_sd = 0.2f;
  b.beam_ideal[0] = -1.0f;
  b.beam_tilted[0] = -1.0f;
  b.beam_tilted[1] = 0.01f;
  b.beam_flag = beam;
  b.wavelength = 0.97925f;
  b.dispersion = 0.0002f;
  b.dispersion2 = 0.0003f;
  b.divergence[0] = 0.1f;
  b.divergence[1] = 0.2f;
  // Printed as 4 as well, while distance, swing angle and pixel limits are listed for one detector
  // only.
  b.ndetectors = 4;  // more than a batch holds
  b.detector_distance[0] = 150;
  b.detector_swing[0] = 5;
  // The last index picks the lower or upper limit and the one before it the direction, which
  // prints as 0 to 100 and 0 to 200.
  b.pixel_limits[0][0][1] = 100;
  b.pixel_limits[0][1][1] = 200;
  return b;
}

// Expected for flags 7, 0, 0, 1, 3, 4, 1. Type 7 is not known, nearest axis 0 reads "none", and
// without missetting the matrix is said to include the setting angles. Mosaicity flag 1 gives two
// values, scan axis 3 is named OMEGA, a non-zero nbscale brings the scale and B-factor lines, and
// beam flag 1 adds a second dispersion and the divergence.
const std::string kBatchUnknownType =
    " Batch number: \n"
    "     12    batch title\n"
    "\n"
    " ++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++ \n"
    "\n"
    " Orientation data for batch      12     *** unknown data type ***  \n"
    "\n"
    "   Crystal number ...................       1\n"
    "   Associated dataset ID ............       2\n"
    "   Cell dimensions ..................   50.00   60.00   70.00   90.00   90.00   90.00\n"
    "   Cell fix flags ...................       0       0       0       0       0       0 \n"
    "   Orientation matrix U .............    0.1000    0.4000    0.7000 \n"
    "       (including setting angles)        0.2000    0.5000    0.8000 \n"
    "                                         0.3000    0.6000    0.9000 \n"
    "   Reciprocal axis nearest PHI..   none\n"
    "   Mosaicity (horizontal, vertical)..  0.300  0.400 \n"
    "   Datum goniostat angles (degrees)..    1.000    2.000    3.000\n"
    "   Scan axis ........................  OMEGA \n"
    "   Start & stop Phi angles (degrees).   10.000   11.000 \n"
    "   Range of Phi angles (degrees).....    1.000 \n"
    "   Start & stop time (minutes).......     0.00     5.00 \n"
    "      Batch scale & SD .................    1.5000    0.1000 \n"
    "      Batch B-factor & SD ..............   -2.0000    0.2000 \n"
    "    Crystal goniostat information :-  \n"
    "      Number of goniostat axes..........       5 \n"
    "      Goniostat vectors..... PHI ....    1.0000    0.0000    0.0000 \n"
    "                       ..... KAPPA ....    0.0000    1.0000    0.0000 \n"
    "                       ..... OMEGA ....    0.0000    0.0000    1.0000 \n"
    "    Beam information :- \n"
    "      Idealized X-ray beam vector.......    -1.0000    0.0000    0.0000 \n"
    "      X-ray beam vector with tilts......   -1.0000    0.0100    0.0000 \n"
    "      Wavelength and dispersion ........   0.97925   0.00020   0.00030 \n"
    "      Divergence .......................   0.100   0.200 \n"
    " Detector information :-\n"
    "   Number of detectors...............      4 \n"
    "      Crystal to Detector distance (mm).  150.000\n"
    "   Detector swing angle..............    5.000\n"
    "   Pixel limits on detector..........    0.0  100.0    0.0  200.0\n"
    " ++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++\n"
    "\n";
// Expected for flags 2, 3, 2, 0, 4, 0, 0. Type 2 is area detector data, nearest axis 3 is c*, and
// missetting flag 2 gives the standard matrix followed by six angles. Mosaicity is a single value,
// there are no scale lines, and the wavelength has one dispersion and no divergence.
const std::string kBatchAreaDetector =
    " Batch number: \n"
    "     12    batch title\n"
    "\n"
    " ++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++ \n"
    "\n"
    " Orientation data for batch      12     area detector data  \n"
    "\n"
    "   Crystal number ...................       1\n"
    "   Associated dataset ID ............       2\n"
    "   Cell dimensions ..................   50.00   60.00   70.00   90.00   90.00   90.00\n"
    "   Cell fix flags ...................       0       0       0       0       0       0 \n"
    "   Standard orientation matrix U ....    0.1000    0.4000    0.7000 \n"
    "                                         0.2000    0.5000    0.8000 \n"
    "                                         0.3000    0.6000    0.9000 \n"
    "   Missetting angles PhiX PhiY PhiZ..   1.00   2.00   3.00   4.00   5.00   6.00\n"
    "   Reciprocal axis nearest PHI..   c*\n"
    "   Mosaicity ........................  0.300 \n"
    "   Datum goniostat angles (degrees)..    1.000    2.000    3.000\n"
    "   Start & stop Phi angles (degrees).   10.000   11.000 \n"
    "   Range of Phi angles (degrees).....    1.000 \n"
    "   Start & stop time (minutes).......     0.00     5.00 \n"
    "    Crystal goniostat information :-  \n"
    "      Number of goniostat axes..........       5 \n"
    "      Goniostat vectors..... PHI ....    1.0000    0.0000    0.0000 \n"
    "                       ..... KAPPA ....    0.0000    1.0000    0.0000 \n"
    "                       ..... OMEGA ....    0.0000    0.0000    1.0000 \n"
    "    Beam information :- \n"
    "      Idealized X-ray beam vector.......    -1.0000    0.0000    0.0000 \n"
    "      X-ray beam vector with tilts......   -1.0000    0.0100    0.0000 \n"
    "      Wavelength and dispersion ........   0.97925   0.00020 \n"
    " Detector information :-\n"
    "   Number of detectors...............      4 \n"
    "      Crystal to Detector distance (mm).  150.000\n"
    "   Detector swing angle..............    5.000\n"
    "   Pixel limits on detector..........    0.0  100.0    0.0  200.0\n"
    " ++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++\n"
    "\n";

TEST_F(MtzListing, BatchHeaders) {
  struct Case {
    MTZBATCH batch;
    const std::string& expected;
  } const cases[] = {
      {Batch(7, 0, 0, 1, 3, 4, 1), kBatchUnknownType},
      // The scan axis names a fourth axis the batch does not hold: no scan line.
      {Batch(2, 3, 2, 0, 4, 0, 0), kBatchAreaDetector},
  };
  for (auto const& c : cases) {
    auto got = qeltest::Capture([&] { EXPECT_EQ(MtzPrintBatchHeader(&c.batch), 1); });
    EXPECT_EQ(got.out, c.expected);
  }
  // Through the legacy batch call at print level 2; under a comma-decimal locale.
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active());
  float words[185];
  char text[94];
  // At level 2 the call prints the same full text as MtzPrintBatchHeader. It also fills the two
  // arrays, which need room for 185 words and 94 characters.
  auto got = qeltest::Capture([&] { zerv_lrbat(&cases[0].batch, words, text, 2); });
  comma.Restore();
  EXPECT_EQ(got.out, kBatchUnknownType);
}

TEST_F(MtzListing, DebugHierarchy) {
  Listed l = Build();
  // The listing shows source as "in" and active as "out". Columns made by a program have source 0,
  // so F is given 4 to stand out, and M_ISYM is switched off to show that inactive columns are
  // listed too.
  l.cols[3]->source = 4;
  l.cols[4]->active = 0;
  std::string path = dir_.file("out.mtz");
  // The first line of the listing names the output file, so one has to be open.
  l.mtz->output_file = MtzOpenForWrite(path.c_str());
  auto got = qeltest::Capture([&] { MtzDebugHierarchy(l.mtz); });
  EXPECT_EQ(got.out,
            "MtzDebugHierarchy: output file = " + path + " \n"
            "MtzDebugHierarchy: nxtal = 2 \n"
            "MtzDebugHierarchy: xtal = HKL_base, cell = 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 \n"
            "MtzDebugHierarchy: xtal = HKL_base, nset = 1 \n"
            "MtzDebugHierarchy: xtal = HKL_base, set = HKL_base, setid = 0, ncol = 3 \n"
            "MtzDebugHierarchy: col = H (in: 0) (out: 1) \n"
            "MtzDebugHierarchy: col = K (in: 0) (out: 1) \n"
            "MtzDebugHierarchy: col = L (in: 0) (out: 1) \n"
            "MtzDebugHierarchy: xtal = x1, cell = 10.000000 20.000000 30.000000 90.000000 90.000000 90.000000 \n"
            "MtzDebugHierarchy: xtal = x1, nset = 1 \n"
            "MtzDebugHierarchy: xtal = x1, set = d1, setid = 1, ncol = 2 \n"
            "MtzDebugHierarchy: col = F (in: 4) (out: 1) \n"
            "MtzDebugHierarchy: col = M_ISYM (in: 0) (out: 0) \n");
  MtzFree(l.mtz);
}

TEST_F(MtzListing, ColumnListsAfterAProgramAddedColumns) {
  std::string path = dir_.file("known.mtz");
  xtaltest::WriteKnownInMemory(path);
  MTZ* mtz = MtzGet(path.c_str(), 1);
  ASSERT_NE(mtz, nullptr);
  // ADDED goes into the base dataset, so the full list has it right behind H, K and L, ahead of
  // the columns of crystal1. It was not read from the file and is missing from the input list.
  MtzAddColumn(mtz, mtz->xtal[0]->set[0], "ADDED", "R");
  // Moving FP behind the other columns leaves the input list in file order.
  MtzAssignColumn(mtz, MtzColLookup(mtz, "FP"), "crystal1", "peak");
  char labels[10][31], types[10][3];
  int setids[10];
  // Seven columns from the file and the added one. The order follows crystals and datasets as they
  // are now, so FP comes last, behind M/ISYM in peak.
  ASSERT_EQ(MtzListColumn(mtz, labels, types, setids), 8);
  const char* all[8] = {"H", "K", "L", "ADDED", "SIGFP", "DANO", "M/ISYM", "FP"};
  for (int i = 0; i < 8; i++) EXPECT_STREQ(labels[i], all[i]) << i;
  EXPECT_STREQ(types[3], "R");
  EXPECT_EQ(setids[7], 2);
  ASSERT_EQ(MtzListInputColumn(mtz, labels, types, setids), 7);
  const char* input[7] = {"H", "K", "L", "FP", "SIGFP", "DANO", "M/ISYM"};
  for (int i = 0; i < 7; i++) EXPECT_STREQ(labels[i], input[i]) << i;
  EXPECT_STREQ(types[6], "Y");
  // Only the order is that of the file. The dataset id is the current one: FP was written under
  // native and now reports 2, the id of peak.
  EXPECT_EQ(setids[3], 2);
  MtzFree(mtz);
}

}  // namespace
