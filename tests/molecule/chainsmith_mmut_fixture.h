#ifndef QEL_TESTS_CHAINSMITH_MMUT_FIXTURE_H
#define QEL_TESTS_CHAINSMITH_MMUT_FIXTURE_H

// Small PDB texts for the coordinate manager's tests, read into managers.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "molecule/mmut_manager.h"
#include "tests/harness/capture.h"

namespace moltest {

// Builds a PDB text line by line; atom serial numbers count from 1 unless Serial says otherwise.
class Pdb {
 public:
  // A P 1 cell, so that the manager holds crystal data once it can read the space group.
  Pdb& Cryst1() {
    text_ += "CRYST1   30.000   30.000   30.000  90.00  90.00  90.00 P 1           1\n";
    return *this;
  }
  Pdb& Model(int n) {
    char line[82];
    std::snprintf(line, sizeof line, "MODEL     %4d\n", n);
    text_ += line;
    return *this;
  }
  Pdb& EndModel() {
    text_ += "ENDMDL\n";
    return *this;
  }
  // The serial number of the next atom.
  Pdb& Serial(int next) {
    serial_ = next - 1;
    return *this;
  }
  // name as the four columns hold it (" CA "); seq with an optional insertion code ("52A").
  Pdb& Atom(const char* name, const char* res, char chain, const char* seq, double x, double y,
            double z, const char* element, double b = 20.0, char alt = ' ') {
    char* end = nullptr;
    long const num = std::strtol(seq, &end, 10);
    char const ins = *end ? *end : ' ';
    char line[96];
    std::snprintf(line, sizeof line, "ATOM  %5d %-4s%c%3s %c%4ld%c   %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n",
                  ++serial_, name, alt, res, chain, num, ins, x, y, z, 1.0, b, element);
    text_ += line;
    return *this;
  }
  // The two residues ALA 1 and GLY 2 of chain A, B-values 10-30 and 40-60.
  Pdb& Dipeptide(char chain = 'A') {
    return Atom(" N  ", "ALA", chain, "1", 0.0, 0.0, 0.0, " N", 10.0)
        .Atom(" CA ", "ALA", chain, "1", 1.458, 0.0, 0.0, " C", 20.0)
        .Atom(" C  ", "ALA", chain, "1", 2.009, 1.420, 0.0, " C", 30.0)
        .Atom(" O  ", "ALA", chain, "1", 1.251, 2.390, 0.0, " O", 20.0)
        .Atom(" CB ", "ALA", chain, "1", 1.988, -0.773, -1.199, " C", 20.0)
        .Atom(" N  ", "GLY", chain, "2", 3.332, 1.536, 0.0, " N", 40.0)
        .Atom(" CA ", "GLY", chain, "2", 3.970, 2.846, 0.0, " C", 60.0)
        .Atom(" C  ", "GLY", chain, "2", 5.486, 2.705, 0.0, " C", 50.0)
        .Atom(" O  ", "GLY", chain, "2", 6.009, 1.593, 0.0, " O", 50.0);
  }
  std::string Text() const { return text_ + "END\n"; }

 private:
  int serial_ = 0;
  std::string text_;
};

// The text without its leading and trailing blanks (atom names as " CA " are stored).
inline std::string Trimmed(const std::string& text) {
  size_t const first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The manager read from the text (through a temporary file).
inline std::unique_ptr<CMMUTManager> Read(Pdb const& pdb) {
  qeltest::TempDir dir;
  std::string const path = dir.file("in.pdb");
  qeltest::WriteFile(path, pdb.Text());
  auto mgr = std::make_unique<CMMUTManager>();
  EXPECT_EQ(mgr->ReadCoorFile(path.c_str()), 0) << pdb.Text();
  return mgr;
}

// A new selection of every atom of every model.
inline int SelectAll(CMMUTManager& mgr) {
  int const sel = mgr.NewSelection();
  mgr.SelectAtoms(sel, 0, 0, mmdb::SKEY_NEW);
  return sel;
}

// A new selection of the atoms a coordinate ID names, e.g. "/1/A/2/CA".
inline int SelectCid(CMMUTManager& mgr, const char* cid) {
  int const sel = mgr.NewSelection();
  mgr.Select(sel, mmdb::STYPE_ATOM, cid, mmdb::SKEY_NEW);
  return sel;
}

// The atom the coordinate ID names (model 1 when it names none).
inline CAtom* AtomAt(CMMUTManager& mgr, const char* cid) {
  int const sel = SelectCid(mgr, cid);
  PPCAtom atoms = nullptr;
  int n = 0;
  mgr.GetSelIndex(sel, atoms, n);
  EXPECT_EQ(n, 1) << cid;
  return n > 0 ? atoms[0] : nullptr;
}

}  // namespace moltest

#endif
