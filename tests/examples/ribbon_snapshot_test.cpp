#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "imaging/pixfile/image_info.h"
#include "tests/harness/capture.h"

namespace {

struct Outcome {
  int status;
  std::string out;
};

// Runs the program headless with its output file and standard error sent to err_file.
Outcome RunSnapshot(std::string const& output, std::string const& err_file) {
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" RIBBON_SNAPSHOT "' '" + output +
                        "' 2>'" + err_file + "'";
  Outcome run{-1, ""};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) run.out += chunk;
  run.status = ::pclose(pipe);
  return run;
}

TEST(RibbonSnapshot, WritesAPictureOfFourColouredRibbons) {
  qeltest::TempDir dir;
  std::string png = dir.file("scene.png");
  Outcome run = RunSnapshot(png, dir.file("err.txt"));
  ASSERT_EQ(run.status, 0) << qeltest::ReadFile(dir.file("err.txt"));
  EXPECT_EQ(run.out, "Wrote " + png + "\n");

  image_info image(png.c_str());
  ASSERT_EQ(image.get_width(), 1024);
  ASSERT_EQ(image.get_height(), 640);
  image.convert_rgb();
  unsigned char const* p = image.get_pixels();
  unsigned char const background[3] = {p[0], p[1], p[2]};
  // One ribbon in each quarter of the picture, coloured red to blue along its length, and the
  // inner faces of the two-tone styles grey.
  int covered[4] = {0, 0, 0, 0};
  int red = 0, green = 0, blue = 0, grey = 0;
  for (int y = 0; y < 640; ++y) {
    for (int x = 0; x < 1024; ++x) {
      unsigned char const* q = p + 3 * (y * 1024 + x);
      int r = q[0], g = q[1], b = q[2];
      int off = std::abs(r - background[0]) + std::abs(g - background[1]) + std::abs(b - background[2]);
      if (off < 12) continue;
      ++covered[x / 256];
      red += r > 80 && r > 2 * g && r > 2 * b;
      green += g > 80 && g > 2 * r && g > 2 * b;
      blue += b > 80 && b > 2 * r && b > 2 * g;
      grey += r > 40 && std::abs(r - g) < 8 && std::abs(g - b) < 8;
    }
  }
  for (int quarter = 0; quarter < 4; ++quarter) {
    EXPECT_GT(covered[quarter], 256 * 640 / 20) << "quarter " << quarter;
  }
  EXPECT_GT(red, 1000);
  EXPECT_GT(green, 1000);
  EXPECT_GT(blue, 1000);
  EXPECT_GT(grey, 1000);
}

TEST(RibbonSnapshot, UnwritableFileFailsWithAMessage) {
  qeltest::TempDir dir;
  Outcome run = RunSnapshot("/nonexistent-directory/scene.png", dir.file("err.txt"));
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.out.find("Wrote"), std::string::npos) << run.out;
  EXPECT_NE(qeltest::ReadFile(dir.file("err.txt"))
                .find("ribbon_snapshot: could not write /nonexistent-directory/scene.png\n"),
            std::string::npos);
}

}  // namespace
