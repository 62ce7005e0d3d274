// Secondary structure of generated protein-like structures: helix and hairpin units packed at
// protein density (about one residue per 135 Å³) in a fixed layout, from 1,000 to 10,000
// residues. The per-residue time (complexity N) should stay nearly flat as the size grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "molecule/secstr.h"
#include "tests/harness/capture.h"
#include "tests/molecule/chainsmith_secstr_fixture.h"

namespace {

constexpr double kVolumePerResidue = 135.0;
constexpr int kResiduesPerChain = 2000;

struct Box {
  Cartesian lo, hi;
};

Box Extent(std::vector<sstest::Res> const& unit) {
  Box b{unit[0].ca, unit[0].ca};
  for (auto const& r : unit)
    for (Cartesian const* p : {&r.n, &r.ca, &r.c, &r.o}) {
      b.lo = Cartesian(std::min(b.lo.get_x(), p->get_x()), std::min(b.lo.get_y(), p->get_y()),
                       std::min(b.lo.get_z(), p->get_z()), 1.0);
      b.hi = Cartesian(std::max(b.hi.get_x(), p->get_x()), std::max(b.hi.get_y(), p->get_y()),
                       std::max(b.hi.get_z(), p->get_z()), 1.0);
    }
  return b;
}

// Helices and hairpins alternating over a grid of equal cells, shrunk or stretched evenly so
// that the whole holds one residue per kVolumePerResidue.
std::unique_ptr<CMMUTManager> Packed(int residues) {
  std::vector<std::vector<sstest::Res>> units = {sstest::Helix(14), sstest::Hairpin(6)};
  double cell[3] = {0, 0, 0};
  for (auto& u : units) {
    Box const b = Extent(u);
    sstest::Move(u, Cartesian(-b.lo.get_x(), -b.lo.get_y(), -b.lo.get_z(), 1.0));
    Box const moved = Extent(u);
    cell[0] = std::max(cell[0], moved.hi.get_x());
    cell[1] = std::max(cell[1], moved.hi.get_y());
    cell[2] = std::max(cell[2], moved.hi.get_z());
  }
  double const perUnit = 0.5 * (units[0].size() + units[1].size());
  double const scale = std::cbrt(perUnit * kVolumePerResidue / (cell[0] * cell[1] * cell[2]));
  for (double& c : cell) c *= scale;
  int const nUnits = static_cast<int>(std::ceil(residues / perUnit));
  int const side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(nUnits))));

  moltest::Pdb pdb;
  int placed = 0;
  for (int k = 0; k < nUnits && placed < residues; ++k) {
    std::vector<sstest::Res> u = units[k % 2];
    sstest::Move(u, Cartesian(cell[0] * (k % side), cell[1] * ((k / side) % side),
                              cell[2] * (k / (side * side)), 1.0));
    for (auto& r : u) {
      if (placed == residues) break;
      r.chain = static_cast<char>('A' + placed / kResiduesPerChain);
      r.seq = placed % kResiduesPerChain + 1;
      ++placed;
      sstest::Put(pdb, {r});
    }
  }
  qeltest::TempDir dir;
  std::string const path = dir.file("packed.pdb");
  qeltest::WriteFile(path, pdb.Text());
  auto mol = std::make_unique<CMMUTManager>();
  mol->ReadCoorFile(path.c_str());
  return mol;
}

// Mean number of other CA atoms within 10 Å of a CA.
double Neighbours(CMMUTManager& mol) {
  int const sel = mol.NewSelection();
  mol.Select(sel, mmdb::STYPE_ATOM, "/*/*/*/CA", mmdb::SKEY_NEW);
  PPCAtom atoms = nullptr;
  int n = 0;
  mol.GetSelIndex(sel, atoms, n);
  mmdb::PContact contacts = nullptr;
  int found = 0;
  mol.SeekContacts(atoms, n, atoms, n, 0.01, 10.0, 0, contacts, found);
  delete[] contacts;
  mol.DeleteSelection(sel);
  return n ? static_cast<double>(found) / n : 0.0;
}

void Calculate(benchmark::State& state) {
  int const residues = static_cast<int>(state.range(0));
  auto mol = Packed(residues);
  CSecStructure ss(mol.get());
  for (auto _ : state) benchmark::DoNotOptimize(ss.CalculateSecondaryStructure(1));
  state.SetComplexityN(residues);
  state.counters["CA_within_10A"] = Neighbours(*mol);
  state.counters["per_residue_us"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * residues,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

// The CA contact search alone, as the calculation makes it: the part of the time that is mmdb2's.
void ContactSearch(benchmark::State& state) {
  int const residues = static_cast<int>(state.range(0));
  auto mol = Packed(residues);
  int const sel = mol->NewSelection();
  mol->Select(sel, mmdb::STYPE_ATOM, "/1/*/*/CA", mmdb::SKEY_NEW);
  PPCAtom atoms = nullptr;
  int n = 0;
  mol->GetSelIndex(sel, atoms, n);
  std::vector<CAtom*> a(atoms, atoms + n), b(a);
  for (auto _ : state) {
    mmdb::PContact contacts = nullptr;
    int found = 0;
    mol->SeekContacts(a.data(), n, b.data(), n, 2.0, 10.0, 2, contacts, found, 0, nullptr, 0, 0,
                      true);
    benchmark::DoNotOptimize(found);
    delete[] contacts;
  }
  state.SetComplexityN(residues);
}

BENCHMARK(ContactSearch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(Calculate)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
