// RIB writers of disks, sectors, arcs, tori and helices.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "export/ribbridge/renderprimitive.h"
#include "export/ribbridge/ribwrite.h"
#include "tests/export/ribbridge_support.h"

namespace {

using ribtest::P;
using ribtest::Read;
using ribtest::RibFile;
using ribtest::Text;

double const kBlue[3] = {0.0, 0.0, 1.0};

std::string Write(RenderPrimitive& p, double lineScale = 1.0) {
  return Text([&](std::ostream& os) {
    p.WriteRIB(os, Volume(), matrix(4, kdelta), Cartesian(), lineScale, false, false);
  });
}

matrix Identity() { return matrix(4, kdelta); }

std::string const kIdentity =
    "\t\t\tConcatTransform [ 1 0 -0 0 0 1 -0 0 -0 -0 1 -0 0 0 -0 1   ]\n";

TEST(RibCircles, DiskAndSector) {
  Circle disk(P(1, 2, 3), kBlue, P(0, 0, 0), 2.0, 0.5, 0);
  RenderCircleElement plain(disk);
  std::string const opening =
      "\t\tAttributeBegin\n\t\t\tColor 0 0 1\n\t\t\tOpacity 0.5 0.5 0.5\n\t\t\tTranslate 1 2 -3\n";
  EXPECT_EQ(Write(plain), opening + "\t\t\tDisk 0 2 360\n\n\t\tAttributeEnd\n\n");
  disk.setMatrix(Identity());
  RenderCircleElement oriented(disk);
  EXPECT_EQ(Write(oriented), opening + kIdentity + "\t\t\tDisk 0 2 360\n\n\t\tAttributeEnd\n\n");
  Read(Write(oriented));

  PartialCircle sector(P(1, 2, 3), kBlue, P(0, 0, 0), 2.0, 0.5, 0, 30.0, 90.0);
  RenderPartialCircleElement part(sector);
  EXPECT_EQ(Write(part),
            opening + "\t\t\tRotate 30 0 0 1\n\t\t\tDisk 0 2 90\n\n\t\tAttributeEnd\n\n");
  Read(Write(part));

  // Any other matrix shape is left out.
  matrix odd(3, 3);
  disk.setMatrix(odd);
  EXPECT_EQ(Text([&](std::ostream& os) { WriteRIBMatrix(os, odd); }), "");
  EXPECT_EQ(Write(*std::make_unique<RenderCircleElement>(disk)),
            opening + "\t\t\tDisk 0 2 360\n\n\t\tAttributeEnd\n\n");
}

TEST(RibCircles, MirroredMatrix) {
  double m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(Text([&](std::ostream& os) { WriteRIBMatrix(os, matrix(4, 4, m)); }),
            "\t\t\tConcatTransform [ 1 2 -3 4 5 6 -7 8 -9 -10 11 -12 13 14 -15 16   ]\n");
  EXPECT_EQ(Text([&](std::ostream& os) { WriteRIBMatrix(os, Identity()); }), kIdentity);
}

TEST(RibCircles, PieceCounts) {
  struct Case {
    double c;
    int n;
  } const cases[] = {{0.5, 1}, {7.5, 8},   {31.4, 36},  {400, 360}, {36.0, 36}, {25.2, 30},
                     {361, 360}, {1e-9, 1}, {0.0, 1},   {-3.0, 1},  {2.9, 2},   {359.5, 360}};
  for (Case const& c : cases) {
    // c dashes of length 1 on a circle of radius c / 2 pi; the same with other units.
    EXPECT_EQ(RIBPieceCount(c.c / 6.283185307179586, 1.0), c.n) << c.c;
    EXPECT_EQ(RIBPieceCount(c.c / 6.283185307179586 * 0.2, 0.2), c.n) << c.c;
  }
  double const inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(RIBPieceCount(1.0, 0.0), 360);
  EXPECT_EQ(RIBPieceCount(inf, 1.0), 360);
  EXPECT_EQ(RIBPieceCount(std::nan(""), 1.0), 360);
}

// The pieces of a walk as (a0, a1) for the drawn ones.
std::vector<std::pair<double, double>> Walk(double start, double sweep, int n, double limit,
                                            bool dashed) {
  std::vector<std::pair<double, double>> drawn;
  RIBPieceWalk(start, sweep, n, limit, dashed, [&](double a0, double a1, bool d) {
    if (d) drawn.push_back({a0, a1});
  });
  return drawn;
}

TEST(RibCircles, PieceWalk) {
  using Pieces = std::vector<std::pair<double, double>>;
  double const none = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Walk(0, 100, 36, none, true), (Pieces{{10, 20}, {30, 40}, {50, 60}, {70, 80}, {90, 100}}));
  EXPECT_EQ(Walk(90, -90, 36, none, true), (Pieces{{10, 20}, {30, 40}, {50, 60}, {70, 80}}));
  EXPECT_EQ(Walk(0, 95, 36, none, true).back(), (std::pair<double, double>{90, 95}));
  EXPECT_EQ(Walk(0, 0, 36, none, false), Pieces{});
  EXPECT_EQ(Walk(0, 30, 36, none, false).size(), 3u);
  // The helix's limit: an undashed sweep of 70000 degrees stops at 65880.
  Pieces const helix = Walk(0, 70000, 360, 65880, false);
  ASSERT_EQ(helix.size(), 65880u);
  EXPECT_EQ(helix.back(), (std::pair<double, double>{65879, 65880}));
}

// A torus of major radius 1 and tube 0.1 at the origin.
Torus MakeTorus(double start, double sweep, bool dashed) {
  Torus t;
  t.SetVertices({P(0, 0, 0)});
  t.SetColour(kBlue);
  t.setMajorRadius(1.0);
  t.setMinorRadius(0.1);
  t.setStartAngle(start);
  t.setSweepAngle(sweep);
  t.setIsDashed(dashed ? 1 : 0);
  return t;
}

// The angles of the Rotate statements that open each dashed piece.
std::vector<double> PieceRotations(RibFile const& rib) {
  std::vector<double> out;
  for (std::size_t i = 0; i + 1 < rib.statements.size(); ++i)
    if (rib.statements[i].name == "Rotate" && rib.statements[i + 1].name == "Torus")
      out.push_back(rib.statements[i].Numbers()[0]);
  return out;
}

TEST(RibTorus, DashedFullTurn) {
  RenderTorusElement torus(MakeTorus(0, 360, true));
  std::string const text = Write(torus);
  RibFile const rib = Read(text);
  std::vector<ribtest::RibStatement> const tori = rib.Named("Torus");
  ASSERT_EQ(tori.size(), 18u);
  for (auto const& t : tori) EXPECT_EQ(t.Numbers(), (std::vector<double>{1, 0.1, 0, 360, 10}));
  std::vector<double> want;
  for (int a = 10; a <= 350; a += 20) want.push_back(a);
  EXPECT_EQ(PieceRotations(rib), want);
  EXPECT_EQ(rib.Count("Disk"), 38u);
  EXPECT_NE(text.find("\t\tAttributeBegin\n\t\t\tRotate 10 0 0 1\n\t\t\tTorus 1 0.1 0 360 10\n"
                      "\t\tAttributeEnd\n\t\tAttributeBegin\n\t\t\tRotate 30 0 0 1\n"),
            std::string::npos);
  // The first dash cap, at 10 degrees, and the end cap at 0 translated to (1, 0, -0).
  EXPECT_NE(text.find("\t\t\tTranslate 1 0 -0\n\t\t\tConcatTransform"), std::string::npos);
}

TEST(RibTorus, PartialDashedRanges) {
  struct Case {
    double start, sweep;
    std::vector<double> rotations;
  } const cases[] = {
      {0, 100, {10, 30, 50, 70, 90}},
      {90, -90, {10, 30, 50, 70}},
      {300, 100, {310, 330, 350, 370, 390}},  // the dashes past 360 are kept
  };
  for (Case const& c : cases) {
    RenderTorusElement torus(MakeTorus(c.start, c.sweep, true));
    RibFile const rib = Read(Write(torus));
    EXPECT_EQ(PieceRotations(rib), c.rotations) << c.start << " over " << c.sweep;
    EXPECT_EQ(rib.Count("Disk"), 2 * c.rotations.size() + 2);
  }
  // Undashed: one Rotate and one Torus of the whole sweep, and the two end caps.
  RenderTorusElement whole(MakeTorus(30, 200, false));
  RibFile const rib = Read(Write(whole));
  ASSERT_EQ(rib.Count("Torus"), 1u);
  EXPECT_EQ(rib.Named("Torus")[0].Numbers(), (std::vector<double>{1, 0.1, 0, 360, 200}));
  EXPECT_EQ(PieceRotations(rib), (std::vector<double>{30}));
  EXPECT_EQ(rib.Count("Disk"), 2u);
}

TEST(RibTorus, CapsFaceAlongTheCircle) {
  for (double a : {0.0, 30.0, 135.0, 250.0}) {
    RenderTorusElement torus(MakeTorus(a, 0.0, false));
    RibFile const rib = Read(Write(torus));
    // The two caps' rotations (the torus block has no matrix of its own here).
    std::vector<ribtest::RibStatement> const m = rib.Named("ConcatTransform");
    ASSERT_EQ(m.size(), 2u);
    double const r = a * 3.141592653589793 / 180.0;
    double const want[16] = {0, 0, 1, 0, std::cos(r), std::sin(r), 0, 0,
                             -std::sin(r), std::cos(r), 0, 0, 0, 0, 0, 1};
    ASSERT_EQ(m[0].args[0].size(), 16u);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(m[0].args[0].items[k].number, want[k], 1e-6) << a << " " << k;
    std::vector<double> const t = rib.Named("Translate")[2].Numbers();  // after the openings
    EXPECT_NEAR(t[0], std::cos(r), 1e-6);
    EXPECT_NEAR(t[1], std::sin(r), 1e-6);
  }
}

TEST(RibTorus, TinyDashedTorusHasOnePiecePerTurn) {
  Torus t = MakeTorus(0, 720, true);
  t.setMajorRadius(0.001);
  RenderTorusElement torus(t);
  RibFile const rib = Read(Write(torus));
  EXPECT_EQ(PieceRotations(rib), (std::vector<double>{360}));  // the second turn is drawn
  EXPECT_EQ(rib.Count("Disk"), 4u);
}

Helix MakeHelix(double sweep, bool dashed, double pitch = 2.0) {
  Helix h;
  h.SetVertices({P(0, 0, 0)});
  h.SetColour(kBlue);
  h.setMajorRadius(1.0);
  h.setMinorRadius(0.1);
  h.setStartAngle(0.0);
  h.setSweepAngle(sweep);
  h.setPitch(pitch);
  h.setIsDashed(dashed ? 1 : 0);
  return h;
}

std::size_t Occurrences(std::string const& text, std::string const& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(RibHelix, UndashedOverTwoTurns) {
  RenderHelixElement helix(MakeHelix(720, false));
  std::string const text = Write(helix);
  EXPECT_EQ(Occurrences(text, "\t\t\tPointsPolygons \n"), 720u);
  EXPECT_EQ(Occurrences(text, "\t\t\t4 \n"), 720u * 360u);
  // Every piece: 722 points and 722 normals, one line each.
  std::size_t const first = text.find("\t\t\t\"P\" [");
  std::size_t const normals = text.find("\t\t\t\"N\" [", first);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(Occurrences(text.substr(first, normals - first), " \n"), 722u);
  // The end cap at two pitches up, written mirrored.
  std::size_t const caps = text.rfind("\t\t\tPointsPolygons \n");
  std::string const tail = text.substr(text.find("\n\t\tAttributeEnd\n\n", caps));
  EXPECT_NE(tail.find("\t\t\tTranslate 1 -4.89859e-16 -4\n"), std::string::npos) << tail.substr(0, 400);
  EXPECT_EQ(Occurrences(tail, "\t\t\tDisk 0 0.1 360\n"), 2u);
}

TEST(RibHelix, OnePieceReadsAsRib) {
  Helix h = MakeHelix(1, false);
  RenderHelixElement helix(h);
  std::string const text = Write(helix);
  RibFile const rib = Read(text);
  ASSERT_EQ(rib.Count("PointsPolygons"), 1u);
  ribtest::RibStatement const pp = rib.Named("PointsPolygons")[0];
  ASSERT_EQ(pp.args.size(), 6u);
  EXPECT_EQ(pp.args[0].size(), 360u);
  EXPECT_EQ(pp.args[1].size(), 4u * 360u);
  EXPECT_EQ(pp.Parameter("P")->size(), 3u * 722u);
  EXPECT_EQ(pp.Parameter("N")->size(), 3u * 722u);
  // Quad j joins points 2j, 2j+1, 2j+3, 2j+2.
  EXPECT_EQ(pp.args[1].items[4].number, 2);
  EXPECT_EQ(pp.args[1].items[6].number, 5);
  // The first point: angle 0 at the ring's outside, (R + r, 0, 0).
  EXPECT_NEAR(pp.Parameter("P")->items[0].number, 1.1, 1e-12);
  EXPECT_NEAR(pp.Parameter("P")->items[2].number, 0.0, 1e-12);
}

TEST(RibHelix, DashedCapsAndTheTurnLimit) {
  // Dashes longer than the circle: one piece per turn, the odd turns drawn, up to 65880 degrees.
  Helix h = MakeHelix(70000, true, 1.0);
  h.SetDashLength(100.0);
  RenderHelixElement helix(h);
  std::string const text = Write(helix);
  RibFile const rib = Read(text);
  std::size_t const drawn = rib.Count("PointsPolygons");
  EXPECT_EQ(drawn, 91u);  // 183 turns, the odd ones
  EXPECT_EQ(rib.Count("Disk"), 2 + 2 * drawn);
  // End caps first: at the start and at 70000 degrees (height 70000 / 360 pitches).
  std::vector<ribtest::RibStatement> const t = rib.Named("Translate");
  std::vector<double> const end = t[4].Numbers();  // after the block's and the first cap's
  EXPECT_NEAR(end[2], -70000.0 / 360.0, 1e-3);
  // The last dash cap ends below the limit.
  std::vector<double> const last = t.back().Numbers();
  EXPECT_NEAR(last[2], -65520.0 / 360.0, 1e-3);
}

QelArc MakeArc(int heads, double length, bool dashed, double sweep = 180.0) {
  QelArc a;
  a.SetVertices({P(0, 0, 0)});
  a.SetColour(kBlue);
  a.SetSize(1.0);
  a.setWidth(2.0);
  a.setStartAngle(0.0);
  a.setSweepAngle(sweep);
  a.SetArrowHead(heads);
  a.setArrowLength(length);
  a.setArrowWidth(0.25);
  a.setIsDashed(dashed ? 1 : 0);
  return a;
}

TEST(RibArc, HeadsShortenTheTube) {
  RenderArcElement none(MakeArc(0, 1.0, false));
  RibFile const plain = Read(Write(none, 20.0));
  EXPECT_EQ(plain.Count("Cone"), 0u);
  ASSERT_EQ(plain.Count("Torus"), 1u);
  EXPECT_EQ(plain.Named("Torus")[0].Numbers(), (std::vector<double>{1, 1, 0, 360, 180}));

  // Head length R: 60 degrees at each end.
  RenderArcElement both(MakeArc(3, 1.0, false));
  std::string const text = Write(both, 20.0);
  RibFile const rib = Read(text);
  EXPECT_EQ(rib.Count("Cone"), 2u);
  EXPECT_EQ(rib.Count("Disk"), 2u);
  ASSERT_EQ(rib.Count("Torus"), 1u);
  std::vector<double> const torus = rib.Named("Torus")[0].Numbers();
  EXPECT_NEAR(torus[4], 60.0, 1e-9);
  std::vector<ribtest::RibStatement> const rotate = rib.Named("Rotate");
  EXPECT_NEAR(rotate.back().Numbers()[0], 60.0, 1e-9);
  // Each cone is as high as the chord, its base centre on the circle 60 degrees in.
  for (auto const& cone : rib.Named("Cone")) EXPECT_NEAR(cone.Numbers()[0], 1.0, 1e-9);
  std::vector<ribtest::RibStatement> const translate = rib.Named("Translate");
  std::vector<double> const base = translate[1].Numbers();
  EXPECT_NEAR(base[0], 0.5, 1e-6);
  EXPECT_NEAR(base[1], std::sqrt(3.0) / 2.0, 1e-6);

  // A head longer than the diameter still writes finite numbers (the reader refuses others).
  RenderArcElement long_head(MakeArc(3, 3.0, false));
  std::string const odd = Write(long_head, 20.0);
  EXPECT_EQ(odd.find("nan"), std::string::npos);
  Read(odd);

  // A negative sweep keeps the heads inside the arc.
  RenderArcElement back(MakeArc(1, 1.0, false, -180.0));
  RibFile const neg = Read(Write(back, 20.0));
  EXPECT_NEAR(neg.Named("Torus")[0].Numbers()[4], -120.0, 1e-9);
}

TEST(RibArc, DashedPiecesRotateAfterEveryPiece) {
  QelArc a = MakeArc(0, 1.0, true, 90.0);
  a.SetDashLength(2.0 * 3.141592653589793 / 36.0);  // 36 pieces a turn
  RenderArcElement arc(a);
  RibFile const rib = Read(Write(arc, 40.0));
  EXPECT_EQ(rib.Count("Torus"), 4u);  // pieces 1, 3, 5, 7 of nine
  EXPECT_EQ(rib.Count("Rotate"), 1u + 9u);
  for (auto const& t : rib.Named("Torus"))
    EXPECT_EQ(t.Numbers(), (std::vector<double>{1, 2, 0, 360, 10}));
}

}  // namespace

namespace {

// A quarter turn about z, as an element matrix: not symmetric, so M and its transpose differ.
matrix QuarterTurn() {
  double m[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return matrix(4, 4, m);
}

TEST(RibArc, HeadsLieOnTheOrientedCircleBeforeTheMatrix) {
  QelArc a = MakeArc(2, 1.0, false);
  a.setMatrix(QuarterTurn());
  RenderArcElement arc(a);
  std::string const text = Write(arc, 20.0);
  RibFile const rib = Read(text);
  // The start head's base centre at 60 degrees, (0.5, sqrt 3 / 2, 0), through Transpose(M).
  std::vector<ribtest::RibStatement> const translate = rib.Named("Translate");
  ASSERT_GE(translate.size(), 2u);
  std::vector<double> const base = translate[1].Numbers();
  EXPECT_NEAR(base[0], std::sqrt(3.0) / 2.0, 1e-6);
  EXPECT_NEAR(base[1], -0.5, 1e-6);
  // Its apex at the start angle 0, (1, 0, 0), turned to (0, -1, 0): the cone runs along +x.
  EXPECT_NEAR(rib.Named("Cone")[0].Numbers()[0], 1.0, 1e-9);
  // The element matrix follows the head blocks and precedes the tube.
  std::string const matrixText = "\t\t\tConcatTransform [ 0 -1 -0 0 1 0 -0 0 -0 -0 1 -0 0 0 -0 1   ]\n";
  std::size_t const m = text.find(matrixText);
  ASSERT_NE(m, std::string::npos) << text;
  EXPECT_GT(m, text.rfind("\t\t\tDisk "));
  EXPECT_LT(m, text.find("\t\t\tTorus "));
  EXPECT_EQ(rib.Count("ConcatTransform"), 1u);
}

TEST(RibArc, DashedNegativeSweepStartsAtItsLowEnd) {
  QelArc a = MakeArc(0, 1.0, true, -90.0);
  a.setStartAngle(90.0);
  a.SetDashLength(2.0 * 3.141592653589793 / 36.0);  // 36 pieces a turn
  RenderArcElement arc(a);
  RibFile const rib = Read(Write(arc, 40.0));
  std::vector<ribtest::RibStatement> const rotate = rib.Named("Rotate");
  ASSERT_EQ(rotate.size(), 1u + 9u);
  EXPECT_EQ(rotate[0].Numbers(), (std::vector<double>{0, 0, 0, 1}));
  EXPECT_EQ(rib.Count("Torus"), 4u);
}

TEST(RibHelix, RingPointsAndNormalsAreMirrored) {
  // One piece from 0 to 1 degree; entry 2j + e is the ring angle j at piece end e.
  RenderHelixElement helix(MakeHelix(1, false, 36.0));
  RibFile const rib = Read(Write(helix));
  ribtest::RibStatement const pp = rib.Named("PointsPolygons")[0];
  auto z = [](ribtest::RibValue const* v, int entry) { return v->items[3 * entry + 2].number; };
  ribtest::RibValue const* points = pp.Parameter("P");
  ribtest::RibValue const* normals = pp.Parameter("N");
  ASSERT_NE(points, nullptr);
  ASSERT_NE(normals, nullptr);
  // Ring angle 90: the tube's top, r above the centre line, which climbs 0.1 per degree here.
  EXPECT_NEAR(z(points, 180), -0.1, 1e-9);
  EXPECT_NEAR(z(points, 181), -0.2, 1e-9);
  EXPECT_NEAR(z(normals, 180), -1.0, 1e-9);
  EXPECT_NEAR(z(normals, 181), -1.0, 1e-9);
  // Ring angle 270: the bottom.
  EXPECT_NEAR(z(points, 541), 0.0, 1e-9);
  EXPECT_NEAR(z(normals, 540), 1.0, 1e-9);
  // Angle 180 of the ring lies inside the centre circle, its normal pointing inwards.
  EXPECT_NEAR(points->items[3 * 360].number, 0.9, 1e-9);
  EXPECT_NEAR(normals->items[3 * 360].number, -1.0, 1e-9);
}

TEST(RibHelix, DashCapsClimbWithThePieces) {
  // One piece a turn over two turns: the second turn is drawn, capped at one and two pitches.
  Helix h = MakeHelix(720, true, 3.0);
  h.SetDashLength(100.0);
  RenderHelixElement helix(h);
  RibFile const rib = Read(Write(helix));
  EXPECT_EQ(rib.Count("PointsPolygons"), 1u);
  std::vector<ribtest::RibStatement> const t = rib.Named("Translate");
  // The block's, then for each cap its opening's and its own: end caps, then dash caps.
  ASSERT_EQ(t.size(), 9u);
  EXPECT_NEAR(t[2].Numbers()[2], 0.0, 1e-12);
  EXPECT_NEAR(t[4].Numbers()[2], -6.0, 1e-9);
  EXPECT_NEAR(t[6].Numbers()[2], -3.0, 1e-9);
  EXPECT_NEAR(t[8].Numbers()[2], -6.0, 1e-9);
}

TEST(RibTorus, CapsCarryTheElementMatrix) {
  Torus t = MakeTorus(0, 90, false);
  t.setMatrix(QuarterTurn());
  RenderTorusElement torus(t);
  std::string const text = Write(torus);
  RibFile const rib = Read(text);
  std::vector<ribtest::RibStatement> const m = rib.Named("ConcatTransform");
  // The torus block's matrix, then each cap's: the element matrix, Translate, its own rotation.
  ASSERT_EQ(m.size(), 5u);
  std::vector<double> const element = m[0].Numbers();
  EXPECT_EQ(m[1].Numbers(), element);
  EXPECT_EQ(m[3].Numbers(), element);
  EXPECT_NE(text.find("\t\t\tTranslate 0 0 -0\n\t\t\tConcatTransform [ 0 -1 -0 0 1 0 -0 0 -0 -0 1 "
                      "-0 0 0 -0 1   ]\n\t\t\tTranslate 1 0 -0\n"),
            std::string::npos)
      << text;
}

}  // namespace
