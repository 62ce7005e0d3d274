// The display-object entries of _gridlens, made from one table: each row names the entry and the
// native member (or data member) it wraps, as wrapper_kit.h derives them. A row may add a
// policy: index and length checks before the native call, array lengths recorded after it.

#include <string>
#include <vector>

#include "maps/_gridlens/wrapper_kit.h"

namespace gridlens {

namespace {

using D = Displayobject;

// An index of the object's own primitive list, the one the native operation reads.
int PrimitiveIndex(D* d, int i) {
  // The qualified name picks Displayobject's own version even where a derived map class overrides
  // it, so the bound is taken from the base list whatever the real type of the object.
  int const n = static_cast<int>(d->Displayobject::GetPrimitives().size());
  // With three primitives the indices 0, 1 and 2 pass; 3 is refused, and so is -1, since counting
  // from the end as Python does is not supported. An empty list refuses every index.
  return i >= 0 && i < n ? 0 : qelpy::IndexOutOfRange();
}

// The policy of get_primitive: Check runs with the entry's own arguments before the native call,
// and a negative result stops the entry there. The other steps are inherited from Plain.
struct Primitives : Plain {
  static int Check(D* d, int i) { return PrimitiveIndex(d, i); }
};

// A new array of four doubles, bounded for its views; the caller's to free.
struct Array4 : Plain {
  // A bare double pointer carries no length, so the count has to be stated here and must match
  // what the native method allocates. A larger figure would let a view read past the end of the
  // array.
  static void After(D*, double* p) {
    qelpy::RecordLength(p, 4);
    qelpy::HandOver(p, T().double_pointer);
  }
};

// Guards both sides of a call: this Check hides the one in Plain and stops a bad index before
// native code runs, while After still comes from Array4 and bounds the array that is returned.
struct PrimitiveArray4 : Array4 {
  static int Check(D* d, int i) { return PrimitiveIndex(d, i); }
};

// Unlike Array4, the length here varies, so it is asked of the object straight after the call,
// before a script gets the chance to add or delete a text and make the count differ from the
// array.
struct TextIDs : Plain {
  static void After(D* d, int* p) {
    qelpy::RecordLength(p, d->GetNumberOfTextIDS());
    qelpy::HandOver(p, T().int_pointer);
  }
};

// ---- Entries of their own ----

PyObject* New(PyObject*, PyObject* args) {
  // The format holds no argument codes, so passing anything is an error; the text after the colon
  // is the name the interpreter puts in that error.
  if (!PyArg_ParseTuple(args, ":new_Displayobject")) return nullptr;
  return Result(Displayobject());
}

// Frees an object the script owns. The order matters: the primitives are released while the object
// can still be read, then the address is forgotten along with its views, and only then is the
// memory given back.
PyObject* Delete(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  void* address = nullptr;
  if (!PyArg_ParseTuple(args, "O:delete_Displayobject", &object) ||
      qelpy::ConvertOwned(object, T().displayobject, &address) < 0) {
    return nullptr;
  }
  // For a map this takes the primitives it made out of other display objects and primitive lists,
  // which would otherwise keep pointers to freed memory. False means no re-contour follows, so the
  // map's bookkeeping is dropped as well. A display object that is not a map, or a null address,
  // fails the dynamic_cast inside and passes through untouched.
  ReleaseMapPrimitives(static_cast<D*>(address), false);
  qelpy::ForgetObject(address);  // and every view into it
  delete static_cast<D*>(address);  // virtual: a map object goes whole
  Py_RETURN_NONE;
}

// The argument tuple goes on whole and unparsed, unlike the register entries of the map classes,
// which check the argument count first.
PyObject* Register(PyObject*, PyObject* args) {
  return qelpy::RegisterClass(args, T().displayobject);
}

// Written by hand because the flag is optional: a pointer to a member function carries no default
// arguments, so the value 1 for an absent flag has to be supplied here.
PyObject* Rebuild(PyObject*, PyObject* args) {
  PyObject* self = nullptr;
  int flag = 1;
  D* object = nullptr;
  if (!PyArg_ParseTuple(args, "O|i:Displayobject_rebuild", &self, &flag) ||
      Required(self, &object) < 0) {
    return nullptr;
  }
  object->rebuild(flag);
  Py_RETURN_NONE;
}

// Also by hand, for the optional last argument: underline stays 0 when the script gives only five
// arguments after the object is counted, that is object, family, weight, slant and size.
PyObject* SetTextFont(PyObject*, PyObject* args) {
  PyObject *self = nullptr, *family_object = nullptr, *weight_object = nullptr,
           *slant_object = nullptr;
  int size = 0, underline = 0;
  if (!PyArg_ParseTuple(args, "OOOOi|i:Displayobject_SetTextFont", &self, &family_object,
                        &weight_object, &slant_object, &size, &underline)) {
    return nullptr;
  }
  D* object = nullptr;
  std::string family, weight, slant;
  // Conversion runs left to right and stops at the first failure, so the script sees the error of
  // the leftmost bad argument and the object is not touched. The parsed objects are borrowed
  // references, so an early return has nothing to release.
  if (Required(self, &object) < 0 || qelpy::ConvertText(family_object, &family) < 0 ||
      qelpy::ConvertText(weight_object, &weight) < 0 ||
      qelpy::ConvertText(slant_object, &slant) < 0) {
    return nullptr;
  }
  object->SetTextFont(family, weight, slant, size, underline);
  Py_RETURN_NONE;
}

PyObject* ReInitializeTextPrims(PyObject*, PyObject* args) {
  PyObject* self = nullptr;
  D* object = nullptr;
  if (!PyArg_ParseTuple(args, "O:Displayobject_reInitializeTextPrims", &self) ||
      Required(self, &object) < 0) {
    return nullptr;
  }
  object->reInitializeTextPrims();
  // A script gets the integer 0 from this entry, where Rebuild and SetTextFont give None.
  return PyLong_FromLong(0);
}

// ---- Overloads ----

bool IsObject(PyObject* args) { return qelpy::Refers(Item(args, 0), T().displayobject); }
// These tests only choose between overloads; the argument itself is converted later, inside the
// Call that is chosen.
bool IsArray(PyObject* o) { return qelpy::Refers(o, T().double_pointer); }
bool IsDoubles(PyObject* o) { return qelpy::Refers(o, T().double_list); }
bool IsPoint(PyObject* o) { return qelpy::Refers(o, T().cartesian); }
// The names are arrays rather than literals because a string literal cannot be a template
// argument, while the address of an array with static storage can.
constexpr char kMove[] = "Displayobject_move";
constexpr char kMoveOrigin[] = "Displayobject_move_origin";
constexpr char kSetOrigin[] = "Displayobject_set_origin";
constexpr char kMoveText[] = "Displayobject_MoveTextPrimitiveInWindowCoords";
constexpr char kSetTextString[] = "Displayobject_SetTextString";

// The shift or point forms shared by move, move_origin and set_origin: a double array, a
// DoubleVector, a Cartesian, or three numbers; each array or vector holds three numbers.
template <char const* Name, void (D::*ByArray)(double*), void (D::*ByVector)(std::vector<double> const&),
          void (D::*ByPoint)(Cartesian const&), void (D::*ByNumbers)(double, double, double)>
PyObject* Shift(PyObject* args) {
  // The count includes the object itself, so 2 means one array, vector or point and 4 means three
  // separate numbers.
  Py_ssize_t const n = PyTuple_GET_SIZE(args);
  if (n == 2 && IsObject(args)) {
    PyObject* a = Item(args, 1);
    // AtLeast<3> runs before the native call, which reads x, y and z from the array or vector. A
    // Cartesian needs no such check, as its size is fixed by its type.
    if (IsArray(a)) return Call<Name, ByArray, AtLeast<3>>(nullptr, args);
    if (IsDoubles(a)) return Call<Name, ByVector, AtLeast<3>>(nullptr, args);
    if (IsPoint(a)) return Call<Name, ByPoint>(nullptr, args);
  }
  // The 1 and 3 are a start and a count, so items 1, 2 and 3 are tested. A call with only two
  // numbers has n equal to 3, fits neither form and ends in NoMatch, as does a single argument of
  // some other type.
  if (n == 4 && IsObject(args) && AreNumbers(args, 1, 3)) {
    return Call<Name, ByNumbers>(nullptr, args);
  }
  return qelpy::NoMatch(Name);
}

// The same name is given four times, but it stands for a set of overloads: the type of each
// template parameter of Shift selects the one that fits.
PyObject* Move(PyObject*, PyObject* args) {
  return Shift<kMove, &D::move, &D::move, &D::move, &D::move>(args);
}

// Adds a form without a shift to those of Shift. It has to be tested first, because Shift accepts
// only counts 2 and 4 and would answer a lone object with NoMatch.
PyObject* MoveOrigin(PyObject*, PyObject* args) {
  if (PyTuple_GET_SIZE(args) == 1 && IsObject(args)) {
    // The cast is needed because the bare name is ambiguous between the overloads; it selects the
    // one without parameters.
    return Call<kMoveOrigin, static_cast<void (D::*)()>(&D::move_origin)>(nullptr, args);
  }
  return Shift<kMoveOrigin, &D::move_origin, &D::move_origin, &D::move_origin, &D::move_origin>(
      args);
}

PyObject* SetOrigin(PyObject*, PyObject* args) {
  return Shift<kSetOrigin, &D::set_origin, &D::set_origin, &D::set_origin, &D::set_origin>(args);
}

// Expects six arguments: the object, a SimpleText, three numbers and finally an array or vector of
// doubles. The type of that last one alone decides which native overload runs.
PyObject* MoveText(PyObject*, PyObject* args) {
  using ByArray = void (D::*)(SimpleText*, double, double, double, double const*) const;
  using ByVector =
      void (D::*)(SimpleText*, double, double, double, std::vector<double> const&) const;
  // Numbers are tested from item 2 for three items, which leaves item 5 for the array or vector.
  if (PyTuple_GET_SIZE(args) == 6 && IsObject(args) &&
      qelpy::Refers(Item(args, 1), T().text) && AreNumbers(args, 2, 3)) {
    PyObject* view = Item(args, 5);
    if (IsArray(view)) {
      // Four values are required here, not three as in Shift, and the check comes before the
      // native code sees the pointer.
      return Call<kMoveText, static_cast<ByArray>(&D::MoveTextPrimitiveInWindowCoords),
                  AtLeast<4>>(nullptr, args);
    }
    if (IsDoubles(view)) {
      return Call<kMoveText, static_cast<ByVector>(&D::MoveTextPrimitiveInWindowCoords),
                  AtLeast<4>>(nullptr, args);
    }
  }
  return qelpy::NoMatch(kMoveText);
}

PyObject* SetTextString(PyObject*, PyObject* args) {
  using ByText = void (D::*)(int, char const*);
  // Each argument is tested before Call is reached, so a wrong count or type is reported as a
  // failed overload match under the entry's name.
  if (PyTuple_GET_SIZE(args) == 3 && IsObject(args) && qelpy::IsInteger(Item(args, 1)) &&
      qelpy::IsText(Item(args, 2))) {
    // The cast selects the overload taking a C string and rules out the others of that name.
    return Call<kSetTextString, static_cast<ByText>(&D::SetTextString)>(nullptr, args);
  }
  return qelpy::NoMatch(kSetTextString);
}

// ---- The transparency pass ----

PyObject* DrawSorted(PyObject*, PyObject* args) {
  PyObject *objects_object = nullptr, *lists_object = nullptr, *points_object = nullptr;
  PyObject *first_flag = nullptr, *rebuild_flag = nullptr;
  // These three have no use in this function but go on to the native call as given, so a script
  // must still supply them in their places.
  int unused_int = 0;
  double unused1 = 0, unused2 = 0;
  // All eight arguments are required. The two flags are read as plain objects and converted below
  // by Arg<bool>, so they follow the rule for booleans used by the wrapper kit rather than one of
  // the parser's codes.
  if (!PyArg_ParseTuple(args, "OiddOOOO:DrawSortedTransparentPrimitives", &objects_object,
                        &unused_int, &unused1, &unused2, &lists_object, &points_object,
                        &first_flag, &rebuild_flag)) {
    return nullptr;
  }
  // These pointers refer to the vectors held by the script's objects; nothing is allocated here,
  // so there is nothing to free on any path.
  std::vector<Displayobject>* objects = nullptr;
  std::vector<std::vector<double>>* lists = nullptr;
  std::vector<Cartesian>* points = nullptr;
  bool flag = false, rebuild = false;
  if (Required(objects_object, &objects) < 0 || Required(lists_object, &lists) < 0 ||
      Required(points_object, &points) < 0 || Arg<bool>::Convert(first_flag, &flag) < 0 ||
      Arg<bool>::Convert(rebuild_flag, &rebuild) < 0) {
    return nullptr;
  }
  // The two lists are taken by value.
  std::vector<std::vector<double>> const lists_copy = *lists;
  // Working on copies means that a change to the script's vectors during the drawing cannot reach
  // the data in use. The display objects are handed over without such a copy.
  std::vector<Cartesian> const points_copy = *points;
  DrawSortedTransparentPrimitives(*objects, unused_int, unused1, unused2, lists_copy,
                                  points_copy, flag, rebuild);
  Py_RETURN_NONE;
}

// ---- The table ----

#define QEL_NAME(id) constexpr char id##_n[] = "Displayobject_" #id;
// For dx this declares dx_set_n with the text Displayobject_dx_set and dx_get_n with
// Displayobject_dx_get, the names that the QEL_FIELD row of dx refers to.
#define QEL_MEMBER(id)                                       \
  constexpr char id##_set_n[] = "Displayobject_" #id "_set"; \
  constexpr char id##_get_n[] = "Displayobject_" #id "_get";

// A new data member needs an entry here and a QEL_FIELD row in the table. With the row alone the
// name arrays are undeclared and the build fails; with this entry alone the names exist but
// scripts cannot reach the member.
#define QEL_MEMBERS(X)                                                                          \
  X(camera_quat) X(camera_origin) X(anchored) X(symm_mat) X(symm_nos) X(unit_cell) X(origin)    \
  X(com) X(visible) X(rot) X(drot) X(dx) X(dy) X(dz) X(quat) X(lighting) X(do_rebuild)

QEL_MEMBERS(QEL_MEMBER)

#define QEL_METHODS(X)                                                                          \
  X(GetPrimitives) X(GetSurfacePrimitives) X(GetImagePrimitives) X(GetTextPrimitives)           \
  X(changevis) X(SetPrimitives) X(add_surf_primitive) X(add_primitive)               \
  X(add_text_primitive) X(add_image_primitive) X(increase_shininess) X(increase_specular)       \
  X(increase_ambient) X(increase_diffuse) X(increase_emission) X(rotate) X(get_origin)          \
  X(get_drot) X(apply_rotation_about_axes) X(get_rotation_matrix) X(draw_lines) X(draw_solids)  \
  X(draw_prims) X(draw_surf_prims) X(draw) X(GetTransparentPrimitives) X(draw_text)             \
  X(draw_images) X(clear_prims) X(clear_images) X(clear_labels) X(get_rebuild)                  \
  X(findprimitive) X(findtextprimitive) X(get_primitive) X(get_primorigin)                      \
  X(get_primoriginrot) X(GetPrimitivesInVolume) X(rotate_point) X(GetTextIDS)                   \
  X(DeleteText) X(GetNumberOfTextIDS) X(GetTextString) X(DeleteTextPrimitive)                   \
  X(BuildDisplayList) X(SetBuildDisplayList) X(SetUnitCell) X(DrawUnitCell)                     \
  X(GetUnitCellAlignmentRotation) X(SetSymmetryMatrices) X(SetSymmetryMatrixNumbers)            \
  X(GetNumSymmetryMatrices) X(GetSymmetryMatrix) X(GetSymmetryMatrixNumber) X(ApplyTranslation) \
  X(ApplyRotation) X(ApplySymmetryMatrix) X(ApplySymmetryMatrix_RotationOnly)                   \
  X(SetDrawSymmetry) X(GetDrawSymmetry) X(SetDrawSymmetryColoured) X(GetDrawSymmetryColoured)   \
  X(SetDrawUnitCell) X(GetDrawUnitCell) X(IsAnchored) X(ZoomIn) X(ZoomOut) X(DrawPostscript)    \
  X(DrawPovRay) X(OutputTextLabels) X(SetAlpha) X(GetAlpha) X(set_transparent)                  \
  X(get_transparent) X(GetUnitCell) X(GetSymmetryMatrices)

QEL_METHODS(QEL_NAME)

#define QEL_FIELD(id)                                                        \
  {id##_set_n, QEL_GUARD(Set<id##_set_n, &D::id>)},                         \
      {id##_get_n, QEL_GUARD(Get<id##_get_n, &D::id>)},
#define QEL_CALL(id, ...) {id##_n, QEL_GUARD(Call<id##_n, __VA_ARGS__>)},
#define QEL_OWN(id, f) {"Displayobject_" #id, QEL_GUARD(f)},

PyMethodDef const entries[] = {
    QEL_FIELD(camera_quat) QEL_FIELD(camera_origin) QEL_FIELD(anchored)
    QEL_CALL(GetPrimitives, &D::GetPrimitives)
    QEL_CALL(GetSurfacePrimitives, &D::GetSurfacePrimitives)
    QEL_CALL(GetImagePrimitives, &D::GetImagePrimitives)
    QEL_CALL(GetTextPrimitives, &D::GetTextPrimitives)
    QEL_FIELD(symm_mat) QEL_FIELD(symm_nos) QEL_FIELD(unit_cell) QEL_FIELD(origin)
    QEL_FIELD(com) QEL_FIELD(visible) QEL_FIELD(rot) QEL_FIELD(drot) QEL_FIELD(dx)
    QEL_FIELD(dy) QEL_FIELD(dz) QEL_FIELD(quat) QEL_FIELD(lighting) QEL_FIELD(do_rebuild)
    QEL_OWN(rebuild, Rebuild)
    {"new_Displayobject", QEL_GUARD(New)},
    {"delete_Displayobject", QEL_GUARD(Delete)},
    QEL_CALL(changevis, &D::changevis)
    QEL_CALL(SetPrimitives, &D::SetPrimitives)
    QEL_CALL(add_surf_primitive, &D::add_surf_primitive)
    QEL_CALL(add_primitive, &D::add_primitive)
    QEL_CALL(add_text_primitive, &D::add_text_primitive)
    QEL_CALL(add_image_primitive, &D::add_image_primitive)
    QEL_CALL(increase_shininess, &D::increase_shininess)
    QEL_CALL(increase_specular, &D::increase_specular, AtLeast<3>)
    QEL_CALL(increase_ambient, &D::increase_ambient, AtLeast<3>)
    QEL_CALL(increase_diffuse, &D::increase_diffuse, AtLeast<3>)
    QEL_CALL(increase_emission, &D::increase_emission, AtLeast<3>)
    QEL_OWN(move, Move)
    QEL_CALL(rotate, &D::rotate)
    QEL_OWN(move_origin, MoveOrigin)
    QEL_CALL(get_origin, &D::get_origin)
    QEL_OWN(set_origin, SetOrigin)
    QEL_CALL(get_drot, &D::get_drot)
    QEL_CALL(apply_rotation_about_axes, &D::apply_rotation_about_axes, AtLeast<3>)
    QEL_CALL(get_rotation_matrix, &D::get_rotation_matrix)
    QEL_OWN(draw_lines, (Draw<draw_lines_n, &D::draw_lines>))
    QEL_OWN(draw_solids, (Draw<draw_solids_n, &D::draw_solids>))
    QEL_OWN(draw_prims, (Draw<draw_prims_n, &D::draw_prims>))
    QEL_OWN(draw_surf_prims, (Draw<draw_surf_prims_n, &D::draw_surf_prims>))
    QEL_OWN(draw, (Draw<draw_n, &D::draw>))
    QEL_CALL(GetTransparentPrimitives, &D::GetTransparentPrimitives)
    QEL_CALL(draw_text, &D::draw_text)
    QEL_CALL(draw_images, &D::draw_images)
    QEL_CALL(clear_prims, &D::clear_prims)
    QEL_CALL(clear_images, &D::clear_images)
    QEL_CALL(clear_labels, &D::clear_labels)
    QEL_CALL(get_rebuild, &D::get_rebuild)
    QEL_OWN(MoveTextPrimitiveInWindowCoords, MoveText)
    QEL_CALL(findprimitive, &D::findprimitive)
    QEL_CALL(findtextprimitive, &D::findtextprimitive)
    QEL_CALL(get_primitive, &D::get_primitive, Primitives)
    QEL_CALL(get_primorigin, &D::get_primorigin, PrimitiveArray4)
    QEL_CALL(get_primoriginrot, &D::get_primoriginrot, PrimitiveArray4)
    QEL_CALL(GetPrimitivesInVolume, &D::GetPrimitivesInVolume)
    QEL_CALL(rotate_point, &D::rotate_point, Array4)
    QEL_CALL(GetTextIDS, &D::GetTextIDS, TextIDs)
    QEL_OWN(SetTextFont, SetTextFont)
    QEL_CALL(DeleteText, &D::DeleteText)
    QEL_CALL(GetNumberOfTextIDS, &D::GetNumberOfTextIDS)
    QEL_OWN(SetTextString, SetTextString)
    QEL_CALL(GetTextString, &D::GetTextString)
    QEL_CALL(DeleteTextPrimitive, &D::DeleteTextPrimitive)
    QEL_CALL(BuildDisplayList, &D::BuildDisplayList)
    QEL_CALL(SetBuildDisplayList, &D::SetBuildDisplayList)
    QEL_CALL(SetUnitCell, &D::SetUnitCell)
    QEL_CALL(DrawUnitCell, &D::DrawUnitCell)
    QEL_CALL(GetUnitCellAlignmentRotation, &D::GetUnitCellAlignmentRotation)
    QEL_CALL(SetSymmetryMatrices, &D::SetSymmetryMatrices)
    QEL_CALL(SetSymmetryMatrixNumbers, &D::SetSymmetryMatrixNumbers)
    QEL_CALL(GetNumSymmetryMatrices, &D::GetNumSymmetryMatrices)
    QEL_CALL(GetSymmetryMatrix, &D::GetSymmetryMatrix)
    QEL_CALL(GetSymmetryMatrixNumber, &D::GetSymmetryMatrixNumber)
    QEL_CALL(ApplyTranslation, &D::ApplyTranslation)
    QEL_CALL(ApplyRotation, &D::ApplyRotation)
    QEL_CALL(ApplySymmetryMatrix, &D::ApplySymmetryMatrix)
    QEL_CALL(ApplySymmetryMatrix_RotationOnly, &D::ApplySymmetryMatrix_RotationOnly)
    QEL_CALL(SetDrawSymmetry, &D::SetDrawSymmetry)
    QEL_CALL(GetDrawSymmetry, &D::GetDrawSymmetry)
    QEL_CALL(SetDrawSymmetryColoured, &D::SetDrawSymmetryColoured)
    QEL_CALL(GetDrawSymmetryColoured, &D::GetDrawSymmetryColoured)
    QEL_CALL(SetDrawUnitCell, &D::SetDrawUnitCell)
    QEL_CALL(GetDrawUnitCell, &D::GetDrawUnitCell)
    QEL_CALL(IsAnchored, &D::IsAnchored)
    QEL_CALL(ZoomIn, &D::ZoomIn)
    QEL_CALL(ZoomOut, &D::ZoomOut)
    QEL_CALL(DrawPostscript, &D::DrawPostscript)
    QEL_CALL(DrawPovRay, &D::DrawPovRay)
    QEL_CALL(OutputTextLabels, &D::OutputTextLabels)
    QEL_CALL(SetAlpha, &D::SetAlpha)
    QEL_CALL(GetAlpha, &D::GetAlpha)
    QEL_CALL(set_transparent, &D::set_transparent)
    QEL_CALL(get_transparent, &D::get_transparent)
    QEL_OWN(reInitializeTextPrims, ReInitializeTextPrims)
    QEL_CALL(GetUnitCell, &D::GetUnitCell)
    QEL_CALL(GetSymmetryMatrices, &D::GetSymmetryMatrices)
    {"Displayobject_swigregister", QEL_GUARD(Register)},
};

}  // namespace

// Kept out of the table because it wraps a free function and has its own place in the module's
// method order, ahead of the Displayobject rows.
void AppendDrawSorted(std::vector<PyMethodDef>* table) {
  table->push_back({"DrawSortedTransparentPrimitives", QEL_GUARD(DrawSorted)});
}

// The rows are copied, but their name pointers refer to arrays with static storage and stay valid
// when the vector grows. No terminating row is included here; Methods adds a single one after the
// last family.
void AppendDisplayobjectEntries(std::vector<PyMethodDef>* table) {
  table->insert(table->end(), std::begin(entries), std::end(entries));
}

}  // namespace gridlens
