/*
 * Tests the primitives into which ribbons, worms and arrows break up, against geometry worked out
 * again here. A test fills a Shape, builds the ribbon with Make and passes it to Of, which owns
 * the new pieces; vertices, normals and colours are then compared with the points and with the
 * frames from GetAB. Pieces are found by index, so their order, strip by strip and segment by
 * segment within a strip, is part of what is checked. Refinement is read from the global
 * RenderQuality when frames or pieces are asked for, so a Quality object must be alive across both
 * calls.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "primitives/polygons.h"
#include "primitives/ribbons.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_ribbon_fixture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Near;
using ribbontest::Make;
using ribbontest::Open;
using ribbontest::P;
using ribbontest::Quality;
using ribbontest::Shape;

constexpr double kTwoPi = 6.283185307179586;

using Pieces = std::vector<std::unique_ptr<Primitive> >;

// Takes over the raw pointers, so a list may be wrapped only once: a second wrap would delete the
// pieces twice.
Pieces Own(std::vector<Primitive*> const& raw) {
  Pieces out;
  for (Primitive* p : raw) out.emplace_back(p);
  return out;
}

Pieces Of(Ribbon const& r) {
  return Own(r.GetSimplePrimitives(Volume(), matrix(4, kdelta), Cartesian(0, 0, 0, 1)));
}

// Leaves out the fourth colour value. Callers compare the result with ==, so expected values must
// come from the same arithmetic as the fixture's: 0.1 * 3 is not exactly 0.3.
std::vector<double> Rgb(Primitive const& p) {
  return {p.GetColour()[0], p.GetColour()[1], p.GetColour()[2]};
}

std::vector<double> const kGrey = {0.6, 0.6, 0.6};

// The ellipse point and gradient of a frame at an angle in degrees.
Cartesian Ring(Cartesian const& c, Cartesian const& u, Cartesian const& v, double degrees) {
  double a = degrees / 360.0 * kTwoPi;
  return c + std::cos(a) * u + std::sin(a) * v;
}
// Not of unit length: a term is divided by the squared length of its axis, which leaves 1 /
// length. With u 0.15 long, angle 0 gives a vector of length 0.15 / 0.0225 = 6.67. A zero u or v
// would divide by zero.
Cartesian Gradient(Cartesian const& u, Cartesian const& v, double degrees) {
  double a = degrees / 360.0 * kTwoPi;
  return u * (std::cos(a) / Cartesian::DotProduct(u, u)) +
         v * (std::sin(a) / Cartesian::DotProduct(v, v));
}

struct CountCase {
  char const* name;
  int style;
  int ribbon_quality;
  // For the ten points of a default Shape: 9 segments, or 35 when refined to 4 * 10 - 4 = 36
  // points.
  int pieces;
};

TEST(RibbonPiecesTest, CountsPerStyleMatchThePiecesMade) {
  // A positive code is the accuracy itself. A negative one is negated and holds the accuracy in
  // the low 16 bits, the type from bit 16 and the two-tone flag at bit 20. The counts fit a step
  // of 360 / accuracy in whole degrees: 7 gives 51, so a turn takes 8 strips and a half-turn 3,
  // which cover just 153 degrees. For 361 the step is 0 and nothing is made. INT_MIN has no
  // positive int counterpart, so plain negation can't decode it.
  std::vector<CountCase> const cases = {
      {"elliptical 8", 8, 0, 8 * 9},
      {"elliptical 8 refined", 8, 1, 8 * 35},
      {"flat, whatever the accuracy", -(1 << 16 | 24), 0, 4 * 9},
      {"flat refined", -(1 << 16 | 24), 1, 4 * 35},
      {"rounded 24", -(2 << 16 | 24), 0, 2 * 9 + 2 * 12 * 9},
      {"fancy 24", -(3 << 16 | 24), 0, 2 * 9 + 2 * 24 * 9},
      {"fancy 24 two-tone refined", -(3 << 16 | 1 << 20 | 24), 1, 2 * 35 + 2 * 24 * 35},
      {"elliptical 7: overlapping strips", 7, 0, 8 * 9},
      {"rounded 7: a short half-turn", -(2 << 16 | 7), 0, 2 * 9 + 2 * 3 * 9},
      {"elliptical type 0", -24, 0, 24 * 9},
      {"accuracy 0", 0, 0, 0},
      {"accuracy 361", 361, 0, 0},
      {"rounded accuracy 0", -(2 << 16), 0, 0},
      {"flat accuracy 0", -(1 << 16), 0, 36},
      {"most negative code", INT_MIN, 0, 0},
  };
  for (CountCase const& c : cases) {
    Shape s;
    s.style = c.style;
    for (bool worm : {false, true}) {
      std::unique_ptr<Ribbon> r = worm ? std::unique_ptr<Ribbon>(new Open<Worm>(Make<Worm>(s)))
                                       : std::unique_ptr<Ribbon>(new Open<Ribbon>(Make(s)));
      // Set after the ribbon is built, since the quality counts when the pieces are made, and
      // undone at the end of each pass.
      Quality q(0, c.ribbon_quality);
      std::size_t made = 0;
      // A loop that advanced by a step of 0 degrees would not end, so the call gets a time limit.
      glyphtest::WithinSeconds(5, [&] { made = Of(*r).size(); });
      EXPECT_EQ(made, static_cast<std::size_t>(c.pieces)) << c.name << (worm ? " worm" : "");
      EXPECT_EQ(r->GetNumberOfSimplePrimitives(), c.pieces) << c.name;
    }
  }
}

TEST(RibbonPiecesTest, EllipticalStripsRunAngleByAngleWithGradientNormals) {
  Shape s;
  s.style = 8;
  auto ribbon = Make(s);
  int head = 0;
  auto ab = ribbon.GetAB(head);
  auto points = ribbontest::Points(s);
  auto pieces = Of(ribbon);
  ASSERT_EQ(pieces.size(), 72u);
  for (int strip = 0; strip < 8; ++strip) {
    double t1 = 45.0 * strip, t0 = t1 - 45.0;
    for (int seg = 0; seg < 9; ++seg) {
      Primitive const& q = *pieces[strip * 9 + seg];
      ASSERT_NE(dynamic_cast<QuadElement const*>(&q), nullptr);
      auto v = q.GetVertices();
      auto n = q.GetNormals();
      ASSERT_EQ(v.size(), 4u);
      ASSERT_EQ(n.size(), 4u);
      // Segment seg joins points i - 1 and i. The corners go round the quad: the start point at t0
      // and t1, then the end point at t1 and t0.
      int i = seg + 1;
      EXPECT_TRUE(Near(v[0], Ring(points[i - 1], ab[0][i - 1], ab[1][i - 1], t0), 1e-12));
      EXPECT_TRUE(Near(v[1], Ring(points[i - 1], ab[0][i - 1], ab[1][i - 1], t1), 1e-12));
      EXPECT_TRUE(Near(v[2], Ring(points[i], ab[0][i], ab[1][i], t1), 1e-12));
      EXPECT_TRUE(Near(v[3], Ring(points[i], ab[0][i], ab[1][i], t0), 1e-12));
      EXPECT_TRUE(Near(n[0], Gradient(ab[0][i - 1], ab[1][i - 1], t0), 1e-9));
      EXPECT_TRUE(Near(n[2], Gradient(ab[0][i], ab[1][i], t1), 1e-9));
      EXPECT_TRUE(Near(q.get_origin(), 0.25 * (v[0] + v[1] + v[2] + v[3]), 1e-12));
      // The piece ending at point i takes its colour; the ribbon's alpha, not the colour's.
      EXPECT_EQ(Rgb(q), (std::vector<double>{1.0, 0.1 * i, 0.0}));
      EXPECT_EQ(q.GetAlpha(), 0.8);
      EXPECT_EQ(q.get_transparent(), 0);
    }
  }
}

TEST(RibbonPiecesTest, ArgumentsChangeNothingAndEachCallMakesNewPieces) {
  Shape s;
  s.style = -(3 << 16 | 24);
  auto ribbon = Make(s);
  auto a = Of(ribbon);
  matrix turn(4, kdelta);
  turn(0, 0) = 0.0;
  turn(0, 1) = 1.0;
  turn(1, 0) = -1.0;
  turn(1, 1) = 0.0;
  auto b = Own(ribbon.GetSimplePrimitives(glyphtest::Box(50, 60), turn, P(3, 4, 5), 2, 7));
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    // If two calls shared a piece, a and b would both delete it.
    EXPECT_NE(a[k].get(), b[k].get());
    auto va = a[k]->GetVertices(), vb = b[k]->GetVertices();
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(va[j].x == vb[j].x && va[j].y == vb[j].y && va[j].z == vb[j].z);
    EXPECT_EQ(Rgb(*a[k]), Rgb(*b[k]));
  }
}

// The inner face of the broad faces: +B when the middle bends towards it, else -B.
struct FaceCase {
  char const* name;
  int style;
  double bend;
  int n;
  bool colours;
  bool plus_grey, minus_grey;
};

TEST(RibbonPiecesTest, TwoToneGreysTheInnerBroadFace) {
  int const fancy_two = -(3 << 16 | 1 << 20 | 24), rounded_two = -(2 << 16 | 1 << 20 | 24),
            flat_two = -(1 << 16 | 1 << 20 | 24);
  // With the two-tone flag, a ribbon that does not bend at all has its -B face greyed. Two points
  // are such a case: both have y = 0.05 * 0.25 = 0.0125.
  std::vector<FaceCase> const cases = {
      {"fancy bending to +B", fancy_two, 0.05, 10, true, true, false},
      {"fancy bending to -B", fancy_two, -0.05, 10, true, false, true},
      {"fancy straight", fancy_two, 0.0, 10, true, false, true},
      {"fancy two points", fancy_two, 0.05, 2, true, false, true},
      {"rounded to +B, no colours", rounded_two, 0.05, 10, false, true, false},
      {"flat to +B", flat_two, 0.05, 10, true, true, false},
      {"fancy without the flag", -(3 << 16 | 24), 0.05, 10, true, false, false},
  };
  for (FaceCase const& c : cases) {
    Shape s;
    s.style = c.style;
    s.bend = c.bend;
    s.n = c.n;
    s.colours = c.colours;
    // The ribbon is a temporary that is gone after this statement, so the pieces must not depend
    // on it.
    auto pieces = Of(Make(s));
    std::size_t seg = c.n - 1;
    ASSERT_GE(pieces.size(), 4 * seg) << c.name;
    // These are the +B face, the -B face and then the two sides of a flat box, or the first edge
    // strips of the other types. With seg = 9, piece 12 lies in the -B face and ends at point 12 %
    // 9 + 1 = 4.
    for (std::size_t k = 0; k < 4 * seg; ++k) {
      std::size_t i = k % seg + 1;
      bool face_plus = k < seg, face_minus = k >= seg && k < 2 * seg;
      std::vector<double> own = c.colours ? std::vector<double>{1.0, 0.1 * i, 0.0}
                                          : std::vector<double>{0.25, 0.5, 1.0};
      bool grey = (face_plus && c.plus_grey) || (face_minus && c.minus_grey);
      EXPECT_EQ(Rgb(*pieces[k]), grey ? kGrey : own) << c.name << " piece " << k;
    }
    for (std::size_t k = 4 * seg; k < pieces.size(); ++k) EXPECT_NE(Rgb(*pieces[k]), kGrey);
  }
}

TEST(RibbonPiecesTest, FlatBoxCornersAndFaceNormals) {
  Shape s;
  s.style = -(1 << 16 | 24);
  s.n = 3;
  auto ribbon = Make(s);
  int head = 0;
  auto ab = ribbon.GetAB(head);
  auto points = ribbontest::Points(s);
  auto pieces = Of(ribbon);
  ASSERT_EQ(pieces.size(), 8u);
  auto corner = [&](int i, double a, double b) { return (points[i] + a * ab[0][i]) + b * ab[1][i]; };
  struct Loop {
    double fa, fb, sa, sb;
    Cartesian normal;
  };
  // The loops stand in the order in which the faces are made: +B, -B, +A, -A. Two segments per
  // face put the pieces of loop l at 2 * l and 2 * l + 1.
  Loop const loops[] = {{-1, 1, 1, 1, P(0, 1, 0)},
                        {1, -1, -1, -1, P(0, -1, 0)},
                        {1, 1, 1, -1, P(0, 0, 1)},
                        {-1, -1, -1, 1, P(0, 0, -1)}};
  for (int l = 0; l < 4; ++l) {
    for (int seg = 0; seg < 2; ++seg) {
      auto v = pieces[2 * l + seg]->GetVertices();
      auto n = pieces[2 * l + seg]->GetNormals();
      Loop const& L = loops[l];
      EXPECT_TRUE(Near(v[0], corner(seg, L.fa, L.fb), 1e-12)) << l;
      EXPECT_TRUE(Near(v[1], corner(seg, L.sa, L.sb), 1e-12)) << l;
      EXPECT_TRUE(Near(v[2], corner(seg + 1, L.sa, L.sb), 1e-12)) << l;
      EXPECT_TRUE(Near(v[3], corner(seg + 1, L.fa, L.fb), 1e-12)) << l;
      // The +-B face normals follow each point's B; here B is +y everywhere.
      for (Cartesian const& m : n) EXPECT_TRUE(Near(m, L.normal, 1e-12)) << l;
    }
  }
}

TEST(RibbonPiecesTest, RoundedEdgesStartAtTheFacesAndTheFancyTubesCloseTheirTurn) {
  Shape s;
  s.style = -(2 << 16 | 24);
  s.n = 3;
  s.max_width = 0.6;
  s.thickness = 0.15;
  // Without taper the width is 0.6 at both ends, so W is 0.6 - 0.15 = 0.45 at points 0 and 2
  // alike.
  s.taper = 0;
  auto pieces = Of(Make(s));
  ASSERT_EQ(pieces.size(), 4u + 2u * 12 * 2);
  auto points = ribbontest::Points(s);
  // W = A shortened by t; the first +A edge strip spans -90 to -75 round P + W.
  Cartesian W = P(0, 0, 0.45), t_a = P(0, 0, 0.15), t_b = P(0, 0.15, 0);
  auto first = pieces[4]->GetVertices();
  EXPECT_TRUE(Near(first[0], Ring(points[0] + W, t_a, t_b, -90.0), 1e-12));
  EXPECT_TRUE(Near(first[1], Ring(points[0] + W, t_a, t_b, -75.0), 1e-12));
  // The edge starts on the -B face and ends on the +B face.
  EXPECT_TRUE(Near(pieces[2]->GetVertices()[0], first[0], 1e-12));
  // Piece 4 + 2 * 11 + 1 = 27 is the second segment of the twelfth +A strip. It must share this
  // corner with the +B face, or the surface would have a gap.
  EXPECT_TRUE(Near(pieces[1]->GetVertices()[2], pieces[4 + 2 * 11 + 1]->GetVertices()[2], 1e-12));
  auto last_plus = pieces[4 + 2 * 11 + 1]->GetVertices();
  EXPECT_TRUE(Near(last_plus[2], Ring(points[2] + W, t_a, t_b, 90.0), 1e-12));
  auto first_minus = pieces[4 + 2 * 12]->GetVertices();
  EXPECT_TRUE(Near(first_minus[0], Ring(points[0] - W, t_a, t_b, 90.0), 1e-12));

  s.style = -(3 << 16 | 24);
  auto fancy = Of(Make(s));
  ASSERT_EQ(fancy.size(), 4u + 2u * 24 * 2);
  // Faces at 0.7 B, narrowed by 1.5734623443633282 t; tubes round P +- (|A| - t).
  double face = 0.6 - 1.5734623443633282 * 0.15;
  EXPECT_TRUE(Near(fancy[0]->GetVertices()[0], points[0] + P(0, 0.7 * 0.15, -face), 1e-12));
  auto tube = fancy[4]->GetVertices();
  EXPECT_TRUE(Near(tube[1], Ring(points[0] + W, t_a, t_b, 0.0), 1e-12));
  // A tube's first strip spans -15 to 0 degrees, not -90 to -75 as on the rounded edge: it makes a
  // full turn of 24 strips and need not start at a face.
  EXPECT_TRUE(Near(tube[0], Ring(points[0] + W, t_a, t_b, -15.0), 1e-12));
  auto normals = fancy[4]->GetNormals();
  EXPECT_TRUE(Near(normals[1], P(0, 0, 1.0 / 0.15), 1e-9));
}

TEST(RibbonPiecesTest, RefinedPiecesFollowTheRefinedCurveAndFourFoldColours) {
  Shape s;
  s.style = 8;
  auto ribbon = Make(s);
  // Must come before GetAB and Of: both then work with 36 points, and ab[0][i] belongs to
  // refined[i].
  Quality q(0, 1);
  auto refined = ribbontest::Refined(ribbontest::Points(s));
  int head = 0;
  auto ab = ribbon.GetAB(head);
  auto pieces = Of(ribbon);
  ASSERT_EQ(pieces.size(), 8u * 35);
  for (int seg = 0; seg < 35; ++seg) {
    auto v = pieces[seg]->GetVertices();
    int i = seg + 1;
    EXPECT_TRUE(Near(v[2], refined[i] + ab[0][i], 1e-12)) << i;  // angle 0
    // Integer division finds the original point, as a colour stands four times in a row: i = 7
    // gives 1 and green 0.1. Index 35 gives 8, so the last point's colour is not reached.
    double green = 0.1 * (i / 4);
    EXPECT_EQ(Rgb(*pieces[seg]), (std::vector<double>{1.0, green, 0.0})) << i;
  }
}

TEST(RibbonPiecesTest, ArrowPiecesWithAndWithoutAHead) {
  Shape s;
  s.bend = 0.0;
  s.style = 8;
  s.head_length = 1.2;
  auto arrow = Make<ArrowHeadRibbon>(s);
  auto points = ribbontest::Points(s);
  auto pieces = Of(arrow);
  ASSERT_EQ(pieces.size(), 80u);
  EXPECT_EQ(arrow.GetNumberOfSimplePrimitives(), 80);
  int head = 0;
  auto ab = arrow.GetAB(head);
  // head is the shoulder's index in the frames. After it the frames run one ahead of the points:
  // point 7 goes with frame 8.
  ASSERT_EQ(head, 7);
  // Segment 6 ends at the shoulder, a tenth of the way from point 6 to point 7, with colour 6.
  Cartesian shoulder = 0.9 * points[6] + 0.1 * points[7];
  EXPECT_TRUE(Near(pieces[6]->GetVertices()[2], shoulder + ab[0][7], 1e-12));
  EXPECT_TRUE(Near(pieces[7]->GetVertices()[2], points[7] + ab[0][8], 1e-12));
  EXPECT_EQ(Rgb(*pieces[6]), (std::vector<double>{1.0, 0.1 * 6, 0.0}));
  EXPECT_EQ(Rgb(*pieces[7]), (std::vector<double>{1.0, 0.1 * 7, 0.0}));

  s.head_length = -1.0;
  auto headless = Make<ArrowHeadRibbon>(s);
  EXPECT_EQ(Of(headless).size(), 72u);
  EXPECT_EQ(headless.GetNumberOfSimplePrimitives(), 72);

  // Fancy and two-tone codes make flat, never grey arrows.
  s.head_length = 1.2;
  s.style = -(3 << 16 | 1 << 20 | 24);
  auto flat = Make<ArrowHeadRibbon>(s);
  auto flat_pieces = Of(flat);
  EXPECT_EQ(flat_pieces.size(), 40u);
  EXPECT_EQ(flat.GetNumberOfSimplePrimitives(), 40);
  for (auto const& p : flat_pieces) EXPECT_NE(Rgb(*p), kGrey);

  // Refined, the head is kept: 36 refined points and the shoulder.
  s.style = 8;
  auto refined = Make<ArrowHeadRibbon>(s);
  Quality q(0, 1);
  EXPECT_EQ(Of(refined).size(), 8u * 36);
  EXPECT_EQ(refined.GetNumberOfSimplePrimitives(), 8 * 36);
}

bool AllFinite(Pieces const& pieces) {
  for (auto const& p : pieces) {
    for (Cartesian const& v : p->GetVertices())
      if (!ribbontest::Finite(v)) return false;
    // Normals need their own check: dividing by the squared length of a zero axis spoils them
    // while the vertices stay finite.
    for (Cartesian const& n : p->GetNormals())
      if (!ribbontest::Finite(n)) return false;
  }
  return true;
}

TEST(RibbonPiecesTest, DegenerateFramesAndListsGiveFinitePieces) {
  Shape s;
  auto points = ribbontest::Points(s);
  std::vector<Cartesian> A(10, P(0, 0, 1)), B(10, P(0, 1, 0));
  A[3] = P(0, 0, 0);
  B[5] = P(0, 0, 0);
  for (int style : {8, -(1 << 16 | 8), -(2 << 16 | 8), -(3 << 16 | 1 << 20 | 8)}) {
    Ribbon zero(points, A, B, ribbontest::kColour, Cartesian(), {}, 0.2, 0.6, 0.15, 1.0, style,
                2, 0);
    Pieces pieces;
    qeltest::Capture([&] { pieces = Of(zero); });
    EXPECT_EQ(static_cast<int>(pieces.size()), zero.GetNumberOfSimplePrimitives());
    EXPECT_TRUE(AllFinite(pieces)) << style;
  }
  // Guide lists shorter than the points: only the covered points are walked; a short colour
  // list gives way to the ribbon colour.
  std::vector<Cartesian> short_a(6, P(0, 0, 1));
  Ribbon short_guides(points, short_a, B, ribbontest::kColour, Cartesian(),
                      ribbontest::Colours(3), 0.2, 0.6, 0.15, 1.0, -(3 << 16 | 24), 2, 0);
  auto pieces = Of(short_guides);
  EXPECT_EQ(pieces.size(), 2u * 5 + 2u * 24 * 5);
  EXPECT_EQ(short_guides.GetNumberOfSimplePrimitives(), static_cast<int>(pieces.size()));
  for (auto const& p : pieces) EXPECT_EQ(Rgb(*p), (std::vector<double>{0.25, 0.5, 1.0}));
  EXPECT_TRUE(AllFinite(pieces));

  // The tessellators themselves with frames or colours short of the points.
  std::vector<Primitive*> raw;
  get_fancy_ribbon(raw, points, {short_a, B}, 24, 0, 1, ribbontest::Colours(2),
                   ribbontest::kColour, 1.0, true);
  // Without a B list this must add nothing, so the total below is still that of the fancy call.
  // Both calls append to raw, which Own then takes over once.
  get_elliptical_ribbon(raw, points, {short_a}, 24, 0, 0, {}, ribbontest::kColour, 1.0);
  EXPECT_EQ(Own(raw).size(), 2u * 5 + 2u * 24 * 5);

  Shape one;
  one.n = 1;
  EXPECT_TRUE(Of(Make(one)).empty());
  EXPECT_EQ(Make(one).GetNumberOfSimplePrimitives(), 0);
  EXPECT_EQ(Make<ArrowHeadRibbon>(one).GetNumberOfSimplePrimitives(), 0);
}

}  // namespace
