#ifndef QEL_TESTS_TOOLS_REFMAKER_FIXTURE_H
#define QEL_TESTS_TOOLS_REFMAKER_FIXTURE_H

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/capture.h"

namespace refix {

// Values chosen exact in binary, so the stored 5-byte floats print unchanged.
inline const char* const kAlaBlock = R"(data_ALA
loop_
_ref_data.pdb_atom_name
_ref_data.pdb_atom_name_old
_ref_data.radius
_ref_data.ref_asa
_ref_data.asp
_ref_data.asp_id
' N  ' ' N  ' 1.625 13.5 -0.0625 0
' CA ' ' CA ' 1.875 7.25 0.0 2
' CB ' .      1.875 30.5 0.0 5
' O  ' ' O1 ' 1.5 20.0 0.25 0
' C  ' ' C  ' 1.75 1.25 0.0 -2
)";

inline const char* const kKBlock = R"(data___K
_classification.ref_name LYS+
_classification.id 4
_classification.sym_number 2
loop_
_ref_data.pdb_atom_name
_ref_data.pdb_atom_name_old
_ref_data.radius
_ref_data.ref_asa
_ref_data.asp
_ref_data.asp_id
' K  ' ' K  ' 2.75 100.0 0.5 0
)";

// A row whose radius is missing: the compound stays out.
inline const char* const kBadBlock = R"(data_GLY
loop_
_ref_data.pdb_atom_name
_ref_data.pdb_atom_name_old
_ref_data.radius
_ref_data.ref_asa
_ref_data.asp
_ref_data.asp_id
' N  ' ' N  ' 1.625 13.5 -0.0625 0
' CA ' ' CA ' ?     7.25 0.0 2
)";

// One data block with a single atom row.
inline std::string Block(const std::string& name, const std::string& atom, double radius, int aspId,
                         double asp = 0.0) {
  return "data_" + name +
         "\nloop_\n_ref_data.pdb_atom_name\n_ref_data.pdb_atom_name_old\n_ref_data.radius\n"
         "_ref_data.ref_asa\n_ref_data.asp\n_ref_data.asp_id\n'" +
         atom + "' . " + std::to_string(radius) + " 1.0 " + std::to_string(asp) + " " +
         std::to_string(aspId) + "\n";
}

struct DbAtom {
  const char* name;
  const char* alt;
  const char* element;
};

// Writes compound id in the monomer-library layout of a structure-database folder.
inline void PutCompound(const std::string& dir, const std::string& id, const std::string& group,
                        const std::vector<DbAtom>& atoms) {
  std::string text = "global_\ndata_comp_list\nloop_\n_chem_comp.id\n_chem_comp.three_letter_code\n"
                     "_chem_comp.name\n_chem_comp.group\n" +
                     id + " " + id + " 'TEST' " + group + "\ndata_comp_" + id +
                     "\nloop_\n_chem_comp_atom.comp_id\n_chem_comp_atom.atom_id\n"
                     "_chem_comp_atom.alt_atom_id\n_chem_comp_atom.type_symbol\n";
  for (const DbAtom& a : atoms) text += id + " " + a.name + " " + a.alt + " " + a.element + "\n";
  if (atoms.size() > 1) {
    text += "loop_\n_chem_comp_bond.comp_id\n_chem_comp_bond.atom_id_1\n_chem_comp_bond.atom_id_2\n"
            "_chem_comp_bond.type\n_chem_comp_bond.value_dist\n";
    for (std::size_t i = 1; i < atoms.size(); i++)
      text += id + " " + atoms[0].name + " " + atoms[i].name + " single 1.5\n";
  }
  std::string letter(1, char(std::tolower(static_cast<unsigned char>(id[0]))));
  std::filesystem::create_directories(dir + "/" + letter);
  qeltest::WriteFile(dir + "/" + letter + "/" + id + ".cif", text);
}

inline std::string Program() { return std::string(QELVO_BINARY_DIR) + "/bin/refmaker"; }

// Single-quoted for the shell.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Run {
  int status;  // exit status, -1 when the program did not exit normally
  std::string out;
};

// Runs the program with the arguments, from the folder cwd when it is given; killed after
// seconds when that is given, so a program that hangs fails its test.
inline Run Refmaker(const std::vector<std::string>& args, const std::string& cwd = "", int seconds = 0) {
  std::string cmd = cwd.empty() ? "" : "cd " + Quote(cwd) + " && ";
  if (seconds > 0) cmd += "timeout -s KILL " + std::to_string(seconds) + " ";
  cmd += Quote(Program());
  for (const std::string& a : args) cmd += " " + Quote(a);
  qeltest::CommandRun r = qeltest::RunCommand(cmd + " 2>/dev/null");
  return {WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1, r.out};
}

}  // namespace refix

#endif
