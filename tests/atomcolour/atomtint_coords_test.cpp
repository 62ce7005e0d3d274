// Atom coordinate helpers: atoms to points, tree positions back into atoms, atom pairs.
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "atomcolour/atomtint/atomcoords.h"
#include "geometry/tree.h"

namespace {

// Standalone atoms at the given positions, with an occupancy that must survive.
class Atoms {
 public:
  // Each atom is allocated separately, so the raw pointers stay valid while the owning vector
  // grows. The 0.7 is the occupancy that ExpectAt checks later.
  explicit Atoms(std::vector<Cartesian> const& positions) {
    for (Cartesian const& p : positions) {
      owned_.push_back(std::make_unique<mmdb::Atom>());
      owned_.back()->SetCoordinates(p.x, p.y, p.z, 0.7, 15.0);
      pointers_.push_back(owned_.back().get());
    }
  }
  // The pointer array in the form the helpers take, valid only while this object lives.
  CAtom** data() { return pointers_.data(); }
  CAtom* operator[](size_t i) { return pointers_[i]; }

 private:
  std::vector<std::unique_ptr<mmdb::Atom> > owned_;
  std::vector<CAtom*> pointers_;
};

void ExpectAt(CAtom* atom, Cartesian const& p, double tol = 1e-9) {
  EXPECT_NEAR(atom->x, p.x, tol);
  EXPECT_NEAR(atom->y, p.y, tol);
  EXPECT_NEAR(atom->z, p.z, tol);
  // Compared exactly, since writing a position must leave the occupancy alone.
  EXPECT_EQ(atom->occupancy, 0.7);
}

std::vector<Cartesian> const kChain{Cartesian(0.1, 0.2, -0.3, 1), Cartesian(1.5, 0.3, 0.1, 1),
                                    Cartesian(2.1, 1.6, 0.4, 1), Cartesian(3.5, 1.8, 1.1, 1)};

TEST(AtomCoordinates, CartesiansFromAtoms) {
  Atoms atoms({Cartesian(1, 2, 3, 1), Cartesian(-4, 5.5, 6, 1), Cartesian(7, 8, -9.25, 1)});
  std::vector<Cartesian> const points = CartesiansFromAtoms(atoms.data(), 3);
  ASSERT_EQ(points.size(), 3u);
  double const expected[3][3] = {{1, 2, 3}, {-4, 5.5, 6}, {7, 8, -9.25}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(points[i].x, expected[i][0]);
    EXPECT_EQ(points[i].y, expected[i][1]);
    EXPECT_EQ(points[i].z, expected[i][2]);
    EXPECT_EQ(points[i].a, 1.0);
  }
  // The count decides how many atoms are read, not the array's size. A negative count gives an
  // empty list without touching the pointer, which is why null is accepted with it.
  EXPECT_EQ(CartesiansFromAtoms(atoms.data(), 2).size(), 2u);
  EXPECT_TRUE(CartesiansFromAtoms(atoms.data(), 0).empty());
  EXPECT_TRUE(CartesiansFromAtoms(nullptr, -1).empty());
}

TEST(AtomCoordinates, TreePositionsBackToTheirAtoms) {
  Atoms source(kChain);
  Tree tree;
  tree.SetCoords(CartesiansFromAtoms(source.data(), 4), 2, {{1}, {0, 2}, {1, 3}, {2}});
  tree.RotateAboutBond(2, 1, 0.8, false);  // turns atom 0 about the bond 1-2
  std::vector<Cartesian> const moved = tree.GetAllCartesians(false);
  // If the rotation moved nothing, the checks below could not tell edited positions from the
  // original ones.
  ASSERT_GT((moved[0] - kChain[0]).length(), 0.1);

  // A stand-in that no write may reach.
  Cartesian const untouched(-50, -50, -50, 1);
  struct Case {
    const char* what;
    // Array length, count passed in, and atoms expected to change. The last is the smaller of the
    // count and the tree's four, or 0 for a negative count. A count of 10 on a four-atom array
    // stays in bounds only because the tree's size limits it.
    int atoms, n, written;
  } const cases[] = {
      {"all four", 4, 4, 4},
      {"fewer than the tree", 4, 2, 2},
      {"more than the tree", 6, 6, 4},
      {"a count beyond the array and the tree", 4, 10, 4},
      {"zero", 4, 0, 0},
      {"negative", 4, -3, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Atoms atoms(std::vector<Cartesian>(c.atoms, untouched));
    // The result is 0 even when nothing is written.
    EXPECT_EQ(TreeCartesiansToAtoms(&tree, atoms.data(), c.n), 0);
    for (int i = 0; i < c.atoms; ++i) {
      SCOPED_TRACE(i);
      ExpectAt(atoms[i], i < c.written ? moved[i] : untouched, 1e-12);
    }
  }

  // Unedited, every atom gets its own position back, not the one at its stored place.
  Tree plain;
  plain.SetCoords(kChain, 2, {{1}, {0, 2}, {1, 3}, {2}});
  Atoms back(std::vector<Cartesian>(4, untouched));
  TreeCartesiansToAtoms(&plain, back.data(), 4);
  for (int i = 0; i < 4; ++i) ExpectAt(back[i], kChain[i]);
}

TEST(AtomCoordinates, AtomPairs) {
  Atoms atoms(kChain);
  // The second pair runs backwards, from atom 3 to atom 2, so a result sorted by atom order would
  // fail.
  std::vector<std::pair<CAtom*, CAtom*> > const pairs{{atoms[0], atoms[1]}, {atoms[3], atoms[2]}};
  for (int i : {0, 1}) {
    // The two-element array belongs to the caller and needs delete[]. The atoms in it remain owned
    // by the fixture.
    std::unique_ptr<CAtom*[]> pair(GetAtomPair(pairs, i));
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair[0], pairs[i].first);
    EXPECT_EQ(pair[1], pairs[i].second);
  }
  // Index 2 is the first one past the end. An index outside the list gives null instead of an
  // array.
  for (int i : {-1, 2, 50}) EXPECT_EQ(GetAtomPair(pairs, i), nullptr) << i;
  EXPECT_EQ(GetAtomPair({}, 0), nullptr);
}

}  // namespace
