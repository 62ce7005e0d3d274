"""The display-object entries of the map scripting module."""

import os
import subprocess
import sys
import tempfile
import unittest

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

import _gridlens as m  # noqa: E402
import _gridlens_testkit as kit  # noqa: E402

MEMBERS = ("camera_quat", "camera_origin", "anchored")
MEMBERS2 = ("symm_mat", "symm_nos", "unit_cell", "origin", "com", "visible", "rot", "drot",
            "dx", "dy", "dz", "quat", "lighting", "do_rebuild")
NAMES = (
    [n for member in MEMBERS for n in (member + "_set", member + "_get")]
    + ["GetPrimitives", "GetSurfacePrimitives", "GetImagePrimitives", "GetTextPrimitives"]
    + [n for member in MEMBERS2 for n in (member + "_set", member + "_get")]
    + ["rebuild", "new", "delete", "changevis", "SetPrimitives", "add_surf_primitive",
       "add_primitive", "add_text_primitive", "add_image_primitive", "increase_shininess",
       "increase_specular", "increase_ambient", "increase_diffuse", "increase_emission", "move",
       "rotate", "move_origin", "get_origin", "set_origin", "get_drot",
       "apply_rotation_about_axes", "get_rotation_matrix", "draw_lines", "draw_solids",
       "draw_prims", "draw_surf_prims", "draw", "GetTransparentPrimitives", "draw_text",
       "draw_images", "clear_prims", "clear_images", "clear_labels", "get_rebuild",
       "MoveTextPrimitiveInWindowCoords", "findprimitive", "findtextprimitive",
       "get_primitive", "get_primorigin", "get_primoriginrot", "GetPrimitivesInVolume",
       "rotate_point", "GetTextIDS", "SetTextFont", "DeleteText", "GetNumberOfTextIDS",
       "SetTextString", "GetTextString", "DeleteTextPrimitive", "BuildDisplayList",
       "SetBuildDisplayList", "SetUnitCell", "DrawUnitCell", "GetUnitCellAlignmentRotation",
       "SetSymmetryMatrices", "SetSymmetryMatrixNumbers", "GetNumSymmetryMatrices",
       "GetSymmetryMatrix", "GetSymmetryMatrixNumber", "ApplyTranslation", "ApplyRotation",
       "ApplySymmetryMatrix", "ApplySymmetryMatrix_RotationOnly", "SetDrawSymmetry",
       "GetDrawSymmetry", "SetDrawSymmetryColoured", "GetDrawSymmetryColoured",
       "SetDrawUnitCell", "GetDrawUnitCell", "IsAnchored", "ZoomIn", "ZoomOut",
       "DrawPostscript", "DrawPovRay", "OutputTextLabels", "SetAlpha", "GetAlpha",
       "set_transparent", "get_transparent", "reInitializeTextPrims", "GetUnitCell",
       "GetSymmetryMatrices", "swigregister"])
ENTRIES = ["new_Displayobject" if n == "new" else "delete_Displayobject" if n == "delete"
           else "Displayobject_" + n for n in NAMES]

NO_MATCH = "No matching function for overloaded '%s'"


def address(text):
    return int.from_bytes(bytes.fromhex(text[1:17]), "little")


def digits(text):
    return text[1:17]


class Case(unittest.TestCase):
    def setUp(self):
        self.d = m.new_Displayobject()
        self.made = []

    def tearDown(self):
        m.delete_Displayobject(self.d)
        for text, name in reversed(self.made):
            kit.release(text, name)

    def keep(self, text, name):
        self.made.append((text, name))
        return text

    def assertRaisesText(self, error, text, f, *args):
        with self.assertRaises(error) as caught:
            f(*args)
        self.assertEqual(str(caught.exception), text)

    def doubles(self, values):
        v = m.new_DoubleVector(list(values))
        self.made.append((v, None))
        return v

    def tearDownVectors(self):
        pass


def release_all(made):
    for text, name in reversed(made):
        if name is None:
            m.delete_DoubleVector(text)
        else:
            kit.release(text, name)


Case.tearDown = lambda self: (m.delete_Displayobject(self.d), release_all(self.made))


class TableTest(Case):
    def test_names_in_order(self):
        names = [k for k, v in vars(m).items() if callable(v)]
        start = names.index("ClipMapPoints")
        self.assertEqual(names[start + 1:start + 1 + len(ENTRIES)], ENTRIES)
        self.assertEqual(len(ENTRIES), 121)
        self.assertEqual(names[start - 2:start], ["realtype_to_double",
                                                  "DrawSortedTransparentPrimitives"])

    def test_every_entry_refuses_a_wrong_format(self):
        for name in ENTRIES:
            with self.subTest(name):
                f = getattr(m, name)
                with self.assertRaises(TypeError):
                    f(self.d, self.d, self.d, self.d, self.d, self.d, self.d, self.d)
        with self.assertRaises(TypeError):
            m.DrawSortedTransparentPrimitives()

    def arguments(self):
        """Arguments after the object for every entry, by name."""
        p = self.keep(kit.point(1, 1, 1), "_p_Primitive")
        label = self.keep(kit.label("t"), "_p_SimpleText")
        image = self.keep(kit.billboard(), "_p_BillBoard")
        point = self.keep(kit.cartesian(1, 2, 3), "_p_Cartesian")
        quat = self.keep(kit.quat(), "_p_Quat")
        cell = self.keep(kit.cartesians([(1, 0, 0), (0, 1, 0), (0, 0, 1)]),
                         "_p_std__vectorTCartesian_t")
        mats = self.keep(kit.matrices(1), "_p_std__vectorTmatrix_t")
        light = self.keep(m.Displayobject_lighting_get(self.d), "_p_Lighting")
        prims = m.Displayobject_GetPrimitives(self.d)
        array = m.new_doublea(4)
        self.arrays.append(array)
        numbers = m.new_IntVector([1])
        self.int_vectors.append(numbers)
        three = self.doubles([0.1, 0.1, 0.1])
        stream = self.keep(kit.open_stream(os.devnull), "_p_std__ofstream")
        volume = self.keep(kit.volume(), "_p_Volume")
        args = {n: () for n in NAMES}
        args.update({
            "camera_quat_set": (quat,), "camera_origin_set": (point,), "anchored_set": (0,),
            "symm_mat_set": (mats,), "symm_nos_set": (numbers,), "unit_cell_set": (cell,),
            "origin_set": (point,), "com_set": (point,), "visible_set": (1,),
            "rot_set": (three,), "drot_set": (three,), "dx_set": (0.5,), "dy_set": (0.5,),
            "dz_set": (0.5,), "quat_set": (quat,), "lighting_set": (light,),
            "do_rebuild_set": (1,), "SetPrimitives": (prims,), "add_surf_primitive": (p,),
            "add_primitive": (p,), "add_text_primitive": (label,),
            "add_image_primitive": (image,), "increase_shininess": (1.0,),
            "increase_specular": (three,), "increase_ambient": (three,),
            "increase_diffuse": (three,), "increase_emission": (three,), "move": (1, 2, 3),
            "rotate": (1, 2, 3), "move_origin": (point,), "set_origin": (three,),
            "apply_rotation_about_axes": (array, array, array), "draw_text": (quat, 60, 0, 0, 0),
            "MoveTextPrimitiveInWindowCoords": (label, 1, 0, 0, array),
            "findprimitive": (cell,), "findtextprimitive": (cell,), "get_primitive": (0,),
            "get_primorigin": (0,), "get_primoriginrot": (0,),
            "GetPrimitivesInVolume": (volume,), "rotate_point": (1, 2, 3),
            "SetTextFont": ("DejaVu Sans", "normal", "r", 12), "SetTextString": (1, "x"),
            "GetTextString": (1,), "DeleteTextPrimitive": (-1,), "SetBuildDisplayList": (0,),
            "SetUnitCell": (cell,), "GetUnitCellAlignmentRotation": ("a",),
            "SetSymmetryMatrices": (mats,), "SetSymmetryMatrixNumbers": (numbers,),
            "GetSymmetryMatrix": (0,), "GetSymmetryMatrixNumber": (0,),
            "ApplySymmetryMatrix": (0,), "ApplySymmetryMatrix_RotationOnly": (0,),
            "SetDrawSymmetry": (0,), "SetDrawSymmetryColoured": (0,), "SetDrawUnitCell": (0,),
            "DrawPostscript": (stream, quat, 10, 0, 0, 0), "DrawPovRay": (stream, quat, 10, 0, 0, 0),
            "OutputTextLabels": (stream, quat, 10, 0, 0, 0), "SetAlpha": (1.0,),
            "set_transparent": (0,)})
        return args

    def test_every_entry_once_and_with_a_null_object(self):
        if not kit.context():
            self.skipTest("no off-screen OpenGL context")
        self.arrays, self.int_vectors = [], []
        args = self.arguments()
        m.Displayobject_add_primitive(self.d, self.keep(kit.point(0, 0, 0), "_p_Primitive"))
        skip = ("new", "delete", "swigregister")
        owned = {"camera_quat_get": "_p_Quat", "camera_origin_get": "_p_Cartesian",
                 "origin_get": "_p_Cartesian", "com_get": "_p_Cartesian", "quat_get": "_p_Quat",
                 "lighting_get": "_p_Lighting", "get_rotation_matrix": "_p_matrix",
                 "GetSymmetryMatrix": "_p_matrix", "GetUnitCellAlignmentRotation": "_p_Quat",
                 "GetTransparentPrimitives": "_p_std__vectorTPrimitive_p_t"}
        arrays = ("get_primorigin", "get_primoriginrot", "rotate_point")
        for name in NAMES:
            if name in skip:
                continue
            entry = getattr(m, "Displayobject_" + name)
            if name == "get_primitive":  # clear_prims came before
                m.Displayobject_add_primitive(self.d, args["add_primitive"][0])
            with self.subTest(name):
                result = entry(self.d, *args[name])
                if name in owned:
                    kit.release(result, owned[name])
                elif name in arrays:
                    m.delete_doublea(m.doublea_frompointer(result))
                elif name == "GetTextIDS":
                    m.delete_inta(m.inta_frompointer(result))
                elif name in ("get_origin", "get_drot"):
                    m.delete_DoubleVector(result)
                elif name == "GetPrimitivesInVolume":
                    m.delete_IntVector(result)
                if name.endswith("_set"):
                    self.assertIsNone(entry(None, *args[name]))
                else:
                    self.assertRaisesText(TypeError, "null reference", entry, None,
                                          *args[name])
        self.assertIsNone(m.delete_Displayobject(None))
        m.Displayobject_clear_prims(self.d)
        m.Displayobject_clear_labels(self.d)
        m.Displayobject_clear_images(self.d)
        for a in self.arrays:
            m.delete_doublea(a)
        for v in self.int_vectors:
            m.delete_IntVector(v)


class MemberTest(Case):
    def test_numbers(self):
        for member, value in (("anchored", 3), ("visible", 0), ("do_rebuild", 1),
                              ("dx", 1.5), ("dy", -2.0), ("dz", 7)):
            with self.subTest(member):
                self.assertIsNone(getattr(m, "Displayobject_%s_set" % member)(self.d, value))
                got = getattr(m, "Displayobject_%s_get" % member)(self.d)
                self.assertEqual(got, value)
                self.assertIs(type(got), float if member.startswith("d") and len(member) == 2
                              else int)
        self.assertEqual(m.Displayobject_IsAnchored(self.d), 3)
        with self.assertRaises(TypeError):
            m.Displayobject_visible_set(self.d, 1.5)

    def test_objects_are_owned_copies(self):
        for member, made, read in (
                ("origin", kit.cartesian(1, 2, 3, 0.5), kit.read_cartesian),
                ("com", kit.cartesian(4, 5, 6), kit.read_cartesian),
                ("camera_origin", kit.cartesian(7, 8, 9), kit.read_cartesian),
                ("quat", kit.quat(0, 0, 1, 1, 90), kit.read_quat),
                ("camera_quat", kit.quat(1, 0, 0, 1, 30), kit.read_quat)):
            with self.subTest(member):
                name = "_p_Cartesian" if "origin" in member or member == "com" else "_p_Quat"
                self.keep(made, name)
                getattr(m, "Displayobject_%s_set" % member)(self.d, made)
                first = self.keep(getattr(m, "Displayobject_%s_get" % member)(self.d), name)
                second = self.keep(getattr(m, "Displayobject_%s_get" % member)(self.d), name)
                self.assertNotEqual(digits(first), digits(second))
                self.assertEqual(digits(first) != digits(made), True)
                for want, got in zip(read(made), read(first)):
                    self.assertAlmostEqual(want, got)
                self.assertRaisesText(TypeError, "null reference",
                                      getattr(m, "Displayobject_%s_set" % member), self.d, None)
                self.assertRaisesText(TypeError, "Type error. Expected " + name,
                                      getattr(m, "Displayobject_%s_set" % member), self.d,
                                      self.d)
        light = self.keep(m.Displayobject_lighting_get(self.d), "_p_Lighting")
        m.Displayobject_increase_shininess(self.d, -5.0)
        before = kit.read_lighting(light)[0]
        after = self.keep(m.Displayobject_lighting_get(self.d), "_p_Lighting")
        self.assertEqual(kit.read_lighting(after)[0], before - 5.0)
        m.Displayobject_lighting_set(self.d, light)
        again = self.keep(m.Displayobject_lighting_get(self.d), "_p_Lighting")
        self.assertEqual(kit.read_lighting(again)[0], before)

    def test_lists_are_borrowed_views(self):
        rot = m.Displayobject_rot_get(self.d)
        m.DoubleVector___setitem__(rot, 1, 45.0)
        self.assertEqual(m.DoubleVector___getslice__(m.Displayobject_rot_get(self.d), 0, 9),
                         (0.0, 45.0, 0.0))
        self.assertEqual(digits(rot), digits(m.Displayobject_rot_get(self.d)))
        drot = m.Displayobject_get_drot(self.d)
        m.DoubleVector___setitem__(drot, 0, 9.0)
        self.assertEqual(m.DoubleVector___getitem__(m.Displayobject_drot_get(self.d), 0), 0.0)
        m.delete_DoubleVector(drot)
        m.Displayobject_rot_set(self.d, self.doubles([1, 2, 3]))
        self.assertEqual(m.DoubleVector___getslice__(rot, 0, 9), (1.0, 2.0, 3.0))
        self.assertRaisesText(TypeError, "Type error. Expected _p_std__vectorTdouble_t",
                              m.Displayobject_rot_set, self.d, [1.0, 2.0, 3.0])
        numbers = m.new_IntVector([3, 4])
        m.Displayobject_symm_nos_set(self.d, numbers)
        m.delete_IntVector(numbers)
        self.assertEqual(m.IntVector___getslice__(m.Displayobject_symm_nos_get(self.d), 0, 9),
                         (3, 4))
        cell = self.keep(kit.cartesians([(1, 0, 0), (0, 2, 0), (0, 0, 3)]),
                         "_p_std__vectorTCartesian_t")
        m.Displayobject_unit_cell_set(self.d, cell)
        view = m.Displayobject_unit_cell_get(self.d)
        self.assertEqual(view, m.Displayobject_GetUnitCell(self.d))
        self.assertEqual(kit.read_cartesians(view)[1], (0.0, 2.0, 0.0))
        mats = self.keep(kit.matrices(2), "_p_std__vectorTmatrix_t")
        m.Displayobject_symm_mat_set(self.d, mats)
        self.assertEqual(m.Displayobject_symm_mat_get(self.d),
                         m.Displayobject_GetSymmetryMatrices(self.d))
        self.assertEqual(kit.list_length(m.Displayobject_symm_mat_get(self.d),
                                         "_p_std__vectorTmatrix_t"), 2)
        origin = m.Displayobject_get_origin(self.d)
        self.assertEqual(m.DoubleVector___getslice__(origin, 0, 9), (0.0, 0.0, 0.0, 1.0))
        m.delete_DoubleVector(origin)


class ListTest(Case):
    def test_primitives_labels_and_images(self):
        p1 = self.keep(kit.point(1, 0, 0), "_p_Primitive")
        p2 = self.keep(kit.point(0, 1, 0, 1), "_p_Primitive")
        label = self.keep(kit.label("five"), "_p_SimpleText")
        image = self.keep(kit.billboard(), "_p_BillBoard")
        m.Displayobject_add_primitive(self.d, p1)
        m.Displayobject_add_primitive(self.d, p2)
        m.Displayobject_add_surf_primitive(self.d, p1)
        m.Displayobject_add_text_primitive(self.d, label)
        m.Displayobject_add_image_primitive(self.d, image)
        prims = m.Displayobject_GetPrimitives(self.d)
        self.assertEqual(kit.primitive_items(prims), [address(p1), address(p2)])
        self.assertEqual(kit.primitive_items(m.Displayobject_GetSurfacePrimitives(self.d)),
                         [address(p1)])
        labels = m.Displayobject_GetTextPrimitives(self.d)
        self.assertEqual(m.TextVector___getitem__(labels, 0), label)
        self.assertEqual(m.ImageVector___getitem__(m.Displayobject_GetImagePrimitives(self.d), 0),
                         image)
        self.assertEqual(m.Displayobject_get_primitive(self.d, 1), p2)
        for bad in (-1, 2):
            for entry in (m.Displayobject_get_primitive, m.Displayobject_get_primorigin,
                          m.Displayobject_get_primoriginrot):
                self.assertRaisesText(IndexError, "vector index out of range", entry, self.d,
                                      bad)
        origin = m.doublea_frompointer(m.Displayobject_get_primorigin(self.d, 0))
        self.assertEqual([m.doublea___getitem__(origin, i) for i in range(4)],
                         [1.0, 0.0, 0.0, 1.0])
        self.assertRaisesText(IndexError, "vector index out of range", m.doublea___getitem__,
                              origin, 4)
        m.delete_doublea(origin)
        transparent = m.Displayobject_GetTransparentPrimitives(self.d)
        self.assertEqual(kit.primitive_items(transparent), [address(p2)])
        other = m.new_Displayobject()
        m.Displayobject_SetPrimitives(other, transparent)
        self.assertEqual(kit.primitive_items(m.Displayobject_GetPrimitives(other)),
                         [address(p2)])
        m.delete_Displayobject(other)
        kit.release(transparent, "_p_std__vectorTPrimitive_p_t")
        inside = m.Displayobject_GetPrimitivesInVolume(self.d, self.keep(kit.volume(),
                                                                          "_p_Volume"))
        self.assertEqual(m.IntVector___getslice__(inside, 0, 9), (0, 1))
        m.delete_IntVector(inside)
        m.Displayobject_SetAlpha(self.d, 0.25)
        self.assertEqual(m.Displayobject_GetAlpha(self.d), 0.25)
        m.Displayobject_set_transparent(self.d, 1)
        self.assertEqual(m.Displayobject_get_transparent(self.d), 1)
        self.assertEqual(kit.transparency(p1), (1, 0.25))
        m.Displayobject_clear_prims(self.d)
        m.Displayobject_clear_images(self.d)
        self.assertEqual(kit.primitive_items(prims), [])
        self.assertEqual(m.ImageVector___len__(m.Displayobject_GetImagePrimitives(self.d)), 0)
        m.Displayobject_clear_labels(self.d)
        self.assertEqual(m.TextVector___len__(labels), 0)
        for entry in (m.Displayobject_add_primitive, m.Displayobject_add_surf_primitive,
                      m.Displayobject_add_text_primitive, m.Displayobject_add_image_primitive):
            self.assertRaisesText(TypeError, "null reference", entry, self.d, None)
        self.assertRaisesText(TypeError, "Type error. Expected _p_SimpleText",
                              m.Displayobject_add_text_primitive, self.d, image)
        self.assertRaisesText(TypeError, "Type error. Expected _p_std__vectorTPrimitive_p_t",
                              m.Displayobject_SetPrimitives, self.d, [p1])

    def test_labels(self):
        a = self.keep(kit.label("alpha"), "_p_SimpleText")
        b = self.keep(kit.label("beta"), "_p_SimpleText")
        ida, idb = kit.label_id(a), kit.label_id(b)
        m.Displayobject_add_text_primitive(self.d, a)
        m.Displayobject_add_text_primitive(self.d, b)
        self.assertEqual(m.Displayobject_GetNumberOfTextIDS(self.d), 2)
        ids = m.inta_frompointer(m.Displayobject_GetTextIDS(self.d))
        self.assertEqual([m.inta___getitem__(ids, 0), m.inta___getitem__(ids, 1)], [ida, idb])
        self.assertRaisesText(IndexError, "vector index out of range", m.inta___getitem__, ids, 2)
        m.delete_inta(ids)
        self.assertEqual(m.Displayobject_GetTextString(self.d, idb), "beta")
        self.assertIsNone(m.Displayobject_GetTextString(self.d, -77))
        self.assertIsNone(m.Displayobject_SetTextString(self.d, idb, "b\u00e9ta"))
        self.assertEqual(kit.label_text(b), "b\u00e9ta")
        self.assertEqual(m.Displayobject_GetTextString(self.d, idb), "b\u00e9ta")
        self.assertRaisesText(TypeError, NO_MATCH % "Displayobject_SetTextString",
                              m.Displayobject_SetTextString, self.d, idb, 7)
        self.assertRaisesText(TypeError, NO_MATCH % "Displayobject_SetTextString",
                              m.Displayobject_SetTextString, self.d, idb)
        self.assertRaises(OverflowError, m.Displayobject_SetTextString, self.d, 2 ** 31, "x")
        self.assertRaises(ValueError, m.Displayobject_SetTextString, self.d, idb, "a\0b")
        self.assertEqual(m.Displayobject_reInitializeTextPrims(self.d), 0)
        self.assertRaisesText(TypeError, "string expected", m.Displayobject_SetTextFont, self.d,
                              b"Sans", "bold", "r", 12)
        self.assertIsNone(m.Displayobject_SetTextFont(self.d, "DejaVu Sans", "bold", "r", 14))
        pick = self.keep(kit.cartesians([(0, 0, 100), (0, 0, -100)]),
                         "_p_std__vectorTCartesian_t")
        self.assertIsNone(m.Displayobject_findtextprimitive(self.d, self.keep(
            kit.cartesians([(50, 50, 100), (50, 50, -100)]), "_p_std__vectorTCartesian_t")))
        self.assertLess(m.Displayobject_findprimitive(self.d, pick), 0)
        view = self.doubles([1, 0, 0, 0])
        self.assertIsNone(m.Displayobject_MoveTextPrimitiveInWindowCoords(self.d, a, 1, 2, 3,
                                                                           view))
        quarter = m.new_doublea(4)
        m.doublea___setitem__(quarter, 0, 1.0)
        m.Displayobject_MoveTextPrimitiveInWindowCoords(self.d, a, 1.0, 0.0, 0.0, quarter)
        m.delete_doublea(quarter)
        short = m.new_doublea(3)
        self.assertRaisesText(IndexError, "vector index out of range",
                              m.Displayobject_MoveTextPrimitiveInWindowCoords, self.d, a, 1, 2,
                              3, short)
        self.assertRaisesText(IndexError, "vector index out of range",
                              m.Displayobject_MoveTextPrimitiveInWindowCoords, self.d, a, 1, 2,
                              3, self.doubles([1, 0, 0]))
        m.delete_doublea(short)
        self.assertRaisesText(TypeError, NO_MATCH % "Displayobject_MoveTextPrimitiveInWindowCoords",
                              m.Displayobject_MoveTextPrimitiveInWindowCoords, self.d, a, 1, 2,
                              3, (1.0, 0.0, 0.0, 0.0))
        self.assertRaisesText(TypeError, "null reference",
                              m.Displayobject_MoveTextPrimitiveInWindowCoords, self.d, None, 1, 2,
                              3, view)
        m.Displayobject_DeleteTextPrimitive(self.d, ida)
        self.assertEqual(m.Displayobject_GetNumberOfTextIDS(self.d), 1)
        m.Displayobject_DeleteText(self.d)
        self.assertEqual(m.Displayobject_GetNumberOfTextIDS(self.d), 0)
        self.assertEqual(kit.label_text(a), "alpha")


class PlacementTest(Case):
    def drag(self):
        return tuple(getattr(m, "Displayobject_d%s_get" % c)(self.d) for c in "xyz")

    def origin(self):
        v = m.Displayobject_get_origin(self.d)
        values = m.DoubleVector___getslice__(v, 0, 9)
        m.delete_DoubleVector(v)
        return values

    def test_move_forms(self):
        array = m.new_doublea(3)
        for i, x in enumerate((1.0, 2.0, 3.0)):
            m.doublea___setitem__(array, i, x)
        point = self.keep(kit.cartesian(1, 2, 3), "_p_Cartesian")
        for shift in (array, m.doublea_cast(array), self.doubles([1, 2, 3]), point):
            m.Displayobject_move(self.d, shift)
        m.Displayobject_move(self.d, 1, 2, 3)
        self.assertEqual(self.drag(), (5.0, 10.0, 15.0))
        for args in ((self.d, (1.0, 2.0, 3.0)), (self.d, [1.0, 2.0, 3.0]), (self.d, 1, 2),
                     (self.d,), (self.d, 1, 2, "3"), (point, 1, 2, 3)):
            self.assertRaisesText(TypeError, NO_MATCH % "Displayobject_move",
                                  m.Displayobject_move, *args)
        self.assertRaisesText(TypeError, "null reference", m.Displayobject_move, self.d, None)
        short = m.new_doublea(2)
        self.assertRaisesText(IndexError, "vector index out of range", m.Displayobject_move,
                              self.d, short)
        self.assertRaisesText(IndexError, "vector index out of range", m.Displayobject_move,
                              self.d, self.doubles([1, 2]))
        self.assertEqual(self.drag(), (5.0, 10.0, 15.0))
        m.delete_doublea(short)

        m.Displayobject_move_origin(self.d, 1, 2, 3)
        self.assertEqual(self.drag(), (0.0, 0.0, 0.0))
        m.Displayobject_move_origin(self.d, array)
        m.Displayobject_move_origin(self.d, self.doubles([1, 1, 1]))
        m.Displayobject_move_origin(self.d, point)
        self.assertEqual(self.origin(), (4.0, 7.0, 10.0, 1.0))
        self.assertRaisesText(TypeError, "null reference", m.Displayobject_move_origin, self.d,
                              None)
        self.assertRaisesText(TypeError, NO_MATCH % "Displayobject_move_origin",
                              m.Displayobject_move_origin, self.d, (1, 2, 3))

        m.Displayobject_set_origin(self.d, 9, 8, 7)
        self.assertEqual(self.origin(), (9.0, 8.0, 7.0, 1.0))
        m.Displayobject_set_origin(self.d, self.doubles([1, 2, 3, 0.5]))
        self.assertEqual(self.origin(), (1.0, 2.0, 3.0, 0.5))
        m.Displayobject_set_origin(self.d, array)
        self.assertEqual(self.origin()[:3], (1.0, 2.0, 3.0))
        m.Displayobject_set_origin(self.d, self.keep(kit.cartesian(4, 5, 6, 0.25),
                                                     "_p_Cartesian"))
        self.assertEqual(self.origin(), (4.0, 5.0, 6.0, 0.25))
        self.assertRaisesText(TypeError, "null reference", m.Displayobject_set_origin, self.d,
                              "NULL")
        self.assertRaisesText(TypeError, NO_MATCH % "Displayobject_set_origin",
                              m.Displayobject_set_origin, self.d)
        m.delete_doublea(array)

    def test_rotation(self):
        m.Displayobject_rotate(self.d, 0, 0, 90)
        rot = m.Displayobject_rot_get(self.d)
        self.assertEqual(m.DoubleVector___getslice__(rot, 0, 3), (0.0, 0.0, 90.0))
        axes = []
        for axis in ((1, 0, 0), (0, 1, 0), (0, 0, 1)):
            a = m.new_doublea(3)
            for i, x in enumerate(axis):
                m.doublea___setitem__(a, i, x)
            axes.append(a)
        m.Displayobject_apply_rotation_about_axes(self.d, *axes)
        self.assertEqual(m.DoubleVector___getslice__(rot, 0, 3), (0.0, 0.0, 0.0))
        turned = m.doublea_frompointer(m.Displayobject_rotate_point(self.d, 1, 0, 0))
        values = [m.doublea___getitem__(turned, i) for i in range(4)]
        self.assertAlmostEqual(abs(values[0]), 0.0)
        self.assertAlmostEqual(abs(values[1]), 1.0)
        m.delete_doublea(turned)
        matrix = m.Displayobject_get_rotation_matrix(self.d)
        self.assertEqual(len(kit.read_matrix(matrix)), 4)
        kit.release(matrix, "_p_matrix")
        short = m.new_doublea(2)
        self.assertRaisesText(IndexError, "vector index out of range",
                              m.Displayobject_apply_rotation_about_axes, self.d, axes[0], short,
                              axes[2])
        self.assertRaisesText(TypeError, "null reference",
                              m.Displayobject_apply_rotation_about_axes, self.d, axes[0], None,
                              axes[2])
        m.delete_doublea(short)
        for a in axes:
            m.delete_doublea(a)
        self.assertIsNone(m.Displayobject_ZoomIn(self.d))
        self.assertIsNone(m.Displayobject_ZoomOut(self.d))

    def test_material_and_flags(self):
        m.Displayobject_increase_ambient(self.d, self.doubles([2, -1, 0.25]))
        light = self.keep(m.Displayobject_lighting_get(self.d), "_p_Lighting")
        self.assertEqual(kit.read_lighting(light)[1][0], 1.0)
        self.assertEqual(m.Displayobject_get_rebuild(self.d), 1)
        for entry in (m.Displayobject_increase_ambient, m.Displayobject_increase_diffuse,
                      m.Displayobject_increase_specular, m.Displayobject_increase_emission):
            self.assertRaisesText(IndexError, "vector index out of range", entry, self.d,
                                  self.doubles([0.1, 0.1]))
            self.assertRaisesText(TypeError, "Type error. Expected _p_std__vectorTdouble_t",
                                  entry, self.d, [0.1, 0.1, 0.1])
            self.assertIsNone(entry(self.d, self.doubles([0.1, 0.1, 0.1])))
        m.Displayobject_rebuild(self.d, 0)
        self.assertEqual(m.Displayobject_get_rebuild(self.d), 0)
        m.Displayobject_rebuild(self.d)
        self.assertEqual(m.Displayobject_do_rebuild_get(self.d), 1)
        m.Displayobject_changevis(self.d)
        self.assertEqual(m.Displayobject_visible_get(self.d), 0)
        for setter, getter in (("SetBuildDisplayList", "BuildDisplayList"),
                               ("SetDrawSymmetry", "GetDrawSymmetry"),
                               ("SetDrawSymmetryColoured", "GetDrawSymmetryColoured"),
                               ("SetDrawUnitCell", "GetDrawUnitCell")):
            getattr(m, "Displayobject_" + setter)(self.d, 1)
            self.assertEqual(getattr(m, "Displayobject_" + getter)(self.d), 1, getter)

    def test_symmetry_and_cell(self):
        mats = self.keep(kit.matrices(2, 2.0), "_p_std__vectorTmatrix_t")
        m.Displayobject_SetSymmetryMatrices(self.d, mats)
        numbers = m.new_IntVector([5, 6])
        m.Displayobject_SetSymmetryMatrixNumbers(self.d, numbers)
        m.delete_IntVector(numbers)
        self.assertEqual(m.Displayobject_GetNumSymmetryMatrices(self.d), 2)
        second = m.Displayobject_GetSymmetryMatrix(self.d, 1)
        self.assertEqual(kit.read_matrix(second)[0][0], 4.0)
        kit.release(second, "_p_matrix")
        outside = m.Displayobject_GetSymmetryMatrix(self.d, 9)
        self.assertEqual(kit.read_matrix(outside), [[float(i == j) for j in range(4)]
                                                    for i in range(4)])
        kit.release(outside, "_p_matrix")
        self.assertEqual(m.Displayobject_GetSymmetryMatrixNumber(self.d, 1), 6)
        self.assertEqual(m.Displayobject_GetSymmetryMatrixNumber(self.d, -1), 0)
        cell = self.keep(kit.cartesians([(10, 0, 0), (0, 20, 0), (0, 0, 30)]),
                         "_p_std__vectorTCartesian_t")
        m.Displayobject_SetUnitCell(self.d, cell)
        for axis in ("a", "B", "x"):
            q = self.keep(m.Displayobject_GetUnitCellAlignmentRotation(self.d, axis), "_p_Quat")
            self.assertEqual(len(kit.read_quat(q)), 4)
        self.assertRaisesText(TypeError, "string expected",
                              m.Displayobject_GetUnitCellAlignmentRotation, self.d, b"a")
        self.assertRaisesText(TypeError, "Type error. Expected _p_std__vectorTCartesian_t",
                              m.Displayobject_SetUnitCell, self.d, [(1, 0, 0)])


class DrawTest(Case):
    @classmethod
    def setUpClass(cls):
        if not kit.context():
            raise unittest.SkipTest("no off-screen OpenGL context")

    def test_passes_in_a_context(self):
        self.assertTrue(kit.context())
        kit.gl_error()
        p = self.keep(kit.point(0, 0, 0), "_p_Primitive")
        m.Displayobject_add_primitive(self.d, p)
        colour = m.new_doublea(4)
        for entry in (m.Displayobject_draw, m.Displayobject_draw_solids,
                      m.Displayobject_draw_prims, m.Displayobject_draw_surf_prims,
                      m.Displayobject_draw_lines):
            with self.subTest(entry.__name__):
                self.assertIsNone(entry(self.d))
                self.assertIsNone(entry(self.d, None, 1))
                self.assertIsNone(entry(self.d, colour, 0, 1))
                self.assertRaisesText(TypeError, "Type error. Expected _p_double", entry, self.d,
                                      self.d)
                self.assertEqual(kit.gl_error(), 0)
        m.delete_doublea(colour)
        m.Displayobject_draw_images(self.d)
        view = self.keep(kit.quat(), "_p_Quat")
        m.Displayobject_draw_text(self.d, view, 60, 0, 0, 0)
        m.Displayobject_SetDrawUnitCell(self.d, 1)
        m.Displayobject_SetUnitCell(self.d, self.keep(kit.cartesians(
            [(1, 0, 0), (0, 1, 0), (0, 0, 1)]), "_p_std__vectorTCartesian_t"))
        m.Displayobject_DrawUnitCell(self.d)
        m.Displayobject_ApplyTranslation(self.d)
        m.Displayobject_ApplyRotation(self.d)
        m.Displayobject_ApplySymmetryMatrix(self.d, 3)
        m.Displayobject_ApplySymmetryMatrix_RotationOnly(self.d, 3)
        self.assertEqual(kit.gl_error(), 0)
        m.Displayobject_move_origin(self.d)
        self.assertEqual(kit.gl_error(), 0)

    def test_writers_match_glyphcore(self):
        p = self.keep(kit.point(0.1, 0.2, 0.3), "_p_Primitive")
        label = self.keep(kit.label("w"), "_p_SimpleText")
        m.Displayobject_add_primitive(self.d, p)
        m.Displayobject_add_text_primitive(self.d, label)
        view = self.keep(kit.quat(), "_p_Quat")
        with tempfile.TemporaryDirectory() as where:
            for entry, which in ((m.Displayobject_DrawPostscript, 0),
                                 (m.Displayobject_DrawPovRay, 1),
                                 (m.Displayobject_OutputTextLabels, 2)):
                with self.subTest(entry.__name__):
                    ours = os.path.join(where, "ours%d" % which)
                    theirs = os.path.join(where, "theirs%d" % which)
                    stream = kit.open_stream(ours)
                    entry(self.d, stream, view, 10.0, 0.0, 0.0, 0.0)
                    kit.release(stream, "_p_std__ofstream")
                    kit.direct_write(self.d, theirs, which, view)
                    with open(ours) as a, open(theirs) as b:
                        text = a.read()
                        self.assertEqual(text, b.read())
                    if which < 2:  # the label's text, the point's sphere
                        self.assertIn("w" if which == 0 else "sphere", text)
                    self.assertRaisesText(TypeError, "null reference", entry, self.d, None, view,
                                          10.0, 0.0, 0.0, 0.0)

    def test_transparency_pass(self):
        objects = []
        for k in range(2):
            obj, first, second = kit.displayobject(float(k))
            self.made += [(obj, "_p_Displayobject"), (first, "_p_Primitive"),
                          (second, "_p_Primitive")]
            objects.append(obj)
        v = m.new_DisplayobjectVector(objects)
        lists = self.keep(kit.double_lists(), "_p_std__vectorTstd__vectorTdouble_t_t")
        points = self.keep(kit.cartesians([(0, 0, 0)]), "_p_std__vectorTCartesian_t")
        for rebuild in (True, False):
            self.assertIsNone(m.DrawSortedTransparentPrimitives(v, 0, 1.0, 2.0, lists, points,
                                                                False, rebuild))
        self.assertEqual(kit.gl_error(), 0)
        self.assertRaisesText(TypeError, "Type error. Expected _p_std__vectorTDisplayobject_t",
                              m.DrawSortedTransparentPrimitives, objects, 0, 1.0, 2.0, lists,
                              points, False, True)
        self.assertRaisesText(TypeError, "null reference", m.DrawSortedTransparentPrimitives,
                              None, 0, 1.0, 2.0, lists, points, False, True)
        self.assertRaisesText(TypeError,
                              "Type error. Expected _p_std__vectorTstd__vectorTdouble_t_t",
                              m.DrawSortedTransparentPrimitives, v, 0, 1.0, 2.0, points, points,
                              False, True)
        with self.assertRaises(TypeError):
            m.DrawSortedTransparentPrimitives(v, 0, 1.0, 2.0, lists, points, False, "yes")
        m.delete_DisplayobjectVector(v)


REGISTERED = r"""
import _gridlens as m
import _gridlens_testkit as kit

class Proxy:
    def __init__(self, this):
        self.this = this

for name in ("Displayobject", "DoubleVector", "IntVector", "TextVector"):
    getattr(m, name + "_swigregister")(Proxy)
d = m.new_Displayobject()
assert isinstance(d, Proxy) and d.thisown == 1
rot = m.Displayobject_rot_get(d)
assert isinstance(rot, Proxy) and not hasattr(rot, "thisown")
origin = m.Displayobject_get_origin(d)
assert isinstance(origin, Proxy) and origin.thisown == 1
m.delete_DoubleVector(origin)
labels = m.Displayobject_GetTextPrimitives(d)
assert isinstance(labels, Proxy) and not hasattr(labels, "thisown")
origin = m.Displayobject_origin_get(d)
assert isinstance(origin, str)
kit.release(origin, "_p_Cartesian")
m.delete_Displayobject(d)
print("registered")
"""

LOOP = r"""
import os
os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
import _gridlens as m
import _gridlens_testkit as kit

SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")

def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096

p = kit.point(1, 2, 3)
label = kit.label("l")
shift = m.new_DoubleVector([1, 2, 3])

def once():
    d = m.new_Displayobject()
    m.Displayobject_add_primitive(d, p)
    m.Displayobject_add_text_primitive(d, label)
    m.Displayobject_move(d, shift)
    m.Displayobject_move_origin(d, 1, 2, 3)
    m.delete_DoubleVector(m.Displayobject_get_origin(d))
    m.delete_doublea(m.doublea_frompointer(m.Displayobject_get_primorigin(d, 0)))
    m.delete_inta(m.inta_frompointer(m.Displayobject_GetTextIDS(d)))
    kit.release(m.Displayobject_origin_get(d), "_p_Cartesian")
    kit.release(m.Displayobject_get_rotation_matrix(d), "_p_matrix")
    kit.release(m.Displayobject_GetTransparentPrimitives(d), "_p_std__vectorTPrimitive_p_t")
    m.delete_IntVector(m.Displayobject_GetPrimitivesInVolume(d, vol))
    m.Displayobject_GetTextString(d, 0)
    m.delete_Displayobject(d)

vol = kit.volume()
for k in range(500):
    once()
start = rss()
for k in range(5000):
    once()
grown = rss() - start
assert SANITIZED or grown < 2 << 20, grown
m.delete_DoubleVector(shift)
kit.release(vol, "_p_Volume")
kit.release(p, "_p_Primitive")
kit.release(label, "_p_SimpleText")
print("steady")
"""


class ProcessTest(unittest.TestCase):
    def run_script(self, script):
        done = subprocess.run([sys.executable, "-B", "-c", script], capture_output=True,
                              text=True, timeout=240)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_registered_classes(self):
        self.assertEqual(self.run_script(REGISTERED), "registered\n")

    def test_make_fill_delete_loop(self):
        self.assertEqual(self.run_script(LOOP), "steady\n")


if __name__ == "__main__":
    unittest.main()
