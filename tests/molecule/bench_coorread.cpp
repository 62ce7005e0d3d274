// Reading an mmCIF atom_site loop that carries only the label items, whose auth items the
// reading adds from their label twins before mmdb2 sees the text, beside the same loop with
// both: from 10,000 to 160,000 atoms. The two should stay close; adding the items row by row in
// place made the first grow with the square of the file (80 s for 196,000 atoms).
// TextField: a small model after a free-text field of 25,000 to 200,000 lines in a category the
// reading takes nothing from. It should grow with the lines and read 200,000 of them in well under
// a second; mmdb2's parse of a text field grows as its square (32.7 s for 200,000 lines).
// LongField: a field of 200,000 lines in each of four categories, one mmdb2 reads nothing from
// and three it reads (_struct.pdbx_descriptor, _exptl.details, _struct_keywords.text), with line
// feeds and with CR LF line ends: each should read in under a second (20 to 24 s when mmdb2
// parsed such fields itself).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "molecule/coorread.h"
#include "molecule/mmut_manager.h"
#include "tests/harness/capture.h"

namespace {

// Residues of four atoms along a line, 26 chains of at most 9,999 residues.
std::string Cif(int atoms, bool auth) {
  std::string text = "data_bench\nloop_\n";
  for (char const* tag : {"group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
                          "label_asym_id", "label_entity_id", "label_seq_id", "Cartn_x", "Cartn_y", "Cartn_z",
                          "occupancy", "B_iso_or_equiv", "pdbx_PDB_model_num"})
    text += std::string("_atom_site.") + tag + "\n";
  if (auth)
    for (char const* tag : {"auth_seq_id", "auth_comp_id", "auth_asym_id", "auth_atom_id"})
      text += std::string("_atom_site.") + tag + "\n";
  char const* const names[4][2] = {{"N", "N"}, {"CA", "C"}, {"C", "C"}, {"O", "O"}};
  char row[160];
  for (int i = 0; i < atoms; ++i) {
    int const residue = i / 4, chain = residue / 9999, seq = residue % 9999 + 1;
    char const id = char('A' + chain % 26);
    std::snprintf(row, sizeof row, "ATOM %d %s %s . GLY %c 1 %d %.3f %.3f %.3f 1.00 20.00 ", i + 1, names[i % 4][1],
                  names[i % 4][0], id, seq, 1.2 * (i % 4) + 3.8 * (residue % 100), 4.0 * (residue / 100 % 100),
                  4.0 * (residue / 10000));
    text += row;
    if (auth) text += std::to_string(seq) + " GLY " + id + " " + names[i % 4][0] + " ";
    text += "1\n";
  }
  return text;
}

void Read(benchmark::State& state, bool auth) {
  int const atoms = static_cast<int>(state.range(0));
  qeltest::TempDir dir;
  std::string const path = dir.file("atoms.cif");
  qeltest::WriteFile(path, Cif(atoms, auth));
  for (auto _ : state) {
    CMMUTManager mol;
    benchmark::DoNotOptimize(ReadCoordinateFile(mol, path).status);
  }
  state.SetComplexityN(atoms);
}

void ReadLabelOnly(benchmark::State& state) { Read(state, false); }
// The same atoms with both sets of items: the reading library's own time.
void ReadWithAuth(benchmark::State& state) { Read(state, true); }

// The model of four atoms, then a text field of `lines` lines.
std::string TextField(int lines) {
  std::string text = Cif(4, true);
  text += "_pdbx_struct_details.text\n;\n";
  for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i) + " of a long free text about the model\n";
  return text + ";\n";
}

void ReadTextField(benchmark::State& state) {
  int const lines = static_cast<int>(state.range(0));
  qeltest::TempDir dir;
  std::string const path = dir.file("field.cif");
  qeltest::WriteFile(path, TextField(lines));
  for (auto _ : state) {
    CMMUTManager mol;
    benchmark::DoNotOptimize(ReadCoordinateFile(mol, path).status);
  }
  state.SetComplexityN(lines);
}

// The categories of LongField, by its first argument.
char const* const kFieldTags[] = {"_pdbx_struct_details.text", "_struct.pdbx_descriptor", "_exptl.details",
                                  "_struct_keywords.text"};

void ReadLongField(benchmark::State& state) {
  char const* const tag = kFieldTags[state.range(0)];
  bool const returns = state.range(1) != 0;
  std::string text = Cif(4, true) + tag + "\n;\n";
  for (int i = 0; i < 200000; ++i) text += "line " + std::to_string(i) + " of a long free text about the model\n";
  text += ";\n";
  if (returns) {
    std::string crlf;
    crlf.reserve(text.size() + 200100);
    for (char c : text) c == '\n' ? crlf += "\r\n" : crlf += c;
    text.swap(crlf);
  }
  qeltest::TempDir dir;
  std::string const path = dir.file("field.cif");
  qeltest::WriteFile(path, text);
  for (auto _ : state) {
    CMMUTManager mol;
    benchmark::DoNotOptimize(ReadCoordinateFile(mol, path).status);
  }
  state.SetLabel(std::string(tag) + (returns ? " CR LF" : " LF"));
}

}  // namespace

BENCHMARK(ReadLongField)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(ReadTextField)->RangeMultiplier(2)->Range(25000, 200000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(ReadLabelOnly)->RangeMultiplier(4)->Range(10000, 160000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(ReadWithAuth)->RangeMultiplier(4)->Range(10000, 160000)->Unit(benchmark::kMillisecond)->Complexity();
