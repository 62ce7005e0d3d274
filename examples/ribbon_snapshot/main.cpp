// Renders four helical ribbons, one per cross-section style (elliptical tube, flat box, fancy
// slab with beads, rounded slab), lit and coloured along their length, in an off-screen buffer
// and writes the view as an image file.
//
//   ribbon_snapshot [output.png]     (default: qelvo-scene.png in the working directory)

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "imaging/glstage/offscreen.h"
#include "imaging/glstage/ribbons.h"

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
  std::printf("Wrote %s\n", std::filesystem::absolute(output).lexically_normal().c_str());
  return 0;
}
