// GIF reading and writing through giflib.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <gif_lib.h>

#include "imaging/pixfile/colour_quantize.h"
#include "imaging/pixfile/image_files.h"
#include "imaging/pixfile/image_files_internal.h"

using namespace pixfile_io;

namespace {

// Reads and writes GIF pictures for image_info through giflib. Reading walks the file's records,
// expands each image onto a screen-sized buffer through its colour map, and replaces the object's
// pixels, indices and map only after the terminator record. Writing converts a copy to RGB,
// quantises it to at most 256 colours and emits one non-interlaced image. giflib handles are held
// by owning pointers, so an exception on either path still closes them.
int const InterlacedOffset[] = {0, 4, 2, 1};
int const InterlacedJumps[] = {8, 8, 4, 2};

// A code of at least three bits stands for at most 4096 pixels: the screen cannot be larger
// than the file could fill.
constexpr std::uint64_t kMaxPixelsPerByte = 4096 * 8 / 3 + 1;

// Never returns, so callers can use a failed check as a guard and carry on without an else branch.
[[noreturn]] void gif_failure(char const* message) {
  std::printf("%s", message);
  throw ImageInfoReadGIFExc();
}

struct GifReadCloser {
  void operator()(GifFileType* g) const {
    int error = 0;
    DGifCloseFile(g, &error);
  }
};

struct GifWriteCloser {
  void operator()(GifFileType* g) const {
    int error = 0;
    EGifCloseFile(g, &error);
  }
};

}  // namespace

// Failures inside the record loop throw before any member is touched, so the object keeps its
// previous picture when decoding fails.
void image_info::readgif(char const* filename) {
  int error = 0;
  std::unique_ptr<GifFileType, GifReadCloser> gif(filename ? DGifOpenFileName(filename, &error)
                                                           : nullptr);
  if (!gif) {
    std::fprintf(stderr, "can't open %s in readgif\n", filename ? filename : "(null)");
    throw ImageInfoReadGIFExc();
  }
  int const sw = gif->SWidth, sh = gif->SHeight;
  std::int64_t const size = file_size(filename);
  // Bounds the screen in bytes at four per pixel. A 100-byte file gives (100 * 10923 + 65536) * 4
  // = 4631344. An unknown size gives 0, which image_bytes takes as no extra limit, leaving only
  // kMaxReadBytes.
  std::uint64_t const limit =
      size >= 0 ? (std::uint64_t(size) * kMaxPixelsPerByte + 65536) * 4 : 0;
  if (image_bytes(sw, sh, 4, limit) == 0) gif_failure("Bad GIF screen size\n");

  Pixels out, indices;
  std::vector<unsigned char> map;
  int bpp = 0, type = IMAGEINFO_NONE;
  int transparent = 0;
  bool declared = false;

  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
      gif_failure("DGifGetRecordType error\n");
    if (record == TERMINATE_RECORD_TYPE) break;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR)
        gif_failure("DGifGetExtension error\n");
      // ext[0] holds the block's length, so it must be at least 4 before ext[4], the transparent
      // index, may be read. ext is null when the extension carries no data.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        // Reset first, so that a later graphics extension without the transparency bit cancels an
        // index set by an earlier one, even though declared stays true.
        transparent = -1;
        if (ext[1] & 1) {
          transparent = ext[4];
          declared = true;
        }
      }
      // The remaining sub-blocks must be consumed up to the null that ends them, or the next
      // record type would be read from the middle of the extension.
      while (ext) {
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR)
          gif_failure("DGifGetExtension error\n");
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) gif_failure("DGifGetImageDesc error\n");
    GifImageDesc const& desc = gif->Image;
    // A local map replaces the global one for this image.
    ColorMapObject const* cm = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!cm || cm->ColorCount <= 0 || !cm->Colors) gif_failure("GIF image without a colour map\n");
    int const iw = desc.Width, ih = desc.Height;
    if (iw <= 0 || ih <= 0) gif_failure("DGifGetImageDesc error\n");

    bpp = declared && transparent >= 0 ? 4 : 3;
    type = bpp == 4 ? IMAGEINFO_RGBA : IMAGEINFO_RGB;
    std::size_t const npix = std::size_t(sw) * std::size_t(sh);
    // Zero-filled, so screen pixels the image does not cover stay black, or fully transparent with
    // four channels. Each image starts new buffers, so with several images the last one is kept.
    out.reset(new unsigned char[npix * bpp]());
    indices.reset(new unsigned char[npix]());
    map.assign(std::size_t(cm->ColorCount) * 3, 0);
    for (int i = 0; i < cm->ColorCount; ++i) {
      map[3 * i] = cm->Colors[i].Red;
      map[3 * i + 1] = cm->Colors[i].Green;
      map[3 * i + 2] = cm->Colors[i].Blue;
    }
    // As wide as the image, not the screen, because DGifGetLine decodes whole rows.
    std::vector<GifPixelType> line(static_cast<std::size_t>(iw));

    // Rows and columns of the image that fall outside the screen are decoded and dropped.
    auto store = [&](int r) {
      int const y = desc.Top + r;
      if (y < 0 || y >= sh) return;
      for (int c = 0; c < iw; ++c) {
        int const index = line[c];
        // Tested before the column is clipped, so within a visible row a bad index fails even
        // where its pixel would be dropped.
        if (index >= cm->ColorCount) gif_failure("GIF colour index out of range\n");
        int const x = desc.Left + c;
        if (x < 0 || x >= sw) continue;
        // With sw = 100, x = 5 and y = 2, p is 205, and a three-channel pixel starts at byte 615.
        std::size_t const p = std::size_t(y) * sw + x;
        indices[p] = static_cast<unsigned char>(index);
        out[p * bpp] = cm->Colors[index].Red;
        out[p * bpp + 1] = cm->Colors[index].Green;
        out[p * bpp + 2] = cm->Colors[index].Blue;
        if (bpp == 4) out[p * bpp + 3] = index == transparent ? 0 : 255;
      }
    };
    if (desc.Interlace) {
      // Rows arrive in four passes. For ih = 10 they are 0, 8, then 4, then 2, 6, then 1, 3, 5, 7,
      // 9, so each row is stored once.
      for (int pass = 0; pass < 4; ++pass)
        for (int r = InterlacedOffset[pass]; r < ih; r += InterlacedJumps[pass]) {
          if (DGifGetLine(gif.get(), line.data(), iw) == GIF_ERROR) {
            std::printf("%d %d DGifGetLine error\n", r, pass);
            throw ImageInfoReadGIFExc();
          }
          store(r);
        }
    } else {
      for (int r = 0; r < ih; ++r) {
        if (DGifGetLine(gif.get(), line.data(), iw) == GIF_ERROR) {
          std::printf("%d DGifGetLine error\n", r);
          throw ImageInfoReadGIFExc();
        }
        store(r);
      }
    }
    // Transparency applies only to the image that follows its extension.
    declared = false;
  }
  if (!out) gif_failure("GIF file without an image\n");

  // install_pixels takes ownership of the buffer, hence the release.
  install_pixels(*this, sw, sh, bpp, type, out.release());
  delete[] cmapped_pixels;
  cmapped_pixels = indices.release();
  delete[] cmap;
  cmap = new unsigned char[map.size()];
  std::copy(map.begin(), map.end(), cmap);
  ncolours = int(map.size() / 3);
}

namespace {

// Writes the quantised picture and closes the handle.
void put_gif(GifFileType* gif, image_info const& rgb) {
  int const w = rgb.get_width(), h = rgb.get_height();
  int error = 0;
  // Takes the handle at once, so a throw from quantising or allocation closes it.
  std::unique_ptr<GifFileType, GifWriteCloser> open_gif(gif);

  unsigned char* raw_indices = nullptr;
  std::vector<unsigned char> palette;
  ColourQuantize(w, h, rgb.get_pixels(), 256, raw_indices, palette);
  std::unique_ptr<unsigned char[]> indices(raw_indices);
  if (!indices || palette.size() > 256 * 3) throw ImageInfoWriteGIFExc();

  // giflib accepts only powers of two as map sizes, so the full 256 entries are made whatever the
  // palette's length.
  std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(256, nullptr),
                                                                  GifFreeMapObject);
  if (!map) throw ImageInfoWriteGIFExc();
  // Entries past the palette are black rather than whatever the allocator left.
  for (int i = 0; i < 256; ++i) map->Colors[i] = GifColorType{0, 0, 0};
  for (std::size_t i = 0; i < palette.size() / 3; ++i)
    map->Colors[i] = GifColorType{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};

  // The map is written as the global one, and the image descriptor passes no local map. The first
  // failure skips the remaining calls but still reaches the close below.
  bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map.get()) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
  for (int y = 0; ok && y < h; ++y) {
    if (EGifPutLine(gif, indices.get() + std::size_t(y) * w, w) == GIF_ERROR) {
      std::fprintf(stderr, "Error putting line\n");
      ok = false;
    }
  }
  // Released first so that the deleter cannot close the handle a second time. The result counts
  // because closing writes the end of the file.
  if (EGifCloseFile(open_gif.release(), &error) == GIF_ERROR) ok = false;
  // Thrown after the close; write_created then removes the incomplete file.
  if (!ok) throw ImageInfoWriteGIFExc();
}

}  // namespace

void image_info::writegif(char const* filename) const {
  if (!get_pixels()) throw ImageInfoWriteGIFExc();
  // convert_rgb changes the image it is called on, so this const method works on a copy.
  image_info rgb(*this);
  rgb.convert_rgb();
  int const w = rgb.get_width(), h = rgb.get_height();
  // The screen and image sizes are 16-bit fields.
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || rgb.get_colourspace() != 3 ||
      !rgb.get_pixels())
    throw ImageInfoWriteGIFExc();

  // Opened here rather than by the library, which would create the file private to its owner.
  write_created<ImageInfoWriteGIFExc>(
      filename, "can't open %s in writegif\n",
      [](int fd) {
        // A null result makes write_created close fd itself, print the message and throw.
        int error = 0;
        return EGifOpenFileHandle(fd, &error);
      },
      [&](GifFileType* gif) { put_gif(gif, rgb); });
}
