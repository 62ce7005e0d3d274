#ifndef QEL_TESTS_LATTICEMATES_FIXTURE_H
#define QEL_TESTS_LATTICEMATES_FIXTURE_H

// Crystals and free atoms for the symmetry-mate tests.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mmdb2/mmdb_manager.h>

#include "geometry/cartesian.h"
#include "symmetry/symmetry.h"
#include "tests/support/sgtable_fixture.h"

namespace lmtest {

struct Point {
  double x, y, z;
};

// Atoms owned by the test, in no residue.
class FreeAtoms {
 public:
  explicit FreeAtoms(std::vector<Point> const& points) {
    for (Point const& p : points) {
      atoms_.push_back(new mmdb::Atom);
      atoms_.back()->SetCoordinates(p.x, p.y, p.z, 1.0, 20.0);
    }
  }
  ~FreeAtoms() {
    for (CAtom* a : atoms_) delete a;
  }
  CAtom** data() { return atoms_.empty() ? nullptr : atoms_.data(); }
  int size() const { return static_cast<int>(atoms_.size()); }

 private:
  std::vector<CAtom*> atoms_;
};

// A manager read, with the engine's table, from a CRYST1 record and one atom per point.
inline std::unique_ptr<mmdb::Manager> Crystal(char const* sg, double a, double b, double c,
                                              double alpha, double beta, double gamma,
                                              std::vector<Point> const& points,
                                              bool attach = true) {
  std::string text = sgtest::Cryst1(sg, a, b, c, alpha, beta, gamma);
  int serial = 1;
  for (Point const& p : points)
    text += sgtest::AtomLine(serial, "CA", "ALA", serial, p.x, p.y, p.z), ++serial;
  return sgtest::Read(text + "END\n", attach);
}

// The manager's atoms in file order.
inline std::vector<CAtom*> AtomsOf(mmdb::Manager* m) {
  mmdb::PPAtom table = nullptr;
  int n = 0;
  m->GetAtomTable(table, n);
  return std::vector<CAtom*>(table, table + n);
}

inline void ExpectPoint(Cartesian const& c, double x, double y, double z, double tol = 0) {
  if (tol == 0) {
    EXPECT_DOUBLE_EQ(c.x, x);
    EXPECT_DOUBLE_EQ(c.y, y);
    EXPECT_DOUBLE_EQ(c.z, z);
  } else {
    EXPECT_NEAR(c.x, x, tol);
    EXPECT_NEAR(c.y, y, tol);
    EXPECT_NEAR(c.z, z, tol);
  }
}

inline Cartesian At(CAtom const* a) { return Cartesian(a->x, a->y, a->z, 1.0); }

// Operations as (op, a, b, c) rows, for comparing lists.
inline std::vector<std::vector<int>> Rows(std::vector<symm_trans_t> const& ops) {
  std::vector<std::vector<int>> rows;
  for (symm_trans_t const& s : ops) rows.push_back({s.isym(), s.x(), s.y(), s.z()});
  return rows;
}

}  // namespace lmtest

#endif
