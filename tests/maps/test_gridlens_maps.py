"""The map entries of the map scripting module: QelMap, XMap, QelXMap and ClipMapPoints."""

import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

import _gridlens as m  # noqa: E402
import _gridlens_testkit as kit  # noqa: E402
import test_gridlens as gridlens_tests  # noqa: E402
import test_gridlens_displayobject as displayobject_tests  # noqa: E402

NO_MATCH = "No matching function for overloaded '%s'"
VECTOR = "vector<double> expected"
FIXTURES = {}


def single(x):
    """x in single precision, widened again."""
    return struct.unpack("f", struct.pack("f", x))[0]


def fixture_value(u, v, w):
    """The fixture map's value at grid point (u, v, w), as the map file stores it."""
    return single(math.cos(2 * math.pi * u / 8) + 0.5 * math.cos(2 * math.pi * v / 8) + w / 8.0)


def setUpModule():
    directory = tempfile.mkdtemp(prefix="gridlens_maps_")
    FIXTURES["dir"] = directory
    FIXTURES["map"] = os.path.join(directory, "p1.map")
    FIXTURES["mtz"] = os.path.join(directory, "p1.mtz")
    FIXTURES["text"] = os.path.join(directory, "notes.map")
    kit.write_map(FIXTURES["map"])
    FIXTURES["reflections"] = kit.write_mtz(FIXTURES["mtz"], 0.5)
    with open(FIXTURES["text"], "w") as f:
        f.write("not a map file at all\n" * 40)


def tearDownModule():
    shutil.rmtree(FIXTURES["dir"])


class Case(unittest.TestCase):
    def setUp(self):
        self.made = []

    def tearDown(self):
        for release, thing in reversed(self.made):
            release(thing)

    def keep(self, thing, release):
        self.made.append((release, thing))
        return thing

    def qelmap(self, *args):
        return self.keep(m.new_QelMap(*args), m.delete_QelMap)

    def xmap(self, *args):
        return self.keep(m.new_XMap(*args), m.delete_XMap)

    def qelxmap(self, *args):
        return self.keep(m.new_QelXMap(*args), m.delete_QelXMap)

    def kit_object(self, text, name):
        return self.keep(text, lambda t: kit.release(t, name))

    def map_thing(self, text, name):
        return self.keep(text, lambda t: kit.release_map(t, name))

    def doubles(self, values):
        return self.keep(m.new_DoubleVector(list(values)), m.delete_DoubleVector)

    def doublea(self, values):
        a = self.keep(m.new_doublea(len(values)), m.delete_doublea)
        for i, v in enumerate(values):
            m.doublea___setitem__(a, i, v)
        return a

    def cartesian(self, *xyza):
        return self.kit_object(kit.cartesian(*xyza), "_p_Cartesian")

    def cartesians(self, points):
        return self.kit_object(kit.cartesians(points), "_p_std__vectorTCartesian_t")

    def primitive_count(self, map_object):
        return kit.list_length(m.QelMap_GetPrimitives(map_object), "_p_std__vectorTPrimitive_p_t")

    def contoured(self, map_object):
        """How much geometry of its plot type the map holds: 0 for none."""
        return kit.geometry(map_object)[kit.map_state(map_object)["plot_type"]]

    def plane(self, *abcd):
        return self.map_thing(kit.plane(*abcd), "_p_Plane")

    def assertRaisesText(self, error, text, f, *args):
        with self.assertRaises(error) as caught:
            f(*args)
        self.assertEqual(str(caught.exception), text)


class QelMapTest(Case):
    def test_defaults(self):
        q = self.qelmap()
        self.assertEqual(q[17:], "_p_QelMap")
        getters = [("GetRadius", 10.0), ("GetLineWidth", 1.0), ("GetDotSize", 2.0),
                   ("GetLineStyle", 0), ("GetDotSpacing", 0.20000000298023224),
                   ("GetContourLevelStep", 0.019999999552965164),
                   ("GetMinContourLevel", single(0.6)), ("GetMaxContourLevel", single(0.6)),
                   ("BuildDisplayList", 0)]
        for name, want in getters:
            with self.subTest(name):
                got = getattr(m, "QelMap_" + name)(q)
                self.assertEqual(got, want)
                self.assertIs(type(got), type(want))
        state = kit.map_state(q)
        self.assertEqual(state["centre"], (0.0, 0.0, 0.0, 1.0))
        self.assertEqual(state["plane"], (1.0, 0.0, 0.0, 0.0))
        self.assertEqual((state["plot_type"], state["light_style"], state["contours"]), (1, 0, 0))
        self.assertEqual(state["clip_radius"], 5.0)
        self.assertEqual(state["clip_positions"], [])

    def test_every_display_parameter_given(self):
        centre = self.cartesian(1, 2, 3, 0.5)
        plane = self.plane(0, 0, 1, -2)
        q = self.qelmap(0.25, 0.75, 7.5, 2.0, centre, m.CONTOURS, 3.0, 4.0, 0.5, m.SOLID,
                        m.LINE, -3, 0.125, plane)
        self.assertEqual((m.QelMap_GetMinContourLevel(q), m.QelMap_GetMaxContourLevel(q),
                          m.QelMap_GetRadius(q), m.QelMap_GetLineWidth(q),
                          m.QelMap_GetDotSize(q), m.QelMap_GetDotSpacing(q),
                          m.QelMap_GetLineStyle(q), m.QelMap_GetContourLevelStep(q)),
                         (0.25, 0.75, 7.5, 3.0, 4.0, 0.5, 3, 0.125))
        state = kit.map_state(q)
        self.assertEqual(state["centre"], (1.0, 2.0, 3.0, 0.5))
        self.assertEqual(state["plane"], (0.0, 0.0, 1.0, -2.0))
        self.assertEqual((state["plot_type"], state["light_style"], state["contours"]), (2, 1, -1))
        self.assertEqual(state["clip_radius"], 2.0)

    def test_none_for_centre_or_plane_is_refused_and_omitting_keeps_the_default(self):
        self.assertRaisesText(TypeError, "null reference", m.new_QelMap, 0.6, 0.6, 10.0, 5.0,
                              None)
        self.assertRaisesText(TypeError, "null reference", m.new_QelMap, 0.6, 0.6, 10.0, 5.0,
                              self.cartesian(0, 0, 0), 1, 1.0, 2.0, 0.2, 0, 0, 0, 0.02, None)
        q = self.qelmap(0.6, 0.6, 10.0, 5.0)
        self.assertEqual(kit.map_state(q)["centre"], (0.0, 0.0, 0.0, 1.0))
        for wrong in ((self.qelmap(),), (0.6, 0.6, 10.0, 5.0, self.qelmap())):
            with self.assertRaises(TypeError):
                m.new_QelMap(*wrong)
        with self.assertRaises(TypeError):
            m.new_QelMap(*([0.5] * 16))

    def test_setters(self):
        q = self.qelmap()
        plane = self.plane(0, 1, 0, 4)
        points = self.cartesians([(1, 2, 3), (4, 5, 6)])
        rows = [
            ("SetRadius", (0.1,), lambda: m.QelMap_GetRadius(q), single(0.1)),
            ("SetLineWidth", (0.1,), lambda: m.QelMap_GetLineWidth(q), 0.1),
            ("SetDotSize", (3.5,), lambda: m.QelMap_GetDotSize(q), 3.5),
            ("SetDotSpacing", (0.1,), lambda: m.QelMap_GetDotSpacing(q), 0.1),
            ("SetLineStyle", (m.HIDDENLINE,), lambda: m.QelMap_GetLineStyle(q), 1),
            ("SetContourLevel", (0.1,), lambda: m.QelMap_GetContourLevel(q), single(0.1)),
            ("SetMinContourLevel", (-0.3,), lambda: m.QelMap_GetMinContourLevel(q), single(-0.3)),
            ("SetMaxContourLevel", (1.3,), lambda: m.QelMap_GetMaxContourLevel(q), single(1.3)),
            ("SetContourLevelStep", (0.4,), lambda: m.QelMap_GetContourLevelStep(q),
             single(0.4)),
            ("SetPlotType", (m.MASK,), lambda: kit.map_state(q)["plot_type"], 3),
            ("SetLightStyle", (m.LINE,), lambda: kit.map_state(q)["light_style"], 1),
            ("SetNumberOfContours", (4,), lambda: kit.map_state(q)["contours"], 4),
            ("SetClipRadius", (0.1,), lambda: kit.map_state(q)["clip_radius"], 0.1),
            ("SetPlane", (plane,), lambda: kit.map_state(q)["plane"], (0.0, 1.0, 0.0, 4.0)),
            ("SetClipPositions", (points,), lambda: kit.map_state(q)["clip_positions"],
             [(1.0, 2.0, 3.0, 1.0), (4.0, 5.0, 6.0, 1.0)]),
        ]
        for name, args, read, want in rows:
            with self.subTest(name):
                self.assertIsNone(getattr(m, "QelMap_" + name)(q, *args))
                self.assertEqual(read(), want)
        for name in ("SetPlane", "SetClipPositions"):
            with self.subTest(name):
                self.assertRaisesText(TypeError, "null reference", getattr(m, "QelMap_" + name),
                                      q, None)
        self.assertRaisesText(TypeError, "Type error. Expected _p_Plane", m.QelMap_SetPlane, q,
                              points)
        m.QelMap_SetClipPositions(q, self.cartesians([]))
        self.assertEqual(kit.map_state(q)["clip_positions"], [])
        for name, args in (("SetRadius", ("1",)), ("SetPlotType", (1.5,)),
                           ("SetContourLevel", ()), ("GetRadius", (1,))):
            with self.subTest(name):
                with self.assertRaises(TypeError):
                    getattr(m, "QelMap_" + name)(q, *args)

    def test_colours_and_alpha(self):
        q = self.qelmap()
        alpha = kit.map_state(q)["alpha"]
        m.QelMap_SetColour(q, 0.1, 0.2, 0.3)
        m.QelMap_SetColour2(q, 0.4, 0.5, 0.6, 0.0)
        state = kit.map_state(q)
        self.assertEqual((state["colour"], state["colour2"], state["alpha"]),
                         ((0.1, 0.2, 0.3), (0.4, 0.5, 0.6), alpha))
        m.QelMap_SetColour2(q, 0.7, 0.8, 0.9, 0.25)
        self.assertEqual(kit.map_state(q)["alpha"], 0.25)
        m.QelMap_SetColour(q, -1, 0, 0, 0.5)
        self.assertEqual(kit.map_state(q)["alpha"], 0.5)
        self.assertEqual(kit.map_state(q)["colour"], (-1.0, 0.0, 0.0))
        with self.assertRaises(TypeError):
            m.QelMap_SetColour(q, 0.1, 0.2)

    def test_define_field_copies_the_grid(self):
        q = self.qelmap()
        field = self.keep(kit.field(3, 4, 5), lambda t: kit.release_map(t, "_p_Field"))
        before = kit.field_values(field)
        self.assertIsNone(m.QelMap_define_field(q, field))
        state = kit.map_state(q)
        self.assertEqual((state["counts"], state["spacings"], state["origin"], state["range"]),
                         ((3, 4, 5), (0.5, 1.0, 2.0), (1.0, 2.0, 3.0), (0.0, 432.0)))
        self.assertEqual(kit.field_values(field), before)
        self.assertRaisesText(TypeError, "null reference", m.QelMap_define_field, q, None)
        self.assertRaisesText(TypeError, "Type error. Expected _p_Field", m.QelMap_define_field,
                              q, q)

    def test_contouring_zoom_and_lists(self):
        q = self.qelmap()
        field = self.keep(kit.field(4, 4, 4), lambda t: kit.release_map(t, "_p_Field"))
        m.QelMap_define_field(q, field)
        m.QelMap_SetMinContourLevel(q, 150.0)
        self.assertEqual(self.contoured(q), 0)
        m.QelMap_update_map_triangles(q)
        self.assertGreater(self.contoured(q), 0)
        # The lists are the map's own, the same through the display-object entries.
        for own, base in (("GetPrimitives", "GetPrimitives"),
                          ("GetSurfacePrimitives", "GetSurfacePrimitives"),
                          ("GetImagePrimitives", "GetImagePrimitives")):
            with self.subTest(own):
                mine = getattr(m, "QelMap_" + own)(q)
                self.assertEqual(mine, getattr(m, "Displayobject_" + base)(q))
                self.assertEqual(mine, getattr(m, "QelMap_" + own)(q))
        self.assertEqual(m.QelMap_GetImagePrimitives(q)[17:], "_p_std__vectorTBillBoard_p_t")
        self.assertEqual(m.ImageVector___len__(m.QelMap_GetImagePrimitives(q)), 0)
        self.assertEqual(m.QelMap_GetPrimitives(q)[17:], "_p_std__vectorTPrimitive_p_t")
        # The zooms move the contour level by 1.0 and re-contour (a plain map contours at its
        # minimum level).
        m.QelMap_SetMinContourLevel(q, 1000.0)
        m.QelMap_SetContourLevel(q, 0.5)
        m.QelMap_ZoomIn(q)
        self.assertEqual(m.QelMap_GetContourLevel(q), 1.5)
        self.assertEqual(self.contoured(q), 0)
        m.QelMap_SetMinContourLevel(q, 150.0)
        m.QelMap_ZoomOut(q)
        m.QelMap_ZoomOut(q)
        self.assertEqual(m.QelMap_GetContourLevel(q), -0.5)
        self.assertGreater(self.contoured(q), 0)

    def test_a_plain_display_object_is_refused(self):
        d = self.keep(m.new_Displayobject(), m.delete_Displayobject)
        for name in ("GetRadius", "update_map_triangles", "ZoomIn", "BuildDisplayList"):
            with self.subTest(name):
                self.assertRaisesText(TypeError, "Type error. Expected _p_QelMap",
                                      getattr(m, "QelMap_" + name), d)
                self.assertRaisesText(TypeError, "null reference", getattr(m, "QelMap_" + name),
                                      None)
        self.assertRaisesText(TypeError, "Type error. Expected _p_QelMap", m.delete_QelMap, d)
        self.assertIsNone(m.delete_QelMap(None))
        q = m.new_QelMap()
        m.delete_QelMap(q)
        self.assertRaisesText(TypeError, "Type error. Expected _p_QelMap", m.QelMap_GetRadius, q)


class CountTest(Case):
    def test_a_wrong_count_names_the_entry(self):
        names = [k for k, v in vars(m).items() if callable(v)]
        entries = ["ClipMapPoints"] + names[names.index("new_QelMap"):]
        overloaded = ("QelMap_SetCentre", "QelMap_move_origin", "new_XMap")
        for name in entries:
            with self.subTest(name):
                with self.assertRaises(TypeError) as caught:
                    getattr(m, name)(*([1] * 20))
                if name in overloaded:
                    self.assertEqual(str(caught.exception), NO_MATCH % name)
                else:
                    self.assertTrue(str(caught.exception).startswith(name + "() takes"),
                                    str(caught.exception))
        self.assertEqual(len(entries), 62)


class CentreTest(Case):
    """QelMap_SetCentre and QelMap_move_origin: their candidates and their refusals."""

    def setUp(self):
        super().setUp()
        self.q = self.qelmap()

    def centre(self):
        return kit.map_state(self.q)["centre"]

    def test_set_centre_candidates(self):
        rows = [
            (lambda: ([1, 2, 3],), (1.0, 2.0, 3.0, 1.0)),
            (lambda: ((1.0, 2, 3.5),), (1.0, 2.0, 3.5, 1.0)),
            (lambda: ([1, 2, 3, 0.5, 9],), (1.0, 2.0, 3.0, 0.5)),
            (lambda: (1, 2, 3), (1.0, 2.0, 3.0, 1.0)),
            (lambda: (1, 2 ** 31, 3.5), (1.0, 2.0 ** 31, 3.5, 1.0)),
            (lambda: (True, False, 2 ** 40), (1.0, 0.0, 2.0 ** 40, 1.0)),
            (lambda: (self.doubles([1, 2, 3, 0.25]),), (1.0, 2.0, 3.0, 0.25)),
            (lambda: (self.doubles([4, 5, 6]),), (4.0, 5.0, 6.0, 1.0)),
            (lambda: (self.cartesian(4, 5, 6, 0.75),), (4.0, 5.0, 6.0, 0.75)),
            (lambda: (self.doublea([7, 8, 9, 0.5]),), (7.0, 8.0, 9.0, 1.0)),
            (lambda: (m.doublea_cast(self.doublea([1, 1, 2])),), (1.0, 1.0, 2.0, 1.0)),
        ]
        for args, want in rows:
            m.QelMap_SetCentre(self.q, 0, 0, 0)
            with self.subTest(want=want):
                self.assertIsNone(m.QelMap_SetCentre(self.q, *args()))
                self.assertEqual(self.centre(), want)

    def refusals(self, name):
        d = self.keep(m.new_Displayobject(), m.delete_Displayobject)
        cell = self.keep(m.new_doublep(), m.delete_doublep)
        return [
            ((self.q, [2 ** 31, 1, 2]), TypeError, NO_MATCH % name),
            ((self.q, [1, 2 ** 31, 2]), TypeError, VECTOR),
            ((self.q, [1, "2", 3]), TypeError, VECTOR),
            ((self.q, (1, 2, None)), TypeError, VECTOR),
            ((self.q, ["1", 2, 3]), TypeError, NO_MATCH % name),
            ((self.q, [1, 2]), TypeError, VECTOR),
            ((self.q, ()), TypeError, VECTOR),
            ((self.q, self.doubles([1, 2])), TypeError, VECTOR),
            ((self.q, self.doubles([])), TypeError, VECTOR),
            ((self.q, cell), IndexError, "vector index out of range"),
            ((self.q, self.doublea([1, 2])), IndexError, "vector index out of range"),
            ((self.q, None), TypeError, "null reference"),
            ((self.q, "1 2 3"), TypeError, NO_MATCH % name),
            ((self.q, 1, 2), TypeError, NO_MATCH % name),
            ((self.q, 1, 2, "3"), TypeError, NO_MATCH % name),
            ((self.q, 1, 2, 3, 4), TypeError, NO_MATCH % name),
            ((d, [1, 2, 3]), TypeError, NO_MATCH % name),
            ((d, 1, 2, 3), TypeError, NO_MATCH % name),
            ((None, 1, 2, 3), TypeError, "null reference"),
            ((), TypeError, NO_MATCH % name),
        ]

    def test_set_centre_refusals_change_nothing(self):
        m.QelMap_SetCentre(self.q, 5, 6, 7)
        for args, error, text in self.refusals("QelMap_SetCentre"):
            with self.subTest(args=args[1:], text=text):
                self.assertRaisesText(error, text, m.QelMap_SetCentre, *args)
                self.assertEqual(self.centre(), (5.0, 6.0, 7.0, 1.0))

    def test_move_origin_shifts_and_clears_the_drag(self):
        rows = [
            (lambda: ([1, 2, 3],), (2.0, 3.0, 4.0, 0.5)),
            (lambda: ((1.5, -1, 0),), (2.5, 0.0, 1.0, 0.5)),
            (lambda: (1, 2 ** 31, 3), (2.0, 1.0 + 2 ** 31, 4.0, 0.5)),
            (lambda: (self.doubles([1, 2, 3, 9]),), (2.0, 3.0, 4.0, 0.5)),
            (lambda: (self.cartesian(1, 1, 1, 7),), (2.0, 2.0, 2.0, 0.5)),
            (lambda: (self.doublea([1, 0, 0]),), (2.0, 1.0, 1.0, 0.5)),
            (lambda: (0, 0, 0), (1.0, 1.0, 1.0, 0.5)),
        ]
        start = self.cartesian(1, 1, 1, 0.5)
        for args, want in rows:
            m.QelMap_SetCentre(self.q, start)
            kit.set_dx(self.q, 4.0)
            m.Displayobject_dy_set(self.q, -2.0)
            m.Displayobject_dz_set(self.q, 1.0)
            with self.subTest(want=want):
                self.assertIsNone(m.QelMap_move_origin(self.q, *args()))
                state = kit.map_state(self.q)
                self.assertEqual(state["centre"], want)
                self.assertEqual((state["dx"], state["dy"], state["dz"]), (0.0, 0.0, 0.0))

    def test_move_origin_refusals_change_nothing(self):
        m.QelMap_SetCentre(self.q, 5, 6, 7)
        kit.set_dx(self.q, 4.0)
        for args, error, text in self.refusals("QelMap_move_origin"):
            with self.subTest(args=args[1:], text=text):
                self.assertRaisesText(error, text, m.QelMap_move_origin, *args)
                self.assertEqual(self.centre(), (5.0, 6.0, 7.0, 1.0))
                self.assertEqual(kit.dx(self.q), 4.0)

    def test_only_a_real_shift_re_contours(self):
        field = self.keep(kit.field(4, 4, 4), lambda t: kit.release_map(t, "_p_Field"))
        m.QelMap_define_field(self.q, field)
        m.QelMap_SetMinContourLevel(self.q, 150.0)
        m.QelMap_update_map_triangles(self.q)
        contoured = self.contoured(self.q)
        self.assertGreater(contoured, 0)
        # A level above the grid: re-contouring would leave nothing.
        m.QelMap_SetMinContourLevel(self.q, 1000.0)
        kit.set_dx(self.q, 3.0)
        m.QelMap_move_origin(self.q, 0, 0, 0)
        m.QelMap_move_origin(self.q, [0, 0, 0])
        self.assertEqual(self.contoured(self.q), contoured)
        self.assertEqual(kit.dx(self.q), 0.0)
        m.QelMap_move_origin(self.q, [0, 0, 1e-9])
        self.assertEqual(self.contoured(self.q), 0)


class ClipTest(Case):
    def test_segments_kept_near_the_positions(self):
        first = [9, 9, 9, 0, 0, 0]
        second = [1, 2, 3, 50, 50, 50]
        positions = self.cartesians([(1, 2, 3.5)])
        rows = [
            (first[:5], positions, 1.0, ()),
            (first + second, positions, 1.0, tuple(float(v) for v in second)),
            (first + second + [1], positions, 1.0, tuple(float(v) for v in second)),
            (second + first, positions, 0.5, ()),
            (second + second, positions, 0.6, tuple(float(v) for v in second * 2)),
            (first + second, self.cartesians([]), 100.0, ()),
            ([], positions, 1.0, ()),
        ]
        for values, points, radius, want in rows:
            with self.subTest(values=values, radius=radius):
                v = self.doubles(values)
                got = m.ClipMapPoints(v, points, radius)
                self.assertIs(type(got), tuple)
                self.assertEqual(got, want)
                for item in got:
                    self.assertIs(type(item), float)
                self.assertEqual(m.DoubleVector___getslice__(v, 0, 100), tuple(map(float, values)))

    def test_refusals(self):
        v = self.doubles([0] * 6)
        points = self.cartesians([(0, 0, 0)])
        rows = [
            (([0] * 6, points, 1.0), "Type error. Expected _p_std__vectorTdouble_t"),
            (((0,) * 6, points, 1.0), "Type error. Expected _p_std__vectorTdouble_t"),
            ((v, [(0, 0, 0)], 1.0), "Type error. Expected _p_std__vectorTCartesian_t"),
            ((None, points, 1.0), "null reference"),
            ((v, None, 1.0), "null reference"),
        ]
        for args, text in rows:
            with self.subTest(text=text):
                self.assertRaisesText(TypeError, text, m.ClipMapPoints, *args)
        with self.assertRaises(TypeError):
            m.ClipMapPoints(v, points)


class XMapTest(Case):
    def test_from_the_map_file(self):
        x = self.xmap(FIXTURES["map"])
        self.assertEqual(x[17:], "_p_XMap")
        values = [fixture_value(u, v, w) for u in range(8) for v in range(8) for w in range(8)]
        mean = sum(values) / len(values)
        sd = math.sqrt(sum((v - mean) ** 2 for v in values) / len(values))
        self.assertAlmostEqual(m.XMap_GetMean(x), mean, places=5)
        self.assertAlmostEqual(m.XMap_GetStdDev(x), sd, places=5)
        self.assertEqual(m.XMap_GetMin(x), min(values))
        self.assertEqual(m.XMap_GetMax(x), max(values))
        self.assertEqual(m.XMap_GetSpaceGroup(x), "P 1")
        self.assertEqual(kit.map_value(x, "_p_XMap", 3, 5, 6), fixture_value(3, 5, 6))
        self.assertEqual(kit.map_grid(x, "_p_XMap"), (8, 8, 8))
        for name in ("GetMean", "GetStdDev", "GetMin", "GetMax"):
            self.assertIs(type(getattr(m, "XMap_" + name)(x)), float)

    def test_cell_is_a_bounded_array_of_the_caller(self):
        x = self.xmap(FIXTURES["map"])
        cell = m.XMap_GetCell(x)
        self.assertEqual(cell[17:], "_p_double")
        view = m.doublea_frompointer(cell)
        got = [m.doublea___getitem__(view, i) for i in range(6)]
        for want, value in zip([16.0, 16.0, 16.0] + [math.pi / 2] * 3, got):
            self.assertAlmostEqual(value, want, places=12)
        self.assertRaisesText(IndexError, "vector index out of range", m.doublea___getitem__,
                              view, 6)
        self.assertRaisesText(IndexError, "vector index out of range", m.doublea___setitem__,
                              view, -1, 0.0)
        self.assertEqual(kit.recorded(cell, "_p_double"), 6)
        self.assertIsNone(m.delete_doublea(view))
        self.assertIsNone(kit.recorded(cell, "_p_double"))
        self.assertRaises(TypeError, m.doublea___getitem__, view, 0)
        # Each call hands out a new array.
        again, other = m.XMap_GetCell(x), m.XMap_GetCell(x)
        self.assertNotEqual(again[1:17], other[1:17])
        m.delete_doublea(m.doublea_frompointer(again))
        m.delete_doublea(m.doublea_frompointer(other))

    def test_from_reflection_columns(self):
        plain = self.xmap(FIXTURES["mtz"], "F", "PHI")
        weighted = self.xmap(FIXTURES["mtz"], "F", "PHI", "FOM", 1)
        unweighted = self.xmap(FIXTURES["mtz"], "F", "PHI", "FOM", 0, 5)
        self.assertEqual(m.XMap_GetSpaceGroup(plain), "P 1")
        grid = kit.map_grid(plain, "_p_XMap")
        self.assertEqual(kit.map_grid(weighted, "_p_XMap"), grid)
        self.assertGreater(m.XMap_GetStdDev(plain), 1e-3)
        self.assertAlmostEqual(m.XMap_GetStdDev(weighted) / m.XMap_GetStdDev(plain), 0.5, places=5)
        self.assertAlmostEqual(m.XMap_GetMax(weighted) / m.XMap_GetMax(plain), 0.5, places=5)
        self.assertEqual(m.XMap_GetStdDev(unweighted), m.XMap_GetStdDev(plain))
        for point in ((0, 0, 0), (1, 2, 3), (5, 0, 7)):
            full = kit.map_value(plain, "_p_XMap", *point)
            self.assertAlmostEqual(kit.map_value(weighted, "_p_XMap", *point), full / 2, places=5)
        # The rate: the int 2 is taken, and samples the cell more finely than 1.5.
        fine = self.xmap(FIXTURES["mtz"], "F", "PHI", "FOM", 0, 0, 2)
        coarse = self.xmap(FIXTURES["mtz"], "F", "PHI", "FOM", 0, 0, 1.5)
        self.assertEqual(kit.map_grid(coarse, "_p_XMap"), grid)
        finer = kit.map_grid(fine, "_p_XMap")
        self.assertTrue(all(f >= g for f, g in zip(finer, grid)) and finer != grid, (finer, grid))
        self.assertAlmostEqual(m.XMap_GetStdDev(fine), m.XMap_GetStdDev(plain), places=4)

    def test_new_xmap_candidates_refused(self):
        mtz = FIXTURES["mtz"]
        rows = [
            (), (mtz, "F"), (mtz, "F", "PHI", "FOM", 1.0), (mtz, "F", "PHI", None),
            (mtz, "F", "PHI", "FOM", 1, 0.5), (mtz, "F", "PHI", "FOM", 1, 0, "2"),
            (mtz, "F", "PHI", "FOM", 1, 0, 2, 0), (1,), (None,), (mtz, 1, "PHI"),
            (mtz.encode(), "F", "PHI"),
        ]
        for args in rows:
            with self.subTest(args=args):
                self.assertRaisesText(TypeError, NO_MATCH % "new_XMap", m.new_XMap, *args)
        # A long passes the test and fails the int conversion with the interpreter's own error.
        with self.assertRaises(OverflowError):
            m.new_XMap(mtz, "F", "PHI", "FOM", 2 ** 31)

    def test_file_errors_raise_and_the_process_goes_on(self):
        missing = os.path.join(FIXTURES["dir"], "absent.map")
        rows = [
            ((missing,), "absent.map"),
            ((FIXTURES["text"],), "notes.map"),
            ((os.path.join(FIXTURES["dir"], "absent.mtz"), "F", "PHI"), "absent.mtz"),
            ((FIXTURES["mtz"], "F", "NOPE"), "NOPE"),
            ((FIXTURES["mtz"], "F", "PHI", "WEIGHT", 1), "WEIGHT"),
            ((FIXTURES["mtz"], "/x/e/F", "/x/e/PHI"), "/x/e/"),
            ((FIXTURES["mtz"], "F", "PHI", "FOM", 0, 0, 0), "sampling rate"),
            ((FIXTURES["mtz"], "F", "PHI", "FOM", 1, 0, -1.5), "sampling rate"),
            ((FIXTURES["mtz"], "F", "PHI", "FOM", 0, 0, math.nan), "sampling rate"),
            ((FIXTURES["mtz"], "F", "PHI", "FOM", 0, 0, math.inf), "sampling rate"),
        ]
        for args, named in rows:
            with self.subTest(args=args):
                with self.assertRaises(RuntimeError) as caught:
                    m.new_XMap(*args)
                self.assertIn(named, str(caught.exception))
        self.assertEqual(m.XMap_GetSpaceGroup(self.xmap(FIXTURES["map"])), "P 1")

    def test_clippers_messages_raise_runtime_error_with_their_text(self):
        for kind in (0, 1):
            with self.subTest(kind=kind):
                self.assertRaisesText(RuntimeError, "map: no such column \u00e9", kit.throw_clipper,
                                      kind, "map: no such column \u00e9")

    def test_a_file_name_is_never_an_environment_variable(self):
        os.environ["GRIDLENS_FIXTURE"] = FIXTURES["map"]
        os.environ["GRIDLENS_REFLECTIONS"] = FIXTURES["mtz"]
        cwd = os.getcwd()
        try:
            os.chdir(FIXTURES["dir"])
            for args in (("GRIDLENS_FIXTURE",), ("GRIDLENS_REFLECTIONS", "F", "PHI")):
                with self.subTest(args=args):
                    with self.assertRaises(RuntimeError) as caught:
                        m.new_XMap(*args)
                    self.assertIn(args[0], str(caught.exception))
            self.assertEqual(m.XMap_GetSpaceGroup(self.xmap("p1.map")), "P 1")
            self.assertEqual(m.XMap_GetSpaceGroup(self.xmap("p1.mtz", "F", "PHI")), "P 1")
        finally:
            os.chdir(cwd)
            del os.environ["GRIDLENS_FIXTURE"]
            del os.environ["GRIDLENS_REFLECTIONS"]

    def test_xmap_get_copies_and_xmap_set_keeps_the_statistics(self):
        x = self.xmap(FIXTURES["map"])
        q = self.qelxmap(x)
        first = self.map_thing(m.XMap_xmap_get(x), "_p_clipper__XmapTfloat_t")
        second = self.map_thing(m.XMap_xmap_get(x), "_p_clipper__XmapTfloat_t")
        self.assertEqual(first[17:], "_p_clipper__XmapTfloat_t")
        self.assertNotEqual(first[1:17], second[1:17])
        value = fixture_value(1, 2, 3)
        self.assertEqual(kit.map_value(first, "_p_clipper__XmapTfloat_t", 1, 2, 3), value)
        kit.scale_map(first, 2.0)
        self.assertEqual(kit.map_value(x, "_p_XMap", 1, 2, 3), value)
        mean, sd = m.XMap_GetMean(x), m.XMap_GetStdDev(x)
        self.assertIsNone(m.XMap_xmap_set(x, first))
        self.assertEqual(kit.map_value(x, "_p_XMap", 1, 2, 3), 2 * value)
        self.assertEqual(kit.map_value(first, "_p_clipper__XmapTfloat_t", 1, 2, 3), 2 * value)
        self.assertEqual((m.XMap_GetMean(x), m.XMap_GetStdDev(x)), (mean, sd))
        # The display object made before keeps its own map.
        self.assertEqual(kit.map_value(q, "_p_QelXMap", 1, 2, 3), value)
        self.assertRaisesText(TypeError, "null reference", m.XMap_xmap_set, x, None)
        self.assertRaisesText(TypeError, "Type error. Expected _p_clipper__XmapTfloat_t",
                              m.XMap_xmap_set, x, x)
        self.assertIsNone(m.XMap_xmap_set(None, second))
        self.assertRaisesText(TypeError, "null reference", m.XMap_xmap_get, None)
        self.assertEqual(kit.map_value(x, "_p_XMap", 1, 2, 3), 2 * value)

    def test_null_and_wrong_objects(self):
        q = self.qelmap()
        for name in ("GetCell", "GetSpaceGroup", "GetMin", "GetMax", "GetMean", "GetStdDev",
                     "xmap_get"):
            with self.subTest(name):
                f = getattr(m, "XMap_" + name)
                self.assertRaisesText(TypeError, "null reference", f, None)
                self.assertRaisesText(TypeError, "Type error. Expected _p_XMap", f, q)
        self.assertIsNone(m.delete_XMap(None))
        x = m.new_XMap(FIXTURES["map"])
        m.delete_XMap(x)
        self.assertRaisesText(TypeError, "Type error. Expected _p_XMap", m.XMap_GetMean, x)
        self.assertRaisesText(TypeError, "Type error. Expected _p_XMap", m.delete_XMap, x)


class QelXMapTest(Case):
    def test_construction(self):
        x = self.xmap(FIXTURES["map"])
        centre = self.cartesian(8, 8, 8)
        q = self.qelxmap(x, 0.6, 0.6, 4.0, 5.0, centre, m.MARCHINGCUBES)
        self.assertEqual(q[17:], "_p_QelXMap")
        state = kit.map_state(q)
        self.assertEqual((state["anchored"], state["cell_edges"], state["plot_type"]), (1, 3, 0))
        self.assertEqual(state["centre"], (8.0, 8.0, 8.0, 1.0))
        self.assertEqual(m.QelMap_GetRadius(q), 4.0)
        self.assertEqual(m.QelMap_GetContourLevelStep(q), single(0.8))
        cell = m.Displayobject_GetUnitCell(q)
        for got, want in zip(kit.read_cartesians(cell), [(16, 0, 0), (0, 16, 0), (0, 0, 16)]):
            for a, b in zip(got, want):
                self.assertAlmostEqual(a, b, places=9)
        self.assertEqual(self.contoured(q), 0)
        rows = [
            ((None,), "null reference"), ((self.qelmap(),), "Type error. Expected _p_XMap"),
            ((x, 0.6, 0.6, 4.0, 5.0, None), "null reference"),
            ((None, 0.6, 0.6, 4.0, 5.0, x), "null reference"),  # the map is converted first
            ((x, 0.6, 0.6, 4.0, 5.0, centre, 1, 1.0, 2.0, 0.2, 0, 0, 0, 0.02, None),
             "null reference"),
        ]
        for args, text in rows:
            with self.subTest(text=text):
                self.assertRaisesText(TypeError, text, m.new_QelXMap, *args)
        with self.assertRaises(TypeError):
            m.new_QelXMap()

    def test_keeps_its_own_map_and_contours_through_every_entry(self):
        x = m.new_XMap(FIXTURES["map"])
        q = self.qelxmap(x)
        m.delete_XMap(x)
        m.QelMap_SetContourLevel(q, 0.8)
        m.QelXMap_update_map_triangles(q)
        wire = self.contoured(q)
        self.assertGreater(wire, 0)
        m.QelMap_SetPlotType(q, m.MARCHINGCUBES)
        m.QelMap_SetContourLevel(q, 5.0)
        m.QelMap_update_map_triangles(q)  # the override runs: QelMap has no grid here
        self.assertEqual(self.contoured(q), 0)
        m.QelMap_ZoomOut(q)
        m.QelMap_ZoomOut(q)
        self.assertEqual(m.QelMap_GetContourLevel(q), 3.0)  # above the map's maximum, 2.375
        self.assertEqual(self.contoured(q), 0)
        m.QelMap_ZoomOut(q)
        self.assertGreater(self.contoured(q), 0)
        self.assertEqual(m.Displayobject_GetPrimitives(q), m.QelMap_GetPrimitives(q))
        # Clipped to a position far from any crossing: nothing survives.
        m.QelMap_SetPlotType(q, m.CHICKENWIRE)
        m.QelMap_SetContourLevel(q, 0.8)
        m.QelMap_SetClipPositions(q, self.cartesians([(100, 100, 100)]))
        m.QelMap_SetClipRadius(q, 1.0)
        m.QelMap_update_map_triangles(q)
        self.assertEqual(self.contoured(q), 0)
        m.QelMap_SetClipPositions(q, self.cartesians([]))
        m.QelMap_move_origin(q, 16, 0, 0)  # a whole cell along a: the same wire
        self.assertEqual(self.contoured(q), wire)

    def test_a_plain_qelmap_is_refused(self):
        p = self.qelmap()
        for name in ("update_map_triangles",):
            self.assertRaisesText(TypeError, "Type error. Expected _p_QelXMap",
                                  getattr(m, "QelXMap_" + name), p)
            self.assertRaisesText(TypeError, "null reference", getattr(m, "QelXMap_" + name),
                                  None)
        self.assertRaisesText(TypeError, "Type error. Expected _p_QelXMap", m.delete_QelXMap, p)
        self.assertIsNone(m.delete_QelXMap(None))

    def test_deleted_through_any_of_its_classes(self):
        x = self.xmap(FIXTURES["map"])
        for delete in (m.delete_QelXMap, m.delete_QelMap, m.delete_Displayobject):
            with self.subTest(delete.__name__):
                q = m.new_QelXMap(x)
                m.QelMap_SetContourLevel(q, 0.8)
                m.QelMap_update_map_triangles(q)
                self.assertIsNone(delete(q))
                self.assertRaisesText(TypeError, "Type error. Expected _p_QelMap",
                                      m.QelMap_GetRadius, q)

    def test_every_qelmap_entry_takes_it(self):
        q = self.qelxmap(self.xmap(FIXTURES["map"]))
        plane = self.plane(0, 0, 1, 0)
        field = self.keep(kit.field(2, 2, 2), lambda t: kit.release_map(t, "_p_Field"))
        args = {
            "update_map_triangles": (), "define_field": (field,), "SetPlotType": (1,),
            "SetRadius": (3.0,), "SetClipRadius": (2.0,),
            "SetClipPositions": (self.cartesians([]),), "SetLightStyle": (0,),
            "SetLineStyle": (0,), "SetContourLevel": (0.8,), "SetNumberOfContours": (0,),
            "SetMaxContourLevel": (1.0,), "SetMinContourLevel": (0.5,),
            "SetContourLevelStep": (0.8,), "SetPlane": (plane,), "move_origin": (1, 0, 0),
            "SetCentre": ([1, 2, 3],), "SetColour": (1, 0, 0), "SetColour2": (0, 0, 1, 0.5),
            "SetDotSpacing": (0.3,), "SetDotSize": (2.0,), "SetLineWidth": (1.0,),
        }
        for name in ("GetPrimitives", "GetSurfacePrimitives", "GetImagePrimitives",
                     "update_map_triangles", "define_field", "SetPlotType", "SetRadius",
                     "GetRadius", "SetClipRadius", "SetClipPositions", "SetLightStyle",
                     "SetLineStyle", "SetContourLevel", "SetNumberOfContours",
                     "SetMaxContourLevel", "SetMinContourLevel", "SetContourLevelStep",
                     "SetPlane", "GetContourLevel", "GetMaxContourLevel", "GetMinContourLevel",
                     "GetContourLevelStep", "move_origin", "SetCentre", "BuildDisplayList",
                     "ZoomIn", "ZoomOut", "SetColour", "SetColour2", "SetDotSpacing",
                     "GetDotSpacing", "SetDotSize", "GetDotSize", "SetLineWidth",
                     "GetLineWidth", "GetLineStyle"):
            with self.subTest(name):
                getattr(m, "QelMap_" + name)(q, *args.get(name, ()))
        self.assertEqual(m.QelMap_BuildDisplayList(q), 0)
        self.assertEqual(kit.map_state(q)["centre"], (1.0, 2.0, 3.0, 1.0))


class DrawTest(Case):
    """The drawing entries reach the map's own drawing, in an off-screen context."""

    def setUp(self):
        super().setUp()
        if not kit.context():
            self.skipTest("no off-screen OpenGL context")
        self.q = self.qelxmap(self.xmap(FIXTURES["map"]))
        m.QelMap_SetContourLevel(self.q, 0.8)
        m.QelMap_SetLineWidth(self.q, 3.0)

    def drawn(self, f, *args):
        """The line width and lighting f leaves, starting from width 1 and no lighting."""
        kit.gl_reset()
        self.assertIsNone(f(self.q, *args))
        self.assertEqual(kit.gl_error(), 0)
        return kit.gl_state()

    def test_passes_by_line_style(self):
        untouched = (1.0, False)
        for plot in (m.MARCHINGCUBES, m.CHICKENWIRE, m.CONTOURS, m.MASK):
            m.QelMap_SetPlotType(self.q, plot)
            m.QelMap_update_map_triangles(self.q)
            for style in (m.WIREFRAME, m.HIDDENLINE, m.DOTS):
                m.QelMap_SetLineStyle(self.q, style)
                with self.subTest(plot=plot, style=style):
                    self.assertEqual(self.drawn(m.QelMap_draw)[0], 3.0)
                    self.assertEqual(self.drawn(m.QelMap_draw_lines, None, 0, 5)[0], 3.0)
                    self.assertEqual(self.drawn(m.QelMap_draw_solids), untouched)
                    # Another pass than the object's transparency draws nothing.
                    self.assertEqual(self.drawn(m.QelMap_draw, None, 1), untouched)
                    self.assertEqual(self.drawn(m.QelMap_draw_lines, None, 1), untouched)
            m.QelMap_SetLineStyle(self.q, m.SOLID)
            with self.subTest(plot=plot, style=m.SOLID):
                if plot != m.CONTOURS:  # plane contours are drawn unlit
                    self.assertEqual(self.drawn(m.QelMap_draw_solids), (1.0, True))
                self.assertEqual(self.drawn(m.QelMap_draw_lines), untouched)
                self.assertEqual(self.drawn(m.QelMap_draw_solids, None, 1), untouched)
            for f, args in ((m.QelMap_draw_surface, (0,)), (m.QelMap_draw_dots, ())):
                with self.subTest(plot=plot, entry=f.__name__):
                    self.drawn(f, *args)

    def test_arguments(self):
        colour = self.doublea([1, 0, 0])
        m.QelMap_SetLineStyle(self.q, m.WIREFRAME)
        self.assertEqual(self.drawn(m.QelMap_draw, colour, 0, 0)[0], 3.0)
        self.assertEqual(self.drawn(m.QelMap_draw, m.doublea_cast(colour))[0], 3.0)
        for f in (m.QelMap_draw, m.QelMap_draw_lines, m.QelMap_draw_solids):
            with self.subTest(f.__name__):
                self.assertRaisesText(TypeError, "Type error. Expected _p_double", f, self.q,
                                      self.cartesian(1, 0, 0))
                self.assertRaisesText(TypeError, "null reference", f, None)
                self.assertRaisesText(TypeError, "Type error. Expected _p_QelMap", f,
                                      self.keep(m.new_Displayobject(), m.delete_Displayobject))
                with self.assertRaises(TypeError):
                    f(self.q, None, 0, 0, 0)
        for f, args in ((m.QelMap_draw_surface, ()), (m.QelMap_draw_surface, (1.5,)),
                        (m.QelMap_draw_dots, (0,))):
            with self.assertRaises(TypeError):
                f(self.q, *args)

    def test_writers_are_the_maps_own(self):
        view = self.kit_object(kit.quat(0, 1, 0, 1, 30), "_p_Quat")
        kit.gl_reset(40.0)
        m.QelMap_SetContourLevel(self.q, 1.6)
        sizes = []
        for plot in (m.MARCHINGCUBES, m.CHICKENWIRE, m.CONTOURS, m.MASK):
            m.QelMap_SetPlotType(self.q, plot)
            m.QelMap_update_map_triangles(self.q)
            for which, entry in enumerate((m.QelMap_DrawPostscript, m.QelMap_DrawPovRay)):
                with self.subTest(plot=plot, entry=entry.__name__):
                    path = os.path.join(FIXTURES["dir"], "module.out")
                    stream = kit.open_stream(path)
                    self.assertIsNone(entry(self.q, stream, view, 10, 1, 2, 3))
                    kit.release(stream, "_p_std__ofstream")
                    direct = os.path.join(FIXTURES["dir"], "direct.out")
                    kit.map_write(self.q, direct, which, view, 10, 1, 2, 3)
                    with open(path) as got, open(direct) as want:
                        self.assertEqual(got.read(), want.read())
                    sizes.append(os.path.getsize(path))
        # Plane contours have no POV-Ray form.
        self.assertEqual(sizes[5], 0)
        self.assertGreater(min(sizes[:5] + sizes[6:]), 0)
        stream = self.kit_object(kit.open_stream(os.devnull), "_p_std__ofstream")
        for entry in (m.QelMap_DrawPostscript, m.QelMap_DrawPovRay):
            for args, text in (((None, view), "null reference"),
                               ((stream, None), "null reference"),
                               ((None, self.q), "null reference"),
                               ((view, None), "Type error. Expected _p_std__ofstream"),
                               ((stream, stream), "Type error. Expected _p_Quat")):
                with self.subTest(entry=entry.__name__, text=text):
                    self.assertRaisesText(TypeError, text, entry, self.q, *args, 10, 0, 0, 0)
            with self.assertRaises(TypeError):
                entry(self.q, stream, view, 10, 0, 0)

    def test_the_screen_drag_moves_the_centre(self):
        kit.gl_reset()
        m.QelMap_update_map_triangles(self.q)
        before = kit.map_state(self.q)["centre"]
        self.assertIsNone(m.QelMap_move_origin(self.q))
        self.assertEqual(kit.map_state(self.q)["centre"], before)
        kit.set_dx(self.q, 10.0)
        m.QelMap_move_origin(self.q)
        state = kit.map_state(self.q)
        self.assertNotEqual(state["centre"][0], before[0])
        self.assertEqual((state["centre"][1:], state["dx"]), (before[1:], 0.0))
        self.assertRaisesText(TypeError, "null reference", m.QelMap_move_origin, None)
        d = self.keep(m.new_Displayobject(), m.delete_Displayobject)
        self.assertRaisesText(TypeError, NO_MATCH % "QelMap_move_origin", m.QelMap_move_origin, d)


class DisplayobjectEntriesOnAMap(displayobject_tests.TableTest):
    """Every display-object entry, given a QelXMap in place of a display object."""

    def setUp(self):
        # Not contoured: the table lists and clears primitives that the map would own.
        self.x = m.new_XMap(FIXTURES["map"])
        self.d = m.new_QelXMap(self.x)
        self.made = []

    def tearDown(self):
        m.Displayobject_clear_prims(self.d)
        m.delete_Displayobject(self.d)
        m.delete_XMap(self.x)
        displayobject_tests.release_all(self.made)

    def test_names_in_order(self):
        # The entries that take the map as their object, in the module's order, are the
        # display-object entries, then the QelMap entries, then the QelXMap ones, each in the
        # order of its own table; the XMap entries refuse it.
        def object_entry(name):
            return not name.startswith("new_") and not name.endswith("_swigregister")

        def class_of(name):
            return name[len("delete_"):] if name.startswith("delete_") else name.split("_")[0]

        names = [k for k, v in vars(m).items() if callable(v)]
        classes = ("Displayobject", "QelMap", "XMap", "QelXMap")
        taking = [n for n in names if object_entry(n) and class_of(n) in classes]
        answered, refused = [], []
        for name in taking:
            try:
                kit.converts(self.d, "_p_" + class_of(name))
                answered.append(name)
            except TypeError as error:
                self.assertEqual(str(error), "Type error. Expected _p_" + class_of(name))
                refused.append(name)
        want = [n for n in (displayobject_tests.ENTRIES + gridlens_tests.QELMAP
                            + gridlens_tests.QELXMAP) if object_entry(n)]
        self.assertEqual(answered, want)
        self.assertEqual(refused, [n for n in gridlens_tests.XMAP if object_entry(n)])


REGISTERED = r"""
import _gridlens as m
import _gridlens_testkit as kit

class Proxy:
    def __init__(self, this):
        self.this = this

for name in ("QelMap", "XMap", "QelXMap", "ImageVector"):
    assert getattr(m, name + "_swigregister")(type(name, (Proxy,), {})) is None
x = m.new_XMap(%r)
assert type(x).__name__ == "XMap" and x.thisown == 1 and x.this.endswith("_p_XMap"), x
q = m.new_QelXMap(x)
assert type(q).__name__ == "QelXMap" and q.thisown == 1
p = m.new_QelMap()
assert type(p).__name__ == "QelMap" and p.thisown == 1
images = m.QelMap_GetImagePrimitives(q)
assert type(images).__name__ == "ImageVector" and not hasattr(images, "thisown")
prims = m.QelMap_GetPrimitives(q)
assert isinstance(prims, str) and prims.endswith("_p_std__vectorTPrimitive_p_t")
cell = m.XMap_GetCell(x)
assert isinstance(cell, str)
m.delete_doublea(m.doublea_frompointer(cell))
copy = m.XMap_xmap_get(x)
assert isinstance(copy, str)
kit.release_map(copy, "_p_clipper__XmapTfloat_t")
m.QelMap_SetCentre(q, [1, 2, 3])
m.delete_QelMap(p)
m.delete_QelXMap(q)
m.delete_XMap(x)
print("registered")
"""

LOOP = r"""
import os
import _gridlens as m
import _gridlens_testkit as kit

SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")

def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096

field = kit.field(6, 6, 6)
points = kit.cartesians([(4, 4, 4)])
shift = m.new_DoubleVector([0.5, 0, 0])

def once(k):
    x = m.new_XMap(%r)
    q = m.new_QelXMap(x)
    m.delete_XMap(x)
    m.QelMap_SetContourLevel(q, 0.8)
    m.QelMap_SetPlotType(q, k %% 4)
    if k %% 3 == 0:
        m.QelMap_SetClipPositions(q, points)
    m.QelMap_update_map_triangles(q)
    m.QelMap_move_origin(q, shift)
    m.QelMap_ZoomIn(q)
    (m.delete_QelXMap, m.delete_QelMap, m.delete_Displayobject)[k %% 3](q)
    p = m.new_QelMap()
    m.QelMap_define_field(p, field)
    m.QelMap_SetContourLevel(p, 150)
    m.QelMap_SetPlotType(p, k %% 4)
    m.QelMap_update_map_triangles(p)
    m.delete_QelMap(p)
    y = m.new_XMap(%r, "F", "PHI", "FOM", k %% 2)
    m.delete_doublea(m.doublea_frompointer(m.XMap_GetCell(y)))
    kit.release_map(m.XMap_xmap_get(y), "_p_clipper__XmapTfloat_t")
    m.XMap_GetSpaceGroup(y)
    m.delete_XMap(y)
    try:
        m.new_XMap(%r)
    except RuntimeError:
        pass

for k in range(40):
    once(k)
start = rss()
for k in range(%d):
    once(k)
grown = rss() - start
assert SANITIZED or grown < 4 << 20, grown
kit.release_map(field, "_p_Field")
kit.release(points, "_p_std__vectorTCartesian_t")
m.delete_DoubleVector(shift)
print("steady")
"""


class ProcessTest(unittest.TestCase):
    def run_script(self, script):
        done = subprocess.run([sys.executable, "-B", "-c", script], capture_output=True,
                              text=True, timeout=280)
        self.assertEqual(done.returncode, 0, done.stderr[-4000:])
        return done.stdout

    def test_registered_classes(self):
        self.assertEqual(self.run_script(REGISTERED % FIXTURES["map"]).splitlines()[-1],
                         "registered")

    def test_make_contour_delete_loop(self):
        sanitized = "asan" in os.environ.get("LD_PRELOAD", "")
        script = LOOP % (FIXTURES["map"], FIXTURES["mtz"], FIXTURES["text"],
                         40 if sanitized else 400)
        self.assertEqual(self.run_script(script).splitlines()[-1], "steady")


if __name__ == "__main__":
    unittest.main()
