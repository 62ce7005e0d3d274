// Renders four helical ribbons, one per cross-section style (elliptical tube, flat box, fancy
// slab with beads, rounded slab), lit and coloured along their length, in an off-screen buffer
// and writes the view as an image file. Beside it goes the same scene as a POV-Ray file: the
// triangles the drawers emit become triangle primitives, written by their POV-Ray writers inside
// a camera and light that match the OpenGL view.
//
//   ribbon_snapshot [output.png]     (default: qelvo-scene.png in the working directory)
//   povray +Ioutput.pov +W1024 +H640 renders the scene file (output.pov beside output.png)

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "geometry/volume.h"
#include "imaging/glstage/offscreen.h"
#include "imaging/glstage/ribbons.h"
#include "primitives/collections.h"
#include "primitives/polygons.h"

namespace {

constexpr unsigned int kWidth = 1024;
constexpr unsigned int kHeight = 640;
constexpr double kPi = 3.141592653589793;

// A guide curve with its width and thickness vectors and one colour per point.
struct Strand {
  std::vector<Cartesian> points, widths, thicknesses, colours;
};

// Red through yellow, green and cyan to blue along the strand, like a chain coloured from its
// first residue to its last.
Cartesian Rainbow(double f) {
  double h = (1.0 - f) * 240.0 / 60.0;  // hue in sixths of the circle, 4 (blue) down to 0 (red)
  double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
  double r = 0, g = 0, b = 0;
  if (h < 1) {
    r = 1; g = x;
  } else if (h < 2) {
    r = x; g = 1;
  } else if (h < 3) {
    g = 1; b = x;
  } else {
    g = x; b = 1;
  }
  return Cartesian(r, g, b, 1.0);
}

// A helix about a vertical axis at x = centre_x; the broad faces look out from the axis.
Strand Helix(double centre_x, double half_width, double half_thickness) {
  Strand s;
  int const n = 160;
  double const turns = 2.5;
  double const radius = 1.3;
  double const rise = 7.0;
  for (int i = 0; i < n; ++i) {
    double f = static_cast<double>(i) / (n - 1);
    double t = f * turns * 2.0 * kPi;
    Cartesian radial(std::cos(t), 0.0, std::sin(t), 1.0);
    Cartesian tangent(-radius * std::sin(t), rise / (turns * 2.0 * kPi), radius * std::cos(t), 1.0);
    Cartesian across = Cartesian::CrossProduct(tangent, radial);
    across.normalize(half_width);
    Cartesian out = radial;
    out.normalize(half_thickness);
    s.points.push_back(Cartesian(centre_x + radius * radial.x, rise * (f - 0.5), radius * radial.z, 1.0));
    s.widths.push_back(across);
    s.thicknesses.push_back(out);
    s.colours.push_back(Rainbow(f));
  }
  return s;
}

void SetUpView() {
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0.06f, 0.07f, 0.12f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(30.0, static_cast<double>(kWidth) / kHeight, 1.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0.0, 2.0, 24.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_NORMALIZE);  // ellipse normals are not unit length
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  GLfloat const direction[4] = {0.3f, 0.5f, 1.0f, 0.0f};
  GLfloat const white[4] = {0.9f, 0.9f, 0.9f, 1.0f};
  GLfloat const ambient[4] = {0.35f, 0.35f, 0.35f, 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, direction);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  GLfloat const shine[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, shine);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 40.0f);
}

void DrawScene() {
  Strand tube = Helix(-6.0, 0.35, 0.35);
  draw_elliptical_ribbon(tube.points, tube.widths, tube.thicknesses, 16, 0, 1, tube.colours, false);
  Strand box = Helix(-2.0, 0.75, 0.15);
  draw_flat_ribbon(box.points, box.widths, box.thicknesses, 0, 0, 1, box.colours, true);
  Strand fancy = Helix(2.0, 0.85, 0.22);
  draw_fancy_ribbon(fancy.points, fancy.widths, fancy.thicknesses, 12, 0, 1, fancy.colours, false);
  Strand rounded = Helix(6.0, 0.75, 0.16);
  draw_flat_rounded_ribbon(rounded.points, rounded.widths, rounded.thicknesses, 12, 0, 1,
                           rounded.colours, true);
}

// The scene's polygons as OpenGL emits them, read back through feedback under an orthographic
// view of the box [-kBox, kBox] on each axis (identity model-view), so that window coordinates
// turn back into model coordinates. Lighting is off while they are read, so each vertex keeps
// the colour it was given; a polygon takes its vertices' mean colour and is cut into a fan.
constexpr double kBox = 10.0;
constexpr int kFeedbackSide = 1024;

PolyCollection* SceneTriangles() {
  std::vector<GLfloat> feedback(1 << 22);
  GLint used = -1;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glViewport(0, 0, kFeedbackSide, kFeedbackSide);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(-kBox, kBox, -kBox, kBox, -kBox, kBox);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  while (used < 0 && feedback.size() <= (std::size_t{1} << 28)) {
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D_COLOR, feedback.data());
    glRenderMode(GL_FEEDBACK);
    DrawScene();
    used = glRenderMode(GL_RENDER);
    if (used < 0) feedback.resize(2 * feedback.size());  // overflowed: read again
  }
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();

  auto* triangles = new PolyCollection;
  int const stride = 7;  // x, y, z, r, g, b, a
  auto point = [](GLfloat const* v) {
    double const scale = 2.0 * kBox / kFeedbackSide;
    return Cartesian(-kBox + scale * v[0], -kBox + scale * v[1], kBox * (1.0 - 2.0 * v[2]), 1.0);
  };
  for (GLint i = 0; i < used;) {
    GLfloat const token = feedback[i++];
    if (token == GL_POLYGON_TOKEN) {
      int const n = static_cast<int>(feedback[i++]);
      GLfloat const* v = &feedback[i];
      double colour[3] = {0.0, 0.0, 0.0};
      for (int k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c) colour[c] += v[k * stride + 3 + c] / n;
      for (int k = 1; k + 1 < n; ++k) {
        Cartesian const a = point(v), b = point(v + k * stride), c = point(v + (k + 1) * stride);
        if (Cartesian::CrossProduct(b - a, c - a).length() < 1e-12) continue;  // no area
        triangles->add_primitive(new TriangleElement({a, b, c}, colour, Cartesian(), 1.0, 0));
      }
      i += n * stride;
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      i += 2 * stride;
    } else if (token == GL_PASS_THROUGH_TOKEN) {
      i += 1;
    } else {
      i += stride;  // points, bitmaps and pixel rectangles: one vertex
    }
  }
  return triangles;
}

// The POV-Ray scene: the OpenGL camera, light and background, and the triangles' blocks. POV-Ray
// is left-handed, and the writers negate z, so the eye at z = 24 becomes one at z = -24.
bool WritePovray(std::string const& path) {
  std::ofstream out(path);
  if (!out) return false;
  out.imbue(std::locale::classic());
  double const aspect = static_cast<double>(kWidth) / kHeight;
  double const across = 2.0 * std::atan(std::tan(15.0 * kPi / 180.0) * aspect) * 180.0 / kPi;
  out << "// Four helical ribbons, written by ribbon_snapshot.\n"
         "#version 3.7;\n"
         "global_settings { assumed_gamma 2.2 ambient_light rgb <3.5, 3.5, 3.5> }\n"
         "background { color rgb <0.06, 0.07, 0.12> }\n"
         "camera {\n  location <0, 2, -24>\n  look_at <0, 0, 0>\n  up y\n  right x*"
      << aspect << "\n  angle " << across
      << "\n}\n"
         "light_source { <300, 500, -1000> color rgb <0.9, 0.9, 0.9> parallel point_at <0, 0, 0> }\n";
  PolyCollection* triangles = SceneTriangles();
  triangles->DrawPovray(out, Quat(0.0, 0.0, 0.0, -1, 0.0), 0.0, 0.0, 0.0, 0.0, matrix(4, kdelta),
                        Cartesian(0.0, 0.0, 0.0, 1.0), Volume());
  delete triangles;
  out.close();
  return static_cast<bool>(out);
}

// The output name with ".pov" in place of its ".png" suffix (or added).
std::string PovrayName(std::string const& image) {
  std::filesystem::path path(image);
  if (path.extension() == ".png") return path.replace_extension(".pov").string();
  return image + ".pov";
}

std::string Absolute(std::string const& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  std::string output = argc > 1 ? argv[1] : "qelvo-scene.png";
  OffScreenBuffer buffer(kWidth, kHeight);
  if (!buffer.MakeCurrent()) {
    std::fprintf(stderr, "ribbon_snapshot: cannot draw into the off-screen buffer\n");
    return 1;
  }
  SetUpView();
  DrawScene();
  glFinish();
  if (!buffer.Write(output.c_str(), 0, 0, 1)) {
    std::fprintf(stderr, "ribbon_snapshot: could not write %s\n", output.c_str());
    return 1;
  }
  std::printf("Wrote %s\n", Absolute(output).c_str());
  std::string const scene = PovrayName(output);
  if (!WritePovray(scene)) {
    std::fprintf(stderr, "ribbon_snapshot: could not write %s\n", scene.c_str());
    return 1;
  }
  std::printf("Wrote %s\n", Absolute(scene).c_str());
  return 0;
}
