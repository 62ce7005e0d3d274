#ifndef QEL_TESTS_EXAMPLES_DENSITY_FIXTURE_H
#define QEL_TESTS_EXAMPLES_DENSITY_FIXTURE_H

// A model's density, each atom a Gaussian blob, on a P 1 cube around it: written as a
// map file through the map-file adapter and, as its structure factors, as an MTZ file through
// the crystallographic file library's writer (columns H, K, L, then SIGFC of type Q, FC of type
// F and PHIC of type P in degrees, then FZERO and PHZERO of the same types holding nothing but
// zeros, which no column choice should take for the first of its type). And a model's density in
// the cell of a space group, each atom with its symmetry mates, with the MTZ file of its
// structure factors in the columns and symmetry given.

#include <clipper/clipper.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "tests/harness/capture.h"
#include "xtalfiles/bridge/xtalbridge.h"
#include "xtalfiles/cmtzlib.h"
#include "xtalfiles/zerv_parser.h"
#include "tests/xtalfiles/mtz_symmetry.h"

namespace qeltest {

// The main job's default entry.
inline constexpr char kDefaultEntry[] = "/usr/share/doc/mustang-testdata/examples/pdbs/2drp1.pdb";

// A text without its leading and trailing blanks.
inline std::string Trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The ATOM and HETATM records of a PDB text alone, each atom's coordinates given to `move`
// (double[3], changed in place) and written back as read.
template <class Move>
std::string AtomRecordsMoved(std::string const& pdb_text, Move move) {
  std::string text;
  char xyz[32];
  for (std::size_t at = 0; at < pdb_text.size();) {
    std::size_t const end = pdb_text.find('\n', at);
    std::string line = pdb_text.substr(at, end - at);
    at = end == std::string::npos ? pdb_text.size() : end + 1;
    if (line.rfind("ATOM", 0) != 0 && line.rfind("HETATM", 0) != 0) continue;
    double p[3] = {std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))};
    move(p);
    std::snprintf(xyz, sizeof xyz, "%8.3f%8.3f%8.3f", p[0], p[1], p[2]);
    text += line.replace(30, 24, xyz) + "\n";
  }
  return text;
}

struct ModelDensity {
  std::vector<clipper::Coord_orth> atoms;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
};

// The ATOM and HETATM records of the first model, waters only when asked.
inline ModelDensity AtomsOf(std::string const& pdb_text, bool waters = false) {
  ModelDensity m;
  std::istringstream in(pdb_text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ENDMDL", 0) == 0) break;
    if ((line.rfind("ATOM", 0) != 0 && line.rfind("HETATM", 0) != 0) || line.size() < 54) continue;
    std::string const residue = line.substr(17, 3);
    if (!waters && (residue == "HOH" || residue == "WAT")) continue;
    double const p[3] = {std::atof(line.substr(30, 8).c_str()), std::atof(line.substr(38, 8).c_str()),
                         std::atof(line.substr(46, 8).c_str())};
    m.atoms.emplace_back(p[0], p[1], p[2]);
    for (int k = 0; k < 3; ++k) m.lo[k] = std::min(m.lo[k], p[k]), m.hi[k] = std::max(m.hi[k], p[k]);
  }
  return m;
}

// The density of the atoms on a cube of side the model's largest extent + 12 A, sampled at
// about 0.7 A.
inline clipper::Xmap<float> DensityOf(ModelDensity const& m) {
  double const side = std::max({m.hi[0] - m.lo[0], m.hi[1] - m.lo[1], m.hi[2] - m.lo[2]}) + 12.0;
  clipper::Spacegroup const p1(clipper::Spgr_descr(1));
  clipper::Cell const cell(clipper::Cell_descr(side, side, side, 90.0, 90.0, 90.0));
  int const n = 2 * static_cast<int>(std::ceil(side / 1.4));
  clipper::Xmap<float> xmap(p1, cell, clipper::Grid_sampling(n, n, n));
  xmap = 0.0f;
  double const step = side / n, sigma = 0.7, reach = 2.6;
  int const span = static_cast<int>(std::ceil(reach / step));
  for (clipper::Coord_orth const& a : m.atoms) {
    clipper::Coord_grid const at = a.coord_frac(cell).coord_grid(xmap.grid_sampling());
    for (int u = -span; u <= span; ++u)
      for (int v = -span; v <= span; ++v)
        for (int w = -span; w <= span; ++w) {
          clipper::Coord_grid const g(at.u() + u, at.v() + v, at.w() + w);
          clipper::Coord_orth const p = g.coord_frac(xmap.grid_sampling()).coord_orth(cell);
          double const d2 = (p - a).lengthsq();
          if (d2 > reach * reach) continue;
          xmap.set_data(g, xmap.get_data(g) + static_cast<float>(std::exp(-0.5 * d2 / (sigma * sigma))));
        }
  }
  return xmap;
}

// Each atom a Gaussian blob on a map of the space group and cell (its symmetry mates follow from
// the map's own symmetry), sampled for 2 A at 1.5.
inline clipper::Xmap<float> DensityIn(clipper::Spacegroup const& group, clipper::Cell const& cell,
                               std::vector<clipper::Coord_orth> const& atoms) {
  clipper::Xmap<float> xmap(group, cell, clipper::Grid_sampling(group, cell, clipper::Resolution(2.0), 1.5));
  xmap = 0.0f;
  clipper::Grid_sampling const& g = xmap.grid_sampling();
  double const sigma = 0.7, reach = 2.6;
  // How far a sphere of the reach runs along each grid axis, in grid steps.
  clipper::Mat33<> const frac = cell.matrix_frac();
  int span[3];
  int const n[3] = {g.nu(), g.nv(), g.nw()};
  for (int k = 0; k < 3; ++k)
    span[k] = 1 + static_cast<int>(std::ceil(reach * n[k] *
                                             std::sqrt(frac(k, 0) * frac(k, 0) + frac(k, 1) * frac(k, 1) + frac(k, 2) * frac(k, 2))));
  for (clipper::Coord_orth const& a : atoms) {
    clipper::Coord_grid const at = a.coord_frac(cell).coord_grid(g);
    for (int u = -span[0]; u <= span[0]; ++u)
      for (int v = -span[1]; v <= span[1]; ++v)
        for (int w = -span[2]; w <= span[2]; ++w) {
          clipper::Coord_grid const p(at.u() + u, at.v() + v, at.w() + w);
          double const d2 = (p.coord_frac(g).coord_orth(cell) - a).lengthsq();
          if (d2 > reach * reach) continue;
          xmap.set_data(p, xmap.get_data(p) + static_cast<float>(std::exp(-0.5 * d2 / (sigma * sigma))));
        }
  }
  return xmap;
}

// The whole cell as a map file in P 1.
inline void WriteMapFile(clipper::Xmap<float> const& xmap, std::string const& path) {
  clipper::Grid_sampling const& g = xmap.grid_sampling();
  clipper::Grid_range const range(clipper::Coord_grid(0, 0, 0), clipper::Coord_grid(g.nu() - 1, g.nv() - 1, g.nw() - 1));
  clipper::NXmap<double> box(xmap.cell(), g, range);
  for (int u = 0; u < g.nu(); ++u)
    for (int v = 0; v < g.nv(); ++v)
      for (int w = 0; w < g.nw(); ++w) {
        clipper::Coord_grid const c(u, v, w);
        box.set_data(c - range.min(), xmap.get_data(c));
      }
  xtalbridge::DensityMapFile file;
  file.open_write(path);
  file.set_cell(xmap.cell());
  file.export_nxmap(box);
  file.close_write();
}

// An MTZ column of the map's structure factors: the amplitudes times `scale` (type F, or an
// anomalous pair's G or difference D), the phases in degrees (type P), or 1 (a weight W or a sigma
// Q or L); nothing but zeros where `scale` is 0.
struct MtzColumn {
  char const* label;
  char const* type;
  double scale = 1.0;
  char const* dataset = "refined";  // of the crystal "model"
};
struct MtzSymmetry {
  int number;
  char const* name;
  char const* pointgroup;
  char const* operators;
  int count;
};
inline MtzSymmetry const kP1{1, "P 1", "PG1", "X,Y,Z", 1};
inline MtzSymmetry const kP3121{152, "P 31 2 1", "PG321",
                         "X,Y,Z, -Y,X-Y,Z+1/3, -X+Y,-X,Z+2/3, Y,X,-Z, X-Y,-Y,-Z+2/3, -X,-X+Y,-Z+1/3", 6};
inline MtzSymmetry const kP21{4, "P 1 21 1", "PG2", "X,Y,Z, -X,Y+1/2,-Z", 2};

// The structure factors of the map to 2 A, after H, K and L, in the columns given.
inline bool WriteMtz(clipper::Xmap<float> const& xmap, MtzSymmetry const& symmetry, std::vector<MtzColumn> const& columns,
              std::string const& path) {
  clipper::HKL_info hkl(xmap.spacegroup(), xmap.cell(), clipper::Resolution(2.0), true);
  clipper::HKL_data<clipper::data32::F_phi> fphi(hkl);
  xmap.fft_to(fphi);
  MTZ* mtz = MtzMalloc(0, nullptr);
  clipper::Cell const& c = xmap.cell();
  float const nocell[6] = {0, 0, 0, 0, 0, 0};
  float const cell[6] = {static_cast<float>(c.a()),         static_cast<float>(c.b()),
                         static_cast<float>(c.c()),         static_cast<float>(c.alpha_deg()),
                         static_cast<float>(c.beta_deg()),  static_cast<float>(c.gamma_deg())};
  MTZSET* base = MtzAddDataset(mtz, MtzAddXtal(mtz, "HKL_base", "HKL_base", nocell), "HKL_base", 0.0f);
  MTZXTAL* model = MtzAddXtal(mtz, "model", "fixture", cell);
  std::map<std::string, MTZSET*> sets;
  std::vector<MTZCOL*> cols = {MtzAddColumn(mtz, base, "H", "H"), MtzAddColumn(mtz, base, "K", "H"),
                               MtzAddColumn(mtz, base, "L", "H")};
  for (MtzColumn const& column : columns) {
    MTZSET*& set = sets[column.dataset];
    if (!set) set = MtzAddDataset(mtz, model, column.dataset, 1.0f);
    cols.push_back(MtzAddColumn(mtz, set, column.label, column.type));
  }
  xtaltest::SetSymmetry(mtz->symmetry, symmetry.number, symmetry.name, symmetry.pointgroup, symmetry.operators,
                        symmetry.count);
  int row = 0;
  bool ok = true;
  std::vector<float> values(cols.size());
  for (auto ih = hkl.first(); !ih.last(); ih.next()) {
    if (fphi[ih].missing()) continue;
    clipper::HKL const h = ih.hkl();
    values[0] = static_cast<float>(h.h()), values[1] = static_cast<float>(h.k()), values[2] = static_cast<float>(h.l());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      std::string const type = columns[i].type;
      values[i + 3] = columns[i].scale == 0.0 ? 0.0f
                      : type == "F" || type == "G" || type == "D"
                          ? static_cast<float>(columns[i].scale * fphi[ih].f())
                      : type == "P"           ? static_cast<float>(clipper::Util::rad2d(fphi[ih].phi()))
                                              : 1.0f;
    }
    ok = ok && zerv_lwrefl(mtz, values.data(), cols.data(), static_cast<int>(cols.size()), ++row) == 1;
  }
  ok = ok && MtzPut(mtz, path.c_str()) == 1;
  MtzFree(mtz);
  return ok;
}

// The structure factors of the density to 2 A as an MTZ file, in P 1: SIGFC, FC and PHIC, then
// the zeros of FZERO and PHZERO.
inline bool WriteMtzFile(clipper::Xmap<float> const& xmap, std::string const& path) {
  return WriteMtz(xmap, kP1,
                  {{"SIGFC", "Q", 1.0, "calc"},
                   {"FC", "F", 1.0, "calc"},
                   {"PHIC", "P", 1.0, "calc"},
                   {"FZERO", "F", 0.0, "calc"},
                   {"PHZERO", "P", 0.0, "calc"}},
                  path);
}

}  // namespace qeltest

#endif
