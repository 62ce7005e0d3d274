/*
 * Sweeps a cross-section along a guide curve and sends it to OpenGL as triangle strips, one per
 * flat face or angular band, with fans or quads for the end caps of the styles that have them.
 * Each drawer checks its input, then asks GetFaceOne which side of the bend the thickness vectors
 * point to; that decides the grey half in two-tone mode. FaceStrip and EllipseBand walk the guide
 * and take their geometry from callbacks indexed by point. Angles start at +B for 0 degrees and
 * pass +A at 90, a convention that caps, bands and two-tone colouring share.
 */
#include "imaging/glstage/ribbons.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "imaging/glstage/textures.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
GLfloat const kGrey[4] = {0.6f, 0.6f, 0.6f, 1.0f};

// Degrees to radians with a single-precision 360: whole degrees are divided in single
// precision, fractional ones in double; the factor is always double.
double Radians(int degrees) { return degrees / 360.0f * kTwoPi; }
double Radians(double degrees) { return degrees / 360.0f * kTwoPi; }

std::array<GLfloat, 4> Rgba(Cartesian const& c) {
  return {static_cast<GLfloat>(c.x), static_cast<GLfloat>(c.y), static_cast<GLfloat>(c.z),
          static_cast<GLfloat>(c.a)};
}

void Colour(Cartesian const& c) { glColor4fv(Rgba(c).data()); }

void VertexF(Cartesian const& p) {
  glVertex3f(static_cast<GLfloat>(p.x), static_cast<GLfloat>(p.y), static_cast<GLfloat>(p.z));
}

void VertexD(Cartesian const& p) { glVertex3d(p.x, p.y, p.z); }

void CapNormal(Cartesian const& n) {
  GLfloat const v[3] = {static_cast<GLfloat>(n.x), static_cast<GLfloat>(n.y),
                        static_cast<GLfloat>(n.z)};
  glNormal3fv(v);
}

// A zero vector stays zero, without the message normalising it would print once per point.
Cartesian Rescaled(Cartesian v, double length) {
  if (v.length() >= 1e-12) v.normalize(length);
  return v;
}

Cartesian Unit(Cartesian const& v) { return Rescaled(v, 1.0); }

// Runs from 0 to (n - 1) / n, so the last point stays short of 1: five points give 0, 0.2, 0.4,
// 0.6 and 0.8.
float AlongGuide(std::size_t i, std::size_t n) {
  return static_cast<float>(i) / static_cast<float>(n);
}

// One turn of the section spans a texture range of 1. The first band reaches below angle 0, so t
// can be negative: -45 degrees gives -0.125, which shows the same texels as 0.875 under the
// GL_REPEAT wrapping that load_texture sets.
void AroundSection(std::size_t i, std::size_t n, double angle, int texture) {
  if (texture) set_texture_coord(AlongGuide(i, n), static_cast<float>(angle / kTwoPi), texture);
}

// The limits the drawers rely on; outside them they would read past a list, divide by zero or
// loop without end.
bool ListsCoverGuide(std::vector<Cartesian> const& points, std::vector<Cartesian> const& widths,
                     std::vector<Cartesian> const& thicknesses, int use_colours,
                     std::vector<Cartesian> const& colours) {
  std::size_t n = points.size();
  return widths.size() >= n && thicknesses.size() >= n && (!use_colours || colours.size() >= n);
}

// Above 360 the whole-degree step would round down to 0 (360 / 361) and the band loops would not
// advance.
bool AccuracyUsable(int accuracy) { return accuracy >= 1 && accuracy <= 360; }

// A band whose lower edge (whole degrees) lies on the outer side of the bend takes the
// per-point colours under the two-tone rule.
bool BandColoured(int lower_edge, bool face_one) {
  // Between 90 and 270 degrees the cosine is negative, so these bands lie on the -B side, which is
  // the outer one when B points into the bend. With step 45 the lower edges 90, 135, 180 and 225
  // qualify. The first band's edge is negative (-45) and needs no wrapping, as it belongs to the
  // other half either way.
  bool lower_half = lower_edge >= 90 && lower_edge <= 269;
  return face_one ? lower_half : !lower_half;
}

// A flat cap: one quad, all four corners sharing the normal.
void QuadCap(Cartesian const& normal, Cartesian const (&corners)[4]) {
  CapNormal(normal);
  glBegin(GL_QUADS);
  for (Cartesian const& c : corners) VertexD(c);
  glEnd();
}

// Start and end caps of the elliptical tube: triangle fans, the end cap wound the other way.
void EllipticalCaps(std::vector<Cartesian> const& P, std::vector<Cartesian> const& A,
                    std::vector<Cartesian> const& B, int step, int use_colours,
                    std::vector<Cartesian> const& colours) {
  std::size_t n = P.size();
  auto fan = [step](Cartesian const& centre, Cartesian const& a, Cartesian const& b,
                    Cartesian const& normal, double direction) {
    CapNormal(normal);
    glBegin(GL_TRIANGLE_FAN);
    VertexF(centre);
    // Running on to 360 or beyond closes the rim: step 45 gives nine rim points, the last on top
    // of the first. Step 51 ends at 408, overlapping the start instead of leaving a gap.
    for (int m = 0; m < 360 + step; m += step) {
      double theta = direction * Radians(m);
      VertexF(centre + std::cos(theta) * b + std::sin(theta) * a);
    }
    glEnd();
  };
  if (n >= 2) {
    if (use_colours) Colour(colours[0]);
    fan(P[0], A[0], B[0], P[0] - P[1], 1.0);
  }
  // The end cap asks for four points, so a guide of two or three gets the start cap alone.
  if (n >= 4) {
    if (use_colours) Colour(colours.back());
    fan(P[n - 1], A.back(), B.back(), P[n - 1] - P[n - 2], -1.0);
  }
}

// Checks the input of the elliptical tube and draws its caps; the band step in whole degrees,
// or 0 when nothing may be drawn.
int StartEllipticalTube(std::vector<Cartesian> const& P, std::vector<Cartesian> const& A,
                        std::vector<Cartesian> const& B, int accuracy, int use_colours,
                        std::vector<Cartesian> const& colours) {
  if (!AccuracyUsable(accuracy) || !ListsCoverGuide(P, A, B, use_colours, colours)) return 0;
  // With accuracy held to 360 this is at least 1, which leaves 0 free to mean refusal. It rounds
  // down: accuracy 7 gives 51, where the exact band is about 51.43 degrees.
  int step = 360 / accuracy;
  EllipticalCaps(P, A, B, step, use_colours, colours);
  return step;
}

// One strip along the guide with a unit normal and two vertices per point (texture t 0, then 1).
template <typename Normal, typename First, typename Second>
void FaceStrip(std::size_t n, bool grey_at_start, bool per_point_colours,
               std::vector<Cartesian> const& colours, int texture, Normal normal, First first,
               Second second) {
  // The grey face must not leave its grey to the faces, sides and beads drawn after it in
  // the caller's colour.
  GLfloat current[4];
  // The query has to come before glBegin, because OpenGL allows no state queries between glBegin
  // and glEnd.
  if (grey_at_start) glGetFloatv(GL_CURRENT_COLOR, current);
  glBegin(GL_TRIANGLE_STRIP);
  if (grey_at_start) glColor4fv(kGrey);
  for (std::size_t i = 0; i < n; ++i) {
    if (per_point_colours) Colour(colours[i]);
    // Both vertices of a point share this normal, so the face is lit evenly across its width and
    // varies along the guide.
    Cartesian u = normal(i);
    glNormal3d(u.x, u.y, u.z);
    if (texture) set_texture_coord(AlongGuide(i, n), 0.0f, texture);
    VertexD(first(i));
    if (texture) set_texture_coord(AlongGuide(i, n), 1.0f, texture);
    VertexD(second(i));
  }
  glEnd();
  if (grey_at_start) glColor4fv(current);
}

struct Ellipse {
  Cartesian b, a, centre;  // the axes at cos and at sin, and the centre
};

// One angular band: a strip along the guide with the ellipse points at theta0 and theta1 of
// every point; `section(i)` gives the ellipse round point i.
template <typename Section>
void EllipseBand(std::size_t n, double theta0, double theta1, bool grey_at_start,
                 bool per_point_colours, std::vector<Cartesian> const& colours, int texture,
                 Section section) {
  // Each guide point adds one vertex on either edge of the band, so consecutive points form quads
  // of two triangles. Grey set here holds for the whole strip unless per-point colours replace it
  // before each pair of vertices.
  glBegin(GL_TRIANGLE_STRIP);
  if (grey_at_start) glColor4fv(kGrey);
  for (std::size_t i = 0; i < n; ++i) {
    if (per_point_colours) Colour(colours[i]);
    Ellipse const e = section(i);
    AroundSection(i, n, theta0, texture);
    draw_ellipse_point(theta0, e.b, e.a, e.centre);
    AroundSection(i, n, theta1, texture);
    draw_ellipse_point(theta1, e.b, e.a, e.centre);
  }
  glEnd();
}

// The slab with a bead along each edge; the styles differ in how far the broad faces sit from
// the centre line.
void BeadedRibbon(std::vector<Cartesian> const& P, std::vector<Cartesian> const& A,
                  std::vector<Cartesian> const& B, int accuracy, int texture, int use_colours,
                  std::vector<Cartesian> const& colours, bool two_tone, double upper_offset,
                  double lower_offset) {
  // The separate test for an empty B matters for an empty guide: its lists pass the length check,
  // yet B[0] is read below.
  if (B.empty() || !AccuracyUsable(accuracy) || !ListsCoverGuide(P, A, B, use_colours, colours))
    return;
  std::size_t n = P.size();
  bool f = GetFaceOne(P, B);
  // The first thickness vector fixes the bead radius for the whole ribbon; later ones set the
  // direction of the beads but not their size.
  double r = B[0].length();
  std::vector<Cartesian> u(n);
  // The bead centres move in by one radius so that the beads end at the full half-width: with |A|
  // = 2 and r = 0.5 the centre sits at 1.5 and the bead reaches 2.
  for (std::size_t i = 0; i < n; ++i) u[i] = Rescaled(A[i], A[i].length() - r);

  // The face on the +B side is the inner one when f holds, so two-tone mode makes it grey then.
  // The two conditions exclude each other, so a grey face takes no per-point colours.
  FaceStrip(
      n, two_tone && f, use_colours && (!two_tone || !f), colours, texture,
      [&](std::size_t i) { return Unit(B[i]); },
      [&](std::size_t i) { return P[i] + u[i] + upper_offset * B[i]; },
      [&](std::size_t i) { return P[i] - u[i] + upper_offset * B[i]; });
  // The opposite face swaps the +u and -u edges, which keeps its winding the same as the first
  // face's when each is seen from outside.
  FaceStrip(
      n, two_tone && !f, use_colours && (!two_tone || f), colours, texture,
      [&](std::size_t i) { return Unit(-B[i]); },
      [&](std::size_t i) { return P[i] - u[i] - lower_offset * B[i]; },
      [&](std::size_t i) { return P[i] + u[i] - lower_offset * B[i]; });

  int step = 360 / accuracy;
  // Each band reaches back one step from a. When the step does not divide 360 the bands overlap:
  // accuracy 7 gives eight bands of 51 degrees, from -51 to 357, which leaves no gap.
  for (int a = 0; a <= 359; a += step) {
    double theta0 = Radians(a);
    double theta1 = Radians(a - step);
    for (double side : {-1.0, 1.0}) {
      // The beads take no grey in two-tone mode; they use the per-point colours or the colour
      // already current.
      EllipseBand(n, theta0, theta1, false, use_colours != 0, colours, texture, [&](std::size_t i) {
        // Both axes are scaled to r, so each bead is round even where |A| and |B| differ. It is a
        // full tube, with its inner part lying inside the slab.
        return Ellipse{Rescaled(B[i], r), Rescaled(A[i], r), side < 0 ? P[i] - u[i] : P[i] + u[i]};
      });
    }
  }
}

}  // namespace

void set_ellipse_point(double angle, Cartesian const& a, Cartesian const& b,
                       Cartesian const& centre, float* vertex, float* normal) {
  double c = std::cos(angle);
  double s = std::sin(angle);
  Cartesian v = centre + c * a + s * b;
  // Dividing each axis by its squared length gives the gradient of the ellipse, which is its true
  // normal when a and b are perpendicular. With a = (2, 0), b = (0, 1) and 45 degrees, the vertex
  // offset is (1.41, 0.71) but the normal is (0.35, 0.71), tilted towards the flatter side. Both
  // axes must be nonzero, or the division breaks down.
  Cartesian nn = a * (c / Cartesian::DotProduct(a, a)) + b * (s / Cartesian::DotProduct(b, b));
  vertex[0] = static_cast<float>(v.x);
  vertex[1] = static_cast<float>(v.y);
  vertex[2] = static_cast<float>(v.z);
  normal[0] = static_cast<float>(nn.x);
  normal[1] = static_cast<float>(nn.y);
  normal[2] = static_cast<float>(nn.z);
}

void draw_ellipse_point(double angle, Cartesian const& a, Cartesian const& b,
                        Cartesian const& centre) {
  float vertex[3];
  float normal[3];
  set_ellipse_point(angle, a, b, centre, vertex, normal);
  // The normal is passed on at its raw length, so even lighting depends on GL_NORMALIZE being
  // enabled.
  glNormal3fv(normal);
  glVertex3f(vertex[0], vertex[1], vertex[2]);
}

bool GetFaceOne(std::vector<Cartesian> const& points, std::vector<Cartesian> const& vectors) {
  std::size_t n = points.size();
  if (n <= 3) return true;
  std::size_t m = n / 2;
  if (vectors.size() <= m) return true;
  // The second difference at the middle point aims into the bend: with neighbours (0, 0) and (2,
  // 0) and a middle of (1, 1) it is (0, -2), so a vector of (0, 1) there gives false. Four or more
  // points guarantee that m - 1 and m + 1 both exist.
  Cartesian d = points[m + 1] + points[m - 1] - 2.0 * points[m];
  if (d.length() <= 1e-8) return true;
  d.normalize(1.0);
  return Cartesian::DotProduct(d, Unit(vectors[m])) > 0.0;
}

// The first result points away from the part of c that is perpendicular to the segment: a segment
// along x with c along y gives -y first. When a equals b, or c runs along the segment, no
// direction is defined and both results are zero vectors.
std::vector<Cartesian> get_v_and_vpr(Cartesian const& a, Cartesian const& b, Cartesian const& c) {
  Cartesian t = Unit(a - b);
  Cartesian v = Unit(Cartesian::CrossProduct(c, t));
  return {Cartesian::CrossProduct(v, t), v};
}

void draw_elliptical_ribbon(std::vector<Cartesian> const& P, std::vector<Cartesian> const& A,
                            std::vector<Cartesian> const& B, int accuracy, int texture,
                            int use_colours, std::vector<Cartesian> const& colours,
                            bool two_tone) {
  int step = StartEllipticalTube(P, A, B, accuracy, use_colours, colours);
  if (step == 0) return;
  std::size_t n = P.size();
  double span = 360.0 / accuracy;  // bands span exactly this, even where step was rounded down
  bool f = GetFaceOne(P, B);
  // Starts advance by the rounded step while each band spans the exact angle, so neighbours meet
  // or overlap. Accuracy 7 starts bands at 0, 51 and so on to 357, and the band at 51 reaches back
  // to about -0.43.
  for (int a = 0; a <= 359; a += step) {
    double theta0 = Radians(a);
    double theta1 = Radians(a - span);
    // Testing use_colours first keeps the strip from indexing a colour list that may be shorter
    // than the guide. In two-tone mode the bands that fail the test keep the grey set at their
    // start.
    bool per_point = use_colours && (!two_tone || BandColoured(a - step, f));
    EllipseBand(n, theta0, theta1, two_tone, per_point, colours, texture,
                [&](std::size_t i) { return Ellipse{B[i], A[i], P[i]}; });
  }
}

void draw_elliptical_ribbon_vertex_arrays(std::vector<Cartesian> const& P,
                                          std::vector<Cartesian> const& A,
                                          std::vector<Cartesian> const& B, int accuracy,
                                          int texture, int use_colours,
                                          std::vector<Cartesian> const& colours, bool two_tone) {
  int step = StartEllipticalTube(P, A, B, accuracy, use_colours, colours);
  if (step == 0) return;
  std::size_t n = P.size();
  double span = 360.0 / accuracy;  // bands span exactly this, even where step was rounded down
  bool f = GetFaceOne(P, B);

  // Sized for two vertices per guide point (2 x 3 floats for positions and normals, 2 x 4 for
  // colours) and refilled for each band, so the loop allocates nothing.
  std::vector<GLfloat> vertices(6 * n);
  std::vector<GLfloat> normals(6 * n);
  std::vector<GLfloat> rgba(8 * n);
  std::vector<GLuint> indices(2 * n);
  // The vertices are stored in strip order already, so the indices simply count 0, 1, 2 and so on,
  // and serve every band unchanged.
  std::iota(indices.begin(), indices.end(), 0u);

  if (use_colours) glEnableClientState(GL_COLOR_ARRAY);
  for (int a = 0; a <= 359; a += step) {
    double theta0 = Radians(a);
    double theta1 = Radians(a - span);
    bool per_point = !two_tone || BandColoured(a - step, f);
    if (two_tone) glColor4fv(kGrey);
    for (std::size_t i = 0; i < n; ++i) {
      AroundSection(i, n, theta0, texture);
      set_ellipse_point(theta0, B[i], A[i], P[i], &vertices[6 * i], &normals[6 * i]);
      AroundSection(i, n, theta1, texture);
      set_ellipse_point(theta1, B[i], A[i], P[i], &vertices[6 * i + 3], &normals[6 * i + 3]);
      if (use_colours) {
        // With the colour array enabled, the current colour no longer reaches the vertices, so
        // grey bands must have their grey written into the array too.
        std::array<GLfloat, 4> const own = Rgba(colours[i]);
        GLfloat const* c = per_point ? own.data() : kGrey;
        std::copy(c, c + 4, &rgba[8 * i]);
        std::copy(c, c + 4, &rgba[8 * i + 4]);
      }
    }
    // OpenGL reads these client arrays during glDrawElements, so they can be refilled for the next
    // band straight after it. They are gone once the function returns, so later array drawing must
    // set its own pointers.
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glColorPointer(4, GL_FLOAT, 0, rgba.data());
    glDrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(2 * n), GL_UNSIGNED_INT,
                   indices.data());
  }
  if (use_colours) glDisableClientState(GL_COLOR_ARRAY);
}

void draw_flat_ribbon(std::vector<Cartesian> const& P, std::vector<Cartesian> const& A,
                      std::vector<Cartesian> const& B, int accuracy, int texture,
                      int use_colours, std::vector<Cartesian> const& colours, bool two_tone) {
  std::size_t n = P.size();
  // Two points are the minimum because each cap takes its normal from the first or last segment.
  if (n < 2 || !ListsCoverGuide(P, A, B, use_colours, colours)) return;
  bool f = GetFaceOne(P, B);

  if (use_colours) Colour(colours[0]);
  QuadCap(P[0] - P[1],
          {P[0] + A[0] + B[0], P[0] + A[0] - B[0], P[0] - A[0] - B[0], P[0] - A[0] + B[0]});

  Cartesian const& last = P[n - 1];
  Cartesian const& a = A.back();
  Cartesian const& b = B.back();
  if (use_colours) Colour(colours.back());
  // The corners run the opposite way round from the start cap, since this cap faces the other way
  // along the guide.
  QuadCap(last - P[n - 2], {last + a + b, last - a + b, last - a - b, last + a - b});

  FaceStrip(
      n, two_tone && f, use_colours && (!two_tone || !f), colours, texture,
      [&](std::size_t i) { return Unit(B[i]); },
      [&](std::size_t i) { return P[i] + A[i] + B[i]; },
      [&](std::size_t i) { return P[i] - A[i] + B[i]; });
  FaceStrip(
      n, two_tone && !f, use_colours && (!two_tone || f), colours, texture,
      [&](std::size_t i) { return Unit(-B[i]); },
      [&](std::size_t i) { return P[i] - A[i] - B[i]; },
      [&](std::size_t i) { return P[i] + A[i] - B[i]; });
  // The two narrow sides stay out of the two-tone rule. They run between the B edges of the broad
  // faces, so the box closes without gaps.
  FaceStrip(
      n, false, use_colours != 0, colours, texture, [&](std::size_t i) { return Unit(A[i]); },
      [&](std::size_t i) { return P[i] + A[i] - B[i]; },
      [&](std::size_t i) { return P[i] + A[i] + B[i]; });
  FaceStrip(
      n, false, use_colours != 0, colours, texture, [&](std::size_t i) { return Unit(-A[i]); },
      [&](std::size_t i) { return P[i] - A[i] + B[i]; },
      [&](std::size_t i) { return P[i] - A[i] - B[i]; });
}

void draw_fancy_ribbon(std::vector<Cartesian> const& P, std::vector<Cartesian> const& A,
                       std::vector<Cartesian> const& B, int accuracy, int texture,
                       int use_colours, std::vector<Cartesian> const& colours, bool two_tone) {
  // The broad faces sit inside the bead outline: with |B| = 1 they lie 0.7 above and 0.5 below the
  // centre line while the beads reach 1 both ways, so the edges stand proud.
  BeadedRibbon(P, A, B, accuracy, texture, use_colours, colours, two_tone, 0.7, 0.5);
}

void draw_flat_rounded_ribbon(std::vector<Cartesian> const& P, std::vector<Cartesian> const& A,
                              std::vector<Cartesian> const& B, int accuracy, int texture,
                              int use_colours, std::vector<Cartesian> const& colours,
                              bool two_tone) {
  // Full offsets put the faces level with the tops of the beads wherever |B_i| equals the bead
  // radius, so the beads read as rounded edges.
  BeadedRibbon(P, A, B, accuracy, texture, use_colours, colours, two_tone, 1.0, 1.0);
}
