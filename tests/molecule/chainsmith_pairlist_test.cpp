// Labelled pair lists: kinds, adding and inserting, coordinate updates, tags and getters.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "molecule/connectivity2.h"
#include "tests/harness/capture.h"
#include "tests/molecule/chainsmith_pairlist_fixture.h"

namespace {

using pairtest::AtomsOf;
using pairtest::ExpectPoint;

// Holds one freshly read structure of five atoms for each test. The pointers in atoms lead into
// mol, so they are good only while mol lives, and a coordinate change through one of them is seen
// by each list that holds the same atom.
class PairList : public ::testing::Test {
 protected:
  void SetUp() override {
    mol = pairtest::ReadSites(false);
    atoms = AtomsOf(*mol);
    ASSERT_EQ(atoms.size(), 5u);
  }
  std::unique_ptr<pairtest::Molecule> mol;
  std::vector<CAtom*> atoms;
  // As plain points p and v are two ends; where a kind stores a vector, the second end is the sum,
  // p + v = (11, 22, 33), which none of the inputs equals.
  double p[3] = {1, 2, 3};
  double v[3] = {10, 20, 30};
};

// Reads the labels in drawing order, so one comparison checks the number of connections, their
// order and which calls were accepted.
std::vector<std::string> Labels(const Connectivity2& list) {
  std::vector<std::string> out;
  for (const SimpleConnection& d : list.drawables) out.push_back(d.label);
  return out;
}

// The kind given to the constructor decides which form of connection a list accepts. Each list is
// offered all the forms, and the label that survives shows which call got in.
TEST_F(PairList, EachKindTakesItsOwnFormAndDrawsItsEnds) {
  CAtom* a = atoms[1];  // (1.458, 0, 0)
  CAtom* b = atoms[3];  // (3.332, 1.536, 0)
  struct Case {
    int kind;
    int form;  // 0 atom and point, 1 two points, 2 two atoms
    // atomEnds is the number of atom lists that are filled; keepsPoints is 1 for the kinds that
    // store a vector beside the drawn line.
    int atomEnds, keepsPoints;
    // Kind 4 draws from the atom to atom plus vector: (1.458, 0, 0) + (1, 2, 3) gives (2.458, 2,
    // 3). The vector column is what GetCoordinate returns for 3, zero where nothing is stored.
    double first[3], second[3], vector[3];
  } const cases[] = {
      {0, 1, 0, 0, {1, 2, 3}, {10, 20, 30}, {0, 0, 0}},
      {1, 0, 1, 0, {1.458, 0, 0}, {1, 2, 3}, {0, 0, 0}},
      {2, 0, 1, 0, {1, 2, 3}, {1.458, 0, 0}, {0, 0, 0}},
      {3, 2, 2, 0, {1.458, 0, 0}, {3.332, 1.536, 0}, {0, 0, 0}},
      {4, 0, 1, 1, {1.458, 0, 0}, {2.458, 2, 3}, {1, 2, 3}},
      {5, 1, 0, 1, {1, 2, 3}, {11, 22, 33}, {10, 20, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    Connectivity2 list(c.kind, 0, 1);
    EXPECT_EQ(list.nAtomEnds, c.atomEnds);
    EXPECT_EQ(list.keepsPoints, c.keepsPoints);
    // Every form, its own accepted once; nulls in every form add nothing.
    list.AddConnection(a, p, "atom-point", 7);
    list.AddConnection(p, v, "points", 7);
    list.AddConnection(a, b, "atoms", 7);
    list.AddUniqueConnection(b, atoms[4], "unique", 7);
    // The casts pick the overload; a bare nullptr would fit both the atom and the coordinate
    // pointer.
    list.AddConnection(static_cast<CAtom*>(nullptr), p, "null", 7);
    list.AddConnection(a, static_cast<double*>(nullptr), "null", 7);
    list.AddConnection(static_cast<double*>(nullptr), v, "null", 7);
    list.AddConnection(p, static_cast<double*>(nullptr), "null", 7);
    list.AddConnection(a, static_cast<CAtom*>(nullptr), "null", 7);
    list.AddUniqueConnection(nullptr, a, "null", 7);
    // Kind 3 takes both the plain and the unique atom pair, since b with atoms[4] is new to it;
    // the other kinds take a single call.
    const size_t n = c.kind == 3 ? 2 : 1;
    ASSERT_EQ(list.drawables.size(), n);
    EXPECT_EQ(list.drawables[0].label, c.form == 0 ? "atom-point" : c.form == 1 ? "points" : "atoms");
    ExpectPoint(list.drawables[0].first, c.first[0], c.first[1], c.first[2]);
    ExpectPoint(list.drawables[0].second, c.second[0], c.second[1], c.second[2]);
    EXPECT_EQ(list.atoms1.size(), c.atomEnds >= 1 ? n : 0u);
    EXPECT_EQ(list.atoms2.size(), c.atomEnds == 2 ? n : 0u);
    EXPECT_EQ(list.points.size(), c.keepsPoints ? n : 0u);
    // A refused call must not leave a tag behind, or later tags would belong to the wrong
    // connections.
    EXPECT_EQ(list.tags, std::vector<int>(n, 7));
    ExpectPoint(list.GetCoordinate(0, 3), c.vector[0], c.vector[1], c.vector[2]);
    EXPECT_EQ(list.GetAtom(0, 1), c.atomEnds >= 1 ? a : nullptr);
    // Kind 2's atom is the first-end atom for either end, though it is drawn second.
    EXPECT_EQ(list.GetAtom(0, 2), c.kind == 2 ? a : c.kind == 3 ? b : nullptr);
  }
}

// A reversed pair counts as a duplicate, so a-b is refused after b-a. Sharing one atom is not
// enough: a-c goes in. The first label stays when a duplicate is turned away.
TEST_F(PairList, UniquePairsInEitherOrder) {
  Connectivity2 list(3, 0, 0);
  list.AddConnection(atoms[1], atoms[0], "b-a", -1);
  list.AddUniqueConnection(atoms[0], atoms[1], "a-b", -1);
  list.AddUniqueConnection(atoms[1], atoms[0], "b-a again", -1);
  list.AddUniqueConnection(atoms[0], atoms[2], "a-c", -1);
  EXPECT_EQ(Labels(list), (std::vector<std::string>{"b-a", "a-c"}));
}

// A position must name an existing connection, whether replacing or inserting. With three entries,
// position 3 changes nothing, so insertion cannot be used to append.
TEST_F(PairList, InsertionKeepsEveryListInStep) {
  struct Case {
    bool replace;
    unsigned int position;
    std::vector<std::string> labels;
    // The new connection takes the flag found at its position: put before the selected c1 it is
    // selected too, and c1 keeps its own flag one place further on. This differs from
    // AddConnection, which adds unselected entries.
    std::vector<bool> flags;
  } const cases[] = {
      {false, 0, {"new", "c0", "c1", "c2"}, {false, false, true, false}},
      {false, 1, {"c0", "new", "c1", "c2"}, {false, true, true, false}},
      {true, 1, {"c0", "new", "c2"}, {false, true, false}},
      {true, 0, {"new", "c1", "c2"}, {false, true, false}},
      {false, 3, {"c0", "c1", "c2"}, {false, true, false}},
      {true, 7, {"c0", "c1", "c2"}, {false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + (c.replace ? " replacing" : " inserting"));
    // Kind 4 keeps atoms, vectors, tags and, with a selection of tag 11, flags.
    Connectivity2 list(4, 0, 1);
    for (int i = 0; i < 3; i++) {
      double vec[3] = {double(i), 0, 0};
      list.AddConnection(atoms[i], vec, "c" + std::to_string(i), 10 + i);
    }
    // Only c1 carries tag 11, so the flags start as false, true, false.
    int selected[] = {11};
    ASSERT_EQ(list.SelectVectors(1, selected), 0);
    double vec[3] = {9, 9, 9};
    list.InsertConnection(c.replace, c.position, atoms[4], vec, "new", 99);
    EXPECT_EQ(Labels(list), c.labels);
    EXPECT_EQ(list.selection, c.flags);
    // The sizes are checked with ASSERT because the loop below indexes all three lists by the
    // label's position.
    ASSERT_EQ(list.atoms1.size(), c.labels.size());
    ASSERT_EQ(list.points.size(), c.labels.size());
    ASSERT_EQ(list.tags.size(), c.labels.size());
    for (size_t i = 0; i < c.labels.size(); i++) {
      const bool inserted = c.labels[i] == "new";
      // The digit in a label recovers the original index: "c2" must still have atoms[2], tag 12
      // and vector x 2. The new entry is recognised by atoms[4], tag 99 and 9.
      const int old = inserted ? 4 : c.labels[i][1] - '0';
      EXPECT_EQ(list.atoms1[i], atoms[old]);
      EXPECT_EQ(list.tags[i], inserted ? 99 : 10 + old);
      EXPECT_EQ(list.points[i].x, inserted ? 9.0 : double(old));
    }
  }
  // The other two forms, on their own kinds; wrong kinds insert nothing.
  Connectivity2 points(5, 0, 0), pairs(3, 0, 0);
  points.AddConnection(p, v, "first", -1);
  points.InsertConnection(false, 0, v, p, "put", -1);
  points.InsertConnection(false, 0, atoms[0], p, "wrong", -1);
  EXPECT_EQ(Labels(points), (std::vector<std::string>{"put", "first"}));
  // The stored vector is the second argument of the insertion, here p, while v is the starting
  // point.
  ExpectPoint(points.points[0], 1, 2, 3);
  pairs.AddConnection(atoms[0], atoms[1], "first", -1);
  // Replacing at 0 leaves one pair, and both of its ends must change, which the check of atoms2
  // confirms for the second.
  pairs.InsertConnection(true, 0, atoms[2], atoms[3], "put", -1);
  pairs.InsertConnection(false, 0, p, v, "wrong", -1);
  pairs.InsertConnection(false, 0, atoms[2], static_cast<CAtom*>(nullptr), "null", -1);
  EXPECT_EQ(Labels(pairs), (std::vector<std::string>{"put"}));
  EXPECT_EQ(pairs.atoms2, (std::vector<CAtom*>{atoms[3]}));
}

// The constructor's third argument switches tags on. Without it the tag passed to AddConnection is
// dropped, GetTag gives -1 and SetTag reports 1. Indexes outside a tagged list get the same
// answers, so a stored tag of -1 could not be told from a missing one.
TEST_F(PairList, TagsOnlyWhenSwitchedOn) {
  Connectivity2 untagged(3, 0, 0), tagged(3, 0, 1);
  for (Connectivity2* list : {&untagged, &tagged}) list->AddConnection(atoms[0], atoms[1], "", 5);
  EXPECT_TRUE(untagged.tags.empty());
  EXPECT_EQ(untagged.GetTag(0), -1);
  EXPECT_EQ(untagged.SetTag(0, 3), 1);
  EXPECT_EQ(tagged.GetTag(0), 5);
  EXPECT_EQ(tagged.SetTag(0, 3), 0);
  EXPECT_EQ(tagged.GetTag(0), 3);
  EXPECT_EQ(tagged.GetTag(1), -1);
  EXPECT_EQ(tagged.GetTag(-1), -1);
  EXPECT_EQ(tagged.SetTag(1, 3), 1);
}

TEST_F(PairList, UpdateCoordinatesFollowsTheAtoms) {
  // 3.04 A apart once moved.
  CAtom* a = atoms[0];
  CAtom* b = atoms[1];
  // Each kind is offered all three forms and keeps exactly one, so the same code builds comparable
  // lists before and after the atoms move.
  auto lists = [&] {
    std::vector<std::unique_ptr<Connectivity2>> out;
    for (int kind = 0; kind <= 5; kind++) {
      out.emplace_back(new Connectivity2(kind, 0, 0));
      out.back()->AddConnection(a, p, "old", -1);
      out.back()->AddConnection(p, v, "old", -1);
      out.back()->AddConnection(a, b, "old", -1);
    }
    return out;
  };
  auto built = lists();
  a->SetCoordinates(0.5, 0.5, 0.5, 1.0, 20.0);
  b->SetCoordinates(3.54, 0.5, 0.5, 1.0, 20.0);
  qeltest::ScopedCLocale comma;
  // Stops here if the locale did not take effect, as the label check would then say nothing about
  // number formatting under it.
  ASSERT_TRUE(comma.active());
  for (bool relabel : {false, true}) {
    SCOPED_TRACE(relabel ? "relabel" : "keep labels");
    auto moved = lists();  // drawn from the moved atoms
    for (int kind = 0; kind <= 5; kind++) {
      // Works on a copy, so that the built list still has its old coordinates for the second pass
      // and as the reference for kinds 0 and 5.
      Connectivity2 list = *built[kind];
      list.UpdateCoordinates(relabel);
      SCOPED_TRACE("kind " + std::to_string(kind));
      ASSERT_EQ(list.drawables.size(), 1u);
      const SimpleConnection& got = list.drawables[0];
      // Kinds 0 and 5 hold no atoms and stay; the others match a list drawn now.
      const SimpleConnection& want = (kind == 0 || kind == 5 ? *built[kind] : *moved[kind]).drawables[0];
      ExpectPoint(got.first, want.first.x, want.first.y, want.first.z);
      ExpectPoint(got.second, want.second.x, want.second.y, want.second.z);
      // Only atom pairs get a new label, their distance to one decimal: 3.54 - 0.5 = 3.04 becomes
      // "3.0", with a point whatever the locale.
      EXPECT_EQ(got.label, kind == 3 && relabel ? "3.0" : "old");
    }
  }
  // Kind 1 keeps its point, kind 2 draws point to atom.
  Connectivity2 two = *built[2];
  two.UpdateCoordinates(false);
  ExpectPoint(two.drawables[0].first, 1, 2, 3);
  ExpectPoint(two.drawables[0].second, 0.5, 0.5, 0.5);
}

TEST_F(PairList, ClearExtentAndGetters) {
  Connectivity2 list(3, 0, 1);
  // Extent hands over an array of six values, the three minima and then the three maxima, which
  // the caller must release with delete[]. For an empty list the minima exceed the maxima, so the
  // box is inverted and must not be used as a real one.
  double* empty = list.Extent();
  EXPECT_EQ(std::vector<double>(empty, empty + 6),
            (std::vector<double>{9999999.9, 9999999.9, 9999999.9, -9999999.9, -9999999.9, -9999999.9}));
  delete[] empty;
  list.AddConnection(atoms[0], atoms[2], "a", 1);
  list.AddConnection(atoms[3], atoms[4], "b", 2);
  double* e = list.Extent();
  // Each axis is taken separately over all four ends; the maxima here all come from atoms[4], the
  // minima from other atoms.
  EXPECT_EQ(std::vector<double>(e, e + 6), (std::vector<double>{0.0, -0.773, -1.199, 3.970, 2.846, 0.512}));
  delete[] e;

  ExpectPoint(list.GetCoordinate(1, 1), 3.332, 1.536, 0.0);
  ExpectPoint(list.GetCoordinate(1, 2), 3.970, 2.846, 0.512);
  // A wrong index or end yields the zero point, which looks just like a real end at the origin, so
  // callers have to check their arguments themselves.
  for (auto [index, which] : {std::pair<int, int>{1, 3}, {1, 0}, {2, 1}, {-1, 1}})
    ExpectPoint(list.GetCoordinate(index, which), 0, 0, 0);
  EXPECT_EQ(list.GetAtom(0, 2), atoms[2]);
  for (auto [index, end] : {std::pair<int, int>{0, 3}, {2, 1}, {-1, 1}, {-1, 2}}) {
    EXPECT_EQ(list.GetAtom(index, end), nullptr);
    EXPECT_EQ(list.GetAtomID(index, end), "");
  }
  const std::string id = list.GetAtomID(1, 2);
  // The identifier writes the residue as 2(GLY).A, unlike the labels in the printed report, which
  // have 2.A(GLY).
  EXPECT_NE(id.find("2(GLY).A"), std::string::npos) << id;
  EXPECT_NE(id.find("CA"), std::string::npos) << id;
  EXPECT_NE(list.GetAtomID(0, 2).find(":A"), std::string::npos) << list.GetAtomID(0, 2);

  int tags[] = {1};
  list.SelectVectors(1, tags);
  list.Clear();
  EXPECT_TRUE(list.drawables.empty() && list.atoms1.empty() && list.atoms2.empty() && list.tags.empty());
  // Clear also lifts the selection. If it stayed in force, the connection added next would bring a
  // flag with it.
  EXPECT_FALSE(list.selectionInForce);
  EXPECT_TRUE(list.selection.empty());
  list.AddConnection(atoms[0], atoms[1], "again", 3);
  EXPECT_EQ(list.drawables.size(), 1u);
  EXPECT_TRUE(list.selection.empty());
}

// The mean is taken over squared distances: (9 + 16) / 2 = 12.5, whose root is about 3.54. A list
// without atom pairs gives -1, which no real deviation can be.
TEST_F(PairList, RmsdOfTheAtomPairs) {
  Connectivity2 pairs(3, 0, 0), single(1, 0, 0);
  EXPECT_EQ(pairs.GetRMSD(), -1.0);
  EXPECT_EQ(single.GetRMSD(), -1.0);
  single.AddConnection(atoms[0], p, "", -1);
  EXPECT_EQ(single.GetRMSD(), -1.0);
  atoms[1]->SetCoordinates(3.0, 0.0, 0.0, 1.0, 20.0);
  atoms[2]->SetCoordinates(0.0, 4.0, 0.0, 1.0, 20.0);
  pairs.AddConnection(atoms[0], atoms[1], "", -1);  // 3 A
  pairs.AddConnection(atoms[2], atoms[0], "", -1);  // 4 A
  EXPECT_NEAR(pairs.GetRMSD(), std::sqrt(12.5), 1e-12);
}

}  // namespace
