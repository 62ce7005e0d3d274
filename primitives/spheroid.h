#ifndef QEL_PRIMITIVES_SPHEROID_H
#define QEL_PRIMITIVES_SPHEROID_H

// Ellipsoids round a centre (thermal ellipsoids, lipid blobs), drawn as the cached unit sphere
// under a shape transformation, as their three principal ellipses, or both. The shape is a 4 x 4
// matrix when one is set (OpenGL applies its transpose), otherwise the semi-axes a, b, c along a
// rotation built from the first two axis directions.

#include <fstream>
#include <vector>

#include "geometry/matrix.h"
#include "primitives/cprimitive.h"
#include "qel_export.h"

class QEL_EXPORT SpheroidElement : public Primitive {
 public:
  // No centre, a = b = c = 1, zero axes, no matrix, solid only.
  SpheroidElement();
  // The axis directions are scaled to length 1.
  SpheroidElement(Cartesian const& centre, double const* colour, Cartesian const& origin,
                  double a, double b, double c, Cartesian const& xaxis, Cartesian const& yaxis,
                  Cartesian const& zaxis, double alpha, int accuracy, int draw_axes,
                  int draw_solid, int textured);
  // a = b = c = 1 and the coordinate axes, which the matrix shape does not read.
  SpheroidElement(Cartesian const& centre, double const* colour, Cartesian const& origin,
                  matrix const& shape, double alpha, int accuracy, int draw_axes,
                  int draw_solid, int textured);
  ~SpheroidElement() override;

  // Leaves the modelview and GL_NORMALIZE as found, lighting on after the solid and off after
  // axes alone, and the polygon offset at (1, 1) after the axes.
  void draw(double const* override_colour, int selective_override) override;
  // Axis shape: a sphere scaled by (a, b, c) about the view-transformed centre (nothing when a
  // semi-axis is zero or below). Matrix shape: the unit sphere under one matrix transform that
  // carries the shape, the object and view rotations and the z flip, at the centre.
  void DrawPovray(QEL_POVRAY_ARGS) override;
  // The triangles of the solid, each through its own writer; nothing when the solid is hidden.
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  // One copy of this spheroid.
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;

  double GetA() const { return a; }
  double GetB() const { return b; }
  double GetC() const { return c; }
  void SetA(double v) { a = v; }
  void SetB(double v) { b = v; }
  void SetC(double v) { c = v; }
  Cartesian GetXAxis() const { return xaxis; }
  Cartesian GetYAxis() const { return yaxis; }
  Cartesian GetZAxis() const { return zaxis; }
  void SetXAxis(Cartesian const& v) { xaxis = v; }
  void SetYAxis(Cartesian const& v) { yaxis = v; }
  void SetZAxis(Cartesian const& v) { zaxis = v; }
  int GetDrawAxes() const { return draw_axes; }
  void ShowAxes() { draw_axes = 1; }
  void HideAxes() { draw_axes = 0; }
  int GetDrawSolid() const { return draw_solid; }
  void ShowSolid() { draw_solid = 1; }
  void HideSolid() { draw_solid = 0; }
  matrix GetMatrix() const { return shape; }
  void SetMatrix(matrix const& m) { shape = m; }

 protected:
  // The 4 x 4 matrix handed to glMultMatrixd (row by row) and whether a glScaled(a, b, c)
  // follows it.
  matrix GLShape(bool* scaled) const;
  // The linear map OpenGL applies to a point of the unit sphere (column vectors).
  matrix ShapeMap() const;
  // The solid's triangles in model coordinates, at the quality of its breakdown.
  std::vector<Primitive*> SolidTriangles() const;

  int accuracy;
  double a;
  double b;
  double c;
  Cartesian xaxis;
  Cartesian yaxis;
  Cartesian zaxis;
  int draw_axes;
  int draw_solid;
  matrix shape;
};

class QEL_EXPORT Spheroid : public SpheroidElement {
 public:
  Spheroid();
  Spheroid(Cartesian const& centre, double const* colour, Cartesian const& origin, double a,
           double b, double c, Cartesian const& xaxis, Cartesian const& yaxis,
           Cartesian const& zaxis, double alpha, int accuracy, int draw_axes, int draw_solid,
           int textured);
  Spheroid(Cartesian const& centre, double const* colour, Cartesian const& origin,
           matrix const& shape, double alpha, int accuracy, int draw_axes, int draw_solid,
           int textured);
  ~Spheroid() override;
  void draw(double const* override_colour, int selective_override) override;
  bool isLine() const override;
};

#endif
