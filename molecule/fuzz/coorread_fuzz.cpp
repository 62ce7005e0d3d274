// libFuzzer entry for the engine's coordinate reading: the input is the file, read as
// ReadCoordinateFile reads any file (it tells PDB from mmCIF itself), then the atoms are walked.
// Built only with -DQELVO_FUZZ=ON and clang; seed it from PDB and mmCIF files (the tests'
// fixtures, the entries in /usr/share/doc/mustang-testdata/examples/pdbs and those entries as
// mmdb2 writes them in mmCIF) and run e.g. as
//   coorread_fuzz -dict=molecule/fuzz/coorread.dict -rss_limit_mb=2048 -timeout=10 corpus/

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "molecule/coorread.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static std::string const path = "/tmp/coorread_fuzz_" + std::to_string(getpid());
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return 0;
  if (size) std::fwrite(data, 1, size, fp);
  std::fclose(fp);

  mmdb::Manager mol;
  CoordinateReading const r = ReadCoordinateFile(mol, path);
  if (r.status != 0) return 0;
  // What every caller does next: walk the hierarchy and the atoms' fields.
  double sum = 0.0;
  for (int m = 1; m <= mol.GetNumberOfModels(); ++m) {
    mmdb::Model* model = mol.GetModel(m);
    if (!model) continue;
    for (int c = 0; c < model->GetNumberOfChains(); ++c) {
      mmdb::Chain* chain = model->GetChain(c);
      if (!chain) continue;
      for (int s = 0; s < chain->GetNumberOfResidues(); ++s) {
        mmdb::Residue* res = chain->GetResidue(s);
        if (!res) continue;
        for (int a = 0; a < res->GetNumberOfAtoms(); ++a) {
          mmdb::Atom* atom = res->GetAtom(a);
          if (atom && !atom->Ter) sum += atom->x + atom->y + atom->z + atom->GetSeqNum();
        }
      }
    }
  }
  return sum == 12345.678 ? 1 : 0;
}
