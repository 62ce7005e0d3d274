#ifndef QEL_TESTS_PRIMITIVES_GENERATED_STRUCTURES_H
#define QEL_TESTS_PRIMITIVES_GENERATED_STRUCTURES_H

// Protein-like structures of any size for the builders' benchmarks: helical chains of 200
// residues (N, CA, C, O and side chains of 3 or 4 atoms, about 7.75 atoms a residue) side by
// side on a grid 20 A apart, bonded along the backbone and the side chains.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "molecule/mman_manager.h"
#include "tests/molecule/chainsmith_bonding_fixture.h"

namespace generated {

constexpr int kResiduesPerChain = 200;
inline const char kChainIds[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A molecule of that many residues (at most 62 chains of 200).
inline std::unique_ptr<CMMANManager> Protein(int residues) {
  namespace fs = std::filesystem;
  fs::path const path =
      fs::temp_directory_path() / ("qel_generated_" + std::to_string(residues) + "_" +
                                   std::to_string(::getpid()) + ".pdb");
  {
    std::ofstream out(path);
    static const char* const kSide[4] = {" CB ", " CG ", " CD ", " CE "};
    static const char* const kNames[2] = {"LYS", "MET"};
    char line[96];
    int serial = 0;
    int const nChains = (residues + kResiduesPerChain - 1) / kResiduesPerChain;
    int const side = int(std::ceil(std::sqrt(double(nChains))));
    for (int c = 0; c < nChains; ++c) {
      double const ox = 20.0 * (c % side), oy = 20.0 * (c / side);
      int const inChain = std::min(kResiduesPerChain, residues - c * kResiduesPerChain);
      for (int r = 0; r < inChain; ++r) {
        double const t = r * 100.0 * M_PI / 180.0, z = 1.5 * r;
        auto put = [&](const char* name, double radius, double dt, double dz, const char* el) {
          double const x = ox + radius * std::cos(t + dt), y = oy + radius * std::sin(t + dt);
          std::snprintf(line, sizeof line,
                        "ATOM  %5d %-4s %3s %c%4d    %8.3f%8.3f%8.3f  1.00 20.00          %2s\n",
                        ++serial % 100000, name, kNames[r % 4 == 3], kChainIds[c], r + 1, x, y,
                        z + dz, el);
          out << line;
        };
        put(" N  ", 1.6, -0.45, -0.6, " N");
        put(" CA ", 2.3, 0.0, 0.0, " C");
        put(" C  ", 1.7, 0.5, 0.7, " C");
        put(" O  ", 1.2, 0.8, 1.6, " O");
        int const length = r % 4 == 3 ? 3 : 4;
        for (int s = 0; s < length; ++s) put(kSide[s], 2.3 + 1.5 * (s + 1), 0.0, 0.3 * s, " C");
      }
    }
    out << "END\n";
  }
  auto mol = std::make_unique<CMMANManager>();
  mol->ReadCoorFile(path.string().c_str());
  fs::remove(path);
  handbonds::BondPeptide(*mol);
  return mol;
}

}  // namespace generated

#endif
