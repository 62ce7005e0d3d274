#ifndef QEL_TESTS_CHAINSMITH_MMAN_FIXTURE_H
#define QEL_TESTS_CHAINSMITH_MMAN_FIXTURE_H

// Molecules for the selection base, the molecule manager and the accessible area: PDB texts
// read into managers that count their live selections, and a small dictionary.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "molecule/mman_manager.h"
#include "molecule/qelsbase.h"
#include "tests/harness/capture.h"
#include "tests/molecule/chainsmith_mmut_fixture.h"
#include "tests/molecule/dictfixtures.h"

namespace mmantest {

// A manager that tells how many selections of its table are alive.
template <class Base>
class Counting : public Base {
 public:
  using Base::Base;
  int Live() const {
    int live = 0;
    for (int i = 0; i < this->nSelections; ++i)
      if (this->mask[i]) ++live;
    return live;
  }
};

using Molecule = Counting<CMMANManager>;

// ALA 1 (N, CA, C, O, a hydrogen H and CB in conformations A and B), GLY 2 of chain A, and
// two waters in chain W: 14 atoms.
inline moltest::Pdb& Peptide(moltest::Pdb& pdb) {
  return pdb.Atom(" N  ", "ALA", 'A', "1", 0.0, 0.0, 0.0, " N")
      .Atom(" CA ", "ALA", 'A', "1", 1.458, 0.0, 0.0, " C")
      .Atom(" C  ", "ALA", 'A', "1", 2.009, 1.420, 0.0, " C")
      .Atom(" O  ", "ALA", 'A', "1", 1.251, 2.390, 0.0, " O")
      .Atom(" CB ", "ALA", 'A', "1", 1.988, -0.773, -1.199, " C", 20.0, 'A')
      .Atom(" CB ", "ALA", 'A', "1", 1.988, -0.773, 1.199, " C", 20.0, 'B')
      .Atom(" H  ", "ALA", 'A', "1", -0.5, -0.8, 0.0, " H")
      .Atom(" N  ", "GLY", 'A', "2", 3.332, 1.536, 0.0, " N")
      .Atom(" CA ", "GLY", 'A', "2", 3.970, 2.846, 0.0, " C")
      .Atom(" C  ", "GLY", 'A', "2", 5.486, 2.705, 0.0, " C")
      .Atom(" O  ", "GLY", 'A', "2", 6.009, 1.593, 0.0, " O")
      .Atom(" O  ", "HOH", 'W', "3", 10.0, 0.0, 0.0, " O")
      .Atom(" O  ", "HOH", 'W', "4", 0.0, 10.0, 0.0, " O");
}

inline moltest::Pdb PeptideText() {
  moltest::Pdb pdb;
  return Peptide(pdb);
}

// The same atoms in models 1 and 2.
inline moltest::Pdb TwoModelText() {
  moltest::Pdb pdb;
  pdb.Model(1);
  Peptide(pdb).EndModel().Model(2);
  return Peptide(pdb).EndModel();
}

// Reads the text into a new manager of type T made from args.
template <class T = Molecule, class... Args>
std::unique_ptr<T> ReadAs(moltest::Pdb const& pdb, Args&&... args) {
  qeltest::TempDir dir;
  std::string const path = dir.file("in.pdb");
  qeltest::WriteFile(path, pdb.Text());
  auto mgr = std::make_unique<T>(std::forward<Args>(args)...);
  EXPECT_EQ(mgr->ReadCoorFile(path.c_str()), 0) << pdb.Text();
  return mgr;
}

// "RES:NAME" or "RES:NAME:ALT" of each atom, sorted.
inline std::vector<std::string> Names(PPCAtom atoms, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string s = std::string(atoms[i]->GetResName()) + ":" + atoms[i]->name;
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    if (atoms[i]->altLoc[0]) s += std::string(":") + atoms[i]->altLoc;
    out.push_back(s);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// One atom of a compound written by Compound.
struct CompAtom {
  const char* name;
  const char* alt;  // "." for none
  const char* element;
  const char* energy;
  double charge;
};

// A compound of the monomer-library layout; group "." for none; bonds as pairs of names.
inline std::string Compound(const std::string& id, const std::string& group,
                            std::vector<CompAtom> const& atoms,
                            std::vector<std::pair<std::string, std::string>> const& bonds) {
  std::string t = "data_comp_list\nloop_\n_chem_comp.id\n_chem_comp.group\n" + id + " " + group +
                  "\ndata_comp_" + id +
                  "\nloop_\n_chem_comp_atom.comp_id\n_chem_comp_atom.atom_id\n_chem_comp_atom.alt_atom_id\n"
                  "_chem_comp_atom.type_symbol\n_chem_comp_atom.type_energy\n_chem_comp_atom.partial_charge\n";
  for (const CompAtom& a : atoms)
    t += id + " " + a.name + " " + a.alt + " " + a.element + " " + a.energy + " " +
         std::to_string(a.charge) + "\n";
  if (!bonds.empty()) {
    t += "loop_\n_chem_comp_bond.comp_id\n_chem_comp_bond.atom_id_1\n_chem_comp_bond.atom_id_2\n"
         "_chem_comp_bond.value_dist\n";
    for (const auto& b : bonds) t += id + " " + b.first + " " + b.second + " 1.5\n";
  }
  return t;
}

// A one-carbon compound in the given group.
inline std::string Carbon(const std::string& id, const std::string& group) {
  return Compound(id, group, {{"C1", ".", "C", "CH1", 0.0}}, {});
}

// A dictionary of the monomer folder (ALA, GLY, HOH and the extra files, path to text) and the
// fixture energy library (or the one given).
class Dictionary {
 public:
  explicit Dictionary(std::vector<std::pair<std::string, std::string>> const& extra = {},
                      const char* monomerDir = nullptr, std::string const& energyLib = "") {
    std::string mon = dir_.path() + "/mon/";
    dictfix::PutMonomerFolder(mon);
    for (const auto& e : extra) dictfix::Put(mon, e.first, e.second);
    std::string ener =
        dictfix::Put(dir_.path(), "ener.cif", energyLib.empty() ? dictfix::EnerLib() : energyLib);
    std::string lib = dictfix::Put(dir_.path(), "mon_lib.cif", dictfix::kMonLib);
    std::string const folder = monomerDir ? std::string(monomerDir) : mon;
    qeltest::Capture([&] { dict_ = std::make_unique<CQelSBase>(folder, "", "", ener, lib, ener); });
  }
  CQelSBase* get() { return dict_.get(); }
  std::string const& dir() const { return dir_.path(); }

 private:
  qeltest::TempDir dir_;
  std::unique_ptr<CQelSBase> dict_;
};

// Registers the three typing keys on the manager, every ordinal -1 and energy type 0, as the
// model preparation leaves them before typing.
inline void PrepareTyping(CMMANManager& mol) {
  mol.compoundIdHandle = mol.RegisterUDString(mmdb::UDR_RESIDUE, "sbaseCompoundID");
  mol.atomOrdinalHandle = mol.RegisterUDInteger(mmdb::UDR_ATOM, "sbaseAtomOrdinal");
  mol.energyTypeHandle = mol.RegisterUDInteger(mmdb::UDR_ATOM, "atomEnergyType");
  PPCAtom atoms = nullptr;
  int n = 0;
  mol.GetAtomTable(atoms, n);
  for (int i = 0; i < n; ++i) {
    if (!atoms[i]) continue;
    atoms[i]->PutUDData(mol.atomOrdinalHandle, -1);
    atoms[i]->PutUDData(mol.energyTypeHandle, 0);
  }
}

// Types one residue of the manager; the log.
inline std::string Type(CMMANManager& mol, CResidue* residue) {
  return mol.GetQelSBase()->AssignAtomType(residue, mol.userMonomers, mol.customResSynonyms,
                                           mol.compoundIdHandle, mol.atomOrdinalHandle,
                                           mol.energyTypeHandle, mol.oneLetterNucleotides);
}

// Every residue of the manager, model by model, chain by chain.
inline std::vector<CResidue*> AllResidues(CMMANManager& mol) {
  std::vector<CResidue*> out;
  for (int m = 1; m <= mol.GetNumberOfModels(); ++m)
    for (int c = 0; c < mol.GetModel(m)->GetNumberOfChains(); ++c)
      for (int r = 0; r < mol.GetModel(m)->GetChain(c)->GetNumberOfResidues(); ++r)
        out.push_back(mol.GetModel(m)->GetChain(c)->GetResidue(r));
  return out;
}

}  // namespace mmantest

#endif
