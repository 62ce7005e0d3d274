#ifndef QEL_EXPORT_RIBBRIDGE_RENDERPRIMITIVE_H
#define QEL_EXPORT_RIBBRIDGE_RENDERPRIMITIVE_H

// The primitives of the RenderMan export. Each render element is a copy of one display element
// (it derives from that element class first, so it still draws and exports as the display class
// does) that can also write itself as RIB text through RenderPrimitive. The two collections
// gather display primitives that are written as one RIB block; they do not own them.

#include <ostream>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/volume.h"
#include "primitives/arc.h"
#include "primitives/arrows.h"
#include "primitives/circles.h"
#include "primitives/cprimitive.h"
#include "primitives/cylinders.h"
#include "primitives/helix.h"
#include "primitives/lines.h"
#include "primitives/polygons.h"
#include "primitives/sphere.h"
#include "primitives/spheroid.h"
#include "primitives/torus.h"
#include "qel_export.h"

class surface;

// What the export needs of every render primitive. The "R" accessors reach the object's own
// Primitive data, so code that holds only this view can move, turn and recolour a copy.
class QEL_EXPORT RenderPrimitive {
 public:
  // Appends the primitive's RIB statements. objectMatrix is the display object's inverse
  // rotation; oneSided is set inside a "Sides 1" block, and backFace acts only without it.
  virtual void WriteRIB(std::ostream& os, Volume const& volume, matrix const& objectMatrix,
                        Cartesian const& origin, double lineScale, bool oneSided,
                        bool backFace) = 0;
  // The direct-rendering counterpart; there is no renderer behind it.
  virtual void RIRender(Volume const& volume, matrix const& objectMatrix, Cartesian const& origin,
                        double lineScale) = 0;
  virtual ~RenderPrimitive();
  virtual void SetVerticesR(std::vector<Cartesian> const& vertices) = 0;
  virtual std::vector<Cartesian> GetVerticesR() const = 0;
  virtual void SetNormalsR(std::vector<Cartesian> const& normals) = 0;
  virtual std::vector<Cartesian> GetNormalsR() const = 0;
  virtual void SetColourOverrideR(int o) = 0;
  virtual int GetColourOverrideR() const = 0;
  virtual void SetColourR(double const* c) = 0;
  virtual double const* GetColourR() const = 0;
};

// The RenderPrimitive slots of a class that is also a Primitive.
#define QEL_RENDER_SLOTS                                                                      \
  void WriteRIB(std::ostream& os, Volume const& volume, matrix const& objectMatrix,           \
                Cartesian const& origin, double lineScale, bool oneSided, bool backFace)      \
      override;                                                                               \
  void RIRender(Volume const& volume, matrix const& objectMatrix, Cartesian const& origin,    \
                double lineScale) override;                                                   \
  void SetVerticesR(std::vector<Cartesian> const& v) override { SetVertices(v); }             \
  std::vector<Cartesian> GetVerticesR() const override { return GetVertices(); }              \
  void SetNormalsR(std::vector<Cartesian> const& n) override { SetNormals(n); }               \
  std::vector<Cartesian> GetNormalsR() const override { return GetNormals(); }                \
  void SetColourOverrideR(int o) override { SetColourOverride(o); }                           \
  int GetColourOverrideR() const override { return GetColourOverride(); }                     \
  void SetColourR(double const* c) override { SetColour(c); }                                 \
  double const* GetColourR() const override { return GetColour(); }

// A render element: the display element's default state, then the source's colour, per-vertex
// colours, vertices, normals, size, alpha, origin, colour-override and transparency flags, then
// the class's own attributes when the source is of its display class.
#define QEL_RENDER_ELEMENT(Name, Display)                                                     \
  class QEL_EXPORT Name : public Display, public RenderPrimitive {                            \
   public:                                                                                    \
    explicit Name(Primitive const& source);                                                   \
    ~Name() override;                                                                         \
    QEL_RENDER_SLOTS                                                                          \
  }

QEL_RENDER_ELEMENT(RenderSphereElement, SphereElement);
QEL_RENDER_ELEMENT(RenderTriangleElement, TriangleElement);
QEL_RENDER_ELEMENT(RenderQuadElement, QuadElement);
QEL_RENDER_ELEMENT(RenderCylinderElement, CylinderElement);
QEL_RENDER_ELEMENT(RenderPolygonElement, PolygonElement);
QEL_RENDER_ELEMENT(RenderTriangleFanElement, TriangleFanElement);
QEL_RENDER_ELEMENT(RenderTriangleStripElement, TriangleStripElement);
QEL_RENDER_ELEMENT(RenderQuadStripElement, QuadStripElement);
QEL_RENDER_ELEMENT(RenderLineElement, LineElement);
QEL_RENDER_ELEMENT(RenderPointElement, PointElement);
QEL_RENDER_ELEMENT(RenderConeElement, ConeElement);
// Semi-axes, axis directions, matrix, and whether the solid and the axes are shown.
QEL_RENDER_ELEMENT(RenderSpheroidElement, SpheroidElement);
// Matrix, sweep, start, width, heads, dashing, arrow width and length, dash length.
QEL_RENDER_ELEMENT(RenderArcElement, ArcElement);
// Matrix, sweep, start, minor and major radius, dashing, dash length.
QEL_RENDER_ELEMENT(RenderTorusElement, TorusElement);
// Matrix, sweep, start, minor and major radius, pitch, dashing, dash length.
QEL_RENDER_ELEMENT(RenderHelixElement, HelixElement);
// Matrix.
QEL_RENDER_ELEMENT(RenderCircleElement, CircleElement);
// Matrix, sweep, start.
QEL_RENDER_ELEMENT(RenderPartialCircleElement, PartialCircleElement);
// Dash length, heads, arrow width and length.
QEL_RENDER_ELEMENT(RenderDashArrowElement, DashArrowElement);
// Heads, arrow width and length.
QEL_RENDER_ELEMENT(RenderArrowElement, ArrowElement);
// Dash length.
QEL_RENDER_ELEMENT(RenderDashLineElement, DashLineElement);
// Dash length.
QEL_RENDER_ELEMENT(RenderDashCylinderElement, DashCylinderElement);

#undef QEL_RENDER_ELEMENT

// The dots of a surface or map in dot style: consecutive triples of display primitives give a
// triangle's corners (their first vertices) and colours. Written as one "Points" block whose dots
// fill each triangle at the spacing; the opacity is the collection's own alpha.
class QEL_EXPORT RenderDotCollection : public Primitive, public RenderPrimitive {
 public:
  RenderDotCollection(std::vector<Primitive*> const& primitives, double alpha,
                      double dotSpacing, double dotSize, bool multiColoured);
  ~RenderDotCollection() override;
  void draw(double const* override_colour, int selective_override) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  bool isDots() const override;
  QEL_RENDER_SLOTS

  void SetPrimitives(std::vector<Primitive*> const& p) { primitives = p; }
  void SetDotSpacing(double s) { dotSpacing = s; }
  void SetDotSize(double s) { dotSize = s; }
  void SetMultiColoured(bool m) { multiColoured = m; }
  // The dots, for whoever owns them to free.
  std::vector<Primitive*> const& GetPrimitives() const { return primitives; }

 private:
  std::vector<Primitive*> primitives;  // not owned
  double dotSpacing = 0.0;
  double dotSize = 0.0;
  bool multiColoured = false;
};

// A surface's triangles, each with three vertices, normals and per-vertex colours, written as
// "Polygon" statements; the opacity is the collection's own alpha.
class QEL_EXPORT RenderTriangleCollection : public Primitive, public RenderPrimitive {
 public:
  RenderTriangleCollection(std::vector<Primitive*> const& primitives, double alpha);
  ~RenderTriangleCollection() override;
  void draw(double const* override_colour, int selective_override) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  bool isDots() const override;
  QEL_RENDER_SLOTS

  void SetPrimitives(std::vector<Primitive*> const& p) { primitives = p; }
  // The pieces, for whoever owns them to free.
  std::vector<Primitive*> const& GetPrimitives() const { return primitives; }

 private:
  std::vector<Primitive*> primitives;  // not owned
};

#undef QEL_RENDER_SLOTS

// The surface's simple pieces over all its triangles as one collection at the surface's alpha;
// null when the surface gives two pieces or fewer (those are deleted). The caller owns the
// collection and the pieces it points to.
QEL_EXPORT RenderTriangleCollection* RenderSurfaceTriangles(surface const* s,
                                                            Volume const& volume,
                                                            matrix const& objectMatrix,
                                                            Cartesian const& origin);

#endif
