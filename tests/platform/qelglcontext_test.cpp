/*
 * Checks off-screen EGL contexts, the recording and restoring of whichever context is current on
 * the thread, the lookup of GL entry points, and the stereo and error-message helpers. MakeTarget
 * builds a target but leaves it not current, so a test calls MakeCurrent before any GL call.
 * Targets are given different sizes so that ViewportSize can tell which context is current. The
 * GLX fixture starts one X server for its suite and makes a window and context per test, which
 * lets EGL and GLX take turns on one thread. The current context is thread state that outlasts a
 * single call, so tests that depend on an empty start release it first.
 */
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gl/glcontext.h"
#include "platform/gl/glplatform.h"
#include "tests/harness/capture.h"

// After everything else: Xlib's macros (None, Bool, Status) would clash with names there.
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace {

// Uses EXPECT because the ASSERT macros need a function returning void. A failed step is reported,
// yet the target is still returned, and the caller's MakeCurrent check is what stops the test.
std::unique_ptr<qelgl::PbufferContext> MakeTarget(unsigned int w, unsigned int h) {
  auto t = std::make_unique<qelgl::PbufferContext>();
  EXPECT_TRUE(t->ChooseConfig(32));
  EXPECT_TRUE(t->BindOpenGL());
  EXPECT_TRUE(t->CreateSurface(w, h));
  EXPECT_TRUE(t->CreateContext());
  return t;
}

// GL sets a context's viewport to the size of the surface it is first made current with. Nothing
// here calls glViewport, so width and height identify the context.
std::pair<int, int> ViewportSize() {
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  return {vp[2], vp[3]};
}

TEST(PbufferContext, GivesFixedFunctionGLWithRequestedBuffers) {
  auto t = MakeTarget(16, 8);
  ASSERT_TRUE(t->MakeCurrent());
  std::string version = reinterpret_cast<char const*>(glGetString(GL_VERSION));
  // glBegin and the matrix-free drawing below exist only in a compatibility context; a core
  // profile would reject them.
  EXPECT_NE(version.find("Compatibility Profile"), std::string::npos) << version;
  EXPECT_EQ(ViewportSize(), std::make_pair(16, 8));
  GLint bits[5] = {0, 0, 0, 0, 0};
  glGetIntegerv(GL_RED_BITS, &bits[0]);
  glGetIntegerv(GL_GREEN_BITS, &bits[1]);
  glGetIntegerv(GL_BLUE_BITS, &bits[2]);
  glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
  glGetIntegerv(GL_DEPTH_BITS, &bits[4]);
  EXPECT_EQ(bits[0], 8);
  EXPECT_EQ(bits[1], 8);
  EXPECT_EQ(bits[2], 8);
  EXPECT_EQ(bits[3], 8);
  EXPECT_EQ(bits[4], 32);

  // Immediate mode draws and reads back: a cleared pixel and a fixed-function quad.
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(0.0f, 0.0f, 1.0f);
  // With the default identity matrices, x from 0 to 1 is the right half of the 16-pixel viewport,
  // columns 8 to 15. Column 2 therefore keeps the red clear colour and column 13 turns blue.
  glBegin(GL_QUADS);
  glVertex2f(0.0f, -1.0f);
  glVertex2f(1.0f, -1.0f);
  glVertex2f(1.0f, 1.0f);
  glVertex2f(0.0f, 1.0f);
  glEnd();
  unsigned char left[4] = {0, 0, 0, 0};
  unsigned char right[4] = {0, 0, 0, 0};
  glReadPixels(2, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
  glReadPixels(13, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
  EXPECT_EQ(left[0], 255);
  EXPECT_EQ(left[2], 0);
  EXPECT_EQ(right[0], 0);
  EXPECT_EQ(right[2], 255);
  // GL holds an error until it is asked for, so this one call covers the whole sequence above.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(PbufferContext, DepthBufferAsAskedOrTheDeepestThereIs) {
  struct Case {
    int asked;
    int depth_bits;
  };
  // The software renderer offers 16, 24 and 32 bits; more than that falls back to 32 where a
  // strict choice would find nothing.
  Case const cases[] = {{16, 16}, {24, 24}, {32, 32}, {48, 32}};
  for (Case const& c : cases) {
    SCOPED_TRACE("asked for " + std::to_string(c.asked));
    // Destroyed at the end of each round, so the next case starts with a new configuration and
    // context.
    qelgl::PbufferContext t;
    ASSERT_TRUE(t.ChooseConfig(c.asked));
    ASSERT_TRUE(t.CreateSurface(4, 4));
    ASSERT_TRUE(t.CreateContext());
    ASSERT_TRUE(t.MakeCurrent());
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_EQ(depth, c.depth_bits);
  }
}

TEST(PbufferContext, StepsNeedAConfigurationFirst) {
  qelgl::PbufferContext t;
  // Without a configuration each step must return false and leave the object with neither surface
  // nor context.
  EXPECT_FALSE(t.CreateSurface(4, 4));
  EXPECT_FALSE(t.CreateContext());
  EXPECT_FALSE(t.MakeCurrent());
  EXPECT_FALSE(t.has_surface());
  EXPECT_FALSE(t.has_context());
}

TEST(PbufferContext, DisplayListsOutliveTheContextThatMadeThem) {
  // Declared outside the block because the list's name has to survive the context that made it.
  GLuint list = 0;
  {
    auto first = MakeTarget(4, 4);
    ASSERT_TRUE(first->MakeCurrent());
    list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glColor3f(0.0f, 1.0f, 0.0f);
    glEnd();
    glEndList();
    ASSERT_TRUE(glIsList(list));
  }
  // The destroyed context was current: it must no longer be.
  EXPECT_EQ(qelgl::CurrentContext::Record().kind(), qelgl::CurrentContext::kNone);

  auto second = MakeTarget(4, 4);
  ASSERT_TRUE(second->MakeCurrent());
  // The first context is gone, so the list can only be found if lists are shared between contexts
  // and the shared store outlives any one of them.
  EXPECT_TRUE(glIsList(list));
  GLuint texture = 0;
  glGenTextures(1, &texture);
  // A generated name counts as a texture only once it has been bound; without this, glIsTexture
  // would return false in any context.
  glBindTexture(GL_TEXTURE_2D, texture);
  auto third = MakeTarget(4, 4);
  ASSERT_TRUE(third->MakeCurrent());
  EXPECT_TRUE(glIsTexture(texture));
  EXPECT_TRUE(glIsList(list));
}

TEST(CurrentContext, RecordsAndRestoresTheThreadsContext) {
  ASSERT_TRUE(qelgl::CurrentContext().MakeCurrent());  // nothing current to start from
  EXPECT_EQ(qelgl::CurrentContext::Record().kind(), qelgl::CurrentContext::kNone);

  auto wide = MakeTarget(20, 10);
  auto small = MakeTarget(6, 3);
  ASSERT_TRUE(wide->MakeCurrent());
  // The record refers to the context current at this moment, so wide must stay alive until it is
  // restored.
  qelgl::CurrentContext on_wide = qelgl::CurrentContext::Record();
  EXPECT_EQ(on_wide.kind(), qelgl::CurrentContext::kEGL);
  EXPECT_NE(on_wide.context(), nullptr);

  ASSERT_TRUE(small->MakeCurrent());
  EXPECT_EQ(ViewportSize(), std::make_pair(6, 3));
  ASSERT_TRUE(on_wide.MakeCurrent());
  EXPECT_EQ(ViewportSize(), std::make_pair(20, 10));

  // A record of "nothing current" releases the context when made current.
  qelgl::CurrentContext none;
  EXPECT_TRUE(none.MakeCurrent());
  EXPECT_EQ(qelgl::CurrentContext::Record().kind(), qelgl::CurrentContext::kNone);
}

// The looked-up range-elements entry point draws: a quad from four array vertices.
TEST(ProcAddress, EntryPointFromEGLDraws) {
  auto t = MakeTarget(8, 8);
  ASSERT_TRUE(t->MakeCurrent());
  EXPECT_EQ(qelgl::GetProcAddress(nullptr), nullptr);
  auto draw_range = reinterpret_cast<PFNGLDRAWRANGEELEMENTSEXTPROC>(
      qelgl::GetProcAddress("glDrawRangeElementsEXT"));
  ASSERT_NE(draw_range, nullptr);
  // With an EGL context current the lookup must give EGL's own pointer; the GLX test makes the
  // same check against GLX.
  EXPECT_EQ(reinterpret_cast<void*>(draw_range),
            reinterpret_cast<void*>(eglGetProcAddress("glDrawRangeElementsEXT")));

  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(0.0f, 1.0f, 0.0f);
  GLfloat const corners[] = {-1, -1, 1, -1, 1, 1, -1, 1};
  GLuint const indices[] = {0, 1, 2, 3};
  glEnableClientState(GL_VERTEX_ARRAY);
  // Two floats per vertex, tightly packed. GL reads corners from client memory at the draw call,
  // so the array must still exist then.
  glVertexPointer(2, GL_FLOAT, 0, corners);
  // The indices lie between 0 and 3 and there are 4 of them. The corners span -1 to 1, so the quad
  // covers the whole viewport, pixel (4, 4) included.
  draw_range(GL_QUADS, 0, 3, 4, GL_UNSIGNED_INT, indices);
  glDisableClientState(GL_VERTEX_ARRAY);
  glFinish();
  unsigned char pixel[4] = {0, 0, 0, 0};
  glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[1], 255);
  EXPECT_EQ(pixel[0], 0);
  qelgl::CurrentContext().MakeCurrent();
}

TEST(StereoProbe, NoDisplayMeansNoStereo) {
  ::unsetenv("DISPLAY");
  // DISPLAY stays unset for the rest of the process. The GLX fixture is not affected, since it
  // opens its display by an explicit name.
  auto captured = qeltest::Capture([] { EXPECT_EQ(qelgl::StereoVisualAvailable(), 0); });
  EXPECT_EQ(captured.out, "");
  EXPECT_EQ(captured.err, "");
}

TEST(PlatformMessages, ErrorMessageIsOneLineOnStandardError) {
  auto captured = qeltest::Capture(
      [] { qelgl::ShowErrorMessage("Failed to create OpenGL context.", "OpenGL application error"); });
  EXPECT_EQ(captured.out, "");
  EXPECT_EQ(captured.err, "OpenGL application error: Failed to create OpenGL context.\n");
}

TEST(PlatformMessages, LastSystemErrorAndItsText) {
  // Set directly before the query, as any library call in between could change errno.
  errno = ENOENT;
  EXPECT_EQ(qelgl::LastSystemError(), ENOENT);
  EXPECT_EQ(qelgl::SystemErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(qelgl::SystemErrorText(0), "Success");
}


// A private X server for the on-screen side: Xvfb picks a free display and reports it on a pipe.
// It dies with the test process whatever way that ends.
class GLXDisplayTest : public ::testing::Test {
 protected:
  // Runs once for the suite. If the pipe, the fork or the server fails, display_ stays null and
  // the tests are skipped, not failed.
  static void SetUpTestSuite() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    // Taken before the fork so that the child can tell whether its parent is still the same
    // process.
    pid_t parent = ::getpid();
    server_ = ::fork();
    if (server_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // If the parent ended before prctl took effect, the death signal would never come; a changed
      // parent id reveals that, and the child leaves.
      if (::getppid() != parent) ::_exit(1);
      int null = ::open("/dev/null", O_RDWR);
      // Keeps the server's messages out of the test output.
      for (int k = 0; k < 3; ++k) ::dup2(null, k);
      ::close(fds[0]);
      // The write end stays open across exec, because pipe sets no close-on-exec flag, and the
      // server gets its number as text.
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               "64x64x24", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    // Collects digits up to the newline. The parent has closed its own write end, so a child that
    // exits early, say with 127 when Xvfb cannot be run, gives end of file instead of a read that
    // blocks for good.
    while (server_ > 0) {
      ssize_t got = ::read(fds[0], &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = XOpenDisplay((":" + number).c_str());
  }
  static void TearDownTestSuite() {
    // The connection is closed while the server still runs; Xlib treats a lost connection as
    // fatal.
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
    // The check matters: kill with 0 or -1 would signal the process group or every process within
    // reach. waitpid then reaps the child.
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    server_ = 0;
  }

  // A 40 x 30 window with a GLX context, current.
  void SetUp() override {
    if (display_ == nullptr) GTEST_SKIP() << "no Xvfb to give an on-screen context";
    // GLX_RGBA and GLX_DOUBLEBUFFER are flags without a value, the sizes are pairs, and None ends
    // the list.
    int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_DOUBLEBUFFER, None};
    XVisualInfo* visual = glXChooseVisual(display_, DefaultScreen(display_), attributes);
    ASSERT_NE(visual, nullptr);
    ::Window root = RootWindow(display_, visual->screen);
    XSetWindowAttributes window_attributes{};
    // A window whose visual differs from its parent's needs a colormap of that same visual, or the
    // server refuses to create it.
    colormap_ = XCreateColormap(display_, root, visual->visual, AllocNone);
    window_attributes.colormap = colormap_;
    window_ = XCreateWindow(display_, root, 0, 0, 40, 30, 0, visual->depth, InputOutput,
                            visual->visual, CWColormap, &window_attributes);
    screen_ = glXCreateContext(display_, visual, nullptr, True);
    XFree(visual);
    ASSERT_NE(screen_, nullptr);
    ASSERT_TRUE(glXMakeCurrent(display_, window_, screen_));
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when there is no display to clean up. The checks
    // below likewise cover a SetUp that stopped halfway.
    if (display_ == nullptr) return;
    // A context that is still current would only be marked for deletion, so it is released before
    // being destroyed.
    glXMakeCurrent(display_, None, nullptr);
    if (screen_ != nullptr) glXDestroyContext(display_, screen_);
    if (window_ != 0) XDestroyWindow(display_, window_);
    if (colormap_ != 0) XFreeColormap(display_, colormap_);
  }

  // Static because server and connection serve the whole suite, while window, colormap and context
  // belong to one test.
  static pid_t server_;
  static ::Display* display_;
  ::Window window_ = 0;
  Colormap colormap_ = 0;
  GLXContext screen_ = nullptr;
};
pid_t GLXDisplayTest::server_ = 0;
::Display* GLXDisplayTest::display_ = nullptr;

TEST_F(GLXDisplayTest, RecordedGLXContextIsCurrentAgainAfterOffScreenDrawing) {
  EXPECT_EQ(ViewportSize(), std::make_pair(40, 30));
  qelgl::CurrentContext on_screen = qelgl::CurrentContext::Record();
  EXPECT_EQ(on_screen.kind(), qelgl::CurrentContext::kGLX);
  EXPECT_EQ(on_screen.context(), static_cast<void*>(screen_));

  // Off screen and back, twice: each switch must let go of the other API's context.
  auto target = MakeTarget(16, 8);
  // The second round shows that the record can be used again and that returning to GLX left the
  // EGL target usable.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(target->MakeCurrent());
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_EQ(qelgl::CurrentContext::Record().kind(), qelgl::CurrentContext::kEGL);
    EXPECT_EQ(ViewportSize(), std::make_pair(16, 8));

    ASSERT_TRUE(on_screen.MakeCurrent());
    EXPECT_EQ(glXGetCurrentContext(), screen_);
    EXPECT_EQ(qelgl::CurrentContext::Record().kind(), qelgl::CurrentContext::kGLX);
    EXPECT_EQ(ViewportSize(), std::make_pair(40, 30));
  }

  // While the GLX context is current, entry points come from GLX.
  EXPECT_EQ(reinterpret_cast<void*>(qelgl::GetProcAddress("glDrawRangeElementsEXT")),
            reinterpret_cast<void*>(glXGetProcAddressARB(
                reinterpret_cast<GLubyte const*>("glDrawRangeElementsEXT"))));

  // A record of nothing current lets go of the GLX context too.
  EXPECT_TRUE(qelgl::CurrentContext().MakeCurrent());
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
  EXPECT_EQ(qelgl::CurrentContext::Record().kind(), qelgl::CurrentContext::kNone);
}

}  // namespace
