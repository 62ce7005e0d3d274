#ifndef QEL_TESTS_MOLECULE_DICTFIXTURES_H
#define QEL_TESTS_MOLECULE_DICTFIXTURES_H

// Small dictionary files in the monomer-library layout, shared by the structure-database and
// dictionary tests.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <mmdb2/mmdb_mmcif_.h>

#include "tests/harness/capture.h"

namespace dictfix {

// L-peptide alanine: ten atoms (OXT is added after O), nine bonds, two angles, one torsion and
// one chiral centre.
inline const char* const kAla = R"(global_
_lib_name         mon_lib
data_comp_list
loop_
_chem_comp.id
_chem_comp.three_letter_code
_chem_comp.name
_chem_comp.group
_chem_comp.number_atoms_all
_chem_comp.number_atoms_nh
_chem_comp.desc_level
ALA      ALA 'ALANINE' L-peptide 10 5 .
data_comp_ALA
loop_
_chem_comp_atom.comp_id
_chem_comp_atom.atom_id
_chem_comp_atom.alt_atom_id
_chem_comp_atom.type_symbol
_chem_comp_atom.type_energy
_chem_comp_atom.partial_charge
ALA N   N   N NH1 -0.204
ALA H   H   H HNH1 0.204
ALA CA  CA  C CH1 0.058
ALA HA  HA  H HCH1 0.046
ALA CB  CB  C CH3 -0.120
ALA HB1 HB1 H HCH3 0.040
ALA HB2 HB2 H HCH3 0.040
ALA HB3 HB3 H HCH3 0.040
ALA C   C   C C 0.318
ALA O   O   O O -0.422
loop_
_chem_comp_bond.comp_id
_chem_comp_bond.atom_id_1
_chem_comp_bond.atom_id_2
_chem_comp_bond.type
_chem_comp_bond.value_dist
_chem_comp_bond.value_dist_esd
ALA N   H   single 0.860 0.020
ALA N   CA  single 1.458 0.019
ALA CA  HA  single 0.980 0.020
ALA CA  CB  single 1.521 0.033
ALA CB  HB1 single 0.960 0.020
ALA CB  HB2 single 0.960 0.020
ALA CB  HB3 single 0.960 0.020
ALA CA  C   single 1.525 0.021
ALA C   O   double 1.231 0.020
loop_
_chem_comp_angle.comp_id
_chem_comp_angle.atom_id_1
_chem_comp_angle.atom_id_2
_chem_comp_angle.atom_id_3
_chem_comp_angle.value_angle
_chem_comp_angle.value_angle_esd
ALA N   CA  CB  110.5 1.5
ALA CA  C   O   120.5 1.8
loop_
_chem_comp_tor.comp_id
_chem_comp_tor.id
_chem_comp_tor.atom_id_1
_chem_comp_tor.atom_id_2
_chem_comp_tor.atom_id_3
_chem_comp_tor.atom_id_4
_chem_comp_tor.value_angle
_chem_comp_tor.value_angle_esd
_chem_comp_tor.period
ALA psi_1 N CA C O 160.0 10.0 2
loop_
_chem_comp_chir.comp_id
_chem_comp_chir.id
_chem_comp_chir.atom_id_centre
_chem_comp_chir.atom_id_1
_chem_comp_chir.atom_id_2
_chem_comp_chir.atom_id_3
_chem_comp_chir.volume_sign
ALA chir_01 CA N C CB negativ
)";

inline const char* const kGly = R"(data_comp_list
loop_
_chem_comp.id
_chem_comp.three_letter_code
_chem_comp.group
GLY GLY peptide
data_comp_GLY
loop_
_chem_comp_atom.comp_id
_chem_comp_atom.atom_id
_chem_comp_atom.type_symbol
_chem_comp_atom.type_energy
GLY N  N NH1
GLY CA C CH2
GLY C  C C
GLY O  O O
loop_
_chem_comp_bond.comp_id
_chem_comp_bond.atom_id_1
_chem_comp_bond.atom_id_2
_chem_comp_bond.value_dist
GLY N  CA 1.451
GLY CA C  1.516
GLY C  O  1.231
)";

// Water: three atoms, two bonds, no angles.
inline const char* const kHoh = R"(data_comp_list
loop_
_chem_comp.id
_chem_comp.three_letter_code
_chem_comp.group
HOH HOH solvent
data_comp_HOH
loop_
_chem_comp_atom.comp_id
_chem_comp_atom.atom_id
_chem_comp_atom.type_symbol
_chem_comp_atom.type_energy
_chem_comp_atom.partial_charge
HOH O  O OH2 -0.408
HOH H1 H HOH2 0.204
HOH H2 H HOH2 0.204
loop_
_chem_comp_bond.comp_id
_chem_comp_bond.atom_id_1
_chem_comp_bond.atom_id_2
_chem_comp_bond.value_dist
HOH O H1 0.957
HOH O H2 0.957
)";

// An energy library: the atom-type rows (type, weight, hydrogen-bond class, the three radii,
// element, valency, hybridisation and charge), then the element rows (name, weight, type and
// bond radius).
inline std::string EnergyLibrary(const std::string& atoms, const std::string& elements) {
  return "data_energy\nloop_\n_lib_atom.type\n_lib_atom.weight\n_lib_atom.hb_type\n"
         "_lib_atom.vdw_radius\n_lib_atom.vdwh_radius\n_lib_atom.ion_radius\n"
         "_lib_atom.element\n_lib_atom.valency\n_lib_atom.sp\n"
         "_lib_atom.surface_potential_charge\n" +
         atoms +
         "loop_\n_lib_element.name\n_lib_element.weight\n_lib_element.lib_atom_type\n"
         "_lib_element.bond_radius\n" +
         elements;
}

// Energy types C, CH1, N, NH1, NC2, O, OC and FE, and the elements C, N, O, FE and CL.
inline std::string EnerLib(bool withTerminalTypes = true) {
  std::string atoms = R"(C    12.011 N 1.75 2.10 1.60 C  4 2 0.0
CH1  13.019 N 1.85 2.10 1.60 C  4 3 0.0
N    14.007 B 1.55 1.75 1.45 N  3 2 -0.5
NH1  15.015 D 1.55 1.75 1.45 N  3 2 -0.2
)";
  if (withTerminalTypes) atoms += "NC2  16.023 D 1.55 1.75 1.45 N  3 2 0.5\n";
  atoms += "O    15.999 A 1.52 1.52 1.35 O  2 2 -0.5\n";
  if (withTerminalTypes) atoms += "OC   15.999 A 1.52 1.52 1.35 O  1 2 -0.5\n";
  atoms += "FE   55.847 U 1.95 1.95 0.74 FE 6 . 2.0\n";
  return EnergyLibrary(atoms, R"(C  12.011 CH1 0.77
N  14.007 N  0.70
O  15.999 O  0.66
FE 55.847 FE 1.34
CL 35.453 XX 0.99
)");
}

// A link list: the links loop with the given rows (id, both compounds, modifications and groups,
// and the name).
inline std::string LinkList(const std::string& rows) {
  return "data_link_list\nloop_\n_chem_link.id\n_chem_link.comp_id_1\n_chem_link.mod_id_1\n"
         "_chem_link.group_comp_1\n_chem_link.comp_id_2\n_chem_link.mod_id_2\n"
         "_chem_link.group_comp_2\n_chem_link.name\n" +
         rows;
}

// A link's bonded-atom block with the given rows (link, both atoms by compound number and name,
// type, distance and its esd).
inline std::string LinkBonds(const std::string& link, const std::string& rows) {
  return "data_link_" + link +
         "\nloop_\n_chem_link_bond.link_id\n_chem_link_bond.atom_1_comp_id\n"
         "_chem_link_bond.atom_id_1\n_chem_link_bond.atom_2_comp_id\n_chem_link_bond.atom_id_2\n"
         "_chem_link_bond.type\n_chem_link_bond.value_dist\n_chem_link_bond.value_dist_esd\n" +
         rows;
}

// Links TRANS, p (nucleic), gap (no groups), SS (a "." group at its second end) and CIS, with
// bonded-atom blocks for TRANS, SS and the last link; then the synonyms (ALX twice).
inline const std::string kMonLib =
    LinkList("TRANS .   .     peptide .   . peptide 'peptide bond'\n"
             "p     .   .     DNA/RNA .   . DNA/RNA 'nucleic link'\n"
             "gap   .   .     .       .   . .       'gap'\n"
             "SS    CYS mod_1 peptide CYS . .       'disulphide bridge'\n"
             "CIS   .   .     peptide .   . peptide 'cis peptide bond'\n") +
    LinkBonds("TRANS", "TRANS 1 C 2 N single 1.329 0.020\n") +
    LinkBonds("SS", "SS 1 SG 2 SG single 2.031 0.020\n") +
    LinkBonds("CIS", "CIS 1 C 2 N single 1.329 0.020\n") + R"(data_comp_synonym_list
loop_
_chem_comp_synonym.comp_id
_chem_comp_synonym.comp_alternative_id
HOH WAT
HOH H2O
ALA ALX
GLY ALX
)";

// Sets an environment variable for a scope (unsets it for null) and restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = std::make_unique<std::string>(old);
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (saved_)
      setenv(name_.c_str(), saved_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::unique_ptr<std::string> saved_;
};

// Writes text to dir/name (creating folders) and returns the path.
inline std::string Put(const std::string& dir, const std::string& name, const std::string& text) {
  std::string path = dir + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  qeltest::WriteFile(path, text);
  return path;
}

// A compound of the single atom O in the given group.
inline std::string OneAtom(const std::string& id, const std::string& group = "solvent") {
  return "data_comp_list\nloop_\n_chem_comp.id\n_chem_comp.group\n" + id + " " + group +
         "\ndata_comp_" + id + "\nloop_\n_chem_comp_atom.atom_id\n_chem_comp_atom.type_symbol\nO O\n";
}

// A monomer folder with a/ALA.cif, g/GLY.cif and h/HOH.cif.
inline void PutMonomerFolder(const std::string& dir) {
  Put(dir, "a/ALA.cif", kAla);
  Put(dir, "g/GLY.cif", kGly);
  Put(dir, "h/HOH.cif", kHoh);
}

// An mmCIF text read into a file object.
inline std::unique_ptr<mmdb::mmcif::File> ReadCif(const std::string& text) {
  qeltest::TempDir dir;
  std::string path = Put(dir.path(), "x.cif", text);
  auto file = std::make_unique<mmdb::mmcif::File>();
  if (file->ReadMMCIFFile(path.c_str()) != 0) return nullptr;
  return file;
}

// Its first data block.
inline std::unique_ptr<mmdb::mmcif::Data> ReadCifData(const std::string& text) {
  qeltest::TempDir dir;
  std::string path = Put(dir.path(), "x.cif", text);
  auto data = std::make_unique<mmdb::mmcif::Data>();
  if (data->ReadMMCIFData(path.c_str()) != 0) return nullptr;
  return data;
}

}  // namespace dictfix

#endif
