/*
 * Creates, reads, writes and frees plain number storage. The macros stamp out one set of functions
 * per element type, and array lengths are recorded on creation and dropped on deletion.
 */
#include "atomcolour/_atomtint/pointer_family.h"

#include "support/pyobjref/pyobjref.h"

namespace {

template <typename T>
T* NewCell() {
  return new T();
}

template <typename T>
T* NewArray(int n) {
  if (n < 0) n = 0;
  // The trailing parentheses clear the elements. A length of 0 still gives a non-null pointer that
  // has to be deleted.
  T* p = new T[n]();
  qelpy::RecordLength(p, n);
  return p;
}

template <typename T>
void DeleteArray(T* p) {
  if (!p) return;
  // The record goes before the memory does, since a later allocation may reuse the address.
  qelpy::ForgetLength(p);
  delete[] p;
}

}  // namespace

// Assign and value dereference the pointer without a test, so it must not be null.
#define QEL_CELL_FAMILY(member, T)                                   \
  T* new_##member() { return NewCell<T>(); }                         \
  void delete_##member(T* p) { delete p; }                           \
  void member##_assign(T* p, T value) { *p = value; }                \
  T member##_value(T* p) { return *p; }                              \
  T* member##_cast(T* p) { return p; }                               \
  T* member##_frompointer(T* p) { return p; }

// The index is used as given; callers must keep it within the array.
#define QEL_ARRAY_FAMILY(member, T)                                  \
  T* new_##member(int n) { return NewArray<T>(n); }                  \
  void delete_##member(T* p) { DeleteArray(p); }                     \
  T member##_getitem(T* p, int i) { return p[i]; }                   \
  void member##_setitem(T* p, int i, T value) { p[i] = value; }      \
  T* member##_cast(T* p) { return p; }                               \
  T* member##_frompointer(T* p) { return p; }

QEL_CELL_FAMILY(intp, int)
QEL_CELL_FAMILY(doublep, double)
QEL_CELL_FAMILY(realtypep, double)
QEL_CELL_FAMILY(floatp, float)
QEL_ARRAY_FAMILY(inta, int)
QEL_ARRAY_FAMILY(doublea, double)
QEL_ARRAY_FAMILY(realtypea, double)
QEL_ARRAY_FAMILY(floata, float)

double* double_to_realtype(double* p) { return p; }
double* realtype_to_double(double* p) { return p; }
