#ifndef QEL_SUPPORT_PYOBJREF_POINTER_FAMILY_H
#define QEL_SUPPORT_PYOBJREF_POINTER_FAMILY_H

// Native storage for plain numbers handed to scripts: cells of one value and arrays of n, with
// the module entries every extension module of the process shares.
//
// Cells start at 0; arrays are cleared, a negative count making an empty one. Both record their
// lengths (a cell 1) for the entries' bounds until they are deleted. The cast and frompointer
// functions, and the relabelling pair, return their argument.

#include <vector>

#include "support/pyobjref/pyobjref.h"

// Each family declares the same six functions for its member name and element type.
#define QEL_DECLARE_CELL_FAMILY(member, T)          \
  QEL_EXPORT T* new_##member();                     \
  QEL_EXPORT void delete_##member(T* p);            \
  QEL_EXPORT void member##_assign(T* p, T value);   \
  QEL_EXPORT T member##_value(T* p);                \
  QEL_EXPORT T* member##_cast(T* p);                \
  QEL_EXPORT T* member##_frompointer(T* p);

#define QEL_DECLARE_ARRAY_FAMILY(member, T)                 \
  QEL_EXPORT T* new_##member(int n);                        \
  QEL_EXPORT void delete_##member(T* p);                    \
  QEL_EXPORT T member##_getitem(T* p, int i);               \
  QEL_EXPORT void member##_setitem(T* p, int i, T value);   \
  QEL_EXPORT T* member##_cast(T* p);                        \
  QEL_EXPORT T* member##_frompointer(T* p);

QEL_DECLARE_CELL_FAMILY(intp, int)
QEL_DECLARE_CELL_FAMILY(doublep, double)
QEL_DECLARE_CELL_FAMILY(realtypep, double)
QEL_DECLARE_CELL_FAMILY(floatp, float)
QEL_DECLARE_ARRAY_FAMILY(inta, int)
QEL_DECLARE_ARRAY_FAMILY(doublea, double)
QEL_DECLARE_ARRAY_FAMILY(realtypea, double)
QEL_DECLARE_ARRAY_FAMILY(floata, float)

#undef QEL_DECLARE_CELL_FAMILY
#undef QEL_DECLARE_ARRAY_FAMILY

QEL_EXPORT double* double_to_realtype(double* p);
QEL_EXPORT double* realtype_to_double(double* p);

namespace qelpy {

// Registers the family's types ("_p_int", "_p_double", "_p_realtype", "_p_float" with the names
// they accept, and the eight members' own) and appends its 58 module entries: per cell new,
// delete, assign, value, cast, frompointer, swigregister; per array new, delete, __getitem__,
// __setitem__, cast, frompointer, swigregister; then double_to_realtype and realtype_to_double.
QEL_EXPORT void AppendPointerFamily(std::vector<PyMethodDef>* table);

}  // namespace qelpy

#endif
