// The engine's main job: a small scene built as display objects and drawn off screen the way
// the application draws a frame, then written as an image file.
//
// Four helical ribbons, one per cross-section style (elliptical tube, flat two-tone box, fancy
// slab, rounded two-tone slab), coloured along their length; a ball-and-stick chain of spheres
// and cylinders placed by its object's origin and rotation; a transparent strip in front of
// them, drawn by the depth-sorted transparency pass; and a label.
//
//   ribbon_snapshot [output.png]     (default: qelvo-scene.png in the working directory)

#include <QtGui/QGuiApplication>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/quat.h"
#include "imaging/glstage/offscreen.h"
#include "primitives/cdisplayobject.h"
#include "primitives/cylinders.h"
#include "primitives/glheaders.h"
#include "primitives/polygons.h"
#include "primitives/ribbons.h"
#include "primitives/sphere.h"
#include "primitives/text.h"

namespace {

constexpr unsigned int kWidth = 1024;
constexpr unsigned int kHeight = 640;
constexpr double kPi = 3.141592653589793;
constexpr double kEyeDistance = 24.0;

Cartesian P(double x, double y, double z) { return Cartesian(x, y, z, 1.0); }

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

// A helical ribbon about a vertical axis at x = centre_x, its broad faces looking out from
// the axis.
std::unique_ptr<Ribbon> HelixRibbon(double centre_x, double half_width, double half_thickness,
                                    int style_code) {
  std::vector<Cartesian> points, across, out, colours;
  int const n = 160;
  double const turns = 2.5, radius = 1.3, rise = 6.0;
  for (int i = 0; i < n; ++i) {
    double f = static_cast<double>(i) / (n - 1);
    double t = f * turns * 2.0 * kPi;
    Cartesian radial(std::cos(t), 0.0, std::sin(t), 1.0);
    Cartesian tangent(-radius * std::sin(t), rise / (turns * 2.0 * kPi), radius * std::cos(t), 1.0);
    Cartesian width = Cartesian::CrossProduct(tangent, radial);
    width.normalize(1.0);
    points.push_back(P(centre_x + radius * radial.x, 0.8 + rise * (f - 0.5), radius * radial.z));
    across.push_back(width);
    out.push_back(radial);
    colours.push_back(Rainbow(f));
  }
  double const grey[3] = {0.6, 0.6, 0.6};
  return std::make_unique<Ribbon>(points, across, out, grey, points[0], colours, half_width,
                                  half_width, half_thickness, 1.0, style_code, 4, 0);
}

// Style codes: an accuracy above 3 draws an elliptical tube; otherwise the negated code holds
// the accuracy, the cross-section type from bit 16 and the two-tone flag from bit 20.
int StyleCode(int type, int accuracy, bool two_tone) {
  return -((type << 16) | (two_tone ? 1 << 20 : 0) | accuracy);
}

// The parts of the scene. The display objects list them; they own nothing.
struct Scene {
  std::vector<std::unique_ptr<Primitive>> parts;
  std::unique_ptr<Text> label;
  std::vector<Displayobject> objects = std::vector<Displayobject>(3);

  template <typename T>
  T* Keep(std::unique_ptr<T> p) {
    T* raw = p.get();
    parts.push_back(std::move(p));
    return raw;
  }
};

void BuildRibbons(Scene& scene, Displayobject& obj) {
  obj.add_primitive(scene.Keep(HelixRibbon(-6.0, 0.35, 0.35, 16)));
  obj.add_primitive(scene.Keep(HelixRibbon(-2.0, 0.75, 0.15, StyleCode(1, 8, true))));
  obj.add_primitive(scene.Keep(HelixRibbon(2.0, 0.85, 0.22, StyleCode(3, 12, false))));
  obj.add_primitive(scene.Keep(HelixRibbon(6.0, 0.75, 0.16, StyleCode(2, 12, true))));
}

// A zigzag chain of atoms in the object's own frame; the object stands it below the ribbons,
// turned a little towards the viewer.
void BuildBallAndStick(Scene& scene, Displayobject& obj) {
  double const carbon[3] = {0.55, 0.55, 0.55}, oxygen[3] = {0.9, 0.1, 0.1},
               nitrogen[3] = {0.15, 0.3, 0.95}, stick[3] = {0.8, 0.8, 0.8};
  double const* element[9] = {nitrogen, carbon, carbon, oxygen, carbon,
                              carbon,   nitrogen, carbon, oxygen};
  std::vector<Cartesian> atoms;
  for (int i = 0; i < 9; ++i) atoms.push_back(P(-8.0 + 2.0 * i, i % 2 ? 0.5 : -0.5, 0.0));
  for (int i = 0; i < 9; ++i)
    obj.add_primitive(scene.Keep(
        std::make_unique<Sphere>(atoms[i], element[i], atoms[i], 0.45, 1.0, 3, 0)));
  for (int i = 0; i + 1 < 9; ++i)
    obj.add_primitive(scene.Keep(std::make_unique<Cylinder>(
        std::vector<Cartesian>{atoms[i], atoms[i + 1]}, stick, atoms[i], 0.14, 1.0, 16, 0)));
  obj.set_origin(0.0, -4.4, 0.0);
  obj.quat = Quat(1.0, 0.0, 0.0, 1, 25.0);
}

// A wavy sheet across the ribbons, in front of them: half see-through, so the transparency
// pass draws it after everything opaque.
void BuildStrip(Scene& scene, Displayobject& obj) {
  std::vector<Cartesian> strip;
  for (int i = 0; i <= 36; ++i) {
    double x = -9.0 + 0.5 * i;
    double z = 2.6 + 0.4 * std::sin(x * 0.8);
    strip.push_back(P(x, -0.7, z));
    strip.push_back(P(x, 0.7, z));
  }
  double const amber[3] = {1.0, 0.8, 0.15};
  auto sheet = std::make_unique<QuadStrip>(strip, amber, strip[0], 0.45, 0);
  sheet->set_transparent(1);
  obj.add_primitive(scene.Keep(std::move(sheet)));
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
  gluLookAt(0.0, 0.0, kEyeDistance, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_NORMALIZE);  // ellipse normals are not unit length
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
}

// One frame as the application draws it: each object's placement and opaque pass, the labels,
// then the transparent primitives of every object sorted back to front.
void DrawFrame(Scene& scene) {
  for (Displayobject& obj : scene.objects) {
    obj.lighting.specular[0] = obj.lighting.specular[1] = obj.lighting.specular[2] = 0.5f;
    obj.lighting.shininess = 40.0f;
    glPushMatrix();
    obj.ApplyTranslation();
    obj.ApplyRotation();
    obj.draw(nullptr, 0, 0);
    glPopMatrix();
  }

  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  Quat const view(0.0, 0.0, 0.0, -1, 0.0);
  // A texel of the label as large as a window pixel at the eye's distance.
  for (Displayobject const& obj : scene.objects) obj.draw_text(view, 60.0 * kEyeDistance, 0, 0, 0);
  glDisable(GL_TEXTURE_2D);

  std::vector<Displayobject> transparent;
  for (Displayobject const& obj : scene.objects) {
    Displayobject copy = obj;
    std::vector<Primitive*> const see_through = obj.GetTransparentPrimitives();
    copy.clear_prims();
    copy.SetPrimitives(see_through);
    transparent.push_back(copy);
  }
  DrawSortedTransparentPrimitives(transparent, 0, 0.0, 0.0, {}, {}, false, true);
}

}  // namespace

int main(int argc, char** argv) {
  std::string output = argc > 1 ? argv[1] : "qelvo-scene.png";
  // Labels are painted by Qt, which needs its GUI application; no display is used.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);

  OffScreenBuffer buffer(kWidth, kHeight);
  if (!buffer.MakeCurrent()) {
    std::fprintf(stderr, "ribbon_snapshot: cannot draw into the off-screen buffer\n");
    return 1;
  }
  SetUpView();

  Scene scene;
  BuildRibbons(scene, scene.objects[0]);
  BuildBallAndStick(scene, scene.objects[1]);
  BuildStrip(scene, scene.objects[2]);
  scene.label = std::make_unique<Text>(P(-9.6, 5.0, 0.0), "Qelvo", P(-9.6, 5.0, 0.0), 1.0,
                                       "DejaVu Sans", 36, "bold", "r");
  scene.label->SetDefaultColour();
  scene.label->renderStringToPixmap();
  scene.objects[0].add_text_primitive(scene.label.get());

  DrawFrame(scene);
  glFinish();
  std::fflush(stdout);
  if (!buffer.Write(output.c_str(), 0, 0, 1)) {
    std::fprintf(stderr, "ribbon_snapshot: could not write %s\n", output.c_str());
    return 1;
  }
  std::printf("Wrote %s\n", std::filesystem::absolute(output).lexically_normal().c_str());
  return 0;
}
