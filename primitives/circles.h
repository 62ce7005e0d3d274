#ifndef QEL_PRIMITIVES_CIRCLES_H
#define QEL_PRIMITIVES_CIRCLES_H

// Flat filled disks and disk sectors, one GLU quadric call each, around the first vertex with
// radius `size`. A 4 x 4 orientation matrix turns them by its transpose (its elements go to
// OpenGL row by row); any other shape means none. They have no simple pieces and no PostScript
// or POV-Ray output.

#include <fstream>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "primitives/cprimitive.h"
#include "qel_export.h"

// A disk inside a PolyCollection: the collection sets lighting.
class QEL_EXPORT CircleElement : public Primitive {
 public:
  CircleElement();
  CircleElement(Cartesian const& centre, double const* colour, Cartesian const& origin,
                double radius, double alpha, int textured);
  ~CircleElement() override;
  // 16 slices and 16 loops in the z = 0 plane of the (oriented) frame, facing +z.
  void draw(double const* override_colour, int selective_override) override;
  // Both write nothing and say so on standard output, for every circle class.
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;

  void setMatrix(matrix const& m) { orientation = m; }
  matrix getMatrix() const { return orientation; }

 protected:
  matrix orientation;
};

// A sector from the start angle over the sweep angle, counter-clockwise from the frame's x axis
// (degrees). Its drawing uses its own orientation matrix, not the circle's.
class QEL_EXPORT PartialCircleElement : public CircleElement {
 public:
  // Start 0, sweep 360.
  PartialCircleElement();
  PartialCircleElement(Cartesian const& centre, double const* colour, Cartesian const& origin,
                       double radius, double alpha, int textured, double start_angle,
                       double sweep_angle);
  ~PartialCircleElement() override;
  void draw(double const* override_colour, int selective_override) override;
  bool isLine() const override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;

  void setMatrix(matrix const& m) { orientation = m; }
  matrix getMatrix() const { return orientation; }
  void setStartAngle(double a) { start_angle = a; }
  double getStartAngle() const { return start_angle; }
  void setSweepAngle(double a) { sweep_angle = a; }
  double getSweepAngle() const { return sweep_angle; }

 protected:
  matrix orientation;
  double start_angle;
  double sweep_angle;
};

// A stand-alone disk: lighting on, then the disk.
class QEL_EXPORT Circle : public CircleElement {
 public:
  Circle();
  Circle(Cartesian const& centre, double const* colour, Cartesian const& origin, double radius,
         double alpha, int textured);
  ~Circle() override;
  void draw(double const* override_colour, int selective_override) override;
  bool isLine() const override;
};

// A stand-alone sector: lighting on, then the sector.
class QEL_EXPORT PartialCircle : public PartialCircleElement {
 public:
  PartialCircle();
  PartialCircle(Cartesian const& centre, double const* colour, Cartesian const& origin,
                double radius, double alpha, int textured, double start_angle,
                double sweep_angle);
  ~PartialCircle() override;
  void draw(double const* override_colour, int selective_override) override;
  bool isLine() const override;
};

#endif
