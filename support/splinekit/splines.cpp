#include "support/splinekit/splines.h"

#include <algorithm>

std::vector<Cartesian> BezierCurve(std::vector<Cartesian> const& points, unsigned int density) {
  std::vector<Cartesian> curve;
  if (points.empty()) return curve;
  size_t const m = points.size() - 1;
  unsigned int const count = density * static_cast<unsigned int>(m);
  double const dt = 1.0 / count;
  double t = 0.0;
  curve.reserve(size_t(count) + 1);
  std::vector<Cartesian> w;
  for (unsigned int i = 0; i <= count; ++i) {
    w = points;
    for (size_t r = m; r >= 1; --r) {
      for (size_t k = 0; k < r; ++k) w[k] = (1.0 - t) * w[k] + t * w[k + 1];
    }
    curve.push_back(w[0]);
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

bool InRange(std::vector<Cartesian> const& w, long i) { return i >= 0 && size_t(i) < w.size(); }

// w[target] = u w[first] + (1 - u) w[second], u = (right - t) / (right - left).
void Blend(std::vector<Cartesian>& w, long target, long first, long second, double t,
           double left, double right) {
  if (!InRange(w, target) || !InRange(w, first) || !InRange(w, second)) return;
  double const width = right - left;
  if (width == 0.0) return;
  double const u = (right - t) / width;
  w[size_t(target)] = u * w[size_t(first)] + (1.0 - u) * w[size_t(second)];
}

}  // namespace

Cartesian DialASpline(double t, std::vector<double> const& knots,
                      std::vector<Cartesian> const& points, int degree, int interpolate) {
  if (points.empty()) return Cartesian();
  if (points.size() == 1) return points[0];
  long const n = long(points.size()) - 1;
  long c = std::max(0, degree);
  if (c > n - 1) c = n - 1;
  Knots const a(knots);

  long const knot_count = long(knots.size());
  long k = 0;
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

  // Entries outside the range set below keep their control points.
  std::vector<Cartesian> w(points);
  if (interpolate) {
    long drop = 0;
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
    for (long j = 1; j <= c; ++j) {
      for (long i = lo; i <= hi - j; ++i) Blend(w, i, i, i + 1, t, a[i], a[i + j]);
    }
    h = 1 + c - drop;
  } else {
    if (lo < 0) {
      h += lo;
      lo = 0;
    }
    if (h < 0) h = 0;
  }
  for (long j = 0; j < h; ++j) {
    long const s = 1 + c - j;
    for (long i = h - 1; i >= j; --i) {
      Blend(w, lo + i + 1, lo + i, lo + i + 1, t, a[lo + i], a[lo + i + s]);
    }
  }
  return InRange(w, lo + h) ? w[size_t(lo + h)] : w.back();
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
  for (int i = 0; i < samples; ++i) {
    curve.push_back(DialASpline(lo + i * step, knots, points, degree, interpolate));
  }
  return curve;
}
