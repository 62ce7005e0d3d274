// _gridlens_testkit: what the map scripting module's tests need beside it: conversions through
// the process-wide type table, entries that throw native exceptions inside the guard, and the
// native objects other modules would hand it (labels, billboards, pointers to them, display
// objects holding primitives), all as reference text.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <new>
#include <stdexcept>
#include <string>

#include <GL/gl.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/plane.h"
#include "geometry/quat.h"
#include "geometry/volume.h"
#include "platform/gl/glcontext.h"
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

// primitives(object, surface=0): the addresses of its primitive list, or of its surface list,
// read without handing out a view of either.
PyObject* Primitives(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  int surface = 0;
  Displayobject* d = nullptr;
  if (!PyArg_ParseTuple(args, "O|i", &object, &surface) ||
      Address(object, "_p_Displayobject", &d) < 0) {
    return nullptr;
  }
  PyObject* list = PyList_New(0);
  for (Primitive* p : surface ? d->GetSurfacePrimitives() : d->GetPrimitives()) {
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

// cartesian(x, y, z[, a]).
PyObject* MakeCartesian(PyObject*, PyObject* args) {
  double x = 0, y = 0, z = 0, a = 1;
  if (!PyArg_ParseTuple(args, "ddd|d", &x, &y, &z, &a)) return nullptr;
  return Text(new Cartesian(x, y, z, a), "_p_Cartesian");
}

PyObject* ReadCartesian(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  Cartesian* c = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || Address(object, "_p_Cartesian", &c) < 0) {
    return nullptr;
  }
  std::vector<double> const v = c->getxyza_vec();
  return Py_BuildValue("(dddd)", v[0], v[1], v[2], v[3]);
}

// quat(x, y, z, mode, angle): as the constructor; quat() the identity.
PyObject* MakeQuat(PyObject*, PyObject* args) {
  double x = 0, y = 0, z = 1, angle = 0;
  int mode = -1;
  if (!PyArg_ParseTuple(args, "|dddid", &x, &y, &z, &mode, &angle)) return nullptr;
  return Text(new Quat(x, y, z, mode, angle), "_p_Quat");
}

PyObject* ReadQuat(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  Quat* q = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || Address(object, "_p_Quat", &q) < 0) return nullptr;
  double* v = q->Getdval();
  PyObject* result = Py_BuildValue("(dddd)", v[0], v[1], v[2], v[3]);
  delete[] v;
  return result;
}

PyObject* ReadMatrix(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  matrix* mat = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || Address(object, "_p_matrix", &mat) < 0) {
    return nullptr;
  }
  PyObject* rows = PyList_New(0);
  for (unsigned i = 0; i < mat->get_rows(); ++i) {
    PyObject* row = PyList_New(0);
    for (unsigned j = 0; j < mat->get_columns(); ++j) {
      PyObject* v = PyFloat_FromDouble((*mat)(int(i), int(j)));
      PyList_Append(row, v);
      Py_DECREF(v);
    }
    PyList_Append(rows, row);
    Py_DECREF(row);
  }
  return rows;
}

// shininess(lighting): the material's shininess and its ambient colour.
PyObject* ReadLighting(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  Lighting* l = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || Address(object, "_p_Lighting", &l) < 0) {
    return nullptr;
  }
  return Py_BuildValue("(d(ddd))", l->shininess, l->ambient[0], l->ambient[1], l->ambient[2]);
}

// cartesians([(x, y, z), ...]): a new list of points.
PyObject* Cartesians(PyObject*, PyObject* args) {
  PyObject* list = nullptr;
  if (!PyArg_ParseTuple(args, "O!", &PyList_Type, &list)) return nullptr;
  auto* points = new std::vector<Cartesian>();
  for (Py_ssize_t i = 0; i < PyList_Size(list); ++i) {
    double x = 0, y = 0, z = 0;
    if (!PyArg_ParseTuple(PyList_GetItem(list, i), "ddd", &x, &y, &z)) {
      delete points;
      return nullptr;
    }
    points->push_back(Cartesian(x, y, z, 1));
  }
  return Text(points, "_p_std__vectorTCartesian_t");
}

PyObject* ReadCartesians(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  std::vector<Cartesian>* points = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) ||
      Address(object, "_p_std__vectorTCartesian_t", &points) < 0) {
    return nullptr;
  }
  PyObject* list = PyList_New(0);
  for (auto const& c : *points) {
    PyObject* item = Py_BuildValue("(ddd)", c.get_x(), c.get_y(), c.get_z());
    PyList_Append(list, item);
    Py_DECREF(item);
  }
  return list;
}

// matrices(n, scale): n 4 x 4 matrices, the k-th the identity times (k + 1) * scale.
PyObject* Matrices(PyObject*, PyObject* args) {
  int n = 0;
  double scale = 1;
  if (!PyArg_ParseTuple(args, "i|d", &n, &scale)) return nullptr;
  auto* list = new std::vector<matrix>();
  for (int k = 0; k < n; ++k) {
    matrix m(4, 4);
    for (int i = 0; i < 4; ++i) m(i, i) = (k + 1) * scale;
    m(3, 3) = 1;
    list->push_back(m);
  }
  return Text(list, "_p_std__vectorTmatrix_t");
}

PyObject* ListLength(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  char const* name = nullptr;
  if (!PyArg_ParseTuple(args, "Os", &object, &name)) return nullptr;
  std::string const type = name;
  void* address = nullptr;
  if (Address(object, name, &address) < 0) return nullptr;
  if (type == "_p_std__vectorTmatrix_t") {
    return PyLong_FromSize_t(static_cast<std::vector<matrix>*>(address)->size());
  }
  if (type == "_p_std__vectorTPrimitive_p_t") {
    return PyLong_FromSize_t(static_cast<std::vector<Primitive*>*>(address)->size());
  }
  PyErr_Format(PyExc_ValueError, "no length for %s", name);
  return nullptr;
}

// primitive_items(list): the addresses of a primitive list.
PyObject* PrimitiveItems(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  std::vector<Primitive*>* list = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) ||
      Address(object, "_p_std__vectorTPrimitive_p_t", &list) < 0) {
    return nullptr;
  }
  PyObject* items = PyList_New(0);
  for (Primitive* p : *list) {
    PyObject* item = PyLong_FromVoidPtr(p);
    PyList_Append(items, item);
    Py_DECREF(item);
  }
  return items;
}

// point(x, y, z[, transparent]): a new point primitive at its origin.
PyObject* Point(PyObject*, PyObject* args) {
  double x = 0, y = 0, z = 0;
  int transparent = 0;
  if (!PyArg_ParseTuple(args, "ddd|i", &x, &y, &z, &transparent)) return nullptr;
  double const colour[3] = {0, 1, 0};
  auto* p = new PointElement(Cartesian(x, y, z, 1), colour, Cartesian(x, y, z, 1), 2.0, 0.5);
  p->set_transparent(transparent);
  return Text(p, "_p_Primitive");
}

PyObject* Transparency(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  Primitive* p = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || Address(object, "_p_Primitive", &p) < 0) {
    return nullptr;
  }
  return Py_BuildValue("(id)", p->get_transparent(), p->GetAlpha());
}

// volume(): a volume with no planes (everything inside).
PyObject* MakeVolume(PyObject*, PyObject* args) {
  double x = 0;
  int planes = 0;
  if (!PyArg_ParseTuple(args, "|id", &planes, &x)) return nullptr;
  auto* v = new Volume();
  // With a plane: the half space x > its coefficient... through (x, 0, 0) facing +x.
  if (planes) v->AddPlane(Plane(1, 0, 0, -x));
  return Text(v, "_p_Volume");
}

PyObject* DoubleLists(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, "")) return nullptr;
  return Text(new std::vector<std::vector<double>>(2, std::vector<double>(3, 1.0)),
              "_p_std__vectorTstd__vectorTdouble_t_t");
}

PyObject* OpenStream(PyObject*, PyObject* args) {
  char const* path = nullptr;
  if (!PyArg_ParseTuple(args, "s", &path)) return nullptr;
  return Text(new std::ofstream(path), "_p_std__ofstream");
}

// A pbuffer context made current once for the process; False without one.
PyObject* Context(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, "")) return nullptr;
  static qelgl::PbufferContext* context = nullptr;
  if (!context) {
    auto* made = new qelgl::PbufferContext();
    if (!made->ChooseConfig(24) || !made->BindOpenGL() || !made->CreateSurface(64, 64) ||
        !made->CreateContext()) {
      delete made;
      Py_RETURN_FALSE;
    }
    context = made;
  }
  return PyBool_FromLong(context->MakeCurrent());
}

PyObject* GlError(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, "")) return nullptr;
  return PyLong_FromLong(static_cast<long>(glGetError()));
}

// gl_reset([extent]): line width 1, lighting off, identity model view, and an orthographic
// view of the cube of that half extent (1: the identity).
PyObject* GlReset(PyObject*, PyObject* args) {
  double extent = 1.0;
  if (!PyArg_ParseTuple(args, "|d", &extent)) return nullptr;
  glLineWidth(1.0f);
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-extent, extent, -extent, extent, -extent, extent);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  Py_RETURN_NONE;
}

// gl_state(): (line width, lighting on).
PyObject* GlState(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, "")) return nullptr;
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  return Py_BuildValue("(dO)", double(width), glIsEnabled(GL_LIGHTING) ? Py_True : Py_False);
}

// direct_write(object, path, which, view): glyphcore's own writer 0 (PostScript), 1 (POV-Ray) or
// 2 (labels and images) into a new file, with the view numbers 10, 0, 0, 0.
PyObject* DirectWrite(PyObject*, PyObject* args) {
  PyObject *object = nullptr, *view_object = nullptr;
  char const* path = nullptr;
  int which = 0;
  Displayobject* d = nullptr;
  Quat* view = nullptr;
  if (!PyArg_ParseTuple(args, "OsiO", &object, &path, &which, &view_object) ||
      Address(object, "_p_Displayobject", &d) < 0 || Address(view_object, "_p_Quat", &view) < 0) {
    return nullptr;
  }
  std::ofstream out(path);
  if (which == 0) d->DrawPostscript(out, *view, 10.0, 0.0, 0.0, 0.0);
  if (which == 1) d->DrawPovRay(out, *view, 10.0, 0.0, 0.0, 0.0);
  if (which == 2) d->OutputTextLabels(out, *view, 10.0, 0.0, 0.0, 0.0);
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
  } else if (type == "_p_Cartesian") {
    delete static_cast<Cartesian*>(address);
  } else if (type == "_p_Quat") {
    delete static_cast<Quat*>(address);
  } else if (type == "_p_matrix") {
    delete static_cast<matrix*>(address);
  } else if (type == "_p_Lighting") {
    delete static_cast<Lighting*>(address);
  } else if (type == "_p_Volume") {
    delete static_cast<Volume*>(address);
  } else if (type == "_p_std__ofstream") {
    delete static_cast<std::ofstream*>(address);
  } else if (type == "_p_std__vectorTCartesian_t") {
    delete static_cast<std::vector<Cartesian>*>(address);
  } else if (type == "_p_std__vectorTmatrix_t") {
    delete static_cast<std::vector<matrix>*>(address);
  } else if (type == "_p_std__vectorTPrimitive_p_t") {
    delete static_cast<std::vector<Primitive*>*>(address);
  } else if (type == "_p_std__vectorTstd__vectorTdouble_t_t") {
    delete static_cast<std::vector<std::vector<double>>*>(address);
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
    {"cartesian", MakeCartesian, METH_VARARGS, nullptr},
    {"read_cartesian", ReadCartesian, METH_VARARGS, nullptr},
    {"quat", MakeQuat, METH_VARARGS, nullptr},
    {"read_quat", ReadQuat, METH_VARARGS, nullptr},
    {"read_matrix", ReadMatrix, METH_VARARGS, nullptr},
    {"read_lighting", ReadLighting, METH_VARARGS, nullptr},
    {"cartesians", Cartesians, METH_VARARGS, nullptr},
    {"read_cartesians", ReadCartesians, METH_VARARGS, nullptr},
    {"matrices", Matrices, METH_VARARGS, nullptr},
    {"list_length", ListLength, METH_VARARGS, nullptr},
    {"primitive_items", PrimitiveItems, METH_VARARGS, nullptr},
    {"point", Point, METH_VARARGS, nullptr},
    {"transparency", Transparency, METH_VARARGS, nullptr},
    {"volume", MakeVolume, METH_VARARGS, nullptr},
    {"double_lists", DoubleLists, METH_VARARGS, nullptr},
    {"open_stream", OpenStream, METH_VARARGS, nullptr},
    {"context", Context, METH_VARARGS, nullptr},
    {"gl_error", GlError, METH_VARARGS, nullptr},
    {"gl_reset", GlReset, METH_VARARGS, nullptr},
    {"gl_state", GlState, METH_VARARGS, nullptr},
    {"direct_write", DirectWrite, METH_VARARGS, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_gridlens_testkit", nullptr, -1, nullptr,
    nullptr,               nullptr,             nullptr, nullptr,
};

}  // namespace

// The map fixtures and readings (_gridlens_testkit_maps.cpp).
void AppendMapKit(std::vector<PyMethodDef>* table);

PyMODINIT_FUNC PyInit__gridlens_testkit() {
  static std::vector<PyMethodDef> table;
  if (table.empty()) {
    table.assign(std::begin(methods), std::end(methods));
    AppendMapKit(&table);
    table.push_back({nullptr, nullptr, 0, nullptr});
  }
  module_definition.m_methods = table.data();
  return PyModule_Create(&module_definition);
}
