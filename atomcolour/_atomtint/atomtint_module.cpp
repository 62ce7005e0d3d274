// _atomtint: atom colour vectors, the atom coordinate helpers, contact records, coordinate
// managers and plain number cells and arrays for scripts. Objects travel as reference text
// (support/pyobjref), so handles made by any module of the process are accepted by type name.
//
// Array lengths known here (arrays made by the array makers, the four values of a colour, the two
// atoms of a pair) are recorded by address: item access and counts on such storage, through any
// view of it, are bounded; storage of unknown length stays unchecked.

#include <algorithm>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "atomcolour/atomtint/atomcoords.h"
#include "geometry/cartesian.h"
#include "geometry/tree.h"
#include "support/pyobjref/pointer_family.h"
#include "support/pyobjref/pyobjref.h"
#include "support/sgtable/sgtable.h"

namespace {

using qelpy::TypeInfo;
using AtomPairs = std::vector<std::pair<CAtom*, CAtom*> >;
using Contact = mmdb::Contact;

// RegisterTypes fills these pointers once, before the method table is handed to Python, so the
// entries below use them without a null test.
TypeInfo* int_type;
TypeInfo* double_type;
TypeInfo* int_list_type;
TypeInfo* cartesian_list_type;
TypeInfo* rgb_list_type;
TypeInfo* pair_list_type;
TypeInfo* vector_type;
TypeInfo* manager_type;
TypeInfo* atom_cell_type;
TypeInfo* tree_type;
TypeInfo* contact_type;

using qelpy::Handle;
using qelpy::NullReference;
using qelpy::Object;

// A count of elements read from storage: beyond a recorded length raises IndexError.
int CheckCount(void const* storage, long n) {
  // Testing the last index covers the whole count: a count of 4 tests index 3. A count of 0 or
  // less reads nothing and passes.
  return n <= 0 ? 0 : qelpy::CheckIndex(storage, n - 1);
}

// Returns null with the exception set, so a caller can pass the result straight back to Python.
PyObject* IndexError() {
  PyErr_SetString(PyExc_IndexError, "vector index out of range");
  return nullptr;
}

// Hands a new object to the script; frees it again when that fails.
template <typename T>
PyObject* Owned(T* object, TypeInfo* type) {
  // The last argument makes the reference the owner of the object. Until this call succeeds, only
  // this function holds it.
  PyObject* result = qelpy::NewReference(object, type, true);
  // This plain delete fits objects made by new; an array made by new[] must not come through here.
  if (!result) delete object;
  return result;
}

// ---- Contact records ----

PyObject* NewContact(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":new_SContact")) return nullptr;
  // The empty parentheses value-initialise the record: for a plain struct, the fields start at
  // zero instead of undefined.
  return Owned(new Contact(), contact_type);
}

PyObject* DeleteContact(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, "O:delete_SContact", &object)) return nullptr;
  Contact* c = nullptr;
  // Handle can succeed with a null pointer, and the delete below then does nothing. Entries that
  // dereference their pointer without a test use Object instead.
  if (Handle(object, contact_type, &c) < 0) return nullptr;
  // The address is forgotten before the memory is freed, because the allocator may give the same
  // address to a new object straight afterwards.
  qelpy::ForgetObject(c);
  delete c;
  Py_RETURN_NONE;
}

// A setter does nothing for a null record.
template <typename T>
PyObject* SetField(PyObject* args, const char* format, T Contact::*field) {
  PyObject* object = nullptr;
  // The format must match T exactly, because the parser writes through a plain pointer whose type
  // the compiler can't check: i writes an int, l a long and d a double.
  T value{};
  if (!PyArg_ParseTuple(args, format, &object, &value)) return nullptr;
  Contact* c = nullptr;
  if (Handle(object, contact_type, &c) < 0) return nullptr;
  if (c) c->*field = value;
  Py_RETURN_NONE;
}

// Reads a field through the member pointer. Object is used because the record is dereferenced
// without a null test. The branch is chosen at compile time: a floating field becomes a Python
// float, an integer field a Python int.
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
// The l format goes with a long value. With i, where long has eight bytes and the low ones come
// first, only four would be written and -1 would be stored as 4294967295.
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

// The destination comes first and the source second, as in an assignment. Both are dereferenced,
// so both are converted with Object.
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
  // This runs before the reference is made, so the script never holds this manager unattached.
  qelsgtable::Attach(manager);
  return Owned(manager, manager_type);
}

PyObject* DeleteManager(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, "O:delete_CMMDBManager", &object)) return nullptr;
  CMMDBManager* manager = nullptr;
  if (Handle(object, manager_type, &manager) < 0) return nullptr;
  // The order is the same as for contact records: the address is forgotten first, then the manager
  // is freed.
  qelpy::ForgetObject(manager);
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
  // The script's object is the address of a cell, and the cell holds the address of the atom
  // array. Object converts the outer pointer; the inner one is tested separately below.
  CAtom*** cell = nullptr;
  if (Object(object, atom_cell_type, &cell) < 0) return -1;
  *atoms = *cell;
  // A null array is accepted when n is 0 or less, since such a count asks for no atoms.
  if (n > 0 && !*atoms) return NullReference();
  return CheckCount(*atoms, n);
}

PyObject* CartesiansFromAtomsEntry(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  int n = 0;
  if (!PyArg_ParseTuple(args, "Oi:CartesiansFromAtoms", &object, &n)) return nullptr;
  CAtom** atoms = nullptr;
  if (AtomArray(object, n, &atoms) < 0) return nullptr;
  // The result is moved into a heap vector so that it outlives this call and the script can own
  // it.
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
  // The conversions run from left to right and stop at the first failure, whose exception is the
  // one the script sees.
  if (Object(tree_object, tree_type, &tree) < 0 || AtomArray(cell_object, n, &atoms) < 0) {
    return nullptr;
  }
  // With 4 vertices, n = 4 passes and n = 5 raises. The cast keeps the comparison signed: against
  // the unsigned size, -1 would turn into a huge number and be refused.
  if (n > static_cast<long>(tree->vertices.size())) return IndexError();
  return PyLong_FromLong(TreeCartesiansToAtoms(tree, atoms, n));
}

PyObject* GetAtomPairEntry(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  int i = 0;
  if (!PyArg_ParseTuple(args, "Oi:GetAtomPair", &object, &i)) return nullptr;
  AtomPairs* pairs = nullptr;
  if (Object(object, pair_list_type, &pairs) < 0) return nullptr;
  // Valid indices run from 0 to size - 1, so an empty list refuses every index.
  if (i < 0 || i >= static_cast<long>(pairs->size())) return IndexError();
  CAtom** pair = GetAtomPair(*pairs, i);
  // With this length recorded, AtomArray accepts a count of 1 or 2 for the array and raises for 3.
  qelpy::RecordLength(pair, 2);
  // The extra cell gives the result the shape that AtomArray unwraps, so a script can pass it on
  // to CartesiansFromAtoms with n = 2.
  auto* cell = new CAtom**(pair);
  // Owned would free only the cell on failure. The array and its length record have to go as well,
  // so the cleanup is written out here.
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
  // Colours already handed out are separate arrays and stay valid after the vector is deleted.
  qelpy::ForgetObject(v);
  delete v;
  Py_RETURN_NONE;
}

// The values of a count n: needed when n > 0, never beyond a recorded length.
template <typename T>
int Values(PyObject* object, TypeInfo* type, int n, T** values) {
  // Handle stores the pointer directly in the caller's variable. A null is an error only when n
  // asks for values.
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
  // Values checks n against the recorded length before the vector is touched: n = 5 on an array of
  // 3 raises and leaves the colours as they were.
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
  // The direction needs its starting value, because the parser leaves the variable of an omitted
  // optional argument untouched.
  int blend = 0, n = 0, direction = COLOUR_WHEEL_CLOCK;
  // The sixth argument is a required object in one form and an optional integer in the other, so
  // each form has its own format and its own target variable.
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
  // The direction list is converted only in the list form. Otherwise the pointer stays null and
  // must not be read.
  if (Object(vector_object, vector_type, &v) < 0 ||
      Values(positions_object, double_type, n, &positions) < 0 ||
      Object(ramp_object, int_list_type, &ramp) < 0 ||
      (direction_list && Object(directions_object, int_list_type, &directions) < 0)) {
    return nullptr;
  }
  const std::vector<int> ramp_copy = *ramp;
  if (direction_list) {
    const std::vector<int> directions_copy = *directions;
    // The type of the last argument selects the overload: a vector of directions here, a single
    // int below.
    return PyLong_FromLong(v->SetAtomColours(blend, n, positions, ramp_copy, directions_copy));
  }
  return PyLong_FromLong(v->SetAtomColours(blend, n, positions, ramp_copy, direction));
}

// Chooses an overload from the number and types of the arguments. The tests here only select; the
// chosen function parses the same tuple again and makes the null and length checks.
PyObject* SetAtomColours(PyObject*, PyObject* args) {
  const Py_ssize_t count = PyTuple_Size(args);
  PyObject* a[6] = {};
  // Missing places stay null, so each test below must look at the count before it uses a place.
  // Arguments past the sixth are not read, as no form takes more than six.
  for (Py_ssize_t k = 0; k < count && k < 6; ++k) a[k] = PyTuple_GET_ITEM(args, k);
  // Python's bool is a subclass of int and passes this test; a float does not.
  auto integer = [](PyObject* o) { return PyLong_Check(o) != 0; };
  if (count == 3 && qelpy::Refers(a[0], vector_type) && integer(a[1]) &&
      qelpy::Refers(a[2], int_type)) {
    return SetColourNumbers(args);
  }
  // With five arguments the last place is null, and the count test in front of it keeps it from
  // being examined.
  if ((count == 5 || count == 6) && qelpy::Refers(a[0], vector_type) && integer(a[1]) &&
      integer(a[2]) && qelpy::Refers(a[3], double_type) &&
      qelpy::Refers(a[4], int_list_type) &&
      (count == 5 || integer(a[5]))) {
    return SetPositions(args, false);
  }
  // This differs from the six-argument form above only in the last argument, which is a list of
  // directions instead of one integer.
  if (count == 6 && qelpy::Refers(a[0], vector_type) && integer(a[1]) && integer(a[2]) &&
      qelpy::Refers(a[3], double_type) && qelpy::Refers(a[4], int_list_type) &&
      qelpy::Refers(a[5], int_list_type)) {
    return SetPositions(args, true);
  }
  PyErr_SetString(PyExc_TypeError,
                  "No matching function for overloaded 'AtomColourVector_SetAtomColours'");
  return nullptr;
}

// The vector of a one-argument entry.
AtomColourVector* VectorArgument(PyObject* args, const char* format) {
  // A null result means that the exception is already set, so callers return null at once.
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
  // The member pointer lets GetRGB and GetResRGB share the parsing and the hand-over.
  PyObject* object = nullptr;
  int i = 0;
  if (!PyArg_ParseTuple(args, format, &object, &i)) return nullptr;
  AtomColourVector* v = nullptr;
  if (Object(object, vector_type, &v) < 0) return nullptr;
  // The index is not checked here because the getters answer for any int: GetRGB falls back to
  // colour number 0 or position 0, and GetResRGB to white.
  double* rgba = (v->*get)(i);
  // Recording four values lets indices 0 to 3 through and refuses 4.
  qelpy::RecordLength(rgba, 4);
  qelpy::HandOver(rgba, double_type);
  // The reference does not own the values: they form an array, which has to be released with
  // delete[] and not as a single double.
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
  // The reference owns the vector of pointers. Each colour in it is a separate array of four
  // values, which deleting the vector does not free.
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
  // Failure comes back as a number and not as an exception: -1 for an empty selection, -2 for a
  // count mismatch. A script has to test the result.
  return PyLong_FromLong(v->SetupResidueColourVector(manager, selection));
}

PyObject* UnSetResidueColourVector(PyObject*, PyObject* args) {
  AtomColourVector* v = VectorArgument(args, "O:AtomColourVector_UnSetResidueColourVector");
  if (!v) return nullptr;
  // From here on GetResRGB answers white for every index, until the residue list is set up again.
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

PyMethodDef const own_methods[] = {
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
};

// The number cells and arrays first, then the module's own entries.
std::vector<PyMethodDef>& Methods() {
  // The table is static because the module definition keeps a bare pointer into it. It must not
  // grow once that pointer has been taken, since a vector may move its contents.
  static std::vector<PyMethodDef> methods;
  // Filling happens once; a second round would append entries behind the terminator, where Python
  // does not look.
  if (methods.empty()) {
    qelpy::AppendPointerFamily(&methods);
    methods.insert(methods.end(), std::begin(own_methods), std::end(own_methods));
    // Python reads the table up to the entry with a null name, so this one has to stay last.
    methods.push_back({nullptr, nullptr, 0, nullptr});
  }
  return methods;
}

// The method table is left null here because it is built at run time; the init function sets it.
// The size of -1 tells Python that the module keeps its state in globals, as the type pointers
// above do.
PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_atomtint", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
};

void RegisterTypes() {
  // The list is thrown away: the call is made here for the number types it registers, which the
  // FindType calls below look up.
  std::vector<PyMethodDef> ignored;
  qelpy::AppendPointerFamily(&ignored);  // the number types
  int_type = qelpy::FindType("_p_int");
  double_type = qelpy::FindType("_p_double");
  // References are matched by type name, so these strings must agree character for character with
  // those used by other modules that exchange such objects.
  int_list_type = qelpy::RegisterType("_p_std__vectorTint_t", "std::vector<int > *");
  cartesian_list_type =
      qelpy::RegisterType("_p_std__vectorTCartesian_t", "std::vector<Cartesian > *");
  rgb_list_type = qelpy::RegisterType("_p_std__vectorTdouble_p_t", "std::vector<double * > *");
  pair_list_type = qelpy::RegisterType("_p_std__vectorTstd__pairTCAtom_p_CAtom_p_t_t",
                                       "std::vector<std::pair<CAtom *,CAtom * > > *");
  vector_type = qelpy::RegisterType("_p_AtomColourVector", "AtomColourVector *");
  // The manager pointer has two type names, each registered with the other as its related name.
  // Only the first result is kept, as the entries here check against that one.
  manager_type = qelpy::RegisterType("_p_CMMDBManager", "CMMDBManager *", {"_p_PCMMDBManager"});
  qelpy::RegisterType("_p_PCMMDBManager", "PCMMDBManager *", {"_p_CMMDBManager"});
  atom_cell_type = qelpy::RegisterType("_p_PPCAtom", "PPCAtom *");
  tree_type = qelpy::RegisterType("_p_Tree", "Tree *");
  contact_type = qelpy::RegisterType("_p_SContact", "SContact *");
}

}  // namespace

PyMODINIT_FUNC PyInit__atomtint() {
  // The flag keeps the types from being registered again if Python runs this function more than
  // once in the process.
  static bool registered = false;
  if (!registered) {
    RegisterTypes();
    registered = true;
  }
  // The table has to be in place before the module is created, because creation reads it to add
  // the functions.
  module_definition.m_methods = Methods().data();
  // The second argument is the C API version that the module declares to Python.
  PyObject* module = PyModule_Create2(&module_definition, 1013);
  if (!module) return nullptr;
  // The values come from the header's enums, so scripts and the colour code share the same
  // numbers.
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
      // The half-built module is released on failure, and the exception from the failed call is
      // passed on.
      Py_DECREF(module);
      return nullptr;
    }
  }
  return module;
}
