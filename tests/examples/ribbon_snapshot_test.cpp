#include <gtest/gtest.h>

#include <array>

#include <cstdio>
#include <cstdlib>
#include <sstream>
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

// The picture's pixels, row 0 at the top.
struct Picture {
  explicit Picture(std::string const& png) : image(png.c_str()) { image.convert_rgb(); }
  std::array<int, 3> at(int x, int y) const {
    unsigned char const* q = image.get_pixels() + 3 * (y * image.get_width() + x);
    return {q[0], q[1], q[2]};
  }
  // The pixels of the box [x0, x1) x [y0, y1) that `test` accepts.
  template <typename Test>
  int Count(int x0, int y0, int x1, int y1, Test test) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        std::array<int, 3> const c = at(x, y);
        n += test(c[0], c[1], c[2]);
      }
    return n;
  }
  image_info image;
};

bool Red(int r, int g, int b) { return r > 80 && r > 2 * g && r > 2 * b; }
bool Green(int r, int g, int b) { return g > 80 && g > 2 * r && g > 2 * b; }
bool Blue(int r, int g, int b) { return b > 80 && b > 2 * r && b > 2 * g; }
bool Grey(int r, int g, int b) { return r > 40 && std::abs(r - g) < 8 && std::abs(g - b) < 8; }
bool White(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }

TEST(RibbonSnapshot, DrawsItsDisplayObjectsWithTheTransparencyPass) {
  qeltest::TempDir dir;
  std::string png = dir.file("scene.png");
  Outcome run = RunSnapshot(png, dir.file("err.txt"));
  ASSERT_EQ(run.status, 0) << qeltest::ReadFile(dir.file("err.txt"));
  // The transparency pass reports its timings, then the program where it wrote.
  std::istringstream out(run.out);
  std::string line;
  for (char const* label : {"Time for GetPrimitives", "Time for setup sort", "Time for sort",
                            "Time for draw", "Time for transparency"}) {
    ASSERT_TRUE(std::getline(out, line));
    EXPECT_EQ(line.rfind(label, 0), 0u) << line;
  }
  ASSERT_TRUE(std::getline(out, line));
  EXPECT_EQ(line, "Wrote " + png);
  EXPECT_FALSE(std::getline(out, line)) << line;

  Picture picture(png);
  ASSERT_EQ(picture.image.get_width(), 1024);
  ASSERT_EQ(picture.image.get_height(), 640);
  std::array<int, 3> const background = picture.at(0, 0);
  auto drawn = [&](int r, int g, int b) {
    return std::abs(r - background[0]) + std::abs(g - background[1]) +
               std::abs(b - background[2]) >= 12;
  };
  // A ribbon in each quarter above the ball-and-stick chain, coloured red to blue along its
  // length, with the grey inner faces of the two two-tone styles.
  for (int quarter = 0; quarter < 4; ++quarter)
    EXPECT_GT(picture.Count(256 * quarter, 80, 256 * quarter + 256, 480, drawn), 256 * 400 / 10)
        << "quarter " << quarter;
  EXPECT_GT(picture.Count(0, 80, 1024, 280, Red), 1000);
  EXPECT_GT(picture.Count(0, 80, 1024, 480, Green), 1000);
  EXPECT_GT(picture.Count(0, 360, 1024, 480, Blue), 1000);
  EXPECT_GT(picture.Count(0, 80, 1024, 480, Grey), 1000);
  // The chain below: red and blue atoms, white sticks and grey atoms.
  EXPECT_GT(picture.Count(0, 490, 1024, 600, Red), 1000);
  EXPECT_GT(picture.Count(0, 490, 1024, 600, Blue), 500);
  EXPECT_GT(picture.Count(0, 490, 1024, 600, Grey), 1000);
  // The amber strip is see-through: over the background, left of the first ribbon, it shows
  // amber mixed with the dark background; the ribbons behind it still show their colours.
  std::array<int, 3> const strip = picture.at(70, 320);
  EXPECT_GT(strip[0], 80) << strip[0] << " " << strip[1] << " " << strip[2];
  EXPECT_LT(strip[0], 200);
  EXPECT_GT(strip[0], strip[2] + 50);
  EXPECT_GT(strip[1], strip[2] + 30);
  EXPECT_GT(picture.Count(0, 290, 1024, 350, [&](int r, int g, int b) {
    return g > r + 20 && g > b + 20;
  }), 300);
  // The label in the top left corner, white on the dark background.
  EXPECT_GT(picture.Count(0, 0, 256, 80, White), 300);
  EXPECT_EQ(picture.Count(256, 0, 1024, 80, drawn), 0);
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
