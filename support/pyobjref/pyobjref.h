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
// made from it, whose "thisown" is 1 when the caller hands ownership to the script.
QEL_EXPORT PyObject* NewReference(void* address, TypeInfo* type, bool owned);

// Converts an argument to an address of the given type: None, "NULL", reference text whose type
// name the type accepts, or an object whose attribute "this" is such text. Returns 0 and sets
// *address (possibly null) on success. On refusal returns -1 and, when raise is set, leaves the
// TypeError "Type error. Expected <type name>"; a quiet refusal leaves no error.
QEL_EXPORT int ConvertReference(PyObject* object, TypeInfo* type, void** address,
                                bool raise = true);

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

}  // namespace qelpy

#endif
