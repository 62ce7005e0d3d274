// The Symmetry object: lazy copies, matrices and operator numbers, cell edges.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/symmetry/latticemates_fixture.h"

namespace {

using lmtest::ExpectPoint;
using lmtest::FreeAtoms;

// Fills the constructor's point arguments that a test has no use for.
Cartesian const kNone;

// The P 21 21 21 block of cells -1..1 along a: twelve operations.
std::unique_ptr<Symmetry> Block(mmdb::Manager* m, std::vector<CAtom*>& atoms) {
  // The first of the four trailing numbers selects the block of cells, the other three give the
  // reach along a, b and c. A reach of 1 means shifts -1, 0 and 1, so four operators give 4 * 3 =
  // 12 operations. Copies are made only when asked for, so the atoms must outlive the last
  // request.
  return std::make_unique<Symmetry>(m, atoms.data(), static_cast<int>(atoms.size()), kNone, kNone,
                                    kNone, kNone, kNone, 1, 1, 0, 0);
}

// With attach false the manager comes back with no operators at all, which
// HandedManagerWithoutOperatorsGetsThem needs.
std::unique_ptr<mmdb::Manager> Orthorhombic(bool attach = true) {
  return lmtest::Crystal("P 21 21 21", 40, 50, 60, 90, 90, 90, {{10, 12.5, 15}, {11, 13, 14}},
                         attach);
}

// The operator's image of p: applied in fractional coordinates of the 40 x 50 x 60 cell and
// shifted by whole cells.
Cartesian Image(mmdb::Manager* m, int op, int a, int b, int c, Cartesian const& p) {
  sgtest::FracOp const f = sgtest::ParseOp(m->GetSymOp(op));
  // Dividing by the edges gives fractional coordinates only because all three angles are 90
  // degrees; an oblique cell would need the full matrix.
  double const edge[3] = {40, 50, 60}, frac[3] = {p.x / 40, p.y / 50, p.z / 60};
  int const shift[3] = {a, b, c};
  double out[3];
  for (int r = 0; r < 3; ++r) {
    // Translations are held in twelfths: a half is 6, and 6 / 12.0 with a shift of -1 gives -0.5,
    // which is -20 along the edge of 40.
    double v = f.t[r] / 12.0 + shift[r];
    for (int k = 0; k < 3; ++k) v += f.r[r][k] * frac[k];
    out[r] = v * edge[r];
  }
  return Cartesian(out[0], out[1], out[2], 1);
}

// Matrices and operator numbers are parallel lists: entry i of both belongs to the same operation.
// The operator changes slowest and the shift along a fastest.
TEST(Symmetry, MatricesAndNumbersFollowTheOperationList) {
  sgtest::NoSymmetryEnv env;
  auto m = Orthorhombic();
  std::vector<CAtom*> atoms = lmtest::AtomsOf(m.get());
  auto sym = Block(m.get(), atoms);
  std::vector<int> const numbers = sym->GetSymmetryMatrixNumbers();
  std::vector<matrix> const matrices = sym->GetSymmetryMatrices();
  EXPECT_EQ(numbers, (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}));
  ASSERT_EQ(matrices.size(), 12u);
  // Three unequal coordinates of mixed sign, so that swapped axes or a lost minus would move the
  // image.
  Cartesian const p(3, -4, 7, 1);
  for (size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    // Entry 7, for instance, has operator 7 / 3 = 2 and shift 7 % 3 - 1 = 0.
    int const shift = static_cast<int>(i % 3) - 1;
    ASSERT_EQ(matrices[i].get_rows(), 4u);
    ASSERT_EQ(matrices[i].get_columns(), 4u);
    Cartesian const want = Image(m.get(), numbers[i], shift, 0, 0, p);
    ExpectPoint(matrices[i] * p, want.x, want.y, want.z, 1e-9);
    EXPECT_EQ(matrices[i](3, 3), 1.0);
  }
}

// A copy points to its source's residue without being listed there, so making and deleting copies
// must leave the residue's atom count and the manager's atoms as they were.
TEST(Symmetry, CopiesKeepNamesAndResidueAndMoveWhileSourcesStay) {
  sgtest::NoSymmetryEnv env;
  auto m = Orthorhombic();
  std::vector<CAtom*> atoms = lmtest::AtomsOf(m.get());
  mmdb::Residue* residue = atoms[0]->residue;
  int const residue_atoms = residue->GetNumberOfAtoms();
  {
    auto sym = Block(m.get(), atoms);
    std::vector<int> const numbers = sym->GetSymmetryMatrixNumbers();
    ASSERT_EQ(sym->GetNumSymmetries(), 12);
    for (int i = 0; i < 12; ++i) {
      CAtom** copies = sym->GetSymmetry(i);
      for (size_t k = 0; k < atoms.size(); ++k) {
        SCOPED_TRACE(std::to_string(i) + " atom " + std::to_string(k));
        EXPECT_NE(copies[k], atoms[k]);
        EXPECT_STREQ(copies[k]->name, atoms[k]->name);
        EXPECT_EQ(copies[k]->residue, atoms[k]->residue);
        EXPECT_STREQ(copies[k]->GetResName(), "ALA");
        Cartesian const want = Image(m.get(), numbers[i], i % 3 - 1, 0, 0, lmtest::At(atoms[k]));
        ExpectPoint(lmtest::At(copies[k]), want.x, want.y, want.z, 1e-9);
      }
    }
    // Clearing here and then leaving the scope runs both ways of disposal, the second one with no
    // copies left to delete.
    sym->clear_symmetries();
  }
  EXPECT_EQ(residue->GetNumberOfAtoms(), residue_atoms);
  EXPECT_EQ(lmtest::AtomsOf(m.get()), atoms);
  ExpectPoint(lmtest::At(atoms[0]), 10, 12.5, 15);
}

TEST(Symmetry, ClearingLeavesAResidueOfAtomsAddedWithoutAFileWhole) {
  sgtest::NoSymmetryEnv env;
  auto m = Orthorhombic();
  // Atoms added by hand have no file index (-1), like the copies.
  mmdb::Residue residue;
  // Cleaning up by index -1 would find these real atoms as well as the copies and strip them from
  // the residue.
  residue.SetResID("GLY", 5, "");
  char const* names[] = {" N  ", " CA ", " C  "};
  for (int i = 0; i < 3; ++i) {
    CAtom* a = new mmdb::Atom;
    a->SetAtomName(names[i]);
    a->SetCoordinates(10 + i, 12, 15, 1, 20);
    residue.AddAtom(a);
  }
  std::vector<CAtom*> atoms = {residue.GetAtom(0), residue.GetAtom(1), residue.GetAtom(2)};
  ASSERT_EQ(atoms[1]->GetIndex(), -1);
  {
    auto sym = Block(m.get(), atoms);
    EXPECT_EQ(sym->GetNumSymmetries(), 12);
    // Entry 3 is the first one of operator 1, with shift -1.
    EXPECT_EQ(sym->GetSymmetry(3)[1]->residue, &residue);
    sym->clear_symmetries();
    EXPECT_EQ(residue.GetNumberOfAtoms(), 3);
    EXPECT_EQ(sym->GetNumSymmetries(), 12);  // made again, deleted with the object
  }
  EXPECT_EQ(residue.GetNumberOfAtoms(), 3);
  // The same pointers in the same order: an equal count alone would not show that an atom had been
  // replaced or moved.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(residue.GetAtom(i), atoms[i]);
}

// Asking twice returns the arrays already made, clearing makes the next request build them again,
// and AddSymmetry appends a further set without looking for one already there.
TEST(Symmetry, CopiesAreMadeOnRequestAndAppendedByEveryAdd) {
  sgtest::NoSymmetryEnv env;
  auto m = Orthorhombic();
  std::vector<CAtom*> atoms = lmtest::AtomsOf(m.get());

  auto lazy = Block(m.get(), atoms);
  std::vector<CAtom**> const first = lazy->GetSymmetries();
  EXPECT_EQ(first.size(), 12u);
  EXPECT_EQ(lazy->GetSymmetries(), first);  // the same arrays
  EXPECT_EQ(lazy->GetNumSymmetries(), 12);
  EXPECT_EQ(lazy->GetSymmetry(0), first[0]);
  EXPECT_EQ(lazy->GetSymmetry(11), first[11]);
  EXPECT_EQ(lazy->GetSymmetry(12), nullptr);
  EXPECT_EQ(lazy->GetSymmetry(-1), nullptr);
  lazy->clear_symmetries();
  EXPECT_NE(lazy->GetSymmetry(0), nullptr);  // made anew
  EXPECT_EQ(lazy->GetNumSymmetries(), 12);

  auto added = Block(m.get(), atoms);
  added->AddSymmetry(0);  // construction made none, so this is the first set
  EXPECT_EQ(added->GetNumSymmetries(), 12);
  added->AddSymmetry(0);
  std::vector<CAtom**> const twice = added->GetSymmetries();
  ASSERT_EQ(twice.size(), 24u);
  for (int i = 0; i < 12; ++i) {
    // The second set repeats the positions of the first in arrays of its own, entry i + 12
    // matching entry i.
    EXPECT_NE(twice[i], twice[i + 12]);
    ExpectPoint(lmtest::At(twice[i + 12][1]), twice[i][1]->x, twice[i][1]->y, twice[i][1]->z);
  }
  // Operator 1 unshifted: the fifth entry of the list.
  std::unique_ptr<CAtom*[]> own(added->trans_sel(symm_trans_t(1, 0, 0, 0)));
  // Index 4 comes from operator 1 times three shifts, plus one for shift 0, which follows -1.
  ExpectPoint(lmtest::At(own[0]), twice[4][0]->x, twice[4][0]->y, twice[4][0]->z);
  for (int k = 0; k < 2; ++k) {
    // The smart pointer frees only the array, so the atoms are deleted one by one. An mmdb2 atom
    // takes itself out of its residue when destroyed, hence the pointer is cleared first.
    own[k]->residue = nullptr;  // the caller's copies belong to no residue
    delete own[k];
  }
}

// Choosing operations and copying atoms are separate steps: the matrices are there although no
// copy is.
TEST(Symmetry, NoAtomsStillChoosesOperationsButMakesNoCopies) {
  sgtest::NoSymmetryEnv env;
  auto m = lmtest::Crystal("P 1", 4, 4, 4, 90, 90, 90, {{0, 0, 0}});
  Symmetry sym(m.get(), nullptr, 0, Cartesian(), kNone, kNone, kNone, kNone, 0, 0, 0, 0);
  // One operator with shifts -1..1 on three axes gives 27, less the unshifted identity. Moved by
  // 4, the range -5..5 becomes -1..9 and still holds the centre at 0.
  EXPECT_EQ(sym.GetSymmetryMatrices().size(), 26u);  // the cube -5..5 around the origin
  EXPECT_EQ(sym.GetSymmetryMatrixNumbers().size(), 26u);
  EXPECT_EQ(sym.GetNumSymmetries(), 0);
  EXPECT_TRUE(sym.GetSymmetries().empty());
  EXPECT_EQ(sym.GetSymmetry(0), nullptr);
}

TEST(Symmetry, UnitCellEdgesOfAnOrthogonalCell) {
  sgtest::NoSymmetryEnv env;
  auto m = lmtest::Crystal("P 21 21 21", 50, 60, 70, 90, 90, 90, {{1, 2, 3}});
  std::vector<CAtom*> atoms = lmtest::AtomsOf(m.get());
  // The Symmetry object is gone after this statement, so the edges must not refer to it.
  std::vector<Cartesian> const edges = Block(m.get(), atoms)->GetUnitCell();
  ASSERT_EQ(edges.size(), 3u);
  ExpectPoint(edges[0], 50, 0, 0, 1e-9);
  ExpectPoint(edges[1], 0, 60, 0, 1e-9);
  ExpectPoint(edges[2], 0, 0, 70, 1e-9);
}

// With a cell of zeros mmdb2 gives no matrix. The block lists its operations untested and prints
// one line for each refusal, while the search around a centre drops them.
TEST(Symmetry, RefusedMatricesAreReportedInBlockMode) {
  sgtest::NoSymmetryEnv env;
  auto m = sgtest::Read(sgtest::CifText("P 21 21 21", 0, 0, 0, 0, 0, 0), true, "cif");
  std::vector<CAtom*> atoms = lmtest::AtomsOf(m.get());
  std::string const line = "!!!!!!!!!!!!!! something BAD with CMMDBCryst.GetTMatrix\n";
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += line;

  auto block = Block(m.get(), atoms);
  std::vector<matrix> matrices;
  EXPECT_EQ(qeltest::Capture([&] { matrices = block->GetSymmetryMatrices(); }).out, twelve);
  EXPECT_EQ(matrices.size(), 12u);
  int made = 0;
  // Making the copies asks for each matrix again, so the twelve lines come a second time, and
  // twelve copies are still counted.
  EXPECT_EQ(qeltest::Capture([&] { made = block->GetNumSymmetries(); }).out, twelve);
  EXPECT_EQ(made, 12);

  Symmetry around(m.get(), atoms.data(), 1, Cartesian(11.1, 13.2, 2.1, 1), kNone, kNone, kNone,
                  kNone, 0, 0, 0, 0);
  // No operation was chosen around this centre, so no matrix is asked for here and nothing is
  // printed.
  EXPECT_EQ(qeltest::Capture([&] { EXPECT_EQ(around.GetNumSymmetries(), 0); }).out, "");
  EXPECT_TRUE(around.GetSymmetryMatrices().empty());
}

TEST(Symmetry, HandedManagerWithoutOperatorsGetsThem) {
  sgtest::NoSymmetryEnv env;
  auto m = Orthorhombic(false);
  ASSERT_EQ(m->GetNumberOfSymOps(), 0);
  std::vector<CAtom*> atoms = lmtest::AtomsOf(m.get());
  EXPECT_EQ(Block(m.get(), atoms)->GetSymmetryMatrixNumbers().size(), 12u);
  // The four operators are set in the caller's own manager and stay there after the Symmetry
  // object is gone.
  EXPECT_EQ(m->GetNumberOfSymOps(), 4);
}

TEST(Symmetry, CrystalWithoutOperatorsGivesNothing) {
  sgtest::NoSymmetryEnv env;
  auto m = sgtest::Read(sgtest::AtomLine(1, "CA", "ALA", 1, 1, 2, 3) + "END\n", true);
  std::vector<CAtom*> atoms = lmtest::AtomsOf(m.get());
  // Both ways of choosing are tried: 0 searches around the centre, 1 takes the block, where 27
  // shifts times no operators is still nothing.
  for (int unit_cell : {0, 1}) {
    Symmetry sym(m.get(), atoms.data(), 1, Cartesian(1, 2, 3, 1), kNone, kNone, kNone, kNone,
                 unit_cell, 1, 1, 1);
    EXPECT_EQ(sym.GetNumSymmetries(), 0);
    EXPECT_TRUE(sym.GetSymmetryMatrices().empty());
    EXPECT_TRUE(sym.GetSymmetryMatrixNumbers().empty());
  }
}

}  // namespace
