#ifndef QEL_PRIMITIVES_CPRIMITIVE_H
#define QEL_PRIMITIVES_CPRIMITIVE_H

// The root of everything drawable, the process-wide drawing switches and a few OpenGL helpers
// for the scripting layer.
//
// Whoever draws a primitive calls its set_draw_colour first and then its draw. Element classes
// draw bare geometry with the state their container set; their stand-alone twins set what they
// need first (lighting for solids, their own begin-end block for lines and points) and restore
// nothing.

#include <fstream>
#include <utility>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "geometry/volume.h"
#include "qel_export.h"

// Tessellation switches, read at draw time; the scripting layer sets them.
class QEL_EXPORT RenderQuality {
 public:
  // Nonzero: the finest tessellation in OpenGL drawing (never in decomposition).
  static int render_quality;
  // Nonzero: ribbons refined four-fold in drawing, simple pieces and POV-Ray.
  static int ribbon_quality;
};

// Image billboards rebuild their texture while this is set.
QEL_EXPORT extern bool force_load_textures;
QEL_EXPORT void ForceLoadTextures();
QEL_EXPORT void UnForceLoadTextures();

// The argument lists of the writers and of GetSimplePrimitives, for the overriding classes.
#define QEL_POVRAY_ARGS                                                                     \
  std::ofstream &fp, Quat const &quat, double radius, double ox, double oy, double oz,      \
      matrix const &objrotmatrix, Cartesian const &objorigin, Volume const &v
#define QEL_POSTSCRIPT_ARGS                                                                 \
  std::ofstream &fp, Quat const &quat, double radius, double ox, double oy, double oz,      \
      matrix const &objrotmatrix, Cartesian const &objorigin, double xoff, double yoff,     \
      double xscale, double yscale, double xscaleps, Volume const &v
#define QEL_SIMPLE_ARGS                                                                     \
  Volume const &clip_vol, matrix const &objrotmatrix, Cartesian const &objorigin,            \
      int first = -1, int last = -1

class QEL_EXPORT Primitive {
 public:
  Primitive();
  virtual ~Primitive();

  // override_colour: null or r, g, b, a; mode 0 applies it to every primitive, mode 1 only to
  // those with colour_override set. Only collections read either: by the time draw runs the
  // caller has made the colour current.
  virtual void draw(double const* override_colour, int selective_override) = 0;
  // A point p goes to rotation * (p + object origin), is shifted by (ox, oy, oz), turned by the
  // view and written with z negated. The radius argument is not read. Default: the simple pieces
  // each write themselves.
  virtual void DrawPovray(std::ofstream& fp, Quat const& quat, double radius, double ox,
                          double oy, double oz, matrix const& objrotmatrix,
                          Cartesian const& objorigin, Volume const& v);
  // Depth-tagged PostScript lines; a view point q lands at (xoff + xscaleps * q.x / xscale,
  // yoff + xscaleps * q.y / yscale). Default: the simple pieces each write themselves.
  virtual void DrawPostScript(std::ofstream& fp, Quat const& quat, double radius, double ox,
                              double oy, double oz, matrix const& objrotmatrix,
                              Cartesian const& objorigin, double xoff, double yoff,
                              double xscale, double yscale, double xscaleps, Volume const& v);
  // Makes the drawing colour current: the own colour for null, else r, g, b of the four floats;
  // the alpha always comes from the primitive.
  virtual void set_draw_colour(float const* c) = 0;
  virtual void SetAlpha(double a);
  virtual void set_transparent(int t);
  virtual bool isLine() const;
  virtual bool isDots() const;
  // New pieces (triangles, quads, lines, points) owned by the caller, each with its depth key in
  // origin. The volume, rotation and origin serve a class's own visibility test; first and last
  // select a range where a class supports it (negative: all).
  virtual std::vector<Primitive*> GetSimplePrimitives(Volume const& clip_vol,
                                                      matrix const& objrotmatrix,
                                                      Cartesian const& objorigin, int first = -1,
                                                      int last = -1) const;
  virtual int GetNumberOfSimplePrimitives() const;

  // The two colour rules: solids take (own or override colour, alpha); lines take the override
  // with alpha, or their own colour opaque.
  void set_draw_colour_poly();
  void set_draw_colour_poly_override(float const* c);
  void set_draw_colour_line();
  void set_draw_colour_line_override(float const* c);

  // Moves origin and the first vertex together (text labels).
  void set_origin(Cartesian const& o);
  void set_origin(double const* o);

  // "    pigment { color rgb <r, g, b> }", or rgbt with 1 - alpha for a transparent primitive.
  void OutputPovrayPigment(std::ofstream& fp) const;

  static void initialize_lighting();
  static void apply_textures();
  static void unbind_textures();

  void SetColour(double const* c) {
    colour[0] = c[0];
    colour[1] = c[1];
    colour[2] = c[2];
  }
  double const* GetColour() const { return colour; }
  // The lists' setters also take a list to move in, so that a copy made for them (the getters
  // return copies) is not copied again.
  void SetColours(std::vector<Cartesian> const& c) { colours = c; }
  void SetColours(std::vector<Cartesian>&& c) { colours = std::move(c); }
  std::vector<Cartesian> GetColours() const { return colours; }
  void SetVertices(std::vector<Cartesian> const& v) { vertices = v; }
  void SetVertices(std::vector<Cartesian>&& v) { vertices = std::move(v); }
  std::vector<Cartesian> GetVertices() const { return vertices; }
  void SetNormals(std::vector<Cartesian> const& n) { normals = n; }
  void SetNormals(std::vector<Cartesian>&& n) { normals = std::move(n); }
  std::vector<Cartesian> GetNormals() const { return normals; }
  void SetSize(double s) { size = s; }
  double GetSize() const { return size; }
  double GetAlpha() const { return alpha; }
  void SetOrigin(Cartesian const& o) { origin = o; }
  Cartesian get_origin() const { return origin; }
  void SetColourOverride(int o) { colour_override = o; }
  int GetColourOverride() const { return colour_override; }
  int get_transparent() const { return transparent; }

 protected:
  double colour[3];
  std::vector<Cartesian> colours;
  std::vector<Cartesian> vertices;
  std::vector<Cartesian> normals;
  int textured;
  double alpha;
  double size;
  Cartesian origin;
  int transparent;
  int colour_override;
};

// One textured quad strip through n vertices (x, y, z each), alternating between its two long
// edges; s runs from 0 to 1 along the strip, t across it. Fewer than four vertices draw nothing.
QEL_EXPORT void draw_quadstrip_textured(double const* vertices, int n, int texture_unit);
// A black line strip of width 1.5 through the even vertices of such a strip.
QEL_EXPORT void draw_quadstrip_outline(double const* vertices, int n);
// A textured rectangle fixed in the window, corners given as window fractions.
QEL_EXPORT void draw_billboard(double x1, double y1, double x2, double y2);
QEL_EXPORT void set_line_colour(double r, double g, double b, double a);
// Sets the line width and draws one segment in a block of its own.
QEL_EXPORT void draw_line(double x1, double y1, double z1, double x2, double y2, double z2,
                          double width);

#endif
