#ifndef QEL_SUPPORT_PYOBJREF_SEQUENCE_PROXY_H
#define QEL_SUPPORT_PYOBJREF_SEQUENCE_PROXY_H

// Standard vectors as sequence proxies: a native std::vector handed to scripts as reference text
// and driven by fourteen module functions (new_, __len__, __nonzero__, clear, append, pop,
// __getitem__, __getslice__, __setitem__, __setslice__, __delitem__, __delslice__, delete_,
// swigregister). One template serves every element type; a traits class says how elements are
// tested, converted and handed back:
//
//   using Element;                       the vector's element
//   static char const* Name();           the proxy's name, e.g. "IntVector"
//   static char const* Message();        the conversion message, e.g. "vector<int> expected"
//   static TypeInfo* Type();             the vector's type
//   static constexpr char kCode;         'i' or 'd': append and __setitem__ take x by that code;
//                                        'O': by FromArgument and FromSetItem
//   static constexpr bool kSequenceTruth;  whether __nonzero__ reads v by the sequence rule
//   static bool Test(PyObject*);         a tuple or list element passes (silent)
//   static int FromItem(PyObject*, Element*);      converts one (the message, or null reference)
//   static int FromArgument(PyObject*, Element*);  append's x        (kCode 'O' only)
//   static int FromSetItem(PyObject*, Element*);   __setitem__'s x   (kCode 'O' only)
//   static bool ValueTest(PyObject*);    the value of the count-and-value constructor (silent)
//   static int FromValue(PyObject*, Element*);
//   static PyObject* Item(Element&, void const* v);  __getitem__'s result (v: the vector, the
//                                        owner of a view of the element)
//   static PyObject* Popped(Element&);   pop's result
//   static PyObject* SliceItem(Element const&);  an item of __getslice__'s tuple
//
// Arguments are converted before v changes and every replacement is built aside first, so a
// failure, MemoryError included, leaves v as it was. Every entry runs inside the guard. A change
// that may move or free elements (clear, append, pop, a slice replaced by one of another
// length, removal, deletion) forgets the views handed out into v; the delete_ entry frees only
// a vector handed out owned.

#include <climits>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "support/pyobjref/pyobjref.h"

namespace qelpy {

// A 32-bit int by the interpreter's own "i" conversion (its TypeError or OverflowError).
inline int ConvertInt(PyObject* object, int* out) {
  PyObject* args = PyTuple_Pack(1, object);
  if (!args) return -1;
  int const parsed = PyArg_ParseTuple(args, "i", out);
  Py_DECREF(args);
  return parsed ? 0 : -1;
}

template <class Traits>
class SequenceProxy {
 public:
  using Element = typename Traits::Element;
  using Vector = std::vector<Element>;

  // Appends the fourteen entries in table order.
  static void Append(std::vector<PyMethodDef>* table) {
    Formats();
    // The names live as long as the process, like the table.
    static auto* names = new std::deque<std::string>();
    auto add = [table](std::string const& name, PyCFunction f) {
      names->push_back(name);
      table->push_back({names->back().c_str(), f, METH_VARARGS, nullptr});
    };
    std::string const n = Traits::Name();
    add("new_" + n, Guarded<New>);
    add(n + "___len__", Guarded<Len>);
    if (Traits::kSequenceTruth) add(n + "___nonzero__", Guarded<NonZero>);
    add(n + "_clear", Guarded<Clear>);
    add(n + "_append", Guarded<AppendEntry>);
    if (!Traits::kSequenceTruth) add(n + "___nonzero__", Guarded<NonZero>);
    add(n + "_pop", Guarded<Pop>);
    add(n + "___getitem__", Guarded<GetItem>);
    add(n + "___getslice__", Guarded<GetSlice>);
    add(n + "___setitem__", Guarded<SetItem>);
    add(n + "___setslice__", Guarded<SetSlice>);
    add(n + "___delitem__", Guarded<DelItem>);
    add(n + "___delslice__", Guarded<DelSlice>);
    add("delete_" + n, Guarded<Delete>);
    add(n + "_swigregister", Guarded<Register>);
  }

  // The sequence rule: a tuple or list converted into *temp, else the proxy itself. Sets *out
  // to the vector to read; -1 with the error set.
  static int Read(PyObject* object, Vector* temp, Vector const** out) {
    if (PyTuple_Check(object) || PyList_Check(object)) {
      Py_ssize_t const n = PySequence_Size(object);
      if (n < 0) return -1;
      temp->clear();
      temp->reserve(static_cast<size_t>(n));
      for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* item = PySequence_GetItem(object, i);
        if (!item) return -1;
        Element e{};
        int const converted = Traits::FromItem(item, &e);
        Py_DECREF(item);
        if (converted < 0) return -1;
        temp->push_back(std::move(e));
      }
      *out = temp;
      return 0;
    }
    void* address = nullptr;
    if (ConvertReference(object, Traits::Type(), &address, false) < 0) {
      PyErr_SetString(PyExc_TypeError, Traits::Message());
      return -1;
    }
    if (!address) return NullReference();
    *out = static_cast<Vector const*>(address);
    return 0;
  }

  // The light test of overload dispatch: an empty tuple or list, one whose first element
  // passes, or anything that decodes as the proxy.
  static bool Test(PyObject* object) {
    if (PyTuple_Check(object) || PyList_Check(object)) {
      if (PySequence_Size(object) == 0) return true;
      PyObject* first = PySequence_GetItem(object, 0);
      if (!first) {
        PyErr_Clear();
        return false;
      }
      bool const passes = Traits::Test(first);
      Py_DECREF(first);
      return passes;
    }
    return Refers(object, Traits::Type());
  }

 private:
  struct FormatSet {
    std::string count, copy, pair, len, nonzero, clear, append, pop, getitem, getslice, setitem,
        setslice, delitem, delslice, remove;
  };

  static FormatSet const& Formats() {
    static FormatSet const formats = [] {
      std::string const n = Traits::Name();
      std::string const code(1, Traits::kCode);
      FormatSet f;
      f.count = "|O:new_" + n;
      f.copy = "O:new_" + n;
      f.pair = "OO:new_" + n;
      f.len = "O:" + n + "___len__";
      f.nonzero = "O:" + n + "___nonzero__";
      f.clear = "O:" + n + "_clear";
      f.append = "O" + code + ":" + n + "_append";
      f.pop = "O:" + n + "_pop";
      f.getitem = "Oi:" + n + "___getitem__";
      f.getslice = "Oii:" + n + "___getslice__";
      f.setitem = "Oi" + code + ":" + n + "___setitem__";
      f.setslice = "OiiO:" + n + "___setslice__";
      f.delitem = "Oi:" + n + "___delitem__";
      f.delslice = "Oii:" + n + "___delslice__";
      f.remove = "O:delete_" + n;
      return f;
    }();
    return formats;
  }

  // v decoded strictly: its own type only, null refused.
  static int Strict(PyObject* object, Vector** out) { return Object(object, Traits::Type(), out); }

  static PyObject* Owned(Vector* v) { return NewOwned(v, Traits::Type()); }

  // A count of the count forms: the interpreter's int conversion, then never negative.
  static int Count(PyObject* object, int* n) {
    if (ConvertInt(object, n) < 0) return -1;
    if (*n < 0) {
      PyErr_SetString(PyExc_ValueError, "negative count");
      return -1;
    }
    return 0;
  }

  static bool CopyTest(PyObject* object) {
    if (PyTuple_Check(object) || PyList_Check(object)) return Test(object);
    return Refers(object, Traits::Type());
  }

  static PyObject* New(PyObject*, PyObject* args) {
    Py_ssize_t const a = PyTuple_GET_SIZE(args);
    if (a == 0 || (a == 1 && IsInteger(PyTuple_GET_ITEM(args, 0)))) {
      PyObject* count_object = nullptr;
      if (!PyArg_ParseTuple(args, Formats().count.c_str(), &count_object)) return nullptr;
      int n = 0;
      if (count_object && Count(count_object, &n) < 0) return nullptr;
      return Owned(new Vector(static_cast<size_t>(n)));
    }
    if (a == 1 && CopyTest(PyTuple_GET_ITEM(args, 0))) {
      PyObject* source = nullptr;
      if (!PyArg_ParseTuple(args, Formats().copy.c_str(), &source)) return nullptr;
      Vector temp;
      Vector const* from = nullptr;
      if (Read(source, &temp, &from) < 0) return nullptr;
      return Owned(from == &temp ? new Vector(std::move(temp)) : new Vector(*from));
    }
    if (a == 2 && IsInteger(PyTuple_GET_ITEM(args, 0)) &&
        Traits::ValueTest(PyTuple_GET_ITEM(args, 1))) {
      PyObject *count_object = nullptr, *value_object = nullptr;
      if (!PyArg_ParseTuple(args, Formats().pair.c_str(), &count_object, &value_object)) {
        return nullptr;
      }
      int n = 0;
      Element value{};
      if (Count(count_object, &n) < 0 || Traits::FromValue(value_object, &value) < 0) {
        return nullptr;
      }
      return Owned(new Vector(static_cast<size_t>(n), value));
    }
    return NoMatch(("new_" + std::string(Traits::Name())).c_str());
  }

  static PyObject* Len(PyObject*, PyObject* args) {
    PyObject* object = nullptr;
    if (!PyArg_ParseTuple(args, Formats().len.c_str(), &object)) return nullptr;
    Vector temp;
    Vector const* v = nullptr;
    if (Read(object, &temp, &v) < 0) return nullptr;
    return PyLong_FromSsize_t(static_cast<Py_ssize_t>(v->size()));
  }

  static PyObject* NonZero(PyObject*, PyObject* args) {
    PyObject* object = nullptr;
    if (!PyArg_ParseTuple(args, Formats().nonzero.c_str(), &object)) return nullptr;
    Vector temp;
    Vector const* v = nullptr;
    if (Traits::kSequenceTruth) {
      if (Read(object, &temp, &v) < 0) return nullptr;
    } else {
      Vector* strict = nullptr;
      if (Strict(object, &strict) < 0) return nullptr;
      v = strict;
    }
    return PyLong_FromLong(v->empty() ? 0 : 1);
  }

  static PyObject* Clear(PyObject*, PyObject* args) {
    PyObject* object = nullptr;
    Vector* v = nullptr;
    if (!PyArg_ParseTuple(args, Formats().clear.c_str(), &object) || Strict(object, &v) < 0) {
      return nullptr;
    }
    v->clear();
    ForgetViewsInto(v);
    Py_RETURN_NONE;
  }

  // The vector and element of append and __setitem__ (with its index when `index` is set).
  static int ParseElement(PyObject* args, std::string const& format, Vector** v, int* index,
                          Element* x, bool setitem) {
    PyObject* object = nullptr;
    if constexpr (Traits::kCode == 'O') {
      PyObject* element = nullptr;
      bool const parsed = index ? PyArg_ParseTuple(args, format.c_str(), &object, index, &element)
                                : PyArg_ParseTuple(args, format.c_str(), &object, &element);
      if (!parsed || Strict(object, v) < 0) return -1;
      return setitem ? Traits::FromSetItem(element, x) : Traits::FromArgument(element, x);
    } else {
      bool const parsed = index ? PyArg_ParseTuple(args, format.c_str(), &object, index, x)
                                : PyArg_ParseTuple(args, format.c_str(), &object, x);
      if (!parsed) return -1;
      return Strict(object, v);
    }
  }

  static PyObject* AppendEntry(PyObject*, PyObject* args) {
    Vector* v = nullptr;
    Element x{};
    if (ParseElement(args, Formats().append, &v, nullptr, &x, false) < 0) return nullptr;
    v->push_back(std::move(x));
    ForgetViewsInto(v);
    Py_RETURN_NONE;
  }

  static PyObject* Pop(PyObject*, PyObject* args) {
    PyObject* object = nullptr;
    Vector* v = nullptr;
    if (!PyArg_ParseTuple(args, Formats().pop.c_str(), &object) || Strict(object, &v) < 0) {
      return nullptr;
    }
    if (v->empty()) {
      PyErr_SetString(PyExc_IndexError, "pop from empty vector");
      return nullptr;
    }
    Element last = std::move(v->back());
    v->pop_back();
    ForgetViewsInto(v);
    return Traits::Popped(last);
  }

  // n added once to a negative index; -1 with IndexError outside the vector.
  static int Index(Vector const& v, int* i) {
    long const n = static_cast<long>(v.size());
    long k = *i;
    if (k < 0) k += n;
    if (k < 0 || k >= n) return IndexOutOfRange();
    *i = static_cast<int>(k);
    return 0;
  }

  // Slice bounds: n added to a negative bound, clamped into 0..n, the end never below the start.
  static void Bounds(Vector const& v, int i, int j, size_t* start, size_t* end) {
    long const n = static_cast<long>(v.size());
    long a = i, b = j;
    if (a < 0) a += n;
    if (b < 0) b += n;
    a = a < 0 ? 0 : (a > n ? n : a);
    b = b < 0 ? 0 : (b > n ? n : b);
    if (b < a) b = a;
    *start = static_cast<size_t>(a);
    *end = static_cast<size_t>(b);
  }

  static PyObject* GetItem(PyObject*, PyObject* args) {
    PyObject* object = nullptr;
    int i = 0;
    Vector* v = nullptr;
    if (!PyArg_ParseTuple(args, Formats().getitem.c_str(), &object, &i) ||
        Strict(object, &v) < 0 || Index(*v, &i) < 0) {
      return nullptr;
    }
    return Traits::Item((*v)[static_cast<size_t>(i)], v);
  }

  static PyObject* GetSlice(PyObject*, PyObject* args) {
    PyObject* object = nullptr;
    int i = 0, j = 0;
    Vector* v = nullptr;
    if (!PyArg_ParseTuple(args, Formats().getslice.c_str(), &object, &i, &j) ||
        Strict(object, &v) < 0) {
      return nullptr;
    }
    size_t start = 0, end = 0;
    Bounds(*v, i, j, &start, &end);
    PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(end - start));
    if (!tuple) return nullptr;
    for (size_t k = start; k < end; ++k) {
      PyObject* item = Traits::SliceItem((*v)[k]);
      if (!item) {
        Py_DECREF(tuple);
        return nullptr;
      }
      PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(k - start), item);
    }
    return tuple;
  }

  static PyObject* SetItem(PyObject*, PyObject* args) {
    Vector* v = nullptr;
    int i = 0;
    Element x{};
    if (ParseElement(args, Formats().setitem, &v, &i, &x, true) < 0 || Index(*v, &i) < 0) {
      return nullptr;
    }
    (*v)[static_cast<size_t>(i)] = std::move(x);
    Py_RETURN_NONE;
  }

  // v with elements start..end-1 replaced by w, built aside.
  static Vector Spliced(Vector const& v, size_t start, size_t end, Vector const& w) {
    Vector result;
    result.reserve(v.size() - (end - start) + w.size());
    result.insert(result.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(start));
    result.insert(result.end(), w.begin(), w.end());
    result.insert(result.end(), v.begin() + static_cast<std::ptrdiff_t>(end), v.end());
    return result;
  }

  static PyObject* SetSlice(PyObject*, PyObject* args) {
    PyObject *object = nullptr, *with = nullptr;
    int i = 0, j = 0;
    Vector* v = nullptr;
    if (!PyArg_ParseTuple(args, Formats().setslice.c_str(), &object, &i, &j, &with) ||
        Strict(object, &v) < 0) {
      return nullptr;
    }
    // w is read into a copy first: it may be v itself.
    Vector temp;
    Vector const* w = nullptr;
    if (Read(with, &temp, &w) < 0) return nullptr;
    if (w != &temp) temp = *w;
    size_t start = 0, end = 0;
    Bounds(*v, i, j, &start, &end);
    if (temp.size() == end - start) {
      for (size_t k = 0; k < temp.size(); ++k) (*v)[start + k] = std::move(temp[k]);
    } else {
      Vector spliced = Spliced(*v, start, end, temp);
      v->swap(spliced);
      ForgetViewsInto(v);  // an overwrite in place keeps the elements where they are
    }
    Py_RETURN_NONE;
  }

  static PyObject* DelItem(PyObject*, PyObject* args) {
    PyObject* object = nullptr;
    int i = 0;
    Vector* v = nullptr;
    if (!PyArg_ParseTuple(args, Formats().delitem.c_str(), &object, &i) ||
        Strict(object, &v) < 0 || Index(*v, &i) < 0) {
      return nullptr;
    }
    Vector spliced = Spliced(*v, static_cast<size_t>(i), static_cast<size_t>(i) + 1, Vector());
    v->swap(spliced);
    ForgetViewsInto(v);
    Py_RETURN_NONE;
  }

  static PyObject* DelSlice(PyObject*, PyObject* args) {
    PyObject* object = nullptr;
    int i = 0, j = 0;
    Vector* v = nullptr;
    if (!PyArg_ParseTuple(args, Formats().delslice.c_str(), &object, &i, &j) ||
        Strict(object, &v) < 0) {
      return nullptr;
    }
    size_t start = 0, end = 0;
    Bounds(*v, i, j, &start, &end);
    if (start == end) Py_RETURN_NONE;
    Vector spliced = Spliced(*v, start, end, Vector());
    v->swap(spliced);
    ForgetViewsInto(v);
    Py_RETURN_NONE;
  }

  static PyObject* Delete(PyObject*, PyObject* args) {
    PyObject* object = nullptr;
    if (!PyArg_ParseTuple(args, Formats().remove.c_str(), &object)) return nullptr;
    void* address = nullptr;
    if (ConvertOwned(object, Traits::Type(), &address) < 0) return nullptr;
    ForgetObject(address);
    delete static_cast<Vector*>(address);
    Py_RETURN_NONE;
  }

  static PyObject* Register(PyObject*, PyObject* args) {
    return RegisterClass(args, Traits::Type());
  }
};

// ---- Element traits shared by the modules ----

// An element held by value, copied from a reference of its type: a refusal raises the message,
// a null reference "null reference".
template <typename T>
int CopyReferred(PyObject* o, TypeInfo* type, char const* message, T* out) {
  void* address = nullptr;
  if (ConvertReference(o, type, &address, false) < 0) {
    PyErr_SetString(PyExc_TypeError, message);
    return -1;
  }
  if (!address) return NullReference();
  *out = *static_cast<T const*>(address);
  return 0;
}

// Ints: an int of the integer rule (bool included, a long refused).
struct IntElements {
  using Element = int;
  static char const* Name() { return "IntVector"; }
  static char const* Message() { return "vector<int> expected"; }
  static TypeInfo* Type() {
    static TypeInfo* type = RegisterType("_p_std__vectorTint_t", "std::vector<int > *");
    return type;
  }
  static constexpr char kCode = 'i';
  static constexpr bool kSequenceTruth = true;
  static bool Test(PyObject* o) { return IsInt(o); }
  static int FromItem(PyObject* o, int* out) {
    if (!IsInt(o)) {
      PyErr_SetString(PyExc_TypeError, Message());
      return -1;
    }
    *out = static_cast<int>(PyLong_AsLong(o));
    return 0;
  }
  static int FromArgument(PyObject*, int*) { return -1; }
  static int FromSetItem(PyObject*, int*) { return -1; }
  static bool ValueTest(PyObject* o) { return IsInteger(o); }
  static int FromValue(PyObject* o, int* out) { return ConvertInt(o, out); }
  static PyObject* Item(int& e, void const*) { return PyLong_FromLong(e); }
  static PyObject* Popped(int& e) { return PyLong_FromLong(e); }
  static PyObject* SliceItem(int const& e) { return PyLong_FromLong(e); }
};

// Doubles: a float (subclasses included) or an int of the integer rule.
struct DoubleElements {
  using Element = double;
  static char const* Name() { return "DoubleVector"; }
  static char const* Message() { return "vector<double> expected"; }
  static TypeInfo* Type() {
    static TypeInfo* type = RegisterType("_p_std__vectorTdouble_t", "std::vector<double > *");
    return type;
  }
  static constexpr char kCode = 'd';
  static constexpr bool kSequenceTruth = true;
  static bool Test(PyObject* o) { return PyFloat_Check(o) || IsInt(o); }
  static int FromItem(PyObject* o, double* out) {
    if (PyFloat_Check(o)) {
      *out = PyFloat_AsDouble(o);
      return 0;
    }
    if (IsInt(o)) {
      *out = static_cast<double>(PyLong_AsLong(o));
      return 0;
    }
    PyErr_SetString(PyExc_TypeError, Message());
    return -1;
  }
  static int FromArgument(PyObject*, double*) { return -1; }
  static int FromSetItem(PyObject*, double*) { return -1; }
  static bool ValueTest(PyObject* o) { return IsNumber(o); }
  static int FromValue(PyObject* o, double* out) {
    *out = PyFloat_AsDouble(o);
    return *out == -1.0 && PyErr_Occurred() ? -1 : 0;
  }
  static PyObject* Item(double& e, void const*) { return PyFloat_FromDouble(e); }
  static PyObject* Popped(double& e) { return PyFloat_FromDouble(e); }
  static PyObject* SliceItem(double const& e) { return PyFloat_FromDouble(e); }
};

// Vectors of ints held by value; an element crosses as an IntVector.
struct IntVectorElements {
  using Element = std::vector<int>;
  static char const* Name() { return "IntIntVector"; }
  static char const* Message() { return "vector<std::vector<(int)>> expected"; }
  static TypeInfo* Type() {
    static TypeInfo* type = RegisterType("_p_std__vectorTstd__vectorTint_t_t",
                                         "std::vector<std::vector<int > > *");
    return type;
  }
  static constexpr char kCode = 'O';
  static constexpr bool kSequenceTruth = false;
  static bool Test(PyObject* o) { return Refers(o, IntElements::Type()); }
  static int FromItem(PyObject* o, Element* out) {
    return CopyReferred(o, IntElements::Type(), Message(), out);
  }
  // An IntVector or a tuple or list of ints.
  static int FromArgument(PyObject* o, Element* out) {
    Element temp;
    Element const* from = nullptr;
    if (SequenceProxy<IntElements>::Read(o, &temp, &from) < 0) return -1;
    *out = from == &temp ? std::move(temp) : *from;
    return 0;
  }
  static int FromSetItem(PyObject* o, Element* out) { return FromArgument(o, out); }
  static bool ValueTest(PyObject* o) {
    if (PyTuple_Check(o) || PyList_Check(o)) return SequenceProxy<IntElements>::Test(o);
    return Refers(o, IntElements::Type());
  }
  static int FromValue(PyObject* o, Element* out) { return FromArgument(o, out); }
  static PyObject* Item(Element& e, void const* v) {
    return NewReference(&e, IntElements::Type(), false, v);
  }
  static PyObject* Popped(Element& e) {
    PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(e.size()));
    if (!tuple) return nullptr;
    for (size_t k = 0; k < e.size(); ++k) {
      PyObject* item = PyLong_FromLong(e[k]);
      if (!item) {
        Py_DECREF(tuple);
        return nullptr;
      }
      PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(k), item);
    }
    return tuple;
  }
  static PyObject* SliceItem(Element const& e) {
    return NewOwned(new Element(e), IntElements::Type());
  }
};

// What the traits of wrapped elements share: names and types from Names, which gives Name(),
// Message(), VectorType() and ElementType() (type names); elements go by reference ('O').
template <class Names>
struct NamedElements {
  static char const* Name() { return Names::Name(); }
  static char const* Message() { return Names::Message(); }
  static TypeInfo* Type() {
    static TypeInfo* type = RegisterType(Names::VectorType(), Names::VectorType());
    return type;
  }
  static TypeInfo* ElementType() {
    static TypeInfo* type = RegisterType(Names::ElementType(), Names::ElementType());
    return type;
  }
  static constexpr char kCode = 'O';
  static constexpr bool kSequenceTruth = false;
  static bool Test(PyObject* o) { return Refers(o, ElementType()); }
};

// Objects held by value, copied in and out; an element crosses as reference text of its class.
template <typename T, class Names>
struct ObjectElements : NamedElements<Names> {
  using Element = T;
  using NamedElements<Names>::ElementType;
  using NamedElements<Names>::Message;
  static int FromItem(PyObject* o, T* out) { return CopyReferred(o, ElementType(), Message(), out); }
  static int FromArgument(PyObject* o, T* out) {
    T const* from = nullptr;
    if (Object(o, ElementType(), &from) < 0) return -1;
    *out = *from;
    return 0;
  }
  static int FromSetItem(PyObject* o, T* out) { return FromArgument(o, out); }
  static bool ValueTest(PyObject* o) { return Refers(o, ElementType()); }
  static int FromValue(PyObject* o, T* out) { return FromArgument(o, out); }
  static PyObject* Item(T& e, void const* v) { return NewReference(&e, ElementType(), false, v); }
  static PyObject* Popped(T& e) { return SliceItem(e); }
  static PyObject* SliceItem(T const& e) { return NewOwned(new T(e), ElementType()); }
};

// Pointers held as they are, never owned, possibly null. Names also gives PointerType() (the type
// of a pointer to an element pointer).
template <typename T, class Names>
struct PointerElements : NamedElements<Names> {
  using Element = T*;
  using NamedElements<Names>::ElementType;
  using NamedElements<Names>::Message;
  static TypeInfo* PointerType() {
    static TypeInfo* type = RegisterType(Names::PointerType(), Names::PointerType());
    return type;
  }
  static int FromItem(PyObject* o, T** out) {
    void* address = nullptr;
    if (ConvertReference(o, ElementType(), &address, false) < 0) {
      PyErr_SetString(PyExc_TypeError, Message());
      return -1;
    }
    *out = static_cast<T*>(address);
    return 0;
  }
  static int FromArgument(PyObject* o, T** out) { return Handle(o, ElementType(), out); }
  // The element pointer that a pointer reference points at.
  static int FromSetItem(PyObject* o, T** out) {
    T* const* from = nullptr;
    if (Object(o, PointerType(), &from) < 0) return -1;
    *out = *from;
    return 0;
  }
  static bool ValueTest(PyObject* o) { return Refers(o, PointerType()); }
  static int FromValue(PyObject* o, T** out) { return FromSetItem(o, out); }
  // The element pointer is the caller's object, not a view into v.
  static PyObject* Item(T*& e, void const*) { return NewReference(e, ElementType(), false); }
  static PyObject* Popped(T*& e) { return Item(e, nullptr); }
  static PyObject* SliceItem(T* const& e) { return NewReference(e, ElementType(), false); }
};

}  // namespace qelpy

#endif
