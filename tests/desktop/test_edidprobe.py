"""The EDID probe module as scripts use it."""

import unittest

import _edidprobe as m

NAMES = ["getMonitorHexEDIDFromRegistry", "new_StringVector", "StringVector___len__",
         "StringVector___nonzero__", "StringVector_clear", "StringVector_append",
         "StringVector_pop", "StringVector___getitem__", "StringVector___getslice__",
         "StringVector___setitem__", "StringVector___setslice__", "StringVector___delitem__",
         "StringVector___delslice__", "delete_StringVector", "StringVector_swigregister"]


class ModuleTest(unittest.TestCase):
    def assertRaisesText(self, error, text, f, *args):
        with self.assertRaises(error) as caught:
            f(*args)
        self.assertEqual(str(caught.exception), text)

    def test_names_in_order(self):
        names = [k for k, v in vars(m).items() if callable(v)]
        self.assertEqual(names, NAMES)
        for name in names:
            self.assertIsNone(getattr(m, name).__doc__)
        self.assertEqual([k for k in vars(m) if k.isupper()], [])

    def test_probe_gives_a_tuple_of_texts(self):
        texts = m.getMonitorHexEDIDFromRegistry()
        self.assertIs(type(texts), tuple)
        for text in texts:
            self.assertIn(len(text), (0, 256))
        with self.assertRaises(TypeError):
            m.getMonitorHexEDIDFromRegistry(1)

    def test_string_vector(self):
        v = m.new_StringVector(["a", "b\u00e9", "c"])
        self.assertEqual(m.StringVector___len__(v), 3)
        self.assertEqual(m.StringVector___getitem__(v, -2), "b\u00e9")
        self.assertEqual(m.StringVector___getslice__(v, 1, 99), ("b\u00e9", "c"))
        m.StringVector___setslice__(v, 0, 1, v)
        self.assertEqual(m.StringVector___getslice__(v, 0, 99), ("a", "b\u00e9", "c", "b\u00e9",
                                                                 "c"))
        m.StringVector___delslice__(v, 1, 3)
        m.StringVector_append(v, "x\0y")
        self.assertEqual(m.StringVector_pop(v), "x")
        m.StringVector___setitem__(v, 0, "z")
        m.StringVector___delitem__(v, -1)
        self.assertEqual(m.StringVector___getslice__(v, 0, 9), ("z", "b\u00e9"))
        self.assertRaisesText(TypeError, "string expected", m.StringVector_append, v, b"bytes")
        self.assertRaisesText(TypeError, "string expected", m.StringVector___setitem__, v, 0, 3)
        self.assertRaisesText(IndexError, "vector index out of range",
                              m.StringVector___getitem__, v, 2)
        m.StringVector_clear(v)
        self.assertRaisesText(IndexError, "pop from empty vector", m.StringVector_pop, v)
        self.assertIs(m.StringVector___nonzero__(v), 0)
        m.delete_StringVector(v)
        self.assertIsNone(m.delete_StringVector(None))

    def test_constructor_and_sequence_rule(self):
        no_match = "No matching function for overloaded 'new_StringVector'"
        rows = [((), ()), ((2,), ("", "")), ((2, "ab"), ("ab", "ab")), (([],), ()),
                ((("p", "q"),), ("p", "q"))]
        for args, expected in rows:
            with self.subTest(args=args):
                v = m.new_StringVector(*args)
                self.assertEqual(m.StringVector___getslice__(v, 0, 9), expected)
                m.delete_StringVector(v)
        self.assertRaisesText(TypeError, no_match, m.new_StringVector, 2, b"ab")
        self.assertRaisesText(TypeError, no_match, m.new_StringVector, [b"ab"])
        self.assertRaisesText(TypeError, "vector<std::string> expected", m.new_StringVector,
                              ["a", 1])
        self.assertRaisesText(ValueError, "negative count", m.new_StringVector, -1)
        self.assertEqual(m.StringVector___len__(("a", "b")), 2)
        self.assertIs(m.StringVector___nonzero__(["a"]), 1)
        self.assertRaisesText(TypeError, "vector<std::string> expected", m.StringVector___len__,
                              ("a", b"b"))
        self.assertRaisesText(TypeError, "Type error. Expected _p_std__vectorTstd__string_t",
                              m.StringVector_clear, ("a",))


if __name__ == "__main__":
    unittest.main()
