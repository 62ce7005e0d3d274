// _atomtint_testkit: native objects the atom colour module's tests hand to it (int lists, trees,
// managers read from a file, atom arrays, atom pair lists) and readers of what it hands back,
// all as reference text.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>
#include <utility>
#include <vector>

#include "atomcolour/atomtint/mmdb_spellings.h"
#include "geometry/cartesian.h"
#include "geometry/tree.h"
#include "support/huemath/rgbreps.h"
#include "support/pyobjref/pyobjref.h"
#include "support/sgtable/sgtable.h"

namespace {

using AtomPairs = std::vector<std::pair<CAtom*, CAtom*> >;

const char* const kIntList = "_p_std__vectorTint_t";
const char* const kCartesians = "_p_std__vectorTCartesian_t";
const char* const kColours = "_p_std__vectorTdouble_p_t";
const char* const kPairs = "_p_std__vectorTstd__pairTCAtom_p_CAtom_p_t_t";
const char* const kTree = "_p_Tree";
const char* const kManager = "_p_CMMDBManager";
const char* const kAtomCell = "_p_PPCAtom";

// Objects made here stand for those of the scripting layer's own modules, which enter them as
// live objects too.
PyObject* Text(void* address, const char* type) {
  qelpy::RememberObject(address);
  return PyUnicode_FromString(qelpy::EncodeReference(address, type).c_str());
}

// The address of reference text (or of an object's "this") of the given type.
template <typename T>
bool Address(PyObject* object, const char* type, T** out) {
  PyObject* text = PyUnicode_Check(object) ? (Py_INCREF(object), object)
                                           : PyObject_GetAttrString(object, "this");
  if (!text) return false;
  void* address = nullptr;
  std::string name;
  const char* utf8 = PyUnicode_AsUTF8(text);
  const bool ok = utf8 && qelpy::DecodeReference(utf8, &address, &name) && name == type;
  Py_DECREF(text);
  if (!ok) {
    PyErr_Format(PyExc_ValueError, "not a %s", type);
    return false;
  }
  *out = static_cast<T*>(address);
  return true;
}

PyObject* SetColourFile(PyObject*, PyObject* args) {
  const char* path = nullptr;
  if (!PyArg_ParseTuple(args, "s", &path)) return nullptr;
  return PyBool_FromLong(RGBReps::SetFile(path));
}

PyObject* IntList(PyObject*, PyObject* args) {
  PyObject* list = nullptr;
  if (!PyArg_ParseTuple(args, "O!", &PyList_Type, &list)) return nullptr;
  auto* values = new std::vector<int>();
  for (Py_ssize_t i = 0; i < PyList_Size(list); ++i) {
    values->push_back(int(PyLong_AsLong(PyList_GetItem(list, i))));
  }
  return Text(values, kIntList);
}

PyObject* ReadIntList(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  std::vector<int>* values = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || !Address(object, kIntList, &values)) return nullptr;
  PyObject* list = PyList_New(0);
  for (int v : *values) PyList_Append(list, PyLong_FromLong(v));
  return list;
}

// A tree over points [(x, y, z), ...] with neighbour lists, grown from the start atom.
PyObject* MakeTree(PyObject*, PyObject* args) {
  PyObject *points = nullptr, *bonds = nullptr;
  int start = 0;
  if (!PyArg_ParseTuple(args, "OOi", &points, &bonds, &start)) return nullptr;
  std::vector<Cartesian> coords;
  for (Py_ssize_t i = 0; i < PyList_Size(points); ++i) {
    double x = 0, y = 0, z = 0;
    if (!PyArg_ParseTuple(PyList_GetItem(points, i), "ddd", &x, &y, &z)) return nullptr;
    coords.push_back(Cartesian(x, y, z, 1.0));
  }
  std::vector<std::vector<int> > conn;
  for (Py_ssize_t i = 0; i < PyList_Size(bonds); ++i) {
    std::vector<int> row;
    PyObject* entry = PyList_GetItem(bonds, i);
    for (Py_ssize_t k = 0; k < PyList_Size(entry); ++k) {
      row.push_back(int(PyLong_AsLong(PyList_GetItem(entry, k))));
    }
    conn.push_back(row);
  }
  auto* tree = new Tree();
  tree->SetCoords(coords, start, conn);
  return Text(tree, kTree);
}

PyObject* ReadManager(PyObject*, PyObject* args) {
  const char* path = nullptr;
  if (!PyArg_ParseTuple(args, "s", &path)) return nullptr;
  mmdb::InitMatType();
  auto* manager = new CMMDBManager();
  qelsgtable::Attach(manager);
  if (manager->ReadCoorFile(path) != 0) {
    delete manager;
    PyErr_SetString(PyExc_OSError, "cannot read coordinates");
    return nullptr;
  }
  return Text(manager, kManager);
}

// A selection of every atom of the manager.
PyObject* SelectAll(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  CMMDBManager* manager = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || !Address(object, kManager, &manager)) {
    return nullptr;
  }
  const int handle = manager->NewSelection();
  manager->SelectAtoms(handle, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", "*", "*", "*",
                       mmdb::SKEY_NEW);
  return PyLong_FromLong(handle);
}

// A new cell holding the selection's atom array (the manager's), and the count.
PyObject* AtomCell(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  int handle = 0;
  CMMDBManager* manager = nullptr;
  if (!PyArg_ParseTuple(args, "Oi", &object, &handle) || !Address(object, kManager, &manager)) {
    return nullptr;
  }
  mmdb::PPAtom atoms = nullptr;
  int n = 0;
  manager->GetSelIndex(handle, atoms, n);
  return Py_BuildValue("(Ni)", Text(new mmdb::PPAtom(atoms), kAtomCell), n);
}

// Frees a cell; with free_array also the array it holds (a pair from GetAtomPair).
PyObject* FreeAtomCell(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  int free_array = 0;
  mmdb::PPAtom* cell = nullptr;
  if (!PyArg_ParseTuple(args, "Op", &object, &free_array) || !Address(object, kAtomCell, &cell)) {
    return nullptr;
  }
  if (free_array) {
    qelpy::ForgetLength(*cell);
    delete[] *cell;
  }
  qelpy::ForgetObject(cell);
  delete cell;
  Py_RETURN_NONE;
}

// [(name, serial, x, y, z), ...] of the first n atoms a cell holds.
PyObject* ReadAtoms(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  int n = 0;
  mmdb::PPAtom* cell = nullptr;
  if (!PyArg_ParseTuple(args, "Oi", &object, &n) || !Address(object, kAtomCell, &cell)) {
    return nullptr;
  }
  PyObject* list = PyList_New(0);
  for (int i = 0; i < n; ++i) {
    CAtom* a = (*cell)[i];
    PyList_Append(list, Py_BuildValue("(siddd)", a->name, a->serNum, a->x, a->y, a->z));
  }
  return list;
}

// Pairs of consecutive atoms of the first n atoms a cell holds.
PyObject* PairList(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  int n = 0;
  mmdb::PPAtom* cell = nullptr;
  if (!PyArg_ParseTuple(args, "Oi", &object, &n) || !Address(object, kAtomCell, &cell)) {
    return nullptr;
  }
  auto* pairs = new AtomPairs();
  for (int i = 0; i + 1 < n; ++i) pairs->push_back({(*cell)[i], (*cell)[i + 1]});
  return Text(pairs, kPairs);
}

// Reads [(x, y, z, a), ...] from a point list and frees it.
PyObject* TakeCartesians(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  std::vector<Cartesian>* points = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || !Address(object, kCartesians, &points)) {
    return nullptr;
  }
  PyObject* list = PyList_New(0);
  for (Cartesian const& p : *points) {
    PyList_Append(list, Py_BuildValue("(dddd)", p.x, p.y, p.z, p.a));
  }
  qelpy::ForgetObject(points);
  delete points;
  return list;
}

// Reads [[r, g, b, a], ...] from a colour list and frees the list and its arrays.
PyObject* TakeColours(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  std::vector<double*>* colours = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || !Address(object, kColours, &colours)) {
    return nullptr;
  }
  PyObject* list = PyList_New(0);
  for (double* c : *colours) {
    PyList_Append(list, Py_BuildValue("[dddd]", c[0], c[1], c[2], c[3]));
    delete[] c;
  }
  qelpy::ForgetObject(colours);
  delete colours;
  return list;
}

// Frees an int list, a tree, a pair list or a manager made here.
PyObject* Release(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object)) return nullptr;
  void* address = nullptr;
  std::string name;
  if (!PyUnicode_Check(object) ||
      !qelpy::DecodeReference(PyUnicode_AsUTF8(object), &address, &name)) {
    PyErr_SetString(PyExc_ValueError, "not reference text");
    return nullptr;
  }
  qelpy::ForgetObject(address);
  if (name == kIntList) {
    delete static_cast<std::vector<int>*>(address);
  } else if (name == kTree) {
    delete static_cast<Tree*>(address);
  } else if (name == kPairs) {
    delete static_cast<AtomPairs*>(address);
  } else if (name == kManager) {
    delete static_cast<CMMDBManager*>(address);
  } else {
    PyErr_SetString(PyExc_ValueError, "not a kit object");
    return nullptr;
  }
  Py_RETURN_NONE;
}

PyMethodDef methods[] = {
    {"set_colour_file", SetColourFile, METH_VARARGS, nullptr},
    {"int_list", IntList, METH_VARARGS, nullptr},
    {"read_int_list", ReadIntList, METH_VARARGS, nullptr},
    {"tree", MakeTree, METH_VARARGS, nullptr},
    {"read_manager", ReadManager, METH_VARARGS, nullptr},
    {"select_all", SelectAll, METH_VARARGS, nullptr},
    {"atom_cell", AtomCell, METH_VARARGS, nullptr},
    {"free_atom_cell", FreeAtomCell, METH_VARARGS, nullptr},
    {"read_atoms", ReadAtoms, METH_VARARGS, nullptr},
    {"pair_list", PairList, METH_VARARGS, nullptr},
    {"take_cartesians", TakeCartesians, METH_VARARGS, nullptr},
    {"take_colours", TakeColours, METH_VARARGS, nullptr},
    {"release", Release, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_atomtint_testkit", nullptr, -1, methods, nullptr, nullptr, nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__atomtint_testkit() { return PyModule_Create(&module_definition); }
