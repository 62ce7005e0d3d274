#ifndef QEL_PRIMITIVES_LINES_H
#define QEL_PRIMITIVES_LINES_H

// Segments, dashed segments, polylines and dots. Elements emit bare vertices inside their
// collection's block; the stand-alone classes open a block of their own. Colours reach OpenGL
// through the line rule of set_draw_colour.

#include <fstream>
#include <vector>

#include "primitives/cprimitive.h"
#include "qel_export.h"

// A segment from vertex 0 to vertex 1, drawn with the current width and lighting.
class QEL_EXPORT Line : public Primitive {
 public:
  Line();
  Line(std::vector<Cartesian> const& vertices, double const* colour, Cartesian const& origin,
       double size, double alpha);
  ~Line() override;
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  // One stand-alone Line with every vertex, whatever the clip volume.
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
};

// A segment inside a LineCollection's GL_LINES block; always opaque.
class QEL_EXPORT LineElement : public Line {
 public:
  LineElement();
  // The alpha argument is not read: a line element's alpha is 1.
  LineElement(std::vector<Cartesian> const& vertices, double const* colour,
              Cartesian const& origin, double size, double alpha);
  ~LineElement() override;
  void draw(double const* override_colour, int selective_override) override;
  bool isLine() const override;
};

// A dashed segment inside a LineCollection: a half dash at vertex 0, then full dashes and gaps
// of 1/c of the segment, c = length / dash length truncated and made odd.
class QEL_EXPORT DashLineElement : public LineElement {
 public:
  DashLineElement();
  DashLineElement(std::vector<Cartesian> const& vertices, double const* colour,
                  Cartesian const& origin, double size, double alpha);
  ~DashLineElement() override;
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  bool isLine() const override;
  // One Line per dash, its origin at the dash's end nearer vertex 0.
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
  double GetDashLength() const { return dash_length; }
  // A length of zero or below (or not a number) keeps the previous one.
  void SetDashLength(double length);

 protected:
  double dash_length;
};

// A stand-alone dashed segment with its own block, line width `size` and lighting off; it
// always dashes with 0.2 and has no simple pieces.
class QEL_EXPORT DashLine : public Primitive {
 public:
  DashLine();
  DashLine(std::vector<Cartesian> const& vertices, double const* colour, Cartesian const& origin,
           double size, double alpha);
  ~DashLine() override;
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;

 protected:
  double dash_length;
};

// A polyline drawn as GL_LINES pairs (0-1, 2-3, ...) with blending on; no simple pieces.
class QEL_EXPORT LineStrip : public Primitive {
 public:
  LineStrip();
  LineStrip(std::vector<Cartesian> const& vertices, double const* colour,
            Cartesian const& origin, double size, double alpha);
  ~LineStrip() override;
  // Leaves blending enabled with the blend function (source alpha, zero).
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  // Writes nothing and says so on standard output.
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
};

// A stand-alone dot of point size `size` in its own block; lighting is left as it is.
class QEL_EXPORT Point : public Primitive {
 public:
  Point();
  Point(Cartesian const& position, double const* colour, Cartesian const& origin, double size,
        double alpha);
  ~Point() override;
  void draw(double const* override_colour, int selective_override) override;
  // A sphere of radius size / 50 when the point lies in the clip volume.
  void DrawPovray(QEL_POVRAY_ARGS) override;
  // Points take no part in PostScript output.
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  bool isDots() const override;
  // One opaque Point at the position, with the position as its origin.
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
};

// A dot inside a PointCollection's GL_POINTS block; keeps its alpha.
class QEL_EXPORT PointElement : public Point {
 public:
  PointElement();
  PointElement(Cartesian const& position, double const* colour, Cartesian const& origin,
               double size, double alpha);
  ~PointElement() override;
  void draw(double const* override_colour, int selective_override) override;
  bool isLine() const override;
};

#endif
