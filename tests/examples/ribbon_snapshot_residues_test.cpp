// The main job's ribbon through residues as files give them: a modified residue in the chain (a
// selenomethionine) drawn as its standard twin, CA-only chains given the secondary structure the
// file's helix and sheet records name, and the ribbon reaching a chain's end CAs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "examples/ribbon_snapshot/recorded_structure.h"
#include "examples/ribbon_snapshot/residue_rules.h"
#include "examples/ribbon_snapshot/snapshot.h"
#include "molecule/coorread.h"
#include "tests/examples/staged.h"
#include "tests/harness/capture.h"

namespace {

char const kEntries[] = "/usr/share/doc/mustang-testdata/examples/pdbs/";

// The entry's lines, each through `edit` (which may drop one by making it empty).
template <class Edit>
std::string Edited(std::string const& entry, Edit edit) {
  std::string const text = qeltest::ReadFile(kEntries + entry + ".pdb");
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t const end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    edit(line);
    if (!line.empty()) out += line + "\n";
  }
  return out;
}

bool IsAtom(std::string const& line) {
  return (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) && line.size() >= 54;
}
int SeqNum(std::string const& line) { return std::atoi(line.substr(22, 4).c_str()); }

// Every stage on one text, the picture and the scene written: the stages' counts and the scene.
struct Drawn {
  explicit Drawn(std::string const& pdb_text, std::string const& name = "in.pdb") {
    qeltest::WriteFile(dir.file(name), pdb_text);
    qeltest::Capture([&] {
      qeltest::Built built;
      if (!qeltest::ReadAndBuild(snapshot, dir.file(name), &built)) return;
      elements = built.elements, primitives = built.primitives;
      ok = snapshot.WritePicture(dir.file("out.png")) && snapshot.WritePovray(dir.file("out.pov"));
    });
    pov = qeltest::ReadFile(dir.file("out.pov"));
  }
  // The secondary-structure code of each residue, in chain order.
  std::vector<int> Codes() const {
    std::vector<int> codes;
    CModel* model = snapshot.Molecule().GetModel(1);
    for (int c = 0; model && c < model->GetNumberOfChains(); ++c)
      for (int r = 0; r < model->GetChain(c)->GetNumberOfResidues(); ++r)
        codes.push_back(model->GetChain(c)->GetResidue(r)->SSE);
    return codes;
  }
  qeltest::TempDir dir;
  Snapshot snapshot;
  std::pair<int, int> elements{-1, -1};
  std::pair<std::size_t, std::size_t> primitives{0, 0};
  std::string pov;
  bool ok = false;
};

// A residue of 2drp1's helix, of a strand, of the loop between and at each end of the chain,
// named MSE as a HETATM record (its SD a selenium), and named MET as an ATOM record, the chain
// alone or after another: the same helices, strands, ribbon pieces, residue codes and scene.
// Without a dictionary mmdb2 does not know MSE as an amino acid.
TEST(RibbonSnapshotResidues, ASelenomethionineDrawsAsItsMethionineTwin) {
  // 1sp1's chain 40 A along x, put before 2drp1's: a later chain's residues count as much.
  std::string const before = Edited("1sp1", [](std::string& line) {
    if (!IsAtom(line)) return;
    char x[16];
    std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + 40.0);
    line = line.substr(0, 30) + x + line.substr(38);
  });
  struct Case {
    int seq;
    bool second;  // 2drp1's chain after 1sp1's
  } const cases[] = {{103, false}, {107, false}, {113, false}, {122, false},
                     {126, false}, {136, false}, {107, true},  {126, true}};
  for (auto const& c : cases) {
    int const seq = c.seq;
    SCOPED_TRACE(std::to_string(seq) + (c.second ? ", the second chain" : ""));
    auto named = [&](char const* record, char const* name, bool selenium) {
      return (c.second ? before : std::string()) + Edited("2drp1", [=](std::string& line) {
        if (!IsAtom(line) || SeqNum(line) != seq) return;
        line = (std::string(record) + "      ").substr(0, 6) + line.substr(6, 11) + name + line.substr(20);
        if (selenium && line.substr(12, 4) == " SD ") {
          line.replace(12, 4, "SE  ");
          line.resize(80, ' ');
          line.replace(76, 2, "SE");
        }
      });
    };
    Drawn const mse(named("HETATM", "MSE", true)), met(named("ATOM", "MET", false));
    ASSERT_TRUE(mse.ok && met.ok);
    EXPECT_EQ(mse.elements, met.elements);
    EXPECT_EQ(mse.primitives, met.primitives);
    EXPECT_EQ(mse.Codes(), met.Codes());
    EXPECT_TRUE(mse.pov == met.pov) << "the scenes differ";
  }
}

struct Point {
  double x, y, z;
  double Length() const { return std::sqrt(x * x + y * y + z * z); }
};
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point operator*(double s, Point a) { return {s * a.x, s * a.y, s * a.z}; }
Point Cross(Point a, Point b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Point Unit(Point a) { return (1.0 / a.Length()) * a; }
// The atom bonded to c at `bond`, at the angle b-c-it and the torsion a-b-c-it, in degrees.
Point Place(Point a, Point b, Point c, double bond, double angle, double torsion) {
  double const t = angle * M_PI / 180.0, p = torsion * M_PI / 180.0;
  Point const bc = Unit(c - b), n = Unit(Cross(b - a, bc)), m = Cross(n, bc);
  return c + (-bond * std::cos(t)) * bc + (bond * std::sin(t) * std::cos(p)) * m +
         (bond * std::sin(t) * std::sin(p)) * n;
}

// A peptide of residues `names`, chain A from 1, on a backbone of ideal bonds and the torsions
// phi and psi (a helix by default) as a PDB text: N, CA, C and O, a CB but in GLY, an H on each N
// after the first with `hydrogens`, and for MSE an SE. The caps keep what force fields give them:
// ACE its C, O and a CH3 where a CA would be, NME its N, H and a CH3; they and MSE are HETATM.
std::string Peptide(std::vector<std::string> const& names, bool hydrogens, double phi = -57.8, double psi = -47.0) {
  std::string text;
  char line[96];
  int serial = 0;
  auto put = [&](char const* name, std::string const& residue, int seq, Point at, char const* element) {
    bool const het = residue == "ACE" || residue == "NME" || residue == "MSE";
    std::snprintf(line, sizeof line, "%-6s%5d %-4s %3s A%4d    %8.3f%8.3f%8.3f  1.00 20.00          %2s\n",
                  het ? "HETATM" : "ATOM", ++serial, name, residue.c_str(), seq, at.x, at.y, at.z, element);
    text += line;
  };
  Point n{0, 0, 0}, ca{1.458, 0, 0}, c = Place({0, 1, 0}, n, ca, 1.525, 111.2, -60.0), before{0, 0, 0};
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string const& r = names[i];
    int const seq = static_cast<int>(i) + 1;
    bool const ace = r == "ACE", nme = r == "NME";
    if (!ace) put(" N", r, seq, n, "N");
    if (!ace && hydrogens && i > 0) put(" H", r, seq, n + 1.01 * Unit(Unit(n - before) + Unit(n - ca)), "H");
    put(ace || nme ? " CH3" : " CA", r, seq, ca, "C");
    if (!nme) {
      put(" C", r, seq, c, "C");
      put(" O", r, seq, Place(n, ca, c, 1.231, 120.5, psi + 180.0), "O");
    }
    if (!ace && !nme && r != "GLY") {
      Point const cb = Place(c, n, ca, 1.53, 110.5, -122.6);
      put(" CB", r, seq, cb, "C");
      if (r == "MSE") put("SE", r, seq, Place(n, ca, cb, 1.95, 114.0, 180.0), "SE");
    }
    Point const next_n = Place(n, ca, c, 1.329, 116.2, psi);
    Point const next_ca = Place(ca, c, next_n, 1.458, 121.7, 180.0);
    before = c;
    c = Place(c, next_n, next_ca, 1.525, 111.2, phi);
    n = next_n;
    ca = next_ca;
  }
  return text + "END\n";
}

// The program's secondary-structure stage line without its time; empty when it has none.
std::string StructureLine(std::string const& out) {
  std::size_t const at = out.find("Secondary structure: ");
  if (at == std::string::npos) return "";
  return out.substr(at, out.find(" (", at) - at);
}

// Peptides as simulation packages and the archive write them, with modified residues (MSE) and
// force-field names (CYX, HIE, HID, HIP) that mmdb2's table does not know, its caps (ACE, NME), in
// which mmdb2 finds no secondary structure (too few amino acids) or a helix: with and without
// hydrogens, from a PDB and an mmCIF text, each takes the structure of its twin of standard names
// and keeps its own names; the program draws each with status 0. mmdb2 is handed the modified ones
// with the rest; where it found none it used to free what the main job then freed again.
TEST(RibbonSnapshotResidues, ModifiedAndForceFieldResiduesDrawWhereverMmdb2FindsNoStructure) {
  std::vector<std::string> const helix = {"ACE", "ALA", "CYX", "HIE", "LEU", "HID", "GLU", "HIP", "LYS", "ALA",
                                          "CYX", "LEU", "HIE", "ALA", "GLU", "LYS", "HID", "ALA", "LEU", "HIP",
                                          "GLU", "ALA", "LYS", "CYX", "ALA", "HIE", "LEU", "ALA", "NME"};
  auto standard = [](std::vector<std::string> names) {
    for (std::string& name : names) {
      if (name == "MSE") name = "MET";
      if (name == "CYX") name = "CYS";
      if (name == "HIE" || name == "HID" || name == "HIP") name = "HIS";
    }
    return names;
  };
  struct Case {
    char const* name;
    std::vector<std::string> residues;
    int found;    // mmdb2's code for the model
    bool drawn;   // one helix, else none; no strand
  } const cases[] = {
      {"MSE dipeptide", {"MSE", "ASP"}, mmdb::SSERC_noSSE, false},
      {"one MSE, in no chain", {"MSE"}, mmdb::SSERC_noAminoacids, false},
      {"one ALA", {"ALA"}, mmdb::SSERC_noSSE, false},
      {"capped HIE", {"ACE", "HIE", "NME"}, mmdb::SSERC_noSSE, false},
      {"capped CYX, HID", {"ACE", "CYX", "HID", "NME"}, mmdb::SSERC_noSSE, false},
      {"capped helix", helix, mmdb::SSERC_Ok, true},
      {"caps alone", {"ACE", "NME"}, mmdb::SSERC_noAminoacids, false},
  };
  for (auto const& c : cases) {
    std::pair<int, int> const expected{c.drawn ? 1 : 0, 0};
    std::string const line =
        std::string("Secondary structure: ") + (c.drawn ? "1 helix" : "0 helices") + ", 0 strands";
    // With hydrogens first: the program's run of the modified text, on which a fault would end it,
    // comes before the stages run in process.
    for (bool const hydrogens : {true, false}) {
      for (bool const cif : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (hydrogens ? ", hydrogens" : "") + (cif ? ", mmCIF" : ""));
        qeltest::TempDir dir;
        std::string inputs[2];
        for (int twin = 0; twin < 2; ++twin) {
          std::string const pdb = dir.file(twin ? "twin.pdb" : "in.pdb");
          inputs[twin] = cif ? dir.file(twin ? "twin.cif" : "in.cif") : pdb;
          qeltest::WriteFile(pdb, Peptide(twin ? standard(c.residues) : c.residues, hydrogens));
          if (cif) {
            CMMDBManager mol;
            ASSERT_EQ(ReadCoordinateFile(mol, pdb).status, 0);
            ASSERT_EQ(mol.WriteCIFASCII(inputs[twin].c_str()), mmdb::Error_NoError);
          }
        }
        if (hydrogens) {
          qeltest::CommandRun const run =
              qeltest::RunProgram("'" + dir.file("out.png") + "' '" + inputs[0] + "'", dir.file("err"));
          ASSERT_EQ(run.status, 0) << qeltest::ReadFile(dir.file("err"));
          EXPECT_EQ(StructureLine(run.out), line);
        }
        std::pair<int, int> elements[2];
        std::vector<int> codes[2];
        for (int twin = 0; twin < 2; ++twin) {
          Snapshot snapshot;
          qeltest::Built built;
          bool read = false;
          qeltest::Capture([&] { read = qeltest::ReadAndBuild(snapshot, inputs[twin], &built); });
          ASSERT_TRUE(read);
          elements[twin] = built.elements;
          std::vector<std::string> names;
          CModel* model = snapshot.Molecule().GetModel(1);
          for (int ch = 0; model && ch < model->GetNumberOfChains(); ++ch)
            for (int r = 0; r < model->GetChain(ch)->GetNumberOfResidues(); ++r) {
              names.push_back(model->GetChain(ch)->GetResidue(r)->GetResName());
              codes[twin].push_back(model->GetChain(ch)->GetResidue(r)->SSE);
            }
          EXPECT_EQ(names, twin ? standard(c.residues) : c.residues) << "the residues keep their names";
        }
        EXPECT_EQ(elements[0], expected);
        EXPECT_EQ(elements[1], expected);
        EXPECT_EQ(codes[0], codes[1]);
        Snapshot snapshot;
        int found = -1;
        qeltest::Capture([&] {
          if (!snapshot.Read(inputs[0])) return;
          snapshot.FindBonds();
          found = HydrogenBondedStructure(snapshot.Molecule(), snapshot.Molecule().GetModel(1));
        });
        EXPECT_EQ(found, c.found);
      }
    }
  }
}

// HELIX and SHEET records for the runs of helix (code 6) and strand (1 or 2) codes of a chain
// whose residues are numbered from `first`.
std::string Records(std::vector<int> const& codes, char chain, int first) {
  std::string records;
  char line[128];
  int helices = 0, strands = 0;
  for (std::size_t k = 0; k < codes.size();) {
    bool const helix = codes[k] == 6, strand = codes[k] == 1 || codes[k] == 2;
    std::size_t end = k + 1;
    while (end < codes.size() && (helix ? codes[end] == 6 : strand && (codes[end] == 1 || codes[end] == 2))) ++end;
    int const from = first + static_cast<int>(k), to = first + static_cast<int>(end) - 1;
    if (helix)
      std::snprintf(line, sizeof line, "HELIX  %3d %3d GLY %c %4d  GLY %c %4d  1%36d\n", helices + 1, helices + 1,
                    chain, from, chain, to, (to - from + 1) % 1000),
          records += line, ++helices;
    if (strand)
      std::snprintf(line, sizeof line, "SHEET  %3d   S 9 GLY %c%4d  GLY %c%4d  0\n", strands + 1, chain, from, chain,
                    to),
          records += line, ++strands;
    k = end;
  }
  return records;
}

// The ids a span's row gives its ends: label and author ids, label ids alone (as the dictionary
// requires), author ids alone (the label ids "?"), author ids at its first end alone ("?" at the
// last), or as mmdb2 writes struct_conf (label ids, with its own items), which it reads back.
enum class Ids { kBoth, kLabels, kAuthors, kFirstAuthor, kMmdb2 };

// A CA trace (PDB text, residues numbered from `first` in `chain`) as mmCIF, its helices in
// struct_conf and its strands in struct_sheet_range, each by the ids given (a helix given both with
// its insertion codes "?"); label_asym_id "L", label_seq_id from 1.
std::string TraceCif(std::vector<int> const& codes, std::string const& trace, int first, char chain, Ids helix_ids,
                     Ids sheet_ids = Ids::kBoth) {
  auto tags = [](std::string const& category, Ids ids) {
    std::string t = "loop_\n_" + category + (category == "struct_conf" ? ".conf_type_id\n" : ".sheet_id\n") + "_" +
                    category + ".id\n";
    if (ids == Ids::kMmdb2)
      return t + "_struct_conf.pdb_id\n_struct_conf.beg_label_comp_id\n_struct_conf.beg_label_asym_id\n"
                 "_struct_conf.beg_label_seq_id\n_struct_conf.ndb_beg_label_ins_code_pdb\n"
                 "_struct_conf.end_label_comp_id\n_struct_conf.end_label_asym_id\n_struct_conf.end_label_seq_id\n"
                 "_struct_conf.ndb_end_label_ins_code_pdb\n_struct_conf.ndb_helix_class_pdb\n"
                 "_struct_conf.details\n_struct_conf.ndb_length\n";
    for (char const* end : {"beg", "end"})
      if (ids != Ids::kAuthors)
        t += "_" + category + "." + end + "_label_asym_id\n_" + category + "." + end + "_label_seq_id\n";
    for (char const* end : {"beg", "end"})
      if (ids != Ids::kLabels)
        t += "_" + category + "." + end + "_auth_asym_id\n_" + category + "." + end + "_auth_seq_id\n";
    if (ids == Ids::kBoth && category == "struct_conf")
      t += "_struct_conf.pdbx_beg_PDB_ins_code\n_struct_conf.pdbx_end_PDB_ins_code\n";
    return t;
  };
  auto row = [&](std::string const& id, int from, int to, Ids ids) {
    char text[160];
    if (ids == Ids::kMmdb2) {
      // Its ids are numbers: it reads no other.
      std::string const n = id.substr(id.find_last_not_of("0123456789") + 1);
      std::snprintf(text, sizeof text, "HELX_P %s %s GLY L %d . GLY L %d . 1 . %d\n", n.c_str(), n.c_str(), from, to,
                    to - from + 1);
      return std::string(text);
    }
    std::string r = id;
    if (ids != Ids::kAuthors)
      std::snprintf(text, sizeof text, " L %d L %d", from, to), r += text;
    if (ids == Ids::kBoth || ids == Ids::kAuthors)
      std::snprintf(text, sizeof text, " %c %d %c %d", chain, first + from - 1, chain, first + to - 1), r += text;
    if (ids == Ids::kFirstAuthor) std::snprintf(text, sizeof text, " %c %d ? ?", chain, first + from - 1), r += text;
    return r + "\n";
  };
  std::string cif = "data_trace\n" + tags("struct_conf", helix_ids);
  std::string const codes_unknown = helix_ids == Ids::kBoth ? " ? ?" : "";
  std::string sheets = tags("struct_sheet_range", sheet_ids);
  std::string atoms = "loop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.label_atom_id\n"
                      "_atom_site.label_comp_id\n_atom_site.label_asym_id\n_atom_site.label_seq_id\n"
                      "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.auth_seq_id\n"
                      "_atom_site.auth_asym_id\n_atom_site.pdbx_PDB_model_num\n";
  int helices = 0, strands = 0, serial = 0;
  for (std::size_t k = 0; k < codes.size();) {
    std::size_t end = k + 1;
    bool const helix = codes[k] == 6, strand = codes[k] == 1 || codes[k] == 2;
    while (end < codes.size() && (helix ? codes[end] == 6 : strand && (codes[end] == 1 || codes[end] == 2))) ++end;
    int const from = static_cast<int>(k) + 1, to = static_cast<int>(end);  // label numbers from 1
    if (helix) {
      cif += row("HELX_P HELX_P" + std::to_string(++helices), from, to, helix_ids);
      cif.insert(cif.size() - 1, codes_unknown);
    }
    if (strand) sheets += row("S " + std::to_string(++strands), from, to, sheet_ids);
    k = end;
  }
  char line[160];
  std::istringstream lines(trace);
  for (std::string text; std::getline(lines, text);)
    if (IsAtom(text))
      std::snprintf(line, sizeof line, "ATOM %d C CA %s L %d %.3f %.3f %.3f %d %c 1\n", ++serial,
                    text.substr(17, 3).c_str(), SeqNum(text) - first + 1, std::stod(text.substr(30, 8)),
                    std::stod(text.substr(38, 8)), std::stod(text.substr(46, 8)), SeqNum(text), chain),
          atoms += line;
  return cif + "#\n" + sheets + "#\n" + atoms + "#\n";
}

// The helices and strands an mmCIF text draws through the stages up to the secondary structure,
// and the chains that took the file's records; {-1, -1} when it is not read.
std::pair<int, int> CifElements(std::string const& cif, std::vector<std::string>* chains) {
  qeltest::TempDir dir;
  std::string const path = dir.file("trace.cif");
  qeltest::WriteFile(path, cif);
  Snapshot from_cif;
  std::pair<int, int> elements{-1, -1};
  qeltest::Capture([&] {
    if (!from_cif.Read(path)) return;
    from_cif.FindBonds();
    elements = from_cif.FindSecondaryStructure();
  });
  *chains = from_cif.RecordedChains();
  return elements;
}

// An ensemble of two copies of `model` as the archive writes one: NUMMDL, the `header` records,
// then the MODEL records.
std::string Ensemble(std::string const& header, std::string const& model) {
  return "NUMMDL    2\n" + header + "MODEL        1\n" + model + "ENDMDL\nMODEL        2\n" + model + "ENDMDL\nEND\n";
}

// 2drp1's CA trace, the codes the whole entry is found to have and its drawn elements, and the
// HELIX and SHEET records of those codes.
struct CaTrace {
  CaTrace() {
    Drawn const whole(Edited("2drp1", [](std::string&) {}));
    ok = whole.ok;
    codes = whole.Codes();
    elements = whole.elements;
    primitives = whole.primitives;
    text = Edited("2drp1", [&](std::string& line) {
      if (!IsAtom(line)) return;
      if (line.substr(12, 4) != " CA ") {
        line.clear();
      } else if (first == 0) {
        first = SeqNum(line);
        chain = line[21];
      }
    });
    records = Records(codes, chain, first);
    for (int code : codes) expected.push_back(code == 2 ? 1 : code == 6 || code == 1 ? code : 0);
  }
  std::vector<int> codes, expected;  // the whole entry's, and those its records give the trace
  bool ok = false;
  std::pair<int, int> elements;
  std::pair<std::size_t, std::size_t> primitives;
  std::string text, records;
  int first = 0;
  char chain = ' ';
};

// 2drp1 cut down to its CA atoms, with HELIX and SHEET records of the helix and strands the whole
// entry is found to hold, draws that helix and those strands, as ribbons and arrows of the same
// residues, and its stage line says where they came from. Without the records it stays coil.
TEST(RibbonSnapshotResidues, ACAOnlyChainTakesItsHelicesAndStrandsFromTheFilesRecords) {
  CaTrace const t;
  ASSERT_TRUE(t.ok);
  ASSERT_EQ(t.elements, (std::pair<int, int>{1, 3}));
  std::vector<int> const& codes = t.codes;
  int const first = t.first;
  char const chain = t.chain;
  std::string const& trace = t.text;
  std::string const& records = t.records;
  ASSERT_NE(records.find("HELIX"), std::string::npos);
  ASSERT_NE(records.find("SHEET"), std::string::npos);

  Drawn const recorded(records + trace);
  ASSERT_TRUE(recorded.ok);
  EXPECT_EQ(recorded.elements, t.elements);
  EXPECT_EQ(recorded.primitives.first, t.primitives.first);
  std::vector<int> const& expected = t.expected;
  EXPECT_EQ(recorded.Codes(), expected);
  EXPECT_EQ(recorded.snapshot.RecordedChains(), std::vector<std::string>{"J"});

  Drawn const bare(trace);
  ASSERT_TRUE(bare.ok);
  EXPECT_EQ(bare.elements, (std::pair<int, int>{0, 0}));
  EXPECT_TRUE(bare.snapshot.RecordedChains().empty());
  // A chain with its backbone keeps the structure its hydrogen bonds give, whatever the records.
  Drawn const both(records + Edited("2drp1", [](std::string& line) {
                     if (IsAtom(line) && SeqNum(line) % 2 == 0 && line.substr(12, 4) == " CA ") line.clear();
                   }));
  EXPECT_TRUE(both.snapshot.RecordedChains().empty());
  // A trace of N, CA and C without O has no hydrogen bond to find either: the records are taken.
  Drawn const without_o(records + Edited("2drp1", [](std::string& line) {
                          std::string const name = line.size() > 16 ? line.substr(12, 4) : "";
                          if (IsAtom(line) && name != " N  " && name != " CA " && name != " C  ") line.clear();
                        }));
  ASSERT_TRUE(without_o.ok);
  EXPECT_EQ(without_o.Codes(), expected);
  EXPECT_EQ(without_o.snapshot.RecordedChains(), std::vector<std::string>{"J"});

  // The same trace as mmCIF: its struct_conf helix (which mmdb2 does not read) and its
  // struct_sheet_range strands (which mmdb2 reads by their label ids) give the same.
  {
    std::vector<std::string> chains;
    EXPECT_EQ(CifElements(TraceCif(codes, trace, first, chain, Ids::kBoth), &chains), t.elements);
    EXPECT_EQ(chains, std::vector<std::string>(1, std::string(1, chain)));
  }

  // The program's stage line names the chain and the records.
  qeltest::TempDir dir;
  qeltest::WriteFile(dir.file("trace.pdb"), records + trace);
  qeltest::CommandRun run = qeltest::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY '" RIBBON_SNAPSHOT "' '" +
                                                dir.file("out.png") + "' '" + dir.file("trace.pdb") + "' 2>&1");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("\nSecondary structure: 1 helix, 3 strands, chain J from the file's helix and sheet records "
                         "(no backbone N or O) ("),
            std::string::npos)
      << run.out;
}

// The trace's helix and sheet records wherever the text holds them before its END, in an ensemble
// as the archive writes it (NUMMDL, then MODEL records), and the records as an mmCIF file's
// struct_conf gives them by label ids alone: the trace draws the helix and strands of its records
// in-order twin.
TEST(RibbonSnapshotResidues, ACAOnlyChainTakesItsRecordsWhereverTheTextHoldsThem) {
  CaTrace const t;
  ASSERT_EQ(t.elements, (std::pair<int, int>{1, 3}));
  std::string const cryst = "CRYST1   40.000   50.000   60.000  90.00  90.00  90.00 P 1           1\n";
  std::string const half = t.text.substr(0, t.text.find('\n', t.text.size() / 2) + 1),
                    rest = t.text.substr(half.size());
  struct Case {
    char const* name;
    std::string text;
  } const cases[] = {
      {"in order", t.records + cryst + t.text + "END\n"},
      {"just after the cell", cryst + t.records + t.text + "END\n"},
      {"among the atoms", cryst + half + t.records + rest + "END\n"},
      {"after the last atom", cryst + t.text + t.records + "END\n"},
      {"ensemble", Ensemble(t.records, t.text)},
      {"ensemble, records after the cell", Ensemble(cryst + t.records, t.text)},
      {"END above the atoms", "END\n" + cryst + t.text + t.records + "END\n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn const drawn(c.text);
    ASSERT_TRUE(drawn.ok);
    EXPECT_EQ(drawn.elements, t.elements);
    EXPECT_EQ(drawn.Codes(), t.expected);
    EXPECT_EQ(drawn.snapshot.RecordedChains(), std::vector<std::string>(1, std::string(1, t.chain)));
  }
  // Records past the END that ends the text are not the text's.
  Drawn const past(t.text + "END\n" + t.records);
  EXPECT_EQ(past.elements, (std::pair<int, int>{0, 0}));

  for (bool const author : {true, false}) {
    SCOPED_TRACE(author ? "author and label ids" : "label ids alone");
    std::vector<std::string> chains;
    Ids const ids = author ? Ids::kBoth : Ids::kLabels;
    EXPECT_EQ(CifElements(TraceCif(t.codes, t.text, t.first, t.chain, ids), &chains), t.elements);
    EXPECT_EQ(chains, std::vector<std::string>(1, std::string(1, t.chain)));
  }
}

// The trace without the residues of the given numbers, and its expected codes without theirs.
std::pair<std::string, std::vector<int>> Without(CaTrace const& t, std::vector<int> const& seqs) {
  std::string text;
  std::istringstream lines(t.text);
  for (std::string line; std::getline(lines, line);)
    if (!IsAtom(line) || std::find(seqs.begin(), seqs.end(), SeqNum(line)) == seqs.end()) text += line + "\n";
  std::vector<int> codes;
  for (std::size_t k = 0; k < t.expected.size(); ++k)
    if (std::find(seqs.begin(), seqs.end(), t.first + static_cast<int>(k)) == seqs.end())
      codes.push_back(t.expected[k]);
  return {text, codes};
}

// The numbers of the residues of the trace's first run of the code (a strand's: 1).
std::vector<int> RunOf(CaTrace const& t, int code) {
  std::vector<int> seqs;
  for (std::size_t k = 0; k < t.expected.size(); ++k) {
    if (t.expected[k] == code) seqs.push_back(t.first + static_cast<int>(k));
    else if (!seqs.empty()) break;
  }
  return seqs;
}

// A span whose ends the model lacks, as residues not seen in the experiment are: it covers the
// residues of the model between its ends, by chain order, and is dropped only when the model
// holds none of them; from HELIX and SHEET records, and from an mmCIF text by author and by label
// ids. The trace keeps its other spans as they were.
TEST(RibbonSnapshotResidues, ACAOnlySpanCoversTheResiduesBetweenItsEndsThatTheModelHolds) {
  CaTrace const t;
  ASSERT_EQ(t.elements, (std::pair<int, int>{1, 3}));
  std::vector<int> const helix = RunOf(t, 6), strand = RunOf(t, 1);
  ASSERT_GE(helix.size(), 6u);
  ASSERT_GE(strand.size(), 3u);
  struct Case {
    char const* name;
    std::vector<int> missing;
    int helices;
  } const cases[] = {
      {"the helix's first three", {helix[0], helix[1], helix[2]}, 1},
      {"the helix's last", {helix.back()}, 1},
      {"the helix's first and last", {helix.front(), helix.back()}, 1},
      {"inside the helix", {helix[3]}, -1},  // the gap breaks the ribbon: drawn in two
      {"a strand's first and last", {strand.front(), strand.back()}, 1},
      {"the whole helix", helix, 0},
      {"the helix's all but its last", std::vector<int>(helix.begin(), helix.end() - 1), -1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const [text, expected] = Without(t, c.missing);
    ASSERT_NE(std::find(expected.begin(), expected.end(), 1), expected.end());
    Drawn const pdb(t.records + text);
    ASSERT_TRUE(pdb.ok);
    EXPECT_EQ(pdb.Codes(), expected);
    if (c.helices >= 0) {
      EXPECT_EQ(pdb.elements.first, c.helices);
    }
    for (Ids const ids : {Ids::kBoth, Ids::kLabels}) {
      SCOPED_TRACE(ids == Ids::kBoth ? "mmCIF, author ids" : "mmCIF, label ids");
      Drawn const cif(TraceCif(t.codes, text, t.first, t.chain, ids, ids), "in.cif");
      ASSERT_TRUE(cif.ok);
      EXPECT_EQ(cif.Codes(), expected);
      EXPECT_EQ(cif.elements, pdb.elements);
    }
  }
}

// An mmCIF trace's helices and strands by whichever ids their rows give, its author numbers
// apart from its label numbers: rows of author ids alone, of label ids alone, of both, and of an
// author id at one end alone (read by its label ids), in struct_conf and struct_sheet_range, and
// struct_conf as mmdb2 writes it, which mmdb2 reads back by label ids: each draws the helix and
// strands of the trace.
TEST(RibbonSnapshotResidues, ACAOnlyMmcifTracesSpansAreReadByTheIdsTheirRowsGive) {
  CaTrace const t;
  ASSERT_EQ(t.elements, (std::pair<int, int>{1, 3}));
  ASSERT_NE(t.first, 1);
  struct Case {
    char const* name;
    Ids helices, sheets;
  } const cases[] = {
      {"both", Ids::kBoth, Ids::kBoth},
      {"label ids alone", Ids::kLabels, Ids::kLabels},
      {"author ids alone", Ids::kAuthors, Ids::kAuthors},
      {"sheets by author ids alone", Ids::kLabels, Ids::kAuthors},
      {"sheets by label ids alone", Ids::kAuthors, Ids::kLabels},
      {"an author id at one end alone", Ids::kFirstAuthor, Ids::kFirstAuthor},
      {"mmdb2's struct_conf", Ids::kMmdb2, Ids::kLabels},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const cif = TraceCif(t.codes, t.text, t.first, t.chain, c.helices, c.sheets);
    Drawn const drawn(cif, "in.cif");
    ASSERT_TRUE(drawn.ok);
    EXPECT_EQ(drawn.elements, t.elements);
    EXPECT_EQ(drawn.Codes(), t.expected);
    EXPECT_EQ(drawn.snapshot.RecordedChains(), std::vector<std::string>(1, std::string(1, t.chain)));
    if (c.helices == Ids::kMmdb2) {
      EXPECT_EQ(drawn.snapshot.Molecule().GetModel(1)->GetNumberOfHelices(), 1) << "mmdb2 holds the helix";
    }
    std::vector<RecordedSpan> const helices = CifHelices(cif), strands = CifStrands(cif);
    ASSERT_EQ(helices.size(), 1u);
    EXPECT_EQ(strands.size(), 3u);
    bool const labels = c.helices != Ids::kAuthors && c.helices != Ids::kBoth;
    EXPECT_EQ(helices[0].labels, labels);
    EXPECT_EQ(helices[0].first_chain, labels ? "L" : std::string(1, t.chain));
  }
}

// A residue of a CA trace that mmdb2 does not know (MSE) stands in the chain as an amino acid only
// when each neighbour's CA lies at a CA-CA distance (2.6 to 4.2 A) from its own: with one
// neighbour 3.8 A away and the other about 6 A (the residue between them missing) it is none, by
// either side; nor with the next one just beyond either bound.
TEST(RibbonSnapshotResidues, ACAOnlyResidueIsNoAminoAcidByOneNeighbourAlone) {
  std::vector<std::string> names(9, "ALA");
  names[4] = "MSE";
  std::string const extended = Peptide(names, false, -120.0, 130.0);
  struct Case {
    char const* name;
    int missing;  // the residue left out, 0 for none
    double next;  // how far the next CA is put from the MSE's along their line, 0 where built
    bool amino;
  } const cases[] = {
      {"both neighbours 3.8 A away", 0, 0.0, true},
      {"the next about 6 A away", 6, 0.0, false},
      {"the one before about 6 A away", 4, 0.0, false},
      {"the next 4.1 A away", 0, 4.1, true},
      {"the next 4.3 A away", 0, 4.3, false},
      {"the next 2.7 A away", 0, 2.7, true},
      {"the next 2.5 A away", 0, 2.5, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> cas;
    std::istringstream lines(extended);
    for (std::string line; std::getline(lines, line);)
      if (IsAtom(line) && line.substr(12, 4) == " CA " && SeqNum(line) != c.missing) cas.push_back(line);
    auto at = [](std::string const& line) {
      return Point{std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))};
    };
    Point const mse_at = at(*std::find_if(cas.begin(), cas.end(), [](auto const& l) { return SeqNum(l) == 5; }));
    std::string trace;
    for (std::string& line : cas) {
      if (c.next > 0.0 && SeqNum(line) == 6) {
        Point const moved = mse_at + c.next * Unit(at(line) - mse_at);
        char xyz[32];
        std::snprintf(xyz, sizeof xyz, "%8.3f%8.3f%8.3f", moved.x, moved.y, moved.z);
        line = line.substr(0, 30) + xyz + line.substr(54);
      }
      trace += line + "\n";
    }
    Drawn const drawn(trace + "END\n");
    ASSERT_TRUE(drawn.ok);
    CMMANManager& mol = drawn.snapshot.Molecule();
    CResidue* mse = mol.GetResidue(1, "A", 5, "");
    ASSERT_TRUE(mse);
    for (int seq : {4, 6}) {
      CResidue* neighbour = mol.GetResidue(1, "A", seq == c.missing ? seq + (seq < 5 ? -1 : 1) : seq, "");
      ASSERT_TRUE(neighbour);
      CAtom* a = mse->GetAtom("CA");
      CAtom* b = neighbour->GetAtom("CA");
      double const d = (Point{a->x, a->y, a->z} - Point{b->x, b->y, b->z}).Length();
      if (seq == c.missing) {
        EXPECT_GT(d, 5.5);
        EXPECT_LT(d, 7.0);
      } else {
        EXPECT_NEAR(d, seq == 6 && c.next > 0.0 ? c.next : 3.8, seq == 6 && c.next > 0.0 ? 0.01 : 0.1);
      }
    }
    EXPECT_EQ(mol.isAminoacid(mse), c.amino);
  }
}

// A USER record stops mmdb2's reading of a PDB header: a CA trace's helix and sheet records after
// one are taken from the text, wherever it stands among them, as its in-order twin draws them.
TEST(RibbonSnapshotResidues, ACAOnlyTracesRecordsPastAUserRecordAreTaken) {
  CaTrace const t;
  ASSERT_EQ(t.elements, (std::pair<int, int>{1, 3}));
  std::string const user = "USER  MOD reduce.3.24.130724 H: found=0, std=0, add=0, rem=0, adj=0\n";
  std::size_t const sheet = t.records.find("SHEET"), second = t.records.find("SHEET", sheet + 1);
  ASSERT_NE(second, std::string::npos);
  auto at = [&](std::size_t where) { return t.records.substr(0, where) + user + t.records.substr(where); };
  Drawn const twin(t.records + t.text);
  ASSERT_TRUE(twin.ok);
  ASSERT_EQ(twin.elements, t.elements);
  struct Case {
    char const* name;
    std::string records;
  } const cases[] = {
      {"before the records", at(0)},
      {"between the helix and the sheets", at(sheet)},
      {"among the sheets", at(second)},
      {"two, among the sheets", at(second) + user},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn const drawn(c.records + t.text);
    ASSERT_TRUE(drawn.ok);
    EXPECT_EQ(drawn.elements, twin.elements);
    EXPECT_EQ(drawn.Codes(), twin.Codes());
    EXPECT_TRUE(drawn.pov == twin.pov) << "the scenes differ";
  }
}

// Two CA traces, chains J and K numbered alike, a helix recorded in J whose two ends J lacks and a
// strand in K: the helix covers the residues of J between its ends, none of K's, nor one before
// its first end by insertion code; from HELIX records, with the helix's residues numbered 116A to
// 116K or by number, and from the mmCIF text mmdb2 writes, whose label ids are J's and K's.
TEST(RibbonSnapshotResidues, ACAOnlySpanWithoutItsEndsCoversOnlyItsOwnChain) {
  for (bool const coded : {false, true}) {
    for (bool const cif : {false, true}) {
      // mmdb2 writes the author's numbers as label numbers, alike under insertion codes.
      if (coded && cif) continue;
      SCOPED_TRACE(std::string(coded ? "insertion codes" : "numbers") + (cif ? ", mmCIF" : ""));
      // The helix's ends, which J lacks; K keeps every residue.
      auto number = [coded](std::string& line, int seq) {
        if (coded && seq >= 117 && seq <= 127)
          line = line.substr(0, 22) + " 116" + char('A' + seq - 117) + line.substr(27);
      };
      std::string j, k;
      std::istringstream lines(Edited("2drp1", [](std::string& line) {
        if (!IsAtom(line) || line.substr(12, 4) != " CA ") line.clear();
      }));
      for (std::string line; std::getline(lines, line);) {
        int const seq = SeqNum(line);
        char x[16];
        std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + 30.0);
        std::string shifted = line.substr(0, 21) + "K" + line.substr(22, 8) + x + line.substr(38);
        number(line, seq);
        number(shifted, seq);
        if (seq != 117 && seq != 127) j += line + "\n";
        k += shifted + "\n";
      }
      std::string const records =
          std::string(coded ? "HELIX    1   1 SER J  116A LYS J  116K 1                                  11\n"
                            : "HELIX    1   1 SER J  117  LYS J  127  1                                  11\n") +
          "SHEET    1   S 1 PHE K 103  ARG K 106  0\n";
      qeltest::TempDir dir;
      std::string input = dir.file("in.pdb");
      qeltest::WriteFile(input, records + j + "TER\n" + k + "END\n");
      if (cif) {
        CMMDBManager mol;
        ASSERT_EQ(ReadCoordinateFile(mol, input).status, 0);
        input = dir.file("in.cif");
        ASSERT_EQ(mol.WriteCIFASCII(input.c_str()), mmdb::Error_NoError);
      }
      Drawn const drawn(qeltest::ReadFile(input), cif ? "in.cif" : "in.pdb");
      ASSERT_TRUE(drawn.ok);
      EXPECT_EQ(drawn.elements, (std::pair<int, int>{1, 1}));
      CModel* model = drawn.snapshot.Molecule().GetModel(1);
      ASSERT_TRUE(model && model->GetNumberOfChains() == 2);
      std::vector<int> expected;
      for (int ch = 0; ch < 2; ++ch)
        for (int r = 0; r < model->GetChain(ch)->GetNumberOfResidues(); ++r) {
          CResidue* residue = model->GetChain(ch)->GetResidue(r);
          int const seq = residue->GetSeqNum();
          bool const helix = coded ? residue->GetInsCode()[0] != '\0' : seq > 117 && seq < 127;
          expected.push_back(ch == 0 ? (helix ? 6 : 0) : seq >= 103 && seq <= 106 ? 1 : 0);
        }
      EXPECT_EQ(drawn.Codes(), expected);
    }
  }
}

// 2drp1's CA trace with its records, residues of its helix, a strand, the loop and each end named
// MSE as HETATM records, against the trace with them named MET: the same helices, strands,
// ribbon pieces, residue codes and scene. A residue holding N and CA but no C is taken as an
// amino acid where a MODRES record names it with a standard parent.
TEST(RibbonSnapshotResidues, ACAOnlySelenomethionineDrawsAsItsMethionineTwin) {
  CaTrace const t;
  auto named = [&](std::vector<int> const& seqs, char const* record, char const* name, bool with_n) {
    std::string text;
    std::istringstream lines(t.text);
    for (std::string line; std::getline(lines, line);) {
      bool const ours = IsAtom(line) && std::find(seqs.begin(), seqs.end(), SeqNum(line)) != seqs.end();
      if (ours) line = (std::string(record) + "      ").substr(0, 6) + line.substr(6, 11) + name + line.substr(20);
      // The residue's N, 1.46 A from its CA along x, before it.
      if (ours && with_n) {
        char x[16];
        std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + 1.46);
        text += line.substr(0, 12) + " N  " + line.substr(16, 14) + x + line.substr(38) + "\n";
      }
      text += line + "\n";
    }
    return t.records + text;
  };
  struct Case {
    char const* name;
    std::vector<int> seqs;
    bool with_n;
    std::string modres;
  } const cases[] = {
      {"CA alone", {103, 107, 113, 122, 126, 136}, false, ""},
      {"two in a row", {113, 114}, false, ""},
      {"N and CA, MODRES",
       {113, 126},
       true,
       "MODRES 2DRP MSE J  113  MET  SELENOMETHIONINE\nMODRES 2DRP MSE J  126  MET  SELENOMETHIONINE\n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn const mse(c.modres + named(c.seqs, "HETATM", "MSE", c.with_n)), met(named(c.seqs, "ATOM", "MET", c.with_n));
    ASSERT_TRUE(mse.ok && met.ok);
    EXPECT_EQ(met.elements, t.elements);
    EXPECT_EQ(mse.elements, met.elements);
    EXPECT_EQ(mse.primitives, met.primitives);
    EXPECT_EQ(mse.Codes(), met.Codes());
    EXPECT_TRUE(mse.pov == met.pov) << "the scenes differ";
  }
  // A MODRES record makes an amino acid only of a residue holding a carbon CA, and only with a
  // standard parent: an MSE of N and CA named with no standard parent, or of N alone, is none.
  std::string const odd = "MODRES 2DRP MSE J  113  XYZ  SELENOMETHIONINE\n" + named({113}, "HETATM", "MSE", true);
  std::string no_ca = "MODRES 2DRP MSE J  113  MET  SELENOMETHIONINE\n" + named({113}, "HETATM", "MSE", true);
  std::size_t const ca = no_ca.find(" CA  MSE J 113");
  ASSERT_NE(ca, std::string::npos);
  std::size_t const line = no_ca.rfind('\n', ca) + 1;
  no_ca.erase(line, no_ca.find('\n', ca) + 1 - line);
  for (std::string const& text : {odd, no_ca}) {
    Drawn const drawn(text);
    ASSERT_TRUE(drawn.ok);
    EXPECT_FALSE(drawn.snapshot.Molecule().isAminoacid(drawn.snapshot.Molecule().GetResidue(1, "J", 113, "")));
  }
  // A calcium ion named CA at a CA-CA distance from the chain's last CA is no amino acid.
  std::string const ion = "HETATM  999 CA    CA J 137      19.988  -4.448   2.595  1.00 43.86          CA\n";
  Drawn const with_ion(named({}, "ATOM", "MET", false) + ion);
  ASSERT_TRUE(with_ion.ok);
  EXPECT_FALSE(with_ion.snapshot.Molecule().isAminoacid(with_ion.snapshot.Molecule().GetResidue(1, "J", 137, "")));
}

// In a chain that keeps its backbone, a HETATM residue after its last amino acid holding a carbon
// CA at a CA-CA distance from that residue's, but no N or C, is no amino acid: a ligand with an
// atom named CA, and a calcium written with its name in columns 14-15 and no element, draw as with
// that atom named otherwise.
TEST(RibbonSnapshotResidues, ACarbonNamedCaAfterAFullChainIsNoAminoAcid) {
  struct Case {
    char const* name;
    std::string het, twin;
  } const cases[] = {
      {"ligand",
       "HETATM  291  CA  LIG J 201      19.988  -4.448   2.595  1.00 43.86           C\n"
       "HETATM  292  CB  LIG J 201      20.988  -4.448   3.595  1.00 43.86           C\n"
       "HETATM  293  O1  LIG J 201      21.988  -4.448   2.595  1.00 43.86           O\n",
       "HETATM  291  C2  LIG J 201      19.988  -4.448   2.595  1.00 43.86           C\n"
       "HETATM  292  CB  LIG J 201      20.988  -4.448   3.595  1.00 43.86           C\n"
       "HETATM  293  O1  LIG J 201      21.988  -4.448   2.595  1.00 43.86           O\n"},
      {"calcium in columns 14-15", "HETATM  291  CA   CA J 201      19.988  -4.448   2.595  1.00 43.86\n",
       "HETATM  291  C2   CA J 201      19.988  -4.448   2.595  1.00 43.86\n"},
  };
  std::string const chain = Edited("2drp1", [](std::string& line) {
    if (line.rfind("TER", 0) == 0) line.clear();
  });
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn const het(chain + c.het), twin(chain + c.twin);
    ASSERT_TRUE(het.ok && twin.ok);
    EXPECT_FALSE(het.snapshot.Molecule().isAminoacid(het.snapshot.Molecule().GetResidue(1, "J", 201, "")));
    EXPECT_EQ(het.primitives, twin.primitives);
    EXPECT_TRUE(het.pov == twin.pov) << "the scenes differ";
  }
}

// The CA trace with an insertion code on the first residue of its first strand, in its ATOM and
// SHEET records, and as mmdb2 writes it in mmCIF (label ids, the code in
// ndb_beg_label_ins_code_pdb): both draw the trace's helix and strands.
TEST(RibbonSnapshotResidues, AStrandEndWithAnInsertionCodeIsFoundByItsLabelIds) {
  CaTrace const t;
  ASSERT_EQ(t.elements, (std::pair<int, int>{1, 3}));
  std::size_t const sheet = t.records.find("SHEET");
  ASSERT_NE(sheet, std::string::npos);
  int const seq = SeqNum(t.records.substr(sheet));
  std::string records = t.records;
  records[sheet + 26] = 'A';
  std::string text;
  std::istringstream lines(t.text);
  for (std::string line; std::getline(lines, line);) {
    if (IsAtom(line) && SeqNum(line) == seq) line[26] = 'A';
    text += line + "\n";
  }
  Drawn const pdb(records + text);
  ASSERT_TRUE(pdb.ok);
  EXPECT_EQ(pdb.elements, t.elements);
  qeltest::TempDir dir;
  qeltest::WriteFile(dir.file("coded.pdb"), records + text);
  CMMDBManager mol;
  ASSERT_EQ(ReadCoordinateFile(mol, dir.file("coded.pdb")).status, 0);
  ASSERT_EQ(mol.WriteCIFASCII(dir.file("coded.cif").c_str()), mmdb::Error_NoError);
  std::string const cif = qeltest::ReadFile(dir.file("coded.cif"));
  ASSERT_NE(cif.find("ndb_beg_label_ins_code_pdb"), std::string::npos);
  std::vector<std::string> chains;
  EXPECT_EQ(CifElements(cif, &chains), t.elements);
}

// Two CA traces, chains J and K, numbered alike with insertion codes (116A to 116K after 116): a
// record names the residues of its own chain, by number and insertion code, and no other's, in one
// model and in an ensemble (whose records are read from the text); a later record over an earlier.
TEST(RibbonSnapshotResidues, AHelixRecordNamesItsChainsResiduesByNumberAndInsertionCode) {
  std::string const trace = Edited("2drp1", [](std::string& line) {
    if (!IsAtom(line) || line.substr(12, 4) != " CA ") {
      line.clear();
      return;
    }
    int const seq = SeqNum(line);
    if (seq >= 117 && seq <= 127) line = line.substr(0, 22) + " 116" + char('A' + seq - 117) + line.substr(27);
  });
  std::string shifted;  // chain K, 30 A along x
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    char x[16];
    std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + 30.0);
    shifted += line.substr(0, 21) + "K" + line.substr(22, 8) + x + line.substr(38) + "\n";
  }
  std::string const records =
      "HELIX    1   1 SER J  116A LYS J  116K 1                                  11\n"
      "SHEET    1   S 1 PHE K 103  ARG K 106  0\n";
  std::string const models = trace + "TER\n" + shifted;
  // A record over residues an earlier one named gives them its own structure.
  std::string const over = "SHEET    2   T 1 SER J 116B LYS J 116D  0\n";
  struct Case {
    char const* name;
    std::string text;
    bool over;
  } const cases[] = {
      {"one model", records + models + "END\n", false},
      {"an ensemble", Ensemble(records, models), false},
      {"a strand over the helix", records + over + models + "END\n", true},
      {"a strand over the helix, an ensemble", Ensemble(records + over, models), true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn const drawn(c.text);
    ASSERT_TRUE(drawn.ok);
    if (!c.over) {
      EXPECT_EQ(drawn.elements, (std::pair<int, int>{1, 1}));
    }
    EXPECT_EQ(drawn.snapshot.RecordedChains(), (std::vector<std::string>{"J", "K"}));
    std::vector<int> expected;
    CModel* model = drawn.snapshot.Molecule().GetModel(1);
    ASSERT_TRUE(model && model->GetNumberOfChains() == 2);
    for (int ch = 0; ch < 2; ++ch)
      for (int r = 0; r < model->GetChain(ch)->GetNumberOfResidues(); ++r) {
        CResidue* residue = model->GetChain(ch)->GetResidue(r);
        char const code = residue->GetInsCode()[0];
        int const seq = residue->GetSeqNum();
        bool const under = c.over && code >= 'B' && code <= 'D';
        expected.push_back(ch == 0 && code != '\0' ? (under ? 1 : 6) : ch == 1 && seq >= 103 && seq <= 106 ? 1 : 0);
      }
    EXPECT_EQ(drawn.Codes(), expected);
  }
}

// struct_conf's helices as a loop, as a single row of tags, with quoted values and a text field;
// rows of other kinds (turns), and rows without a chain or number, are passed over; an author's
// ids are taken before a label's.
TEST(RibbonSnapshotResidues, AnMmcifTextsHelicesAreReadFromStructConf) {
  std::string const loop =
      "data_x\n# a comment _struct_conf.id\nloop_\n_struct_conf.conf_type_id\n_struct_conf.id\n"
      "_struct_conf.beg_label_asym_id\n_struct_conf.beg_label_seq_id\n_struct_conf.beg_auth_asym_id\n"
      "_struct_conf.beg_auth_seq_id\n_struct_conf.pdbx_beg_PDB_ins_code\n_struct_conf.end_label_asym_id\n"
      "_struct_conf.end_label_seq_id\n_struct_conf.end_auth_asym_id\n_struct_conf.end_auth_seq_id\n"
      "_struct_conf.pdbx_end_PDB_ins_code\n_struct_conf.details\n"
      "HELX_P HELX_P1 A 1 B 11 ? A 9 B 19 A ?\n"
      "TURN_P TURN_P1 A 20 B 30 ? A 22 B 32 ? ?\n"
      "HELX_RH_AL_P 'HELX 2' A 30 ? ? . A 40 ? ? . \n;a text\nfield\n;\n"
      "HELX_P HELX_P3 C 1 D 101 ? C 9 D 109 ? \"it's\"\n"
      "HELX_P HELX_P4 C 20 D 120 ? C 29 D 129 ? globally\n"
      "#\nloop_\n_atom_site.id\n1\n";
  std::vector<RecordedSpan> const read = CifHelices(loop);
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[0].first_chain + std::to_string(read[0].first) + read[0].last_chain + std::to_string(read[0].last) +
                read[0].last_code,
            "B11B19A");
  EXPECT_EQ(read[1].first_chain + std::to_string(read[1].first) + read[1].last_chain + std::to_string(read[1].last),
            "A30A40");
  EXPECT_EQ(read[2].first_chain + std::to_string(read[2].first) + read[2].first_code, "D101");
  EXPECT_EQ(read[3].first_chain + std::to_string(read[3].first) + read[3].last_chain + std::to_string(read[3].last),
            "D120D129");  // a value that begins as a keyword does is a value

  std::vector<RecordedSpan> const single = CifHelices(
      "data_y\n_struct_conf.conf_type_id HELX_P\n_struct_conf.id HELX_P1\n_struct_conf.beg_auth_asym_id A\n"
      "_struct_conf.beg_auth_seq_id 5\n_struct_conf.end_auth_asym_id A\n_struct_conf.end_auth_seq_id 17\n");
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].first, 5);
  EXPECT_EQ(single[0].last, 17);
  EXPECT_TRUE(CifHelices("data_z\n_struct_conf_type.id HELX_P\n").empty());
  EXPECT_TRUE(CifHelices("data_z\n_struct_conf.conf_type_id HELX_P\n_struct_conf.beg_auth_seq_id 5x\n").empty());
}

// struct_sheet_range's rows, each a strand, by the author's ids with their insertion codes where a
// row gives them, by the label ids else.
TEST(RibbonSnapshotResidues, AnMmcifTextsStrandsAreReadFromStructSheetRange) {
  std::string const loop =
      "data_x\nloop_\n_struct_sheet_range.sheet_id\n_struct_sheet_range.id\n"
      "_struct_sheet_range.beg_label_asym_id\n_struct_sheet_range.beg_label_seq_id\n"
      "_struct_sheet_range.pdbx_beg_PDB_ins_code\n_struct_sheet_range.end_label_asym_id\n"
      "_struct_sheet_range.end_label_seq_id\n_struct_sheet_range.pdbx_end_PDB_ins_code\n"
      "_struct_sheet_range.beg_auth_asym_id\n_struct_sheet_range.beg_auth_seq_id\n"
      "_struct_sheet_range.end_auth_asym_id\n_struct_sheet_range.end_auth_seq_id\n"
      "A 1 L 3 B L 7 ? J 103 J 107\n"
      "A 2 L 10 ? L 14 C ? ? ? ?\n"
      "A 3 ? ? ? ? ? ? J 120 J 125\n"
      "#\n";
  std::vector<RecordedSpan> const read = CifStrands(loop);
  ASSERT_EQ(read.size(), 3u);
  std::vector<std::string> spans;
  for (RecordedSpan const& r : read)
    spans.push_back(std::string(r.labels ? "label " : "author ") + r.first_chain + std::to_string(r.first) +
                    r.first_code + "-" + r.last_chain + std::to_string(r.last) + r.last_code);
  EXPECT_EQ(spans, (std::vector<std::string>{"author J103B-J107", "label L10-L14", "author J120-J125"}));
  EXPECT_TRUE(CifHelices(loop).empty());
}

// A peptide of 2drp1 that ends in a strand, and the whole entry: the ribbon runs from each chain's
// first CA to its last, so the end residues' side chains, which end where their CA is, are
// joined to it (the strand's arrow used to stop a step short of the last).
TEST(RibbonSnapshotResidues, TheRibbonReachesEachChainsEndCAs) {
  for (auto const& [from, to] : {std::pair<int, int>{104, 120}, {103, 112}, {0, 1000}}) {
    SCOPED_TRACE(from);
    Drawn const drawn(Edited("2drp1", [from = from, to = to](std::string& line) {
      if (IsAtom(line) && (SeqNum(line) < from || SeqNum(line) > to)) line.clear();
    }));
    ASSERT_TRUE(drawn.ok);
    CModel* model = drawn.snapshot.Molecule().GetModel(1);
    ASSERT_TRUE(model && model->GetNumberOfChains() == 1);
    CChain* chain = model->GetChain(0);
    ASSERT_GT(chain->GetNumberOfResidues(), 3);
    std::vector<std::vector<Cartesian>> const& curves = drawn.snapshot.Guides().protein_points;
    ASSERT_EQ(curves.size(), 1u);
    for (int r : {0, chain->GetNumberOfResidues() - 1}) {
      CAtom* ca = chain->GetResidue(r)->GetAtom("CA");
      ASSERT_TRUE(ca);
      Cartesian const end = r == 0 ? curves[0].front() : curves[0].back();
      EXPECT_LT((end - Cartesian(ca->x, ca->y, ca->z, 1.0)).length(), 1e-3) << chain->GetResidue(r)->GetSeqNum();
    }
  }
}

}  // namespace
