// libFuzzer entry for the reference build from one mmCIF file: the input is the file; the build
// reads it, sorts and checks the compounds and writes the reference into a folder of its own,
// which is then loaded back and every record read. Built only with -DQELVO_FUZZ=ON and clang;
// seed it from reference mmCIF blocks (those of the tests' fixtures) and run e.g. (the build
// reports on standard output) as
//   refmakerimport_fuzz -dict=tools/refmaker/fuzz/refmakerimport.dict -close_fd_mask=1 \
//       -rss_limit_mb=2048 -timeout=10 corpus/

#include <sys/stat.h>
#include <unistd.h>

#include <mmdb2/mmdb_mattype.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/refmaker/refmakerdata.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static bool const init = mmdb::InitMatType();
  (void)init;
  static std::string const dir = "/tmp/refmakerimport_fuzz_" + std::to_string(getpid());
  static std::string const input = dir + "/in.cif";
  static std::string const out = dir + "/out";
  mkdir(dir.c_str(), 0700);
  mkdir(out.c_str(), 0700);
  FILE* fp = std::fopen(input.c_str(), "wb");
  if (!fp) return 0;
  if (size) std::fwrite(data, 1, size, fp);
  std::fclose(fp);

  {
    CRefmakerIndex build;
    if (build.makeRefmakererence(input.c_str(), out.c_str(), nullptr) != 0) return 0;
  }
  CRefmakerIndex index;
  index.assign(out.c_str());
  if (index.loadIndex() != 0 || index.openData() != 0) return 0;
  for (int i = 0; i < index.nEntries; i++) {
    CRefmakerData* d = index.getRefmakerData(index.entries[i].code);
    if (!d) continue;
    for (int a = 0; a < d->nAtoms; a++) d->getAtmRefData(d->atoms[a].name);
  }
  return 0;
}
