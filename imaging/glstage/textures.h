#ifndef QEL_GLSTAGE_TEXTURES_H
#define QEL_GLSTAGE_TEXTURES_H

// Images as OpenGL textures: sizes older implementations accept, padding into such a size,
// upload in one of three filtering modes, and texture coordinates for the drawers.

#include <utility>

#include "qel_export.h"

class image_info;

// glTexCoord2f(s, t); the third argument is not used.
QEL_EXPORT void set_texture_coord(float s, float t, int unused);

// Each side rounded up to a power of two from 64 to 2048 (a side above 2048 stays as it is),
// then clamped to the current context's GL_MAX_TEXTURE_SIZE. Returns (width, height).
QEL_EXPORT std::pair<unsigned int, unsigned int> GetCompatibleTextureSize(unsigned int width,
                                                                          unsigned int height);
// The same with the implementation's limit given; a limit of 0 or less clamps nothing.
QEL_EXPORT std::pair<unsigned int, unsigned int> GetCompatibleTextureSize(unsigned int width,
                                                                          unsigned int height,
                                                                          int max_texture_size);

// A new RGBA image of the new size with the image in its top-left corner and transparent white
// (255, 255, 255, 0) elsewhere; rows and columns beyond the new size are cropped.
QEL_EXPORT image_info ResizeWithEmptySpace(image_info const& image, unsigned int width,
                                           unsigned int height);

// Uploads the image as a new texture, left bound to GL_TEXTURE_2D, and returns its name.
// Mode 0: nearest filtering, RGBA texels; 1: linear filtering, RGB texels (no alpha);
// 2: mipmapped, RGBA texels; any other mode binds the texture without an image.
QEL_EXPORT unsigned int load_texture(image_info const& image, int mode);

#endif
