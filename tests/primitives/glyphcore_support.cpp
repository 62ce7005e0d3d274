/*
 * Turns what drawing code does into values that tests can compare. Capture runs a callable in GL
 * feedback mode and parses the float stream into items, which OfToken and Segments narrow down,
 * while Coverage rasterises and reads back the red channel for DifferentPixels. RecordingPrimitive
 * appends its calls to a shared CallLog, and the writer helpers collect exported text through
 * StreamText. The GL helpers need a current context, which GLTest::SetUp provides.
 */
#include "tests/primitives/glyphcore_support.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <sstream>

#include "tests/harness/capture.h"

namespace glyphtest {

void GLTest::SetUp() {
  buffer_ = std::make_unique<OffScreenBuffer>(kPixels, kPixels);
  // A fatal failure in SetUp keeps the test body from running without a context.
  ASSERT_EQ(buffer_->MakeCurrent(), 1);
}

// The buffer is still alive here, since members go only with the fixture, so the error is read
// from the test's own context.
void GLTest::TearDown() { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

void QualityGLTest::TearDown() {
  // Reset first, because the static value would otherwise carry over into the next test.
  RenderQuality::render_quality = 0;
  GLTest::TearDown();
}

namespace {

// Window coordinates over `pixels` map to model coordinates over [-extent, extent].
void OrthoView(int pixels, double extent) {
  glViewport(0, 0, pixels, pixels);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Eye z = extent lands on depth 0 and z = -extent on depth 1, the reverse of the model axis.
  glOrtho(-extent, extent, -extent, extent, -extent, extent);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace

std::vector<FbItem> Capture(std::function<void()> const& draw, double extent) {
  constexpr int kViewport = 512;
  OrthoView(kViewport, extent);

  std::vector<GLfloat> buffer(1 << 22);
  // GL requires the buffer to be set before feedback mode is entered.
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of floats written, or a negative value on overflow;
  // the parse loop then does not run and the result is empty.
  GLint used = glRenderMode(GL_RENDER);
  EXPECT_GE(used, 0) << "feedback buffer overflow";

  // Undoes the viewport and projection: with extent 8, window x 384 of 512 gives (1.5 - 1) * 8 =
  // 4.
  auto model = [extent](float window, double range) {
    return (2.0 * window / range - 1.0) * extent;
  };
  auto vertex = [&](GLfloat const* f) {
    FbVertex v;
    v.x = model(f[0], kViewport);
    v.y = model(f[1], kViewport);
    // Negated because depth grows away from the viewer: with extent 8, depth 0.25 gives -(0.5 - 1)
    // * 8 = 4.
    v.z = -model(f[2], 1.0);
    for (int c = 0; c < 4; ++c) v.rgba[c] = f[3 + c];
    for (int c = 0; c < 4; ++c) v.str[c] = f[7 + c];
    return v;
  };
  // Floats per vertex: 3 for position, 4 for colour, 4 for texture coordinates.
  constexpr int kFloats = 11;
  std::vector<FbItem> items;
  for (GLint k = 0; k < used;) {
    GLenum token = static_cast<GLenum>(buffer[k++]);
    FbItem item;
    int count = 0;
    switch (token) {
      case GL_POINT_TOKEN:
      case GL_BITMAP_TOKEN:
      case GL_DRAW_PIXEL_TOKEN:
      case GL_COPY_PIXEL_TOKEN:
        count = 1;
        break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        token = GL_LINE_TOKEN;
        count = 2;
        break;
      case GL_POLYGON_TOKEN:
        // A polygon token is followed by its vertex count, then the vertices.
        count = static_cast<int>(buffer[k++]);
        break;
      case GL_PASS_THROUGH_TOKEN:
        item.pass = buffer[k++];
        break;
      default:
        // The length of an unknown item is unknown too, so the next token cannot be found and
        // parsing stops with the items so far.
        ADD_FAILURE() << "unexpected feedback token " << token;
        return items;
    }
    item.token = token;
    for (int i = 0; i < count; ++i, k += kFloats) item.v.push_back(vertex(&buffer[k]));
    items.push_back(item);
  }
  return items;
}

std::vector<float> Coverage(std::function<void()> const& draw, double extent) {
  int const n = GLTest::kPixels;
  OrthoView(n, extent);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glColor4f(0.25f, 0.25f, 0.25f, 1.0f);
  draw();
  // Repeated after draw, which may have switched lighting on itself.
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glFinish();
  std::vector<float> red(static_cast<std::size_t>(n) * n);
  // Rows without padding, to match the n * n vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, n, n, GL_RED, GL_FLOAT, red.data());
  return red;
}

int DifferentPixels(std::vector<float> const& a, std::vector<float> const& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += std::fabs(a[i] - b[i]) > 0.01f;
  // Entries without a partner count as different: sizes 5 and 3 add 2.
  return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

std::vector<FbItem> OfToken(std::vector<FbItem> const& items, GLenum token) {
  std::vector<FbItem> out;
  for (FbItem const& item : items)
    if (item.token == token) out.push_back(item);
  return out;
}

std::vector<std::array<Cartesian, 2>> Segments(std::vector<FbItem> const& items) {
  std::vector<std::array<Cartesian, 2>> out;
  // Indexing v[0] and v[1] relies on line items having two vertices, as Capture builds them.
  for (FbItem const& item : OfToken(items, GL_LINE_TOKEN))
    out.push_back({item.v[0].point(), item.v[1].point()});
  return out;
}

std::array<float, 4> CurrentColour() {
  std::array<float, 4> c{};
  glGetFloatv(GL_CURRENT_COLOR, c.data());
  return c;
}

float CurrentLineWidth() {
  GLfloat w = 0.0f;
  glGetFloatv(GL_LINE_WIDTH, &w);
  return w;
}

float CurrentPointSize() {
  GLfloat s = 0.0f;
  glGetFloatv(GL_POINT_SIZE, &s);
  return s;
}

bool Enabled(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }

GLint IntegerState(GLenum name) {
  // Some names yield several values, such as four for GL_VIEWPORT; name must not yield more than
  // four.
  GLint values[4] = {0, 0, 0, 0};
  glGetIntegerv(name, values);
  return values[0];
}

void LightByNormalZ(float scale) {
  GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  GLfloat diffuse[4] = {scale, scale, scale, 1.0f};
  GLfloat along_z[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  // GL transforms a light position by the modelview current at the glLightfv call, so the identity
  // has to be loaded before it.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
  glLightfv(GL_LIGHT0, GL_AMBIENT, zero);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, zero);
  glLightfv(GL_LIGHT0, GL_POSITION, along_z);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, zero);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, zero);
  // Otherwise glColor could replace the material set above.
  glDisable(GL_COLOR_MATERIAL);
  // Normals keep their length: z 0.5 with scale 0.8 lights to 0.4.
  glDisable(GL_NORMALIZE);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
}

namespace {
// Runs as a signal handler, hence only write and _exit, which are async-signal-safe. The exit
// status is 2, or 3 if the message could not be written.
void TimedOut(int) {
  static char const message[] = "test step timed out\n";
  if (write(2, message, sizeof message - 1) < 0) _exit(3);
  _exit(2);
}
}  // namespace

// The handler is installed before the timer starts, and alarm(0) cancels the timer once f returns.
// Zero seconds sets no limit.
void WithinSeconds(unsigned int seconds, std::function<void()> const& f) {
  signal(SIGALRM, TimedOut);
  alarm(seconds);
  f();
  alarm(0);
}

// RecordingPrimitive

RecordingPrimitive::RecordingPrimitive(std::string name, CallLog* log)
    : name_(std::move(name)), log_(log) {}

// Writes to the log, which must therefore outlive the primitive and its pieces.
RecordingPrimitive::~RecordingPrimitive() {
  log_->calls.push_back(name_ + " delete");
  ++log_->destroyed;
}

void RecordingPrimitive::draw(double const* override_colour, int selective_override) {
  std::ostringstream s;
  s << name_ << " draw " << (override_colour ? "colour" : "null") << " " << selective_override;
  log_->calls.push_back(s.str());
  for (Cartesian const& p : vertices) glVertex3d(p.x, p.y, p.z);
}

void RecordingPrimitive::DrawPovray(QEL_POVRAY_ARGS) {
  // Returns before logging, so delegated calls leave no entry.
  if (default_writers) {
    Primitive::DrawPovray(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, v);
    return;
  }
  log_->calls.push_back(name_ + " pov");
  fp << name_ << " pov\n";
}

void RecordingPrimitive::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  if (default_writers) {
    Primitive::DrawPostScript(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff,
                              xscale, yscale, xscaleps, v);
    return;
  }
  log_->calls.push_back(name_ + " ps");
  fp << name_ << " ps\n";
}

// Only logged; unlike SetAlpha and set_transparent, nothing is passed on to Primitive.
void RecordingPrimitive::set_draw_colour(float const* c) {
  std::ostringstream s;
  s << name_ << " set_draw_colour";
  if (c)
    s << " " << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
  else
    s << " null";
  log_->calls.push_back(s.str());
}

void RecordingPrimitive::SetAlpha(double a) {
  std::ostringstream s;
  s << name_ << " SetAlpha " << a;
  log_->calls.push_back(s.str());
  Primitive::SetAlpha(a);
}

void RecordingPrimitive::set_transparent(int t) {
  log_->calls.push_back(name_ + " set_transparent " + std::to_string(t));
  Primitive::set_transparent(t);
}

std::vector<Primitive*> RecordingPrimitive::GetSimplePrimitives(Volume const&, matrix const&,
                                                                Cartesian const&, int,
                                                                int) const {
  log_->calls.push_back(name_ + " pieces");
  std::vector<Primitive*> out;
  // The caller owns the new pieces. They share this log, and their own `pieces` list is empty, so
  // they split no further.
  for (std::string const& piece : pieces) out.push_back(new RecordingPrimitive(piece, log_));
  return out;
}

// Writers

std::string StreamText(std::function<void(std::ofstream&)> const& write) {
  qeltest::TempDir dir;
  std::string path = dir.file("out.txt");
  {
    // The inner scope closes the stream, flushing the text before it is read back.
    std::ofstream out(path);
    write(out);
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string PostScriptText(Primitive& p, ExportArgs const& a) {
  return StreamText([&](std::ofstream& out) {
    p.DrawPostScript(out, a.view, 0.0, a.shift[0], a.shift[1], a.shift[2], a.object, a.origin,
                     a.page[0], a.page[1], a.page[2], a.page[3], a.page[4], a.clip);
  });
}

std::string PovrayText(Primitive& p, ExportArgs const& a) {
  return StreamText([&](std::ofstream& out) {
    p.DrawPovray(out, a.view, 0.0, a.shift[0], a.shift[1], a.shift[2], a.object, a.origin,
                 a.clip);
  });
}

std::string PovTexture(std::string const& colour) {
  return "  texture {\n    pigment { color " + colour +
         " }\n    finish {diffuse 1.0 specular 1.0}\n  }\n}\n";
}

// Each plane's normal points inwards: lo = -1 and hi = 2 give x + 1 >= 0 and 2 - x >= 0.
Volume Box(double lo, double hi) {
  Volume v;
  v.AddPlane(Plane(1.0, 0.0, 0.0, -lo));
  v.AddPlane(Plane(-1.0, 0.0, 0.0, hi));
  v.AddPlane(Plane(0.0, 1.0, 0.0, -lo));
  v.AddPlane(Plane(0.0, -1.0, 0.0, hi));
  v.AddPlane(Plane(0.0, 0.0, 1.0, -lo));
  v.AddPlane(Plane(0.0, 0.0, -1.0, hi));
  return v;
}

// Strict on each axis, so a difference equal to tol or a NaN fails; the fourth value is ignored.
bool Near(Cartesian const& p, Cartesian const& q, double tol) {
  return std::fabs(p.x - q.x) < tol && std::fabs(p.y - q.y) < tol && std::fabs(p.z - q.z) < tol;
}

void SetOrtho(int size, double left, double right, double bottom, double top, double near,
              double far) {
  glViewport(0, 0, size, size);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // near and far are distances along -z: near = -5 puts that plane at z = 5.
  glOrtho(left, right, bottom, top, near, far);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace glyphtest
