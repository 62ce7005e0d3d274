/*
 * Checks the colour and scalar that each mesh vertex ends up with, whether they come from atom
 * colour numbers, a scalar run through a ramp, or a potential sampled from a grid map. The first
 * tests put known owners, values or an analytic field on small meshes; later ones go through the
 * solver, a map file and a constructed surface. Colour names resolve through a table loaded by a
 * static call, so both fixtures load it before each test body. Results are read back from the mesh
 * with Colour and Scalar.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <clipper/core/cell.h>
#include <clipper/core/clipper_message.h>
#include <clipper/core/coords.h>
#include <clipper/core/nxmap.h>
#include <mmdb2/mmdb_manager.h>

#include "appservices/hueworks/colourscheme.h"
#include "atomcolour/atomtint/atomcolourvector.h"
#include "support/huemath/rgbreps.h"
#include "surface/CXXCreator.h"
#include "surface/CXXSurface.h"
#include "surface/surface.h"
#include "tests/harness/capture.h"
#include "tests/surface/hullforge_electrostatics.h"
#include "tests/surface/hullforge_globule.h"
#include "tests/surface/hullforge_model.h"
#include "tests/surface/hullforge_surface_fixture.h"

namespace {

using hullforgetest::AtomLine;
using hullforgetest::Attempt;
using hullforgetest::InTempDir;
using hullforgetest::Model;
using qeltest::Capture;
using surfacetest::Mesh;
using surfacetest::TestSurface;

// The colours the schemes name; black first so that a colour taken by table position shows.
void LoadColours() {
  qeltest::TempDir dir;
  const std::string path = dir.file("colours.txt");
  // Colour numbers are row positions counted from 0: red is 2, blue 4, green 5. Tests pass such
  // numbers directly, so a new colour belongs at the end.
  qeltest::WriteFile(path,
                     "black,0,0,0,1\ngrey,0.5,0.5,0.5,1\nred,1,0,0,1\nwhite,1,1,1,1\n"
                     "blue,0,0,1,1\ngreen,0,1,0,1\n");
  ASSERT_TRUE(RGBReps::SetFile(path.c_str()));
}

// The -1 presets lie outside any colour, so a getCoord that writes nothing fails the comparison
// instead of passing as black.
std::vector<double> Colour(CXXSurface& mesh, int v) {
  double c[4] = {-1, -1, -1, -1};
  mesh.getCoord("colour", v, c);
  return {c[0], c[1], c[2], c[3]};
}

// The preset keeps a value that was never written apart from 0.0, which sampling stores where it
// has no result.
double Scalar(CXXSurface& mesh, const std::string& name, int v) {
  double value = -999;
  mesh.getScalar(mesh.getReadScalarHandle(name), v, value);
  return value;
}

// The scheme evaluatePhiAndColourWithDefaultScheme makes, for the tests of the ramp alone.
void DefaultLike(CColourScheme& scheme) {
  // Values past the doubled end keys take the end colour, so -0.5 is red and 0.5 is blue. Between
  // keys the colours blend linearly: 0.1 is half way from white to blue, about (0.5, 0.5, 1).
  scheme.SetSchemeFloat(std::vector<float>{-0.2f, -0.2f, 0.0f, 0.2f, 0.2f},
                        std::vector<std::string>{"red", "red", "white", "blue", "blue"});
}

// A map of spacing h from origin o, n points an axis, holding f at every point.
template <class F>
clipper::NXmap<double> AnalyticMap(double h, clipper::Coord_orth o, int n, F f) {
  // Cutting an edge of (n + 1) * h into n + 1 samples makes the spacing h, with room for the n
  // stored points. For h 0.5 and n 20 the edge is 10.5, cut into 21.
  const clipper::Cell cell(clipper::Cell_descr((n + 1) * h, (n + 1) * h, (n + 1) * h));
  // The origin becomes a whole number of steps, -2 / 0.5 = -4 for example, so an o that is no
  // multiple of h moves to the nearest grid point. Rounding also absorbs a quotient just under a
  // whole number, which a cast would cut down by one.
  const clipper::Coord_grid first(static_cast<int>(std::lround(o.x() / h)),
                                  static_cast<int>(std::lround(o.y() / h)),
                                  static_cast<int>(std::lround(o.z() / h)));
  clipper::NXmap<double> map(cell, clipper::Grid_sampling(n + 1, n + 1, n + 1),
                             clipper::Grid_range(first, first + clipper::Coord_grid(n - 1, n - 1, n - 1)));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        // Indices are local to the map, from 0 to n - 1; coord_orth brings the origin back in, so
        // f sees true positions.
        const clipper::Coord_orth at = map.coord_orth(clipper::Coord_map(i, j, k));
        map.set_data(clipper::Coord_grid(i, j, k), f(at.x(), at.y(), at.z()));
      }
  return map;
}

// The slopes differ between axes, so swapped axes change the value. Interpolation reproduces a
// linear field up to rounding, which lets a test demand 1e-12.
double Linear(double x, double y, double z) { return 0.5 + 0.25 * x - 0.125 * y + 0.0625 * z; }

class Colouring : public ::testing::Test {
 protected:
  void SetUp() override { LoadColours(); }
};

TEST_F(Colouring, EachVertexTakesItsAtomsColour) {
  Model model({{" C  ", "UNK", "C", 0, 0, 0}, {" N  ", "UNK", "N", 5, 0, 0}, {" O  ", "UNK", "O", 0, 5, 0}});
  const int sel = model.SelectAll();
  std::vector<mmdb::Atom*> atoms = model.Atoms(sel);
  TestSurface s(surfacetest::TwoTriangles());
  // Vertex 3 has no atom: it gets the grey every vertex starts from.
  void* owners[4] = {atoms[2], atoms[0], atoms[1], nullptr};
  s.mesh().addPerVertexPointer("atom", owners);
  AtomColourVector colours;
  // Entry i belongs to atom i of the selection. Vertex 0 is owned by atom 2 and so takes 5, green;
  // colouring by vertex index would make it red.
  const int numbers[3] = {2, 4, 5};  // red, blue, green
  colours.SetAtomColours(3, numbers);
  s.ColourSurface(model.manager(), sel, &colours);
  EXPECT_EQ(Colour(s.mesh(), 0), (std::vector<double>{0, 1, 0, 0}));
  EXPECT_EQ(Colour(s.mesh(), 1), (std::vector<double>{1, 0, 0, 0}));
  EXPECT_EQ(Colour(s.mesh(), 2), (std::vector<double>{0, 0, 1, 0}));
  EXPECT_EQ(Colour(s.mesh(), 3), (std::vector<double>{0.5, 0.5, 0.5, 0}));
}

TEST_F(Colouring, AScalarThroughTheSchemeAndAMissingOneChangesNothing) {
  TestSurface s(surfacetest::TwoTriangles());
  CColourScheme scheme;
  DefaultLike(scheme);
  const std::vector<double> before = Colour(s.mesh(), 2);
  EXPECT_EQ(s.colourByScalarValue("potential", scheme), 1);
  for (int v = 0; v < 4; ++v) EXPECT_EQ(Colour(s.mesh(), v)[0], surfacetest::TwoTriangles().colours[v][0]);
  EXPECT_EQ(Colour(s.mesh(), 2), before);
  double values[4] = {-0.5, 0.0, 0.5, 0.1};
  s.mesh().addPerVertexScalar("potential", values);
  EXPECT_EQ(s.colourByScalarValue("potential", scheme), 0);
  EXPECT_EQ(Colour(s.mesh(), 0), (std::vector<double>{1, 0, 0, 0}));
  EXPECT_EQ(Colour(s.mesh(), 1), (std::vector<double>{1, 1, 1, 0}));
  EXPECT_EQ(Colour(s.mesh(), 2), (std::vector<double>{0, 0, 1, 0}));
  const std::vector<double> between = Colour(s.mesh(), 3);  // half way from white to blue
  EXPECT_NEAR(between[0], 0.5, 1e-6);
  EXPECT_NEAR(between[2], 1.0, 1e-6);
}

TEST_F(Colouring, MapSamplingReproducesALinearFieldAndStoresZeroWhereItCannotSample) {
  // 20 points of 0.5 from -2 on every axis: the map covers -2 .. 7.5.
  const clipper::NXmap<double> map = AnalyticMap(0.5, clipper::Coord_orth(-2, -2, -2), 20, Linear);
  Mesh m;
  // Vertices 1 and 2 show that a single zero coordinate is still sampled. Vertex 3 is exactly the
  // origin and counts as unset, while vertex 7, only 1e-300 away from it, is sampled and gives
  // 0.5.
  m.vertices = {{1.3, 2.7, -0.6}, {0.0, 1.5, 2.0}, {0.001, 1.5, 2.0}, {0, 0, 0},
                {30, 1, 1},       {1, 1, 7.4},     {-1.2, 0.25, 5.9}, {0, 0, 1e-300}};
  TestSurface s(m);
  const std::vector<double> before = Colour(s.mesh(), 0);
  EXPECT_EQ(s.interpolateIntoMap("positions", "potential", map), 1);
  EXPECT_EQ(s.mesh().getReadScalarHandle("potential"), -1);
  EXPECT_EQ(s.interpolateIntoMap("vertices", "potential", map), 0);
  for (int v : {0, 1, 2, 6}) {
    const auto& p = m.vertices[static_cast<size_t>(v)];
    EXPECT_NEAR(Scalar(s.mesh(), "potential", v), Linear(p[0], p[1], p[2]), 1e-12) << v;
  }
  EXPECT_EQ(Scalar(s.mesh(), "potential", 3), 0.0);  // unset
  EXPECT_EQ(Scalar(s.mesh(), "potential", 4), 0.0);  // outside the map
  // At z 7.4 the index is (7.4 + 2) / 0.5 = 18.8, between the last two points, 18 and 19. The zero
  // shows that sampling needs more than the two nearest points on an axis.
  EXPECT_EQ(Scalar(s.mesh(), "potential", 5), 0.0);  // its stencil leaves the map
  EXPECT_NEAR(Scalar(s.mesh(), "potential", 7), Linear(0, 0, 0), 1e-12);
  // Positions the grid cannot even floor: left at 0.0 too.
  Mesh wild;
  // None of these x values fits an int index, and converting them would be undefined, so they have
  // to be turned away while still floating point.
  wild.vertices = {{1e300, 0, 1}, {std::numeric_limits<double>::quiet_NaN(), 1, 1},
                   {std::numeric_limits<double>::infinity(), 1, 1}};
  TestSurface far(wild);
  EXPECT_EQ(far.interpolateIntoMap("vertices", "sampled", map), 0);
  for (int v = 0; v < 3; ++v) EXPECT_EQ(Scalar(far.mesh(), "sampled", v), 0.0) << v;
  // Colours are not touched by sampling.
  EXPECT_EQ(Colour(s.mesh(), 0), before);
}

class ColouringFiles : public InTempDir {
 protected:
  // This override replaces the base SetUp, so the base version has to be called by hand.
  void SetUp() override {
    InTempDir::SetUp();
    LoadColours();
  }
};

TEST_F(ColouringFiles, TheSolversMapComesBackWithItsStepOriginAndValues) {
  Model model({{" NZ ", "LYS", "N", 1.0, 2.0, 3.0}, {" OD1", "ASP", "O", -3.0, 2.5, 1.0}});
  std::vector<mmdb::Atom*> atoms = model.Atoms(model.SelectAll());
  // Charges of opposite sign give the map both signs, which the colouring checks at the end of the
  // test rely on.
  atoms[0]->charge = 1.0;
  atoms[1]->charge = -0.5;
  CXXCreator creator(model.manager());
  clipper::Cell cell;
  std::unique_ptr<clipper::NXmap<double>> solved;
  Capture([&] {
    creator.calculate();
    solved = std::make_unique<clipper::NXmap<double>>(creator.coerceToClipperMap(cell));
  });
  surface s;
  EXPECT_EQ(s.writeNXMap(*solved, "phi.map"), 0);
  const clipper::NXmap<double> back = s.readNXMap("phi.map");
  ASSERT_EQ(back.grid().nu(), solved->grid().nu());
  ASSERT_EQ(back.grid().nv(), solved->grid().nv());
  ASSERT_EQ(back.grid().nw(), solved->grid().nw());
  // The origin and one step along each axis pin down the whole grid transform; the fifth point
  // checks it further out.
  for (const auto& at : {clipper::Coord_map(0, 0, 0), clipper::Coord_map(1, 0, 0),
                         clipper::Coord_map(0, 1, 0), clipper::Coord_map(0, 0, 1),
                         clipper::Coord_map(5, 7, 3)}) {
    const clipper::Coord_orth a = solved->coord_orth(at), b = back.coord_orth(at);
    EXPECT_NEAR(a.x(), b.x(), 1e-5);
    EXPECT_NEAR(a.y(), b.y(), 1e-5);
    EXPECT_NEAR(a.z(), b.z(), 1e-5);
  }
  double largest = 0;
  for (int i = 0; i < back.grid().nu(); ++i)
    for (int j = 0; j < back.grid().nv(); ++j)
      for (int k = 0; k < back.grid().nw(); ++k) {
        const clipper::Coord_grid g(i, j, k);
        // The file holds single precision.
        EXPECT_EQ(back.get_data(g), static_cast<float>(solved->get_data(g)));
        largest = std::max(largest, std::fabs(back.get_data(g)));
      }
  // An all-zero map would satisfy every comparison above without proving anything.
  EXPECT_GT(largest, 0.01);

  // The same map read to colour a mesh: codes 0, and 1 / 2 without positions.
  Mesh m;
  // The first two vertices sit on the atoms, so their potentials take the signs of the charges.
  // The third is the origin, counts as unset and gets 0.0, the ramp's white key.
  m.vertices = {{1.0, 2.0, 3.0}, {-3.0, 2.5, 1.0}, {0.0, 0.0, 0.0}};
  TestSurface coloured(m);
  CColourScheme scheme;
  DefaultLike(scheme);
  EXPECT_EQ(coloured.loadMapAndColourWithScheme("phi.map", scheme), 0);
  EXPECT_GT(Scalar(coloured.mesh(), "potential", 0), 0.0);
  EXPECT_LT(Scalar(coloured.mesh(), "potential", 1), 0.0);
  EXPECT_EQ(Scalar(coloured.mesh(), "potential", 2), 0.0);
  EXPECT_EQ(Colour(coloured.mesh(), 2), (std::vector<double>{1, 1, 1, 0}));
  TestSurface again(m);
  EXPECT_EQ(again.readPhiMapAndColourWithScheme("phi.map", scheme), 0);
  EXPECT_EQ(Colour(again.mesh(), 0), Colour(coloured.mesh(), 0));
  surface empty;
  EXPECT_EQ(empty.loadMapAndColourWithScheme("phi.map", scheme), 2);
  EXPECT_EQ(empty.readPhiMapAndColourWithScheme("phi.map", scheme), 1);
  // A file that is not there: clipper's fatal message, colours kept.
  const std::vector<double> kept = Colour(coloured.mesh(), 0);
  EXPECT_THROW(coloured.loadMapAndColourWithScheme("missing.map", scheme), clipper::Message_fatal);
  EXPECT_THROW(coloured.readPhiMapAndColourWithScheme("missing.map", scheme), clipper::Message_fatal);
  EXPECT_EQ(Colour(coloured.mesh(), 0), kept);
}

TEST_F(ColouringFiles, MapsTheFileCannotHoldAndFailedWritesThrow) {
  surface s;
  // A grid of 0.7 from 0.35: the cell it spans keeps both.
  const clipper::NXmap<double> plain = AnalyticMap(0.7, clipper::Coord_orth(0.7, -1.4, 2.1), 6, Linear);
  EXPECT_EQ(s.writeNXMap(plain, "plain.map"), 0);
  const clipper::NXmap<double> back = s.readNXMap("plain.map");
  const clipper::Coord_orth o = back.coord_orth(clipper::Coord_map(0, 0, 0));
  EXPECT_NEAR(o.x(), 0.7, 1e-5);
  EXPECT_NEAR(o.y(), -1.4, 1e-5);
  EXPECT_NEAR(o.z(), 2.1, 1e-5);
  const clipper::Coord_orth step = back.coord_orth(clipper::Coord_map(1, 1, 1)) - o;
  EXPECT_NEAR(step.x(), 0.7, 1e-5);
  EXPECT_NEAR(step.z(), 0.7, 1e-5);
  EXPECT_NEAR(back.get_data(clipper::Coord_grid(2, 3, 4)), plain.get_data(clipper::Coord_grid(2, 3, 4)), 1e-6);

  // Axes turned off every cell: the adapter refuses the map.
  clipper::NXmap<double> turned;
  // The rows have length 1 (0.64 + 0.36), so this is a pure turn about z and only the axis
  // directions stand in the way.
  const clipper::Mat33<> rot(0.8, -0.6, 0, 0.6, 0.8, 0, 0, 0, 1);
  turned.init(clipper::Grid(4, 4, 4), clipper::RTop<>(rot, clipper::Vec3<>(0, 0, 0)));
  EXPECT_THROW(s.writeNXMap(turned, "turned.map"), clipper::Message_fatal);
  // An origin off the grid's own step.
  clipper::NXmap<double> shifted;
  // With a step of 1, a shift of 0.5 puts the origin half way between grid points, where no whole
  // start index exists.
  shifted.init(clipper::Grid(4, 4, 4), clipper::RTop<>(clipper::Mat33<>::identity(), clipper::Vec3<>(0.5, 0, 0)));
  EXPECT_THROW(s.writeNXMap(shifted, "shifted.map"), clipper::Message_fatal);
  // A file that cannot be made.
  EXPECT_THROW(s.writeNXMap(plain, "no/such/folder/phi.map"), clipper::Message_fatal);
}

// Surfaces a sodium and a chloride ion 12 A apart, charged +q and -q, and colours the surface
// by the default scheme's potential; result takes what the colouring returned.
void SurfaceAndColourTwoIons(Model& model, TestSurface& s, double q, int unused, int& result) {
  // Charges and radii are set on the atoms before the calculations that use them. An ASSERT here
  // ends only this function, so callers must test HasFatalFailure before using the mesh or result.
  const int sel = model.SelectAll();
  std::vector<mmdb::Atom*> atoms = model.Atoms(sel);
  atoms[0]->charge = q;
  atoms[1]->charge = -q;
  // Radii for the surface, as the surface construction reads them.
  hullforgetest::SetRadii(model.manager(), sel, {{"NA", 1.8}, {"CL", 1.8}});
  Capture([&] { s.calculate(model.manager(), sel, 1.4, 0.5235987755982988, false); });
  ASSERT_GT(s.mesh().numberOfVertices(), 20);
  const auto run = Attempt([&] { result = s.evaluatePhiAndColourWithDefaultScheme(model.manager(), sel, sel, unused); });
  ASSERT_EQ(run.thrown, "nothing thrown") << run.out;
}

Model TwoIons() { return Model({{" NA ", "NA", "NA", 0.0, 0.0, 0.0}, {" CL ", "CL", "CL", 12.0, 0.0, 0.0}}); }

TEST_F(Colouring, ThePotentialOfTwoIonsColoursTheirSurfaces) {
  Model model = TwoIons();
  auto s = std::make_unique<TestSurface>();
  int result = -1;
  SurfaceAndColourTwoIons(model, *s, 1.0, 7, result);
  if (HasFatalFailure()) return;
  EXPECT_EQ(result, 0);
  CXXSurface& mesh = s->mesh();
  int nearFirst = 0, nearSecond = 0;
  for (int v = 0; v < mesh.numberOfVertices(); ++v) {
    double p[4];
    mesh.getCoord("vertices", v, p);
    const std::vector<double> c = Colour(mesh, v);
    // With radii of 1.8 the spheres span x from -1.8 to 1.8 and from 10.2 to 13.8, so each cut
    // takes in one whole ion. The counts after the loop prove that both branches ran.
    if (p[0] < 2.0) {
      ++nearFirst;
      EXPECT_GT(Scalar(mesh, "potential", v), 0.0) << v;
      EXPECT_GT(c[2], c[0]) << v;  // towards blue
      // From white (1, 1, 1) to blue (0, 0, 1) only red and green fall, so blue stays exactly 1
      // for any positive potential. The red end mirrors this.
      EXPECT_EQ(c[2], 1.0) << v;
    } else if (p[0] > 10.0) {
      ++nearSecond;
      EXPECT_LT(Scalar(mesh, "potential", v), 0.0) << v;
      EXPECT_GT(c[0], c[2]) << v;  // towards red
      EXPECT_EQ(c[0], 1.0) << v;
    }
  }
  EXPECT_GT(nearFirst, 10);
  EXPECT_GT(nearSecond, 10);
}

// Weak charges keep the surface potentials inside the ramp, so the blends show which keys and
// colours the default scheme holds.
TEST_F(Colouring, TheDefaultSchemeRampsRedThroughWhiteToBlue) {
  Model model = TwoIons();
  auto s = std::make_unique<TestSurface>();
  int result = -1;
  SurfaceAndColourTwoIons(model, *s, 0.05, 0, result);
  if (HasFatalFailure()) return;
  ASSERT_EQ(result, 0);
  CXXSurface& mesh = s->mesh();
  CColourScheme expected;
  DefaultLike(expected);
  int blended = 0;
  for (int v = 0; v < mesh.numberOfVertices(); ++v) {
    const double potential = Scalar(mesh, "potential", v);
    // The stored potential goes through the test's own ramp and must match exactly; -0.05, a
    // quarter of the way to red, gives about (1, 0.75, 0.75).
    const std::vector<double> rgb = expected.GetRGB(potential);
    EXPECT_EQ(Colour(mesh, v), (std::vector<double>{rgb[0], rgb[1], rgb[2], 0.0})) << v << " " << potential;
    // Only potentials clearly between the keys tell one ramp from another, since saturated ends
    // would look the same for many key positions.
    if (std::fabs(potential) > 0.01 && std::fabs(potential) < 0.19) ++blended;
  }
  EXPECT_GT(blended, 10);
}

}  // namespace
