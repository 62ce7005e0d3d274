// JPEG reading and writing through libjpeg. The library reports errors by longjmp, so the
// frames it can jump across hold only plain data; objects with destructors stay outside them.

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "imaging/pixfile/image_files.h"
#include "imaging/pixfile/image_files_internal.h"

using namespace pixfile_io;

extern "C" {

// libjpeg's standard error manager followed by the jump back into our reader or writer.
struct qel_jpeg_error {
  jpeg_error_mgr pub;
  void (*standard_emit)(j_common_ptr, int);
  jmp_buf jump;
};

// Lets the library print its message, then jumps back to clean up and fail.
void my_error_exit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  std::longjmp(reinterpret_cast<qel_jpeg_error*>(cinfo->err)->jump, 1);
}

// Data that end early would otherwise be padded with grey to the claimed size: failure,
// whether the file stops short or its scan runs into a marker (the end marker included).
static void qel_jpeg_emit_message(j_common_ptr cinfo, int level) {
  int const code = cinfo->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
    (*cinfo->err->error_exit)(cinfo);
  reinterpret_cast<qel_jpeg_error*>(cinfo->err)->standard_emit(cinfo, level);
}
}

namespace {

void install_error_manager(j_common_ptr cinfo, qel_jpeg_error* err) {
  cinfo->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = my_error_exit;
  err->standard_emit = err->pub.emit_message;
  err->pub.emit_message = qel_jpeg_emit_message;
}

struct DecodedJpeg {
  unsigned char* pixels;
  int width, height, components;
  bool adobe;
};

// Decodes the whole file; false when the library or the size checks fail.
bool decode_jpeg(FILE* fp, DecodedJpeg* out) {
  jpeg_decompress_struct cinfo;
  qel_jpeg_error err;
  std::memset(&cinfo, 0, sizeof cinfo);
  unsigned char* volatile pixels = nullptr;
  install_error_manager(reinterpret_cast<j_common_ptr>(&cinfo), &err);
  // The library's errors and our own checks below all end here.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    delete[] pixels;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = long(kMaxReadBytes);
  jpeg_stdio_src(&cinfo, fp);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_calc_output_dimensions(&cinfo);
  std::size_t const bytes =
      image_bytes(cinfo.output_width, cinfo.output_height, cinfo.output_components);
  if (bytes == 0) std::longjmp(err.jump, 1);
  jpeg_start_decompress(&cinfo);
  std::size_t const stride = std::size_t(cinfo.output_width) * cinfo.output_components;
  pixels = new (std::nothrow) unsigned char[bytes];
  if (!pixels || stride * cinfo.output_height != bytes) std::longjmp(err.jump, 1);
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                              JPOOL_IMAGE, JDIMENSION(stride), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    std::size_t const y = cinfo.output_scanline;
    if (jpeg_read_scanlines(&cinfo, row, 1) != 1) std::longjmp(err.jump, 1);
    std::memcpy(pixels + y * stride, row[0], stride);
  }
  out->adobe = cinfo.saw_Adobe_marker;
  jpeg_finish_decompress(&cinfo);
  out->pixels = pixels;
  out->width = int(cinfo.output_width);
  out->height = int(cinfo.output_height);
  out->components = cinfo.output_components;
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Adobe's CMYK files store the inks inverted; in and out may be the same buffer.
void invert_inks(unsigned char const* in, unsigned char* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(255 - in[i]);
}

bool encode_jpeg(FILE* fp, unsigned char const* pixels, int w, int h, int components,
                 J_COLOR_SPACE space, int quality) {
  jpeg_compress_struct cinfo;
  qel_jpeg_error err;
  std::memset(&cinfo, 0, sizeof cinfo);
  install_error_manager(reinterpret_cast<j_common_ptr>(&cinfo), &err);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, fp);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::size_t const stride = std::size_t(w) * components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + std::size_t(cinfo.next_scanline) * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

void image_info::readjpg(char const* filename) {
  InFile file = open_for_reading<ImageInfoReadJPGExc>(filename, "read_jpeg");
  DecodedJpeg d{};
  bool const ok = decode_jpeg(file.get(), &d);
  file.reset();
  if (!ok) throw ImageInfoReadJPGExc();
  Pixels buf(d.pixels);
  int type;
  switch (d.components) {
    case 1: type = IMAGEINFO_GREYSCALE; break;
    case 3: type = IMAGEINFO_RGB; break;
    case 4:
      type = IMAGEINFO_CMYK;
      if (d.adobe) invert_inks(buf.get(), buf.get(), std::size_t(d.width) * d.height * 4);
      break;
    default: throw ImageInfoReadJPGExc();
  }
  install_pixels(*this, d.width, d.height, d.components, type, buf.release());
}

void image_info::writejpg(FILE* fp, int quality) const {
  StreamGuard guard(fp);
  int const type = get_colourspace_type();
  if (type == IMAGEINFO_RGBA || type == IMAGEINFO_ARGB || type == IMAGEINFO_GREYSCALEA) {
    image_info copy(*this);
    if (type == IMAGEINFO_GREYSCALEA)
      copy.convert_greyscale();
    else
      copy.convert_rgb();
    copy.writejpg(guard.release(), quality);
    return;
  }
  J_COLOR_SPACE space;
  int components;
  switch (type) {
    case IMAGEINFO_GREYSCALE: space = JCS_GRAYSCALE; components = 1; break;
    case IMAGEINFO_RGB: space = JCS_RGB; components = 3; break;
    case IMAGEINFO_YUV: space = JCS_YCbCr; components = 3; break;
    case IMAGEINFO_CMYK: space = JCS_CMYK; components = 4; break;
    default: throw ImageInfoWriteJPGExc();
  }
  if (!get_pixels() || get_colourspace() != components ||
      image_bytes(get_width(), get_height(), components) == 0)
    throw ImageInfoWriteJPGExc();
  unsigned char const* source = get_pixels();
  std::unique_ptr<unsigned char[]> inverted;
  if (type == IMAGEINFO_CMYK) {
    // libjpeg marks CMYK files as Adobe's, whose inks are stored inverted: the reader and
    // other programs turn them back.
    std::size_t const n = std::size_t(get_width()) * get_height() * 4;
    inverted.reset(new unsigned char[n]);
    invert_inks(source, inverted.get(), n);
    source = inverted.get();
  }
  if (!encode_jpeg(fp, source, get_width(), get_height(), components, space, quality))
    throw ImageInfoWriteJPGExc();
  finish_stream<ImageInfoWriteJPGExc>(guard);
}
