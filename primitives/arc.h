#ifndef QEL_PRIMITIVES_ARC_H
#define QEL_PRIMITIVES_ARC_H

// A circular arc of line segments around the first vertex, radius `size`, in the x-y plane of
// an optional 4 x 4 orientation (applied as its transpose), optionally dashed and with line
// arrow heads. No simple pieces and no PostScript or POV-Ray output.

#include <fstream>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "primitives/cprimitive.h"
#include "qel_export.h"

// The arc's segments as GL_LINES vertex pairs; it must be drawn inside a GL_LINES block.
class QEL_EXPORT ArcElement : public Primitive {
 public:
  // A full undashed circle of radius 1 without heads, line width 1.
  ArcElement();
  ArcElement(Cartesian const& centre, double const* colour, Cartesian const& origin,
             double radius, double width, double alpha, int textured);
  ~ArcElement() override;
  // Start head, end head, then the sweep: 36 segments per turn, or when dashed one per dash
  // round the full circle (at most 360), starting with a gap. A radius of zero or below draws
  // nothing.
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;

  matrix getMatrix() const { return orientation; }
  void setMatrix(matrix const& m) { orientation = m; }
  double getStartAngle() const { return start_angle; }
  void setStartAngle(double a) { start_angle = a; }
  double getSweepAngle() const { return sweep_angle; }
  void setSweepAngle(double a) { sweep_angle = a; }
  double getWidth() const { return width; }
  void setWidth(double w) { width = w; }
  double getArrowLength() const { return arrow_length; }
  void setArrowLength(double l) { arrow_length = l; }
  double getArrowWidth() const { return arrow_width; }
  void setArrowWidth(double w) { arrow_width = w; }
  // 0 none, 1 at the end, 2 at the start, 3 both; other values none.
  int GetArrowHead() const { return arrow_head; }
  void SetArrowHead(int h) { arrow_head = h; }
  double GetDashLength() const { return dash_length; }
  // A length of zero or below (or not a number) keeps the previous one.
  void SetDashLength(double length) {
    if (length > 0.0) dash_length = length;
  }
  bool getIsDashed() const { return is_dashed; }
  void setIsDashed(int d) { is_dashed = d != 0; }

 protected:
  matrix orientation;
  double start_angle;
  double sweep_angle;
  double width;
  double arrow_length;
  double arrow_width;
  int arrow_head;
  double dash_length;
  bool is_dashed;
};

// A stand-alone arc: lighting off, its own line width and GL_LINES block.
class QEL_EXPORT QelArc : public ArcElement {
 public:
  QelArc();
  // The first two doubles are not read: radius = third, line width = k, alpha 1, not textured.
  QelArc(Cartesian const& centre, double const* colour, Cartesian const& origin, double unused1,
         double unused2, double radius, int k);
  ~QelArc() override;
  void draw(double const* override_colour, int selective_override) override;
  bool isLine() const override;
};

#endif
