#ifndef QEL_MAPS_GRIDLENS_MODULE_WRAPPER_KIT_H
#define QEL_MAPS_GRIDLENS_MODULE_WRAPPER_KIT_H

// Entries made from a native member (or data member): argument codes, conversions, results and
// ownership follow from the member's C++ signature:
//
//   int, double, float     codes i, d, f
//   char const*            code s (the interpreter's own conversion)
//   std::string const&     strict text
//   bool                   the interpreter's integer conversion, non-zero is true
//   T&, T const&           reference text of T; null refused ("null reference")
//   T (a class)            the same, then copied for the call
//   T*                     reference text of T; null refused here too, as every native
//                          operation that takes one reads it
//   result T by value      an owned copy (reference text, or an instance of a registered class)
//   result T&              borrowed: a view of the object's own member, live while it is
//   result T*              borrowed: the pointer as it is
//   result char const*     text copied at once, None for null
//
// The object itself comes first and converts as its class's type. An entry may add a policy:
// checks run on the converted arguments before the native call (index and length bounds), and
// a hook after it (lengths of the arrays handed out).

#include <clipper/clipper.h>

#include <fstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/plane.h"
#include "geometry/quat.h"
#include "geometry/volume.h"
#include "maps/QelMap.h"
#include "maps/QelXMap.h"
#include "maps/_gridlens/gridlens_types.h"
#include "primitives/billboard.h"
#include "primitives/cdisplayobject.h"
#include "primitives/cprimitive.h"
#include "primitives/text.h"
#include "support/flowgrid/field.h"

namespace gridlens {

// ---- The wrapped type of each C++ type ----

template <typename T>
qelpy::TypeInfo* TypeOf();
#define QEL_TYPE_OF(cxx, member) \
  template <>                    \
  inline qelpy::TypeInfo* TypeOf<cxx>() { return T().member; }
QEL_TYPE_OF(Displayobject, displayobject)
QEL_TYPE_OF(QelMap, qelmap)
QEL_TYPE_OF(QelXMap, qelxmap)
QEL_TYPE_OF(XMap, xmap)
QEL_TYPE_OF(clipper::Xmap<float>, clipper_xmap)
QEL_TYPE_OF(Cartesian, cartesian)
QEL_TYPE_OF(Plane, plane)
QEL_TYPE_OF(Field, field)
QEL_TYPE_OF(Quat, quat)
QEL_TYPE_OF(matrix, matrix)
QEL_TYPE_OF(Lighting, lighting)
QEL_TYPE_OF(Volume, volume)
QEL_TYPE_OF(Primitive, primitive)
QEL_TYPE_OF(SimpleText, text)
QEL_TYPE_OF(BillBoard, billboard)
QEL_TYPE_OF(double, double_pointer)
QEL_TYPE_OF(int, int_pointer)
QEL_TYPE_OF(std::ofstream, ofstream)
QEL_TYPE_OF(std::vector<int>, int_list)
QEL_TYPE_OF(std::vector<double>, double_list)
QEL_TYPE_OF(std::vector<Cartesian>, cartesian_list)
QEL_TYPE_OF(std::vector<matrix>, matrix_list)
QEL_TYPE_OF(std::vector<Primitive*>, primitive_list)
QEL_TYPE_OF(std::vector<SimpleText*>, text_list)
QEL_TYPE_OF(std::vector<BillBoard*>, billboard_list)
QEL_TYPE_OF(std::vector<Displayobject>, displayobject_list)
QEL_TYPE_OF(std::vector<std::vector<double>>, double_list_list)
#undef QEL_TYPE_OF

// An address of type T, null refused.
template <typename T>
int Required(PyObject* object, T** out) {
  return qelpy::Object(object, TypeOf<std::remove_const_t<T>>(), out);
}

// ---- Arguments ----

// Arg<P>: code, what the parse writes (Parsed), and the converted value (Held, Get).
template <typename P, typename = void>
struct Arg;

// Numbers and the interpreter's own text conversion.
template <typename N, char Code>
struct Direct {
  static constexpr char kCode = Code;
  using Parsed = N;
  using Held = N;
  static int Convert(Parsed p, Held* h) { return *h = p, 0; }
  static N Get(Held h) { return h; }
};

template <>
struct Arg<int> : Direct<int, 'i'> {};
template <>
struct Arg<double> : Direct<double, 'd'> {};
template <>
struct Arg<float> : Direct<float, 'f'> {};
template <>
struct Arg<char const*> : Direct<char const*, 's'> {};

template <>
struct Arg<bool> {
  static constexpr char kCode = 'O';
  using Parsed = PyObject*;
  using Held = bool;
  static int Convert(Parsed p, Held* h) {
    long const value = PyLong_AsLong(p);
    if (value == -1 && PyErr_Occurred()) return -1;
    *h = value != 0;
    return 0;
  }
  static bool Get(Held h) { return h; }
};

template <>
struct Arg<std::string const&> {
  static constexpr char kCode = 'O';
  using Parsed = PyObject*;
  using Held = std::string;
  static int Convert(Parsed p, Held* h) { return qelpy::ConvertText(p, h); }
  static std::string const& Get(Held const& h) { return h; }
};

// Wrapped objects by reference, and by value (the call copies them).
template <typename T>
struct Arg<T&, std::enable_if_t<std::is_class_v<std::remove_const_t<T>>>> {
  static constexpr char kCode = 'O';
  using Parsed = PyObject*;
  using Held = T*;
  static int Convert(Parsed p, Held* h) { return Required(p, h); }
  static T& Get(Held h) { return *h; }
};

template <typename T>
struct Arg<T, std::enable_if_t<std::is_class_v<T>>> : Arg<T const&> {};

// Pointers to wrapped objects or number arrays.
template <typename T>
struct Arg<T*, std::enable_if_t<!std::is_same_v<T, char const>>> {
  static constexpr char kCode = 'O';
  using Parsed = PyObject*;
  using Held = T*;
  static int Convert(Parsed p, Held* h) { return Required(p, h); }
  static T* Get(Held h) { return h; }
};

// ---- Results ----

// A new object handed to the script as owned; freed again when that fails.
template <typename V>
PyObject* Owned(V* object) {
  return qelpy::NewOwned(object, TypeOf<V>());
}

// A reference result is a view into the object named as its owner.
template <typename R>
PyObject* Result(R&& r, void const* owner = nullptr) {
  using V = std::remove_cv_t<std::remove_reference_t<R>>;
  if constexpr (std::is_same_v<V, int>) {
    return PyLong_FromLong(r);
  } else if constexpr (std::is_same_v<V, double> || std::is_same_v<V, float>) {
    return PyFloat_FromDouble(r);
  } else if constexpr (std::is_same_v<V, char const*>) {
    return qelpy::NewText(r);
  } else if constexpr (std::is_pointer_v<V>) {
    return qelpy::NewReference(const_cast<void*>(static_cast<void const*>(r)),
                               TypeOf<std::remove_cv_t<std::remove_pointer_t<V>>>(), false);
  } else if constexpr (std::is_lvalue_reference_v<R>) {
    // A reference is the object's own member: a borrowed view.
    return qelpy::NewReference(const_cast<V*>(&r), TypeOf<V>(), false, owner);
  } else {
    return Owned(new V(std::move(r)));
  }
}

// A map object frees every primitive of its list when it re-contours or goes, whoever made
// it. Called just before that: the map's list first keeps only the primitives its own
// re-contouring made, each once (a script may have added another maker's primitive, or one of
// its own twice), so that the map frees nothing else and nothing twice; references to those end,
// and every other list the module handed out drops them (display objects, their surface lists,
// the elements of display-object lists, primitive lists), so that no holder reaches freed memory.
// Nothing is freed here. Any other display object leaves its primitives to their makers. For a
// re-contour (`rebuilds`), NoteMapPrimitives after it takes what the map made then.
void ReleaseMapPrimitives(Displayobject* d, bool rebuilds);
void NoteMapPrimitives(QelMap const* map);

// ---- Policies ----

// No checks, nothing after.
struct Plain {
  template <class C, typename... A>
  static int Check(C*, A const&...) {
    return 0;
  }
  template <class C, typename R>
  static void After(C*, R const&) {}
  // After a call without a result.
  template <class C>
  static void Done(C*) {}
};

// A call that re-contours a map, refilling its primitives.
struct Recontours : Plain {
  template <class C, typename... A>
  static int Check(C* map, A const&...) {
    ReleaseMapPrimitives(map, true);
    return 0;
  }
  template <class C>
  static void Done(C* map) {
    NoteMapPrimitives(map);
  }
};

// Every number array and DoubleVector argument must hold at least N values (arrays of unknown
// length pass).
template <int N>
struct AtLeast : Plain {
  static int Length(std::vector<double> const& v) {
    return static_cast<int>(v.size()) >= N ? 0 : qelpy::IndexOutOfRange();
  }
  static int Length(double const* p) { return qelpy::CheckIndex(p, N - 1); }
  static int Length(double* p) { return qelpy::CheckIndex(p, N - 1); }
  template <typename A>
  static int Length(A const&) {
    return 0;
  }
  template <class C, typename... A>
  static int Check(C*, A const&... a) {
    return ((Length(a) < 0) || ...) ? -1 : 0;
  }
};

// ---- Member functions ----

template <typename M>
struct MethodOf;
template <class C, typename R, typename... P>
struct MethodOf<R (C::*)(P...)> {
  using Class = C;
  using Result = R;
  using Params = std::tuple<P...>;
};
template <class C, typename R, typename... P>
struct MethodOf<R (C::*)(P...) const> : MethodOf<R (C::*)(P...)> {};

template <char const* Name, typename... P>
std::string const& FormatOf() {
  static std::string const format =
      std::string("O") + std::string{Arg<P>::kCode...} + ":" + Name;
  return format;
}

template <char const* Name, auto Method, class Policy, typename... P, size_t... I>
PyObject* CallWith(PyObject* args, std::tuple<P...>*, std::index_sequence<I...>) {
  using C = typename MethodOf<decltype(Method)>::Class;
  PyObject* self = nullptr;
  std::tuple<typename Arg<P>::Parsed...> parsed{};
  if (!PyArg_ParseTuple(args, FormatOf<Name, P...>().c_str(), &self, &std::get<I>(parsed)...)) {
    return nullptr;
  }
  C* object = nullptr;
  if (Required(self, &object) < 0) return nullptr;
  std::tuple<typename Arg<P>::Held...> held{};
  if (((Arg<P>::Convert(std::get<I>(parsed), &std::get<I>(held)) < 0) || ...)) return nullptr;
  if (Policy::Check(object, Arg<P>::Get(std::get<I>(held))...) < 0) return nullptr;
  using R = typename MethodOf<decltype(Method)>::Result;
  if constexpr (std::is_void_v<R>) {
    (object->*Method)(Arg<P>::Get(std::get<I>(held))...);
    Policy::Done(object);
    Py_RETURN_NONE;
  } else {
    decltype(auto) r = (object->*Method)(Arg<P>::Get(std::get<I>(held))...);
    Policy::After(object, r);
    return Result<decltype(r)>(std::forward<decltype(r)>(r), object);
  }
}

// A member function wrapper.
template <char const* Name, auto Method, class Policy = Plain>
PyObject* Call(PyObject*, PyObject* args) {
  using Params = typename MethodOf<decltype(Method)>::Params;
  return CallWith<Name, Method, Policy>(args, static_cast<Params*>(nullptr),
                                        std::make_index_sequence<std::tuple_size_v<Params>>());
}

// The draw passes: override colour (a double array, null when not given), pass, mode.
template <char const* Name, auto Pass>
PyObject* Draw(PyObject*, PyObject* args) {
  using C = typename MethodOf<decltype(Pass)>::Class;
  static std::string const format = std::string("O|Oii:") + Name;
  PyObject *self = nullptr, *colour_object = nullptr;
  int pass = 0, mode = 0;
  if (!PyArg_ParseTuple(args, format.c_str(), &self, &colour_object, &pass, &mode)) {
    return nullptr;
  }
  C* object = nullptr;
  void* colour = nullptr;
  if (Required(self, &object) < 0 ||
      (colour_object &&
       qelpy::ConvertReference(colour_object, T().double_pointer, &colour) < 0)) {
    return nullptr;
  }
  (object->*Pass)(static_cast<double const*>(colour), pass, mode);
  Py_RETURN_NONE;
}

// ---- Data members ----

template <typename V>
struct IsVector : std::false_type {};
template <typename E>
struct IsVector<std::vector<E>> : std::true_type {};

template <typename M>
struct MemberOf;
template <class C, typename V>
struct MemberOf<V C::*> {
  using Class = C;
  using Value = V;
};

template <char const* Name, auto Member>
PyObject* Get(PyObject*, PyObject* args) {
  static std::string const format = std::string("O:") + Name;
  using C = typename MemberOf<decltype(Member)>::Class;
  PyObject* self = nullptr;
  C* object = nullptr;
  if (!PyArg_ParseTuple(args, format.c_str(), &self) || Required(self, &object) < 0) {
    return nullptr;
  }
  using V = typename MemberOf<decltype(Member)>::Value;
  if constexpr (!IsVector<V>::value) {
    // Numbers by value, objects as owned copies.
    return Result<V>(V(object->*Member));
  } else {
    return Result<V&>(object->*Member, object);  // a list is the member itself
  }
}

// A None object makes the setter do nothing (the value is still converted).
template <char const* Name, auto Member>
PyObject* Set(PyObject*, PyObject* args) {
  using C = typename MemberOf<decltype(Member)>::Class;
  using V = typename MemberOf<decltype(Member)>::Value;
  using A = std::conditional_t<std::is_arithmetic_v<V>, V, V const&>;
  static std::string const format = std::string("O") + Arg<A>::kCode + ":" + Name;
  PyObject* self = nullptr;
  typename Arg<A>::Parsed parsed{};
  if (!PyArg_ParseTuple(args, format.c_str(), &self, &parsed)) return nullptr;
  C* object = nullptr;
  if (qelpy::Handle(self, TypeOf<C>(), &object) < 0) return nullptr;
  typename Arg<A>::Held held{};
  if (Arg<A>::Convert(parsed, &held) < 0) return nullptr;
  if (object) object->*Member = Arg<A>::Get(held);
  Py_RETURN_NONE;
}

// ---- Overload dispatch ----

// The i-th argument, or null past the end.
inline PyObject* Item(PyObject* args, Py_ssize_t i) {
  return i < PyTuple_GET_SIZE(args) ? PyTuple_GET_ITEM(args, i) : nullptr;
}

inline bool AreNumbers(PyObject* args, Py_ssize_t from, Py_ssize_t n) {
  for (Py_ssize_t i = from; i < from + n; ++i) {
    if (!qelpy::IsNumber(Item(args, i))) return false;
  }
  return true;
}

#define QEL_GUARD(...) qelpy::Guarded<__VA_ARGS__>, METH_VARARGS, nullptr

}  // namespace gridlens

#endif
