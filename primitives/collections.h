#ifndef QEL_PRIMITIVES_COLLECTIONS_H
#define QEL_PRIMITIVES_COLLECTIONS_H

// Primitives that own a list of elements and draw them as one: solids with lighting set once,
// lines or points in a single begin-end block.

#include <fstream>
#include <vector>

#include "primitives/cprimitive.h"
#include "qel_export.h"

// Solid elements (cylinders, spheres, triangles, ...). Alpha and transparency reach the
// children.
class QEL_EXPORT PolyCollection : public Primitive {
 public:
  PolyCollection();
  ~PolyCollection() override;
  void add_primitive(Primitive* child);
  // Room for that many children in all, for a caller that knows how many it adds.
  void reserve(std::size_t n) { children.reserve(n); }
  // A copy of the member list; the members stay the collection's.
  std::vector<Primitive*> GetPrimitives() const { return children; }

  // Lighting on, then each child coloured by its own colour or the override (mode 0: every
  // child, 1: flagged children only) and drawn.
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  void set_draw_colour(float const* c) override;
  void SetAlpha(double a) override;
  void set_transparent(int t) override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
  // The number of children, not of their pieces.
  int GetNumberOfSimplePrimitives() const override;

 protected:
  std::vector<Primitive*> children;
};

// Line elements in one GL_LINES block of width `size`, lighting off.
class QEL_EXPORT LineCollection : public Primitive {
 public:
  LineCollection();
  ~LineCollection() override;
  void add_primitive(Primitive* child);
  // Room for that many children in all, for a caller that knows how many it adds.
  void reserve(std::size_t n) { children.reserve(n); }
  // A copy of the member list; the members stay the collection's.
  std::vector<Primitive*> GetPrimitives() const { return children; }

  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
  int GetNumberOfSimplePrimitives() const override;

 protected:
  std::vector<Primitive*> children;
};

// Point elements in one GL_POINTS block of point size `size`, lighting off. Written through
// the default writers, point by point.
class QEL_EXPORT PointCollection : public Primitive {
 public:
  PointCollection();
  ~PointCollection() override;
  void add_primitive(Primitive* child);
  // A copy of the member list; the members stay the collection's.
  std::vector<Primitive*> GetPrimitives() const { return children; }

  void draw(double const* override_colour, int selective_override) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  bool isDots() const override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
  int GetNumberOfSimplePrimitives() const override;

 protected:
  std::vector<Primitive*> children;
};

#endif
