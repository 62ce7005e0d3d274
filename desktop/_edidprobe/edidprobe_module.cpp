// _edidprobe: the EDID probe and the StringVector proxy for scripts.

#include <iterator>
#include <string>
#include <vector>

#include "desktop/_edidprobe/edidprobe.h"
#include "support/pyobjref/sequence_proxy.h"

namespace {

// Texts: a str (subclasses included) as an element; handed back up to the first zero.
struct StringElements {
  using Element = std::string;
  static char const* Name() { return "StringVector"; }
  static char const* Message() { return "vector<std::string> expected"; }
  static qelpy::TypeInfo* Type() {
    // The static local registers the type at the first call; later calls return the same pointer.
    static qelpy::TypeInfo* type =
        qelpy::RegisterType("_p_std__vectorTstd__string_t", "std::vector<std::string > *");
    return type;
  }
  static constexpr char kCode = 'O';
  static constexpr bool kSequenceTruth = true;
  static bool Test(PyObject* o) { return qelpy::IsText(o); }
  // Tests the type before converting, so an element that is no text raises a TypeError with this
  // class's own message.
  static int FromItem(PyObject* o, std::string* out) {
    if (qelpy::IsText(o)) return qelpy::ConvertText(o, out);
    PyErr_SetString(PyExc_TypeError, Message());
    return -1;
  }
  static int FromArgument(PyObject* o, std::string* out) { return qelpy::ConvertText(o, out); }
  static int FromSetItem(PyObject* o, std::string* out) { return qelpy::ConvertText(o, out); }
  static bool ValueTest(PyObject* o) { return qelpy::IsText(o); }
  static int FromValue(PyObject* o, std::string* out) { return qelpy::ConvertText(o, out); }
  static PyObject* Item(std::string& e, void const*) { return qelpy::NewText(e.c_str()); }
  static PyObject* Popped(std::string& e) { return qelpy::NewText(e.c_str()); }
  static PyObject* SliceItem(std::string const& e) { return qelpy::NewText(e.c_str()); }
};

// Returns the texts as a tuple. It passes the whole std::string to NewText, unlike the proxy's
// functions, which pass c_str().
PyObject* Probe(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":getMonitorHexEDIDFromRegistry")) return nullptr;
  std::vector<std::string> const texts = getMonitorHexEDIDFromRegistry();
  PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(texts.size()));
  if (!tuple) return nullptr;
  for (size_t i = 0; i < texts.size(); ++i) {
    PyObject* text = qelpy::NewText(texts[i]);
    if (!text) {
      // Releasing the tuple also releases the texts already stored in it; the slots not yet filled
      // are null, which the tuple's clean-up accepts.
      Py_DECREF(tuple);
      return nullptr;
    }
    // The tuple takes over the reference, so text is not released here.
    PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), text);
  }
  return tuple;
}

// Builds the table at the first call and keeps it in a static, because the module goes on pointing
// into it. Nothing may be appended later: a reallocation would leave that pointer dangling.
std::vector<PyMethodDef>& Methods() {
  static std::vector<PyMethodDef> methods;
  if (methods.empty()) {
    methods.push_back({"getMonitorHexEDIDFromRegistry", qelpy::Guarded<Probe>, METH_VARARGS,
                       nullptr});
    qelpy::SequenceProxy<StringElements>::Append(&methods);
    // The null entry ends the table for Python and has to stay last, after the proxy's functions.
    methods.push_back({nullptr, nullptr, 0, nullptr});
  }
  return methods;
}

// The size -1 says that the module keeps its state in globals. The method slot is null until the
// init function fills it.
PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_edidprobe", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__edidprobe() {
  // The comma expression registers the vector type for its side effect, once, before the module
  // exists and a script can call into it.
  static bool const registered = (StringElements::Type(), true);
  (void)registered;
  // Must precede PyModule_Create2, which reads the method table.
  module_definition.m_methods = Methods().data();
  return PyModule_Create2(&module_definition, 1013);
}
