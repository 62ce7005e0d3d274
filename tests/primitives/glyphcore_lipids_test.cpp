/*
 * These tests run DrawLipids on hand-made lipid records and inspect the primitives it creates. The
 * fixture writes a colour table, loads a small molecule and gives each atom its own shade of red,
 * so a colour read back from a shape tells which atom it came from. Draw runs one drawing,
 * captures its printed output and returns the children of the single collection produced. Heads
 * are expected as spheres or ellipsoids and tails as ribbons. The fixture owns the latest
 * collection, so child pointers should be used before the next Draw replaces it.
 */
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "primitives/cdisplayobject.h"
#include "primitives/collections.h"
#include "primitives/lipiddraw.h"
#include "primitives/ribbons.h"
#include "primitives/sphere.h"
#include "primitives/spheroid.h"
#include "support/huemath/rgbreps.h"
#include "support/settingsbag/paramsmanager.h"
#include "tests/harness/capture.h"
#include "tests/molecule/chainsmith_mman_fixture.h"

namespace {

Cartesian P(double x, double y, double z) { return Cartesian(x, y, z, 1.0); }

// Reads protected members of what the drawing made.
template <class C, class T>
T const& Member(Primitive const* p, T C::*member) {
  // The cast is not checked at run time, so p must already be known to be of class C; the tests
  // establish that with a dynamic_cast first.
  return static_cast<C const*>(p)->*member;
}
// Protected members may be named through a derived struct. The resulting pointer has the type of
// the class that declares the member, so Member casts to that class and never to the Peek struct,
// which no object really is.
struct RibbonPeek : Ribbon {
  static constexpr auto kGuideA = &RibbonPeek::guide_a;
  static constexpr auto kGuideB = &RibbonPeek::guide_b;
  static constexpr auto kColours = &RibbonPeek::point_colours;
  static constexpr auto kStyle = &RibbonPeek::style_code;
  static constexpr auto kTaper = &RibbonPeek::taper_points;
  static constexpr auto kMinWidth = &RibbonPeek::min_width;
  static constexpr auto kMaxWidth = &RibbonPeek::max_width;
  static constexpr auto kThickness = &RibbonPeek::thickness;
};
struct SpherePeek : SphereElement {
  static constexpr auto kQuality = &SpherePeek::accuracy;
};
struct CollectionPeek : PolyCollection {
  static constexpr auto kChildren = &CollectionPeek::children;
};

// Compares x, y and z; the fourth value is left out.
void ExpectNear(Cartesian const& a, Cartesian const& b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Atom i of the selection (serials from `firstSerial`, 12 atoms, two models when asked with
// serials repeating) is coloured with red (i + 1) / 100; colour 0 of the table is black.
class LipidDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string table = "black,0,0,0,1\n";
    // Colour k has red 0.01 * k, so colours 1 to 39 cover the 24 atoms of the largest molecule
    // loaded here. The six decimals from to_string hold these values exactly as written.
    for (int k = 1; k < 40; ++k)
      table += "c" + std::to_string(k) + "," + std::to_string(0.01 * k) + ",0,0,1\n";
    std::string const path = dir_.file("colours.txt");
    qeltest::WriteFile(path, table);
    // The table lives in static members of RGBReps, which is why TearDown empties them: otherwise
    // the colours would carry over into later tests of the same process.
    ASSERT_TRUE(RGBReps::SetFile(path.c_str()));
    Load(1, false);
  }
  void TearDown() override {
    RGBReps::colours.clear();
    RGBReps::hsv.clear();
    RGBReps::string_colours.clear();
    RGBReps::colours_name_map.clear();
  }

  // Replaces the molecule, the selection and the colours together. Records copy the selection
  // handle, so they have to be made after the last Load.
  void Load(int firstSerial, bool twoModels) {
    moltest::Pdb pdb;
    for (int m = 1; m <= (twoModels ? 2 : 1); ++m) {
      if (twoModels) pdb.Model(m);
      // Restarted for each model, so that model 2 repeats the serials of model 1.
      pdb.Serial(firstSerial);
      for (int i = 0; i < 12; ++i)
        pdb.Atom(" C1 ", "LIP", 'A', std::to_string(i + 1).c_str(), i, m, 0, " C");
      if (twoModels) pdb.EndModel();
    }
    mol_ = mmantest::ReadAs(pdb);
    sel_ = moltest::SelectAll(*mol_);
    int n = mol_->GetSelLength(sel_);
    std::vector<int> numbers;
    // The atom at position i gets colour i + 1, which keeps every atom off black.
    for (int i = 0; i < n; ++i) numbers.push_back(i + 1);
    colours_ = std::make_unique<AtomColourVector>();
    colours_->SetAtomColours(n, numbers.data());
  }

  // The red expected for a selection position counted from 0: position 4 has colour 5 and red
  // 0.05.
  static double Red(int position) { return 0.01 * (position + 1); }

  // The collection's children after one drawing; the drawing's output in out_.
  std::vector<Primitive*> Draw(std::vector<MMUTLipid> const& lipids, int quality = 1,
                               float width = 0.3f) {
    CParamsManager params, global;
    params.SetFloat("worm_width", width);
    global.SetInt("solid_quality", quality);
    Displayobject obj;
    out_ = qeltest::Capture([&] {
             DrawLipids(obj, lipids, mol_.get(), colours_.get(), params, global);
           }).out;
    std::vector<Primitive*> children;
    std::vector<Primitive*> const& prims = obj.GetPrimitives();
    EXPECT_EQ(prims.size(), 1u);
    // ASSERT macros cannot be used in a function that returns a value, so the guard before
    // prims[0] is an explicit return.
    if (prims.size() != 1) return children;
    auto* collection = dynamic_cast<PolyCollection*>(prims[0]);
    EXPECT_NE(collection, nullptr);
    drawn_.reset(collection);
    // The fixture has just taken the collection over, so the object's list is cleared to keep the
    // two from both holding it.
    obj.clear_prims();
    return Member(collection, CollectionPeek::kChildren);
  }

  MMUTLipid Record() const {
    MMUTLipid l;
    l.selection_handle = sel_;
    return l;
  }

  qeltest::TempDir dir_;
  std::unique_ptr<mmantest::Molecule> mol_;
  int sel_ = 0;
  std::unique_ptr<AtomColourVector> colours_;
  std::string out_;
  std::unique_ptr<PolyCollection> drawn_;
};

// A zig-zag tail in the xy plane, n points from x = x0 along +x.
std::vector<Cartesian> ZigZag(int n, double x0 = 0.0) {
  // Neighbouring points are sqrt(1.26² + 0.88²), about 1.537, apart, and y alternates between 0
  // and 0.88, so successive bends turn opposite ways.
  std::vector<Cartesian> p;
  for (int k = 0; k < n; ++k) p.push_back(P(x0 + 1.26 * k, 0.88 * (k % 2), 0.0));
  return p;
}

// Searching backwards from position 0 can match only at the very start.
bool StartsWith(std::string const& s, std::string const& prefix) { return s.rfind(prefix, 0) == 0; }

// An empty list gives neither a collection nor a time line, unlike a list whose records are all
// passed over, which gives both.
TEST_F(LipidDrawTest, EmptyListAddsAndPrintsNothing) {
  Displayobject obj;
  CParamsManager params, global;
  std::string const out = qeltest::Capture([&] {
    DrawLipids(obj, {}, mol_.get(), colours_.get(), params, global);
  }).out;
  EXPECT_EQ(out, "");
  EXPECT_TRUE(obj.GetPrimitives().empty());
}

TEST_F(LipidDrawTest, HeadsAreSpheresOrPrincipalEllipsoids) {
  MMUTLipid l = Record();
  // One atom, two, three, none and six. The empty head yields no shape, so four primitives come
  // from five heads.
  l.heads = {{P(1, 2, 3)},
             {P(0, 0, 0), P(3, 0, 0)},
             {P(0, 0, 0), P(2, 0, 0), P(1, 4, 0)},
             {},
             {P(-2, 0, 0), P(2, 0, 0), P(0, -1, 0), P(0, 1, 0), P(0, 0, 0.5), P(0, 0, -0.5)}};
  // Serials 5, 9 and 2 are at positions 4, 8 and 1; 99 is not in the selection.
  l.head_serials = {{5}, {9, 1}, {99, 1, 2}, {}, {2, 3, 4, 5, 6, 7}};
  std::vector<Primitive*> const prims = Draw({l}, 2);
  ASSERT_EQ(prims.size(), 4u);

  // A lone atom gets radius 1. Otherwise the radius is the largest distance from the centroid plus
  // 0.7: 1.5 + 0.7 for the pair, and 4 - 4/3 = 8/3 plus 0.7 for the triangle. The colour follows
  // the head's first serial, and 99, which is not found, falls back to position 0.
  const struct {
    Cartesian centre;
    double radius, red;
  } spheres[] = {{P(1, 2, 3), 1.0, Red(4)},
                 {P(1.5, 0, 0), 2.2, Red(8)},
                 {P(1, 4.0 / 3, 0), 8.0 / 3 + 0.7, Red(0)}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* s = dynamic_cast<SphereElement*>(prims[size_t(i)]);
    ASSERT_NE(s, nullptr);
    ExpectNear(s->GetVertices().at(0), spheres[i].centre);
    ExpectNear(s->get_origin(), spheres[i].centre);
    EXPECT_NEAR(s->GetSize(), spheres[i].radius, 1e-9);
    EXPECT_NEAR(s->GetColour()[0], spheres[i].red, 1e-12);
    EXPECT_EQ(s->GetAlpha(), 1.0);
    EXPECT_EQ(Member(s, SpherePeek::kQuality), 2);
  }

  auto* e = dynamic_cast<SpheroidElement*>(prims[3]);
  ASSERT_NE(e, nullptr);
  // Sample variances 8/5, 2/5 and 1/10 along x, y and z.
  EXPECT_NEAR(e->GetA(), 2 * std::sqrt(1.6) + 0.7, 1e-9);
  // Semi-axes run from largest to smallest, each two standard deviations plus 0.7. Along x the
  // squares sum to 8 over 6 - 1 atoms, so A is 2 * sqrt(1.6) + 0.7, about 3.23.
  EXPECT_NEAR(e->GetB(), 2 * std::sqrt(0.4) + 0.7, 1e-9);
  EXPECT_NEAR(e->GetC(), 2 * std::sqrt(0.1) + 0.7, 1e-9);
  // A principal axis may come out pointing either way, so only its line is checked.
  EXPECT_NEAR(std::fabs(e->GetXAxis().x), 1.0, 1e-9);
  EXPECT_NEAR(std::fabs(e->GetYAxis().y), 1.0, 1e-9);
  EXPECT_NEAR(std::fabs(e->GetZAxis().z), 1.0, 1e-9);
  ExpectNear(e->GetVertices().at(0), P(0, 0, 0));
  EXPECT_NEAR(e->GetColour()[0], Red(1), 1e-12);
  EXPECT_EQ(e->GetDrawAxes(), 0);
  EXPECT_EQ(e->GetDrawSolid(), 1);
  EXPECT_EQ(e->GetAlpha(), 1.0);
  EXPECT_TRUE(StartsWith(out_, "Time for lipid draw "));
}

TEST_F(LipidDrawTest, FlatHeadsKeepFiniteSemiAxes) {
  // Five atoms on a tilted plane, whose least variance comes out just below zero.
  MMUTLipid l = Record();
  l.heads.emplace_back();
  for (int i = 0; i < 5; ++i) {
    double const a = std::sin(1.3 * i + 7), b = std::cos(2.1 * i * 7 + 0.3);
    // The coordinates sum to zero, which puts all points in the plane x + y + z = 0, where the
    // variance across the plane is zero but for rounding.
    l.heads[0].push_back(P(a + b, -a + b, -2 * b));
  }
  l.head_serials = {{1, 2, 3, 4, 5}};
  std::vector<Primitive*> const prims = Draw({l});
  ASSERT_EQ(prims.size(), 1u);
  auto* e = dynamic_cast<SpheroidElement*>(prims[0]);
  ASSERT_NE(e, nullptr);
  // The square root of a slightly negative variance would be NaN and fail here; counted as zero it
  // leaves just the 0.7 margin.
  EXPECT_NEAR(e->GetC(), 0.7, 1e-6);
}

TEST_F(LipidDrawTest, TailTubesByQuality) {
  MMUTLipid l = Record();
  // The three-point tail is expected to draw nothing, so the single ribbon belongs to the
  // four-point one.
  l.tails = {ZigZag(3), ZigZag(4)};
  l.tail_serials = {{1, 2, 3}, {4, 5, 6, 7}};
  const struct {
    int quality;
    unsigned accuracy;
    // Accuracy is the quality plus one, and steps are eight times the accuracy.
    int steps;
  } cases[] = {{0, 1, 8}, {2, 3, 24}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.quality);
    std::vector<Primitive*> const prims = Draw({l}, c.quality, 0.25f);
    ASSERT_EQ(prims.size(), 1u);
    auto* r = dynamic_cast<Ribbon*>(prims[0]);
    ASSERT_NE(r, nullptr);
    std::vector<Cartesian> const points = r->GetVertices();
    // Each of the three bonds is divided into accuracy parts, plus the final point: 10 points at
    // accuracy 3.
    ASSERT_EQ(points.size(), 3 * c.accuracy + 1);
    ExpectNear(points.front(), ZigZag(4).front());
    ExpectNear(points.back(), ZigZag(4).back());
    ExpectNear(r->get_origin(), points.front());
    EXPECT_EQ(Member(r, RibbonPeek::kStyle), c.steps);
    EXPECT_EQ(Member(r, RibbonPeek::kTaper), int(c.accuracy));
    for (auto size : {RibbonPeek::kMinWidth, RibbonPeek::kMaxWidth, RibbonPeek::kThickness})
      EXPECT_NEAR(Member(r, size), 0.25, 1e-7);
    EXPECT_EQ(r->GetAlpha(), 1.0);
    std::vector<Cartesian> const& colours = Member(r, RibbonPeek::kColours);
    // Each of the four atoms fills accuracy entries and the last atom fills one more such run. At
    // accuracy 3, entries 0 to 2 have the first atom's colour and 9 to 14 the last one's; serial 4
    // is at position 3.
    ASSERT_EQ(colours.size(), 5 * c.accuracy);
    for (size_t k = 0; k < colours.size(); ++k)
      EXPECT_NEAR(colours[k].x, Red(3 + int(std::min<size_t>(k / c.accuracy, 3))), 1e-12) << k;
    EXPECT_NEAR(r->GetColour()[0], Red(3), 1e-12);

    // The zig-zag's bends alternate; the normals are turned to one side and the binormals
    // complete a unit frame along the curve.
    std::vector<Cartesian> const& normals = Member(r, RibbonPeek::kGuideA);
    std::vector<Cartesian> const& binormals = Member(r, RibbonPeek::kGuideB);
    ASSERT_EQ(normals.size(), points.size());
    ASSERT_EQ(binormals.size(), points.size());
    for (size_t k = 0; k < points.size(); ++k) {
      EXPECT_NEAR(normals[k].z / normals[k].length(), normals[0].z > 0 ? 1.0 : -1.0, 1e-9) << k;
      EXPECT_NEAR(binormals[k].length(), 1.0, 1e-9);
      EXPECT_NEAR(Cartesian::DotProduct(binormals[k], normals[k]), 0.0, 1e-9);
    }
    // The tangent runs backwards, from the second point to the first; the other direction would
    // flip the sign of the expected binormal.
    Cartesian t = points[0] - points[1];
    t.normalize(1.0);
    Cartesian n = normals[0];
    n.normalize(1.0);
    ExpectNear(binormals[0], Cartesian::CrossProduct(t, n));
    // The last point has no following point to give a tangent, so it is expected to share its
    // neighbour's binormal.
    ExpectNear(binormals.back(), binormals[binormals.size() - 2]);
  }
}

TEST_F(LipidDrawTest, TailsBendOneBondTowardsTheNearestHead) {
  // Symmetric about x = 1.89, so a head at that x is equally far from both ends.
  std::vector<Cartesian> const arch = {P(0, 0, 0), P(1.26, 0.88, 0), P(2.52, 0.88, 0),
                                      P(3.78, 0, 0)};
  const struct {
    const char* name;
    std::vector<Cartesian> tail;
    std::vector<std::vector<Cartesian>> heads;
    bool beforeFirst;
    Cartesian towards;
  } cases[] = {
      // Beyond the last point, with a farther head listed first.
      {"after last", ZigZag(4), {{P(-20, 0, 0)}, {P(10, 0.88, 0)}}, false, P(10, 0.88, 0)},
      {"after last, the only head", ZigZag(4), {{P(10, 0.88, 0)}}, false, P(10, 0.88, 0)},
      {"before first", ZigZag(4), {{P(-3, 0, 0)}}, true, P(-3, 0, 0)},
      // Equally far from both ends: the first end keeps it.
      {"tie", arch, {{P(1.89, 6, 0)}}, true, P(1.89, 6, 0)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Cartesian> const& tail = c.tail;
    // The added stretch is as long as the bond at the end being extended.
    double const bond = c.beforeFirst ? (tail[1] - tail[0]).length() : (tail[3] - tail[2]).length();
    MMUTLipid l = Record();
    l.heads = c.heads;
    for (size_t h = 0; h < c.heads.size(); ++h) l.head_serials.push_back({12});
    l.tails = {tail};
    l.tail_serials = {{1, 2, 3, 4}};
    unsigned const a = 2;
    // Quality a - 1 gives a subdivisions per bond. Heads come before tails among the children, so
    // the ribbon is the last one.
    std::vector<Primitive*> const prims = Draw({l}, int(a) - 1);
    ASSERT_EQ(prims.size(), c.heads.size() + 1);
    auto* r = dynamic_cast<Ribbon*>(prims.back());
    ASSERT_NE(r, nullptr);
    std::vector<Cartesian> const points = r->GetVertices();
    // The extra point makes four spans instead of three, so 9 points at a = 2.
    ASSERT_EQ(points.size(), 4 * a + 1);
    Cartesian const end = c.beforeFirst ? tail.front() : tail.back();
    Cartesian u = c.towards - end;
    u.normalize(1.0);
    // For the "before first" case the head lies straight along -x from the origin, so the curve
    // starts at about (-1.537, 0, 0).
    ExpectNear(c.beforeFirst ? points.front() : points.back(), end + bond * u);
    ExpectNear(c.beforeFirst ? points.back() : points.front(),
               c.beforeFirst ? tail.back() : tail.front());
    std::vector<Cartesian> const& colours = Member(r, RibbonPeek::kColours);
    ASSERT_EQ(colours.size(), 6 * a);
    // The extra point borrows the colour of the atom it extends from, which doubles that end's
    // entry; the last entry is repeated as well.
    std::vector<int> expected = c.beforeFirst ? std::vector<int>{0, 0, 1, 2, 3, 3}
                                              : std::vector<int>{0, 1, 2, 3, 3, 3};
    for (size_t k = 0; k < colours.size(); ++k)
      EXPECT_NEAR(colours[k].x, Red(expected[k / a]), 1e-12) << k;
  }
}

TEST_F(LipidDrawTest, ColoursFollowTheFirstPlaceOfEachSerial) {
  // Model 2 repeats the serials 10 ... 21; colours come from model 1's places, and a serial
  // missing from the selection takes place 0.
  Load(10, true);
  // Made after Load, since the handle from SetUp belonged to the molecule just replaced.
  MMUTLipid l = Record();
  l.tails = {ZigZag(5)};
  l.tail_serials = {{14, 12, 99, 10, 21}};
  std::vector<Primitive*> const prims = Draw({l}, 0);
  ASSERT_EQ(prims.size(), 1u);
  auto* r = dynamic_cast<Ribbon*>(prims[0]);
  ASSERT_NE(r, nullptr);
  std::vector<Cartesian> const& colours = Member(r, RibbonPeek::kColours);
  // Serial 14 is at place 14 - 10 = 4 and 21 at 11, while 99 is missing and takes 0. Matching
  // model 2 instead would give places from 12 upwards. The final 11 is the repeated last entry.
  int const places[] = {4, 2, 0, 0, 11, 11};
  ASSERT_EQ(colours.size(), 6u);
  for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(colours[k].x, Red(places[k]), 1e-12) << k;
  // The base colour is the first tail atom's, whatever the selection's first serial.
  EXPECT_NEAR(r->GetColour()[0], Red(4), 1e-12);
}

TEST_F(LipidDrawTest, RecordsWithoutAtomsArePassedOver) {
  MMUTLipid none = Record();
  // A new selection has no atoms in it, so this record is skipped even though it lists a head.
  none.selection_handle = mol_->NewSelection();
  none.heads = {{P(0, 0, 0)}};
  none.head_serials = {{1}};
  MMUTLipid drawn = Record();
  drawn.heads = {{P(5, 5, 5)}};
  drawn.head_serials = {{3}};
  // The empty record stands in the middle to show that it is passed over without ending the loop.
  std::vector<Primitive*> prims = Draw({drawn, none, drawn});
  ASSERT_EQ(prims.size(), 2u);
  for (Primitive* p : prims) ExpectNear(p->GetVertices().at(0), P(5, 5, 5));
  EXPECT_TRUE(StartsWith(out_, "Time for lipid draw "));
  prims = Draw({none});
  EXPECT_TRUE(prims.empty());
  EXPECT_TRUE(StartsWith(out_, "Time for lipid draw "));
}

TEST_F(LipidDrawTest, TimeIsProcessorSeconds) {
  MMUTLipid l = Record();
  // Enough tails to make the drawing take measurable processor time, as the check on outside
  // requires.
  for (int t = 0; t < 200; ++t) {
    l.tails.push_back(ZigZag(12, t));
    l.tail_serials.push_back({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  }
  // This interval encloses the whole call, so it is an upper limit for the processor time printed
  // from inside. Elapsed time could exceed it if the process had to wait.
  std::clock_t const before = std::clock();
  Draw({l}, 3);
  double const outside = double(std::clock() - before) / CLOCKS_PER_SEC;
  ASSERT_TRUE(StartsWith(out_, "Time for lipid draw "));
  ASSERT_EQ(out_.back(), '\n');
  char* end = nullptr;
  // The prefix "Time for lipid draw " is 20 characters long; the number must follow it directly,
  // with just the newline after.
  double const printed = std::strtod(out_.c_str() + 20, &end);
  EXPECT_EQ(std::string(end), "\n");
  EXPECT_GT(outside, 0.0);
  EXPECT_GE(printed, 0.0);
  EXPECT_LE(printed, outside + 1e-6);
}

}  // namespace
