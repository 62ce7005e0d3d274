// Base pairs drawn as two-coloured sticks, and the line through a pair's contacts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/geomutil.h"
#include "molecule/nabasepairs.h"
#include "primitives/basepairs.h"
#include "support/settingsbag/paramsmanager.h"
#include "tests/harness/capture.h"
#include "tests/molecule/chainsmith_nucleic_fixture.h"
#include "tests/molecule/chainsmith_spline_fixture.h"
#include "tests/primitives/glyphcore_collection_view.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using namespace nucleictest;
using glyphtest::Element;
using glyphtest::Near;

Residue G() { return Moved(Guanine(), Away()); }
// Shifted by the same Away() as the guanine, so the two bases keep the relative placement in which
// they pair.
Residue C() { return Moved(PairedCytosine(), Away()); }

// The cytosine moved along the line through the two sugar centres until they are 8.9 A apart.
Residue SqueezedC(Residue const& g) {
  Residue const c = C();
  // Points from the cytosine's sugar towards the guanine's, so a positive step closes the gap. A
  // gap of 10.5, for example, gives a step of 1.6 and leaves 8.9, just under the 9.0 that the far
  // case has to exceed.
  Cartesian along = SugarCentre(g) - SugarCentre(c);
  double const gap = along.length();
  along.normalize(1.0);
  return Moved(c, (gap - 8.9) * along);
}

// Residue 1 of chain A and residue 1 of chain B, named G and C.
Molecule Pair(Residue const& g, Residue const& c, char const* gname = "G",
              char const* cname = "C") {
  // The first residue's atoms are written before the second's, so the second's indices start at
  // the size of the first. The colour checks rely on this.
  moltest::Pdb pdb;
  Write(pdb, g, gname, 'A', "1");
  Write(pdb, c, cname, 'B', "1");
  return Molecule(pdb);
}

// The atom must be present under exactly this name with no alternate location; unlike RingCentre,
// this does not try the starred spelling.
Cartesian Pos(CResidue* r, char const* name) { return AtToCart(r->GetAtom(name, nullptr, "")); }

CParamsManager Width(float w) {
  CParamsManager p;
  p.SetFloat("nucleic_stick_width", w);
  return p;
}

// The elements of the one collection DrawBasePairs adds.
std::vector<Element> Draw(Displayobject& obj, CNABasePairs const& pairs,
                          SplineInfo const& splines, CParamsManager const& params) {
  DrawBasePairs(obj, pairs, splines, params);
  glyphtest::Added added(obj);
  // Callers pass a newly made object, so the single collection counted here is the one just drawn.
  EXPECT_EQ(added.collections.size(), 1u);
  return added.collections.empty() ? std::vector<Element>{}
                                   : glyphtest::Elements(*added.collections[0]);
}

// The two sticks' ends: the free end of each half.
void ExpectSticks(std::vector<Element> const& e, Cartesian const& end1, Cartesian const& end2,
                  double tol = 1e-9) {
  ASSERT_EQ(e.size(), 2u);
  Cartesian const mid = Cartesian::MidPoint(end1, end2);
  // Each half runs from the shared midpoint to its own end, and its origin is that end rather than
  // the middle. Half 0 belongs to the first residue of the pair, half 1 to the second.
  for (int h = 0; h < 2; ++h) {
    Cartesian const& end = h == 0 ? end1 : end2;
    ASSERT_EQ(e[h].vertices.size(), 2u);
    EXPECT_TRUE(Near(e[h].vertices[0], mid, tol)) << e[h].vertices[0];
    EXPECT_TRUE(Near(e[h].vertices[1], end, tol)) << e[h].vertices[1] << " " << end;
    EXPECT_TRUE(Near(e[h].origin, end, tol)) << e[h].origin;
  }
}

Cartesian RingCentre(CResidue* r) {
  Cartesian sum(0, 0, 0, 1);
  for (char const* n : {"C1'", "C2'", "C3'", "C4'", "O4'"}) {
    CAtom* a = r->GetAtom(n, nullptr, "");
    // Falls back to the starred spelling by keeping the first two characters, so "C1'" becomes
    // "C1*". This lets the same helper serve residues made with Starred.
    if (!a) a = r->GetAtom((std::string(n, 2) + "*").c_str(), nullptr, "");
    sum += AtToCart(a);
  }
  // The plain mean of the five sugar ring atoms, which is where the sticks of close pairs are
  // expected to end.
  return sum / 5.0;
}

TEST(BasePairSticks, CloseSugarsJoinedBetweenRingCentresInEachResiduesColour) {
  Residue const g = G();
  Molecule m = Pair(g, SqueezedC(g));
  CResidue* rg = m.Res("A", 1);
  CResidue* rc = m.Res("B", 1);
  // Measured again on the molecule as built, since everything below depends on the pair being
  // nearer than the distance at which ends move to the guide.
  ASSERT_NEAR(LineLength(RingCentre(rg), RingCentre(rc)), 8.9, 0.01);
  splinetest::Colours colours(m.n);
  CNABasePairs pairs(m.mol.get(), m.all, m.atoms, m.n, colours.get());
  ASSERT_EQ(pairs.pairs.size(), 1u);

  SplineInfo splines;
  // Guide points lie right on the C5' atoms, yet the ends must stay at the ring centres: close
  // sugars ignore the guide.
  splines.nucleic_points = {{Pos(rg, "C5'"), Pos(rc, "C5'")}};
  Displayobject obj;
  std::vector<Element> const e = Draw(obj, pairs, splines, Width(0.3f));
  ExpectSticks(e, RingCentre(rg), RingCentre(rc));
  for (int h = 0; h < 2; ++h) {
    EXPECT_EQ(e[h].kind, "cylinder");
    EXPECT_EQ(e[h].slices, 8);
    EXPECT_FLOAT_EQ(e[h].size, 0.3f);
    EXPECT_EQ(e[h].alpha, 1.0);
  }
  // Colour numbers are atom indices: each residue's C5' is its sixth atom.
  EXPECT_EQ(splinetest::Id(e[0].colour), 5);
  // The cytosine's atoms follow the whole guanine in the table, so its sixth atom has the
  // guanine's size added to 5.
  EXPECT_EQ(splinetest::Id(e[1].colour), static_cast<int>(g.size()) + 5);
}

TEST(BasePairSticks, StickWidthBelowTwoHundredthsIsOneTenth) {
  Residue const g = G();
  Molecule m = Pair(g, SqueezedC(g));
  CNABasePairs pairs(m.mol.get(), m.all, m.atoms, m.n, nullptr);
  struct Case {
    char const* name;
    CParamsManager params;
    float radius;
  };
  // The width is used as it is from 0.02 upwards and replaced by 0.1 below that: 0.019 becomes 0.1
  // while 0.02 itself is kept. An absent key also ends at 0.1.
  Case const cases[] = {
      {"0.019", Width(0.019f), 0.1f},
      {"0.02", Width(0.02f), 0.02f},
      {"0.5", Width(0.5f), 0.5f},
      {"missing key", CParamsManager(), 0.1f},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Displayobject obj;
    std::vector<Element> e;
    std::string const out =
        qeltest::Capture([&] { e = Draw(obj, pairs, SplineInfo(), c.params); }).out;
    // The pair is a close one, so two sticks come out even though the SplineInfo is empty.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_FLOAT_EQ(static_cast<float>(e[0].size), c.radius);
    EXPECT_FLOAT_EQ(static_cast<float>(e[1].size), c.radius);
    EXPECT_EQ(out.find("GetFloat no value nucleic_stick_width") != std::string::npos,
              std::string(c.name) == "missing key")
        << out;
  }
}

TEST(BasePairSticks, FarSugarsMeetTheGuideNearestTheirC5Feet) {
  Molecule m = Pair(G(), C());
  CResidue* rg = m.Res("A", 1);
  CResidue* rc = m.Res("B", 1);
  Cartesian const cg = RingCentre(rg);
  Cartesian const cc = RingCentre(rc);
  // Guards the premise of the test: only beyond this distance do the ends leave the ring centres.
  ASSERT_GT(LineLength(cg, cc), 9.0);
  CNABasePairs pairs(m.mol.get(), m.all, m.atoms, m.n, nullptr);
  ASSERT_EQ(pairs.pairs.size(), 1u);
  Cartesian const c5g = Pos(rg, "C5'");
  Cartesian const c5c = Pos(rc, "C5'");
  // The feet of the C5' atoms on the line through the centres.
  auto foot = [&](Cartesian const& c5) {
    Cartesian u = cc - cg;
    u.normalize(1.0);
    return cg + Cartesian::DotProduct(c5 - cg, u) * u;
  };
  Cartesian const fg = foot(c5g);
  Cartesian const fc = foot(c5c);

  struct Case {
    char const* name;
    std::vector<std::vector<Cartesian>> guide;
    Cartesian end1, end2;
  };
  // Small enough that a shifted point stays the nearest one, large enough to tell it from the atom
  // or foot it was made from.
  Cartesian const shift(0.2, 0, 0, 1);
  Cartesian const mid = Cartesian::MidPoint(cg, cc);
  // Each case mixes the wanted points with decoys. The first spreads them over several runs, one
  // of them empty, so the search has to cover all runs. The second offers the C5' atoms and the
  // centres themselves, and the third points farther out on the line, which would win if the
  // distance were taken to the wrong place. With no points at all the ends stay at the ring
  // centres.
  Case const cases[] = {
      {"points beside the C5' atoms",
       {{P(90, 90, 90), c5g + shift}, {}, {c5c + shift, P(-90, 0, 0)}}, c5g + shift,
       c5c + shift},
      // Beside the feet rather than the C5' atoms or the centres.
      {"points beside the feet", {{c5g, fg + shift, cg, c5c, fc + shift, cc}}, fg + shift,
       fc + shift},
      // Beside the feet, and twice as far out from the centres' midpoint on the same line.
      {"points beside the feet and farther out",
       {{mid + 2.0 * (fg - mid), fg + shift, mid + 2.0 * (fc - mid), fc + shift}}, fg + shift,
       fc + shift},
      {"no guide point", {{}, {}}, cg, cc},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    SplineInfo splines;
    splines.nucleic_points = c.guide;
    Displayobject obj;
    ExpectSticks(Draw(obj, pairs, splines, Width(0.3f)), c.end1, c.end2, 1e-6);
    // The sticks and GetBasePairEnds must agree, so both are held to the same expected ends.
    std::vector<Cartesian> const ends = GetBasePairEnds(rg, rc, splines);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_TRUE(Near(ends[0], c.end1, 1e-6));
    EXPECT_TRUE(Near(ends[1], c.end2, 1e-6));
  }
}

TEST(BasePairSticks, StarredAndPrimedNamesPairInEitherOrder) {
  Residue const g = G();
  Molecule m = Pair(Starred(g), SqueezedC(g));
  CResidue* rg = m.Res("A", 1);
  CResidue* rc = m.Res("B", 1);
  // Confirms that the primed name is really gone, so the ends below can only come from the starred
  // atoms.
  ASSERT_EQ(rg->GetAtom("C1'", nullptr, ""), nullptr);
  EXPECT_EQ(GetBasePairEnds(rg, rc, SplineInfo()).size(), 2u);
  std::vector<Cartesian> const back = GetBasePairEnds(rc, rg, SplineInfo());
  ASSERT_EQ(back.size(), 2u);
  // The ends follow the order of the arguments: with the residues swapped, the guanine's centre is
  // the second one.
  EXPECT_TRUE(Near(back[1], RingCentre(rg), 1e-9));

  // Far apart, the starred C5* is the one whose foot is taken.
  Molecule far = Pair(Starred(G()), C());
  CResidue* fg = far.Res("A", 1);
  SplineInfo splines;
  Cartesian const c5 = AtToCart(fg->GetAtom("C5*", nullptr, ""));
  // One point sits 0.1 from the starred C5*, the other is a distant decoy.
  splines.nucleic_points = {{c5 + P(0.1, 0, 0), P(90, 0, 0)}};
  std::vector<Cartesian> const ends = GetBasePairEnds(far.Res("B", 1), fg, splines);
  ASSERT_EQ(ends.size(), 2u);
  // The starred residue was passed second, so its end is at index 1.
  EXPECT_TRUE(Near(ends[1], c5 + P(0.1, 0, 0)));
}

TEST(BasePairSticks, PairsWithoutTheirSugarAtomsAreSkipped) {
  Residue const g = G();
  struct Case {
    char const* name;
    Residue g, c;
    // Either 0 or 2: a pair lacking a needed atom loses both halves, never just one.
    std::size_t sticks;
  };
  Case const cases[] = {
      {"no O4'", g, Without(SqueezedC(g), " O4'"), 0},
      {"no C1'", Without(g, " C1'"), SqueezedC(g), 0},
      // C5' only matters for ends that move.
      {"no C5', close", g, Without(SqueezedC(g), " C5'"), 2},
      {"no C5', far", g, Without(C(), " C5'"), 0},
  };
  SplineInfo splines;
  // With a guide point present, the far pair does have somewhere to move its ends, so the missing
  // C5' is what decides that case.
  splines.nucleic_points = {{P(0, 0, 0)}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Molecule m = Pair(c.g, c.c);
    CNABasePairs pairs(m.mol.get(), m.all, m.atoms, m.n, nullptr);
    // The pair is found from the bases whatever the sugars lack; drawn from the two residues.
    pairs.pairs = {{m.Res("A", 1), m.Res("B", 1)}};
    // Kept the same length as pairs, one colour entry for each pair; null means no colour for that
    // half.
    pairs.colours = {{nullptr, nullptr}};
    Displayobject obj;
    EXPECT_EQ(Draw(obj, pairs, splines, Width(0.3f)).size(), c.sticks);
    EXPECT_EQ(GetBasePairEnds(m.Res("A", 1), m.Res("B", 1), splines).size(), c.sticks);
  }
}

TEST(BasePairSticks, HalvesWithoutColourAreWhiteAndTheCollectionTakesTheObjectsAlpha) {
  Residue const g = G();
  Molecule m = Pair(g, SqueezedC(g));
  CNABasePairs pairs(m.mol.get(), m.all, m.atoms, m.n, nullptr);
  ASSERT_EQ(pairs.colours.size(), 1u);
  ASSERT_EQ(pairs.colours[0].first, nullptr);
  Displayobject obj;
  obj.SetAlpha(0.4);
  DrawBasePairs(obj, pairs, SplineInfo(), Width(0.3f));
  glyphtest::Added added(obj);
  ASSERT_EQ(added.collections.size(), 1u);
  // The object's alpha has to reach both the collection and each element in it, which is checked
  // separately below.
  EXPECT_EQ(added.collections[0]->GetAlpha(), 0.4);
  std::vector<Element> const e = glyphtest::Elements(*added.collections[0]);
  ASSERT_EQ(e.size(), 2u);
  for (Element const& half : e) {
    EXPECT_TRUE(Near(half.colour, P(1, 1, 1), 1e-12));
    EXPECT_EQ(half.alpha, 0.4);
  }
}

TEST(BasePairSticks, NoPairsStillAddOneEmptyCollection) {
  // Moving the cytosine 50 along x takes it out of reach of any contact, so the pair list is
  // empty.
  Molecule m = Pair(G(), Moved(C(), P(50, 0, 0)));
  CNABasePairs pairs(m.mol.get(), m.all, m.atoms, m.n, nullptr);
  ASSERT_TRUE(pairs.pairs.empty());
  Displayobject obj;
  EXPECT_TRUE(Draw(obj, pairs, SplineInfo(), Width(0.3f)).empty());
}

TEST(ContactLine, WatsonCrickPairGivesTheMeanOfItsThreeContacts) {
  Molecule m = Pair(G(), C());
  CResidue* rg = m.Res("A", 1);
  CResidue* rc = m.Res("B", 1);
  // O6-N4, N1-N3 and N2-O2.
  char const* contacts[3][2] = {{"O6", "N4"}, {"N1", "N3"}, {"N2", "O2"}};
  Cartesian direction(0, 0, 0, 1), centre(0, 0, 0, 1);
  for (auto const& c : contacts) {
    // Runs from the second residue's atom to the first's and is scaled to length 1, so each
    // contact has equal weight in the direction however long it is.
    Cartesian v = Pos(rg, c[0]) - Pos(rc, c[1]);
    v.normalize(1.0);
    direction += v;
    centre += Cartesian::MidPoint(Pos(rg, c[0]), Pos(rc, c[1]));
  }
  // The result holds the direction first and then a point on the line.
  std::vector<Cartesian> const line = GetLineThroughBasePairs(rg, rc);
  ASSERT_EQ(line.size(), 2u);
  EXPECT_TRUE(Near(line[0], direction / 3.0, 1e-9)) << line[0];
  EXPECT_TRUE(Near(line[1], centre / 3.0, 1e-9)) << line[1];
  // From the other side the direction turns round.
  std::vector<Cartesian> const back = GetLineThroughBasePairs(rc, rg);
  ASSERT_EQ(back.size(), 2u);
  // Only the direction depends on the order of the residues; the centre is the same from both
  // sides.
  EXPECT_TRUE(Near(back[0], -1.0 * direction / 3.0, 1e-9));
  EXPECT_TRUE(Near(back[1], centre / 3.0, 1e-9));
}

// Two residues of nitrogen and oxygen atoms.
struct Contact {
  char const* name;
  Cartesian p;
  char const* element;
};
// Writes the first list before the second, so with two atoms in each, contact partners lie two
// places apart in the atom table.
Molecule Contacts(std::vector<Contact> const& first, std::vector<Contact> const& second) {
  moltest::Pdb pdb;
  for (Contact const& c : first) pdb.Atom(c.name, "G", 'A', "1", c.p.x, c.p.y, c.p.z, c.element);
  for (Contact const& c : second) pdb.Atom(c.name, "C", 'B', "1", c.p.x, c.p.y, c.p.z, c.element);
  return Molecule(pdb);
}

TEST(ContactLine, TwoContactsStrictlyBetweenTheLimitsAreNeeded) {
  // Contacts along x from x 3.4 or 3.5 (where 2.6 and 3.2 A are met exactly), along y from 20.
  Cartesian const a1 = P(3.4, 10, 10);
  Cartesian const a2 = P(10, 20, 10);
  struct Case {
    char const* name;
    std::vector<Contact> first, second;
    std::size_t size;
    double exact = 0.0;  // the distance of both contacts as read, when it is a limit
  };
  // The accepted contacts are 2.9 long: 6.3 - 3.4 along x and 22.9 - 20 along y. Every rejecting
  // case but the last two spoils one of them, by distance (25 - 20 = 5) or by element, which
  // leaves one contact and so no line. The last two put both contacts exactly on a limit, where
  // neither counts.
  Case const cases[] = {
      {"two contacts", {{" N1 ", a1, " N"}, {" N2 ", a2, " N"}},
       {{" N3 ", P(6.3, 10, 10), " N"}, {" O2 ", P(10, 22.9, 10), " O"}}, 2},
      {"one contact", {{" N1 ", a1, " N"}, {" N2 ", a2, " N"}},
       {{" N3 ", P(6.3, 10, 10), " N"}, {" O2 ", P(10, 25, 10), " O"}}, 0},
      {"an oxygen pair is no contact", {{" O1 ", a1, " O"}, {" N2 ", a2, " N"}},
       {{" O3 ", P(6.3, 10, 10), " O"}, {" O2 ", P(10, 22.9, 10), " O"}}, 0},
      {"carbons are no contacts", {{" C1 ", a1, " C"}, {" N2 ", a2, " N"}},
       {{" N3 ", P(6.3, 10, 10), " N"}, {" O2 ", P(10, 22.9, 10), " O"}}, 0},
      {"at 2.6", {{" N1 ", a1, " N"}, {" N2 ", P(3.4, 20, 10), " N"}},
       {{" N3 ", P(6.0, 10, 10), " N"}, {" O2 ", P(6.0, 20, 10), " O"}}, 0, 2.6},
      {"at 3.2", {{" N1 ", P(3.5, 10, 10), " N"}, {" N2 ", P(3.5, 20, 10), " N"}},
       {{" N3 ", P(6.7, 10, 10), " N"}, {" O2 ", P(6.7, 20, 10), " O"}}, 0, 3.2},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Molecule m = Contacts(c.first, c.second);
    // Checks with exact equality that the coordinates as read give the limit itself; a rounding
    // error to either side would turn this into a different case.
    if (c.exact > 0.0) {
      for (int k = 0; k < 2; ++k)
        ASSERT_EQ(LineLength(AtToCart(m.atoms[k]), AtToCart(m.atoms[k + 2])), c.exact);
    }
    std::vector<Cartesian> const line = GetLineThroughBasePairs(m.Res("A", 1), m.Res("B", 1));
    ASSERT_EQ(line.size(), c.size);
    if (c.size == 0) continue;
    // Unit vectors (-1, 0, 0) and (0, -1, 0): their mean, not scaled back to length 1.
    EXPECT_TRUE(Near(line[0], P(-0.5, -0.5, 0), 1e-12)) << line[0];
    // The contact midpoints are (4.85, 10, 10) and (10, 21.45, 10), so their mean is (7.425,
    // 15.725, 10).
    EXPECT_TRUE(Near(line[1], P((4.85 + 10) / 2, (10 + 21.45) / 2, 10), 1e-9)) << line[1];
  }
}

}  // namespace
