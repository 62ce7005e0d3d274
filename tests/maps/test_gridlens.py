"""The map scripting module as scripts use it."""

import os
import subprocess
import sys
import unittest

import _gridlens as m
import _gridlens_testkit as kit

CELLS = ("intp", "doublep", "realtypep", "floatp")
ARRAYS = ("inta", "doublea", "realtypea", "floata")
FAMILY = (
    [e for c in CELLS for e in ("new_" + c, "delete_" + c, c + "_assign", c + "_value",
                                c + "_cast", c + "_frompointer", c + "_swigregister")]
    + [e for a in ARRAYS for e in ("new_" + a, "delete_" + a, a + "___getitem__",
                                   a + "___setitem__", a + "_cast", a + "_frompointer",
                                   a + "_swigregister")]
    + ["double_to_realtype", "realtype_to_double"])

PROXIES = [e for p in ("IntVector", "IntIntVector", "DoubleVector", "DisplayobjectVector",
                        "TextVector", "ImageVector") for e in (
    ["new_" + p, p + "___len__"]
    + ([p + "___nonzero__", p + "_clear", p + "_append"] if p in ("IntVector", "DoubleVector")
       else [p + "_clear", p + "_append", p + "___nonzero__"])
    + [p + s for s in ("_pop", "___getitem__", "___getslice__", "___setitem__",
                       "___setslice__", "___delitem__", "___delslice__")]
    + ["delete_" + p, p + "_swigregister"])]

# The display-object entries are listed in test_gridlens_displayobject.py.
DISPLAYOBJECT_COUNT = 121

QELMAP = ["new_QelMap", "delete_QelMap"] + ["QelMap_" + n for n in (
    "GetPrimitives", "GetSurfacePrimitives", "GetImagePrimitives", "update_map_triangles",
    "draw", "draw_lines", "draw_solids", "draw_surface", "define_field", "SetPlotType",
    "SetRadius", "GetRadius", "SetClipRadius", "SetClipPositions", "SetLightStyle",
    "SetLineStyle", "SetContourLevel", "SetNumberOfContours", "SetMaxContourLevel",
    "SetMinContourLevel", "SetContourLevelStep", "SetPlane", "GetContourLevel",
    "GetMaxContourLevel", "GetMinContourLevel", "GetContourLevelStep", "move_origin",
    "SetCentre", "BuildDisplayList", "ZoomIn", "ZoomOut", "SetColour", "SetColour2",
    "DrawPostscript", "DrawPovRay", "draw_dots", "SetDotSpacing", "GetDotSpacing",
    "SetDotSize", "GetDotSize", "SetLineWidth", "GetLineWidth", "GetLineStyle",
    "swigregister")]
XMAP = ["XMap_xmap_set", "XMap_xmap_get", "new_XMap", "XMap_GetCell", "XMap_GetSpaceGroup",
        "XMap_GetMin", "XMap_GetMax", "XMap_GetMean", "XMap_GetStdDev", "delete_XMap",
        "XMap_swigregister"]
QELXMAP = ["new_QelXMap", "delete_QelXMap", "QelXMap_update_map_triangles",
           "QelXMap_swigregister"]


# The type table: name and the names it also accepts.
TYPES = [
    ("_p_std__vectorTPrimitive_p_t", []),
    ("_p_std__vectorTDisplayobject_t", []),
    ("_p_doublep", []),
    ("_p_XMap", []),
    ("_p_floata", []),
    ("_p_std__vectorTmatrix_t", []),
    ("_p_realtypep", []),
    ("_p_p_SimpleText", []),
    ("_p_SimpleText", []),
    ("_p_double", ["_p_realtype", "_p_doublea", "_p_doublep"]),
    ("_p_QelXMap", []),
    ("_p_intp", []),
    ("_p_realtype", ["_p_double", "_p_doublea", "_p_doublep"]),
    ("_p_Volume", []),
    ("_p_Displayobject", ["_p_QelXMap", "_p_QelMap"]),
    ("_p_std__vectorTdouble_t", []),
    ("_p_floatp", []),
    ("_p_std__vectorTSimpleText_p_t", []),
    ("_p_Cartesian", []),
    ("_p_BillBoard", []),
    ("_p_p_BillBoard", []),
    ("_p_Lighting", []),
    ("_p_Primitive", []),
    ("_p_std__vectorTint_t", []),
    ("_p_QelMap", ["_p_QelXMap"]),
    ("_p_std__vectorTstd__vectorTdouble_t_t", []),
    ("_p_doublea", []),
    ("_p_Plane", []),
    ("_p_matrix", []),
    ("_p_std__vectorTstd__vectorTint_t_t", []),
    ("_p_clipper__XmapTfloat_t", []),
    ("_p_realtypea", []),
    ("_p_Quat", []),
    ("_p_Field", []),
    ("_p_std__vectorTCartesian_t", []),
    ("_p_float", ["_p_floata", "_p_floatp"]),
    ("_p_int", ["_p_inta", "_p_intp"]),
    ("_p_inta", []),
    ("_p_std__vectorTBillBoard_p_t", []),
    ("_p_std__ofstream", []),
]

CONSTANTS = {"MARCHINGCUBES": 0, "CHICKENWIRE": 1, "CONTOURS": 2, "MASK": 3, "WIREFRAME": 0,
             "HIDDENLINE": 1, "DOTS": 2, "SOLID": 3, "POLY": 0, "LINE": 1}


def ref(address, name):
    """Reference text made by hand: the address bytes in memory order, then the type name. The
    address is entered as a live object, as the module would enter one it made."""
    kit.remember(address)
    return "_" + address.to_bytes(8, "little").hex() + name


def digits(text):
    return text[1:17]


def type_name(text):
    return text[17:]


class Fixture(unittest.TestCase):
    def assertRaisesText(self, kind, text, call, *args):
        with self.assertRaises(kind) as caught:
            call(*args)
        self.assertEqual(str(caught.exception), text)

    def assertTypeError(self, text, call, *args):
        self.assertRaisesText(TypeError, text, call, *args)

    def assertIndexError(self, call, *args):
        self.assertRaisesText(IndexError, "vector index out of range", call, *args)


class ModuleTest(Fixture):
    def test_entries_in_order_without_doc_strings(self):
        names = [k for k, v in vars(m).items() if callable(v)]
        self.assertEqual(len(names), 326)
        self.assertEqual(names[:len(FAMILY)], FAMILY)
        free = len(FAMILY) + 2
        self.assertEqual(names[len(FAMILY):free],
                         ["DrawSortedTransparentPrimitives", "ClipMapPoints"])
        displayobject = names[free:free + DISPLAYOBJECT_COUNT]
        self.assertEqual(displayobject[0], "Displayobject_camera_quat_set")
        self.assertEqual(displayobject[-1], "Displayobject_swigregister")
        self.assertEqual(names[free + DISPLAYOBJECT_COUNT:], PROXIES + QELMAP + XMAP + QELXMAP)
        self.assertEqual((len(QELMAP), len(XMAP), len(QELXMAP)), (46, 11, 4))
        for name in names:
            self.assertIsNone(getattr(m, name).__doc__, name)
        self.assertEqual(m.__name__, "_gridlens")

    def test_constants(self):
        constants = {k: v for k, v in vars(m).items() if k.isupper()}
        self.assertEqual(constants, CONSTANTS)
        for name in CONSTANTS:
            self.assertIs(type(getattr(m, name)), int)

    def test_type_table(self):
        for name, also in TYPES:
            with self.subTest(name):
                self.assertEqual(sorted(kit.accepted(name)), sorted([name] + also))


class AcceptanceTest(Fixture):
    ROWS = [
        # (text, expected type, accepted)
        (ref(0x1000, "_p_QelXMap"), "_p_Displayobject", True),
        (ref(0x1000, "_p_QelXMap"), "_p_QelMap", True),
        (ref(0x1000, "_p_QelXMap"), "_p_QelXMap", True),
        (ref(0x1000, "_p_QelMap"), "_p_Displayobject", True),
        (ref(0x1000, "_p_QelMap"), "_p_QelXMap", False),
        (ref(0x1000, "_p_Displayobject"), "_p_QelMap", False),
        (ref(0x1000, "_p_Displayobject"), "_p_QelXMap", False),
        (ref(0x1000, "_p_double"), "_p_realtype", True),
        (ref(0x1000, "_p_realtype"), "_p_double", True),
        (ref(0x1000, "_p_doublea"), "_p_realtype", True),
        (ref(0x1000, "_p_doublep"), "_p_double", True),
        (ref(0x1000, "_p_realtypea"), "_p_double", False),
        (ref(0x1000, "_p_realtypep"), "_p_realtype", False),
        (ref(0x1000, "_p_double"), "_p_doublea", False),
        (ref(0x1000, "_p_floata"), "_p_float", True),
        (ref(0x1000, "_p_floatp"), "_p_float", True),
        (ref(0x1000, "_p_float"), "_p_double", False),
        (ref(0x1000, "_p_inta"), "_p_int", True),
        (ref(0x1000, "_p_intp"), "_p_int", True),
        (ref(0x1000, "_p_int"), "_p_intp", False),
        (ref(0x1000, "_p_p_SimpleText"), "_p_SimpleText", False),
        (ref(0x1000, "_p_std__vectorTint_t"), "_p_std__vectorTdouble_t", False),
        (ref(0x1000, "_p_Displayobject") + "x", "_p_Displayobject", False),
        ("NULL", "_p_Displayobject", True),
        ("", "_p_Displayobject", False),
        ("null", "_p_Displayobject", False),
        ("_p_Displayobject", "_p_Displayobject", False),
        ("_zz00000000000000_p_Displayobject", "_p_Displayobject", False),
    ]

    def test_rows(self):
        for text, expected, accepted in self.ROWS:
            with self.subTest(text=text, expected=expected):
                if accepted:
                    address = kit.converts(text, expected)
                    self.assertEqual(address, None if text == "NULL" else 0x1000)
                else:
                    self.assertTypeError("Type error. Expected " + expected, kit.converts,
                                         text, expected)

    def test_other_forms(self):
        class Holder:
            def __init__(self, this):
                self.this = this

        class NotText:
            this = 5

        text = ref(0x2000, "_p_QelXMap")
        self.assertEqual(kit.converts(Holder(text), "_p_Displayobject"), 0x2000)
        self.assertIsNone(kit.converts(None, "_p_Displayobject"))
        for bad in (NotText(), 17, b"NULL", text.encode(), Holder(ref(0x2000, "_p_Quat"))):
            with self.subTest(bad=bad):
                self.assertTypeError("Type error. Expected _p_Displayobject", kit.converts, bad,
                                     "_p_Displayobject")

    def test_realtype_arrays_pass_only_once_cast(self):
        a = m.new_realtypea(3)
        self.assertTypeError("Type error. Expected _p_realtype", m.realtype_to_double, a)
        self.assertTypeError("Type error. Expected _p_double", m.double_to_realtype, a)
        self.assertTypeError("Type error. Expected _p_double", m.doublea_frompointer, a)
        plain = m.realtypea_cast(a)
        self.assertEqual(plain, "_" + digits(a) + "_p_realtype")
        self.assertEqual(m.realtype_to_double(plain), "_" + digits(a) + "_p_double")
        self.assertEqual(kit.converts(plain, "_p_double"), kit.converts(a, "_p_realtypea"))
        m.delete_realtypea(a)

    def test_relabelling_keeps_all_sixteen_digits(self):
        a = m.new_doublea(2)
        real = m.double_to_realtype(m.doublea_cast(a))
        self.assertEqual(len(digits(a)), 16)
        self.assertEqual(real, "_" + digits(a) + "_p_realtype")
        self.assertEqual(m.realtype_to_double(real), "_" + digits(a) + "_p_double")
        self.assertIsNone(m.double_to_realtype(None))
        self.assertIsNone(m.realtype_to_double("NULL"))
        m.delete_doublea(a)


class FamilyTest(Fixture):
    VALUES = {"intp": (int, 7), "doublep": (float, 2.5), "realtypep": (float, -1.25),
              "floatp": (float, 0.5), "inta": (int, -7), "doublea": (float, 1e300),
              "realtypea": (float, -2.5), "floata": (float, 0.25)}

    def test_cells(self):
        for member in CELLS:
            kind, value = self.VALUES[member]
            with self.subTest(member):
                cell = getattr(m, "new_" + member)()
                self.assertEqual(type_name(cell), "_p_" + member)
                self.assertEqual(kit.recorded(cell, "_p_" + member), 1)
                read = getattr(m, member + "_value")
                self.assertEqual(read(cell), kind(0))
                self.assertIs(type(read(cell)), kind)
                self.assertIsNone(getattr(m, member + "_assign")(cell, value))
                self.assertEqual(read(cell), value)
                plain = getattr(m, member + "_cast")(cell)
                self.assertEqual(plain, "_" + digits(cell) + "_p_" + member[:-1])
                self.assertEqual(getattr(m, member + "_frompointer")(plain), cell)
                self.assertTypeError("null reference", read, None)
                self.assertTypeError("null reference", getattr(m, member + "_assign"), "NULL",
                                     value)
                with self.assertRaises(TypeError):
                    getattr(m, member + "_assign")(cell, "1")
                with self.assertRaises(TypeError):
                    getattr(m, "new_" + member)(1)
                self.assertIsNone(getattr(m, "delete_" + member)(cell))
                self.assertIsNone(kit.recorded(cell, "_p_" + member))
                self.assertIsNone(getattr(m, "delete_" + member)(None))
                self.assertIsNone(getattr(m, "delete_" + member)("NULL"))

    def test_arrays(self):
        for member in ARRAYS:
            kind, value = self.VALUES[member]
            with self.subTest(member):
                get = getattr(m, member + "___getitem__")
                put = getattr(m, member + "___setitem__")
                array = getattr(m, "new_" + member)(5)
                self.assertEqual(type_name(array), "_p_" + member)
                self.assertEqual([get(array, i) for i in range(5)], [kind(0)] * 5)
                self.assertIsNone(put(array, 4, value))
                self.assertEqual(get(array, 4), value)
                self.assertIs(type(get(array, 4)), kind)
                plain = getattr(m, member + "_cast")(array)
                self.assertEqual(type_name(plain), "_p_" + member[:-1])
                view = getattr(m, member + "_frompointer")(plain)
                self.assertEqual(view, array)
                for bad in (-1, 5, 1 << 30):
                    self.assertIndexError(get, array, bad)
                    self.assertIndexError(put, view, bad, value)
                self.assertTypeError("null reference", get, None, 0)
                self.assertTypeError("null reference", put, "NULL", 0, value)
                self.assertIsNone(getattr(m, "delete_" + member)(array))
                self.assertIsNone(getattr(m, "delete_" + member)(None))

    def test_counts(self):
        for member in ARRAYS:
            with self.subTest(member):
                empty = getattr(m, "new_" + member)(-3)
                self.assertEqual(kit.recorded(empty, "_p_" + member), 0)
                self.assertIndexError(getattr(m, member + "___getitem__"), empty, 0)
                # A cell seen over the empty array has no element either.
                cell = getattr(m, member[:-1] + "p_frompointer")(
                    getattr(m, member + "_cast")(empty))
                self.assertIndexError(getattr(m, member[:-1] + "p_value"), cell)
                getattr(m, "delete_" + member)(empty)
                with self.assertRaises(OverflowError):
                    getattr(m, "new_" + member)(2 ** 31)
                with self.assertRaises(TypeError):
                    getattr(m, "new_" + member)(2.0)

    def test_single_precision(self):
        cell = m.new_floatp()
        m.floatp_assign(cell, 0.1)
        self.assertEqual(m.floatp_value(cell), 0.10000000149011612)
        m.delete_floatp(cell)
        array = m.new_floata(1)
        m.floata___setitem__(array, 0, 0.1)
        self.assertEqual(m.floata___getitem__(array, 0), 0.10000000149011612)
        m.delete_floata(array)
        double = m.new_doublep()
        m.doublep_assign(double, 0.1)
        self.assertEqual(m.doublep_value(double), 0.1)
        m.delete_doublep(double)

    def test_delete_takes_only_its_own_name(self):
        array = m.new_doublea(2)
        bare = m.doublea_cast(array)
        self.assertTypeError("Type error. Expected _p_doublea", m.delete_doublea, bare)
        cell = m.new_doublep()
        self.assertTypeError("Type error. Expected _p_doublea", m.delete_doublea, cell)
        self.assertTypeError("Type error. Expected _p_doublep", m.delete_doublep, array)
        self.assertTypeError("Type error. Expected _p_realtypea", m.delete_realtypea, array)
        m.delete_doublep(cell)
        self.assertIsNone(m.delete_doublea(m.doublea_frompointer(bare)))

    def test_deleted_storage_is_refused(self):
        # A second delete, or any use after the delete, must not reach the freed storage.
        for make, delete, use, name in (
                (m.new_intp, m.delete_intp, m.intp_value, "_p_intp"),
                (m.new_doublep, m.delete_doublep, m.doublep_value, "_p_doublep"),
                (lambda: m.new_floata(3), m.delete_floata,
                 lambda a: m.floata___getitem__(a, 0), "_p_floata"),
                (lambda: m.new_realtypea(3), m.delete_realtypea, m.realtypea_cast,
                 "_p_realtypea"),
                (m.new_Displayobject, m.delete_Displayobject, m.Displayobject_GetPrimitives,
                 "_p_Displayobject")):
            made = make()
            self.assertIsNone(delete(made))
            expected = "Type error. Expected " + name
            self.assertTypeError(expected, delete, made)
            self.assertTypeError(expected, use, made)

    def test_members_take_their_own_and_views_their_plain_names(self):
        made = {c: getattr(m, "new_" + c)() for c in CELLS}
        made.update({a: getattr(m, "new_" + a)(2) for a in ARRAYS})
        plain_of = {"intp": "int", "inta": "int", "doublep": "double", "doublea": "double",
                    "realtypep": "realtype", "realtypea": "realtype", "floatp": "float",
                    "floata": "float"}
        # What each frompointer takes directly, besides its plain name.
        takes = {"int": {"intp", "inta"}, "double": {"doublep", "doublea"},
                 "realtype": {"doublep", "doublea"}, "float": {"floatp", "floata"}}
        for member in made:
            for source, handle in made.items():
                with self.subTest(member=member, source=source):
                    frompointer = getattr(m, member + "_frompointer")
                    plain = plain_of[member]
                    if source in takes[plain]:
                        self.assertEqual(digits(frompointer(handle)), digits(handle))
                    else:
                        self.assertTypeError("Type error. Expected _p_" + plain, frompointer,
                                             handle)
                    read = (getattr(m, member + "_value", None)
                            or (lambda h: getattr(m, member + "___getitem__")(h, 0)))
                    if source != member:
                        self.assertTypeError("Type error. Expected _p_" + member, read, handle)
        for member, handle in made.items():
            getattr(m, "delete_" + member)(handle)


class ConversionTest(Fixture):
    def test_exceptions_become_interpreter_errors(self):
        self.assertRaisesText(RuntimeError, "Missing file: x.map", kit.throw_runtime,
                              "Missing file: x.map")
        with self.assertRaises(MemoryError):
            kit.throw_bad_alloc()
        self.assertRaisesText(RuntimeError, "unknown native exception", kit.throw_other)


REGISTRATION = r"""
import _gridlens as m

class Handle:
    def __init__(self, this):
        self.this = this

for name in ("doublea", "intp", "floatp", "inta"):
    getattr(m, name + "_swigregister")(Handle)

array = m.new_doublea(2)
assert isinstance(array, Handle) and array.thisown == 1, array
plain = m.doublea_cast(array)
assert isinstance(plain, str) and plain.endswith("_p_double")
view = m.doublea_frompointer(plain)
assert isinstance(view, Handle) and not hasattr(view, "thisown")
assert view.this == array.this
m.doublea___setitem__(view, 1, 4.5)
assert m.doublea___getitem__(array, 1) == 4.5
m.delete_doublea(array)
cell = m.new_intp()
assert cell.thisown == 1 and m.intp_value(cell) == 0
assert isinstance(m.intp_cast(cell), str)
assert not hasattr(m.intp_frompointer(m.intp_cast(cell)), "thisown")
m.delete_intp(cell)
f = m.new_floatp()
assert f.thisown == 1
m.delete_floatp(f)
assert isinstance(m.new_doublep(), str)
print("registered")
"""

HUGE = r"""
import resource
import _gridlens as m

with open("/proc/self/statm") as f:
    size = int(f.read().split()[0]) * 4096
limit = size + (512 << 20)
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
for member in ("inta", "doublea", "realtypea", "floata"):
    try:
        getattr(m, "new_" + member)(2 ** 31 - 1)
    except MemoryError:
        pass
    else:
        raise AssertionError(member)
a = m.new_doublea(1000)
m.doublea___setitem__(a, 999, 1.5)
assert m.doublea___getitem__(a, 999) == 1.5
m.delete_doublea(a)
print("refused")
"""

LOOP = r"""
import os
import _gridlens as m

# The address sanitizer keeps freed memory in quarantine: there the loop runs for its findings.
SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")

def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096

def once(k):
    for member in ("intp", "doublep", "realtypep", "floatp"):
        cell = getattr(m, "new_" + member)()
        getattr(m, member + "_value")(getattr(m, member + "_frompointer")(
            getattr(m, member + "_cast")(cell)))
        getattr(m, "delete_" + member)(cell)
    for member in ("inta", "doublea", "realtypea", "floata"):
        array = getattr(m, "new_" + member)(64)
        getattr(m, member + "___setitem__")(array, 63, 1)
        getattr(m, "delete_" + member)(getattr(m, member + "_frompointer")(
            getattr(m, member + "_cast")(array)))

for k in range(2000):
    once(k)
start = rss()
for k in range(20000):
    once(k)
grown = rss() - start
assert SANITIZED or grown < 2 << 20, grown
print("steady")
"""


class ProcessTest(unittest.TestCase):
    def run_script(self, script):
        done = subprocess.run([sys.executable, "-B", "-c", script], capture_output=True,
                              text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_registered_classes_own_only_what_was_made(self):
        self.assertEqual(self.run_script(REGISTRATION), "registered\n")

    @unittest.skipIf("asan" in os.environ.get("LD_PRELOAD", ""),
                     "the address sanitizer reserves more address space than the limit allows")
    def test_unallocatable_counts_raise_memory_error(self):
        self.assertEqual(self.run_script(HUGE), "refused\n")

    def test_make_and_delete_loop_keeps_memory_steady(self):
        self.assertEqual(self.run_script(LOOP), "steady\n")


if __name__ == "__main__":
    unittest.main()
