/*
 * Checks where GetExternalCartesians places atoms, given by their index in the atom table, when a
 * ribbon is drawn. The call marks atoms with a chain index and a guide position under two
 * user-data names; the tests combine those marks with the curve points from GetSplineInfo to work
 * out the expected places. The call under test comes first, since it registers the handles that
 * Guides passes on. Atoms off the ribbon keep their own coordinates, as do all atoms when no
 * selection is given.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "molecule/externalbonds.h"
#include "molecule/mman_manager.h"
#include "molecule/splineinfo.h"
#include "tests/molecule/chainsmith_bondlists_fixture.h"

namespace {

// Table positions in the pentapeptide (per model): PRO 1 N 0, CA 1; ALA 2 CA 6, CB 9; PRO 3 N 10,
// CA 11; GLY 4 CA 16; the ligand 24.
constexpr int kPro1N = 0, kCB2 = 9, kPro3N = 10, kCA4 = 16, kLigand = 24, kPerModel = 25;

CAtom* At(CMMDBManager& mol, int q) {
  PPCAtom table = nullptr;
  int n = 0;
  mol.GetAtomTable(table, n);
  return table[q];
}

void ExpectAt(Cartesian const& got, Cartesian const& want, const char* what) {
  EXPECT_DOUBLE_EQ(got.x, want.x) << what;
  EXPECT_DOUBLE_EQ(got.y, want.y) << what;
  EXPECT_DOUBLE_EQ(got.z, want.z) << what;
  EXPECT_EQ(got.a, 1.0) << what;
}

Cartesian Own(CMMDBManager& mol, int q) {
  CAtom* a = At(mol, q);
  return Cartesian(a->x, a->y, a->z, 1.0);
}

struct Keys {
  int chain, position;
};
// A handle below one means that the name has not been registered on this molecule.
Keys KeysOf(CMMDBManager& mol) {
  return {mol.GetUDDHandle(mmdb::UDR_ATOM, "tmp_atom_int"),
          mol.GetUDDHandle(mmdb::UDR_ATOM, "tmp_atom_int1")};
}

// The guide data the call computes for the selection, with its marks.
SplineInfo Guides(CMMANManager& mol, int sel, int flatten) {
  Keys const k = KeysOf(mol);
  // The 4 is the number of curve points per guide, the same factor as in CAExpected; the two have
  // to change together.
  return GetSplineInfo(&mol, sel, nullptr, 4, k.chain, k.position, flatten, 0, 0);
}

Cartesian Point(SplineInfo const& info, int chain, int point) {
  Cartesian const& p = info.protein_points.at(size_t(chain)).at(size_t(point));
  // The fourth component is set to 1.0 because ExpectAt checks it.
  return Cartesian(p.x, p.y, p.z, 1.0);
}

// The curve point 4p of a guide CA, or its own position within 0.17 A of it.
Cartesian CAExpected(CMMDBManager& mol, SplineInfo const& info, int chain, int q, int p) {
  Cartesian const c = Point(info, chain, 4 * p);
  Cartesian const own = Own(mol, q);
  return (c - own).length() < 0.17 ? own : c;
}

TEST(ExternalBonds, WithoutRibbonOwnCoordinates) {
  auto mol = bondlists::BondedPentapeptide();
  std::vector<std::vector<int>> const lists = {{kCA4, kPro3N, kLigand}, {}};
  auto const out = GetExternalCartesians(mol.get(), lists, 0, -1);
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(out[0].size(), 3u);
  EXPECT_TRUE(out[1].empty());
  for (int i = 0; i < 3; ++i) ExpectAt(out[0][size_t(i)], Own(*mol, lists[0][size_t(i)]), "own");
  EXPECT_LT(KeysOf(*mol).position, 1);  // nothing registered
}

TEST(ExternalBonds, OnTheRibbon) {
  auto mol = bondlists::BondedPentapeptide();
  int const all = moltest::SelectAll(*mol);
  std::vector<std::vector<int>> const lists = {{kCA4, kPro1N}, {kPro3N, kLigand, kCB2}};
  auto const out = GetExternalCartesians(mol.get(), lists, all, -1);
  Keys const keys = KeysOf(*mol);
  ASSERT_GT(keys.chain, 0);
  ASSERT_GT(keys.position, 0);
  SplineInfo const info = Guides(*mol, all, 1);
  ASSERT_EQ(info.protein_points.size(), 1u);
  ExpectAt(out[0][0], CAExpected(*mol, info, 0, kCA4, 3), "fourth CA");
  ExpectAt(out[0][1], Own(*mol, kPro1N), "proline N at guide position 0");
  // Point 6 is 4 * 2 - 2, halfway between the guides at points 4 and 8. For the first proline the
  // same sum gives -2, before the curve starts, so its nitrogen stays where it is.
  ExpectAt(out[1][0], Point(info, 0, 6), "proline N at guide position 2");
  EXPECT_GT((out[1][0] - Own(*mol, kPro3N)).length(), 0.5);
  // Shows that the carbon really left its own place, so the check above compared curve point 12
  // and not the atom's own position.
  EXPECT_GT((out[0][0] - Own(*mol, kCA4)).length(), 0.17);
  ExpectAt(out[1][1], Own(*mol, kLigand), "ligand");
  ExpectAt(out[1][2], Own(*mol, kCB2), "side chain");
  // A second call registers nothing new.
  GetExternalCartesians(mol.get(), lists, all, -1);
  EXPECT_EQ(KeysOf(*mol).chain, keys.chain);
  EXPECT_EQ(KeysOf(*mol).position, keys.position);
}

TEST(ExternalBonds, FallbackSelectionPlacesOnlyProlineN) {
  auto mol = bondlists::BondedPentapeptide();
  int const all = moltest::SelectAll(*mol);
  int const empty = mol->NewSelection();
  std::vector<std::vector<int>> const lists = {{kCA4, kPro3N, kPro1N}};
  // Selection handle 0 and a selection with no atoms both fall back to the last argument.
  for (int sel : {0, empty}) {
    auto const out = GetExternalCartesians(mol.get(), lists, sel, all);
    SplineInfo const info = Guides(*mol, all, 0);
    ExpectAt(out[0][0], Own(*mol, kCA4), "CA");
    ExpectAt(out[0][1], Point(info, 0, 6), "proline N");
    ExpectAt(out[0][2], Own(*mol, kPro1N), "first proline N");
  }
}

// Marks of an earlier call on the whole chain are not read once the ribbon is a lone residue.
TEST(ExternalBonds, StaleMarksIgnored) {
  auto mol = bondlists::BondedPentapeptide();
  int const all = moltest::SelectAll(*mol);
  int const last = moltest::SelectCid(*mol, "/1/A/5/*");
  std::vector<std::vector<int>> const lists = {{kCA4, kPro3N}};
  GetExternalCartesians(mol.get(), lists, all, -1);
  auto const out = GetExternalCartesians(mol.get(), lists, last, -1);
  ExpectAt(out[0][0], Own(*mol, kCA4), "CA");
  ExpectAt(out[0][1], Own(*mol, kPro3N), "proline N");
  int position = 0;
  ASSERT_EQ(At(*mol, kCA4)->GetUDData(KeysOf(*mol).position, position), mmdb::UDDATA_Ok);
  // The second call has reset the mark to -1 instead of leaving position 3 from the first.
  EXPECT_EQ(position, -1);
}

TEST(ExternalBonds, LaterModelOnItsOwnCurve) {
  auto mol = bondlists::BondedPentapeptide(bondlists::TwoModelPentapeptide());
  int const all = moltest::SelectAll(*mol);
  // Model 2 starts at index 25, so its CA is 41 and its proline nitrogen 35.
  int const ca = kPerModel + kCA4, pro = kPerModel + kPro3N;
  auto const out = GetExternalCartesians(mol.get(), {{ca, pro}}, all, -1);
  SplineInfo const info = Guides(*mol, all, 1);
  int chain = -1;
  ASSERT_EQ(At(*mol, ca)->GetUDData(KeysOf(*mol).chain, chain), mmdb::UDDATA_Ok);
  // Chains are numbered on across models, so 0 is the chain of model 1.
  EXPECT_EQ(chain, 1);
  ExpectAt(out[0][0], CAExpected(*mol, info, chain, ca, 3), "model 2 CA");
  ExpectAt(out[0][1], Point(info, chain, 6), "model 2 proline N");
  EXPECT_LT((out[0][1] - Own(*mol, pro)).length(), 3.0);
}

}  // namespace
