#ifndef QEL_PRIMITIVES_TORUS_H
#define QEL_PRIMITIVES_TORUS_H

// A torus, or part of one, round the first vertex in the x-y plane of an optional 4 x 4
// orientation (applied as its transpose): a tube of minor radius round a circle of major
// radius, optionally dashed, closed by disks when open. No simple pieces and no PostScript or
// POV-Ray output.

#include <fstream>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "primitives/cprimitive.h"
#include "qel_export.h"

// Complete geometry with its own blocks; the caller sets lighting.
class QEL_EXPORT TorusElement : public Primitive {
 public:
  // A full undashed torus of major radius 1 and minor radius 0.2.
  TorusElement();
  TorusElement(Cartesian const& centre, double const* colour, Cartesian const& origin,
               double major_radius, double minor_radius, double alpha, int textured);
  ~TorusElement() override;
  // One quad strip per drawn segment (36 per turn, or when dashed one per dash round the full
  // circle, starting with a gap); caps of 36 slices for a partial sweep. A major radius of zero
  // or below draws nothing. The model-view matrix is restored.
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;

  matrix getMatrix() const { return orientation; }
  void setMatrix(matrix const& m) { orientation = m; }
  double getMajorRadius() const { return major_radius; }
  void setMajorRadius(double r) { major_radius = r; }
  double getMinorRadius() const { return minor_radius; }
  void setMinorRadius(double r) { minor_radius = r; }
  double getStartAngle() const { return start_angle; }
  void setStartAngle(double a) { start_angle = a; }
  double getSweepAngle() const { return sweep_angle; }
  void setSweepAngle(double a) { sweep_angle = a; }
  double GetDashLength() const { return dash_length; }
  // A length of zero or below (or not a number) keeps the previous one.
  void SetDashLength(double length) {
    if (length > 0.0) dash_length = length;
  }
  bool getIsDashed() const { return is_dashed; }
  void setIsDashed(int d) { is_dashed = d != 0; }

 protected:
  matrix orientation;
  double major_radius;
  double minor_radius;
  double start_angle;
  double sweep_angle;
  double dash_length;
  bool is_dashed;
};

// A stand-alone torus: lighting on, then the torus.
class QEL_EXPORT Torus : public TorusElement {
 public:
  Torus();
  // The first two doubles are not read: major radius = third, minor radius = k, alpha 1, not
  // textured.
  Torus(Cartesian const& centre, double const* colour, Cartesian const& origin, double unused1,
        double unused2, double major_radius, int k);
  ~Torus() override;
  void draw(double const* override_colour, int selective_override) override;
  bool isLine() const override;
};

#endif
