/*
 * Draws a small scene to a PostScript page, sorts the page by depth in place and checks the
 * colours Ghostscript paints from it. One file passes through the whole test: WritePage fills it,
 * zsortps rewrites it, and Render turns its successive states into pictures that At samples. At
 * repeats the centre and scale that WritePage hands to the shapes, so the two must change
 * together. The expected colours follow from which squares overlap at a point, so moving a square
 * means working them out again.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "export/inkpage/psheader.h"
#include "export/inkpage/zsortps.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "geometry/volume.h"
#include "imaging/pixfile/image_info.h"
#include "primitives/lines.h"
#include "primitives/polygons.h"
#include "primitives/text.h"
#include "tests/harness/capture.h"

namespace {

Cartesian P(double x, double y, double z) { return Cartesian(x, y, z, 1.0); }

// A square from (lo, lo) to (hi, hi) at depth z.
std::vector<Cartesian> Square(double lo, double hi, double z) {
  return {P(lo, lo, z), P(hi, lo, z), P(hi, hi, z), P(lo, hi, z)};
}

double const kRed[3] = {1, 0, 0};
double const kGreen[3] = {0, 1, 0};
double const kBlue[3] = {0, 0, 1};
double const kBlack[3] = {0, 0, 0};

// Header, the shapes' lines nearest first (the reverse of painter's order), a label, trailer.
void WritePage(std::string const& path) {
  // PostScript paints later marks over earlier ones, so the red square hides the others until the
  // page is sorted. Larger depths are nearer.
  std::vector<Primitive*> shapes = {
      new QuadElement(Square(-1.5, 1.5, 2), kBlue, Cartesian(), 1.0, 0),
      new QuadElement(Square(-3, 5, 0), kGreen, Cartesian(), 1.0, 0),
      new Line({P(-6, 6, 0), P(6, 6, 0)}, kBlack, Cartesian(), 2.0, 1.0),
      new QuadElement(Square(-6, 0, -2), kRed, Cartesian(), 1.0, 0),
      new Text(P(-6, -6.5, 3), "chain (A) \\ 100%", Cartesian(), 1.0, "helvetica", 14, "bold",
               "r"),
  };
  std::ofstream out(path);
  // The newline in the title must not reach the file, where it would end the comment line; the
  // test expects a blank in its place, hence two blanks before "%!".
  PSHeader(out, "A page (sorted) \n%!", "A4");
  Quat const view(0.0, 0.0, 0.0, -1, 0.0);
  matrix const object(4, kdelta);
  for (Primitive* p : shapes) {
    // 297 and 421 are the offsets At adds, and 421 / 10 is its 42.1 points a unit.
    p->DrawPostScript(out, view, 0, 0, 0, 0, object, Cartesian(), 297, 421, 10, 10, 421,
                      Volume());
    delete p;
  }
  PSTail(out);
}

struct Page {
  qeltest::CommandRun run;
  image_info picture;
};

// The page rendered at 36 dpi (half a pixel a point).
Page Render(std::string const& path, std::string const& ppm) {
  Page page;
  // With "2>&1" the messages land in run.out, where the test looks for "Error". -dBATCH and
  // -dNOPAUSE keep Ghostscript from waiting for input.
  page.run = qeltest::RunCommand(std::string("'") + QEL_GHOSTSCRIPT +
                                 "' -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r36 "
                                 "-sOutputFile='" + ppm + "' '" + path + "' 2>&1");
  // The picture is loaded even after a failed run, so callers check its width before sampling. At
  // relies on the three bytes a pixel that convert_rgb leaves.
  page.picture = image_info(ppm.c_str());
  page.picture.convert_rgb();
  return page;
}

// The colour at the scene point (x, y): page point 297 + 42.1 x, 421 + 42.1 y.
std::array<int, 3> At(image_info const& picture, double x, double y) {
  int const column = static_cast<int>(std::lround((297 + 42.1 * x) / 2));
  // Rows count from the top while page y grows upwards, hence the subtraction from the A4 height
  // of 842 points. For y = -0.5 the page y is 399.95 and the row is 221.
  int const row = static_cast<int>(std::lround((842 - (421 + 42.1 * y)) / 2));
  unsigned char const* p =
      picture.get_pixels() + (static_cast<std::size_t>(row) * picture.get_width() + column) * 3;
  return {p[0], p[1], p[2]};
}

void ExpectColour(std::array<int, 3> got, std::array<int, 3> want, char const* where) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 3) << where << " channel " << c;
}

TEST(InkPageTest, ARealPageSortsAndRendersWithAndWithoutDepthCue) {
  qeltest::TempDir dir;
  std::string const path = dir.file("scene.ps");
  WritePage(path);
  std::string const written = qeltest::ReadFile(path);
  ASSERT_NE(written.find("%%Title: A page (sorted)  %!\n"), std::string::npos);

  // As written, the far red square covers the others.
  Page raw = Render(path, dir.file("raw.ppm"));
  ASSERT_EQ(raw.run.status, 0) << raw.run.out;
  ASSERT_GT(raw.picture.get_width(), 0) << raw.run.out;
  ExpectColour(At(raw.picture, -0.5, -0.5), {255, 0, 0}, "raw centre");

  ASSERT_TRUE(zsortps(path, 0));
  std::string const sorted = qeltest::ReadFile(path);
  // Without depth cueing the lines are only reordered, so not a byte is gained or lost.
  EXPECT_EQ(sorted.size(), written.size());
  std::string const end = "%TEXT \n$F2psEnd\nrs\nshowpage\n";
  EXPECT_EQ(sorted.substr(sorted.size() - end.size()), end);
  Page flat = Render(path, dir.file("flat.ppm"));
  EXPECT_EQ(flat.run.status, 0) << flat.run.out << sorted;
  EXPECT_EQ(flat.run.out.find("Error"), std::string::npos) << flat.run.out;
  // A4 is 595 by 842 points, at half a pixel each: 297.5 rounds up to 298, and 421.
  ASSERT_EQ(flat.picture.get_width(), 298);
  ASSERT_EQ(flat.picture.get_height(), 421);
  // (-0.5, -0.5) lies in all three squares, (-2.5, -2.5) in green and red, (-5, -5) in red alone.
  ExpectColour(At(flat.picture, -0.5, -0.5), {0, 0, 255}, "centre: near");
  ExpectColour(At(flat.picture, -2.5, -2.5), {0, 255, 0}, "middle over far");
  ExpectColour(At(flat.picture, -5, -5), {255, 0, 0}, "far alone");
  ExpectColour(At(flat.picture, 4, 4), {0, 255, 0}, "middle alone");
  ExpectColour(At(flat.picture, 6.5, -5), {255, 255, 255}, "paper");
  ExpectColour(At(flat.picture, 0, 6), {0, 0, 0}, "line");

  // Sorting a sorted page changes nothing; with depth cueing the far square fades to white,
  // the middle ones half way, the near one keeps its colour.
  ASSERT_TRUE(zsortps(path, 0));
  EXPECT_EQ(qeltest::ReadFile(path), sorted);
  ASSERT_TRUE(zsortps(path, 1));
  Page cued = Render(path, dir.file("cued.ppm"));
  EXPECT_EQ(cued.run.status, 0) << cued.run.out;
  EXPECT_EQ(cued.run.out.find("Error"), std::string::npos) << cued.run.out;
  ASSERT_GT(cued.picture.get_width(), 0);
  ExpectColour(At(cued.picture, -0.5, -0.5), {0, 0, 255}, "cued near");
  // The squares span depths -2 to 2, so green at 0 is half faded: 255 / 2 gives 128. The label at
  // depth 3 does not widen the range, or blue would fade too.
  ExpectColour(At(cued.picture, -2.5, -2.5), {128, 255, 128}, "cued middle");
  ExpectColour(At(cued.picture, -5, -5), {255, 255, 255}, "cued far");
  ExpectColour(At(cued.picture, 0, 6), {128, 128, 128}, "cued line");
  // The label is drawn last, over everything, in black.
  int dark = 0;
  // A step of 0.05 units is about one pixel. The strip lies below the squares and far from the
  // line, so dark pixels here come from the label.
  for (double x = -6; x < -2; x += 0.05)
    for (double y = -6.6; y < -6.0; y += 0.05) {
      auto const c = At(cued.picture, x, y);
      dark += c[0] < 80 && c[1] < 80 && c[2] < 80;
    }
  EXPECT_GT(dark, 10);
}

}  // namespace
