#ifndef QEL_SUPPORT_PYOBJREF_H
#define QEL_SUPPORT_PYOBJREF_H

// How native objects cross into the interpreter, shared by every extension module.
//
// A native object travels as its reference text: an underscore, the bytes of its address in
// memory order as two lower-case hex digits each (least significant first here, 16 digits on a
// 64-bit target), then its type name, e.g. "_7856341200000000_p_Displayobject". None, and on
// input the text "NULL", stand for a null address. A script-side class registered for a type
// receives the text as its single constructor argument and keeps it as its attribute "this".
//
// The type table lives in this one shared library, so every module of the process sees the
// same types and registered classes. All calls expect the interpreter lock to be held.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "qel_export.h"

namespace qelpy {

// Reference text of a non-null address.
QEL_EXPORT std::string EncodeReference(void const* address, char const* type_name);

// Splits reference text into address and type name; "NULL" gives a null address and an empty
// type name. False for text of any other form.
QEL_EXPORT bool DecodeReference(std::string const& text, void** address, std::string* type_name);

struct TypeInfo {
  std::string name;                   // e.g. "_p_CParamsManager"
  std::string pretty;                 // e.g. "CParamsManager *"
  std::vector<std::string> accepted;  // names taken in its place, its own name first
  PyObject* registered_class;         // script-side class, or null
};

// The type of that name, made on first registration; later registrations add accepted names.
QEL_EXPORT TypeInfo* RegisterType(char const* name, char const* pretty,
                                  std::vector<std::string> const& also_accepted = {});
// Null when no module registered the name.
QEL_EXPORT TypeInfo* FindType(char const* name);

// None for a null address; else the reference text, or an instance of the registered class
// made from it, whose "thisown" is 1 when the caller hands ownership to the script. A borrowed
// result that points into another object (a member, an element of a list) names that object as
// its owner: it stays live only while the owner does and, for a list, until the list changes
// (ForgetViewsInto). A borrowed result without an owner stays live until its address is
// forgotten.
QEL_EXPORT PyObject* NewReference(void* address, TypeInfo* type, bool owned,
                                  void const* owner = nullptr);

// Converts an argument to an address of the given type: None, "NULL", reference text of a live
// object whose type name the type accepts, or an object whose attribute "this" is such text.
// Returns 0 and sets
// *address (possibly null) on success. On refusal returns -1 and, when raise is set, leaves the
// TypeError "Type error. Expected <type name>"; a quiet refusal leaves no error.
QEL_EXPORT int ConvertReference(PyObject* object, TypeInfo* type, void** address,
                                bool raise = true);

// The address an argument stands for as a T*, possibly null; -1 with the type error set.
template <typename T>
int Handle(PyObject* object, TypeInfo* type, T** out) {
  void* address = nullptr;
  if (ConvertReference(object, type, &address) < 0) return -1;
  *out = static_cast<T*>(address);
  return 0;
}

QEL_EXPORT int NullReference();

// The same for an argument that must be an object: null raises "null reference".
template <typename T>
int Object(PyObject* object, TypeInfo* type, T** out) {
  if (Handle(object, type, out) < 0) return -1;
  return *out ? 0 : NullReference();
}

// Live objects: the addresses of the objects the modules have made or handed out, each with the
// type names it was handed out under, whether owned, and the owners of its borrowed views.
// NewReference enters every address it is given; a module's delete_ entry forgets the address
// before it frees the object, and with it every view into the object, views into those views
// included. ConvertReference refuses any other non-null address with the type error, so that
// a reference used after its object was deleted, deleted twice, made up, or a view that outlived
// its owner never reaches native code. The type wanted must accept one the address was handed
// out under. A module that hands out reference text by other means enters the address itself,
// for any type and as its own to free.
QEL_EXPORT void RememberObject(void const* address);
QEL_EXPORT void ForgetObject(void const* address);
QEL_EXPORT bool IsLiveObject(void const* address);
// Forgets every view into the object (and views into those), the object itself staying live: a
// list calls it after a change that may move or free its elements.
QEL_EXPORT void ForgetViewsInto(void const* owner);
// Storage handed out as borrowed reference text of the type that nevertheless belongs to the
// caller, who frees it through a delete_ entry (a new array a native call returned).
QEL_EXPORT void HandOver(void const* address, TypeInfo const* type);
// The live addresses handed out (or handed over) under the type's own name, not the other names
// it accepts, in address order; none that a module entered itself for any type. For a module
// that must reach every object of a kind it handed out.
QEL_EXPORT std::vector<void*> LiveObjectsOf(TypeInfo const* type);

// The argument of a delete_ entry: as ConvertReference, and a non-null address must have been
// handed out owned (or handed over) under one of the names given, by default those the type
// accepts. A borrowed view, or storage the entry did not make, is refused with the type error.
QEL_EXPORT int ConvertOwned(PyObject* object, TypeInfo* type, void** address,
                            std::vector<std::string> const* owned_as = nullptr);

// A new object handed to the script as owned; freed again when that fails.
template <typename T>
PyObject* NewOwned(T* object, TypeInfo* type) {
  PyObject* result = NewReference(object, type, true);
  if (!result) {
    ForgetObject(object);  // the script never saw it
    delete object;
  }
  return result;
}

// Raises the refusal TypeError for the type and returns -1.
QEL_EXPORT int RaiseTypeError(TypeInfo const* type);

// The body of a <class>_swigregister function: takes the class (argument format "O"), keeps a
// reference to it as the type's registered class and returns None.
QEL_EXPORT PyObject* RegisterClass(PyObject* args, TypeInfo* type);

// A name argument: str (as UTF-8) or bytes, subclasses included, up to its first zero byte.
// Anything else raises TypeError "string expected". Returns 0 on success, -1 on error.
QEL_EXPORT int ConvertString(PyObject* object, std::string* out);

// Lengths of arrays handed to scripts, kept by address so that item access through any view of
// the same storage can be bounded. The arrays themselves do not know their length.
QEL_EXPORT void RecordLength(void const* address, long count);
QEL_EXPORT void ForgetLength(void const* address);
// False when no length is recorded for the address.
QEL_EXPORT bool RecordedLength(void const* address, long* count);
// 0 when the index lies within the recorded length or none is recorded; otherwise raises
// IndexError "vector index out of range" and returns -1.
QEL_EXPORT int CheckIndex(void const* address, long index);

// ---- Conversions the wrappers share ----

// Strict text: str, subclasses included, up to its first NUL, as UTF-8 (lone surrogates as the
// bytes "surrogateescape" stands for). Anything else, bytes included, raises TypeError
// "string expected". Returns 0 on success, -1 on error.
QEL_EXPORT int ConvertText(PyObject* object, std::string* out);

// Native text as a str, decoded from UTF-8 with "surrogateescape"; None for a null pointer.
QEL_EXPORT PyObject* NewText(char const* text);
QEL_EXPORT PyObject* NewText(std::string const& text);

// The integer rule: an int (bool included) that fits 32 bits signed is an "int", any other int
// a "long"; everything else is neither.
enum class IntegerKind { kNone, kInt, kLong };
QEL_EXPORT IntegerKind ClassifyInteger(PyObject* object);

// Silent tests of overload dispatch; none leaves an error.
inline bool IsInt(PyObject* object) { return ClassifyInteger(object) == IntegerKind::kInt; }
inline bool IsInteger(PyObject* object) { return PyLong_Check(object) != 0; }
inline bool IsNumber(PyObject* object) { return PyFloat_Check(object) || PyLong_Check(object); }
inline bool IsText(PyObject* object) { return PyUnicode_Check(object) != 0; }
// Whether the argument decodes as the type; None passes.
QEL_EXPORT bool Refers(PyObject* object, TypeInfo* type);

// Raise the shared errors and return null (or -1 for the int forms).
QEL_EXPORT PyObject* NoMatch(char const* function);  // "No matching function for overloaded '%s'"
QEL_EXPORT int NullReference();                       // TypeError "null reference"
QEL_EXPORT int IndexOutOfRange();                     // IndexError "vector index out of range"

// ---- Native exceptions ----

// A range error of the wrappers' own, raised in the interpreter as IndexError with its text.
class QEL_EXPORT RangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// Called inside a catch (...) block: raises the exception being handled in the interpreter and
// returns null. std::bad_alloc and std::length_error become MemoryError, RangeError IndexError,
// any other std::exception RuntimeError with its text; other types go to the translators
// (below), and one no translator knows becomes RuntimeError "unknown native exception".
QEL_EXPORT PyObject* RaiseNativeException();

// A library whose exceptions are not std::exception adds a translator: it rethrows (throw;)
// inside its own try, sets the interpreter error for the types it knows and returns true, else
// returns false.
using ExceptionTranslator = bool (*)();
QEL_EXPORT void AddExceptionTranslator(ExceptionTranslator translator);

// A module function that lets no native exception unwind through the interpreter.
template <PyObject* (*F)(PyObject*, PyObject*)>
PyObject* Guarded(PyObject* self, PyObject* args) noexcept {
  try {
    return F(self, args);
  } catch (...) {
    return RaiseNativeException();
  }
}

}  // namespace qelpy

#endif
