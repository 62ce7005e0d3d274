#ifndef QEL_TESTS_SURFACE_HULLFORGE_GLOBULE_H
#define QEL_TESTS_SURFACE_HULLFORGE_GLOBULE_H

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <mmdb2/mmdb_manager.h>

#include "tests/surface/hullforge_model.h"

namespace hullforgetest {

// A protein-like globule: heavy atoms at random in a ball, one per 17.8 cubic angstrom and none
// closer than 1.3, about 63 % carbon, 17 % nitrogen, 19 % oxygen and 1 % sulphur, from a fixed
// seed.
inline std::vector<AtomLine> Globule(int n, unsigned seed = 20261217) {
  double const radius = std::cbrt(n * 17.8 * 3.0 / (4.0 * 3.141592653589793));
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(-radius, radius);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Cells of 1.3: a closer atom lies in one of the 27 cells around.
  std::map<std::tuple<int, int, int>, std::vector<int>> cells;
  auto cellOf = [](double v) { return static_cast<int>(std::floor(v / 1.3)); };
  std::vector<AtomLine> atoms;
  while (static_cast<int>(atoms.size()) < n) {
    double const x = uniform(random), y = uniform(random), z = uniform(random);
    if (x * x + y * y + z * z > radius * radius) continue;
    int const cx = cellOf(x), cy = cellOf(y), cz = cellOf(z);
    bool clash = false;
    for (int i = -1; i <= 1 && !clash; ++i) {
      for (int j = -1; j <= 1 && !clash; ++j) {
        for (int k = -1; k <= 1 && !clash; ++k) {
          auto found = cells.find({cx + i, cy + j, cz + k});
          if (found == cells.end()) continue;
          for (int a : found->second) {
            double const dx = atoms[a].x - x, dy = atoms[a].y - y, dz = atoms[a].z - z;
            if (dx * dx + dy * dy + dz * dz < 1.3 * 1.3) clash = true;
          }
        }
      }
    }
    if (clash) continue;
    double const e = unit(random);
    const char* element = e < 0.63 ? "C" : e < 0.80 ? "N" : e < 0.99 ? "O" : "S";
    cells[{cx, cy, cz}].push_back(static_cast<int>(atoms.size()));
    atoms.push_back({std::string(" ") + element + "  ", "UNK", element, x, y, z});
  }
  return atoms;
}

// Stores each selected atom's radius, by element, as its "PerAtomRadius".
inline void SetRadii(mmdb::Manager* manager, int selHnd,
                     const std::map<std::string, double>& byElement) {
  int h = manager->GetUDDHandle(mmdb::UDR_ATOM, "PerAtomRadius");
  if (h <= 0) h = manager->RegisterUDReal(mmdb::UDR_ATOM, "PerAtomRadius");
  mmdb::PPAtom atoms = nullptr;
  int n = 0;
  manager->GetSelIndex(selHnd, atoms, n);
  for (int i = 0; i < n; ++i) {
    std::string element = atoms[i]->element;
    element.erase(0, element.find_first_not_of(' '));
    element.erase(element.find_last_not_of(' ') + 1);
    auto const found = byElement.find(element);
    if (found != byElement.end()) atoms[i]->PutUDData(h, found->second);
  }
}

// The radii the surface benchmarks give the globule.
inline std::map<std::string, double> GlobuleRadii() {
  return {{"C", 1.7}, {"N", 1.55}, {"O", 1.52}, {"S", 1.8}};
}

}  // namespace hullforgetest

#endif
