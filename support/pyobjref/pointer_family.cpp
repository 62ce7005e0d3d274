/*
 * Allocates, reads, writes, relabels and frees native number storage, through plain exported
 * functions and through Python entries. Macros stamp out the functions for eight members, and
 * templates bound to a Member object supply the matching entries. A script call parses its
 * arguments with the member's stored format, turns the reference into an address checked against
 * the live objects, and for element access tests the index against the recorded length before
 * touching memory. RegisterTypes must run before an entry is called, since the type pointers are
 * null until then.
 */
#include "support/pyobjref/pointer_family.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <type_traits>

namespace {

template <typename T>
T* NewCell() {
  T* p = new T();
  // Length 1 leaves index 0 as the single valid one, which is the index the assign and value
  // entries check.
  qelpy::RecordLength(p, 1);
  return p;
}

template <typename T>
void DeleteCell(T* p) {
  if (!p) return;
  // Both records go before the memory does: the allocator may give the same address to the next
  // object, which would then inherit a stale type name or length. References relabelled from this
  // one share the address and stop being live with it.
  qelpy::ForgetObject(p);
  qelpy::ForgetLength(p);
  delete p;
}

template <typename T>
T* NewArray(int n) {
  // new T[0] still gives a non-null address, so an empty array gets an ordinary reference. With
  // length 0 recorded, even index 0 is refused, because 0 < 0 is false.
  if (n < 0) n = 0;
  T* p = new T[n]();
  qelpy::RecordLength(p, n);
  return p;
}

// Storage from new[] needs delete[], so cells and arrays must not go through each other's delete
// function. SetFrees holds script calls to that split.
template <typename T>
void DeleteArray(T* p) {
  if (!p) return;
  qelpy::ForgetObject(p);
  qelpy::ForgetLength(p);
  delete[] p;
}

}  // namespace

// These functions use the pointer as given, without null or bounds checks; the Python entries
// below make those checks themselves. Names and signatures must match what the header's macros
// declare.
#define QEL_CELL_FAMILY(member, T)                                   \
  T* new_##member() { return NewCell<T>(); }                         \
  void delete_##member(T* p) { DeleteCell(p); }                      \
  void member##_assign(T* p, T value) { *p = value; }                \
  T member##_value(T* p) { return *p; }                              \
  T* member##_cast(T* p) { return p; }                               \
  T* member##_frompointer(T* p) { return p; }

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

#undef QEL_CELL_FAMILY
#undef QEL_ARRAY_FAMILY

double* double_to_realtype(double* p) { return p; }
double* realtype_to_double(double* p) { return p; }

namespace {

using qelpy::TypeInfo;

// Kept outside the Member objects because the double/realtype relabelling entries belong to no
// member. RegisterTypes sets both.
TypeInfo* double_type;
TypeInfo* realtype_type;

template <typename T>
PyObject* ToPython(T v) {
  if constexpr (std::is_same_v<T, int>) {
    return PyLong_FromLong(v);
  } else {
    // Widening a float is exact but shows its rounding: a cell holding 0.1f reads back as
    // 0.10000000149011612.
    return PyFloat_FromDouble(static_cast<double>(v));
  }
}

using qelpy::Handle;
// Storage that is read or written must be there: null raises "null reference".
using qelpy::Object;

// One member of the family: its own type, the plain pointer type it casts to, and the argument
// formats of its entries.
struct Member {
  // The code is the PyArg_ParseTuple letter for one element and must fit the T used with this
  // member: 'd' writes a double and 'f' a float into the entry's local variable.
  Member(char const* n, char code, bool is_array) : name(n), array(is_array) {
    std::string const m = n;
    std::string const c(1, code);
    make = is_array ? "i:new_" + m : ":new_" + m;
    remove = "O:delete_" + m;
    read = is_array ? "Oi:" + m + "___getitem__" : "O:" + m + "_value";
    // For inta this gives "Oii:inta___setitem__": reference, index, value. For doublep it gives
    // "Od:doublep_assign". The text after the colon is the function name Python puts in argument
    // errors.
    write = is_array ? "Oi" + c + ":" + m + "___setitem__" : "O" + c + ":" + m + "_assign";
    cast = "O:" + m + "_cast";
    frompointer = "O:" + m + "_frompointer";
  }
  char const* name;
  std::string make, remove, read, write, cast, frompointer;
  TypeInfo* own = nullptr;
  TypeInfo* plain = nullptr;
  bool array = false;
  // The names its delete entry frees storage handed out owned under: its own, and for an array
  // the plain pointer names a native call hands its new arrays out under.
  std::vector<std::string> frees;
};

// These objects have static storage, so the entry templates can take them by reference as template
// arguments and read their fields at call time, after registration has filled them in.
Member intp_member("intp", 'i', false);
Member doublep_member("doublep", 'd', false);
Member realtypep_member("realtypep", 'd', false);
Member floatp_member("floatp", 'f', false);
Member inta_member("inta", 'i', true);
Member doublea_member("doublea", 'd', true);
Member realtypea_member("realtypea", 'd', true);
Member floata_member("floata", 'f', true);

// Hands new storage to the script; frees it again when that fails.
template <typename T>
PyObject* Owned(T* p, TypeInfo* type, void (*free)(T*)) {
  PyObject* result = qelpy::NewReference(p, type, true);
  // NewReference takes back its own live entry on failure but not the length record; the family's
  // delete function passed here drops that too.
  if (!result) free(p);
  return result;
}

template <Member& M, typename T, T* (*Make)(), void (*Free)(T*)>
PyObject* CellNew(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, M.make.c_str())) return nullptr;
  return Owned(Make(), M.own, Free);
}

template <Member& M, typename T, T* (*Make)(int), void (*Free)(T*)>
PyObject* ArrayNew(PyObject*, PyObject* args) {
  int n = 0;
  if (!PyArg_ParseTuple(args, M.make.c_str(), &n)) return nullptr;
  return Owned(Make(n), M.own, Free);
}

template <Member& M, typename T, void (*Free)(T*)>
PyObject* Delete(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, M.remove.c_str(), &object)) return nullptr;
  void* p = nullptr;
  // Being live is not enough: the address must have been handed out owned under a name in frees,
  // so a merely borrowed reference raises TypeError. None converts to a null address, which the
  // delete function ignores.
  if (qelpy::ConvertOwned(object, M.own, &p, &M.frees) < 0) return nullptr;
  Free(static_cast<T*>(p));
  Py_RETURN_NONE;
}

template <Member& M, typename T>
PyObject* CellAssign(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  T value{};
  if (!PyArg_ParseTuple(args, M.write.c_str(), &object, &value)) return nullptr;
  T* p = nullptr;
  // The index check matters for cells too: an empty inta passed through inta_cast and
  // intp_frompointer has recorded length 0, so using it as a cell raises IndexError.
  if (Object(object, M.own, &p) < 0 || qelpy::CheckIndex(p, 0) < 0) return nullptr;
  *p = value;
  Py_RETURN_NONE;
}

template <Member& M, typename T>
PyObject* CellValue(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, M.read.c_str(), &object)) return nullptr;
  T* p = nullptr;
  if (Object(object, M.own, &p) < 0 || qelpy::CheckIndex(p, 0) < 0) return nullptr;
  return ToPython(*p);
}

template <Member& M, typename T>
PyObject* ArrayGet(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  int i = 0;
  if (!PyArg_ParseTuple(args, M.read.c_str(), &object, &i)) return nullptr;
  T* p = nullptr;
  // Negative indexes do not count from the end. With three elements recorded, 2 passes while 3 and
  // -1 raise IndexError. An address without a recorded length is not bounded here.
  if (Object(object, M.own, &p) < 0 || qelpy::CheckIndex(p, i) < 0) return nullptr;
  return ToPython(p[i]);
}

template <Member& M, typename T>
PyObject* ArraySet(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  int i = 0;
  T value{};
  if (!PyArg_ParseTuple(args, M.write.c_str(), &object, &i, &value)) return nullptr;
  T* p = nullptr;
  if (Object(object, M.own, &p) < 0 || qelpy::CheckIndex(p, i) < 0) return nullptr;
  p[i] = value;
  Py_RETURN_NONE;
}

// The same address under another type name, borrowed.
PyObject* Relabel(PyObject* args, char const* format, TypeInfo* from, TypeInfo* to) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, format, &object)) return nullptr;
  void* p = nullptr;
  if (Handle(object, from, &p) < 0) return nullptr;
  // The new name joins the existing live entry of the address, so ownership under the old name is
  // kept and deleting the storage ends both references.
  return qelpy::NewReference(p, to, false);
}

template <Member& M>
PyObject* Cast(PyObject*, PyObject* args) {
  return Relabel(args, M.cast.c_str(), M.own, M.plain);
}

// The plain type accepts several names, so intp_frompointer takes an inta reference directly as
// well as an "_p_int" one.
template <Member& M>
PyObject* FromPointer(PyObject*, PyObject* args) {
  return Relabel(args, M.frompointer.c_str(), M.plain, M.own);
}

template <Member& M>
PyObject* Register(PyObject*, PyObject* args) {
  return qelpy::RegisterClass(args, M.own);
}

PyObject* DoubleToRealtype(PyObject*, PyObject* args) {
  return Relabel(args, "O:double_to_realtype", double_type, realtype_type);
}

PyObject* RealtypeToDouble(PyObject*, PyObject* args) {
  return Relabel(args, "O:realtype_to_double", realtype_type, double_type);
}

// Entries whose template arguments contain commas are passed in an extra pair of parentheses, or
// the preprocessor would split them into several macro arguments.
#define QEL_GUARDED(f) qelpy::Guarded<f>

#define QEL_CELL_ENTRIES(member, T)                                                             \
  {"new_" #member, QEL_GUARDED((CellNew<member##_member, T, new_##member, delete_##member>)), \
   METH_VARARGS, nullptr},                                                                      \
      {"delete_" #member, QEL_GUARDED((Delete<member##_member, T, delete_##member>)),          \
       METH_VARARGS, nullptr},                                                                  \
      {#member "_assign", QEL_GUARDED((CellAssign<member##_member, T>)), METH_VARARGS,         \
       nullptr},                                                                                \
      {#member "_value", QEL_GUARDED((CellValue<member##_member, T>)), METH_VARARGS, nullptr}, \
      {#member "_cast", QEL_GUARDED(Cast<member##_member>), METH_VARARGS, nullptr},            \
      {#member "_frompointer", QEL_GUARDED(FromPointer<member##_member>), METH_VARARGS,        \
       nullptr},                                                                                \
      {#member "_swigregister", QEL_GUARDED(Register<member##_member>), METH_VARARGS, nullptr}

#define QEL_ARRAY_ENTRIES(member, T)                                                            \
  {"new_" #member, QEL_GUARDED((ArrayNew<member##_member, T, new_##member, delete_##member>)), \
   METH_VARARGS, nullptr},                                                                      \
      {"delete_" #member, QEL_GUARDED((Delete<member##_member, T, delete_##member>)),          \
       METH_VARARGS, nullptr},                                                                  \
      {#member "___getitem__", QEL_GUARDED((ArrayGet<member##_member, T>)), METH_VARARGS,      \
       nullptr},                                                                                \
      {#member "___setitem__", QEL_GUARDED((ArraySet<member##_member, T>)), METH_VARARGS,      \
       nullptr},                                                                                \
      {#member "_cast", QEL_GUARDED(Cast<member##_member>), METH_VARARGS, nullptr},            \
      {#member "_frompointer", QEL_GUARDED(FromPointer<member##_member>), METH_VARARGS,        \
       nullptr},                                                                                \
      {#member "_swigregister", QEL_GUARDED(Register<member##_member>), METH_VARARGS, nullptr}

// There is no closing null entry, because these are appended to a table that may receive more;
// Python needs one at the end of the finished table.
PyMethodDef const entries[] = {
    QEL_CELL_ENTRIES(intp, int),
    QEL_CELL_ENTRIES(doublep, double),
    QEL_CELL_ENTRIES(realtypep, double),
    QEL_CELL_ENTRIES(floatp, float),
    QEL_ARRAY_ENTRIES(inta, int),
    QEL_ARRAY_ENTRIES(doublea, double),
    QEL_ARRAY_ENTRIES(realtypea, double),
    QEL_ARRAY_ENTRIES(floata, float),
    {"double_to_realtype", QEL_GUARDED(DoubleToRealtype), METH_VARARGS, nullptr},
    {"realtype_to_double", QEL_GUARDED(RealtypeToDouble), METH_VARARGS, nullptr},
};

// A new member must be listed here as well: otherwise its frees stays empty, and SetFrees would
// not recognise its name as a member's when building the lists of arrays.
Member* const members[] = {&intp_member,  &doublep_member, &realtypep_member, &floatp_member,
                           &inta_member,  &doublea_member, &realtypea_member, &floata_member};

// The name built here, such as "_p_inta", must equal the spelling in the accepted lists of
// RegisterTypes, as types are matched by text.
void RegisterMember(Member& m, TypeInfo* plain) {
  std::string const own = std::string("_p_") + m.name;
  m.own = qelpy::RegisterType(own.c_str(), (std::string(m.name) + " *").c_str());
  m.plain = plain;
}

// A cell frees only cells; an array also a new array a native call handed out as a plain
// pointer, never a cell seen through a plain pointer.
void SetFrees(Member& m) {
  m.frees = {m.own->name};
  if (!m.array) return;
  for (std::string const& name : m.plain->accepted) {
    // For doublea the plain type accepts _p_double, _p_realtype, _p_doublea and _p_doublep. The
    // last two are members and are skipped, leaving frees as _p_doublea, _p_double and
    // _p_realtype.
    bool const member = std::any_of(std::begin(members), std::end(members),
                                    [&](Member const* other) { return other->own->name == name; });
    if (!member) m.frees.push_back(name);
  }
}

void RegisterTypes() {
  TypeInfo* int_type = qelpy::RegisterType("_p_int", "int *", {"_p_inta", "_p_intp"});
  double_type =
      qelpy::RegisterType("_p_double", "double *", {"_p_realtype", "_p_doublea", "_p_doublep"});
  realtype_type =
      qelpy::RegisterType("_p_realtype", "realtype *", {"_p_double", "_p_doublea", "_p_doublep"});
  TypeInfo* float_type = qelpy::RegisterType("_p_float", "float *", {"_p_floata", "_p_floatp"});
  RegisterMember(intp_member, int_type);
  RegisterMember(doublep_member, double_type);
  RegisterMember(realtypep_member, realtype_type);
  RegisterMember(floatp_member, float_type);
  RegisterMember(inta_member, int_type);
  RegisterMember(doublea_member, double_type);
  RegisterMember(realtypea_member, realtype_type);
  RegisterMember(floata_member, float_type);
  // A separate pass, because SetFrees reads the own type of all the members, which is null until
  // RegisterMember has run for each.
  for (Member* m : members) SetFrees(*m);
}

}  // namespace

namespace qelpy {

void AppendPointerFamily(std::vector<PyMethodDef>* table) {
  // The static initialiser runs once per process, however many modules call this, so they share
  // the same type objects while each table gets its own copy of the entries.
  static bool const registered = (RegisterTypes(), true);
  (void)registered;
  table->insert(table->end(), std::begin(entries), std::end(entries));
}

}  // namespace qelpy
