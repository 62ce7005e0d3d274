/*
 * Draws spheres by scaling a cached unit sphere, and turns sphere primitives into triangles or
 * POV-Ray items. draw_sphere and SphereElement::draw follow one path: push the matrix, move to the
 * centre, let DrawnQuality settle the quality, call sphere, pop. The push matters because sphere
 * scales the current matrix and leaves it scaled. The lists are recorded on first use into the two
 * global arrays, so a GL context must be current by then. The triangle and POV-Ray routes issue no
 * GL calls here and test against a clip volume instead.
 */
#include "primitives/sphere.h"

#include <algorithm>

#include "primitives/drawcolour.h"
#include "primitives/exportframe.h"
#include "primitives/glheaders.h"

bool sphere_have_dl[5] = {false, false, false, false, false};
unsigned int sphere_listid[5] = {0, 0, 0, 0, 0};

namespace {

// GLU slices and stacks of the recorded qualities.
int const kSlices[5] = {4, 10, 16, 32, 64};

void RecordList(int quality) {
  // A rebuild records into the existing list name, so no second name is generated.
  if (sphere_listid[quality] == 0) sphere_listid[quality] = glGenLists(1);
  // GL_COMPILE records without drawing; sphere calls the list afterwards. The quadric can go once
  // the list is closed, as the list holds the issued vertices.
  glNewList(sphere_listid[quality], GL_COMPILE);
  GLUquadricObj* quadric = gluNewQuadric();
  gluSphere(quadric, 1.0, kSlices[quality], kSlices[quality]);
  glEndList();
  gluDeleteQuadric(quadric);
  sphere_have_dl[quality] = true;
}

int DrawnQuality(int accuracy) { return RenderQuality::render_quality ? 4 : accuracy; }

}  // namespace

void sphere(int quality, float radius, bool rebuild) {
  // Caps only the top: 9 becomes 6, while a negative quality passes on to the icosahedron branch.
  quality = std::min(quality, kMaxSphereQuality);
  if (quality >= 0 && quality <= 4) {
    if (!sphere_have_dl[quality] || rebuild || sphere_listid[quality] == 0) RecordList(quality);
    glScalef(radius, radius, radius);
    glCallList(sphere_listid[quality]);
    return;
  }
  for (auto const& face : tindices) {
    float a[3], b[3], c[3];
    // Copies are needed because the refinement projects its corners in place, and the icosahedron
    // table is shared and constant.
    std::copy(icosa[face[0]], icosa[face[0]] + 3, a);
    std::copy(icosa[face[1]], icosa[face[1]] + 3, b);
    std::copy(icosa[face[2]], icosa[face[2]] + 3, c);
    subdivide(a, b, c, quality, radius);
  }
}

void draw_sphere(double x, double y, double z, int quality, double radius) {
  glPushMatrix();
  glTranslated(x, y, z);
  sphere(DrawnQuality(quality), static_cast<float>(radius), false);
  glPopMatrix();
}

// SphereElement and Sphere

SphereElement::SphereElement() : accuracy(0) { vertices.push_back(Cartesian()); }

SphereElement::SphereElement(Cartesian const& centre, double const* colour_,
                             Cartesian const& origin_, double radius, double alpha_,
                             int accuracy_, int textured_)
    : accuracy(accuracy_) {
  size = radius;
  alpha = alpha_;
  vertices = {centre};
  SetColour(colour_);
  origin = origin_;
  textured = textured_;
}

SphereElement::~SphereElement() = default;

void SphereElement::draw(double const*, int) {
  if (vertices.empty()) return;
  Cartesian const& c = vertices[0];
  glPushMatrix();
  glTranslatef(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z));
  sphere(DrawnQuality(accuracy), static_cast<float>(size), false);
  glPopMatrix();
}

void SphereElement::set_draw_colour(float const* c) { qelcolour::Poly(*this, c); }

bool SphereElement::isLine() const { return false; }

std::vector<Primitive*> SphereElement::GetSimplePrimitives(Volume const& clip_vol,
                                                           matrix const& objrotmatrix,
                                                           Cartesian const& objorigin, int,
                                                           int) const {
  if (vertices.empty()) return {};
  std::vector<Primitive*> pieces = SphereTriangles(accuracy, static_cast<float>(size),
                                                   vertices[0], colour, alpha, textured);
  // All or nothing: a sphere cut by the volume is dropped whole.
  for (Primitive const* piece : pieces) {
    for (Cartesian const& v : piece->GetVertices()) {
      if (clip_vol.PointInVolume(objrotmatrix * (v + objorigin))) continue;
      // The pieces are owned raw pointers, so the whole set is freed before the empty result.
      for (Primitive* p : pieces) delete p;
      return {};
    }
  }
  return pieces;
}

void SphereElement::DrawPovray(QEL_POVRAY_ARGS) {
  if (vertices.empty()) return;
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  // Only the centre is tested, so a sphere that straddles the boundary is written whole here,
  // though GetSimplePrimitives would drop it.
  if (!frame.Inside(vertices[0], v)) return;
  WritePovSphere(fp, frame.ViewPoint(vertices[0]), size, *this);
}

Sphere::Sphere() = default;

Sphere::Sphere(Cartesian const& centre, double const* colour_, Cartesian const& origin_,
               double radius, double alpha_, int accuracy_, int textured_)
    : SphereElement(centre, colour_, origin_, radius, alpha_, accuracy_, textured_) {}

Sphere::~Sphere() = default;

void Sphere::draw(double const* override_colour, int selective_override) {
  // Lighting is left enabled afterwards.
  glEnable(GL_LIGHTING);
  SphereElement::draw(override_colour, selective_override);
}

bool Sphere::isLine() const { return false; }
