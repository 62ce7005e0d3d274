// _atomtint: atom colour vectors, the atom coordinate helpers, contact records, coordinate
// managers and plain number cells and arrays for scripts. Objects travel as reference text
// (support/pyobjref), so handles made by any module of the process are accepted by type name.
//
// Array lengths known here (arrays made by the array makers, the four values of a colour, the two
// atoms of a pair) are recorded by address: item access and counts on such storage, through any
// view of it, are bounded; storage of unknown length stays unchecked.

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "atomcolour/_atomtint/pointer_family.h"
#include "atomcolour/atomtint/atomcolourvector.h"
#include "atomcolour/atomtint/atomcoords.h"
#include "geometry/cartesian.h"
#include "geometry/tree.h"
#include "support/pyobjref/pyobjref.h"
#include "support/sgtable/sgtable.h"

namespace {

using qelpy::TypeInfo;
using AtomPairs = std::vector<std::pair<CAtom*, CAtom*> >;
using Contact = mmdb::Contact;

TypeInfo* int_type;
TypeInfo* double_type;
TypeInfo* realtype_type;
TypeInfo* float_type;
TypeInfo* int_list_type;
TypeInfo* cartesian_list_type;
TypeInfo* rgb_list_type;
TypeInfo* pair_list_type;
TypeInfo* vector_type;
TypeInfo* manager_type;
TypeInfo* atom_cell_type;
TypeInfo* tree_type;
TypeInfo* contact_type;

int NullReference() {
  PyErr_SetString(PyExc_TypeError, "null reference");
  return -1;
}

// The address a handle stands for, possibly null; -1 with the type error set.
template <typename T>
int Handle(PyObject* object, TypeInfo* type, T** out) {
  void* address = nullptr;
  if (qelpy::ConvertReference(object, type, &address) < 0) return -1;
  *out = static_cast<T*>(address);
  return 0;
}

// The same for an argument that must be an object: null raises "null reference".
template <typename T>
int Object(PyObject* object, TypeInfo* type, T** out) {
  if (Handle(object, type, out) < 0) return -1;
  return *out ? 0 : NullReference();
}

// A count of elements read from storage: beyond a recorded length raises IndexError.
int CheckCount(void const* storage, long n) {
  return n <= 0 ? 0 : qelpy::CheckIndex(storage, n - 1);
}

PyObject* IndexError() {
  PyErr_SetString(PyExc_IndexError, "vector index out of range");
  return nullptr;
}

// Hands a new object to the script; frees it again when that fails.
template <typename T>
PyObject* Owned(T* object, TypeInfo* type) {
  PyObject* result = qelpy::NewReference(object, type, true);
  if (!result) delete object;
  return result;
}

// Whether the argument converts to the type, leaving no error either way.
bool Refers(PyObject* object, TypeInfo* type) {
  void* address = nullptr;
  return qelpy::ConvertReference(object, type, &address, false) == 0;
}

// ---- Cells and arrays of plain numbers ----

template <typename T>
struct Element;
template <>
struct Element<int> {
  static PyObject* ToPython(int v) { return PyLong_FromLong(v); }
};
template <>
struct Element<double> {
  static PyObject* ToPython(double v) { return PyFloat_FromDouble(v); }
};
template <>
struct Element<float> {
  static PyObject* ToPython(float v) { return PyFloat_FromDouble(static_cast<double>(v)); }
};

// One member of the family: its own type, the plain pointer type it casts to, and the argument
// formats of its entries.
struct Member {
  Member(const char* n, char code, bool array) : name(n) {
    const std::string m = n;
    const std::string c(1, code);
    make = array ? "i:new_" + m : ":new_" + m;
    remove = "O:delete_" + m;
    read = array ? "Oi:" + m + "___getitem__" : "O:" + m + "_value";
    write = array ? "Oi" + c + ":" + m + "___setitem__" : "O" + c + ":" + m + "_assign";
    cast = "O:" + m + "_cast";
    frompointer = "O:" + m + "_frompointer";
  }
  const char* name;
  std::string make, remove, read, write, cast, frompointer;
  TypeInfo* own = nullptr;
  TypeInfo* plain = nullptr;
};

Member intp_member("intp", 'i', false);
Member doublep_member("doublep", 'd', false);
Member realtypep_member("realtypep", 'd', false);
Member floatp_member("floatp", 'f', false);
Member inta_member("inta", 'i', true);
Member doublea_member("doublea", 'd', true);
Member realtypea_member("realtypea", 'd', true);
Member floata_member("floata", 'f', true);

template <Member& M, typename T, T* (*Make)()>
PyObject* CellNew(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, M.make.c_str())) return nullptr;
  return Owned(Make(), M.own);
}

template <Member& M, typename T, T* (*Make)(int), void (*Free)(T*)>
PyObject* ArrayNew(PyObject*, PyObject* args) {
  int n = 0;
  if (!PyArg_ParseTuple(args, M.make.c_str(), &n)) return nullptr;
  T* p = Make(n);
  PyObject* result = qelpy::NewReference(p, M.own, true);
  if (!result) Free(p);
  return result;
}

template <Member& M, typename T, void (*Free)(T*)>
PyObject* Delete(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, M.remove.c_str(), &object)) return nullptr;
  T* p = nullptr;
  if (Handle(object, M.own, &p) < 0) return nullptr;
  if (p) Free(p);
  Py_RETURN_NONE;
}

template <Member& M, typename T>
PyObject* CellAssign(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  T value{};
  if (!PyArg_ParseTuple(args, M.write.c_str(), &object, &value)) return nullptr;
  T* p = nullptr;
  if (Object(object, M.own, &p) < 0) return nullptr;
  *p = value;
  Py_RETURN_NONE;
}

template <Member& M, typename T>
PyObject* CellValue(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, M.read.c_str(), &object)) return nullptr;
  T* p = nullptr;
  if (Object(object, M.own, &p) < 0) return nullptr;
  return Element<T>::ToPython(*p);
}

template <Member& M, typename T>
PyObject* ArrayGet(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  int i = 0;
  if (!PyArg_ParseTuple(args, M.read.c_str(), &object, &i)) return nullptr;
  T* p = nullptr;
  if (Object(object, M.own, &p) < 0 || qelpy::CheckIndex(p, i) < 0) return nullptr;
  return Element<T>::ToPython(p[i]);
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
PyObject* Relabel(PyObject* args, const char* format, TypeInfo* from, TypeInfo* to) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, format, &object)) return nullptr;
  void* p = nullptr;
  if (Handle(object, from, &p) < 0) return nullptr;
  return qelpy::NewReference(p, to, false);
}

template <Member& M>
PyObject* Cast(PyObject*, PyObject* args) {
  return Relabel(args, M.cast.c_str(), M.own, M.plain);
}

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

// ---- Contact records ----

PyObject* NewContact(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":new_SContact")) return nullptr;
  return Owned(new Contact(), contact_type);
}

PyObject* DeleteContact(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, "O:delete_SContact", &object)) return nullptr;
  Contact* c = nullptr;
  if (Handle(object, contact_type, &c) < 0) return nullptr;
  delete c;
  Py_RETURN_NONE;
}

// A setter does nothing for a null record.
template <typename T>
PyObject* SetField(PyObject* args, const char* format, T Contact::*field) {
  PyObject* object = nullptr;
  T value{};
  if (!PyArg_ParseTuple(args, format, &object, &value)) return nullptr;
  Contact* c = nullptr;
  if (Handle(object, contact_type, &c) < 0) return nullptr;
  if (c) c->*field = value;
  Py_RETURN_NONE;
}

template <typename T>
PyObject* GetField(PyObject* args, const char* format, T Contact::*field) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, format, &object)) return nullptr;
  Contact* c = nullptr;
  if (Object(object, contact_type, &c) < 0) return nullptr;
  if constexpr (std::is_floating_point_v<T>) {
    return PyFloat_FromDouble(c->*field);
  } else {
    return PyLong_FromLong(c->*field);
  }
}

PyObject* SetId1(PyObject*, PyObject* args) {
  return SetField(args, "Oi:SContact_id1_set", &Contact::id1);
}
PyObject* GetId1(PyObject*, PyObject* args) {
  return GetField(args, "O:SContact_id1_get", &Contact::id1);
}
PyObject* SetId2(PyObject*, PyObject* args) {
  return SetField(args, "Oi:SContact_id2_set", &Contact::id2);
}
PyObject* GetId2(PyObject*, PyObject* args) {
  return GetField(args, "O:SContact_id2_get", &Contact::id2);
}
PyObject* SetGroup(PyObject*, PyObject* args) {
  return SetField(args, "Ol:SContact_group_set", &Contact::group);
}
PyObject* GetGroup(PyObject*, PyObject* args) {
  return GetField(args, "O:SContact_group_get", &Contact::group);
}
PyObject* SetDist(PyObject*, PyObject* args) {
  return SetField(args, "Od:SContact_dist_set", &Contact::dist);
}
PyObject* GetDist(PyObject*, PyObject* args) {
  return GetField(args, "O:SContact_dist_get", &Contact::dist);
}

PyObject* CopyContact(PyObject*, PyObject* args) {
  PyObject *to_object = nullptr, *from_object = nullptr;
  if (!PyArg_ParseTuple(args, "OO:SContact_Copy", &to_object, &from_object)) return nullptr;
  Contact *to = nullptr, *from = nullptr;
  if (Object(to_object, contact_type, &to) < 0 || Object(from_object, contact_type, &from) < 0) {
    return nullptr;
  }
  to->Copy(*from);
  Py_RETURN_NONE;
}

PyObject* RegisterContact(PyObject*, PyObject* args) {
  return qelpy::RegisterClass(args, contact_type);
}

// ---- Coordinate managers ----

PyObject* NewManager(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":new_CMMDBManager")) return nullptr;
  auto* manager = new CMMDBManager();
  qelsgtable::Attach(manager);
  return Owned(manager, manager_type);
}

PyObject* DeleteManager(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, "O:delete_CMMDBManager", &object)) return nullptr;
  CMMDBManager* manager = nullptr;
  if (Handle(object, manager_type, &manager) < 0) return nullptr;
  delete manager;
  Py_RETURN_NONE;
}

PyObject* RegisterManager(PyObject*, PyObject* args) {
  return qelpy::RegisterClass(args, manager_type);
}

// ---- Atom coordinate helpers ----

// The atom array a cell holds, for n atoms: the array is needed when n > 0, and n must not pass
// a recorded length.
int AtomArray(PyObject* object, int n, CAtom*** atoms) {
  CAtom*** cell = nullptr;
  if (Object(object, atom_cell_type, &cell) < 0) return -1;
  *atoms = *cell;
  if (n > 0 && !*atoms) return NullReference();
  return CheckCount(*atoms, n);
}

PyObject* CartesiansFromAtomsEntry(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  int n = 0;
  if (!PyArg_ParseTuple(args, "Oi:CartesiansFromAtoms", &object, &n)) return nullptr;
  CAtom** atoms = nullptr;
  if (AtomArray(object, n, &atoms) < 0) return nullptr;
  return Owned(new std::vector<Cartesian>(CartesiansFromAtoms(atoms, n)), cartesian_list_type);
}

PyObject* TreeCartesiansToAtomsEntry(PyObject*, PyObject* args) {
  PyObject *tree_object = nullptr, *cell_object = nullptr;
  int n = 0;
  if (!PyArg_ParseTuple(args, "OOi:TreeCartesiansToAtoms", &tree_object, &cell_object, &n)) {
    return nullptr;
  }
  Tree* tree = nullptr;
  CAtom** atoms = nullptr;
  if (Object(tree_object, tree_type, &tree) < 0 || AtomArray(cell_object, n, &atoms) < 0) {
    return nullptr;
  }
  if (n > static_cast<long>(tree->vertices.size())) return IndexError();
  return PyLong_FromLong(TreeCartesiansToAtoms(tree, atoms, n));
}

PyObject* GetAtomPairEntry(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  int i = 0;
  if (!PyArg_ParseTuple(args, "Oi:GetAtomPair", &object, &i)) return nullptr;
  AtomPairs* pairs = nullptr;
  if (Object(object, pair_list_type, &pairs) < 0) return nullptr;
  if (i < 0 || i >= static_cast<long>(pairs->size())) return IndexError();
  CAtom** pair = GetAtomPair(*pairs, i);
  qelpy::RecordLength(pair, 2);
  auto* cell = new CAtom**(pair);
  PyObject* result = qelpy::NewReference(cell, atom_cell_type, true);
  if (!result) {
    qelpy::ForgetLength(pair);
    delete[] pair;
    delete cell;
  }
  return result;
}

// ---- Atom colour vectors ----

PyObject* NewVector(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":new_AtomColourVector")) return nullptr;
  return Owned(new AtomColourVector(), vector_type);
}

PyObject* DeleteVector(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, "O:delete_AtomColourVector", &object)) return nullptr;
  AtomColourVector* v = nullptr;
  if (Handle(object, vector_type, &v) < 0) return nullptr;
  delete v;
  Py_RETURN_NONE;
}

// The values of a count n: needed when n > 0, never beyond a recorded length.
template <typename T>
int Values(PyObject* object, TypeInfo* type, int n, T** values) {
  if (Handle(object, type, values) < 0) return -1;
  if (n > 0 && !*values) return NullReference();
  return CheckCount(*values, n);
}

PyObject* SetColourNumbers(PyObject* args) {
  PyObject *vector_object = nullptr, *numbers_object = nullptr;
  int n = 0;
  if (!PyArg_ParseTuple(args, "OiO:AtomColourVector_SetAtomColours", &vector_object, &n,
                        &numbers_object)) {
    return nullptr;
  }
  AtomColourVector* v = nullptr;
  int* numbers = nullptr;
  if (Object(vector_object, vector_type, &v) < 0 ||
      Values(numbers_object, int_type, n, &numbers) < 0) {
    return nullptr;
  }
  return PyLong_FromLong(v->SetAtomColours(n, numbers));
}

// The property setters: blend type, n, positions, ramp colours, then one direction (format
// "...|i") or a list of them ("...O").
PyObject* SetPositions(PyObject* args, bool direction_list) {
  PyObject *vector_object = nullptr, *positions_object = nullptr, *ramp_object = nullptr;
  PyObject* directions_object = nullptr;
  int blend = 0, n = 0, direction = COLOUR_WHEEL_CLOCK;
  const bool parsed =
      direction_list
          ? PyArg_ParseTuple(args, "OiiOOO:AtomColourVector_SetAtomColours", &vector_object,
                             &blend, &n, &positions_object, &ramp_object, &directions_object)
          : PyArg_ParseTuple(args, "OiiOO|i:AtomColourVector_SetAtomColours", &vector_object,
                             &blend, &n, &positions_object, &ramp_object, &direction);
  if (!parsed) return nullptr;
  AtomColourVector* v = nullptr;
  double* positions = nullptr;
  std::vector<int>* ramp = nullptr;
  std::vector<int>* directions = nullptr;
  if (Object(vector_object, vector_type, &v) < 0 ||
      Values(positions_object, double_type, n, &positions) < 0 ||
      Object(ramp_object, int_list_type, &ramp) < 0 ||
      (direction_list && Object(directions_object, int_list_type, &directions) < 0)) {
    return nullptr;
  }
  const std::vector<int> ramp_copy = *ramp;
  if (direction_list) {
    const std::vector<int> directions_copy = *directions;
    return PyLong_FromLong(v->SetAtomColours(blend, n, positions, ramp_copy, directions_copy));
  }
  return PyLong_FromLong(v->SetAtomColours(blend, n, positions, ramp_copy, direction));
}

PyObject* SetAtomColours(PyObject*, PyObject* args) {
  const Py_ssize_t count = PyTuple_Size(args);
  PyObject* a[6] = {};
  for (Py_ssize_t k = 0; k < count && k < 6; ++k) a[k] = PyTuple_GET_ITEM(args, k);
  auto integer = [](PyObject* o) { return PyLong_Check(o) != 0; };
  if (count == 3 && Refers(a[0], vector_type) && integer(a[1]) && Refers(a[2], int_type)) {
    return SetColourNumbers(args);
  }
  if ((count == 5 || count == 6) && Refers(a[0], vector_type) && integer(a[1]) &&
      integer(a[2]) && Refers(a[3], double_type) && Refers(a[4], int_list_type) &&
      (count == 5 || integer(a[5]))) {
    return SetPositions(args, false);
  }
  if (count == 6 && Refers(a[0], vector_type) && integer(a[1]) && integer(a[2]) &&
      Refers(a[3], double_type) && Refers(a[4], int_list_type) && Refers(a[5], int_list_type)) {
    return SetPositions(args, true);
  }
  PyErr_SetString(PyExc_TypeError,
                  "No matching function for overloaded 'AtomColourVector_SetAtomColours'");
  return nullptr;
}

// The vector of a one-argument entry.
AtomColourVector* VectorArgument(PyObject* args, const char* format) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, format, &object)) return nullptr;
  AtomColourVector* v = nullptr;
  if (Object(object, vector_type, &v) < 0) return nullptr;
  return v;
}

PyObject* UpdateColours(PyObject*, PyObject* args) {
  AtomColourVector* v = VectorArgument(args, "O:AtomColourVector_UpdateColours");
  if (!v) return nullptr;
  v->UpdateColours();
  Py_RETURN_NONE;
}

// A colour of four values, borrowed: the script frees it as an array.
PyObject* Colour(PyObject* args, const char* format, double* (AtomColourVector::*get)(int)) {
  PyObject* object = nullptr;
  int i = 0;
  if (!PyArg_ParseTuple(args, format, &object, &i)) return nullptr;
  AtomColourVector* v = nullptr;
  if (Object(object, vector_type, &v) < 0) return nullptr;
  double* rgba = (v->*get)(i);
  qelpy::RecordLength(rgba, 4);
  return qelpy::NewReference(rgba, double_type, false);
}

PyObject* GetRGB(PyObject*, PyObject* args) {
  return Colour(args, "Oi:AtomColourVector_GetRGB", &AtomColourVector::GetRGB);
}

PyObject* GetResRGB(PyObject*, PyObject* args) {
  return Colour(args, "Oi:AtomColourVector_GetResRGB", &AtomColourVector::GetResRGB);
}

PyObject* GetRGBVector(PyObject*, PyObject* args) {
  AtomColourVector* v = VectorArgument(args, "O:AtomColourVector_GetRGBVector");
  if (!v) return nullptr;
  return Owned(new std::vector<double*>(v->GetRGBVector()), rgb_list_type);
}

PyObject* SetupResidueColourVector(PyObject*, PyObject* args) {
  PyObject *vector_object = nullptr, *manager_object = nullptr;
  int selection = 0;
  if (!PyArg_ParseTuple(args, "OOi:AtomColourVector_SetupResidueColourVector", &vector_object,
                        &manager_object, &selection)) {
    return nullptr;
  }
  AtomColourVector* v = nullptr;
  CMMDBManager* manager = nullptr;
  if (Object(vector_object, vector_type, &v) < 0 ||
      Object(manager_object, manager_type, &manager) < 0) {
    return nullptr;
  }
  qelsgtable::Resolve(manager);
  return PyLong_FromLong(v->SetupResidueColourVector(manager, selection));
}

PyObject* UnSetResidueColourVector(PyObject*, PyObject* args) {
  AtomColourVector* v = VectorArgument(args, "O:AtomColourVector_UnSetResidueColourVector");
  if (!v) return nullptr;
  v->UnSetResidueColourVector();
  Py_RETURN_NONE;
}

PyObject* GetNumberOfColours(PyObject*, PyObject* args) {
  AtomColourVector* v = VectorArgument(args, "O:AtomColourVector_GetNumberOfColours");
  if (!v) return nullptr;
  return PyLong_FromLong(v->GetNumberOfColours());
}

PyObject* RegisterVector(PyObject*, PyObject* args) {
  return qelpy::RegisterClass(args, vector_type);
}

// ---- The module ----

#define QEL_CELL_ENTRIES(member, T)                                                           \
  {"new_" #member, CellNew<member##_member, T, new_##member>, METH_VARARGS, nullptr},         \
      {"delete_" #member, Delete<member##_member, T, delete_##member>, METH_VARARGS, nullptr}, \
      {#member "_assign", CellAssign<member##_member, T>, METH_VARARGS, nullptr},             \
      {#member "_value", CellValue<member##_member, T>, METH_VARARGS, nullptr},               \
      {#member "_cast", Cast<member##_member>, METH_VARARGS, nullptr},                        \
      {#member "_frompointer", FromPointer<member##_member>, METH_VARARGS, nullptr},          \
      {#member "_swigregister", Register<member##_member>, METH_VARARGS, nullptr}

#define QEL_ARRAY_ENTRIES(member, T)                                                          \
  {"new_" #member, ArrayNew<member##_member, T, new_##member, delete_##member>, METH_VARARGS, \
   nullptr},                                                                                  \
      {"delete_" #member, Delete<member##_member, T, delete_##member>, METH_VARARGS, nullptr}, \
      {#member "___getitem__", ArrayGet<member##_member, T>, METH_VARARGS, nullptr},          \
      {#member "___setitem__", ArraySet<member##_member, T>, METH_VARARGS, nullptr},          \
      {#member "_cast", Cast<member##_member>, METH_VARARGS, nullptr},                        \
      {#member "_frompointer", FromPointer<member##_member>, METH_VARARGS, nullptr},          \
      {#member "_swigregister", Register<member##_member>, METH_VARARGS, nullptr}

PyMethodDef methods[] = {
    QEL_CELL_ENTRIES(intp, int),
    QEL_CELL_ENTRIES(doublep, double),
    QEL_CELL_ENTRIES(realtypep, double),
    QEL_CELL_ENTRIES(floatp, float),
    QEL_ARRAY_ENTRIES(inta, int),
    QEL_ARRAY_ENTRIES(doublea, double),
    QEL_ARRAY_ENTRIES(realtypea, double),
    QEL_ARRAY_ENTRIES(floata, float),
    {"double_to_realtype", DoubleToRealtype, METH_VARARGS, nullptr},
    {"realtype_to_double", RealtypeToDouble, METH_VARARGS, nullptr},
    {"new_SContact", NewContact, METH_VARARGS, nullptr},
    {"delete_SContact", DeleteContact, METH_VARARGS, nullptr},
    {"SContact_id1_set", SetId1, METH_VARARGS, nullptr},
    {"SContact_id1_get", GetId1, METH_VARARGS, nullptr},
    {"SContact_id2_set", SetId2, METH_VARARGS, nullptr},
    {"SContact_id2_get", GetId2, METH_VARARGS, nullptr},
    {"SContact_group_set", SetGroup, METH_VARARGS, nullptr},
    {"SContact_group_get", GetGroup, METH_VARARGS, nullptr},
    {"SContact_dist_set", SetDist, METH_VARARGS, nullptr},
    {"SContact_dist_get", GetDist, METH_VARARGS, nullptr},
    {"SContact_Copy", CopyContact, METH_VARARGS, nullptr},
    {"SContact_swigregister", RegisterContact, METH_VARARGS, nullptr},
    {"new_CMMDBManager", NewManager, METH_VARARGS, nullptr},
    {"delete_CMMDBManager", DeleteManager, METH_VARARGS, nullptr},
    {"CMMDBManager_swigregister", RegisterManager, METH_VARARGS, nullptr},
    {"CartesiansFromAtoms", CartesiansFromAtomsEntry, METH_VARARGS, nullptr},
    {"TreeCartesiansToAtoms", TreeCartesiansToAtomsEntry, METH_VARARGS, nullptr},
    {"GetAtomPair", GetAtomPairEntry, METH_VARARGS, nullptr},
    {"new_AtomColourVector", NewVector, METH_VARARGS, nullptr},
    {"delete_AtomColourVector", DeleteVector, METH_VARARGS, nullptr},
    {"AtomColourVector_SetAtomColours", SetAtomColours, METH_VARARGS, nullptr},
    {"AtomColourVector_UpdateColours", UpdateColours, METH_VARARGS, nullptr},
    {"AtomColourVector_GetRGB", GetRGB, METH_VARARGS, nullptr},
    {"AtomColourVector_GetResRGB", GetResRGB, METH_VARARGS, nullptr},
    {"AtomColourVector_GetRGBVector", GetRGBVector, METH_VARARGS, nullptr},
    {"AtomColourVector_SetupResidueColourVector", SetupResidueColourVector, METH_VARARGS,
     nullptr},
    {"AtomColourVector_UnSetResidueColourVector", UnSetResidueColourVector, METH_VARARGS,
     nullptr},
    {"AtomColourVector_GetNumberOfColours", GetNumberOfColours, METH_VARARGS, nullptr},
    {"AtomColourVector_swigregister", RegisterVector, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_atomtint", nullptr, -1, methods, nullptr, nullptr, nullptr, nullptr,
};

void RegisterMember(Member& m, TypeInfo* plain) {
  const std::string own = std::string("_p_") + m.name;
  m.own = qelpy::RegisterType(own.c_str(), (std::string(m.name) + " *").c_str());
  m.plain = plain;
}

void RegisterTypes() {
  int_type = qelpy::RegisterType("_p_int", "int *", {"_p_inta", "_p_intp"});
  double_type =
      qelpy::RegisterType("_p_double", "double *", {"_p_realtype", "_p_doublea", "_p_doublep"});
  realtype_type =
      qelpy::RegisterType("_p_realtype", "realtype *", {"_p_double", "_p_doublea", "_p_doublep"});
  float_type = qelpy::RegisterType("_p_float", "float *", {"_p_floata", "_p_floatp"});
  RegisterMember(intp_member, int_type);
  RegisterMember(doublep_member, double_type);
  RegisterMember(realtypep_member, realtype_type);
  RegisterMember(floatp_member, float_type);
  RegisterMember(inta_member, int_type);
  RegisterMember(doublea_member, double_type);
  RegisterMember(realtypea_member, realtype_type);
  RegisterMember(floata_member, float_type);
  int_list_type = qelpy::RegisterType("_p_std__vectorTint_t", "std::vector<int > *");
  cartesian_list_type =
      qelpy::RegisterType("_p_std__vectorTCartesian_t", "std::vector<Cartesian > *");
  rgb_list_type = qelpy::RegisterType("_p_std__vectorTdouble_p_t", "std::vector<double * > *");
  pair_list_type = qelpy::RegisterType("_p_std__vectorTstd__pairTCAtom_p_CAtom_p_t_t",
                                       "std::vector<std::pair<CAtom *,CAtom * > > *");
  vector_type = qelpy::RegisterType("_p_AtomColourVector", "AtomColourVector *");
  manager_type = qelpy::RegisterType("_p_CMMDBManager", "CMMDBManager *", {"_p_PCMMDBManager"});
  qelpy::RegisterType("_p_PCMMDBManager", "PCMMDBManager *", {"_p_CMMDBManager"});
  atom_cell_type = qelpy::RegisterType("_p_PPCAtom", "PPCAtom *");
  tree_type = qelpy::RegisterType("_p_Tree", "Tree *");
  contact_type = qelpy::RegisterType("_p_SContact", "SContact *");
}

}  // namespace

PyMODINIT_FUNC PyInit__atomtint() {
  static bool registered = false;
  if (!registered) {
    RegisterTypes();
    registered = true;
  }
  PyObject* module = PyModule_Create2(&module_definition, 1013);
  if (!module) return nullptr;
  const struct {
    const char* name;
    int value;
  } constants[] = {
      {"ACV_COLOUR_MODE_UNSET", ACV_COLOUR_MODE_UNSET},
      {"ACV_COLOUR_MODE_ICOLOUR", ACV_COLOUR_MODE_ICOLOUR},
      {"ACV_COLOUR_MODE_PROPERTY", ACV_COLOUR_MODE_PROPERTY},
      {"ACV_COLOUR_MODE_BOTH", ACV_COLOUR_MODE_BOTH},
      {"COLOUR_WHEEL_CLOCK", COLOUR_WHEEL_CLOCK},
      {"COLOUR_WHEEL_ANTICLOCK", COLOUR_WHEEL_ANTICLOCK},
  };
  for (const auto& c : constants) {
    if (PyModule_AddIntConstant(module, c.name, c.value) < 0) {
      Py_DECREF(module);
      return nullptr;
    }
  }
  return module;
}
