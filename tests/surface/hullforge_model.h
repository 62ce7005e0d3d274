#ifndef QEL_TESTS_SURFACE_HULLFORGE_MODEL_H
#define QEL_TESTS_SURFACE_HULLFORGE_MODEL_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mmdb2/mmdb_manager.h>

#include "tests/harness/capture.h"

namespace hullforgetest {

// One atom of a test model: the name in its four PDB columns (" CA ", "HG  ", "CA  ").
struct AtomLine {
  std::string name;
  std::string residue;
  std::string element;
  double x, y, z;
};

// A model read by mmdb2 from a PDB text; atom i is residue i % 9999 + 1 of chain A for the
// first 9999 atoms, of chain B for the next, and so on, so that the columns never overflow.
class Model {
 public:
  explicit Model(const std::vector<AtomLine>& atoms) {
    mmdb::InitMatType();
    std::string text;
    char line[100];
    for (size_t i = 0; i < atoms.size(); ++i) {
      const AtomLine& a = atoms[i];
      std::snprintf(line, sizeof line,
                    "HETATM%5d %-4s %3s %c%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n",
                    static_cast<int>(i + 1), a.name.c_str(), a.residue.c_str(),
                    static_cast<char>('A' + i / 9999), static_cast<int>(i % 9999 + 1), a.x, a.y,
                    a.z, a.element.c_str());
      text += line;
    }
    text += "END\n";
    qeltest::WriteFile(dir_.file("model.pdb"), text);
    manager_ = std::make_unique<mmdb::Manager>();
    EXPECT_EQ(manager_->ReadCoorFile(dir_.file("model.pdb").c_str()), 0);
  }

  mmdb::Manager* manager() { return manager_.get(); }
  // The PDB file the model was read from, for readers of other manager types.
  std::string file() const { return dir_.file("model.pdb"); }

  // A new selection of the atoms the text selects.
  int Select(const char* text) {
    int const selHnd = manager_->NewSelection();
    manager_->Select(selHnd, mmdb::STYPE_ATOM, text, mmdb::SKEY_NEW);
    return selHnd;
  }
  int SelectAll() { return Select("/*/*/*/*"); }

  std::vector<mmdb::Atom*> Atoms(int selHnd) {
    mmdb::PPAtom atoms = nullptr;
    int n = 0;
    manager_->GetSelIndex(selHnd, atoms, n);
    return std::vector<mmdb::Atom*>(atoms, atoms + n);
  }

 private:
  qeltest::TempDir dir_;
  std::unique_ptr<mmdb::Manager> manager_;
};

}  // namespace hullforgetest

#endif
