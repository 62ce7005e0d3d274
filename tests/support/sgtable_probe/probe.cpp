// Prints where sgtable finds its table and, for each coordinate file named, the number of
// operators a manager reads it with. Run against an installed copy of the library.
#include <cstdio>

#include <mmdb2/mmdb_manager.h>

#include "support/sgtable/sgtable.h"

int main(int argc, char** argv) {
  std::printf("%s\n", qelsgtable::TablePath().c_str());
  for (int i = 1; i < argc; ++i) {
    mmdb::Manager m;
    qelsgtable::Attach(&m);
    m.ReadCoorFile(argv[i]);
    std::printf("%d\n", m.GetNumberOfSymOps());
  }
  return 0;
}
