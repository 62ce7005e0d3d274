#ifndef QEL_TESTS_PRIMITIVES_GLYPHCORE_RIBBON_FIXTURE_H
#define QEL_TESTS_PRIMITIVES_GLYPHCORE_RIBBON_FIXTURE_H

// Small ribbons for the ribbon tests: n points along x, bowed towards +y (the thickness
// direction) by `bend`, width along z.

#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "primitives/cprimitive.h"
#include "primitives/ribbons.h"
#include "support/splinekit/splines.h"

namespace ribbontest {

inline Cartesian P(double x, double y, double z) { return Cartesian(x, y, z, 1.0); }

double const kColour[3] = {0.25, 0.5, 1.0};

struct Shape {
  int n = 10;
  double bend = 0.05;  // y = bend * (i - middle)^2; negative bows towards -B
  int style = 8;
  int taper = 2;
  double min_width = 0.2, max_width = 0.6, thickness = 0.15;
  double head_length = 1.2, head_width = 0.9;
  bool colours = true;
  double alpha = 0.8;
};

inline std::vector<Cartesian> Points(Shape const& s) {
  std::vector<Cartesian> p;
  double middle = 0.5 * (s.n - 1);
  for (int i = 0; i < s.n; ++i) p.push_back(P(0.5 * (i - middle), s.bend * (i - middle) * (i - middle), 0));
  return p;
}

// Point i: red 1, green 0.1 i, blue 0, opacity 0.5 (not the ribbon's alpha).
inline std::vector<Cartesian> Colours(int n) {
  std::vector<Cartesian> c;
  for (int i = 0; i < n; ++i) c.push_back(Cartesian(1.0, 0.1 * i, 0.0, 0.5));
  return c;
}

// Exposes the members for the tests.
template <typename Base>
struct Open : Base {
  using Base::Base;
  using Base::point_colours;
  using Base::vertices;
};

template <typename Kind = Ribbon>
Open<Kind> Make(Shape const& s) {
  std::vector<Cartesian> A(s.n, P(0, 0, 1)), B(s.n, P(0, 1, 0));
  std::vector<Cartesian> c = s.colours ? Colours(s.n) : std::vector<Cartesian>();
  if constexpr (std::is_same_v<Kind, ArrowHeadRibbon>)
    return Open<Kind>(Points(s), A, B, kColour, Cartesian(), c, s.min_width, s.max_width,
                      s.thickness, s.head_length, s.head_width, s.alpha, s.style, s.taper, 0);
  else
    return Open<Kind>(Points(s), A, B, kColour, Cartesian(), c, s.min_width, s.max_width,
                      s.thickness, s.alpha, s.style, s.taper, 0);
}

inline std::vector<Cartesian> Refined(std::vector<Cartesian> const& p) {
  return SplineCurve(p, 4 * static_cast<int>(p.size()) - 4, 3, 1);
}

inline std::vector<Cartesian> FourFold(std::vector<Cartesian> const& c) {
  std::vector<Cartesian> out;
  for (Cartesian const& x : c) out.insert(out.end(), 4, x);
  return out;
}

// Sets RenderQuality for a scope.
class Quality {
 public:
  Quality(int render, int ribbon) {
    RenderQuality::render_quality = render;
    RenderQuality::ribbon_quality = ribbon;
  }
  ~Quality() {
    RenderQuality::render_quality = 0;
    RenderQuality::ribbon_quality = 0;
  }
};

inline bool Finite(Cartesian const& c) {
  return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}

}  // namespace ribbontest

#endif
