/*
 * Checks the OpenGL buffers and their read-back, along with some small conversion, probing and
 * error-printing helpers. The fixture tests draw known colours into the current buffer, then read
 * them back as pixels, as YUV planes or through a PNG file. Read-back depends on shared state: the
 * context that is current and its viewport, which decides how much is read. Pixel data in memory
 * starts with the bottom row, while the PNG starts with the top one. The tests without the fixture
 * cover how buffers become current, end or fail to be created.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/glstage/offscreen.h"
#include "imaging/pixfile/image_info.h"
#include "tests/harness/capture.h"
#include "tests/imaging/glstage_support.h"

namespace {

class BufferTest : public glstagetest::GLTest {};

// glClear obeys the scissor box, so a clear fills an exact rectangle whatever the matrices are.
// The caller must have enabled GL_SCISSOR_TEST, or the whole buffer is filled.
void ClearRect(int x, int y, int w, int h, float r, float g, float b, float a) {
  glScissor(x, y, w, h);
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Window rows of distinct colours: bottom row red, the row above green, and a blue pixel at the
// window's origin, on a background with alpha 128.
void PaintPattern(int w, int h) {
  glEnable(GL_SCISSOR_TEST);
  // The order matters, since each clear overwrites the ones before: the red and green rows go over
  // the background, and the blue pixel over the red row.
  ClearRect(0, 0, w, h, 1.0f, 1.0f, 1.0f, 128.0f / 255.0f);
  ClearRect(0, 0, w, 1, 1.0f, 0.0f, 0.0f, 1.0f);
  ClearRect(0, 1, w, 1, 0.0f, 1.0f, 0.0f, 1.0f);
  ClearRect(0, 0, 1, 1, 0.0f, 0.0f, 1.0f, 1.0f);
  glDisable(GL_SCISSOR_TEST);
}

std::vector<int> Pixel(image_info const& image, int column, int row) {
  int bpp = image.get_colourspace();
  // Rows count in storage order. In a 3 x 2 RGB image, column 2 of row 1 starts at (1 * 3 + 2) * 3
  // = 15, the last pixel of 18 bytes.
  unsigned char const* p = image.get_pixels() + (row * image.get_width() + column) * bpp;
  return std::vector<int>(p, p + bpp);
}

// Width and height from a PNG file's header chunk.
std::pair<std::uint32_t, std::uint32_t> PngSize(std::string const& bytes) {
  // An eight-byte signature and the chunk's length and type come first, so the width is at byte
  // 16, the height at 20, and 24 bytes are needed.
  EXPECT_GE(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    // Big-endian: 00 00 03 20 gives 3 * 256 + 32 = 800. The cast keeps a byte of 0x80 or more from
    // being extended with its sign.
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
    return v;
  };
  return {be32(16), be32(20)};
}

TEST_F(BufferTest, ReadBackStartsAtTheWindowOriginBottomRowFirst) {
  PaintPattern(kWidth, kHeight);
  struct Case {
    int rgb;
    int type;
    int bytes_per_pixel;
  };
  Case const cases[] = {{1, IMAGEINFO_RGB, 3}, {0, IMAGEINFO_RGBA, 4}};
  for (Case const& c : cases) {
    // A 3 x 2 viewport placed away from the origin still reads from window position (0, 0).
    glViewport(10, 7, 3, 2);
    // An RGB row of this width is 9 bytes. With OpenGL's default pack alignment of 4 it would take
    // 12, so the rows lie where Pixel looks for them only with an alignment of 1.
    image_info image = get_pixdata(c.rgb);
    ASSERT_EQ(image.get_width(), 3);
    ASSERT_EQ(image.get_height(), 2);
    EXPECT_EQ(image.get_colourspace_type(), c.type);
    EXPECT_EQ(image.get_colourspace(), c.bytes_per_pixel);  // 18 or 24 bytes in all
    std::vector<int> blue = {0, 0, 255};
    std::vector<int> red = {255, 0, 0};
    std::vector<int> green = {0, 255, 0};
    if (!c.rgb) {
      for (auto* v : {&blue, &red, &green}) v->push_back(255);
    }
    EXPECT_EQ(Pixel(image, 0, 0), blue);
    EXPECT_EQ(Pixel(image, 1, 0), red);
    EXPECT_EQ(Pixel(image, 2, 0), red);
    EXPECT_EQ(Pixel(image, 0, 1), green);
    EXPECT_EQ(Pixel(image, 2, 1), green);
  }
  glViewport(0, 0, 4, 3);
  image_info with_alpha = get_pixdata(0);
  EXPECT_EQ(Pixel(with_alpha, 3, 2), (std::vector<int>{255, 255, 255, 128}));

  GLint map_colour = 1;
  GLint pack = 0;
  GLint unpack = 0;
  glGetIntegerv(GL_MAP_COLOR, &map_colour);
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
  EXPECT_EQ(map_colour, GL_FALSE);
  EXPECT_EQ(pack, 1);
  EXPECT_EQ(unpack, 1);
}

TEST_F(BufferTest, BufferReadBackIsTheCurrentContextsViewport) {
  PaintPattern(kWidth, kHeight);
  image_info whole = buffer_->get_pixdata(1);
  EXPECT_EQ(whole.get_width(), static_cast<int>(kWidth));
  EXPECT_EQ(whole.get_height(), static_cast<int>(kHeight));
  EXPECT_EQ(Pixel(whole, 0, 0), (std::vector<int>{0, 0, 255}));
}

TEST_F(BufferTest, YuvPlanesHaveEvenSides) {
  glViewport(0, 0, 5, 3);
  glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  yuv_data planes = get_yuvdata(1);
  // Odd sides are rounded up, 5 x 3 to 6 x 4, because a chroma sample covers two by two pixels: 6
  // * 4 = 24 luma bytes and 3 * 2 = 6 per chroma plane.
  EXPECT_EQ(planes.width, 6);
  EXPECT_EQ(planes.height, 4);
  EXPECT_EQ(planes.reserved, 0);
  ASSERT_NE(planes.y, nullptr);
  ASSERT_NE(planes.u, nullptr);
  ASSERT_NE(planes.v, nullptr);
  // A uniform grey gives uniform planes: 24 luma bytes, 6 bytes of each chroma plane.
  for (int k = 1; k < 24; ++k) EXPECT_EQ(planes.y[k], planes.y[0]);
  for (int k = 1; k < 6; ++k) {
    EXPECT_EQ(planes.u[k], planes.u[0]);
    EXPECT_EQ(planes.v[k], planes.v[0]);
  }
  delete[] planes.y;
  delete[] planes.u;
  delete[] planes.v;
}

TEST_F(BufferTest, ScreenshotsWriteThePngSizeAskedForTopRowFirst) {
  PaintPattern(kWidth, kHeight);
  qeltest::TempDir dir;
  struct Case {
    int width;
    int height;
    std::uint32_t expected_width;
    std::uint32_t expected_height;
  };
  // If either side is zero or negative, both are replaced by the window's size: 0 x 600 does not
  // keep its 600.
  Case const cases[] = {{800, 600, 800, 600},
                        {0, 600, kWidth, kHeight},
                        {800, -1, kWidth, kHeight},
                        {0, 0, kWidth, kHeight},
                        {32, 24, 32, 24}};
  int k = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::string free_name = dir.file("free" + std::to_string(k) + ".png");
    // k goes up here, after both names have used it, so free3 below is the 0 x 0 case, written at
    // the window's own size.
    std::string member_name = dir.file("member" + std::to_string(k++) + ".png");
    EXPECT_EQ(write_pixdata(free_name.c_str(), c.width, c.height, 1), 1);
    EXPECT_EQ(buffer_->Write(member_name.c_str(), c.width, c.height, 0), 1);
    for (std::string const& name : {free_name, member_name}) {
      EXPECT_EQ(PngSize(qeltest::ReadFile(name)),
                std::make_pair(c.expected_width, c.expected_height));
    }
  }
  // The file holds the window's top row first: its bottom-left pixel is the blue one.
  image_info back(dir.file("free3.png").c_str());
  ASSERT_EQ(back.get_height(), static_cast<int>(kHeight));
  back.convert_rgb();
  EXPECT_EQ(Pixel(back, 0, kHeight - 1), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(Pixel(back, 5, kHeight - 1), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(Pixel(back, 5, kHeight - 2), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(Pixel(back, 5, 0), (std::vector<int>{255, 255, 255}));
}

TEST_F(BufferTest, FailedScreenshotIsReported) {
  std::string missing = "/nonexistent-directory/shot.png";
  int free_result = -1;
  int member_result = -1;
  qeltest::Capture([&] {
    free_result = write_pixdata(missing.c_str(), 0, 0, 1);
    member_result = buffer_->Write(missing.c_str(), 10, 10, 1);
  });
  EXPECT_EQ(free_result, 0);
  EXPECT_EQ(member_result, 0);
}

TEST_F(BufferTest, SwitchingBetweenBuffersAndBack) {
  OnScreenBuffer screen;  // records this fixture's buffer, current now
  OffScreenBuffer other(7, 5);
  // Making a buffer current brings its own viewport: 7 x 5 here, and the fixture's size again once
  // screen returns to the buffer it recorded.
  ASSERT_EQ(other.MakeCurrent(), 1);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 7);
  EXPECT_EQ(viewport[3], 5);
  ASSERT_EQ(screen.MakeCurrent(), 1);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], static_cast<int>(kWidth));
  EXPECT_EQ(viewport[3], static_cast<int>(kHeight));
  EXPECT_EQ(get_pixdata(1).get_width(), static_cast<int>(kWidth));
}

TEST(Buffers, ConstructionDoesNotMakeTheBufferCurrent) {
  ASSERT_TRUE(qelgl::CurrentContext().MakeCurrent());  // start with nothing current
  OffScreenBuffer first(9, 9);
  EXPECT_EQ(qelgl::CurrentContext::Record().kind(), qelgl::CurrentContext::kNone);
  ASSERT_EQ(first.MakeCurrent(), 1);
  OffScreenBuffer second(3, 3);
  GLint viewport[4];
  // The second buffer was created while the first was current; a viewport still 9 wide shows that
  // the first kept its place.
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 9);
  EXPECT_EQ(second.get_width(), 3u);
}

TEST(Buffers, DestroyingTheCurrentBufferLeavesNoContextCurrent) {
  for (int k = 0; k < 20; ++k) {  // snapshot after snapshot
    // Destroyed at the end of each round while still current, so every round has to be able to
    // start with no context.
    OffScreenBuffer shot(32, 32);
    ASSERT_EQ(shot.MakeCurrent(), 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  EXPECT_EQ(qelgl::CurrentContext::Record().kind(), qelgl::CurrentContext::kNone);
}

TEST(BuffersDeathTest, NoOpenGLEndsTheProcessWithTheMessages) {
  // This style runs the test binary anew for the child. A plain fork would inherit whatever EGL
  // state earlier tests had loaded, and the variable set below could come too late.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child starts afresh with this environment: EGL finds no driver.
  ::setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json", 1);
  EXPECT_EXIT(OffScreenBuffer(16, 16), ::testing::ExitedWithCode(1),
              "OpenGL application error: Failed to find acceptable pixel format.\n"
              "OpenGL application error: Failed to create OpenGL context.\n");
  ::unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
}

TEST(StereoAndAlpha, ProbesWithoutADisplay) {
  ::unsetenv("DISPLAY");
  EXPECT_EQ(CheckIfStereoAvailable(), 0);
  SetStereoAvailable(1);
  // The setter changes the global but not the probe, which still answers 0. The flag is cleared
  // again so that later tests do not see it.
  EXPECT_EQ(stereo_available, 1);
  EXPECT_EQ(CheckIfStereoAvailable(), 0);
  SetStereoAvailable(0);
  EXPECT_EQ(CheckIfAlphaAvailable(), 1);
}

TEST(Converters, FloatAndDoubleArrays) {
  float const floats[3] = {0.1f, -2.5f, 3.0e38f};
  // Widening is exact, so 0.1f shows its float value and not 0.1, and narrowing back restores
  // every input.
  double* doubles = GLf2f(floats, 3);
  EXPECT_EQ(doubles[0], 0.100000001490116119384765625);  // the float's exact value
  EXPECT_EQ(doubles[1], -2.5);
  EXPECT_EQ(doubles[2], static_cast<double>(3.0e38f));
  float* back = f2GLf(doubles, 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(back[k], floats[k]);
  delete[] back;
  delete[] doubles;

  double exact[2] = {0.1, 1.0 / 3.0};
  float* rounded = f2GLf(exact, 2);
  EXPECT_EQ(rounded[0], 0.1f);
  EXPECT_EQ(rounded[1], 1.0f / 3.0f);
  delete[] rounded;

  // A count of zero or below must give a result that delete[] accepts.
  delete[] GLf2f(floats, 0);
  delete[] GLf2f(floats, -4);
  delete[] f2GLf(exact, -1);
}

TEST(SystemError, PrintsCodeAndTextOnStandardOutput) {
  int printed = 0;
  auto captured = qeltest::Capture([&] {
    // Set directly before the call, as library calls in between could change errno. The return
    // value is the number of characters printed, newline included: 35 here.
    errno = ENOENT;
    printed = Win32Error();
  });
  EXPECT_EQ(captured.out, "Error: 2 No such file or directory\n");
  EXPECT_EQ(captured.err, "");
  EXPECT_EQ(printed, static_cast<int>(captured.out.size()));
}

TEST(SystemError, CodeIsPrintedTheSameUnderAnyLocale) {
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  int printed = 0;
  auto captured = qeltest::Capture([&] {
    errno = 10000;  // an unknown code: the text carries the number too
    printed = Win32Error();
  });
  comma.Restore();
  EXPECT_EQ(captured.out.rfind("Error: 10000 ", 0), 0u) << captured.out;
  EXPECT_EQ(captured.out.back(), '\n');
  // German grouping would write the code as 10.000, so a number formatted by the locale is caught
  // here.
  EXPECT_EQ(captured.out.find("10.000"), std::string::npos);
  EXPECT_EQ(printed, static_cast<int>(captured.out.size()));
}

}  // namespace
