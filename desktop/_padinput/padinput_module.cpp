// _padinput: the joysticks that answer, one reading as a JoyInfo record, and the IntVector
// proxy its lists cross as.

#include <iterator>
#include <string>
#include <vector>

#include "desktop/padinput/padinput.h"
#include "support/pyobjref/sequence_proxy.h"

namespace {

using Ints = qelpy::IntElements;

// Set by the module's init function before a script can call in; the conversions and new
// references below depend on it.
qelpy::TypeInfo* record_type = nullptr;

// The record of an argument, possibly null; -1 with the type error set.
int Record(PyObject* object, JoyInfo** out) {
  void* address = nullptr;
  if (qelpy::ConvertReference(object, record_type, &address) < 0) return -1;
  *out = static_cast<JoyInfo*>(address);
  return 0;
}

// One body for both lists, chosen at compile time by the pointer to member. The text after ":" in
// the format is the function name Python puts into argument errors.
template <std::vector<int> JoyInfo::*List>
PyObject* Set(PyObject* args, char const* format) {
  PyObject *record_object = nullptr, *vector_object = nullptr;
  if (!PyArg_ParseTuple(args, format, &record_object, &vector_object)) return nullptr;
  JoyInfo* record = nullptr;
  void* vector = nullptr;
  if (Record(record_object, &record) < 0 ||
      qelpy::ConvertReference(vector_object, Ints::Type(), &vector) < 0) {
    return nullptr;
  }
  // Checked before the record is looked at, so a null vector is an error even where there is no
  // record to change.
  if (!vector) {
    qelpy::NullReference();
    return nullptr;
  }
  // Copies the numbers: later changes to the script's vector do not reach the record. A null
  // record is passed over and the call still returns None.
  if (record) record->*List = *static_cast<std::vector<int>*>(vector);
  Py_RETURN_NONE;
}

// A view of the record's list itself, live while the record is; None for no record.
template <std::vector<int> JoyInfo::*List>
PyObject* Get(PyObject* args, char const* format) {
  PyObject* record_object = nullptr;
  JoyInfo* record = nullptr;
  if (!PyArg_ParseTuple(args, format, &record_object) || Record(record_object, &record) < 0) {
    return nullptr;
  }
  if (!record) Py_RETURN_NONE;
  // The list is a member of the record, so the reference is made without ownership; deleting it by
  // itself would free memory inside the record.
  return qelpy::NewReference(&(record->*List), Ints::Type(), false, record);
}

PyObject* SetButtons(PyObject*, PyObject* args) {
  return Set<&JoyInfo::buttons>(args, "OO:JoyInfo_buttons_set");
}
PyObject* GetButtons(PyObject*, PyObject* args) {
  return Get<&JoyInfo::buttons>(args, "O:JoyInfo_buttons_get");
}
PyObject* SetAxes(PyObject*, PyObject* args) {
  return Set<&JoyInfo::axes>(args, "OO:JoyInfo_axes_set");
}
PyObject* GetAxes(PyObject*, PyObject* args) {
  return Get<&JoyInfo::axes>(args, "O:JoyInfo_axes_get");
}

// Takes over a record made with new and passes it to the script as an owning reference. If no
// reference can be made, the record is deleted here, so callers need no clean-up of their own.
PyObject* Owned(JoyInfo* record) {
  PyObject* result = qelpy::NewReference(record, record_type, true);
  if (!result) {
    qelpy::ForgetObject(record);  // the script never saw it
    delete record;
  }
  return result;
}

// The new record starts with both lists empty.
PyObject* New(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":new_JoyInfo")) return nullptr;
  return Owned(new JoyInfo());
}

// Uses ConvertOwned instead of Record, since the object is about to be destroyed and not just
// looked at.
PyObject* Delete(PyObject*, PyObject* args) {
  PyObject* record_object = nullptr;
  JoyInfo* record = nullptr;
  void* address = nullptr;
  if (!PyArg_ParseTuple(args, "O:delete_JoyInfo", &record_object) ||
      qelpy::ConvertOwned(record_object, record_type, &address) < 0) {
    return nullptr;
  }
  record = static_cast<JoyInfo*>(address);
  // Comes before the delete, while the address still belongs to this record; afterwards a new
  // allocation could be given the same one.
  qelpy::ForgetObject(record);  // and the views of its lists
  delete record;
  Py_RETURN_NONE;
}

PyObject* Register(PyObject*, PyObject* args) { return qelpy::RegisterClass(args, record_type); }

// Runs the search anew at each call and returns the identifiers as a tuple, empty when no joystick
// answers.
PyObject* Open(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":OpenJoysticks")) return nullptr;
  std::vector<int> const ids = OpenJoysticks();
  PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(ids.size()));
  if (!tuple) return nullptr;
  for (size_t i = 0; i < ids.size(); ++i) {
    // The tuple takes over the reference to each new number.
    PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), PyLong_FromLong(ids[i]));
  }
  return tuple;
}

PyObject* Event(PyObject*, PyObject* args) {
  int id = 0;
  if (!PyArg_ParseTuple(args, "i:GetJoystickEvent", &id)) return nullptr;
  // The reading is returned by value, so it is put on the heap for the script to own. A joystick
  // that cannot be read gives a record with empty lists, not None.
  return Owned(new JoyInfo(GetJoystickEvent(id)));
}

// Filled at the first call and unchanged afterwards, since the module definition holds a pointer
// to its first entry.
std::vector<PyMethodDef>& Methods() {
  static std::vector<PyMethodDef> methods;
  if (methods.empty()) {
    qelpy::SequenceProxy<Ints>::Append(&methods);
    PyMethodDef const own[] = {
        {"JoyInfo_buttons_set", qelpy::Guarded<SetButtons>, METH_VARARGS, nullptr},
        {"JoyInfo_buttons_get", qelpy::Guarded<GetButtons>, METH_VARARGS, nullptr},
        {"JoyInfo_axes_set", qelpy::Guarded<SetAxes>, METH_VARARGS, nullptr},
        {"JoyInfo_axes_get", qelpy::Guarded<GetAxes>, METH_VARARGS, nullptr},
        {"new_JoyInfo", qelpy::Guarded<New>, METH_VARARGS, nullptr},
        {"delete_JoyInfo", qelpy::Guarded<Delete>, METH_VARARGS, nullptr},
        {"JoyInfo_swigregister", qelpy::Guarded<Register>, METH_VARARGS, nullptr},
        {"OpenJoysticks", qelpy::Guarded<Open>, METH_VARARGS, nullptr},
        {"GetJoystickEvent", qelpy::Guarded<Event>, METH_VARARGS, nullptr},
    };
    // The module's own functions follow those of the IntVector proxy, and the null entry that ends
    // the table comes after both.
    methods.insert(methods.end(), std::begin(own), std::end(own));
    methods.push_back({nullptr, nullptr, 0, nullptr});
  }
  return methods;
}

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_padinput", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__padinput() {
  // A repeated init skips the registration and keeps the pointer already in use. Ints::Type() is
  // called for its side effect, so that the list type is known before a record's lists are handed
  // out.
  if (!record_type) {
    Ints::Type();
    record_type = qelpy::RegisterType("_p_JoyInfo", "JoyInfo *");
  }
  // The definition was set up without methods; they have to be in place before PyModule_Create2
  // reads them.
  module_definition.m_methods = Methods().data();
  return PyModule_Create2(&module_definition, 1013);
}
