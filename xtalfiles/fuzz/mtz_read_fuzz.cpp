// libFuzzer entry for the MTZ reader: the input is the file, read in both modes; in file mode
// every reflection record is read too. Built only with -DQELVO_FUZZ=ON and clang; run e.g. as
//   mtz_read_fuzz -max_total_time=60 corpus/

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "xtalfiles/cmtzlib.h"
#include "xtalfiles/library_err.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static std::string const path = "/tmp/mtz_fuzz_" + std::to_string(getpid()) + ".mtz";
  zerv_liberr_verbosity(0);
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return 0;
  std::fwrite(data, 1, size, fp);
  std::fclose(fp);
  for (int in_memory : {1, 0}) {
    MTZ* mtz = MtzGet(path.c_str(), in_memory);
    if (!mtz) continue;
    if (!in_memory && mtz->ncol_file > 0) {
      std::vector<float> row(static_cast<std::size_t>(mtz->ncol_file));
      for (int r = 0; r < mtz->nref_file; r++)
        if (MtzRrefl(mtz->input_file, mtz->ncol_file, row.data()) != mtz->ncol_file) break;
    }
    MtzFree(mtz);
  }
  return 0;
}
