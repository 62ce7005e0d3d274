/*
 * Draws an SVG billboard into an offscreen OpenGL buffer and checks the pixels, the texture behind
 * them and the GL state left afterwards. The fixture makes a context, captures the view's matrices
 * and writes a 300 x 100 picture to a temporary directory. A test then builds a billboard on a
 * file, draws it and reads back the screen or the texture. The recurring rule is that a texture is
 * made at the first filled draw and kept until the scale changes, while a forced draw works on a
 * temporary one. View must run before a draw that depends on a new viewport or a cleared buffer.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "export/vectorink/svgprimitive.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "geometry/volume.h"
#include "platform/gl/glcontext.h"
#include "primitives/cdisplayobject.h"
#include "primitives/glheaders.h"
#include "tests/harness/capture.h"

namespace {

// Billboard vertices are fractions of the viewport measured from its lower left, so a vertex at
// (0.25, 0.25) puts the picture's corner at pixel (256, 128) in the full window.
constexpr int kWidth = 1024;
constexpr int kHeight = 512;

using Rgba = std::array<int, 4>;
Rgba const kBlack = {0, 0, 0, 255};
Rgba const kBlue = {51, 102, 204, 255};  // #3366cc
Rgba const kGreen = {0, 153, 0, 255};    // #009900

// The size text goes into the svg tag as it stands, and may be empty for a picture that states no
// size.
std::string Svg(std::string const& size, std::string const& body) {
  return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " + size + ">" +
         body + "</svg>\n";
}
// A solid rectangle filling a picture of the size.
std::string Solid(int width, int height, std::string const& fill) {
  // The viewBox repeats the pixel size, so one drawing unit is one pixel and the rectangle reaches
  // all four edges.
  std::string const w = std::to_string(width), h = std::to_string(height);
  return Svg("width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\"",
             "<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" fill=\"" + fill +
                 "\"/>");
}

// Reaches the billboard's state.
class Probe : public svgPrimitive {
 public:
  using svgPrimitive::svgPrimitive;
  using svgPrimitive::picture;
  using svgPrimitive::saved_texture;
  using svgPrimitive::texture;
};

// Looks at names 1 to 511 only. glIsTexture is true once a name has been bound and until it is
// deleted, so equal counts before and after a draw show that no texture in that range was left
// behind.
int TextureCount() {
  int count = 0;
  for (GLuint name = 1; name < 512; ++name) count += glIsTexture(name) == GL_TRUE;
  return count;
}

struct Texels {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // row 0 at the bottom
  // There is no range check: x and y must lie inside the texture. In a texture 512 wide, texel (1,
  // 1) starts at byte (512 + 1) * 4 = 2052.
  Rgba at(int x, int y) const {
    unsigned char const* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// Needs a current context. The size comes from level 0 of the texture itself, not from the
// billboard, so tests can compare the two. Texture 0 is left bound.
Texels ReadTexture(GLuint id) {
  Texels t;
  glBindTexture(GL_TEXTURE_2D, id);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
  t.rgba.resize(static_cast<std::size_t>(t.width) * t.height * 4);
  // Rows must be packed tightly to match the index in at(); an alignment of 8 would pad the row of
  // a texture one texel wide.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

class SvgBillBoardGL : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: configuration, API, surface, context, then making it current. A failed
    // assertion ends the setup, and the test body is then skipped.
    ASSERT_TRUE(context_.ChooseConfig(24));
    ASSERT_TRUE(context_.BindOpenGL());
    ASSERT_TRUE(context_.CreateSurface(kWidth, kHeight));
    ASSERT_TRUE(context_.CreateContext());
    ASSERT_TRUE(context_.MakeCurrent());
    View(0, 0, kWidth, kHeight);
    Write("solid.svg", Solid(300, 100, "#3366cc"));
  }
  void TearDown() override {
    // Forced loading outlives the billboard it was used on, so it is switched off here even when
    // an assertion ended a test halfway.
    UnForceLoadTextures();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // The viewport, an orthographic view from z = -1 to -10 captured as the billboards' matrices,
  // identity model-view, the buffer cleared to black.
  void View(int x, int y, int w, int h) {
    glViewport(x, y, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, 1, 10);
    // Has to follow glOrtho, since the projection set just above is what it captures.
    SimpleBillBoard::SetMatrices();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    // Clearing ignores the viewport, so the whole buffer turns black even when the view covers
    // half of it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void Write(std::string const& name, std::string const& text) {
    qeltest::WriteFile(dir_.file(name), text);
  }
  std::string File(std::string const& name) const { return dir_.file(name); }

  // The whole buffer as drawn.
  std::vector<unsigned char> Screen() const {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  // The index uses kWidth, so this fits only a buffer from Screen(), with x and y inside the
  // window.
  static Rgba Pixel(std::vector<unsigned char> const& screen, int x, int y) {
    unsigned char const* p = &screen[(static_cast<std::size_t>(y) * kWidth + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  static bool AllBlack(std::vector<unsigned char> const& screen) {
    for (std::size_t i = 0; i < screen.size(); i += 4)
      if (screen[i] || screen[i + 1] || screen[i + 2]) return false;
    return true;
  }
  // Inside the picture drawn with its lower-left corner at pixel (x, y), 300 x 100 pixels: its
  // colour; around it, black.
  void ExpectPictureAt(int x, int y, Rgba colour) {
    // The picture must fit in the window, because the inner points are read without a range check.
    std::vector<unsigned char> const s = Screen();
    for (auto [dx, dy] : {std::array<int, 2>{1, 1}, {298, 1}, {1, 98}, {298, 98}, {150, 50}})
      EXPECT_EQ(Pixel(s, x + dx, y + dy), colour) << dx << "," << dy;
    // Four points lie just outside the edges. The fifth, (400, 120), falls outside the picture but
    // inside its 512 x 128 texture, so it shows that the transparent padding leaves no mark.
    for (auto [dx, dy] : {std::array<int, 2>{-2, 50}, {302, 50}, {150, -2}, {150, 102},
                          {400, 120}})
      if (x + dx >= 0 && x + dx < kWidth && y + dy >= 0 && y + dy < kHeight) {
        // Points beyond the window are skipped: with the picture at x = 640, the fifth point would
        // be at 1040, past the width of 1024.
        EXPECT_EQ(Pixel(s, x + dx, y + dy), kBlack) << dx << "," << dy;
      }
  }

  qeltest::TempDir dir_;
  qelgl::PbufferContext context_;
};

TEST_F(SvgBillBoardGL, TextureHoldsThePictureInItsLowerLeftCorner) {
  Probe board({Cartesian(0.25, 0.25, 0, 1)}, Cartesian(), File("solid.svg").c_str(), 0);
  // Construction makes no texture; the first draw does.
  EXPECT_EQ(board.texture, 0u);
  board.draw(nullptr, 0);
  ASSERT_NE(board.texture, 0u);
  Texels t = ReadTexture(board.texture);
  ASSERT_EQ(t.width, 512);
  ASSERT_EQ(t.height, 128);
  // Mismatches are counted so that a failure gives one message instead of up to 65536.
  int wrong = 0;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) {
      Rgba const want = x < 300 && y < 100 ? kBlue : Rgba{0, 0, 0, 0};
      wrong += t.at(x, y) != want;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(board.picture.get_width(), 512);
  EXPECT_EQ(board.picture.get_height(), 128);

  board.SetScale(2, 2);
  // A new scale drops the stored texture, and the next draw renders the picture again: 600 x 200
  // pixels in a 1024 x 256 texture, whose last covered texel is (599, 199).
  EXPECT_EQ(board.texture, 0u);
  board.draw(nullptr, 0);
  t = ReadTexture(board.texture);
  ASSERT_EQ(t.width, 1024);
  ASSERT_EQ(t.height, 256);
  EXPECT_EQ(t.at(599, 199), kBlue);
  EXPECT_EQ(t.at(5, 5), kBlue);
  EXPECT_EQ(t.at(601, 100)[3], 0);
  EXPECT_EQ(t.at(100, 201)[3], 0);
}

// Each side is scaled, truncated to whole pixels and then raised to a power of two. For example,
// 256 * 1.01 = 258.56 becomes 258 and then 512, while 300 * 0.5 = 150 becomes 256.
TEST_F(SvgBillBoardGL, ScaledSizesRoundUpToPowersOfTwo) {
  Write("square.svg", Solid(256, 64, "#009900"));
  struct Case {
    char const* file;
    double sw, sh;
    int width, height;
  } const cases[] = {
      {"solid.svg", 1, 1, 512, 128},   {"solid.svg", 0.5, 1, 256, 128},
      {"solid.svg", 1, 0.3, 512, 32},  // 30 pixels
      {"square.svg", 1, 1, 256, 64},   {"square.svg", 1.001, 1, 256, 64},  // 256.256, truncated
      {"square.svg", 1.01, 1, 512, 64},
      {"solid.svg", 0.001, 1, 1, 128},  // 0.3 pixels: no power of two, 1
  };
  for (Case const& c : cases) {
    Probe board({Cartesian(0.1, 0.1, 0, 1)}, Cartesian(), File(c.file).c_str(), 0);
    // Set before the first draw, so the texture is made once, already at the scaled size.
    board.SetScale(c.sw, c.sh);
    board.draw(nullptr, 0);
    Texels const t = ReadTexture(board.texture);
    EXPECT_EQ(t.width, c.width) << c.file << " " << c.sw;
    EXPECT_EQ(t.height, c.height) << c.file << " " << c.sh;
  }
}

TEST_F(SvgBillBoardGL, SoftEdgesKeepStraightAlpha) {
  Write("half.svg", Svg("width=\"4\" height=\"4\"",
                        "<rect width=\"4\" height=\"4\" fill=\"#ff8000\" fill-opacity=\"0.5\"/>"));
  Probe board({Cartesian(0.5, 0.5, 0, 1)}, Cartesian(), File("half.svg").c_str(), 0);
  board.draw(nullptr, 0);
  Texels const t = ReadTexture(board.texture);
  Rgba const texel = t.at(1, 1);
  // The colour stays at full strength beside an alpha of 128. Premultiplied texels would hold
  // about (128, 64, 0), and blending by source alpha would then darken them a second time.
  EXPECT_EQ(texel[0], 255);
  EXPECT_NEAR(texel[1], 128, 2);
  EXPECT_EQ(texel[2], 0);
  EXPECT_NEAR(texel[3], 128, 1);
  // Blended once over black: half the colour.
  Rgba const shown = Pixel(Screen(), kWidth / 2 + 1, kHeight / 2 + 1);
  EXPECT_NEAR(shown[0], 128, 2);
  EXPECT_NEAR(shown[1], 64, 2);
}

TEST_F(SvgBillBoardGL, RenderedOnceThenKept) {
  Probe board({Cartesian(0.25, 0.25, 0, 1)}, Cartesian(), File("solid.svg").c_str(), 0);
  board.draw(nullptr, 0);
  GLuint const first = board.texture;
  int const textures = TextureCount();
  // A changed file is not read again: the texture is kept.
  Write("solid.svg", Solid(300, 100, "#009900"));
  // Clears the first picture away, so the blue found below comes from the second draw.
  View(0, 0, kWidth, kHeight);
  board.draw(nullptr, 0);
  EXPECT_EQ(board.texture, first);
  EXPECT_EQ(TextureCount(), textures);
  ExpectPictureAt(256, 128, kBlue);
}

TEST_F(SvgBillBoardGL, QuadAtVertexZeroInAFullAndASplitViewport) {
  struct Case {
    int x, y, w, h;
  } const viewports[] = {{0, 0, kWidth, kHeight}, {kWidth / 2, 0, kWidth / 2, kHeight},
                         {0, 0, kWidth / 2, kHeight}, {100, 50, 800, 400}};
  // The picture keeps its 300 x 100 pixels in every viewport and only its corner moves. For the
  // viewport (100, 50, 800, 400) the corner is at 100 + 800 / 4 = 300 and 50 + 400 / 2 = 250.
  for (Case const& v : viewports) {
    SCOPED_TRACE(std::to_string(v.x) + " " + std::to_string(v.w));
    View(0, 0, kWidth, kHeight);
    View(v.x, v.y, v.w, v.h);
    svgPrimitive board({Cartesian(0.25, 0.5, 0, 1)}, Cartesian(), File("solid.svg").c_str(), 0);
    board.draw(nullptr, 0);
    ExpectPictureAt(v.x + v.w / 4, v.y + v.h / 2, kBlue);
  }
}

TEST_F(SvgBillBoardGL, LineModeDrawsNothingAndLeavesClippingOn) {
  Probe board({Cartesian(0.25, 0.25, 0, 1)}, Cartesian(), File("solid.svg").c_str(), 0);
  glDisable(GL_CLIP_PLANE0);
  glDisable(GL_CLIP_PLANE1);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  board.draw(nullptr, 0);
  // In line mode the draw stops before rendering the file but after enabling both clip planes.
  EXPECT_EQ(board.texture, 0u);
  EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0));
  EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE1));
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  EXPECT_TRUE(AllBlack(Screen()));

  // Back in fill mode the same billboard makes its texture, so the skipped draw did not use up its
  // one rendering.
  glDisable(GL_CLIP_PLANE0);
  board.draw(nullptr, 0);
  EXPECT_NE(board.texture, 0u);
  EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0));
  EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE1));
  glDisable(GL_CLIP_PLANE0);
  glDisable(GL_CLIP_PLANE1);
}

TEST_F(SvgBillBoardGL, StateAfterTheDraw) {
  Probe board({Cartesian(0.25, 0.25, 0, 1)}, Cartesian(), File("solid.svg").c_str(), 0);
  glEnable(GL_FOG);
  // Lighting, depth test and blending start opposite to what is expected afterwards: the draw
  // leaves fixed values for these and does not restore the caller's.
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glMatrixMode(GL_MODELVIEW);
  glTranslated(0.5, 0, 0);  // ignored by the draw, and kept
  board.draw(nullptr, 0);
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
  GLdouble mv[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  // Element 12 is the x translation in OpenGL's column order. A shift of 0.5 is 256 pixels in this
  // view, yet the picture is still expected at x = 256.
  EXPECT_EQ(mv[12], 0.5);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  // The sum is 4 when all four components are 1, so opaque white is left as the current colour.
  EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f);
  glDisable(GL_FOG);
  glDisable(GL_CLIP_PLANE0);
  glDisable(GL_CLIP_PLANE1);
  // Fog was off for the quad: the picture's own colour.
  ExpectPictureAt(256, 128, kBlue);
}

TEST_F(SvgBillBoardGL, AForcedDrawUsesItsOwnTextureThenDeletesIt) {
  Probe board({Cartesian(0.25, 0.25, 0, 1)}, Cartesian(), File("solid.svg").c_str(), 0);
  board.draw(nullptr, 0);
  GLuint const stored = board.texture;
  int const textures = TextureCount();

  Write("solid.svg", Solid(300, 100, "#009900"));
  ForceLoadTextures();
  // Repeating the draw makes a leak visible, since a temporary texture that was not deleted would
  // raise the count with each pass.
  for (int i = 0; i < 3; ++i) {
    View(0, 0, kWidth, kHeight);
    board.draw(nullptr, 0);
    ExpectPictureAt(256, 128, kGreen);  // rendered again for this draw
    EXPECT_EQ(board.texture, stored);
    EXPECT_TRUE(glIsTexture(stored));
    EXPECT_EQ(TextureCount(), textures);
  }
  UnForceLoadTextures();
  View(0, 0, kWidth, kHeight);
  board.draw(nullptr, 0);
  EXPECT_EQ(board.texture, stored);
  // Blue again although the file is now green: the stored texture was not replaced by the forced
  // draws.
  ExpectPictureAt(256, 128, kBlue);

  // Forced before any texture: that one serves the draw, and none is kept.
  Probe fresh({Cartesian(0.25, 0.25, 0, 1)}, Cartesian(), File("solid.svg").c_str(), 0);
  ForceLoadTextures();
  fresh.draw(nullptr, 0);
  EXPECT_EQ(fresh.texture, 0u);
  EXPECT_EQ(TextureCount(), textures);
}

// A forced draw of a picture that has grown since the stored texture was made: the next plain
// draw shows the stored texture at the size it was made at, not stretched to the new one.
TEST_F(SvgBillBoardGL, AfterAForcedDrawTheStoredTextureKeepsItsSize) {
  Probe board({Cartesian(0.25, 0.25, 0, 1)}, Cartesian(), File("solid.svg").c_str(), 0);
  board.draw(nullptr, 0);
  GLuint const stored = board.texture;

  // This picture needs a texture 1024 wide instead of 512, so the forced draw works with other
  // dimensions than the stored texture has.
  Write("solid.svg", Solid(600, 100, "#009900"));
  ForceLoadTextures();
  View(0, 0, kWidth, kHeight);
  board.draw(nullptr, 0);
  {
    std::vector<unsigned char> const s = Screen();
    EXPECT_EQ(Pixel(s, 256 + 450, 128 + 50), kGreen);  // the forced picture is 600 wide
  }
  UnForceLoadTextures();
  View(0, 0, kWidth, kHeight);
  board.draw(nullptr, 0);
  EXPECT_EQ(board.texture, stored);
  // The size must go back along with the texture. With a width of 1024 kept, the old picture would
  // be stretched to 600 pixels and cover the point just right of its edge.
  EXPECT_EQ(board.picture.get_width(), 512);
  EXPECT_EQ(board.picture.get_height(), 128);
  ExpectPictureAt(256, 128, kBlue);
}

// The file is opened at the first draw, long after the constructor returns, so the billboard
// cannot rely on the caller's pointer staying valid.
TEST_F(SvgBillBoardGL, TheFileNameIsCopied) {
  auto name = std::make_unique<std::string>(File("solid.svg"));
  svgPrimitive board({Cartesian(0.25, 0.25, 0, 1)}, Cartesian(), name->c_str(), 0);
  // The length is kept so that the second string asks for a block of the same size, which the
  // allocator can serve from the freed one.
  std::size_t const length = name->size();
  name.reset();
  // Heap reuse puts another name where the freed one was.
  auto other = std::make_unique<std::string>(std::string(length - 4, 'x') + ".svg");
  board.draw(nullptr, 0);
  ExpectPictureAt(256, 128, kBlue);
}

TEST_F(SvgBillBoardGL, PicturesWithoutSizeOrUnreadableDrawNothingVisible) {
  // Without a size of its own Qt takes the drawing's extent, so these have none at all.
  Write("nosize.svg", Svg("", ""));
  Write("zero.svg", Svg("width=\"0\" height=\"0\"", ""));
  Write("garbage.svg", "this is not a picture <svg");
  for (char const* name : {"nosize.svg", "zero.svg", "garbage.svg", "missing.svg"}) {
    SCOPED_TRACE(name);
    View(0, 0, kWidth, kHeight);
    Probe board({Cartesian(0.25, 0.25, 0, 1)}, Cartesian(), File(name).c_str(), 0);
    qeltest::Captured said = qeltest::Capture([&] { board.draw(nullptr, 0); });
    // Reading the error also clears it, so a failure is reported under the file that caused it.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(AllBlack(Screen()));
    ASSERT_NE(board.texture, 0u);
    Texels const t = ReadTexture(board.texture);
    // An unusable picture still gets a texture, a single transparent texel, which blends to
    // nothing.
    EXPECT_EQ(t.width * t.height, 1);
    EXPECT_EQ(t.at(0, 0)[3], 0);
    EXPECT_EQ(said.out, "");
  }
  // Made by the default constructor: no file, nothing drawn, nothing made.
  Probe none;
  glDisable(GL_CLIP_PLANE0);
  none.draw(nullptr, 0);
  EXPECT_EQ(none.texture, 0u);
  // Without a file the draw returns before touching the clip planes, unlike a draw in line mode.
  EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
  EXPECT_TRUE(AllBlack(Screen()));
  glDisable(GL_CLIP_PLANE0);
  glDisable(GL_CLIP_PLANE1);
}

TEST_F(SvgBillBoardGL, AddedToADisplayObjectAndDrawnWithItsImages) {
  svgPrimitive board({Cartesian(0.25, 0.25, 0, 1)}, Cartesian(), File("solid.svg").c_str(), 0);
  {
    Displayobject object;
    addSimpleBillBoard(&board, object);
    ASSERT_EQ(object.GetImagePrimitives().size(), 1u);
    EXPECT_EQ(object.GetImagePrimitives()[0], &board);
    object.draw_images();
  }  // the object does not own it: the billboard lives on
  ExpectPictureAt(256, 128, kBlue);
  // The display object is gone by now, so this draw shows that its destruction left the billboard
  // usable.
  View(0, 0, kWidth, kHeight);
  board.draw(nullptr, 0);
  ExpectPictureAt(256, 128, kBlue);
  glDisable(GL_CLIP_PLANE0);
  glDisable(GL_CLIP_PLANE1);
}

// Runs outside the fixture, with no GL context made, so neither the constructor nor the exports
// may depend on one.
TEST(SvgBillBoardTest, ExportsWriteNothing) {
  qeltest::TempDir dir;
  qeltest::WriteFile(dir.file("solid.svg"), Solid(300, 100, "#3366cc"));
  svgPrimitive board({Cartesian(0.25, 0.25, 0, 1)}, Cartesian(), dir.file("solid.svg").c_str(), 0);
  float const red[3] = {1, 0, 0};
  board.set_draw_colour(red);
  std::string const path = dir.file("scene.out");
  {
    std::ofstream out(path);
    Quat const view(0.0, 0.0, 0.0, -1, 0.0);
    matrix const object(4, kdelta);
    board.DrawPovray(out, view, 0, 0, 0, 0, object, Cartesian(), Volume());
    board.DrawPostScript(out, view, 0, 0, 0, 0, object, Cartesian(), 297, 421, 10, 10, 421,
                         Volume());
    // An unopened stream would also leave nothing to read, so its state is checked before the
    // empty result counts. The end of the block then closes the file ahead of ReadFile.
    EXPECT_TRUE(out.good());
  }
  EXPECT_EQ(qeltest::ReadFile(path), "");
}

}  // namespace
