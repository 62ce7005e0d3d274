// Secondary structure of generated protein-like structures: helix and hairpin units packed at
// protein density (about one residue per 135 Å³) in a fixed layout, from 1,000 to 10,000
// residues. The per-residue time (complexity N) should stay nearly flat as the size grows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "molecule/secstr.h"
#include "tests/harness/capture.h"
#include "tests/molecule/chainsmith_secstr_fixture.h"

namespace {

std::unique_ptr<CMMUTManager> Packed(int residues) {
  moltest::Pdb pdb;
  sstest::Put(pdb, sstest::Packed(residues));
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
