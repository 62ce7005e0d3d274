"""The joystick module as scripts use it."""

import subprocess
import sys
import unittest

import _padinput as m

FAMILY = ["new_IntVector", "IntVector___len__", "IntVector___nonzero__", "IntVector_clear",
          "IntVector_append", "IntVector_pop", "IntVector___getitem__",
          "IntVector___getslice__", "IntVector___setitem__", "IntVector___setslice__",
          "IntVector___delitem__", "IntVector___delslice__", "delete_IntVector",
          "IntVector_swigregister"]
OWN = ["JoyInfo_buttons_set", "JoyInfo_buttons_get", "JoyInfo_axes_set", "JoyInfo_axes_get",
       "new_JoyInfo", "delete_JoyInfo", "JoyInfo_swigregister", "OpenJoysticks",
       "GetJoystickEvent"]


class ModuleTest(unittest.TestCase):
    def assertRaisesText(self, error, text, f, *args):
        with self.assertRaises(error) as caught:
            f(*args)
        self.assertEqual(str(caught.exception), text)

    def test_names_in_order(self):
        names = [k for k, v in vars(m).items() if callable(v)]
        self.assertEqual(names, FAMILY + OWN)
        for name in names:
            self.assertIsNone(getattr(m, name).__doc__)

    def test_int_vector_is_the_family_one(self):
        v = m.new_IntVector(3, 7)
        m.IntVector___setslice__(v, 0, 1, (1, 2))
        self.assertEqual(m.IntVector___getslice__(v, 0, 9), (1, 2, 7, 7))
        self.assertRaisesText(TypeError, "vector<int> expected", m.IntVector___len__, (1, 2.5))
        self.assertRaisesText(TypeError, "No matching function for overloaded 'new_IntVector'",
                              m.new_IntVector, [2 ** 31])
        m.delete_IntVector(v)

    def test_record_views_and_copies(self):
        r = m.new_JoyInfo()
        buttons = m.JoyInfo_buttons_get(r)
        self.assertEqual(m.IntVector___len__(buttons), 0)
        given = m.new_IntVector([0, 1, 1])
        self.assertIsNone(m.JoyInfo_buttons_set(r, given))
        m.IntVector_append(given, 5)  # the setter copied
        self.assertEqual(m.IntVector___getslice__(m.JoyInfo_buttons_get(r), 0, 9), (0, 1, 1))
        m.IntVector___setitem__(m.JoyInfo_buttons_get(r), 0, 9)  # the getter is a view
        self.assertEqual(m.IntVector___getitem__(buttons, 0), 9)
        m.JoyInfo_axes_set(r, given)
        self.assertEqual(m.IntVector___len__(m.JoyInfo_axes_get(r)), 4)
        self.assertRaisesText(TypeError, "null reference", m.JoyInfo_axes_set, r, None)
        self.assertRaisesText(TypeError, "Type error. Expected _p_std__vectorTint_t",
                              m.JoyInfo_axes_set, r, [1, 2])
        self.assertRaisesText(TypeError, "Type error. Expected _p_JoyInfo",
                              m.JoyInfo_axes_get, given)
        self.assertIsNone(m.JoyInfo_axes_set(None, given))
        self.assertIsNone(m.JoyInfo_buttons_get(None))
        self.assertIsNone(m.delete_JoyInfo(None))
        m.delete_IntVector(given)
        m.delete_JoyInfo(r)

    def test_deleted_records_and_vectors_are_refused(self):
        r = m.new_JoyInfo()
        v = m.new_IntVector(2)
        m.delete_JoyInfo(r)
        m.delete_IntVector(v)
        for f, args, name in ((m.delete_JoyInfo, (r,), "_p_JoyInfo"),
                              (m.JoyInfo_buttons_get, (r,), "_p_JoyInfo"),
                              (m.delete_IntVector, (v,), "_p_std__vectorTint_t"),
                              (m.IntVector_append, (v, 1), "_p_std__vectorTint_t")):
            self.assertRaisesText(TypeError, "Type error. Expected " + name, f, *args)

    def test_polling(self):
        self.assertIs(type(m.OpenJoysticks()), tuple)
        with self.assertRaises(TypeError):
            m.GetJoystickEvent("0")
        with self.assertRaises(OverflowError):
            m.GetJoystickEvent(2 ** 31)


REGISTERED = r"""
import _padinput as m

class Proxy:
    def __init__(self, this):
        self.this = this

m.JoyInfo_swigregister(Proxy)
m.IntVector_swigregister(Proxy)
r = m.GetJoystickEvent(7)
assert isinstance(r, Proxy) and r.thisown == 1
axes = m.JoyInfo_axes_get(r)
assert isinstance(axes, Proxy) and not hasattr(axes, "thisown")
assert m.IntVector___len__(axes) == 0 and m.IntVector___len__(m.JoyInfo_buttons_get(r)) == 0
m.delete_JoyInfo(r)

# A record whose instance could not be made is freed; its text must not pass for a live one.
seen = []

class Refusing:
    def __init__(self, this):
        seen.append(this)
        raise RuntimeError("refused")

m.JoyInfo_swigregister(Refusing)
for make in (m.new_JoyInfo, lambda: m.GetJoystickEvent(7)):
    try:
        make()
    except RuntimeError:
        pass
    else:
        raise AssertionError("instance made")
    try:
        m.delete_JoyInfo(seen[-1])
    except TypeError as e:
        assert str(e) == "Type error. Expected _p_JoyInfo", e
    else:
        raise AssertionError(seen[-1])
print("registered")
"""


VIEWS = r"""
import _padinput as m

def refused(name, f, *args):
    try:
        f(*args)
    except TypeError as e:
        assert str(e) == "Type error. Expected " + name, str(e)
    else:
        raise AssertionError("accepted")

%s
print("done")
"""

# A record's list views are the record's: never freed as vectors, and gone with the record
# (buttons lies at the record's own address).
RECORD_VIEWS = {
    "deleted as vectors": """
r = m.GetJoystickEvent(7)
given = m.new_IntVector([3, 4])
m.JoyInfo_axes_set(r, given)
m.delete_IntVector(given)
for get in (m.JoyInfo_axes_get, m.JoyInfo_buttons_get):
    refused("_p_std__vectorTint_t", m.delete_IntVector, get(r))
assert m.IntVector___getslice__(m.JoyInfo_axes_get(r), 0, 9) == (3, 4)
m.IntVector_append(m.JoyInfo_buttons_get(r), 1)
assert m.IntVector___len__(m.JoyInfo_buttons_get(r)) == 1
m.delete_JoyInfo(r)
""",
    "used after the record": """
r = m.new_JoyInfo()
axes, buttons = m.JoyInfo_axes_get(r), m.JoyInfo_buttons_get(r)
m.delete_JoyInfo(r)
for view in (axes, buttons):
    for k in range(100):
        refused("_p_std__vectorTint_t", m.IntVector_append, view, k)
    refused("_p_std__vectorTint_t", m.delete_IntVector, view)
refused("_p_JoyInfo", m.delete_JoyInfo, r)
""",
}


class ProcessTest(unittest.TestCase):
    def test_registered_classes(self):
        done = subprocess.run([sys.executable, "-B", "-c", REGISTERED], capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "registered\n")

    def test_record_views(self):
        for kind, script in RECORD_VIEWS.items():
            with self.subTest(kind):
                done = subprocess.run([sys.executable, "-B", "-c", VIEWS % script],
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr[-4000:])
                self.assertEqual(done.stdout, "done\n")


if __name__ == "__main__":
    unittest.main()
