#ifndef QEL_ATOMCOLOUR_ATOMTINT_MODULE_POINTER_FAMILY_H
#define QEL_ATOMCOLOUR_ATOMTINT_MODULE_POINTER_FAMILY_H

// Native storage for plain numbers handed to scripts: cells of one value and arrays of n.
// Cells start at 0; arrays are cleared, a negative count making an empty one, and their lengths
// are recorded for the scripting entries' bounds until they are deleted. The cast and
// frompointer functions, and the relabelling pair, return their argument.

#include "qel_export.h"

// Each family declares the same six entries for its member name and element type.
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

#endif
