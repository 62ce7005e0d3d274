/*
 * Draws a CXXSurface with fixed-function OpenGL and passes calculation and GRASP file work on to
 * it. Filled and line drawing copy the surface into float arrays on each draw, so changes to it
 * show up without any notice; dots and single triangles are read directly from it in immediate
 * mode. The surface object and, while useBuffers is 0, the arrays are owned here and released by
 * the destructor. The drawing methods need a current GL context.
 */
#include "surface/surface.h"

#include <cstring>
#include <iostream>

#include "platform/gl/glcontext.h"
#include "primitives/cdisplayobject.h"
#include "primitives/sphere.h"
#include "surface/CXXSurface.h"

namespace {

// The library-wide latch of the range-elements extension and its entry point. Mesa's gl.h
// declares a function glDrawRangeElements, so the pointer carries a name of its own. No drawing
// path calls it.
bool have_range_ext = false;
PFNGLDRAWRANGEELEMENTSEXTPROC range_elements_entry = nullptr;

char const kRangeExtension[] = "GL_EXT_draw_range_elements";

}  // namespace

// Compares whole space-separated words, so a longer extension name that merely begins with the
// wanted one does not count. A null list or name gives false.
bool ExtensionListed(char const* extensions, char const* name) {
  if (extensions == nullptr || name == nullptr) return false;
  std::size_t const want = std::strlen(name);
  char const* p = extensions;
  while (*p != '\0') {
    char const* end = std::strchr(p, ' ');
    if (end == nullptr) end = p + std::strlen(p);
    std::size_t const length = static_cast<std::size_t>(end - p);
    if (length == want && std::strncmp(p, name, want) == 0) return true;
    // The last word has no space after it; stepping on from here would pass the terminator.
    if (*end == '\0') break;
    p = end + 1;
  }
  return false;
}

// When the extension is not listed, found and entry keep the values they came with.
void ProbeRangeExtension(char const* extensions, bool& found,
                         PFNGLDRAWRANGEELEMENTSEXTPROC& entry) {
  if (!ExtensionListed(extensions, kRangeExtension)) return;
  std::cout << "Have extension: " << kRangeExtension << "\n";
  entry = reinterpret_cast<PFNGLDRAWRANGEELEMENTSEXTPROC>(
      qelgl::GetProcAddress("glDrawRangeElementsEXT"));
  found = true;
}

// glGetString gives null when it fails, which counts as not listed. The latch then stays false and
// the next draw asks again.
void init_range_ext() {
  char const* extensions = reinterpret_cast<char const*>(glGetString(GL_EXTENSIONS));
  ProbeRangeExtension(extensions, have_range_ext, range_elements_entry);
}

surface::surface() : theSurface(new CXXSurface()) {}

// The result of the calculation is dropped here; calculate and calculate_with_context return it.
surface::surface(CMMDBManager* molHnd, int selHnd, int contextSelHnd, double probeRadius,
                 double delta, bool blend)
    : theSurface(new CXXSurface()) {
  theSurface->calculateFromAtoms(molHnd, selHnd, contextSelHnd, probeRadius, delta, blend);
}

// The selection serves as its own context.
surface::surface(CMMDBManager* molHnd, int selHnd, double probeRadius, double delta, bool blend)
    : surface(molHnd, selHnd, selHnd, probeRadius, delta, blend) {}

surface::surface(std::string const& graspFile) : theSurface(new CXXSurface(graspFile)) {}

surface::~surface() {
  delete theSurface;
  theSurface = nullptr;
  freeResources();
}

int surface::calculate(CMMDBManager* molHnd, int selHnd, double probeRadius, double delta,
                       bool blend) {
  return theSurface->calculateFromAtoms(molHnd, selHnd, selHnd, probeRadius, delta, blend);
}

int surface::calculate_with_context(CMMDBManager* molHnd, int selHnd, int contextSelHnd,
                                    double probeRadius, double delta, bool blend) {
  return theSurface->calculateFromAtoms(molHnd, selHnd, contextSelHnd, probeRadius, delta, blend);
}

int surface::readGraspFile(std::string fileName) { return theSurface->readGraspFile(fileName); }

int surface::writeGraspFile(std::string fileName) { return theSurface->writeAsGrasp(fileName); }

int surface::writePhiMap(std::string) { return 0; }

void add_surface(surface* s, Displayobject& obj) { obj.add_surf_primitive(s); }

void surface::set_draw_colour(float const*) {}

bool surface::isLine() const { return style == 1 || style == 2; }

int surface::GetNumberOfSimplePrimitives() const { return theSurface->numberOfTriangles(); }

// Overwrites the array pointers without deleting anything, so it must not run while arrays are
// held; freeResources is the one that releases them.
void surface::initArrays() {
  vertexBuffer = normalBuffer = colourBuffer = indexBuffer = 0;
  vertexArray = nullptr;
  normalArray = nullptr;
  colourArray = nullptr;
  indexArray = nullptr;
  useBuffers = arraysGenerated = arraysBound = 0;
  specular = 1.0;
  spareMaterial = 1.0;
  shininess = 128.0;
  alpha = 1.0;
}

// With useBuffers set, the arrays are forgotten rather than deleted. Clearing the pointers makes a
// repeated call harmless, which generateArrays and the destructor rely on.
void surface::freeResources() {
  vertexBuffer = normalBuffer = colourBuffer = indexBuffer = 0;
  if (useBuffers == 0) {
    delete[] vertexArray;
    delete[] normalArray;
    delete[] colourArray;
    delete[] indexArray;
  }
  vertexArray = nullptr;
  normalArray = nullptr;
  colourArray = nullptr;
  indexArray = nullptr;
}

void surface::generateArrays() {
  freeResources();
  int const n = theSurface->numberOfVertices();
  std::size_t const vertices = static_cast<std::size_t>(n);
  // The trailing parentheses zero the arrays, so a vertex whose coordinate or normal cannot be
  // fetched keeps zeros. getCoord returns 0 on success.
  vertexArray = new float[3 * vertices]();
  normalArray = new float[3 * vertices]();
  colourArray = new float[4 * vertices]();
  double v[4];
  for (int i = 0; i < n; ++i) {
    std::size_t const k = static_cast<std::size_t>(i);
    if (theSurface->getCoord("vertices", i, v) == 0) {
      for (int c = 0; c < 3; ++c) vertexArray[3 * k + c] = static_cast<float>(v[c]);
    }
    if (theSurface->getCoord("normals", i, v) == 0) {
      for (int c = 0; c < 3; ++c) normalArray[3 * k + c] = static_cast<float>(v[c]);
    }
    if (theSurface->getCoord("colour", i, v) == 0) {
      for (int c = 0; c < 4; ++c) colourArray[4 * k + c] = static_cast<float>(v[c]);
    } else {
      for (int c = 0; c < 4; ++c) colourArray[4 * k + c] = 0.5f;
    }
    // The surface-wide alpha replaces the fourth component in both cases, whether the colour was
    // stored or is the grey default.
    colourArray[4 * k + 3] = static_cast<float>(alpha);
  }
  int const t = theSurface->numberOfTriangles();
  indexArray = new int[3 * static_cast<std::size_t>(t)]();
  for (int i = 0; i < t; ++i)
    for (int c = 0; c < 3; ++c) indexArray[3 * i + c] = theSurface->vertex(i, c);
  arraysGenerated = 1;
  arraysBound = 0;
}

// GL keeps these addresses and reads the memory at draw time, so the arrays must stay alive until
// glDrawElements is done.
void surface::bindArrays() {
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertexArray);
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, 0, normalArray);
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_FLOAT, 0, colourArray);
  arraysBound = 1;
}

void surface::blatBuffer(int, unsigned int&, int, void**, int) {}

namespace {

// Without ambient, the current ambient material is left as it is.
void SetMaterial(double specular, bool ambient) {
  GLfloat const s = static_cast<GLfloat>(specular);
  GLfloat const highlight[4] = {s, s, s, s};
  GLfloat const black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (ambient) glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, highlight);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128.0f);
}

}  // namespace

// Style 2 draws unlit lines, style 1 dots, and other values filled triangles.
void surface::draw(double const* override_colour, int selective_override) {
  glEnable(GL_LIGHTING);
  if (!have_range_ext) init_range_ext();
  if (style == 2) {
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(static_cast<GLfloat>(lineWidth));
  } else if (style == 1) {
    // Leaves before any array is built, since dots come straight from the surface.
    draw_dots(override_colour, selective_override);
    return;
  }
  generateArrays();
  // The arrays point into memory the next draw or the destructor frees: whoever draws arrays
  // after this surface gets back the client state it had before.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  bindArrays();
  // Sets only the factors; they take effect where the caller has enabled GL_BLEND.
  if (alpha < 1.0 && style != 2) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  SetMaterial(specular, false);
  // The indices are signed ints read as unsigned, which is the same bit pattern as long as none is
  // negative.
  glDrawElements(GL_TRIANGLES, 3 * theSurface->numberOfTriangles(), GL_UNSIGNED_INT, indexArray);
  glPopClientAttrib();
  // Puts back the fill mode only; lighting stays off and the line width stays set after a line
  // drawing.
  if (style == 2) {
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_FILL);
  }
}

void surface::draw_dots(double const*, int) {
  glDisable(GL_LIGHTING);
  glPointSize(static_cast<GLfloat>(dotSize));
  // SubdivideDots is given the squared spacing: 0.5 becomes 0.25.
  double const threshold = dotSpacing * dotSpacing;
  glBegin(GL_POINTS);
  double a[4], b[4], c[4], colour[4];
  for (int t = 0; t < theSurface->numberOfTriangles(); ++t) {
    // Corner 0 colours the dots of the whole triangle, opaque whatever alpha is. If it has no
    // colour, the current one carries on from the triangle before.
    if (theSurface->getCoord("colour", t, 0, colour) == 0) {
      colour[3] = 1.0;
      glColor4dv(colour);
    }
    if (theSurface->getCoord("vertices", t, 0, a) == 0 &&
        theSurface->getCoord("vertices", t, 1, b) == 0 &&
        theSurface->getCoord("vertices", t, 2, c) == 0) {
      // A spacing of zero would halve the edges until they vanish: corners only then.
      if (threshold > 0.0) {
        SubdivideDots(a, b, c, threshold, true);
      } else {
        glVertex3dv(a);
        glVertex3dv(b);
        glVertex3dv(c);
      }
    }
  }
  glEnd();
}

void surface::drawElement(int triangle) {
  if (!have_range_ext) init_range_ext();
  // Set before the push, so these blend factors outlast the call, unlike the state changed below.
  if (alpha < 1.0 && style != 2) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Covers the lighting switches, the material, and the current colour and normal, all of which
  // change below.
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
  glEnable(GL_LIGHTING);
  // Rescales normals to unit length after the modelview transform, so that a scaled view does not
  // alter the shading.
  glEnable(GL_NORMALIZE);
  SetMaterial(specular, true);
  glBegin(GL_POLYGON);
  double v[4];
  for (int corner = 0; corner < 3; ++corner) {
    if (theSurface->getCoord("colour", triangle, corner, v) == 0) {
      v[3] = alpha;
      glColor4dv(v);
    }
    // glVertex has to come last: it emits the corner with the colour and normal current at that
    // moment.
    if (theSurface->getCoord("normals", triangle, corner, v) == 0) glNormal3dv(v);
    if (theSurface->getCoord("vertices", triangle, corner, v) == 0) glVertex3dv(v);
  }
  glEnd();
  glPopAttrib();
}
