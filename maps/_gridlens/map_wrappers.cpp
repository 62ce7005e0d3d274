// The map entries of _gridlens: QelMap, XMap, QelXMap and ClipMapPoints. Most are made from the
// native member as wrapper_kit.h derives them; the constructors, the colour setters, the
// overloads and ClipMapPoints are written out. clipper reports unreadable files and missing
// columns by its fatal message, which the module's guard raises as RuntimeError.

#include <clipper/clipper.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "maps/_gridlens/wrapper_kit.h"
#include "maps/clip_map_points.h"
#include "support/pyobjref/sequence_proxy.h"

namespace gridlens {

namespace {

using M = QelMap;
using Doubles = qelpy::SequenceProxy<qelpy::DoubleElements>;

// ---- Holders of a map's primitives ----

// Whether a primitive of `freed` (sorted) is on the list.
bool Holds(std::vector<Primitive*> const& list, std::vector<Primitive*> const& freed) {
  return std::any_of(list.begin(), list.end(), [&freed](Primitive* p) {
    return std::binary_search(freed.begin(), freed.end(), p);
  });
}

// Takes the primitives of `freed` (sorted) off the list, the rest kept in order; whether any went.
bool Drop(std::vector<Primitive*>* list, std::vector<Primitive*> const& freed) {
  auto const gone = [&freed](Primitive* p) {
    return std::binary_search(freed.begin(), freed.end(), p);
  };
  auto const end = std::remove_if(list->begin(), list->end(), gone);
  if (end == list->end()) return false;
  list->erase(end, list->end());
  return true;
}

// A display object's two primitive lists without the freed ones; the map's own list stays as it
// is, since the map frees what it holds. Lists without a freed primitive, mostly all of them,
// are not copied.
void Scrub(Displayobject* holder, QelMap const* map, std::vector<Primitive*> const& freed) {
  bool const general_changed =
      holder != map && Holds(holder->Displayobject::GetPrimitives(), freed);
  bool const surface_changed = Holds(holder->Displayobject::GetSurfacePrimitives(), freed);
  if (!general_changed && !surface_changed) return;
  std::vector<Primitive*> general = holder->Displayobject::GetPrimitives();
  std::vector<Primitive*> surface = holder->Displayobject::GetSurfacePrimitives();
  if (general_changed) Drop(&general, freed);
  if (surface_changed) Drop(&surface, freed);
  holder->clear_prims();
  holder->SetPrimitives(general);
  for (Primitive* p : surface) holder->add_surf_primitive(p);
}

template <class C>
void ScrubEach(qelpy::TypeInfo const* type, QelMap const* map,
               std::vector<Primitive*> const& freed) {
  for (void* address : qelpy::LiveObjectsOf(type)) Scrub(static_cast<C*>(address), map, freed);
}

// Per map, the primitives its last re-contour through the module put in its list, sorted: the
// only ones it may free.
std::map<QelMap const*, std::vector<Primitive*>>& Made() {
  static auto* made = new std::map<QelMap const*, std::vector<Primitive*>>();
  return *made;
}

// The maps released for a re-contour whose result is not yet noted.
std::set<QelMap const*>& Rebuilding() {
  static auto* rebuilding = new std::set<QelMap const*>();
  return *rebuilding;
}

// The primitives of the map's list that it made, each once, in list order.
std::vector<Primitive*> OwnPrimitives(QelMap const* map) {
  std::vector<Primitive*> own;
  auto const made = Made().find(map);
  if (made == Made().end()) return own;
  std::vector<Primitive*> const& sorted = made->second;
  std::vector<bool> taken(sorted.size(), false);
  for (Primitive* p : map->Displayobject::GetPrimitives()) {
    auto const at = std::lower_bound(sorted.begin(), sorted.end(), p);
    if (at == sorted.end() || *at != p || taken[at - sorted.begin()]) continue;
    taken[at - sorted.begin()] = true;
    own.push_back(p);
  }
  return own;
}

}  // namespace

void ReleaseMapPrimitives(Displayobject* d, bool rebuilds) {
  QelMap* map = dynamic_cast<QelMap*>(d);
  if (!map) return;
  // What the map did not make stays with its maker: off the list, not freed.
  std::vector<Primitive*> freed = OwnPrimitives(map);
  if (freed.size() != map->Displayobject::GetPrimitives().size()) {
    map->Displayobject::SetPrimitives(freed);
  }
  std::sort(freed.begin(), freed.end());
  if (rebuilds) {
    Made()[map] = freed;  // until the re-contour is noted
    Rebuilding().insert(map);
  } else {
    Made().erase(map);
    Rebuilding().erase(map);
  }
  if (freed.empty()) return;
  for (Primitive* p : freed) qelpy::ForgetObject(p);
  // Every display object, map or not, and every element of a display-object list: copies of a
  // map's list are made by SetPrimitives, add_primitive, add_surf_primitive and by copying the
  // object into a list.
  ScrubEach<Displayobject>(T().displayobject, map, freed);
  ScrubEach<QelMap>(T().qelmap, map, freed);
  ScrubEach<QelXMap>(T().qelxmap, map, freed);
  for (void* address : qelpy::LiveObjectsOf(T().displayobject_list)) {
    for (Displayobject& element : *static_cast<std::vector<Displayobject>*>(address)) {
      Scrub(&element, map, freed);
    }
  }
  // Primitive lists: views of some object's own list, or copies a call returned. A view of the
  // map's own list is that list.
  for (void* address : qelpy::LiveObjectsOf(T().primitive_list)) {
    if (address != &map->Displayobject::GetPrimitives()) {
      Drop(static_cast<std::vector<Primitive*>*>(address), freed);
    }
  }
}

void NoteMapPrimitives(QelMap const* map) {
  if (!Rebuilding().erase(map)) return;
  std::vector<Primitive*> made = map->Displayobject::GetPrimitives();
  std::sort(made.begin(), made.end());
  Made()[map] = std::move(made);
}

namespace {

// ---- Constructors and deletes ----

// The fourteen display parameters, defaults first; the centre and plane are converted only
// when given, and None is refused.
struct Display {
  float min_level = 0.6f, max_level = 0.6f, radius = 10.0f, clip_radius = 5.0f;
  PyObject* centre_object = nullptr;
  int plot_type = M::CHICKENWIRE;
  float line_width = 1.0f, dot_size = 2.0f, dot_spacing = 0.2f;
  int line_style = M::WIREFRAME, light_style = M::POLY, contours = 0;
  float step = 0.02f;
  PyObject* plane_object = nullptr;
  Cartesian centre = Cartesian(0, 0, 0, 1);
  Plane plane = Plane(1, 0, 0, 0);

  int Convert() {
    Cartesian* c = nullptr;
    Plane* p = nullptr;
    if (centre_object) {
      if (Required(centre_object, &c) < 0) return -1;
      centre = *c;
    }
    if (plane_object) {
      if (Required(plane_object, &p) < 0) return -1;
      plane = *p;
    }
    return 0;
  }
};

PyObject* NewQelMap(PyObject*, PyObject* args) {
  Display d;
  if (!PyArg_ParseTuple(args, "|ffffOifffiiifO:new_QelMap", &d.min_level, &d.max_level,
                        &d.radius, &d.clip_radius, &d.centre_object, &d.plot_type,
                        &d.line_width, &d.dot_size, &d.dot_spacing, &d.line_style,
                        &d.light_style, &d.contours, &d.step, &d.plane_object) ||
      d.Convert() < 0) {
    return nullptr;
  }
  return Owned(new QelMap(d.min_level, d.max_level, d.radius, d.clip_radius, d.centre,
                          d.plot_type, d.line_width, d.dot_size, d.dot_spacing, d.line_style,
                          d.light_style, d.contours, d.step, d.plane));
}

PyObject* NewQelXMap(PyObject*, PyObject* args) {
  Display d;
  PyObject* map_object = nullptr;
  if (!PyArg_ParseTuple(args, "O|ffffOifffiiifO:new_QelXMap", &map_object, &d.min_level,
                        &d.max_level, &d.radius, &d.clip_radius, &d.centre_object,
                        &d.plot_type, &d.line_width, &d.dot_size, &d.dot_spacing,
                        &d.line_style, &d.light_style, &d.contours, &d.step,
                        &d.plane_object)) {
    return nullptr;
  }
  XMap* map = nullptr;
  if (Required(map_object, &map) < 0 || d.Convert() < 0) return nullptr;
  // The new object keeps a copy of the map of its own.
  return Owned(new QelXMap(*map, d.min_level, d.max_level, d.radius, d.clip_radius, d.centre,
                           d.plot_type, d.line_width, d.dot_size, d.dot_spacing, d.line_style,
                           d.light_style, d.contours, d.step, d.plane));
}

// delete_ entries: None does nothing; a map object goes through its virtual destructor; only an
// object handed out owned is freed.
template <class C, char const* Format>
PyObject* Delete(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  C* p = nullptr;
  void* address = nullptr;
  if (!PyArg_ParseTuple(args, Format, &object) ||
      qelpy::ConvertOwned(object, TypeOf<C>(), &address) < 0) {
    return nullptr;
  }
  p = static_cast<C*>(address);
  if constexpr (std::is_base_of_v<Displayobject, C>) ReleaseMapPrimitives(p, false);
  qelpy::ForgetObject(p);  // and every view into it
  delete p;
  Py_RETURN_NONE;
}

constexpr char kDeleteQelMap[] = "O:delete_QelMap";
constexpr char kDeleteXMap[] = "O:delete_XMap";
constexpr char kDeleteQelXMap[] = "O:delete_QelXMap";

// A wrong argument count is the interpreter's error naming the entry.
template <class C, char const* Format>
PyObject* Register(PyObject*, PyObject* args) {
  PyObject* cls = nullptr;
  if (!PyArg_ParseTuple(args, Format, &cls)) return nullptr;
  return qelpy::RegisterClass(args, TypeOf<C>());
}

constexpr char kRegisterQelMap[] = "O:QelMap_swigregister";
constexpr char kRegisterXMap[] = "O:XMap_swigregister";
constexpr char kRegisterQelXMap[] = "O:QelXMap_swigregister";

// The map of a map file, or of reflection columns: file, F, PHI, then optionally the weight
// label, the weighting flag, an int without effect and the sampling rate.
PyObject* NewXMap(PyObject*, PyObject* args) {
  Py_ssize_t const n = PyTuple_GET_SIZE(args);
  if (n == 1 && qelpy::IsText(Item(args, 0))) {
    char const* path = nullptr;
    if (!PyArg_ParseTuple(args, "s:new_XMap", &path)) return nullptr;
    return Owned(new XMap(path));
  }
  bool columns = n >= 3 && n <= 7;
  for (Py_ssize_t i = 0; columns && i < n; ++i) {
    PyObject* a = Item(args, i);
    columns = i < 4 ? qelpy::IsText(a) : i < 6 ? qelpy::IsInteger(a) : qelpy::IsNumber(a);
  }
  if (columns) {
    char const *path = nullptr, *f = nullptr, *phi = nullptr, *w = nullptr;
    int weighted = 0, unused = 0;
    float rate = 1.5f;
    if (!PyArg_ParseTuple(args, "sss|siif:new_XMap", &path, &f, &phi, &w, &weighted, &unused,
                          &rate)) {
      return nullptr;
    }
    return Owned(new XMap(path, f, phi, w, weighted, unused, rate));
  }
  return qelpy::NoMatch("new_XMap");
}

// ---- Colours ----

template <char const* Name, void (M::*Set)(double, double, double, double)>
PyObject* Colour(PyObject*, PyObject* args) {
  static std::string const format = std::string("Oddd|d:") + Name;
  PyObject* self = nullptr;
  double r = 0, g = 0, b = 0, alpha = -1.0;
  M* map = nullptr;
  if (!PyArg_ParseTuple(args, format.c_str(), &self, &r, &g, &b, &alpha) ||
      Required(self, &map) < 0) {
    return nullptr;
  }
  (map->*Set)(r, g, b, alpha);
  Py_RETURN_NONE;
}

// ---- Centre and shift overloads ----

// The centre or shift as a sequence: a tuple or list of floats and ints, or a DoubleVector, of
// at least three values (the native operation reads x, y and z).
template <char const* Name, class Policy, void (M::*ByVector)(std::vector<double> const&)>
PyObject* BySequence(PyObject* args) {
  static std::string const format = std::string("OO:") + Name;
  PyObject *self = nullptr, *values = nullptr;
  M* map = nullptr;
  if (!PyArg_ParseTuple(args, format.c_str(), &self, &values) || Required(self, &map) < 0) {
    return nullptr;
  }
  std::vector<double> temp;
  std::vector<double> const* v = nullptr;
  if (Doubles::Read(values, &temp, &v) < 0) return nullptr;
  if (v->size() < 3) {
    PyErr_SetString(PyExc_TypeError, qelpy::DoubleElements::Message());
    return nullptr;
  }
  if (Policy::Check(map, *v) < 0) return nullptr;
  (map->*ByVector)(*v);
  Policy::Done(map);
  Py_RETURN_NONE;
}

// The checks of First, then those of Then.
template <class First, class Then>
struct Both : Plain {
  template <class C, typename... A>
  static int Check(C* c, A const&... a) {
    return First::Check(c, a...) < 0 ? -1 : Then::Check(c, a...);
  }
  template <class C>
  static void Done(C* c) {
    First::Done(c);
    Then::Done(c);
  }
};

// A move of the contouring centre re-contours only for a non-zero shift, or a pending drag.
struct Moves : Plain {
  static int When(M* map, bool shifts) {
    if (shifts) ReleaseMapPrimitives(map, true);
    return 0;
  }
  static void Done(M* map) { NoteMapPrimitives(map); }
  static bool Shifts(double x, double y, double z) {
    return std::fabs(x) > 0 || std::fabs(y) > 0 || std::fabs(z) > 0;
  }
  static int Check(M* map) { return When(map, Shifts(map->dx, map->dy, map->dz)); }
  static int Check(M* map, Cartesian const& c) { return When(map, Shifts(c.x, c.y, c.z)); }
  static int Check(M* map, double const* p) { return When(map, Shifts(p[0], p[1], p[2])); }
  static int Check(M* map, std::vector<double> const& v) {
    return When(map, Shifts(v[0], v[1], v[2]));
  }
  static int Check(M* map, double x, double y, double z) { return When(map, Shifts(x, y, z)); }
};

// Count 2: a double array (of at least three values where its length is known), a Cartesian,
// then a sequence; count 4: three numbers. Policy's checks run on each form's arguments.
template <char const* Name, class Policy, void (M::*ByArray)(double const*),
          void (M::*ByPoint)(Cartesian const&), void (M::*ByVector)(std::vector<double> const&),
          void (M::*ByNumbers)(double, double, double)>
PyObject* Place(PyObject* args) {
  Py_ssize_t const n = PyTuple_GET_SIZE(args);
  bool const map = n > 0 && qelpy::Refers(Item(args, 0), T().qelmap);
  if (map && n == 2) {
    PyObject* a = Item(args, 1);
    if (qelpy::Refers(a, T().double_pointer)) {
      return Call<Name, ByArray, Both<AtLeast<3>, Policy>>(nullptr, args);
    }
    if (qelpy::Refers(a, T().cartesian)) return Call<Name, ByPoint, Policy>(nullptr, args);
    if (Doubles::Test(a)) return BySequence<Name, Policy, ByVector>(args);
  }
  if (map && n == 4 && AreNumbers(args, 1, 3)) return Call<Name, ByNumbers, Policy>(nullptr, args);
  return qelpy::NoMatch(Name);
}

constexpr char kSetCentre[] = "QelMap_SetCentre";
constexpr char kMoveOrigin[] = "QelMap_move_origin";

PyObject* SetCentre(PyObject*, PyObject* args) {
  return Place<kSetCentre, Plain, &M::SetCentre, &M::SetCentre, &M::SetCentre, &M::SetCentre>(
      args);
}

// Count 1: the screen drag; else a shift as Place takes it.
PyObject* MoveOrigin(PyObject*, PyObject* args) {
  if (PyTuple_GET_SIZE(args) == 1 && qelpy::Refers(Item(args, 0), T().qelmap)) {
    return Call<kMoveOrigin, static_cast<void (M::*)()>(&M::move_origin), Moves>(nullptr, args);
  }
  return Place<kMoveOrigin, Moves, &M::move_origin, &M::move_origin, &M::move_origin,
               &M::move_origin>(args);
}

// ---- ClipMapPoints ----

PyObject* Clip(PyObject*, PyObject* args) {
  PyObject *values_object = nullptr, *positions_object = nullptr;
  double radius = 0;
  if (!PyArg_ParseTuple(args, "OOd:ClipMapPoints", &values_object, &positions_object, &radius)) {
    return nullptr;
  }
  std::vector<double>* values = nullptr;
  std::vector<Cartesian> const* positions = nullptr;
  if (Required(values_object, &values) < 0 || Required(positions_object, &positions) < 0) {
    return nullptr;
  }
  std::vector<double> const kept = ClipMapPoints(*values, *positions, radius);
  PyObject* result = PyTuple_New(static_cast<Py_ssize_t>(kept.size()));
  for (size_t i = 0; result && i < kept.size(); ++i) {
    PyObject* item = PyFloat_FromDouble(kept[i]);
    if (!item) {
      Py_CLEAR(result);
      break;
    }
    PyTuple_SET_ITEM(result, static_cast<Py_ssize_t>(i), item);
  }
  return result;
}

// ---- Policies ----

// GetCell's six values, bounded for their views; the caller's to free.
struct Cell : Plain {
  static void After(XMap*, double* p) {
    qelpy::RecordLength(p, 6);
    qelpy::HandOver(p, T().double_pointer);
  }
};

// ---- The tables ----

#define QEL_NAME(cls, id) constexpr char cls##_##id##_n[] = #cls "_" #id;
#define QEL_QELMAP_METHODS(X)                                                                \
  X(QelMap, GetPrimitives) X(QelMap, GetSurfacePrimitives) X(QelMap, GetImagePrimitives)      \
  X(QelMap, update_map_triangles) X(QelMap, draw) X(QelMap, draw_lines) X(QelMap, draw_solids) \
  X(QelMap, draw_surface) X(QelMap, draw_dots) X(QelMap, define_field) X(QelMap, SetPlotType)              \
  X(QelMap, SetRadius) X(QelMap, GetRadius) X(QelMap, SetClipRadius)                          \
  X(QelMap, SetClipPositions) X(QelMap, SetLightStyle) X(QelMap, SetLineStyle)                \
  X(QelMap, SetContourLevel) X(QelMap, SetNumberOfContours) X(QelMap, SetMaxContourLevel)     \
  X(QelMap, SetMinContourLevel) X(QelMap, SetContourLevelStep) X(QelMap, SetPlane)            \
  X(QelMap, GetContourLevel) X(QelMap, GetMaxContourLevel) X(QelMap, GetMinContourLevel)      \
  X(QelMap, GetContourLevelStep) X(QelMap, BuildDisplayList) X(QelMap, ZoomIn)                \
  X(QelMap, ZoomOut) X(QelMap, SetColour) X(QelMap, SetColour2) X(QelMap, DrawPostscript)     \
  X(QelMap, DrawPovRay) X(QelMap, SetDotSpacing)                                              \
  X(QelMap, GetDotSpacing) X(QelMap, SetDotSize) X(QelMap, GetDotSize) X(QelMap, SetLineWidth) \
  X(QelMap, GetLineWidth) X(QelMap, GetLineStyle)
#define QEL_XMAP_METHODS(X)                                                                  \
  X(XMap, xmap_set) X(XMap, xmap_get) X(XMap, GetCell) X(XMap, GetSpaceGroup) X(XMap, GetMin) \
  X(XMap, GetMax) X(XMap, GetMean) X(XMap, GetStdDev) X(QelXMap, update_map_triangles)

QEL_QELMAP_METHODS(QEL_NAME)
QEL_XMAP_METHODS(QEL_NAME)

#define QEL_CALL(cls, id, ...) {#cls "_" #id, QEL_GUARD(Call<cls##_##id##_n, __VA_ARGS__>)},

PyMethodDef const qelmap_entries[] = {
    {"new_QelMap", QEL_GUARD(NewQelMap)},
    {"delete_QelMap", QEL_GUARD((Delete<QelMap, kDeleteQelMap>))},
    QEL_CALL(QelMap, GetPrimitives, &M::GetPrimitives)
    QEL_CALL(QelMap, GetSurfacePrimitives, &M::GetSurfacePrimitives)
    QEL_CALL(QelMap, GetImagePrimitives, &M::GetImagePrimitives)
    QEL_CALL(QelMap, update_map_triangles, &M::update_map_triangles, Recontours)
    {"QelMap_draw", QEL_GUARD((Draw<QelMap_draw_n, &M::draw>))},
    {"QelMap_draw_lines", QEL_GUARD((Draw<QelMap_draw_lines_n, &M::draw_lines>))},
    {"QelMap_draw_solids", QEL_GUARD((Draw<QelMap_draw_solids_n, &M::draw_solids>))},
    QEL_CALL(QelMap, draw_surface, &M::draw_surface)
    QEL_CALL(QelMap, define_field, &M::define_field)
    QEL_CALL(QelMap, SetPlotType, &M::SetPlotType)
    QEL_CALL(QelMap, SetRadius, &M::SetRadius)
    QEL_CALL(QelMap, GetRadius, &M::GetRadius)
    QEL_CALL(QelMap, SetClipRadius, &M::SetClipRadius)
    QEL_CALL(QelMap, SetClipPositions, &M::SetClipPositions)
    QEL_CALL(QelMap, SetLightStyle, &M::SetLightStyle)
    QEL_CALL(QelMap, SetLineStyle, &M::SetLineStyle)
    QEL_CALL(QelMap, SetContourLevel, &M::SetContourLevel)
    QEL_CALL(QelMap, SetNumberOfContours, &M::SetNumberOfContours)
    QEL_CALL(QelMap, SetMaxContourLevel, &M::SetMaxContourLevel)
    QEL_CALL(QelMap, SetMinContourLevel, &M::SetMinContourLevel)
    QEL_CALL(QelMap, SetContourLevelStep, &M::SetContourLevelStep)
    QEL_CALL(QelMap, SetPlane, &M::SetPlane)
    QEL_CALL(QelMap, GetContourLevel, &M::GetContourLevel)
    QEL_CALL(QelMap, GetMaxContourLevel, &M::GetMaxContourLevel)
    QEL_CALL(QelMap, GetMinContourLevel, &M::GetMinContourLevel)
    QEL_CALL(QelMap, GetContourLevelStep, &M::GetContourLevelStep)
    {"QelMap_move_origin", QEL_GUARD(MoveOrigin)},
    {"QelMap_SetCentre", QEL_GUARD(SetCentre)},
    QEL_CALL(QelMap, BuildDisplayList, &M::BuildDisplayList)
    QEL_CALL(QelMap, ZoomIn, &M::ZoomIn, Recontours)
    QEL_CALL(QelMap, ZoomOut, &M::ZoomOut, Recontours)
    {"QelMap_SetColour", QEL_GUARD((Colour<QelMap_SetColour_n, &M::SetColour>))},
    {"QelMap_SetColour2", QEL_GUARD((Colour<QelMap_SetColour2_n, &M::SetColour2>))},
    QEL_CALL(QelMap, DrawPostscript, &M::DrawPostscript)
    QEL_CALL(QelMap, DrawPovRay, &M::DrawPovRay)
    QEL_CALL(QelMap, draw_dots, &M::draw_dots)
    QEL_CALL(QelMap, SetDotSpacing, &M::SetDotSpacing)
    QEL_CALL(QelMap, GetDotSpacing, &M::GetDotSpacing)
    QEL_CALL(QelMap, SetDotSize, &M::SetDotSize)
    QEL_CALL(QelMap, GetDotSize, &M::GetDotSize)
    QEL_CALL(QelMap, SetLineWidth, &M::SetLineWidth)
    QEL_CALL(QelMap, GetLineWidth, &M::GetLineWidth)
    QEL_CALL(QelMap, GetLineStyle, &M::GetLineStyle)
    {"QelMap_swigregister", QEL_GUARD((Register<QelMap, kRegisterQelMap>))},
};

PyMethodDef const xmap_entries[] = {
    {"XMap_xmap_set", QEL_GUARD((Set<XMap_xmap_set_n, &XMap::xmap>))},
    {"XMap_xmap_get", QEL_GUARD((Get<XMap_xmap_get_n, &XMap::xmap>))},
    {"new_XMap", QEL_GUARD(NewXMap)},
    QEL_CALL(XMap, GetCell, &XMap::GetCell, Cell)
    QEL_CALL(XMap, GetSpaceGroup, &XMap::GetSpaceGroup)
    QEL_CALL(XMap, GetMin, &XMap::GetMin)
    QEL_CALL(XMap, GetMax, &XMap::GetMax)
    QEL_CALL(XMap, GetMean, &XMap::GetMean)
    QEL_CALL(XMap, GetStdDev, &XMap::GetStdDev)
    {"delete_XMap", QEL_GUARD((Delete<XMap, kDeleteXMap>))},
    {"XMap_swigregister", QEL_GUARD((Register<XMap, kRegisterXMap>))},
    {"new_QelXMap", QEL_GUARD(NewQelXMap)},
    {"delete_QelXMap", QEL_GUARD((Delete<QelXMap, kDeleteQelXMap>))},
    QEL_CALL(QelXMap, update_map_triangles, &QelXMap::update_map_triangles, Recontours)
    {"QelXMap_swigregister", QEL_GUARD((Register<QelXMap, kRegisterQelXMap>))},
};

// clipper's messages: the fatal one, and a generic one raised at a fatal level.
bool ClipperMessage() {
  try {
    throw;
  } catch (clipper::Message_fatal const& message) {
    PyObject* text = qelpy::NewText(message.text());
    if (text) PyErr_SetObject(PyExc_RuntimeError, text);
    Py_XDECREF(text);
    return true;
  } catch (clipper::Message_generic const& message) {
    PyObject* text = qelpy::NewText(message.text());
    if (text) PyErr_SetObject(PyExc_RuntimeError, text);
    Py_XDECREF(text);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

void AppendClipMapPoints(std::vector<PyMethodDef>* table) {
  table->push_back({"ClipMapPoints", QEL_GUARD(Clip)});
}

void AppendMapEntries(std::vector<PyMethodDef>* table) {
  qelpy::AddExceptionTranslator(ClipperMessage);
  table->insert(table->end(), std::begin(qelmap_entries), std::end(qelmap_entries));
  table->insert(table->end(), std::begin(xmap_entries), std::end(xmap_entries));
}

}  // namespace gridlens
