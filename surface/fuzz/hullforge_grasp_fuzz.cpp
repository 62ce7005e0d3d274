// libFuzzer entry for the GRASP surface reader: the input is the file. Built only with
// -DQELVO_FUZZ=ON and clang; run for example as
//   hullforge_grasp_fuzz -max_total_time=60 corpus/

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "surface/CXXSurface.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The reader reports every record on standard output.
  if (!std::freopen("/dev/null", "w", stdout)) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const path = "/tmp/hullforge_fuzz_" + std::to_string(getpid()) + ".grasp";
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return 0;
  std::fwrite(data, 1, size, fp);
  std::fclose(fp);

  CXXSurface surface;
  double colour[3] = {1, 0, 0};
  surface.extendWithVectorData(1, "colour", colour);
  int const result = surface.readGraspFile(path);
  if (result == 2 && (surface.numberOfVertices() != 0 || surface.numberOfTriangles() != 0)) {
    __builtin_trap();  // a refused file leaves an empty surface
  }
  // Whatever was read is consistent: every corner names a vertex, and it can be used.
  for (int t = 0; t < surface.numberOfTriangles(); ++t) {
    for (int k = 0; k < 3; ++k) {
      int const v = surface.vertex(t, k);
      if (v < 0 || v >= surface.numberOfVertices()) __builtin_trap();
    }
  }
  static volatile std::size_t sink;
  sink = surface.report().size();
  (void)sink;
  surface.writeAsGrasp(path);
  unlink(path.c_str());
  return 0;
}
