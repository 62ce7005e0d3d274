/*
 * Checks how Displayobject exports its drawables, picks them and turns points between frames. The
 * export tests fill one object with Logged drawables, whose writers append their arguments to a
 * shared log and put their name in the stream, so the text shows the order of the calls and the
 * log what each was given. Picking and volume tests place plain drawables under a turned and
 * shifted object and look for them where they are drawn. The view is read from the current GL
 * state, so a test that depends on it sets the viewport and matrices first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/glstage/frustum.h"
#include "platform/gl/glcontext.h"
#include "primitives/cdisplayobject.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Enabled;
using glyphtest::Near;
using glyphtest::P;
using glyphtest::StreamText;

// What a writer was handed.
struct WriterCall {
  // Logged fills this struct by position, so the order of the fields must match its two braced
  // lists.
  std::string name;
  std::string kind;  // "ps" or "pov"
  double shift[4];   // the first double, then sx, sy, sz
  matrix rotation;
  Cartesian origin;
  // In order xoff, yoff, xscale, yscale and xscaleps; all zero for a POV-Ray call, which has no
  // page.
  double page[5];
  int planes;
  bool clip_plane0;
};

// A drawable of class Base whose writers log their arguments and write "<name> <kind>".
template <typename Base>
class Logged : public Base {
 public:
  // The remaining arguments go on to Base's constructor. The log is only pointed to, so it has to
  // outlive the drawable.
  template <typename... Args>
  Logged(std::vector<WriterCall>* log, std::string name, Args&&... args)
      : Base(std::forward<Args>(args)...), log_(log), name_(std::move(name)) {}
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override {
    // The names not declared here, such as radius, objrotmatrix, v and fp, are parameters supplied
    // by the argument macro.
    log_->push_back({name_, "ps", {radius, ox, oy, oz}, objrotmatrix, objorigin,
                     {xoff, yoff, xscale, yscale, xscaleps}, v.GetNumberOfPlanes(),
                     Enabled(GL_CLIP_PLANE0)});
    fp << name_ << " ps\n";
  }
  void DrawPovray(QEL_POVRAY_ARGS) override {
    log_->push_back({name_, "pov", {radius, ox, oy, oz}, objrotmatrix, objorigin, {},
                     v.GetNumberOfPlanes(), Enabled(GL_CLIP_PLANE0)});
    fp << name_ << " pov\n";
  }

 private:
  std::vector<WriterCall>* log_;
  std::string name_;
};

class Plain : public Primitive {
 public:
  explicit Plain(Cartesian const& at = Cartesian()) { origin = at; }
  // Does nothing, since these tests need only the origin and the writers.
  void draw(double const*, int) override {}
  void set_draw_colour(float const*) override {}
};

using LoggedPrim = Logged<Plain>;
using LoggedImage = Logged<BillBoard>;
using LoggedLabel = Logged<Text>;
using LoggedWindowLabel = Logged<BillBoardText>;

// The label at its anchor (its origin and first vertex).
template <typename Label>
std::unique_ptr<Label> LabelAt(std::vector<WriterCall>* log, std::string name,
                               Cartesian const& anchor) {
  auto label = std::make_unique<Label>(log, std::move(name));
  label->set_origin(anchor);
  return label;
}

std::vector<std::string> Names(std::vector<WriterCall> const& calls) {
  std::vector<std::string> names;
  for (WriterCall const& c : calls) names.push_back(c.name + " " + c.kind);
  return names;
}

void ExpectSameMatrix(matrix const& got, matrix const& want) {
  // The sizes are checked before any element is read. A failed ASSERT leaves only this helper, so
  // the calling test carries on.
  ASSERT_EQ(got.get_rows(), 4u);
  ASSERT_EQ(got.get_columns(), 4u);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got(r, c), want(r, c), 1e-12) << r << "," << c;
}

Quat Identity() { return Quat(0.0, 0.0, 0.0, -1, 0.0); }
// Turns x into y.
Quat AboutZ() { return Quat(0.0, 0.0, 1.0, 1, 90.0); }

// An 800 x 600 viewport over a view 20 by 15 units.
void WideView() {
  // Viewport and view share the ratio 4:3. The model-view matrix is left current, so a later
  // glScaled acts on it and not on the projection.
  glViewport(0, 0, 800, 600);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-10.0, 10.0, -7.5, 7.5, -10.0, 10.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

class DisplayExport : public glyphtest::GLTest {
 protected:
  std::vector<WriterCall> log;
};

TEST_F(DisplayExport, PostScriptHandsEveryListThePageAndTheSmallerHalfExtent) {
  LoggedPrim p1(&log, "p1"), p2(&log, "p2"), s1(&log, "s1");
  LoggedImage i1(&log, "i1");
  auto t1 = LabelAt<LoggedLabel>(&log, "t1", P(0, 0, 0));
  Displayobject obj;
  // Added in a different order from the one expected in the text, so the output order has to come
  // from the kinds of list and not from the order of the calls.
  obj.add_text_primitive(t1.get());
  obj.add_image_primitive(&i1);
  obj.add_surf_primitive(&s1);
  obj.add_primitive(&p1);
  obj.add_primitive(&p2);
  obj.quat = AboutZ();
  obj.set_origin(1.0, 2.0, 3.0);
  WideView();
  std::string const text = StreamText([&](std::ofstream& out) {
    obj.DrawPostscript(out, Identity(), 0.5, 4.0, 5.0, 6.0);
  });
  EXPECT_EQ(text, "p1 ps\np2 ps\ns1 ps\ni1 ps\nt1 ps\n");
  ASSERT_EQ(log.size(), 5u);
  for (WriterCall const& c : log) {
    EXPECT_EQ(c.page[0], 297.0);
    EXPECT_EQ(c.page[1], 421.0);
    // The view reaches 10 sideways and 7.5 upwards from its centre, and both scales get the
    // smaller of the two.
    EXPECT_NEAR(c.page[2], 7.5, 1e-5);
    EXPECT_NEAR(c.page[3], 7.5, 1e-5);
    EXPECT_EQ(c.page[4], 421.0);
    EXPECT_EQ(c.shift[0], 0.5);
    EXPECT_EQ(c.shift[1], 4.0);
    EXPECT_EQ(c.shift[3], 6.0);
    // The writers get the inverse of the object's own rotation. The view passed in is the
    // identity, so it adds nothing here.
    ExpectSameMatrix(c.rotation, AboutZ().getInvMatrix());
    EXPECT_TRUE(Near(c.origin, P(1, 2, 3)));
    EXPECT_EQ(c.planes, 6);
  }
  // The corners are measured in the view's frame: tilted 45 degrees about x, the view's
  // height shrinks to 7.5 cos 45.
  log.clear();
  StreamText([&](std::ofstream& out) {
    obj.DrawPostscript(out, Quat(1.0, 0.0, 0.0, 1, 45.0), 0.0, 0.0, 0.0, 0.0);
  });
  ASSERT_FALSE(log.empty());
  EXPECT_NEAR(log[0].page[2], 7.5 * std::sqrt(0.5), 1e-5);
  EXPECT_NEAR(log[0].page[3], 7.5 * std::sqrt(0.5), 1e-5);
}

TEST_F(DisplayExport, PostScriptWritesNothingForAViewWithoutExtent) {
  struct Case {
    char const* name;
    void (*view)();
  };
  Case const cases[] = {
      {"empty viewport", [] { glViewport(0, 0, 0, 0); }},
      {"corners that coincide", [] { glScaled(0.0, 0.0, 0.0); }},
  };
  LoggedPrim p1(&log, "p1");
  auto t1 = LabelAt<LoggedLabel>(&log, "t1", P(0, 0, 0));
  Displayobject obj;
  obj.add_primitive(&p1);
  obj.add_text_primitive(t1.get());
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    WideView();
    // Runs after WideView and spoils one part of it, either the viewport or the model-view matrix;
    // the next round sets everything up again.
    c.view();
    std::string text;
    std::string const out = qeltest::Capture([&] {
      text = StreamText([&](std::ofstream& s) { obj.DrawPostscript(s, Identity(), 0.0, 0, 0, 0); });
    }).out;
    EXPECT_EQ(text, "");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(out, "DrawPostscript: the view has no extent, nothing written\n");
  }
}

TEST_F(DisplayExport, PovRayWritesPrimitivesThenSurfacesAndLabelsOnlyLabelsAndImages) {
  LoggedPrim p1(&log, "p1"), s1(&log, "s1");
  LoggedImage i1(&log, "i1");
  auto t1 = LabelAt<LoggedLabel>(&log, "t1", P(0, 0, 0));
  Displayobject obj;
  obj.add_surf_primitive(&s1);
  obj.add_primitive(&p1);
  obj.add_image_primitive(&i1);
  obj.add_text_primitive(t1.get());
  obj.quat = AboutZ();
  obj.set_origin(1.0, 2.0, 3.0);
  glyphtest::SetOrtho(128, -8, 8, -8, 8, -8, 8);
  // Images and labels are held by the object too but are absent here: OutputTextLabels writes
  // them, labels before images.
  EXPECT_EQ(StreamText([&](std::ofstream& out) {
              obj.DrawPovRay(out, Identity(), 0.5, 4.0, 5.0, 6.0);
            }),
            "p1 pov\ns1 pov\n");
  for (WriterCall const& c : log) {
    EXPECT_EQ(c.shift[2], 5.0);
    ExpectSameMatrix(c.rotation, AboutZ().getInvMatrix());
    EXPECT_TRUE(Near(c.origin, P(1, 2, 3)));
    EXPECT_EQ(c.planes, 6);
  }
  log.clear();
  EXPECT_EQ(StreamText([&](std::ofstream& out) {
              obj.OutputTextLabels(out, Identity(), 0.5, 4.0, 5.0, 6.0);
            }),
            "t1 pov\ni1 pov\n");
  ASSERT_EQ(log.size(), 2u);
  ExpectSameMatrix(log[0].rotation, AboutZ().getInvMatrix());
}

// With no context current nothing GL holds can be read: every drawable is written, unclipped,
// and nothing is printed; the caller's context is current again afterwards.
TEST_F(DisplayExport, PovRayWithoutAContextWritesEverythingUnclipped) {
  LoggedPrim p1(&log, "p1"), s1(&log, "s1");
  Displayobject obj;
  obj.add_primitive(&p1);
  obj.add_surf_primitive(&s1);
  qelgl::CurrentContext const mine = qelgl::CurrentContext::Record();
  ASSERT_NE(mine.kind(), qelgl::CurrentContext::kNone);
  qelgl::CurrentContext().MakeCurrent();  // releases it
  std::string text;
  std::string const out = qeltest::Capture([&] {
    text = StreamText([&](std::ofstream& s) { obj.DrawPovRay(s, Identity(), 0.0, 0, 0, 0); });
  }).out;
  // Made current again before any check on the results, so that a failure there cannot leave the
  // rest of the test without a context.
  ASSERT_TRUE(mine.MakeCurrent());
  EXPECT_EQ(text, "p1 pov\ns1 pov\n");
  ASSERT_EQ(log.size(), 2u);
  for (WriterCall const& c : log) EXPECT_EQ(c.planes, 0) << c.name;
  EXPECT_EQ(out, "");
}

TEST_F(DisplayExport, LabelsUnderClipPlaneZeroKeepToTheClipVolume) {
  // Turned about z and moved down by 5: anchor (0, 10, 0) is tested at R^T (v + origin) =
  // (5, 0, 0), inside the view; anchor (10, 0, 0) at (-5, -10, 0), outside.
  auto inside = LabelAt<LoggedLabel>(&log, "inside", P(0, 10, 0));
  auto outside = LabelAt<LoggedLabel>(&log, "outside", P(10, 0, 0));
  auto window = LabelAt<LoggedWindowLabel>(&log, "window", P(20, 20, 0));
  LoggedImage image(&log, "image");
  Displayobject obj;
  obj.add_text_primitive(outside.get());
  obj.add_text_primitive(inside.get());
  obj.add_text_primitive(window.get());
  // The window label, at (15, -20, 0) once turned and moved, lies outside the view as well but is
  // written all the same, as is the image: only ordinary labels are tested.
  obj.add_image_primitive(&image);
  obj.quat = AboutZ();
  obj.set_origin(0.0, -5.0, 0.0);
  for (bool clipped : {false, true}) {
    SCOPED_TRACE(clipped ? "clip plane 0 on" : "clip plane 0 off");
    log.clear();
    glyphtest::SetOrtho(128, -8, 8, -8, 8, -8, 8);
    // These planes keep z between -5 and 5. Every anchor has z = 0, so it is the sides of the view
    // that shut out the label called outside.
    double const front[4] = {0, 0, 1, 5}, back[4] = {0, 0, -1, 5};
    glClipPlane(GL_CLIP_PLANE0, front);
    glClipPlane(GL_CLIP_PLANE1, back);
    // Plane 0 alone acts as the switch for the clip test. Plane 1 is not enabled here, yet it is
    // found on after a clipped export.
    if (clipped) glEnable(GL_CLIP_PLANE0);
    std::string const text = StreamText([&](std::ofstream& out) {
      obj.OutputTextLabels(out, Identity(), 0.0, 0.0, 0.0, 0.0);
    });
    if (clipped) {
      EXPECT_EQ(text, "inside pov\nwindow pov\nimage pov\n");
    } else {
      EXPECT_EQ(text, "outside pov\ninside pov\nwindow pov\nimage pov\n");
    }
    // The planes are off while each writer runs and both on afterwards.
    for (WriterCall const& c : log) EXPECT_FALSE(c.clip_plane0) << c.name;
    EXPECT_EQ(Enabled(GL_CLIP_PLANE0), clipped);
    EXPECT_EQ(Enabled(GL_CLIP_PLANE1), clipped);
    // Both go off so that nothing carries over into what follows.
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
  }
}

// The near and far points under the four corners of a square of 8 pixels round the window
// point showing (x, y) of a 128-pixel view over [-8, 8].
std::vector<Cartesian> PickAround(double x, double y) {
  // There are 8 pixels to a unit, so x = -2 becomes 48 and y = 0 becomes 63, and the square is one
  // unit wide. getxyzc reads the current view, so the matrices must be set before this is called.
  double const wx = (x + 8.0) / 16.0 * 128.0;
  double const wy = 127.0 - (y + 8.0) / 16.0 * 128.0;  // window y runs down
  std::vector<Cartesian> corners;
  double const round[4][2] = {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}};
  for (auto const& d : round)
    for (Cartesian const& c : getxyzc(wx + d[0], wy + d[1])) corners.push_back(c);
  return corners;
}

TEST_F(DisplayExport, PickingFindsTheOriginAsDrawn) {
  // Turned about z and moved by (1, 0, 0), origins (0, 3, 0) and (3, 0, 0) are drawn at
  // (-2, 0, 0) and (1, 3, 0).
  Plain a(P(0, 3, 0)), b(P(3, 0, 0));
  Text la, lb;
  la.SetOrigin(P(0, 3, 0));
  lb.SetOrigin(P(3, 0, 0));
  Displayobject obj;
  obj.add_primitive(&a);
  obj.add_primitive(&b);
  obj.add_text_primitive(&la);
  obj.add_text_primitive(&lb);
  obj.quat = AboutZ();
  obj.set_origin(1.0, 0.0, 0.0);
  glyphtest::SetOrtho(128, -8, 8, -8, 8, -8, 8);
  struct Case {
    double x, y;
    int index;
  };
  // The last two picks are misses on purpose: (4, 0) is where the second origin would appear if
  // the turn were left out, and (1, -3) where it would appear if turned the wrong way.
  for (Case const& c : {Case{-2, 0, 0}, Case{1, 3, 1}, Case{4, 0, -1}, Case{1, -3, -1}}) {
    SCOPED_TRACE(testing::Message() << "pick at " << c.x << ", " << c.y);
    std::vector<Cartesian> const pick = PickAround(c.x, c.y);
    EXPECT_EQ(obj.findprimitive(pick), c.index);
    // Labels and primitives share the same two origins, so one index serves for both lookups.
    SimpleText* const want = c.index < 0 ? nullptr : (c.index == 0 ? &la : &lb);
    EXPECT_EQ(obj.findtextprimitive(pick), want);
  }
  EXPECT_EQ(Displayobject().findprimitive(PickAround(0, 0)), -1);
}

// The box lo <= x, y, z <= hi with its planes' normals facing out, the sense in which a
// display object selects inside a volume.
Volume OutwardBox(double lo, double hi) {
  Volume v;
  // For a point inside, each plane's expression is negative. With lo = -2.5, hi = 2.5 and x = 1,
  // the first two give -3.5 and -1.5.
  v.AddPlane(Plane(-1.0, 0.0, 0.0, lo));
  v.AddPlane(Plane(1.0, 0.0, 0.0, -hi));
  v.AddPlane(Plane(0.0, -1.0, 0.0, lo));
  v.AddPlane(Plane(0.0, 1.0, 0.0, -hi));
  v.AddPlane(Plane(0.0, 0.0, -1.0, lo));
  v.AddPlane(Plane(0.0, 0.0, 1.0, -hi));
  return v;
}

TEST_F(DisplayExport, PrimitivesInAVolumeByTheirOriginsAsDrawn) {
  // Turned about z and moved by (1, 0, 0): drawn at (-2, 0, 0), (1, 0, 0) and (1, 3, 0).
  Plain a(P(0, 3, 0)), b(P(0, 0, 0)), c(P(3, 0, 0));
  Displayobject obj;
  for (Plain* p : {&a, &b, &c}) obj.add_primitive(p);
  obj.quat = AboutZ();
  obj.set_origin(1.0, 0.0, 0.0);
  // A volume without planes excludes nothing, so every index comes back.
  EXPECT_EQ(obj.GetPrimitivesInVolume(Volume()), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(obj.GetPrimitivesInVolume(OutwardBox(-2.5, 2.5)), (std::vector<int>{0, 1}));
  // Normals facing in, as a clip volume has them, select the other way round.
  EXPECT_TRUE(glyphtest::Box(-2.5, 2.5).PointInVolume(P(1, 0, 0)));
  EXPECT_EQ(obj.GetPrimitivesInVolume(glyphtest::Box(-2.5, 2.5)), (std::vector<int>{}));
  EXPECT_TRUE(Displayobject().GetPrimitivesInVolume(Volume()).empty());

  // Points on a plane are accepted; at the plane's foot point the direction to it has no
  // length, which the normalisation reports.
  Plain on(P(2.5, 1, 1)), foot(P(2.5, 0, 0)), beyond(P(2.6, 0, 0));
  // Left unturned and unmoved, so the origins are drawn exactly where they were given and can lie
  // right on the plane x = 2.5.
  Displayobject flat;
  for (Plain* p : {&on, &foot, &beyond}) flat.add_primitive(p);
  std::vector<int> found;
  std::string const out =
      qeltest::Capture([&] { found = flat.GetPrimitivesInVolume(OutwardBox(-2.5, 2.5)); }).out;
  EXPECT_EQ(found, (std::vector<int>{0, 1}));
  // rfind with position 0 asks whether the output begins with the message, so further text may
  // follow it.
  EXPECT_EQ(out.rfind("zero length vector in Cartesian::normalize", 0), 0u) << out;
}

TEST_F(DisplayExport, OriginsAndPointsTurnedByTheInverseRotation) {
  Plain a(Cartesian(1.0, 2.0, 3.0, 0.5));
  Displayobject obj;
  obj.add_primitive(&a);
  obj.quat = AboutZ();
  // Each of these calls returns a new array of four doubles that the caller owns, so it is copied
  // and then released.
  auto values = [](double* d) {
    std::vector<double> v(d, d + 4);
    delete[] d;
    return v;
  };
  auto near4 = [](std::vector<double> const& got, std::vector<double> const& want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << "element " << i;
  };
  near4(values(obj.get_primorigin(0)), {1, 2, 3, 0.5});
  // The inverse of the turn takes (1, 2, 3) to (2, -1, 3). The fourth value becomes 1 here, while
  // get_primorigin keeps the stored 0.5.
  near4(values(obj.get_primoriginrot(0)), {2, -1, 3, 1});
  near4(values(obj.rotate_point(1, 0, 0)), {0, -1, 0, 1});
}

TEST_F(DisplayExport, LabelsMoveAlongTheWindowAxes) {
  double const h = std::sqrt(0.5);
  struct Case {
    char const* name;
    std::vector<double> view;  // w, x, y, z
    Quat object;
    Cartesian step, moved;
  };
  // In the last case the step tells the two orders apart. Undoing the object's turn first takes
  // (0, 1, 0) to (0, 0, -1), which the view's turn about z leaves alone; the other order would end
  // at (1, 0, 0).
  Case const cases[] = {
      {"identity", {1, 0, 0, 0}, Identity(), P(1, 2, 3), P(1, 2, 3)},
      {"view turned about z", {h, 0, 0, h}, Identity(), P(1, 0, 0), P(0, -1, 0)},
      {"object turned about z", {1, 0, 0, 0}, AboutZ(), P(1, 0, 0), P(0, -1, 0)},
      // The view's turn first, then the object's: undone in the reverse order.
      {"both", {h, 0, 0, h}, Quat(1.0, 0.0, 0.0, 1, 90.0), P(0, 1, 0), P(0, 0, -1)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Displayobject obj;
    obj.quat = c.object;
    // The view is accepted both as a plain array and as a vector, and the two overloads must
    // agree.
    for (bool array : {false, true}) {
      Text label;
      // Starting away from zero shows that the step is added to the old position; origin and
      // vertex have to move together.
      label.set_origin(P(1, 1, 1));
      if (array)
        obj.MoveTextPrimitiveInWindowCoords(&label, c.step.x, c.step.y, c.step.z, c.view.data());
      else
        obj.MoveTextPrimitiveInWindowCoords(&label, c.step.x, c.step.y, c.step.z, c.view);
      Cartesian const want = P(1 + c.moved.x, 1 + c.moved.y, 1 + c.moved.z);
      EXPECT_TRUE(Near(label.get_origin(), want, 1e-9));
      ASSERT_EQ(label.GetVertices().size(), 1u);
      EXPECT_TRUE(Near(label.GetVertices()[0], want, 1e-9));
    }
  }
}

}  // namespace
