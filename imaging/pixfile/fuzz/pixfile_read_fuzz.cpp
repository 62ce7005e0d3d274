// libFuzzer entry for the image readers: the first byte picks the format, the rest is the file.
// Built only with -DQELVO_FUZZ=ON and clang; run for example as
//   pixfile_read_fuzz -max_total_time=60 -close_fd_mask=3 corpus/

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "imaging/pixfile/image_info.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static char const* const suffixes[] = {"ppm", "bmp", "rgba", "xbm", "jpg",
                                         "png", "tif", "gif",  "pbm"};
  if (size < 1) return 0;
  std::size_t const n = sizeof suffixes / sizeof suffixes[0];
  std::string const path = "/tmp/pixfile_fuzz_" + std::to_string(getpid()) + "." +
                           suffixes[data[0] % n];
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return 0;
  std::fwrite(data + 1, 1, size - 1, fp);
  std::fclose(fp);
  image_info image;
  if (image.read(path.c_str())) {
    // What was read must be as large as it says.
    std::size_t const bytes =
        std::size_t(image.get_width()) * image.get_height() * image.get_colourspace();
    unsigned char const* p = image.get_pixels();
    unsigned sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) sum += p[i];
    if (image.get_cmapped_pixels())
      for (std::size_t i = 0; i < std::size_t(image.get_width()) * image.get_height(); ++i)
        sum += image.get_cmap()[3 * image.get_cmapped_pixels()[i]];
    static volatile unsigned sink;
    sink = sum;
    (void)sink;
    // Whatever was read can be written again.
    try {
      if (FILE* out = std::fopen("/dev/null", "wb")) image.writebmp(out);
      if (FILE* out = std::fopen("/dev/null", "wb")) {
        image.writepng(out);
        std::fclose(out);
      }
    } catch (...) {
    }
  }
  std::remove(path.c_str());
  return 0;
}
