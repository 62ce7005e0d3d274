// The secondary structure stage of the main job on a CA-only chain that takes its helices from
// an mmCIF file's struct_conf: one chain of 9,999 residues wound as a helix; argument: the number
// of struct_conf helix rows, each of 5 residues, their starts spread along the chain. Timed: the
// stage alone (the file's rows read and matched to the chain's residues, and the ribbon built), on
// a freshly read file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "examples/ribbon_snapshot/snapshot.h"
#include "tests/harness/capture.h"

namespace {

constexpr int kResidues = 9999;

std::string HelixRowsCif(int rows) {
  std::string cif = "data_rows\nloop_\n_struct_conf.conf_type_id\n_struct_conf.id\n_struct_conf.beg_label_asym_id\n"
                    "_struct_conf.beg_label_seq_id\n_struct_conf.end_label_asym_id\n_struct_conf.end_label_seq_id\n"
                    "_struct_conf.beg_auth_asym_id\n_struct_conf.beg_auth_seq_id\n_struct_conf.end_auth_asym_id\n"
                    "_struct_conf.end_auth_seq_id\n";
  char row[200];
  for (int i = 0; i < rows; ++i) {
    int const first = 1 + int((long long)i * 7919 % (kResidues - 5));
    std::snprintf(row, sizeof row, "HELX_P HELX_P%d A %d A %d A %d A %d\n", i + 1, first, first + 4, first, first + 4);
    cif += row;
  }
  cif += "#\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.label_atom_id\n"
         "_atom_site.label_comp_id\n_atom_site.label_asym_id\n_atom_site.label_seq_id\n_atom_site.Cartn_x\n"
         "_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.auth_seq_id\n_atom_site.auth_asym_id\n"
         "_atom_site.pdbx_PDB_model_num\n";
  // An alpha helix's CA atoms: 2.3 A from its axis, 100 degrees and 1.5 A on from one to the next.
  for (int r = 1; r <= kResidues; ++r) {
    double const turn = r * 100.0 * M_PI / 180.0;
    std::snprintf(row, sizeof row, "ATOM %d C CA ALA A %d %.3f %.3f %.3f %d A 1\n", r, r, 2.3 * std::cos(turn),
                  2.3 * std::sin(turn), 1.5 * r - 7500.0, r);
    cif += row;
  }
  return cif + "#\n";
}

void RecordedHelices(benchmark::State& state) {
  qeltest::TempDir dir;
  std::string const path = dir.file("rows.cif");
  qeltest::WriteFile(path, HelixRowsCif(int(state.range(0))));
  for (auto _ : state) {
    state.PauseTiming();
    Snapshot snapshot;
    bool read = false;
    qeltest::Capture([&] { read = snapshot.Read(path); });
    if (!read) {
      state.SkipWithError("the file is not read");
      break;
    }
    snapshot.FindBonds();
    state.ResumeTiming();
    std::pair<int, int> const elements = snapshot.FindSecondaryStructure();
    benchmark::DoNotOptimize(elements);
    state.counters["helices"] = elements.first;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(RecordedHelices)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
