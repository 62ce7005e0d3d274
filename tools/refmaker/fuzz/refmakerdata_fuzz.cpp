// libFuzzer entry for the reference reader: the first two bytes (least significant first) give
// the length of the index file, the rest of the input after it is the data file. The index is
// loaded, the data file opened and every entry's record read twice, with an atom lookup in each.
// Built only with -DQELVO_FUZZ=ON and clang; run e.g. as
//   refmakerdata_fuzz -max_total_time=60 corpus/

#include <sys/stat.h>
#include <unistd.h>

#include <mmdb2/mmdb_mattype.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/refmaker/refmakerdata.h"

namespace {

void writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return;
  if (size) std::fwrite(data, 1, size, fp);
  std::fclose(fp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static bool const init = mmdb::InitMatType();
  (void)init;
  static std::string const dir = "/tmp/refmaker_fuzz_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  if (size < 2) return 0;
  std::size_t split = data[0] | (std::size_t(data[1]) << 8);
  std::size_t rest = size - 2;
  if (split > rest) split = rest;
  writeBytes(dir + "/refmaker.idx", data + 2, split);
  writeBytes(dir + "/refmaker.rdt", data + 2 + split, rest - split);

  CRefmakerIndex index;
  index.assign(dir.c_str());
  if (index.loadIndex() != 0 || index.openData() != 0) return 0;
  for (int i = 0; i < index.nEntries; i++) {
    std::string code = index.entries[i].code;
    for (int pass = 0; pass < 2; pass++) {
      CRefmakerData* d = index.getRefmakerData(code.c_str());
      if (!d) continue;
      for (int a = 0; a < d->nAtoms; a++) {
        std::string name = d->atoms[a].name;
        d->getAtmRefData(name.c_str());
        d->getAtmRefData(d->atoms[a].oldName);
      }
    }
  }
  return 0;
}
