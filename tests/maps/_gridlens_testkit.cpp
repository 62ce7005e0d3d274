// _gridlens_testkit: what the map scripting module's tests need beside it: conversions through
// the process-wide type table, entries that throw native exceptions inside the guard, and the
// native objects other modules would hand it (labels, billboards, pointers to them, display
// objects holding primitives), all as reference text.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <new>
#include <stdexcept>
#include <string>

#include "geometry/cartesian.h"
#include "primitives/billboard.h"
#include "primitives/cdisplayobject.h"
#include "primitives/lines.h"
#include "primitives/text.h"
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

// Reference text of an object the kit made, entered as a live object as a module would.
PyObject* Text(void const* address, char const* type) {
  if (!address) Py_RETURN_NONE;
  qelpy::RememberObject(address);
  return PyUnicode_FromString(qelpy::EncodeReference(address, type).c_str());
}

// The address of an argument of the type (None for null); -1 with the error set.
template <typename T>
int Address(PyObject* object, char const* name, T** out) {
  qelpy::TypeInfo* type = Type(name);
  void* address = nullptr;
  if (!type || qelpy::ConvertReference(object, type, &address) < 0) return -1;
  *out = static_cast<T*>(address);
  return 0;
}

// label(text): a new label with its own identifier, rendered with no texture.
PyObject* Label(PyObject*, PyObject* args) {
  char const* text = nullptr;
  if (!PyArg_ParseTuple(args, "s", &text)) return nullptr;
  SimpleText* label = new ::Text(Cartesian(), 0, 0, 1, 1, Cartesian(), text, 12, 1.0);
  return Text(label, "_p_SimpleText");
}

PyObject* LabelText(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  SimpleText* label = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || Address(object, "_p_SimpleText", &label) < 0) {
    return nullptr;
  }
  return PyUnicode_FromString(label->GetText().c_str());
}

PyObject* LabelId(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  SimpleText* label = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || Address(object, "_p_SimpleText", &label) < 0) {
    return nullptr;
  }
  return PyLong_FromLong(label->GetID());
}

PyObject* Billboard(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, "")) return nullptr;
  return Text(new BillBoard(), "_p_BillBoard");
}

// pointer_to(object, element type name, pointer type name): a new cell holding the pointer.
PyObject* PointerTo(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  char const* element = nullptr;
  char const* pointer = nullptr;
  void* address = nullptr;
  if (!PyArg_ParseTuple(args, "Oss", &object, &element, &pointer) ||
      Address(object, element, &address) < 0) {
    return nullptr;
  }
  return Text(new void*(address), pointer);
}

// A display object holding two new point primitives and moved by dx; (object, p1, p2).
PyObject* Displayobject2(PyObject*, PyObject* args) {
  double dx = 0;
  if (!PyArg_ParseTuple(args, "|d", &dx)) return nullptr;
  double const colour[3] = {1, 0, 0};
  auto* object = new Displayobject();
  auto* first = new PointElement(Cartesian(1, 2, 3, 1), colour, Cartesian(1, 2, 3, 1), 1.0, 1.0);
  auto* second = new PointElement(Cartesian(4, 5, 6, 1), colour, Cartesian(4, 5, 6, 1), 1.0, 1.0);
  object->add_primitive(first);
  object->add_primitive(second);
  object->dx = dx;
  return Py_BuildValue("(NNN)", Text(object, "_p_Displayobject"), Text(first, "_p_Primitive"),
                       Text(second, "_p_Primitive"));
}

// primitives(object): the addresses of its primitive list.
PyObject* Primitives(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  Displayobject* d = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || Address(object, "_p_Displayobject", &d) < 0) {
    return nullptr;
  }
  PyObject* list = PyList_New(0);
  for (Primitive* p : d->GetPrimitives()) {
    PyObject* item = PyLong_FromVoidPtr(p);
    PyList_Append(list, item);
    Py_DECREF(item);
  }
  return list;
}

PyObject* Dx(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  Displayobject* d = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || Address(object, "_p_Displayobject", &d) < 0) {
    return nullptr;
  }
  return PyFloat_FromDouble(d->dx);
}

PyObject* SetDx(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  double dx = 0;
  Displayobject* d = nullptr;
  if (!PyArg_ParseTuple(args, "Od", &object, &dx) ||
      Address(object, "_p_Displayobject", &d) < 0) {
    return nullptr;
  }
  d->dx = dx;
  Py_RETURN_NONE;
}

// release(object, type name): deletes what the kit made, or an owned copy the module handed out.
PyObject* Release(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  char const* name = nullptr;
  void* address = nullptr;
  if (!PyArg_ParseTuple(args, "Os", &object, &name) || Address(object, name, &address) < 0) {
    return nullptr;
  }
  std::string const type = name;
  qelpy::ForgetObject(address);
  if (type == "_p_SimpleText") {
    delete static_cast<SimpleText*>(address);
  } else if (type == "_p_BillBoard") {
    delete static_cast<BillBoard*>(address);
  } else if (type == "_p_Primitive") {
    delete static_cast<Primitive*>(address);
  } else if (type == "_p_Displayobject") {
    delete static_cast<Displayobject*>(address);
  } else if (type == "_p_p_SimpleText" || type == "_p_p_BillBoard") {
    delete static_cast<void**>(address);
  } else {
    PyErr_Format(PyExc_ValueError, "cannot release %s", name);
    return nullptr;
  }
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
    {"label", Label, METH_VARARGS, nullptr},
    {"label_text", LabelText, METH_VARARGS, nullptr},
    {"label_id", LabelId, METH_VARARGS, nullptr},
    {"billboard", Billboard, METH_VARARGS, nullptr},
    {"pointer_to", PointerTo, METH_VARARGS, nullptr},
    {"displayobject", Displayobject2, METH_VARARGS, nullptr},
    {"primitives", Primitives, METH_VARARGS, nullptr},
    {"dx", Dx, METH_VARARGS, nullptr},
    {"set_dx", SetDx, METH_VARARGS, nullptr},
    {"release", Release, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_gridlens_testkit", nullptr, -1, methods,
    nullptr,               nullptr,             nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__gridlens_testkit() { return PyModule_Create(&module_definition); }
