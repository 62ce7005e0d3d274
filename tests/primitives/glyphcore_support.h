#ifndef QEL_TESTS_PRIMITIVES_GLYPHCORE_SUPPORT_H
#define QEL_TESTS_PRIMITIVES_GLYPHCORE_SUPPORT_H

// Shared by the primitive tests: an off-screen context per test, GL feedback capture of what a
// call emits, a recording Primitive, and the writers run into a temporary file.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "geometry/volume.h"
#include "imaging/glstage/offscreen.h"
#include "primitives/cprimitive.h"
#include "primitives/glheaders.h"

namespace glyphtest {

// A current off-screen context (glstage's pbuffer, kPixels square) for each test; the test fails
// on a GL error left behind.
class GLTest : public ::testing::Test {
 public:
  static constexpr int kPixels = 128;

 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  std::unique_ptr<OffScreenBuffer> buffer_;
};

// The same, for tests that switch RenderQuality::render_quality: it is cleared afterwards.
class QualityGLTest : public GLTest {
 protected:
  void TearDown() override;
};

// One vertex of a feedback item in model coordinates, with its colour.
struct FbVertex {
  double x, y, z;
  std::array<float, 4> rgba;
  std::array<float, 4> str;  // texture coordinates s, t, r, q
  Cartesian point() const { return Cartesian(x, y, z, 1.0); }
};

// One feedback item: GL_POINT_TOKEN, GL_LINE_TOKEN (GL_LINE_RESET_TOKEN is reported as
// GL_LINE_TOKEN), GL_POLYGON_TOKEN, or GL_PASS_THROUGH_TOKEN with its value in `pass`.
struct FbItem {
  GLenum token;
  std::vector<FbVertex> v;
  float pass = 0.0f;
};

// Runs `draw` in GL_3D_COLOR_TEXTURE feedback under an orthographic view that maps window coordinates
// back to model coordinates over [-extent, extent] on each axis (identity modelview). The
// projection, modelview and viewport are replaced; all other state is the caller's.
std::vector<FbItem> Capture(std::function<void()> const& draw, double extent = 8.0);
// Viewport (0, 0, size, size), the orthographic box as the projection, identity model-view.
void SetOrtho(int size, double left, double right, double bottom, double top, double near,
              double far);

// The items of one kind.
std::vector<FbItem> OfToken(std::vector<FbItem> const& items, GLenum token);
// Line items as (start, end) pairs, in order.
std::vector<std::array<Cartesian, 2>> Segments(std::vector<FbItem> const& items);

// The red channel of the whole buffer (row by row from the bottom) after `draw` under the same
// orthographic view as Capture, each fragment adding 0.25 (no depth test, lighting off, the
// current colour 0.25 grey): a pixel covered once reads 0.25, twice 0.5. For shapes drawn from
// display lists, which Mesa's software rasteriser cannot replay in feedback mode.
std::vector<float> Coverage(std::function<void()> const& draw, double extent = 8.0);
// The number of pixels whose values differ by more than 0.01.
int DifferentPixels(std::vector<float> const& a, std::vector<float> const& b);

// Current GL state read back.
std::array<float, 4> CurrentColour();
float CurrentLineWidth();
float CurrentPointSize();
bool Enabled(GLenum cap);
GLint IntegerState(GLenum name);

// Lighting under which a vertex's lit red, green and blue are each `scale` times the z of its
// normal (as given, not normalised; 0 for a normal facing away): one directional light along +z,
// no ambient or specular light, white diffuse material, identity modelview.
void LightByNormalZ(float scale);

// Runs f and ends the process with a message when it takes more than `seconds`.
void WithinSeconds(unsigned int seconds, std::function<void()> const& f);

// What recording primitives did, in order: "<name> <call>" per entry.
struct CallLog {
  std::vector<std::string> calls;
  int destroyed = 0;
};

// A Primitive that logs its calls. draw emits its vertices bare (glVertex3d, no block), so it
// can stand for an element in a collection. Its pieces are new recording primitives named by
// `pieces`; the writers log and write "<name> ps\n" or "<name> pov\n" unless `default_writers`
// sends them to Primitive's own.
class RecordingPrimitive : public Primitive {
 public:
  RecordingPrimitive(std::string name, CallLog* log);
  ~RecordingPrimitive() override;

  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  void set_draw_colour(float const* c) override;
  void SetAlpha(double a) override;
  void set_transparent(int t) override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;

  std::vector<std::string> pieces;
  bool default_writers = false;
  using Primitive::alpha;
  using Primitive::colour;
  using Primitive::colour_override;
  using Primitive::transparent;
  using Primitive::vertices;

 private:
  std::string name_;
  CallLog* log_;
};

// The writers' arguments with a neutral frame: identity view and object rotation, no shift or
// origin, page centre (297, 421), half extents 10, scale 421, a clip volume without planes.
struct ExportArgs {
  Quat view = Quat(0.0, 0.0, 0.0, -1, 0.0);
  double shift[3] = {0.0, 0.0, 0.0};
  matrix object = matrix(4, kdelta);
  Cartesian origin = Cartesian(0.0, 0.0, 0.0, 1.0);
  double page[5] = {297.0, 421.0, 10.0, 10.0, 421.0};
  Volume clip;
};

// What the primitive's writer puts into a fresh file stream.
std::string PostScriptText(Primitive& p, ExportArgs const& args = ExportArgs());
std::string PovrayText(Primitive& p, ExportArgs const& args = ExportArgs());
// What `write` puts into a fresh file stream.
std::string StreamText(std::function<void(std::ofstream&)> const& write);

// A POV-Ray writer's texture block and the shape's closing brace, with the colour of its pigment
// as written, such as "rgb <0.25, 0.5, 1>".
std::string PovTexture(std::string const& colour);

// A box volume: the points with lo <= x, y, z <= hi.
Volume Box(double lo, double hi);

bool Near(Cartesian const& p, Cartesian const& q, double tol = 1e-4);

// The point (x, y, z) with fourth value 1.
inline Cartesian P(double x, double y, double z) { return Cartesian(x, y, z, 1.0); }

}  // namespace glyphtest

#endif
