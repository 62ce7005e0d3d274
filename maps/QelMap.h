#ifndef QEL_MAPS_QELMAP_H
#define QEL_MAPS_QELMAP_H

// The scene object of a density map held as a regular grid: its own copy of the grid, the
// display settings, the geometry the contouring engine made from it, and that geometry as
// primitives in the object's primitive list (which this object owns).

#include <fstream>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/plane.h"
#include "geometry/quat.h"
#include "primitives/cdisplayobject.h"
#include "primitives/cprimitive.h"
#include "qel_export.h"
#include "support/flowgrid/field.h"

class QEL_EXPORT QelMap : public Displayobject {
 public:
  // Plot types.
  static constexpr int MARCHINGCUBES = 0;
  static constexpr int CHICKENWIRE = 1;
  static constexpr int CONTOURS = 2;
  static constexpr int MASK = 3;
  // Line styles.
  static constexpr int WIREFRAME = 0;
  static constexpr int HIDDENLINE = 1;
  static constexpr int DOTS = 2;
  static constexpr int SOLID = 3;
  // Light styles (stored only).
  static constexpr int POLY = 0;
  static constexpr int LINE = 1;

  // A negative number of contours selects two levels and is kept as -1.
  QelMap(float minLevel = 0.6f, float maxLevel = 0.6f, float radius = 10.0f,
         float clipRadius = 5.0f, Cartesian const& centre = Cartesian(0, 0, 0, 1),
         int plotType = 1, float lineWidth = 1.0f, float dotSize = 2.0f, float dotSpacing = 0.2f,
         int lineStyle = 0, int lightStyle = 0, int numberOfContours = 0,
         float levelStep = 0.02f, Plane const& plane = Plane(1, 0, 0, 0));
  QelMap(QelMap const&) = delete;
  QelMap& operator=(QelMap const&) = delete;

  std::vector<Primitive*> const& GetPrimitives() const override;
  std::vector<Primitive*> const& GetSurfacePrimitives() const override;
  std::vector<BillBoard*> const& GetImagePrimitives() const override;
  // Releases the geometry, the grid copy and the primitives this object made.
  ~QelMap() override;
  // Re-contours by plot type, then rebuilds the primitives.
  virtual void update_map_triangles();

  // Settings; none re-contours.
  void SetPlotType(int type) { plot_type = type; }
  void SetLineStyle(int style) { line_style = style; }
  void SetLightStyle(int style) { light_style = style; }
  void SetNumberOfContours(int n);
  int GetLineStyle() const { return line_style; }
  void SetMinContourLevel(float level) { min_contour_level = level; }
  void SetMaxContourLevel(float level) { max_contour_level = level; }
  void SetContourLevel(float level) { contour_level = level; }
  void SetContourLevelStep(float step) { contour_level_step = step; }
  float GetMinContourLevel() const { return min_contour_level; }
  float GetMaxContourLevel() const { return max_contour_level; }
  float GetContourLevel() const { return contour_level; }
  float GetContourLevelStep() const { return contour_level_step; }
  // contour_level +- 1.0, then re-contouring.
  void ZoomIn();
  void ZoomOut();
  float GetRadius() const { return radius; }
  void SetRadius(double r) { radius = static_cast<float>(r); }
  void SetClipRadius(double r) { clip_radius = r; }
  void SetClipPositions(std::vector<Cartesian> const& positions) { clip_positions = positions; }
  void SetDotSpacing(double s) { dot_spacing = s; }
  void SetDotSize(double s) { dot_size = s; }
  void SetLineWidth(double w) { line_width = w; }
  double GetDotSpacing() const { return dot_spacing; }
  double GetDotSize() const { return dot_size; }
  double GetLineWidth() const { return line_width; }
  void SetPlane(Plane const& p) { plane = p; }
  void SetCentre(Cartesian const& c) { centre = c; }
  void SetCentre(double x, double y, double z) { centre = Cartesian(x, y, z, 1.0); }
  void SetCentre(double const* xyz) { centre = Cartesian(xyz); }
  void SetCentre(std::vector<double> const& xyz) { centre = Cartesian(xyz); }
  // The colour (r, g, b); an alpha above 0 also becomes the object's alpha.
  void SetColour(double r, double g, double b, double alpha = -1.0);
  void SetColour2(double r, double g, double b, double alpha = -1.0);
  int BuildDisplayList() { return 0; }

  // A deep copy of the grid (values, counts, spacings, origin x, y, z) with its own statistics.
  void define_field(Field f);
  // The builder of the line style and plot type.
  void FillPrimitives();
  void FillPrimitivesSolid();
  void FillPrimitivesChickenWire();
  void FillPrimitivesContours();
  void FillPrimitivesMask();
  void FillPrimitivesDots();

  // A non-zero shift moves the contouring centre and re-contours; the pending drag dx, dy, dz
  // is cleared in every case.
  void move_origin(Cartesian const& shift);
  void move_origin(double x, double y, double z);
  void move_origin(double const* xyz);
  void move_origin(std::vector<double> const& xyz);
  // The screen drag: the pending dx, dy, dz, taken along the screen's right, its downward edge
  // and the direction towards the viewer, moves the contouring centre (as above).
  void move_origin();

  // Drawing in the current context, with the scene's transforms in place. Only the pass is
  // read: nothing happens unless it equals the object's transparency flag. Surfaces go through
  // the client vertex and normal arrays, which the caller has enabled.
  void draw(double const* override_colour, int pass, int override_mode) const;
  // draw, for the SOLID line style only / for every other line style.
  void draw_solids(double const* override_colour, int pass, int override_mode) const;
  void draw_lines(double const* override_colour, int pass, int override_mode) const;
  // The geometry of the plot type in the current colour and polygon mode; the int is not read.
  void draw_surface(int unused) const;
  // The surfaces as points spread over their triangles down to the dot spacing.
  void draw_dots() const;

  // Appended to the caller's open file, turned by the object's and the view's rotations, items
  // outside the current view volume left out. Numbers never depend on the locale.
  void DrawPovRay(std::ofstream& out, Quat const& view, double unused, double shift_x,
                  double shift_y, double shift_z) const;
  // Depth-tagged page lines scaled to the current view's smaller half extent; nothing for a view
  // without extent.
  void DrawPostscript(std::ofstream& out, Quat const& view, double unused, double shift_x,
                      double shift_y, double shift_z) const;

 protected:
  // Deletes the primitives of the list and empties it.
  void DeletePrimitives();
  // Replaces an owned array.
  template <class T>
  static void Replace(T*& slot, T* fresh) {
    delete[] slot;
    slot = fresh;
  }

  Plane plane;
  int light_style;
  int line_style;
  int plot_type;
  double line_width;
  double dot_size;
  double dot_spacing;
  double clip_radius;
  std::vector<Cartesian> clip_positions;
  float min_contour_level;
  float max_contour_level;
  float contour_level;
  float contour_level_step;
  int number_of_contours;
  float radius;
  Cartesian centre;
  double* min_normals = nullptr;
  double* min_vertices = nullptr;
  unsigned int* min_indices = nullptr;
  int min_ntriangles = 0;
  int min_nvertices = 0;
  double* max_normals = nullptr;
  double* max_vertices = nullptr;
  unsigned int* max_indices = nullptr;
  int max_ntriangles = 0;
  int max_nvertices = 0;
  double* normals = nullptr;
  double* vertices = nullptr;
  unsigned int* indices = nullptr;
  int ntriangles = 0;
  int nvertices = 0;
  std::vector<double> line_vertices;
  std::vector<double> line_vertices_max;
  std::vector<double> line_vertices_min;
  std::vector<std::vector<double> > mask_vertices;
  Field field;
  double colour[3];
  double colour2[3];
};

// Points spread over the triangle a, b, c: its corners when addCorners (colour, origin a,
// size, alpha 1), then recursively the triangles whose edges are longer than spacing, so that
// only the midpoints of fully split triangles become points.
QEL_EXPORT void SubdivideDotPrimitives(std::vector<Primitive*>& points, Cartesian const& a,
                                       Cartesian const& b, Cartesian const& c,
                                       double const& spacing, double const& size, double* colour,
                                       bool addCorners);

// A test tetrahedron: the four faces of tetra_indices (each in its own colour) or any triples of
// the vertex numbers 0 to 3, four triples read from the array; a triple naming another number is
// left out.
QEL_EXPORT void draw_triangles(unsigned int* triples);
// Its corner normals, the corners (ten times the normals) and its four faces.
QEL_EXPORT extern double const tetra_normals[4][3];
QEL_EXPORT extern double const tetra_vertices[4][3];
QEL_EXPORT extern unsigned int tetra_indices[12];

#endif
