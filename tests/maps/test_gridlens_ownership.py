"""Who frees what the map scripting module hands out: a delete entry frees only an object handed
out owned, a borrowed view lives while its owner does (and, for an element of a list, until the
list changes), and a map is not made from a grid clipper cannot hold or from columns of the
wrong kind. A case that once crashed the interpreter runs in a process of its own."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import _gridlens as m
import _gridlens_testkit as kit

FIXTURES = {}

PRELUDE = r"""
import _gridlens as m
import _gridlens_testkit as kit
MAP, MTZ = %r, %r
DOUBLES = "_p_std__vectorTdouble_t"
INTS = "_p_std__vectorTint_t"
TEXTS = "_p_std__vectorTSimpleText_p_t"
IMAGES = "_p_std__vectorTBillBoard_p_t"

def refused(name, f, *args):
    try:
        f(*args)
    except TypeError as e:
        assert str(e) == "Type error. Expected " + name, str(e)
    else:
        raise AssertionError("%%s accepted" %% f.__name__)

def qelxmap():
    x = m.new_XMap(MAP)
    q = m.new_QelXMap(x)
    m.delete_XMap(x)
    return q
"""

DOUBLES = "_p_std__vectorTdouble_t"
INTS = "_p_std__vectorTint_t"
TEXTS = "_p_std__vectorTSimpleText_p_t"
IMAGES = "_p_std__vectorTBillBoard_p_t"

# A borrowed view given to the delete entry of its type: refused, nothing freed, and the view
# and its owner still work.
DELETED_VIEWS = {
    "rot": """
d = m.new_Displayobject()
r = m.Displayobject_rot_get(d)
refused(DOUBLES, m.delete_DoubleVector, r)
n = m.DoubleVector___len__(r)
m.DoubleVector_append(r, 2.5)
assert m.DoubleVector___len__(m.Displayobject_rot_get(d)) == n + 1
m.delete_Displayobject(d)
""",
    "member lists": """
d = m.new_Displayobject()
for get, proxy, name in ((m.Displayobject_drot_get, "DoubleVector", DOUBLES),
                         (m.Displayobject_symm_nos_get, "IntVector", INTS),
                         (m.Displayobject_GetTextPrimitives, "TextVector", TEXTS),
                         (m.Displayobject_GetImagePrimitives, "ImageVector", IMAGES)):
    view = get(d)
    refused(name, getattr(m, "delete_" + proxy), view)
    getattr(m, proxy + "_clear")(view)
    assert getattr(m, proxy + "___len__")(get(d)) == 0
m.delete_Displayobject(d)
""",
    "int list item": """
v = m.new_IntIntVector(2, [1, 2])
item = m.IntIntVector___getitem__(v, 0)
refused(INTS, m.delete_IntVector, item)
m.IntVector_append(item, 3)
assert m.IntVector___getslice__(m.IntIntVector___getitem__(v, 0), 0, 9) == (1, 2, 3)
m.delete_IntIntVector(v)
""",
    "display object item, then its list": """
d = m.new_Displayobject()
v = m.new_DisplayobjectVector(2, d)
item = m.DisplayobjectVector___getitem__(v, 1)
refused("_p_Displayobject", m.delete_Displayobject, item)
m.Displayobject_changevis(item)
assert m.Displayobject_visible_get(m.DisplayobjectVector___getitem__(v, 1)) == 0
m.delete_DisplayobjectVector(v)
m.delete_Displayobject(d)
""",
    "map views": """
q = m.new_QelMap()
refused(IMAGES, m.delete_ImageVector, m.QelMap_GetImagePrimitives(q))
refused(DOUBLES, m.delete_DoubleVector, m.Displayobject_rot_get(q))
assert m.ImageVector___len__(m.QelMap_GetImagePrimitives(q)) == 0
m.delete_QelMap(q)
x = qelxmap()
refused(TEXTS, m.delete_TextVector, m.Displayobject_GetTextPrimitives(x))
refused(INTS, m.delete_IntVector, m.Displayobject_symm_nos_get(x))
m.QelMap_SetContourLevel(x, 1.0)
m.QelXMap_update_map_triangles(x)
m.delete_QelXMap(x)
""",
    "storage of another kind": """
cell, array = m.new_doublep(), m.new_doublea(3)
refused("_p_doublea", m.delete_doublea, m.doublea_frompointer(m.doublep_cast(cell)))
refused("_p_doublep", m.delete_doublep, m.doublep_frompointer(m.doublea_cast(array)))
number = m.new_intp()
refused("_p_inta", m.delete_inta, m.inta_frompointer(m.intp_cast(number)))
m.delete_intp(number)
m.doublep_assign(cell, 1.5)
m.doublea___setitem__(array, 2, 4.0)
assert m.doublep_value(cell) == 1.5 and m.doublea___getitem__(array, 2) == 4.0
m.delete_doublep(cell)
m.delete_doublea(array)
""",
}

# A view used after its owner is deleted, or an element view after its list changed: the type
# error, however often it is tried.
STALE_VIEWS = {
    "rot after its object": """
d = m.new_Displayobject()
r = m.Displayobject_rot_get(d)
m.delete_Displayobject(d)
for k in range(100):
    refused(DOUBLES, m.DoubleVector_append, r, 1.0)
refused(DOUBLES, m.DoubleVector___getitem__, r, 0)
""",
    "member lists after their object": """
d = m.new_Displayobject()
views = [(m.Displayobject_drot_get(d), m.DoubleVector_clear, DOUBLES),
         (m.Displayobject_symm_nos_get(d), m.IntVector_clear, INTS),
         (m.Displayobject_GetTextPrimitives(d), m.TextVector_clear, TEXTS),
         (m.Displayobject_GetImagePrimitives(d), m.ImageVector_clear, IMAGES),
         (m.Displayobject_GetPrimitives(d), m.Displayobject_SetPrimitives,
          "_p_std__vectorTPrimitive_p_t"),
         (m.Displayobject_GetUnitCell(d), m.Displayobject_SetUnitCell,
          "_p_std__vectorTCartesian_t"),
         (m.Displayobject_GetSymmetryMatrices(d), m.Displayobject_SetSymmetryMatrices,
          "_p_std__vectorTmatrix_t")]
other = m.new_Displayobject()
m.delete_Displayobject(d)
for view, use, name in views:
    if use in (m.Displayobject_SetPrimitives, m.Displayobject_SetUnitCell,
               m.Displayobject_SetSymmetryMatrices):
        refused(name, use, other, view)
    else:
        refused(name, use, view)
m.delete_Displayobject(other)
""",
    "map lists after the map": """
q = m.new_QelMap()
images = m.QelMap_GetImagePrimitives(q)
m.delete_QelMap(q)
refused(IMAGES, m.ImageVector_append, images, None)
x = qelxmap()
cell = m.Displayobject_unit_cell_get(x)
rot = m.Displayobject_rot_get(x)
values = m.new_DoubleVector([0.0] * 6)
assert m.ClipMapPoints(values, cell, 100.0) == (0.0,) * 6
m.delete_QelXMap(x)
refused("_p_std__vectorTCartesian_t", m.ClipMapPoints, values, cell, 100.0)
refused(DOUBLES, m.DoubleVector_append, rot, 1.0)
y = qelxmap()
primitives = m.QelMap_GetPrimitives(y)
m.delete_Displayobject(y)  # the whole map, through its base
refused("_p_std__vectorTPrimitive_p_t", kit.converts, primitives, "_p_std__vectorTPrimitive_p_t")
m.delete_DoubleVector(values)
""",
    "map primitives after a re-contour or the map": """
# The map frees every primitive of its list at each re-contour and when it goes.
def contoured():
    x = qelxmap()
    m.QelMap_SetContourLevel(x, 1.0)
    m.QelXMap_update_map_triangles(x)
    assert kit.list_length(m.QelMap_GetPrimitives(x), "_p_std__vectorTPrimitive_p_t") > 0
    return x, m.Displayobject_get_primitive(x, 0)

holder = m.new_Displayobject()
for recontour in (m.QelXMap_update_map_triangles, m.QelMap_update_map_triangles,
                  m.QelMap_ZoomIn, m.QelMap_ZoomOut,
                  lambda x: m.QelMap_move_origin(x, 1.0, 0.0, 0.0),
                  m.delete_QelXMap, m.delete_QelMap, m.delete_Displayobject):
    x, p = contoured()
    m.Displayobject_add_primitive(holder, p)
    m.Displayobject_clear_prims(holder)
    recontour(x)
    for k in range(100):
        refused("_p_Primitive", m.Displayobject_add_primitive, holder, p)
    if recontour not in (m.delete_QelXMap, m.delete_QelMap, m.delete_Displayobject):
        m.delete_QelXMap(x)
m.Displayobject_SetAlpha(holder, 0.5)
m.delete_Displayobject(holder)
""",
    "display object item and its members after the list": """
d = m.new_Displayobject()
v = m.new_DisplayobjectVector(2, d)
item = m.DisplayobjectVector___getitem__(v, 0)
rot = m.Displayobject_rot_get(item)
m.DisplayobjectVector_clear(v)
refused("_p_Displayobject", m.Displayobject_changevis, item)
refused(DOUBLES, m.DoubleVector_append, rot, 1.0)
m.DisplayobjectVector_append(v, d)
rot = m.Displayobject_rot_get(m.DisplayobjectVector___getitem__(v, 0))
m.delete_DisplayobjectVector(v)
refused(DOUBLES, m.DoubleVector_append, rot, 1.0)
m.delete_Displayobject(d)
""",
}

# The lists a map's primitives reach besides the map's own: display objects (general and surface
# lists), elements of display-object lists however made, owned copies of elements, another map's
# own list, the map's own surface list, and a primitive list a call returned.
MAP_HOLDERS = r"""
PRIMS = "_p_std__vectorTPrimitive_p_t"

def counts(d):
    return (kit.list_length(m.Displayobject_GetPrimitives(d), PRIMS),
            kit.list_length(m.Displayobject_GetSurfacePrimitives(d), PRIMS))

def contoured(plain):
    if plain:
        q = m.new_QelMap()
        field = kit.field(4, 4, 4)
        m.QelMap_define_field(q, field)
        kit.release_map(field, "_p_Field")
        m.QelMap_SetMinContourLevel(q, 150.0)
    else:
        q = qelxmap()
        m.QelMap_SetContourLevel(q, 1.0)
    m.QelMap_update_map_triangles(q)
    assert counts(q)[0] > 0
    return q

# Each holder: its display objects as (object, expected counts while the map's primitives
# stand), with what to free at the end.
def holders(q):
    n = counts(q)[0]
    first = m.Displayobject_get_primitive(q, 0)
    objects, lists, frees = [], [], []
    d = m.new_Displayobject()
    m.Displayobject_SetPrimitives(d, m.QelMap_GetPrimitives(q))
    objects.append((d, (n, 0)))
    d = m.new_Displayobject()
    m.Displayobject_add_primitive(d, first)
    m.Displayobject_add_primitive(d, first)
    m.Displayobject_add_surf_primitive(d, first)
    objects.append((d, (2, 1)))
    frees += [(o, m.delete_Displayobject) for o, _ in objects]
    blank = m.new_Displayobject()
    appended = m.new_DisplayobjectVector()
    m.DisplayobjectVector_append(appended, blank)
    m.DisplayobjectVector_append(appended, q)
    stored = m.new_DisplayobjectVector(2, blank)
    m.DisplayobjectVector___setitem__(stored, 1, q)
    filled = m.new_DisplayobjectVector(2, q)
    spliced = m.new_DisplayobjectVector()
    m.DisplayobjectVector___setslice__(spliced, 0, 0, [q, blank, q])
    for v, at in ((appended, [1]), (stored, [1]), (filled, [0, 1]), (spliced, [0, 2])):
        objects += [(m.DisplayobjectVector___getitem__(v, i), (n, 0)) for i in at]
        frees.append((v, m.delete_DisplayobjectVector))
    emptied = m.new_DisplayobjectVector(1, q)
    frees.append((emptied, m.delete_DisplayobjectVector))
    copies = m.DisplayobjectVector___getslice__(filled, 0, 1)
    for copy in copies + (m.DisplayobjectVector_pop(emptied),):
        objects.append((copy, (n, 0)))
        frees.append((copy, m.delete_Displayobject))
    frees.append((blank, m.delete_Displayobject))
    other = qelxmap()  # never contoured: its own list is the one it is given
    m.Displayobject_SetPrimitives(other, m.QelMap_GetPrimitives(q))
    objects.append((other, (n, 0)))
    frees.append((other, m.delete_QelXMap))
    m.Displayobject_add_surf_primitive(q, first)
    m.Displayobject_set_transparent(q, 1)
    transparent = m.Displayobject_GetTransparentPrimitives(q)
    m.Displayobject_set_transparent(q, 0)
    lists.append((transparent, n))
    frees.append((transparent, lambda t: kit.release(t, PRIMS)))
    for o, expected in objects:
        assert counts(o) == expected, (counts(o), expected)
    for l, expected in lists:
        assert kit.list_length(l, PRIMS) == expected
    assert counts(q) == (n, 1)
    return objects, lists, frees

def touch(d):
    m.Displayobject_SetAlpha(d, 0.5)
    m.Displayobject_set_transparent(d, 1)
    m.Displayobject_set_transparent(d, 0)
    for i in range(counts(d)[0]):
        m.Displayobject_get_primitive(d, i)

def check(free, plain, frees_primitives=True):
    q = contoured(plain)
    objects, lists, frees = holders(q)
    kept = [counts(o) for o, _ in objects], [kit.list_length(l, PRIMS) for l, _ in lists]
    gone = free(q)
    for o, _ in objects:
        touch(o)
    now = [counts(o) for o, _ in objects], [kit.list_length(l, PRIMS) for l, _ in lists]
    if frees_primitives:
        assert now == ([(0, 0)] * len(objects), [0] * len(lists)), now
    else:
        assert now == kept, (now, kept)
    if not gone:
        assert counts(q)[0] > 0  # the map's own list, refilled or kept
        assert counts(q)[1] == (0 if frees_primitives else 1)
    for o, f in frees:
        f(o)
    if not gone:
        m.delete_QelMap(q)
"""

# How a map frees its primitives (the result: whether the map went).
MAP_FREES = {
    "QelXMap_update_map_triangles": "m.QelXMap_update_map_triangles(q)",
    "QelMap_update_map_triangles": "m.QelMap_update_map_triangles(q)",
    "ZoomIn": "m.QelMap_ZoomIn(q)",
    "ZoomOut": "m.QelMap_ZoomOut(q)",
    "move_origin by numbers": "m.QelMap_move_origin(q, 1.0, 0.0, 0.0)",
    "move_origin by a point": "m.QelMap_move_origin(q, point)",
    "move_origin by a sequence": "m.QelMap_move_origin(q, (0, 0, 1))",
    "move_origin by an array": "m.QelMap_move_origin(q, m.doublea_frompointer(array))",
    "move_origin by the drag": "kit.set_dx(q, 10.0); m.QelMap_move_origin(q)",
    "delete_QelXMap": "m.delete_QelXMap(q); return True",
    "delete_QelMap": "m.delete_QelMap(q); return True",
    "delete_Displayobject": "m.delete_Displayobject(q); return True",
}

MAP_FREE = MAP_HOLDERS + r"""
array = m.new_doublea(3)
for i, x in enumerate((0.0, 2.0, 0.0)):
    m.doublea___setitem__(array, i, x)
point = kit.cartesian(0, 0.5, 0)
drags = kit.context()  # the drag reads the viewport
if drags:
    kit.gl_reset()
def free(q):
    %s
NAME = %r
if drags or "drag" not in NAME:
    check(free, False)
    if "QelXMap" not in NAME:
        check(free, True)
m.delete_doublea(array)
kit.release(point, "_p_Cartesian")
"""

# Primitives a script adds to a map's list: q is contoured, `first` its first primitive, `other`
# another contoured map, p1 a primitive of `source`, a display object that no map made.
MAP_GIVEN = {
    "its own twice": "m.Displayobject_add_primitive(q, first)",
    "its own twice by a list": """
d = m.new_Displayobject()
m.Displayobject_SetPrimitives(d, m.QelMap_GetPrimitives(q))
m.Displayobject_add_primitive(d, first)
m.Displayobject_SetPrimitives(q, m.Displayobject_GetPrimitives(d))
m.delete_Displayobject(d)
""",
    "another map's": "m.Displayobject_add_primitive(q, m.Displayobject_get_primitive(other, 0))",
    "another map's list": "m.Displayobject_SetPrimitives(q, m.QelMap_GetPrimitives(other))",
    "one no map made": "m.Displayobject_add_primitive(q, p1)",
}

MAP_GIVEN_FREE = MAP_HOLDERS + r"""
q, other = contoured(False), contoured(False)
first = m.Displayobject_get_primitive(q, 0)
source, p1, p2 = kit.displayobject()
theirs, kept = kit.primitives(other), kit.primitives(source)
# A display object of the module holding the others' primitives, its lists never viewed.
keeper = m.new_Displayobject()
for p in (m.Displayobject_get_primitive(other, 0), p1):
    m.Displayobject_add_primitive(keeper, p)
    m.Displayobject_add_surf_primitive(keeper, p)
held = kit.primitives(keeper), kit.primitives(keeper, 1)
%s
FREE = %r
exec(FREE)
assert kit.primitives(other) == theirs and kit.primitives(source) == kept
assert (kit.primitives(keeper), kit.primitives(keeper, 1)) == held
touch(keeper)
m.delete_Displayobject(keeper)
touch(other)
touch(source)
if "delete" not in FREE:
    assert counts(q)[0] > 0 and not set(kit.primitives(q)) & set(theirs + kept)
    m.QelXMap_update_map_triangles(q)
    m.delete_QelXMap(q)
m.QelXMap_update_map_triangles(other)
m.delete_QelXMap(other)
kit.release(source, "_p_Displayobject")
kit.release(p1, "_p_Primitive")  # still its maker's: freed once, here
kit.release(p2, "_p_Primitive")
"""

# Each change of an IntIntVector that may move or free its elements ends the views into it.
LIST_CHANGES = {
    "clear": "m.IntIntVector_clear(v)",
    "erase": "m.IntIntVector___delitem__(v, 0)",
    "erase a slice": "m.IntIntVector___delslice__(v, 0, 1)",
    "append past capacity": "for k in range(1000): m.IntIntVector_append(v, [k])",
    "slice replaced by a longer one": "m.IntIntVector___setslice__(v, 0, 1, [w, w])",
    "insert": "m.IntIntVector___setslice__(v, 0, 0, [w])",
    "pop": "m.IntIntVector_pop(v)",
    "delete": "m.delete_IntIntVector(v)",
}

LIST_CHANGE = """
v = m.new_IntIntVector(3, [1, 2])
w = m.new_IntVector([7])
item = m.IntIntVector___getitem__(v, 2)
%s
for k in range(1000):
    refused(INTS, m.IntVector_append, item, k)
refused(INTS, m.delete_IntVector, item)
m.delete_IntVector(w)
"""


def run(script):
    done = subprocess.run([sys.executable, "-B", "-c",
                           PRELUDE % (FIXTURES["map"], FIXTURES["mtz"]) + script + "\nprint('done')\n"],
                          capture_output=True, text=True, timeout=280)
    return done.returncode, done.stdout, done.stderr[-4000:]


def setUpModule():
    directory = tempfile.mkdtemp(prefix="gridlens_ownership_")
    FIXTURES["dir"] = directory
    FIXTURES["map"] = os.path.join(directory, "p1.map")
    FIXTURES["mtz"] = os.path.join(directory, "p1.mtz")
    kit.write_map(FIXTURES["map"])
    kit.write_mtz(FIXTURES["mtz"], 0.5)


def tearDownModule():
    shutil.rmtree(FIXTURES["dir"])


class ProcessCase(unittest.TestCase):
    def assertRunsClean(self, script):
        code, out, err = run(script)
        self.assertEqual(code, 0, err)
        self.assertEqual(out.splitlines()[-1:], ["done"], err)


class BorrowedViewTest(ProcessCase):
    def test_a_view_given_to_a_delete_is_refused_and_its_owner_works_on(self):
        for kind, script in DELETED_VIEWS.items():
            with self.subTest(kind):
                self.assertRunsClean(script)

    def test_a_view_after_its_owner_is_deleted(self):
        for kind, script in STALE_VIEWS.items():
            with self.subTest(kind):
                self.assertRunsClean(script)

    def test_an_element_view_after_its_list_changed(self):
        for change, statement in LIST_CHANGES.items():
            with self.subTest(change):
                self.assertRunsClean(LIST_CHANGE % statement)

    def test_an_overwrite_in_place_keeps_element_views(self):
        d = m.new_Displayobject()
        v = m.new_DisplayobjectVector(2, d)
        item = m.DisplayobjectVector___getitem__(v, 0)
        m.DisplayobjectVector___setitem__(v, 0, m.DisplayobjectVector___getitem__(v, 1))
        copies = m.DisplayobjectVector___getslice__(v, 0, 2)
        m.DisplayobjectVector___setslice__(v, 0, 2, list(copies))
        m.Displayobject_changevis(item)
        self.assertEqual(m.Displayobject_visible_get(m.DisplayobjectVector___getitem__(v, 0)), 0)
        for c in copies + (d,):
            m.delete_Displayobject(c)
        m.delete_DisplayobjectVector(v)


class MapPrimitiveHolderTest(ProcessCase):
    """Whenever a map frees its primitives, every other list the module handed out has dropped
    them: later calls see fewer primitives, never freed memory."""

    def test_the_three_line_crash_ends_with_the_holders_primitives_gone(self):
        self.assertRunsClean(MAP_HOLDERS + """
q = contoured(False)
d = m.new_Displayobject()
m.Displayobject_SetPrimitives(d, m.QelMap_GetPrimitives(q))
m.delete_QelXMap(q)
m.Displayobject_SetAlpha(d, 0.5)
assert counts(d) == (0, 0)
m.delete_Displayobject(d)
""")

    def test_a_scene_list_element_after_its_map_is_deleted(self):
        self.assertRunsClean(MAP_HOLDERS + """
q = contoured(False)
v = m.new_DisplayobjectVector()
m.DisplayobjectVector_append(v, q)
m.delete_QelXMap(q)
item = m.DisplayobjectVector___getitem__(v, 0)
m.Displayobject_SetAlpha(item, 0.5)
m.Displayobject_set_transparent(item, 1)
assert counts(item) == (0, 0)
if kit.context():
    kit.gl_reset()
    lists, points = kit.double_lists(), kit.cartesians([(0, 0, 0)])
    m.DrawSortedTransparentPrimitives(v, 0, 0.0, 0.0, lists, points, 0, 1)
    kit.release(lists, "_p_std__vectorTstd__vectorTdouble_t_t")
    kit.release(points, "_p_std__vectorTCartesian_t")
m.delete_DisplayobjectVector(v)
""")

    def test_every_holder_drops_them_at_every_free(self):
        for name, statement in MAP_FREES.items():
            with self.subTest(name):
                self.assertRunsClean(MAP_FREE % (statement, name))

    def test_a_move_by_nothing_frees_nothing_and_holders_keep_them(self):
        for statement in ("m.QelMap_move_origin(q, 0, 0, 0)", "m.QelMap_move_origin(q, [0, 0, 0])",
                          "m.QelMap_move_origin(q)"):
            with self.subTest(statement):
                self.assertRunsClean(MAP_HOLDERS + """
if kit.context():
    kit.gl_reset()  # the drag reads the viewport
def free(q):
    before = kit.primitives(q)
    %s
    assert kit.primitives(q) == before
check(free, False, frees_primitives=False)
""" % statement)

    def test_a_map_frees_only_the_primitives_it_made_each_once(self):
        # What a script put in a map's list besides its own: one of its own again, another
        # map's, one that no map made. The map frees its own once; the others stay with their
        # makers, off the map's list.
        for name, given in MAP_GIVEN.items():
            for free in ("m.QelXMap_update_map_triangles(q)", "m.QelMap_ZoomIn(q)",
                         "m.QelMap_move_origin(q, 1.0, 0.0, 0.0)", "m.delete_QelXMap(q)"):
                with self.subTest(name, free=free):
                    self.assertRunsClean(MAP_GIVEN_FREE % (given, free))

    def test_holders_whose_lists_were_never_viewed_drop_them(self):
        # Every kind of display object, both lists, read without a primitive-list view (a view
        # is scrubbed as a list of its own).
        self.assertRunsClean(MAP_HOLDERS + """
q = contoured(False)
first = m.Displayobject_get_primitive(q, 0)
plain, other, xother = m.new_Displayobject(), m.new_QelMap(), qelxmap()
v = m.new_DisplayobjectVector()
for d in (plain, other, xother):
    m.Displayobject_add_primitive(d, first)
    m.Displayobject_add_surf_primitive(d, first)
    m.DisplayobjectVector_append(v, d)
holders = (plain, other, xother)
assert all(len(kit.primitives(d)) == len(kit.primitives(d, 1)) == 1 for d in holders)
m.QelXMap_update_map_triangles(q)
for d in holders:
    assert kit.primitives(d) == kit.primitives(d, 1) == [], d
    touch(d)
item = m.DisplayobjectVector___getitem__(v, 2)
assert kit.primitives(item) == kit.primitives(item, 1) == []
m.delete_DisplayobjectVector(v)
m.delete_Displayobject(plain)
m.delete_QelMap(other)
m.delete_QelXMap(xother)
m.delete_QelXMap(q)
""")

    def test_a_re_contour_that_rebuilds_nothing_keeps_the_maps_own_list(self):
        # An opaque surface is not rebuilt: the map's primitives stand, in its list and in a
        # view of that list.
        self.assertRunsClean(MAP_HOLDERS + """
q = m.new_QelMap()
field = kit.field(4, 4, 4)
m.QelMap_define_field(q, field)
kit.release_map(field, "_p_Field")
m.QelMap_SetMinContourLevel(q, 150.0)
m.QelMap_SetPlotType(q, m.MARCHINGCUBES)
m.Displayobject_set_transparent(q, 1)
m.QelMap_update_map_triangles(q)
m.Displayobject_set_transparent(q, 0)
view = m.QelMap_GetPrimitives(q)
before = kit.primitives(q)
assert len(before) == 1
for again in (m.QelMap_update_map_triangles, m.QelMap_ZoomIn, m.QelMap_ZoomOut):
    again(q)
    assert kit.primitives(q) == before and kit.list_length(view, PRIMS) == 1
touch(q)
m.delete_QelMap(q)
""")

    def test_primitives_of_a_display_object_that_is_not_a_map_stay(self):
        self.assertRunsClean(MAP_HOLDERS + """
source, p1, p2 = kit.displayobject()
q = contoured(False)
holder = m.new_Displayobject()
m.Displayobject_add_primitive(holder, p1)
m.Displayobject_add_primitive(holder, m.Displayobject_get_primitive(q, 0))
m.Displayobject_add_primitive(holder, p2)
m.Displayobject_add_surf_primitive(holder, p2)
# A copy of the map in a list is not a map: it frees nothing when it goes.
v = m.new_DisplayobjectVector(1, q)
copied = m.new_Displayobject()
element = m.DisplayobjectVector___getitem__(v, 0)
m.Displayobject_SetPrimitives(copied, m.Displayobject_GetPrimitives(element))
m.delete_DisplayobjectVector(v)
for entry in (m.Displayobject_ZoomIn, m.Displayobject_ZoomOut, m.Displayobject_move_origin):
    entry(source)
    entry(copied)
assert counts(copied) == (1, 0)
assert kit.primitives(holder)[0::2] == kit.primitives(source) and counts(holder) == (3, 1)
m.QelXMap_update_map_triangles(q)
assert counts(copied) == (0, 0)
assert kit.primitives(holder) == kit.primitives(source) and counts(holder) == (2, 1)
m.delete_QelXMap(q)
touch(holder)
assert kit.primitives(holder) == kit.primitives(source) and counts(holder) == (2, 1)
m.delete_Displayobject(holder)
m.delete_Displayobject(copied)
kit.release(source, "_p_Displayobject")
kit.release(p1, "_p_Primitive")
kit.release(p2, "_p_Primitive")
""")


class OwnedResultTest(unittest.TestCase):
    def assertDeletedOnce(self, text, delete, name):
        self.assertIsNone(delete(text))
        with self.assertRaises(TypeError) as caught:
            delete(text)
        self.assertEqual(str(caught.exception), "Type error. Expected " + name)

    def test_owned_results_delete_cleanly_and_only_once(self):
        d = m.new_Displayobject()
        volume = kit.volume()
        ints = m.new_IntIntVector(2, [1, 2])
        objects = m.new_DisplayobjectVector(3, d)
        x = m.new_XMap(FIXTURES["map"])
        made = [
            (m.new_IntVector([1]), m.delete_IntVector, INTS),
            (m.new_DoubleVector(2), m.delete_DoubleVector, DOUBLES),
            (m.new_TextVector(), m.delete_TextVector, TEXTS),
            (m.new_ImageVector(), m.delete_ImageVector, IMAGES),
            (m.Displayobject_get_drot(d), m.delete_DoubleVector, DOUBLES),
            (m.Displayobject_GetPrimitivesInVolume(d, volume), m.delete_IntVector, INTS),
            (m.IntIntVector___getslice__(ints, 0, 1)[0], m.delete_IntVector, INTS),
            (m.DisplayobjectVector_pop(objects), m.delete_Displayobject, "_p_Displayobject"),
            (m.DisplayobjectVector___getslice__(objects, 0, 1)[0], m.delete_Displayobject,
             "_p_Displayobject"),
            (m.new_QelMap(), m.delete_Displayobject, "_p_Displayobject"),
            (m.new_QelXMap(x), m.delete_QelMap, "_p_QelMap"),
            (m.new_QelXMap(x), m.delete_QelXMap, "_p_QelXMap"),
            (m.new_doublea(2), m.delete_doublea, "_p_doublea"),
            (m.new_intp(), m.delete_intp, "_p_intp"),
            (ints, m.delete_IntIntVector, "_p_std__vectorTstd__vectorTint_t_t"),
            (objects, m.delete_DisplayobjectVector, "_p_std__vectorTDisplayobject_t"),
            (x, m.delete_XMap, "_p_XMap"),
            (d, m.delete_Displayobject, "_p_Displayobject"),
        ]
        for text, delete, name in made:
            with self.subTest(delete.__name__):
                self.assertDeletedOnce(text, delete, name)
        kit.release(volume, "_p_Volume")

    def test_arrays_a_call_returns_are_the_callers_to_free(self):
        x = m.new_XMap(FIXTURES["map"])
        d = m.new_Displayobject()
        for array, view, delete in ((m.XMap_GetCell(x), m.doublea_frompointer, m.delete_doublea),
                                    (m.Displayobject_rotate_point(d, 1, 2, 3),
                                     m.doublea_frompointer, m.delete_doublea),
                                    (m.Displayobject_GetTextIDS(d), m.inta_frompointer,
                                     m.delete_inta)):
            self.assertIsNone(delete(view(array)))
            with self.assertRaises(TypeError):
                delete(view(array))
        m.delete_Displayobject(d)
        m.delete_XMap(x)


class MapRefusalTest(unittest.TestCase):
    def test_a_grid_clipper_cannot_hold_is_refused_with_little_memory(self):
        script = """
import resource
for rate in (500, 1e30, 2.0 ** 31):
    try:
        m.new_XMap(MTZ, "F", "PHI", "FOM", 0, 0, rate)
    except RuntimeError as e:
        print(e)
    else:
        raise AssertionError(rate)
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
x = m.new_XMap(MTZ, "F", "PHI", "FOM", 0, 0, 3)
assert m.XMap_GetMax(x) > m.XMap_GetMean(x)
m.delete_XMap(x)
"""
        code, out, err = run(script)
        self.assertEqual(code, 0, err)
        lines = out.splitlines()
        for line, rate in zip(lines, ("500", "1e+30", "2.14748e+09")):
            self.assertTrue(line.startswith("XMap: the sampling rate %s gives a grid of " % rate),
                            line)
            self.assertTrue(line.endswith("more than a map can index or store"), line)
        self.assertLess(int(lines[3]), 1 << 20)  # kB: the map was never sized

    def test_columns_of_the_wrong_type_are_refused_naming_them(self):
        cases = [
            (("F", "FOM"), "XMap: the phase column FOM has MTZ type W; a phase column must have type P"),
            (("F", "FWT"), "XMap: the phase column FWT has MTZ type F; a phase column must have type P"),
            (("H", "PHI"), "XMap: the amplitude column H has MTZ type H; an amplitude column must "
                           "have type F, G or D"),
            (("F", "PHI", "FWT", 1),
             "XMap: the weight column FWT has MTZ type F; a weight column must have type W"),
        ]
        for columns, text in cases:
            with self.subTest(columns):
                with self.assertRaises(RuntimeError) as caught:
                    m.new_XMap(FIXTURES["mtz"], *columns)
                self.assertEqual(str(caught.exception), text)
        for columns in (("FWT", "PHI"), ("F", "PHI", "FOM", 1)):
            m.delete_XMap(m.new_XMap(FIXTURES["mtz"], *columns))


if __name__ == "__main__":
    unittest.main()
