#ifndef QEL_PRIMITIVES_CYLINDERS_H
#define QEL_PRIMITIVES_CYLINDERS_H

// Tubes through a list of points, straight cylinders, cones and dashed cylinders, and the
// drawing functions under them. Straight cylinders draw from process-wide display lists of a
// unit cylinder per common slice count (4, 8, 16, 32), which every context of the share group
// sees. A shape whose points all coincide draws nothing and breaks into nothing; so does one
// whose slice count lies outside 1 to 360 where the slices are stepped in whole degrees.

#include <fstream>
#include <vector>

#include "primitives/cprimitive.h"
#include "qel_export.h"

// The cross-section frames of a tube of radius r: {A, B, A, B}, A[i] and B[i] the semi-axes at
// point i (A horizontal, both of length r, perpendicular to the segment). A segment of zero
// length takes the frame of the segment before it (of the next one at the start), so the lists
// match the points; they are empty when fewer than two points or no segment has a length.
QEL_EXPORT std::vector<std::vector<Cartesian> > GetPolyCylinderAB(
    std::vector<Cartesian> const& points, double r);

// The point C + cos(theta) A + sin(theta) B and the unit outward normal of that ellipse there.
QEL_EXPORT std::vector<Cartesian> GetConePointAndNormal(double theta, Cartesian const& A,
                                                        Cartesian const& B, Cartesian const& C);

// A cylinder of the radius from points[0] to points[1] with the current colour and lighting;
// 32 slices while RenderQuality::render_quality is set. 4, 8, 16 and 32 slices come from
// display lists built at first use (again under the same names when rebuild is set); other
// counts are tessellated on every call. capped adds a disc at each end. The int is not read.
QEL_EXPORT void draw_cylinder(std::vector<Cartesian> const& points, double radius, int accuracy,
                              int textured, bool rebuild, bool capped);
QEL_EXPORT void draw_capped_cylinder(std::vector<Cartesian> const& points, double radius,
                                     int accuracy, int textured, bool rebuild);
// A cone of the base radius from the base disc at `base` to the apex, in one GL_TRIANGLES block:
// a side and a base triangle per slice.
QEL_EXPORT void draw_cone(Cartesian const& base, Cartesian const& apex, double radius,
                          int accuracy, int textured);

// The display lists of draw_cylinder: whether each count's lists are built, and their names.
QEL_EXPORT extern bool have_dl_4, have_dl_8, have_dl_16, have_dl_32;
QEL_EXPORT extern unsigned int listid_4, listid_8, listid_16, listid_32;
QEL_EXPORT extern unsigned int listid_cap_4, listid_cap_8, listid_cap_16, listid_cap_32;

// A tube of radius `size` through the vertices, optionally coloured per point (r, g, b,
// opacity).
class QEL_EXPORT PolyCylinder : public Primitive {
 public:
  PolyCylinder();
  PolyCylinder(std::vector<Cartesian> const& vertices, double const* colour,
               Cartesian const& origin, std::vector<Cartesian> const& point_colours, double size,
               double alpha, int accuracy, int textured);
  ~PolyCylinder() override;
  // Lighting on; stores alpha into every point colour's opacity; the elliptical ribbon drawer.
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  // Start-cap triangles, end-cap triangles, then the quads angle by angle.
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
  // accuracy x points: an estimate below the pieces made.
  int GetNumberOfSimplePrimitives() const override;

 protected:
  int accuracy;
  std::vector<Cartesian> point_colours;
};

// A cylinder of radius `size` from vertex 0 to vertex 1, `accuracy` slices. Drawn without caps;
// its pieces (through a two-point tube) have both.
class QEL_EXPORT CylinderElement : public Primitive {
 public:
  CylinderElement();
  CylinderElement(std::vector<Cartesian> const& vertices, double const* colour,
                  Cartesian const& origin, double size, double alpha, int accuracy,
                  int textured);
  ~CylinderElement() override;
  void draw(double const* override_colour, int selective_override) override;
  // One "cylinder {" item when either end lies in the clip volume.
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;

 protected:
  int accuracy;
};

class QEL_EXPORT Cylinder : public CylinderElement {
 public:
  Cylinder();
  Cylinder(std::vector<Cartesian> const& vertices, double const* colour, Cartesian const& origin,
           double size, double alpha, int accuracy, int textured);
  ~Cylinder() override;
  void draw(double const* override_colour, int selective_override) override;
};

// A cone with its base disc of radius `size` on vertex 0 and its apex at vertex 1; it breaks
// into one quad per slice (the base disc is not among them).
class QEL_EXPORT ConeElement : public CylinderElement {
 public:
  ConeElement();
  ConeElement(std::vector<Cartesian> const& vertices, double const* colour,
              Cartesian const& origin, double size, double alpha, int accuracy, int textured);
  ~ConeElement() override;
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
};

class QEL_EXPORT Cone : public ConeElement {
 public:
  Cone();
  Cone(std::vector<Cartesian> const& vertices, double const* colour, Cartesian const& origin,
       double size, double alpha, int accuracy, int textured);
  ~Cone() override;
  void draw(double const* override_colour, int selective_override) override;
};

// A row of capped cylinders: the axis cut into an odd number of equal intervals (length over
// dash length, made odd), counted from vertex 1; the intervals whose index has the parity of
// dash_parity are drawn (the odd ones by default, so both ends stay open).
class QEL_EXPORT DashCylinderElement : public CylinderElement {
 public:
  DashCylinderElement();
  DashCylinderElement(std::vector<Cartesian> const& vertices, double const* colour,
                      Cartesian const& origin, double size, double alpha, int accuracy,
                      int textured);
  ~DashCylinderElement() override;
  void draw(double const* override_colour, int selective_override) override;
  // One cylinder item per odd interval, whatever the parity.
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  // The pieces of one cylinder per drawn dash, in dash order.
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
  double GetDashLength() const { return dash_length; }
  // A length of zero or below (or not a number) keeps the previous one.
  void SetDashLength(double length);

 protected:
  double dash_length;
  int dash_parity;
};

class QEL_EXPORT DashCylinder : public DashCylinderElement {
 public:
  DashCylinder();
  DashCylinder(std::vector<Cartesian> const& vertices, double const* colour,
               Cartesian const& origin, double size, double alpha, int accuracy, int textured);
  ~DashCylinder() override;
  void draw(double const* override_colour, int selective_override) override;
};

#endif
