// Copying, writing, stepping along a chain and close atom pairs.

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/molecule/chainsmith_mmut_fixture.h"

namespace {

using moltest::AtomAt;
using moltest::Pdb;
using moltest::Read;
using moltest::SelectAll;
using moltest::SelectCid;

// Model, chain, residue, atom and coordinates of every atom, one line each, in table order.
std::string Describe(CMMDBManager& mgr) {
  // Occupancy and serial number are left out, so two texts can match although these differ.
  // Coordinates are compared as rounded to three decimals.
  std::string out;
  int const sel = mgr.NewSelection();
  mgr.SelectAtoms(sel, 0, 0, mmdb::SKEY_NEW);
  PPCAtom atoms = nullptr;
  int n = 0;
  mgr.GetSelIndex(sel, atoms, n);
  for (int i = 0; i < n; ++i) {
    CAtom* a = atoms[i];
    char line[128];
    std::snprintf(line, sizeof line, "%d/%s/%d%s(%s)/%s:%s[%s] %.3f %.3f %.3f %.2f\n", a->GetModelNum(),
                  a->GetChainID(), a->GetSeqNum(), a->GetInsCode(), a->GetResName(), a->name,
                  a->altLoc, a->element, a->x, a->y, a->z, a->tempFactor);
    out += line;
  }
  // The atoms array belongs to the selection, so it may be released only after the loop. Deleting
  // it also leaves the caller's manager without an extra selection.
  mgr.DeleteSelection(sel);
  return out;
}

// Each model has ten atoms, the nine of the dipeptide and one water. The water's y is the model
// number, 1.0 or 2.0, so the models differ and a mix-up shows in Describe.
Pdb TwoModelDipeptide() {
  Pdb pdb;
  for (int m = 1; m <= 2; ++m) {
    pdb.Model(m).Dipeptide().Atom(" O  ", "HOH", 'W', "3", 9.0, m, 0.0, " O").EndModel();
  }
  return pdb;
}

TEST(MmutCopy, PutSelectedAtomsHandsAtomsOverInSelectionOrder) {
  auto mgr = Read(Pdb().Dipeptide());
  CMMUTManager target;
  // GLY's atoms are numbers 6 to 9 in the source. In the empty target they are counted afresh from
  // 1, while residue number and name are kept.
  EXPECT_EQ(mgr->PutSelectedAtoms(SelectCid(*mgr, "/1/A/2/*"), &target), 0);
  int const all = SelectAll(target);
  PPCAtom atoms = nullptr;
  int n = 0;
  target.GetSelIndex(all, atoms, n);
  ASSERT_EQ(n, 4);
  const char* const names[] = {" N  ", " CA ", " C  ", " O  "};
  for (int i = 0; i < n; ++i) {
    EXPECT_STREQ(atoms[i]->name, names[i]);
    EXPECT_EQ(atoms[i]->GetIndex(), i + 1);
    EXPECT_EQ(atoms[i]->serNum, i + 1);  // serial 0 asks for the index
    EXPECT_EQ(atoms[i]->GetSeqNum(), 2);
    EXPECT_STREQ(atoms[i]->GetResName(), "GLY");
  }
}

TEST(MmutCopy, CopySelectionKeepsHierarchyAndLeavesOutWhatHoldsNothing) {
  auto mgr = Read(TwoModelDipeptide());
  ASSERT_EQ(mgr->GetNumberOfModels(), 2);
  // ALA of both models and GLY's CA of model 2; no water.
  int const sel = SelectCid(*mgr, "/*/A/1/*");
  // SKEY_OR adds to the selection; SKEY_NEW would throw away the ALA atoms already in it.
  mgr->Select(sel, mmdb::STYPE_ATOM, "/2/A/2/CA", mmdb::SKEY_OR);

  CMMUTManager target;
  EXPECT_EQ(mgr->CopySelection(sel, &target), 0);
  ASSERT_EQ(target.GetNumberOfModels(), 2);
  for (int m = 1; m <= 2; ++m) {
    SCOPED_TRACE(m);
    CModel* model = target.GetModel(m);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetNumberOfChains(), 1);
    CChain* chain = model->GetChain(0);
    EXPECT_STREQ(chain->GetChainID(), "A");
    // Model 1 contributes ALA alone and model 2 ALA and GLY, so the expected residue count equals
    // the model number. Chain W has no selected atom and is not created.
    ASSERT_EQ(chain->GetNumberOfResidues(), m);
    EXPECT_STREQ(chain->GetResidue(0)->GetResName(), "ALA");
    EXPECT_EQ(chain->GetResidue(0)->GetNumberOfAtoms(), 5);
  }
  CResidue* gly = target.GetModel(2)->GetChain(0)->GetResidue(1);
  EXPECT_STREQ(gly->GetResName(), "GLY");
  EXPECT_EQ(gly->GetSeqNum(), 2);
  // One of GLY's four atoms was selected, so the residue is created with that atom alone.
  ASSERT_EQ(gly->GetNumberOfAtoms(), 1);
  EXPECT_STREQ(gly->GetAtom(0)->name, " CA ");
  // Copies, not the source's atoms.
  EXPECT_NE(gly->GetAtom(0), AtomAt(*mgr, "/2/A/2/CA"));
  // The source keeps its 2 x 10 atoms: copying takes nothing away from it.
  EXPECT_EQ(mgr->GetNumberOfAtoms(), 20);
}

TEST(MmutCopy, CopySelectionSkipsModelsWithoutSelectedAtomsAndKeepsInsertionCodes) {
  auto mgr = Read(Pdb()
                      .Model(1)
                      .Atom(" CA ", "ALA", 'A', "52", 0.0, 0.0, 0.0, " C")
                      .EndModel()
                      .Model(2)
                      .Atom(" CA ", "ALA", 'A', "52", 0.0, 0.0, 0.0, " C")
                      .Atom(" CA ", "GLY", 'A', "52A", 3.8, 0.0, 0.0, " C")
                      .EndModel());
  CMMUTManager target;
  // Residues 52 and 52A share a number, so only the insertion code picks GLY. Model 1 has no
  // selected atom and is skipped, which makes the source's model 2 the target's model 1. The text
  // expected below starts with 1 for that reason.
  mgr->CopySelection(SelectCid(*mgr, "/2/A/52.A/*"), &target);
  EXPECT_EQ(Describe(target), "1/A/52A(GLY)/ CA :[ C] 3.800 0.000 0.000 20.00\n");
}

class MmutWrite : public ::testing::Test {
 protected:
  // gtest builds a new fixture object per test, so tests do not meet each other's files.
  qeltest::TempDir dir_;
};

TEST_F(MmutWrite, WrittenSelectionReadsBackEqual) {
  struct Case {
    const char* what;
    Pdb pdb;
    const char* cid;
    const char* format;
  } const cases[] = {
      {"dipeptide as PDB", Pdb().Cryst1().Dipeptide(), "*", "PDB"},
      {"dipeptide as mmCIF", Pdb().Cryst1().Dipeptide(), "*", "CIF"},
      {"alternate locations", Pdb()
                                  .Atom(" CB ", "SER", 'A', "7", 0.0, 0.0, 0.0, " C")
                                  .Atom(" OG ", "SER", 'A', "7", 1.4, 0.0, 0.0, " O", 30.0, 'A')
                                  .Atom(" OG ", "SER", 'A', "7", 1.4, 0.6, 0.0, " O", 35.0, 'B'),
       "*", "PDB"},
      {"two models", TwoModelDipeptide(), "*", "PDB"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    auto mgr = Read(c.pdb);
    // The same name serves every case and is overwritten. It has no extension, so the reader gets
    // no hint of the format from it.
    std::string const path = dir_.file("out");
    ASSERT_EQ(mgr->WriteSelection(SelectCid(*mgr, c.cid), path.c_str(), c.format), 0);
    CMMUTManager back;
    ASSERT_EQ(back.ReadCoorFile(path.c_str()), 0) << qeltest::ReadFile(path);
    EXPECT_EQ(back.GetNumberOfModels(), mgr->GetNumberOfModels());
    // Comparing with the whole source is valid because each case selects everything with "*".
    EXPECT_EQ(Describe(back), Describe(*mgr));
  }
}

TEST_F(MmutWrite, WritesOnlyTheSelectionWithTitleAndCell) {
  auto mgr = Read(Pdb().Cryst1().Dipeptide());
  std::string const path = dir_.file("gly.pdb");
  ASSERT_EQ(mgr->WriteSelection(SelectCid(*mgr, "/1/A/2/*"), path.c_str(), "PDB"), 0);
  std::string const text = qeltest::ReadFile(path);
  // The cell is written although just a part of the atoms is selected.
  EXPECT_NE(text.find("CRYST1   30.000   30.000   30.000  90.00  90.00  90.00"), std::string::npos) << text;
  CMMUTManager back;
  ASSERT_EQ(back.ReadCoorFile(path.c_str()), 0);
  EXPECT_EQ(back.GetNumberOfAtoms(), 4);
  // GLY is still residue 2 in the file, not renumbered to 1 because ALA is absent.
  EXPECT_STREQ(AtomAt(back, "/1/A/2/CA")->GetResName(), "GLY");
}

TEST_F(MmutWrite, OnlyExactPdbFormatWritesPdb) {
  auto mgr = Read(Pdb().Dipeptide());
  int const sel = SelectAll(*mgr);
  // The match is exact, including case and trailing blanks. Anything else, even an empty format,
  // writes mmCIF and still returns 0.
  struct Case {
    const char* format;
    bool pdb;
  } const cases[] = {{"PDB", true}, {"pdb", false}, {"PDB ", false}, {"CIF", false}, {"", false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.format);
    std::string const path = dir_.file("x");
    ASSERT_EQ(mgr->WriteSelection(sel, path.c_str(), c.format), 0);
    std::string const text = qeltest::ReadFile(path);
    // rfind with position 0 tests the start of the text. The input has no CRYST1 line, so a PDB
    // file begins directly with its first atom.
    EXPECT_EQ(text.rfind("ATOM      1  N   ALA A   1", 0) == 0, c.pdb) << text.substr(0, 80);
    EXPECT_EQ(text.find("data_") != std::string::npos &&
                  text.find("\n_atom_site.") != std::string::npos,
              !c.pdb);
  }
}

TEST_F(MmutWrite, UnwritablePathGivesNonZeroCode) {
  auto mgr = Read(Pdb().Dipeptide());
  int const sel = SelectAll(*mgr);
  // The test does not create the directories missing/dir, so neither writer can open its file.
  std::string const path = dir_.file("missing/dir/out.pdb");
  EXPECT_NE(mgr->WriteSelection(sel, path.c_str(), "PDB"), 0);
  EXPECT_NE(mgr->WriteSelection(sel, path.c_str(), "CIF"), 0);
}

TEST_F(MmutWrite, CommaDecimalLocaleWritesTheSameBytes) {
  auto mgr = Read(Pdb().Cryst1().Dipeptide());
  int const sel = SelectAll(*mgr);
  for (const char* format : {"PDB", "CIF"}) {
    SCOPED_TRACE(format);
    std::string const plain = dir_.file("plain"), comma = dir_.file("comma");
    ASSERT_EQ(mgr->WriteSelection(sel, plain.c_str(), format), 0);
    {
      // Limited to this block, so the locale is back to normal before the files are compared.
      qeltest::ScopedCLocale de;
      // Without the comma locale both files would match trivially, so the test stops here and does
      // not pass unproven.
      ASSERT_TRUE(de.active()) << "de_DE.UTF-8 is not installed";
      ASSERT_EQ(mgr->WriteSelection(sel, comma.c_str(), format), 0);
      // The caller's locale is back.
      char buf[8];
      // A comma in the output shows that WriteSelection put the caller's locale back after writing
      // with a decimal point.
      std::snprintf(buf, sizeof buf, "%.1f", 1.5);
      EXPECT_STREQ(buf, "1,5");
    }
    std::string const bytes = qeltest::ReadFile(plain);
    // 1.458 is the x of ALA's CA. Finding it guards against two files that are equal but both
    // wrong.
    EXPECT_NE(bytes.find("1.458"), std::string::npos);
    EXPECT_EQ(qeltest::ReadFile(comma), bytes);
  }
}

TEST(MmutNextResidue, StepsByNumberAndInsertionCodeAndStopsAtTheEnds) {
  auto mgr = Read(Pdb()
                      .Atom(" CA ", "ALA", 'A', "52", 0.0, 0.0, 0.0, " C")
                      .Atom(" CA ", "GLY", 'A', "52A", 3.8, 0.0, 0.0, " C")
                      .Atom(" CA ", "SER", 'A', "53", 7.6, 0.0, 0.0, " C"));
  CResidue* r52 = AtomAt(*mgr, "/1/A/52/CA")->GetResidue();
  CResidue* r52a = AtomAt(*mgr, "/1/A/52.A/CA")->GetResidue();
  CResidue* r53 = AtomAt(*mgr, "/1/A/53/CA")->GetResidue();
  // Steps count places in the chain, not sequence numbers: from 52, one step gives 52A and two
  // give 53. Step 0 returns the residue itself, and leaving the chain at either end gives null.
  struct Case {
    CResidue* from;
    int step;
    CResidue* to;
  } const cases[] = {{r52, 1, r52a}, {r52, 2, r53}, {r52a, 1, r53}, {r53, -2, r52},
                     {r52a, 0, r52a}, {r53, 1, nullptr}, {r52, -1, nullptr}, {r52, 3, nullptr}};
  for (Case const& c : cases) {
    EXPECT_EQ(mgr->NextResidue(c.from, c.step), c.to)
        << c.from->GetSeqNum() << c.from->GetInsCode() << " step " << c.step;
  }
}

// Being a set, the result ignores selection order and merges equal serials, so it suits inputs
// whose serials are unique.
std::set<int> Serials(CMMUTManager& mgr, int sel) {
  PPCAtom atoms = nullptr;
  int n = 0;
  mgr.GetSelIndex(sel, atoms, n);
  std::set<int> serials;
  for (int i = 0; i < n; ++i) serials.insert(atoms[i]->serNum);
  return serials;
}

TEST(MmutClosePairs, SelectsAtomsOfPairsInRangeWhoseLocationsMatch) {
  // Serials 1-3: 1 and 2 are 1.2 apart, 3 is far from both.
  Pdb const three = Pdb()
                        .Atom(" C1 ", "LIG", 'A', "1", 0.0, 0.0, 0.0, " C")
                        .Atom(" C2 ", "LIG", 'A', "1", 1.2, 0.0, 0.0, " C")
                        .Atom(" C3 ", "LIG", 'A', "1", 10.0, 0.0, 0.0, " C");
  // CB, then OG in locations A and B, 0.6 apart and both 1.4 from CB.
  Pdb const side = Pdb()
                       .Atom(" CB ", "SER", 'A', "7", 0.0, 0.0, 0.0, " C")
                       .Atom(" OG ", "SER", 'A', "7", 1.3, -0.3, 0.0, " O", 20.0, 'A')
                       .Atom(" OG ", "SER", 'A', "7", 1.3, 0.3, 0.0, " O", 20.0, 'B');
  // Serials that are not the atoms' positions; the far atom's serial is the second position.
  Pdb const renumbered = Pdb()
                             .Serial(101)
                             .Atom(" C1 ", "LIG", 'A', "1", 0.0, 0.0, 0.0, " C")
                             .Atom(" C2 ", "LIG", 'A', "1", 1.2, 0.0, 0.0, " C")
                             .Serial(2)
                             .Atom(" C3 ", "LIG", 'A', "1", 10.0, 0.0, 0.0, " C");
  // In the side chain, OG A and OG B are 0.6 apart, inside 0.3 to 1.0, but their locations exclude
  // each other, so nothing is selected. CB has a blank location, which goes with both; at
  // sqrt(1.3² + 0.3²), about 1.33, it pairs with each OG, and all three atoms are selected.
  struct Case {
    const char* what;
    Pdb pdb;
    double from, to;
    std::set<int> serials;
  } const cases[] = {
      {"pair in range", three, 0.5, 2.0, {1, 2}},
      {"pair in range, other serials", renumbered, 0.5, 2.0, {101, 102}},
      {"nothing in range", three, 0.1, 0.5, {}},
      {"only the A/B pair in range", side, 0.3, 1.0, {}},
      {"CB with both locations", side, 1.0, 2.0, {1, 2, 3}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    auto mgr = Read(c.pdb);
    int const pairs = mgr->FindCloseAtomPairs(SelectAll(*mgr), c.from, c.to);
    // A search without hits still returns a valid handle, to an empty selection. The caller owns
    // it and deletes it.
    EXPECT_GT(pairs, 0);
    EXPECT_EQ(Serials(*mgr, pairs), c.serials);
    mgr->DeleteSelection(pairs);
  }
}

TEST(MmutClosePairs, OnlyPairsWithinTheSelection) {
  auto mgr = Read(Pdb()
                      .Atom(" C1 ", "LIG", 'A', "1", 0.0, 0.0, 0.0, " C")
                      .Atom(" C2 ", "LIG", 'A', "1", 1.2, 0.0, 0.0, " C")
                      .Atom(" C3 ", "LIG", 'A', "1", 2.4, 0.0, 0.0, " C"));
  // C1 is also 1.2 from C2 but is not selected, so it must not appear among the results.
  int const sel = SelectCid(*mgr, "/1/A/1/C2");
  mgr->Select(sel, mmdb::STYPE_ATOM, "/1/A/1/C3", mmdb::SKEY_OR);
  EXPECT_EQ(Serials(*mgr, mgr->FindCloseAtomPairs(sel, 0.5, 1.5)), (std::set<int>{2, 3}));
  // No chain Z exists, so the input selection is empty and so is the result.
  EXPECT_EQ(Serials(*mgr, mgr->FindCloseAtomPairs(SelectCid(*mgr, "/1/Z/*/*"), 0.5, 1.5)),
            std::set<int>{});
}

}  // namespace
