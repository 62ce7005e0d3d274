#ifndef QEL_PRIMITIVES_SPHERE_H
#define QEL_PRIMITIVES_SPHERE_H

// Spheres, drawn from a unit-sphere tessellation recorded once per quality 0 to 4 in a display
// list shared by the whole share group, or refined from an icosahedron in immediate mode for
// other qualities; their breakdown into triangles; dots spread over a triangle; and a few
// icosahedron and strip utilities. Qualities above 6 are drawn and broken down as 6.

#include <fstream>
#include <vector>

#include "primitives/cprimitive.h"
#include "qel_export.h"

// The deepest icosahedron refinement drawn or broken down (20 x 4^6 triangles).
constexpr int kMaxSphereQuality = 6;

// Quality (accuracy) 0 coarsest to 4 finest; the first vertex is the centre, size the radius.
class QEL_EXPORT SphereElement : public Primitive {
 public:
  SphereElement();
  SphereElement(Cartesian const& centre, double const* colour, Cartesian const& origin,
                double radius, double alpha, int accuracy, int textured);
  ~SphereElement() override;
  // At quality 4 while RenderQuality::render_quality is set.
  void draw(double const* override_colour, int selective_override) override;
  // One "sphere {" item when the centre lies in the clip volume.
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  // 20 x 4^quality triangles (quality 0 below 0), or none when any vertex of any of them lies
  // outside the clip volume; normals radial with the radius as length, origins the centroids.
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;

 protected:
  int accuracy;
};

class QEL_EXPORT Sphere : public SphereElement {
 public:
  Sphere();
  Sphere(Cartesian const& centre, double const* colour, Cartesian const& origin, double radius,
         double alpha, int accuracy, int textured);
  ~Sphere() override;
  void draw(double const* override_colour, int selective_override) override;
  bool isLine() const override;
};

// The display lists of `sphere`, per quality 0 to 4: whether recorded, and their names.
QEL_EXPORT extern bool sphere_have_dl[5];
QEL_EXPORT extern unsigned int sphere_listid[5];

// A sphere of the radius at the current model-view origin. Qualities 0 to 4 scale the current
// matrix (callers push and pop around it) and call the quality's list, recorded first when
// missing or when rebuild is set; other qualities refine the icosahedron in immediate mode.
QEL_EXPORT void sphere(int quality, float radius, bool rebuild);
// The cached sphere at (x, y, z) inside its own matrix push; quality 4 while
// RenderQuality::render_quality is set.
QEL_EXPORT void draw_sphere(double x, double y, double z, int quality, double radius);
// Appends the triangles of one icosahedron face refined `depth` times and projected onto the
// sphere of the radius around the centre. a, b and c are projected in place.
QEL_EXPORT void SubDivideSphere(float* a, float* b, float* c, int depth, float radius,
                                std::vector<Primitive*>& out, double const* colour, double alpha,
                                int textured, Cartesian centre);
// The immediate-mode refinement under `sphere`; drawtriangle sends c before b.
QEL_EXPORT void subdivide(float* a, float* b, float* c, int depth, float radius);
QEL_EXPORT void drawtriangle(float* a, float* b, float* c);

// Inside the caller's GL_POINTS block: the corners when emit is set, then the points of the
// triangle's regular subdivision for as long as every edge's square exceeds the threshold.
// Points shared by sub-triangles are sent once per sub-triangle.
QEL_EXPORT void SubdivideDots(double* a, double* b, double* c, double threshold, bool emit);

// Scales v to the length, its length taken in extended precision; a vector shorter than 1e-12
// is left alone with the line "zero length vector".
QEL_EXPORT void normalize(float* v, float length);
QEL_EXPORT void vcopy(float* from, float* to);

// Pieces of a sphere round the origin, each vertex with its unit copy as normal.
QEL_EXPORT void draw_triangle(float* p, float* q, float* r);
QEL_EXPORT void draw_triangle_3strip(float* p1, float* p2, float* p3, float* p4, float* p5);
QEL_EXPORT void draw_triangle_5strip(float* p1, float* p2, float* p3, float* p4, float* p5,
                                     float* p6, float* p7);
QEL_EXPORT void draw_4fan(float* p1, float* p2, float* p3, float* p4, float* p5, float* p6);
// The fan c, p1 ... p5, p1.
QEL_EXPORT void draw_closed_5fan(float* c, float* p1, float* p2, float* p3, float* p4, float* p5);
// One refinement of a face (a, b, c projected in place onto the sphere of the radius).
QEL_EXPORT void subdivide_triangle(float* a, float* b, float* c, double radius);
// One refinement of a cap of five faces round c into twenty triangles.
QEL_EXPORT void subdivide_closed_5fan(float* c, float* p1, float* p2, float* p3, float* p4,
                                      float* p5, double radius);
// One refinement of a strip of n points (3 n floats) into two strips of 4 (n - 2) triangles.
QEL_EXPORT void subdivide_triangle_strip(float* points, int n, double radius);
// The icosahedron of the radius through client arrays (left enabled), its vertices also its
// normals; and the same as one GL_TRIANGLES block.
QEL_EXPORT void drawicosa(float radius);
QEL_EXPORT void drawicosa2(float radius);

QEL_EXPORT extern float white[4];
QEL_EXPORT extern float cyan[4];
QEL_EXPORT extern float magenta[4];
QEL_EXPORT extern float yellow[4];
QEL_EXPORT extern float blue[4];
QEL_EXPORT extern float green[4];
QEL_EXPORT extern float red[4];

// (Inside glyphcore.) The base icosahedron: twelve unit vertices and twenty faces, clockwise
// from outside.
extern float const icosa[12][3];
extern int const tindices[20][3];

// (Inside glyphcore.) A sphere's triangles for the quality (capped; 0 below 0), face by face, as
// SphereElement breaks down before its clip test.
std::vector<Primitive*> SphereTriangles(int quality, float radius, Cartesian const& centre,
                                        double const* colour, double alpha, int textured);

#endif
