// libFuzzer entry for opening and reading map files: the input is the file. Built only with
// -DQELVO_FUZZ=ON and clang; run for example as
//   xtalfiles_cmap_fuzz -max_total_time=60 corpus/

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "xtalfiles/cmaplib.h"
#include "xtalfiles/library_err.h"

// Runs once before the first input. Without it each malformed map would print its signals and slow
// the run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zerv_liberr_verbosity(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  // The process id keeps parallel fuzzing processes from overwriting each other's input.
  std::string const path = "/tmp/xtalfiles_cmap_fuzz_" + std::to_string(getpid()) + ".map";
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return 0;
  std::fwrite(data, 1, size, fp);
  std::fclose(fp);

  MapFile* map = zerv_cmap_open(path.c_str(), 0);
  // A null map means the input was rejected, which is an accepted outcome and not a finding.
  if (map) {
    int dim[3];
    zerv_cmap_get_dim(map, dim);
    // An open map describes data the file holds.
    std::int64_t item = zerv_file_itemsize(map->stream);
    // The products are formed in 64 bits, since two large int dimensions could overflow before the
    // comparison. A trap here makes the fuzzer report the input.
    if (dim[0] <= 0 || dim[1] <= 0 || dim[2] <= 0 ||
        map->data.offset + std::int64_t{dim[2]} * map->data.block_size >
            static_cast<std::int64_t>(size) ||
        map->data.section_size != std::int64_t{dim[0]} * dim[1] * item)
      __builtin_trap();
    for (int i = 0; i < zerv_cmap_number_label(map); i++)
      if (!zerv_cmap_get_label(map, i)) __builtin_trap();
    char record[81];
    zerv_cmap_seek_symop(map, 0, SEEK_SET);
    // The bound is inclusive, so the last call asks for one record more than the map has; the
    // section loop below does the same.
    for (int i = 0; i <= zerv_cmap_num_symop(map); i++) zerv_cmap_get_symop(map, record);
    std::vector<unsigned char> section(static_cast<std::size_t>(map->data.section_size));
    // The extra byte gives a valid buffer even when sections have no header.
    std::vector<char> header(static_cast<std::size_t>(map->data.header_size) + 1);
    zerv_cmap_seek_section(map, 0, SEEK_SET);
    for (int s = 0; s <= dim[2]; s++) {
      zerv_cmap_read_section(map, section.data());
      zerv_cmap_read_section_header(map, header.data());
    }
    zerv_cmap_seek_section(map, -1, SEEK_END);
    zerv_cmap_seek_row(map, -1, SEEK_END);
    // A row fits the section buffer because dim[1] was checked to be at least 1.
    zerv_cmap_read_row(map, section.data());
    zerv_cmap_seek_row(map, 0, SEEK_SET);
    zerv_cmap_read_row(map, section.data());
    float rotation[9], translation[3], min, max;
    double mean, rms;
    zerv_cmap_get_mask(map, rotation, translation);
    zerv_cmap_get_mapstats(map, &min, &max, &mean, &rms);
    zerv_cmap_close(map);
  }
  // Reached for rejected inputs too, so no file is left behind.
  unlink(path.c_str());
  return 0;
}
