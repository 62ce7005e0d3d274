// Whole scenes through the export: every element kind, a solid surface, a crystallographic map
// in mesh and dot styles, symmetry copies and a unit cell, written from the render lists and
// straight from the walk; and a small scene against its golden file.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/ribbridge/renderinfo.h"
#include "geometry/plane.h"
#include "maps/QelXMap.h"
#include "primitives/arc.h"
#include "primitives/arrows.h"
#include "primitives/cdisplayobject.h"
#include "primitives/circles.h"
#include "primitives/collections.h"
#include "primitives/cylinders.h"
#include "primitives/helix.h"
#include "primitives/lines.h"
#include "primitives/polygons.h"
#include "primitives/sphere.h"
#include "primitives/spheroid.h"
#include "primitives/torus.h"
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
using ribtest::RibFile;
using ribtest::RibStatement;
using ribtest::SolidSurface;

double const kRed[3] = {1.0, 0.0, 0.0};
double const kGreen[3] = {0.0, 1.0, 0.0};
double const kBlue[3] = {0.0, 0.0, 1.0};
double const kLineScale = 20.0;

// A P 1 map of a 10 x 12 x 14 A cell every 0.5 A holding 2 cos(2 pi x / 10).
void WriteWaveMap(std::string const& path) {
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  ASSERT_NE(map, nullptr);
  float const cell[6] = {10, 12, 14, 90, 90, 90};
  int const sampling[3] = {20, 24, 28};
  ASSERT_EQ(xtaltest::SetP1MapHeader(map, cell, sampling), 1);
  std::vector<float> section(sampling[0] * sampling[1]);
  for (int s = 0; s < sampling[2]; ++s) {
    for (int r = 0; r < sampling[1]; ++r)
      for (int c = 0; c < sampling[0]; ++c)
        section[r * sampling[0] + c] = static_cast<float>(2.0 * std::cos(2.0 * M_PI * c / 20.0));
    ASSERT_EQ(zerv_cmap_write_section(map, section.data()), 1);
  }
  zerv_cmap_close(map);
}

// One display object per element kind (each in the collection a builder would put it in, so it
// reaches the export as itself), a stand-alone sphere broken into triangles, a solid surface, a
// map in mesh and in dot style, an object with coloured symmetry copies and one with a unit cell.
class Scene {
 public:
  Scene() {
    zerv_liberr_verbosity(0);
    std::vector<Cartesian> const ab = {P(0, 0, 0), P(1, 2, -3)};
    std::vector<Cartesian> const square = {P(0, 0, 1), P(1, 0, 1), P(1, 1, 1), P(0, 1, 1)};
    std::vector<Cartesian> const ladder = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0),
                                           P(1, 1, 0), P(0, 2, 0), P(1, 2, 0)};
    Poly(new SphereElement(P(1, 2, 0), kRed, P(0, 0, 0), 0.5, 1.0, 1, 0));
    Poly(new CylinderElement(ab, kGreen, P(0, 0, 0), 0.2, 1.0, 8, 0));
    Poly(new ConeElement(ab, kBlue, P(0, 0, 0), 0.3, 0.5, 8, 0));
    auto* dashed = new DashCylinderElement(ab, kRed, P(0, 0, 0), 0.1, 1.0, 8, 0);
    dashed->SetDashLength(0.4);
    Poly(dashed);
    auto* triangle = new TriangleElement({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, kRed, P(0, 0, 0), 1.0, 0);
    triangle->SetColours({Cartesian(1, 0, 0, 1), Cartesian(0, 1, 0, 1), Cartesian(0, 0, 1, 1)});
    Poly(triangle);
    Poly(new QuadElement(square, kGreen, P(0, 0, 0), 1.0, 0));
    Poly(new PolygonElement(square, kBlue, P(0, 0, 0), 1.0, 0));
    Poly(new TriangleFanElement(square, kRed, P(0, 0, 0), 1.0, 0));
    Poly(new TriangleStripElement(square, kGreen, P(0, 0, 0), 1.0, 0));
    Poly(new QuadStripElement(ladder, kBlue, P(0, 0, 0), 1.0, 0));
    Poly(new SpheroidElement(P(0, 1, 2), kRed, P(0, 0, 0), 1.0, 2.0, 3.0, P(0, 0, 1), P(0, 1, 0),
                             P(-1, 0, 0), 1.0, 1, 1, 1, 0));
    double shape[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1};
    Poly(new SpheroidElement(P(1, 1, 1), kGreen, P(0, 0, 0), matrix(4, 4, shape), 1.0, 1, 1, 0, 0));
    auto* arc = new ArcElement(P(0, 0, 0), kRed, P(0, 0, 0), 2.0, 1.0, 1.0, 0);
    arc->setSweepAngle(120);
    arc->SetArrowHead(3);
    Poly(arc);
    auto* torus = new TorusElement(P(0, 0, 1), kGreen, P(0, 0, 0), 1.0, 0.1, 1.0, 0);
    torus->setIsDashed(1);
    Poly(torus);
    auto* helix = new HelixElement(P(0, 0, 2), kBlue, P(0, 0, 0), 1.0, 0.1, 2.0, 1.0, 0);
    helix->setSweepAngle(20);
    Poly(helix);
    Poly(new CircleElement(P(0, 0, 3), kRed, P(0, 0, 0), 1.5, 1.0, 0));
    Poly(new PartialCircleElement(P(0, 0, 4), kGreen, P(0, 0, 0), 1.5, 1.0, 0, 30, 90));
    Poly(new ArrowElement(ab, kBlue, P(0, 0, 0), 2.0, 1.0, 2));
    Poly(new DashArrowElement(ab, kRed, P(0, 0, 0), 2.0, 1.0, 0));

    auto* lines = new LineCollection();
    lines->add_primitive(new LineElement(ab, kGreen, P(0, 0, 0), 2.0, 1.0));
    auto* dashLine = new DashLineElement(ab, kBlue, P(0, 0, 0), 2.0, 1.0);
    dashLine->SetDashLength(0.5);
    lines->add_primitive(dashLine);
    Own(lines);
    auto* points = new PointCollection();
    points->add_primitive(new PointElement(P(3, 2, 1), kRed, P(3, 2, 1), 2.0, 1.0));
    Own(points);

    // Drawables at the top level are exported through their pieces.
    Own(new Sphere(P(-2, 0, 0), kBlue, P(-2, 0, 0), 0.7, 1.0, 0, 0));
    solid_ = std::make_unique<SolidSurface>(40);
    objects_.emplace_back(std::make_unique<Displayobject>());
    objects_.back()->add_surf_primitive(solid_.get());

    // Coloured symmetry copies of a sphere, and a unit cell.
    auto copies = std::make_unique<Displayobject>();
    auto* symmetric = new PolyCollection();
    auto* ball = new SphereElement(P(1, 0, 0), kRed, P(1, 0, 0), 0.5, 1.0, 1, 0);
    ball->SetColourOverride(1);
    symmetric->add_primitive(ball);
    copies->add_primitive(symmetric);
    owned_.emplace_back(symmetric);
    double shift[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double turn[16] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    copies->SetSymmetryMatrices({matrix(4, 4, shift), matrix(4, 4, turn)});
    copies->SetDrawSymmetry(1);
    copies->SetDrawSymmetryColoured(1);
    copies->SetUnitCell({P(10, 0, 0), P(0, 12, 0), P(0, 0, 14)});
    copies->SetDrawUnitCell(1);
    objects_.push_back(std::move(copies));

    // The map, contoured as a chicken-wire mesh and as dots: the box of radius 4 round (5, 6, 7)
    // holds both crossings of the level 1, at x = 1.667 and 8.333, inside its outer cells.
    WriteWaveMap(dir_.file("wave.map"));
    for (int style : {QelMap::WIREFRAME, QelMap::DOTS}) {
      auto map = std::make_unique<QelXMap>(XMap(dir_.file("wave.map").c_str()), 0.6f, 0.6f, 4.0f,
                                           5.0f, Cartesian(5, 6, 7, 1), QelMap::CHICKENWIRE, 1.0f,
                                           2.0f, 0.5f, style, QelMap::POLY, 0, 0.02f,
                                           Plane(0, 0, 1, 0));
      map->SetContourLevel(1.0f);
      if (style == QelMap::DOTS) {
        map->SetPlotType(QelMap::MARCHINGCUBES);
        map->set_transparent(1);
      }
      map->update_map_triangles();
      EXPECT_FALSE(map->GetPrimitives().empty()) << "map style " << style;
      objects_.push_back(std::move(map));
    }
  }
  ~Scene() { zerv_liberr_verbosity(1); }

  std::vector<std::unique_ptr<Displayobject>> const& objects() const { return objects_; }
  qeltest::TempDir const& dir() const { return dir_; }

 private:
  // A display object of its own holding the element inside a collection.
  void Poly(Primitive* element) {
    auto* collection = new PolyCollection();
    collection->add_primitive(element);
    Own(collection);
  }
  void Own(Primitive* p) {
    owned_.emplace_back(p);
    objects_.emplace_back(std::make_unique<Displayobject>());
    objects_.back()->add_primitive(p);
  }

  qeltest::TempDir dir_;
  std::vector<std::unique_ptr<Primitive>> owned_;
  std::unique_ptr<SolidSurface> solid_;
  std::vector<std::unique_ptr<Displayobject>> objects_;
};

std::string Rib(qeltest::TempDir const& dir, std::function<void(std::ofstream&)> const& write) {
  std::string const path = dir.file("scene.rib");
  {
    std::ofstream rib(path);
    write(rib);
  }
  return qeltest::ReadFile(path);
}

// From the render lists: the job made from the first object, the others added.
std::string Stored(std::vector<Displayobject const*> const& objects, qeltest::TempDir const& dir) {
  RenderInfo info(*objects[0], kLineScale);
  for (std::size_t i = 1; i < objects.size(); ++i)
    info.AddRenderMemoryStructures(*objects[i], kLineScale, false, false);
  return Rib(dir, [&](std::ofstream& rib) { info.WriteRIBFile(rib); });
}

// Straight from the walk, between the header and the tail.
std::string Direct(std::vector<Displayobject const*> const& objects, qeltest::TempDir const& dir) {
  RenderInfo info(*objects[0], kLineScale);
  return Rib(dir, [&](std::ofstream& rib) {
    info.WriteRIBFileHeader(rib);
    for (Displayobject const* o : objects)
      info.CreateAndWriteRIBFileObjects(*o, kLineScale, false, false, rib);
    info.WriteRIBFileTail(rib);
  });
}

std::vector<Displayobject const*> Pointers(Scene const& scene) {
  std::vector<Displayobject const*> out;
  for (auto const& o : scene.objects()) out.push_back(o.get());
  return out;
}

TEST(RibScene, EveryKindWrittenBothWaysReadsCleanly) {
  Scene const scene;
  std::vector<Displayobject const*> const objects = Pointers(scene);
  std::string const stored = Stored(objects, scene.dir());
  std::string const direct = Direct(objects, scene.dir());
  for (std::string const* text : {&stored, &direct}) {
    EXPECT_EQ(text->find("nan"), std::string::npos);
    EXPECT_EQ(text->find("inf"), std::string::npos);
    RibFile const rib = ribtest::Read(*text);
    ASSERT_TRUE(rib.ok());
    // Every shape's statement is there.
    for (char const* name : {"Sphere", "Cylinder", "Cone", "Disk", "Polygon", "Torus",
                             "PointsPolygons", "Points", "ConcatTransform", "Scale"})
      EXPECT_GT(rib.Count(name), 0u) << name;
    EXPECT_EQ(rib.statements.front().name, "FrameBegin");
    EXPECT_EQ(rib.statements.back().name, "FrameEnd");
  }
  // Without one-sided lists both ways write the same objects in the same order.
  EXPECT_EQ(direct, stored);
}

// What each part of the scene contributes, counted in the written text.
TEST(RibScene, SymmetryCopiesUnitCellAndMapDots) {
  Scene const scene;
  std::vector<Displayobject const*> const objects = Pointers(scene);
  std::size_t const n = objects.size();
  Displayobject const* copies = objects[n - 3];
  Displayobject const* mesh = objects[n - 2];
  Displayobject const* dots = objects[n - 1];

  // The sphere and its two copies, the second copy turned half round z; the copies recoloured
  // from the colour table (or left red when it holds only the plain names).
  RibFile const symmetric = ribtest::Read(Direct({copies}, scene.dir()));
  std::vector<RibStatement> spheres = symmetric.Named("Sphere");
  std::vector<RibStatement> translates = symmetric.Named("Translate");
  ASSERT_EQ(spheres.size(), 3u + 8u);  // three balls, then the cell's eight corners
  // Header translations first: the camera and the view; then one per sphere.
  std::vector<std::vector<double>> centres;
  for (RibStatement const& t : translates)
    if (t.Numbers().size() == 3) centres.push_back(t.Numbers());
  auto has = [&](std::vector<double> const& c) {
    for (auto const& x : centres)
      if (std::fabs(x[0] - c[0]) < 1e-9 && std::fabs(x[1] - c[1]) < 1e-9 && std::fabs(x[2] - c[2]) < 1e-9)
        return true;
    return false;
  };
  EXPECT_TRUE(has({1, 0, -0.0}));
  EXPECT_TRUE(has({6, 0, -0.0}));
  EXPECT_TRUE(has({-1, 0, -0.0}));
  EXPECT_TRUE(has({10, 12, -14}));  // the far corner of the cell
  // Twelve cell edges as unlit capped cylinders.
  EXPECT_EQ(symmetric.Count("Cylinder"), 12u);

  // The mesh map: its chicken-wire lines, no dots.
  RibFile const wire = ribtest::Read(Direct({mesh}, scene.dir()));
  EXPECT_GT(wire.Count("Cylinder"), 10u);
  EXPECT_EQ(wire.Count("Points"), 0u);
  // The dot map: one dots block and nothing else of it.
  RibFile const dotted = ribtest::Read(Direct({dots}, scene.dir()));
  EXPECT_EQ(dotted.Count("Points"), 1u);
  EXPECT_EQ(dotted.Count("Polygon"), 1u);  // the background card
  EXPECT_EQ(dotted.Count("Cylinder"), 0u);
}

// A small scene whose whole text is kept: a sphere, a bond and a triangle in one object.
TEST(RibScene, SmallSceneMatchesItsGoldenFile) {
  PolyCollection solids;
  solids.add_primitive(new SphereElement(P(0, 0, 0), kRed, P(0, 0, 0), 1.5, 1.0, 1, 0));
  solids.add_primitive(new CylinderElement({P(0, 0, 0), P(0, 0, 3)}, kGreen, P(0, 0, 0), 0.25, 1.0, 8, 0));
  auto* facet = new TriangleElement({P(2, 0, 0), P(3, 0, 0), P(2, 1, 0.5)}, kBlue, P(0, 0, 0), 0.5, 0);
  solids.add_primitive(facet);
  LineCollection lines;
  lines.add_primitive(new LineElement({P(-1, -1, -1), P(1, 1, 1)}, kBlue, P(0, 0, 0), 2.0, 1.0));
  Displayobject object;
  object.add_primitive(&solids);
  object.add_primitive(&lines);

  qeltest::TempDir dir;
  RenderInfo info(object, kLineScale);
  info.AddLight("distant", 1, 1, 1, 0.8f, P(10, 10, 10), P(0, 0, 0));
  info.AddLight("ambient", 1, 1, 1, 0.2f, P(0, 0, 0), P(0, 0, 0));
  std::string const text = Rib(dir, [&](std::ofstream& rib) { info.WriteRIBFile(rib); });
  std::string const golden =
      qeltest::ReadFile(std::string(QELVO_SOURCE_DIR) + "/tests/export/data/ribbridge_small_scene.rib");
  EXPECT_EQ(text, golden);
  ribtest::Read(text);
}

}  // namespace
