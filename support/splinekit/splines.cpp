#include "support/splinekit/splines.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this many control points the curve is de Casteljau's construction itself; above it the
// Bernstein form, whose work per sample does not grow with the square of the points.
constexpr size_t kDirectBezier = 32;

// The Bernstein combination of the points at t in (0, 1) from the terms that matter: the weights
// C(m, k) t^k (1 - t)^(m - k) relative to the largest, at k = floor((m + 1) t), by their ratios
// (so long curves neither overflow nor underflow), until they fall below 1e-20 of it.
// up[k] = (m - k) / (k + 1) and down[k] = k / (m - k + 1) are the binomial ratios.
Cartesian Bernstein(std::vector<Cartesian> const& points, std::vector<double> const& up,
                    std::vector<double> const& down, double t) {
  long const m = long(points.size()) - 1;
  double const q = t / (1.0 - t), invq = (1.0 - t) / t;
  long const mode = std::min(m, std::max(0L, long(std::floor(double(m + 1) * t))));
  double x = 0.0, y = 0.0, z = 0.0, sum = 0.0;
  auto add = [&](long k, double w) {
    Cartesian const& p = points[size_t(k)];
    x += w * p.x;
    y += w * p.y;
    z += w * p.z;
    sum += w;
  };
  add(mode, 1.0);
  double w = 1.0;
  for (long k = mode; k < m && w > 1e-20; ++k) {
    w *= up[size_t(k)] * q;
    add(k + 1, w);
  }
  w = 1.0;
  for (long k = mode; k > 0 && w > 1e-20; --k) {
    w *= down[size_t(k)] * invq;
    add(k - 1, w);
  }
  return Cartesian(x / sum, y / sum, z / sum, 1.0);
}

// de Casteljau's construction at t.
Cartesian Casteljau(std::vector<Cartesian> const& points, double t, std::vector<Cartesian>& w) {
  w = points;
  double const s = 1.0 - t;
  for (size_t r = points.size() - 1; r >= 1; --r) {
    // Component by component, as (1 - t) * p + t * q rounds them, without the temporaries.
    for (size_t k = 0; k < r; ++k) {
      Cartesian& p = w[k];
      Cartesian const& q = w[k + 1];
      p.x = s * p.x + t * q.x;
      p.y = s * p.y + t * q.y;
      p.z = s * p.z + t * q.z;
      p.a = 1.0;
    }
  }
  return w[0];
}

}  // namespace

std::vector<Cartesian> BezierCurve(std::vector<Cartesian> const& points, unsigned int density) {
  std::vector<Cartesian> curve;
  if (points.empty()) return curve;
  size_t const m = points.size() - 1;
  unsigned int const count = density * static_cast<unsigned int>(m);
  double const dt = 1.0 / count;
  double t = 0.0;
  curve.reserve(size_t(count) + 1);
  std::vector<double> up, down;
  if (m >= kDirectBezier)
    for (size_t k = 0; k <= m; ++k) {
      up.push_back(double(m - k) / double(k + 1));
      down.push_back(double(k) / double(m - k + 1));
    }
  std::vector<Cartesian> w;
  for (unsigned int i = 0; i <= count; ++i) {
    // The ends (where the summed parameter may step past 1) keep the construction itself.
    bool const direct = m < kDirectBezier || t <= 0.0 || t >= 1.0;
    curve.push_back(direct ? Casteljau(points, t, w) : Bernstein(points, up, down, t));
    t += dt;  // by addition, so the last sample sits where count steps of dt end
  }
  return curve;
}

namespace {

// Index-checked access to the knots, so short or empty knot lists stay defined.
class Knots {
 public:
  explicit Knots(std::vector<double> const& a) : a_(a) {}
  double operator[](long i) const {
    if (a_.empty()) return 0.0;
    if (i < 0) return a_.front();
    return size_t(i) < a_.size() ? a_[size_t(i)] : a_.back();
  }

 private:
  std::vector<double> const& a_;
};

}  // namespace

namespace {

// The spline at t. Knots [0, sorted) are known to be in increasing order, so the knot span is
// found by bisection there; the knots after them are searched one by one as before. Only the
// control points the span blends are copied: every other entry keeps its control point.
Cartesian Evaluate(double t, std::vector<double> const& knots, size_t sorted,
                   std::vector<Cartesian> const& points, int degree, int interpolate,
                   std::vector<Cartesian>& w) {
  if (points.empty()) return Cartesian();
  if (points.size() == 1) return points[0];
  long const n = long(points.size()) - 1;
  long c = std::max(0, degree);
  if (c > n - 1) c = n - 1;
  Knots const a(knots);

  long const knot_count = long(knots.size());
  sorted = std::min(sorted, knots.size());
  long k = long(std::lower_bound(knots.begin(), knots.begin() + long(sorted), t) - knots.begin());
  if (size_t(k) == sorted)
    while (k < knot_count && knots[size_t(k)] < t) ++k;
  long h = k;
  while (k < knot_count && knots[size_t(k)] == t) ++k;
  if (k > n) {
    k = n;
    if (h > n) h = n;
  }
  h = 1 + c - (k - h);
  --k;
  long lo = k - c;
  long hi = k + 1 + c;

  long drop = 0;
  if (interpolate) {
    if (lo < 0) {
      drop = c - k;
      lo = 0;
      if (hi - lo < c) {
        drop += c - hi;
        hi = c;
      }
    }
    if (hi > n) {
      drop += k + 1 + c - n;
      hi = n;
      if (hi - lo < c) {
        drop += lo - (n - c);
        lo = n - c;
      }
    }
  }
  long const hInterp = 1 + c - drop;
  if (!interpolate) {
    if (lo < 0) {
      h += lo;
      lo = 0;
    }
    if (h < 0) h = 0;
  } else {
    h = hInterp;
  }
  long const last = lo + h;

  // The entries [first, first + size) of the control points, the rest read through.
  long const first = std::max(0L, std::min(lo, last));
  long const top = std::min(n, std::max(hi, last));
  if (top >= first) w.assign(points.begin() + first, points.begin() + top + 1);
  auto inRange = [&](long i) { return i >= 0 && i <= n; };
  auto blend = [&](long target, long one, long two, double left, double right) {
    if (!inRange(target) || !inRange(one) || !inRange(two)) return;
    double const width = right - left;
    if (width == 0.0) return;
    double const u = (right - t) / width, v = 1.0 - u;
    // Component by component, as u * p + (1 - u) * q rounds them, without the temporaries.
    Cartesian const& p = w[size_t(one - first)];
    Cartesian const& q = w[size_t(two - first)];
    double const x = u * p.x + v * q.x, y = u * p.y + v * q.y, z = u * p.z + v * q.z;
    Cartesian& out = w[size_t(target - first)];
    out.x = x;
    out.y = y;
    out.z = z;
    out.a = 1.0;
  };
  if (interpolate && hi >= knot_count) {
    for (long j = 1; j <= c; ++j) {
      for (long i = lo; i <= hi - j; ++i) blend(i, i, i + 1, a[i], a[i + j]);
    }
  } else if (interpolate) {
    // Here 0 <= lo and hi <= n, inside the working copy, and the knots reach hi: no checks.
    Cartesian* const v = w.data() - first;
    double const* const knot = knots.data();
    for (long j = 1; j <= c; ++j) {
      for (long i = lo; i <= hi - j; ++i) {
        double const width = knot[i + j] - knot[i];
        if (width == 0.0) continue;
        double const u = (knot[i + j] - t) / width, r = 1.0 - u;
        Cartesian& p = v[i];
        Cartesian const& q = v[i + 1];
        p.x = u * p.x + r * q.x;
        p.y = u * p.y + r * q.y;
        p.z = u * p.z + r * q.z;
        p.a = 1.0;
      }
    }
  }
  for (long j = 0; j < h; ++j) {
    long const s = 1 + c - j;
    for (long i = h - 1; i >= j; --i) blend(lo + i + 1, lo + i, lo + i + 1, a[lo + i], a[lo + i + s]);
  }
  long const at = inRange(last) ? last : n;
  return at >= first && at <= top ? w[size_t(at - first)] : points[size_t(at)];
}

}  // namespace

Cartesian DialASpline(double t, std::vector<double> const& knots,
                      std::vector<Cartesian> const& points, int degree, int interpolate) {
  std::vector<Cartesian> w;
  return Evaluate(t, knots, 0, points, degree, interpolate, w);
}

std::vector<Cartesian> SplineCurve(std::vector<Cartesian> const& points, int samples, int degree,
                                   int interpolate) {
  std::vector<Cartesian> curve;
  if (points.empty() || samples <= 0) return curve;
  double lo = 1e12;
  double hi = -1e12;
  for (auto const& p : points) {
    lo = std::min({lo, p.x, p.y, p.z});
    hi = std::max({hi, p.x, p.y, p.z});
  }
  size_t const n = points.size() - 1;
  if (n == 0 || samples == 1 || hi == lo) return std::vector<Cartesian>(size_t(samples), points[0]);

  double const step = (hi - lo) / (samples - 1);
  double const spacing = (hi - lo) / double(n);
  // The approximating form reads up to degree knots beyond the last point's; they continue
  // the uniform spacing, or the curve would run far off its control points near the end.
  size_t const degree_bound = n - 1;
  size_t const further =
      interpolate ? 0 : std::min(size_t(std::max(0, degree)), degree_bound) + 1;
  std::vector<double> knots;
  knots.reserve(n + 2 + further);
  for (size_t i = 0; i <= n + further; ++i) knots.push_back(lo + double(i) * spacing);
  // Ends the search for knots equal to t at the last knot.
  if (interpolate) knots.push_back(step);

  curve.reserve(size_t(samples));
  std::vector<Cartesian> w;  // one working copy for all samples
  for (int i = 0; i < samples; ++i) {
    curve.push_back(Evaluate(lo + i * step, knots, n + 1 + further, points, degree, interpolate, w));
  }
  return curve;
}
