// The map drawn straight from its stored geometry with OpenGL 1.1, and the screen drag.
#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>
#include <vector>

#include "imaging/glstage/frustum.h"
#include "maps/QelMap.h"
#include "primitives/cylinders.h"
#include "primitives/glheaders.h"
#include "primitives/sphere.h"

namespace {

GLfloat const kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
GLfloat const kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
GLfloat const kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

double const kWireRadius = 0.03;
int const kWireAccuracy = 8;

// Set while draw's hidden-line pass fills the surfaces in the clear colour: the two level
// colours would otherwise paint them solid under their own lines.
bool fillingBackground = false;

// The test of the surface, line and contour colours: set when red is above -1e-7.
void ColourOr(double const* rgb, double alpha, GLfloat const* fallback) {
  if (rgb[0] > -1e-7)
    glColor4f(GLfloat(rgb[0]), GLfloat(rgb[1]), GLfloat(rgb[2]), GLfloat(alpha));
  else
    glColor4f(fallback[0], fallback[1], fallback[2], fallback[3]);
}

void ClearColour(GLfloat* c) { glGetFloatv(GL_COLOR_CLEAR_VALUE, c); }

// Segments per block of the wire: a software rasteriser holds every line it has been given
// until a flush, which for a wire of millions of segments is hundreds of megabytes.
std::size_t const kLinesPerFlush = 65536;

// Every complete 6-double segment as one line, immediate mode, in blocks each flushed.
void Lines(std::vector<double> const& v) {
  glBegin(GL_LINES);
  for (std::size_t i = 0, n = 0; i + 6 <= v.size(); i += 6) {
    if (n++ == kLinesPerFlush) {
      glEnd();
      glFlush();
      glBegin(GL_LINES);
      n = 1;
    }
    glVertex3f(GLfloat(v[i]), GLfloat(v[i + 1]), GLfloat(v[i + 2]));
    glVertex3f(GLfloat(v[i + 3]), GLfloat(v[i + 4]), GLfloat(v[i + 5]));
  }
  glEnd();
}

void Cylinders(std::vector<double> const& v) {
  for (std::size_t i = 0; i + 6 <= v.size(); i += 6) {
    std::vector<Cartesian> const ends = {Cartesian(v[i], v[i + 1], v[i + 2], 1.0),
                                         Cartesian(v[i + 3], v[i + 4], v[i + 5], 1.0)};
    draw_cylinder(ends, kWireRadius, kWireAccuracy, 0, false, false);
  }
}

// One indexed draw from the client arrays, without copying.
void Surface(double const* v, double const* n, unsigned int const* t, int ntriangles) {
  if (ntriangles <= 0 || v == nullptr || n == nullptr || t == nullptr) return;
  glVertexPointer(3, GL_DOUBLE, 0, v);
  glNormalPointer(GL_DOUBLE, 0, n);
  glDrawElements(GL_TRIANGLES, 3 * ntriangles, GL_UNSIGNED_INT, t);
}

// Inside the caller's GL_POINTS block. A triangle naming a vertex beyond the set is left out.
void Dots(double const* v, unsigned int const* t, int ntriangles, int nvertices,
          double threshold) {
  if (v == nullptr || t == nullptr) return;
  for (int k = 0; k < ntriangles; ++k) {
    double corner[3][3];
    bool inside = true;
    for (int c = 0; c < 3; ++c) {
      unsigned int const i = t[3 * k + c];
      if (nvertices < 0 || i >= unsigned(nvertices)) {
        inside = false;
        break;
      }
      for (int d = 0; d < 3; ++d) corner[c][d] = v[3 * std::size_t(i) + d];
    }
    if (inside) SubdivideDots(corner[0], corner[1], corner[2], threshold, true);
  }
}

}  // namespace

void QelMap::draw(double const* /*override_colour*/, int pass, int /*override_mode*/) const {
  if (get_transparent() != pass) return;
  bool const lines = line_style == WIREFRAME || line_style == HIDDENLINE || line_style == DOTS;
  GLfloat const alpha = GLfloat(GetAlpha());
  if (lines) {
    glDisable(GL_LIGHTING);
    glLineWidth(GLfloat(line_width));
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  }
  if (line_style == SOLID) {
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    GLfloat const c[4] = {GLfloat(colour[0]), GLfloat(colour[1]), GLfloat(colour[2]), alpha};
    glColor4fv(c);
  }
  if (lines) {
    glDisable(GL_LIGHTING);
    GLfloat c[4] = {GLfloat(colour[0]), GLfloat(colour[1]), GLfloat(colour[2]), alpha};
    // Unset (a component exactly -1): the inverse of the clear colour, so the lines show.
    if (colour[0] == -1.0 || colour[1] == -1.0 || colour[2] == -1.0) {
      GLfloat clear[4];
      ClearColour(clear);
      for (int k = 0; k < 3; ++k) c[k] = 1.0f - clear[k];
    }
    glColor4fv(c);
  }
  if (line_style == DOTS)
    draw_dots();
  else
    draw_surface(0);
  if (line_style == WIREFRAME || line_style == HIDDENLINE) glEnable(GL_LIGHTING);
  // The surface filled again in the clear colour, pushed back by the offset, hides the lines
  // behind it and not those on it. Line geometry has nothing to fill: repeating it would only
  // erase it.
  if (line_style == HIDDENLINE && plot_type == MARCHINGCUBES) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    GLfloat clear[4];
    ClearColour(clear);
    clear[3] = alpha;
    glColor4fv(clear);
    fillingBackground = true;
    draw_surface(0);
    fillingBackground = false;
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void QelMap::draw_solids(double const* override_colour, int pass, int override_mode) const {
  if (line_style == SOLID) draw(override_colour, pass, override_mode);
}

void QelMap::draw_lines(double const* override_colour, int pass, int override_mode) const {
  if (line_style != SOLID) draw(override_colour, pass, override_mode);
}

void QelMap::draw_surface(int /*unused*/) const {
  double const alpha = GetAlpha();
  if (plot_type == MARCHINGCUBES) {
    if (line_style == SOLID) {
      glEnable(GL_LIGHTING);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    } else {
      std::cout << "There seems to be some odd lighting inconsistency\n";
    }
    if (number_of_contours == -1) {
      if (!fillingBackground) ColourOr(colour, alpha, kBlue);
      glDisableClientState(GL_COLOR_ARRAY);
      glMaterialfv(GL_FRONT, GL_SPECULAR, kWhite);
      Surface(min_vertices, min_normals, min_indices, min_ntriangles);
      glMaterialfv(GL_FRONT, GL_SPECULAR, kWhite);
      if (!fillingBackground) ColourOr(colour2, alpha, kRed);
      Surface(max_vertices, max_normals, max_indices, max_ntriangles);
    } else {
      glDisableClientState(GL_COLOR_ARRAY);
      Surface(vertices, normals, indices, ntriangles);
    }
  }
  if (plot_type == MASK) {
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBegin(GL_QUADS);
    std::size_t const n = mask_vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
      double const f = double(i) / double(n);
      glColor4f(GLfloat(f), 0.0f, GLfloat(1.0 - f), 1.0f);
      std::vector<double> const& q = mask_vertices[i];
      for (std::size_t k = 0; k + 12 <= q.size(); k += 12) {
        // Both windings, so the quad shows from either side whatever the culling.
        for (int c : {0, 1, 2, 3, 0, 3, 2, 1})
          glVertex3f(GLfloat(q[k + 3 * c]), GLfloat(q[k + 3 * c + 1]), GLfloat(q[k + 3 * c + 2]));
      }
    }
    glEnd();
    glEnable(GL_LIGHTING);
  }
  if (plot_type == CONTOURS) {
    glDisable(GL_LIGHTING);
    ColourOr(colour, alpha, kBlue);
    Lines(line_vertices_min);
    ColourOr(colour2, alpha, kRed);
    Lines(line_vertices_max);
  }
  if (plot_type == CHICKENWIRE) {
    bool const twoLevels = number_of_contours < 0;
    auto wire = line_style == SOLID ? Cylinders : Lines;
    if (line_style == SOLID) {
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      glEnable(GL_LIGHTING);
    }
    if (twoLevels) {
      ColourOr(colour, alpha, kBlue);
      wire(line_vertices_min);
      ColourOr(colour2, alpha, kRed);
      wire(line_vertices_max);
    } else {
      wire(line_vertices);
    }
  }
}

void QelMap::draw_dots() const {
  glDisable(GL_LIGHTING);
  glPointSize(GLfloat(dot_size));
  double threshold = dot_spacing * dot_spacing;
  // A spacing of 0 (or NaN) would split the triangles without end: corners only.
  if (!(threshold > 0.0)) threshold = std::numeric_limits<double>::infinity();
  glBegin(GL_POINTS);
  if (number_of_contours == -1) {
    glColor3f(0.0f, 0.0f, 1.0f);
    Dots(min_vertices, min_indices, min_ntriangles, min_nvertices, threshold);
    glColor3f(1.0f, 0.0f, 0.0f);
    Dots(max_vertices, max_indices, max_ntriangles, max_nvertices, threshold);
  } else {
    Dots(vertices, indices, ntriangles, nvertices, threshold);
  }
  glEnd();
}

void QelMap::move_origin() {
  // Left as it is when no context is current.
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  int const w = viewport[2], h = viewport[3];
  // No screen to read the drag on: the centre stays, and the drag is cleared as by a zero move.
  if (w <= 0 || h <= 0) return move_origin(Cartesian(0.0, 0.0, 0.0, 1.0));
  std::vector<Cartesian> const centreLine = getxyzc(w / 2, h / 2);
  std::vector<Cartesian> const rightLine = getxyzc(w, h / 2);
  std::vector<Cartesian> const lowerLine = getxyzc(w / 2, h);
  Cartesian x = rightLine[1] - centreLine[1];
  Cartesian y = lowerLine[1] - centreLine[1];
  Cartesian z = centreLine[0] - centreLine[1];
  x.normalize(1.0);
  y.normalize(1.0);
  z.normalize(1.0);
  Cartesian const shift = dx * x + dy * y + dz * z;
  move_origin(Cartesian(shift.x, shift.y, shift.z, 1.0));
}

double const tetra_normals[4][3] = {{-1, -1, -1}, {1, -1, 1}, {1, 1, -1}, {-1, 1, 1}};
double const tetra_vertices[4][3] = {{-10, -10, -10}, {10, -10, 10}, {10, 10, -10}, {-10, 10, 10}};
unsigned int tetra_indices[12] = {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};

void draw_triangles(unsigned int* triples) {
  static unsigned int const faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
  static GLfloat const faceColours[4][4] = {
      {1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.5f}, {1, 1, 1, 0.5f}};
  glBegin(GL_TRIANGLES);
  for (int k = 0; k < 4; ++k) {
    unsigned int const* t = triples + 3 * k;
    // The tables hold four points.
    if (t[0] > 3 || t[1] > 3 || t[2] > 3) continue;
    for (int f = 0; f < 4; ++f)
      if (t[0] == faces[f][0] && t[1] == faces[f][1] && t[2] == faces[f][2])
        glColor4fv(faceColours[f]);
    for (int c = 0; c < 3; ++c) {
      glNormal3dv(tetra_normals[t[c]]);
      glVertex3dv(tetra_vertices[t[c]]);
    }
  }
  glEnd();
}
