// The scene walk: a display object's primitives, surfaces and maps turned into render lists or
// written at once, with symmetry copies, their colours and the unit cell.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "export/ribbridge/renderinfo.h"
#include "export/ribbridge/ribshapes.h"
#include "maps/QelXMap.h"
#include "primitives/circles.h"
#include "primitives/collections.h"
#include "primitives/cylinders.h"
#include "primitives/lines.h"
#include "primitives/polygons.h"
#include "primitives/sphere.h"
#include "primitives/text.h"
#include "support/huemath/rgbreps.h"
#include "surface/CXXSurface.h"
#include "surface/surface.h"
#include "tests/export/ribbridge_scenes.h"
#include "tests/export/ribbridge_support.h"
#include "tests/harness/capture.h"
#include "xtalfiles/cmaplib.h"
#include "xtalfiles/library_err.h"
#include "tests/xtalfiles/cmap_p1.h"

namespace {

using ribtest::P;
using ribtest::Read;
using ribtest::Rib;

// The job with its lists and records open to the tests.
class Job : public RenderInfo {
 public:
  using RenderInfo::RenderInfo;
  using RenderInfo::backFaceFlags;
  using RenderInfo::lineScale;
  using RenderInfo::oneSidedFlags;
  using RenderInfo::origins;
  using RenderInfo::renderLists;
  using RenderInfo::rotations;

  std::vector<RenderPrimitive*> const& List(std::size_t i = 0) const { return renderLists.at(i); }
};

template <typename T>
bool Is(RenderPrimitive const* r) {
  return r != nullptr && typeid(*r) == typeid(T);
}

void ExpectNear(Cartesian const& got, Cartesian const& want, char const* what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
  EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

void ExpectColour(RenderPrimitive const* r, double red, double green, double blue) {
  double const* c = r->GetColourR();
  EXPECT_DOUBLE_EQ(c[0], red);
  EXPECT_DOUBLE_EQ(c[1], green);
  EXPECT_DOUBLE_EQ(c[2], blue);
}

matrix Matrix(std::vector<double> m) { return matrix(4, 4, m.data()); }

// Half turns about x and about z, each with a shift: their own inverses, so the normals' turn
// does not depend on the direction the quaternion is read in.
matrix const kHalfTurnX = Matrix({1, 0, 0, 10, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1});
matrix const kHalfTurnZ = Matrix({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1});

// A colour table from "name,r,g,b,a" lines.
void Colours(std::vector<std::string> const& lines) {
  qeltest::TempDir dir;
  std::string text;
  for (std::string const& l : lines) text += l + "\n";
  qeltest::WriteFile(dir.file("colours"), text);
  ASSERT_TRUE(RGBReps::SetFile(dir.file("colours").c_str()));
}

std::vector<std::string> const kTableWithCopyColours = {
    "default,1,1,1,1", "red,1,0,0,1", "orange,1,0.5,0,1", "purple,0.5,0,0.5,1"};

// A collection of spheres at (1, 2, 3) with a normal of length 2√2, coloured (0.1, 0.2, 0.3),
// the first one letting a symmetry colour replace its own.
struct Spheres {
  explicit Spheres(int n = 1) {
    double const colour[3] = {0.1, 0.2, 0.3};
    for (int i = 0; i < n; ++i) {
      auto* s = new SphereElement(P(1, 2, 3), colour, P(1, 2, 3), 0.5, 1.0, 0, 1);
      s->SetNormals({P(0, 2, 2)});
      s->SetColourOverride(i == 0 ? 1 : 0);
      collection.add_primitive(s);
    }
    obj.add_primitive(&collection);
  }
  PolyCollection collection;
  Displayobject obj;
};

TEST(RibWalk, SymmetryCopiesFollowTheOriginalMovedAndTurned) {
  Spheres scene;
  scene.obj.SetSymmetryMatrices({kHalfTurnX, kHalfTurnZ});
  scene.obj.SetDrawSymmetry(1);
  Job job(scene.obj, 1.0);
  ASSERT_EQ(job.renderLists.size(), 1u);
  std::vector<RenderPrimitive*> const& list = job.List();
  ASSERT_EQ(list.size(), 3u);
  for (RenderPrimitive const* r : list) EXPECT_TRUE(Is<RenderSphereElement>(r));
  double const h = std::sqrt(0.5);
  ExpectNear(list[0]->GetVerticesR()[0], P(1, 2, 3), "original");
  ExpectNear(list[0]->GetNormalsR()[0], P(0, 2, 2), "original normal, as it was");
  ExpectNear(list[1]->GetVerticesR()[0], P(11, -2, -3), "copy 0");
  ExpectNear(list[1]->GetNormalsR()[0], P(0, -h, -h), "copy 0 normal");
  ExpectNear(list[2]->GetVerticesR()[0], P(-1, -2, 8), "copy 1");
  ExpectNear(list[2]->GetNormalsR()[0], P(0, -h, h), "copy 1 normal");
  // Without the switch the matrices make nothing.
  scene.obj.SetDrawSymmetry(0);
  job.CreateRenderMemoryStructures(scene.obj, 1.0, false, false);
  EXPECT_EQ(job.List().size(), 1u);
}

// A third turn about (1, 1, 1), x to y to z, with a shift: not its own inverse, so a normal
// turned the other way round from its vertex shows.
TEST(RibWalk, CopiesTurnNormalsAsTheirVertices) {
  Spheres scene;
  scene.obj.SetSymmetryMatrices({Matrix({0, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1})});
  scene.obj.SetDrawSymmetry(1);
  Job job(scene.obj, 1.0);
  std::vector<RenderPrimitive*> const& list = job.List();
  ASSERT_EQ(list.size(), 2u);
  double const h = std::sqrt(0.5);
  ExpectNear(list[1]->GetVerticesR()[0], P(4, 1, 2), "copy");
  // (0, 2, 2) turned with the sphere, to length 1.
  ExpectNear(list[1]->GetNormalsR()[0], P(h, 0, h), "copy normal");
}

TEST(RibWalk, CopiesTakeTheTableColoursOtherThanTheSevenReserved) {
  struct Case {
    char const* what;
    std::vector<std::string> table;
    int coloured;
    // (r, g, b) of the copies of the flagged sphere.
    std::vector<std::vector<double>> copies;
  } const cases[] = {
      {"default, red, orange, purple", kTableWithCopyColours, 1,
       {{1, 0.5, 0}, {0.5, 0, 0.5}, {1, 0.5, 0}}},
      {"the reserved names only",
       {"default,1,1,1,1", "green,0,1,0,1", "red,1,0,0,1", "blue,0,0,1,1", "white,1,1,1,1",
        "black,0,0,0,1", "yellow,1,1,0,1"},
       1,
       {{0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}}},
      {"colouring off", kTableWithCopyColours, 0,
       {{0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Colours(c.table);
    Spheres scene(2);
    scene.obj.SetSymmetryMatrices({kHalfTurnX, kHalfTurnZ, kHalfTurnX});
    scene.obj.SetDrawSymmetry(1);
    scene.obj.SetDrawSymmetryColoured(c.coloured);
    Job job(scene.obj, 1.0);
    std::vector<RenderPrimitive*> const& list = job.List();
    // Each sphere, then its three copies.
    ASSERT_EQ(list.size(), 8u);
    ExpectColour(list[0], 0.1, 0.2, 0.3);
    for (int s = 0; s < 3; ++s) {
      std::vector<double> const& want = c.copies[static_cast<std::size_t>(s)];
      ExpectColour(list[static_cast<std::size_t>(1 + s)], want[0], want[1], want[2]);
      // The second sphere's colour may not be replaced.
      ExpectColour(list[static_cast<std::size_t>(5 + s)], 0.1, 0.2, 0.3);
    }
  }
}

// A plain drawable of the tests: draws nothing.
class TestDrawable : public Primitive {
 public:
  void draw(double const*, int) override {}
  void set_draw_colour(float const*) override {}
};

// A drawable that is not a collection and hands out its pieces in the frame it is asked for:
// one circle at M (v + O), M and O the matrix and origin of the request.
class FramedDrawable : public TestDrawable {
 public:
  explicit FramedDrawable(Cartesian const& v) { vertices = {v}; }
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override {
    asked.push_back({objrotmatrix, objorigin});
    double const colour[3] = {0.5, 0.5, 1};
    Cartesian const at = objrotmatrix * (vertices[0] + objorigin);
    return {new Circle(at, colour, P(0, 0, 0), 0.25, 1.0, 0)};
  }
  mutable std::vector<std::pair<matrix, Cartesian>> asked;
};

bool SameMatrix(matrix const& a, matrix const& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(a(i, j) - b(i, j)) > 1e-12) return false;
  return true;
}

TEST(RibWalk, WritingModeWritesWhatStoringModeStores) {
  FramedDrawable a(P(1, 0, 0)), b(P(0, 1, 0));
  Displayobject first, second;
  first.add_primitive(&a);
  first.quat = Quat(1, 0, 0, 1, 90);
  first.origin = P(1, 2, 3);
  second.add_primitive(&b);
  second.quat = Quat(0, 0, 1, 1, 30);
  second.origin = P(-4, 0, 2);

  Job stored(first, 2.0);
  stored.AddRenderMemoryStructures(second, 2.0, false, true);
  std::string const storedText =
      Rib([&](std::ofstream& rib) { stored.WriteRIBFileObjects(rib); });
  ASSERT_EQ(a.asked.size(), 1u);
  ASSERT_EQ(b.asked.size(), 1u);
  EXPECT_TRUE(SameMatrix(a.asked[0].first, first.quat.getInvMatrix()));
  EXPECT_TRUE(SameMatrix(b.asked[0].first, second.quat.getInvMatrix()));
  ExpectNear(b.asked[0].second, P(-4, 0, 2), "second origin");
  ASSERT_EQ(stored.renderLists.size(), 2u);
  EXPECT_TRUE(SameMatrix(stored.rotations[1], second.quat.getInvMatrix()));
  ExpectNear(stored.origins[1], P(-4, 0, 2), "stored origin");
  EXPECT_EQ(stored.backFaceFlags, (std::vector<bool>{false, true}));

  // A job made from another object writes these two straight into the stream.
  Displayobject other;
  other.quat = Quat(0, 1, 0, 1, 45);
  other.origin = P(7, 7, 7);
  Job writing(other, 1.0);
  std::string const writtenText = Rib([&](std::ofstream& rib) {
    writing.CreateAndWriteRIBFileObjects(first, 2.0, false, true, rib);
    writing.CreateAndWriteRIBFileObjects(second, 2.0, false, true, rib);
  });
  EXPECT_EQ(writtenText, storedText);
  EXPECT_EQ(writing.renderLists.size(), 1u);  // the other object's, nothing added
  EXPECT_TRUE(writing.List().empty());
  EXPECT_EQ(writing.lineScale, 2.0);
  ribtest::RibFile const rib = Read(writtenText);
  std::vector<ribtest::RibStatement> const moves = rib.Named("Translate");
  ASSERT_EQ(moves.size(), 2u);
  // (1, 0, 0) + (1, 2, 3) turned back by a quarter turn about x, z mirrored.
  Cartesian const want = first.quat.getInvMatrix() * P(2, 2, 3);
  EXPECT_NEAR(moves[0].Numbers()[1], want.y, 1e-5);
  EXPECT_NEAR(moves[0].Numbers()[2], -want.z, 1e-5);
}

TEST(RibWalk, OneSidedObjectsAreWrittenInsideTheirBlock) {
  FramedDrawable a(P(1, 0, 0));
  Displayobject obj;
  obj.add_primitive(&a);
  Displayobject empty;
  Job job(empty, 1.0);
  std::string const text =
      Rib([&](std::ofstream& rib) { job.CreateAndWriteRIBFileObjects(obj, 1.0, true, true, rib); });
  ASSERT_EQ(text.rfind("AttributeBegin\nSides 1\n\t\tAttributeBegin\n", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 14), "\nAttributeEnd\n");
  Read(text);

  // Storing mode keeps the flags; back faces only without the one-sided block.
  job.AddRenderMemoryStructures(obj, 1.0, true, true);
  EXPECT_EQ(job.oneSidedFlags, (std::vector<bool>{false, true}));
  EXPECT_EQ(job.backFaceFlags, (std::vector<bool>{false, false}));
}

// A render primitive that notes what it is written with.
struct WriteLog {
  matrix objectMatrix;
  Cartesian origin;
  double lineScale = 0;
  bool oneSided = false, backFace = false;
};

class LoggedRender : public RenderPrimitive {
 public:
  explicit LoggedRender(std::vector<WriteLog>& log) : log_(log) {}
  void WriteRIB(std::ostream&, Volume const&, matrix const& m, Cartesian const& o, double scale,
                bool oneSided, bool backFace) override {
    log_.push_back({m, o, scale, oneSided, backFace});
  }
  void RIRender(Volume const&, matrix const&, Cartesian const&, double) override {}
  void SetVerticesR(std::vector<Cartesian> const&) override {}
  std::vector<Cartesian> GetVerticesR() const override { return {}; }
  void SetNormalsR(std::vector<Cartesian> const&) override {}
  std::vector<Cartesian> GetNormalsR() const override { return {}; }
  void SetColourOverrideR(int) override {}
  int GetColourOverrideR() const override { return 0; }
  void SetColourR(double const*) override {}
  double const* GetColourR() const override { return colour_; }

 private:
  std::vector<WriteLog>& log_;
  double colour_[3] = {0, 0, 0};
};

// Each list is written with its own records: rotation, origin and flags of entry i.
TEST(RibWalk, ListsAreWrittenWithTheirOwnRecords) {
  Displayobject first, second;
  first.quat = Quat(1, 0, 0, 1, 90);
  first.origin = P(1, 2, 3);
  second.quat = Quat(0, 0, 1, 1, 30);
  second.origin = P(-4, 0, 2);
  std::vector<WriteLog> log;
  Job job(first, 2.0);
  job.AddRenderMemoryStructures(second, 3.0, true, true);
  job.AddRenderMemoryStructures(first, 3.0, false, true);
  for (std::size_t i = 0; i < 3; ++i) job.renderLists[i].push_back(new LoggedRender(log));
  std::string const text = Rib([&](std::ofstream& rib) { job.WriteRIBFileObjects(rib); });
  EXPECT_EQ(text, "AttributeBegin\nSides 1\nAttributeEnd\n");
  ASSERT_EQ(log.size(), 3u);
  Displayobject const* objects[3] = {&first, &second, &first};
  bool const sided[3] = {false, true, false}, back[3] = {false, false, true};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameMatrix(log[i].objectMatrix, objects[i]->quat.getInvMatrix()));
    ExpectNear(log[i].origin, objects[i]->origin, "origin");
    EXPECT_EQ(log[i].lineScale, 3.0);  // the last one given
    EXPECT_EQ(log[i].oneSided, sided[i]);
    EXPECT_EQ(log[i].backFace, back[i]);
  }
}

// Written at once, the writers get the call's flags, and the text is the stored one's.
TEST(RibWalk, WritingModeHandsTheCallsFlagsToTheWriters) {
  struct Case {
    bool oneSided, backFace, dark;  // dark: the triangle's back face is written
  } const cases[] = {{false, false, false}, {false, true, true}, {true, true, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.oneSided) + std::to_string(c.backFace));
    PolyCollection solids;
    double const white[3] = {1, 1, 1};
    auto* t = new TriangleElement({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, white, P(0, 0, 0), 1.0, 0);
    t->SetNormals({P(0, 0, 1), P(0, 0, 1), P(0, 0, 1)});
    solids.add_primitive(t);
    Displayobject obj;
    obj.add_primitive(&solids);
    Job stored(obj, 1.0);
    stored.CreateRenderMemoryStructures(obj, 1.0, c.oneSided, c.backFace);
    std::string const storedText = Rib([&](std::ofstream& rib) { stored.WriteRIBFileObjects(rib); });
    Displayobject empty;
    Job writing(empty, 1.0);
    std::string const text = Rib([&](std::ofstream& rib) {
      writing.CreateAndWriteRIBFileObjects(obj, 1.0, c.oneSided, c.backFace, rib);
    });
    EXPECT_EQ(text, storedText);
    EXPECT_EQ(text.find("Color 0.2 0.2 0.2") != std::string::npos, c.dark) << text;
    Read(text);
  }
}

// A drawable of 15000 pieces that hands all of them out whatever range it is asked for.
class RangeIgnoringDrawable : public TestDrawable {
 public:
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override {
    asked.push_back({first, last});
    double const colour[3] = {1, 1, 1};
    std::vector<Primitive*> pieces;
    for (int i = 0; i < 15000; ++i)
      pieces.push_back(new PointElement(P(i, 0, 0), colour, P(i, 0, 0), 1.0, 1.0));
    return pieces;
  }
  int GetNumberOfSimplePrimitives() const override { return 15000; }
  mutable std::vector<std::pair<int, int>> asked;
};

TEST(RibWalk, DrawableIgnoringTheRangeIsConvertedOnce) {
  RangeIgnoringDrawable d;
  Displayobject obj;
  obj.add_primitive(&d);
  Job job(obj, 1.0);
  EXPECT_EQ(d.asked, (std::vector<std::pair<int, int>>{{0, 10000}}));
  ASSERT_EQ(job.List().size(), 15000u);
  EXPECT_TRUE(Is<RenderPointElement>(job.List().back()));
  EXPECT_EQ(job.List().back()->GetVerticesR()[0].x, 14999);
}

// A drawable of 25000 pieces that hands out one piece per request, the first of the range.
class OnePieceDrawable : public TestDrawable {
 public:
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override {
    asked.push_back({first, last});
    double const colour[3] = {1, 1, 1};
    return {new PointElement(P(first, 0, 0), colour, P(first, 0, 0), 1.0, 1.0)};
  }
  int GetNumberOfSimplePrimitives() const override { return 25000; }
  mutable std::vector<std::pair<int, int>> asked;
};

TEST(RibWalk, DrawableGivingFewerPiecesIsAskedAtMostThreeTimesForItsCount) {
  OnePieceDrawable d;
  Displayobject obj;
  obj.add_primitive(&d);
  Job job(obj, 1.0);
  EXPECT_EQ(d.asked, (std::vector<std::pair<int, int>>{{0, 10000}, {1, 10001}, {2, 10002}}));
  ASSERT_EQ(job.List().size(), 3u);
  EXPECT_EQ(job.List()[2]->GetVerticesR()[0].x, 2);
}

// A surface of n triangles in the solid style that logs the ranges it is asked for.
class LoggedSurface : public ribtest::SolidSurface {
 public:
  explicit LoggedSurface(int n) : SolidSurface(n) {}
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override {
    asked.push_back({first, last});
    return surface::GetSimplePrimitives(clip_vol, objrotmatrix, objorigin, first, last);
  }
  mutable std::vector<std::pair<int, int>> asked;
};

TEST(RibWalk, LargeSurfaceIsAskedInChunksAndConvertedWhole) {
  struct Case {
    char const* what;
    int style;
    std::size_t pieces;  // per triangle
    std::type_info const& type;
    char const* statement;  // one per piece
  } const cases[] = {
      {"solid", 0, 1, typeid(RenderTriangleElement), "Polygon"},
      {"mesh", 2, 6, typeid(RenderLineElement), "Cylinder"},
  };
  std::vector<std::pair<int, int>> const chunks = {{0, 10000}, {10000, 20000}, {20000, 30000}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    LoggedSurface s(25000);
    s.style = c.style;
    Displayobject obj;
    add_surface(&s, obj);
    {
      Job job(obj, 1.0);
      EXPECT_EQ(s.asked, chunks);
      std::vector<RenderPrimitive*> const& list = job.List();
      ASSERT_EQ(list.size(), 25000u * c.pieces);
      EXPECT_TRUE(typeid(*list.front()) == c.type);
      EXPECT_TRUE(typeid(*list.back()) == c.type);
      // Every triangle is there once: the last triangle's pieces end the list.
      double maxX = 0;
      for (std::size_t k = list.size() - c.pieces; k < list.size(); ++k)
        for (Cartesian const& v : list[k]->GetVerticesR()) maxX = std::max(maxX, v.x);
      EXPECT_EQ(maxX, 25000);
    }
    // In writing mode the chunks are the same and nothing is kept.
    s.asked.clear();
    Displayobject empty;
    Job writing(empty, 1.0);
    std::string const text = Rib(
        [&](std::ofstream& rib) { writing.CreateAndWriteRIBFileObjects(obj, 1.0, false, false, rib); });
    EXPECT_EQ(s.asked, chunks);
    EXPECT_TRUE(writing.List().empty());
    // Checked as closely as Read checks, without holding millions of statements.
    ribtest::RibTally const rib = ribtest::TallyRib(text);
    EXPECT_TRUE(rib.ok()) << rib.error;
    EXPECT_EQ(rib.Count(c.statement), 25000u * c.pieces);
  }
}

TEST(RibWalk, DotStyleSurfaceBecomesOneDotCollection) {
  LoggedSurface dotted(2), solid(3);
  dotted.style = 1;
  dotted.SetAlpha(0.75);
  Displayobject obj;
  add_surface(&dotted, obj);
  add_surface(&solid, obj);  // after a dotted first surface the others are left out
  Job job(obj, 1.5);
  ASSERT_EQ(job.List().size(), 1u);
  EXPECT_TRUE(Is<RenderDotCollection>(job.List()[0]));
  EXPECT_TRUE(solid.asked.empty());
  EXPECT_TRUE(dotted.asked.empty());
  std::string const text = Rib([&](std::ofstream& rib) { job.WriteRIBFileObjects(rib); });
  ribtest::RibFile const rib = Read(text);
  ASSERT_EQ(rib.Count("Points"), 1u);
  // Dot size 2 x line scale 1.5, times the writer's 0.03; the six corners and the edge dots.
  EXPECT_NE(text.find("\"constantwidth\" 0.09"), std::string::npos) << text;
  EXPECT_NE(text.find("Opacity 0.75 0.75 0.75"), std::string::npos) << text;
  // The raw corners at the surface's spacing, each triangle in its corners' colours.
  std::vector<Primitive*> const corners =
      static_cast<RenderDotCollection const*>(job.List()[0])->GetPrimitives();
  ASSERT_EQ(corners.size(), 6u);
  EXPECT_EQ(text, ribtest::Text([&](std::ostream& os) {
              WriteRIBDots(os, corners, 0.75, 0.2, 2.0 * 1.5, true, 1.5);
            }));

  // Written at once, the collection and its dots go straight away (clean under LSan).
  Displayobject empty;
  Job writing(empty, 1.0);
  std::string const direct = Rib(
      [&](std::ofstream& rib) { writing.CreateAndWriteRIBFileObjects(obj, 1.5, false, false, rib); });
  EXPECT_EQ(direct, text);

  // No triangles, no dots: nothing at all.
  LoggedSurface bare(0);
  bare.style = 1;
  Displayobject none;
  add_surface(&bare, none);
  Job nothing(none, 1.0);
  EXPECT_TRUE(nothing.List().empty());
}

TEST(RibWalk, SurfacesFollowTheObjectsPrimitives) {
  Spheres scene;
  LoggedSurface a(1), b(2);
  add_surface(&a, scene.obj);
  add_surface(&b, scene.obj);
  {
    Job job(scene.obj, 1.0);
    std::vector<RenderPrimitive*> const& list = job.List();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_TRUE(Is<RenderSphereElement>(list[0]));
    for (std::size_t k = 1; k < 4; ++k) EXPECT_TRUE(Is<RenderTriangleElement>(list[k])) << k;
    EXPECT_EQ(list[3]->GetVerticesR()[1].x, 2);  // b's second triangle last
  }
  // A first surface primitive that is no surface is not dot-style: the dotted one after it is
  // taken as its pieces.
  FramedDrawable framed(P(0, 0, 0));
  LoggedSurface dotted(1);
  dotted.style = 1;
  Displayobject obj;
  obj.add_surf_primitive(&framed);
  add_surface(&dotted, obj);
  Job job(obj, 1.0);
  ASSERT_GE(job.List().size(), 2u);
  EXPECT_TRUE(Is<RenderCircleElement>(job.List()[0]));
  for (RenderPrimitive const* r : job.List()) EXPECT_FALSE(Is<RenderDotCollection>(r));
  EXPECT_EQ(dotted.asked.size(), 1u);
}

TEST(RibWalk, SurfaceDotsHoldTheRawCorners) {
  LoggedSurface s(2);
  s.dotSpacing = 0.3;
  s.dotSize = 4;
  s.SetAlpha(0.5);
  std::unique_ptr<RenderDotCollection> dots(RenderSurfaceDots(&s, 0.5));
  ASSERT_NE(dots, nullptr);
  ASSERT_EQ(dots->GetPrimitives().size(), 6u);
  EXPECT_EQ(dots->GetAlpha(), 0.5);
  ExpectNear(dots->GetPrimitives()[4]->GetVertices()[0], P(2, 0, 0.5), "second triangle's corner");
  for (Primitive* p : dots->GetPrimitives()) delete p;

  LoggedSurface none(0);
  EXPECT_EQ(RenderSurfaceDots(&none, 1.0), nullptr);
}

TEST(RibWalk, UnitCellComesLastWithoutCopies) {
  struct Case {
    char const* what;
    std::vector<Cartesian> cell;
    int draw;
    bool added;
  } const cases[] = {
      {"three vectors", {P(2, 0, 0), P(0, 3, 0), P(0, 0, 4)}, 1, true},
      {"two vectors", {P(2, 0, 0), P(0, 3, 0)}, 1, false},
      {"switch off", {P(2, 0, 0), P(0, 3, 0), P(0, 0, 4)}, 0, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Spheres scene;
    scene.obj.SetSymmetryMatrices({kHalfTurnX});
    scene.obj.SetDrawSymmetry(1);
    scene.obj.SetUnitCell(c.cell);
    scene.obj.SetDrawUnitCell(c.draw);
    scene.obj.origin = P(100, 100, 100);  // the cell starts at the coordinate origin all the same
    Job job(scene.obj, 1.0);
    std::vector<RenderPrimitive*> const& list = job.List();
    if (!c.added) {
      EXPECT_EQ(list.size(), 2u);
      continue;
    }
    ASSERT_EQ(list.size(), 22u);
    EXPECT_TRUE(Is<RenderSphereElement>(list[0]));
    EXPECT_TRUE(Is<RenderSphereElement>(list[1]));
    std::string const kinds = "LPPLPLPPPPPLLLLLLLLL";
    std::size_t lines = 0, points = 0;
    for (std::size_t k = 0; k < 20; ++k) {
      RenderPrimitive const* r = list[2 + k];
      if (kinds[k] == 'L') {
        EXPECT_TRUE(Is<RenderLineElement>(r)) << k;
        ++lines;
      } else {
        EXPECT_TRUE(Is<RenderPointElement>(r)) << k;
        ++points;
      }
      ExpectColour(r, 0.5, 0.5, 0.5);
      EXPECT_EQ(dynamic_cast<Primitive const*>(r)->GetSize(), 2.0);
    }
    EXPECT_EQ(lines, 12u);
    EXPECT_EQ(points, 8u);
    std::vector<Cartesian> const first = list[2]->GetVerticesR();
    ASSERT_EQ(first.size(), 2u);
    ExpectNear(first[0], P(0, 0, 0), "first edge from");
    ExpectNear(first[1], P(2, 0, 0), "first edge to");
    ExpectNear(list[12]->GetVerticesR()[0], P(2, 3, 4), "far corner");
    std::vector<Cartesian> const last = list[21]->GetVerticesR();
    ExpectNear(last[0], P(2, 3, 4), "last edge from");
    ExpectNear(last[1], P(0, 3, 4), "last edge to");
    ExpectNear(dynamic_cast<Primitive const*>(list[21])->get_origin(), P(2, 3, 4),
               "an edge's origin is its first end");
    // Every member, in order: its vertices, and its first one as its origin.
    Cartesian const o = P(0, 0, 0), a = P(2, 0, 0), b = P(0, 3, 0), cc = P(0, 0, 4);
    Cartesian const ab = P(2, 3, 0), ac = P(2, 0, 4), bc = P(0, 3, 4), abc = P(2, 3, 4);
    std::vector<std::vector<Cartesian>> const members = {
        {o, a},    {o},       {a},       {o, b},    {b},        {o, cc},     {cc},
        {ab},      {ac},      {bc},      {abc},     {ab, a},    {ac, a},     {ab, b},
        {bc, b},   {ac, cc},  {bc, cc},  {abc, ab}, {abc, ac},  {abc, bc}};
    for (std::size_t k = 0; k < 20; ++k) {
      SCOPED_TRACE(k);
      std::vector<Cartesian> const v = list[2 + k]->GetVerticesR();
      ASSERT_EQ(v.size(), members[k].size());
      for (std::size_t i = 0; i < v.size(); ++i) ExpectNear(v[i], members[k][i], "cell vertex");
      ExpectNear(dynamic_cast<Primitive const*>(list[2 + k])->get_origin(), members[k][0],
                 "cell origin");
      EXPECT_EQ(dynamic_cast<Primitive const*>(list[2 + k])->GetAlpha(), 1.0);
    }
  }
}

// Written at once, the cell comes after the one-sided block is closed.
TEST(RibWalk, UnitCellFollowsTheClosedBlockInWritingMode) {
  Spheres scene;
  std::vector<Cartesian> const cell = {P(2, 0, 0), P(0, 3, 0), P(0, 0, 4)};
  Displayobject cellOnly;
  cellOnly.SetUnitCell(cell);
  cellOnly.SetDrawUnitCell(1);
  Displayobject empty;
  Job writing(empty, 1.0);
  auto write = [&](Displayobject const& obj) {
    return Rib(
        [&](std::ofstream& rib) { writing.CreateAndWriteRIBFileObjects(obj, 1.0, true, false, rib); });
  };
  std::string const block = write(scene.obj);
  std::string const emptyBlock = "AttributeBegin\nSides 1\nAttributeEnd\n";
  std::string const cellText = write(cellOnly);
  ASSERT_EQ(cellText.rfind(emptyBlock, 0), 0u) << cellText;
  ASSERT_GT(cellText.size(), emptyBlock.size());

  scene.obj.SetUnitCell(cell);
  scene.obj.SetDrawUnitCell(1);
  std::string const text = write(scene.obj);
  EXPECT_EQ(text, block + cellText.substr(emptyBlock.size()));
  Read(text);
}

TEST(RibWalk, LabelsBillboardsAndUnconvertedKindsGiveNothing) {
  double const white[3] = {1, 1, 1};
  PolyCollection collection;
  auto* label = new Text();
  label->SetVertices({P(0, 0, 0)});
  collection.add_primitive(label);
  collection.add_primitive(new Cone({P(0, 0, 0), P(0, 0, 1)}, white, P(0, 0, 0), 0.5, 1.0, 1, 0));
  Displayobject obj;
  obj.add_primitive(&collection);
  obj.SetSymmetryMatrices({kHalfTurnX});
  obj.SetDrawSymmetry(1);
  Job job(obj, 1.0);
  EXPECT_TRUE(job.List().empty());
}

// A P 1 map file of the whole cell, values by grid point.
void WriteMap(std::string const& path, float const cell[6], int const sampling[3],
              std::function<float(int, int, int)> const& value) {
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(xtaltest::SetP1MapHeader(map, cell, sampling), 1);
  std::vector<float> section(static_cast<std::size_t>(sampling[0] * sampling[1]));
  for (int s = 0; s < sampling[2]; s++) {
    for (int r = 0; r < sampling[1]; r++)
      for (int c = 0; c < sampling[0]; c++)
        section[static_cast<std::size_t>(r * sampling[0] + c)] = value(c, r, s);
    ASSERT_EQ(zerv_cmap_write_section(map, section.data()), 1);
  }
  zerv_cmap_close(map);
}

// A 6 A cubic cell holding one bump at its centre.
class MapWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    zerv_liberr_verbosity(0);
    float const cell[6] = {6, 6, 6, 90, 90, 90};
    int const sampling[3] = {12, 12, 12};
    path_ = dir_.file("bump.map");
    WriteMap(path_, cell, sampling, [](int u, int v, int w) {
      double const d2 = (u - 6) * (u - 6) + (v - 6) * (v - 6) + (w - 6) * (w - 6);
      return static_cast<float>(std::exp(-d2 / 8.0));
    });
  }
  void TearDown() override { zerv_liberr_verbosity(1); }

  std::unique_ptr<QelXMap> Make(int lineStyle) {
    auto map = std::make_unique<QelXMap>(XMap(path_.c_str()), 0.6f, 0.6f, 3.0f, 5.0f,
                                         Cartesian(3, 3, 3, 1), QelMap::MARCHINGCUBES, 1.0f,
                                         2.0f, 0.2f, lineStyle);
    map->set_transparent(1);
    map->SetContourLevel(0.5f);
    map->update_map_triangles();
    return map;
  }

  std::string path_;
  qeltest::TempDir dir_;
};

TEST_F(MapWalk, DotStyleMapIsOneDotCollectionAndNothingElse) {
  std::unique_ptr<QelXMap> map = Make(QelMap::DOTS);
  ASSERT_GT(map->GetPrimitives().size(), 2u);
  map->SetDrawUnitCell(1);  // even the cell is left out
  Job job(*map, 1.0);
  ASSERT_EQ(job.List().size(), 1u);
  EXPECT_TRUE(Is<RenderDotCollection>(job.List()[0]));

  Displayobject empty;
  Job writing(empty, 1.0);
  std::string const text = Rib(
      [&](std::ofstream& rib) { writing.CreateAndWriteRIBFileObjects(*map, 1.0, true, false, rib); });
  ribtest::RibFile const rib = Read(text);
  EXPECT_EQ(rib.Count("Points"), 1u);
  EXPECT_EQ(rib.Count("Sides"), 1u);
  EXPECT_EQ(text.substr(text.size() - 13), "AttributeEnd\n");
}

// The dots are the map's own primitives in the first one's colour and alpha, at the map's spacing
// and its dot size times the line scale.
TEST_F(MapWalk, DotStyleMapWritesItsDotsAsTheMapSetsThem) {
  std::unique_ptr<QelXMap> map = Make(QelMap::DOTS);
  ASSERT_GT(map->GetPrimitives().size(), 2u);
  map->GetPrimitives()[0]->SetAlpha(0.4);
  Job job(*map, 1.5);
  std::string const text = Rib([&](std::ofstream& rib) { job.WriteRIBFileObjects(rib); });
  std::string const want = ribtest::Text([&](std::ostream& os) {
    WriteRIBDots(os, map->GetPrimitives(), 0.4, 0.2, 2.0 * 1.5, false, 1.5);
  });
  EXPECT_EQ(text, want);
  EXPECT_NE(text.find("Opacity 0.4 0.4 0.4"), std::string::npos);
}

// Only the map classes themselves are taken as maps: a class of their own is walked as any
// display object, its dots as its primitives.
TEST_F(MapWalk, DerivedMapIsNotTakenForAMap) {
  struct OwnMap : QelXMap {
    using QelXMap::QelXMap;
  };
  OwnMap map(XMap(path_.c_str()), 0.6f, 0.6f, 3.0f, 5.0f, Cartesian(3, 3, 3, 1),
             QelMap::MARCHINGCUBES, 1.0f, 2.0f, 0.2f, QelMap::DOTS);
  map.set_transparent(1);
  map.SetContourLevel(0.5f);
  map.update_map_triangles();
  ASSERT_GT(map.GetPrimitives().size(), 2u);
  Job job(map, 1.0);
  ASSERT_FALSE(job.List().empty());
  for (RenderPrimitive const* r : job.List()) EXPECT_FALSE(Is<RenderDotCollection>(r));
}

TEST_F(MapWalk, OtherLineStylesExportTheMapsPrimitives) {
  std::unique_ptr<QelXMap> map = Make(QelMap::WIREFRAME);
  ASSERT_FALSE(map->GetPrimitives().empty());
  Job job(*map, 1.0);
  ASSERT_FALSE(job.List().empty());
  for (RenderPrimitive const* r : job.List()) EXPECT_FALSE(Is<RenderDotCollection>(r));
}

// The one-sided block is closed even when the map has no dots to write.
TEST_F(MapWalk, DotStyleMapWithoutDotsClosesItsBlock) {
  auto map = std::make_unique<QelXMap>(XMap(path_.c_str()));
  map->SetLineStyle(QelMap::DOTS);
  ASSERT_TRUE(map->GetPrimitives().empty());
  Displayobject empty;
  Job writing(empty, 1.0);
  std::string const text = Rib(
      [&](std::ofstream& rib) { writing.CreateAndWriteRIBFileObjects(*map, 1.0, true, false, rib); });
  EXPECT_EQ(text, "AttributeBegin\nSides 1\nAttributeEnd\n");
  Job storing(*map, 1.0);
  EXPECT_TRUE(storing.List().empty());
}

}  // namespace

namespace {

// A whole scene, stored and then written, or written object by object between the header and
// the tail: the same file, which reads back cleanly.
TEST(RibWalk, WholeSceneReadsBackTheSameEitherWay) {
  double const red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
  Colours(kTableWithCopyColours);
  PolyCollection solids;
  auto* sphere = new SphereElement(P(1, 2, 3), red, P(1, 2, 3), 0.5, 1.0, 0, 1);
  sphere->SetColourOverride(1);
  solids.add_primitive(sphere);
  solids.add_primitive(new CylinderElement({P(0, 0, 0), P(0, 0, 2)}, blue, P(0, 0, 0), 0.2, 1.0, 0, 1));
  solids.add_primitive(new Circle(P(2, 2, 2), blue, P(0, 0, 0), 0.7, 1.0, 0));
  LineCollection lines;
  lines.add_primitive(new LineElement({P(0, 0, 0), P(1, 1, 1)}, red, P(0, 0, 0), 2.0, 1.0));
  Displayobject molecule;
  molecule.add_primitive(&solids);
  molecule.add_primitive(&lines);
  Sphere loose(P(-2, 0, 0), blue, P(-2, 0, 0), 0.8, 0.5, 0, 0);
  molecule.add_primitive(&loose);
  molecule.SetSymmetryMatrices({kHalfTurnX, kHalfTurnZ});
  molecule.SetDrawSymmetry(1);
  molecule.SetDrawSymmetryColoured(1);
  molecule.SetUnitCell({P(5, 0, 0), P(0, 6, 0), P(0, 0, 7)});
  molecule.SetDrawUnitCell(1);
  molecule.quat = Quat(1, 1, 0, 1, 40);
  LoggedSurface skin(4);
  Displayobject surfaceObject;
  add_surface(&skin, surfaceObject);

  auto settle = [](RenderInfo& job) {
    job.SetFog(0.2, 0.2, 0.3, 5, 60);
    job.fogOn = true;
    job.axesOn = true;
    job.AddLight("distant", 1, 1, 1, 0.7, P(1, 1, 1), P(0, 0, 0));
    job.AddLight("ambient", 1, 1, 1, 0.2, P(0, 0, 0), P(0, 0, 0));
    job.viewRotation = Quat(0, 1, 0, 1, 25);
  };
  Job stored(molecule, 1.0);
  stored.AddRenderMemoryStructures(surfaceObject, 1.0, true, false);
  settle(stored);
  std::string const whole = Rib([&](std::ofstream& rib) { stored.WriteRIBFile(rib); });

  Displayobject empty;
  Job writing(empty, 1.0);
  settle(writing);
  std::string const direct = Rib([&](std::ofstream& rib) {
    writing.WriteRIBFileHeader(rib);
    writing.CreateAndWriteRIBFileObjects(molecule, 1.0, false, false, rib);
    writing.CreateAndWriteRIBFileObjects(surfaceObject, 1.0, true, false, rib);
    writing.WriteRIBFileTail(rib);
  });
  EXPECT_EQ(direct, whole);
  ribtest::RibFile const rib = Read(whole);
  EXPECT_EQ(rib.Count("Sides"), 1u);
  std::size_t circles = 0;
  for (ribtest::RibStatement const& d : rib.Named("Disk"))
    circles += d.Numbers() == std::vector<double>{0, 0.7, 360};
  EXPECT_EQ(circles, 3u);  // the circle and its two copies
  // The stand-alone sphere is written as its triangles, with its copies.
  EXPECT_GT(rib.Count("Polygon"), 1u + 3u * 4u);
  std::vector<ribtest::RibStatement> const colours = rib.Named("Color");
  bool orange = false;
  for (ribtest::RibStatement const& c : colours) orange |= c.Numbers() == std::vector<double>{1, 0.5, 0};
  EXPECT_TRUE(orange);
}

}  // namespace
