/*
 * Draws BillBoard pictures with OpenGL and checks the quad they produce, the texture they keep and
 * the files image.png and mask.png they write. The fixture moves each test into a temporary
 * directory, because pictures are read from and side files written to the working directory. Quad
 * sets a projection, has SimpleBillBoard::SetMatrices record it and captures the draw; Span then
 * reduces the polygons to corners for comparison. The recorded matrices and viewport are shared by
 * all billboards, so they have to be set before each draw that depends on them.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "imaging/pixfile/image_info.h"
#include "primitives/billboard.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Capture;
using glyphtest::FbItem;
using glyphtest::OfToken;

class BillBoardGL : public glyphtest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // The old directory must be stored before the change, as TearDown needs it to go back.
    ASSERT_EQ(getcwd(previous_, sizeof previous_), previous_);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(previous_), 0);
    // Force loading is a global switch, so it is reset here even when a test that set it stopped
    // early, and while the base fixture is still set up.
    UnForceLoadTextures();
    GLTest::TearDown();
  }
  // An opaque picture of the size, written as PNG into the working directory.
  std::string Picture(int width, int height) {
    // Every byte is 200, the alpha channel included, which is why the pixel test below expects a
    // blended value rather than 200.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4, 200);
    image_info(width, height, pixels.data(), IMAGEINFO_RGBA).write("picture.png", 100);
    return "picture.png";
  }
  qeltest::TempDir dir_;
  char previous_[4096];
};

// Reaches the texture names.
class Probe : public BillBoard {
 public:
  using BillBoard::BillBoard;
  using BillBoard::saved_texture;
  using BillBoard::texture;
};

bool Exists(char const* name) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as existing whatever it points to.
  return lstat(name, &st) == 0;
}

int TextureCount() {
  int count = 0;
  // Looks at names 1 to 255 only, and glIsTexture is true just for names that have been bound. The
  // number is meant for comparing before and after.
  for (GLuint name = 1; name < 256; ++name) count += glIsTexture(name) == GL_TRUE;
  return count;
}

// The quad of a draw under the capture's view (x, y, z from -8 to 8 over a 512 x 512 viewport),
// with the captured matrices taken from a view `captured` wide.
std::vector<FbItem> Quad(BillBoard& board, double captured = 16.0) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-captured / 2, captured / 2, -captured / 2, captured / 2, -8, 8);
  // Records the projection set just above; the draw itself runs under the capture's own view, so a
  // different width here shows up as magnification.
  SimpleBillBoard::SetMatrices();
  glMatrixMode(GL_MODELVIEW);
  return OfToken(Capture([&] { board.draw(nullptr, 0); }), GL_POLYGON_TOKEN);
}

// The quad's corners as (x0, y0) - (x1, y1), checking the texture corners go with them.
std::array<double, 4> Span(std::vector<FbItem> const& polygons) {
  // Starts inside out, so the first vertex replaces all four values; with no polygons it stays
  // that way and no expected span matches.
  std::array<double, 4> span = {1e9, 1e9, -1e9, -1e9};
  for (FbItem const& p : polygons)
    for (auto const& v : p.v) {
      span[0] = std::min(span[0], v.x);
      span[1] = std::min(span[1], v.y);
      span[2] = std::max(span[2], v.x);
      span[3] = std::max(span[3], v.y);
    }
  for (FbItem const& p : polygons)
    for (auto const& v : p.v) {
      // The exact comparison works because span holds copies of these same coordinates: a vertex
      // is either on the minimum, with texture coordinate 0, or taken to be on the far side, with
      // 1.
      EXPECT_NEAR(v.str[0], v.x == span[0] ? 0.0 : 1.0, 1e-5);
      EXPECT_NEAR(v.str[1], v.y == span[1] ? 0.0 : 1.0, 1e-5);
      EXPECT_NEAR(v.z, 5.0, 1e-3);  // -3 - near, near = -8 for this projection
    }
  return span;
}

void ExpectSpan(std::array<double, 4> const& got, std::array<double, 4> const& want) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << i;
}

TEST_F(BillBoardGL, QuadKeepsThePaddedPicturesPixelSizeAtItsAnchor) {
  // One pixel is 16 / 512 = 1/32 unit, so 128 x 64 pixels make 4 x 2 units. The anchor is a
  // fraction of the view: 0.25 gives -8 + 4 = -4 and 0.5 gives 0.
  BillBoard board({Cartesian(0.25, 0.5, 0, 1)}, Cartesian(), Picture(100, 50).c_str(), 1);
  // 16 units over 512 pixels; the picture is padded to 128 x 64.
  ExpectSpan(Span(Quad(board)), {-4, 0, 0, 2});
  // Captured from a view twice as wide: magnified twice.
  ExpectSpan(Span(Quad(board, 32.0)), {-8, 0, 0, 4});
  // Scales the 4 x 2 quad to 8 x 1 with the anchor corner staying at (-4, 0).
  board.SetScale(2, 0.5);
  // Succeeds only if the earlier draws wrote the file; removing it lets the check below notice
  // another upload.
  ASSERT_EQ(unlink("image.png"), 0);
  ExpectSpan(Span(Quad(board)), {-4, 0, 4, 1});
  EXPECT_FALSE(Exists("image.png"));  // no new upload
}

TEST_F(BillBoardGL, SideFilesAtTheFirstUploadAndUnderForceLoadOnly) {
  Probe board({Cartesian(0.5, 0.5, 0, 1)}, Cartesian(), Picture(100, 50).c_str(), 1);
  Quad(board);
  image_info image("image.png"), mask("mask.png");
  EXPECT_EQ(image.get_width(), 128);
  EXPECT_EQ(image.get_height(), 64);
  ASSERT_EQ(mask.get_width(), 128);
  ASSERT_EQ(mask.get_height(), 64);
  mask.convert_rgb();
  // The mask has three bytes per pixel after convert_rgb, in rows of 128.
  auto mask_at = [&](int x, int y) { return mask.get_pixels()[(y * 128 + x) * 3]; };
  EXPECT_EQ(mask_at(10, 10), 0);     // the picture
  EXPECT_EQ(mask_at(110, 10), 255);  // padding to the right
  EXPECT_EQ(mask_at(10, 60), 255);   // padding beyond the last row
  GLuint const first = board.texture;
  EXPECT_TRUE(glIsTexture(first));

  ASSERT_EQ(unlink("image.png") + unlink("mask.png"), 0);
  Quad(board);
  EXPECT_FALSE(Exists("image.png"));
  EXPECT_FALSE(Exists("mask.png"));

  // Taken before force loading, so that three repeated uploads can be shown to reuse the same
  // texture name and leave no extra ones.
  int const textures = TextureCount();
  ForceLoadTextures();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Quad(board).size() > 0, true);
  EXPECT_TRUE(Exists("image.png"));
  EXPECT_TRUE(Exists("mask.png"));
  EXPECT_EQ(board.texture, first);
  EXPECT_TRUE(glIsTexture(first));
  EXPECT_EQ(TextureCount(), textures);
}

TEST_F(BillBoardGL, PlantedLinksAndDirectoriesAreLeftAlone) {
  qeltest::WriteFile("victim", "keep");
  // Both side file names are taken before the draw, one by a link to a file with known content and
  // one by a directory.
  ASSERT_EQ(symlink("victim", "image.png"), 0);
  ASSERT_EQ(mkdir("mask.png", 0755), 0);
  BillBoard board({Cartesian(0.5, 0.5, 0, 1)}, Cartesian(), Picture(10, 10).c_str(), 1);
  std::vector<FbItem> quad;
  auto out = qeltest::Capture([&] { quad = Quad(board); });
  EXPECT_FALSE(quad.empty());  // the upload went on
  EXPECT_NE(out.out.find("image.png"), std::string::npos);
  EXPECT_NE(out.out.find("mask.png"), std::string::npos);
  // Writing through the link would have changed this content.
  EXPECT_EQ(qeltest::ReadFile("victim"), "keep");
  struct stat st;
  ASSERT_EQ(lstat("image.png", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat("mask.png", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // No temporary file stays behind: victim, the link, the directory and the picture.
  int entries = 0;
  DIR* here = opendir(".");
  ASSERT_NE(here, nullptr);
  while (dirent* e = readdir(here)) {
    std::string const name = e->d_name;
    // The loop skips the two entries that every directory lists for itself and its parent.
    entries += name != "." && name != "..";
  }
  closedir(here);
  EXPECT_EQ(entries, 4);
}

TEST_F(BillBoardGL, NothingInLineModeOrWithoutAPicture) {
  BillBoard board({Cartesian(0.5, 0.5, 0, 1)}, Cartesian(), Picture(10, 10).c_str(), 1);
  glEnable(GL_CLIP_PLANE0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  // In line mode nothing is drawn or uploaded, yet both clip planes are on afterwards, although
  // only plane 0 was enabled here.
  EXPECT_TRUE(Quad(board).empty());
  // Clipping stays on for the rest of the frame.
  EXPECT_TRUE(glyphtest::Enabled(GL_CLIP_PLANE0));
  EXPECT_TRUE(glyphtest::Enabled(GL_CLIP_PLANE1));
  EXPECT_FALSE(Exists("image.png"));
  glDisable(GL_CLIP_PLANE0);
  glDisable(GL_CLIP_PLANE1);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  EXPECT_FALSE(Quad(board).empty());
  EXPECT_TRUE(glyphtest::Enabled(GL_CLIP_PLANE0));
  EXPECT_TRUE(glyphtest::Enabled(GL_CLIP_PLANE1));
  EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING));
  ASSERT_EQ(unlink("image.png"), 0);

  BillBoard missing({Cartesian(0.5, 0.5, 0, 1)}, Cartesian(), "missing.png", 1);
  // Both states are switched off first, so that finding them still off shows that a board without
  // a picture leaves them alone.
  glDisable(GL_CLIP_PLANE0);
  glDisable(GL_LIGHTING);
  EXPECT_TRUE(Quad(missing).empty());
  EXPECT_FALSE(glyphtest::Enabled(GL_CLIP_PLANE0));
  EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));
  EXPECT_FALSE(Exists("image.png"));
  glDisable(GL_CLIP_PLANE0);
  glDisable(GL_CLIP_PLANE1);
}

// The picture keeps its pixel size at vertex 0's place in any viewport, also one that does not
// start at the window's left edge (the right half of a side-by-side stereo view).
TEST_F(BillBoardGL, PixelsAtTheAnchorInAFullAndASplitViewport) {
  struct Case {
    // The full window, its right and left halves, and a viewport offset in both directions.
    int x, y, w, h;
  } const viewports[] = {{0, 0, 128, 128}, {64, 0, 64, 128}, {0, 0, 64, 128}, {32, 16, 96, 96}};
  BillBoard board({Cartesian(0.25, 0.25, 0, 1)}, Cartesian(), Picture(10, 10).c_str(), 1);
  for (Case const& v : viewports) {
    SCOPED_TRACE(std::to_string(v.x) + " " + std::to_string(v.w));
    glViewport(0, 0, kPixels, kPixels);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(v.x, v.y, v.w, v.h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, 1, 10);
    SimpleBillBoard::SetMatrices();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    board.draw(nullptr, 0);
    std::vector<unsigned char> screen(kPixels * kPixels * 4);
    glReadPixels(0, 0, kPixels, kPixels, GL_RGBA, GL_UNSIGNED_BYTE, screen.data());
    auto red = [&](int x, int y) { return static_cast<int>(screen[(y * kPixels + x) * 4]); };
    // The anchor's window pixel is a quarter of the viewport in from its corner: for the right
    // half, x = 64 + 64 / 4 = 80 and y = 128 / 4 = 32.
    int const x = v.x + v.w / 4, y = v.y + v.h / 4;
    // Points just inside the 10 x 10 picture; blended over black, 200 at alpha 200 gives 200 * 200
    // / 255 = 156.
    for (auto [dx, dy] : {std::array<int, 2>{1, 1}, {8, 1}, {1, 8}, {8, 8}})
      EXPECT_NEAR(red(x + dx, y + dy), 200 * 200 / 255, 1) << dx << "," << dy;  // alpha 200
    // Points two pixels outside each side, which must keep the black background.
    for (auto [dx, dy] : {std::array<int, 2>{-2, 5}, {12, 5}, {5, -2}, {5, 12}})
      EXPECT_EQ(red(x + dx, y + dy), 0) << dx << "," << dy;
  }
  glDisable(GL_CLIP_PLANE0);
  glDisable(GL_CLIP_PLANE1);
}

TEST_F(BillBoardGL, MagnificationIsTheRatioOfViewWidthsTruncated) {
  struct Case {
    double captured, current;
    int magnification;
  };
  // The captured width is divided by the current one and cut to an integer: 8 / 3 gives 2, and 2 /
  // 2.1 gives 0, since a slightly wider view already falls below 1.
  for (Case c : {Case{2, 2, 1}, Case{2, 1, 2}, Case{2, 2.1, 0}, Case{8, 3, 2}}) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-c.captured / 2, c.captured / 2, -1, 1, -1, 1);
    SimpleBillBoard::SetMatrices();
    // Replaces the projection after it was recorded, so the recorded and the current view now
    // differ.
    glLoadIdentity();
    glOrtho(-c.current / 2, c.current / 2, -1, 1, -1, 1);
    EXPECT_EQ(SimpleBillBoard::GetMagnification(), c.magnification) << c.current;
    glMatrixMode(GL_MODELVIEW);
  }
  glViewport(1, 2, 30, 40);
  // Records the viewport and the modelview matrix along with the projection.
  SimpleBillBoard::SetMatrices();
  int const* vp = SimpleBillBoard::GetViewport();
  EXPECT_EQ((std::vector<int>{vp[0], vp[1], vp[2], vp[3]}), (std::vector<int>{1, 2, 30, 40}));
  EXPECT_EQ(SimpleBillBoard::GetModelviewMatrix()[0], 1.0);
}

}  // namespace
