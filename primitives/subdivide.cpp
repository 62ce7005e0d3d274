// Icosahedron refinement for spheres, dots over triangles and the small sphere utilities; flat
// triangle subdivision.

#include "primitives/subdivide.h"

#include <cmath>
#include <cstdio>

#include "geometry/geomutil.h"
#include "primitives/glheaders.h"
#include "primitives/polygons.h"
#include "primitives/sphere.h"

namespace {

// The two coordinates of a regular icosahedron's corners: kX squared plus kZ squared is 1 (about
// 0.276 + 0.724), so the corners below already lie on the unit sphere.
constexpr float kX = 0.525731112119133606f;
constexpr float kZ = 0.850650808352039932f;

// The sum is not halved: it points the same way as the midpoint, and the callers scale it to the
// radius afterwards.
void Sum(float const* p, float const* q, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = p[i] + q[i];
}

// The vertex preceded by its unit copy as normal.
void UnitNormalVertex(float const* p) {
  float n[3] = {p[0], p[1], p[2]};
  normalize(n, 1.0f);
  glNormal3fv(n);
  glVertex3fv(p);
}

Cartesian ToCartesian(float const* p) { return Cartesian(p[0], p[1], p[2], 1.0); }

void Copy(float const* from, float* to) {
  for (int i = 0; i < 3; ++i) to[i] = from[i];
}

}  // namespace

float const icosa[12][3] = {{-kX, 0.0f, kZ}, {kX, 0.0f, kZ},  {-kX, 0.0f, -kZ}, {kX, 0.0f, -kZ},
                            {0.0f, kZ, kX},  {0.0f, kZ, -kX}, {0.0f, -kZ, kX},  {0.0f, -kZ, -kX},
                            {kZ, kX, 0.0f},  {-kZ, kX, 0.0f}, {kZ, -kX, 0.0f},  {-kZ, -kX, 0.0f}};

// Corner numbers into icosa. Each face runs clockwise seen from outside: for (0, 4, 1) the cross
// product of its first two edges points towards the centre. drawtriangle and SubDivideSphere swap
// the last two corners to get counter-clockwise triangles.
int const tindices[20][3] = {{0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},
                             {8, 10, 1}, {8, 3, 10}, {5, 3, 8},  {5, 2, 3},  {2, 7, 3},
                             {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6}, {0, 1, 6},
                             {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};

namespace {
// The twenty faces expanded to sixty vertices, face k at 3k, 3k + 1, 3k + 2.
struct ExpandedFaces {
  float v[60][3];
  ExpandedFaces() {
    for (int f = 0; f < 20; ++f)
      for (int k = 0; k < 3; ++k) Copy(icosa[tindices[f][k]], v[3 * f + k]);
  }
};
ExpandedFaces const icosaall;
}  // namespace

float white[4] = {1.0f, 1.0f, 1.0f, 0.0f};
float cyan[4] = {0.0f, 1.0f, 1.0f, 0.0f};
float magenta[4] = {1.0f, 0.0f, 1.0f, 0.0f};
float yellow[4] = {1.0f, 1.0f, 0.0f, 0.0f};
float blue[4] = {0.0f, 0.0f, 1.0f, 0.0f};
float green[4] = {0.0f, 1.0f, 0.0f, 0.0f};
float red[4] = {1.0f, 0.0f, 0.0f, 0.0f};

// Scales v in place by dividing by l / length: (3, 0, 4) with length 10 gives l = 5, d = 0.5 and
// (6, 0, 8). A vector shorter than 1e-12 has no usable direction, so it is reported on standard
// output and left unchanged.
void normalize(float* v, float length) {
  long double l = std::sqrt(static_cast<long double>(v[0]) * v[0] +
                            static_cast<long double>(v[1]) * v[1] +
                            static_cast<long double>(v[2]) * v[2]);
  if (std::fabs(l) < 1e-12L) {
    std::fputs("zero length vector\n", stdout);
    return;
  }
  long double d = l / length;
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(v[i] / d);
}

void vcopy(float* from, float* to) { Copy(from, to); }

// Emits a, c, b, which turns the clockwise faces of tindices counter-clockwise. It opens its own
// glBegin, so it must not be called inside another.
void drawtriangle(float* a, float* b, float* c) {
  glBegin(GL_TRIANGLES);
  UnitNormalVertex(a);
  UnitNormalVertex(c);
  UnitNormalVertex(b);
  glEnd();
}

namespace {

// Projects the corners onto the sphere of the radius, and the edge points a + b, b + c, a + c
// when the face is to be refined.
void Project(float* a, float* b, float* c, float radius) {
  normalize(a, radius);
  normalize(b, radius);
  normalize(c, radius);
}

void EdgePoints(float const* a, float const* b, float const* c, float radius, float* ab,
                float* bc, float* ca) {
  Sum(a, b, ab);
  Sum(b, c, bc);
  Sum(a, c, ca);
  Project(ab, bc, ca, radius);
}

}  // namespace

// Splits a face into four at each level and draws 4^depth triangles, 16 at depth 2. The corners
// are projected in place, so the caller must pass writable copies and expect them to change.
void subdivide(float* a, float* b, float* c, int depth, float radius) {
  Project(a, b, c, radius);
  if (depth <= 0) {
    drawtriangle(a, b, c);
    return;
  }
  float ab[3], bc[3], ca[3];
  EdgePoints(a, b, c, radius, ab, bc, ca);
  // Three corner pieces and the middle one, each in the winding of (a, b, c), so the one swap in
  // drawtriangle suits them all.
  subdivide(a, ab, ca, depth - 1, radius);
  subdivide(b, bc, ab, depth - 1, radius);
  subdivide(c, ca, bc, depth - 1, radius);
  subdivide(ab, bc, ca, depth - 1, radius);
}

// Refines as subdivide does, but appends a new TriangleElement for each final piece instead of
// drawing. Nothing here deletes the pieces; they belong to whoever holds the list.
void SubDivideSphere(float* a, float* b, float* c, int depth, float radius,
                     std::vector<Primitive*>& out, double const* colour, double alpha,
                     int textured, Cartesian centre) {
  Project(a, b, c, radius);
  if (depth >= 1) {
    float ab[3], bc[3], ca[3];
    EdgePoints(a, b, c, radius, ab, bc, ca);
    SubDivideSphere(a, ab, ca, depth - 1, radius, out, colour, alpha, textured, centre);
    SubDivideSphere(b, bc, ab, depth - 1, radius, out, colour, alpha, textured, centre);
    SubDivideSphere(c, ca, bc, depth - 1, radius, out, colour, alpha, textured, centre);
    SubDivideSphere(ab, bc, ca, depth - 1, radius, out, colour, alpha, textured, centre);
    return;
  }
  // The corners are still relative to the sphere's centre, so they serve as outward normals of
  // length radius; centre is added for the positions alone. Both lists must use the order a, c, b,
  // or normals would go to the wrong corners.
  Cartesian ra = ToCartesian(a), rb = ToCartesian(b), rc = ToCartesian(c);
  Cartesian p0 = ra + centre, p1 = rc + centre, p2 = rb + centre;
  auto* piece = new TriangleElement({p0, p1, p2}, colour, (p0 + p1 + p2) / 3.0, alpha, textured);
  piece->SetNormals({ra, rc, rb});
  out.push_back(piece);
}

std::vector<Primitive*> SphereTriangles(int quality, float radius, Cartesian const& centre,
                                        double const* colour, double alpha, int textured) {
  int depth = quality < 0 ? 0 : (quality > kMaxSphereQuality ? kMaxSphereQuality : quality);
  std::vector<Primitive*> pieces;
  // The exact final count, 20 * 4^depth: depth 3 gives 20 << 6 = 1280.
  pieces.reserve(static_cast<std::size_t>(20) << (2 * depth));
  for (auto const& face : tindices) {
    float a[3], b[3], c[3];
    // Copies, because SubDivideSphere projects its corners in place and icosa is shared.
    Copy(icosa[face[0]], a);
    Copy(icosa[face[1]], b);
    Copy(icosa[face[2]], c);
    SubDivideSphere(a, b, c, depth, radius, pieces, colour, alpha, textured, centre);
  }
  return pieces;
}

// Emits points over a triangle, inside a glBegin opened by the caller. The threshold is compared
// with squared edge lengths and must be positive, since it ends the recursion. An equilateral
// triangle of side 1 with threshold 0.3 gives six points, the corners and the edge midpoints,
// because the next squares are 0.25.
void SubdivideDots(double* a, double* b, double* c, double threshold, bool emit) {
  if (emit) {
    glVertex3dv(a);
    glVertex3dv(b);
    glVertex3dv(c);
  }
  auto square = [](double const* p, double const* q) {
    double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return dx * dx + dy * dy + dz * dz;
  };
  bool ab = square(a, b) > threshold;
  bool ac = square(a, c) > threshold;
  bool bc = square(b, c) > threshold;
  double m_ab[3], m_ac[3], m_bc[3];
  for (int i = 0; i < 3; ++i) {
    m_ab[i] = (a[i] + b[i]) * 0.5;
    m_ac[i] = (a[i] + c[i]) * 0.5;
    m_bc[i] = (b[i] + c[i]) * 0.5;
  }
  // A corner piece is followed when both edges at that corner are long. It passes false because
  // its corner is already dealt with and its midpoints are left to the middle piece.
  if (ab && ac) SubdivideDots(a, m_ab, m_ac, threshold, false);
  if (ab && bc) SubdivideDots(b, m_bc, m_ab, threshold, false);
  if (ac && bc) SubdivideDots(c, m_ac, m_bc, threshold, false);
  if (ab && ac && bc) SubdivideDots(m_ab, m_bc, m_ac, threshold, true);
}

// The utility family

void draw_triangle(float* p, float* q, float* r) {
  glBegin(GL_TRIANGLES);
  for (float* v : {p, q, r}) UnitNormalVertex(v);
  glEnd();
}

void draw_triangle_3strip(float* p1, float* p2, float* p3, float* p4, float* p5) {
  glBegin(GL_TRIANGLE_STRIP);
  for (float* v : {p1, p2, p3, p4, p5}) UnitNormalVertex(v);
  glEnd();
}

void draw_triangle_5strip(float* p1, float* p2, float* p3, float* p4, float* p5, float* p6,
                          float* p7) {
  glBegin(GL_TRIANGLE_STRIP);
  for (float* v : {p1, p2, p3, p4, p5, p6, p7}) UnitNormalVertex(v);
  glEnd();
}

void draw_4fan(float* p1, float* p2, float* p3, float* p4, float* p5, float* p6) {
  glBegin(GL_TRIANGLE_FAN);
  for (float* v : {p1, p2, p3, p4, p5, p6}) UnitNormalVertex(v);
  glEnd();
}

void draw_closed_5fan(float* c, float* p1, float* p2, float* p3, float* p4, float* p5) {
  glBegin(GL_TRIANGLE_FAN);
  // p1 comes again at the end to close the ring: five triangles from seven vertices.
  for (float* v : {c, p1, p2, p3, p4, p5, p1}) UnitNormalVertex(v);
  glEnd();
}

// One level of refinement, drawn as a strip of three triangles and a single one at c. The caller's
// a, b and c are projected in place, after the sums are taken.
void subdivide_triangle(float* a, float* b, float* c, double radius) {
  float r = static_cast<float>(radius);
  float ab[3], bc[3], ac[3];
  Sum(a, b, ab);
  Sum(b, c, bc);
  Sum(a, c, ac);
  for (float* v : {a, b, c, ab, bc, ac}) normalize(v, r);
  draw_triangle_3strip(a, ac, ab, bc, b);
  draw_triangle(c, ac, bc);
}

// Splits each of the fan's five triangles into four, working on copies so that the caller's points
// stay as they are. s holds the points halfway along the spokes, rr those along the rim.
void subdivide_closed_5fan(float* c, float* p1, float* p2, float* p3, float* p4, float* p5,
                           double radius) {
  float r = static_cast<float>(radius);
  float* ring[5] = {p1, p2, p3, p4, p5};
  float s[5][3], rr[5][3], cc[3], p[5][3];
  Copy(c, cc);
  for (int i = 0; i < 5; ++i) {
    Sum(c, ring[i], s[i]);
    Sum(ring[i], ring[(i + 1) % 5], rr[i]);  // r_12, r_23, r_34, r_45, r_51
    Copy(ring[i], p[i]);
  }
  normalize(cc, r);
  for (int i = 0; i < 5; ++i) {
    normalize(s[i], r);
    normalize(rr[i], r);
    normalize(p[i], r);
  }
  // Twenty pieces in all: five round the centre, five in each strip, four in the fan about s[4],
  // and the middle piece of the triangle c, p2, p3, which the others leave open.
  draw_closed_5fan(cc, s[0], s[1], s[2], s[3], s[4]);
  draw_triangle_5strip(rr[4], p[0], s[0], rr[0], s[1], p[1], rr[1]);
  draw_triangle_5strip(rr[1], p[2], s[2], rr[2], s[3], p[3], rr[3]);
  draw_4fan(s[4], s[3], rr[3], p[4], rr[4], s[0]);
  draw_triangle(s[1], rr[1], s[2]);
}

// Refines a strip of n packed xyz points once. w holds the n - 1 midpoints of neighbouring points;
// even and odd hold the two borders with their own midpoints inserted, for n = 5 p0 m02 p2 m24 p4
// and p1 m13 p3. One strip then runs between each border and w.
void subdivide_triangle_strip(float* points, int n, double radius) {
  if (n < 3) return;
  float r = static_cast<float>(radius);
  auto point = [points](int i) { return points + 3 * i; };
  auto projected = [r](float const* p) {
    std::vector<float> v(p, p + 3);
    normalize(v.data(), r);
    return v;
  };
  auto sum = [](float const* p, float const* q) {
    std::vector<float> v(3);
    Sum(p, q, v.data());
    return v;
  };
  std::vector<std::vector<float> > w, even, odd;
  for (int k = 0; k + 1 < n; ++k) w.push_back(projected(sum(point(k), point(k + 1)).data()));
  for (int parity = 0; parity < 2; ++parity) {
    std::vector<std::vector<float> >& row = parity == 0 ? even : odd;
    for (int i = parity; i < n; i += 2) {
      if (i > parity) row.push_back(projected(sum(point(i - 2), point(i)).data()));
      row.push_back(projected(point(i)));
    }
  }
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i + 1 < n; ++i) {
    UnitNormalVertex(even[i].data());
    UnitNormalVertex(w[i].data());
  }
  // With odd n the even border has n entries, one more than the loop uses. For n = 5 the two
  // strips give 7 + 5 = 12 triangles, four for each of the three given.
  if (static_cast<int>(even.size()) > n - 1) UnitNormalVertex(even[n - 1].data());
  glEnd();
  glBegin(GL_TRIANGLE_STRIP);
  for (std::size_t i = 0; i < odd.size(); ++i) {
    UnitNormalVertex(w[i].data());
    UnitNormalVertex(odd[i].data());
  }
  if (w.size() > odd.size()) UnitNormalVertex(w[odd.size()].data());
  glEnd();
}

void drawicosa(float radius) {
  // Static because glVertexPointer keeps the address, not the data, and both client arrays stay
  // enabled on return. Each call overwrites it. The same numbers serve as normals, which therefore
  // have length radius.
  static float vertices[60][3];
  for (int i = 0; i < 60; ++i)
    for (int k = 0; k < 3; ++k) vertices[i][k] = icosaall.v[i][k] * radius;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertices);
  glNormalPointer(GL_FLOAT, 0, vertices);
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < 60; ++i) glArrayElement(i);
  glEnd();
}

void drawicosa2(float radius) {
  glBegin(GL_TRIANGLES);
  for (auto const& face : tindices) {
    for (int k = 0; k < 3; ++k) {
      float v[3] = {icosa[face[k]][0] * radius, icosa[face[k]][1] * radius,
                    icosa[face[k]][2] * radius};
      glNormal3fv(v);
      glVertex3fv(v);
    }
  }
  glEnd();
}

// ---- Flat triangle subdivision ----

namespace {

// The values index the rows of kPieceKinds, so the two orders must agree.
enum class Kind { kWhole, kCorner, kEdge, kNormal };

// Where a piece goes, or which kind continues it.
struct FlatLists {
  FlatTriangles& normal;
  FlatTriangles& edge;
  FlatTriangles& corner;
};

// Pieces A, B, C, D of each kind: A (P0, M01, M20) at P0, B at P1, C (P2, M20, M12) at P2 and
// the middle D (M01, M12, M20).
constexpr Kind kPieceKinds[4][4] = {
    /* kWhole  */ {Kind::kCorner, Kind::kCorner, Kind::kCorner, Kind::kNormal},
    /* kCorner */ {Kind::kCorner, Kind::kEdge, Kind::kEdge, Kind::kNormal},
    /* kEdge   */ {Kind::kEdge, Kind::kEdge, Kind::kNormal, Kind::kNormal},
    /* kNormal */ {Kind::kNormal, Kind::kNormal, Kind::kNormal, Kind::kNormal},
};

FlatTriangles& ListOf(FlatLists& lists, Kind kind) {
  switch (kind) {
    case Kind::kCorner:
      return lists.corner;
    case Kind::kEdge:
      return lists.edge;
    default:
      return lists.normal;
  }
}

// Cuts t at its edge midpoints and either stores the four pieces or goes on with each, so an
// accepted triangle is split at least once. t is not read once the pieces are built, so it may
// itself be an element of an output list.
void Subdivide(Kind kind, FlatTriangle const& t, FlatLists& lists, double max_length) {
  // Midpoint subdivision never meets a stop test that is not positive.
  if (t.size() != 3 || !(max_length > 0.0)) return;
  Cartesian const m01 = Cartesian::MidPoint(t[0], t[1]);
  Cartesian const m12 = Cartesian::MidPoint(t[1], t[2]);
  Cartesian const m20 = Cartesian::MidPoint(t[2], t[0]);
  // Corner and edge pieces keep the boundary edge as their P0-P1.
  bool boundary_first = kind == Kind::kCorner || kind == Kind::kEdge;
  // If the parent touches the boundary along P0-P1, B starts at M01 to keep that edge first;
  // otherwise it starts at P1, which for a whole triangle is its corner.
  FlatTriangle const pieces[4] = {
      {t[0], m01, m20},
      boundary_first ? FlatTriangle{m01, t[1], m12} : FlatTriangle{t[1], m12, m01},
      {t[2], m20, m12},
      {m01, m12, m20},
  };
  // M01-M12 is half of P0-P2 and decides for all four pieces. An equilateral triangle of side 4
  // with a maximum of 1 measures 2 and goes on, then 1 and stops, giving 16 pieces.
  bool stop = !(LineLength(m01, m12) > max_length);  // a length that is not a number stops
  for (int p = 0; p < 4; ++p) {
    Kind piece_kind = kPieceKinds[static_cast<int>(kind)][p];
    if (stop)
      ListOf(lists, piece_kind).push_back(pieces[p]);
    else
      Subdivide(piece_kind, pieces[p], lists, max_length);
  }
}

}  // namespace

void FlatSubdivideCarts(FlatTriangle const& triangle, FlatTriangles& normal, FlatTriangles& edge,
                        FlatTriangles& corner, double max_length) {
  FlatLists lists{normal, edge, corner};
  Subdivide(Kind::kWhole, triangle, lists, max_length);
}

void FlatSubdivideCartsCorner(FlatTriangle const& triangle, FlatTriangles& normal,
                              FlatTriangles& edge, FlatTriangles& corner, double max_length) {
  FlatLists lists{normal, edge, corner};
  Subdivide(Kind::kCorner, triangle, lists, max_length);
}

void FlatSubdivideCartsEdge(FlatTriangle const& triangle, FlatTriangles& normal,
                            FlatTriangles& edge, FlatTriangles& corner, double max_length) {
  FlatLists lists{normal, edge, corner};
  Subdivide(Kind::kEdge, triangle, lists, max_length);
}

void FlatSubdivideCartsNormal(FlatTriangle const& triangle, FlatTriangles& pieces,
                              double max_length) {
  // All three lists are the same vector, so a piece of whatever kind lands there, in depth-first
  // order.
  FlatLists lists{pieces, pieces, pieces};
  Subdivide(Kind::kNormal, triangle, lists, max_length);
}
