/*
 * Checks how image sizes become texture sizes, how an image is padded or cropped to a new size,
 * and what load_texture leaves behind in GL. The table and resize tests work on plain memory; the
 * tests built on TextureTest run with an off-screen context current, and a GL error still pending
 * at their end fails them. The upload tests query whatever is bound to GL_TEXTURE_2D, so they rely
 * on load_texture leaving its texture bound. Pixel values are mostly derived from the pixel index
 * k, so that a shifted row or a swapped pixel shows up as a wrong number.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "imaging/glstage/textures.h"
#include "imaging/pixfile/image_info.h"
#include "tests/imaging/glstage_support.h"

namespace {

using Size = std::pair<unsigned int, unsigned int>;

TEST(TextureSize, RoundsUpToPowersOfTwoAndClampsToTheLimit) {
  struct Case {
    unsigned int w, h;
    int limit;
    Size expected;
  };
  // A side is rounded up to a power of two, at least 64, and cut to the limit: 1500 gives 2048,
  // which a limit of 1024 brings down to 1024. The cut can leave a side that is no power of two,
  // as 100 under a limit of 100. A limit of 0 cuts nothing, so 20 still gives 64.
  Case const cases[] = {
      {100, 30, 16384, {128, 64}},   {64, 64, 16384, {64, 64}},
      {1500, 1500, 16384, {2048, 2048}}, {100, 1500, 16384, {128, 2048}},
      {0, 1, 16384, {64, 64}},       {65, 127, 16384, {128, 128}},
      {129, 257, 16384, {256, 512}}, {513, 1025, 16384, {1024, 2048}},
      {2047, 2048, 16384, {2048, 2048}},
      {2049, 3000, 16384, {2049, 3000}},  // above 2048 a side stays as it is
      {1500, 300, 1024, {1024, 512}},     // clamped to the limit
      {3000, 10, 4096, {3000, 64}},       {5000, 5000, 4096, {4096, 4096}},
      {100, 100, 100, {100, 100}},        {20, 20, 0, {64, 64}},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(GetCompatibleTextureSize(c.w, c.h, c.limit), c.expected)
        << c.w << " x " << c.h << " limit " << c.limit;
  }
}

class TextureTest : public glstagetest::GLTest {};

TEST_F(TextureTest, SizeLimitComesFromTheCurrentContext) {
  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  // The next check needs a limit above 2048: limit + 10 is then a side that is not rounded, only
  // clamped.
  ASSERT_GT(limit, 2048);
  unsigned int above = static_cast<unsigned int>(limit) + 10;
  EXPECT_EQ(GetCompatibleTextureSize(100, above), Size(128, static_cast<unsigned int>(limit)));
  EXPECT_EQ(GetCompatibleTextureSize(100, 30), Size(128, 64));
}

// Arguments are narrowed to a byte each, so callers keep them within 0 to 255.
std::vector<unsigned char> Rgba(int r, int g, int b, int a) {
  return {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
          static_cast<unsigned char>(b), static_cast<unsigned char>(a)};
}

// Rows are taken as tightly packed, so the offset is the pixel index times the bytes per pixel.
// There is no bounds check; x and y must lie inside the image.
std::vector<unsigned char> PixelAt(image_info const& image, int x, int y) {
  int bpp = image.get_colourspace();
  unsigned char const* start = image.get_pixels() + (y * image.get_width() + x) * bpp;
  return std::vector<unsigned char>(start, start + bpp);
}

TEST(ResizeWithEmptySpace, PadsWithTransparentWhite) {
  std::vector<unsigned char> rgb;
  for (int k = 0; k < 6; ++k) {
    rgb.push_back(static_cast<unsigned char>(10 * k));
    rgb.push_back(static_cast<unsigned char>(10 * k + 1));
    rgb.push_back(static_cast<unsigned char>(10 * k + 2));
  }
  image_info small(3, 2, rgb.data(), IMAGEINFO_RGB);
  image_info padded = ResizeWithEmptySpace(small, 4, 4);
  ASSERT_EQ(padded.get_width(), 4);
  ASSERT_EQ(padded.get_height(), 4);
  EXPECT_EQ(padded.get_colourspace_type(), IMAGEINFO_RGBA);
  // The 4 x 4 result keeps the 6 source pixels in its top left corner, which leaves 16 - 6 = 10 to
  // be filled.
  int empty = 0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (x < 3 && y < 2) {
        int k = y * 3 + x;
        EXPECT_EQ(PixelAt(padded, x, y), Rgba(10 * k, 10 * k + 1, 10 * k + 2, 255));
      } else {
        EXPECT_EQ(PixelAt(padded, x, y), Rgba(255, 255, 255, 0));
        ++empty;
      }
    }
  }
  EXPECT_EQ(empty, 10);
}

TEST(ResizeWithEmptySpace, CropsWhatDoesNotFit) {
  struct Case {
    int w, h;          // image
    unsigned W, H;     // new size
  };
  // In order: both sides cropped, width cropped with height padded, width padded with height
  // cropped, and an empty result, for which the pixel loops do not run and only the sizes are
  // checked.
  Case const cases[] = {{4, 3, 2, 2}, {5, 1, 2, 3}, {2, 5, 3, 2}, {3, 3, 0, 0}};
  for (Case const& c : cases) {
    std::vector<unsigned char> rgba;
    for (int k = 0; k < c.w * c.h; ++k) {
      auto px = Rgba(k, 2 * k, 3 * k, 100 + k);
      rgba.insert(rgba.end(), px.begin(), px.end());
    }
    image_info image(c.w, c.h, rgba.data(), IMAGEINFO_RGBA);
    image_info out = ResizeWithEmptySpace(image, c.W, c.H);
    ASSERT_EQ(out.get_width(), static_cast<int>(c.W));
    ASSERT_EQ(out.get_height(), static_cast<int>(c.H));
    for (int y = 0; y < static_cast<int>(c.H); ++y) {
      for (int x = 0; x < static_cast<int>(c.W); ++x) {
        // The index steps by the width of the source, not of the result: in the 4 x 3 image, pixel
        // (1, 1) is k = 5 and must arrive as 5, 10, 15, 105.
        int k = y * c.w + x;
        auto expected = x < c.w && y < c.h ? Rgba(k, 2 * k, 3 * k, 100 + k) : Rgba(255, 255, 255, 0);
        EXPECT_EQ(PixelAt(out, x, y), expected) << x << "," << y;
      }
    }
  }
}

GLint LevelParameter(int level, GLenum name) {
  // A query that fails leaves v untouched, so -1 comes back and matches none of the expected
  // values.
  GLint v = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &v);
  return v;
}

GLint Parameter(GLenum name) {
  GLint v = -1;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
  return v;
}

std::vector<unsigned char> Texels(int w, int h) {
  // glGetTexImage writes the whole of level 0, so w and h must be that level's real size or it
  // would write past the vector.
  std::vector<unsigned char> texels(std::size_t(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

TEST_F(TextureTest, ModesSetFiltersInternalFormatAndAlpha) {
  // A 4 x 2 grey+alpha image: grey 10 * k, alpha 200 - k; first row = texture row 0.
  std::vector<unsigned char> ga;
  for (int k = 0; k < 8; ++k) {
    ga.push_back(static_cast<unsigned char>(10 * k));
    ga.push_back(static_cast<unsigned char>(200 - k));
  }
  image_info grey_alpha(4, 2, ga.data(), IMAGEINFO_GREYSCALEA);
  struct Case {
    int mode;
    GLint min_filter, mag_filter, internal_format, alpha_bits;
  };
  Case const cases[] = {{0, GL_NEAREST, GL_NEAREST, GL_RGBA, 8},
                        {1, GL_LINEAR, GL_LINEAR, GL_RGB, 0},
                        {2, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_RGBA, 8}};
  for (Case const& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    // Set to something other than GL's default of 4, so that a loader resetting the alignment to
    // the default would be noticed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    GLuint name = load_texture(grey_alpha, c.mode);
    EXPECT_TRUE(glIsTexture(name));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(name));
    GLint unpack = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    EXPECT_EQ(unpack, 8);  // the caller's, back
    EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(Parameter(GL_TEXTURE_MIN_FILTER), c.min_filter);
    EXPECT_EQ(Parameter(GL_TEXTURE_MAG_FILTER), c.mag_filter);
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_HEIGHT), 2);
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), c.internal_format);
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_ALPHA_SIZE), c.alpha_bits);
    // Mode 2 alone builds mipmaps: level 1 of a 4 x 2 texture is 2 wide, while a level without an
    // image reports 0.
    EXPECT_EQ(LevelParameter(1, GL_TEXTURE_WIDTH), c.mode == 2 ? 2 : 0);
    auto texels = Texels(4, 2);
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(texels[4 * k], 10 * k);
      EXPECT_EQ(texels[4 * k + 1], 10 * k);
      // With GL_RGB storage the alpha is dropped and reads back as 255.
      EXPECT_EQ(texels[4 * k + 3], c.alpha_bits ? 200 - k : 255);
    }
  }
}

TEST_F(TextureTest, OtherImageTypesUploadAsRgb) {
  std::vector<unsigned char> grey = {0, 50, 100, 150};
  image_info image(2, 2, grey.data(), IMAGEINFO_GREYSCALE);
  GLuint name = load_texture(image, 0);
  EXPECT_NE(name, 0u);
  EXPECT_EQ(LevelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
  // Two RGB pixels take 6 bytes. If those rows were uploaded with an alignment of 4, the second
  // would start 2 bytes late and spoil texels 2 and 3.
  auto texels = Texels(2, 2);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(texels[4 * k], grey[k]);
    EXPECT_EQ(texels[4 * k + 2], grey[k]);
    EXPECT_EQ(texels[4 * k + 3], 255);  // RGB data: opaque
  }
  std::vector<unsigned char> rgb = {1, 2, 3, 4, 5, 6};
  image_info row(2, 1, rgb.data(), IMAGEINFO_RGB);
  load_texture(row, 0);
  auto rgb_texels = Texels(2, 1);
  EXPECT_EQ(rgb_texels, (std::vector<unsigned char>{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST_F(TextureTest, UnknownModeBindsATextureWithoutAnImage) {
  std::vector<unsigned char> rgba(16, 7);
  image_info image(2, 2, rgba.data(), IMAGEINFO_RGBA);
  GLuint first = load_texture(image, 3);
  // A generated name counts as a texture only once it has been bound, so this shows that the bind
  // took place although no image was uploaded.
  EXPECT_TRUE(glIsTexture(first));
  EXPECT_EQ(LevelParameter(0, GL_TEXTURE_WIDTH), 0);
  GLuint second = load_texture(image, -1);
  EXPECT_NE(first, second);
}

TEST_F(TextureTest, TextureCoordinateIsIssued) {
  set_texture_coord(0.25f, -0.5f, 7);
  // The query writes four values, so the array needs all four even though two are checked.
  GLfloat st[4] = {0, 0, 0, 0};
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, st);
  EXPECT_EQ(st[0], 0.25f);
  EXPECT_EQ(st[1], -0.5f);
}

}  // namespace
