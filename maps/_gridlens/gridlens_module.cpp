// _gridlens: display objects, the vector proxies, the number cells and arrays and the map classes
// for scripts. Objects travel as reference text (support/pyobjref); every entry runs inside the
// guard that turns native exceptions into interpreter errors.

#include <vector>

#include "maps/_gridlens/gridlens_types.h"
#include "support/pyobjref/pointer_family.h"

namespace gridlens {

namespace {

// Having static storage, the pointers are all null until RegisterTypes fills them during module
// initialisation.
Types types;

// Each call gives the name a type is known by in reference text, then its readable C++ name, and
// in some cases a list of other types that may stand in for it. Those are listed by name, so they
// may be registered further down, as _p_doublea is.
void RegisterTypes() {
  using qelpy::RegisterType;
  types.primitive_list =
      RegisterType("_p_std__vectorTPrimitive_p_t", "std::vector<Primitive * > *");
  types.displayobject_list =
      RegisterType("_p_std__vectorTDisplayobject_t", "std::vector<Displayobject > *");
  types.doublep = RegisterType("_p_doublep", "doublep *");
  types.xmap = RegisterType("_p_XMap", "XMap *");
  types.floata = RegisterType("_p_floata", "floata *");
  types.matrix_list = RegisterType("_p_std__vectorTmatrix_t", "std::vector<matrix > *");
  types.realtypep = RegisterType("_p_realtypep", "realtypep *");
  types.text_pointer = RegisterType("_p_p_SimpleText", "SimpleText **");
  types.text = RegisterType("_p_SimpleText", "SimpleText *");
  // Number cells and arrays of doubles are accepted where a double pointer is wanted, which lets a
  // script pass a doublea to the array forms of move or set_origin.
  types.double_pointer =
      RegisterType("_p_double", "double *", {"_p_realtype", "_p_doublea", "_p_doublep"});
  types.qelxmap = RegisterType("_p_QelXMap", "QelXMap *");
  types.intp = RegisterType("_p_intp", "intp *");
  types.realtype_pointer =
      RegisterType("_p_realtype", "realtype *", {"_p_double", "_p_doublea", "_p_doublep"});
  types.volume = RegisterType("_p_Volume", "Volume *");
  // Both map classes count as display objects, so the Displayobject entries work on them too.
  types.displayobject =
      RegisterType("_p_Displayobject", "Displayobject *", {"_p_QelXMap", "_p_QelMap"});
  types.double_list = RegisterType("_p_std__vectorTdouble_t", "std::vector<double > *");
  types.floatp = RegisterType("_p_floatp", "floatp *");
  types.text_list = RegisterType("_p_std__vectorTSimpleText_p_t", "std::vector<SimpleText * > *");
  types.cartesian = RegisterType("_p_Cartesian", "Cartesian *");
  types.billboard = RegisterType("_p_BillBoard", "BillBoard *");
  types.billboard_pointer = RegisterType("_p_p_BillBoard", "BillBoard **");
  types.lighting = RegisterType("_p_Lighting", "Lighting *");
  types.primitive = RegisterType("_p_Primitive", "Primitive *");
  types.int_list = RegisterType("_p_std__vectorTint_t", "std::vector<int > *");
  // The relation runs one way: a QelXMap serves as a QelMap, while the QelXMap registration lists
  // no substitutes.
  types.qelmap = RegisterType("_p_QelMap", "QelMap *", {"_p_QelXMap"});
  types.double_list_list =
      RegisterType("_p_std__vectorTstd__vectorTdouble_t_t", "std::vector<std::vector<double > > *");
  types.doublea = RegisterType("_p_doublea", "doublea *");
  types.plane = RegisterType("_p_Plane", "Plane *");
  types.matrix = RegisterType("_p_matrix", "matrix *");
  types.int_list_list =
      RegisterType("_p_std__vectorTstd__vectorTint_t_t", "std::vector<std::vector<int > > *");
  types.clipper_xmap = RegisterType("_p_clipper__XmapTfloat_t", "clipper::Xmap<float > *");
  types.realtypea = RegisterType("_p_realtypea", "realtypea *");
  types.quat = RegisterType("_p_Quat", "Quat *");
  types.field = RegisterType("_p_Field", "Field *");
  types.cartesian_list = RegisterType("_p_std__vectorTCartesian_t", "std::vector<Cartesian > *");
  types.float_pointer = RegisterType("_p_float", "float *", {"_p_floata", "_p_floatp"});
  types.int_pointer = RegisterType("_p_int", "int *", {"_p_inta", "_p_intp"});
  types.inta = RegisterType("_p_inta", "inta *");
  types.billboard_list =
      RegisterType("_p_std__vectorTBillBoard_p_t", "std::vector<BillBoard * > *");
  types.ofstream = RegisterType("_p_std__ofstream", "std::ofstream *");
}

// The method table in its fixed order.
std::vector<PyMethodDef>& Methods() {
  // Static because the module definition keeps a bare pointer into this vector for as long as the
  // module lives.
  static std::vector<PyMethodDef> methods;
  // A second call finds the table full and leaves it alone. This avoids duplicate rows, a moved
  // buffer and a second installation of clipper's exception translator by AppendMapEntries.
  if (methods.empty()) {
    qelpy::AppendPointerFamily(&methods);
    AppendDrawSorted(&methods);
    AppendClipMapPoints(&methods);
    AppendDisplayobjectEntries(&methods);
    AppendVectorProxies(&methods);
    AppendMapEntries(&methods);
    // The interpreter reads rows until it meets a null name, so this one must stay last.
    methods.push_back({nullptr, nullptr, 0, nullptr});
  }
  return methods;
}

// The size of -1 says that the module keeps its state in globals and cannot be used in
// sub-interpreters. The method table is null here and is filled in by the init function.
PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_gridlens", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

Types const& T() { return types; }

}  // namespace gridlens

PyMODINIT_FUNC PyInit__gridlens() {
  // The comma expression runs the registration for its effect and yields true; as the initialiser
  // of a static it runs once per process, even if the init function is called again.
  static bool const registered = (gridlens::RegisterTypes(), true);
  (void)registered;
  // Must come before the module is created, since creation reads the method table from the
  // definition.
  gridlens::module_definition.m_methods = gridlens::Methods().data();
  PyObject* module = PyModule_Create2(&gridlens::module_definition, 1013);
  if (!module) return nullptr;
  // The plot types, line styles and light styles of the map objects.
  struct {
    char const* name;
    // The values restart at 0 for each group, so MARCHINGCUBES, WIREFRAME and POLY are all 0 and a
    // constant has meaning only for the setting it belongs to.
    int value;
  } const constants[] = {
      {"MARCHINGCUBES", 0}, {"CHICKENWIRE", 1}, {"CONTOURS", 2}, {"MASK", 3}, {"WIREFRAME", 0},
      {"HIDDENLINE", 1},    {"DOTS", 2},        {"SOLID", 3},    {"POLY", 0}, {"LINE", 1},
  };
  for (auto const& c : constants) {
    if (PyModule_AddIntConstant(module, c.name, c.value) < 0) {
      // The interpreter error is already set at this point; dropping the only reference discards
      // the half-filled module.
      Py_DECREF(module);
      return nullptr;
    }
  }
  return module;
}
