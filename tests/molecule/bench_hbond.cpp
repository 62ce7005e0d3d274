// Hydrogen bonds and contacts of generated protein-like structures (the packed helices and
// hairpins of the secondary-structure benchmark) with amide hydrogens and a serine side chain
// (CB, OG, HG) every fifth residue, typed and bonded here, from 1,000 to 10,000 residues. The
// per-residue time (complexity N) should stay nearly flat as the size grows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "molecule/contact.h"
#include "molecule/hbond.h"
#include "tests/harness/capture.h"
#include "tests/molecule/chainsmith_hbond_fixture.h"
#include "tests/molecule/chainsmith_secstr_fixture.h"

namespace {

// Times CHBond and CContact on one generated molecule per size. Build writes the residues as PDB
// text through Put, reads them back through the typing fixture, then gives the atoms their types
// and bonds; Unit supplies the directions for the added atoms. Both benchmarks build the molecule
// before the timed loop and make a fresh calculation object in each pass. Report then turns the
// last pass's list size and the elapsed time into counters.
Cartesian Unit(Cartesian const& v) {
  double const l = std::sqrt(v.get_x() * v.get_x() + v.get_y() * v.get_y() + v.get_z() * v.get_z());
  return Cartesian(v.get_x() / l, v.get_y() / l, v.get_z() / l, 1.0);
}

void Put(moltest::Pdb& pdb, const char* name, sstest::Res const& r, Cartesian const& p,
         const char* element) {
  pdb.Atom(name, r.name.c_str(), r.chain, std::to_string(r.seq).c_str(), p.get_x(), p.get_y(),
           p.get_z(), element);
}

// Members are destroyed in reverse order, so the molecule goes before the typing object that read
// it.
struct Structure {
  hbtest::Typing typing;
  std::unique_ptr<hbtest::Molecule> mol;
  int atoms = 0;
};

// The structure written with its extra atoms, then typed and bonded residue by residue (a
// peptide bond wherever the previous C lies within 1.5 Å of the N).
std::unique_ptr<Structure> Build(int residues) {
  std::vector<sstest::Res> res = sstest::Packed(residues);
  moltest::Pdb pdb;
  for (size_t i = 0; i < res.size(); ++i) {
    sstest::Res& r = res[i];
    // Picks indices 4, 9, 14 and so on. The new name must be set before the first Put, which
    // writes r.name on every atom line of the residue.
    bool const serine = i % 5 == 4;
    if (serine) r.name = "SER";
    Put(pdb, " N  ", r, r.n, " N");
    Put(pdb, " CA ", r, r.ca, " C");
    Put(pdb, " C  ", r, r.c, " C");
    Put(pdb, " O  ", r, r.o, " O");
    // The amide hydrogen is placed from the previous residue's C, so the first residue of a chain,
    // or one after a break, gets none.
    bool const linked = i > 0 && res[i - 1].chain == r.chain &&
                        (res[i - 1].c - r.n).length() < 1.5;
    // The sum of the unit vectors from the previous C to N and from CA to N points away from both
    // neighbours; H goes 1.01 Å along it.
    if (linked)
      Put(pdb, " H  ", r, r.n + 1.01 * Unit(Unit(r.n - res[i - 1].c) + Unit(r.n - r.ca)), " H");
    if (serine) {
      // Points away from both N and C. The side chain is laid out straight along this line, so the
      // offsets add up: CB at 1.53, OG at 1.53 + 1.43 = 2.96 and HG at 2.96 + 0.96 = 3.92 Å from
      // CA.
      Cartesian const u = Unit(Unit(r.ca - r.n) + Unit(r.ca - r.c));
      Put(pdb, " CB ", r, r.ca + 1.53 * u, " C");
      Put(pdb, " OG ", r, r.ca + 2.96 * u, " O");
      Put(pdb, " HG ", r, r.ca + 3.92 * u, " H");
    }
  }
  auto s = std::make_unique<Structure>();
  qeltest::Capture([&] { s->mol = s->typing.Read(pdb); });
  CMMANManager& mol = *s->mol;
  // Atom names as looked up in the molecule, without the padding used in the PDB text, each with
  // the type it receives. Atoms a residue lacks, such as H or CB, are passed over.
  static const std::pair<const char*, const char*> kTypes[] = {
      {"N", "NH1"}, {"CA", "C"}, {"C", "C"}, {"O", "O"},
      {"H", "HNH1"}, {"CB", "C"}, {"OG", "OH1"}, {"HG", "HOH1"}};
  CAtom* previousC = nullptr;
  CChain* previousChain = nullptr;
  for (CResidue* r : mmantest::AllResidues(mol)) {
    for (auto const& t : kTypes)
      if (CAtom* a = r->GetAtom(t.first)) s->typing.Type(mol, a, t.second);
    auto at = [&](const char* name) { return r->GetAtom(name); };
    hbtest::Bond(at("N"), at("CA"));
    hbtest::Bond(at("CA"), at("C"));
    hbtest::Bond(at("C"), at("O"));
    if (at("H")) hbtest::Bond(at("N"), at("H"));
    // The same chain and 1.5 Å test that decided on the H above, now on the coordinates read back.
    // previousC is null for the first residue, which therefore gets no peptide bond.
    if (previousC && previousChain == r->GetChain() && mol.BondLength(previousC, at("N")) < 1.5)
      hbtest::Bond(previousC, at("N"));
    // CB, OG and HG are written together, so finding CB is enough to bond all three.
    if (at("CB")) {
      hbtest::Bond(at("CA"), at("CB"));
      hbtest::Bond(at("CB"), at("OG"));
      hbtest::Bond(at("OG"), at("HG"));
    }
    previousC = at("C");
    previousChain = r->GetChain();
  }
  s->atoms = mol.GetNumberOfAtoms();
  return s;
}

void Report(benchmark::State& state, int residues, int atoms, size_t listed) {
  state.SetComplexityN(residues);
  state.counters["atoms"] = atoms;
  state.counters["listed"] = static_cast<double>(listed);
  // Dividing by the time and inverting gives seconds per residue: 10 passes over 1,000 residues in
  // 0.02 s give 2e-6, shown with a micro prefix.
  state.counters["per_residue_us"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * residues,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void HydrogenBonds(benchmark::State& state) {
  int const residues = static_cast<int>(state.range(0));
  auto s = Build(residues);
  size_t listed = 0;
  for (auto _ : state) {
    CHBond hb(s->mol.get());
    benchmark::DoNotOptimize(hb.Calculate(false));
    listed = hb.connections.atoms1.size();
  }
  Report(state, residues, s->atoms, listed);
}

// The mode travels as the first integer parameter; all other parameters are the same for both
// contact benchmarks. The counts 4 and 3 passed to SetParams must match the array lengths.
void Contacts(benchmark::State& state, int mode) {
  int const residues = static_cast<int>(state.range(0));
  auto s = Build(residues);
  size_t listed = 0;
  for (auto _ : state) {
    CContact contact(s->mol.get());
    double reals[4] = {0.0, 4.0, 0.0, 0.9};
    int ints[3] = {mode, 0, 0};
    contact.SetParams(4, reals, 3, ints);
    benchmark::DoNotOptimize(contact.Calculate(false));
    listed = contact.connections.atoms1.size();
  }
  Report(state, residues, s->atoms, listed);
}

void ContactsByFraction(benchmark::State& state) { Contacts(state, 1); }
void ContactsByDistance(benchmark::State& state) { Contacts(state, 2); }

// The linear fit takes its N from the SetComplexityN call in Report, which is the residue count
// and not the atom count.
BENCHMARK(HydrogenBonds)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(ContactsByFraction)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(ContactsByDistance)->Arg(1000)->Arg(2500)->Arg(5000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
