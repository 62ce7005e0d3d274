// Base pairs found from the planes of the bases.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "geometry/geomutil.h"
#include "molecule/nabasepairs.h"
#include "tests/harness/capture.h"
#include "tests/molecule/chainsmith_nucleic_fixture.h"
#include "tests/molecule/chainsmith_spline_fixture.h"

namespace {

using namespace nucleictest;
using ResiduePair = std::pair<CResidue*, CResidue*>;

Residue G() { return Moved(Guanine(), Away()); }
Residue C() { return Moved(PairedCytosine(), Away()); }

// Residue k of the list is residue k + 1 of chain A, named as given.
struct Named {
  Residue atoms;
  char const* name;
};
Molecule Make(std::vector<Named> const& residues) {
  moltest::Pdb pdb;
  for (std::size_t k = 0; k < residues.size(); ++k)
    Write(pdb, residues[k].atoms, residues[k].name, 'A', std::to_string(k + 1).c_str());
  return Molecule(pdb);
}

// The colour number (atom index) of each half of each pair; -1 for a null colour.
std::vector<std::pair<int, int>> ColourIds(CNABasePairs const& bp) {
  auto id = [](double const* c) { return c ? splinetest::Id(Cartesian(c)) : -1; };
  std::vector<std::pair<int, int>> out;
  for (auto const& c : bp.colours) out.emplace_back(id(c.first), id(c.second));
  return out;
}

// Table index of the atom in the molecule.
int IndexOf(Molecule const& m, int residue, char const* name, char alt = ' ') {
  for (int i = 0; i < m.n; ++i)
    if (m.atoms[i]->GetSeqNum() == residue && std::string(m.atoms[i]->name) == name &&
        m.atoms[i]->altLoc[0] == (alt == ' ' ? '\0' : alt))
      return i;
  return -1;
}

TEST(BasePairs, WatsonCrickPairListedOnceWithBothColours) {
  Molecule m = Make({{G(), "G"}, {C(), "C"}});
  splinetest::Colours colours(m.n);
  CNABasePairs bp(m.mol.get(), m.all, m.atoms, m.n, colours.get());
  EXPECT_EQ(bp.pairs, (std::vector<ResiduePair>{{m.Res("A", 1), m.Res("A", 2)}}));
  EXPECT_EQ(ColourIds(bp), (std::vector<std::pair<int, int>>{
                               {IndexOf(m, 1, " C5'"), IndexOf(m, 2, " C5'")}}));
  EXPECT_EQ(bp.GetPairedResidue(m.Res("A", 2)), m.Res("A", 2));
  EXPECT_EQ(bp.GetPairedResidueIndex(7), 7);
  // No working selection stays on the molecule (the fixture's own is the one left).
  EXPECT_EQ(m.mol->Live(), 1);
  // Calculate appends.
  bp.Calculate(m.mol.get(), m.all, m.atoms, m.n, nullptr);
  ASSERT_EQ(bp.pairs.size(), 2u);
  EXPECT_EQ(bp.pairs[1], bp.pairs[0]);
  EXPECT_EQ(ColourIds(bp)[1], std::make_pair(-1, -1));
}

TEST(BasePairs, WithoutAColourVectorEveryColourIsNull) {
  Molecule m = Make({{G(), "G"}, {C(), "C"}});
  CNABasePairs bp(m.mol.get(), m.all, m.atoms, m.n, nullptr);
  EXPECT_EQ(bp.pairs, (std::vector<ResiduePair>{{m.Res("A", 1), m.Res("A", 2)}}));
  EXPECT_EQ(ColourIds(bp), (std::vector<std::pair<int, int>>{{-1, -1}}));
}

TEST(BasePairs, NoPairWithoutAParallelNeighbourCloseEnough) {
  // Two guanines side by side in one plane, their C4 atoms (at x 10.001 and 17.901) exactly 7.9
  // apart, and 7.899 apart.
  Residue const g = Moved(Guanine(), P(11.266, 30, 40));
  Cartesian const c4 = At(g, " C4 ");
  {
    Molecule m = Make({{g, "G"}, {Moved(g, P(7.9, 0, 0)), "G"}});
    ASSERT_EQ(LineLength(AtToCart(m.Res("A", 1)->GetAtom("C4", nullptr, "")),
                         AtToCart(m.Res("A", 2)->GetAtom("C4", nullptr, ""))),
              7.9);
  }
  struct Case {
    char const* name;
    std::vector<Named> residues;
    std::size_t pairs;
  };
  Case const cases[] = {
      {"C4 atoms 7.9 apart", {{g, "G"}, {Moved(g, P(7.9, 0, 0)), "G"}}, 0},
      {"C4 atoms 7.899 apart", {{g, "G"}, {Moved(g, P(7.899, 0, 0)), "G"}}, 1},
      {"perpendicular planes",
       {{g, "G"}, {Moved(Turned(g, c4, P(1, 0, 0), 90), P(5, 0, 0)), "G"}},
       0},
      {"planes 45 degrees apart",
       {{g, "G"}, {Moved(Turned(g, c4, P(1, 0, 0), 45), P(5, 0, 0)), "G"}},
       1},
      {"one candidate", {{g, "G"}}, 0},
      {"a residue of no nucleic class", {{g, "G"}, {Moved(g, P(5, 0, 0)), "XG"}}, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Molecule m = Make(c.residues);
    CNABasePairs bp(m.mol.get(), m.all, m.atoms, m.n, nullptr);
    EXPECT_EQ(bp.pairs.size(), c.pairs);
  }
}

TEST(BasePairs, CustomClassMakesARenamedBaseACandidate) {
  Molecule m = Make({{G(), "XG"}, {C(), "C"}});
  EXPECT_TRUE(CNABasePairs(m.mol.get(), m.all, m.atoms, m.n, nullptr).pairs.empty());
  for (int code : {3, 4, 5}) {
    m.mol->SetCustomRestype("XG", code, true);
    EXPECT_EQ(CNABasePairs(m.mol.get(), m.all, m.atoms, m.n, nullptr).pairs.size(), 1u) << code;
  }
  m.mol->SetCustomRestype("XG", 6, true);
  EXPECT_TRUE(CNABasePairs(m.mol.get(), m.all, m.atoms, m.n, nullptr).pairs.empty());
}

TEST(BasePairs, SideBySideBeatsStackedAndPartnersCanBeChosenTwice) {
  Residue const stacked = Moved(G(), P(0.5, 0, 3.4));  // |v.m| 0.989
  {
    // The guanine's search takes the cytosine over the stacked guanine; the stacked one, never
    // chosen, searches itself: first the guanine, then the cytosine, which replaces it.
    Molecule m = Make({{G(), "G"}, {C(), "C"}, {stacked, "G"}});
    splinetest::Colours colours(m.n);
    CNABasePairs bp(m.mol.get(), m.all, m.atoms, m.n, colours.get());
    CResidue* g = m.Res("A", 1);
    CResidue* c = m.Res("A", 2);
    CResidue* s = m.Res("A", 3);
    EXPECT_EQ(bp.pairs, (std::vector<ResiduePair>{{g, c}, {s, c}}));
    // The cytosine's one colour array serves both pairs.
    ASSERT_EQ(bp.colours.size(), 2u);
    EXPECT_EQ(bp.colours[0].second, bp.colours[1].second);
    EXPECT_EQ(ColourIds(bp)[1], std::make_pair(IndexOf(m, 3, " C5'"), IndexOf(m, 2, " C5'")));
  }
  {
    // Alone, the stacked neighbour is chosen: its |v.m| is still below 1.
    Molecule m = Make({{G(), "G"}, {stacked, "G"}});
    CNABasePairs bp(m.mol.get(), m.all, m.atoms, m.n, nullptr);
    EXPECT_EQ(bp.pairs, (std::vector<ResiduePair>{{m.Res("A", 1), m.Res("A", 2)}}));
  }
}

TEST(BasePairs, PairAroundTheCoordinateOriginIsFound) {
  // The origin lies between the two nearly coplanar bases, so the planes turned towards it face
  // apart.
  Molecule m =
      Make({{Moved(Guanine(), P(0, 0, 0.3)), "G"}, {Moved(PairedCytosine(), P(0, 0, -0.3)), "C"}});
  CNABasePairs bp(m.mol.get(), m.all, m.atoms, m.n, nullptr);
  EXPECT_EQ(bp.pairs, (std::vector<ResiduePair>{{m.Res("A", 1), m.Res("A", 2)}}));

  // A neighbour stacked across the origin faces the other way, yet it is still stacked: the
  // side-by-side partner listed after it replaces it.
  Molecule across = Make({{Moved(Guanine(), P(0, 0, 0.3)), "G"},
                          {Moved(Guanine(), P(0.5, 0, -3.1)), "G"},
                          {Moved(PairedCytosine(), P(0, 0, 0.3)), "C"}});
  CNABasePairs stacked(across.mol.get(), across.all, across.atoms, across.n, nullptr);
  ASSERT_FALSE(stacked.pairs.empty());
  EXPECT_EQ(stacked.pairs[0], ResiduePair(across.Res("A", 1), across.Res("A", 3)));
}

TEST(BasePairs, ResidueWithTwoSugarCarbonsIsNeverItsOwnPartner) {
  {
    Molecule m = Make({{TwoSugarCarbons(G()), "G"}});
    CNABasePairs bp(m.mol.get(), m.all, m.atoms, m.n, nullptr);
    EXPECT_TRUE(bp.pairs.empty());
  }
  // With a partner each of its two candidates finds it, in that carbon's colour.
  Molecule m = Make({{TwoSugarCarbons(G()), "G"}, {C(), "C"}});
  splinetest::Colours colours(m.n);
  CNABasePairs bp(m.mol.get(), m.all, m.atoms, m.n, colours.get());
  ResiduePair const gc{m.Res("A", 1), m.Res("A", 2)};
  EXPECT_EQ(bp.pairs, (std::vector<ResiduePair>{gc, gc}));
  int const cytosine = IndexOf(m, 2, " C5'");
  EXPECT_EQ(ColourIds(bp), (std::vector<std::pair<int, int>>{
                               {IndexOf(m, 1, " C5'", 'A'), cytosine},
                               {IndexOf(m, 1, " C5'", 'B'), cytosine}}));
}

TEST(BasePairs, RingAtomWithAnAlternateLocationHidesTheBase) {
  // C4, C5 and C6 are looked up without an alternate location: a C4 in conformation A is not
  // found and the guanine is no candidate.
  Molecule m = Make({{InConformationA(G(), " C4 "), "G"}, {C(), "C"}});
  EXPECT_TRUE(CNABasePairs(m.mol.get(), m.all, m.atoms, m.n, nullptr).pairs.empty());
}

TEST(BasePairs, CopiesOwnTheirColours) {
  Molecule m = Make({{G(), "G"}, {C(), "C"}, {Moved(G(), P(0.5, 0, 3.4)), "G"}});
  splinetest::Colours colours(m.n);
  auto original = std::make_unique<CNABasePairs>(m.mol.get(), m.all, m.atoms, m.n, colours.get());
  std::vector<std::pair<int, int>> const ids = ColourIds(*original);
  ASSERT_EQ(original->pairs.size(), 2u);

  CNABasePairs copy(*original);
  CNABasePairs assigned(m.mol.get(), m.all, m.atoms, m.n, colours.get());
  assigned = copy;
  assigned = assigned;
  for (CNABasePairs const* c : {&copy, &assigned}) {
    EXPECT_EQ(c->pairs, original->pairs);
    EXPECT_EQ(ColourIds(*c), ids);
    EXPECT_NE(c->colours[0].first, original->colours[0].first);
    // Shared as the original shares them.
    EXPECT_EQ(c->colours[0].second, c->colours[1].second);
  }
  EXPECT_NE(copy.colours[0].first, assigned.colours[0].first);
  original.reset();
  EXPECT_EQ(ColourIds(copy), ids);
}

}  // namespace
