// Bases drawn as slabs of fans and quads.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "primitives/baseblocks.h"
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

// Builds a bag holding just this one key; a default CParamsManager stands in the tests for the key
// being absent.
CParamsManager Thickness(float t) {
  CParamsManager p;
  p.SetFloat("base_block_thickness", t);
  return p;
}

// A residue with ring atoms but of the amino-acid class.
Residue AminoAcid() {
  // The cytosine ring goes 8 further along z than the backbone added below, so the residue carries
  // every ring atom a slab needs. What keeps it from being drawn is the ALA name that callers pass
  // to Make.
  Residue r = Moved(Cytosine(), Away() + P(0, 0, 8));
  Residue const backbone = {
      {" N  ", P(0, 0, 0), " N"}, {" CA ", P(1.5, 0, 0), " C"}, {" C  ", P(2, 1.4, 0), " C"}};
  for (NamedAtom const& a : Moved(backbone, Away())) r.push_back(a);
  return r;
}

// Residues 1, 2, ... of chain A.
Molecule Make(std::vector<std::pair<Residue, char const*>> const& residues) {
  // The position in the list fixes the residue number: entry 0 becomes residue 1, so tests fetch
  // it with Res("A", 1).
  moltest::Pdb pdb;
  for (std::size_t k = 0; k < residues.size(); ++k)
    Write(pdb, residues[k].first, residues[k].second, 'A', std::to_string(k + 1).c_str());
  return Molecule(pdb);
}

// The lookup asks for a blank alternate location, so the residue must hold the atom under that
// name without one.
Cartesian Pos(CResidue* r, char const* name) { return AtToCart(r->GetAtom(name, nullptr, "")); }

// One face as the slab should have it: a fan over the named rim points moved by +e (sign 1) or
// -e (sign -1), or the quad of the edge from the first name to the second.
struct Face {
  char const* kind;
  // A fan lists its rim closed, with the first name repeated at the end; a quad has just its two
  // edge atoms.
  std::vector<char const*> names;
  // Zero marks a quad, which spans both sides of the ring plane and so has no side of its own.
  int sign;
};

// The order counts, because ExpectSlab compares face k with element k. The second fan runs round
// the ring backwards, so the two caps wind in opposite directions. There is no C4-C5 quad here: in
// a purine that edge is shared with the five-membered ring, and Faces adds it for a pyrimidine.
std::vector<Face> const kSixRing = {
    {"fan", {"N1", "C2", "N3", "C4", "C5", "C6", "N1"}, 1},
    {"fan", {"C6", "C5", "C4", "N3", "C2", "N1", "C6"}, -1},
    {"quad", {"N1", "C2"}, 0},
    {"quad", {"C2", "N3"}, 0},
    {"quad", {"C5", "C6"}, 0},
    {"quad", {"C6", "N1"}, 0},
    {"quad", {"N3", "C4"}, 0}};
// C4-C5 gets no quad here either, since it lies inside the joined rings. The six faces follow the
// seven of the six-membered ring, which makes 13 for a purine.
std::vector<Face> const kFiveRing = {{"fan", {"C5", "C4", "N9", "C8", "N7", "C5"}, 1},
                                     {"fan", {"N7", "C8", "N9", "C4", "C5", "N7"}, -1},
                                     {"quad", {"C4", "N9"}, 0},
                                     {"quad", {"N9", "C8"}, 0},
                                     {"quad", {"C8", "N7"}, 0},
                                     {"quad", {"N7", "C5"}, 0}};

// A purine gives 7 + 6 = 13 faces and a pyrimidine 7 + 1 = 8, the sizes the tests below count on.
std::vector<Face> Faces(bool purine) {
  std::vector<Face> faces = kSixRing;
  if (purine)
    faces.insert(faces.end(), kFiveRing.begin(), kFiveRing.end());
  else
    faces.push_back({"quad", {"C4", "C5"}, 0});
  return faces;
}

// Checks the elements against the faces of the residue's slab of half thickness h.
void ExpectSlab(std::vector<Element> const& got, CResidue* r, bool purine, double h,
                Cartesian const& colour, double alpha = 1.0) {
  // The ring normal comes from two successive bonds, N1-C2 and C2-N3. Taking them in another order
  // would flip e, and with it which fan counts as the +e side.
  Cartesian e = Cartesian::CrossProduct(Pos(r, "N1") - Pos(r, "C2"), Pos(r, "C2") - Pos(r, "N3"));
  e.normalize(h);
  std::vector<Face> const faces = Faces(purine);
  // Stops here on a wrong count, as the loop indexes got by the number of expected faces.
  ASSERT_EQ(got.size(), faces.size());
  for (std::size_t k = 0; k < faces.size(); ++k) {
    SCOPED_TRACE("face " + std::to_string(k));
    Face const& f = faces[k];
    std::vector<Cartesian> want;
    if (f.sign != 0) {
      std::vector<Cartesian> rim;
      for (char const* n : f.names) rim.push_back(Pos(r, n) + double(f.sign) * e);
      // MidPoint gets the closed rim, so the repeated atom goes in twice: seven entries for the
      // six-membered ring and six for the five-membered one. The two fans of a ring repeat
      // different atoms, so their centres are not simply each other's mirror image.
      want.push_back(Cartesian::MidPoint(rim));
      want.insert(want.end(), rim.begin(), rim.end());
    } else {
      Cartesian const x = Pos(r, f.names[0]);
      Cartesian const y = Pos(r, f.names[1]);
      // The corners go round the face: along the edge on the -e side, then back along it on the +e
      // side. Swapping the last two would cross the quad over itself.
      want = {x - e, y - e, y + e, x + e};
    }
    EXPECT_EQ(got[k].kind, f.kind);
    ASSERT_EQ(got[k].vertices.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
      EXPECT_TRUE(Near(got[k].vertices[i], want[i], 1e-6)) << i << ": " << got[k].vertices[i];
    // A fan's origin is its centre vertex, which is want[0]; a quad has no centre vertex, so the
    // midpoint of its four corners is used.
    Cartesian const origin = f.sign != 0 ? want[0] : Cartesian::MidPoint(want);
    EXPECT_TRUE(Near(got[k].origin, origin, 1e-6)) << got[k].origin;
    EXPECT_TRUE(Near(got[k].colour, colour, 1e-6)) << got[k].colour;
    EXPECT_EQ(got[k].alpha, alpha);
  }
}

// Draws one residue into a collection of its own and returns the elements. An empty result means
// nothing was drawn, and a null colour is handed on as it is.
std::vector<Element> Block(CResidue* r, double* colour, CParamsManager const& params) {
  PolyCollection collection;
  DrawBaseBlock(&collection, r, colour, params);
  return glyphtest::Elements(collection);
}

TEST(BaseBlock, HalfThicknessIsTheParameterLessTwoHundredthsInSinglePrecision) {
  Molecule m = Make({{Moved(Guanine(), Away()), "G"}});
  CResidue* g = m.Res("A", 1);
  struct Case {
    char const* name;
    CParamsManager params;
    double h;
  };
  // The half thickness is the parameter less 0.02, so 0.5 gives 0.48. When the difference falls
  // below 0.02 the result is 0.1 instead: 0.03 leaves 0.01 and so ends at 0.1, while 0.05 leaves
  // 0.03 and is kept.
  Case const cases[] = {
      {"0.05", Thickness(0.05f), 0.03},
      {"0.5", Thickness(0.5f), 0.48},
      {"0.03", Thickness(0.03f), 0.1},
      // 0.04 - 0.02 held as a float lies just below 0.02.
      {"0.04", Thickness(0.04f), 0.1},
      {"missing", CParamsManager(), 0.1},
  };
  double colour[4] = {0.25, 0.5, 0.75, 1.0};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Element> got;
    std::string const out = qeltest::Capture([&] { got = Block(g, colour, c.params); }).out;
    ASSERT_FALSE(got.empty());
    // Vertex 0 is the fan's centre and vertex 1 is N1 moved by +e, so its distance from the N1
    // atom is the half thickness itself.
    double const h = (got[0].vertices[1] - Pos(g, "N1")).length();
    EXPECT_NEAR(h, c.h, 1e-6);
    // The message about the key must appear for the empty bag and for no other case.
    EXPECT_EQ(out.find("GetFloat no value base_block_thickness") != std::string::npos,
              std::string(c.name) == "missing");
  }
}

TEST(BaseBlock, PurineAndPyrimidineFacesInOrder) {
  Molecule m = Make({{Moved(Guanine(), Away()), "G"}, {Moved(Cytosine(), Away()), "C"}});
  double colour[4] = {0.25, 0.5, 0.75, 1.0};
  Cartesian const rgb(0.25, 0.5, 0.75, 1.0);
  // The expected geometry is worked out from each residue's own atoms, so the two slabs are
  // checked independently of where the residues lie.
  ExpectSlab(Block(m.Res("A", 1), colour, Thickness(0.5f)), m.Res("A", 1), true, 0.48, rgb);
  ExpectSlab(Block(m.Res("A", 2), colour, Thickness(0.5f)), m.Res("A", 2), false, 0.48, rgb);
  // Without a colour, white.
  ExpectSlab(Block(m.Res("A", 2), nullptr, Thickness(0.5f)), m.Res("A", 2), false, 0.48,
             P(1, 1, 1));
}

TEST(BaseBlock, MissingRingAtoms) {
  Residue const g = Moved(Guanine(), Away());
  // Without N7 the guanine is drawn as a pyrimidine; without C6 not at all.
  Molecule m = Make({{Without(g, " N7 "), "G"}, {Without(g, " C6 "), "G"}});
  ExpectSlab(Block(m.Res("A", 1), nullptr, Thickness(0.5f)), m.Res("A", 1), false, 0.48,
             P(1, 1, 1));
  EXPECT_TRUE(Block(m.Res("A", 2), nullptr, Thickness(0.5f)).empty());

  // Collinear N1, C2 and N3: no normal, a flat slab and the normalisation's message.
  Residue flat = g;
  // With the three atoms on one line along x, both bond vectors are (-1, 0, 0) and their cross
  // product is zero.
  for (NamedAtom& a : flat) {
    if (a.name == " N1 ") a.p = P(20, 30, 40);
    if (a.name == " C2 ") a.p = P(21, 30, 40);
    if (a.name == " N3 ") a.p = P(22, 30, 40);
  }
  Molecule f = Make({{flat, "G"}});
  std::vector<Element> got;
  std::string const out =
      qeltest::Capture([&] { got = Block(f.Res("A", 1), nullptr, Thickness(0.5f)); }).out;
  // All 13 purine faces are still drawn; with a zero normal the first rim vertex falls on N1
  // itself.
  ASSERT_EQ(got.size(), 13u);
  EXPECT_TRUE(Near(got[0].vertices[1], Pos(f.Res("A", 1), "N1"), 1e-9));
  EXPECT_NE(out.find("zero length vector in Cartesian::normalize"), std::string::npos);
}

// The elements DrawBaseBlocks adds in its one collection, and that collection's alpha.
std::vector<Element> Blocks(Molecule& m, AtomColourVector* colours, double obj_alpha = 1.0,
                            double* collection_alpha = nullptr) {
  Displayobject obj;
  obj.SetAlpha(obj_alpha);
  DrawBaseBlocks(obj, m.mol.get(), -7, m.atoms, m.n, colours, Thickness(0.5f));
  glyphtest::Added added(obj);
  // ASSERT macros need a function returning void, so this only records the failure and the next
  // line guards the indexing below.
  EXPECT_EQ(added.collections.size(), 1u);
  if (added.collections.empty()) return {};
  if (collection_alpha) *collection_alpha = added.collections[0]->GetAlpha();
  return glyphtest::Elements(*added.collections[0]);
}

// Returns the place in the atom table of a residue's C5' with the given alternate location, where
// '\0' means none, or -1 if there is no such atom. The name is compared in its padded form.
int IndexOf(Molecule const& m, int residue, char alt) {
  for (int i = 0; i < m.n; ++i)
    if (m.atoms[i]->GetSeqNum() == residue && std::string(m.atoms[i]->name) == " C5'" &&
        m.atoms[i]->altLoc[0] == alt)
      return i;
  return -1;
}

// Gives the colour that stands for an atom index: index 1234 becomes (0.234, 0.001, 0). It has to
// agree with the numbering used by splinetest::Colours.
Cartesian ColourOf(int index) {
  return Cartesian((index % 1000) / 1000.0, (index / 1000) / 1000.0, 0, 1);
}

TEST(BaseBlocks, EveryNucleotideOfTheTableInItsSugarCarbonsColour) {
  Molecule m = Make({{Moved(Guanine(), Away()), "G"}, {Moved(Cytosine(), Away() + P(0, 0, 4)), "C"},
                     {AminoAcid(), "ALA"}});
  splinetest::Colours colours(m.n);
  double alpha = 0.0;
  std::vector<Element> const got = Blocks(m, colours.get(), 0.6, &alpha);
  EXPECT_EQ(alpha, 0.6);
  ASSERT_EQ(got.size(), 13u + 8u);  // the amino acid is not drawn
  // Elements come in residue order, so the first 13 belong to the guanine and the remaining 8 to
  // the cytosine.
  ExpectSlab(std::vector<Element>(got.begin(), got.begin() + 13), m.Res("A", 1), true, 0.48,
             ColourOf(IndexOf(m, 1, '\0')), 0.6);
  ExpectSlab(std::vector<Element>(got.begin() + 13, got.end()), m.Res("A", 2), false, 0.48,
             ColourOf(IndexOf(m, 2, '\0')), 0.6);
  // The working selection is gone: only the fixture's own is left.
  EXPECT_EQ(m.mol->Live(), 1);

  // Without a colour vector the slabs are white.
  std::vector<Element> const white = Blocks(m, nullptr);
  ASSERT_EQ(white.size(), 21u);
  for (Element const& e : white) EXPECT_TRUE(Near(e.colour, P(1, 1, 1), 1e-12));
}

TEST(BaseBlocks, ResidueWithTwoSugarCarbonsIsDrawnTwice) {
  Molecule m = Make({{TwoSugarCarbons(Moved(Guanine(), Away())), "G"}});
  splinetest::Colours colours(m.n);
  std::vector<Element> const got = Blocks(m, colours.get());
  // One slab is drawn for each C5' atom. Both have the same 13 faces in the same place and differ
  // only in colour, which comes from conformation A first and then B.
  ASSERT_EQ(got.size(), 26u);
  ExpectSlab(std::vector<Element>(got.begin(), got.begin() + 13), m.Res("A", 1), true, 0.48,
             ColourOf(IndexOf(m, 1, 'A')));
  ExpectSlab(std::vector<Element>(got.begin() + 13, got.end()), m.Res("A", 1), true, 0.48,
             ColourOf(IndexOf(m, 1, 'B')));
}

TEST(BaseBlocks, NothingToDrawStillAddsOneEmptyCollection) {
  // Just N1 is put in conformation A, so the other ring atoms can still be found with a blank
  // alternate location.
  Residue const alternate = InConformationA(Moved(Guanine(), Away()), " N1 ");
  struct Case {
    char const* name;
    std::vector<std::pair<Residue, char const*>> residues;
  };
  Case const cases[] = {
      {"an amino acid", {{AminoAcid(), "ALA"}}},
      // Ring atoms are looked up without an alternate location.
      {"a ring atom in conformation A", {{alternate, "G"}}},
      {"no sugar carbon", {{Without(Moved(Guanine(), Away()), " C5'"), "G"}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Molecule m = Make(c.residues);
    // Blocks itself expects exactly one collection, so an empty list here means that collection
    // exists but holds nothing.
    EXPECT_TRUE(Blocks(m, nullptr).empty());
    EXPECT_EQ(m.mol->Live(), 1);
  }
  // No atoms at all.
  Molecule m = Make({{Moved(Guanine(), Away()), "G"}});
  Displayobject obj;
  // Called directly because Blocks passes the molecule's own table; here the table is null and its
  // count zero.
  DrawBaseBlocks(obj, m.mol.get(), 0, nullptr, 0, nullptr, Thickness(0.5f));
  glyphtest::Added added(obj);
  ASSERT_EQ(added.collections.size(), 1u);
  EXPECT_TRUE(glyphtest::Elements(*added.collections[0]).empty());
}

}  // namespace
