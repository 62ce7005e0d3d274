// Atom and residue label texts.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/molecule/chainsmith_mmut_fixture.h"

namespace {

using moltest::AtomAt;
using moltest::Pdb;
using moltest::Read;

// The location code goes to CA alone; N keeps a blank one. Cases with a location therefore ask for
// CA:A.
Pdb Ala10(char chain = 'A', const char* seq = "10", char alt = ' ') {
  return Pdb()
      .Atom(" N  ", "ALA", chain, seq, 0.0, 0.0, 0.0, " N")
      .Atom(" CA ", "ALA", chain, seq, 1.458, 0.0, 0.0, " C", 20.0, alt);
}

Pdb TwoModels() {
  return Pdb().Model(1).Dipeptide().EndModel().Model(2).Dipeptide().EndModel();
}

enum Form { kAtom, kAtom1, kResidue, kChain, kResidue1 };

// Four forms start from the atom, while kResidue1 passes on its residue, so the atom must belong
// to one.
std::string Label(CMMUTManager& mgr, CAtom* atom, Form form) {
  switch (form) {
    case kAtom: return mgr.AtomLabel_atom(atom);
    case kAtom1: return mgr.AtomLabel_atom1(atom);
    case kResidue: return mgr.AtomLabel_residue(atom);
    case kChain: return mgr.AtomLabel_chain(atom);
    case kResidue1: return mgr.AtomLabel_residue1(atom->GetResidue());
  }
  // Reached only by a value outside the enum, as each listed form returns inside the switch.
  return "";
}

TEST(MmutLabels, FixedForms) {
  // The model number appears in front once there is more than one model, as in /2/A/2(GLY)/CA. An
  // empty chain ID leaves its slash, giving //10(ALA). A digit as chain ID, as in 1/5, could be
  // taken for a model, and of the two forms tried here residue1 adds the model number and residue
  // does not.
  struct Case {
    const char* what;
    Pdb pdb;
    const char* cid;
    Form form;
    const char* label;
  } const cases[] = {
      {"atom", Ala10(), "/1/A/10/CA", kAtom, "A/10(ALA)/CA"},
      {"atom1", Ala10(), "/1/A/10/CA", kAtom1, "A/10(ALA)/CA"},
      {"residue", Ala10(), "/1/A/10/CA", kResidue, "A/10(ALA)"},
      {"chain", Ala10(), "/1/A/10/CA", kChain, "A/"},
      {"residue1", Ala10(), "/1/A/10/CA", kResidue1, "A/10(ALA)"},
      {"insertion code and location", Ala10('A', "10B", 'A'), "/1/A/10.B/CA:A", kAtom,
       "A/10.B(ALA)/CA:A"},
      {"location left out of residue", Ala10('A', "10B", 'A'), "/1/A/10.B/CA:A", kResidue,
       "A/10.B(ALA)"},
      {"empty chain", Ala10(' '), "/1//10/CA", kResidue, "//10(ALA)"},
      {"empty chain atom", Ala10(' '), "/1//10/CA", kAtom, "//10(ALA)/CA"},
      {"two models, atom", TwoModels(), "/1/A/1/CA", kAtom, "/1/A/1(ALA)/CA"},
      {"two models, second model", TwoModels(), "/2/A/2/CA", kAtom, "/2/A/2(GLY)/CA"},
      {"two models, chain", TwoModels(), "/2/A/2/CA", kChain, "/2/A/"},
      {"two models, residue1", TwoModels(), "/1/A/2/CA", kResidue1, "/1/A/2(GLY)"},
      {"digit chain, residue1", Pdb().Atom(" CA ", "GLY", '1', "5", 0.0, 0.0, 0.0, " C"),
       "/1/1/5/CA", kResidue1, "/1/1/5(GLY)"},
      {"digit chain, residue", Pdb().Atom(" CA ", "GLY", '1', "5", 0.0, 0.0, 0.0, " C"),
       "/1/1/5/CA", kResidue, "1/5(GLY)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    auto mgr = Read(c.pdb);
    CAtom* atom = AtomAt(*mgr, c.cid);
    ASSERT_NE(atom, nullptr);
    EXPECT_EQ(Label(*mgr, atom, c.form), c.label);
  }
}

TEST(MmutLabels, MaskSwitches) {
  auto mgr = Read(Ala10('A', "10B", 'A'));
  CAtom* ca = AtomAt(*mgr, "/1/A/10.B/CA:A");
  ASSERT_NE(ca, nullptr);
  struct Case {
    // Positions 1 to 8 switch model, chain, residue number, insertion code, residue name, atom
    // name, location and element. Separators depend on what is shown: CA alone has no slash, but
    // after a residue it becomes 10(ALA)/CA.
    int mask[9];
    const char* label;
  } const cases[] = {
      {{0, 0, 0, 0, 0, 0, 1, 0, 0}, "CA"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 1}, "[ C]"},
      {{0, 0, 0, 0, 0, 0, 1, 1, 1}, "CA:A[ C]"},
      {{1, 0, 0, 0, 0, 0, 0, 0, 0}, ""},  // position 0 is not read
      {{0, 1, 1, 1, 1, 1, 1, 1, 1}, "/1/A/10.B(ALA)/CA:A[ C]"},
      {{0, 0, 0, 1, 0, 1, 1, 0, 0}, "10(ALA)/CA"},
      {{0, 0, 1, -1, 0, -1, 0, 0, 0}, "A/"},  // number and name only above 0
      {{0, 0, 0, 0, 1, 0, 0, 0, 0}, ".B"},    // an insertion code shows without the number
      {{0, 1, 0, 0, 0, 0, 0, 0, 0}, "/1/"},
      {{0, 0, 0, 2, 0, 0, 0, 0, 0}, "10"},
  };
  for (Case const& c : cases) {
    int mask[9];
    // The table rows are const, so a writable copy is passed, and both label methods must give the
    // same text for it.
    std::copy(c.mask, c.mask + 9, mask);
    EXPECT_EQ(mgr->AtomLabel(ca, mask), c.label) << c.label;
    EXPECT_EQ(mgr->AtomLabel_mask(ca, mask), c.label);
  }
}

TEST(MmutLabels, ResidueWithoutAtomsIsLabelledFromItself) {
  auto mgr = Read(Ala10('A', "10B"));
  CResidue* res = AtomAt(*mgr, "/1/A/10.B/CA")->GetResidue();
  // The residue has to be looked up first, because AtomAt finds it through one of its atoms.
  // Afterwards the label can draw on nothing but the residue and its parents.
  res->DeleteAllAtoms();
  ASSERT_EQ(res->GetNumberOfAtoms(), 0);
  EXPECT_EQ(mgr->AtomLabel_residue1(res), "A/10.B(ALA)");

  auto digit = Read(Pdb().Atom(" CA ", "GLY", '1', "5", 0.0, 0.0, 0.0, " C"));
  CResidue* gly = AtomAt(*digit, "/1/1/5/CA")->GetResidue();
  gly->DeleteAllAtoms();
  // The rule for digit chain IDs must hold without atoms too, so the model number is still put in
  // front.
  EXPECT_EQ(digit->AtomLabel_residue1(gly), "/1/1/5(GLY)");
}

TEST(MmutLabels, TrimStringRemovesEveryBlank) {
  CMMUTManager mgr;
  struct Case {
    const char* in;
    // Inner blanks go as well, so " C A " becomes CA. Trimmed in the fixture differs: it strips
    // the ends and would keep "C A".
    const char* out;
  } const cases[] = {{" CA ", "CA"}, {"    ", ""}, {"", ""}, {" C A ", "CA"}, {"OXT", "OXT"}};
  for (Case const& c : cases) EXPECT_EQ(mgr.TrimString(c.in), c.out) << "'" << c.in << "'";
}

}  // namespace
