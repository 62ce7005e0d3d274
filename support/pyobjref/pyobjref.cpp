#include "support/pyobjref/pyobjref.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <set>

namespace qelpy {

namespace {

constexpr size_t kAddressDigits = 2 * sizeof(void*);
constexpr char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Types live until the process ends; modules keep pointers to them.
std::map<std::string, std::unique_ptr<TypeInfo>>& Types() {
  static auto* types = new std::map<std::string, std::unique_ptr<TypeInfo>>();
  return *types;
}

// The reference text an argument stands for: itself when it is a string, else its "this".
// Null, with no error left, when there is none.
PyObject* ReferenceText(PyObject* object) {
  if (PyUnicode_Check(object)) {
    Py_INCREF(object);
    return object;
  }
  PyObject* text = PyObject_GetAttrString(object, "this");
  if (!text) {
    PyErr_Clear();
    return nullptr;
  }
  if (!PyUnicode_Check(text)) {
    Py_DECREF(text);
    return nullptr;
  }
  return text;
}

bool Accepts(TypeInfo const& type, std::string const& name) {
  return std::find(type.accepted.begin(), type.accepted.end(), name) != type.accepted.end();
}

// Whether the type accepts the name; a matching name moves to the front of the list, so that
// repeated conversions of one kind match at the first comparison.
bool TakeAccepted(TypeInfo& type, std::string const& name) {
  auto const it = std::find(type.accepted.begin(), type.accepted.end(), name);
  if (it == type.accepted.end()) return false;
  std::rotate(type.accepted.begin(), it, it + 1);
  return true;
}

// Sets *address from reference text that stands for the type; false, leaving no error, otherwise.
bool DecodeFor(PyObject* text, TypeInfo& type, void** address) {
  Py_ssize_t size = 0;
  char const* utf8 = PyUnicode_AsUTF8AndSize(text, &size);
  if (!utf8) {
    PyErr_Clear();
    return false;
  }
  std::string const reference(utf8, static_cast<size_t>(size));
  void* decoded = nullptr;
  std::string name;
  if (!DecodeReference(reference, &decoded, &name)) return false;
  // "NULL" names no type and stands for a null address of any.
  if (reference != "NULL" && !TakeAccepted(type, name)) return false;
  *address = decoded;
  return true;
}

// How an address was handed out under one type name: owned (or handed over), as a view into
// each of its owners, or borrowed from no object the modules track.
struct Handout {
  bool owned = false;
  bool loose = false;
  std::set<void const*> owners;
  bool Empty() const { return !owned && !loose && owners.empty(); }
};

// Per live address, the type names it was handed out under; an address a module entered itself
// stands for any type.
struct LiveEntry {
  bool any = false;
  std::map<std::string, Handout> types;
};

std::map<void const*, LiveEntry>& Live() {
  static auto* live = new std::map<void const*, LiveEntry>();
  return *live;
}

// Per type name that LiveObjectsOf was asked for, the live addresses handed out under it: made
// from the whole set at the first request and kept with every change of an entry's names from
// then on, so that other names cost a handout one lookup here and a listing never walks the set.
std::map<std::string, std::set<void const*>>& Listed() {
  static auto* listed = new std::map<std::string, std::set<void const*>>();
  return *listed;
}

void Unindex(std::string const& name, void const* address) {
  auto const it = Listed().find(name);
  if (it != Listed().end()) it->second.erase(address);
}

// The handout of an address under a name, entered in both places.
Handout& Enter(void const* address, std::string const& name) {
  auto const it = Listed().find(name);
  if (it != Listed().end()) it->second.insert(address);
  return Live()[address].types[name];
}

// Takes every name of a live address out of the index; the entry itself stays.
void UnindexEntry(void const* address) {
  auto const it = Live().find(address);
  if (it == Live().end()) return;
  for (auto const& entry : it->second.types) Unindex(entry.first, address);
}

// Per owner, the addresses of the views handed out into it.
std::map<void const*, std::set<void const*>>& Views() {
  static auto* views = new std::map<void const*, std::set<void const*>>();
  return *views;
}

// Whether the address is live and was handed out under a type name the wanted type accepts, so
// that the text of one object's reference retyped as another's is refused too.
bool IsLiveAs(void const* address, TypeInfo const& wanted) {
  auto const it = Live().find(address);
  if (it == Live().end()) return false;
  if (it->second.any) return true;
  for (auto const& entry : it->second.types)
    if (Accepts(wanted, entry.first)) return true;
  return false;
}

bool IsOwnedAs(void const* address, std::vector<std::string> const& names) {
  auto const it = Live().find(address);
  if (it == Live().end()) return false;
  if (it->second.any) return true;
  for (auto const& entry : it->second.types)
    if (entry.second.owned &&
        std::find(names.begin(), names.end(), entry.first) != names.end())
      return true;
  return false;
}

std::map<void const*, long>& Lengths() {
  static auto* lengths = new std::map<void const*, long>();
  return *lengths;
}

}  // namespace

std::string EncodeReference(void const* address, char const* type_name) {
  char digits[1 + kAddressDigits + 1];
  digits[0] = '_';
  // Byte by byte in memory order, as the text has always been read.
  unsigned char bytes[sizeof(void*)];
  std::memcpy(bytes, &address, sizeof bytes);
  for (size_t i = 0; i < sizeof bytes; ++i) {
    digits[1 + 2 * i] = kHexDigits[bytes[i] >> 4];
    digits[2 + 2 * i] = kHexDigits[bytes[i] & 0xf];
  }
  digits[1 + kAddressDigits] = '\0';
  return std::string(digits) + type_name;
}

bool DecodeReference(std::string const& text, void** address, std::string* type_name) {
  if (text.empty() || text[0] != '_') {
    if (text != "NULL") return false;
    *address = nullptr;
    type_name->clear();
    return true;
  }
  if (text.size() < 1 + kAddressDigits) return false;
  unsigned char bytes[sizeof(void*)];
  for (size_t i = 0; i < sizeof bytes; ++i) {
    int const high = HexValue(text[1 + 2 * i]);
    int const low = HexValue(text[2 + 2 * i]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<unsigned char>(high << 4 | low);
  }
  std::memcpy(address, bytes, sizeof bytes);
  type_name->assign(text, 1 + kAddressDigits, std::string::npos);
  return true;
}

TypeInfo* RegisterType(char const* name, char const* pretty,
                       std::vector<std::string> const& also_accepted) {
  auto& slot = Types()[name];
  if (!slot) slot.reset(new TypeInfo{name, pretty, {name}, nullptr});
  for (auto const& other : also_accepted) {
    if (!Accepts(*slot, other)) slot->accepted.push_back(other);
  }
  return slot.get();
}

TypeInfo* FindType(char const* name) {
  auto const it = Types().find(name);
  return it == Types().end() ? nullptr : it->second.get();
}

PyObject* NewReference(void* address, TypeInfo* type, bool owned, void const* owner) {
  if (!address) Py_RETURN_NONE;
  // What is entered here is taken back when the script never sees the result.
  auto const before = Live().find(address);
  bool const fresh = before == Live().end();
  bool const named = !fresh && before->second.types.count(type->name);
  Handout& handout = Enter(address, type->name);
  bool Handout::*flag = nullptr;
  bool new_owner = false;
  bool new_view = false;
  if (owned) {
    flag = &Handout::owned;
  } else if (owner && owner != address) {
    new_owner = handout.owners.insert(owner).second;
    new_view = Views()[owner].insert(address).second;
  } else {
    flag = &Handout::loose;
  }
  bool const was = flag && handout.*flag;
  if (flag) handout.*flag = true;
  PyObject* text = PyUnicode_FromString(EncodeReference(address, type->name.c_str()).c_str());
  PyObject* instance = text;
  if (text && type->registered_class) {
    instance = PyObject_CallOneArg(type->registered_class, text);
    Py_DECREF(text);
    if (instance && owned) {
      PyObject* one = PyLong_FromLong(1);
      int const status = one ? PyObject_SetAttrString(instance, "thisown", one) : -1;
      Py_XDECREF(one);
      if (status < 0) Py_CLEAR(instance);
    }
  }
  if (!instance) {
    // The caller frees an object the script never saw: its address must not stay live, or a
    // later reference to that freed storage would pass.
    if (!named) Unindex(type->name, address);
    auto const entry = Live().find(address);
    if (entry != Live().end()) {
      if (fresh) {
        Live().erase(entry);
      } else if (!named) {
        entry->second.types.erase(type->name);
      } else if (auto const h = entry->second.types.find(type->name);
                 h != entry->second.types.end()) {
        if (flag) h->second.*flag = was;
        if (new_owner) h->second.owners.erase(owner);
      }
    }
    if (new_view) {
      auto const views = Views().find(owner);
      if (views != Views().end()) {
        views->second.erase(address);
        if (views->second.empty()) Views().erase(views);
      }
    }
  }
  return instance;
}

int RaiseTypeError(TypeInfo const* type) {
  PyErr_Format(PyExc_TypeError, "Type error. Expected %s", type->name.c_str());
  return -1;
}

int ConvertReference(PyObject* object, TypeInfo* type, void** address, bool raise) {
  if (object == Py_None) {
    *address = nullptr;
    return 0;
  }
  PyObject* text = ReferenceText(object);
  bool const converted = text && DecodeFor(text, *type, address) && (!*address || IsLiveAs(*address, *type));
  Py_XDECREF(text);
  if (converted) return 0;
  if (raise) return RaiseTypeError(type);
  return -1;
}

int ConvertOwned(PyObject* object, TypeInfo* type, void** address,
                 std::vector<std::string> const* owned_as) {
  if (ConvertReference(object, type, address) < 0) return -1;
  if (!*address || IsOwnedAs(*address, owned_as ? *owned_as : type->accepted)) return 0;
  return RaiseTypeError(type);
}

PyObject* RegisterClass(PyObject* args, TypeInfo* type) {
  PyObject* cls = nullptr;
  if (!PyArg_ParseTuple(args, "O", &cls)) return nullptr;
  Py_INCREF(cls);
  Py_XSETREF(type->registered_class, cls);
  Py_RETURN_NONE;
}

int ConvertString(PyObject* object, std::string* out) {
  char const* bytes = nullptr;
  if (PyUnicode_Check(object)) {
    bytes = PyUnicode_AsUTF8(object);
    if (!bytes) return -1;
  } else if (PyBytes_Check(object)) {
    bytes = PyBytes_AsString(object);
  } else {
    PyErr_SetString(PyExc_TypeError, "string expected");
    return -1;
  }
  out->assign(bytes);  // up to the first zero byte
  return 0;
}

void RememberObject(void const* address) {
  if (!address) return;
  UnindexEntry(address);
  LiveEntry& entry = Live()[address];
  entry.any = true;
  entry.types.clear();
}

void ForgetViewsInto(void const* owner) {
  auto const it = Views().find(owner);
  if (it == Views().end()) return;
  std::set<void const*> const views = std::move(it->second);
  Views().erase(it);
  for (void const* view : views) {
    auto const entry = Live().find(view);
    if (entry == Live().end()) continue;
    auto& types = entry->second.types;
    bool changed = false;
    for (auto t = types.begin(); t != types.end();) {
      changed = t->second.owners.erase(owner) != 0 || changed;
      if (t->second.Empty()) {
        Unindex(t->first, view);
        t = types.erase(t);
      } else {
        t = std::next(t);
      }
    }
    // A view gone takes the views into it along.
    if (changed && !entry->second.any && types.empty()) {
      Live().erase(entry);
      ForgetViewsInto(view);
    }
  }
}

void ForgetObject(void const* address) {
  UnindexEntry(address);
  Live().erase(address);
  ForgetViewsInto(address);
}

void HandOver(void const* address, TypeInfo const* type) {
  if (address) Enter(address, type->name).owned = true;
}

std::vector<void*> LiveObjectsOf(TypeInfo const* type) {
  auto it = Listed().find(type->name);
  if (it == Listed().end()) {
    std::set<void const*> found;
    for (auto const& entry : Live())
      if (entry.second.types.count(type->name)) found.insert(entry.first);
    it = Listed().emplace(type->name, std::move(found)).first;
  }
  std::vector<void*> out;
  out.reserve(it->second.size());
  for (void const* address : it->second) out.push_back(const_cast<void*>(address));
  return out;
}

bool IsLiveObject(void const* address) { return Live().count(address) != 0; }

void RecordLength(void const* address, long count) {
  if (address) Lengths()[address] = count;
}

void ForgetLength(void const* address) { Lengths().erase(address); }

bool RecordedLength(void const* address, long* count) {
  auto const it = Lengths().find(address);
  if (it == Lengths().end()) return false;
  *count = it->second;
  return true;
}

int CheckIndex(void const* address, long index) {
  long count = 0;
  if (!RecordedLength(address, &count) || (index >= 0 && index < count)) return 0;
  PyErr_SetString(PyExc_IndexError, "vector index out of range");
  return -1;
}

int ConvertText(PyObject* object, std::string* out) {
  if (!PyUnicode_Check(object)) {
    PyErr_SetString(PyExc_TypeError, "string expected");
    return -1;
  }
  PyObject* bytes = PyUnicode_AsEncodedString(object, "utf-8", "surrogateescape");
  if (!bytes) return -1;
  out->assign(PyBytes_AS_STRING(bytes));  // up to the first NUL
  Py_DECREF(bytes);
  return 0;
}

PyObject* NewText(char const* text) {
  if (!text) Py_RETURN_NONE;
  return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "surrogateescape");
}

PyObject* NewText(std::string const& text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                              "surrogateescape");
}

IntegerKind ClassifyInteger(PyObject* object) {
  if (!PyLong_Check(object)) return IntegerKind::kNone;
  int overflow = 0;
  long long const value = PyLong_AsLongLongAndOverflow(object, &overflow);
  if (overflow != 0 || value < INT32_MIN || value > INT32_MAX) return IntegerKind::kLong;
  return IntegerKind::kInt;
}

bool Refers(PyObject* object, TypeInfo* type) {
  void* address = nullptr;
  return ConvertReference(object, type, &address, false) == 0;
}

PyObject* NoMatch(char const* function) {
  PyErr_Format(PyExc_TypeError, "No matching function for overloaded '%s'", function);
  return nullptr;
}

int NullReference() {
  PyErr_SetString(PyExc_TypeError, "null reference");
  return -1;
}

int IndexOutOfRange() {
  PyErr_SetString(PyExc_IndexError, "vector index out of range");
  return -1;
}

namespace {

std::vector<ExceptionTranslator>& Translators() {
  static auto* translators = new std::vector<ExceptionTranslator>();
  return *translators;
}

}  // namespace

void AddExceptionTranslator(ExceptionTranslator translator) {
  auto& all = Translators();
  if (std::find(all.begin(), all.end(), translator) == all.end()) all.push_back(translator);
}

PyObject* RaiseNativeException() {
  try {
    throw;
  } catch (std::bad_alloc const&) {
    PyErr_NoMemory();
  } catch (std::length_error const&) {
    PyErr_NoMemory();
  } catch (RangeError const& e) {
    PyErr_SetString(PyExc_IndexError, e.what());
  } catch (std::exception const& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  } catch (...) {
    bool translated = false;
    for (ExceptionTranslator translate : Translators()) {
      if ((translated = translate())) break;
    }
    if (!translated) PyErr_SetString(PyExc_RuntimeError, "unknown native exception");
  }
  return nullptr;
}

}  // namespace qelpy
