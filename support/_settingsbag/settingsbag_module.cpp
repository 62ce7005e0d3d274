// _settingsbag: the parameter store for scripts. Stores travel as reference text of type
// "_p_CParamsManager" (or as instances of the class registered for it).

#include <cstdio>
#include <iostream>

#include "support/pyobjref/pyobjref.h"
#include "support/settingsbag/paramsmanager.h"

namespace {

// Both stay null until PyInit__settingsbag registers the types; the functions below pass them on
// to tell store references from stream references.
qelpy::TypeInfo* store_type = nullptr;
qelpy::TypeInfo* stream_type = nullptr;

// A store argument; None and "NULL" are refused like a wrong type, as no store is there.
int ConvertStore(PyObject* object, CParamsManager** store) {
  void* address = nullptr;
  if (qelpy::ConvertReference(object, store_type, &address) < 0) return -1;
  if (!address) return qelpy::RaiseTypeError(store_type);
  *store = static_cast<CParamsManager*>(address);
  return 0;
}

PyObject* NewStore(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":new_CParamsManager")) return nullptr;
  auto* store = new CParamsManager();
  PyObject* result = qelpy::NewReference(store, store_type, true);
  if (!result) delete store;  // the script never saw it
  return result;
}

PyObject* DeleteStore(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, "O:delete_CParamsManager", &object)) return nullptr;
  void* address = nullptr;
  // ConvertStore is not used here, so a null address gets through; deleting a null pointer does
  // nothing.
  if (qelpy::ConvertReference(object, store_type, &address) < 0) return nullptr;
  // Comes before the delete, while the address still belongs to this store; afterwards the
  // allocator may give it to another object.
  qelpy::ForgetObject(address);
  delete static_cast<CParamsManager*>(address);
  Py_RETURN_NONE;
}

// The two setters: store, name, value (format code f or i), in that order of conversion.
template <typename T>
PyObject* SetValue(PyObject* args, char const* format,
                   void (CParamsManager::*set)(std::string const&, T)) {
  PyObject* object = nullptr;
  PyObject* name_object = nullptr;
  T value{};
  // The object pointers are borrowed from args and need no release. PyArg_ParseTuple writes
  // through &value unchecked, so the format code must match T: f for float, i for int. The number
  // is parsed here, so a bad one is reported before a bad store or name.
  if (!PyArg_ParseTuple(args, format, &object, &name_object, &value)) return nullptr;
  CParamsManager* store = nullptr;
  std::string name;
  if (ConvertStore(object, &store) < 0 || qelpy::ConvertString(name_object, &name) < 0) {
    return nullptr;
  }
  (store->*set)(name, value);
  Py_RETURN_NONE;
}

PyObject* SetFloat(PyObject*, PyObject* args) {
  return SetValue<float>(args, "OOf:CParamsManager_SetFloat", &CParamsManager::SetFloat);
}

PyObject* SetInt(PyObject*, PyObject* args) {
  return SetValue<int>(args, "OOi:CParamsManager_SetInt", &CParamsManager::SetInt);
}

PyObject* PrintToStandardOutput(PyObject* args) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, "O:CParamsManager_PrintElements", &object)) return nullptr;
  CParamsManager* store = nullptr;
  if (ConvertStore(object, &store) < 0) return nullptr;
  store->PrintElements();
  // The interpreter buffers its own output separately: let ours out before it continues.
  std::cout.flush();
  std::fflush(stdout);
  Py_RETURN_NONE;
}

PyObject* PrintToStream(PyObject* args) {
  PyObject* object = nullptr;
  PyObject* stream_object = nullptr;
  if (!PyArg_ParseTuple(args, "OO:CParamsManager_PrintElements", &object, &stream_object)) {
    return nullptr;
  }
  CParamsManager* store = nullptr;
  if (ConvertStore(object, &store) < 0) return nullptr;
  void* stream = nullptr;
  if (qelpy::ConvertReference(stream_object, stream_type, &stream) < 0) return nullptr;
  if (!stream) {
    PyErr_SetString(PyExc_TypeError, "null reference");
    return nullptr;
  }
  // Unlike PrintToStandardOutput, nothing is flushed here; that is left to whoever holds the
  // stream.
  store->PrintElements(*static_cast<std::ostream*>(stream));
  Py_RETURN_NONE;
}

// Chooses the overload by argument count first and then by type; the chosen function parses args
// again for itself. One store goes to standard output, a store and a stream go to that stream, and
// other combinations raise TypeError.
PyObject* PrintElements(PyObject*, PyObject* args) {
  Py_ssize_t const count = PyTuple_Size(args);
  if (count == 1 && qelpy::Refers(PyTuple_GET_ITEM(args, 0), store_type)) {
    return PrintToStandardOutput(args);
  }
  if (count == 2 && qelpy::Refers(PyTuple_GET_ITEM(args, 0), store_type) &&
      qelpy::Refers(PyTuple_GET_ITEM(args, 1), stream_type)) {
    return PrintToStream(args);
  }
  PyErr_SetString(PyExc_TypeError,
                  "No matching function for overloaded 'CParamsManager_PrintElements'");
  return nullptr;
}

PyObject* RegisterStoreClass(PyObject*, PyObject* args) {
  return qelpy::RegisterClass(args, store_type);
}

// The interpreter keeps pointers into this table, so it needs static storage; the null entry marks
// its end.
PyMethodDef methods[] = {
    {"new_CParamsManager", NewStore, METH_VARARGS, nullptr},
    {"delete_CParamsManager", DeleteStore, METH_VARARGS, nullptr},
    {"CParamsManager_SetFloat", SetFloat, METH_VARARGS, nullptr},
    {"CParamsManager_SetInt", SetInt, METH_VARARGS, nullptr},
    {"CParamsManager_PrintElements", PrintElements, METH_VARARGS, nullptr},
    {"CParamsManager_swigregister", RegisterStoreClass, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The size -1 says that the module keeps its state in globals, here the two type pointers, and so
// does not support separate copies per sub-interpreter.
PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_settingsbag", nullptr, -1, methods, nullptr, nullptr, nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__settingsbag() {
  // The types are registered before the module exists, so no script can call a function while the
  // pointers are still unset. If PyModule_Create fails, its null result goes back to the import
  // with the exception set.
  store_type = qelpy::RegisterType("_p_CParamsManager", "CParamsManager *");
  stream_type = qelpy::RegisterType("_p_std__ostream", "std::ostream *");
  return PyModule_Create(&module_definition);
}
