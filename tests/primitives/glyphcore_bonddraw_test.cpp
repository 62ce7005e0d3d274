/*
 * Draws the bonds of small molecules through ConnectivityDraw and compares what lands in the
 * display object with expected text. The fixture loads a colour table, reads a two-atom molecule
 * and bonds it on request; Bonded lists those bonds in a Connectivity, and Draw runs one drawing
 * and returns its line and poly elements as strings. Printed messages are kept in a member, so a
 * test reads them after the drawing they belong to. Degenerate bonds, repeated redraws and a side
 * chain on a ribbon build their own setup, since they need other atoms or several calls on one
 * object.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "molecule/connectivity.h"
#include "primitives/bonddraw.h"
#include "molecule/externalbonds.h"
#include "tests/molecule/chainsmith_bondlists_fixture.h"
#include "tests/molecule/chainsmith_mman_fixture.h"
#include "tests/primitives/glyphcore_bonddraw_fixture.h"

namespace {

using bonddrawtest::Drawn;
using moltest::Pdb;
using Strings = std::vector<std::string>;
using handbonds::Bond;

// The vector copies the pointers alone: the atoms still belong to the molecule, so it must outlive
// the result.
std::vector<CAtom*> Table(CMMDBManager& mol) {
  PPCAtom atoms = nullptr;
  int n = 0;
  mol.GetAtomTable(atoms, n);
  return std::vector<CAtom*>(atoms, atoms + n);
}

// A carbon at the origin and a nitrogen 1.5 A along x, red and green, drawn from a
// connectivity the test fills.
class BondDrawing : public ::testing::Test {
 protected:
  // Colour numbers 0 and 1 are rows of the table member, red and green, so the carbon's elements
  // can be told from the nitrogen's by colour alone.
  BondDrawing() {
    Pdb pdb;
    pdb.Atom(" C1 ", "LIG", 'A', "1", 0, 0, 0, " C").Atom(" N1 ", "LIG", 'A', "1", 1.5, 0, 0, " N");
    mol = mmantest::ReadAs(pdb);
    atoms = Table(*mol);
    all = moltest::SelectAll(*mol);
    int numbers[2] = {0, 1};
    colours.SetAtomColours(2, numbers);
  }

  // Bonds the pair and lists the bonds of the drawn atoms (all, or the first alone with the
  // nitrogen external).
  Connectivity Bonded(bool carbonOnly = false) {
    // This bonds the atoms themselves, not just the returned list, so a test that calls Bonded
    // repeatedly must free the atoms' bonds in between.
    Bond(atoms[0], atoms[1]);
    Connectivity c;
    // With carbonOnly the drawn selection and the count of 1 cover just atoms[0], while the last
    // argument still selects both atoms. The nitrogen is then a partner outside the drawn set,
    // which makes the bond external.
    int const drawn = carbonOnly ? moltest::SelectCid(*mol, "/1/A/1/C1") : all;
    c.AddBonds(mol.get(), drawn, atoms.data(), carbonOnly ? 1 : 2, all);
    return c;
  }

  // One drawing: what it made and what it printed.
  Drawn Draw(Connectivity const& c, int style, CParamsManager const& params,
             std::vector<double> const& radii = {}, int stick = 0, int spline = 0,
             int which = 0, CParamsManager const& global = bonddrawtest::GlobalParams()) {
    // The display object lives for one call, and TakeDrawn describes and deletes its primitives
    // before it goes. The fallback handle is fixed at -1 here, so a test of that argument has to
    // call ConnectivityDraw directly.
    Displayobject obj;
    out = qeltest::Capture([&] {
            ConnectivityDraw(c, mol.get(), obj, style, params, global, 0, &colours, radii, "",
                             "", stick, spline, -1, which);
          }).out;
    // One drawing is expected to add exactly one pair of collections, even when both are empty. If
    // none came back, the result is a default Drawn with width -1, so the caller's comparisons
    // fail without an out-of-range access.
    std::vector<Drawn> drawn = bonddrawtest::TakeDrawn(obj);
    EXPECT_EQ(drawn.size(), 1u);
    return drawn.empty() ? Drawn() : drawn[0];
  }

  // Members are built in this order and destroyed in reverse, so the colour table is loaded before
  // the fixture's other members exist and is cleared after they are gone.
  bonddrawtest::ColourTable table;
  std::unique_ptr<mmantest::Molecule> mol;
  std::vector<CAtom*> atoms;
  int all = 0;
  AtomColourVector colours;
  std::string out;
};

// Tails of the described elements. Carbon elements carry override flag 1 and nitrogen elements 0,
// so the two differ in more than their colour.
const char* const kRed = " c(1,0,0) ov1 a1";
const char* const kGreen = " c(0,1,0) ov0 a1";

TEST_F(BondDrawing, EachStyle) {
  // The midpoint is at 1.5 / 2 = 0.75. Each atom draws its own half, from itself to that point, in
  // its own colour, so one bond gives two elements.
  std::string const c = "(0,0,0)", m = "(0.75,0,0)", n = "(1.5,0,0)";
  // Styles 0, 7 and 8 differ just in line width: 2, 5 and 1 from the three width keys. The radii
  // 0.0099 and 0.01 sit on either side of the limit below which an atom gets no sphere. Styles 5
  // and -1 draw nothing but still leave a pair of empty collections at the thin width of 1.
  const struct {
    int style;
    std::vector<double> radii;
    int stick;
    double width;
    Strings lines, polys;
  } cases[] = {
      {0, {}, 0, 2, {"Line " + c + "-" + m + " o" + c + " w2" + kRed, "Line " + n + "-" + m + " o" + n + " w2" + kGreen}, {}},
      {7, {}, 0, 5, {"Line " + c + "-" + m + " o" + c + " w5" + kRed, "Line " + n + "-" + m + " o" + n + " w5" + kGreen}, {}},
      {8, {}, 0, 1, {"Line " + c + "-" + m + " o" + c + " w1" + kRed, "Line " + n + "-" + m + " o" + n + " w1" + kGreen}, {}},
      {1, {}, 0, 1, {},
       {"Sphere " + c + " o" + c + " r0.2 q1" + kRed, "Cyl " + c + "-" + m + " o" + c + " r0.2 s16" + kRed,
        "Sphere " + n + " o" + n + " r0.2 q1" + kGreen, "Cyl " + n + "-" + m + " o" + n + " r0.2 s16" + kGreen}},
      {2, {0.5, 0.0099}, 0, 1, {}, {"Sphere " + c + " o" + c + " r0.5 q1" + kRed}},
      {3, {0.5, 0.01}, 0, 1, {},
       {"Sphere " + c + " o" + c + " r0.5 q1" + kRed, "Cyl " + c + "-" + m + " o" + c + " r0.15 s16" + kRed,
        "Sphere " + n + " o" + n + " r0.01 q1" + kGreen, "Cyl " + n + "-" + m + " o" + n + " r0.15 s16" + kGreen}},
      // A stick colour: blue sticks without the override flag, spheres in their atoms' colours.
      {3, {0.5, 0.5}, 2, 1, {},
       {"Sphere " + c + " o" + c + " r0.5 q1" + kRed, "Cyl " + c + "-" + m + " o" + c + " r0.15 s16 c(0,0,1) ov0 a1",
        "Sphere " + n + " o" + n + " r0.5 q1" + kGreen, "Cyl " + n + "-" + m + " o" + n + " r0.15 s16 c(0,0,1) ov0 a1"}},
      {5, {}, 0, 1, {}, {}},
      {-1, {}, 0, 1, {}, {}},
  };
  for (const auto& k : cases) {
    // The same two atoms are bonded again on each pass, so the bonds of the previous pass are
    // removed first; the expected lists hold one bond.
    for (CAtom* a : atoms) a->FreeBonds();
    Drawn const d = Draw(Bonded(), k.style, bonddrawtest::BondParams(), k.radii, k.stick);
    EXPECT_EQ(d.lines, k.lines) << k.style;
    EXPECT_EQ(d.polys, k.polys) << k.style;
    EXPECT_EQ(d.lineWidth, k.width) << k.style;
    EXPECT_EQ(out, "") << k.style;
  }
}

TEST_F(BondDrawing, DashedBondsFromTheEndPoint) {
  // Both dashes run outward from the shared midpoint to their atoms, the reverse of the solid
  // lines, while the origin stays at the atom.
  Drawn const d = Draw(Bonded(), 0, bonddrawtest::BondParams(1));
  EXPECT_EQ(d.lines, (Strings{"Dash (0.75,0,0)-(0,0,0) o(0,0,0) w2" + std::string(kRed) + " d0.3",
                              "Dash (0.75,0,0)-(1.5,0,0) o(1.5,0,0) w2" + std::string(kGreen) + " d0.3"}));
}

// Style 10: six edges per atom at width 1 between the nudged corners, origin the second vertex.
TEST_F(BondDrawing, Tetrahedra) {
  Drawn const d = Draw(Bonded(), 10, bonddrawtest::BondParams());
  ASSERT_EQ(d.lines.size(), 12u);
  EXPECT_TRUE(d.polys.empty());
  EXPECT_EQ(d.lineWidth, 1.0);
  EXPECT_EQ(d.lines[0], "Line (0.5,0.251,0.001)-(-0.499,0.25,0.001) o(-0.499,0.25,0.001) w1" + std::string(kRed));
  EXPECT_EQ(d.lines[5], "Line (-0.499,0.25,0.001)-(0.001,-0.25,-0.499) o(0.001,-0.25,-0.499) w1" + std::string(kRed));
  EXPECT_EQ(d.lines[6], "Line (2,0.251,0.001)-(1.001,0.25,0.001) o(1.001,0.25,0.001) w1" + std::string(kGreen));
}

TEST_F(BondDrawing, ExternalBonds) {
  Connectivity const c = Bonded(true);
  std::string const toMid = "Line (0,0,0)-(0.75,0,0) o(0,0,0) w2" + std::string(kRed);
  std::string const toEnd = "Line (0,0,0)-(1.5,0,0) o(0,0,0) w2" + std::string(kRed);
  // A which of 1 leaves the external bond out, while 0 and 2 draw it. With a spline selection
  // handle the line goes on to the nitrogen at 1.5 instead of stopping at 0.75.
  const struct {
    int spline, which;
    Strings lines;
  } cases[] = {{0, 0, {toMid}}, {0, 2, {toMid}}, {0, 1, {}}, {all, 0, {toEnd}}};
  for (const auto& k : cases) {
    Drawn const d = Draw(c, 0, bonddrawtest::BondParams(), {}, 0, k.spline, k.which);
    EXPECT_EQ(d.lines, k.lines) << k.spline << " " << k.which;
  }
  // The fallback handle alone also runs the bond the whole way.
  Displayobject obj;
  qeltest::Capture([&] {
    ConnectivityDraw(c, mol.get(), obj, 0, bonddrawtest::BondParams(), bonddrawtest::GlobalParams(),
                     0, &colours, {}, "", "", 0, -1, all, 0);
  });
  std::vector<Drawn> const fallback = bonddrawtest::TakeDrawn(obj);
  ASSERT_EQ(fallback.size(), 1u);
  EXPECT_EQ(fallback[0].lines, Strings{toEnd});
  // Sticks: the external cylinder keeps the carbon flag under a stick colour.
  Drawn const sticks = Draw(c, 3, bonddrawtest::BondParams(), {0.5}, 2);
  // A bond between two drawn atoms loses the override flag under a stick colour, as the ov0 sticks
  // in EachStyle show; the external one keeps ov1. Its cylinder also comes before the sphere in
  // the list.
  EXPECT_EQ(sticks.polys, (Strings{"Cyl (0,0,0)-(0.75,0,0) o(0,0,0) r0.15 s16 c(0,0,1) ov1 a1",
                                   "Sphere (0,0,0) o(0,0,0) r0.5 q1" + std::string(kRed)}));
  // which 2 draws neither spheres nor crosses.
  EXPECT_EQ(Draw(c, 3, bonddrawtest::BondParams(), {0.5}, 0, 0, 2).polys.size(), 1u);
}

// A contact is stored one way: one half-bond; the nitrogen, with no list, gets its cross.
TEST_F(BondDrawing, OneWayContactAndCross) {
  Connectivity c;
  // The atoms are not bonded here, so this call adds no bonds and the contact is the sole link.
  // The zeroed contact leaves its first index at 0, the carbon, and id2 names the nitrogen.
  c.AddBonds(mol.get(), all, atoms.data(), 2, 0);
  mmdb::Contact contact = {};
  contact.id2 = 1;
  c.AddContacts(mol.get(), 0, atoms.data(), 2, &contact, 1);
  Drawn const d = Draw(c, 0, bonddrawtest::BondParams(1));
  // The cross is three lines reaching 0.2 either way along x, y and z, so x runs from 1.3 to 1.7.
  // It stays solid although dashed bonds are switched on.
  EXPECT_EQ(d.lines, (Strings{"Dash (0.75,0,0)-(0,0,0) o(0,0,0) w2" + std::string(kRed) + " d0.3",
                              "Line (1.3,0,0)-(1.7,0,0) o(1.5,0,0) w2 c(0,1,0) ov0 a1",
                              "Line (1.5,-0.2,0)-(1.5,0.2,0) o(1.5,0,0) w2 c(0,1,0) ov0 a1",
                              "Line (1.5,0,-0.2)-(1.5,0,0.2) o(1.5,0,0) w2 c(0,1,0) ov0 a1"}));
  // Sticks give the lone atom its sphere alone.
  Drawn const sticks = Draw(c, 1, bonddrawtest::BondParams());
  // Three elements: the carbon's sphere, its half cylinder, then the nitrogen's sphere.
  EXPECT_EQ(sticks.polys.size(), 3u);
  EXPECT_EQ(sticks.polys[2], "Sphere (1.5,0,0) o(1.5,0,0) r0.2 q1" + std::string(kGreen));
}

// Atoms at one place: the first degenerate bond of a pass is reported, whichever its kind.
TEST(BondDrawingDegenerate, OneLinePerPass) {
  bonddrawtest::ColourTable table;
  Pdb pdb;
  pdb.Atom(" C1 ", "LIG", 'A', "1", 0, 0, 0, " C")
      .Atom(" C2 ", "LIG", 'A', "1", 0, 0, 0, " C")
      .Atom(" C3 ", "LIG", 'A', "1", 0, 0, 0, " C");
  auto mol = mmantest::ReadAs(pdb);
  std::vector<CAtom*> atoms = Table(*mol);
  Bond(atoms[0], atoms[1]);
  Bond(atoms[1], atoms[2]);
  int const all = moltest::SelectAll(*mol);
  int const two = moltest::SelectCid(*mol, "/1/A/1/C1,C2");
  // Degenerate bonds are reported but still drawn. Three drawn atoms with two bonds give 4
  // half-bonds, plus 3 spheres in style 1, making 7. With two drawn atoms there are 2 halves and 1
  // external bond, so 3 lines, or 5 elements with the 2 spheres of style 3.
  const struct {
    int drawn, n, style;
    const char* out;
    size_t elements;
  } cases[] = {
      {all, 3, 0, "Error drawing BONDS \n", 4},   {all, 3, 1, "Error drawing CYLINDER \n", 7},
      {two, 2, 0, "Error drawing BONDS ext\n", 3}, {two, 2, 3, "Error drawing CYLINDER ext\n", 5},
  };
  CParamsManager const params = bonddrawtest::BondParams();
  CParamsManager const global = bonddrawtest::GlobalParams();
  for (const auto& k : cases) {
    Connectivity c;
    c.AddBonds(mol.get(), k.drawn, atoms.data(), k.n, all);
    Displayobject obj;
    std::string const out = qeltest::Capture([&] {
                              ConnectivityDraw(c, mol.get(), obj, k.style, params, global, 0,
                                               nullptr, {0.5, 0.5}, "", "", 0, 0, 0, 0);
                            }).out;
    EXPECT_EQ(out, k.out) << k.style;
    std::vector<Drawn> const d = bonddrawtest::TakeDrawn(obj);
    EXPECT_EQ(d.at(0).lines.size() + d.at(0).polys.size(), k.elements) << k.style;
  }
}

TEST_F(BondDrawing, MissingKeysReadAsZero) {
  // The messages fix the order in which keys are read as well as which ones: the first three are
  // read in every listed style, the rest depend on the style. Reading a key earlier, or once more,
  // changes the expected text.
  const struct {
    int style;
    const char* out;
  } cases[] = {
      {0, "GetFloat no value cylinder_width\nGetInt no value dashed_bonds\n"
          "GetFloat no value dashed_bond_length\nGetInt no value bond_width\n"},
      {3, "GetFloat no value cylinder_width\nGetInt no value dashed_bonds\n"
          "GetFloat no value dashed_bond_length\nGetFloat no value ballstick_stick\n"
          "GetInt no value solid_quality\nGetInt no value solid_quality\n"
          "GetInt no value thin_bond_width\n"},
      {10, "GetFloat no value cylinder_width\nGetInt no value dashed_bonds\n"
           "GetFloat no value dashed_bond_length\nGetFloat no value pyramid_size\n"},
      {4, "GetFloat no value cylinder_width\nGetInt no value dashed_bonds\n"
          "GetFloat no value dashed_bond_length\nGetInt no value thin_bond_width\n"},
  };
  Connectivity const c = Bonded();
  for (const auto& k : cases) {
    Drawn const d = Draw(c, k.style, CParamsManager(), {0.5, 0.5}, 0, 0, 0, CParamsManager());
    EXPECT_EQ(out, k.out) << k.style;
    if (k.style == 0) EXPECT_EQ(d.lines.at(0), "Line (0,0,0)-(0.75,0,0) o(0,0,0) w0" + std::string(kRed));
    // Element 0 is the carbon's sphere, so the cylinder is at 1. A quality of zero gives 8 slices,
    // where quality 1 gives 16.
    if (k.style == 3) EXPECT_EQ(d.polys.at(1), "Cyl (0,0,0)-(0.75,0,0) o(0,0,0) r0 s8" + std::string(kRed));
  }
}

TEST_F(BondDrawing, EmptyConnectivityAndRedraws) {
  Displayobject obj;
  CParamsManager const params = bonddrawtest::BondParams();
  CParamsManager const global = bonddrawtest::GlobalParams();
  ConnectivityDraw drawer;
  // A redraw before any connectivity was set must still add its pair of empty collections, which
  // become d[0].
  drawer.RedrawPrimitives(obj, 0, params, global, 0, &colours, {}, "", "", 0, 0, 0, 0);
  // The connectivity passed here is a temporary that is gone when the next redraw runs, so that
  // redraw has to work from what the drawer kept. Its 4 polys are two spheres and two half
  // cylinders.
  drawer.SetParametersAndCalculate(Bonded(), mol.get(), obj, 0, params, global, 0, &colours, {},
                                   "", "", 0, 0, 0, 0);
  drawer.RedrawPrimitives(obj, 1, params, global, 0, &colours, {}, "", "", 0, 0, 0, 0);
  std::vector<Drawn> const d = bonddrawtest::TakeDrawn(obj);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_TRUE(d[0].lines.empty() && d[0].polys.empty());
  EXPECT_EQ(d[1].lines.size(), 2u);
  EXPECT_EQ(d[2].polys.size(), 4u);
}

}  // namespace

namespace {

// A side chain drawn on a ribbon: ALA 2's CB stick ends on the guide curve at its CA's point.
TEST(BondDrawingOnRibbon, SideChainReachesTheGuide) {
  bonddrawtest::ColourTable table;
  auto mol = bondlists::BondedPentapeptide();
  int const cb = moltest::SelectCid(*mol, "/1/A/2/CB");
  int const all = moltest::SelectAll(*mol);
  int const backbone = moltest::SelectCid(*mol, "/1/A/*/N,CA,C,O");
  std::vector<CAtom*> atoms = Table(*mol);
  Connectivity c;
  c.AddBonds(mol.get(), cb, &atoms[9], 1, all);
  // Index 6 is the CA's position in the atom table, and 9, used for the drawn atom, is the CB's.
  // This asks for the guide point directly, to compare with where the stick ends.
  Cartesian const end = GetExternalCartesians(mol.get(), {{6}}, backbone, -1)[0][0];
  // The guide point must lie clearly off the CA; otherwise a stick that ended on the atom itself
  // would pass too.
  ASSERT_GT((end - Cartesian(atoms[6]->x, atoms[6]->y, atoms[6]->z, 1.0)).length(), 0.17);
  Displayobject obj;
  qeltest::Capture([&] {
    ConnectivityDraw(c, mol.get(), obj, 1, bonddrawtest::BondParams(), bonddrawtest::GlobalParams(),
                     0, nullptr, {}, "", "", 0, backbone, -1, 2);
  });
  std::vector<Drawn> const d = bonddrawtest::TakeDrawn(obj);
  // Because which is 2, the CB gets no sphere, so the cylinder is the one element. It runs the
  // whole way to the guide point, and without a colour vector it is white.
  ASSERT_EQ(d.at(0).polys.size(), 1u);
  Cartesian const a(atoms[9]->x, atoms[9]->y, atoms[9]->z, 1.0);
  EXPECT_EQ(d[0].polys[0], "Cyl " + bonddrawtest::Point(a) + "-" + bonddrawtest::Point(end) + " o" +
                               bonddrawtest::Point(a) + " r0.2 s16 c(1,1,1) ov1 a1");
}

}  // namespace
