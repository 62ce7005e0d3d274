// RIB writers of the element shapes: lines, cylinders and their dashed forms, cones, polygons,
// triangles, quads, spheres, points and spheroids.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/ribbridge/renderprimitive.h"
#include "tests/export/ribbridge_support.h"
#include "tests/harness/capture.h"

namespace {

using ribtest::P;
using ribtest::Read;
using ribtest::RibFile;
using ribtest::RibStatement;
using ribtest::Text;

// Checks the RIB text that render copies of lines, cylinders, cones, flat shapes and round shapes
// produce. A test builds a display primitive and hands it to Write, which picks the matching
// render class, calls its writer and returns the text. That text is compared with a literal, or
// parsed by Read so that statements can be looked up by name and their numbers compared within a
// tolerance. The expected numbers carry a mirrored z: a point at z 1 is written with -1, and z 0
// shows up as -0.
double const kRed[3] = {1.0, 0.0, 0.0};

// What the render copy of the display primitive writes with the flags and line scale.
std::string Write(Primitive const& source, double lineScale, bool oneSided = false,
                  bool backFace = false) {
  // Owns the render copy until the text has been produced; render below is a second, non-owning
  // pointer to the same object, seen as a RenderPrimitive.
  std::unique_ptr<Primitive> copy;
  RenderPrimitive* render = nullptr;
  // Generic because both assignments convert from the concrete render class: each class passed in
  // must convert to Primitive* as well as to RenderPrimitive*.
  auto make = [&](auto* r) {
    copy.reset(r);
    render = r;
  };
  // dynamic_cast also succeeds for a base class of the object's type, so a type that derives from
  // another in this chain must be asked for first. Dashed lines therefore come before lines, and
  // dashed cylinders and cones before cylinders; keep that order when adding a shape.
  if (auto const* s = dynamic_cast<DashLineElement const*>(&source)) {
    make(new RenderDashLineElement(*s));
  } else if (auto const* l = dynamic_cast<LineElement const*>(&source)) {
    make(new RenderLineElement(*l));
  } else if (auto const* dc = dynamic_cast<DashCylinderElement const*>(&source)) {
    make(new RenderDashCylinderElement(*dc));
  } else if (auto const* co = dynamic_cast<ConeElement const*>(&source)) {
    make(new RenderConeElement(*co));
  } else if (auto const* cy = dynamic_cast<CylinderElement const*>(&source)) {
    make(new RenderCylinderElement(*cy));
  } else if (auto const* po = dynamic_cast<PolygonElement const*>(&source)) {
    make(new RenderPolygonElement(*po));
  } else if (auto const* t = dynamic_cast<TriangleElement const*>(&source)) {
    make(new RenderTriangleElement(*t));
  } else if (auto const* q = dynamic_cast<QuadElement const*>(&source)) {
    make(new RenderQuadElement(*q));
  } else if (auto const* f = dynamic_cast<TriangleFanElement const*>(&source)) {
    make(new RenderTriangleFanElement(*f));
  } else if (auto const* ts = dynamic_cast<TriangleStripElement const*>(&source)) {
    make(new RenderTriangleStripElement(*ts));
  } else if (auto const* qs = dynamic_cast<QuadStripElement const*>(&source)) {
    make(new RenderQuadStripElement(*qs));
  } else if (auto const* sp = dynamic_cast<SphereElement const*>(&source)) {
    make(new RenderSphereElement(*sp));
  } else if (auto const* pt = dynamic_cast<PointElement const*>(&source)) {
    make(new RenderPointElement(*pt));
  } else if (auto const* sd = dynamic_cast<SpheroidElement const*>(&source)) {
    make(new RenderSpheroidElement(*sd));
  }
  // A fatal ASSERT cannot be used in a function that returns a string, so the failure is recorded
  // here and the null pointer is kept from the call by the separate return.
  EXPECT_NE(render, nullptr);
  if (render == nullptr) return "";
  // Volume, identity matrix and origin are the same for each shape; line scale and the two side
  // flags are what a test can vary.
  return Text([&](std::ostream& os) {
    render->WriteRIB(os, Volume(), matrix(4, kdelta), Cartesian(), lineScale, oneSided,
                     backFace);
  });
}

// Keeps the order of the file, so comparing the result with a list also proves that no extra
// statement was written.
std::vector<std::string> Names(RibFile const& rib) {
  std::vector<std::string> out;
  for (RibStatement const& s : rib.statements) out.push_back(s.name);
  return out;
}

// With Ka 1 and both Kd and Ks 0 the ambient light alone decides the shading, so the colour does
// not depend on how the surface is turned.
std::string const kUnlit =
    "\t\tLightSource \"ambientlight\" 3 \"lightcolor\" [1.0 1.0 1.0] \"intensity\" [1.0]\n"
    "\t\tSurface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 0.0 \"Ks\" 0.0 \n";

// Straight shapes

TEST(RibStraight, LineAlongPlusZIsACappedUnlitCylinder) {
  LineElement line({P(0, 0, 0), P(0, 0, 1)}, kRed, P(0, 0, 0), 2.0, 1.0);
  // The mirror turns the +z direction into -z, while a RIB cylinder grows along +z, hence the half
  // turn about y. The head is repeated in each block because AttributeEnd drops the colour and
  // transform set inside it.
  std::string const head =
      "\t\t\tColor 1 0 0\n\t\t\tOpacity 1 1 1\n\t\t\tTranslate 0 0 -0\n\t\t\tRotate -180 0 1 0\n";
  // Tube, cap at height 0, cap at height 1. The light and surface lines belong to the tube's block
  // only.
  std::string const expected =
      "\t\tAttributeBegin\n" + kUnlit + head + "\t\t\tCylinder 1 0 1 360\n\n\t\tAttributeEnd\n\n" +
      "\t\tAttributeBegin\n" + head + "\t\t\tDisk 0 1 360\n\n\t\tAttributeEnd\n\n" +
      "\t\tAttributeBegin\n" + head + "\t\t\tDisk 1 1 360\n\n\t\tAttributeEnd\n\n";
  std::string const text = Write(line, 20.0);  // radius 2 x 20 / 40
  EXPECT_EQ(text, expected);
  // The literal pins the exact characters; parsing shows in addition that they form readable RIB.
  Read(text);
}

// One row per straight shape: the cylinders written (radius, height, translate z), lights, disks
// and the rotation of every block.
TEST(RibStraight, ShapesRadiiDashesAndTurns) {
  // z is the number in the Translate statement, already mirrored: a line starting at z 1 has -1.0
  // here.
  struct Cyl {
    double radius, height, z;
  };
  struct Case {
    char const* name;
    std::function<std::unique_ptr<Primitive>()> make;
    std::vector<Cyl> cylinders;
    // There is one light for each line or line dash and none for cylinders, which are lit; there
    // are two disks for each capped tube. The disk count also tells the loop below how many blocks
    // to expect.
    std::size_t lights, disks;
    std::vector<double> rotate;  // angle and axis of every Rotate; empty: none
  };
  // The dash length is in the units of the end points. With 1e-320 the quotient 1 / 1e-320 exceeds
  // the range of a double and becomes infinite, which is the row that must fall back to one dash.
  auto dashLine = [](Cartesian a, Cartesian b, double size, double dash) {
    auto p = std::make_unique<DashLineElement>(std::vector<Cartesian>{a, b}, kRed, a, size, 1.0);
    p->SetDashLength(dash);
    return std::unique_ptr<Primitive>(std::move(p));
  };
  // The size of a cylinder is its radius as it stands, so 0.3 stays 0.3 at line scale 20, whereas
  // a line of size 4 gets radius 4 x 20 / 40 = 2.
  auto dashCylinder = [](Cartesian a, Cartesian b, double size, double dash) {
    auto p = std::make_unique<DashCylinderElement>(std::vector<Cartesian>{a, b}, kRed, a, size,
                                                   1.0, 8, 0);
    p->SetDashLength(dash);
    return std::unique_ptr<Primitive>(std::move(p));
  };
  // The dash count n is odd: 3.5 lengths give 3, 4 give 5, 0.5 gives 1. The first dash covers 0 to
  // 1/(2n) of the length and later ones are 1/n long with gaps of 1/n, making (n + 1) / 2 dashes.
  // For length 4 and n 5 they cover 0-0.4, 1.2-2.0 and 2.8-3.6. In the +x row, -90 about -y equals
  // 90 about +y, which carries +z onto +x.
  Case const cases[] = {
      {"line along -z: no rotation",
       [] { return std::make_unique<LineElement>(std::vector<Cartesian>{P(0, 0, 1), P(0, 0, 0)},
                                                 kRed, P(0, 0, 0), 4.0, 1.0); },
       {{2.0, 1.0, -1.0}}, 1, 2, {}},
      {"line along +x",
       [] { return std::make_unique<LineElement>(std::vector<Cartesian>{P(1, 2, 3), P(4, 2, 3)},
                                                 kRed, P(0, 0, 0), 1.0, 1.0); },
       {{0.5, 3.0, -3.0}}, 1, 2, {-90, 0, -1, 0}},
      {"cylinder: radius the size, uncapped and lit",
       [] { return std::make_unique<CylinderElement>(std::vector<Cartesian>{P(0, 0, 0), P(0, 0, 2)},
                                                     kRed, P(0, 0, 0), 0.3, 1.0, 8, 0); },
       {{0.3, 2.0, 0.0}}, 0, 0, {-180, 0, 1, 0}},
      {"dashed line of 3.5 dash lengths: dashes over 0-1/6 and 1/2-5/6",
       [&] { return dashLine(P(0, 0, 0), P(0, 0, -3.5), 2.0, 1.0); },
       {{1.0, 3.5 / 6, 0.0}, {1.0, 3.5 / 3, 1.75}}, 2, 4, {}},
      {"dashed line shorter than one dash: one dash over the first half",
       [&] { return dashLine(P(0, 0, 0), P(0, 0, -0.5), 2.0, 1.0); },
       {{1.0, 0.25, 0.0}}, 1, 2, {}},
      {"dashed line of four dash lengths made five",
       [&] { return dashLine(P(0, 0, 0), P(0, 0, -4), 2.0, 1.0); },
       {{1.0, 0.4, 0.0}, {1.0, 0.8, 1.2}, {1.0, 0.8, 2.8}}, 3, 6, {}},
      {"dashed line whose dash count is not finite: one dash",
       [&] { return dashLine(P(0, 0, 0), P(0, 0, -1), 2.0, 1e-320); },
       {{1.0, 0.5, 0.0}}, 1, 2, {}},
      {"dashed cylinder of 3.5 dash lengths: capped and lit, radius the size",
       [&] { return dashCylinder(P(0, 0, 0), P(0, 0, 3.5), 0.3, 1.0); },
       {{0.3, 3.5 / 6, 0.0}, {0.3, 3.5 / 3, -1.75}}, 0, 4, {-180, 0, 1, 0}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Primitive> const p = c.make();
    RibFile const rib = Read(Write(*p, 20.0));
    std::vector<RibStatement> const cyl = rib.Named("Cylinder");
    // Fatal, because the loop below indexes both lists by the same i.
    ASSERT_EQ(cyl.size(), c.cylinders.size());
    std::vector<RibStatement> const translates = rib.Named("Translate");
    // Each block has its own Translate, so the tube of dash i is found at translates[i * 3]: 0, 3,
    // 6 for three dashes. An uncapped cylinder is one block.
    std::size_t const blocks = c.disks > 0 ? 3 : 1;  // each capped cylinder is three blocks
    ASSERT_EQ(translates.size(), c.cylinders.size() * blocks);
    for (std::size_t i = 0; i < cyl.size(); ++i) {
      EXPECT_NEAR(cyl[i].Numbers()[0], c.cylinders[i].radius, 1e-12) << i;
      // A height such as 3.5 / 6 has no finite decimal form, so the number read back from text can
      // only be close to it. Numbers()[1], the lower end of the tube, is not compared.
      EXPECT_NEAR(cyl[i].Numbers()[2], c.cylinders[i].height, 1e-5) << i;
      EXPECT_NEAR(translates[i * blocks].Numbers()[2], c.cylinders[i].z, 1e-5) << i;
    }
    EXPECT_EQ(rib.Count("LightSource"), c.lights);
    EXPECT_EQ(rib.Count("Disk"), c.disks);
    std::vector<RibStatement> const rotates = rib.Named("Rotate");
    if (c.rotate.empty()) {
      EXPECT_TRUE(rotates.empty());
    } else {
      // One Rotate for each Translate, thus one for each block: a cap without the turn of its tube
      // would lie in another plane.
      ASSERT_EQ(rotates.size(), translates.size());
      for (RibStatement const& r : rotates) EXPECT_EQ(r.Numbers(), c.rotate);
    }
  }
}

TEST(RibStraight, CoincidentEndsTurnMinusNinetyAboutY) {
  LineElement line({P(1, 2, 3), P(1, 2, 3)}, kRed, P(0, 0, 0), 2.0, 1.0);
  std::string text;
  // The message is printed while the shape is being written, so Write has to run inside the
  // capture; text is declared outside to outlive it.
  qeltest::Captured const out = qeltest::Capture([&] { text = Write(line, 20.0); });
  EXPECT_NE(out.out.find("zero length vector in Cartesian::normalize"), std::string::npos);
  RibFile const rib = Read(text);
  // Tube and caps are held to the same turn although the two equal points define no direction.
  for (RibStatement const& r : rib.Named("Rotate")) EXPECT_EQ(r.Numbers(), (std::vector<double>{-90, 0, 1, 0}));
  EXPECT_EQ(rib.Named("Cylinder")[0].Numbers()[2], 0.0);
}

TEST(RibStraight, TooFewVerticesWriteNothing) {
  // These shapes need two end points. The empty result means that not even an AttributeBegin is
  // left behind without its end.
  LineElement line({P(1, 2, 3)}, kRed, P(0, 0, 0), 2.0, 1.0);
  EXPECT_EQ(Write(line, 20.0), "");
  DashCylinderElement dashed({}, kRed, P(0, 0, 0), 1.0, 1.0, 8, 0);
  EXPECT_EQ(Write(dashed, 20.0), "");
  ConeElement cone({P(0, 0, 0)}, kRed, P(0, 0, 0), 1.0, 1.0, 8, 0);
  EXPECT_EQ(Write(cone, 20.0), "");
}

TEST(RibStraight, ConeIsTheSharedConeOfItsSize) {
  // The height is the distance between the points, 2, and the size 0.5 is the base radius,
  // untouched by line scale 20. One disk at height 0 closes the base; the apex needs none.
  ConeElement cone({P(0, 0, 0), P(0, 0, 2)}, kRed, P(0, 0, 0), 0.5, 0.25, 8, 0);
  std::string const head =
      "\t\t\tColor 1 0 0\n\t\t\tOpacity 0.25 0.25 0.25\n\t\t\tTranslate 0 0 -0\n"
      "\t\t\tRotate -180 0 1 0\n";
  std::string const text = Write(cone, 20.0);
  EXPECT_EQ(text, "\t\tAttributeBegin\n" + head + "\t\t\tCone 2 0.5 360\n\n\t\tAttributeEnd\n\n" +
                      "\t\tAttributeBegin\n" + head + "\t\t\tDisk 0 0.5 360\n\n\t\tAttributeEnd\n\n");
  Read(text);
}

// Flat shapes

TEST(RibPolygon, FaceNormalUnlessOneNormalPerVertex) {
  PolygonElement square({P(0, 0, 0), P(2, 0, 0), P(2, 2, 0), P(0, 2, 0)}, kRed, P(0, 0, 0), 0.5,
                        0);
  // Two normals for four vertices, both lying in the plane of the square, so that using either of
  // them would show in the text.
  square.SetNormals({P(1, 0, 0), P(0, 1, 0)});
  std::string const opening = "\t\tAttributeBegin\n\t\t\tColor 1 0 0\n\t\t\tOpacity 0.5 0.5 0.5\n";
  std::string const points = "\t\t\tPolygon \"P\" [0 0 -0 2 0 -0 2 2 -0 0 2 -0] ";
  std::string const closing = "\n\t\tAttributeEnd\n\n";
  std::string const face = Write(square, 20.0);
  // Here (p0 - p1) x (p1 - p2) = (-2, 0, 0) x (0, -2, 0) = (0, 0, 4), normalised to (0, 0, 1),
  // written as 0 0 -1 and repeated for each of the four vertices.
  EXPECT_EQ(face, opening + points + "\"N\" [0 0 -1 0 0 -1 0 0 -1 0 0 -1]" + closing);
  Read(face);

  // Four distinct normals for four vertices are written in vertex order with only z mirrored:
  // (0.6, 0, 0.8) becomes 0.6 0 -0.8.
  square.SetNormals({P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), P(0.6, 0, 0.8)});
  std::string const own = Write(square, 20.0);
  EXPECT_EQ(own, opening + points + "\"N\" [1 0 -0 0 1 -0 0 0 -1 0.6 0 -0.8]" + closing);
  Read(own);

  // Only exactly one normal per vertex is used; one more than that gives the face normal again.
  square.SetNormals({P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), P(0.6, 0, 0.8), P(0, 1, 0)});
  EXPECT_EQ(Write(square, 20.0), face);

  // A face normal from (p0 - p1) x (p1 - p2), normalised: this triangle's winding points down.
  PolygonElement tilted({P(0, 0, 1), P(0, 3, 1), P(4, 0, 1)}, kRed, P(0, 0, 0), 1.0, 0);
  // (0, -3, 0) x (-4, 3, 0) = (0, 0, -12), so the normal is (0, 0, -1) and the mirrored z is
  // written as +1.
  RibFile const rib = Read(Write(tilted, 20.0));
  RibStatement const polygon = rib.Named("Polygon")[0];
  ribtest::RibValue const* n = polygon.Parameter("N");
  // The pointer is null when the statement has no such parameter, so this must be fatal before it
  // is followed.
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(n->size(), 9u);
  // Each third number is a z component. Comparing numbers instead of text lets a written -0 pass
  // as 0.
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(n->items[i].number, i % 3 == 2 ? 1.0 : 0.0) << i;
}

TEST(RibPolygon, TwoVerticesOrFewerWriteNothing) {
  // Zero, one and two points; the face normal takes three.
  for (std::vector<Cartesian> const& v :
       {std::vector<Cartesian>{}, {P(0, 0, 0)}, {P(0, 0, 0), P(1, 0, 0)}}) {
    PolygonElement p(v, kRed, P(0, 0, 0), 1.0, 0);
    EXPECT_EQ(Write(p, 20.0), "") << v.size();
  }
}

// A triangle at z 1 with distinct normals, so that their order shows.
TriangleElement Facet(int colours) {
  TriangleElement t({P(0, 0, 1), P(1, 0, 1), P(0, 1, 1)}, kRed, P(0, 0, 0), 0.5, 0);
  t.SetNormals({P(0, 0, 1), P(0, 0.6, 0.8), P(0.6, 0, 0.8)});
  // Pure red, green and blue make a swapped order visible in the Cs array, which holds three
  // numbers for each vertex.
  std::vector<Cartesian> const all = {Cartesian(1, 0, 0, 1), Cartesian(0, 1, 0, 1),
                                      Cartesian(0, 0, 1, 1)};
  // Takes the first colours of the list, so the argument must lie between 0 and 3. Fewer than
  // three leave the triangle in its single colour, kRed.
  t.SetColours(std::vector<Cartesian>(all.begin(), all.begin() + colours));
  return t;
}

TEST(RibTriangle, ColoursSidesAndBackFace) {
  // Vertices are written in the order 0, 2, 1, and colours and normals follow the same order.
  // Mirroring z reverses the winding of a triangle, and exchanging two vertices turns it back.
  std::string const points = "\t\t\tPolygon \"P\" [0 0 -1 0 1 -1 1 0 -1 ] ";
  std::string const cs = "\"Cs\" [1 0 0 0 0 1 0 1 0 ] ";
  std::string const normals = "\"N\" [0 0 -1 0.6 0 -0.8 0 0.6 -0.8 ] \n\t\tAttributeEnd\n\n";
  std::string const colour = "\t\t\tColor 1 0 0\n";
  std::string const opacity = "\t\t\tOpacity 0.5 0.5 0.5\n";
  // The back face keeps the order 0, 1, 2, opposite to the front, and negates each normal before
  // the mirror: (0, 0.6, 0.8) becomes (0, -0.6, -0.8) and is written -0 -0.6 0.8. It is grey
  // whatever the vertex colours are.
  std::string const back =
      "\t\tAttributeBegin\nSides 1\n"
      "\t\tSurface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 1.0 \"Ks\" 0.0 \n"
      "\t\t\tColor 0.2 0.2 0.2\n" + opacity +
      "\t\t\tPolygon \"P\" [0 0 -1 1 0 -1 0 1 -1 ] "
      "\"N\" [-0 -0 1 -0 -0.6 0.8 -0.6 -0 0.8 ] \n\t\tAttributeEnd\n\n";
  // Sides 1 and the second polygon appear together, and only if back faces are asked for while the
  // one-sided flag is off. Two vertex colours behave like none: the single Color is written and Cs
  // is left out.
  struct Case {
    int colours;
    bool oneSided, backFace;
    std::string text;
  } const cases[] = {
      {3, false, false, "\t\tAttributeBegin\n" + opacity + points + cs + normals},
      {2, false, false, "\t\tAttributeBegin\n" + colour + opacity + points + normals},
      {0, false, false, "\t\tAttributeBegin\n" + colour + opacity + points + normals},
      {3, false, true, "\t\tAttributeBegin\nSides 1\n" + opacity + points + cs + normals + back},
      {0, false, true,
       "\t\tAttributeBegin\nSides 1\n" + colour + opacity + points + normals + back},
      {0, true, true, "\t\tAttributeBegin\n" + colour + opacity + points + normals},
      {3, true, false, "\t\tAttributeBegin\n" + opacity + points + cs + normals},
  };
  for (Case const& c : cases) {
    TriangleElement const t = Facet(c.colours);
    std::string const text = Write(t, 20.0, c.oneSided, c.backFace);
    EXPECT_EQ(text, c.text) << c.colours << " colours, one-sided " << c.oneSided
                            << ", back face " << c.backFace;
    RibFile const rib = Read(text);
    EXPECT_EQ(rib.Count("Polygon"), c.backFace && !c.oneSided ? 2u : 1u);
  }
}

TEST(RibFlat, ShortListsWriteNothing) {
  TriangleElement two({P(0, 0, 0), P(1, 0, 0)}, kRed, P(0, 0, 0), 1.0, 0);
  // Back faces are requested too, so this also shows that no back polygon is written on its own.
  EXPECT_EQ(Write(two, 20.0, false, true), "");
  TriangleElement fewNormals = Facet(3);
  // Unlike a polygon, a triangle or quad that lacks normals gets no face normal instead; it is
  // left out.
  fewNormals.SetNormals({P(0, 0, 1), P(0, 0, 1)});
  EXPECT_EQ(Write(fewNormals, 20.0), "");

  QuadElement three({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)}, kRed, P(0, 0, 0), 1.0, 0);
  EXPECT_EQ(Write(three, 20.0), "");
  QuadElement quad({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)}, kRed, P(0, 0, 0), 1.0, 0);
  quad.SetNormals({P(0, 0, 1), P(0, 0, 1), P(0, 0, 1)});
  EXPECT_EQ(Write(quad, 20.0), "");
}

TEST(RibQuad, FourCornersInOrder) {
  // The four normals differ so that their order shows. Quad corners keep their order, without the
  // exchange made for triangles.
  QuadElement quad({P(0, 0, 2), P(3, 0, 2), P(3, 1, 2), P(0, 1, 2)}, kRed, P(0, 0, 0), 1.0, 0);
  quad.SetNormals({P(0, 0, 1), P(0, 0.6, 0.8), P(0.6, 0, 0.8), P(1, 0, 0)});
  std::string const text = Write(quad, 20.0, true, true);  // the flags are not read
  EXPECT_EQ(text,
            "\t\tAttributeBegin\n\t\t\tColor 1 0 0\n\t\t\tOpacity 1 1 1\n"
            "\t\t\tPolygon \"P\" [0 0 -2 3 0 -2 3 1 -2 0 1 -2 ] "
            "\"N\" [0 0 -1 0 0.6 -0.8 0.6 0 -0.8 1 0 -0 ] \n\t\tAttributeEnd\n\n");
  Read(text);
}

// The "P" array of every Polygon, in order.
std::vector<std::vector<double>> PolygonPoints(RibFile const& rib) {
  // A polygon without a P parameter adds an empty list, which keeps the indices in step with the
  // statements.
  std::vector<std::vector<double>> out;
  for (RibStatement const& s : rib.Named("Polygon")) {
    std::vector<double> points;
    if (ribtest::RibValue const* p = s.Parameter("P"))
      for (ribtest::RibValue const& v : p->items) points.push_back(v.number);
    out.push_back(points);
  }
  return out;
}

// Fans and strips are written piece by piece, each piece through its own writer with the flags
// received; too few vertices write nothing.
TEST(RibComposite, FansAndStripsThroughTheirPieces) {
  // The lists differ in order to suit the shapes: square runs round the outline for the fan,
  // zigzag crosses from side to side for the strip, and ladder goes up in pairs, one rung at a
  // time.
  std::vector<Cartesian> const square = {P(0, 0, 1), P(1, 0, 1), P(1, 1, 1), P(0, 1, 1)};
  std::vector<Cartesian> const zigzag = {P(0, 0, 1), P(1, 0, 1), P(0, 1, 1), P(1, 1, 1)};
  std::vector<Cartesian> const ladder = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0),
                                         P(1, 1, 0), P(0, 2, 0), P(1, 2, 0)};
  // n must not exceed the length of the list. The cast gives the iterator a signed offset.
  auto first = [](std::vector<Cartesian> const& v, std::size_t n) {
    return std::vector<Cartesian>(v.begin(), v.begin() + static_cast<long>(n));
  };
  struct Case {
    char const* name;
    std::function<std::unique_ptr<Primitive>()> make;
    bool backFace;
    std::vector<std::vector<double>> points;  // of the front faces, as written
    // Both counts include the back faces, while points lists the front ones alone: the fan of four
    // with back faces has 2 entries in points, but 4 polygons and 4 Sides.
    std::size_t polygons, sides;
  };
  // Triangles are written 0, 2, 1: fan piece (v0, vk, vk-1) as v0, vk-1, vk.
  std::vector<double> const fan0 = {0, 0, -1, 1, 0, -1, 1, 1, -1};
  std::vector<double> const fan1 = {0, 0, -1, 1, 1, -1, 0, 1, -1};
  // Strip piece k is (vk, vk+1, vk+2), written 0, 2, 1: the second piece (v1, v2, v3) comes out as
  // v1, v3, v2.
  std::vector<double> const strip0 = {0, 0, -1, 0, 1, -1, 1, 0, -1};
  std::vector<double> const strip1 = {1, 0, -1, 1, 1, -1, 0, 1, -1};
  // A quad takes v0, v1, v3, v2 and the next one v2, v3, v5, v4. Exchanging the last two walks
  // round the outline; in list order the sides would cross.
  std::vector<double> const quad0 = {0, 0, -0, 1, 0, -0, 1, 1, -0, 0, 1, -0};
  std::vector<double> const quad1 = {0, 1, -0, 1, 1, -0, 1, 2, -0, 0, 2, -0};
  // The returned lambda runs after this call has ended, so n is captured by value. The lists and
  // first are captured by reference and must outlive the table.
  auto fan = [&](std::size_t n) {
    return [&, n] { return std::make_unique<TriangleFanElement>(first(square, n), kRed, P(0, 0, 0), 1.0, 0); };
  };
  auto strip = [&](std::size_t n) {
    return [&, n] { return std::make_unique<TriangleStripElement>(first(zigzag, n), kRed, P(0, 0, 0), 1.0, 0); };
  };
  auto quads = [&](std::size_t n) {
    return [&, n] { return std::make_unique<QuadStripElement>(first(ladder, n), kRed, P(0, 0, 0), 1.0, 0); };
  };
  // The short rows mark the smallest input that draws: three vertices for a fan, four for a quad
  // strip. A fifth quad strip vertex has no partner and adds nothing. Quads ignore the back face
  // flag, so the strip of six has no Sides.
  Case const cases[] = {
      {"fan of four", fan(4), false, {fan0, fan1}, 2, 0},
      {"fan of four with back faces", fan(4), true, {fan0, fan1}, 4, 4},
      {"fan of three", fan(3), false, {fan0}, 1, 0},
      {"fan of two", fan(2), true, {}, 0, 0},
      {"strip of four", strip(4), false, {strip0, strip1}, 2, 0},
      {"strip of four with back faces", strip(4), true, {strip0, strip1}, 4, 4},
      {"strip of two", strip(2), false, {}, 0, 0},
      {"quad strip of six", quads(6), true, {quad0, quad1}, 2, 0},
      {"quad strip of five", quads(5), false, {quad0}, 1, 0},
      {"quad strip of four", quads(4), false, {quad0}, 1, 0},
      {"quad strip of three", quads(3), false, {}, 0, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Primitive> const p = c.make();
    std::string const text = Write(*p, 20.0, false, c.backFace);
    if (c.polygons == 0) {
      EXPECT_EQ(text, "");
      continue;
    }
    RibFile const rib = Read(text);
    std::vector<std::vector<double>> points = PolygonPoints(rib);
    ASSERT_EQ(points.size(), c.polygons);
    // The Sides count keeps quad strips out of this step: their row sets the flag, yet each of
    // their polygons is a front face.
    if (c.backFace && c.sides > 0) {
      // Each triangle is followed by its back face.
      std::vector<std::vector<double>> front;
      // Front and back alternate, so the even entries are the fronts: 0 and 2 of four.
      for (std::size_t i = 0; i < points.size(); i += 2) front.push_back(points[i]);
      points = front;
    }
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(rib.Count("Sides"), c.sides);
  }
  // With the one-sided flag set the pieces get no back face either.
  std::unique_ptr<Primitive> const f = fan(4)();
  EXPECT_EQ(Read(Write(*f, 20.0, true, true)).Count("Polygon"), 2u);
}

// Round shapes

TEST(RibRound, SphereAndPoint) {
  // The limits -1e+08 and 1e+08 lie far beyond the radius, so they cut nothing off the sphere. The
  // radius 0.5 ignores the line scale.
  SphereElement sphere(P(1, 2, 0), kRed, P(0, 0, 0), 0.5, 0.75, 2, 0);
  std::string const text = Write(sphere, 20.0);
  EXPECT_EQ(text,
            "\t\tAttributeBegin\n\t\t\tColor 1 0 0\n\t\t\tOpacity 0.75 0.75 0.75\n"
            "\t\t\tTranslate 1 2 -0\n\t\t\tSphere 0.5 -1e+08 1e+08 360\n\n\t\tAttributeEnd\n\n");
  Read(text);

  // A point is a sphere whose radius follows the line scale: 2 x 20 / 40 = 1.
  PointElement point(P(-1, 0.5, 4), kRed, P(0, 0, 0), 2.0, 1.0);
  std::string const dot = Write(point, 20.0);
  EXPECT_EQ(dot,
            "\t\tAttributeBegin\n\t\t\tColor 1 0 0\n\t\t\tOpacity 1 1 1\n"
            "\t\t\tTranslate -1 0.5 -4\n\t\t\tSphere 1 -1e+08 1e+08 360\n\n\t\tAttributeEnd\n\n");
  Read(dot);

  SphereElement none;
  none.SetVertices({});
  EXPECT_EQ(Write(none, 20.0), "");
}

matrix Shape() {
  // Sixteen different entries, so a transposed or misplaced one would show. Those with a single
  // index on z change sign, such as 3, 7, 9 and 15; 11 has z twice and keeps its sign.
  double m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  return matrix(4, 4, m);
}

TEST(RibSpheroid, MatrixFormSolidAxesAndBoth) {
  std::string const head =
      "\t\tAttributeBegin\n\t\t\tColor 1 0 0\n\t\t\tOpacity 1 1 1\n\t\t\tTranslate 1 2 -3\n"
      "\t\t\tConcatTransform [ 1 2 -3 4 5 6 -7 8 -9 -10 11 -12 13 14 -15 16   ]\n";
  std::string const sphere = "\t\t\tSphere 0.5 -1e+08 1e+08 360\n";
  // Rings of tube line scale x 4 / 40 = 2 at line scale 20.
  std::string const rings =
      "\t\t\tTorus 0.5 2 0 360 360\n\t\t\tRotate -90 1 0 0\n\t\t\tTorus 0.5 2 0 360 360\n"
      "\t\t\tRotate 90 0 1 0\n\t\t\tTorus 0.5 2 0 360 360\n";
  std::string const closing = "\n\t\tAttributeEnd\n\n";
  // The ring rotations add up: the first ring lies in the local xy plane, -90 about x puts the
  // second in xz, and a further 90 about the turned y puts the third in yz. Black is set only when
  // the sphere is drawn as well; rings alone keep the colour of the shape.
  struct Case {
    int axes, solid;
    std::string text;
  } const cases[] = {
      {0, 1, head + sphere + closing},
      {1, 0, head + rings + closing},
      {1, 1, head + sphere + "\t\t\tColor 0 0 0\n" + rings + closing},
      {0, 0, head + closing},
  };
  for (Case const& c : cases) {
    SpheroidElement s(P(1, 2, 3), kRed, P(0, 0, 0), Shape(), 1.0, 1, c.axes, c.solid, 0);
    // The size is the radius of the sphere and also the major radius of the rings.
    s.SetSize(0.5);
    std::string const text = Write(s, 20.0);
    EXPECT_EQ(text, c.text) << "axes " << c.axes << " solid " << c.solid;
    Read(text);
  }
}

// Rodrigues: v turned by the angle (degrees) about the axis.
Cartesian Turn(double degrees, Cartesian axis, Cartesian const& v) {
  // The axis is a copy, so normalising it leaves the caller's value alone; it must not be zero.
  // Turning (0, 0, 1) by 90 degrees about y gives cross product (1, 0, 0), cosine 0 and sine 1,
  // hence (1, 0, 0).
  axis.normalize(1.0);
  double const t = degrees * 3.141592653589793 / 180.0;
  double const c = std::cos(t), s = std::sin(t), d = Cartesian::DotProduct(axis, v);
  Cartesian const k = Cartesian::CrossProduct(axis, v);
  return Cartesian(v.x * c + k.x * s + axis.x * d * (1 - c), v.y * c + k.y * s + axis.y * d * (1 - c),
                   v.z * c + k.z * s + axis.z * d * (1 - c), 1.0);
}

// Where the written statements take the local x and y axes, seen back through the z mirror.
struct Axes {
  Cartesian x, y;
  bool rotated = false;
};
Axes WrittenAxes(RibFile const& rib) {
  Axes a{P(1, 0, 0), P(0, 1, 0)};
  std::vector<RibStatement> const r = rib.Named("Rotate");
  // Only a Rotate ahead of Scale turns the spheroid; those after it place the rings. The tests run
  // from left to right, so neither list is indexed while empty.
  if (!r.empty() && rib.Count("Scale") == 1 && r[0].line < rib.Named("Scale")[0].line) {
    std::vector<double> const n = r[0].Numbers();
    a.x = Turn(n[0], P(n[1], n[2], n[3]), a.x);
    a.y = Turn(n[0], P(n[1], n[2], n[3]), a.y);
    a.rotated = true;
  }
  // Mirroring before the turn would not change local x or y, whose z is 0, so undoing the mirror
  // afterwards is enough: a written (0, 0, -1) stands for the direction (0, 0, 1).
  a.x.z = -a.x.z;
  a.y.z = -a.y.z;
  return a;
}

// Compares the three coordinates, not the fourth component; the label tells which axis failed.
void ExpectNear(Cartesian const& a, Cartesian const& b, char const* what) {
  EXPECT_NEAR(a.x, b.x, 1e-5) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}

SpheroidElement AxesForm(Cartesian const& x, Cartesian const& y, int axes, int solid) {
  // The third axis is the cross product of the first two, which makes the set right-handed. With
  // size 1 the lengths 2, 3 and 4 come from the Scale statement alone.
  SpheroidElement s(P(0, 0, 0), kRed, P(0, 0, 0), 2.0, 3.0, 4.0, x, y,
                    Cartesian::CrossProduct(x, y), 1.0, 1, axes, solid, 0);
  // Exactly as given, not renormalised.
  s.SetXAxis(x);
  s.SetYAxis(y);
  s.SetSize(1.0);
  return s;
}

TEST(RibSpheroid, AxesFormAlongTheCoordinateAxesHasNoRotate) {
  // With the axes already in place, the only Rotate statements are the two between the rings,
  // after Scale.
  SpheroidElement const s = AxesForm(P(1, 0, 0), P(0, 1, 0), 1, 1);
  std::string const text = Write(s, 20.0);
  EXPECT_EQ(text,
            "\t\tAttributeBegin\n\t\t\tColor 1 0 0\n\t\t\tOpacity 1 1 1\n\t\t\tTranslate 0 0 -0\n"
            "\t\t\tScale 2 3 4\n\t\t\tSphere 1 -1e+08 1e+08 360\n\t\t\tColor 0 0 0\n"
            "\t\t\tTorus 1 2 0 360 360\n\t\t\tRotate -90 1 0 0\n\t\t\tTorus 1 2 0 360 360\n"
            "\t\t\tRotate 90 0 1 0\n\t\t\tTorus 1 2 0 360 360\n\n\t\tAttributeEnd\n\n");
  Read(text);
}

TEST(RibSpheroid, FirstAxisMinusXGetsNoFirstRotation) {
  // x and -x have a zero cross product, which gives no axis to turn about; the captured message
  // reports that zero length. Rings are switched off so that their rotations do not enter the
  // count.
  SpheroidElement const s = AxesForm(P(-1, 0, 0), P(0, 1, 0), 0, 1);
  std::string text;
  qeltest::Captured const out = qeltest::Capture([&] { text = Write(s, 20.0); });
  EXPECT_NE(out.out.find("zero length in Quat::seta"), std::string::npos) << out.out;
  RibFile const rib = Read(text);
  EXPECT_EQ(rib.Count("Rotate"), 0u);
  // The complete list of statements, so nothing else can stand between Translate and Scale.
  EXPECT_EQ(Names(rib), (std::vector<std::string>{"AttributeBegin", "Color", "Opacity",
                                                  "Translate", "Scale", "Sphere",
                                                  "AttributeEnd"}));
}

double const kRadian = 3.141592653589793 / 180.0;

// The written turn carries the local x axis onto the first axis direction and, for these pairs,
// y onto the second. The last pair's second cosine rounds to just below -1: its half turn about
// x is written, not lost.
TEST(RibSpheroid, AxesFormTurnsOntoTheAxes) {
  struct Case {
    Cartesian x, y;
  } const cases[] = {
      {P(0, 0, 1), P(0, 1, 0)},
      {P(0.6, 0.8, 0), P(0, 0, 1)},
      // A first turn of a hundredth of a degree is still written.
      {P(std::cos(1e-2 * kRadian), std::sin(1e-2 * kRadian), 0),
       P(-std::sin(1e-2 * kRadian), std::cos(1e-2 * kRadian), 0)},
      {P(-0.893878807484912, 0.42869726671402308, 0.13114622008002111),
       P(0.42869726671402353, 0.73180626915726366, 0.52979074919637092)},
  };
  for (Case const& c : cases) {
    // Rings are on and the solid is off, so ring rotations are present too; WrittenAxes tells them
    // apart by their place after Scale.
    SpheroidElement const s = AxesForm(c.x, c.y, 1, 0);
    std::string const text = Write(s, 20.0);
    // The arc cosine of a number below -1 is not a number and would appear as nan in the text.
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    RibFile const rib = Read(text);
    Axes const a = WrittenAxes(rib);
    // Without a Rotate the helper returns the plain unit axes, so the flag shows that a turn was
    // really found. The hundredth of a degree moves x by about 1.7e-4, well above the 1e-5
    // tolerance.
    EXPECT_TRUE(a.rotated);
    ExpectNear(a.x, c.x, "first axis");
    ExpectNear(a.y, c.y, "second axis");
    EXPECT_EQ(rib.Named("Scale")[0].Numbers(), (std::vector<double>{2, 3, 4}));
  }
}

TEST(RibRound, NoVertexWritesNothing) {
  SpheroidElement s = AxesForm(P(1, 0, 0), P(0, 1, 0), 1, 1);
  // Axes, size and both drawing switches stay valid; only the position is taken away.
  s.SetVertices({});
  EXPECT_EQ(Write(s, 20.0), "");
  PointElement p(P(0, 0, 0), kRed, P(0, 0, 0), 2.0, 1.0);
  p.SetVertices({});
  EXPECT_EQ(Write(p, 20.0), "");
}

}  // namespace
