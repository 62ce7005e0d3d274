// Labelled pair lists: finding, deleting, tag selection, mmdb selections, superposition and the
// text report.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "molecule/connectivity2.h"
#include "tests/molecule/chainsmith_model_fixture.h"
#include "tests/molecule/chainsmith_pairlist_fixture.h"

namespace {

using pairtest::AtomsOf;
using Positions = std::vector<unsigned int>;

// Holds two copies of the same five atoms, the second one displaced, so that a[i] and b[i] are
// counterparts. The molecules own the atoms; calling SetUp again replaces both and leaves lists
// built earlier with dangling pointers.
class PairSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    fixed = pairtest::ReadSites(false);
    moving = pairtest::ReadSites(true);
    a = AtomsOf(*fixed);
    b = AtomsOf(*moving);
    ASSERT_EQ(a.size(), 5u);
    ASSERT_EQ(b.size(), 5u);
  }
  // Every fixed atom paired with its moved copy.
  Connectivity2 Matched(int pairs = 5) {
    // The labels m0, m1 and so on follow the atom index; a smaller count gives a list too short to
    // superpose.
    Connectivity2 list(3, 0, 0);
    for (int i = 0; i < pairs; i++) list.AddConnection(a[i], b[i], "m" + std::to_string(i), -1);
    return list;
  }
  std::unique_ptr<pairtest::Molecule> fixed, moving;
  std::vector<CAtom*> a, b;
};

TEST_F(PairSearch, FindsByEndAndByPair) {
  Connectivity2 list(3, 0, 0);
  list.AddConnection(a[0], a[1], "ab", -1);
  list.AddConnection(a[1], a[0], "ba", -1);
  list.AddConnection(a[0], a[2], "ac", -1);
  // End 1 searches the first atoms, 2 the second and 0 both. a[0] comes first in connections 0 and
  // 2 and second in 1, and the search over both ends returns them in ascending order.
  EXPECT_EQ(list.FindConnections(a[0], 1), (Positions{0, 2}));
  EXPECT_EQ(list.FindConnections(a[0], 2), (Positions{1}));
  EXPECT_EQ(list.FindConnections(a[0], 0), (Positions{0, 1, 2}));
  EXPECT_EQ(list.FindNofConnections(a[0], 0), 3);
  EXPECT_EQ(list.FindNofConnections(a[4], 0), 0);
  // With true the pair is also looked for reversed. Matches in the given order come before the
  // reversed ones, so the positions need not ascend: a[1] with a[0] gives 1 and then 0.
  EXPECT_EQ(list.FindConnections(a[0], a[1], true), (Positions{0, 1}));
  EXPECT_EQ(list.FindConnections(a[0], a[1], false), (Positions{0}));
  EXPECT_EQ(list.FindConnections(a[1], a[0], true), (Positions{1, 0}));
  list.AddConnection(a[3], a[3], "self", -1);
  // An atom paired with itself matches in both orders and its position is reported twice. Code
  // that counts or deletes by these positions has to allow for repeats.
  EXPECT_EQ(list.FindConnections(a[3], a[3], true), (Positions{3, 3}));

  // One atom end: every end searches the first-end list; no atom ends, nothing.
  Connectivity2 single(1, 0, 0), points(0, 0, 0);
  double p[3] = {1, 2, 3};
  single.AddConnection(a[1], p, "", -1);
  single.AddConnection(a[0], p, "", -1);
  EXPECT_EQ(single.FindConnections(a[0], 2), (Positions{1}));
  // A pair search needs two atom ends, so a list with one finds nothing even for atoms it holds.
  EXPECT_TRUE(single.FindConnections(a[0], a[1], true).empty());
  points.AddConnection(p, p, "", -1);
  EXPECT_TRUE(points.FindConnections(nullptr, 0).empty());
}

TEST_F(PairSearch, DeletionKeepsEveryListInStep) {
  // Kind 4 with tags 0-3 and a selection of tags 1 and 2.
  auto build = [&] {
    // One number i sets the atom, vector, label and tag of each connection, so the index of a
    // survivor tells what all its lists must hold.
    Connectivity2 list(4, 0, 1);
    for (int i = 0; i < 4; i++) {
      double vec[3] = {double(i), 0, 0};
      list.AddConnection(a[i], vec, "c" + std::to_string(i), i);
    }
    int selected[] = {1, 2};
    list.SelectVectors(2, selected);
    return list;
  };
  struct Case {
    const char* what;
    // The edits are plain function pointers, so their lambdas can capture nothing and get the list
    // and the atoms as arguments.
    void (*edit)(Connectivity2&, std::vector<CAtom*>&);
    // Original indexes of the survivors. Positions refer to the list before any deletion: 5 is
    // ignored, and the repeated 1 deletes once, or c2 would go as well. The order given does not
    // matter, as 3, 0 shows. Calling with no arguments empties the list, and the true flag does so
    // whatever positions are passed.
    std::vector<int> kept;
  } const cases[] = {
      {"5, 1, 1", [](Connectivity2& l, std::vector<CAtom*>&) { l.DeleteConnections({5, 1, 1}, false); }, {0, 2, 3}},
      {"3, 0", [](Connectivity2& l, std::vector<CAtom*>&) { l.DeleteConnections({3, 0}, false); }, {1, 2}},
      {"all", [](Connectivity2& l, std::vector<CAtom*>&) { l.DeleteConnections({1}, true); }, {}},
      {"none given", [](Connectivity2& l, std::vector<CAtom*>&) { l.DeleteConnections(); }, {}},
      {"one", [](Connectivity2& l, std::vector<CAtom*>&) { l.DeleteConnection(2); }, {0, 1, 3}},
      {"past the end", [](Connectivity2& l, std::vector<CAtom*>&) { l.DeleteConnection(4); }, {0, 1, 2, 3}},
      {"by atom", [](Connectivity2& l, std::vector<CAtom*>& at) { l.RemoveConnection(at[1], 1); }, {0, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Connectivity2 list = build();
    c.edit(list, a);
    // All five lists must have shrunk alike before they are indexed together.
    ASSERT_EQ(list.drawables.size(), c.kept.size());
    ASSERT_EQ(list.atoms1.size(), c.kept.size());
    ASSERT_EQ(list.points.size(), c.kept.size());
    ASSERT_EQ(list.tags.size(), c.kept.size());
    ASSERT_EQ(list.selection.size(), c.kept.size());
    for (size_t i = 0; i < c.kept.size(); i++) {
      const int k = c.kept[i];
      EXPECT_EQ(list.drawables[i].label, "c" + std::to_string(k));
      EXPECT_EQ(list.atoms1[i], a[k]);
      EXPECT_EQ(list.points[i].x, double(k));
      EXPECT_EQ(list.tags[i], k);
      // Flags move with their connections: once c1 is deleted, c2 stands at position 1 and is
      // still selected.
      EXPECT_EQ(list.selection[i], k == 1 || k == 2);
    }
  }
  // Pairs go in either order.
  Connectivity2 pairs(3, 0, 0);
  pairs.AddConnection(a[0], a[1], "ab", -1);
  pairs.AddConnection(a[2], a[3], "cd", -1);
  pairs.AddConnection(a[1], a[0], "ba", -1);
  // Removes both ab and ba in one call and leaves the pair that shares neither atom.
  pairs.RemoveConnection(a[0], a[1]);
  ASSERT_EQ(pairs.drawables.size(), 1u);
  EXPECT_EQ(pairs.drawables[0].label, "cd");
  EXPECT_EQ(pairs.atoms2, (std::vector<CAtom*>{a[3]}));
}

// The range includes both its limits, and an upper limit of -1 leaves it open. The return value is
// the number deleted.
TEST_F(PairSearch, DeletesByTagRange) {
  auto tagged = [&] {
    Connectivity2 list(3, 0, 1);
    // The tags are out of order, so the deletion cannot rely on sorting. From 10 upwards 12 and 10
    // go; from 5 to 10 it is 10 and 7, leaving 4 and 12.
    const int tags[] = {4, 12, 10, 7};
    for (int i = 0; i < 4; i++) list.AddConnection(a[i], a[i + 1], std::to_string(tags[i]), tags[i]);
    return list;
  };
  Connectivity2 open = tagged(), closed = tagged();
  EXPECT_EQ(open.DeleteTaggedConnections(10, -1), 2);
  EXPECT_EQ(open.tags, (std::vector<int>{4, 7}));
  EXPECT_EQ(open.atoms1, (std::vector<CAtom*>{a[0], a[3]}));
  EXPECT_EQ(closed.DeleteTaggedConnections(5, 10), 2);
  EXPECT_EQ(closed.tags, (std::vector<int>{4, 12}));
  EXPECT_EQ(closed.atoms2, (std::vector<CAtom*>{a[1], a[2]}));
  Connectivity2 untagged(3, 0, 0);
  untagged.AddConnection(a[0], a[1], "", 10);
  // The tag 10 given above was not kept by this list, so even a range open from 0 matches nothing.
  EXPECT_EQ(untagged.DeleteTaggedConnections(0, -1), 0);
  EXPECT_EQ(untagged.drawables.size(), 1u);
}

// The count carries the meaning: 0 puts a selection in force with nothing selected, while -1 lifts
// it and drops the flags. An untagged list refuses with 1 and stays as it was.
TEST_F(PairSearch, SelectVectorsReplacesItsFlags) {
  Connectivity2 list(3, 0, 1), untagged(3, 0, 0);
  for (int i = 0; i < 3; i++) list.AddConnection(a[i], a[i + 1], "", 20 + i);
  untagged.AddConnection(a[0], a[1], "", -1);
  int tags[] = {22, 20, 99};
  EXPECT_EQ(untagged.SelectVectors(1, tags), 1);
  EXPECT_FALSE(untagged.selectionInForce);

  EXPECT_EQ(list.SelectVectors(0, tags), 0);
  EXPECT_TRUE(list.selectionInForce);
  EXPECT_EQ(list.selection, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(list.SelectVectors(3, tags), 0);
  // Tags 22 and 20 select the third and first connections whatever their order in the array, and
  // 99, which no connection has, is passed over.
  EXPECT_EQ(list.selection, (std::vector<bool>{true, false, true}));
  // Connections added while it is in force go in unselected.
  list.AddConnection(a[4], a[0], "", 22);
  list.AddUniqueConnection(a[3], a[4], "", 20);
  // The last two have tags 22 and 20, which were asked for above, yet stay unselected: flags are
  // set when SelectVectors runs, and it has to be called again to cover later additions.
  EXPECT_EQ(list.selection, (std::vector<bool>{true, false, true, false, false}));
  EXPECT_EQ(list.SelectVectors(-1, tags), 0);
  EXPECT_FALSE(list.selectionInForce);
  EXPECT_TRUE(list.selection.empty());
}

// Orders by address, which is good only for comparing two sets of atoms. It sorts its own copy and
// leaves the caller's order alone.
std::vector<CAtom*> Sorted(std::vector<CAtom*> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(PairSearch, SelectionsHoldExactlyTheEndsAtoms) {
  // Every fixed atom, the alternate-location one included, against three moved ones.
  Connectivity2 list(3, 0, 0);
  // The remainder pairs b[0] and b[1] twice, so the second end has five entries but three
  // different atoms, and the selection must hold each of them once.
  for (int i = 0; i < 5; i++) list.AddConnection(a[i], b[i % 3], "", -1);
  for (int end : {1, 2}) {
    SCOPED_TRACE("end " + std::to_string(end));
    // The handle belongs to the manager that owns the atoms of that end, so it must be read and
    // deleted there and not in the other molecule.
    const int handle = list.GetSelection(end);
    ASSERT_GT(handle, 0);
    mmdb::Manager& mol = end == 1 ? *fixed : *moving;
    PPCAtom selected = nullptr;
    int n = 0;
    mol.GetSelIndex(handle, selected, n);
    const std::vector<CAtom*> want = end == 1 ? a : std::vector<CAtom*>{b[0], b[1], b[2]};
    // The atoms are copied out before the selection is deleted, as the array belongs to the
    // manager.
    EXPECT_EQ(Sorted(std::vector<CAtom*>(selected, selected + n)), Sorted(want));
    mol.DeleteSelection(handle);
  }
  EXPECT_EQ(fixed->Live(), 0);

  // A plain mmdb manager serves too.
  auto plain = pairtest::ReadSites<mmdb::Manager>(false);
  std::vector<CAtom*> own = AtomsOf(*plain);
  Connectivity2 plainList(1, 0, 0);
  double p[3] = {0, 0, 0};
  plainList.AddConnection(own[2], p, "", -1);
  const int handle = plainList.GetSelection(1);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(plain->GetSelLength(handle), 1);

  // -1: no first-end atoms, another end, an empty end list, an atom in no manager.
  mmdb::Atom loose;
  // Each list fails for one reason: no connections, no atom ends, or an atom outside any manager.
  // Since -1 can come back, callers have to test the handle before using it.
  Connectivity2 empty(3, 0, 0), points(0, 0, 0), lone(1, 0, 0);
  points.AddConnection(p, p, "", -1);
  lone.AddConnection(&loose, p, "", -1);
  EXPECT_EQ(empty.GetSelection(1), -1);
  EXPECT_EQ(points.GetSelection(1), -1);
  EXPECT_EQ(list.GetSelection(3), -1);
  EXPECT_EQ(plainList.GetSelection(2), -1);
  EXPECT_EQ(lone.GetSelection(1), -1);
}

// The argument names the end that stays: 1 moves the structure of the second atoms, 2 that of the
// first.
TEST_F(PairSearch, SuperposeMovesOneStructureOntoTheOther) {
  for (int which : {1, 2}) {
    SCOPED_TRACE("which " + std::to_string(which));
    // Reads both structures again, because the first round has already laid one on the other and
    // the second would start from a finished fit.
    SetUp();
    Connectivity2 list = Matched();
    const std::vector<CAtom*>& still = which == 1 ? a : b;
    const std::vector<CAtom*>& moved = which == 1 ? b : a;
    // Positions are copied before the fit, since the atom pointers would show the coordinates
    // after it.
    std::vector<Cartesian> before;
    for (CAtom* atom : still) before.emplace_back(atom->x, atom->y, atom->z, 1.0);
    ASSERT_EQ(list.Superpose(which), 0);
    for (int i = 0; i < 5; i++) {
      EXPECT_NEAR(moved[i]->x, before[i].x, 1e-6);
      EXPECT_NEAR(moved[i]->y, before[i].y, 1e-6);
      EXPECT_NEAR(moved[i]->z, before[i].z, 1e-6);
      // Exact equality here, against a tolerance for the moved atoms: the structure that stays
      // must not be touched at all, not even by rounding.
      EXPECT_EQ(still[i]->x, before[i].x);
    }
    EXPECT_LT(list.GetRMSD(), 1e-6);
  }
}

// Refusals known beforehand give -1, while a fit that is tried and fails gives a positive code. In
// neither case may any atom move.
TEST_F(PairSearch, SuperposeRefusesWhatItCannotFit) {
  const double x = b[0]->x;
  Connectivity2 two = Matched(2), single(1, 0, 0);
  double p[3] = {0, 0, 0};
  // Three connections, so this list is refused for its kind and not for being short. Two pairs are
  // too few because two points leave a turn about their common line open.
  for (int i = 0; i < 3; i++) single.AddConnection(a[i], p, "", -1);
  EXPECT_EQ(two.Superpose(1), -1);
  EXPECT_EQ(single.Superpose(1), -1);

  // Terminator pseudo-atoms carry no position the fit can use.
  auto terFixed = pairtest::ReadSites(false, true), terMoving = pairtest::ReadSites(true, true);
  std::vector<CAtom*> ta, tb;
  for (CAtom* atom : AtomsOf(*terFixed))
    if (atom->isTer()) ta.push_back(atom);
  for (CAtom* atom : AtomsOf(*terMoving))
    if (atom->isTer()) tb.push_back(atom);
  ASSERT_EQ(ta.size(), 1u);
  ASSERT_EQ(tb.size(), 1u);
  Connectivity2 ter(3, 0, 0);
  // The same pair is entered three times to get past the minimum count, so that the failure comes
  // from the fit itself.
  for (int i = 0; i < 3; i++) ter.AddConnection(ta[0], tb[0], "", -1);
  const std::vector<modeltest::Xyz> placed = modeltest::Positions(*terMoving);
  EXPECT_GT(ter.Superpose(1), 0);
  // A tolerance of zero: after the failed fit each position must be exactly what it was.
  modeltest::ExpectNear(modeltest::Positions(*terMoving), placed, 0.0, "failed fit");

  // Atoms of a plain mmdb manager cannot be moved as a molecule.
  auto plain = pairtest::ReadSites<mmdb::Manager>(false);
  std::vector<CAtom*> own = AtomsOf(*plain);
  Connectivity2 foreign(3, 0, 0);
  for (int i = 0; i < 3; i++) foreign.AddConnection(a[i], own[i], "", -1);
  // With 1 the structure to be moved is the one from the plain manager. The report cannot label
  // such atoms either and comes back empty.
  EXPECT_EQ(foreign.Superpose(1), -1);
  EXPECT_EQ(foreign.Print("", ""), "");
  // The refused two-pair list held atoms of the moving structure, which must still be where it
  // started.
  EXPECT_EQ(b[0]->x, x);
}

// With both headings empty the report is in right-aligned columns; with headings each field
// follows its own, set apart by single spaces.
TEST_F(PairSearch, PrintsBothLayouts) {
  Connectivity2 pairs = Matched(2), single(1, 0, 0), points(0, 0, 0);
  double p[3] = {0, 0, 0};
  single.AddConnection(a[2], p, "1.5", -1);
  single.AddConnection(a[4], p, "2.25", -1);
  const std::string la[] = {fixed->AtomLabel_atom(a[0]), fixed->AtomLabel_atom(a[1])};
  EXPECT_EQ(la[0], "A/1(ALA)/N");
  // Atom labels are padded to 20 characters and the connection's label to 10, with a space between
  // columns. Both atoms read alike because the moved copy has the same names.
  EXPECT_EQ(pairs.Print("", ""),
            "          A/1(ALA)/N           A/1(ALA)/N         m0\n"
            "         A/1(ALA)/CA          A/1(ALA)/CA         m1\n");
  EXPECT_EQ(pairs.Print("Fixed", "Moving"),
            "Fixed: A/1(ALA)/N Moving: A/1(ALA)/N m0\nFixed: A/1(ALA)/CA Moving: A/1(ALA)/CA m1\n");
  EXPECT_EQ(single.Print("", ""), "       A/1(ALA)/CB:A        1.5\n       A/2.A(GLY)/CA       2.25\n");
  // A list with one atom end prints one atom for each connection and ignores the second heading.
  // The connection's label is written as it was given.
  EXPECT_EQ(single.Print("Atom", "unused"), "Atom: A/1(ALA)/CB:A 1.5\nAtom: A/2.A(GLY)/CA 2.25\n");
  points.AddConnection(p, p, "x", -1);
  // Without atoms there is nothing to name, so such a list prints no line even though it holds a
  // connection.
  EXPECT_EQ(points.Print("", ""), "");
  EXPECT_EQ(Connectivity2(3, 0, 0).Print("", ""), "");
}

}  // namespace
