"""The vector proxies of the map scripting module."""

import os
import subprocess
import sys
import unittest

import _gridlens as m
import _gridlens_testkit as kit

PROXIES = ("IntVector", "IntIntVector", "DoubleVector", "DisplayobjectVector", "TextVector",
           "ImageVector")
TYPE = {"IntVector": "_p_std__vectorTint_t", "DoubleVector": "_p_std__vectorTdouble_t",
        "IntIntVector": "_p_std__vectorTstd__vectorTint_t_t",
        "DisplayobjectVector": "_p_std__vectorTDisplayobject_t",
        "TextVector": "_p_std__vectorTSimpleText_p_t",
        "ImageVector": "_p_std__vectorTBillBoard_p_t"}
MESSAGE = {"IntVector": "vector<int> expected", "DoubleVector": "vector<double> expected",
           "IntIntVector": "vector<std::vector<(int)>> expected",
           "DisplayobjectVector": "vector<Displayobject> expected",
           "TextVector": "vector<p.SimpleText> expected",
           "ImageVector": "vector<p.BillBoard> expected"}


def entries(proxy):
    head = ["new_" + proxy, proxy + "___len__"]
    if proxy in ("IntVector", "DoubleVector"):
        head += [proxy + "___nonzero__", proxy + "_clear", proxy + "_append"]
    else:
        head += [proxy + "_clear", proxy + "_append", proxy + "___nonzero__"]
    return head + [proxy + s for s in ("_pop", "___getitem__", "___getslice__",
                                       "___setitem__", "___setslice__", "___delitem__",
                                       "___delslice__")] + ["delete_" + proxy,
                                                            proxy + "_swigregister"]


def address(text):
    return int.from_bytes(bytes.fromhex(text[1:17]), "little")


def call(proxy, op, *args):
    name = "new_" + proxy if op == "new" else ("delete_" + proxy if op == "delete"
                                               else proxy + op)
    return getattr(m, name)(*args)


class Kind:
    """How a test makes elements of one proxy by key, and reads keys back."""

    def __init__(self, proxy):
        self.proxy = proxy
        self.made = []  # (text, type) the kit made, released at the end
        self.owned = []  # owned copies handed out by the module
        self.images = {}

    def element(self, key):
        """An argument append and the sequence rule take, standing for key."""
        p = self.proxy
        if p == "IntVector":
            return key
        if p == "DoubleVector":
            return float(key)
        if p == "IntIntVector":
            v = m.new_IntVector(1, key)
            self.owned.append((v, "IntVector"))
            return v
        if p == "DisplayobjectVector":
            obj, first, second = kit.displayobject(float(key))
            self.made += [(obj, "_p_Displayobject"), (first, "_p_Primitive"),
                          (second, "_p_Primitive")]
            return obj
        if p == "TextVector":
            label = kit.label(str(key))
            self.made.append((label, "_p_SimpleText"))
            return label
        image = kit.billboard()
        self.made.append((image, "_p_BillBoard"))
        self.images[image[1:17]] = key
        return image

    def setitem_element(self, key):
        x = self.element(key)
        if self.proxy in ("TextVector", "ImageVector"):
            element = "_p_SimpleText" if self.proxy == "TextVector" else "_p_BillBoard"
            pointer = kit.pointer_to(x, element, "_p_p" + element[2:])
            self.made.append((pointer, "_p_p" + element[2:]))
            return pointer
        return x

    def key(self, item, owned=False):
        """The key of an item the module handed back; owned copies are freed."""
        p = self.proxy
        if p in ("IntVector", "DoubleVector"):
            return int(item)
        if p == "IntIntVector":
            if isinstance(item, tuple):
                return item[0]
            values = m.IntVector___getslice__(item, 0, 99)
            if owned:
                m.delete_IntVector(item)
            return values[0]
        if p == "DisplayobjectVector":
            dx = kit.dx(item)
            if owned:
                kit.release(item, "_p_Displayobject")
            return int(dx)
        if p == "TextVector":
            return int(kit.label_text(item))
        return self.images[item[1:17]]

    def make(self, keys):
        v = call(self.proxy, "new")
        for k in keys:
            call(self.proxy, "_append", v, self.element(k))
        return v

    def keys(self, v):
        n = call(self.proxy, "___len__", v)
        return [self.key(call(self.proxy, "___getitem__", v, i)) for i in range(n)]

    def release(self):
        for v, proxy in self.owned:
            call(proxy, "delete", v)
        for text, name in self.made:
            kit.release(text, name)


class ProxyCase(unittest.TestCase):
    def setUp(self):
        self.kinds = []

    def tearDown(self):
        for kind in self.kinds:
            kind.release()

    def kind(self, proxy):
        k = Kind(proxy)
        self.kinds.append(k)
        return k

    def assertRaisesText(self, error, text, f, *args):
        with self.assertRaises(error) as caught:
            f(*args)
        self.assertEqual(str(caught.exception), text)


class EntryTest(ProxyCase):
    def test_fourteen_entries_each_in_order(self):
        names = [k for k, v in vars(m).items() if callable(v)]
        for proxy in PROXIES:
            with self.subTest(proxy):
                start = names.index("new_" + proxy)
                self.assertEqual(names[start:start + 14], entries(proxy))
        starts = [names.index("new_" + p) for p in PROXIES]
        self.assertEqual(starts, sorted(starts))


class EdgeCaseTest(ProxyCase):
    """Edge cases on v = 10..14, over every proxy."""

    def each(self, test):
        for proxy in PROXIES:
            with self.subTest(proxy):
                kind = self.kind(proxy)
                v = kind.make([10, 11, 12, 13, 14])
                try:
                    test(kind, v)
                finally:
                    call(proxy, "delete", v)

    def test_items(self):
        def items(kind, v):
            p = kind.proxy
            self.assertEqual(kind.key(call(p, "___getitem__", v, -1)), 14)
            self.assertEqual(kind.key(call(p, "___getitem__", v, 0)), 10)
            for bad in (-6, 5, 2 ** 31 - 1):
                self.assertRaisesText(IndexError, "vector index out of range", call, p,
                                      "___getitem__", v, bad)
                self.assertRaisesText(IndexError, "vector index out of range", call, p,
                                      "___delitem__", v, bad)
            self.assertRaisesText(IndexError, "vector index out of range", call, p,
                                  "___setitem__", v, 99, kind.setitem_element(1))
            self.assertEqual(kind.keys(v), [10, 11, 12, 13, 14])
            call(p, "___setitem__", v, -2, kind.setitem_element(3))
            call(p, "___delitem__", v, -5)
            self.assertEqual(kind.keys(v), [11, 12, 3, 14])
        self.each(items)

    def test_slices(self):
        cases = [((1, 3), [11, 12]), ((-2, 2147483647), [13, 14]), ((3, 1), []),
                 ((7, 9), []), ((-9, -8), []), ((0, 5), [10, 11, 12, 13, 14])]

        def slices(kind, v):
            for (i, j), expected in cases:
                got = call(kind.proxy, "___getslice__", v, i, j)
                self.assertIs(type(got), tuple)
                self.assertEqual([kind.key(x, owned=True) for x in got], expected, (i, j))
        self.each(slices)

    def test_replacements(self):
        cases = [((1, 3), [9], [10, 9, 13, 14]),
                 ((1, 3), [8, 9], [10, 8, 9, 13, 14]),
                 ((7, 9), [5], [10, 11, 12, 13, 14, 5]),
                 ((3, 1), [5], [10, 11, 12, 5, 13, 14]),
                 ((-2, 2147483647), [], [10, 11, 12]),
                 ((0, 0), [7, 8], [7, 8, 10, 11, 12, 13, 14])]
        for proxy in PROXIES:
            for (i, j), w, expected in cases:
                with self.subTest(proxy=proxy, slice=(i, j), w=w):
                    kind = self.kind(proxy)
                    v = kind.make([10, 11, 12, 13, 14])
                    call(proxy, "___setslice__", v, i, j, [kind.element(k) for k in w])
                    self.assertEqual(kind.keys(v), expected)
                    call(proxy, "delete", v)

    def test_replacing_by_itself(self):
        def itself(kind, v):
            call(kind.proxy, "___setslice__", v, 0, 2, v)
            self.assertEqual(kind.keys(v), [10, 11, 12, 13, 14, 12, 13, 14])
        self.each(itself)

    def test_removals(self):
        def removals(kind, v):
            p = kind.proxy
            call(p, "___delslice__", v, 3, 1)
            call(p, "___delslice__", v, 7, 9)
            self.assertEqual(kind.keys(v), [10, 11, 12, 13, 14])
            call(p, "___delslice__", v, 1, -2)
            self.assertEqual(kind.keys(v), [10, 13, 14])
            self.assertEqual(kind.key(call(p, "_pop", v), owned=True), 14)
            call(p, "_clear", v)
            self.assertEqual(call(p, "___len__", v), 0)
            self.assertRaisesText(IndexError, "pop from empty vector", call, p, "_pop", v)
            self.assertEqual(call(p, "___len__", v), 0)
        self.each(removals)

    def test_truth(self):
        for proxy in PROXIES:
            with self.subTest(proxy):
                kind = self.kind(proxy)
                empty, one = kind.make([]), kind.make([1])
                self.assertIs(call(proxy, "___nonzero__", empty), 0)
                self.assertIs(call(proxy, "___nonzero__", one), 1)
                call(proxy, "delete", empty)
                call(proxy, "delete", one)

    def test_wrong_vectors(self):
        for proxy in PROXIES:
            with self.subTest(proxy):
                kind = self.kind(proxy)
                other = m.new_IntVector() if proxy != "IntVector" else m.new_DoubleVector()
                expected = "Type error. Expected " + TYPE[proxy]
                for op, args in (("_clear", ()), ("_pop", ()), ("___getitem__", (0,)),
                                 ("___getslice__", (0, 1)), ("___delitem__", (0,)),
                                 ("___delslice__", (0, 1)), ("delete", ())):
                    self.assertRaisesText(TypeError, expected, call, proxy, op, other, *args)
                    if op != "delete":
                        self.assertRaisesText(TypeError, "null reference", call, proxy, op,
                                              None, *args)
                self.assertIsNone(call(proxy, "delete", None))
                # v of __len__ goes by the sequence rule: the conversion message.
                self.assertRaisesText(TypeError, MESSAGE[proxy], call, proxy, "___len__", other)
                self.assertRaisesText(TypeError, MESSAGE[proxy], call, proxy, "___len__", 5)
                self.assertRaisesText(TypeError, "null reference", call, proxy, "___len__",
                                      "NULL")
                v = kind.make([1])
                self.assertRaisesText(TypeError, MESSAGE[proxy], call, proxy, "___setslice__",
                                      v, 0, 1, other)
                self.assertRaisesText(TypeError, MESSAGE[proxy], call, proxy, "___setslice__",
                                      v, 0, 1, [kind.element(2), "x"])
                self.assertEqual(kind.keys(v), [1])
                call(proxy, "delete", v)
                if proxy in ("IntVector", "DoubleVector"):
                    m.delete_DoubleVector(other) if proxy == "IntVector" else None
                if proxy != "IntVector":
                    m.delete_IntVector(other)

    def test_negative_counts(self):
        values = {"IntVector": 1, "DoubleVector": 1.0}
        for proxy in PROXIES:
            with self.subTest(proxy):
                kind = self.kind(proxy)
                self.assertRaisesText(ValueError, "negative count", call, proxy, "new", -1)
                value = values.get(proxy) or kind.setitem_element(1)
                self.assertRaisesText(ValueError, "negative count", call, proxy, "new", -3,
                                      value)
                with self.assertRaises(OverflowError):
                    call(proxy, "new", 2 ** 31)


class ConstructorTest(ProxyCase):
    NO_MATCH = "No matching function for overloaded 'new_%s'"

    def values(self, proxy, v):
        return Kind(proxy).keys(v)

    def test_int_vector_forms(self):
        iv = m.new_IntVector([4, 5])
        dv = m.new_DoubleVector()
        rows = [
            ((), []),
            ((3,), [0, 0, 0]),
            ((True,), [0]),
            ((3, 7), [7, 7, 7]),
            (([],), []),
            (((),), []),
            (([1, True],), [1, 1]),
            (((2 ** 31 - 1, -2 ** 31),), [2 ** 31 - 1, -2 ** 31]),
            ((iv,), [4, 5]),
        ]
        for args, expected in rows:
            with self.subTest(args=args):
                v = m.new_IntVector(*args)
                self.assertEqual([m.IntVector___getitem__(v, i)
                                  for i in range(m.IntVector___len__(v))], expected)
                m.delete_IntVector(v)
        refused = [
            (([1, 2.5],), TypeError, "vector<int> expected"),
            (([1, 2 ** 31],), TypeError, "vector<int> expected"),
            (([2.5],), TypeError, self.NO_MATCH % "IntVector"),
            (([2 ** 31],), TypeError, self.NO_MATCH % "IntVector"),
            ((3, 7.0), TypeError, self.NO_MATCH % "IntVector"),
            ((dv,), TypeError, self.NO_MATCH % "IntVector"),
            ((1, 2, 3), TypeError, self.NO_MATCH % "IntVector"),
            ((2.0,), TypeError, self.NO_MATCH % "IntVector"),
            (("ab",), TypeError, self.NO_MATCH % "IntVector"),
            ((2 ** 31,), OverflowError, None),
            ((2, 2 ** 31), OverflowError, None),
            (("NULL",), TypeError, "null reference"),
            ((None,), TypeError, "null reference"),
        ]
        for args, error, text in refused:
            with self.subTest(args=args):
                with self.assertRaises(error) as caught:
                    m.new_IntVector(*args)
                if text:
                    self.assertEqual(str(caught.exception), text)
        # The copy is independent.
        copy = m.new_IntVector(iv)
        m.IntVector_append(copy, 6)
        self.assertEqual(m.IntVector___len__(iv), 2)
        m.delete_IntVector(copy)
        m.delete_IntVector(iv)
        m.delete_DoubleVector(dv)

    def test_double_vector_forms(self):
        rows = [((2, 1), [1.0, 1.0]), (([1, 2.5],), [1.0, 2.5]), ((2, True), [1.0, 1.0]),
                ((1, 2 ** 31), [2147483648.0])]
        for args, expected in rows:
            with self.subTest(args=args):
                v = m.new_DoubleVector(*args)
                self.assertEqual(m.DoubleVector___getslice__(v, 0, 9), tuple(expected))
                self.assertIs(type(m.DoubleVector___getitem__(v, 0)), float)
                m.delete_DoubleVector(v)
        self.assertRaisesText(TypeError, self.NO_MATCH % "DoubleVector", m.new_DoubleVector,
                              [2 ** 31, 1.0])
        self.assertRaisesText(TypeError, "vector<double> expected", m.new_DoubleVector,
                              [1.0, 2 ** 31])
        self.assertRaisesText(TypeError, self.NO_MATCH % "DoubleVector", m.new_DoubleVector,
                              2, "x")

    def test_int_int_vector_forms(self):
        a, b = m.new_IntVector([1, 2]), m.new_IntVector([3])
        v = m.new_IntIntVector(2, [1, 2])
        self.assertEqual([m.IntVector___getslice__(m.IntIntVector___getitem__(v, i), 0, 9)
                          for i in range(2)], [(1, 2), (1, 2)])
        m.delete_IntIntVector(v)
        v = m.new_IntIntVector([a, b])
        self.assertEqual(m.IntVector___getslice__(m.IntIntVector___getitem__(v, 1), 0, 9), (3,))
        m.delete_IntIntVector(v)
        v = m.new_IntIntVector(1, a)
        self.assertEqual(m.IntIntVector_pop(v), (1, 2))
        m.delete_IntIntVector(v)
        self.assertRaisesText(TypeError, self.NO_MATCH % "IntIntVector", m.new_IntIntVector,
                              [[1, 2], [3]])
        self.assertRaisesText(TypeError, self.NO_MATCH % "IntIntVector", m.new_IntIntVector,
                              2, [2.5])
        self.assertRaisesText(TypeError, "vector<int> expected", m.new_IntIntVector, 2, [1, "x"])
        self.assertRaisesText(TypeError, "null reference", m.new_IntIntVector, [a, None])
        self.assertRaisesText(TypeError, "vector<std::vector<(int)>> expected",
                              m.new_IntIntVector, [a, (1,)])
        m.delete_IntVector(a)
        m.delete_IntVector(b)

    def test_object_and_pointer_forms(self):
        obj, first, second = kit.displayobject(4.0)
        label = kit.label("L")
        pointer = kit.pointer_to(label, "_p_SimpleText", "_p_p_SimpleText")
        try:
            v = m.new_DisplayobjectVector(2, obj)
            self.assertEqual([kit.dx(m.DisplayobjectVector___getitem__(v, i)) for i in (0, 1)],
                             [4.0, 4.0])
            m.delete_DisplayobjectVector(v)
            self.assertRaisesText(TypeError, "null reference", m.new_DisplayobjectVector, 2,
                                  None)
            self.assertRaisesText(TypeError, "null reference", m.new_DisplayobjectVector,
                                  [obj, None])
            self.assertRaisesText(TypeError, self.NO_MATCH % "DisplayobjectVector",
                                  m.new_DisplayobjectVector, 2, label)
            v = m.new_TextVector(2, pointer)
            self.assertEqual([kit.label_text(m.TextVector___getitem__(v, i)) for i in (0, 1)],
                             ["L", "L"])
            m.delete_TextVector(v)
            self.assertRaisesText(TypeError, self.NO_MATCH % "TextVector", m.new_TextVector, 2,
                                  label)
            self.assertRaisesText(TypeError, "null reference", m.new_TextVector, 2, None)
            v = m.new_TextVector([label, None])
            self.assertIsNone(m.TextVector___getitem__(v, 1))
            self.assertEqual(m.TextVector___getslice__(v, 0, 2)[1], None)
            m.delete_TextVector(v)
            v = m.new_ImageVector(3)
            self.assertEqual(m.ImageVector___getslice__(v, 0, 9), (None, None, None))
            m.delete_ImageVector(v)
            v = m.new_DisplayobjectVector(1)
            self.assertEqual(kit.primitives(m.DisplayobjectVector___getitem__(v, 0)), [])
            m.delete_DisplayobjectVector(v)
        finally:
            for text, name in ((obj, "_p_Displayobject"), (first, "_p_Primitive"),
                               (second, "_p_Primitive"), (pointer, "_p_p_SimpleText"),
                               (label, "_p_SimpleText")):
                kit.release(text, name)


class ElementTest(ProxyCase):
    def test_sequence_rule(self):
        self.assertEqual(m.IntVector___len__((1, 2, 3)), 3)
        self.assertEqual(m.IntVector___len__([]), 0)
        self.assertEqual(m.DoubleVector___len__([1.5, 2]), 2)
        self.assertRaisesText(TypeError, "vector<int> expected", m.IntVector___len__, (1, "a"))
        self.assertRaisesText(TypeError, "vector<int> expected", m.IntVector___len__, (1, 2.0))
        self.assertRaisesText(TypeError, "vector<double> expected", m.DoubleVector___len__,
                              [1.0, 2 ** 40])
        self.assertIs(m.IntVector___nonzero__((5,)), 1)
        self.assertIs(m.DoubleVector___nonzero__(()), 0)
        self.assertRaisesText(TypeError, "Type error. Expected _p_std__vectorTstd__vectorTint_t_t",
                              m.IntIntVector___nonzero__, ((1,),))

        class Sub(tuple):
            pass

        self.assertEqual(m.IntVector___len__(Sub((1, 2))), 2)

    def test_element_arguments(self):
        iv = m.new_IntVector()
        self.assertRaises(TypeError, m.IntVector_append, iv, 1.5)
        self.assertRaises(OverflowError, m.IntVector_append, iv, 2 ** 31)
        m.IntVector_append(iv, True)
        self.assertEqual(m.IntVector_pop(iv), 1)
        m.delete_IntVector(iv)

        ii = m.new_IntIntVector()
        m.IntIntVector_append(ii, (1, 2))
        self.assertRaisesText(TypeError, "vector<int> expected", m.IntIntVector___setitem__, ii,
                              99, "ab")
        self.assertRaisesText(IndexError, "vector index out of range",
                              m.IntIntVector___setitem__, ii, 99, [3])
        self.assertRaisesText(TypeError, "vector<std::vector<(int)>> expected",
                              m.IntIntVector___setslice__, ii, 0, 1, [(1, 2)])
        # Growth through a view of an element.
        view = m.IntIntVector___getitem__(ii, 0)
        m.IntVector_append(view, 7)
        self.assertEqual(m.IntIntVector_pop(ii), (1, 2, 7))
        m.delete_IntIntVector(ii)

        label = kit.label("first")
        tv = m.new_TextVector()
        m.TextVector_append(tv, label)
        m.TextVector_append(tv, None)
        self.assertEqual(kit.label_text(m.TextVector___getitem__(tv, 0)), "first")
        self.assertIsNone(m.TextVector_pop(tv))
        self.assertRaisesText(TypeError, "Type error. Expected _p_p_SimpleText",
                              m.TextVector___setitem__, tv, 0, label)
        self.assertRaisesText(TypeError, "null reference", m.TextVector___setitem__, tv, 0,
                              None)
        doubles = m.new_DoubleVector()
        self.assertRaisesText(TypeError, "Type error. Expected _p_SimpleText",
                              m.TextVector_append, tv, doubles)
        m.delete_DoubleVector(doubles)
        m.delete_TextVector(tv)
        self.assertEqual(kit.label_text(label), "first")  # the label outlives the vector
        kit.release(label, "_p_SimpleText")

        dv = m.new_DisplayobjectVector()
        self.assertRaisesText(TypeError, "null reference", m.DisplayobjectVector_append, dv, None)
        self.assertRaisesText(TypeError, "Type error. Expected _p_Displayobject",
                              m.DisplayobjectVector_append, dv, label)
        m.delete_DisplayobjectVector(dv)

    def test_equal_lengths_overwrite_in_place(self):
        v = m.new_IntIntVector()
        for k in (10, 11, 12):
            m.IntIntVector_append(v, (k,))
        view = m.IntIntVector___getitem__(v, 1)
        a, b = m.new_IntVector([8]), m.new_IntVector([9])
        m.IntIntVector___setslice__(v, 1, 3, [a, b])
        # The element stayed where it was, so the view shows the new value.
        self.assertEqual(m.IntVector___getslice__(view, 0, 9), (8,))
        m.delete_IntVector(a)
        m.delete_IntVector(b)
        m.delete_IntIntVector(v)

    def test_display_object_views_and_copies(self):
        obj, first, second = kit.displayobject(1.0)
        v = m.new_DisplayobjectVector([obj, obj])
        view = m.DisplayobjectVector___getitem__(v, 0)
        kit.set_dx(view, 5.0)
        self.assertEqual(kit.dx(m.DisplayobjectVector___getitem__(v, 0)), 5.0)
        self.assertEqual(kit.dx(obj), 1.0)
        popped = m.DisplayobjectVector_pop(v)
        self.assertEqual(kit.primitives(popped), [address(first), address(second)])
        self.assertEqual(m.DisplayobjectVector___len__(v), 1)
        kit.release(popped, "_p_Displayobject")
        m.delete_DisplayobjectVector(v)
        # The primitives are the caller's still.
        self.assertEqual(len(kit.primitives(obj)), 2)
        for text, name in ((obj, "_p_Displayobject"), (first, "_p_Primitive"),
                           (second, "_p_Primitive")):
            kit.release(text, name)


    def test_deleted_vectors_are_refused(self):
        for proxy in PROXIES:
            with self.subTest(proxy=proxy):
                v = call(proxy, "new", 2)
                self.assertIsNone(call(proxy, "delete", v))
                strict = "Type error. Expected " + TYPE[proxy]
                for op, args in (("delete", ()), ("_clear", ()), ("_pop", ()),
                                 ("___getitem__", (0,)), ("___delslice__", (0, 2))):
                    with self.assertRaises(TypeError) as caught:
                        call(proxy, op, v, *args)
                    self.assertEqual(str(caught.exception), strict)
                if proxy not in ("IntVector", "DoubleVector"):
                    continue
                with self.assertRaises(TypeError) as caught:
                    call(proxy, "___len__", v)
                self.assertEqual(str(caught.exception), MESSAGE[proxy])


REGISTERED = r"""
import _gridlens as m

class Proxy:
    def __init__(self, this):
        self.this = this

for name in ("IntVector", "IntIntVector", "DoubleVector"):
    getattr(m, name + "_swigregister")(Proxy)
v = m.new_IntIntVector(2, [1])
assert isinstance(v, Proxy) and v.thisown == 1
view = m.IntIntVector___getitem__(v, 0)
assert isinstance(view, Proxy) and not hasattr(view, "thisown")
copies = m.IntIntVector___getslice__(v, 0, 2)
assert all(isinstance(c, Proxy) and c.thisown == 1 for c in copies)
for c in copies:
    m.delete_IntVector(c)
m.delete_IntIntVector(v)

# Display objects: views of elements borrowed, popped and sliced copies owned.
import _gridlens_testkit as kit
obj, first, second = kit.displayobject(1.0)
m.Displayobject_swigregister(Proxy)
m.DisplayobjectVector_swigregister(Proxy)
d = m.new_DisplayobjectVector(3, obj)
assert isinstance(d, Proxy) and d.thisown == 1
view = m.DisplayobjectVector___getitem__(d, 0)
assert isinstance(view, Proxy) and not hasattr(view, "thisown")
copies = m.DisplayobjectVector___getslice__(d, 0, 2)
assert len(copies) == 2 and all(isinstance(c, Proxy) and c.thisown == 1 for c in copies)
popped = m.DisplayobjectVector_pop(d)
assert isinstance(popped, Proxy) and popped.thisown == 1
for c in copies + (popped,):
    m.delete_Displayobject(c)
m.delete_DisplayobjectVector(d)
for text, name in ((obj, "_p_Displayobject"), (first, "_p_Primitive"), (second, "_p_Primitive")):
    kit.release(text, name)
print("registered")
"""

REFUSING = r"""
import _gridlens as m

seen = []

class Refusing:
    def __init__(self, this):
        seen.append(this)
        raise RuntimeError("refused")

class Proxy:
    def __init__(self, this):
        self.this = this

def refused(f, *args):
    try:
        f(*args)
    except RuntimeError:
        return seen[-1]
    raise AssertionError(f.__name__)

# Storage whose instance could not be made is freed; its text must not pass for a live object
# (checked at once, before anything else can be made at that address).
def forgotten(text, delete, name):
    try:
        delete(text)
    except TypeError as e:
        assert str(e) == "Type error. Expected " + name, e
    else:
        raise AssertionError(text)

m.IntVector_swigregister(Refusing)
forgotten(refused(m.new_IntVector, 3), m.delete_IntVector, "_p_std__vectorTint_t")
m.IntVector_swigregister(Proxy)
v = m.new_IntIntVector(2, [1])
m.IntVector_swigregister(Refusing)
forgotten(refused(m.IntIntVector___getslice__, v, 0, 1), m.delete_IntVector,
          "_p_std__vectorTint_t")
m.Displayobject_swigregister(Refusing)
forgotten(refused(m.new_Displayobject), m.delete_Displayobject, "_p_Displayobject")
m.delete_IntIntVector(v)
print("forgotten")
"""

MEMORY = r"""
import resource
import _gridlens as m

with open("/proc/self/statm") as f:
    size = int(f.read().split()[0]) * 4096
limit = size + (768 << 20)
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

def refused(f, *args):
    try:
        f(*args)
    except MemoryError:
        return
    raise AssertionError(f.__name__)

refused(m.new_IntVector, 2 ** 31 - 1)
refused(m.new_DisplayobjectVector, 2 ** 31 - 1)
refused(m.new_DoubleVector, 2 ** 31 - 1, 1.0)
v = m.new_IntVector(100 << 20)  # 400 MB: no room for a second copy
m.IntVector___setitem__(v, -1, 9)
refused(m.new_IntVector, v)
refused(m.IntVector___setslice__, v, 0, 0, (1,))
refused(m.IntVector___getslice__, v, 0, 100 << 20)
refused(m.IntVector_append, v, 5)  # the growth needs a second block
assert m.IntVector___len__(v) == 100 << 20 and m.IntVector___getitem__(v, -1) == 9
m.delete_IntVector(v)
print("refused")
"""

LOOP = r"""
import os
import _gridlens as m
import _gridlens_testkit as kit

SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")

def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096

obj, first, second = kit.displayobject(1.0)
label = kit.label("x")

def once():
    v = m.new_IntIntVector(3, [1, 2])
    m.IntIntVector_append(v, (3,))
    m.IntIntVector___setslice__(v, 0, 2, v)
    m.IntIntVector___delslice__(v, 1, 3)
    for c in m.IntIntVector___getslice__(v, 0, 9):
        m.delete_IntVector(c)
    m.IntIntVector_pop(v)
    m.IntIntVector_clear(v)
    m.delete_IntIntVector(v)
    d = m.new_DisplayobjectVector([obj, obj, obj])
    kit.release(m.DisplayobjectVector_pop(d), "_p_Displayobject")
    m.DisplayobjectVector___setslice__(d, 0, 1, d)
    m.DisplayobjectVector___delitem__(d, 0)
    for c in m.DisplayobjectVector___getslice__(d, 0, 9):
        kit.release(c, "_p_Displayobject")
    m.DisplayobjectVector_clear(d)
    m.delete_DisplayobjectVector(d)
    t = m.new_TextVector([label, None])
    m.TextVector___delslice__(t, 0, 1)
    m.delete_TextVector(t)

for k in range(500):
    once()
start = rss()
for k in range(5000):
    once()
grown = rss() - start
assert SANITIZED or grown < 2 << 20, grown
assert kit.label_text(label) == "x"
for text, name in ((obj, "_p_Displayobject"), (first, "_p_Primitive"), (second, "_p_Primitive"),
                   (label, "_p_SimpleText")):
    kit.release(text, name)
print("steady")
"""


class ProcessTest(unittest.TestCase):
    def run_script(self, script):
        done = subprocess.run([sys.executable, "-B", "-c", script], capture_output=True,
                              text=True, timeout=240)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_registered_proxies(self):
        self.assertEqual(self.run_script(REGISTERED), "registered\n")

    def test_new_objects_of_a_failed_instance_are_forgotten(self):
        self.assertEqual(self.run_script(REFUSING), "forgotten\n")

    @unittest.skipIf("asan" in os.environ.get("LD_PRELOAD", ""),
                     "the address sanitizer reserves more address space than the limit allows")
    def test_allocation_failures_raise_memory_error_and_keep_v(self):
        self.assertEqual(self.run_script(MEMORY), "refused\n")

    def test_delete_clear_pop_and_slice_loop(self):
        self.assertEqual(self.run_script(LOOP), "steady\n")


if __name__ == "__main__":
    unittest.main()
