"""The parameter store module as scripts use it."""

import ctypes
import os
import subprocess
import sys
import tempfile
import unittest

import _settingsbag as m

STORE_ERROR = "Type error. Expected _p_CParamsManager"
LIBC = ctypes.CDLL(None)
NO_MATCH = "No matching function for overloaded 'CParamsManager_PrintElements'"


def written_to_fd1(call):
    """Bytes that call writes to file descriptor 1, and its result."""
    sys.stdout.flush()
    with tempfile.TemporaryFile() as sink:
        saved = os.dup(1)
        os.dup2(sink.fileno(), 1)
        try:
            result = call()
        finally:
            LIBC.fflush(None)
            os.dup2(saved, 1)
            os.close(saved)
        sink.seek(0)
        return sink.read(), result


def printed(store):
    """What PrintElements writes to standard output."""
    out, result = written_to_fd1(lambda: m.CParamsManager_PrintElements(store))
    assert result is None
    return out


class StoreTest(unittest.TestCase):
    def setUp(self):
        self.store = m.new_CParamsManager()

    def tearDown(self):
        m.delete_CParamsManager(self.store)

    def test_set_and_print_in_order(self):
        self.assertIsNone(m.CParamsManager_SetInt(self.store, "bond_width", 2))
        m.CParamsManager_SetInt(self.store, "bond_width", 3)
        self.assertIsNone(m.CParamsManager_SetFloat(self.store, "width", 0.25))
        m.CParamsManager_SetInt(self.store, "width", 4)
        m.CParamsManager_SetInt(self.store, "Atoms", -1)
        m.CParamsManager_SetFloat(self.store, "scale", 1e8)
        m.CParamsManager_SetFloat(self.store, "one", 1)
        self.assertEqual(
            printed(self.store),
            b"int: Atoms -1\nint: bond_width 3\nint: width 4\n"
            b"float: one 1\nfloat: scale 1e+08\nfloat: width 0.25\n")

    def test_empty_store_prints_nothing(self):
        self.assertEqual(printed(self.store), b"")

    def test_names(self):
        class Text(str):
            pass

        class Raw(bytes):
            pass

        cases = [
            ("plain", b"plain"),
            (b"bytes", b"bytes"),
            (Text("sub_str"), b"sub_str"),
            (Raw(b"sub_bytes"), b"sub_bytes"),
            ("cut\0off", b"cut"),
            (b"cut2\0off", b"cut2"),
            ("\u00c5ngstr\u00f6m", "\u00c5ngstr\u00f6m".encode("utf-8")),
        ]
        for name, stored in cases:
            with self.subTest(name=name):
                store = m.new_CParamsManager()
                m.CParamsManager_SetInt(store, name, 1)
                self.assertEqual(printed(store), b"int: " + stored + b" 1\n")
                m.delete_CParamsManager(store)

    def test_name_of_wrong_kind(self):
        for name in (5, None, 1.5, bytearray(b"x"), ["x"]):
            for setter in (m.CParamsManager_SetInt, m.CParamsManager_SetFloat):
                with self.subTest(name=name, setter=setter.__name__):
                    with self.assertRaises(TypeError) as caught:
                        setter(self.store, name, 1)
                    self.assertEqual(str(caught.exception), "string expected")
        with self.assertRaises(UnicodeEncodeError):
            m.CParamsManager_SetInt(self.store, "\udc80", 1)
        self.assertEqual(printed(self.store), b"")

    def test_store_of_wrong_kind(self):
        text = getattr(self.store, "this", self.store)
        wrong = ["", "CParamsManager", 42, object(), "_" + "0" * 15 + "1_p_Field",
                 text[:-1], text[:10], text.upper()]
        calls = [
            ("SetInt", lambda s: m.CParamsManager_SetInt(s, "a", 1), [None, "NULL"]),
            ("SetFloat", lambda s: m.CParamsManager_SetFloat(s, "a", 1.0), [None, "NULL"]),
            ("delete", m.delete_CParamsManager, []),
        ]
        for name, call, nulls in calls:
            for bad in wrong + nulls:
                with self.subTest(call=name, bad=bad):
                    with self.assertRaises(TypeError) as caught:
                        call(bad)
                    self.assertEqual(str(caught.exception), STORE_ERROR)
        self.assertEqual(printed(self.store), b"")

    def test_stale_and_made_up_stores_are_refused(self):
        store = m.new_CParamsManager()
        m.CParamsManager_SetInt(store, "a", 1)
        m.delete_CParamsManager(store)
        text = getattr(store, "this", store)
        # A live store's address under another number of the same form.
        live = getattr(self.store, "this", self.store)
        digits = bytearray(bytes.fromhex(live[1:17]))
        digits[0] ^= 0x40
        forged = "_" + digits.hex() + "_p_CParamsManager"
        calls = [
            ("SetInt", lambda s: m.CParamsManager_SetInt(s, "a", 2)),
            ("SetFloat", lambda s: m.CParamsManager_SetFloat(s, "a", 2.0)),
            ("PrintElements", lambda s: m.CParamsManager_PrintElements(s)),
            ("delete", m.delete_CParamsManager),
        ]
        for name, call in calls:
            for bad in (store, text, forged):
                with self.subTest(call=name, bad=bad):
                    with self.assertRaises(TypeError) as caught:
                        call(bad)
                    if name != "PrintElements":
                        self.assertEqual(str(caught.exception), STORE_ERROR)
        # Deleting twice is refused each time.
        for _ in range(2):
            with self.assertRaises(TypeError):
                m.delete_CParamsManager(store)
        self.assertEqual(printed(self.store), b"")

    def test_argument_parsing_errors(self):
        with self.assertRaises(TypeError) as caught:
            m.CParamsManager_SetInt(self.store, "a")
        self.assertIn("CParamsManager_SetInt", str(caught.exception))
        with self.assertRaises(TypeError):
            m.CParamsManager_SetInt(self.store, "a", "3")
        with self.assertRaises(TypeError):
            m.CParamsManager_SetFloat(self.store, "a", "x")
        with self.assertRaises(TypeError):
            m.new_CParamsManager(1)
        with self.assertRaises(TypeError):
            m.CParamsManager_SetInt(store=self.store, name="a", value=1)
        self.assertEqual(printed(self.store), b"")

    def test_print_elements_overloads(self):
        cases = [
            ((), NO_MATCH),
            ((self.store, self.store, self.store), NO_MATCH),
            ((42,), NO_MATCH),
            ((self.store, "junk"), NO_MATCH),
            ((self.store, 7), NO_MATCH),
            ((None,), STORE_ERROR),
            ((self.store, None), "null reference"),
            ((self.store, "NULL"), "null reference"),
            ((None, None), STORE_ERROR),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                with self.assertRaises(TypeError) as caught:
                    m.CParamsManager_PrintElements(*args)
                self.assertEqual(str(caught.exception), message)

    def test_print_to_a_native_stream(self):
        # std::cout, handed over as reference text like a stream from another module, which
        # enters it as a live object (qelpy::RememberObject).
        libstdcxx = ctypes.CDLL("libstdc++.so.6")
        cout = ctypes.addressof(ctypes.c_char.in_dll(libstdcxx, "_ZSt4cout"))
        stream = "_" + cout.to_bytes(8, "little").hex() + "_p_std__ostream"
        with self.assertRaises(TypeError):
            m.CParamsManager_PrintElements(self.store, stream)
        pyobjref = ctypes.CDLL("libpyobjref.so")
        pyobjref._ZN5qelpy14RememberObjectEPKv(ctypes.c_void_p(cout))
        m.CParamsManager_SetFloat(self.store, "scale", 0.5)
        m.CParamsManager_SetInt(self.store, "scale", 2)
        out, result = written_to_fd1(lambda: m.CParamsManager_PrintElements(self.store, stream))
        self.assertIsNone(result)
        self.assertEqual(out, b"int: scale 2\nfloat: scale 0.5\n")

    def test_delete_none_does_nothing(self):
        self.assertIsNone(m.delete_CParamsManager(None))
        self.assertIsNone(m.delete_CParamsManager("NULL"))


class RegistrationTest(unittest.TestCase):
    # Registration lasts for the process, so it runs in an interpreter of its own.
    SCRIPT = r'''
import _settingsbag as m

before = m.new_CParamsManager()
assert isinstance(before, str), before
assert before.startswith("_") and before.endswith("_p_CParamsManager"), before
digits = before[1:-len("_p_CParamsManager")]
assert len(digits) == 16 and all(c in "0123456789abcdef" for c in digits), before
assert int.from_bytes(bytes.fromhex(digits), "little") != 0

class CParamsManager:
    def __init__(self, this):
        self.this = this

assert m.CParamsManager_swigregister(CParamsManager) is None
store = m.new_CParamsManager()
assert type(store) is CParamsManager, type(store)
assert store.thisown == 1
assert store.this.endswith("_p_CParamsManager")
m.CParamsManager_SetInt(store, "quality", 2)
m.CParamsManager_SetInt(store.this, "quality", 3)
m.CParamsManager_SetInt(before, "style", 1)
m.CParamsManager_PrintElements(store)

class Wrong:
    this = 12
try:
    m.CParamsManager_SetInt(Wrong(), "x", 1)
    raise AssertionError("accepted")
except TypeError as e:
    assert str(e) == "Type error. Expected _p_CParamsManager", e
m.delete_CParamsManager(store)
m.delete_CParamsManager(before)
'''

    def test_registered_class_wraps_new_stores(self):
        result = subprocess.run([sys.executable, "-c", self.SCRIPT],
                                capture_output=True, env=os.environ)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stdout, b"int: quality 3\n")


if __name__ == "__main__":
    unittest.main()
