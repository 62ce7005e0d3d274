/*
 * Draws and exports ellipsoids as a unit sphere carried through a linear map and moved to a
 * centre. The map comes either from a 4 x 4 shape matrix or from three semi-axis lengths with axis
 * directions, and GLShape picks between them. draw hands that result to OpenGL, while ShapeMap
 * recasts it as a plain 3 x 3 matrix for the other outputs. PostScript goes through
 * SolidTriangles, which bends the triangles of a unit sphere and their normals; POV-Ray gets a
 * sphere with either a scale or a matrix.
 */
#include "primitives/spheroid.h"

#include <cmath>

#include "geometry/quat.h"
#include "geometry/streamnum.h"
#include "primitives/drawcolour.h"
#include "primitives/exportframe.h"
#include "primitives/glheaders.h"
#include "primitives/sphere.h"

namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Decides which description holds: a 4 x 4 shape overrides a, b, c and the axes.
bool IsMatrixShape(matrix const& m) { return m.get_rows() == 4 && m.get_columns() == 4; }

// G applied to the 3-vector p.
Cartesian Apply(matrix const& g, Cartesian const& p) {
  return Cartesian(g(0, 0) * p.x + g(0, 1) * p.y + g(0, 2) * p.z,
                   g(1, 0) * p.x + g(1, 1) * p.y + g(1, 2) * p.z,
                   g(2, 0) * p.x + g(2, 1) * p.y + g(2, 2) * p.z, 1.0);
}

// The cofactor matrix of G's 3 x 3 block: normals transform by it (up to the determinant).
matrix Cofactors(matrix const& g) {
  // A stretched surface needs its normals mapped by the inverse transpose, which is this matrix
  // divided by the determinant. Skipping the division loses only a factor: stretching x by 2 gives
  // cofactors 1, 2, 2 on the diagonal, so the normal (1, 1, 0) turns to (1, 2, 0).
  matrix c(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices build the alternating sign in: c(0, 1) is g(1, 2) g(2, 0) - g(1, 0) g(2,
      // 2), with no separate factor of -1.
      int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      c(i, j) = g(i1, j1) * g(i2, j2) - g(i1, j2) * g(i2, j1);
    }
  return c;
}

// A unit circle in the xy, yz or xz plane for 0, 1 or 2, which the current matrix turns into an
// ellipse. The 37th vertex, at 360 degrees, closes the strip.
void Circle(int plane) {
  glBegin(GL_LINE_STRIP);
  for (int t = 0; t <= 360; t += 10) {
    double r = t / 360.0 * kTwoPi;
    double u = std::cos(r), v = std::sin(r);
    if (plane == 0) glVertex3d(u, v, 0.0);
    if (plane == 1) glVertex3d(0.0, u, v);
    if (plane == 2) glVertex3d(u, 0.0, v);
  }
  glEnd();
}

}  // namespace

// Constructors

SpheroidElement::SpheroidElement()
    : accuracy(0),
      a(1.0),
      b(1.0),
      c(1.0),
      xaxis(0, 0, 0, 1),
      yaxis(0, 0, 0, 1),
      zaxis(0, 0, 0, 1),
      draw_axes(0),
      draw_solid(1) {}

SpheroidElement::SpheroidElement(Cartesian const& centre, double const* colour_,
                                 Cartesian const& origin_, double a_, double b_, double c_,
                                 Cartesian const& xaxis_, Cartesian const& yaxis_,
                                 Cartesian const& zaxis_, double alpha_, int accuracy_,
                                 int draw_axes_, int draw_solid_, int textured_)
    : accuracy(accuracy_),
      a(a_),
      b(b_),
      c(c_),
      xaxis(xaxis_),
      yaxis(yaxis_),
      zaxis(zaxis_),
      draw_axes(draw_axes_),
      draw_solid(draw_solid_) {
  vertices = {centre};
  SetColour(colour_);
  origin = origin_;
  // GLShape takes acos of dot products with the axes, which gives an angle only for unit vectors.
  xaxis.normalize(1.0);
  yaxis.normalize(1.0);
  zaxis.normalize(1.0);
  alpha = alpha_;
  textured = textured_;
}

SpheroidElement::SpheroidElement(Cartesian const& centre, double const* colour_,
                                 Cartesian const& origin_, matrix const& shape_, double alpha_,
                                 int accuracy_, int draw_axes_, int draw_solid_, int textured_)
    : accuracy(accuracy_),
      a(1.0),
      b(1.0),
      c(1.0),
      xaxis(1, 0, 0, 1),
      yaxis(0, 1, 0, 1),
      zaxis(0, 0, 1, 1),
      draw_axes(draw_axes_),
      draw_solid(draw_solid_),
      shape(shape_) {
  vertices = {centre};
  SetColour(colour_);
  origin = origin_;
  alpha = alpha_;
  textured = textured_;
}

SpheroidElement::~SpheroidElement() = default;

// Shape

matrix SpheroidElement::GLShape(bool* scaled) const {
  // The shape already contains its lengths, so `scaled` is false and callers must not apply a, b
  // and c on top.
  if (IsMatrixShape(shape)) {
    *scaled = false;
    return shape;
  }
  *scaled = true;
  Cartesian x(1, 0, 0, 1), y(0, 1, 0, 1);
  Quat q(0.0, 0.0, 0.0, -1, 0.0);
  double theta1 = std::acos(Cartesian::DotProduct(x, xaxis)) * kDegreesPerRadian;
  // Near zero the cross product vanishes and gives no axis to turn about, so the starting
  // quaternion is kept. For xaxis = (0, 1, 0) the dot product is 0, the angle 90 degrees and the
  // axis z.
  if (std::fabs(theta1) > 1e-5) q = Quat(Cartesian::CrossProduct(x, xaxis), 1, -theta1);
  Cartesian turned = q.getInvMatrix() * y;
  double theta2 = std::acos(Cartesian::DotProduct(turned, yaxis)) * kDegreesPerRadian;
  if (std::fabs(theta2) > 1e-5) q.postMult(Quat(x, 1, -theta2));
  return q.getMatrix();
}

matrix SpheroidElement::ShapeMap() const {
  bool scaled = false;
  matrix given = GLShape(&scaled);
  // OpenGL reads the row-by-row elements column by column: it applies the transpose.
  matrix g(3, 3);
  // Factors of 1 leave a given shape as it is.
  double scale[3] = {scaled ? a : 1.0, scaled ? b : 1.0, scaled ? c : 1.0};
  // Column j becomes the image of unit axis j, scaled after the transpose. With no rotation and a
  // = 2, g(0, 0) is 2 and (1, 0, 0) maps to (2, 0, 0). The centre is not part of the map; callers
  // add it.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g(i, j) = given(j, i) * scale[j];
  return g;
}

// Drawing

void SpheroidElement::draw(double const*, int) {
  if (vertices.empty()) return;
  bool scaled = false;
  matrix given = GLShape(&scaled);
  double* elements = given.to_dp();

  // The map can change the length of normals, which would upset the lighting, so GL renormalises
  // them. The earlier state is remembered and put back at the end.
  bool had_normalize = glIsEnabled(GL_NORMALIZE) == GL_TRUE;
  glEnable(GL_NORMALIZE);
  glPushMatrix();
  Cartesian const& centre = vertices[0];
  // OpenGL applies the latest matrix call first, so a vertex is scaled, then turned, then moved.
  // Reordering these calls would stretch along the wrong directions or shift the centre.
  glTranslatef(static_cast<float>(centre.x), static_cast<float>(centre.y),
               static_cast<float>(centre.z));
  glMultMatrixd(elements);
  // The element array belongs to this method and is freed once OpenGL has read it.
  delete[] elements;
  if (scaled) glScaled(a, b, c);

  if (draw_axes) {
    glDisable(GL_LIGHTING);
    GLfloat axis_colour[4] = {static_cast<float>(colour[0]), static_cast<float>(colour[1]),
                              static_cast<float>(colour[2]), 1.0f};
    if (draw_solid) {
      GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
      // Over a solid, circles in the primitive's own colour would hardly show, so they take the
      // complement of the background: white on black. Without a solid they keep the own colour.
      for (int i = 0; i < 3; ++i) axis_colour[i] = 1.0f - clear[i];
    }
    glColor4fv(axis_colour);
    for (int plane = 0; plane < 3; ++plane) Circle(plane);
    set_draw_colour(nullptr);
    glPolygonOffset(1.0f, 1.0f);
  }
  if (draw_solid) {
    // Drawing the circles switched lighting off, so the solid turns it back on.
    glEnable(GL_LIGHTING);
    // Unit radius, because the size is already in the matrix. The scaling inside sphere stays
    // within the push above.
    sphere(RenderQuality::render_quality ? 4 : accuracy, 1.0f, false);
  }
  glPopMatrix();
  if (!had_normalize) glDisable(GL_NORMALIZE);
}

void SpheroidElement::set_draw_colour(float const* c_) { qelcolour::Poly(*this, c_); }

bool SpheroidElement::isLine() const { return false; }

std::vector<Primitive*> SpheroidElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                             Cartesian const&, int, int) const {
  // Returns one copy of itself, unclipped and not split into triangles; the caller owns it.
  return {new SpheroidElement(*this)};
}

// Writers

std::vector<Primitive*> SpheroidElement::SolidTriangles() const {
  if (vertices.empty()) return {};
  std::vector<Primitive*> pieces =
      SphereTriangles(accuracy, 1.0f, Cartesian(0, 0, 0, 1), colour, alpha, textured);
  matrix g = ShapeMap();
  matrix normal_map = Cofactors(g);
  Cartesian const& centre = vertices[0];
  for (Primitive* piece : pieces) {
    std::vector<Cartesian> v = piece->GetVertices();
    std::vector<Cartesian> n = piece->GetNormals();
    // Vertices take the map and the centre, normals only the cofactor matrix, since a shift does
    // not change a direction.
    for (Cartesian& p : v) p = centre + Apply(g, p);
    for (Cartesian& m : n) {
      m = Apply(normal_map, m);
      m.normalize(1.0);
    }
    piece->SetVertices(v);
    piece->SetNormals(n);
    // The old origin was the centroid on the unit sphere, so it is recomputed from the moved
    // corners.
    piece->SetOrigin((v[0] + v[1] + v[2]) / 3.0);
  }
  return pieces;
}

void SpheroidElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  if (!draw_solid) return;
  // Each triangle is deleted as soon as it is written, as SolidTriangles passes ownership to its
  // caller.
  for (Primitive* piece : SolidTriangles()) {
    piece->DrawPostScript(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff,
                          xscale, yscale, xscaleps, v);
    delete piece;
  }
}

void SpheroidElement::DrawPovray(QEL_POVRAY_ARGS) {
  if (vertices.empty()) return;
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  Cartesian const& centre = vertices[0];
  if (!frame.Inside(centre, v)) return;
  Cartesian q = frame.ViewPoint(centre);

  if (!IsMatrixShape(shape)) {
    // Written as a negated test so that NaN is refused along with zero and negative lengths,
    // before the divisions below.
    if (!(a > 0.0 && b > 0.0 && c > 0.0)) return;
    fp << "sphere {\n";
    // The scale that follows also multiplies the position, so the centre is divided first: q.x = 6
    // with a = 2 is written as 3 and scaled back to 6.
    WritePovPoint(fp, Cartesian(q.x / a, q.y / b, q.z / c, 1.0), ">,\n");
    WritePovRadius(fp, size);
    fp << "  scale <";
    WriteDoubleC(fp, a);
    fp << ",";
    WriteDoubleC(fp, b);
    fp << ",";
    WriteDoubleC(fp, c);
    fp << ">\n";
    WritePovTextureAndClose(fp, *this);
    return;
  }

  // Rows of POV-Ray's matrix are the images of the unit sphere's axes, then the translation.
  matrix g = ShapeMap();
  double rows[4][3];
  for (int j = 0; j < 3; ++j) {
    Cartesian axis(g(0, j), g(1, j), g(2, j), 1.0);
    // Subtracting the centre's image cancels the translation and leaves the axis as a pure
    // direction in view space.
    Cartesian image = frame.ViewPoint(centre + axis) - q;
    rows[j][0] = image.x;
    rows[j][1] = image.y;
    // z changes sign in the axis rows and in the translation alike, because POV-Ray's default
    // coordinates are left-handed.
    rows[j][2] = -image.z;
  }
  rows[3][0] = q.x;
  rows[3][1] = q.y;
  rows[3][2] = -q.z;
  fp << "sphere {\n  < 0, 0, 0>,\n  1\n  matrix <";
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) {
      // Puts a comma before all of the twelve numbers but the first.
      if (i || k) fp << ", ";
      WriteDoubleC(fp, rows[i][k]);
    }
  fp << ">\n";
  WritePovTextureAndClose(fp, *this);
}

// Spheroid

Spheroid::Spheroid() = default;

Spheroid::Spheroid(Cartesian const& centre, double const* colour_, Cartesian const& origin_,
                   double a_, double b_, double c_, Cartesian const& xaxis_,
                   Cartesian const& yaxis_, Cartesian const& zaxis_, double alpha_,
                   int accuracy_, int draw_axes_, int draw_solid_, int textured_)
    : SpheroidElement(centre, colour_, origin_, a_, b_, c_, xaxis_, yaxis_, zaxis_, alpha_,
                      accuracy_, draw_axes_, draw_solid_, textured_) {}

Spheroid::Spheroid(Cartesian const& centre, double const* colour_, Cartesian const& origin_,
                   matrix const& shape_, double alpha_, int accuracy_, int draw_axes_,
                   int draw_solid_, int textured_)
    : SpheroidElement(centre, colour_, origin_, shape_, alpha_, accuracy_, draw_axes_,
                      draw_solid_, textured_) {}

Spheroid::~Spheroid() = default;

void Spheroid::draw(double const* override_colour, int selective_override) {
  glEnable(GL_LIGHTING);
  SpheroidElement::draw(override_colour, selective_override);
}

bool Spheroid::isLine() const { return false; }
