/*
 * Checks the neighbour lists that Connectivity builds from bonds, CA traces and contacts, and the
 * selection of backbone trace atoms by GetCAFromSelection. Each add call takes a manager and an
 * array of its atoms; atoms that get used are numbered in order of entry, and the lists refer to
 * those numbers. External lists differ: they hold indices into the manager's whole atom table.
 * Repeated add calls build on what the object already holds until Clear empties it.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "molecule/catrace.h"
#include "molecule/connectivity.h"
#include "molecule/mman_manager.h"
#include "tests/molecule/chainsmith_bondlists_fixture.h"

// Reads the external bond count for the tests. It stands outside the unnamed namespace because a
// type declared in there would be a different one from any that another file names.
struct ConnectivityTestAccess {
  static int ExternalBonds(const Connectivity& c) { return c.nExternalBonds_; }
};

namespace {

using Lists = std::vector<std::vector<int>>;
using moltest::Pdb;

// Copies the pointers out of the selection's own array. The atoms still belong to the manager, so
// the vector is of use only while that lives.
std::vector<CAtom*> Selected(CMMDBManager& mol, int sel) {
  PPCAtom atoms = nullptr;
  int n = 0;
  mol.GetSelIndex(sel, atoms, n);
  return std::vector<CAtom*>(atoms, atoms + n);
}

std::vector<CAtom*> Table(CMMDBManager& mol) {
  PPCAtom atoms = nullptr;
  int n = 0;
  mol.GetAtomTable(atoms, n);
  return std::vector<CAtom*>(atoms, atoms + n);
}

// GetAtoms hands over a new array that the caller must delete[]. The atoms it points to are not
// the caller's to free.
std::vector<CAtom*> UsedAtoms(const Connectivity& c) {
  CAtom** atoms = c.GetAtoms();
  std::vector<CAtom*> out(atoms, atoms + c.GetNumberOfAtoms());
  delete[] atoms;
  return out;
}

// Puts a cleared object through the same checks as a new one, so state that Clear forgets to reset
// would show up.
TEST(Connectivity, NewAndClearedObjectsAreEmpty) {
  auto mol = bondlists::BondedPentapeptide();
  Connectivity filled;
  int const all = moltest::SelectAll(*mol);
  std::vector<CAtom*> atoms = Selected(*mol, all);
  filled.AddBonds(mol.get(), all, atoms.data(), int(atoms.size()), 0);
  // Makes sure that there was something to clear.
  ASSERT_EQ(filled.GetNumberOfAtoms(), 25);
  filled.Clear();
  Connectivity fresh;
  for (Connectivity* c : {&fresh, &filled}) {
    EXPECT_EQ(c->GetNumberOfAtoms(), 0);
    EXPECT_TRUE(UsedAtoms(*c).empty());
    EXPECT_TRUE(c->GetConnectivityLists().empty());
    EXPECT_TRUE(c->GetExternalConnectivityLists().empty());
    EXPECT_TRUE(c->GetCAtomIndex().empty());
    // An empty object holds -1, not 0, as its external bond count.
    EXPECT_EQ(ConnectivityTestAccess::ExternalBonds(*c), -1);
  }
}

TEST(Connectivity, TraceJoinsCloseSuccessors) {
  // Both bounds matter. The upper limit is exclusive, so 1.5 A at limit 1.5 does not join, and
  // atoms 0.005 A apart stay unjoined however large the limit.
  const struct {
    double distance, limit;
    bool joined;
  } cases[] = {{1.5, 4.2, true}, {1.5, 1.5, false}, {0.005, 4.2, false}, {0.005, 100.0, false}};
  for (const auto& c : cases) {
    Pdb pdb;
    pdb.Atom(" CA ", "ALA", 'A', "1", 0, 0, 0, " C").Atom(" CA ", "ALA", 'A', "2", c.distance, 0, 0, " C");
    auto mol = mmantest::ReadAs(pdb);
    std::vector<CAtom*> atoms = Table(*mol);
    Connectivity conn;
    conn.AddTrace(mol.get(), atoms.data(), 2, c.limit);
    // An unjoined pair still enters one atom, with an empty neighbour list, so the expected value
    // is one empty list and not an empty set of lists.
    Lists const expected = c.joined ? Lists{{1}, {0}} : Lists{{}};
    EXPECT_EQ(conn.GetConnectivityLists(), expected) << c.distance << " " << c.limit;
    EXPECT_EQ(conn.GetNumberOfAtoms(), c.joined ? 2 : 1);
  }
}

TEST(Connectivity, TraceEnds) {
  Pdb pdb;
  pdb.Atom(" CA ", "ALA", 'A', "1", 0, 0, 0, " C")
      .Atom(" CA ", "ALA", 'A', "2", 3.8, 0, 0, " C")
      .Atom(" CA ", "ALA", 'A', "3", 20.0, 0, 0, " C");
  auto mol = mmantest::ReadAs(pdb);
  std::vector<CAtom*> atoms = Table(*mol);
  Connectivity one;
  // A single atom has no successor to join, and nothing is entered.
  one.AddTrace(mol.get(), atoms.data(), 1, 4.2);
  EXPECT_EQ(one.GetNumberOfAtoms(), 0);
  Connectivity three;
  // Atom 3 lies 16.2 A beyond atom 2, so it is neither linked nor entered.
  three.AddTrace(mol.get(), atoms.data(), 3, 4.2);
  EXPECT_EQ(three.GetConnectivityLists(), (Lists{{1}, {0}}));
  EXPECT_EQ(UsedAtoms(three), (std::vector<CAtom*>{atoms[0], atoms[1]}));
}

// ALA 2 drawn: its N and C leave the selection to PRO 1's C (2) and PRO 3's N (10).
TEST(Connectivity, BondsInsideAndLeavingTheSelection) {
  auto mol = bondlists::BondedPentapeptide();
  int const drawn = moltest::SelectCid(*mol, "/1/A/2/*");
  int const all = moltest::SelectAll(*mol);
  std::vector<CAtom*> atoms = Selected(*mol, drawn);
  ASSERT_EQ(atoms.size(), 5u);  // N 5, CA 6, C 7, O 8, CB 9
  // Numbers are positions in the drawn array, not in the atom table: 0 N, 1 CA, 2 C, 3 O, 4 CB. CA
  // therefore lists 0, 2 and 4.
  Lists const bonded = {{1}, {0, 2, 4}, {1, 3}, {2}, {1}};
  // The external selection decides whether the leaving bonds are listed, not whether they are
  // counted: with 0 the lists stay empty while the count is still 2.
  const struct {
    int ext;
    Lists external;
  } cases[] = {{all, {{2}, {}, {10}, {}, {}}}, {0, {{}, {}, {}, {}, {}}}};
  for (const auto& c : cases) {
    Connectivity conn;
    conn.AddBonds(mol.get(), drawn, atoms.data(), int(atoms.size()), c.ext);
    EXPECT_EQ(conn.GetConnectivityLists(), bonded);
    EXPECT_EQ(conn.GetExternalConnectivityLists(), c.external);
    EXPECT_EQ(ConnectivityTestAccess::ExternalBonds(conn), 2);
    // The flag is 1 for a carbon and 0 otherwise, in the order N, CA, C, O, CB.
    EXPECT_EQ(conn.GetCAtomIndex(), (std::vector<int>{0, 1, 1, 0, 1}));
    EXPECT_EQ(UsedAtoms(conn), atoms);
    // A copy has to carry the count and the atom pointers as well as the lists.
    Connectivity copy = conn;
    EXPECT_EQ(ConnectivityTestAccess::ExternalBonds(copy), 2);
    EXPECT_EQ(UsedAtoms(copy), atoms);
  }
}

TEST(Connectivity, AddOperationsAccumulate) {
  auto mol = bondlists::BondedPentapeptide();
  int const drawn = moltest::SelectCid(*mol, "/1/A/2/*");
  std::vector<CAtom*> atoms = Selected(*mol, drawn);
  Connectivity conn;
  conn.AddBonds(mol.get(), drawn, atoms.data(), 5, 0);
  conn.AddBonds(mol.get(), drawn, atoms.data(), 5, 0);
  // The second call finds the atoms already entered and reuses their numbers, but appends their
  // neighbours again, so CA's list doubles. The external count stays 2 and does not grow to 4.
  EXPECT_EQ(conn.GetConnectivityLists(), (Lists{{1, 1}, {0, 2, 4, 0, 2, 4}, {1, 3, 1, 3}, {2, 2}, {1, 1}}));
  EXPECT_EQ(ConnectivityTestAccess::ExternalBonds(conn), 2);
  // A trace from ALA 2's CA to PRO 3's CA, 3.6 A on.
  int const cas = moltest::SelectCid(*mol, "/1/A/2-3/CA");
  std::vector<CAtom*> trace = Selected(*mol, cas);
  // ALA's CA keeps its number 1, while PRO's CA is new and becomes 5; the trace links them in both
  // directions.
  conn.AddTrace(mol.get(), trace.data(), 2, 4.2);
  EXPECT_EQ(conn.GetConnectivityLists(),
            (Lists{{1, 1}, {0, 2, 4, 0, 2, 4, 5}, {1, 3, 1, 3}, {2, 2}, {1, 1}, {1}}));
  EXPECT_EQ(UsedAtoms(conn).back(), trace[1]);
}

TEST(Connectivity, ContactsOneWay) {
  auto mol = bondlists::BondedPentapeptide();
  std::vector<CAtom*> table = Table(*mol);
  // The contact ids index this array. The numbers in the lists are different: they follow the
  // order in which atoms are entered.
  CAtom* atoms[3] = {table[1], table[6], table[24]};
  mmdb::Contact contacts[2] = {};
  contacts[0].id1 = 0;
  contacts[0].id2 = 1;
  contacts[1].id1 = 2;
  contacts[1].id2 = 0;
  Connectivity conn;
  conn.AddContacts(mol.get(), 0, atoms, 3, contacts, 1);
  // Only the first atom of a contact is entered. Its partner has no number yet and is recorded as
  // -1.
  EXPECT_EQ(conn.GetConnectivityLists(), (Lists{{-1}}));
  conn.AddContacts(mol.get(), 0, atoms, 3, contacts + 1, 1);
  // Array atom 2 becomes number 1, and its partner, array atom 0, is already number 0. The earlier
  // -1 is left as it was.
  EXPECT_EQ(conn.GetConnectivityLists(), (Lists{{-1}, {0}}));
}

// Atoms the manager's table does not hold where they say, and contact indices past the array,
// are passed over.
TEST(Connectivity, ForeignAtomsAndBadIndicesSkipped) {
  auto mol = bondlists::BondedPentapeptide();
  Pdb pdb;
  auto other = mmantest::ReadAs(pdb.Atom(" CA ", "ALA", 'A', "1", 0, 0, 0, " C"));
  std::vector<CAtom*> mine = Table(*mol);
  std::vector<CAtom*> theirs = Table(*other);
  // One atom from another manager and one from this one, so each call has to drop the first and
  // still handle the second.
  CAtom* mixed[2] = {theirs[0], mine[1]};
  int const all = moltest::SelectAll(*mol);
  Connectivity conn;
  conn.AddBonds(mol.get(), all, mixed, 2, all);
  EXPECT_EQ(UsedAtoms(conn), (std::vector<CAtom*>{mine[1]}));
  // With the foreign atom dropped there is no pair left to join, so the count does not change.
  conn.AddTrace(mol.get(), mixed, 2, 4.2);
  EXPECT_EQ(conn.GetNumberOfAtoms(), 1);
  mmdb::Contact bad[3] = {};
  // The first contact has a partner past the two-atom array, the second a negative index, and the
  // third valid indices but a foreign first atom.
  bad[0].id1 = 0, bad[0].id2 = 7;
  bad[1].id1 = -1, bad[1].id2 = 0;
  bad[2].id1 = 0, bad[2].id2 = 1;
  conn.AddContacts(mol.get(), 0, mixed, 2, bad, 3);
  EXPECT_EQ(conn.GetNumberOfAtoms(), 1);
}

// The calcium's element "CA" contains a C, so a loose comparison with carbon would flag it too.
TEST(Connectivity, CarbonFlagIsExact) {
  Pdb pdb;
  pdb.Atom(" C1 ", "LIG", 'A', "1", 0, 0, 0, " C").Atom("CA  ", "CA", 'B', "2", 5, 0, 0, "CA");
  auto mol = mmantest::ReadAs(pdb);
  std::vector<CAtom*> atoms = Table(*mol);
  mmdb::Contact contacts[2] = {};
  // The fields not set here are 0 from the initialiser, which makes the contacts 0 to 1 and 1 to
  // 0, so both atoms are entered.
  contacts[0].id2 = 1;
  contacts[1].id1 = 1;
  Connectivity conn;
  conn.AddContacts(mol.get(), 0, atoms.data(), 2, contacts, 2);
  EXPECT_EQ(conn.GetCAtomIndex(), (std::vector<int>{1, 0}));
}

// Backbone trace selections.
struct Trace {
  // Kept with the result because the selection and its atoms live in this molecule.
  std::unique_ptr<mmantest::Molecule> mol;
  std::vector<std::string> names;  // "seq:name.alt"
  int leftOver;                    // selections alive beyond the result
};

Trace TraceOf(Pdb const& pdb, const char* cid = nullptr) {
  Trace t;
  t.mol = mmantest::ReadAs(pdb);
  int const sel = cid ? moltest::SelectCid(*t.mol, cid) : moltest::SelectAll(*t.mol);
  int const live = t.mol->Live();
  int const trace = GetCAFromSelection(t.mol.get(), sel);
  // The result is itself one new selection, hence the minus 1. A value above 0 means that helper
  // selections were left behind.
  t.leftOver = t.mol->Live() - live - 1;
  for (CAtom* a : Selected(*t.mol, trace)) {
    // Removing the blanks makes calcium's "CA  " and a carbon's " CA " look alike; the residue
    // number in front tells them apart.
    std::string s = std::to_string(a->GetSeqNum()) + ":" + a->name;
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    if (a->altLoc[0]) s += std::string(".") + a->altLoc;
    t.names.push_back(s);
  }
  return t;
}

TEST(BackboneTrace, OneCAPerResidue) {
  Pdb pdb;
  pdb.Atom(" N  ", "ALA", 'A', "1", -1, 0, 0, " N")
      .Atom(" CA ", "ALA", 'A', "1", 0, 0, 0, " C", 20, 'A')
      .Atom(" CA ", "ALA", 'A', "1", 0, 0.3, 0, " C", 20, 'B')
      .Atom(" CB ", "ALA", 'A', "1", 0, -1.5, 0, " C")
      .Atom(" CA ", "ALA", 'A', "2", 3.8, 0, 0, " C", 20, 'B')
      .Atom(" CA ", "ALA", 'A', "3", 7.6, 0, 0, " C", 20, 'C')
      .Atom(" CA ", "ALA", 'A', "3", 7.6, 0.3, 0, " C", 20, 'B')
      // A modelling error: residue 5's CA 0.5 A from residue 4's.
      .Atom(" CA ", "ALA", 'A', "4", 11.4, 0, 0, " C")
      .Atom(" CA ", "ALA", 'A', "5", 11.4, 0.5, 0, " C")
      // A calcium named CA is no trace atom.
      .Atom("CA  ", "CA", 'C', "9", 20, 0, 0, "CA");
  Trace t = TraceOf(pdb);
  // Where a residue has alternates, the one listed first in the file is kept, not the lowest
  // letter: residue 3 lists C before B and gives C.
  EXPECT_EQ(t.names, (std::vector<std::string>{"1:CA.A", "2:CA.B", "3:CA.C", "4:CA"}));
  EXPECT_EQ(t.leftOver, 0);
}

// Each nucleotide gives two trace atoms, its C5 and its C3, while P and C4' are left out. The
// starred and primed spellings must give the same picks.
TEST(BackboneTrace, NucleotidesInBothNamings) {
  for (bool star : {false, true}) {
    const char* c5 = star ? " C5*" : " C5'";
    const char* c3 = star ? " C3*" : " C3'";
    Pdb pdb;
    for (int k = 1; k <= 2; ++k) {
      std::string const seq = std::to_string(k);
      double const x = 6.0 * k;
      pdb.Atom(" P  ", "DA", 'B', seq.c_str(), x, 0, 0, " P")
          .Atom(c5, "DA", 'B', seq.c_str(), x + 1.5, 0, 0, " C")
          .Atom(" C4'", "DA", 'B', seq.c_str(), x + 2.5, 1, 0, " C")
          .Atom(c3, "DA", 'B', seq.c_str(), x + 3.5, 0, 0, " C");
    }
    // The glycine is in chain A but written after chain B, and it comes last in the result: the
    // order is that of the file, not of the chain letters.
    pdb.Atom(" CA ", "GLY", 'A', "1", 0, 10, 0, " C").Atom(" C  ", "GLY", 'A', "1", 1.5, 10, 0, " C");
    Trace t = TraceOf(pdb);
    std::string const n5 = star ? "C5*" : "C5'", n3 = star ? "C3*" : "C3'";
    EXPECT_EQ(t.names, (std::vector<std::string>{"1:" + n5, "1:" + n3, "2:" + n5, "2:" + n3, "1:CA"}))
        << star;
    EXPECT_EQ(t.leftOver, 0);
  }
}

TEST(BackboneTrace, EmptyAndPartialSelections) {
  Trace all = TraceOf(bondlists::PentapeptideText(), "/1/A/2-3/*");
  EXPECT_EQ(all.names, (std::vector<std::string>{"2:CA", "3:CA"}));
  auto mol = mmantest::ReadAs(bondlists::PentapeptideText());
  int const empty = mol->NewSelection();
  int const trace = GetCAFromSelection(mol.get(), empty);
  // An empty input still yields a new selection of its own, so the caller's handle and the result
  // are separate.
  EXPECT_NE(trace, empty);
  EXPECT_TRUE(Selected(*mol, trace).empty());
}

}  // namespace
