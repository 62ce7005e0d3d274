#ifndef QEL_TESTS_SGTABLE_FIXTURE_H
#define QEL_TESTS_SGTABLE_FIXTURE_H

// Crystals for the space-group and symmetry-mate tests: PDB and mmCIF texts read into mmdb2
// managers, an environment without the user's symmetry settings, and operators compared as
// fractional matrices with translations modulo 1 (never by their place in a table).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mmdb2/mmdb_manager.h>

#include "support/sgtable/sgtable.h"
#include "tests/harness/capture.h"

namespace sgtest {

// Sets (or, given nullptr, unsets) an environment variable for a scope and restores it.
class ScopedEnv {
 public:
  ScopedEnv(char const* name, char const* value) : name_(name) {
    if (char const* old = std::getenv(name)) saved_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (saved_) setenv(name_.c_str(), saved_->c_str(), 1);
    else unsetenv(name_.c_str());
  }
  ScopedEnv(ScopedEnv const&) = delete;
  ScopedEnv& operator=(ScopedEnv const&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// Neither SYMINFO nor CLIBD set, as on a user's machine without crystallographic software.
struct NoSymmetryEnv {
  ScopedEnv syminfo{"SYMINFO", nullptr};
  ScopedEnv clibd{"CLIBD", nullptr};
};

// A CRYST1 record; angles of 0 are left blank.
inline std::string Cryst1(char const* sg, double a, double b, double c, double alpha,
                          double beta, double gamma) {
  char line[128];
  if (alpha == 0)
    std::snprintf(line, sizeof line, "CRYST1%9.3f%9.3f%9.3f%21s %-11s%4d\n", a, b, c, "", sg, 1);
  else
    std::snprintf(line, sizeof line, "CRYST1%9.3f%9.3f%9.3f%7.2f%7.2f%7.2f %-11s%4d\n", a, b, c,
                  alpha, beta, gamma, sg, 1);
  return line;
}

inline std::string AtomLine(int serial, char const* name, char const* res, int seq, double x,
                            double y, double z) {
  char line[128];
  std::snprintf(line, sizeof line, "ATOM  %5d %-4s %3s A%4d    %8.3f%8.3f%8.3f  1.00 20.00           C\n",
                serial, name, res, seq, x, y, z);
  return line;
}

// An mmCIF text of one atom; a cell only when a is above 0.
inline std::string CifText(char const* sg, double a, double b, double c, double alpha,
                           double beta, double gamma) {
  char cell[256] = "";
  if (a > 0)
    std::snprintf(cell, sizeof cell,
                  "_cell.length_a %g\n_cell.length_b %g\n_cell.length_c %g\n"
                  "_cell.angle_alpha %g\n_cell.angle_beta %g\n_cell.angle_gamma %g\n",
                  a, b, c, alpha, beta, gamma);
  return std::string("data_test\n") + cell + "_symmetry.space_group_name_H-M '" + sg + "'\n" +
         "loop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
         "_atom_site.label_atom_id\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n"
         "_atom_site.label_seq_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n"
         "_atom_site.occupancy\n_atom_site.B_iso_or_equiv\n_atom_site.pdbx_PDB_model_num\n"
         "ATOM 1 C CA ALA A 1 11.1 13.2 2.1 1.0 20.0 1\n";
}

// A manager read from the text through a file named "in.<suffix>"; with attach, the engine's
// table is handed to it first, as the engine does for every manager it makes.
inline std::unique_ptr<mmdb::Manager> Read(std::string const& text, bool attach,
                                           char const* suffix = "pdb") {
  qeltest::TempDir dir;
  std::string const path = dir.file(std::string("in.") + suffix);
  qeltest::WriteFile(path, text);
  auto manager = std::make_unique<mmdb::Manager>();
  if (attach) qelsgtable::Attach(manager.get());
  EXPECT_EQ(manager->ReadCoorFile(path.c_str()), 0) << text;
  return manager;
}

// A fractional operator: integer rotation and translation in twelfths, modulo 1.
struct FracOp {
  int r[3][3];
  int t[3];
  bool operator<(FracOp const& o) const {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j)
        if (r[i][j] != o.r[i][j]) return r[i][j] < o.r[i][j];
      if (t[i] != o.t[i]) return t[i] < o.t[i];
    }
    return false;
  }
  bool operator==(FracOp const& o) const { return !(*this < o) && !(o < *this); }
};

inline int Twelfths(double t) {
  long k = std::lround(t * 12.0) % 12;
  return static_cast<int>(k < 0 ? k + 12 : k);
}

inline FracOp ParseOp(std::string const& text) {
  mmdb::SymOp op;
  EXPECT_EQ(op.SetSymOp(text.c_str()), 0) << text;
  mmdb::mat44 T;
  op.GetTMatrix(T);
  FracOp f;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) f.r[i][j] = static_cast<int>(std::lround(T[i][j]));
    f.t[i] = Twelfths(T[i][3]);
  }
  return f;
}

// The manager's operators by their texts.
inline std::vector<FracOp> OpsOf(mmdb::Manager* m) {
  std::vector<FracOp> ops;
  for (int i = 0; i < m->GetNumberOfSymOps(); ++i) ops.push_back(ParseOp(m->GetSymOp(i)));
  return ops;
}

// The number of the manager's operator equal to the text, modulo whole cells; -1 if none.
inline int OpNumber(mmdb::Manager* m, std::string const& text) {
  FracOp const want = ParseOp(text);
  std::vector<FracOp> const ops = OpsOf(m);
  for (size_t i = 0; i < ops.size(); ++i)
    if (ops[i] == want) return static_cast<int>(i);
  return -1;
}

}  // namespace sgtest

#endif
