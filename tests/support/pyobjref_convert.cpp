/*
 * Checks how Python objects and native values cross over in the qelpy helpers: text, integers,
 * typed references encoded as strings, and exceptions. The inputs mostly come from small Python
 * expressions evaluated by the fixture, which starts the interpreter on first need. After a call
 * that should fail, a test takes the pending Python error, comparing its type and text and
 * clearing it in one step. That clearing matters, because the interpreter is shared and a leftover
 * error would spoil later checks that none is pending.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "support/pyobjref/pyobjref.h"

namespace {

// Owns one new reference.
struct Owned {
  // Adopts the reference without adding one, so pass a new reference, not a borrowed one. Null is
  // allowed, since Py_XDECREF ignores it.
  explicit Owned(PyObject* o) : object(o) {}
  ~Owned() { Py_XDECREF(object); }
  // A copy would release the same reference twice.
  Owned(Owned const&) = delete;
  Owned& operator=(Owned const&) = delete;
  PyObject* object;
};

// The pending error as (type, text); clears it.
struct Raised {
  // Meant for identity comparison with the built-in exception types only: Take drops its reference
  // before returning.
  PyObject* type = nullptr;
  std::string text;
};

// With no error pending, both members stay empty, so a type check against an expected exception
// fails rather than crashes.
Raised Take() {
  PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
  PyErr_Fetch(&type, &value, &trace);
  // The fetched value may still be a bare string or null. Normalizing makes it an exception
  // instance, whose str() is the message.
  PyErr_NormalizeException(&type, &value, &trace);
  Raised raised;
  raised.type = type;
  if (value) {
    Owned str(PyObject_Str(value));
    raised.text = str.object ? PyUnicode_AsUTF8(str.object) : "";
  }
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(trace);
  return raised;
}

class ConversionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Leaves an interpreter that is already running alone; the 0 keeps Python from installing its
    // signal handlers.
    if (!Py_IsInitialized()) Py_InitializeEx(0);
  }

  // The value of one expression.
  static PyObject* Value(char const* expression) {
    // Each call gets fresh globals, so no expression sees names left by another. The result is a
    // new reference that the caller must own, or null on failure.
    Owned globals(PyDict_New());
    PyDict_SetItemString(globals.object, "__builtins__", PyEval_GetBuiltins());
    // Provides subclasses of str and int, so that rows such as S('sub') and I(5) can show
    // subclasses are accepted too.
    PyRun_String("class S(str): pass\nclass I(int): pass\n", Py_file_input, globals.object,
                 globals.object);
    PyObject* value = PyRun_String(expression, Py_eval_input, globals.object, globals.object);
    // Prints and clears the Python error, so the caller's null check fails with the cause on
    // stderr.
    if (!value) PyErr_Print();
    return value;
  }
};

TEST_F(ConversionTest, StrictTextTakesOnlyStrings) {
  struct Case {
    char const* expression;
    bool ok;
    std::string text;
  } const cases[] = {
      {"'axis'", true, "axis"},
      {"S('sub')", true, "sub"},
      {"'a\\0b'", true, "a"},                     // cut at the NUL
      {"'\\u00e9'", true, "\xc3\xa9"},            // UTF-8
      {"b'\\xff'.decode('utf-8', 'surrogateescape')", true, "\xff"},
      {"''", true, ""},
      {"b'axis'", false, ""},
      {"bytearray(b'x')", false, ""},
      {"3", false, ""},
      {"None", false, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.expression);
    Owned value(Value(c.expression));
    ASSERT_NE(value.object, nullptr);
    // A marker value: a refused object must leave the output as it was, not emptied.
    std::string out = "unchanged";
    int const status = qelpy::ConvertText(value.object, &out);
    if (c.ok) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(out, c.text);
      EXPECT_EQ(PyErr_Occurred(), nullptr);
    } else {
      EXPECT_EQ(status, -1);
      Raised const r = Take();
      EXPECT_EQ(r.type, PyExc_TypeError);
      EXPECT_EQ(r.text, "string expected");
      EXPECT_EQ(out, "unchanged");
    }
  }
}

TEST_F(ConversionTest, NativeTextComesBackAsUtf8WithEscapes) {
  // A null C string becomes None, whereas the empty std::string further down becomes a str of
  // length 0.
  Owned none(qelpy::NewText(static_cast<char const*>(nullptr)));
  EXPECT_EQ(none.object, Py_None);
  // The byte 0xff is not valid UTF-8, so it is expected as the lone surrogate U+DCFF, which is
  // what surrogateescape yields; the two bytes c3 a9 decode normally to U+00E9.
  Owned text(qelpy::NewText("caf\xc3\xa9 \xff"));
  ASSERT_NE(text.object, nullptr);
  Owned expected(Value("'caf\\u00e9 ' + b'\\xff'.decode('utf-8', 'surrogateescape')"));
  EXPECT_EQ(PyUnicode_Compare(text.object, expected.object), 0);
  // What came out goes back in unchanged.
  std::string back;
  ASSERT_EQ(qelpy::ConvertText(text.object, &back), 0);
  EXPECT_EQ(back, "caf\xc3\xa9 \xff");
  Owned empty(qelpy::NewText(std::string()));
  EXPECT_EQ(PyUnicode_GetLength(empty.object), 0);
}

// The split lies at the 32-bit signed range: 2147483647 is kInt and 2147483648 is kLong. Bools and
// int subclasses count as integers, but a float does not, even when whole as in 1.0.
TEST_F(ConversionTest, IntegerRule) {
  using Kind = qelpy::IntegerKind;
  struct Case {
    char const* expression;
    Kind kind;
  } const cases[] = {
      {"1", Kind::kInt},           {"True", Kind::kInt},          {"I(5)", Kind::kInt},
      {"2**31 - 1", Kind::kInt},   {"-2**31", Kind::kInt},        {"2**31", Kind::kLong},
      {"-2**31 - 1", Kind::kLong}, {"2**200", Kind::kLong},       {"1.0", Kind::kNone},
      {"'1'", Kind::kNone},        {"None", Kind::kNone},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.expression);
    Owned value(Value(c.expression));
    ASSERT_NE(value.object, nullptr);
    EXPECT_EQ(qelpy::ClassifyInteger(value.object), c.kind);
    EXPECT_EQ(qelpy::IsInt(value.object), c.kind == Kind::kInt);
    EXPECT_EQ(qelpy::IsInteger(value.object), c.kind != Kind::kNone);
    // Matters most for 2**200, which fits no C integer: classifying it must not leave an overflow
    // error behind.
    EXPECT_EQ(PyErr_Occurred(), nullptr);
  }
  Owned number(Value("2.5"));
  EXPECT_TRUE(qelpy::IsNumber(number.object));
  Owned flag(Value("False"));
  EXPECT_TRUE(qelpy::IsNumber(flag.object));
  Owned text(Value("'2.5'"));
  EXPECT_FALSE(qelpy::IsNumber(text.object));
}

TEST_F(ConversionTest, DispatchTestsLeaveNoError) {
  qelpy::TypeInfo* type = qelpy::RegisterType("_p_DispatchThing", "DispatchThing *");
  // No object lives at 0x40; only the pointer value takes part in these checks.
  qelpy::RememberObject(reinterpret_cast<void*>(0x40));
  std::string const own = qelpy::EncodeReference(reinterpret_cast<void*>(0x40), "_p_DispatchThing");
  // Same address under another type name, so the refusal below can come only from the name.
  std::string const other = qelpy::EncodeReference(reinterpret_cast<void*>(0x40), "_p_Else");
  Owned own_text(PyUnicode_FromString(own.c_str()));
  Owned other_text(PyUnicode_FromString(other.c_str()));
  Owned number(PyLong_FromLong(3));
  EXPECT_TRUE(qelpy::Refers(own_text.object, type));
  EXPECT_TRUE(qelpy::Refers(Py_None, type));
  EXPECT_FALSE(qelpy::Refers(other_text.object, type));
  EXPECT_FALSE(qelpy::Refers(number.object, type));
  EXPECT_EQ(PyErr_Occurred(), nullptr);

  // The helper returns null where an object is expected, and the next two return -1 as an int
  // status; all of them set the error as well.
  EXPECT_EQ(qelpy::NoMatch("Displayobject_move"), nullptr);
  Raised r = Take();
  EXPECT_EQ(r.type, PyExc_TypeError);
  EXPECT_EQ(r.text, "No matching function for overloaded 'Displayobject_move'");
  EXPECT_EQ(qelpy::NullReference(), -1);
  r = Take();
  EXPECT_EQ(r.type, PyExc_TypeError);
  EXPECT_EQ(r.text, "null reference");
  EXPECT_EQ(qelpy::IndexOutOfRange(), -1);
  r = Take();
  EXPECT_EQ(r.type, PyExc_IndexError);
  EXPECT_EQ(r.text, "vector index out of range");
}

TEST_F(ConversionTest, MatchingNamesMoveToTheFront) {
  qelpy::TypeInfo* type =
      qelpy::RegisterType("_p_FrontBase", "FrontBase *", {"_p_FrontA", "_p_FrontB"});
  qelpy::RememberObject(reinterpret_cast<void*>(0x80));
  std::string const b = qelpy::EncodeReference(reinterpret_cast<void*>(0x80), "_p_FrontB");
  Owned text(PyUnicode_FromString(b.c_str()));
  void* address = nullptr;
  ASSERT_EQ(qelpy::ConvertReference(text.object, type, &address), 0);
  EXPECT_EQ(address, reinterpret_cast<void*>(0x80));
  // The name that matched comes first and the others keep their order. Merely swapping the first
  // and last names would give B, A, Base instead.
  EXPECT_EQ(type->accepted, (std::vector<std::string>{"_p_FrontB", "_p_FrontBase", "_p_FrontA"}));
}

// A library exception that is no std::exception.
struct LibraryFault {
  std::string text;
};

// Must run while an exception is being handled, because the bare throw rethrows the current one
// and would terminate the program otherwise. True means the Python error is set; false declines
// and leaves the exception to others.
bool TranslateLibraryFault() {
  try {
    throw;
  } catch (LibraryFault const& fault) {
    PyErr_SetString(PyExc_RuntimeError, fault.text.c_str());
    return true;
  } catch (...) {
    return false;
  }
}

// The branch is chosen at compile time because bad_alloc and int cannot be built from a text; the
// discarded branches are never instantiated.
template <typename E>
PyObject* Throwing(PyObject*, PyObject*) {
  if constexpr (std::is_same_v<E, std::bad_alloc>) {
    throw std::bad_alloc();
  } else if constexpr (std::is_same_v<E, LibraryFault>) {
    throw LibraryFault{"Missing file: none.map"};
  } else if constexpr (std::is_same_v<E, int>) {
    throw 3;
  } else {
    throw E("thrown text");
  }
}

PyObject* Fine(PyObject*, PyObject*) { Py_RETURN_NONE; }

// The standard types derive from one another, so the most specific match has to win: length_error
// is a logic_error yet must give MemoryError, while out_of_range stays a RuntimeError.
TEST_F(ConversionTest, GuardTurnsNativeExceptionsIntoErrors) {
  struct Case {
    PyObject* (*entry)(PyObject*, PyObject*);
    PyObject* type;
    std::string text;
  } const cases[] = {
      {qelpy::Guarded<Throwing<std::runtime_error>>, PyExc_RuntimeError, "thrown text"},
      {qelpy::Guarded<Throwing<std::logic_error>>, PyExc_RuntimeError, "thrown text"},
      {qelpy::Guarded<Throwing<std::out_of_range>>, PyExc_RuntimeError, "thrown text"},
      {qelpy::Guarded<Throwing<qelpy::RangeError>>, PyExc_IndexError, "thrown text"},
      {qelpy::Guarded<Throwing<std::bad_alloc>>, PyExc_MemoryError, ""},
      {qelpy::Guarded<Throwing<std::length_error>>, PyExc_MemoryError, ""},
      {qelpy::Guarded<Throwing<int>>, PyExc_RuntimeError, "unknown native exception"},
      {qelpy::Guarded<Throwing<LibraryFault>>, PyExc_RuntimeError, "unknown native exception"},
  };
  // Runs before the translator is added, since the table expects LibraryFault to be unknown.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.entry(nullptr, nullptr), nullptr);
    Raised const r = Take();
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.text, c.text);
  }
  qelpy::AddExceptionTranslator(TranslateLibraryFault);
  qelpy::AddExceptionTranslator(TranslateLibraryFault);  // once is enough
  EXPECT_EQ(qelpy::Guarded<Throwing<LibraryFault>>(nullptr, nullptr), nullptr);
  Raised r = Take();
  EXPECT_EQ(r.type, PyExc_RuntimeError);
  EXPECT_EQ(r.text, "Missing file: none.map");
  // The translator is now registered but declines an int, so the general text still appears.
  EXPECT_EQ(qelpy::Guarded<Throwing<int>>(nullptr, nullptr), nullptr);
  r = Take();
  EXPECT_EQ(r.text, "unknown native exception");
  Owned fine(qelpy::Guarded<Fine>(nullptr, nullptr));
  EXPECT_EQ(fine.object, Py_None);
  EXPECT_EQ(PyErr_Occurred(), nullptr);
}

}  // namespace
