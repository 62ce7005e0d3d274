// Reading an mmCIF atom_site loop that carries only the label items, whose auth items the
// reading adds from their label twins before mmdb2 sees the text, beside the same loop with
// both: from 10,000 to 160,000 atoms. The two should stay close; adding the items row by row in
// place made the first grow with the square of the file (80 s for 196,000 atoms).
// Pdb: a PDB text of 10,000 to 160,000 atoms under a header of title, sequence, secondary
// structure and cell records. The text passes before mmdb2 should stay a small part of the time
// beside mmdb2's own reading: compare against the library before a change to them.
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

// Reads the text, stored under `name`, once an iteration; the benchmark's range is its size.
void ReadText(benchmark::State& state, std::string const& name, std::string const& text) {
  qeltest::TempDir dir;
  std::string const path = dir.file(name);
  qeltest::WriteFile(path, text);
  for (auto _ : state) {
    CMMUTManager mol;
    benchmark::DoNotOptimize(ReadCoordinateFile(mol, path).status);
  }
  state.SetComplexityN(state.range(0));
}

void Read(benchmark::State& state, bool auth) { ReadText(state, "atoms.cif", Cif(int(state.range(0)), auth)); }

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

void ReadTextField(benchmark::State& state) { ReadText(state, "field.cif", TextField(int(state.range(0)))); }

// Residues of four atoms along a line, in chains of 9,999 residues, after a header in order.
std::string Pdb(int atoms) {
  std::string text = "HEADER    BENCH                                   01-JAN-00   0XXX\n"
                     "TITLE     ATOMS ALONG A LINE\n";
  for (int i = 0; i < 200; ++i) text += "REMARK   3   A LINE OF THE REFINEMENT REMARKS " + std::to_string(i) + "\n";
  text += "SEQRES   1 A    4  GLY GLY GLY GLY\n"
          "HELIX    1   1 GLY A    1  GLY A   20  1                                  20\n"
          "SHEET    1   A 2 GLY A  30  GLY A  34  0\n"
          "SHEET    2   A 2 GLY A  40  GLY A  44 -1\n"
          "CRYST1  100.000  100.000  100.000  90.00  90.00  90.00 P 1           1\n";
  char const* const names[4][2] = {{" N  ", "N"}, {" CA ", "C"}, {" C  ", "C"}, {" O  ", "O"}};
  char row[100];
  for (int i = 0; i < atoms; ++i) {
    int const residue = i / 4, chain = residue / 9999, seq = residue % 9999 + 1;
    std::snprintf(row, sizeof row, "ATOM  %5d %s GLY %c%4d    %8.3f%8.3f%8.3f  1.00 20.00           %s\n",
                  (i + 1) % 100000, names[i % 4][0], char('A' + chain % 26), seq, 1.2 * (i % 4) + 3.8 * (residue % 100),
                  4.0 * (residue / 100 % 100), 4.0 * (residue / 10000), names[i % 4][1]);
    text += row;
  }
  return text + "END\n";
}

void ReadPdb(benchmark::State& state) { ReadText(state, "atoms.pdb", Pdb(int(state.range(0)))); }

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
  ReadText(state, "field.cif", text);
  state.SetLabel(std::string(tag) + (returns ? " CR LF" : " LF"));
}

}  // namespace

BENCHMARK(ReadPdb)->RangeMultiplier(4)->Range(10000, 160000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(ReadLongField)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(ReadTextField)->RangeMultiplier(2)->Range(25000, 200000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(ReadLabelOnly)->RangeMultiplier(4)->Range(10000, 160000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(ReadWithAuth)->RangeMultiplier(4)->Range(10000, 160000)->Unit(benchmark::kMillisecond)->Complexity();
