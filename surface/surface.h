#ifndef QEL_SURFACE_SURFACE_H
#define QEL_SURFACE_SURFACE_H

// The drawable molecular surface: a Primitive that owns one triangulated mesh and draws it as a
// lit solid, as dots spread over every triangle or as a wire mesh, and hands it to the POV-Ray
// and PostScript writers and to the transparency and RenderMan passes as simple pieces.
//
// The per-vertex data read are the vector properties "vertices", "normals" and "colour" (red,
// green, blue in x, y, z). A property whose name the mesh never registered is missing: the
// OpenGL arrays and the exports then take (0, 0, 0) for a position or normal and grey 0.5 for a
// colour; immediate-mode drawing leaves that call out.

#include <GL/gl.h>
#include <GL/glext.h>

#include <fstream>
#include <string>
#include <vector>

#include <clipper/core/nxmap.h>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "geometry/volume.h"
#include "primitives/cprimitive.h"
#include "qel_export.h"
#include "surface/mmdb_names.h"

class AtomColourVector;
class CColourScheme;
class CXXSurface;
class Displayobject;

class QEL_EXPORT surface : public Primitive {
 public:
  surface();
  // The solvent-excluded surface of the selection against the context atoms.
  surface(CMMDBManager* molHnd, int selHnd, int contextSelHnd, double probeRadius, double delta,
          bool blend);
  // The same with the selection as its own context.
  surface(CMMDBManager* molHnd, int selHnd, double probeRadius, double delta, bool blend);
  // A mesh read from a GRASP file; one that cannot be opened leaves it empty.
  explicit surface(std::string const& graspFile);
  ~surface() override;
  surface(surface const&) = delete;
  surface& operator=(surface const&) = delete;

  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  void set_draw_colour(float const* c) override;
  // Dots and mesh draw in a display object's line pass, solids in its solid passes.
  bool isLine() const override;
  // Pieces of the triangles first to last - 1 (all when either is negative), by style: one
  // TriangleElement per triangle, PointElements of the corners and of the dot subdivision, or
  // LineElements of the six half-edges. The volume, rotation and origin are not read.
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
  // The number of triangles, whatever the style.
  int GetNumberOfSimplePrimitives() const override;

  // Mesh computation, appending to what the mesh holds; the construction's results unchanged.
  int calculate(CMMDBManager* molHnd, int selHnd, double probeRadius, double delta, bool blend);
  int calculate_with_context(CMMDBManager* molHnd, int selHnd, int contextSelHnd,
                             double probeRadius, double delta, bool blend);
  int readGraspFile(std::string fileName);
  int writeGraspFile(std::string fileName);
  int writePhiMap(std::string fileName);

  // Colourings of the mesh's "colour"; the next draw picks them up.
  // Every vertex the colour of its atom's place in the selection.
  void ColourSurface(CMMDBManager* molHnd, int selHnd, AtomColourVector* colours);
  // Through the scheme from a per-vertex scalar; 1, changing nothing, when there is none.
  int colourByScalarValue(std::string const& scalarName, CColourScheme& scheme);
  // The map's cubic interpolation at every position of the vector property into the scalar,
  // 0.0 where a position is unset (0, 0, 0) or too near the map's edge to interpolate; 1,
  // changing nothing, when the vector property is missing.
  int interpolateIntoMap(std::string const& positionName, std::string const& scalarName,
                         clipper::NXmap<double> const& map);
  // Map files through the crystallographic map-file adapter; its failures pass as
  // clipper::Message_fatal. The written file's cell is the one the map's grid spans.
  clipper::NXmap<double> readNXMap(std::string fileName);
  int writeNXMap(clipper::NXmap<double> const& map, std::string fileName);
  // "potential" sampled from a map file and coloured: 0, or 1 when either step failed.
  int readPhiMapAndColourWithScheme(std::string fileName, CColourScheme& scheme);
  // The same with 2 for a failed sampling and 3 for a failed colouring.
  int loadMapAndColourWithScheme(std::string fileName, CColourScheme& scheme);
  // "potential" from the Poisson-Boltzmann solver on the selection and its context; the
  // solver's exceptions pass through. 0 coloured, 1 not.
  int evaluatePhiAndColourWithScheme(CMMDBManager* molHnd, int selHnd, int contextSelHnd,
                                     CColourScheme& scheme, int unused);
  // The same, red through white to blue from -0.2 to 0.2 volts.
  int evaluatePhiAndColourWithDefaultScheme(CMMDBManager* molHnd, int selHnd, int contextSelHnd,
                                            int unused);

  // One PointElement per triangle corner, no subdivision; owned by the caller.
  std::vector<Primitive*> GetRawDots() const;

  int GetStyle() const { return style; }
  double GetDotSpacing() const { return dotSpacing; }
  double GetDotSize() const { return dotSize; }

  void initArrays();
  void generateArrays();
  void bindArrays();
  void freeResources();
  void blatBuffer(int target, unsigned int& name, int size, void** data, int usage);
  void draw_dots(double const* override_colour, int selective_override);
  // One triangle in immediate mode, lit, under pushed attributes.
  void drawElement(int triangle);

 protected:
  CXXSurface* theSurface = nullptr;

 public:
  int style = 0;  // 0 solid, 1 dots, 2 mesh; other values draw as solid
  double specular = 1.0;

 protected:
  double spareMaterial = 1.0;
  double shininess = 128.0;
  unsigned int vertexBuffer = 0;
  unsigned int normalBuffer = 0;
  unsigned int colourBuffer = 0;
  unsigned int indexBuffer = 0;
  float* vertexArray = nullptr;
  float* normalArray = nullptr;
  float* colourArray = nullptr;
  int* indexArray = nullptr;
  int useBuffers = 0;
  int arraysGenerated = 0;
  int arraysBound = 0;

 public:
  double dotSpacing = 0.2;  // edges longer than this are halved for the dots
  double dotSize = 2.0;
  double lineWidth = 1.0;
};

// Hands the surface to the display object's surface list; the display object does not own it.
QEL_EXPORT void add_surface(surface* s, Displayobject& obj);

// Dots over the triangle p1, p2, p3 appended to `out` as PointElements of the colour, size and
// alpha 1: the corners when `corners` is set, then the midpoints of the recursive halving of
// every edge longer than the spacing. This form takes the squared spacing.
QEL_EXPORT void GetSimpleSubdividedDots(double* p1, double* p2, double* p3, double* colour,
                                        double size, double squaredSpacing,
                                        std::vector<Primitive*>& out, bool corners);
// The same over Cartesian corners with the plain spacing.
QEL_EXPORT void GetSimpleSubdividedDots(Cartesian const& p1, Cartesian const& p2,
                                        Cartesian const& p3, double* colour, double size,
                                        double spacing, std::vector<Primitive*>& out,
                                        bool corners);

// Probes the current context for GL_EXT_draw_range_elements; once found, the library keeps it
// and stops probing.
QEL_EXPORT void init_range_ext();
// Whether the blank-separated list names the extension as a whole token; null lists none.
QEL_EXPORT bool ExtensionListed(char const* extensions, char const* name);
// The probe's work over a given list: when it lists the range extension, says so on standard
// output, looks up its entry point and sets `found`; otherwise changes nothing.
QEL_EXPORT void ProbeRangeExtension(char const* extensions, bool& found,
                                    PFNGLDRAWRANGEELEMENTSEXTPROC& entry);

#endif
