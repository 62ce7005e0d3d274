// Protein and nucleic-acid guide curves: lengths, residues on the curve, guide vectors, strands,
// coils, helices, the context cut, base vectors and their flips, and a real zinc finger.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/splinekit/splines.h"
#include "tests/molecule/chainsmith_spline_fixture.h"

namespace {

using spline_detail::CAGuideVectors;
using spline_detail::CurveFlags;
using spline_detail::NucleicBaseVector;
using spline_detail::ProteinCurve;
using Points = std::vector<Cartesian>;

Cartesian At(double x, double y, double z) { return Cartesian(x, y, z, 1); }
double Dot(Cartesian const& u, Cartesian const& v) { return Cartesian::DotProduct(u, v); }

SplineInfo Curves(CMMANManager& mol, int sel, int accuracy, int flatten = 0, int coils = 0,
                  int helices = 0, int positionMark = 0, AtomColourVector* colours = nullptr) {
  return GetSplineInfo(&mol, sel, colours, accuracy, 0, positionMark, flatten, coils, helices);
}

// The index of the curve point nearest to p.
size_t Nearest(Points const& curve, Cartesian const& p) {
  size_t best = 0;
  for (size_t i = 1; i < curve.size(); ++i)
    if ((curve[i] - p).length() < (curve[best] - p).length()) best = i;
  return best;
}

// The CA positions of the molecule as read, in order.
Points CAs(CMMANManager& mol) {
  Points out;
  for (CAtom* a : splinetest::Atoms(mol, moltest::SelectCid(mol, "/*/*/*/CA"))) out.push_back(AtToCart(a));
  return out;
}

void ExpectGuides(SplineInfo const& info, size_t c, const char* what) {
  Points const& g1 = info.protein_guide1[c];
  Points const& g2 = info.protein_guide2[c];
  ASSERT_EQ(g1.size(), info.protein_points[c].size()) << what;
  ASSERT_EQ(g2.size(), info.protein_points[c].size()) << what;
  for (size_t i = 0; i + 1 < g1.size(); ++i) {
    EXPECT_NEAR(g1[i].length(), 1.0, 1e-9) << what << " " << i;
    EXPECT_GE(Dot(g1[i], g1[i + 1]), 0.0) << what << " " << i;
  }
  for (size_t i = 0; i < g2.size(); ++i) EXPECT_NEAR(g2[i].length(), 1.0, 1e-9) << what << " " << i;
}

TEST(ProteinCurves, LengthsResiduesAndGuideVectors) {
  for (int n = 3; n <= 12; ++n) {
    SCOPED_TRACE(n);
    moltest::Pdb pdb;
    splinetest::CAChain(pdb, 'A', 1, splinetest::Zigzag(n));
    auto mol = splinetest::Read(pdb);
    for (int a : {4, 6}) {
      SplineInfo const info = Curves(*mol, splinetest::SelectAllAtoms(*mol), a);
      ASSERT_EQ(info.protein_points.size(), 1u);
      Points const& points = info.protein_points[0];
      ASSERT_EQ(points.size(), size_t((n - 1) * a));
      Points const ca = CAs(*mol);
      for (int k = 0; k < n; ++k) {
        size_t const at = Nearest(points, ca[k]);
        EXPECT_LE(std::abs(long(at) - long(k * a)), 1) << "residue " << k;
      }
      EXPECT_EQ(points[0].x, ca[0].x);
      ExpectGuides(info, 0, "zigzag");
    }
  }
  // An accuracy below 1 reads as 1.
  moltest::Pdb pdb;
  splinetest::CAChain(pdb, 'A', 1, splinetest::Zigzag(6));
  auto mol = splinetest::Read(pdb);
  EXPECT_EQ(Curves(*mol, splinetest::SelectAllAtoms(*mol), -4).protein_points[0].size(), 5u);
}

TEST(ProteinCurves, CAGuideVectorSigns) {
  // A zigzag's plane normals alternate; made consistent in a strand, left alone in a helix.
  Points const z = splinetest::Zigzag(6);
  Points const strand = CAGuideVectors(z, {1, 1, 1, 1, 1, 1});
  Points const helix = CAGuideVectors(z, {6, 6, 6, 6, 6, 6});
  ASSERT_EQ(strand.size(), 6u);
  ASSERT_EQ(helix.size(), 6u);
  EXPECT_EQ(strand[0].z, strand[1].z);
  for (int k = 2; k < 5; ++k) {
    Cartesian const raw = Cartesian::CrossProduct(z[k - 1] - z[k - 2], z[k] - z[k - 1]);
    EXPECT_LT(Dot(raw, Cartesian::CrossProduct(z[k] - z[k - 1], z[k + 1] - z[k])), 0);  // alternating
    EXPECT_GT(Dot(strand[k], strand[k - 1]), 0) << k;
    if (k < 4) {
      EXPECT_LT(Dot(helix[k + 1], helix[k]), 0) << k;
    }
    EXPECT_NEAR(strand[k].length(), 1.0, 1e-12);
  }
  EXPECT_EQ(strand[5].z, strand[4].z);

  // Degenerate: collinear positions give (1, 0, 0) first, and the guide carries on unchanged
  // through later collinear or coincident positions, without a message.
  Points const line = {At(0, 0, 0), At(3.8, 0, 0), At(7.6, 0, 0), At(11.4, 0, 0)};
  Points degenerate;
  qeltest::Captured out = qeltest::Capture([&] { degenerate = CAGuideVectors(line, {0, 0, 0, 0}); });
  ASSERT_EQ(degenerate.size(), 4u);
  for (Cartesian const& g : degenerate) EXPECT_EQ(g.x, 1.0);
  EXPECT_EQ(out.out.find("zero length vector in Cartesian::normalize"), std::string::npos);
  // A bend, then the same CA three times: the bend's guide vector is kept across the repeats.
  Points const repeated = {At(0, 0, 0), At(3.8, 0, 0), At(3.8, 3.8, 0), At(3.8, 3.8, 3.8),
                           At(3.8, 3.8, 3.8), At(3.8, 3.8, 3.8)};
  out = qeltest::Capture([&] { degenerate = CAGuideVectors(repeated, {0, 0, 0, 0, 0, 0}); });
  ASSERT_EQ(degenerate.size(), 6u);
  for (std::size_t k = 4; k < 6; ++k) {
    EXPECT_NEAR(degenerate[k].length(), 1.0, 1e-12) << k;
    EXPECT_EQ(degenerate[k].x, degenerate[3].x) << k;
    EXPECT_EQ(degenerate[k].y, degenerate[3].y) << k;
    EXPECT_EQ(degenerate[k].z, degenerate[3].z) << k;
  }
  EXPECT_EQ(out.out, "");
  EXPECT_TRUE(CAGuideVectors({At(0, 0, 0), At(1, 0, 0)}, {}).empty());
}

TEST(ProteinCurves, DegenerateSecondGuideVectors) {
  moltest::Pdb pdb;
  splinetest::CAChain(pdb, 'A', 1, {At(0, 0, 0), At(3.8, 0, 0), At(7.6, 0, 0)});
  auto mol = splinetest::Read(pdb);
  SplineInfo const info = Curves(*mol, splinetest::SelectAllAtoms(*mol), 4);
  ASSERT_EQ(info.protein_guide2[0].size(), 8u);
  for (Cartesian const& v : info.protein_guide2[0]) {
    EXPECT_EQ(v.x, 1.0);
    EXPECT_EQ(v.y, 0.0);
  }
}

// Coil, a 5-CA strand, coil: residues 1-3, 4-8, 9-11.
std::unique_ptr<splinetest::Molecule> StrandBetweenCoils() {
  moltest::Pdb pdb;
  splinetest::CAChain(pdb, 'A', 1, splinetest::Zigzag(11));
  auto mol = splinetest::Read(pdb);
  splinetest::SetCodes(*mol, {0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0});
  return mol;
}

TEST(ProteinCurves, FlattenedStrands) {
  auto mol = StrandBetweenCoils();
  int const all = splinetest::SelectAllAtoms(*mol);
  int const a = 4;
  Points const ca = CAs(*mol);
  Points const plain = SplineCurve(ca, 10 * a, 3, 1);
  Points const kept = Curves(*mol, all, a, 0).protein_points[0];
  ASSERT_EQ(kept.size(), plain.size());
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].x, plain[i].x) << i;

  Points const flat = Curves(*mol, all, a, 1).protein_points[0];
  ASSERT_EQ(flat.size(), plain.size());
  // The strand runs from CA 3 to CA 7: its Bezier curve starts exactly on CA 3.
  EXPECT_EQ(flat[3 * a].x, ca[3].x);
  EXPECT_EQ(flat[3 * a].y, ca[3].y);
  Points const bezier = BezierCurve(Points(ca.begin() + 3, ca.begin() + 8), a);
  for (int i = 3 * a; i < 7 * a; ++i) EXPECT_NEAR(flat[i].y, bezier[i - 3 * a].y, 1e-12) << i;
  for (int i = 0; i < 3 * a; ++i) EXPECT_EQ(flat[i].x, plain[i].x) << i;
  // Flattened, the zigzag's width is gone inside the strand.
  EXPECT_LT(std::fabs(flat[5 * a].y - 0.95), 0.3);
}

TEST(ProteinCurves, InnerShortCoilKeepsItsPoints) {
  moltest::Pdb pdb;
  splinetest::CAChain(pdb, 'A', 1, splinetest::Helix(11));
  auto mol = splinetest::Read(pdb);
  splinetest::SetCodes(*mol, {6, 6, 6, 6, 0, 0, 0, 6, 6, 6, 6});
  int const all = splinetest::SelectAllAtoms(*mol);
  Points const plain = Curves(*mol, all, 4, 0, 0).protein_points[0];
  SplineInfo const smoothed = Curves(*mol, all, 4, 0, 1);
  Points const& points = smoothed.protein_points[0];
  ASSERT_EQ(points.size(), plain.size());
  for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i].x, plain[i].x) << i;
  ExpectGuides(smoothed, 0, "short coil");
}

// Distance of q from the line through p1 and p2.
double FromLine(Cartesian const& p1, Cartesian const& p2, Cartesian const& q) {
  Cartesian const d = p2 - p1;
  return Cartesian::CrossProduct(q - p1, d).length() / d.length();
}

// Coil residues around a helix of n CA atoms, kinked by the angle (degrees) after its first half.
std::unique_ptr<splinetest::Molecule> HelixBetweenCoils(int n, double kink) {
  Points helix = splinetest::Helix(n / 2, At(0, 0, 0));
  Points second = splinetest::Helix(n - n / 2, At(0, 0, 0));
  double const c = std::cos(kink * M_PI / 180.0), s = std::sin(kink * M_PI / 180.0);
  Cartesian const join = helix.back() + At(0, 0, 1.5);
  for (Cartesian const& p : second)  // turned about x through the join
    helix.push_back(At(p.x + join.x, p.y * c - p.z * s + join.y - 0.0, p.y * s + p.z * c + join.z));
  Points all;
  all.push_back(helix.front() - At(3.0, 2.0, 1.5));
  all.push_back(helix.front() - At(1.0, 3.0, 0.5));
  for (Cartesian const& p : helix) all.push_back(p);
  all.push_back(helix.back() + At(2.0, 3.0, 0.5));
  all.push_back(helix.back() + At(3.5, 5.5, 1.5));
  moltest::Pdb pdb;
  splinetest::CAChain(pdb, 'A', 1, all);
  auto mol = splinetest::Read(pdb);
  std::vector<int> codes(all.size(), 6);
  codes[0] = codes[1] = codes[all.size() - 1] = codes[all.size() - 2] = 0;
  splinetest::SetCodes(*mol, codes);
  return mol;
}

TEST(ProteinCurves, StraightAndBentHelices) {
  int const a = 6;
  struct Case {
    const char* what;
    int n;
    double kink;
    bool straight;
  } const cases[] = {{"12 CA", 12, 0, true},
                     {"15 CA kinked by 60 degrees", 15, 60, true},
                     {"16 CA kinked by 60 degrees", 16, 60, false},
                     {"30 CA kinked by 60 degrees", 30, 60, false}};
  for (const Case& c : cases) {
    auto mol = HelixBetweenCoils(c.n, c.kink);
    SplineInfo const info = Curves(*mol, splinetest::SelectAllAtoms(*mol), a, 0, 0, 1);
    Points const& points = info.protein_points[0];
    ASSERT_EQ(points.size(), size_t((c.n + 3) * a)) << c.what;
    // The helix piece: CA 2 to the first coil CA; its axis covers points 2a to (n + 1)a.
    int const from = 2 * a, to = (c.n + 1) * a;
    int const m = to - from + 1;
    Cartesian const p1 = points[from + a - 2], p2 = points[from + m - 1 - (a - 2)];
    double worst = 0.0;
    for (int j = a - 2; j <= m - 1 - (a - 2); ++j) worst = std::max(worst, FromLine(p1, p2, points[from + j]));
    if (c.straight) EXPECT_LT(worst, 1e-9) << c.what;
    else EXPECT_GT(worst, 1.0) << c.what;
    // The axis ends are blended into the helix's Bezier curve, which starts on its first CA.
    Cartesian const first = AtToCart(splinetest::Atoms(*mol, moltest::SelectCid(*mol, "/1/A/3/CA"))[0]);
    EXPECT_NEAR((points[from] - first).length(), 0.0, 1e-9) << c.what;
    // Guide vectors across the axis: one vector along a straight one, perpendicular to it; along
    // a bent one, perpendicular to each of its steps.
    Points const& g1 = info.protein_guide1[0];
    Cartesian axis = p2 - p1;
    axis.normalize(1.0);
    for (int j = c.straight ? a - 2 : 0; j <= (c.straight ? m - 1 - (a - 2) : m - 3); ++j) {
      Cartesian step = c.straight ? axis : points[from + j + 1] - points[from + j];
      step.normalize(1.0);
      EXPECT_NEAR(Dot(g1[from + j], step), 0.0, 1e-9) << c.what << " " << j;
      if (c.straight) EXPECT_NEAR((g1[from + j] - g1[from + a - 2]).length(), 0.0, 1e-9) << c.what << " " << j;
    }
    ExpectGuides(info, 0, c.what);
  }
}

TEST(ProteinCurves, ContextCutBack) {
  moltest::Pdb pdb;
  splinetest::CAChain(pdb, 'A', 1, splinetest::Zigzag(12));
  auto mol = splinetest::Read(pdb);
  Points const ca = CAs(*mol);
  int const a = 4;
  // Three context residues before: 13 points go, the first selected CA is put in front.
  SplineInfo const before = Curves(*mol, moltest::SelectCid(*mol, "/1/A/4-12/*"), a, 0, 0, 0, -1);
  Points const& b = before.protein_points[0];
  ASSERT_EQ(b.size(), size_t(11 * a - 13 + 1));
  EXPECT_EQ(b[0].x, ca[3].x);
  EXPECT_EQ(b[0].y, ca[3].y);
  ExpectGuides(before, 0, "before");

  // Four context residues after: the curve is cut to end on the last selected CA.
  SplineInfo const after = Curves(*mol, moltest::SelectCid(*mol, "/1/A/1-8/*"), a, 0, 0, 0, -1);
  Points const& e = after.protein_points[0];
  ASSERT_EQ(e.size(), size_t(7 * a + 1));
  EXPECT_EQ(e.back().x, ca[7].x);
  EXPECT_EQ(e.back().y, ca[7].y);
  ExpectGuides(after, 0, "after");
  EXPECT_NEAR(after.protein_guide1[0].back().length(), 1.0, 1e-9);

  // Both sides, the context shaping the ends: the middle matches the whole chain's curve.
  SplineInfo const whole = Curves(*mol, splinetest::SelectAllAtoms(*mol), a);
  SplineInfo const middle = Curves(*mol, moltest::SelectCid(*mol, "/1/A/4-8/*"), a, 0, 0, 0, -1);
  Points const& w = whole.protein_points[0];
  Points const& mid = middle.protein_points[0];
  ASSERT_EQ(mid.size(), size_t(4 * a + 1));
  for (size_t i = 1; i + 1 < mid.size(); ++i) EXPECT_NEAR(mid[i].x, w[3 * a + i].x, 1e-9) << i;
}

// A coil touching an end of the guide chain is replaced by its Bezier curve outright, with no
// blend into the spline at that end.
TEST(ProteinCurves, CoilAtAChainEndTakesItsBezierCurve) {
  moltest::Pdb pdb;
  splinetest::CAChain(pdb, 'A', 1, splinetest::Zigzag(12));
  auto mol = splinetest::Read(pdb);
  splinetest::SetCodes(*mol, {0, 0, 0, 0, 0, 0, 0, 0, 6, 6, 6, 6});
  int const a = 4;
  Points const ca = CAs(*mol);
  SplineInfo const info = Curves(*mol, splinetest::SelectAllAtoms(*mol), a, 0, 1);
  Points const& points = info.protein_points[0];
  ASSERT_EQ(points.size(), size_t(11 * a));
  Points const bezier = BezierCurve(Points(ca.begin(), ca.begin() + 9), a);
  for (int i = 0; i < 8 * a; ++i) EXPECT_NEAR((points[i] - bezier[i]).length(), 0.0, 1e-12) << i;
}

TEST(ProteinCurves, CoilSmoothingDoesNotDependOnWhereTheMoleculeLies) {
  Points ca = splinetest::Helix(4);
  Points const coil = splinetest::Zigzag(12, ca.back() + At(3.0, 1.0, 1.0));
  ca.insert(ca.end(), coil.begin(), coil.end());
  for (Cartesian const& p : splinetest::Helix(4, ca.back() + At(-0.3, 1.0, 1.0))) ca.push_back(p);
  std::vector<int> codes(ca.size(), 0);
  for (int k : {0, 1, 2, 3, 16, 17, 18, 19}) codes[k] = 6;
  Cartesian const shift = At(100, -50, 30);
  Points moved;
  for (Cartesian const& p : ca) moved.push_back(p + shift);
  std::vector<SplineInfo> infos;
  for (Points const* set : {&ca, &moved}) {
    moltest::Pdb pdb;
    splinetest::CAChain(pdb, 'A', 1, *set);
    auto mol = splinetest::Read(pdb);
    splinetest::SetCodes(*mol, codes);
    // Positions from the file, to three decimals: the copy is placed by the same shift.
    infos.push_back(Curves(*mol, splinetest::SelectAllAtoms(*mol), 4, 0, 1, 0));
  }
  Points const& p0 = infos[0].protein_points[0];
  Points const& p1 = infos[1].protein_points[0];
  ASSERT_EQ(p0.size(), p1.size());
  ASSERT_EQ(p0.size(), size_t(19 * 4));
  for (size_t i = 0; i < p0.size(); ++i) {
    Cartesian const back = p1[i] - shift;
    EXPECT_NEAR((back - p0[i]).length(), 0.0, 1e-9) << i;
    EXPECT_NEAR((infos[1].protein_guide1[0][i] - infos[0].protein_guide1[0][i]).length(), 0.0, 1e-9) << i;
    EXPECT_NEAR((infos[1].protein_guide2[0][i] - infos[0].protein_guide2[0][i]).length(), 0.0, 1e-9) << i;
  }
  ExpectGuides(infos[0], 0, "smoothed coil");
  // The coil is smoothed: points inside it leave the plain spline.
  auto mol = splinetest::Read([&] {
    moltest::Pdb pdb;
    splinetest::CAChain(pdb, 'A', 1, ca);
    return pdb;
  }());
  splinetest::SetCodes(*mol, codes);
  Points const plain = Curves(*mol, splinetest::SelectAllAtoms(*mol), 4).protein_points[0];
  EXPECT_GT((plain[40] - p0[40]).length(), 0.1);
}

TEST(ProteinCurves, LongStepsAreReported) {
  moltest::Pdb pdb;
  splinetest::CAChain(pdb, 'A', 1, {At(0, 0, 0), At(3.8, 0, 0), At(19.8, 0, 0), At(23, 2, 0)});
  auto mol = splinetest::Read(pdb);
  std::vector<CAtom*> chain;
  for (int r = 1; r <= 4; ++r)
    chain.push_back(moltest::AtomAt(*mol, ("/1/A/" + std::to_string(r) + "/CA").c_str()));
  CurveFlags flags;
  flags.accuracy = 4;
  qeltest::ScopedCLocale comma;
  std::string const out = qeltest::Capture([&] { ProteinCurve(chain, 0, 0, flags); }).out;
  EXPECT_EQ(out, "Potentially bad CA-CA distance16\nMost likely due to beta-sheet flattening16\n");
}

// A hexagonal ring of the names in the plane through c with normal (1, 1, 0) / sqrt 2, going
// round one way or the other.
void Ring(moltest::Pdb& pdb, const char* res, char chain, const char* seq, Cartesian const& c,
          int turn, bool purine) {
  double const s = 1.0 / std::sqrt(2.0);
  Cartesian const u = At(0, 0, 1), v = At(s, -s, 0);
  const char* const names[6] = {" N1 ", " C2 ", " N3 ", " C4 ", " C5 ", " C6 "};
  const char* const elements[6] = {" N", " C", " N", " C", " C", " C"};
  for (int j = 0; j < 6; ++j) {
    double const t = turn * j * M_PI / 3.0;
    Cartesian const p = c + 1.4 * std::cos(t) * u + 1.4 * std::sin(t) * v;
    pdb.Atom(names[j], res, chain, seq, p.x, p.y, p.z, elements[j]);
  }
  if (purine) {
    Cartesian const p = c + 2.8 * u;
    pdb.Atom(" N9 ", res, chain, seq, p.x, p.y, p.z, " N");
  }
}

struct Nucleotide {
  const char* res;
  int turn;     // ring direction
  bool purine;  // has N9
  int sugar;    // PSU: C1' on the +(1, 1, 0) side (1), the other (-1), without C2' (0)
  const char* prime = "'";
  bool ring = true;
};

// Nucleotides 6.5 A apart along x: P, C5' at x, C3' beside it, the ring and (for PSU) the sugar.
void NucleicInto(moltest::Pdb& pdb, std::vector<Nucleotide> const& residues, char chain = 'A') {
  for (size_t k = 0; k < residues.size(); ++k) {
    Nucleotide const& r = residues[k];
    std::string const seq = std::to_string(k + 1);
    double const x = 6.5 * k;
    std::string const p = r.prime;
    pdb.Atom(" P  ", r.res, chain, seq.c_str(), x - 1.0, -1.0, 0, " P")
        .Atom((" C5" + p).c_str(), r.res, chain, seq.c_str(), x, 0, 0, " C")
        .Atom((" C3" + p).c_str(), r.res, chain, seq.c_str(), x + 1.5, 1.0, 0.5, " C");
    Cartesian const c = At(x + 1.0, 4.0, 0.0);
    if (r.ring) Ring(pdb, r.res, chain, seq.c_str(), c, r.turn, r.purine);
    if (r.sugar != 0 || std::string(r.res) == "PSU") {
      double const side = r.sugar >= 0 ? 1.0 : -1.0;
      Cartesian const c2 = At(x + 0.5, 1.8, 0.0);
      Cartesian const c1 = c2 + side * At(1.0, 1.0, 0.0);
      pdb.Atom((" C1" + p).c_str(), r.res, chain, seq.c_str(), c1.x, c1.y, c1.z, " C");
      if (r.sugar != 0) pdb.Atom((" C2" + p).c_str(), r.res, chain, seq.c_str(), c2.x, c2.y, c2.z, " C");
    }
  }
}

moltest::Pdb Nucleic(std::vector<Nucleotide> const& residues, char chain = 'A') {
  moltest::Pdb pdb;
  NucleicInto(pdb, residues, chain);
  return pdb;
}

TEST(NucleicCurves, BaseVectorsAndTheirFlips) {
  Nucleotide const dc{" DC", 1, false, 0};
  struct Case {
    const char* what;
    Nucleotide n;
    int sign;  // against the pyrimidine's base vector
  } const cases[] = {
      {"pyrimidine", dc, 1},
      {"purine, ring the other way round", {" DG", -1, true, 0}, 1},
      {"purine, ring this way round", {" DG", 1, true, 0}, -1},
      {"EDA with N9 stays unflipped", {"EDA", 1, true, 0}, 1},
      {"PSU, sugar on one side", {"PSU", 1, false, 1}, -1},
      {"PSU, sugar on the other", {"PSU", 1, false, -1}, 1},
      {"PSU with star names", {"PSU", 1, false, 1, "*"}, -1},
      {"PSU without C2'", {"PSU", 1, false, 0}, 1},
  };
  Cartesian const d = At(1, 0, 0);
  auto mol = splinetest::Read(Nucleic({dc}));
  Cartesian reference;
  ASSERT_TRUE(NucleicBaseVector(moltest::AtomAt(*mol, "/1/A/1/C5'")->GetResidue(), d, reference));
  EXPECT_NEAR(reference.x, 0.0, 1e-12);  // perpendicular to the backbone
  EXPECT_GT(reference.length(), 0.5);
  for (const Case& c : cases) {
    auto m = splinetest::Read(Nucleic({c.n}));
    std::string const cid = std::string("/1/A/1/C5") + c.n.prime;
    Cartesian base;
    ASSERT_TRUE(NucleicBaseVector(moltest::AtomAt(*m, cid.c_str())->GetResidue(), d, base)) << c.what;
    EXPECT_NEAR(Dot(base, reference), c.sign * reference.length() * base.length(), 1e-9) << c.what;
  }
  Nucleotide abasic{" DA", 1, true, 0};
  abasic.ring = false;
  auto none = splinetest::Read(Nucleic({abasic}));
  Cartesian unused;
  EXPECT_FALSE(NucleicBaseVector(moltest::AtomAt(*none, "/1/A/1/C5'")->GetResidue(), d, unused));
}

TEST(NucleicCurves, LengthsAndAnAbasicResidue) {
  Nucleotide const dg{" DG", -1, true, 0}, dc{" DC", 1, false, 0}, psu{"PSU", 1, false, 1};
  for (int n = 3; n <= 12; ++n) {
    std::vector<Nucleotide> strand;
    for (int k = 0; k < n; ++k) strand.push_back(k % 3 == 0 ? dg : k % 3 == 1 ? dc : psu);
    auto mol = splinetest::Read(Nucleic(strand));
    SplineInfo const info = Curves(*mol, splinetest::SelectAllAtoms(*mol), 8);
    ASSERT_EQ(info.nucleic_points.size(), 1u) << n;
    ASSERT_EQ(info.nucleic_points[0].size(), size_t((n - 1) * 8)) << n;
    ASSERT_EQ(info.nucleic_guide1[0].size(), info.nucleic_points[0].size());
    ASSERT_EQ(info.nucleic_guide2[0].size(), info.nucleic_points[0].size());
    for (Cartesian const& v : info.nucleic_guide2[0]) EXPECT_NEAR(v.length(), 1.0, 1e-9);
    for (int k = 0; k + 1 < n; ++k) {
      // The last guide atom is C3'; the others are the C5' atoms.
      Cartesian const c5 = At(6.5 * k, 0, 0);
      EXPECT_LE(std::abs(long(Nearest(info.nucleic_points[0], c5)) - long(8 * k)), 1) << n << " " << k;
    }
    EXPECT_TRUE(info.protein_points.empty());
  }

  // DG, DC, an abasic residue, PSU: the curve and the colours skip the abasic one.
  Nucleotide abasic{" DA", 1, true, 0};
  abasic.ring = false;
  auto mol = splinetest::Read(Nucleic({dg, dc, abasic, psu}));
  splinetest::Colours colours(40);
  int const all = splinetest::SelectAllAtoms(*mol);
  SplineInfo const info = Curves(*mol, all, 8, 0, 0, 0, 0, colours.get());
  ASSERT_EQ(info.nucleic_points.size(), 1u);
  EXPECT_EQ(info.nucleic_points[0].size(), 16u);
  ASSERT_EQ(info.nucleic_colours.size(), 1u);
  // Colour of each residue's first atom: residues start at atoms 0, 10, 19 and 22.
  EXPECT_EQ(splinetest::Ids(info.nucleic_colours[0]), (std::vector<int>{0, 10, 22}));
}

// Model 1 ends on a nucleic chain too short for a curve, whose colours stay in member 9; model
// 2's chain then takes the entry beside its own curve.
TEST(NucleicCurves, TwoModelsKeepColoursBesideTheirCurves) {
  Nucleotide const dc{" DC", 1, false, 0};
  moltest::Pdb pdb;
  pdb.Model(1);
  NucleicInto(pdb, {dc, dc, dc}, 'A');
  NucleicInto(pdb, {dc, dc}, 'B');
  pdb.EndModel().Model(2);
  NucleicInto(pdb, {dc, dc, dc}, 'A');
  pdb.EndModel();
  auto mol = splinetest::Read(pdb);
  int const all = splinetest::SelectAllAtoms(*mol);
  std::vector<CAtom*> const atoms = splinetest::Atoms(*mol, all);
  splinetest::Colours colours(int(atoms.size()));
  auto first = [&](const char* cid) {
    CAtom* a = moltest::AtomAt(*mol, cid);
    return int(std::find(atoms.begin(), atoms.end(), a) - atoms.begin());
  };
  SplineInfo const info = Curves(*mol, all, 4, 0, 0, 0, 0, colours.get());
  ASSERT_EQ(info.nucleic_points.size(), 2u);
  ASSERT_GE(info.nucleic_colours.size(), 2u);
  EXPECT_EQ(splinetest::Ids(info.nucleic_colours[0]),
            (std::vector<int>{first("/1/A/1/P"), first("/1/A/2/P"), first("/1/A/3/P")}));
  EXPECT_EQ(splinetest::Ids(info.nucleic_colours[1]),
            (std::vector<int>{first("/2/A/1/P"), first("/2/A/2/P"), first("/2/A/3/P")}));
}

TEST(GuideCurves, ZincFingerEntry) {
  std::string const path = "/usr/share/doc/mustang-testdata/examples/pdbs/1znf.pdb";
  if (!std::ifstream(path)) GTEST_SKIP() << "mustang-testdata is not installed";
  auto mol = std::make_unique<splinetest::Molecule>();
  ASSERT_EQ(mol->ReadCoorFile(path.c_str()), 0);
  ASSERT_EQ(mol->GetModel(1)->CalcSecStructure(true), 0);
  int const all = splinetest::SelectAllAtoms(*mol);
  for (int flags = 0; flags < 8; ++flags) {
    SplineInfo const info = Curves(*mol, all, 8, flags & 1, flags & 2, flags & 4);
    ASSERT_EQ(info.protein_points.size(), 1u) << flags;
    EXPECT_GT(info.protein_points[0].size(), 100u) << flags;
    for (auto const* list : {&info.protein_points[0], &info.protein_guide1[0], &info.protein_guide2[0]})
      for (Cartesian const& p : *list) ASSERT_TRUE(std::isfinite(p.x + p.y + p.z)) << flags;
    ExpectGuides(info, 0, "1znf");
  }
}

}  // namespace
