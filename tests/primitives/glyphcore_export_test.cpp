#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <locale>
#include <memory>
#include <ios>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/streamnum.h"
#include "primitives/collections.h"
#include "primitives/exportframe.h"
#include "primitives/lines.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::CallLog;
using glyphtest::ExportArgs;
using glyphtest::Near;
using glyphtest::RecordingPrimitive;

Quat Identity() { return Quat(0.0, 0.0, 0.0, -1, 0.0); }

TEST(ExportFrameTest, PagePointAndDepthOfANeutralFrame) {
  ExportFrame frame(Identity(), 0, 0, 0, matrix(4, kdelta), Cartesian(0, 0, 0, 1), 297, 421, 10,
                    10, 421);
  Cartesian q = frame.ViewPoint(Cartesian(1, 2, 3, 1));
  Cartesian page = frame.PagePoint(q);
  EXPECT_NEAR(page.x, 339.1, 1e-9);
  EXPECT_NEAR(page.y, 505.2, 1e-9);
  EXPECT_EQ(page.z, 3.0);
}

// Origin (1, 0, 0), object rotation 90 degrees about z, shift (0, 0, 1), view 90 degrees about x,
// half extents 2 and 4.
TEST(ExportFrameTest, FrameAppliesOriginRotationShiftAndViewInThatOrder) {
  matrix turn_z = Quat(0, 0, 1, 1, 90.0).getMatrix();
  Quat view(1, 0, 0, 1, 90.0);
  ExportFrame frame(view, 0, 0, 1, turn_z, Cartesian(1, 0, 0, 1), 100, 200, 2, 4, 10);
  Cartesian v(1, 0, 0, 1);
  // v + origin = (2, 0, 0); turned about z: (0, 2, 0); shifted: (0, 2, 1); about x: (0, -1, 2).
  EXPECT_TRUE(Near(frame.ObjectPoint(v), Cartesian(0, 2, 0, 1), 1e-12));
  Cartesian q = frame.ViewPoint(v);
  EXPECT_TRUE(Near(q, Cartesian(0, -1, 2, 1), 1e-12));
  Cartesian page = frame.PagePoint(q);
  EXPECT_NEAR(page.x, 100.0, 1e-12);
  EXPECT_NEAR(page.y, 200.0 - 10.0 / 4.0, 1e-12);
  EXPECT_NEAR(page.z, 2.0, 1e-12);
  // The clip test asks about the object point, before shift and view.
  EXPECT_TRUE(frame.Inside(v, glyphtest::Box(-0.5, 2.5)));
  EXPECT_FALSE(frame.Inside(v, glyphtest::Box(0.5, 2.5)));
}

// Each frame takes its own view and object turn, whatever the frames before it took: views
// that differ only in their axis (the same w), back to an earlier one, an object turn of 3 x 3 and
// of 4 x 4; the points are those of the matrices' own products, to the last bit.
TEST(ExportFrameTest, EachFrameTurnsByItsOwnViewAfterOthers) {
  matrix squeeze(3, 3);
  for (int i = 0; i < 3; ++i) squeeze(i, i) = 1.0 + 0.25 * i;
  matrix const turns[] = {Quat(0.2, 0.7, 0.1, 1, 33.0).getMatrix(), squeeze, matrix(4, kdelta)};
  Quat const views[] = {Quat(1, 0, 0, 1, 90.0), Quat(0, 1, 0, 1, 90.0), Quat(0, 0, 1, 1, 90.0),
                        Quat(0, 0, 1, 1, -90.0), Quat(1, 0, 0, 1, 90.0), Identity(),
                        Quat(0.3, -0.4, 0.5, 1, 71.0), Quat(0.3, -0.4, 0.5, 1, 71.0)};
  Cartesian const origin(0.5, -1.25, 2.0, 1), v(1.1, -2.3, 0.7, 1);
  int k = 0;
  for (Quat const& view : views) {
    matrix const& object = turns[k++ % 3];
    SCOPED_TRACE(k);
    ExportFrame frame(view, 0.25, -0.5, 3.0, object, origin);
    Cartesian const want = view.getMatrix() * ((object * (v + origin)) + Cartesian(0.25, -0.5, 3.0, 1));
    Cartesian const got = frame.ViewPoint(v);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
  }
}

// The view kept from the frame before is taken only when all four of its components agree:
// after a view, each view that differs from it in one component alone (w, x, y or z) turns by
// its own matrix, and so does the first view again after it.
TEST(ExportFrameTest, AViewDifferingInOneComponentIsNotTheKeptOne) {
  double const first[4] = {0.5, 0.5, -0.5, 0.5};
  double const other[4] = {0.25, -0.5, 0.5, -0.25};
  Cartesian const v(1.1, -2.3, 0.7, 1);
  for (int k = 0; k < 4; ++k) {
    double changed[4] = {first[0], first[1], first[2], first[3]};
    changed[k] = other[k];
    Quat a(0, 0, 0, -1, 0), b(0, 0, 0, -1, 0);
    a.Setdval(first);
    b.Setdval(changed);
    for (Quat const* view : {&a, &b, &a}) {
      SCOPED_TRACE("component " + std::to_string(k) + (view == &b ? ", changed view" : ", first view"));
      ExportFrame frame(*view, 0.0, 0.0, 0.0, matrix(4, kdelta), Cartesian(0, 0, 0, 1));
      Cartesian const want = view->getMatrix() * (matrix(4, kdelta) * v + Cartesian(0, 0, 0, 1));
      Cartesian const got = frame.ViewPoint(v);
      EXPECT_EQ(got.x, want.x);
      EXPECT_EQ(got.y, want.y);
      EXPECT_EQ(got.z, want.z);
    }
  }
}

TEST(ExportFrameTest, AnyInsideStopsAtTheFirstVertexInside) {
  ExportFrame frame(Identity(), 0, 0, 0, matrix(4, kdelta), Cartesian(0, 0, 0, 1));
  Volume box = glyphtest::Box(0, 1);
  Cartesian in(0.5, 0.5, 0.5, 1), out(5, 5, 5, 1);
  struct Case {
    std::vector<Cartesian> vertices;
    int count;
    bool inside;
  } cases[] = {
      {{out, in}, 2, true},           {{out, out}, 2, false},
      {{out, out, in}, 3, true},      {{out, out, out, in}, 4, true},
      {{out, out, in}, 2, false},     {{out}, 2, false},
      {{}, 3, false},
  };
  for (auto const& c : cases)
    EXPECT_EQ(frame.AnyInside(c.vertices, c.count, box), c.inside)
        << c.vertices.size() << " " << c.count;
  EXPECT_TRUE(frame.AnyInside({out}, 1, Volume()));
}

TEST(ExportFrameTest, DepthTagAndOutlineColour) {
  std::string tag = glyphtest::StreamText([](std::ofstream& out) { WriteDepthTag(out, -1.25); });
  EXPECT_EQ(tag, " %ZVALUE: -1.25\n");
  double white[3] = {1, 1, 1}, dark[3] = {0.05, 0.05, 0.05}, just_above[3] = {0.3, 0.0, 0.1};
  double nan = std::numeric_limits<double>::quiet_NaN();
  double broken[3] = {nan, 0.5, 0.5};
  EXPECT_STREQ(OutlineColour(white), "0 0 0");
  EXPECT_STREQ(OutlineColour(just_above), "0 0 0");  // L = 0.1011
  EXPECT_STREQ(OutlineColour(dark), "1 1 1");
  EXPECT_STREQ(OutlineColour(broken), "1 1 1");
  // A luminance of exactly 0.1 (in doubles) is not above the threshold.
  double at_threshold[3] = {0.03125, 0.09375, 0.3125};
  EXPECT_STREQ(OutlineColour(at_threshold), "1 1 1");
}

double const kColour[3] = {0.25, 0.5, 1.0};

TEST(PointPovrayTest, PointIsASmallSphereWithNegatedZ) {
  Point point(Cartesian(1.5, -2, 0, 1), kColour, Cartesian(), 1.0, 0.4);
  EXPECT_EQ(glyphtest::PovrayText(point),
            "sphere {\n"
            "  < 1.5, -2, -0>,\n"
            "  0.02\n"
            "  texture {\n"
            "    pigment { color rgb <0.25, 0.5, 1> }\n"
            "    finish {diffuse 1.0 specular 1.0}\n"
            "  }\n"
            "}\n");
  point.set_transparent(1);
  point.SetSize(5.0);
  point.SetVertices({Cartesian(0, 0, 2, 1)});
  EXPECT_EQ(glyphtest::PovrayText(point),
            "sphere {\n"
            "  < 0, 0, -2>,\n"
            "  0.1\n"
            "  texture {\n"
            "    pigment { color rgbt <0.25, 0.5, 1, 0.6> }\n"
            "    finish {diffuse 1.0 specular 1.0}\n"
            "  }\n"
            "}\n");
}

TEST(PointPovrayTest, PointTakesTheFrameAndTheClipVolume) {
  PointElement point(Cartesian(1, 0, 0, 1), kColour, Cartesian(), 50.0, 1.0);
  ExportArgs args;
  args.origin = Cartesian(1, 0, 0, 1);
  double turn_z[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  args.object = matrix(4, 4, turn_z);
  args.shift[2] = 1.0;
  std::string text = glyphtest::PovrayText(point, args);
  // Object point (0, 2, 0), shifted to (0, 2, 1), written with z negated.
  EXPECT_NE(text.find("  < 0, 2, -1>,\n  1\n"), std::string::npos) << text;
  args.clip = glyphtest::Box(0.5, 3);  // the object point (0, 2, 0) is outside
  EXPECT_EQ(glyphtest::PovrayText(point, args), "");
  EXPECT_EQ(glyphtest::PostScriptText(point), "");  // points write no PostScript
}

TEST(PointPovrayTest, NumbersIgnoreTheProcessLocale) {
  qeltest::ScopedCLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no comma-decimal locale installed";
  Point point(Cartesian(1.5, 0.25, -0.5, 1), kColour, Cartesian(), 1.0, 1.0);
  std::string text = glyphtest::StreamText([&](std::ofstream& out) {
    out.imbue(std::locale("de_DE.UTF-8"));
    point.DrawPovray(out, Identity(), 0, 0, 0, 0, matrix(4, kdelta), Cartesian(), Volume());
  });
  EXPECT_NE(text.find("  < 1.5, 0.25, 0.5>,\n  0.02\n"), std::string::npos) << text;
  EXPECT_NE(text.find("rgb <0.25, 0.5, 1>"), std::string::npos) << text;
}

TEST(DefaultWriterTest, WritesEachPieceInOrderAndDeletesItAfterwards) {
  CallLog log;
  RecordingPrimitive parent("parent", &log);
  parent.default_writers = true;
  parent.pieces = {"a", "b", "c"};
  EXPECT_EQ(glyphtest::PostScriptText(parent), "a ps\nb ps\nc ps\n");
  EXPECT_EQ(log.calls, (std::vector<std::string>{"parent pieces", "a ps", "a delete", "b ps",
                                                 "b delete", "c ps", "c delete"}));
  log.calls.clear();
  EXPECT_EQ(glyphtest::PovrayText(parent), "a pov\nb pov\nc pov\n");
  EXPECT_EQ(log.calls, (std::vector<std::string>{"parent pieces", "a pov", "a delete", "b pov",
                                                 "b delete", "c pov", "c delete"}));
  EXPECT_EQ(log.destroyed, 6);
}

TEST(DefaultWriterTest, EmptyDecompositionWritesNothing) {
  CallLog log;
  RecordingPrimitive parent("parent", &log);
  parent.default_writers = true;
  EXPECT_EQ(glyphtest::PostScriptText(parent), "");
  EXPECT_EQ(glyphtest::PovrayText(parent), "");
  EXPECT_EQ(log.calls, (std::vector<std::string>{"parent pieces", "parent pieces"}));
}

// A piece using the default writer in turn is decomposed again.
TEST(DefaultWriterTest, PieceWithoutAWriterIsDecomposedInTurn) {
  CallLog log;
  PolyCollection outer;
  auto* inner = new RecordingPrimitive("inner", &log);
  inner->default_writers = true;
  inner->pieces = {"x", "y"};
  outer.add_primitive(inner);
  EXPECT_EQ(glyphtest::PostScriptText(outer), "x ps\ny ps\n");
}

TEST(DefaultWriterTest, PointCollectionWritesOneSpherePerPoint) {
  PointCollection points;
  for (int i = 0; i < 3; ++i)
    points.add_primitive(new PointElement(Cartesian(i, 0, 0, 1), kColour, Cartesian(), 1.0, 1.0));
  std::string text = glyphtest::PovrayText(points);
  std::size_t spheres = 0;
  for (std::size_t at = text.find("sphere {"); at != std::string::npos;
       at = text.find("sphere {", at + 1))
    ++spheres;
  EXPECT_EQ(spheres, 3u);
  EXPECT_NE(text.find("  < 2, 0, -0>,\n"), std::string::npos);
  EXPECT_EQ(glyphtest::PostScriptText(points), "");
}

// What the writers wrote before the text was assembled in memory: each piece inserted into the
// stream in turn, its numbers through WriteDoubleC and its counts through std::to_string.
void PieceByPiece(std::ostream& out, Primitive const& primitive, int round) {
  double const v = 0.1 * round - 3.7 + 1e-7 * round * round;
  out << "cylinder {\n";
  WritePovPoint(out, Cartesian(v, -v / 3.0, 1e5 * v, 1.0), ">,\n");
  out << "  ";
  WriteDoubleC(out, 0.03);
  out << "\n  texture {\n    pigment { color rgbt <";
  double const* c = primitive.GetColour();
  WriteDoubleC(out, c[0]);
  out << ", ";
  WriteDoubleC(out, c[1]);
  out << ", ";
  WriteDoubleC(out, c[2]);
  out << ", ";
  WriteDoubleC(out, 1.0 - primitive.GetAlpha());
  out << "> }\n    finish {diffuse 1.0 specular 1.0}\n  }\n}\n" << std::to_string(round * 7919LL) << " ";
  out << "  texture {\n    pigment { color rgb <";
  WriteDoubleC(out, v);
  out << ", ";
  WriteDoubleC(out, 0.5);
  out << ", ";
  WriteDoubleC(out, -0.0);
  out << "> }\n    finish {diffuse 1.0 specular 1.0}\n  }\n}\n";
}

void Assembled(PovText& out, Primitive const& primitive, int round) {
  double const v = 0.1 * round - 3.7 + 1e-7 * round * round;
  out << "cylinder {\n";
  out.Point(Cartesian(v, -v / 3.0, 1e5 * v, 1.0), ">,\n");
  out.Radius(0.03);
  out.TextureAndClose(primitive);
  out.Integer(round * 7919LL);
  out << std::string(" ");
  out.TextureAndClose(v, 0.5, -0.0);
}

// The assembled text is the stream's own, byte for byte, in the default form (whatever the
// stream's locale) and in forms it must leave to the stream (fixed, a precision, a sign, a
// width); many blocks' worth comes whole and in order, a text made while another is held keeps
// its own buffer, and nothing reaches the stream twice.
TEST(PovTextTest, WritesWhatTheStreamWritesPieceByPiece) {
  Point transparent(Cartesian(0, 0, 0, 1), kColour, Cartesian(), 1.0, 0.35);
  transparent.set_transparent(1);
  struct Form {
    char const* name;
    void (*set)(std::ostream&);
  };
  Form const forms[] = {
      {"default", [](std::ostream&) {}},
      {"comma locale", [](std::ostream& o) { o.imbue(std::locale("de_DE.UTF-8")); }},
      {"fixed", [](std::ostream& o) { o << std::fixed; }},
      {"precision 9", [](std::ostream& o) { o.precision(9); }},
      {"showpos", [](std::ostream& o) { o << std::showpos; }},
      {"width", [](std::ostream& o) { o.width(12); }},
  };
  qeltest::ScopedCLocale comma;
  for (Form const& form : forms) {
    if (std::string(form.name) == "comma locale" && !comma.active()) continue;
    for (int rounds : {1, 3000}) {
      SCOPED_TRACE(std::string(form.name) + ", " + std::to_string(rounds) + " rounds");
      std::ostringstream want, got;
      form.set(want);
      form.set(got);
      {
        PovText text(got);
        for (int i = 0; i < rounds; ++i) {
          PieceByPiece(want, transparent, i);
          Assembled(text, transparent, i);
          if (i == rounds / 2) {
            PovText inner(got);  // held while the outer one holds the pool: its own buffer
            text.Flush();
            Assembled(inner, transparent, -1);
            PieceByPiece(want, transparent, -1);
          }
        }
      }
      if (rounds > 1) {
        EXPECT_GT(want.str().size(), 4u << 16);
      }
      EXPECT_EQ(got.str(), want.str());
    }
  }
}

// A sphere's text as the writers put it together piece by piece before: the colour and, when
// transparent, 1 - alpha.
std::string SphereText(Cartesian const& c, double radius, double const* rgb, bool transparent, double alpha) {
  std::ostringstream out;
  out << "sphere {\n  < ";
  WriteDoubleC(out, c.x);
  out << ", ";
  WriteDoubleC(out, c.y);
  out << ", ";
  WriteDoubleC(out, -c.z);
  out << ">,\n  ";
  WriteDoubleC(out, radius);
  out << "\n  texture {\n" << (transparent ? "    pigment { color rgbt <" : "    pigment { color rgb <");
  for (int i = 0; i < (transparent ? 4 : 3); ++i) {
    if (i > 0) out << ", ";
    WriteDoubleC(out, i < 3 ? rgb[i] : 1.0 - alpha);
  }
  out << "> }\n    finish {diffuse 1.0 specular 1.0}\n  }\n}\n";
  return out.str();
}

// Shapes of one colour in turn, opaque and transparent (of alpha 1 too, whose transmission is 0),
// at several alphas, with other colours between, to two streams in turn: each texture is that
// shape's own.
TEST(PovTextTest, EachShapeWritesItsOwnColourAlphaAndTransparency) {
  double const blue[3] = {0.25, 0.5, 1.0}, near_blue[3] = {0.25, 0.5, 0.9999999}, red[3] = {1.0, 0.0, 0.0},
               signed_red[3] = {1.0, -0.0, 0.0};
  struct Shape {
    double const* rgb;
    bool transparent;
    double alpha;
  } const shapes[] = {{blue, false, 1.0},      {blue, true, 1.0}, {blue, false, 1.0}, {blue, true, 0.35},  {blue, true, 0.8},   {blue, false, 0.8},
                      {blue, true, 0.8},       {near_blue, true, 0.8}, {red, false, 1.0}, {signed_red, false, 1.0},
                      {blue, false, 1.0},      {red, true, 0.5},    {red, false, 0.5},   {blue, true, 0.35}};
  std::string want[2];
  std::string got[2];
  qeltest::TempDir dir;
  {
    std::ofstream out[2] = {std::ofstream(dir.file("0.pov")), std::ofstream(dir.file("1.pov"))};
    int k = 0;
    for (Shape const& s : shapes)
      for (int stream : {0, 1, 1, 0}) {
        Point point(Cartesian(0.5 * k, -0.25, 1.0 + k, 1), s.rgb, Cartesian(), 1.0, s.alpha);
        point.set_transparent(s.transparent ? 1 : 0);
        Cartesian const at(0.5 * k, -0.25, 1.0 + k, 1);
        ++k;
        WritePovSphere(out[stream], at, 0.125, point);
        want[stream] += SphereText(at, 0.125, s.rgb, s.transparent, s.alpha);
      }
  }
  for (int i = 0; i < 2; ++i) {
    got[i] = qeltest::ReadFile(dir.file(std::to_string(i) + ".pov"));
    EXPECT_EQ(got[i], want[i]) << i;
  }
}

// A writer that makes a text of its own on a stream another text holds pieces for (a sphere
// written while a mesh is under way) comes after those pieces, and what follows after it.
TEST(PovTextTest, ATextMadeInsideAnotherForTheSameStreamKeepsTheOrder) {
  std::ostringstream got, other;
  {
    PovText outer(got);
    PovText beside(other);
    outer << "first\n";
    beside << "other\n";
    WritePovRadius(got, 0.5);
    outer << "last\n";
    WritePovRadius(other, 0.25);
    EXPECT_EQ(other.str(), "other\n  0.25\n");
  }
  EXPECT_EQ(got.str(), "first\n  0.5\nlast\n");

  // Texts that go out of the order they were made in: the one left still hands its pieces over.
  std::ostringstream unordered;
  auto a = std::make_unique<PovText>(unordered);
  *a << "a";
  auto b = std::make_unique<PovText>(unordered);
  *b << "b";
  a.reset();
  {
    PovText c(unordered);
    c << "c";
  }
  b.reset();
  EXPECT_EQ(unordered.str(), "abc");
}

// A stream that takes nothing: the failure is in its state once the writer returns; a stream that
// throws on failure throws from the writer, as its own insertions did; and an exception thrown
// while a text holds pieces goes on as it was, the stream's failure to take them not added.
TEST(PovTextTest, AStreamThatFailsFailsAsItDidPieceByPiece) {
  struct Refusing : std::streambuf {
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(char const*, std::streamsize) override { return 0; }
  } refusing;
  std::ostream out(&refusing);
  WritePovRadius(out, 0.5);
  EXPECT_TRUE(out.bad());
  out.clear();
  out.exceptions(std::ios_base::badbit);
  EXPECT_THROW(WritePovRadius(out, 0.5), std::ios_base::failure);
  out.clear();
  EXPECT_THROW(
      {
        PovText text(out);
        text << "held";
        throw std::runtime_error("mid-object");
      },
      std::runtime_error);
  EXPECT_TRUE(out.bad());
}

}  // namespace
