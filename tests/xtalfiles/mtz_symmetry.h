#ifndef QEL_TESTS_XTALFILES_MTZ_SYMMETRY_H
#define QEL_TESTS_XTALFILES_MTZ_SYMMETRY_H

// The symmetry record of a test MTZ file: its space group with every operator in primitive form.

#include <cstring>

#include "xtalfiles/cmtzlib.h"
#include "xtalfiles/zerv_parser.h"

namespace xtaltest {

inline void SetSymmetry(MTZSYMM& sym, int number, char const* name, char const* pointgroup,
                        char const* ops, int operators) {
  sym.spacegroup_num = number;
  std::strcpy(sym.spacegroup_name, name);
  std::strcpy(sym.pointgroup_name, pointgroup);
  sym.lattice_type = 'P';
  symop_to_mat4(ops, ops + std::strlen(ops), &sym.symop[0][0][0]);
  sym.nsym = sym.nsym_primitive = operators;
}

inline void SetP1(MTZSYMM& sym) { SetSymmetry(sym, 1, "P 1", "PG1", "X,Y,Z", 1); }

}  // namespace xtaltest

#endif
