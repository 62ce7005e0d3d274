/*
 * Exercises CMMANBase, which holds a molecule, a selection handle and a mode per slot and hands
 * out atoms or residues from them. The tests parse small PDB-like texts into molecules, set up
 * slots through the constructor, SetSelHandle, SetMolHnd or SetExclusions, then read them back
 * through GetSelection. Results are checked as sorted atom names or as counts. Ownership is
 * checked through the molecule's count of live selections, taken before a CMMANBase is built and
 * compared after clearing or destruction, which is why many objects sit in inner scopes.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "molecule/mman_base.h"
#include "tests/molecule/chainsmith_mman_fixture.h"

namespace {

using mmantest::Molecule;
using mmantest::Names;
using Strings = std::vector<std::string>;

Strings Atoms(CMMANBase& base, int slot, int model = 0, int* result = nullptr) {
  PPCAtom atoms = nullptr;
  int n = -1;
  int const r = base.GetSelection(slot, atoms, n, model);
  if (result) *result = r;
  return Names(atoms, n);
}

int ResidueCount(CMMANBase& base, int slot, int* result = nullptr) {
  PPCResidue residues = nullptr;
  // Starting at -1 means an expected count of 0 passes only if GetSelection wrote the count
  // itself, including on its failure path.
  int n = -1;
  int const r = base.GetSelection(slot, residues, n, 0);
  if (result) *result = r;
  return n;
}

// Kept in sorted order because one case compares it directly, without passing through With.
const Strings kBackbone = {"ALA:C", "ALA:CA", "ALA:N", "ALA:O", "GLY:C", "GLY:CA", "GLY:N", "GLY:O"};

// Takes base by value, so kBackbone stays unchanged. The sort is needed because vector equality
// compares position by position; duplicates count, so two waters need two HOH:O entries.
Strings With(Strings base, Strings const& more) {
  base.insert(base.end(), more.begin(), more.end());
  std::sort(base.begin(), base.end());
  return base;
}

TEST(SelectionBase, ConstructionAndSlotBounds) {
  auto mol = mmantest::ReadAs(mmantest::PeptideText());
  auto other = mmantest::ReadAs(mmantest::PeptideText());
  {
    CMMANBase base(mol.get(), 5, nullptr, 7);
    EXPECT_EQ(base.GetMolHnd(0), mol.get());
    EXPECT_EQ(base.selHnd[0], 5);
    EXPECT_EQ(base.GetMolHnd(1), nullptr);  // slot 1 only with a molecule
    EXPECT_EQ(base.selHnd[1], 7);           // its handle always
    for (int i = 2; i < CMMANBase::nSlots; ++i) EXPECT_EQ(base.selHnd[i], -1);
    EXPECT_FALSE(base.ownsSelections);
    EXPECT_EQ(base.keepAltLoc, "");
    // Both values fall outside the slot range: the setters answer 1 and the getter gives null.
    for (int slot : {-1, 5}) {
      EXPECT_EQ(base.SetMolHnd(slot, mol.get()), 1);
      EXPECT_EQ(base.GetMolHnd(slot), nullptr);
      EXPECT_EQ(base.SetSelHandle(slot, 3, mol.get()), 1);
    }
    // 5 and 7 are made-up numbers, not selections created on the molecule, so they are removed
    // before base is destroyed.
    base.selHnd[0] = -1;
    base.selHnd[1] = -1;
  }
  CMMANBase two(mol.get(), -1, other.get(), -1);
  EXPECT_EQ(two.GetMolHnd(1), other.get());

  // Without a molecule in the slot or below it: 2; a lower slot's molecule is taken.
  CMMANBase empty;
  EXPECT_EQ(empty.SetSelHandle(0, 3, nullptr), 2);
  EXPECT_EQ(empty.SetSelHandle(2, 3, nullptr), 2);
  EXPECT_EQ(empty.SetSelHandle(1, -1, mol.get()), 0);
  // The search downward passes over empty slot 2 and finds the molecule in slot 1; the next checks
  // show that slot 3 keeps it while slot 2 stays empty.
  EXPECT_EQ(empty.SetSelHandle(3, -1, nullptr), 0);
  EXPECT_EQ(empty.GetMolHnd(3), mol.get());
  EXPECT_EQ(empty.GetMolHnd(2), nullptr);
  EXPECT_EQ(Atoms(empty, 3).size(), 13u);
}

TEST(SelectionBase, FilteredCopies) {
  // The full peptide has 13 atoms: 8 backbone, two CB alternates, one H and two waters. For
  // example, altLocs 1 with keep "A" drops only CB:B, leaving 8 + CB:A + H + 2 waters = 12.
  const struct {
    int solvent, hydrogens, altLocs;
    const char* keep;
    const char* cid;  // the handed selection; null: a negative handle
    Strings expected;
  } cases[] = {
      {1, 0, 0, "", nullptr, With(kBackbone, {"ALA:CB:A", "ALA:CB:B", "ALA:H"})},
      {0, 1, 0, "", nullptr, With(kBackbone, {"ALA:CB:A", "ALA:CB:B", "HOH:O", "HOH:O"})},
      {0, 0, 1, "", nullptr, With(kBackbone, {"ALA:H", "HOH:O", "HOH:O"})},
      {0, 0, 1, "A", nullptr, With(kBackbone, {"ALA:CB:A", "ALA:H", "HOH:O", "HOH:O"})},
      {0, 0, -1, "B", nullptr, With(kBackbone, {"ALA:CB:B", "ALA:H", "HOH:O", "HOH:O"})},
      {1, 1, 1, "", nullptr, kBackbone},
      // Mixed switches: any one on filters.
      {1, -1, 0, "", nullptr, With(kBackbone, {"ALA:CB:A", "ALA:CB:B", "ALA:H"})},
      {-1, 0, 0, "", "/1/A/1", {}},  // all off: the handle itself, unfiltered (below)
      {0, 1, 1, "", "/1/A/1", {"ALA:C", "ALA:CA", "ALA:N", "ALA:O"}},
  };
  for (const auto& c : cases) {
    auto mol = mmantest::ReadAs(mmantest::PeptideText());
    // With -1 the filter starts from the whole molecule; with a real handle it works inside that
    // selection, so "/1/A/1" never brings in GLY or water.
    int const handed = c.cid ? moltest::SelectCid(*mol, c.cid) : -1;
    CMMANBase base(mol.get(), -1);
    base.SetExclusions(c.solvent, c.hydrogens, c.altLocs, c.keep);
    // The switches differ in sign handling: solvent and hydrogens count only above zero, while any
    // non-zero altLocs turns filtering on, as the -1 row with keep "B" shows.
    bool const on = c.solvent > 0 || c.hydrogens > 0 || c.altLocs != 0;
    EXPECT_EQ(base.ownsSelections, on);
    EXPECT_EQ(base.SetSelHandle(0, handed, mol.get()), 0);
    std::string const what = std::to_string(c.solvent) + std::to_string(c.hydrogens) +
                             std::to_string(c.altLocs) + c.keep + (c.cid ? c.cid : "");
    if (on) {
      EXPECT_GT(base.selHnd[0], 0) << what;
      EXPECT_NE(base.selHnd[0], handed) << what;
      EXPECT_EQ(Atoms(base, 0), c.expected) << what;
    } else {
      EXPECT_EQ(base.selHnd[0], handed) << what;
      // The unfiltered first residue has 4 backbone atoms, two CB alternates and H; this row's
      // expected list is not compared.
      EXPECT_EQ(Atoms(base, 0).size(), 7u) << what;
    }
  }
}

TEST(SelectionBase, ExclusionsOnSetSlotsAndTurnedOff) {
  auto mol = mmantest::ReadAs(mmantest::PeptideText());
  int const caller = moltest::SelectAll(*mol);
  int const live = mol->Live();
  {
    CMMANBase base(mol.get(), caller);
    // The caller's selection is copied, filtered, and left alive.
    base.SetExclusions(1, 0, 0);
    EXPECT_NE(base.selHnd[0], caller);
    // 13 atoms less the two waters; excluding hydrogens as well then removes ALA:H and gives 10.
    EXPECT_EQ(Atoms(base, 0).size(), 11u);
    EXPECT_EQ(mol->Live(), live + 1);
    // Again on an owned selection: the new copy is built from it, the old one goes.
    base.SetExclusions(1, 1, 0);
    EXPECT_EQ(Atoms(base, 0).size(), 10u);
    EXPECT_EQ(mol->Live(), live + 1);
    // Handing the owned selection back in keeps its atoms.
    EXPECT_EQ(base.SetSelHandle(0, base.selHnd[0], nullptr), 0);
    EXPECT_EQ(Atoms(base, 0).size(), 10u);
    EXPECT_EQ(mol->Live(), live + 1);
    // All off: the filtered selection stays, no longer the object's.
    base.SetExclusions(0, 0, 0);
    EXPECT_FALSE(base.ownsSelections);
    EXPECT_EQ(Atoms(base, 0).size(), 10u);
    base.ClearSelection(-1, 1);
    EXPECT_GT(base.selHnd[0], 0);
  }
  // The filtered selection outlives base, because ownership was given up when the exclusions were
  // turned off.
  EXPECT_EQ(mol->Live(), live + 1);
  EXPECT_GT(mol->GetSelLength(caller), 0);
}

TEST(SelectionBase, SlotModes) {
  auto mol = mmantest::ReadAs(mmantest::PeptideText());
  auto other = mmantest::ReadAs(mmantest::PeptideText());
  int const sel = moltest::SelectCid(*mol, "/1/A/2");
  const Strings gly = {"GLY:C", "GLY:CA", "GLY:N", "GLY:O"};
  // Slot 0 holds the GLY selection. Mode 0 reads slot 1's whole molecule, 1 shares the selection
  // below, 2 copies it, and 3 yields nothing yet still returns 0.
  for (int mode : {0, 1, 2, 3}) {
    CMMANBase base(mol.get(), sel);
    base.SetMolHnd(1, mol.get());
    base.slotMode[1] = mode;
    int result = -1;
    Strings const got = Atoms(base, 1, 0, &result);
    EXPECT_EQ(result, 0) << mode;
    int residues = 0;
    base.ClearSelection(1, 0);
    // Resetting the handle makes the residue call work out the mode afresh. Mode 2 keeps its copy,
    // since the switch below inspects that handle.
    if (mode != 2) base.selHnd[1] = -1;
    int const nRes = ResidueCount(base, 1, &residues);
    EXPECT_EQ(residues, 0);
    switch (mode) {
      case 0:
        EXPECT_EQ(got.size(), 13u);
        EXPECT_EQ(nRes, 4);
        break;
      case 1:
        EXPECT_EQ(got, gly);
        EXPECT_EQ(base.selHnd[1], -1);  // shared, not copied
        EXPECT_EQ(nRes, 1);
        break;
      case 2:
        EXPECT_EQ(got, gly);
        EXPECT_GT(base.selHnd[1], 0);
        EXPECT_NE(base.selHnd[1], sel);
        EXPECT_EQ(nRes, 1);
        break;
      default:
        EXPECT_TRUE(got.empty());
        EXPECT_EQ(nRes, 0);
    }
    // sel serves every pass of the loop, so it is detached before base is destroyed.
    base.selHnd[0] = -1;
  }
  // Borrowing fails without a selection below or with another molecule, in both forms.
  for (int mode : {1, 2}) {
    CMMANBase none(mol.get(), -1);
    none.SetMolHnd(1, mol.get());
    none.slotMode[1] = mode;
    int result = 0;
    EXPECT_TRUE(Atoms(none, 1, 0, &result).empty());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ResidueCount(none, 1, &result), 0);
    EXPECT_EQ(result, 1);

    // The selection in slot 0 was made on mol, while slot 1 holds a separately parsed molecule, so
    // there is nothing it can borrow.
    CMMANBase elsewhere(mol.get(), sel, other.get(), -1);
    elsewhere.slotMode[1] = mode;
    EXPECT_TRUE(Atoms(elsewhere, 1, 0, &result).empty());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ResidueCount(elsewhere, 1, &result), 0);
    EXPECT_EQ(result, 1);
    elsewhere.selHnd[0] = -1;
  }
}

TEST(SelectionBase, OneModelAndHandleZero) {
  auto mol = mmantest::ReadAs(mmantest::TwoModelText());
  ASSERT_EQ(mol->GetNumberOfModels(), 2);
  CMMANBase base(mol.get(), -1);
  const struct {
    int model;
    size_t atoms;
    // Each model has 13 atoms and 4 residues. Model numbers -1, 0 and 3, which match neither
    // model, give both models together rather than an error.
    int residues;
  } cases[] = {{-1, 26, 8}, {0, 26, 8}, {1, 13, 4}, {2, 13, 4}, {3, 26, 8}};
  for (const auto& c : cases) {
    PPCAtom atoms = nullptr;
    int n = 0;
    EXPECT_EQ(base.GetSelection(atoms, n, c.model), 0);
    EXPECT_EQ(size_t(n), c.atoms) << c.model;
    if (c.model == 2) {
      for (int i = 0; i < n; ++i) EXPECT_EQ(atoms[i]->GetModelNum(), 2);
    }
    PPCResidue residues = nullptr;
    EXPECT_EQ(base.GetSelection(residues, n, c.model), 0);
    EXPECT_EQ(n, c.residues) << c.model;
  }
  // Handle 0 is no selection: the slot reads the whole molecule.
  CMMANBase zero(mol.get(), 0);
  EXPECT_EQ(Atoms(zero, 0).size(), 26u);
  EXPECT_EQ(ResidueCount(zero, 0), 8);
  // A handle given to GetOneModel directly, below 1, means the slot's selection.
  PPCAtom atoms = nullptr;
  int n = 0;
  int const gly = moltest::SelectCid(*mol, "/2/A/2");
  CMMANBase one(mol.get(), gly);
  EXPECT_EQ(one.GetOneModel(0, 0, atoms, n, 0), 0);
  EXPECT_EQ(n, 4);
  // The GLY selection lies entirely in model 2, so restricting it to model 1 leaves no atoms,
  // which is still a success.
  EXPECT_EQ(one.GetOneModel(0, 0, atoms, n, 1), 0);
  EXPECT_EQ(n, 0);
  one.selHnd[0] = -1;
}

TEST(SelectionBase, ReleasesWhatItOwnsOnly) {
  auto mol = mmantest::ReadAs(mmantest::TwoModelText());
  int const caller = moltest::SelectAll(*mol);
  int const before = mol->Live();
  {
    // Not owning: derived selections go, the caller's and on-demand ones stay.
    CMMANBase base(mol.get(), caller);
    PPCAtom atoms = nullptr;
    PPCResidue residues = nullptr;
    int n = 0;
    base.GetSelection(atoms, n, 1);
    base.GetSelection(residues, n, 2);
    // The atom read for one model leaves one live selection and the residue read leaves two, hence
    // 3; the lone residue read further down adds 2 again.
    EXPECT_EQ(mol->Live(), before + 3);
    base.ClearSelection(0, 1);
    EXPECT_EQ(mol->Live(), before);
    EXPECT_EQ(base.selHnd[0], caller);
    base.GetSelection(residues, n, 1);
    EXPECT_EQ(mol->Live(), before + 2);
  }
  EXPECT_EQ(mol->Live(), before);
  {
    CMMANBase base(mol.get(), -1);
    base.SetExclusions(1, 1, 1);
    base.SetSelHandle(0, caller, nullptr);
    PPCAtom atoms = nullptr;
    int n = 0;
    base.GetSelection(atoms, n, 2);
    // All three exclusions leave the 8 backbone atoms per model, and only model 2 is asked for.
    EXPECT_EQ(n, 8);
    // One is the filtered copy of caller, the other the one-model selection derived from it.
    EXPECT_EQ(mol->Live(), before + 2);
    base.ClearSelection(-1, 0);  // derived only
    EXPECT_EQ(mol->Live(), before + 1);
    // The filtered copy survived the clearing, so a model can be derived from it again.
    base.GetSelection(atoms, n, 1);
    EXPECT_EQ(mol->Live(), before + 2);
  }
  EXPECT_EQ(mol->Live(), before);
  EXPECT_GT(mol->GetSelLength(caller), 0);
  {
    CMMANBase base(mol.get(), -1);
    base.SetExclusions(0, 1, 0);
    base.SetSelHandle(0, -1, nullptr);
    base.ClearSelection(-1, 1);
    // An owned selection is deleted and its handle reset, unlike the caller's handle in the first
    // block, which stayed in place.
    EXPECT_EQ(base.selHnd[0], -1);
    EXPECT_EQ(mol->Live(), before);
    // A slot that loses its molecule loses what was made on it.
    base.SetSelHandle(0, -1, nullptr);
    // The exclusions remain in force after ClearSelection, so setting the slot again makes a new
    // filtered selection.
    EXPECT_EQ(mol->Live(), before + 1);
    base.SetMolHnd(0, nullptr);
    EXPECT_EQ(mol->Live(), before);
    EXPECT_EQ(base.SetSelHandle(0, -1, nullptr), 2);
  }
  EXPECT_EQ(mol->Live(), before);
}

}  // namespace
