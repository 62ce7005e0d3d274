/*
 * Builds small molecules from PDB text, runs the bond search on them and compares the bonds found,
 * as sets of readable labels, with sets written out by hand. The usual path is a Dict or BareDict
 * for the chemistry, Prepare or BondsWithout to read the text and call GetMolBonds, and Bonds to
 * turn one model's bond lists into strings while checking their symmetry. Cases vary one thing at
 * a time, such as the link list, a distance, an alternate location or a model, so that a failure
 * points at one rule. The molecules borrow the dictionary and its parameters, so the dictionary is
 * declared first in each test and outlives them. The later tests cover bond editing, repeated
 * preparation, user libraries and the shared surface area calculator.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "molecule/mman_manager.h"
#include "molecule/molbonds.h"
#include "molecule/qelsbase.h"
#include "molecule/sasarea.h"
#include "tests/molecule/chainsmith_mman_fixture.h"

namespace {

using mmantest::Molecule;
using moltest::Pdb;

// Link lists: the peptide, nucleic and ignored links; links that fit nothing here; a link
// that fits every pair.
using dictfix::LinkList;
// TRANS joins peptide to peptide and carries its own bond record (C of the first residue to N of
// the second), while p names only the two groups. The gap and symmetry entries are open to all
// residues, yet must not lead to a bond.
std::string FullLinks() {
  return LinkList("TRANS . . peptide . . peptide 'peptide bond'\n"
                  "p . . DNA/RNA . . DNA/RNA 'nucleic link'\n"
                  "gap . . . . . . 'gap'\n"
                  "symmetry . . . . . . 'symmetry'\n") +
         dictfix::LinkBonds("TRANS", "TRANS 1 C 2 N single 1.329 0.020\n");
}
// Both entries have the same open pattern as the one in AnyLink, so a test using this list shows
// that gap and symmetry are passed over by name and not for want of a fit.
std::string IgnoredLinks() {
  return LinkList("gap . . . . . . 'gap'\nsymmetry . . . . . . 'symmetry'\n");
}
// The dots leave both sides open, so this link fits any two residues, and it carries no bond
// record that names atoms.
std::string AnyLink() { return LinkList("ANY . . . . . . 'anything'\n"); }

// The fixture energy library with a hydrogen radius.
std::string EnerLibWithH() {
  std::string text = dictfix::EnerLib();
  // A replace of length 0 is an insertion: the hydrogen line goes in just before the chlorine
  // line. Should the fixture text lose that line, find gives npos and replace throws, so the
  // change cannot go unnoticed.
  text.replace(text.find("CL 35.453"), 0, "H  1.008  CH1 0.30\n");
  return text;
}

// A dictionary of ALA, GLY and HOH with the given link list, a covalent C-O range 1.30-1.50
// and C-C range 1.40-1.60.
class Dict {
 public:
  // The files must be on disk before CQelSBase is built from their paths, and the covalent table
  // is loaded into the finished dictionary. The parameters come last because they take a pointer
  // to it.
  explicit Dict(const std::string& links = FullLinks()) {
    std::string const mon = dir_.path() + "/mon/";
    dictfix::PutMonomerFolder(mon);
    std::string const ener = dictfix::Put(dir_.path(), "ener.cif", EnerLibWithH());
    std::string const lib = dictfix::Put(dir_.path(), "mon_lib.cif", links);
    std::string const cov =
        dictfix::Put(dir_.path(), "covalent.txt", "C O 1.30 1.50\nC C 1.40 1.60\n");
    qeltest::Capture([&] { dict_ = std::make_unique<CQelSBase>(mon, "", "", ener, lib, ener); });
    dict_->LoadCovalentDistances(cov);
    params_ = std::make_unique<CMolBondParams>(dict_.get());
  }
  // Borrowed pointers: a molecule made with them must be destroyed before this Dict.
  CQelSBase* sbase() { return dict_.get(); }
  CMolBondParams* params() { return params_.get(); }
  std::string const& dir() const { return dir_.path(); }

 private:
  // Members are destroyed in reverse order: first the parameters that point to the dictionary,
  // then the dictionary, then the folder with its files.
  qeltest::TempDir dir_;
  std::unique_ptr<CQelSBase> dict_;
  std::unique_ptr<CMolBondParams> params_;
};

// Gives chain, residue number, atom name and, if there is one, the alternate location: " CA " of
// residue 1 in chain A, conformation B, becomes "A1:CA.B". The model number is left out so that
// one expected set serves all models.
std::string Label(CAtom* a) {
  std::string s = std::string(a->GetChainID()) + std::to_string(a->GetSeqNum()) + ":" + a->name;
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  if (a->altLoc[0]) s += std::string(".") + a->altLoc;
  return s;
}

// The bonds of one model as "x-y" with x < y; checks that every bond is listed both ways with
// order 1.
std::set<std::string> Bonds(CMMDBManager& mol, int model) {
  std::set<std::string> out;
  // A multiset keeps repeats that the set in out would swallow: a bond entered twice in an atom's
  // list gives a count of 2 below and fails.
  std::multiset<std::string> directed;
  PPCAtom table = nullptr;
  int n = 0;
  mol.GetAtomTable(table, n);
  for (int i = 0; i < n; ++i) {
    CAtom* a = table[i];
    // Entries of the atom table may be null, and the table spans all models, so other models'
    // atoms are skipped here.
    if (!a || a->GetModelNum() != model) continue;
    mmdb::PAtomBond bonds = nullptr;
    int nb = 0;
    a->GetBonds(bonds, nb);
    for (int k = 0; k < nb; ++k) {
      std::string x = Label(a), y = Label(bonds[k].atom);
      EXPECT_EQ(int(bonds[k].order), 1) << x << "-" << y;
      EXPECT_EQ(bonds[k].atom->GetModelNum(), model);
      directed.insert(x + ">" + y);
      // Ordering the two labels as strings gives both directions of a bond the same text. Expected
      // sets have to follow that order, for example "A1:C-A1:CA", since "A1:C" is a prefix of
      // "A1:CA".
      out.insert(std::min(x, y) + "-" + std::max(x, y));
    }
  }
  // For "x>y" the reverse "y>x" must occur exactly once; 0 means a one-sided bond, 2 a repeated
  // one.
  for (const std::string& d : directed) {
    size_t const p = d.find('>');
    EXPECT_EQ(directed.count(d.substr(p + 1) + ">" + d.substr(0, p)), 1u) << d;
  }
  return out;
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping matches would count
  // separately.
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// Counts the entries in this atom's own list, so a bond entered twice counts as 2 and one held
// only by the partner as 0.
int NBonds(CAtom* atom) {
  mmdb::PAtomBond bonds = nullptr;
  int n = 0;
  atom->GetBonds(bonds, n);
  return n;
}

// Keeps apart the text that GetMolBonds returns (log) and what it prints while running (out).
struct Prepared {
  std::unique_ptr<Molecule> mol;
  std::string log;
  std::string out;
  int leftSelections;  // made by the preparation and still alive
};

// Reads the text, applies the custom classes and runs the model preparation.
Prepared Prepare(Dict& dict, Pdb const& pdb,
                 std::vector<std::pair<std::string, int>> const& classes = {}) {
  Prepared p;
  p.mol = mmantest::ReadAs(pdb, dict.sbase(), dict.params());
  // The classes have to be set before GetMolBonds runs, because the search chooses its rule for a
  // pair of residues by their class.
  for (const auto& c : classes) p.mol->SetCustomRestype(c.first, c.second, false);
  // The count is taken after reading, so selections that the fixture itself holds do not show up
  // in the difference.
  int const live = p.mol->Live();
  p.out = qeltest::Capture([&] { p.log = p.mol->GetMolBonds(""); }).out;
  p.leftSelections = p.mol->Live() - live;
  return p;
}

// Five bonds within... ALA 1 and GLY 2 have their backbone bonds, ALA also CA-CB, and A1:C-A2:N is
// the single bond between the residues.
std::set<std::string> const kDipeptide = {"A1:CA-A1:CB", "A1:C-A1:CA", "A1:C-A1:O",
                                          "A1:CA-A1:N",  "A2:CA-A2:N", "A2:C-A2:CA",
                                          "A2:C-A2:O",   "A1:C-A2:N"};

// The three lengths are in Å, and the factor scales the sum of two element radii in the element
// rule. Other tests work out their limits from these values.
TEST(BondParams, Defaults) {
  Dict dict;
  CMolBondParams p(dict.sbase());
  EXPECT_EQ(p.interResidueCutoff, 2.4);
  EXPECT_EQ(p.intraResidueCutoff, 2.4);
  EXPECT_EQ(p.maxBondLength, 2.4);
  EXPECT_EQ(p.bondRadiusFactor, 1.2);
  EXPECT_EQ(p.sbase, dict.sbase());
}

TEST(BondFinding, CompoundsWithinResiduesAndLinksBetween) {
  Dict dict;
  Pdb pdb;
  pdb.Dipeptide();
  // An ALA atom its compound does not know, 1.40 A from CB: bonded by distance.
  pdb.Atom(" OXX", "ALA", 'A', "1", 1.988, -0.773, -2.599, " O");
  // No class is given here, so ALA and GLY are recognised through the dictionary. OXX shows that
  // one unknown atom falls back to distance without taking the rest of its residue along.
  Prepared p = Prepare(dict, pdb);
  std::set<std::string> expected = kDipeptide;
  expected.insert("A1:CB-A1:OXX");
  EXPECT_EQ(Bonds(*p.mol, 1), expected);
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.leftSelections, 0);
}

TEST(BondFinding, PeptideLinkNeeded) {
  const struct {
    const char* name;
    std::string links;
    bool joined;
  } cases[] = {{"trans", FullLinks(), true}, {"gap and symmetry only", IgnoredLinks(), false}};
  // The coordinates are the same in both cases and only the link list differs, so a fitting C-N
  // distance alone does not join two peptide residues.
  for (const auto& c : cases) {
    Dict dict(c.links);
    Pdb pdb;
    Prepared p = Prepare(dict, pdb.Dipeptide());
    EXPECT_EQ(Bonds(*p.mol, 1).count("A1:C-A2:N"), c.joined ? 1u : 0u) << c.name;
  }
}

// An ALA whose C lies d from a nucleotide's N: the element rule (C 0.77 + N 0.70) x 1.2 = 1.764,
// whatever the links.
TEST(BondFinding, AminoAcidToNucleotideByElementRule) {
  for (const std::string& links : {FullLinks(), AnyLink()}) {
    // C lies at the origin and N9 on the x axis, so d is their distance. 1.76 and 1.77 sit on
    // either side of the limit of 1.764.
    for (double d : {1.50, 1.76, 1.77}) {
      Dict dict(links);
      Pdb pdb;
      pdb.Atom(" CA ", "ALA", 'A', "1", -1.52, 0.0, 0.0, " C").Atom(" C  ", "ALA", 'A', "1", 0, 0, 0, " C");
      // A hydrogen 1.0 A from C, inside the element rule (1.284): never bonded between residues.
      pdb.Atom(" N9 ", "DA", 'A', "2", d, 0.0, 0.0, " N").Atom(" H1 ", "DA", 'A', "2", 0, 1.0, 0, " H");
      Prepared p = Prepare(dict, pdb, {{"DA", 3}});
      EXPECT_EQ(Bonds(*p.mol, 1).count("A1:C-A2:N9"), d < 1.764 ? 1u : 0u) << d;
      EXPECT_EQ(Bonds(*p.mol, 1).count("A1:C-A2:H1"), 0u) << d;
    }
  }
}

TEST(BondFinding, NucleotidesOnlyThroughTheNucleicLink) {
  // O3' and P are 3.03 - 1.43 = 1.60 apart in both rounds. Without the nucleic link that bond is
  // missing, while the bonds inside each nucleotide are still found.
  for (bool withLink : {true, false}) {
    Dict dict(withLink ? FullLinks() : IgnoredLinks());
    Pdb pdb;
    pdb.Atom(" C3'", "DA", 'B', "1", 0.0, 0.0, 0.0, " C")
        .Atom(" O3'", "DA", 'B', "1", 1.43, 0.0, 0.0, " O")
        .Atom(" P  ", "DC", 'B', "2", 3.03, 0.0, 0.0, " P")
        .Atom(" OP1", "DC", 'B', "2", 4.51, 0.0, 0.0, " O");
    Prepared p = Prepare(dict, pdb, {{"DA", 3}, {"DC", 4}});
    std::set<std::string> expected = {"B1:C3'-B1:O3'", "B2:OP1-B2:P"};
    if (withLink) expected.insert("B1:O3'-B2:P");
    EXPECT_EQ(Bonds(*p.mol, 1), expected) << withLink;
  }
}

// A ligand oxygen d from ALA's CB: bonded inside the covalent C-O range (1.30-1.50) without a
// link, not outside it although the element rule would allow 1.55.
TEST(BondFinding, LigandByCovalentDistance) {
  // O1 is placed straight below CB along z, so d is the distance itself: 1.45 is inside the
  // table's range, 1.55 just beyond its upper end.
  for (double d : {1.45, 1.55}) {
    Dict dict;
    Pdb pdb;
    pdb.Dipeptide().Atom(" O1 ", "LIG", 'L', "1", 1.988, -0.773, -1.199 - d, " O");
    Prepared p = Prepare(dict, pdb, {{"LIG", 11}});
    EXPECT_EQ(Bonds(*p.mol, 1).count("A1:CB-L1:O1"), d <= 1.50 ? 1u : 0u) << d;
  }
}

TEST(BondFinding, AlternateLocationsStayApart) {
  Dict dict;
  Pdb pdb;
  pdb.Atom(" N  ", "ALA", 'A', "1", 0.0, 0.0, 0.0, " N")
      .Atom(" CA ", "ALA", 'A', "1", 1.458, 0.0, 0.0, " C", 20, 'A')
      .Atom(" CA ", "ALA", 'A', "1", 1.458, 0.1, 0.0, " C", 20, 'B')
      .Atom(" C  ", "ALA", 'A', "1", 2.009, 1.420, 0.0, " C")
      .Atom(" O  ", "ALA", 'A', "1", 1.251, 2.390, 0.0, " O")
      .Atom(" CB ", "ALA", 'A', "1", 1.988, -0.773, -1.199, " C", 20, 'A')
      .Atom(" CB ", "ALA", 'A', "1", 1.988, -0.673, 1.199, " C", 20, 'B')
      // Ligand carbons 1.5 A from each CB, in B and without a code.
      .Atom(" C1 ", "LIG", 'L', "1", 1.988, -0.773, -2.699, " C", 20, 'B')
      .Atom(" C2 ", "LIG", 'L', "2", 1.988, -0.673, 2.699, " C");
  // C1 in conformation B lies 1.5 from CB in A and stays unbonded, while the uncoded C2 at the
  // same distance from CB in B is bonded. N and C carry no code and so bond to both CA atoms.
  Prepared p = Prepare(dict, pdb, {{"LIG", 11}});
  std::set<std::string> const expected = {
      "A1:CA.A-A1:N",    "A1:CA.B-A1:N",    "A1:C-A1:CA.A",    "A1:C-A1:CA.B", "A1:C-A1:O",
      "A1:CA.A-A1:CB.A", "A1:CA.B-A1:CB.B", "A1:CB.B-L2:C2"};
  EXPECT_EQ(Bonds(*p.mol, 1), expected);
}

// A residue without a compound is bonded by distance with the same rule inside it: A-A, B-B
// and uncoded partners, never A-B.
TEST(BondFinding, AlternateLocationsApartInDistanceBonding) {
  Dict dict;
  Pdb pdb;
  pdb.Atom(" C1 ", "LIG", 'L', "1", 0.0, 0.0, 0.0, " C")
      .Atom(" C2 ", "LIG", 'L', "1", 1.5, 0.0, 0.0, " C", 20, 'A')
      .Atom(" C2 ", "LIG", 'L', "1", 0.0, 1.5, 0.0, " C", 20, 'B')
      .Atom(" C3 ", "LIG", 'L', "1", 1.5, 1.5, 0.0, " C", 20, 'A');
  // The atoms form a square of side 1.5. Three sides become bonds; the fourth, from C2 in B to C3
  // in A, is just as long but would join two conformations. The diagonals, about 2.12, are too
  // long.
  Prepared p = Prepare(dict, pdb, {{"LIG", 11}});
  EXPECT_EQ(Bonds(*p.mol, 1), (std::set<std::string>{"L1:C1-L1:C2.A", "L1:C1-L1:C2.B",
                                                      "L1:C2.A-L1:C3.A"}));
}

// A solvent or other residue is joined through a fitting link even where the covalent-distance
// table refuses the distance (C-O outside 1.30-1.50).
TEST(BondFinding, LigandThroughALinkBeyondTheCovalentRange) {
  // O1 is 1.7 from CB in both rounds. FullLinks has no usable link between ALA and LIG, so the
  // table decides and refuses; with AnyLink the pair is bonded.
  for (bool linked : {false, true}) {
    Dict dict(linked ? AnyLink() : FullLinks());
    Pdb pdb;
    pdb.Dipeptide().Atom(" O1 ", "LIG", 'L', "1", 1.988, -0.773, -1.199 - 1.7, " O");
    Prepared p = Prepare(dict, pdb, {{"LIG", 11}});
    EXPECT_EQ(Bonds(*p.mol, 1).count("A1:CB-L1:O1"), linked ? 1u : 0u) << linked;
  }
}

// The dipeptide and a ligand in every model: O1 1.55 A from ALA's CB, outside the covalent
// range (though inside the element rule), O2 1.45 A from GLY's C, inside it.
Pdb& EnsembleModel(Pdb& pdb, int model) {
  // O1 lies 2.749 - 1.199 = 1.55 below CB. The same builder is returned, so calls can be chained.
  pdb.Model(model);
  return pdb.Dipeptide()
      .Atom(" O1 ", "LIG", 'L', "1", 1.988, -0.773, -2.749, " O")
      .Atom(" O2 ", "LIG", 'L', "1", 5.486, 2.705, 1.45, " O")
      .EndModel();
}

TEST(BondFinding, EqualModelsCopyTheFirstModelsBonds) {
  Dict dict;
  Pdb pdb;
  for (int m = 1; m <= 3; ++m) EnsembleModel(pdb, m);
  // The models are identical, so the ligand bond A2:C-L1:O2, found by distance, has to appear in
  // all three, and O1 in none.
  Prepared p = Prepare(dict, pdb, {{"LIG", 11}});
  std::set<std::string> expected = kDipeptide;
  expected.insert("A2:C-L1:O2");
  for (int m = 1; m <= 3; ++m) EXPECT_EQ(Bonds(*p.mol, m), expected) << m;
  EXPECT_EQ(p.log.find("does not match"), std::string::npos);
}

// A residue bonded by distance in the first of equal models has those bonds in every model.
TEST(BondFinding, EqualModelsCopyDistanceBonds) {
  Dict dict;
  Pdb pdb;
  for (int m = 1; m <= 3; ++m)
    pdb.Model(m)
        .Atom(" C1 ", "LIG", 'L', "1", 0.0, 0.0, 0.0, " C")
        .Atom(" C2 ", "LIG", 'L', "1", 1.5, 0.0, 0.0, " C")
        .Atom(" O3 ", "LIG", 'L', "1", 1.5, 1.4, 0.0, " O")
        .EndModel();
  // C1-C2 is 1.5 and C2-O3 is 1.4, but C1-O3 is about 2.05 and stays unbonded.
  Prepared p = Prepare(dict, pdb, {{"LIG", 11}});
  for (int m = 1; m <= 3; ++m)
    EXPECT_EQ(Bonds(*p.mol, m), (std::set<std::string>{"L1:C1-L1:C2", "L1:C2-L1:O3"})) << m;
}

TEST(BondFinding, UnequalModelsWorkedOneByOne) {
  Dict dict;
  Pdb pdb;
  EnsembleModel(pdb, 1);
  pdb.Model(2).Dipeptide().EndModel();
  // Model 2 lacks the ligand's two atoms, so the first model's bonds cannot be carried over. The
  // message comes once for the molecule, and the ligand bond is expected in model 1 alone.
  Prepared p = Prepare(dict, pdb, {{"LIG", 11}});
  EXPECT_EQ(Occurrences(p.log, "Models do not have the same number of atoms\n"), 1);
  std::set<std::string> expected = kDipeptide;
  EXPECT_EQ(Bonds(*p.mol, 2), expected);
  expected.insert("A2:C-L1:O2");
  EXPECT_EQ(Bonds(*p.mol, 1), expected);
}

// Equal model sizes, but model 2's ALA lacks CB and its GLY has an extra atom: each residue is
// reported once and bonded by distance.
TEST(BondFinding, MismatchedResidueReportedOnceAndBondedByDistance) {
  Dict dict;
  Pdb pdb;
  pdb.Model(1).Dipeptide().EndModel().Model(2);
  pdb.Atom(" N  ", "ALA", 'A', "1", 0.0, 0.0, 0.0, " N")
      .Atom(" CA ", "ALA", 'A', "1", 1.458, 0.0, 0.0, " C")
      .Atom(" C  ", "ALA", 'A', "1", 2.009, 1.420, 0.0, " C")
      .Atom(" O  ", "ALA", 'A', "1", 1.251, 2.390, 0.0, " O")
      .Atom(" N  ", "GLY", 'A', "2", 3.332, 1.536, 0.0, " N")
      .Atom(" CA ", "GLY", 'A', "2", 3.970, 2.846, 0.0, " C")
      .Atom(" C  ", "GLY", 'A', "2", 5.486, 2.705, 0.0, " C")
      .Atom(" O  ", "GLY", 'A', "2", 6.009, 1.593, 0.0, " O")
      .Atom(" OXT", "GLY", 'A', "2", 6.200, 3.700, 0.0, " O")
      .EndModel();
  // Both models hold nine atoms, 5 + 4 in the first and 4 + 5 in the second, so comparing totals
  // does not reveal the difference; it shows only when residues are compared.
  Prepared p = Prepare(dict, pdb);
  EXPECT_EQ(Occurrences(p.log, "does not match"), 2) << p.log;
  // Checks the exact wording and that the two lines follow each other in residue order.
  EXPECT_EQ(Occurrences(p.log, "Residue /2/A/1(ALA) in model 2 does not match equivalent in the "
                               "first model\nResidue /2/A/2(GLY) in model 2 does not match "
                               "equivalent in the first model\n"),
            1);
  std::set<std::string> const second = Bonds(*p.mol, 2);
  for (const char* b : {"A1:CA-A1:N", "A1:C-A1:O", "A2:C-A2:OXT", "A1:C-A2:N"})
    EXPECT_EQ(second.count(b), 1u) << b;
  // Its own pass between residues, not the first model's pairs by position.
  EXPECT_EQ(second.count("A1:C-A2:CA"), 0u);
  // The mismatch in model 2 must leave the first model's bonds untouched.
  EXPECT_EQ(Bonds(*p.mol, 1), kDipeptide);
}

// Keys and ordinals written by hand: a compound id naming no structure, and an ordinal far past
// every compound.
TEST(BondFinding, HandTypedResidues) {
  Dict dict;
  Pdb pdb;
  pdb.Dipeptide();
  auto mol = mmantest::ReadAs(pdb, dict.sbase(), dict.params());
  // FindBonds is called directly below, without GetMolBonds, so the typing handles have to be set
  // up first.
  mmantest::PrepareTyping(*mol);
  CResidue* ala = moltest::AtomAt(*mol, "/1/A/1/CA")->GetResidue();
  CResidue* gly = moltest::AtomAt(*mol, "/1/A/2/CA")->GetResidue();
  ala->PutUDData(mol->compoundIdHandle, "ALA");
  gly->PutUDData(mol->compoundIdHandle, "NOPE");
  const struct {
    const char* cid;
    int ordinal;
  } ordinals[] = {{"/1/A/1/N", 0}, {"/1/A/1/CA", 2}, {"/1/A/1/C", 8}, {"/1/A/1/O", 5000},
                  {"/1/A/1/CB", 4}};
  // The values replace what the typing wrote. Of the five, 5000 for O is the one that points past
  // the compound's atoms and must be ignored rather than used as an index.
  for (const auto& o : ordinals) moltest::AtomAt(*mol, o.cid)->PutUDData(mol->atomOrdinalHandle, o.ordinal);
  CMolBonds bonds(mol.get(), dict.params());
  int const live = mol->Live();
  std::string log;
  std::string const out = qeltest::Capture([&] {
    log = bonds.FindBonds(mol->compoundIdHandle, mol->atomOrdinalHandle, mol->energyTypeHandle);
  }).out;
  EXPECT_EQ(log, "");
  EXPECT_EQ(out, "");
  // ALA's O carries no usable ordinal: the C=O bond is lost; GLY is bonded by distance.
  std::set<std::string> const expected = {"A1:CA-A1:N", "A1:CA-A1:CB", "A1:C-A1:CA",
                                          "A2:CA-A2:N", "A2:C-A2:CA",  "A2:C-A2:O",
                                          "A1:C-A2:N"};
  EXPECT_EQ(Bonds(*mol, 1), expected);
  // Selections made during the search must be released even when the typing data is unusable.
  EXPECT_EQ(mol->Live(), live);
}

TEST(BondFinding, SuperposedAndUnknownElements) {
  Dict dict;
  Pdb pdb;
  pdb.Atom(" O1 ", "LIG", 'L', "1", 0.0, 0.0, 0.0, " O")
      .Atom(" O2 ", "LIG", 'L', "1", 0.00005, 0.0, 0.0, " O")
      .Atom("PU1 ", "PUX", 'S', "1", 5.0, 0.0, 0.0, "PU")
      .Atom("PU2 ", "PUX", 'S', "1", 5.0, 0.0, 2.4, "PU")
      .Atom("PU3 ", "PUX", 'S', "1", 5.0, 2.3, 0.0, "PU");
  // PU1-PU3 at 2.3 is below the limit of 2.4, while PU1-PU2 at exactly 2.4 is not, which shows the
  // comparison is strict.
  Prepared p = Prepare(dict, pdb);
  // An element known neither to the library nor by a covalent radius: the one limit, strict.
  EXPECT_EQ(Bonds(*p.mol, 1), (std::set<std::string>{"S1:PU1-S1:PU3"}));
  // The two oxygens 0.00005 apart are passed over silently by the search; the message below comes
  // from calling AddConnection directly.
  EXPECT_EQ(p.out, "");
  CAtom* o1 = moltest::AtomAt(*p.mol, "/1/L/1/O1");
  CAtom* o2 = moltest::AtomAt(*p.mol, "/1/L/1/O2");
  // The finder belongs to the molecule and exists because Prepare has run GetMolBonds.
  CMolBonds& finder = *p.mol->molBonds;
  std::string const out = qeltest::Capture([&] { finder.AddConnection(o1, o2); }).out;
  EXPECT_EQ(out, "Bonded atoms superposed " + p.mol->AtomLabel_atom(o1) + " " +
                     p.mol->AtomLabel_atom(o2) + "\n");
  PPCAtom table = nullptr;
  int n = 0;
  p.mol->GetAtomTable(table, n);
  // This form takes positions in the atom table. Entries 0 and 1 are the same O1 and O2, but here
  // the superposed pair is refused without a message.
  EXPECT_EQ(qeltest::Capture([&] { finder.AddConnection(0, 1, table, 0); }).out, "");
  EXPECT_EQ(NBonds(o1), 0);
  EXPECT_EQ(NBonds(o2), 0);
}

// A dictionary without compounds, element library or links: every bond comes from distances.
class BareDict {
 public:
  // The dictionary is built first, as the parameters keep a pointer to it; any text printed while
  // loading is discarded.
  BareDict() {
    qeltest::Capture([&] { dict_ = std::make_unique<CQelSBase>("", "", "", "", "", ""); });
    params_ = std::make_unique<CMolBondParams>(dict_.get());
  }
  CQelSBase* sbase() { return dict_.get(); }
  CMolBondParams* params() { return params_.get(); }

 private:
  std::unique_ptr<CQelSBase> dict_;
  std::unique_ptr<CMolBondParams> params_;
};

std::set<std::string> BondsWithout(Pdb const& pdb, BareDict& dict,
                                   std::function<void(Molecule&)> const& move = {}) {
  auto mol = mmantest::ReadAs(pdb, dict.sbase(), dict.params());
  // The hook runs after reading and before the search, so a test can set coordinates that do not
  // fit a PDB column. An empty function means no change.
  if (move) move(*mol);
  qeltest::Capture([&] { mol->GetMolBonds(""); });
  return Bonds(*mol, 1);
}

// Without element radii pairs are bonded within their covalent radii's sum plus 0.4 A, two
// hydrogens never; each pair is a residue of its own, far from the others.
TEST(BondFinding, WithoutAnElementLibraryCovalentRadiiDecide) {
  struct Case {
    const char* a;
    const char* b;
    double d;
    bool bonded;
  };
  // The limit for C-C is 0.76 + 0.76 + 0.4 = 1.92, so 1.54 is bonded and 1.95 is not. H-H stays
  // unbonded even at 0.74, a real bond length.
  Case const cases[] = {
      {" C", " C", 1.54, true},   {" C", " C", 1.95, false},  {" C", " S", 1.82, true},
      {" S", " S", 2.05, true},   {"ZN", " S", 2.30, true},   {" C", " H", 1.09, true},
      {" H", " H", 0.74, false},  {" H", " H", 0.95, false},  {" O", " H", 0.96, true},
      {" N", " O", 2.20, false},  {"SE", "SE", 2.34, true},   {" C", "SE", 1.95, true},
      {" C", " N", 1.47, true},   {" C", " O", 2.36, false},
  };
  BareDict dict;
  Pdb pdb;
  int k = 0;
  for (Case const& c : cases) {
    std::string const seq = std::to_string(++k);
    double const x = 10.0 * k;
    // Adding the comparison to the pointer skips the leading blank of a one-letter element: " C"
    // gives "C1", "ZN" gives "ZN1".
    std::string const na = std::string(c.a + (c.a[0] == ' ')) + "1";
    std::string const nb = std::string(c.b + (c.b[0] == ' ')) + "2";
    char name_a[5], name_b[5];
    // The name is padded to the four columns of a PDB atom name; the fifth char holds the
    // terminator.
    std::snprintf(name_a, sizeof name_a, "%-4s", na.c_str());
    std::snprintf(name_b, sizeof name_b, "%-4s", nb.c_str());
    pdb.Atom(name_a, "LIG", 'L', seq.c_str(), x, 0.0, 0.0, c.a)
        .Atom(name_b, "LIG", 'L', seq.c_str(), x, c.d, 0.0, c.b);
  }
  std::set<std::string> const bonds = BondsWithout(pdb, dict);
  k = 0;
  for (Case const& c : cases) {
    ++k;
    bool found = false;
    // Tests whether the bond starts with this residue's label. The colon matters with 14 cases:
    // without it "L1" would also match "L10".
    for (std::string const& bond : bonds)
      found = found || bond.rfind("L" + std::to_string(k) + ":", 0) == 0;
    EXPECT_EQ(found, c.bonded) << c.a << "-" << c.b << " at " << c.d;
  }
}

// The pair search against every pair: carbons on a jittered lattice across the origin (cells of
// negative and positive numbers), with a stray atom far away that must not cost its extent.
TEST(BondFinding, DistanceBondsMatchEveryPairWhereverTheAtomsLie) {
  BareDict dict;
  Pdb pdb;
  std::vector<std::array<double, 3>> where;
  unsigned seed = 7;
  auto jitter = [&] {
    // Unsigned arithmetic wraps around by definition, so the sequence is the same on each run. The
    // result lies from -0.3 to just under 0.3.
    seed = seed * 1103515245u + 12345u;
    return ((seed >> 16) % 1000) / 1000.0 * 0.6 - 0.3;
  };
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      for (int l = 0; l < 4; ++l) {
        // Elements of a braced list are evaluated from left to right, so the three jitter calls
        // give x, y and z in a fixed order. With a spacing of 1.6 and a limit of 1.92, the jitter
        // puts neighbours on both sides of the limit.
        std::array<double, 3> const p = {-3.0 + 1.6 * i + jitter(), -3.2 + 1.6 * j + jitter(),
                                         -2.4 + 1.6 * l + jitter()};
        where.push_back(p);
        char name[5];
        std::snprintf(name, sizeof name, "C%-3d", int(where.size()));
        pdb.Atom(name, "LIG", 'L', "1", p[0], p[1], p[2], " C");
      }
  // Written at the origin because the file's columns cannot hold 1e9; the hook below moves the
  // atom before bonding. It is not in where, so a bond to it would make the sets differ.
  pdb.Atom("C999", "LIG", 'L', "1", 0.0, 0.0, 0.0, " C");
  std::set<std::string> const found = BondsWithout(pdb, dict, [](Molecule& mol) {
    CAtom* far = moltest::AtomAt(mol, "/1/L/1/C999");
    far->x = 1e9;
    far->y = -1e9;
  });
  std::set<std::string> expected;
  for (std::size_t a = 0; a < where.size(); ++a)
    for (std::size_t b = a + 1; b < where.size(); ++b) {
      double const dx = where[a][0] - where[b][0], dy = where[a][1] - where[b][1],
                   dz = where[a][2] - where[b][2];
      // Skipping at equality mirrors the strict limit of the search.
      if (std::sqrt(dx * dx + dy * dy + dz * dz) >= 0.76 + 0.76 + 0.4) continue;
      // Atom names count from 1, and the labels are ordered as strings just as Bonds does, so
      // "L1:C10" comes before "L1:C2".
      std::string x = "L1:C" + std::to_string(a + 1), y = "L1:C" + std::to_string(b + 1);
      expected.insert(std::min(x, y) + "-" + std::max(x, y));
    }
  // Guards against an arrangement with few bonds, for which the comparison would prove little.
  EXPECT_GT(expected.size(), 50u);
  EXPECT_EQ(found, expected);
}

TEST(BondFinding, DeleteConnectionKeepsTheOthersInOrder) {
  Dict dict;
  Pdb pdb;
  Prepared p = Prepare(dict, pdb.Dipeptide());
  CAtom* ca = moltest::AtomAt(*p.mol, "/1/A/1/CA");
  CAtom* cb = moltest::AtomAt(*p.mol, "/1/A/1/CB");
  CAtom* o = moltest::AtomAt(*p.mol, "/1/A/2/O");
  // AddBond changes one atom's list only, so it is called for both. The order of 2 marks this
  // bond, so the test can see that removing another leaves it as it was.
  o->AddBond(ca, 2);
  ca->AddBond(o, 2);
  // Keeps the list's own sequence and the bond orders, which Bonds would lose by sorting.
  auto partners = [](CAtom* a) {
    mmdb::PAtomBond bonds = nullptr;
    int n = 0;
    a->GetBonds(bonds, n);
    std::vector<std::pair<std::string, int>> out;
    for (int i = 0; i < n; ++i) out.emplace_back(Label(bonds[i].atom), int(bonds[i].order));
    return out;
  };
  auto before = partners(ca);
  // N, C and CB from the preparation, plus the added O.
  ASSERT_EQ(before.size(), 4u);
  // EditBonds returns 0 when the bond is removed or added, 1 when there is no bond to remove, and
  // 2 when the atoms are already bonded.
  EXPECT_EQ(p.mol->EditBonds(-1, ca, cb), 0);
  before.erase(std::find(before.begin(), before.end(), std::make_pair(std::string("A1:CB"), 1)));
  EXPECT_EQ(partners(ca), before);
  EXPECT_EQ(NBonds(cb), 0);
  EXPECT_EQ(p.mol->EditBonds(-1, ca, cb), 1);
  EXPECT_EQ(partners(ca), before);
  EXPECT_EQ(p.mol->EditBonds(1, ca, o), 2);
  EXPECT_EQ(p.mol->EditBonds(1, ca, cb), 0);
  EXPECT_EQ(partners(cb), (std::vector<std::pair<std::string, int>>{{"A1:CA", 1}}));
}

TEST(BondFinding, NoModelsNothingFound) {
  Dict dict;
  Molecule mol(dict.sbase(), dict.params());
  CMolBonds bonds(&mol, dict.params());
  EXPECT_EQ(bonds.FindBonds(1, 2, 3), "");
  // Starts non-empty so that the check below shows that GetMolBonds really returned an empty
  // string.
  std::string log = "x";
  qeltest::Capture([&] { log = mol.GetMolBonds(""); });
  EXPECT_EQ(log, "");
  // The three typing handles are registered even though there is no model to type.
  EXPECT_GT(mol.compoundIdHandle, 0);
  EXPECT_GT(mol.atomOrdinalHandle, 0);
  EXPECT_GT(mol.energyTypeHandle, 0);
}

TEST(ModelPreparation, EditBondsBeforeBonds) {
  Dict dict;
  Pdb pdb;
  auto mol = mmantest::ReadAs(pdb.Dipeptide(), dict.sbase(), dict.params());
  CAtom* ca = moltest::AtomAt(*mol, "/1/A/1/CA");
  CAtom* cb = moltest::AtomAt(*mol, "/1/A/1/CB");
  // Without a preceding GetMolBonds both adding and removing are refused with 1, and the atoms
  // stay unbonded.
  EXPECT_EQ(mol->EditBonds(1, ca, cb), 1);
  EXPECT_EQ(mol->EditBonds(-1, ca, cb), 1);
  EXPECT_EQ(NBonds(ca), 0);
}

TEST(ModelPreparation, RerunGivesTheSameTypingAndBonds) {
  Dict dict;
  Pdb pdb;
  Prepared p = Prepare(dict, pdb.Dipeptide());
  // The handles and the finder are noted so that the second run can be seen to reuse them instead
  // of making new ones.
  int const handles[3] = {p.mol->compoundIdHandle, p.mol->atomOrdinalHandle, p.mol->energyTypeHandle};
  CMolBonds* finder = p.mol->molBonds;
  auto typing = [&] {
    std::vector<int> out;
    for (const char* cid : {"/1/A/1/N", "/1/A/1/CB", "/1/A/2/O"}) {
      CAtom* a = moltest::AtomAt(*p.mol, cid);
      out.push_back(p.mol->GetSbaseAtomOrdinal(a));
      out.push_back(p.mol->GetAtomEnergyType(a));
    }
    return out;
  };
  std::vector<int> const firstTyping = typing();
  std::string log2;
  int const live = p.mol->Live();
  qeltest::Capture([&] { log2 = p.mol->GetMolBonds(""); });
  EXPECT_EQ(p.mol->Live(), live);
  EXPECT_EQ(log2, p.log);
  EXPECT_EQ(typing(), firstTyping);
  EXPECT_EQ(Bonds(*p.mol, 1), kDipeptide);
  // N, C and CB. If the second run added to the old bonds instead of replacing them, this would be
  // 6.
  EXPECT_EQ(NBonds(moltest::AtomAt(*p.mol, "/1/A/1/CA")), 3);
  EXPECT_EQ(p.mol->molBonds, finder);
  EXPECT_EQ(p.mol->compoundIdHandle, handles[0]);
  EXPECT_EQ(p.mol->atomOrdinalHandle, handles[1]);
  EXPECT_EQ(p.mol->energyTypeHandle, handles[2]);
}

// Two compounds of one three-letter code; ALA, read last, has no CA-CB bond.
const char* const kUserLibrary = R"(data_comp_list
loop_
_chem_comp.id
_chem_comp.three_letter_code
_chem_comp.group
AL1 ALA L-peptide
ALA ALA L-peptide
data_comp_AL1
loop_
_chem_comp_atom.comp_id
_chem_comp_atom.atom_id
_chem_comp_atom.type_symbol
_chem_comp_atom.type_energy
AL1 N  N NH1
AL1 CA C CH1
loop_
_chem_comp_bond.comp_id
_chem_comp_bond.atom_id_1
_chem_comp_bond.atom_id_2
_chem_comp_bond.value_dist
AL1 N CA 1.458
data_comp_ALA
loop_
_chem_comp_atom.comp_id
_chem_comp_atom.atom_id
_chem_comp_atom.type_symbol
_chem_comp_atom.type_energy
ALA N  N NH1
ALA CA C CH1
ALA CB C CH1
ALA C  C C
ALA O  O O
loop_
_chem_comp_bond.comp_id
_chem_comp_bond.atom_id_1
_chem_comp_bond.atom_id_2
_chem_comp_bond.value_dist
ALA N  CA 1.458
ALA CA C  1.525
ALA C  O  1.231
)";

// The line only when compounds were loaded; a later library replaces (and frees) the old
// structures.
TEST(ModelPreparation, UserMonomerLibrary) {
  Dict dict;
  std::string const user = dictfix::Put(dict.dir(), "user.cif", kUserLibrary);
  std::string const none = dictfix::Put(dict.dir(), "none.cif", "data_nothing\n_x.y 1\n");
  Pdb pdb;
  auto mol = mmantest::ReadAs(pdb.Dipeptide(), dict.sbase(), dict.params());
  std::string log;
  // The same molecule is prepared twice, first with a library that holds compounds and then with
  // one that holds none, so the second call must also undo the effect of the first.
  qeltest::Capture([&] { log = mol->GetMolBonds(user); });
  EXPECT_EQ(log.rfind("Using monomer library for this model: " + user + "\n\n", 0), 0u) << log;
  ASSERT_EQ(mol->userMonomers.size(), 1u);
  std::set<std::string> expected = kDipeptide;
  // CB is an atom of the user's ALA, so its missing bond is taken as given and not filled in by
  // distance, unlike an atom the compound does not know.
  expected.erase("A1:CA-A1:CB");
  EXPECT_EQ(Bonds(*mol, 1), expected);
  qeltest::Capture([&] { log = mol->GetMolBonds(none); });
  EXPECT_EQ(log.find("Using monomer library"), std::string::npos);
  // The dictionary's own ALA is in use again, and with it the CA-CB bond returns.
  EXPECT_TRUE(mol->userMonomers.empty());
  EXPECT_EQ(Bonds(*mol, 1), kDipeptide);
}

TEST(ModelPreparation, OneAreaCalculatorWithBothKeys) {
  Dict dict;
  Pdb pdb;
  auto mol = mmantest::ReadAs(pdb.Dipeptide(), dict.sbase(), dict.params());
  int const s1 = moltest::SelectCid(*mol, "/1/A/1/*");
  int const s2 = moltest::SelectCid(*mol, "/1/A/2/*");
  CSASArea* area = mol->GetSASArea(s1);
  ASSERT_NE(area, nullptr);
  // The calculator belongs to the molecule and not to a selection: asking with another selection
  // returns the same object.
  EXPECT_EQ(mol->GetSASArea(s2), area);
  EXPECT_EQ(mol->sasArea, area);
  // Looking the keys up by name must give the handles the molecule stored, and the calculator
  // below must hold the same two, or areas would be written under one key and read under another.
  EXPECT_EQ(mol->atomSasHandle, mol->GetUDDHandle(mmdb::UDR_ATOM, "atom_sas"));
  EXPECT_EQ(mol->residueSasHandle, mol->GetUDDHandle(mmdb::UDR_RESIDUE, "residue_sas"));
  EXPECT_GT(mol->atomSasHandle, 0);
  EXPECT_GT(mol->residueSasHandle, 0);
  EXPECT_EQ(area->atomHandle, mol->atomSasHandle);
  EXPECT_EQ(area->residueHandle, mol->residueSasHandle);
}

}  // namespace
