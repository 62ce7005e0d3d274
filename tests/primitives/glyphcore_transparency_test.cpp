#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "primitives/cdisplayobject.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::CallLog;
using glyphtest::Capture;
using glyphtest::Enabled;
using glyphtest::FbItem;
using glyphtest::Near;
using glyphtest::OfToken;
using glyphtest::P;

// A simple piece: draws a pass-through token with its number and a point at its own origin,
// and logs the state it was drawn in and its deletion.
class Piece : public Primitive {
 public:
  Piece(int id, Cartesian const& at, CallLog* log, bool line)
      : id_(id), log_(log), line_(line) {
    origin = at;
    size = 2.0 + id;
  }
  ~Piece() override { log_->calls.push_back("delete " + std::to_string(id_)); }
  void draw(double const* colour, int mode) override {
    std::ostringstream s;
    s << "draw " << id_ << (colour ? " colour " : " null ") << mode << " lighting "
      << Enabled(GL_LIGHTING) << " width " << glyphtest::CurrentLineWidth() << " depthmask "
      << glyphtest::IntegerState(GL_DEPTH_WRITEMASK);
    log_->calls.push_back(s.str());
    glPassThrough(static_cast<GLfloat>(id_));
    glBegin(GL_POINTS);
    glVertex3d(origin.x, origin.y, origin.z);
    glEnd();
  }
  void set_draw_colour(float const* c) override {
    log_->calls.push_back(std::string("colour ") + std::to_string(id_) + (c ? " set" : " null"));
  }
  bool isLine() const override { return line_; }

 private:
  int id_;
  CallLog* log_;
  bool line_;
};

// A primitive that breaks into pieces at the given points, numbered from `first`, and logs
// the placement it was handed.
class Source : public Primitive {
 public:
  Source(std::string name, CallLog* log, int first, std::vector<Cartesian> at,
         std::vector<bool> lines = {})
      : name_(std::move(name)), log_(log), first_(first), at_(std::move(at)),
        lines_(std::move(lines)) {}
  void draw(double const*, int) override {}
  void set_draw_colour(float const*) override {}
  std::vector<Primitive*> GetSimplePrimitives(Volume const& v, matrix const& R,
                                              Cartesian const& o, int a, int b) const override {
    std::ostringstream s;
    s << "pieces " << name_ << " planes " << v.GetNumberOfPlanes() << " origin " << o.x << " "
      << o.y << " " << o.z << " range " << a << " " << b;
    log_->calls.push_back(s.str());
    rotations.push_back(R);
    std::vector<Primitive*> out;
    for (std::size_t i = 0; i < at_.size(); ++i)
      out.push_back(new Piece(first_ + static_cast<int>(i), at_[i], log_,
                              i < lines_.size() && lines_[i]));
    return out;
  }
  mutable std::vector<matrix> rotations;

 private:
  std::string name_;
  CallLog* log_;
  int first_;
  std::vector<Cartesian> at_;
  std::vector<bool> lines_;
};

class Transparency : public glyphtest::GLTest {
 protected:
  // The pass's standard output.
  std::string Run(std::vector<Displayobject> const& objects, bool rebuild) {
    return qeltest::Capture([&] {
             DrawSortedTransparentPrimitives(objects, 3, 1.0, 2.0, {{1.0}}, {P(1, 2, 3)}, true,
                                             rebuild);
           }).out;
  }
  // The numbers of the pieces in the order drawn, from the feedback buffer.
  std::vector<int> Order(std::vector<Displayobject> const& objects, bool rebuild,
                         std::function<void()> const& view = [] {}) {
    std::vector<FbItem> items = Capture([&] {
      view();
      Run(objects, rebuild);
    });
    std::vector<int> order;
    for (FbItem const& item : OfToken(items, GL_PASS_THROUGH_TOKEN))
      order.push_back(static_cast<int>(item.pass));
    return order;
  }
  std::vector<std::string> Drawn() const {
    std::vector<std::string> out;
    for (std::string const& c : log.calls)
      if (c.rfind("draw ", 0) == 0) out.push_back(c);
    return out;
  }
  // The pieces belong to the pass's cache until the next rebuild; they log into `log`.
  void TearDown() override {
    Run({}, true);
    glyphtest::GLTest::TearDown();
  }
  CallLog log;
};

// Object a is turned 90 degrees about x and b 90 degrees about y; each piece's depth is the
// eye z of R^T c + origin (R the object's rotation), which orders them b2, a1, b1, a2.
struct TwoObjects {
  explicit TwoObjects(CallLog* log)
      : a("a", log, 1, {P(0, 2, 0), P(0, 0, 3)}), b("b", log, 3, {P(2, 0, 0), P(0, 0, 1)}) {
    objects[0].quat = Quat(1.0, 0.0, 0.0, 1, 90.0);
    objects[0].set_origin(0.0, 0.0, 1.0);
    objects[0].add_primitive(&a);
    objects[1].quat = Quat(0.0, 1.0, 0.0, 1, 90.0);
    objects[1].set_origin(0.0, 0.0, -2.0);
    objects[1].add_primitive(&b);
  }
  Source a, b;
  std::vector<Displayobject> objects = std::vector<Displayobject>(2);
};

TEST_F(Transparency, DrawsEveryPieceBackToFrontUnplaced) {
  TwoObjects scene(&log);
  std::vector<FbItem> items = Capture([&] { Run(scene.objects, true); });
  std::vector<int> order;
  std::vector<Cartesian> at;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (items[k].token != GL_PASS_THROUGH_TOKEN) continue;
    order.push_back(static_cast<int>(items[k].pass));
    ASSERT_LT(k + 1, items.size());
    at.push_back(items[k + 1].v.at(0).point());
  }
  EXPECT_EQ(order, (std::vector<int>{4, 1, 3, 2}));
  // Drawn where the piece stands, under the model-view of the call alone.
  ASSERT_EQ(at.size(), 4u);
  EXPECT_TRUE(Near(at[0], P(0, 0, 1)));
  EXPECT_TRUE(Near(at[1], P(0, 2, 0)));
  EXPECT_TRUE(Near(at[2], P(2, 0, 0)));
  EXPECT_TRUE(Near(at[3], P(0, 0, 3)));
  // Each object's primitives were handed its inverse rotation and origin, the near and far
  // planes, and the whole range.
  EXPECT_EQ(log.calls[0], "pieces a planes 2 origin 0 0 1 range -1 -1");
  ASSERT_EQ(scene.a.rotations.size(), 1u);
  matrix const want = scene.objects[0].quat.getInvMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(scene.a.rotations[0](r, c), want(r, c), 1e-12);
  for (std::string const& d : Drawn()) EXPECT_NE(d.find(" null 0 "), std::string::npos) << d;
}

TEST_F(Transparency, WithoutRebuildReusesThePiecesForTheCurrentViewAndPlacement) {
  TwoObjects scene(&log);
  Order(scene.objects, true);
  log.calls.clear();
  // Seen from behind, the order turns round.
  EXPECT_EQ(Order(scene.objects, false, [] { glRotated(180.0, 0.0, 1.0, 0.0); }),
            (std::vector<int>{2, 3, 1, 4}));
  // Moving an object re-sorts its pieces; turning it back to the identity too.
  scene.objects[1].set_origin(0.0, 0.0, 10.0);
  scene.objects[0].quat = Quat(0.0, 0.0, 0.0, -1, 0.0);
  EXPECT_EQ(Order(scene.objects, false), (std::vector<int>{1, 2, 4, 3}));
  for (std::string const& c : log.calls) EXPECT_EQ(c.find("pieces"), std::string::npos) << c;
  EXPECT_EQ(scene.a.rotations.size(), 1u);
}

TEST_F(Transparency, ARebuildDeletesTheOldPiecesFirstAndSurfacesComeFirst) {
  Source prim("p", &log, 1, {P(0, 0, 0)});
  Source surface("s", &log, 2, {P(0, 0, 1)});
  std::vector<Displayobject> objects(1);
  objects[0].add_primitive(&prim);
  objects[0].add_surf_primitive(&surface);
  // Whatever their transparency.
  prim.set_transparent(0);
  surface.set_transparent(-3);
  Run(objects, true);
  Run(objects, true);
  std::vector<std::string> made;
  for (std::string const& c : log.calls)
    if (c.rfind("draw", 0) != 0 && c.rfind("colour", 0) != 0) made.push_back(c);
  EXPECT_EQ(made, (std::vector<std::string>{"pieces s planes 2 origin 0 0 0 range -1 -1",
                                            "pieces p planes 2 origin 0 0 0 range -1 -1",
                                            "delete 2", "delete 1",
                                            "pieces s planes 2 origin 0 0 0 range -1 -1",
                                            "pieces p planes 2 origin 0 0 0 range -1 -1"}));
  // The cache holds copies: the primitives can go without the pass noticing.
  objects[0].clear_prims();
  EXPECT_EQ(Order(objects, false), (std::vector<int>{1, 2}));
}

TEST_F(Transparency, HiddenObjectsAndListsOfAnotherLength) {
  Source a("a", &log, 1, {P(0, 0, 0)});
  Source b("b", &log, 2, {P(0, 0, 1)});
  Source c("c", &log, 3, {P(0, 0, 2)});
  std::vector<Displayobject> objects(2);
  objects[0].add_primitive(&a);
  objects[1].add_primitive(&b);
  objects[1].visible = 0;
  EXPECT_EQ(Order(objects, true), (std::vector<int>{1}));
  // Hidden at the rebuild: nothing to show when it turns visible.
  objects[1].visible = 1;
  EXPECT_EQ(Order(objects, false), (std::vector<int>{1}));
  objects[1].visible = 0;
  EXPECT_EQ(Order(objects, true), (std::vector<int>{1}));
  objects[1].visible = 1;
  EXPECT_EQ(Order(objects, true), (std::vector<int>{1, 2}));
  // Visible at the rebuild and hidden now: left out.
  objects[0].visible = 0;
  EXPECT_EQ(Order(objects, false), (std::vector<int>{2}));
  objects[0].visible = 1;
  // A longer list: the third object has no cache entry; a shorter one: only the first.
  std::vector<Displayobject> longer = objects;
  longer.emplace_back();
  longer.back().add_primitive(&c);
  EXPECT_EQ(Order(longer, false), (std::vector<int>{1, 2}));
  EXPECT_EQ(Order({objects[0]}, false), (std::vector<int>{1}));
}

TEST_F(Transparency, FiveTimingLinesInOrderOnEveryCall) {
  Source a("a", &log, 1, {P(0, 0, 0)});
  std::vector<Displayobject> objects(1);
  objects[0].add_primitive(&a);
  std::vector<Displayobject> none;
  char const* const labels[] = {"Time for GetPrimitives", "Time for setup sort", "Time for sort",
                                "Time for draw", "Time for transparency"};
  for (auto const& [list, rebuild] : {std::pair{&none, true}, std::pair{&none, false},
                                      std::pair{&objects, true}, std::pair{&objects, false}}) {
    std::istringstream out(Run(*list, rebuild));
    std::string line;
    for (char const* label : labels) {
      ASSERT_TRUE(std::getline(out, line)) << label;
      // The label, then at once the value, whose form is the stream's.
      EXPECT_EQ(line.rfind(label, 0), 0u) << line;
      EXPECT_GT(line.size(), std::string(label).size()) << line;
      EXPECT_NE(line[std::string(label).size()], ' ') << line;
    }
    EXPECT_FALSE(std::getline(out, line)) << line;
  }
}

TEST_F(Transparency, DrawingStateAndWhatItLeavesBehind) {
  // Back to front: a solid, a line, a solid, a line.
  Source a("a", &log, 1, {P(0, 0, -4), P(0, 0, -3), P(0, 0, -2), P(0, 0, -1)},
           {false, true, false, true});
  std::vector<Displayobject> objects(1);
  objects[0].add_primitive(&a);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  GLfloat const grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  glMaterialfv(GL_FRONT, GL_SPECULAR, grey);
  Run(objects, true);
  // Lighting for solids, off with the piece's own width for lines, depth writes off; each
  // piece's own colour.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{
                         "draw 1 null 0 lighting 1 width 1 depthmask 0",
                         "draw 2 null 0 lighting 0 width 4 depthmask 0",
                         "draw 3 null 0 lighting 1 width 4 depthmask 0",
                         "draw 4 null 0 lighting 0 width 6 depthmask 0"}));
  EXPECT_EQ(log.calls[1], "colour 1 null");
  EXPECT_TRUE(Enabled(GL_BLEND));
  EXPECT_EQ(glyphtest::IntegerState(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(glyphtest::IntegerState(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  GLint modes[2];
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
  EXPECT_EQ(modes[1], GL_FILL);
  for (GLenum face : {GL_FRONT, GL_BACK}) {
    GLfloat specular[4];
    glGetMaterialfv(face, GL_SPECULAR, specular);
    for (float s : specular) EXPECT_EQ(s, 1.0f);
  }
  EXPECT_EQ(glyphtest::IntegerState(GL_DEPTH_WRITEMASK), GL_TRUE);
  EXPECT_FALSE(Enabled(GL_LIGHTING));  // as the last piece, a line, left it
  // Nothing drawn: lighting stays on.
  Run({}, true);
  EXPECT_TRUE(Enabled(GL_LIGHTING));
}

TEST_F(Transparency, TransparentPrimitivesAreThoseAboveZero) {
  std::vector<std::unique_ptr<Source>> prims;
  Displayobject obj;
  for (int t : {0, 1, -1, 2}) {
    prims.push_back(std::make_unique<Source>("p", &log, 0, std::vector<Cartesian>{}));
    prims.back()->set_transparent(t);
    obj.add_primitive(prims.back().get());
  }
  Source surface("s", &log, 0, {});
  surface.set_transparent(1);
  obj.add_surf_primitive(&surface);
  EXPECT_EQ(obj.GetTransparentPrimitives(),
            (std::vector<Primitive*>{prims[1].get(), prims[3].get()}));
  EXPECT_TRUE(Displayobject().GetTransparentPrimitives().empty());
}

}  // namespace
