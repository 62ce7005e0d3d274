/*
 * Turns guide points with width and thickness vectors into the arguments of a glstage drawer. A
 * draw call settles section, accuracy and two-tone flag from style_code and hands them to
 * DrawDecoded, which gets a Track and picks the drawer. GetTrack asks the virtual GetAB for the
 * sized frames; the arrow's version may also report a head index, where GetTrack must add a point
 * and any colour to match the extra frame. Both cut their lists with WalkedPoints and refine them
 * with Working, which keeps the entries in step.
 */
#include "primitives/ribbons.h"

#include <algorithm>
#include <cstdint>

#include "geometry/geomutil.h"
#include "imaging/glstage/ribbons.h"
#include "primitives/drawcolour.h"
#include "primitives/glheaders.h"
#include "support/splinekit/splines.h"

namespace {

// v = -style_code in 64 bits, so that the most negative code negates without overflow.
std::uint64_t Negated(int style_code) {
  return static_cast<std::uint64_t>(-static_cast<std::int64_t>(style_code));
}

constexpr std::uint64_t kAccuracyBits = 0xFFFFu;
constexpr std::uint64_t kTypeBits = 0xF0000u;
constexpr std::uint64_t kTwoToneBits = ~std::uint64_t{0xFFFFFu};

int Accuracy(std::uint64_t v) { return static_cast<int>(v & kAccuracyBits); }

RibbonStyle TypeStyle(std::uint64_t v) {
  switch ((v & kTypeBits) >> 16) {
    case 0:
      return RibbonStyle::kElliptical;
    case 2:
      return RibbonStyle::kFlatRounded;
    case 3:
      return RibbonStyle::kFancy;
    default:
      return RibbonStyle::kFlat;
  }
}

}  // namespace

RibbonDecoding DecodeRibbonStyle(int style_code) {
  if (style_code > 3) return {RibbonStyle::kElliptical, style_code, false};
  // For -1245192, v is 0x130008: accuracy 8, type 3 (fancy), and bit 20 makes it two-tone. Codes 1
  // to 3 wrap to values with the high bits set, so they read as flat and two-tone.
  std::uint64_t v = Negated(style_code);
  return {TypeStyle(v), Accuracy(v), (v & kTwoToneBits) != 0};
}

RibbonDecoding DecodeArrowStyle(int style_code) {
  if (style_code > 3) return {RibbonStyle::kElliptical, style_code, false};
  std::uint64_t v = Negated(style_code);
  // The whole of v from bit 16 up, sign included: -1, -2 and -3 shift to -1, a flat type.
  std::int64_t type = static_cast<std::int64_t>(v) >> 16;
  // The type is compared unmasked, so a bit from 20 up moves it off 0 and 2: 0x20008 gives type 2,
  // flat rounded, but 0x120008 gives 18, flat.
  RibbonStyle style = type == 0   ? RibbonStyle::kElliptical
                      : type == 2 ? RibbonStyle::kFlatRounded
                                  : RibbonStyle::kFlat;
  return {style, Accuracy(v), false};
}

RibbonDecoding DecodePovrayStyle(int style_code) { return DecodeRibbonStyle(style_code); }

// Ribbon

Ribbon::Ribbon()
    : style_code(8), taper_points(0), thickness(0.0), min_width(0.0), max_width(0.0) {}

Ribbon::Ribbon(std::vector<Cartesian> const& points, std::vector<Cartesian> const& guide_a_,
               std::vector<Cartesian> const& guide_b_, double const* colour_,
               Cartesian const& origin_, std::vector<Cartesian> const& point_colours_,
               double min_width_, double max_width_, double thickness_, double alpha_,
               int style_code_, int taper_points_, int textured_)
    : style_code(style_code_),
      taper_points(taper_points_),
      guide_a(guide_a_),
      guide_b(guide_b_),
      thickness(thickness_),
      min_width(min_width_),
      max_width(max_width_),
      point_colours(point_colours_) {
  vertices = points;
  SetColour(colour_);
  origin = origin_;
  alpha = alpha_;
  textured = textured_;
}

Ribbon::~Ribbon() = default;

// Working takes this count as its n and does not check it against the list, so n must stay within
// each list it is used for.
std::size_t Ribbon::WalkedPoints() const {
  return std::min({vertices.size(), guide_a.size(), guide_b.size()});
}

std::vector<Cartesian> Ribbon::Working(std::vector<Cartesian> const& list, std::size_t n) {
  std::vector<Cartesian> head(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
  // A single point has no segment to refine, and 4n - 4 would ask for no points at all. Five
  // points ask for 16.
  if (!RenderQuality::ribbon_quality || n < 2) return head;
  return SplineCurve(head, 4 * static_cast<int>(n) - 4, 3, 1);
}

// The head argument is unnamed and untouched, so Track::head keeps its -1 and GetTrack adds no
// shoulder.
std::vector<std::vector<Cartesian> > Ribbon::GetAB(int&) const {
  std::size_t n = WalkedPoints();
  std::vector<Cartesian> A = Working(guide_a, n);
  std::vector<Cartesian> B = Working(guide_b, n);
  int N = static_cast<int>(A.size());
  // A negative count tapers nothing rather than reaching before the first point.
  int c = std::max(taper_points, 0) * (RenderQuality::ribbon_quality ? 4 : 1);
  // With min 1, max 3 and c = 4 the step is 0.5: the start gets 1, 1.5, 2, 2.5 and the last five
  // entries 3, 2.5, 2, 1.5, 1. With c = 0 the quotient is not finite, but it is subtracted only
  // after the one end width has been set.
  double s = (max_width - min_width) / c;

  double w = min_width;
  for (int i = 0; i < N && i < c; ++i) {
    w = std::max(w, min_width);
    A[i].normalize(w);
    B[i].normalize(thickness);
    w += s;
  }
  // No width below the minimum, even when it exceeds the maximum.
  double const middle = std::max(max_width, min_width);
  for (int j = c; j < N - c - 1; ++j) {
    A[j].normalize(middle);
    B[j].normalize(thickness);
  }
  // Runs after the start, so on a short ribbon it overwrites the start from N - c - 1 on.
  w = max_width;
  // With N = 6 and c = 4 this starts at index 1 and leaves only entry 0 of the start taper. With N
  // no larger than c it is skipped, and the widths only follow the start taper.
  if (N - c - 1 >= 0) {
    for (int k = N - c - 1; k < N; ++k) {
      w = std::max(w, min_width);
      A[k].normalize(w);
      B[k].normalize(thickness);
      w -= s;
    }
  }
  return {A, B};
}

Ribbon::Track Ribbon::GetTrack() const {
  Track t;
  std::size_t n = WalkedPoints();
  // Must come before the shoulder step below: this call sets t.head and returns frames that
  // already hold the extra entry.
  t.frames = GetAB(t.head);
  t.points = Working(vertices, n);
  if (n > 0 && point_colours.size() >= n) {
    if (RenderQuality::ribbon_quality && n >= 2) {
      t.colours.reserve(4 * point_colours.size());
      // Colours are repeated, not splined, so refined point i takes colour i / 4 without blending.
      // That gives at least 4n colours for 4n - 4 points, enough even with a shoulder.
      for (Cartesian const& c : point_colours) t.colours.insert(t.colours.end(), 4, c);
    } else {
      t.colours = point_colours;
    }
  }
  int h = t.head;
  // The shoulder needs a point on both sides. It lies a tenth of the way from h - 1 to h, so
  // coordinates 10 and 20 give 11, and it repeats the colour of h - 1.
  if (h > 0 && h < static_cast<int>(t.points.size())) {
    Cartesian shoulder = 0.9 * t.points[h - 1] + 0.1 * t.points[h];
    t.points.insert(t.points.begin() + h, shoulder);
    if (!t.colours.empty()) t.colours.insert(t.colours.begin() + h, t.colours[h - 1]);
  }
  return t;
}

void Ribbon::DrawDecoded(RibbonDecoding d) {
  // One point makes no segment; returning here also leaves the GL state unchanged.
  if (WalkedPoints() < 2) return;
  Track t = GetTrack();
  glEnable(GL_LIGHTING);
  int accuracy = RenderQuality::render_quality ? 180 : d.accuracy;
  auto drawer = draw_elliptical_ribbon;
  switch (d.style) {
    case RibbonStyle::kElliptical:
      drawer = draw_elliptical_ribbon;
      break;
    case RibbonStyle::kFlat:
      drawer = draw_flat_ribbon;
      break;
    case RibbonStyle::kFlatRounded:
      drawer = draw_flat_rounded_ribbon;
      break;
    case RibbonStyle::kFancy:
      drawer = draw_fancy_ribbon;
      break;
  }
  // The four drawers share one signature, which lets a single pointer serve them; a new style
  // needs a drawer of the same type.
  drawer(t.points, t.frames[0], t.frames[1], accuracy, textured, !t.colours.empty(), t.colours,
         d.two_tone);
}

void Ribbon::draw(double const*, int) { DrawDecoded(DecodeRibbonStyle(style_code)); }

void Ribbon::set_draw_colour(float const* c) { qelcolour::Poly(*this, c); }

void Ribbon::SetAlpha(double a) {
  alpha = a;
  // GetTrack copies the point colours as they stand, so their own alpha has to follow the
  // ribbon's.
  for (Cartesian& c : point_colours) c.a = a;
}

bool Ribbon::isLine() const { return false; }

// Worm

Worm::Worm() = default;

Worm::Worm(std::vector<Cartesian> const& points, std::vector<Cartesian> const& guide_a_,
           std::vector<Cartesian> const& guide_b_, double const* colour_,
           Cartesian const& origin_, std::vector<Cartesian> const& point_colours_,
           double min_width_, double max_width_, double thickness_, double alpha_,
           int style_code_, int taper_points_, int textured_)
    : Ribbon(points, guide_a_, guide_b_, colour_, origin_, point_colours_, min_width_,
             max_width_, thickness_, alpha_, style_code_, taper_points_, textured_) {}

Worm::~Worm() = default;

void Worm::draw(double const*, int) {
  // Skips the decoders, so accuracy bits in a negative code do not count here: such a worm is
  // drawn with 8 unless render quality raises it.
  DrawDecoded({RibbonStyle::kElliptical, style_code > 3 ? style_code : 8, false});
}

// ArrowHeadRibbon

ArrowHeadRibbon::ArrowHeadRibbon() : head_length(0.0), head_width(0.0) {}

ArrowHeadRibbon::ArrowHeadRibbon(std::vector<Cartesian> const& points,
                                 std::vector<Cartesian> const& guide_a_,
                                 std::vector<Cartesian> const& guide_b_, double const* colour_,
                                 Cartesian const& origin_,
                                 std::vector<Cartesian> const& point_colours_, double min_width_,
                                 double max_width_, double thickness_, double head_length_,
                                 double head_width_, double alpha_, int style_code_,
                                 int taper_points_, int textured_)
    : Ribbon(points, guide_a_, guide_b_, colour_, origin_, point_colours_, min_width_,
             max_width_, thickness_, alpha_, style_code_, taper_points_, textured_),
      head_length(head_length_),
      head_width(head_width_) {}

ArrowHeadRibbon::~ArrowHeadRibbon() = default;

std::vector<std::vector<Cartesian> > ArrowHeadRibbon::GetAB(int& head) const {
  std::size_t n = WalkedPoints();
  std::vector<Cartesian> P = Working(vertices, n);
  std::vector<Cartesian> A = Working(guide_a, n);
  std::vector<Cartesian> B = Working(guide_b, n);
  int N = static_cast<int>(P.size());
  // The head search starts at the second point; the first is set to min_width and never belongs to
  // the head.
  int i = 1;
  if (N >= 1) {
    A[0].normalize(min_width);
    B[0].normalize(thickness);
  }
  double const body = std::max(max_width, min_width);
  // The distance runs straight to the last point, not along the strand, so the first point in
  // range starts the head even if a later one lies farther off. A negative head_length is never
  // reached, and there is no head.
  for (; i < N && LineLength(P[i], P[N - 1]) > head_length; ++i) {
    A[i].normalize(body);
    B[i].normalize(thickness);
  }
  // Against the working length, so that a head found among refined points is kept.
  if (i > 0 && i < N) {
    head = i;
    // The shoulder takes its directions from the point before the head. Index i now names the
    // shoulder, so the last loop sizes it first, with head_width.
    A.insert(A.begin() + i, A[i - 1]);
    B.insert(B.begin() + i, B[i - 1]);
  } else {
    head = -1;
  }
  // Counts the entries from shoulder to tip. With head_width 4, min_width 1 and r = 4 the step is
  // 1, giving 4, 3, 2, 1. Without a head r is below 1 and the loop does not run.
  int r = static_cast<int>(A.size()) - i;
  double s = r == 1 ? head_width - min_width : (head_width - min_width) / (r - 1);
  double w = head_width;
  for (; i < static_cast<int>(A.size()); ++i) {
    w = std::max(w, min_width);
    A[i].normalize(w);
    B[i].normalize(thickness);
    w -= s;
  }
  return {A, B};
}

// Only the decoding differs from a plain ribbon; the head reaches the drawer through the GetAB
// override.
void ArrowHeadRibbon::draw(double const*, int) { DrawDecoded(DecodeArrowStyle(style_code)); }
