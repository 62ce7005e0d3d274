/*
 * Draws tubes, straight cylinders, cones and dashed cylinders with OpenGL, and breaks the same
 * shapes into triangles and quads for callers that want separate pieces. Straight cylinders and
 * dashes are drawn through draw_cylinder, which places a unit tube with the matrix stack and keeps
 * its display lists in process-wide globals, so drawing needs a current GL context. Cones are
 * computed vertex by vertex in draw_cone, while tubes through many points pass their cross-section
 * frames to the ribbon drawer. For pieces, a dash becomes a Cylinder and a cylinder becomes a
 * two-point PolyCylinder, so both end in the same tessellation code.
 */
#include "primitives/cylinders.h"

#include <cmath>
#include <iostream>

#include "imaging/glstage/ribbons.h"
#include "primitives/dashes.h"
#include "primitives/drawcolour.h"
#include "primitives/glheaders.h"
#include "primitives/perpendicular.h"
#include "primitives/polygons.h"

// The flags stay false and the names 0 until BuildLists first runs for that slice count; 0 is
// never a valid list name in OpenGL, so it can stand for "none yet".
bool have_dl_4 = false, have_dl_8 = false, have_dl_16 = false, have_dl_32 = false;
unsigned int listid_4 = 0, listid_8 = 0, listid_16 = 0, listid_32 = 0;
unsigned int listid_cap_4 = 0, listid_cap_8 = 0, listid_cap_16 = 0, listid_cap_32 = 0;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegrees = 57.29577951308232;

// Guards the integer step 360 / accuracy of the angular loops: 0 would divide by zero, and 361
// would give a step of 0 and a loop that never ends.
bool SlicesInRange(int accuracy) { return accuracy >= 1 && accuracy <= 360; }

// The radians of s whole degrees, as the angular loops step them.
double Radians(int s) { return s / 360.0 * 2.0 * kPi; }

using qelframe::Perpendicular;

// The point at theta radians on the ellipse around centre; a and b are semi-axes already scaled to
// the radius, so no radius is passed.
Cartesian Ring(Cartesian const& centre, Cartesian const& a, Cartesian const& b, double theta) {
  return centre + std::cos(theta) * a + std::sin(theta) * b;
}

void Vertexf(Cartesian const& p) {
  glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

void Normalf(Cartesian const& n) {
  glNormal3f(static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z));
}

// Ties one slice count to its exported globals by address, so that a build made through this table
// shows in those globals too.
struct CylinderLists {
  int slices;
  bool* built;
  unsigned int* body;
  unsigned int* cap;
};

CylinderLists const kLists[] = {{4, &have_dl_4, &listid_4, &listid_cap_4},
                                {8, &have_dl_8, &listid_8, &listid_cap_8},
                                {16, &have_dl_16, &listid_16, &listid_cap_16},
                                {32, &have_dl_32, &listid_32, &listid_cap_32}};

// Null for a slice count without display lists; draw_cylinder then tessellates directly.
CylinderLists const* ListsFor(int slices) {
  for (CylinderLists const& lists : kLists)
    if (lists.slices == slices) return &lists;
  return nullptr;
}

// Needs a current GL context and must not run between glBegin and glEnd. The lists hold only unit
// geometry, so one pair serves every radius and length.
void BuildLists(CylinderLists const& lists) {
  GLUquadricObj* quadric = gluNewQuadric();
  // A name is requested only once; on a rebuild glNewList replaces the contents under the old
  // name, so no names are used up.
  if (*lists.body == 0) *lists.body = glGenLists(1);
  if (*lists.cap == 0) *lists.cap = glGenLists(1);
  // GL_COMPILE records without drawing, so building leaves nothing on the screen.
  glNewList(*lists.body, GL_COMPILE);
  gluCylinder(quadric, 1.0, 1.0, 1.0, lists.slices, 1);
  glEndList();
  glNewList(*lists.cap, GL_COMPILE);
  gluDisk(quadric, 0.0, 1.0, lists.slices, 1);
  glEndList();
  *lists.built = true;
  gluDeleteQuadric(quadric);
}

// The unit tube along z, then, when capped, a disk at each end facing outwards; the same
// sequence whether the pieces come from the display lists or straight from GLU.
template <typename Body, typename Cap>
void UnitCylinder(bool capped, Body body, Cap cap) {
  body();
  if (!capped) return;
  // The body runs from z = 0 to z = 1 and a GLU disk faces +z, so the first cap is right as soon
  // as it is moved to the far end.
  glTranslatef(0.0f, 0.0f, 1.0f);
  cap();
  // Turns y and z round together, which makes the disk face backwards without mirroring it. The
  // next shift of 1 then runs towards the start: 1 - 1 = 0. The matrix stays changed afterwards,
  // so the caller has to push and pop around this function.
  glScalef(1.0f, -1.0f, -1.0f);
  glTranslatef(0.0f, 0.0f, 1.0f);
  cap();
}

}  // namespace

// Works segment by segment and then turns the n - 1 segment frames into n point frames. Each point
// takes the frame of the segment that starts at it, with no averaging at the joints.
std::vector<std::vector<Cartesian> > GetPolyCylinderAB(std::vector<Cartesian> const& points,
                                                       double r) {
  std::vector<Cartesian> A, B;
  std::size_t n = points.size();
  // Also keeps n - 1 from wrapping round for an empty list, as n is unsigned.
  if (n < 2) return {A, B, A, B};
  std::vector<bool> framed(n - 1, false);
  std::vector<Cartesian> a_seg(n - 1), b_seg(n - 1);
  int first = -1;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    Cartesian d = points[i + 1] - points[i];
    Cartesian a = Perpendicular(d);
    // Written as a negated comparison so that a NaN length is skipped as well; the segment stays
    // unframed and is filled in below.
    if (!(a.length() > 1e-9)) continue;
    a.normalize(r);
    // With b = d x a, the vectors a, b and d form a right-handed set, so angles run
    // counter-clockwise when seen from the segment's end. The winding of caps and sides relies on
    // this.
    Cartesian b = Cartesian::CrossProduct(d, a);
    b.normalize(r);
    a_seg[i] = a;
    b_seg[i] = b;
    framed[i] = true;
    if (first < 0) first = static_cast<int>(i);
  }
  if (first < 0) return {A, B, A, B};
  // A zero-length segment takes its neighbour's frame: the one before, or the first one.
  std::size_t from = static_cast<std::size_t>(first);
  // For points p, p, q, q, r only segments 1 and 3 have a length, so first is 1: segment 0 borrows
  // frame 1, and segment 2 borrows frame 1 as well.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (framed[i]) {
      from = i;
    } else {
      a_seg[i] = a_seg[from];
      b_seg[i] = b_seg[from];
    }
  }
  A = a_seg;
  B = b_seg;
  // The last point starts no segment, so it repeats the final frame and the lists reach the length
  // of points.
  A.push_back(A.back());
  B.push_back(B.back());
  return {A, B, A, B};
}

// theta is in radians; A and B must be perpendicular and of non-zero length, because the normal
// divides by their squared lengths.
std::vector<Cartesian> GetConePointAndNormal(double theta, Cartesian const& A, Cartesian const& B,
                                             Cartesian const& C) {
  double c = std::cos(theta), s = std::sin(theta);
  Cartesian point = C + c * A + s * B;
  // Dividing by the squared lengths gives the ellipse's true normal rather than the radius
  // direction. With lengths 2 and 1 at 45 degrees the point lies at (1.41, 0.71) along A and B,
  // but the normal is (0.35, 0.71) before scaling to unit length. For a circle the two directions
  // agree.
  Cartesian normal = (c / (A.length() * A.length())) * A + (s / (B.length() * B.length())) * B;
  normal.normalize();
  return {point, normal};
}

// Moves to points[0], turns z onto the axis, scales the unit tube to radius and length, and then
// issues the tube. Points beyond the second are ignored.
void draw_cylinder(std::vector<Cartesian> const& points, double radius, int accuracy, int,
                   bool rebuild, bool capped) {
  int slices = RenderQuality::render_quality ? 32 : accuracy;
  if (slices < 1) return;
  CylinderLists const* lists = ListsFor(slices);
  // Comes before the check on the points, so even a call with an empty point list builds the
  // lists. It also comes before the matrix is touched.
  if (lists && (!*lists->built || rebuild)) BuildLists(*lists);
  if (points.size() < 2) return;

  Cartesian p0 = points[0], p1 = points[1];
  // The axis is taken from the end farther from the coordinate origin to the nearer one, whichever
  // order the points come in. When that runs against p0 to p1, the flag makes the scaling below
  // reverse it.
  bool flipped = !(p0.length() > p1.length());
  Cartesian axis = flipped ? p0 - p1 : p1 - p0;
  double length = axis.length();
  if (!(length > 0.0)) return;  // coincident ends have no direction

  // With z near zero the general rotation axis (-y z, x z) would shrink to nothing, so axes lying
  // in the xy plane take a separate route.
  bool in_plane = !(std::fabs(axis.z) > 1e-7);
  double angle;
  double rx = 0.0, ry = 0.0;
  if (!in_plane) {
    angle = std::acos(axis.z / length) * kDegrees;
    // For z below zero the factor z has also reversed (rx, ry), so negating the angle gives back
    // the turn that carries z onto the axis.
    if (axis.z < 0.0) angle = -angle;
    rx = -axis.y * axis.z;
    ry = axis.x * axis.z;
  } else {
    angle = std::acos(axis.x / length) * kDegrees;
    if (axis.y < 0.0) angle = -angle;
  }
  // An axis along z leaves the rotation axis zero: no rotation is meant, and GL would be given
  // an undefined one.
  bool turn = rx != 0.0 || ry != 0.0;

  glPushMatrix();
  glTranslatef(static_cast<float>(p0.x), static_cast<float>(p0.y), static_cast<float>(p0.z));
  if (in_plane) {
    // GL applies the later call first: the tube tilts from z towards y by angle, then z swings
    // onto x. The axis (0, 2, 0) gives 90 degrees, and the tube ends up along +y.
    glRotated(90.0, 0.0, 1.0, 0.0);
    glRotated(angle, -1.0, 0.0, 0.0);
  } else {
    if (turn) glRotated(angle, rx, ry, 0.0);
    if (angle < 0.0) {
      // This reverses z, and the half turn below about an axis in the xy plane reverses it again,
      // which leaves only a twist about the tube. Without a turn, for an axis along -z, this
      // scaling alone points the tube the right way.
      glScalef(-1.0f, 1.0f, -1.0f);
      if (turn) glRotated(180.0, axis.y * axis.z, axis.x * axis.z, 0.0);
    }
  }
  float r = static_cast<float>(radius), l = static_cast<float>(length);
  // Negating y along with z keeps the handedness, so front faces stay front faces. Example: p0 =
  // (0, 0, 1) and p1 = (0, 0, 3) give the axis (0, 0, -2) with flipped set; the scaling by -1
  // above and by -2 here multiply to +2, and the tube runs from z = 1 to z = 3.
  if (flipped)
    glScalef(r, -r, -l);
  else
    glScalef(r, r, l);

  if (lists) {
    UnitCylinder(capped, [lists] { glCallList(*lists->body); },
                 [lists] { glCallList(*lists->cap); });
  } else {
    GLUquadricObj* quadric = gluNewQuadric();
    UnitCylinder(capped, [&] { gluCylinder(quadric, 1.0, 1.0, 1.0, slices, 1); },
                 [&] { gluDisk(quadric, 0.0, 1.0, slices, 1); });
    gluDeleteQuadric(quadric);
  }
  // Also undoes the moves UnitCylinder made for the caps.
  glPopMatrix();
}

void draw_capped_cylinder(std::vector<Cartesian> const& points, double radius, int accuracy,
                          int textured, bool rebuild) {
  draw_cylinder(points, radius, accuracy, textured, rebuild, true);
}

// All early returns come before glBegin, so a rejected cone leaves no open block behind.
void draw_cone(Cartesian const& base, Cartesian const& apex, double radius, int accuracy, int) {
  if (!SlicesInRange(accuracy)) return;
  Cartesian axis = apex - base;
  Cartesian u = Perpendicular(axis);
  if (u.length() < 1e-9) {
    std::cout << "Error cannot find suitable axis. Coincident points?\n";
    return;
  }
  u.normalize(1.0);
  Cartesian v = Cartesian::CrossProduct(axis, u);
  u.normalize(radius);
  v.normalize(radius);
  Cartesian unit_axis = axis / axis.length();
  double alpha = std::atan(axis.length());
  double sin_a = std::sin(alpha), cos_a = std::cos(alpha);
  // Whole degrees, rounded down: 8 gives 45 and eight slices, while 7 gives 51 and eight slices as
  // well, at 0, 51 and so on up to 357. Each slice reaches back from s to s - step, so the first
  // one covers the stretch before 0 and the ring has no gap.
  int step = 360 / accuracy;

  glBegin(GL_TRIANGLES);
  for (int s = 0; s <= 359; s += step) {
    std::vector<Cartesian> pn1 = GetConePointAndNormal(Radians(s), u, v, base);
    std::vector<Cartesian> pn0 = GetConePointAndNormal(Radians(s - step), u, v, base);
    Cartesian n1 = sin_a * pn1[1] + cos_a * unit_axis;
    Cartesian n0 = sin_a * pn0[1] + cos_a * unit_axis;
    Normalf(n1);
    Vertexf(pn1[0]);
    // The apex belongs to all slices and has no normal of its own, so each slice uses the mean of
    // its two edge normals there.
    Normalf((n0 + n1) / 2.0);
    Vertexf(apex);
    Normalf(n0);
    Vertexf(pn0[0]);
    // Stays current for the next three vertices, which form the flat base triangle facing away
    // from the apex.
    Normalf(-unit_axis);
    Vertexf(base);
    Vertexf(pn1[0]);
    Vertexf(pn0[0]);
  }
  glEnd();
}

// PolyCylinder

PolyCylinder::PolyCylinder() : accuracy(8) {}

PolyCylinder::PolyCylinder(std::vector<Cartesian> const& vertices_, double const* colour_,
                           Cartesian const& origin_, std::vector<Cartesian> const& point_colours_,
                           double size_, double alpha_, int accuracy_, int textured_)
    : accuracy(accuracy_), point_colours(point_colours_) {
  vertices = vertices_;
  SetColour(colour_);
  origin = origin_;
  size = size_;
  alpha = alpha_;
  textured = textured_;
}

PolyCylinder::~PolyCylinder() = default;

// Changes the object: the stored point colours keep the alpha written here. The override arguments
// are ignored.
void PolyCylinder::draw(double const*, int) {
  if (vertices.size() < 2) return;
  glEnable(GL_LIGHTING);
  for (Cartesian& c : point_colours) c.a = alpha;
  std::vector<std::vector<Cartesian> > ab = GetPolyCylinderAB(vertices, size);
  if (ab[0].size() != vertices.size()) return;  // every point coincides
  draw_elliptical_ribbon(vertices, ab[0], ab[1], accuracy, textured, !point_colours.empty(),
                         point_colours, false);
}

void PolyCylinder::set_draw_colour(float const* c) { qelcolour::Poly(*this, c); }
bool PolyCylinder::isLine() const { return false; }

// For 8 slices and 2 points this returns 16, while the tessellation makes 8 + 8 cap triangles and
// 8 side quads, 24 in all. Do not size a fixed buffer by it.
int PolyCylinder::GetNumberOfSimplePrimitives() const {
  return accuracy * static_cast<int>(vertices.size());
}

// The volume, rotation, origin and range arguments are ignored, so the whole tube is returned each
// time.
std::vector<Primitive*> PolyCylinder::GetSimplePrimitives(Volume const&, matrix const&,
                                                          Cartesian const&, int, int) const {
  std::vector<Primitive*> pieces;
  std::size_t n = vertices.size();
  if (n < 2 || !SlicesInRange(accuracy)) return pieces;
  std::vector<std::vector<Cartesian> > ab = GetPolyCylinderAB(vertices, size);
  std::vector<Cartesian> const& A = ab[0];
  std::vector<Cartesian> const& B = ab[1];
  if (A.size() != n) return pieces;

  int step = 360 / accuracy;
  std::vector<int> angles;
  for (int s = 0; s < 360; s += step) angles.push_back(s);
  auto at = [&](std::size_t i, double theta) { return Ring(vertices[i], A[i], B[i], theta); };
  // The same ellipse normal as in GetConePointAndNormal but not scaled to unit length; with both
  // semi-axes equal to size its length is 1 / size.
  auto normal_at = [&](std::size_t i, double theta) {
    return (std::cos(theta) / (A[i].length() * A[i].length())) * A[i] +
           (std::sin(theta) / (B[i].length() * B[i].length())) * B[i];
  };
  // The colour of pieces at point i: its point colour when there are any.
  double rgb[3];
  // Returns either the own colour or the shared rgb buffer, which the next call overwrites, so the
  // result has to be used before another call. Points beyond the end of point_colours fall back to
  // the own colour.
  auto colour_at = [&](std::size_t i) -> double const* {
    if (point_colours.empty() || i >= point_colours.size()) return colour;
    rgb[0] = point_colours[i].x;
    rgb[1] = point_colours[i].y;
    rgb[2] = point_colours[i].z;
    return rgb;
  };
  // The centroid serves as the depth key.
  auto triangle = [&](Cartesian const& p, Cartesian const& q, Cartesian const& r,
                      double const* c) {
    pieces.push_back(new TriangleElement({p, q, r}, c, (p + q + r) / 3.0, alpha, textured));
  };

  // The two caps list their ring points in opposite order so that both face outwards, away from
  // the tube.
  for (int s : angles) triangle(vertices[0], at(0, Radians(s)), at(0, Radians(s - step)), colour_at(0));
  for (int s : angles)
    triangle(vertices[n - 1], at(n - 1, Radians(s - step)), at(n - 1, Radians(s)),
             colour_at(n - 1));
  // One strip along the tube per angle. The far edge of each quad is carried over as the near edge
  // of the next, so neighbours share exactly the same corners and normals.
  for (int s : angles) {
    double t1 = Radians(s), t0 = Radians(s - step);
    Cartesian prev[2] = {at(0, t0), at(0, t1)};
    Cartesian prev_n[2] = {normal_at(0, t0), normal_at(0, t1)};
    for (std::size_t i = 1; i < n; ++i) {
      Cartesian p1 = at(i, t1), p0 = at(i, t0);
      Cartesian n1 = normal_at(i, t1), n0 = normal_at(i, t0);
      // Each quad takes the colour of its far point i, so the colour of point 0 shows only on the
      // start cap.
      auto* quad = new QuadElement({prev[0], prev[1], p1, p0}, colour_at(i),
                                   (prev[0] + prev[1] + p1 + p0) / 4.0, alpha, textured);
      quad->SetNormals({prev_n[0], prev_n[1], n1, n0});
      pieces.push_back(quad);
      prev[0] = p0;
      prev[1] = p1;
      prev_n[0] = n0;
      prev_n[1] = n1;
    }
  }
  return pieces;
}

// CylinderElement and Cylinder

CylinderElement::CylinderElement() : accuracy(8) {}

CylinderElement::CylinderElement(std::vector<Cartesian> const& vertices_, double const* colour_,
                                 Cartesian const& origin_, double size_, double alpha_,
                                 int accuracy_, int textured_)
    : accuracy(accuracy_) {
  vertices = vertices_;
  SetColour(colour_);
  origin = origin_;
  size = size_;
  alpha = alpha_;
  textured = textured_;
}

CylinderElement::~CylinderElement() = default;

void CylinderElement::draw(double const*, int) {
  draw_cylinder(vertices, size, accuracy, textured, false, false);
}

void CylinderElement::set_draw_colour(float const* c) { qelcolour::Poly(*this, c); }
bool CylinderElement::isLine() const { return false; }

// Borrows the tessellation of PolyCylinder through a temporary two-point tube; only the first two
// vertices count. With 8 slices this yields 24 pieces.
std::vector<Primitive*> CylinderElement::GetSimplePrimitives(Volume const& clip_vol,
                                                             matrix const& objrotmatrix,
                                                             Cartesian const& objorigin,
                                                             int first, int last) const {
  if (vertices.size() < 2) return {};
  // The opacity of 1 has no effect here, since the pieces take the separate alpha argument.
  Cartesian own(colour[0], colour[1], colour[2], 1.0);
  PolyCylinder tube({vertices[0], vertices[1]}, colour, origin, {own, own}, size, alpha,
                    accuracy, textured);
  return tube.GetSimplePrimitives(clip_vol, objrotmatrix, objorigin, first, last);
}

Cylinder::Cylinder() = default;

Cylinder::Cylinder(std::vector<Cartesian> const& vertices_, double const* colour_,
                   Cartesian const& origin_, double size_, double alpha_, int accuracy_,
                   int textured_)
    : CylinderElement(vertices_, colour_, origin_, size_, alpha_, accuracy_, textured_) {}

Cylinder::~Cylinder() = default;

void Cylinder::draw(double const* override_colour, int selective_override) {
  glEnable(GL_LIGHTING);
  // The qualified name bypasses virtual dispatch; a plain draw call would come back to this method
  // without end.
  CylinderElement::draw(override_colour, selective_override);
}

// ConeElement and Cone

ConeElement::ConeElement() = default;

ConeElement::ConeElement(std::vector<Cartesian> const& vertices_, double const* colour_,
                         Cartesian const& origin_, double size_, double alpha_, int accuracy_,
                         int textured_)
    : CylinderElement(vertices_, colour_, origin_, size_, alpha_, accuracy_, textured_) {}

ConeElement::~ConeElement() = default;

void ConeElement::draw(double const*, int) {
  if (vertices.size() < 2) return;
  draw_cone(vertices[0], vertices[1], size, accuracy, textured);
}

// Frames the base circle with the first entry of GetPolyCylinderAB and joins each slice of the
// ring to the apex.
std::vector<Primitive*> ConeElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                         Cartesian const&, int, int) const {
  std::vector<Primitive*> pieces;
  if (vertices.size() < 2 || !SlicesInRange(accuracy)) return pieces;
  std::vector<std::vector<Cartesian> > ab = GetPolyCylinderAB(vertices, size);
  if (ab[0].empty()) return pieces;
  Cartesian const& a = ab[0][0];
  Cartesian const& b = ab[1][0];
  Cartesian const& apex = vertices[1];
  int step = 360 / accuracy;
  for (int s = 0; s < 360; s += step) {
    Cartesian ring1 = Ring(vertices[0], a, b, Radians(s));
    Cartesian ring0 = Ring(vertices[0], a, b, Radians(s - step));
    // The apex is given twice, so the quad collapses to a triangle. The depth key is a corner on
    // the base ring, not the centre of the piece.
    pieces.push_back(new QuadElement({ring1, ring0, apex, apex}, colour, ring1, alpha, textured));
  }
  return pieces;
}

Cone::Cone() = default;

Cone::Cone(std::vector<Cartesian> const& vertices_, double const* colour_, Cartesian const& origin_,
           double size_, double alpha_, int accuracy_, int textured_)
    : ConeElement(vertices_, colour_, origin_, size_, alpha_, accuracy_, textured_) {}

Cone::~Cone() = default;

void Cone::draw(double const* override_colour, int selective_override) {
  glEnable(GL_LIGHTING);
  ConeElement::draw(override_colour, selective_override);
}

// DashCylinderElement and DashCylinder

namespace {
constexpr double kDefaultCylinderDash = 0.5;
}

DashCylinderElement::DashCylinderElement() : dash_length(kDefaultCylinderDash), dash_parity(1) {}

DashCylinderElement::DashCylinderElement(std::vector<Cartesian> const& vertices_,
                                         double const* colour_, Cartesian const& origin_,
                                         double size_, double alpha_, int accuracy_,
                                         int textured_)
    : CylinderElement(vertices_, colour_, origin_, size_, alpha_, accuracy_, textured_),
      dash_length(kDefaultCylinderDash),
      dash_parity(1) {}

DashCylinderElement::~DashCylinderElement() = default;

// The constructors start at a positive length and only positive ones are accepted here, so the
// division of the axis by the dash length keeps a usable divisor.
void DashCylinderElement::SetDashLength(double length) {
  if (length > 0.0) dash_length = length;
}

// Each drawn interval becomes a capped cylinder of its own with its own matrix push and pop; the
// caps close the ends that the gaps would otherwise leave open.
void DashCylinderElement::draw(double const*, int) {
  qeldash::ForEachCylinderDash(vertices, dash_length, dash_parity,
                      [this](Cartesian const& a, Cartesian const& b) {
                        draw_cylinder({a, b}, size, accuracy, textured, false, true);
                      });
}

std::vector<Primitive*> DashCylinderElement::GetSimplePrimitives(Volume const& clip_vol,
                                                                 matrix const& objrotmatrix,
                                                                 Cartesian const& objorigin, int,
                                                                 int) const {
  std::vector<Primitive*> pieces;
  qeldash::ForEachCylinderDash(vertices, dash_length, dash_parity,
                      [&](Cartesian const& a, Cartesian const& b) {
                        // A temporary for one dash. Its pieces are separate heap objects, and
                        // appending the pointers passes their ownership on to the caller.
                        Cylinder dash({a, b}, colour, a, size, alpha, accuracy, textured);
                        std::vector<Primitive*> more =
                            dash.GetSimplePrimitives(clip_vol, objrotmatrix, objorigin, -1, -1);
                        pieces.insert(pieces.end(), more.begin(), more.end());
                      });
  return pieces;
}

DashCylinder::DashCylinder() = default;

DashCylinder::DashCylinder(std::vector<Cartesian> const& vertices_, double const* colour_,
                           Cartesian const& origin_, double size_, double alpha_, int accuracy_,
                           int textured_)
    : DashCylinderElement(vertices_, colour_, origin_, size_, alpha_, accuracy_, textured_) {}

DashCylinder::~DashCylinder() = default;

void DashCylinder::draw(double const* override_colour, int selective_override) {
  glEnable(GL_LIGHTING);
  DashCylinderElement::draw(override_colour, selective_override);
}
