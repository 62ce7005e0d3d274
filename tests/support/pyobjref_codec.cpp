#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>
#include <string>

#include "support/pyobjref/pyobjref.h"

namespace {

void* Address(std::uintptr_t value) { return reinterpret_cast<void*>(value); }

// Owns one new reference.
struct Ref {
  explicit Ref(PyObject* o) : object(o) {}
  ~Ref() { Py_XDECREF(object); }
  Ref(Ref const&) = delete;
  Ref& operator=(Ref const&) = delete;
  PyObject* object;
};

std::string ErrorText() {
  PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
  PyErr_Fetch(&type, &value, &trace);
  std::string text;
  if (type == PyExc_TypeError && value) {
    Ref str(PyObject_Str(value));
    text = PyUnicode_AsUTF8(str.object);
  } else if (type) {
    text = "<other exception>";
  }
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(trace);
  return text;
}

TEST(ReferenceText, EncodesAddressBytesInMemoryOrder) {
  EXPECT_EQ(qelpy::EncodeReference(Address(0x12345678), "_p_Displayobject"),
            "_7856341200000000_p_Displayobject");
  EXPECT_EQ(qelpy::EncodeReference(Address(0x0123456789abcdefULL), "_p_X"),
            "_efcdab8967452301_p_X");
  EXPECT_EQ(qelpy::EncodeReference(Address(UINTPTR_MAX), ""), "_ffffffffffffffff");
}

TEST(ReferenceText, Decodes) {
  struct Case {
    std::string text;
    bool ok;
    std::uintptr_t address;
    std::string type;
  } const cases[] = {
      {"_7856341200000000_p_Displayobject", true, 0x12345678, "_p_Displayobject"},
      {"_ffffffffffffffff", true, UINTPTR_MAX, ""},
      {"NULL", true, 0, ""},
      {"", false, 0, ""},
      {"null", false, 0, ""},
      {"7856341200000000_p_X", false, 0, ""},
      {"_78563412_p_X", false, 0, ""},            // eight digits are not an address here
      {"_785634120000000G_p_X", false, 0, ""},
      {"_785634120000000A_p_X", false, 0, ""},    // digits are lower case
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    void* address = Address(1);
    std::string type = "unchanged";
    ASSERT_EQ(qelpy::DecodeReference(c.text, &address, &type), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(address, Address(c.address));
    EXPECT_EQ(type, c.type);
  }
}

TEST(TypeTable, RegisteringAgainAddsAcceptedNames) {
  qelpy::TypeInfo* base = qelpy::RegisterType("_p_CodecBase", "CodecBase *", {"_p_CodecDerived"});
  EXPECT_EQ(qelpy::RegisterType("_p_CodecBase", "CodecBase *", {"_p_CodecOther", "_p_CodecDerived"}),
            base);
  EXPECT_EQ(qelpy::FindType("_p_CodecBase"), base);
  EXPECT_EQ(qelpy::FindType("_p_CodecNever"), nullptr);
  EXPECT_EQ(base->accepted,
            (std::vector<std::string>{"_p_CodecBase", "_p_CodecDerived", "_p_CodecOther"}));
  EXPECT_EQ(base->pretty, "CodecBase *");
}

// Conversions of interpreter objects, in an embedded interpreter.
class InterpreterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Py_IsInitialized()) Py_InitializeEx(0);
  }

  // Runs statements in a fresh namespace and returns the value bound to "result".
  static PyObject* Evaluate(char const* code) {
    Ref globals(PyDict_New());
    PyDict_SetItemString(globals.object, "__builtins__", PyEval_GetBuiltins());
    Ref done(PyRun_String(code, Py_file_input, globals.object, globals.object));
    if (!done.object) {
      PyErr_Print();
      return nullptr;
    }
    PyObject* result = PyDict_GetItemString(globals.object, "result");
    Py_XINCREF(result);
    return result;
  }
};

TEST_F(InterpreterTest, ConvertsArguments) {
  qelpy::TypeInfo* base = qelpy::RegisterType("_p_ConvBase", "ConvBase *", {"_p_ConvDerived"});
  qelpy::RegisterType("_p_ConvDerived", "ConvDerived *");
  std::string const own = qelpy::EncodeReference(Address(0x1000), "_p_ConvBase");
  std::string const derived = qelpy::EncodeReference(Address(0x2000), "_p_ConvDerived");
  std::string const other = qelpy::EncodeReference(Address(0x3000), "_p_ConvOther");
  for (std::uintptr_t live : {0x1000, 0x2000, 0x3000}) qelpy::RememberObject(Address(live));
  std::string const script =
      "class Proxy:\n"
      "    def __init__(self, this): self.this = this\n"
      "class NumberThis:\n"
      "    this = 5\n"
      "result = [None, 'NULL', '" + own + "', '" + derived + "', Proxy('" + derived + "'),\n"
      "          '" + other + "', '', 'nothing', 17, NumberThis(), Proxy('" + other + "'),\n"
      "          b'" + own + "']\n";
  Ref objects(Evaluate(script.c_str()));
  ASSERT_NE(objects.object, nullptr);
  struct Expected {
    bool ok;
    std::uintptr_t address;
  } const expected[] = {{true, 0},      {true, 0},  {true, 0x1000}, {true, 0x2000},
                        {true, 0x2000}, {false, 0}, {false, 0},     {false, 0},
                        {false, 0},     {false, 0}, {false, 0},     {false, 0}};
  ASSERT_EQ(PyList_Size(objects.object), Py_ssize_t(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    PyObject* item = PyList_GetItem(objects.object, Py_ssize_t(i));
    void* address = Address(1);
    int const raised = qelpy::ConvertReference(item, base, &address);
    if (expected[i].ok) {
      EXPECT_EQ(raised, 0);
      EXPECT_EQ(address, Address(expected[i].address));
      EXPECT_EQ(ErrorText(), "");
    } else {
      EXPECT_EQ(raised, -1);
      // Any error from looking for "this" is replaced by the type error.
      EXPECT_EQ(ErrorText(), "Type error. Expected _p_ConvBase");
      EXPECT_EQ(qelpy::ConvertReference(item, base, &address, false), -1);
      EXPECT_EQ(PyErr_Occurred(), nullptr);
    }
  }
}

// Only addresses of live objects pass: those a reference was made for, until they are forgotten.
TEST_F(InterpreterTest, StaleAndMadeUpAddressesAreRefused) {
  qelpy::TypeInfo* type = qelpy::RegisterType("_p_LiveThing", "LiveThing *");
  int object = 0;
  Ref made(qelpy::NewReference(&object, type, true));
  ASSERT_NE(made.object, nullptr);
  EXPECT_TRUE(qelpy::IsLiveObject(&object));
  void* address = nullptr;
  EXPECT_EQ(qelpy::ConvertReference(made.object, type, &address), 0);
  EXPECT_EQ(address, &object);
  // Text for an address no reference was made for.
  Ref forged(PyUnicode_FromString(qelpy::EncodeReference(Address(0x5150), "_p_LiveThing").c_str()));
  EXPECT_EQ(qelpy::ConvertReference(forged.object, type, &address), -1);
  EXPECT_EQ(ErrorText(), "Type error. Expected _p_LiveThing");
  // Forgotten (deleted): refused however often it comes back; a null address still passes.
  qelpy::ForgetObject(&object);
  qelpy::ForgetObject(&object);
  EXPECT_FALSE(qelpy::IsLiveObject(&object));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(qelpy::ConvertReference(made.object, type, &address), -1);
    EXPECT_EQ(ErrorText(), "Type error. Expected _p_LiveThing");
  }
  EXPECT_FALSE(qelpy::Refers(made.object, type));
  EXPECT_EQ(PyErr_Occurred(), nullptr);
  EXPECT_EQ(qelpy::ConvertReference(Py_None, type, &address), 0);
  EXPECT_EQ(address, nullptr);
  // A new reference to the same address makes it live again.
  Ref again(qelpy::NewReference(&object, type, false));
  EXPECT_EQ(qelpy::ConvertReference(made.object, type, &address), 0);
  qelpy::ForgetObject(&object);
}

// A delete entry takes only what was handed out owned under a type it accepts: a borrowed view,
// the same address under another type, or storage handed out loose is refused, nothing freed.
TEST_F(InterpreterTest, DeletesTakeOnlyWhatWasHandedOutOwned) {
  qelpy::TypeInfo* base = qelpy::RegisterType("_p_OwnBase", "OwnBase *", {"_p_OwnDerived"});
  qelpy::TypeInfo* derived = qelpy::RegisterType("_p_OwnDerived", "OwnDerived *");
  qelpy::TypeInfo* list = qelpy::RegisterType("_p_OwnList", "OwnList *");
  qelpy::TypeInfo* plain = qelpy::RegisterType("_p_OwnPlain", "OwnPlain *");
  struct Record {
    int first;  // a member at the record's own address
    int second;
  } record{}, other{};
  int array[4] = {};
  Ref owned(qelpy::NewReference(&record, derived, true));
  Ref first(qelpy::NewReference(&record.first, list, false, &record));
  Ref second(qelpy::NewReference(&record.second, list, false, &record));
  Ref loose(qelpy::NewReference(&other, base, false));
  Ref handed(qelpy::NewReference(array, plain, false));
  qelpy::HandOver(array, plain);
  void* address = nullptr;
  struct Case {
    PyObject* object;
    qelpy::TypeInfo* type;
    void* freed;  // null: refused
  } const cases[] = {
      {owned.object, base, &record},     // owned under a name the base accepts
      {owned.object, derived, &record},  // and under its own
      {first.object, list, nullptr},     // views, the one at the record's address too
      {second.object, list, nullptr},
      {loose.object, base, nullptr},     // borrowed from nothing tracked
      {handed.object, plain, array},     // the caller's array
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    address = nullptr;
    int const status = qelpy::ConvertOwned(cases[i].object, cases[i].type, &address);
    if (cases[i].freed) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(address, cases[i].freed);
    } else {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(ErrorText(), "Type error. Expected " + cases[i].type->name);
    }
  }
  // Names given in place of the type's own.
  std::vector<std::string> const names = {"_p_OwnList"};
  EXPECT_EQ(qelpy::ConvertOwned(owned.object, base, &address, &names), -1);
  EXPECT_EQ(ErrorText(), "Type error. Expected _p_OwnBase");
  EXPECT_EQ(qelpy::ConvertOwned(Py_None, base, &address), 0);
  EXPECT_EQ(address, nullptr);
  // An address a module entered itself is its own to free, under any type.
  qelpy::RememberObject(&other);
  EXPECT_EQ(qelpy::ConvertOwned(loose.object, base, &address), 0);
  // Deleted, then deleted again: the second is refused.
  qelpy::ForgetObject(&record);
  EXPECT_EQ(qelpy::ConvertOwned(owned.object, base, &address), -1);
  EXPECT_EQ(ErrorText(), "Type error. Expected _p_OwnBase");
  for (void const* a : {static_cast<void const*>(&other), static_cast<void const*>(array)})
    qelpy::ForgetObject(a);
}

// A view lives while its owner does: forgetting the owner, or the views into a list that
// changed, ends it and the views into it in turn; other views and the owner itself stay.
TEST_F(InterpreterTest, ViewsEndWithTheirOwners) {
  qelpy::TypeInfo* object = qelpy::RegisterType("_p_ViewObject", "ViewObject *");
  qelpy::TypeInfo* list = qelpy::RegisterType("_p_ViewList", "ViewList *");
  int owner = 0, element[2] = {}, member = 0, elsewhere = 0;
  Ref made(qelpy::NewReference(&owner, list, true));
  Ref items[2] = {Ref(qelpy::NewReference(&element[0], object, false, &owner)),
                  Ref(qelpy::NewReference(&element[1], object, false, &owner))};
  Ref inner(qelpy::NewReference(&member, list, false, &element[1]));
  Ref apart(qelpy::NewReference(&elsewhere, list, false, &element[1]));
  qelpy::RememberObject(&elsewhere);  // live on its own account too
  auto live = [](PyObject* o, qelpy::TypeInfo* t) { return qelpy::Refers(o, t); };
  EXPECT_TRUE(live(items[0].object, object) && live(inner.object, list));
  qelpy::ForgetViewsInto(&owner);
  EXPECT_TRUE(live(made.object, list));
  EXPECT_FALSE(live(items[0].object, object));
  EXPECT_FALSE(live(items[1].object, object));
  EXPECT_FALSE(live(inner.object, list));     // a view into a view
  EXPECT_TRUE(live(apart.object, list));      // entered by a module, not only a view
  EXPECT_EQ(PyErr_Occurred(), nullptr);
  // A view handed out again lives until its owner goes.
  Ref again(qelpy::NewReference(&element[0], object, false, &owner));
  EXPECT_TRUE(live(again.object, object));
  qelpy::ForgetObject(&owner);
  EXPECT_FALSE(live(made.object, list));
  EXPECT_FALSE(live(again.object, object));
  qelpy::ForgetObject(&elsewhere);
}

// The objects of one kind: every live address handed out or handed over under the type's own
// name, before the first request or after, in address order, until it is forgotten, its only
// owner goes, or a module enters it for any type; a name the type merely accepts, and a result
// the script never saw, do not count.
TEST_F(InterpreterTest, ListsTheLiveObjectsOfAKind) {
  qelpy::TypeInfo* kind = qelpy::RegisterType("_p_KindThing", "KindThing *");
  qelpy::TypeInfo* wider = qelpy::RegisterType("_p_KindWider", "KindWider *", {"_p_KindThing"});
  qelpy::TypeInfo* list = qelpy::RegisterType("_p_KindList", "KindList *");
  int things[6] = {};
  int owner = 0, widened = 0;
  auto listed = [kind] {
    std::vector<void*> const found = qelpy::LiveObjectsOf(kind);
    return std::vector<void const*>(found.begin(), found.end());
  };
  auto at = [&things](std::initializer_list<int> indices) {
    std::vector<void const*> out;
    for (int i : indices) out.push_back(&things[i]);
    return out;
  };
  // Listed from the first request on, with what was handed out before it.
  Ref early(qelpy::NewReference(&things[3], kind, false));
  EXPECT_EQ(listed(), at({3}));
  qelpy::ForgetObject(&things[3]);
  EXPECT_TRUE(listed().empty());
  Ref made(qelpy::NewReference(&owner, list, true));
  Ref results[] = {Ref(qelpy::NewReference(&things[4], kind, true)),
                   Ref(qelpy::NewReference(&things[0], kind, false, &owner)),
                   Ref(qelpy::NewReference(&things[2], kind, false)),
                   Ref(qelpy::NewReference(&things[5], kind, false, &owner)),
                   Ref(qelpy::NewReference(&things[5], list, true)),
                   Ref(qelpy::NewReference(&widened, wider, true))};
  qelpy::HandOver(&things[1], kind);
  EXPECT_EQ(listed(), at({0, 1, 2, 4, 5}));
  qelpy::ForgetViewsInto(&owner);  // things[5] stays live as a list
  EXPECT_EQ(listed(), at({1, 2, 4}));
  EXPECT_TRUE(qelpy::IsLiveObject(&things[5]));
  qelpy::RememberObject(&things[2]);
  qelpy::ForgetObject(&things[4]);
  EXPECT_EQ(listed(), at({1}));
  // A failed result leaves the kind as it was, for a new address and for one live as another.
  Ref failing(Evaluate("class Broken:\n"
                       "    def __init__(self, this): raise ValueError('no')\n"
                       "result = Broken\n"));
  Ref args(Py_BuildValue("(O)", failing.object));
  Ref registered(qelpy::RegisterClass(args.object, kind));
  EXPECT_EQ(qelpy::NewReference(&things[3], kind, true), nullptr);
  EXPECT_EQ(qelpy::NewReference(&things[5], kind, false), nullptr);
  EXPECT_EQ(qelpy::NewReference(&things[1], kind, false), nullptr);
  PyErr_Clear();
  EXPECT_EQ(listed(), at({1}));
  EXPECT_TRUE(qelpy::IsLiveObject(&things[5]));
  qelpy::ForgetObject(&things[1]);
  EXPECT_TRUE(listed().empty());
  for (void const* a : {static_cast<void const*>(&owner), static_cast<void const*>(&things[2]),
                        static_cast<void const*>(&things[5]), static_cast<void const*>(&widened)})
    qelpy::ForgetObject(a);
}

// A result the script never saw takes back what it entered: a view's link to its owner, and the
// state of an address that was live before.
TEST_F(InterpreterTest, AFailedResultLeavesTheLiveSetAsItWas) {
  qelpy::TypeInfo* type = qelpy::RegisterType("_p_FailThing", "FailThing *");
  Ref failing(Evaluate("class Broken:\n"
                       "    def __init__(self, this): raise ValueError('no')\n"
                       "result = Broken\n"));
  int owner = 0, view = 0, loose = 0;
  Ref made(qelpy::NewReference(&owner, type, true));
  Ref handed(qelpy::NewReference(&loose, type, false));
  Ref args(Py_BuildValue("(O)", failing.object));
  Ref registered(qelpy::RegisterClass(args.object, type));
  EXPECT_EQ(qelpy::NewReference(&view, type, false, &owner), nullptr);
  PyErr_Clear();
  EXPECT_FALSE(qelpy::IsLiveObject(&view));
  // Not owned before, so still not freed by a delete entry after a failed owned result.
  EXPECT_EQ(qelpy::NewReference(&loose, type, true), nullptr);
  PyErr_Clear();
  void* address = nullptr;
  EXPECT_EQ(qelpy::ConvertOwned(handed.object, type, &address), -1);
  EXPECT_EQ(ErrorText(), "Type error. Expected _p_FailThing");
  for (void const* a : {static_cast<void const*>(&owner), static_cast<void const*>(&loose)})
    qelpy::ForgetObject(a);
}

TEST_F(InterpreterTest, ResultsBecomeTextUntilAClassIsRegistered) {
  qelpy::TypeInfo* type = qelpy::RegisterType("_p_ResultThing", "ResultThing *");
  Ref none(qelpy::NewReference(nullptr, type, true));
  EXPECT_EQ(none.object, Py_None);

  Ref text(qelpy::NewReference(Address(0xabcdef), type, true));
  ASSERT_TRUE(PyUnicode_Check(text.object));
  EXPECT_STREQ(PyUnicode_AsUTF8(text.object), "_efcdab0000000000_p_ResultThing");

  Ref cls(Evaluate("class Thing:\n"
                   "    def __init__(self, this): self.this = this\n"
                   "result = Thing\n"));
  ASSERT_NE(cls.object, nullptr);
  Ref bad_args(PyTuple_New(0));
  EXPECT_EQ(qelpy::RegisterClass(bad_args.object, type), nullptr);
  PyErr_Clear();
  Ref args(Py_BuildValue("(O)", cls.object));
  Ref registered(qelpy::RegisterClass(args.object, type));
  EXPECT_EQ(registered.object, Py_None);

  Ref owned(qelpy::NewReference(Address(0xabcdef), type, true));
  ASSERT_NE(owned.object, nullptr);
  EXPECT_TRUE(PyObject_IsInstance(owned.object, cls.object));
  Ref this_text(PyObject_GetAttrString(owned.object, "this"));
  EXPECT_STREQ(PyUnicode_AsUTF8(this_text.object), "_efcdab0000000000_p_ResultThing");
  Ref thisown(PyObject_GetAttrString(owned.object, "thisown"));
  ASSERT_NE(thisown.object, nullptr);
  EXPECT_EQ(PyLong_AsLong(thisown.object), 1);

  Ref borrowed(qelpy::NewReference(Address(0xabcdef), type, false));
  EXPECT_FALSE(PyObject_HasAttrString(borrowed.object, "thisown"));
  void* address = nullptr;
  EXPECT_EQ(qelpy::ConvertReference(borrowed.object, type, &address), 0);
  EXPECT_EQ(address, Address(0xabcdef));

  // A class whose constructor fails gives no result and leaves its error.
  Ref failing(Evaluate("class Broken:\n"
                       "    def __init__(self, this): raise ValueError('no')\n"
                       "result = Broken\n"));
  Ref failing_args(Py_BuildValue("(O)", failing.object));
  Ref again(qelpy::RegisterClass(failing_args.object, type));
  EXPECT_EQ(qelpy::NewReference(Address(0x10), type, true), nullptr);
  EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_ValueError));
  PyErr_Clear();
  // The caller frees what the script never saw, so the new address is not left live; an
  // address that was live before stays live.
  EXPECT_FALSE(qelpy::IsLiveObject(Address(0x10)));
  EXPECT_EQ(qelpy::NewReference(Address(0xabcdef), type, true), nullptr);
  PyErr_Clear();
  EXPECT_TRUE(qelpy::IsLiveObject(Address(0xabcdef)));
  qelpy::ForgetObject(Address(0xabcdef));
}

TEST_F(InterpreterTest, ConvertsNames) {
  Ref names(Evaluate("class S(str): pass\n"
                     "class B(bytes): pass\n"
                     "result = ['bond_width', b'raw', S('sub'), B(b'subraw'), 'a\\0b',\n"
                     "          '\\u00e9', 3, None, bytearray(b'x')]\n"));
  ASSERT_NE(names.object, nullptr);
  struct Expected {
    bool ok;
    std::string text;
  } const expected[] = {{true, "bond_width"}, {true, "raw"}, {true, "sub"},
                        {true, "subraw"},     {true, "a"},   {true, "\xc3\xa9"},
                        {false, ""},          {false, ""},   {false, ""}};
  ASSERT_EQ(PyList_Size(names.object), Py_ssize_t(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    std::string out = "unchanged";
    int const status = qelpy::ConvertString(PyList_GetItem(names.object, Py_ssize_t(i)), &out);
    if (expected[i].ok) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(out, expected[i].text);
    } else {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(ErrorText(), "string expected");
    }
  }
}

TEST_F(InterpreterTest, BoundsIndicesByRecordedLength) {
  int storage[3] = {};
  void* other = &storage[1];
  EXPECT_EQ(qelpy::CheckIndex(storage, 7), 0);  // nothing recorded: unchecked
  qelpy::RecordLength(storage, 3);
  long count = 0;
  ASSERT_TRUE(qelpy::RecordedLength(storage, &count));
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(qelpy::RecordedLength(other, &count));
  for (long i : {0L, 2L}) EXPECT_EQ(qelpy::CheckIndex(storage, i), 0) << i;
  for (long i : {-1L, 3L, 1000L}) {
    EXPECT_EQ(qelpy::CheckIndex(storage, i), -1) << i;
    PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
    PyErr_Fetch(&type, &value, &trace);
    EXPECT_EQ(type, PyExc_IndexError);
    Ref text(PyObject_Str(value));
    EXPECT_STREQ(PyUnicode_AsUTF8(text.object), "vector index out of range");
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(trace);
  }
  qelpy::RecordLength(storage, 0);  // an empty array holds no index
  EXPECT_EQ(qelpy::CheckIndex(storage, 0), -1);
  PyErr_Clear();
  qelpy::ForgetLength(storage);
  EXPECT_FALSE(qelpy::RecordedLength(storage, &count));
  EXPECT_EQ(qelpy::CheckIndex(storage, 5), 0);
}

}  // namespace
