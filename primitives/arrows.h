#ifndef QEL_PRIMITIVES_ARROWS_H
#define QEL_PRIMITIVES_ARROWS_H

// Line-drawn arrows from vertex 0 (tail) to vertex 1 (tip), plain or with a dashed shaft, with
// a head of four spokes at one or both ends. The head's length and width are fixed when the
// arrow is built (10 % and 5 % of its length). An arrow whose ends coincide draws nothing.

#include <fstream>
#include <vector>

#include "primitives/lines.h"
#include "qel_export.h"

// arrow_head: 0 a head at the tip, 1 at the tail, any other value both.
class QEL_EXPORT ArrowElement : public LineElement {
 public:
  ArrowElement();
  ArrowElement(std::vector<Cartesian> const& vertices, double const* colour,
               Cartesian const& origin, double size, double alpha, int arrow_head);
  ~ArrowElement() override;
  // The shaft, the tip head, the tail head, as bare GL_LINES pairs.
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  bool isLine() const override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;

  int GetArrowHead() const { return arrow_head; }
  void SetArrowHead(int head) { arrow_head = head; }
  double getArrowWidth() const { return arrow_width; }
  void setArrowWidth(double width) { arrow_width = width; }
  double getArrowLength() const { return arrow_length; }
  void setArrowLength(double length) { arrow_length = length; }

 protected:
  int arrow_head;
  double arrow_width;
  double arrow_length;
};

// Line width `size` and its own GL_LINES block; lighting is left alone.
class QEL_EXPORT Arrow : public ArrowElement {
 public:
  Arrow();
  Arrow(std::vector<Cartesian> const& vertices, double const* colour, Cartesian const& origin,
        double size, double alpha, int arrow_head);
  ~Arrow() override;
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  bool isLine() const override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
};

// The shaft is cut into an odd number of pieces counted from the tip (length over dash length,
// made odd); the odd pieces are dashes, so a gap touches both ends.
class QEL_EXPORT DashArrowElement : public LineElement {
 public:
  DashArrowElement();
  DashArrowElement(std::vector<Cartesian> const& vertices, double const* colour,
                   Cartesian const& origin, double size, double alpha, int arrow_head);
  ~DashArrowElement() override;
  // The tip head, the tail head, then the dashes, as bare GL_LINES pairs.
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  bool isLine() const override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;

  int GetArrowHead() const { return arrow_head; }
  void SetArrowHead(int head) { arrow_head = head; }
  double getArrowWidth() const { return arrow_width; }
  void setArrowWidth(double width) { arrow_width = width; }
  double getArrowLength() const { return arrow_length; }
  void setArrowLength(double length) { arrow_length = length; }
  double GetDashLength() const { return dash_length; }
  // A length of zero or below (or not a number) keeps the previous one.
  void SetDashLength(double length);

 protected:
  double arrow_width;
  double arrow_length;
  int arrow_head;
  double dash_length;
};

class QEL_EXPORT DashArrow : public DashArrowElement {
 public:
  DashArrow();
  DashArrow(std::vector<Cartesian> const& vertices, double const* colour,
            Cartesian const& origin, double size, double alpha, int arrow_head);
  ~DashArrow() override;
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
};

#endif
