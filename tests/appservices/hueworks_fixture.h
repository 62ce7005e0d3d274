#ifndef QEL_TESTS_HUEWORKS_FIXTURE_H
#define QEL_TESTS_HUEWORKS_FIXTURE_H

// The colour table the schemes name, and molecules read from PDB texts for the services.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "molecule/mman_manager.h"
#include "support/huemath/rgbreps.h"
#include "tests/harness/capture.h"
#include "tests/molecule/chainsmith_mman_fixture.h"
#include "tests/molecule/chainsmith_mmut_fixture.h"

namespace huetest {

// Colour 0 is black, which no scheme names, so a colour read by table position instead of by
// the scheme's colour number shows; blue is half transparent.
inline const char* const kColourFile =
    "black,0,0,0,1\n"
    "grey,0.5,0.5,0.5,1\n"
    "green,0,1,0,1\n"
    "red,1,0,0,1\n"
    "blue,0,0,1,0.5\n"
    "yellow,1,1,0,1\n"
    "magenta,1,0,1,1\n"
    "coral,1,0.5,0.3,1\n"
    "cyan,0,1,1,1\n"
    "white,1,1,1,1\n"
    "light blue,0.6,0.8,1,1\n"
    "pink,1,0.7,0.8,1\n"
    "tan,0.8,0.7,0.5,1\n"
    "purple,0.6,0,0.8,1\n";

// Colour numbers in that file.
enum { kBlack, kGrey, kGreen, kRed, kBlue, kYellow, kMagenta, kCoral, kCyan, kWhite,
       kLightBlue, kPink, kTan, kPurple };

inline void LoadColours() {
  qeltest::TempDir dir;
  std::string const path = dir.file("colours.txt");
  qeltest::WriteFile(path, kColourFile);
  ASSERT_TRUE(RGBReps::SetFile(path.c_str()));
}

using Molecule = mmantest::Molecule;

inline std::unique_ptr<Molecule> ReadPdb(moltest::Pdb const& pdb) {
  return mmantest::ReadAs<Molecule>(pdb);
}

inline std::unique_ptr<Molecule> ReadFixture(const char* name) {
  auto mol = std::make_unique<Molecule>();
  std::string const path = std::string(QELVO_SOURCE_DIR) + "/tests/appservices/fixtures/" + name;
  EXPECT_EQ(mol->ReadCoorFile(path.c_str()), 0) << path;
  return mol;
}

// Every atom of a select-all, in its order.
inline std::vector<CAtom*> SelectAllAtoms(CMMANManager& mol) {
  int const sel = mol.NewSelection();
  mol.SelectAtoms(sel, 0, 0, mmdb::SKEY_NEW);
  PPCAtom atoms = nullptr;
  int n = 0;
  mol.GetSelIndex(sel, atoms, n);
  std::vector<CAtom*> out(atoms, atoms + n);
  mol.DeleteSelection(sel);
  return out;
}

}  // namespace huetest

#endif
