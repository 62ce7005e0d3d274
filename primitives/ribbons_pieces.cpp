// Ribbons broken into quads for the transparency pass, the PostScript writer and RIB.

#include <cmath>

#include "primitives/polygons.h"
#include "primitives/ribbonkit.h"
#include "primitives/ribbons.h"

using qelribbon::EllipseNormal;
using qelribbon::Radians;
using qelribbon::Scaled;
using qelribbon::Unit;

namespace {

constexpr double kGrey[3] = {0.6, 0.6, 0.6};
// Height of the fancy faces in multiples of B. With |B| = r = 1 a face edge lies 0.573 inside the
// tube centre and 0.7 above it, 0.905 away in all, so it is buried in the round tube and leaves no
// slit. Change this only together with kFancyNarrowing.
constexpr double kFancyOffset = 0.7;
// 1 + sin(atan 0.7): how much narrower than A the fancy faces are, in multiples of t.
constexpr double kFancyNarrowing = 1.5734623443633282;

// Guards the step e = 360 / accuracy: 0 would divide by zero, and above 360 the step would be 0
// and SweepAngles would loop without end.
bool SweepAccuracy(int accuracy) { return accuracy >= 1 && accuracy <= 360; }

// The angles of a sweep: first, first + step, ... while at most `last`.
std::vector<int> SweepAngles(int first, int step, int last) {
  std::vector<int> angles;
  for (int theta = first; theta <= last; theta += step) angles.push_back(theta);
  return angles;
}

// Stops at 359 so that 360 does not repeat 0: accuracy 8 gives e = 45 and the angles 0 to 315.
// Integer division can add an angle: accuracy 7 gives e = 51 and eight angles, 0 to 357.
std::vector<int> FullTurn(int accuracy) {
  int e = 360 / accuracy;
  return SweepAngles(0, e, 359);
}

// Starts one step past `from` because Sweep reaches back by e: from = -90 with accuracy 8 gives
// -45, 0, 45 and 90, four facets that cover -90 to 90.
std::vector<int> HalfTurn(int accuracy, int from) {
  int e = 360 / accuracy;
  return SweepAngles(from + e, e, from + 180);
}

struct SurfacePoint {
  Cartesian p, n;
};

// The inputs one tessellator call shares between its loops.
class Tessellation {
 public:
  // Points, frames and colours are held by reference and must outlive the object; missing frames
  // bind to the empty none_. A colour list shorter than n is ignored as a whole in favour of
  // `colour`. n is declared ahead of per_point_, so it is set when that test runs.
  Tessellation(std::vector<Primitive*>& pieces, std::vector<Cartesian> const& points,
               std::vector<std::vector<Cartesian> > const& frames, int textured,
               int has_colours, std::vector<Cartesian> const& colours, double const* colour,
               double alpha)
      : P(points),
        A(frames.size() > 0 ? frames[0] : none_),
        B(frames.size() > 1 ? frames[1] : none_),
        n(qelribbon::Walked(points, A, B)),
        pieces_(pieces),
        textured_(textured),
        colours_(colours),
        per_point_(has_colours && colours.size() >= n),
        colour_(colour),
        alpha_(alpha) {}

  // One point loop: first(i) and second(i) give F_i and S_i with their normals; piece i - 1 to
  // i takes the grey or the colour of point i.
  template <typename First, typename Second>
  void Loop(First first, Second second, bool grey) {
    if (n < 2) return;
    SurfacePoint f0 = first(0), s0 = second(0);
    for (std::size_t i = 1; i < n; ++i) {
      SurfacePoint f1 = first(i), s1 = second(i);
      // The corners go round the quad, so swapping first and second in a call reverses its
      // winding.
      Add({f0.p, s0.p, s1.p, f1.p}, {f0.n, s0.n, s1.n, f1.n}, grey ? kGrey : ColourAt(i));
      // The far edge becomes the next near edge, so neighbouring quads share exact corners and
      // each point is evaluated once per loop.
      f0 = f1;
      s0 = s1;
    }
  }

  // One point loop per angle, between the ellipse points at theta - e and theta degrees.
  // section(i) gives the semi-axes and centre at point i.
  template <typename Section>
  void Sweep(std::vector<int> const& angles, int e, Section section) {
    for (int theta : angles) {
      double a0 = Radians(theta - e), a1 = Radians(theta);
      auto at = [&](double a) {
        // The angle is copied because it is a parameter of `at`, gone by the time Loop calls this
        // inner lambda; the section outlives both and is held by reference.
        return [&, a](std::size_t i) {
          Ellipse el = section(i);
          return SurfacePoint{(std::cos(a) * el.u + std::sin(a) * el.v) + el.centre,
                              EllipseNormal(el.u, el.v, a)};
        };
      };
      Loop(at(a0), at(a1), false);
    }
  }

  struct Ellipse {
    Cartesian u, v, centre;
  };

  std::vector<Cartesian> const& P;
  std::vector<Cartesian> const& A;
  std::vector<Cartesian> const& B;
  std::size_t const n;

 private:
  // Per-point colours keep red, green and blue in x, y and z. That branch returns the same rgb_
  // buffer each time, so the values hold only until the next call.
  double const* ColourAt(std::size_t i) {
    if (!per_point_) return colour_;
    rgb_[0] = colours_[i].x;
    rgb_[1] = colours_[i].y;
    rgb_[2] = colours_[i].z;
    return rgb_;
  }

  // The quad's origin is the mean of its four corners. Quads are allocated here and not freed by
  // this class; they pass to whoever holds `pieces`.
  void Add(std::vector<Cartesian> const& corners, std::vector<Cartesian> const& normals,
           double const* rgb) {
    Cartesian centre = 0.25 * (corners[0] + corners[1] + corners[2] + corners[3]);
    auto* quad = new QuadElement(corners, rgb, centre, alpha_, textured_);
    quad->SetNormals(normals);
    pieces_.push_back(quad);
  }

  static inline std::vector<Cartesian> const none_{};
  std::vector<Primitive*>& pieces_;
  int textured_;
  std::vector<Cartesian> const& colours_;
  bool per_point_;
  double const* colour_;
  double alpha_;
  double rgb_[3] = {0.0, 0.0, 0.0};
};

// The two broad faces at +-offset B, half-width W (face normals unit(+-B)); with the two-tone
// flag the one the guide bends towards is grey.
template <typename Width>
void BroadFaces(Tessellation& t, double offset, Width W, bool two_tone) {
  bool plus_inner = qelribbon::BendsTowardsB(t.P, t.B, t.n);
  auto corner = [&t, &W, offset](double w_sign, double b_sign) {
    return [&t, &W, offset, w_sign, b_sign](std::size_t i) {
      return SurfacePoint{(t.P[i] + w_sign * W(i)) + b_sign * offset * t.B[i],
                          Unit(b_sign * t.B[i])};
    };
  };
  // The width signs swap between the two calls, so the faces wind in opposite senses in space,
  // matching their opposite normals. At most one of them is grey.
  t.Loop(corner(-1, 1), corner(1, 1), two_tone && plus_inner);
  t.Loop(corner(1, -1), corner(-1, -1), two_tone && !plus_inner);
}

}  // namespace

void get_elliptical_ribbon(std::vector<Primitive*>& pieces, std::vector<Cartesian> const& points,
                           std::vector<std::vector<Cartesian> > const& frames, int accuracy,
                           int textured, int has_colours, std::vector<Cartesian> const& colours,
                           double const* colour, double alpha) {
  if (!SweepAccuracy(accuracy)) return;
  Tessellation t(pieces, points, frames, textured, has_colours, colours, colour, alpha);
  t.Sweep(FullTurn(accuracy), 360 / accuracy,
          [&](std::size_t i) { return Tessellation::Ellipse{t.A[i], t.B[i], t.P[i]}; });
}

// Needs no sweep, so the accuracy is ignored and even 0 yields pieces. Four strips make 4 (n - 1)
// quads.
void get_flat_ribbon(std::vector<Primitive*>& pieces, std::vector<Cartesian> const& points,
                     std::vector<std::vector<Cartesian> > const& frames, int, int textured,
                     int has_colours, std::vector<Cartesian> const& colours,
                     double const* colour, double alpha, bool two_tone) {
  Tessellation t(pieces, points, frames, textured, has_colours, colours, colour, alpha);
  BroadFaces(t, 1.0, [&](std::size_t i) { return t.A[i]; }, two_tone);
  // The narrow faces repeat the corners of the broad ones with normals along A, which keeps the
  // edges sharp under lighting.
  auto side = [&](double a_sign, double b_sign) {
    return [&t, a_sign, b_sign](std::size_t i) {
      Cartesian n = a_sign > 0 ? Unit(t.A[i]) : Unit(-t.A[i]);
      return SurfacePoint{(t.P[i] + a_sign * t.A[i]) + b_sign * t.B[i], n};
    };
  };
  t.Loop(side(1, 1), side(1, -1), false);
  t.Loop(side(-1, -1), side(-1, 1), false);
}

void get_flat_rounded_ribbon(std::vector<Primitive*>& pieces,
                             std::vector<Cartesian> const& points,
                             std::vector<std::vector<Cartesian> > const& frames, int accuracy,
                             int textured, int has_colours, std::vector<Cartesian> const& colours,
                             double const* colour, double alpha, bool two_tone) {
  if (!SweepAccuracy(accuracy)) return;
  Tessellation t(pieces, points, frames, textured, has_colours, colours, colour, alpha);
  if (t.n < 2) return;
  // The test above keeps this from reading an empty list. The first frame sets the edge radius for
  // the whole length, so the edges meet the faces flush where |B| equals r.
  double r = t.B[0].length();
  // The faces stop where the round edges begin: |A| = 2 and r = 0.3 give a half-width of 1.7, and
  // the edge adds 0.3 to reach 2 again.
  auto W = [&](std::size_t i) { return Scaled(t.A[i], t.A[i].length() - r); };
  BroadFaces(t, 1.0, W, two_tone);
  int e = 360 / accuracy;
  for (double side : {1.0, -1.0}) {
    // The +A edge turns from -90 to 90 through A, the -A edge from 90 to 270 through -A, so only
    // the outer halves are built.
    t.Sweep(HalfTurn(accuracy, side > 0 ? -90 : 90), e, [&](std::size_t i) {
      return Tessellation::Ellipse{Scaled(t.A[i], r), Scaled(t.B[i], r), t.P[i] + side * W(i)};
    });
  }
}

void get_fancy_ribbon(std::vector<Primitive*>& pieces, std::vector<Cartesian> const& points,
                      std::vector<std::vector<Cartesian> > const& frames, int accuracy,
                      int textured, int has_colours, std::vector<Cartesian> const& colours,
                      double const* colour, double alpha, bool two_tone) {
  if (!SweepAccuracy(accuracy)) return;
  Tessellation t(pieces, points, frames, textured, has_colours, colours, colour, alpha);
  if (t.n < 2) return;
  double r = t.B[0].length();
  BroadFaces(
      t, kFancyOffset,
      [&](std::size_t i) { return Scaled(t.A[i], t.A[i].length() - kFancyNarrowing * r); },
      two_tone);
  int e = 360 / accuracy;
  for (double side : {1.0, -1.0}) {
    // Full tubes here, since the faces lie at 0.7 B and the tube walls stand out above them.
    t.Sweep(FullTurn(accuracy), e, [&](std::size_t i) {
      Cartesian tube_centre = Scaled(t.A[i], t.A[i].length() - r);
      return Tessellation::Ellipse{Scaled(t.A[i], r), Scaled(t.B[i], r),
                                   t.P[i] + side * tube_centre};
    });
  }
}

namespace {

// The pieces a tessellator makes over `points` walked points.
int PieceCount(RibbonDecoding d, std::size_t points) {
  if (points < 2) return 0;
  int segments = static_cast<int>(points) - 1;
  // Comes ahead of the accuracy test because get_flat_ribbon draws at any accuracy.
  if (d.style == RibbonStyle::kFlat) return 4 * segments;
  if (!SweepAccuracy(d.accuracy)) return 0;
  int full = static_cast<int>(FullTurn(d.accuracy).size());
  switch (d.style) {
    case RibbonStyle::kElliptical:
      return full * segments;
    case RibbonStyle::kFlatRounded:
      // Two faces and two half-round edges: 10 points at accuracy 8 make 9 segments and 18 + 2 x 4
      // x 9 = 90 pieces, against 162 with full tubes.
      return 2 * segments + 2 * static_cast<int>(HalfTurn(d.accuracy, -90).size()) * segments;
    default:
      return 2 * segments + 2 * full * segments;
  }
}

}  // namespace

// The track is a local that outlives the tessellator call, which holds references into it. The
// caller receives newly allocated pieces and has to delete them.
std::vector<Primitive*> Ribbon::Pieces(RibbonDecoding d) const {
  std::vector<Primitive*> pieces;
  Track t = GetTrack();
  switch (d.style) {
    case RibbonStyle::kElliptical:
      get_elliptical_ribbon(pieces, t.points, t.frames, d.accuracy, textured, !t.colours.empty(),
                            t.colours, colour, alpha);
      break;
    case RibbonStyle::kFlat:
      get_flat_ribbon(pieces, t.points, t.frames, d.accuracy, textured, !t.colours.empty(),
                      t.colours, colour, alpha, d.two_tone);
      break;
    case RibbonStyle::kFlatRounded:
      get_flat_rounded_ribbon(pieces, t.points, t.frames, d.accuracy, textured,
                              !t.colours.empty(), t.colours, colour, alpha, d.two_tone);
      break;
    case RibbonStyle::kFancy:
      get_fancy_ribbon(pieces, t.points, t.frames, d.accuracy, textured, !t.colours.empty(),
                       t.colours, colour, alpha, d.two_tone);
      break;
  }
  return pieces;
}

int Ribbon::CountPieces(RibbonDecoding d) const {
  if (WalkedPoints() < 2) return 0;
  return PieceCount(d, GetTrack().points.size());
}

std::vector<Primitive*> Ribbon::GetSimplePrimitives(Volume const&, matrix const&,
                                                    Cartesian const&, int, int) const {
  return Pieces(DecodeRibbonStyle(style_code));
}

// Must decode the style code with the same function as GetSimplePrimitives, or the count would not
// match the pieces.
int Ribbon::GetNumberOfSimplePrimitives() const {
  return CountPieces(DecodeRibbonStyle(style_code));
}

std::vector<Primitive*> ArrowHeadRibbon::GetSimplePrimitives(Volume const&, matrix const&,
                                                             Cartesian const&, int, int) const {
  return Pieces(DecodeArrowStyle(style_code));
}

int ArrowHeadRibbon::GetNumberOfSimplePrimitives() const {
  return CountPieces(DecodeArrowStyle(style_code));
}
