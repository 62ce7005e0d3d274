// The map part of _gridlens_testkit: the fixture files, written by the landed writers, and
// readings of the map objects' state that the module has no getter for.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <clipper/clipper.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "maps/QelMap.h"
#include "geometry/quat.h"
#include "maps/QelXMap.h"
#include "support/pyobjref/pyobjref.h"
#include "xtalfiles/bridge/xtalbridge.h"
#include "xtalfiles/cmtzlib.h"
#include "xtalfiles/library_utils.h"
#include "xtalfiles/zerv_parser.h"
#include "tests/xtalfiles/mtz_symmetry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

template <typename T>
int Address(PyObject* object, char const* name, T** out) {
  qelpy::TypeInfo* type = qelpy::FindType(name);
  void* address = nullptr;
  if (!type) {
    PyErr_Format(PyExc_KeyError, "no type %s", name);
    return -1;
  }
  if (qelpy::ConvertReference(object, type, &address) < 0) return -1;
  if (!address) {
    PyErr_SetString(PyExc_ValueError, "null object");
    return -1;
  }
  *out = static_cast<T*>(address);
  return 0;
}

PyObject* Text(void const* address, char const* type) {
  qelpy::RememberObject(address);
  return PyUnicode_FromString(qelpy::EncodeReference(address, type).c_str());
}

// The fixture map's value at grid point (u, v, w) of its 8 x 8 x 8 grid.
double MapValue(int u, int v, int w) {
  return std::cos(2 * kPi * u / 8) + 0.5 * std::cos(2 * kPi * v / 8) + w / 8.0;
}

// write_map(path): a P 1 map of a 16 A cube sampled 8 x 8 x 8, values MapValue.
PyObject* WriteMap(PyObject*, PyObject* args) {
  char const* path = nullptr;
  if (!PyArg_ParseTuple(args, "s", &path)) return nullptr;
  clipper::Cell const cell(clipper::Cell_descr(16, 16, 16, 90, 90, 90));
  clipper::NXmap<double> nxmap(cell, clipper::Grid_sampling(8, 8, 8),
                               clipper::Grid_range(clipper::Coord_grid(0, 0, 0),
                                                   clipper::Coord_grid(7, 7, 7)));
  for (int w = 0; w < 8; w++)
    for (int v = 0; v < 8; v++)
      for (int u = 0; u < 8; u++) nxmap.set_data(clipper::Coord_grid(u, v, w), MapValue(u, v, w));
  xtalbridge::DensityMapFile file;
  file.open_write(path);
  file.set_cell(cell);
  file.export_nxmap(nxmap);
  file.close_write();
  Py_RETURN_NONE;
}

// write_mtz(path[, fom]): a P 1 MTZ file of a 16 A cube with H, K, L, F, PHI, FOM and FWT (an
// amplitude, F times FOM) for the
// reflections of one half of reciprocal space with |h|, |k|, |l| <= 2; the count written.
PyObject* WriteMtz(PyObject*, PyObject* args) {
  char const* path = nullptr;
  double fom = 0.5;
  if (!PyArg_ParseTuple(args, "s|d", &path, &fom)) return nullptr;
  MTZ* mtz = MtzMalloc(0, nullptr);
  float const nocell[6] = {0, 0, 0, 0, 0, 0}, cell[6] = {16, 16, 16, 90, 90, 90};
  MTZSET* base =
      MtzAddDataset(mtz, MtzAddXtal(mtz, "HKL_base", "HKL_base", nocell), "HKL_base", 0.0f);
  MTZSET* set = MtzAddDataset(mtz, MtzAddXtal(mtz, "x", "proj", cell), "d", 1.0f);
  MTZCOL* cols[7] = {MtzAddColumn(mtz, base, "H", "H"),  MtzAddColumn(mtz, base, "K", "H"),
                     MtzAddColumn(mtz, base, "L", "H"),  MtzAddColumn(mtz, set, "F", "F"),
                     MtzAddColumn(mtz, set, "PHI", "P"), MtzAddColumn(mtz, set, "FOM", "W"),
                     MtzAddColumn(mtz, set, "FWT", "F")};
  xtaltest::SetP1(mtz->symmetry);
  int written = 0;
  for (int l = 0; l <= 2; l++)
    for (int k = -2; k <= 2; k++)
      for (int h = -2; h <= 2; h++) {
        if (l == 0 && (k < 0 || (k == 0 && h <= 0))) continue;
        int const s = h * h + k * k + l * l;
        float row[7] = {float(h), float(k), float(l), float(10.0 / (1 + s)),
                        float((37 * h + 71 * k + 13 * l + 360) % 360), float(fom),
                        float(10.0 / (1 + s) * fom)};
        if (zerv_lwrefl(mtz, row, cols, 7, ++written) != 1) {
          MtzFree(mtz);
          PyErr_SetString(PyExc_RuntimeError, "reflection not written");
          return nullptr;
        }
      }
  int const put = MtzPut(mtz, path);
  MtzFree(mtz);
  if (put != 1) {
    PyErr_SetString(PyExc_RuntimeError, "MTZ file not written");
    return nullptr;
  }
  return PyLong_FromLong(written);
}

// The protected state of a map object, read through member pointers.
struct Peek : QelMap {
  static constexpr Cartesian QelMap::*kCentre = &Peek::centre;
  static constexpr Plane QelMap::*kPlane = &Peek::plane;
  static constexpr int QelMap::*kPlotType = &Peek::plot_type;
  static constexpr int QelMap::*kLightStyle = &Peek::light_style;
  static constexpr int QelMap::*kContours = &Peek::number_of_contours;
  static constexpr double QelMap::*kClipRadius = &Peek::clip_radius;
  static constexpr std::vector<Cartesian> QelMap::*kClipPositions = &Peek::clip_positions;
  static constexpr double (QelMap::*kColour)[3] = &Peek::colour;
  static constexpr double (QelMap::*kColour2)[3] = &Peek::colour2;
  static constexpr Field QelMap::*kField = &Peek::field;
  static constexpr int QelMap::*kTriangles = &Peek::ntriangles;
  static constexpr std::vector<double> QelMap::*kLines = &Peek::line_vertices;
  static constexpr std::vector<double> QelMap::*kLinesMax = &Peek::line_vertices_max;
  static constexpr std::vector<double> QelMap::*kLinesMin = &Peek::line_vertices_min;
  static constexpr std::vector<std::vector<double>> QelMap::*kMask = &Peek::mask_vertices;
};

PyObject* Point(Cartesian const& c) {
  return Py_BuildValue("(dddd)", c.x, c.y, c.z, c.a);
}

// map_state(map): the settings without getters, as a dict.
PyObject* MapState(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  QelMap* map = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || Address(object, "_p_QelMap", &map) < 0) {
    return nullptr;
  }
  Plane const& p = map->*Peek::kPlane;
  double const* c1 = map->*Peek::kColour;
  double const* c2 = map->*Peek::kColour2;
  Field const& f = map->*Peek::kField;
  PyObject* positions = PyList_New(0);
  for (Cartesian const& c : map->*Peek::kClipPositions) {
    PyObject* item = Point(c);
    PyList_Append(positions, item);
    Py_DECREF(item);
  }
  return Py_BuildValue(
      "{sNs(dddd)sisisisdsNs(ddd)s(ddd)s(iii)s(ddd)s(ddd)s(dd)sdsisdsdsdsi}", "centre",
      Point(map->*Peek::kCentre), "plane", p.get_A(), p.get_B(), p.get_C(), p.get_D(),
      "plot_type", map->*Peek::kPlotType, "light_style", map->*Peek::kLightStyle, "contours",
      map->*Peek::kContours, "clip_radius", map->*Peek::kClipRadius, "clip_positions", positions,
      "colour", c1[0], c1[1], c1[2], "colour2", c2[0], c2[1], c2[2], "counts", int(f.nx),
      int(f.ny), int(f.nz), "spacings", double(f.dx), double(f.dy), double(f.dz), "origin",
      f.origin.x, f.origin.y, f.origin.z, "range", double(f.min), double(f.max), "alpha",
      map->GetAlpha(), "anchored", map->anchored, "dx", map->dx, "dy", map->dy, "dz", map->dz,
      "cell_edges", int(map->unit_cell.size()));
}

// geometry(map): what the last contouring made: triangles, wire values, plane contour values
// (both levels) and mask bands.
PyObject* Geometry(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  QelMap* map = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || Address(object, "_p_QelMap", &map) < 0) {
    return nullptr;
  }
  return Py_BuildValue("(innn)", map->*Peek::kTriangles, Py_ssize_t((map->*Peek::kLines).size()),
                       Py_ssize_t((map->*Peek::kLinesMax).size() + (map->*Peek::kLinesMin).size()),
                       Py_ssize_t((map->*Peek::kMask).size()));
}

// map_write(map, path, which, view, a, b, c, d): the map's own PostScript (0) or POV-Ray (1)
// writer into a new file.
PyObject* MapWrite(PyObject*, PyObject* args) {
  PyObject *object = nullptr, *view_object = nullptr;
  char const* path = nullptr;
  int which = 0;
  double a = 0, b = 0, c = 0, d = 0;
  QelMap* map = nullptr;
  Quat* view = nullptr;
  if (!PyArg_ParseTuple(args, "OsiOdddd", &object, &path, &which, &view_object, &a, &b, &c, &d) ||
      Address(object, "_p_QelMap", &map) < 0 || Address(view_object, "_p_Quat", &view) < 0) {
    return nullptr;
  }
  std::ofstream out(path);
  if (which == 0) map->DrawPostscript(out, *view, a, b, c, d);
  if (which == 1) map->DrawPovRay(out, *view, a, b, c, d);
  Py_RETURN_NONE;
}

// field(nx, ny, nz): a grid with spacings 0.5, 1, 2, origin (1, 2, 3) and values
// x + 10 y + 100 z; release frees its values too.
PyObject* MakeField(PyObject*, PyObject* args) {
  int nx = 0, ny = 0, nz = 0;
  if (!PyArg_ParseTuple(args, "iii", &nx, &ny, &nz)) return nullptr;
  auto* f = new Field();
  f->nx = nx;
  f->ny = ny;
  f->nz = nz;
  f->dx = 0.5f;
  f->dy = 1.0f;
  f->dz = 2.0f;
  f->origin = Cartesian(1, 2, 3, 1);
  f->values = new float[std::size_t(nx) * ny * nz];
  for (int z = 0; z < nz; z++)
    for (int y = 0; y < ny; y++)
      for (int x = 0; x < nx; x++) f->values[x + nx * (y + ny * z)] = float(x + 10 * y + 100 * z);
  return Text(f, "_p_Field");
}

// field_values(field): its values, to show the caller's grid unchanged.
PyObject* FieldValues(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  Field* f = nullptr;
  if (!PyArg_ParseTuple(args, "O", &object) || Address(object, "_p_Field", &f) < 0) {
    return nullptr;
  }
  std::size_t const n = std::size_t(f->nx) * f->ny * f->nz;
  PyObject* list = PyList_New(0);
  for (std::size_t i = 0; i < n; i++) {
    PyObject* v = PyFloat_FromDouble(f->values[i]);
    PyList_Append(list, v);
    Py_DECREF(v);
  }
  return list;
}

PyObject* MakePlane(PyObject*, PyObject* args) {
  double a = 0, b = 0, c = 0, d = 0;
  if (!PyArg_ParseTuple(args, "dddd", &a, &b, &c, &d)) return nullptr;
  return Text(new Plane(a, b, c, d), "_p_Plane");
}

// The clipper map of an XMap, a QelXMap or a map copy.
int MapOf(PyObject* object, char const* name, clipper::Xmap<float>** out) {
  std::string const type = name;
  if (type == "_p_XMap") {
    XMap* x = nullptr;
    if (Address(object, name, &x) < 0) return -1;
    *out = &x->xmap;
  } else if (type == "_p_QelXMap") {
    QelXMap* q = nullptr;
    if (Address(object, name, &q) < 0) return -1;
    *out = &q->xmap;
  } else {
    if (Address(object, "_p_clipper__XmapTfloat_t", out) < 0) return -1;
  }
  return 0;
}

// map_value(object, type name, u, v, w): the value at that grid point.
PyObject* ReadMapValue(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  char const* name = nullptr;
  int u = 0, v = 0, w = 0;
  clipper::Xmap<float>* map = nullptr;
  if (!PyArg_ParseTuple(args, "Osiii", &object, &name, &u, &v, &w) ||
      MapOf(object, name, &map) < 0) {
    return nullptr;
  }
  return PyFloat_FromDouble(map->get_data(clipper::Coord_grid(u, v, w)));
}

// map_grid(object, type name): the grid sampling of the whole cell.
PyObject* MapGrid(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  char const* name = nullptr;
  clipper::Xmap<float>* map = nullptr;
  if (!PyArg_ParseTuple(args, "Os", &object, &name) || MapOf(object, name, &map) < 0) {
    return nullptr;
  }
  clipper::Grid_sampling const& g = map->grid_sampling();
  return Py_BuildValue("(iii)", g.nu(), g.nv(), g.nw());
}

// scale_map(map copy, factor): every value times the factor.
PyObject* ScaleMap(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  double factor = 1;
  clipper::Xmap<float>* map = nullptr;
  if (!PyArg_ParseTuple(args, "Od", &object, &factor) ||
      MapOf(object, "_p_clipper__XmapTfloat_t", &map) < 0) {
    return nullptr;
  }
  for (auto i = map->first(); !i.last(); i.next()) (*map)[i] = float((*map)[i] * factor);
  Py_RETURN_NONE;
}

// release_map(object, type name): frees a map copy, a Field with its values or a Plane.
PyObject* ReleaseMapThing(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  char const* name = nullptr;
  if (!PyArg_ParseTuple(args, "Os", &object, &name)) return nullptr;
  std::string const type = name;
  void* address = nullptr;
  if (Address(object, name, &address) < 0) return nullptr;
  qelpy::ForgetObject(address);
  if (type == "_p_clipper__XmapTfloat_t") {
    delete static_cast<clipper::Xmap<float>*>(address);
  } else if (type == "_p_Field") {
    auto* f = static_cast<Field*>(address);
    delete[] f->values;
    delete f;
  } else if (type == "_p_Plane") {
    delete static_cast<Plane*>(address);
  } else {
    PyErr_Format(PyExc_ValueError, "cannot release %s", name);
    return nullptr;
  }
  Py_RETURN_NONE;
}

// throw_clipper(kind, text): throws clipper's fatal message (0) or a generic one at the fatal
// level (1) inside the module's guard, which translates them once _gridlens is loaded.
PyObject* ThrowClipper(PyObject*, PyObject* args) {
  int kind = 0;
  char const* text = nullptr;
  if (!PyArg_ParseTuple(args, "is", &kind, &text)) return nullptr;
  if (kind == 0) throw clipper::Message_fatal(text);
  throw clipper::Message_generic(clipper::Message::fatal_level(), text);
}

PyMethodDef const map_methods[] = {
    {"throw_clipper", qelpy::Guarded<ThrowClipper>, METH_VARARGS, nullptr},
    {"write_map", WriteMap, METH_VARARGS, nullptr},
    {"write_mtz", WriteMtz, METH_VARARGS, nullptr},
    {"map_state", MapState, METH_VARARGS, nullptr},
    {"geometry", Geometry, METH_VARARGS, nullptr},
    {"map_write", MapWrite, METH_VARARGS, nullptr},
    {"field", MakeField, METH_VARARGS, nullptr},
    {"field_values", FieldValues, METH_VARARGS, nullptr},
    {"plane", MakePlane, METH_VARARGS, nullptr},
    {"map_value", ReadMapValue, METH_VARARGS, nullptr},
    {"map_grid", MapGrid, METH_VARARGS, nullptr},
    {"scale_map", ScaleMap, METH_VARARGS, nullptr},
    {"release_map", ReleaseMapThing, METH_VARARGS, nullptr},
};

}  // namespace

void AppendMapKit(std::vector<PyMethodDef>* table) {
  table->insert(table->end(), std::begin(map_methods), std::end(map_methods));
}
