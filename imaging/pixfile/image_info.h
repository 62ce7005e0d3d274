#ifndef QEL_PIXFILE_IMAGE_INFO_H
#define QEL_PIXFILE_IMAGE_INFO_H

#include <cstdio>
#include <string>
#include <vector>

#include "qel_export.h"

// Byte layout codes of an image. 5 has no name: only invert_colourmap knows it.
enum {
  IMAGEINFO_NONE = -1,
  IMAGEINFO_GREYSCALE = 0,
  IMAGEINFO_GREYSCALEA = 1,
  IMAGEINFO_RGB = 2,
  IMAGEINFO_RGBA = 3,
  IMAGEINFO_YUV = 4,
  IMAGEINFO_CMYK = 6,
  IMAGEINFO_ARGB = 7
};

// Planar form of an image made by image_info::getyuv. The receiver owns the three planes
// and releases them with delete[].
struct QEL_EXPORT yuv_data {
  int width;
  int height;
  int reserved;  // always 0
  unsigned char* y;
  unsigned char* u;
  unsigned char* v;
};

// An in-memory raster image: width x height pixels of `colourspace` bytes each, laid out as the
// colourspace type says, top row first, optionally with colour-mapped pixels and a colour map.
// The virtual table is shared with the file formats; its order is fixed.
class QEL_EXPORT image_info {
 public:
  image_info();
  explicit image_info(char const* filename);
  image_info(int width, int height, unsigned char* pixels, int colourspace_type);
  image_info(image_info const& other);
  // Builds one image from a grid: layout lists, row by row from the top, the indices of the
  // images placed left to right. An empty layout means a square grid in list order.
  image_info(std::vector<image_info> const& images, std::vector<std::vector<int> > const& layout);
  image_info& operator=(image_info const& other);

  virtual ~image_info();

  virtual void invert();
  virtual void invert_colourmap();

  virtual void convert_rgb();
  virtual void convert_rgba();
  virtual void convert_cmyk();
  virtual void convert_yuv();
  virtual void convert_greyscale();
  virtual void convert_greyscalea();
  virtual void convert_colourspace(int colourspace_type);

  virtual int read(char const* filename);
  virtual int write(char const* filename, int quality) const;

  virtual int get_width() const { return width; }
  virtual int get_height() const { return height; }
  virtual int get_colourspace() const { return colourspace; }
  virtual int get_colourspace_type() const { return colourspace_type; }
  virtual unsigned char* get_pixels() const { return pixels; }
  virtual unsigned char* get_cmapped_pixels() const { return cmapped_pixels; }
  virtual unsigned char* get_cmap() const { return cmap; }
  virtual int get_ncolours() const { return ncolours; }

  virtual void set_width(int w) { width = w; }
  virtual void set_height(int h) { height = h; }
  // Takes ownership of the buffer; the previous one is not released.
  virtual void set_pixels(unsigned char* p) { pixels = p; }
  virtual void set_colourspace(int c) { colourspace = c; }
  // Codes 0 to 3 also set their bytes per pixel; other codes leave them.
  virtual void set_colourspace_type(int type) {
    colourspace_type = type;
    if (type >= IMAGEINFO_GREYSCALE && type <= IMAGEINFO_RGBA) colourspace = type + 1;
  }

  virtual void ScaleImage(int new_width, int new_height);
  virtual void Rotate();
  virtual void Dither(int unused);

  virtual void copy(int width, int height, unsigned char* pixels, int colourspace_type,
                    unsigned char* cmapped_pixels, unsigned char* cmap, int ncolours);

  virtual std::vector<std::vector<unsigned char> > GetColourMap(int ncolours) const;
  virtual int Overlay(image_info const& overlay, int x, int y);

  // Writers on an open file descriptor (closed on return).
  virtual void writeppm(int fd) const;
  virtual void writeyuv(int fd) const;
  virtual void writebmp(int fd) const;
  virtual void writejpg(int fd, int quality) const;
  virtual void writepng(int fd) const;
  virtual void writewbmp(int fd) const;
  virtual void writexbm(int fd, char const* name) const;
  virtual void writetif(int fd, char const* name, int quality) const;

  // Writers on an open stream (closed at the end, except by writepng).
  virtual void writeppm(FILE* fp) const;
  virtual void writeyuv(FILE* fp) const;
  virtual void writebmp(FILE* fp) const;
  virtual void writejpg(FILE* fp, int quality) const;
  virtual void writepng(FILE* fp) const;
  virtual void writewbmp(FILE* fp) const;
  virtual void writexbm(FILE* fp, char const* name) const;

  // Writers on a file name.
  virtual void writeppm(char const* filename) const;
  virtual void writeyuv(char const* filename) const;
  virtual void writebmp(char const* filename) const;
  virtual void writejpg(char const* filename, int quality) const;
  virtual void writepng(char const* filename) const;
  virtual void writetif(char const* filename, int quality) const;
  virtual void writegif(char const* filename) const;
  virtual void writewbmp(char const* filename) const;
  virtual void writexbm(char const* filename) const;
  virtual void writexpm(char const* filename) const;

  // Readers on a file name; they throw on failure.
  virtual void readppm(char const* filename);
  virtual void readbmp(char const* filename);
  virtual void readjpg(char const* filename);
  virtual void readpng(char const* filename);
  virtual void readtif(char const* filename);
  virtual void readgif(char const* filename);
  virtual void readrgba(char const* filename);
  virtual void readxbm(char const* filename);
  virtual void readxpm(char const* filename);

  // Replaces the pixels by an RGB image of a 1-bit bitmap, ceil(width / 8) bytes per row, most
  // significant bit first; the width grows to a multiple of 8.
  void set_bitmap_data(int width, int height, unsigned char* bits);
  // RGB copy: pixels equal to (r, g, b) white, all others black.
  image_info GenerateMask(unsigned char r, unsigned char g, unsigned char b) const;
  // For RGBA: RGB copy, fully transparent pixels white, all others black; otherwise a plain copy.
  image_info GenerateMask() const;

  yuv_data getyuv(bool subsample) const;
  void Kuwahara();

  // Next decimal number of a PPM header, skipping white space and comments.
  int get_next_ppm_token(FILE* fp);

  static std::vector<std::string> GetSupportedReadFormats();
  static std::vector<std::string> GetSupportedWriteFormats();

 protected:
  int width;
  int height;
  int colourspace;       // bytes per pixel
  int colourspace_type;  // IMAGEINFO_* code
  unsigned char* pixels;
  unsigned char* cmapped_pixels;
  unsigned char* cmap;
  int ncolours;
};

// Index of the entry of the colour list nearest to (r, g, b) in summed absolute difference.
QEL_EXPORT int MaxColourMapOverlap(unsigned char r, unsigned char g, unsigned char b,
                                   std::vector<std::vector<unsigned char> > const& colours);

#endif
