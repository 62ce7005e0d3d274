// _gridlens_testkit: what the map scripting module's tests need beside it: conversions through
// the process-wide type table, and entries that throw native exceptions inside the guard.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <new>
#include <stdexcept>
#include <string>

#include "support/pyobjref/pyobjref.h"

namespace {

qelpy::TypeInfo* Type(char const* name) {
  qelpy::TypeInfo* type = qelpy::FindType(name);
  if (!type) PyErr_Format(PyExc_KeyError, "no type %s", name);
  return type;
}

// converts(object, type name): the address as an int, None for null; the module's TypeError
// on refusal.
PyObject* Converts(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  char const* name = nullptr;
  if (!PyArg_ParseTuple(args, "Os", &object, &name)) return nullptr;
  qelpy::TypeInfo* type = Type(name);
  void* address = nullptr;
  if (!type || qelpy::ConvertReference(object, type, &address) < 0) return nullptr;
  if (!address) Py_RETURN_NONE;
  return PyLong_FromVoidPtr(address);
}

// accepted(type name): the names the type takes, its own included.
PyObject* Accepted(PyObject*, PyObject* args) {
  char const* name = nullptr;
  if (!PyArg_ParseTuple(args, "s", &name)) return nullptr;
  qelpy::TypeInfo* type = Type(name);
  if (!type) return nullptr;
  PyObject* names = PyList_New(0);
  for (auto const& n : type->accepted) {
    PyObject* item = PyUnicode_FromString(n.c_str());
    PyList_Append(names, item);
    Py_DECREF(item);
  }
  return names;
}

// recorded(object, type name): the length recorded for the address, None when there is none.
// Reference text is read as it stands, so that the records of a deleted object can be looked at.
PyObject* Recorded(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  char const* name = nullptr;
  if (!PyArg_ParseTuple(args, "Os", &object, &name)) return nullptr;
  qelpy::TypeInfo* type = Type(name);
  if (!type) return nullptr;
  void* address = nullptr;
  std::string decoded;
  char const* text = PyUnicode_Check(object) ? PyUnicode_AsUTF8(object) : nullptr;
  if (!(text && qelpy::DecodeReference(text, &address, &decoded)) &&
      qelpy::ConvertReference(object, type, &address) < 0)
    return nullptr;
  long count = 0;
  if (!qelpy::RecordedLength(address, &count)) Py_RETURN_NONE;
  return PyLong_FromLong(count);
}

// remember(address): enters an address made up by a test as a live object.
PyObject* Remember(PyObject*, PyObject* args) {
  PyObject* number = nullptr;
  if (!PyArg_ParseTuple(args, "O", &number)) return nullptr;
  void* address = PyLong_AsVoidPtr(number);
  if (!address && PyErr_Occurred()) return nullptr;
  qelpy::RememberObject(address);
  Py_RETURN_NONE;
}

PyObject* ThrowRuntime(PyObject*, PyObject* args) {
  char const* text = nullptr;
  if (!PyArg_ParseTuple(args, "s", &text)) return nullptr;
  throw std::runtime_error(text);
}

PyObject* ThrowBadAlloc(PyObject*, PyObject*) { throw std::bad_alloc(); }

PyObject* ThrowOther(PyObject*, PyObject*) { throw 17; }

PyMethodDef methods[] = {
    {"converts", Converts, METH_VARARGS, nullptr},
    {"accepted", Accepted, METH_VARARGS, nullptr},
    {"recorded", Recorded, METH_VARARGS, nullptr},
    {"remember", Remember, METH_VARARGS, nullptr},
    {"throw_runtime", qelpy::Guarded<ThrowRuntime>, METH_VARARGS, nullptr},
    {"throw_bad_alloc", qelpy::Guarded<ThrowBadAlloc>, METH_VARARGS, nullptr},
    {"throw_other", qelpy::Guarded<ThrowOther>, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_gridlens_testkit", nullptr, -1, methods,
    nullptr,               nullptr,             nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__gridlens_testkit() { return PyModule_Create(&module_definition); }
