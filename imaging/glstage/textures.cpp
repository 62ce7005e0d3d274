/*
 * Prepares images as OpenGL textures and sets texture coordinates. A side length is rounded up to
 * a power of two within limits, an image can be placed on a canvas of such a size without scaling,
 * and load_texture uploads pixels into a new texture object. These steps are independent:
 * load_texture uses the image's own size, so fitting it beforehand is up to the caller.
 */
#include "imaging/glstage/textures.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "imaging/pixfile/image_info.h"

void set_texture_coord(float s, float t, int) { glTexCoord2f(s, t); }

namespace {

unsigned int RoundUpSide(unsigned int v) {
  // Larger sides pass through unrounded, which also keeps the doubling below from overflowing.
  // Otherwise 0 becomes 64, 100 becomes 128 and 2048 stays.
  if (v > 2048) return v;
  unsigned int side = 64;
  while (side < v) side *= 2;
  return side;
}

}  // namespace

std::pair<unsigned int, unsigned int> GetCompatibleTextureSize(unsigned int width,
                                                               unsigned int height,
                                                               int max_texture_size) {
  width = RoundUpSide(width);
  height = RoundUpSide(height);
  // A limit of 0 or less means unknown and leaves the sizes uncapped. With a limit of 1024, 3000 x
  // 100 becomes 1024 x 128.
  if (max_texture_size > 0) {
    unsigned int limit = static_cast<unsigned int>(max_texture_size);
    width = std::min(width, limit);
    height = std::min(height, limit);
  }
  return {width, height};
}

std::pair<unsigned int, unsigned int> GetCompatibleTextureSize(unsigned int width,
                                                               unsigned int height) {
  GLint limit = 0;  // stays 0 without a current context
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  return GetCompatibleTextureSize(width, height, limit);
}

image_info ResizeWithEmptySpace(image_info const& image, unsigned int width,
                                unsigned int height) {
  image_info rgba(image.get_width(), image.get_height(), image.get_pixels(),
                  image.get_colourspace_type());
  // The conversion changes the image it is called on, so it runs on a separate one and not on the
  // const argument.
  rgba.convert_rgba();
  std::vector<unsigned char> buffer(std::size_t(width) * height * 4, 255);
  // Clearing every fourth byte makes the empty space transparent white.
  for (std::size_t p = 3; p < buffer.size(); p += 4) buffer[p] = 0;

  unsigned char const* source = rgba.get_pixels();
  int source_width = std::max(rgba.get_width(), 0);
  int source_height = std::max(rgba.get_height(), 0);
  if (source != nullptr) {
    // The smaller extent wins, so an oversized image is cropped and a small one leaves empty space
    // after its columns and rows.
    std::size_t columns = std::min<std::size_t>(source_width, width);
    std::size_t rows = std::min<std::size_t>(source_height, height);
    for (std::size_t r = 0; r < rows; ++r) {
      // Source and target rows have different strides: for 100 pixels placed in 128, row 1 moves
      // from byte 400 to byte 512.
      std::copy_n(source + r * std::size_t(source_width) * 4, columns * 4,
                  buffer.begin() + r * std::size_t(width) * 4);
    }
  }
  return image_info(static_cast<int>(width), static_cast<int>(height), buffer.data(),
                    IMAGEINFO_RGBA);
}

// The new texture stays bound on return, and the caller releases the name with glDeleteTextures.
unsigned int load_texture(image_info const& image, int mode) {
  int width = image.get_width();
  int height = image.get_height();
  // Rows are packed; the caller's unpack alignment comes back afterwards.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

  // Only an image that needs converting is copied.
  image_info converted;
  unsigned char const* pixels = image.get_pixels();
  GLenum format = GL_RGB;
  switch (image.get_colourspace_type()) {
    case IMAGEINFO_RGBA:
      format = GL_RGBA;
      break;
    case IMAGEINFO_GREYSCALEA:
      converted = image;
      converted.convert_rgba();
      pixels = converted.get_pixels();
      format = GL_RGBA;
      break;
    case IMAGEINFO_RGB:
      break;
    default:
      // The converted image is declared outside the switch because pixels points into it until the
      // upload is done.
      converted = image;
      converted.convert_rgb();
      pixels = converted.get_pixels();
      break;
  }

  switch (mode) {
    case 0:
    case 1: {
      GLint filter = mode == 0 ? GL_NEAREST : GL_LINEAR;
      // Mode 1 stores no alpha, even for an RGBA image; modes 0 and 2 keep it.
      GLint texels = mode == 0 ? GL_RGBA : GL_RGB;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      glTexImage2D(GL_TEXTURE_2D, 0, texels, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
      break;
    }
    case 2:
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
      // Unlike glTexImage2D, this GLU call rescales sides that are not powers of two by itself.
      gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, format, GL_UNSIGNED_BYTE,
                        pixels);
      break;
    default:
      // Any other mode returns a valid name whose texture has no image.
      break;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  return name;
}
