#ifndef QEL_PRIMITIVES_HELIX_H
#define QEL_PRIMITIVES_HELIX_H

// A helical tube round the first vertex: the torus's tube swept along a circle of major radius
// in the x-y plane of an optional 4 x 4 orientation (applied as its transpose), rising by the
// pitch along z per turn, optionally dashed, closed by disks. No simple pieces and no
// PostScript or POV-Ray output.

#include <fstream>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "primitives/cprimitive.h"
#include "qel_export.h"

// Complete geometry with its own blocks; the caller sets lighting.
class QEL_EXPORT HelixElement : public Primitive {
 public:
  // One flat undashed turn of major radius 1 and minor radius 0.2.
  HelixElement();
  HelixElement(Cartesian const& centre, double const* colour, Cartesian const& origin,
               double major_radius, double minor_radius, double pitch, double alpha,
               int textured);
  ~HelixElement() override;
  // One quad strip per drawn segment (36 per turn, or when dashed one per dash round the full
  // circle raised to a divisor of 360, starting with a gap), up to 65880 degrees; caps of 36
  // slices for a partial sweep or any pitch. The normals are not tilted by the pitch. A major
  // radius of zero or below draws nothing. The model-view matrix is restored.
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
  double getPitch() const { return pitch; }
  void setPitch(double p) { pitch = p; }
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
  double pitch;
  double dash_length;
  bool is_dashed;
};

// A stand-alone helix: lighting on, then the helix.
class QEL_EXPORT Helix : public HelixElement {
 public:
  Helix();
  // The first two doubles are not read: major radius = third, minor radius = fourth,
  // pitch = k, alpha 1, not textured.
  Helix(Cartesian const& centre, double const* colour, Cartesian const& origin, double unused1,
        double unused2, double major_radius, double minor_radius, int k);
  ~Helix() override;
  void draw(double const* override_colour, int selective_override) override;
  bool isLine() const override;
};

#endif
