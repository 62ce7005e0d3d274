#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "imaging/pixfile/image_info.h"
#include "tests/harness/capture.h"

namespace {

// Runs the program headless with its output file and standard error sent to err_file.
qeltest::CommandRun RunSnapshot(std::string const& output, std::string const& err_file) {
  return qeltest::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY '" RIBBON_SNAPSHOT "' '" + output +
                             "' 2>'" + err_file + "'");
}

// What a picture of the scene shows: how much of each quarter differs from the background, and
// how many pixels are clearly red, green, blue and grey.
struct Look {
  double covered[4] = {0, 0, 0, 0};  // fractions of each quarter
  int red = 0, green = 0, blue = 0, grey = 0;
};

Look LookAt(image_info image) {
  Look look;
  int const w = image.get_width(), h = image.get_height();
  image.convert_rgb();
  unsigned char const* p = image.get_pixels();
  unsigned char const background[3] = {p[0], p[1], p[2]};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char const* q = p + 3 * (y * w + x);
      int r = q[0], g = q[1], b = q[2];
      int off = std::abs(r - background[0]) + std::abs(g - background[1]) + std::abs(b - background[2]);
      if (off < 12) continue;
      look.covered[4 * x / w] += 4.0 / (w * h);
      look.red += r > 80 && r > 2 * g && r > 2 * b;
      look.green += g > 80 && g > 2 * r && g > 2 * b;
      look.blue += b > 80 && b > 2 * r && b > 2 * g;
      look.grey += r > 40 && std::abs(r - g) < 8 && std::abs(g - b) < 8;
    }
  }
  return look;
}

// One ribbon in each quarter of the picture, coloured red to blue along its length, and the
// inner faces of the two-tone styles grey.
void ExpectFourRibbons(Look const& look, int pixels) {
  for (int quarter = 0; quarter < 4; ++quarter)
    EXPECT_GT(look.covered[quarter], 0.05) << "quarter " << quarter;
  EXPECT_GT(look.red, pixels / 600);
  EXPECT_GT(look.green, pixels / 600);
  EXPECT_GT(look.blue, pixels / 600);
  EXPECT_GT(look.grey, pixels / 600);
}

TEST(RibbonSnapshot, WritesAPictureOfFourColouredRibbonsAndTheirScene) {
  qeltest::TempDir dir;
  std::string png = dir.file("scene.png");
  qeltest::CommandRun run = RunSnapshot(png, dir.file("err.txt"));
  ASSERT_EQ(run.status, 0) << qeltest::ReadFile(dir.file("err.txt"));
  EXPECT_EQ(run.out, "Wrote " + png + "\nWrote " + dir.file("scene.pov") + "\n");

  image_info image(png.c_str());
  ASSERT_EQ(image.get_width(), 1024);
  ASSERT_EQ(image.get_height(), 640);
  Look const drawn = LookAt(image);
  ExpectFourRibbons(drawn, 1024 * 640);

  // POV-Ray renders the scene file into the same picture: the same ribbons in the same places.
  qeltest::CommandRun povray = qeltest::RunCommand(
      "cd '" + dir.path() + "' && '" QEL_POVRAY "' +Iscene.pov +Orendered.png +FN +W384 +H240 -D -V 2>&1");
  ASSERT_EQ(povray.status, 0) << povray.out;
  image_info rendered(dir.file("rendered.png").c_str());
  ASSERT_EQ(rendered.get_width(), 384) << povray.out;
  ASSERT_EQ(rendered.get_height(), 240);
  Look const traced = LookAt(rendered);
  ExpectFourRibbons(traced, 384 * 240);
  for (int quarter = 0; quarter < 4; ++quarter)
    EXPECT_NEAR(traced.covered[quarter], drawn.covered[quarter], 0.2 * drawn.covered[quarter])
        << "quarter " << quarter;
}

TEST(RibbonSnapshot, UnwritableFileFailsWithAMessage) {
  qeltest::TempDir dir;
  qeltest::CommandRun run = RunSnapshot("/nonexistent-directory/scene.png", dir.file("err.txt"));
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.out.find("Wrote"), std::string::npos) << run.out;
  EXPECT_NE(qeltest::ReadFile(dir.file("err.txt"))
                .find("ribbon_snapshot: could not write /nonexistent-directory/scene.png\n"),
            std::string::npos);
}

}  // namespace
