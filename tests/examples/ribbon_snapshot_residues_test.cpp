// The main job's ribbon through residues as files give them: a modified residue in the chain (a
// selenomethionine) drawn as its standard twin, and CA-only chains given the secondary structure
// the file's helix and sheet records name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "examples/ribbon_snapshot/snapshot.h"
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
  explicit Drawn(std::string const& pdb_text) {
    qeltest::WriteFile(dir.file("in.pdb"), pdb_text);
    qeltest::Capture([&] {
      if (!snapshot.Read(dir.file("in.pdb"))) return;
      snapshot.FindBonds();
      elements = snapshot.FindSecondaryStructure();
      primitives = snapshot.Build();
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

// A residue of 2drp1's helix, of a strand and of the loop between, named MSE as a HETATM record
// (its SD a selenium), and named MET as an ATOM record: the same helices, strands, ribbon pieces,
// residue codes and scene. Without a dictionary mmdb2 does not know MSE as an amino acid.
TEST(RibbonSnapshotResidues, ASelenomethionineDrawsAsItsMethionineTwin) {
  for (int const seq : {107, 113, 122, 126}) {
    SCOPED_TRACE(seq);
    auto named = [seq](char const* record, char const* name, bool selenium) {
      return Edited("2drp1", [=](std::string& line) {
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

}  // namespace
