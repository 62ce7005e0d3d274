#ifndef QEL_PRIMITIVES_POLYGONS_H
#define QEL_PRIMITIVES_POLYGONS_H

// Filled shapes: triangles, quads, quad and triangle strips, fans and convex polygons. Triangles
// and quads are also the pieces into which spheres, tubes, cones, strips and ribbons break.
// Elements draw with their container's lighting; the stand-alone classes switch lighting on.

#include <fstream>
#include <vector>

#include "primitives/cprimitive.h"
#include "qel_export.h"

// The slots every filled element class fills itself.
#define QEL_FILLED_SLOTS                                                                   \
  void draw(double const* override_colour, int selective_override) override;               \
  void DrawPovray(QEL_POVRAY_ARGS) override;                                              \
  void set_draw_colour(float const* c) override;                                          \
  bool isLine() const override;                                                           \
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override

// One triangle. The constructor stores the face normal (P1 - P0) x (P2 - P0), unnormalised, for
// each vertex; per-vertex colours, when set, are drawn with the object's alpha. The elements'
// constructors take their vertices by value, so that a list built for them is moved in.
class QEL_EXPORT TriangleElement : public Primitive {
 public:
  TriangleElement();
  TriangleElement(std::vector<Cartesian> vertices, double const* colour,
                  Cartesian const& origin, double alpha, int textured);
  ~TriangleElement() override;
  QEL_FILLED_SLOTS;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
};

// One quadrilateral in perimeter order; its face normal ignores the fourth vertex.
class QEL_EXPORT QuadElement : public Primitive {
 public:
  QuadElement();
  QuadElement(std::vector<Cartesian> vertices, double const* colour,
              Cartesian const& origin, double alpha, int textured);
  ~QuadElement() override;
  QEL_FILLED_SLOTS;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
};

// Pairs across the strip; quad k is P(2k), P(2k+1), P(2k+3), P(2k+2). Its draw switches
// lighting on even as an element.
class QEL_EXPORT QuadStripElement : public Primitive {
 public:
  QuadStripElement();
  QuadStripElement(std::vector<Cartesian> vertices, double const* colour,
                   Cartesian const& origin, double alpha, int textured);
  ~QuadStripElement() override;
  QEL_FILLED_SLOTS;
  // The quads it breaks into.
  int GetNumberOfSimplePrimitives() const override;
};

// Triangle k is P(k), P(k+1), P(k+2), in that order also for odd k.
class QEL_EXPORT TriangleStripElement : public Primitive {
 public:
  TriangleStripElement();
  TriangleStripElement(std::vector<Cartesian> vertices, double const* colour,
                       Cartesian const& origin, double alpha, int textured);
  ~TriangleStripElement() override;
  QEL_FILLED_SLOTS;
  // The triangles it breaks into.
  int GetNumberOfSimplePrimitives() const override;
};

// A planar fan round P0; all its pieces sort at the centre.
class QEL_EXPORT TriangleFanElement : public Primitive {
 public:
  TriangleFanElement();
  TriangleFanElement(std::vector<Cartesian> vertices, double const* colour,
                     Cartesian const& origin, double alpha, int textured);
  ~TriangleFanElement() override;
  QEL_FILLED_SLOTS;
};

// A planar convex polygon; per-vertex normals are used when there is one per vertex.
class QEL_EXPORT PolygonElement : public Primitive {
 public:
  PolygonElement();
  PolygonElement(std::vector<Cartesian> vertices, double const* colour,
                 Cartesian const& origin, double alpha, int textured);
  ~PolygonElement() override;
  QEL_FILLED_SLOTS;
  // Writes nothing and says so on standard output.
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
};

#undef QEL_FILLED_SLOTS

// The stand-alone twins: lighting on, then the element's drawing.
#define QEL_STANDALONE_FILLED(Name, Element)                                                \
  class QEL_EXPORT Name : public Element {                                                \
   public:                                                                                \
    Name();                                                                               \
    Name(std::vector<Cartesian> const& vertices, double const* colour,                    \
         Cartesian const& origin, double alpha, int textured);                            \
    ~Name() override;                                                                     \
    void draw(double const* override_colour, int selective_override) override;            \
    bool isLine() const override;                                                         \
  }

QEL_STANDALONE_FILLED(Triangle, TriangleElement);
QEL_STANDALONE_FILLED(Quad, QuadElement);
QEL_STANDALONE_FILLED(QuadStrip, QuadStripElement);
QEL_STANDALONE_FILLED(TriangleStrip, TriangleStripElement);
QEL_STANDALONE_FILLED(TriangleFan, TriangleFanElement);
QEL_STANDALONE_FILLED(QelPolygon, PolygonElement);

#undef QEL_STANDALONE_FILLED

// (Inside glyphcore.) The unit normal of the plane through a, b and c, along (b - a) x (c - a); left unnormalised
// (with the zero-length message) for points too nearly collinear.
Cartesian PlaneNormal(Cartesian const& a, Cartesian const& b, Cartesian const& c);

#endif
