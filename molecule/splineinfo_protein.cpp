// Protein guide curves: a spline through the CA atoms with guide vectors across the chain, flat
// strands, smoothed coils and helices on request, and the context cut back off.

#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>

#include "geometry/geomutil.h"
#include "molecule/splineinfo_internal.h"
#include "support/splinekit/splines.h"

namespace spline_detail {
namespace {

using Curve = std::vector<Cartesian>;

double Dot(Cartesian const& u, Cartesian const& v) { return Cartesian::DotProduct(u, v); }
Cartesian Cross(Cartesian const& u, Cartesian const& v) { return Cartesian::CrossProduct(u, v); }

Cartesian Unit(Cartesian v) {
  v.normalize(1.0);
  return v;
}

// A unit vector of the cross product; the fallback when it is shorter than 1e-6.
Cartesian UnitCross(Cartesian const& u, Cartesian const& v, Cartesian const& fallback) {
  Cartesian c = Cross(u, v);
  if (c.length() < 1e-6) return fallback;
  c.normalize(1.0);
  return c;
}

Curve Slice(Curve const& c, int from, int to) {  // [from, to] inclusive
  return Curve(c.begin() + from, c.begin() + to + 1);
}

Curve WithoutLast(Curve c) {
  if (!c.empty()) c.pop_back();
  return c;
}

struct Piece {
  int s, e;
};

bool IsStrand(int code) { return code == 1 || code == 2; }

// Pieces over the CA atoms for which the test holds, each ending at the first that fails it (or
// the last CA).
template <class Test>
std::vector<Piece> Pieces(int n, Test test) {
  std::vector<Piece> out;
  int open = -1;
  for (int k = 0; k < n; ++k) {
    bool const in = test(k);
    if (open < 0 && in) open = k;
    else if (open >= 0 && !in) {
      out.push_back({open, k});
      open = -1;
    }
  }
  if (open >= 0) out.push_back({open, n - 1});
  return out;
}

// The weight of the axis against the Bezier curve at point j of m, over a - 2 points at each end;
// 1 in the middle.
double AxisWeight(int j, int m, int a) {
  if (j < a - 2) return std::sin(double(j) / (a - 1) * M_PI / 2.0);
  if (j >= m - (a - 2)) return std::sin(double(m - 1 - j) / (a - 1) * M_PI / 2.0);
  return 1.0;
}

void BlendEnds(Curve& axis, Curve const& towards, int a) {
  int const m = int(axis.size());
  for (int j = 0; j < m && j < int(towards.size()); ++j) {
    double const w = AxisWeight(j, m, a);
    if (w < 1.0) axis[j] = (1.0 - w) * towards[j] + w * axis[j];
  }
}

// Consecutive CA atoms of a guide chain do not lie that far apart unless something went wrong.
void ReportLongSteps(std::vector<Cartesian> const& P) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  for (size_t k = 1; k < P.size(); ++k) {
    double const d = (P[k] - P[k - 1]).length();
    if (d > 15.0)
      text << "Potentially bad CA-CA distance" << d << "\nMost likely due to beta-sheet flattening"
           << d << "\n";
  }
  if (!text.str().empty()) std::cout << text.str() << std::flush;
}

}  // namespace

std::vector<Cartesian> CAGuideVectors(std::vector<Cartesian> const& P, std::vector<int> const& code) {
  Curve G;
  int const n = int(P.size());
  if (n < 3) return G;
  for (int k = 2; k < n; ++k) {
    if (k == 2) {
      Cartesian const N = UnitCross(P[1] - P[0], P[2] - P[1], Cartesian(1, 0, 0, 1));
      G.push_back(N);
      G.push_back(N);
      continue;
    }
    // Coincident or collinear CA atoms span no plane: the guide carries on as it was, so that
    // no zero vector reaches the curves and the drawers.
    Cartesian N = UnitCross(P[k - 1] - P[k - 2], P[k] - P[k - 1], G.back());
    // Inside a helix no sign is forced.
    bool const helix = size_t(k) < code.size() && code[k] == 6 && code[k - 1] == 6;
    if (Dot(N, G.back()) < 0 && !helix) N = -N;
    G.push_back(N);
  }
  G.push_back(G.back());
  return G;
}

GuideCurve ProteinCurve(std::vector<CAtom*> const& chain, int before, int after,
                        CurveFlags const& flags) {
  GuideCurve out;
  int const n = int(chain.size());
  if (n < 3) return out;
  int const a = flags.accuracy;
  std::vector<int> code(n);
  for (int k = 0; k < n; ++k) code[k] = chain[k]->GetResidue() ? chain[k]->GetResidue()->SSE : 0;

  Curve P;
  for (CAtom* atom : chain) P.push_back(AtToCart(atom));
  Curve G = CAGuideVectors(P, code);

  int const samples = (n - 1) * a;
  Curve points = SplineCurve(P, samples, 3, 1);
  Curve guide1 = SplineCurve(G, samples, 3, 1);
  Curve reference = points;

  std::vector<Piece> const strands = Pieces(n, [&](int k) {
    return IsStrand(code[k]) && (k == n - 1 || IsStrand(code[k + 1]));
  });
  std::vector<Piece> helices, coils;
  if (flags.smoothHelices) helices = Pieces(n, [&](int k) { return code[k] == 6; });
  if (flags.smoothCoils)
    coils = Pieces(n, [&](int k) { return !IsStrand(code[k]) && code[k] != 6; });

  for (Piece const& p : strands) {
    if (p.e <= p.s) continue;
    Curve const B = WithoutLast(BezierCurve(Slice(P, p.s, p.e), a));
    Curve const C = WithoutLast(BezierCurve(Slice(G, p.s, p.e), a));
    if (flags.flattenStrands) {
      Replace(points, B, p.s * a, p.e * a);
      Replace(guide1, C, p.s * a, p.e * a);
      Replace(reference, B, p.s * a, p.e * a);
    } else if (B.size() <= 20) {
      Replace(reference, B, p.s * a, p.e * a);
    }
  }

  for (Piece const& p : coils) {
    if (p.e - p.s + 1 <= 2) continue;
    Curve const B = BezierCurve(Slice(P, p.s, p.e), a);
    if (p.s == 0 || p.e == n - 1) Replace(points, B, p.s * a, p.e * a);
    else ReplaceSmoothly(points, B, p.s * a, p.e * a);
    // Guide vectors again across the new curve, from differences of its points so that they do
    // not depend on where the molecule lies.
    int const m = int(points.size());
    for (int k = p.s + 1; k <= p.e; ++k) {
      int const i0 = (k - 1) * a, i1 = k * a, i2 = (k + 1) * a - 1;
      if (i2 >= m || i1 >= m) break;
      Cartesian const v = Cross(points[i1] - points[i0], points[i2] - points[i1]);
      if (v.length() >= 1e-6) G[k] = Unit(v);
      if (Dot(G[k], G[k - 1]) < 0) G[k] = -G[k];
    }
    Replace(guide1, BezierCurve(Slice(G, p.s, p.e), a), p.s * a, p.e * a);
    Replace(reference, B, p.s * a, p.e * a);
  }

  for (Piece const& p : helices) {
    if (p.e - p.s <= 2) continue;
    Curve const H = Slice(P, p.s, p.e - 1);
    Curve const K = Slice(G, p.s, p.e - 1);
    Curve const bezier = BezierCurve(H, a);
    Curve const bezierK = BezierCurve(K, a);
    int const h = (p.e - p.s) / 2;
    bool straight = int(H.size()) <= 15;
    if (!straight) {
      Cartesian const u1 = Cartesian::PrincipalComponentAnalysis(Slice(P, p.s, p.s + h))[0];
      Cartesian const u2 = Cartesian::PrincipalComponentAnalysis(Slice(P, p.s + h, p.e))[0];
      straight = std::fabs(Dot(u1, u2)) > 0.7;
    }
    int const m = (p.e - p.s - 1) * a + 1;
    Curve axis, vectors;
    if (straight) {
      Cartesian u = Cartesian::PrincipalComponentAnalysis(Slice(P, p.s, p.e))[0];
      if (Dot(u, H.back() - H.front()) < 0) u = -u;
      Cartesian const c = Mean(H);
      double const L = float((H.back() - H.front()).length());
      Cartesian const start = c - (L / 2.0) * u, end = c + (L / 2.0) * u;
      for (int j = 1; j <= m; ++j) {
        double const t = double(j) / m;
        axis.push_back(t * end + (1.0 - t) * start);
      }
      BlendEnds(axis, bezier, a);
      Cartesian v = Cross(Cross(u, bezierK[bezierK.size() / 2]), u);
      v.normalize(1.0);
      vectors.assign(size_t(m), v);
      BlendEnds(vectors, bezierK, a);
    } else {
      // The helix's own Bezier curve: its ends need no blending with it.
      axis = bezier;
      for (int j = 0; j < m; ++j) {
        Cartesian const step = j + 1 < m ? axis[j + 1] - axis[j] : axis[j] - axis[j - 1];
        Cartesian v = Cross(Cross(step, bezierK[j]), step);
        if (v.length() < 1e-6) {
          vectors.push_back(vectors.empty() ? bezierK[j] : vectors.back());
          continue;
        }
        v.normalize(1.0);
        if (!vectors.empty() && Dot(v, vectors.back()) < 0) v = -v;
        vectors.push_back(v);
      }
    }
    Replace(points, axis, p.s * a, (p.e - 1) * a);
    Replace(guide1, vectors, p.s * a, (p.e - 1) * a);
    Replace(reference, axis, p.s * a, (p.e - 1) * a);
  }

  Curve guide2;
  if (!points.empty()) {
    for (size_t i = 0; i + 1 < reference.size() && i + 1 < points.size() && i + 1 < guide1.size();
         ++i) {
      if (guide1[i].length() >= 1e-12) guide1[i].normalize(1.0);
      if (Dot(guide1[i], guide1[i + 1]) < 0) guide1[i + 1] = -guide1[i + 1];
      guide2.push_back(UnitCross(reference[i + 1] - reference[i], guide1[i], Cartesian(1, 0, 0, 1)));
    }
    if (!guide2.empty()) guide2.push_back(guide2.back());
  }

  // The context cut back off: the curve ends on the last selected CA and starts on the first.
  auto resetEnd = [&](size_t at, size_t next, int ca, Cartesian const& forward) {
    guide1[at] = G[ca];
    if (Dot(guide1[at], guide1[next]) < 0) guide1[at] = -guide1[at];
    guide2[at] = UnitCross(Unit(forward), guide1[at], Cartesian(1, 0, 0, 1));
    if (Dot(guide2[at], guide2[next]) < 0) guide2[at] = -guide2[at];
  };
  if (after > 0 && after + 1 < n) {
    size_t const keep = size_t((n - after - 1) * a + 1);
    points.resize(keep);
    guide1.resize(keep);
    guide2.resize(keep);
    int const last = n - after - 1;
    if (!flags.smoothCoils && points.size() > 3) {
      points.back() = P[last];
      resetEnd(points.size() - 1, points.size() - 2, last, P[last] - P[last - 1]);
    }
  }
  if (before > 0 && size_t(before * a) <= points.size()) {
    bool inCoil = false;
    for (Piece const& p : coils) inCoil = inCoil || (p.s <= before && before <= p.e);
    size_t const cut = std::min(points.size(), size_t(before * a + (flags.smoothCoils && inCoil ? 0 : 1)));
    points.erase(points.begin(), points.begin() + cut);
    guide1.erase(guide1.begin(), guide1.begin() + std::min(cut, guide1.size()));
    guide2.erase(guide2.begin(), guide2.begin() + std::min(cut, guide2.size()));
    if (!flags.smoothCoils && points.size() > 3 && before + 1 < n)
      resetEnd(0, 1, before, P[before + 1] - P[before]);
  }
  if (!points.empty() && !guide1.empty() && !guide2.empty()) {
    Cartesian const A = P[std::min(before, n - 1)];
    if (!flags.smoothCoils && (A - points[0]).length() > 0.001) {
      points.insert(points.begin(), A);
      guide1.insert(guide1.begin(), Cartesian(guide1[0]));
      guide2.insert(guide2.begin(), Cartesian(guide2[0]));
    }
  }

  ReportLongSteps(P);
  out.points = std::move(points);
  out.guide1 = std::move(guide1);
  out.guide2 = std::move(guide2);
  return out;
}

}  // namespace spline_detail
