"""The atom colour module as scripts use it."""

import os
import subprocess
import sys
import tempfile
import unittest

import _atomtint as m
import _atomtint_testkit as kit

NO_MATCH = "No matching function for overloaded 'AtomColourVector_SetAtomColours'"

ENTRIES = (
    [e for member in ("intp", "doublep", "realtypep", "floatp") for e in (
        "new_" + member, "delete_" + member, member + "_assign", member + "_value",
        member + "_cast", member + "_frompointer", member + "_swigregister")]
    + [e for member in ("inta", "doublea", "realtypea", "floata") for e in (
        "new_" + member, "delete_" + member, member + "___getitem__",
        member + "___setitem__", member + "_cast", member + "_frompointer",
        member + "_swigregister")]
    + ["double_to_realtype", "realtype_to_double",
       "new_SContact", "delete_SContact", "SContact_id1_set", "SContact_id1_get",
       "SContact_id2_set", "SContact_id2_get", "SContact_group_set", "SContact_group_get",
       "SContact_dist_set", "SContact_dist_get", "SContact_Copy", "SContact_swigregister",
       "new_CMMDBManager", "delete_CMMDBManager", "CMMDBManager_swigregister",
       "CartesiansFromAtoms", "TreeCartesiansToAtoms", "GetAtomPair",
       "new_AtomColourVector", "delete_AtomColourVector", "AtomColourVector_SetAtomColours",
       "AtomColourVector_UpdateColours", "AtomColourVector_GetRGB",
       "AtomColourVector_GetResRGB", "AtomColourVector_GetRGBVector",
       "AtomColourVector_SetupResidueColourVector",
       "AtomColourVector_UnSetResidueColourVector", "AtomColourVector_GetNumberOfColours",
       "AtomColourVector_swigregister"])

CELLS = {"intp": (int, 7), "doublep": (float, 2.5), "realtypep": (float, -1.25),
         "floatp": (float, 0.5)}
ARRAYS = {"inta": (int, 7), "doublea": (float, 2.5), "realtypea": (float, -1.25),
          "floata": (float, 0.5)}

# Black, magenta, yellow, white, red, green, blue: colour numbers 0 to 6.
COLOURS = "black,0,0,0,1\nmagenta,1,0,1,1\nyellow,1,1,0,1\nwhite,1,1,1,1\n" \
          "red,1,0,0,1\ngreen,0,1,0,1\nblue,0,0,1,1\n"


def ca_model():
    """Four CA atoms, one residue each, 3.8 apart along x."""
    lines = []
    for i in range(4):
        lines.append("%-6s%5d %-4s%c%3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n" % (
            "ATOM", i + 1, " CA ", " ", "ALA", "A", i + 1, 3.8 * i, 0.5 * i, -0.25 * i,
            1.0, 20.0, "C"))
    return "".join(lines) + "END\n"


def digits(text):
    """The address part of reference text."""
    return text[1:17]


def type_name(text):
    return text[17:]


class Fixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        colours = os.path.join(cls.dir.name, "colours.txt")
        with open(colours, "w") as f:
            f.write(COLOURS)
        assert kit.set_colour_file(colours)
        cls.pdb = os.path.join(cls.dir.name, "ca.pdb")
        with open(cls.pdb, "w") as f:
            f.write(ca_model())

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def assertTypeError(self, text, call, *args):
        with self.assertRaises(TypeError) as caught:
            call(*args)
        self.assertEqual(str(caught.exception), text)

    def assertIndexError(self, call, *args):
        with self.assertRaises(IndexError) as caught:
            call(*args)
        self.assertEqual(str(caught.exception), "vector index out of range")


class ModuleTest(Fixture):
    def test_entries_in_order_and_constants(self):
        names = [k for k, v in vars(m).items() if callable(v)]
        self.assertEqual(names, ENTRIES)
        self.assertEqual(len(names), 87)
        self.assertEqual(m.__name__, "_atomtint")
        for name in names:
            self.assertIsNone(getattr(m, name).__doc__, name)
        constants = {k: v for k, v in vars(m).items() if k.isupper()}
        self.assertEqual(constants, {
            "ACV_COLOUR_MODE_UNSET": 0, "ACV_COLOUR_MODE_ICOLOUR": 1,
            "ACV_COLOUR_MODE_PROPERTY": 2, "ACV_COLOUR_MODE_BOTH": 3,
            "COLOUR_WHEEL_CLOCK": 0, "COLOUR_WHEEL_ANTICLOCK": 1})
        self.assertIs(type(m.ACV_COLOUR_MODE_BOTH), int)


class FamilyTest(Fixture):
    def test_cells(self):
        for member, (kind, value) in CELLS.items():
            with self.subTest(member):
                cell = getattr(m, "new_" + member)()
                self.assertEqual(type_name(cell), "_p_" + member)
                self.assertEqual(getattr(m, member + "_value")(cell), kind(0))
                self.assertIs(type(getattr(m, member + "_value")(cell)), kind)
                self.assertIsNone(getattr(m, member + "_assign")(cell, value))
                self.assertEqual(getattr(m, member + "_value")(cell), value)
                plain = getattr(m, member + "_cast")(cell)
                self.assertEqual(digits(plain), digits(cell))
                view = getattr(m, member + "_frompointer")(plain)
                self.assertEqual(view, cell)
                self.assertIsNone(getattr(m, "delete_" + member)(cell))
                self.assertIsNone(getattr(m, "delete_" + member)(None))
                self.assertIsNone(getattr(m, "delete_" + member)("NULL"))

    def test_arrays(self):
        for member, (kind, value) in ARRAYS.items():
            with self.subTest(member):
                get = getattr(m, member + "___getitem__")
                put = getattr(m, member + "___setitem__")
                array = getattr(m, "new_" + member)(4)
                self.assertEqual(type_name(array), "_p_" + member)
                self.assertEqual([get(array, i) for i in range(4)], [kind(0)] * 4)
                self.assertIsNone(put(array, 3, value))
                self.assertEqual(get(array, 3), value)
                self.assertIs(type(get(array, 3)), kind)
                view = getattr(m, member + "_frompointer")(getattr(m, member + "_cast")(array))
                self.assertEqual(view, array)
                self.assertEqual(get(view, 3), value)
                for bad in (-1, 4, 1 << 20):
                    self.assertIndexError(get, array, bad)
                    self.assertIndexError(put, view, bad, value)
                self.assertIsNone(getattr(m, "delete_" + member)(array))
                empty = getattr(m, "new_" + member)(-3)
                self.assertIndexError(get, empty, 0)
                getattr(m, "delete_" + member)(empty)
                self.assertIsNone(getattr(m, "delete_" + member)(None))

    def test_single_precision(self):
        cell = m.new_floatp()
        m.floatp_assign(cell, 0.1)
        self.assertEqual(m.floatp_value(cell), 0.10000000149011612)
        m.delete_floatp(cell)
        array = m.new_floata(1)
        m.floata___setitem__(array, 0, 0.1)
        self.assertEqual(m.floata___getitem__(array, 0), 0.10000000149011612)
        m.delete_floata(array)

    def test_acceptance_table(self):
        made = {member: getattr(m, "new_" + member)() for member in CELLS}
        made.update({member: getattr(m, "new_" + member)(2) for member in ARRAYS})
        plain = {member + "_cast": getattr(m, member + "_cast")(made[member]) for member in made}
        takers = {"intp_frompointer": "_p_int", "doublep_frompointer": "_p_double",
                  "realtypep_frompointer": "_p_realtype", "floatp_frompointer": "_p_float"}
        accepted = {
            "intp_frompointer": {"intp", "inta", "intp_cast", "inta_cast"},
            "doublep_frompointer": {"doublep", "doublea", "doublep_cast", "doublea_cast",
                                    "realtypep_cast", "realtypea_cast"},
            "realtypep_frompointer": {"doublep", "doublea", "doublep_cast", "doublea_cast",
                                      "realtypep_cast", "realtypea_cast"},
            "floatp_frompointer": {"floatp", "floata", "floatp_cast", "floata_cast"},
        }
        handles = dict(made)
        handles.update(plain)
        for taker, expected in takers.items():
            for source, handle in handles.items():
                with self.subTest(taker=taker, source=source):
                    if source in accepted[taker]:
                        self.assertEqual(digits(getattr(m, taker)(handle)), digits(handle))
                    else:
                        self.assertTypeError("Type error. Expected " + expected,
                                             getattr(m, taker), handle)
        # Each member's own entries take only its own name.
        self.assertTypeError("Type error. Expected _p_doublea", m.doublea___getitem__,
                             made["realtypea"], 0)
        self.assertTypeError("Type error. Expected _p_intp", m.intp_value, made["inta"])
        for member in CELLS:
            getattr(m, "delete_" + member)(made[member])
        for member in ARRAYS:
            getattr(m, "delete_" + member)(made[member])

    def test_relabelling_keeps_the_address(self):
        array = m.new_doublea(2)
        real = m.double_to_realtype(array)
        self.assertEqual(real, "_" + digits(array) + "_p_realtype")
        back = m.realtype_to_double(real)
        self.assertEqual(back, "_" + digits(array) + "_p_double")
        refused = m.new_realtypea(0)
        self.assertTypeError("Type error. Expected _p_double", m.double_to_realtype, refused)
        self.assertIsNone(m.double_to_realtype(None))
        m.delete_doublea(array)
        m.delete_realtypea(refused)

    def test_handles_of_other_forms(self):
        array = m.new_inta(2)

        class Holder:
            this = array

        m.inta___setitem__(Holder(), 1, 5)
        self.assertEqual(m.inta___getitem__(array, 1), 5)
        for bad in ("", "x", 3, "_zz" + array[3:]):
            self.assertTypeError("Type error. Expected _p_inta", m.inta___getitem__, bad, 0)
        m.delete_inta(array)


class ContactTest(Fixture):
    def test_fields_copy_and_null_records(self):
        c = m.new_SContact()
        self.assertEqual(type_name(c), "_p_SContact")
        self.assertEqual((m.SContact_id1_get(c), m.SContact_id2_get(c),
                          m.SContact_group_get(c), m.SContact_dist_get(c)), (0, 0, 0, 0.0))
        self.assertIs(type(m.SContact_dist_get(c)), float)
        m.SContact_id1_set(c, 3)
        m.SContact_id2_set(c, -4)
        m.SContact_group_set(c, 2 ** 40)
        m.SContact_dist_set(c, 3.75)
        self.assertEqual((m.SContact_id1_get(c), m.SContact_id2_get(c),
                          m.SContact_group_get(c), m.SContact_dist_get(c)),
                         (3, -4, 2 ** 40, 3.75))
        d = m.new_SContact()
        self.assertIsNone(m.SContact_Copy(d, c))
        self.assertEqual((m.SContact_id1_get(d), m.SContact_group_get(d),
                          m.SContact_dist_get(d)), (3, 2 ** 40, 3.75))
        for setter, value in ((m.SContact_id1_set, 1), (m.SContact_id2_set, 1),
                              (m.SContact_group_set, 1), (m.SContact_dist_set, 1.0)):
            self.assertIsNone(setter(None, value))
        for getter in (m.SContact_id1_get, m.SContact_id2_get, m.SContact_group_get,
                       m.SContact_dist_get):
            self.assertTypeError("null reference", getter, None)
        self.assertTypeError("null reference", m.SContact_Copy, d, None)
        v = m.new_AtomColourVector()
        self.assertTypeError("Type error. Expected _p_SContact", m.SContact_id1_get, v)
        m.delete_AtomColourVector(v)
        self.assertIsNone(m.delete_SContact(c))
        m.delete_SContact(d)
        m.delete_SContact(None)


class LiveObjectTest(Fixture):
    def forged(self, text):
        digits = bytearray(bytes.fromhex(text[1:17]))
        digits[0] ^= 0x40
        return "_" + digits.hex() + text[17:]

    def test_deleted_and_made_up_references_are_refused(self):
        v = m.new_AtomColourVector()
        c = m.new_SContact()
        cell = m.new_intp()
        array = m.new_doublea(3)
        manager = m.new_CMMDBManager()
        cases = [
            (v, m.delete_AtomColourVector, "_p_AtomColourVector",
             [lambda r: m.AtomColourVector_GetNumberOfColours(r),
              lambda r: m.AtomColourVector_UpdateColours(r)]),
            (c, m.delete_SContact, "_p_SContact", [lambda r: m.SContact_id1_get(r)]),
            (cell, m.delete_intp, "_p_intp", [lambda r: m.intp_value(r),
                                              lambda r: m.intp_assign(r, 3)]),
            (array, m.delete_doublea, "_p_doublea",
             [lambda r: m.doublea___getitem__(r, 0), lambda r: m.doublea___setitem__(r, 1, 2.0)]),
            (manager, m.delete_CMMDBManager, "_p_CMMDBManager", []),
        ]
        for ref, delete, type_, uses in cases:
            text = getattr(ref, "this", ref)
            for use in uses:
                with self.subTest(type=type_, state="forged"):
                    self.assertTypeError("Type error. Expected " + type_, use, self.forged(text))
            self.assertIsNone(delete(ref))
            for use in uses + [delete, delete]:
                with self.subTest(type=type_, state="deleted"):
                    with self.assertRaises(TypeError) as caught:
                        use(ref)
                    self.assertTrue(str(caught.exception).startswith("Type error. Expected"),
                                    str(caught.exception))
        # A vector's colours read through a deleted vector never reach it.
        self.assertTypeError("Type error. Expected _p_AtomColourVector", m.AtomColourVector_GetRGB,
                             v, 0)

    def test_a_live_reference_retyped_as_another_is_refused(self):
        cell = m.new_intp()
        v = m.new_AtomColourVector()
        c = m.new_SContact()
        cases = [
            (getattr(cell, "this", cell), "_p_AtomColourVector", m.AtomColourVector_GetNumberOfColours),
            (getattr(c, "this", c), "_p_AtomColourVector", m.AtomColourVector_UpdateColours),
            (getattr(v, "this", v), "_p_SContact", m.SContact_id1_get),
            (getattr(v, "this", v), "_p_intp", m.intp_value),
        ]
        for text, type_, use in cases:
            with self.subTest(text=text, type=type_):
                retyped = text[:17] + type_
                self.assertTypeError("Type error. Expected " + type_, use, retyped)
        # Under the type it was handed out as, the same address still converts.
        self.assertEqual(m.AtomColourVector_GetNumberOfColours(v), 0)
        m.delete_SContact(c)
        m.delete_AtomColourVector(v)
        m.delete_intp(cell)

    def test_a_cell_read_as_an_array_holds_one_value(self):
        cell = m.new_intp()
        m.intp_assign(cell, 9)
        view = m.inta_frompointer(m.intp_cast(cell))
        self.assertEqual(m.inta___getitem__(view, 0), 9)
        self.assertIndexError(m.inta___getitem__, view, 1)
        self.assertIndexError(m.inta___setitem__, view, 1, 4)
        m.delete_intp(cell)
        self.assertTypeError("Type error. Expected _p_inta", m.inta___getitem__, view, 0)


class ManagerTest(Fixture):
    def test_made_deleted_and_accepted_under_both_names(self):
        manager = m.new_CMMDBManager()
        self.assertEqual(type_name(manager), "_p_CMMDBManager")
        v = m.new_AtomColourVector()
        pointer = "_" + digits(manager) + "_p_PCMMDBManager"
        out = m.AtomColourVector_SetupResidueColourVector(v, pointer, 0)
        self.assertEqual(out, -1)
        self.assertIsNone(m.delete_CMMDBManager(pointer))
        self.assertIsNone(m.delete_CMMDBManager(None))
        m.delete_AtomColourVector(v)


class CoordinateTest(Fixture):
    def setUp(self):
        self.manager = kit.read_manager(self.pdb)
        self.selection = kit.select_all(self.manager)
        self.cell, self.n = kit.atom_cell(self.manager, self.selection)
        self.assertEqual(self.n, 4)

    def tearDown(self):
        kit.free_atom_cell(self.cell, False)
        m.delete_CMMDBManager(self.manager)

    def test_cartesians_from_atoms(self):
        points = kit.take_cartesians(m.CartesiansFromAtoms(self.cell, 3))
        self.assertEqual(points, [(3.8 * i, 0.5 * i, -0.25 * i, 1.0) for i in range(3)])
        self.assertEqual(kit.take_cartesians(m.CartesiansFromAtoms(self.cell, -2)), [])
        self.assertTypeError("null reference", m.CartesiansFromAtoms, None, 1)

    def test_tree_cartesians_to_atoms_in_atom_order(self):
        moved = [(10.0 + 3.8 * i, 1.0 + 0.5 * i * i, 2.0 - 0.7 * i) for i in range(4)]
        tree = kit.tree(moved, [[1], [0, 2], [1, 3], [2]], 2)
        before = kit.read_atoms(self.cell, 4)
        self.assertEqual(m.TreeCartesiansToAtoms(tree, self.cell, 3), 0)
        after = kit.read_atoms(self.cell, 4)
        for i in range(3):
            for got, want in zip(after[i][2:], moved[i]):
                self.assertAlmostEqual(got, want, places=9)
        self.assertEqual(after[3], before[3])
        self.assertIndexError(m.TreeCartesiansToAtoms, tree, self.cell, 5)
        self.assertTypeError("null reference", m.TreeCartesiansToAtoms, None, self.cell, 1)
        self.assertTypeError("Type error. Expected _p_Tree", m.TreeCartesiansToAtoms,
                             self.cell, self.cell, 1)
        kit.release(tree)

    def test_atom_pairs(self):
        pairs = kit.pair_list(self.cell, 4)
        cell = m.GetAtomPair(pairs, 1)
        self.assertEqual(type_name(cell), "_p_PPCAtom")
        self.assertEqual([a[1] for a in kit.read_atoms(cell, 2)], [2, 3])
        self.assertEqual(len(kit.take_cartesians(m.CartesiansFromAtoms(cell, 2))), 2)
        self.assertIndexError(m.CartesiansFromAtoms, cell, 3)
        kit.free_atom_cell(cell, True)
        for bad in (-1, 3, 100):
            self.assertIndexError(m.GetAtomPair, pairs, bad)
        self.assertTypeError("null reference", m.GetAtomPair, None, 0)
        kit.release(pairs)


class ColourTest(Fixture):
    def setUp(self):
        self.v = m.new_AtomColourVector()
        self.assertEqual(type_name(self.v), "_p_AtomColourVector")

    def tearDown(self):
        m.delete_AtomColourVector(self.v)

    def rgb(self, i, entry=m.AtomColourVector_GetRGB):
        """A colour read through an array view, then freed."""
        colour = entry(self.v, i)
        self.assertEqual(type_name(colour), "_p_double")
        view = m.doublea_frompointer(colour)
        values = [m.doublea___getitem__(view, k) for k in range(4)]
        self.assertIndexError(m.doublea___getitem__, view, 4)
        m.delete_doublea(view)
        return values

    def test_colour_numbers(self):
        numbers = m.new_inta(3)
        for k, c in enumerate((4, 5, 6)):
            m.inta___setitem__(numbers, k, c)
        self.assertEqual(m.AtomColourVector_SetAtomColours(self.v, 3, numbers), 0)
        self.assertEqual(m.AtomColourVector_GetNumberOfColours(self.v), 3)
        self.assertEqual(self.rgb(1), [0.0, 1.0, 0.0, 1.0])
        cell = m.new_intp()
        m.intp_assign(cell, 2)
        m.AtomColourVector_SetAtomColours(self.v, 1, m.intp_cast(cell))
        self.assertEqual(m.AtomColourVector_GetNumberOfColours(self.v), 4)
        self.assertEqual(kit.take_colours(m.AtomColourVector_GetRGBVector(self.v)),
                         [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1], [1, 1, 0, 1]])
        self.assertIndexError(m.AtomColourVector_SetAtomColours, self.v, 4, numbers)
        m.delete_inta(numbers)
        m.delete_intp(cell)

    def test_ramp_forms(self):
        positions = m.new_doublea(2)
        m.doublea___setitem__(positions, 0, 0.5)
        m.doublea___setitem__(positions, 1, -1.0)
        ramp = kit.int_list([0, 4, 6, 3])  # below, red, blue, above
        directions = kit.int_list([0, 0, 0, 0])
        cases = [
            ((self.v, 1, 2, positions, ramp), [0.5, 0.0, 0.5, 1.0]),
            ((self.v, 1, 2, m.doublea_cast(positions), ramp, m.COLOUR_WHEEL_ANTICLOCK),
             [0.5, 0.0, 0.5, 1.0]),
            ((self.v, 0, 2, positions, ramp, directions),
             [1.0, 0.0, 0.0, 1.0]),
        ]
        for args, first in cases:
            with self.subTest(len(args)):
                self.assertEqual(m.AtomColourVector_SetAtomColours(*args), 0)
                m.AtomColourVector_UpdateColours(self.v)
                self.assertEqual(self.rgb(0), first)
                self.assertEqual(self.rgb(1), [0.0, 0.0, 0.0, 1.0])
                self.assertEqual(m.AtomColourVector_GetNumberOfColours(self.v), 4)
        self.assertEqual(kit.read_int_list(ramp), [0, 4, 6, 3])
        self.assertIndexError(m.AtomColourVector_SetAtomColours, self.v, 1, 3, positions, ramp)
        m.delete_doublea(positions)
        kit.release(ramp)
        kit.release(directions)

    def test_dispatch(self):
        numbers = m.new_inta(2)
        doubles = m.new_doublea(2)
        ramp = kit.int_list([4, 5, 6])
        real = m.new_realtypea(2)
        cell = m.new_intp()
        fits = [
            (self.v, 2, numbers),
            (self.v, 1, cell),
            (self.v, True, numbers),
            (None, 0, None),
            (self.v, 1, 2, doubles, ramp),
            (self.v, 1, 2, doubles, ramp, 1),
            (self.v, 1, 2, doubles, ramp, ramp),
            (self.v, 1, 2, m.realtypea_cast(real), ramp),
            (self.v, 1, 2, None, ramp),
        ]
        for args in fits:
            with self.subTest(args=args):
                try:
                    m.AtomColourVector_SetAtomColours(*args)
                except TypeError as e:
                    self.assertEqual(str(e), "null reference")
        refused = [
            (),
            (self.v,),
            (self.v, 2),
            (self.v, 2, doubles),
            (self.v, 2.0, numbers),
            (self.v, 2, numbers, 0),
            (numbers, 2, numbers),
            (self.v, 1, 2, real, ramp),
            (self.v, 1, 2, doubles, numbers),
            (self.v, 1, 2, doubles, ramp, 1.0),
            (self.v, 1, 2, doubles, ramp, numbers),
            (self.v, 1, 2, doubles, ramp, 1, 0),
        ]
        for args in refused:
            with self.subTest(args=args):
                self.assertTypeError(NO_MATCH, m.AtomColourVector_SetAtomColours, *args)
        for args in ((None, 0, None), (self.v, 2, None), (self.v, 1, 2, None, ramp),
                     (self.v, 1, 2, doubles, None)):
            with self.subTest(null=args):
                self.assertTypeError("null reference", m.AtomColourVector_SetAtomColours, *args)
        m.delete_inta(numbers)
        m.delete_doublea(doubles)
        m.delete_realtypea(real)
        m.delete_intp(cell)
        kit.release(ramp)

    def test_residues(self):
        manager = kit.read_manager(self.pdb)
        selection = kit.select_all(manager)
        numbers = m.new_inta(4)
        for k in range(4):
            m.inta___setitem__(numbers, k, k + 3)
        self.assertEqual(m.AtomColourVector_SetupResidueColourVector(self.v, manager, 999), -1)
        self.assertEqual(m.AtomColourVector_SetupResidueColourVector(self.v, manager, selection),
                         -2)
        m.AtomColourVector_SetAtomColours(self.v, 4, numbers)
        self.assertEqual(m.AtomColourVector_SetupResidueColourVector(self.v, manager, selection),
                         4)
        self.assertEqual(self.rgb(2, m.AtomColourVector_GetResRGB), [0.0, 1.0, 0.0, 1.0])
        self.assertEqual(self.rgb(-1, m.AtomColourVector_GetResRGB), [1.0, 1.0, 1.0, 1.0])
        m.AtomColourVector_UnSetResidueColourVector(self.v)
        self.assertEqual(self.rgb(2, m.AtomColourVector_GetResRGB), [1.0, 1.0, 1.0, 1.0])
        self.assertTypeError("null reference", m.AtomColourVector_SetupResidueColourVector,
                             self.v, None, selection)
        m.delete_inta(numbers)
        m.delete_CMMDBManager(manager)

    def test_null_and_wrong_vectors(self):
        for entry, args in ((m.AtomColourVector_UpdateColours, ()),
                            (m.AtomColourVector_GetRGB, (0,)),
                            (m.AtomColourVector_GetResRGB, (0,)),
                            (m.AtomColourVector_GetRGBVector, ()),
                            (m.AtomColourVector_UnSetResidueColourVector, ()),
                            (m.AtomColourVector_GetNumberOfColours, ())):
            with self.subTest(entry.__name__):
                self.assertTypeError("null reference", entry, None, *args)
                contact = m.new_SContact()
                self.assertTypeError("Type error. Expected _p_AtomColourVector", entry,
                                     contact, *args)
                m.delete_SContact(contact)
        self.assertIsNone(m.delete_AtomColourVector(None))
        with self.assertRaises(TypeError):
            m.AtomColourVector_GetRGB(self.v)
        with self.assertRaises(TypeError):
            m.AtomColourVector_GetRGB(self.v, "1")


REGISTRATION = r"""
import _atomtint as m

class Handle:
    def __init__(self, this):
        self.this = this

for name in ("doublea", "intp", "SContact", "CMMDBManager", "AtomColourVector"):
    getattr(m, name + "_swigregister")(Handle)

array = m.new_doublea(2)
assert isinstance(array, Handle) and array.thisown == 1, array
view = m.doublea_frompointer(m.doublea_cast(array))
assert isinstance(view, Handle) and not hasattr(view, "thisown")
assert view.this == array.this
assert isinstance(m.doublea_cast(array), str)
m.doublea___setitem__(view, 1, 4.5)
assert m.doublea___getitem__(array, 1) == 4.5
m.delete_doublea(array)
cell = m.new_intp()
assert cell.thisown == 1 and m.intp_value(cell) == 0
m.delete_intp(cell)
for maker, deleter in ((m.new_SContact, m.delete_SContact),
                       (m.new_CMMDBManager, m.delete_CMMDBManager),
                       (m.new_AtomColourVector, m.delete_AtomColourVector)):
    made = maker()
    assert isinstance(made, Handle) and made.thisown == 1
    deleter(made)
v = m.new_AtomColourVector()
colour = m.AtomColourVector_GetRGB(v, 0)
assert isinstance(colour, str)
m.delete_doublea(m.doublea_frompointer(colour))
m.delete_AtomColourVector(v)
print("registered")
"""

LOOP = r"""
import _atomtint as m

def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096

def once(k):
    for member in ("intp", "doublep", "realtypep", "floatp"):
        getattr(m, "delete_" + member)(getattr(m, "new_" + member)())
    for member in ("inta", "doublea", "realtypea", "floata"):
        getattr(m, "delete_" + member)(getattr(m, "new_" + member)(64))
    m.delete_SContact(m.new_SContact())
    v = m.new_AtomColourVector()
    m.delete_doublea(m.doublea_frompointer(m.AtomColourVector_GetRGB(v, 0)))
    m.delete_AtomColourVector(v)
    if k % 10 == 0:
        m.delete_CMMDBManager(m.new_CMMDBManager())

for k in range(2000):
    once(k)
start = rss()
for k in range(20000):
    once(k)
grown = rss() - start
assert grown < 2 << 20, grown
print("steady")
"""


class ProcessTest(unittest.TestCase):
    def run_script(self, script):
        done = subprocess.run([sys.executable, "-B", "-c", script], capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_registered_classes_own_only_what_was_made(self):
        self.assertEqual(self.run_script(REGISTRATION), "registered\n")

    @unittest.skipIf("asan" in os.environ.get("LD_PRELOAD", ""),
                     "the address sanitizer keeps freed memory in quarantine")
    def test_make_and_delete_loop_keeps_memory_steady(self):
        self.assertEqual(self.run_script(LOOP), "steady\n")


if __name__ == "__main__":
    unittest.main()
