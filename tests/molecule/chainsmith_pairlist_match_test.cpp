// Residue graph matching: tyrosines named alike and with their ring names swapped, a ring and a
// chain, the check against listed pairs, hydrogen modes with hydrogens between the heavy atoms,
// one conformer of two, empty and null residues, and a long alkane with hydrogens.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "molecule/connectivity2.h"
#include "tests/molecule/chainsmith_pairlist_fixture.h"

namespace {

using mmantest::Molecule;

struct A {
  const char* name;
  double x, y, z;
  const char* element;
  char alt = ' ';
};

// The atoms in residue LIG 1 of chain A, moved by the fixture's rotation and shift when asked.
std::unique_ptr<Molecule> Residue(std::vector<A> const& atoms, bool moved = false,
                                  const char* res = "LIG") {
  pairtest::Motion const m;
  moltest::Pdb pdb;
  for (const A& a : atoms) {
    double p[3] = {a.x, a.y, a.z};
    if (moved) {
      double const q[3] = {a.x, a.y, a.z};
      for (int k = 0; k < 3; ++k)
        p[k] = m.r[k][0] * q[0] + m.r[k][1] * q[1] + m.r[k][2] * q[2] + m.t[k];
    }
    pdb.Atom(a.name, res, 'A', "1", p[0], p[1], p[2], a.element, 20.0, a.alt);
  }
  return mmantest::ReadAs(pdb);
}

CResidue* First(CMMUTManager& mol) { return mol.GetModel(1)->GetChain(0)->GetResidue(0); }

// "first-second" names of the connections from `from` on.
std::vector<std::string> Named(Connectivity2 const& list, size_t from = 0) {
  std::vector<std::string> out;
  for (size_t i = from; i < list.atoms1.size(); ++i)
    out.push_back(moltest::Trimmed(list.atoms1[i]->name) + (list.atoms1[i]->altLoc[0] ? ":" : "") +
                  list.atoms1[i]->altLoc + "-" + moltest::Trimmed(list.atoms2[i]->name) +
                  (list.atoms2[i]->altLoc[0] ? ":" : "") + list.atoms2[i]->altLoc);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> SameNames(std::vector<A> const& atoms, bool heavyOnly = false) {
  std::vector<std::string> out;
  for (const A& a : atoms)
    if (!heavyOnly || std::string(a.element) != " H") out.push_back(moltest::Trimmed(a.name) + "-" + moltest::Trimmed(a.name));
  std::sort(out.begin(), out.end());
  return out;
}

// Tyrosine without hydrogens: a regular ring of 1.39 Å bonds in the xy plane.
std::vector<A> Tyrosine() {
  return {{" N  ", 3.11, 2.34, 1.10, " N"},  {" CA ", 3.41, 1.44, 0.0, " C"},
          {" C  ", 4.91, 1.64, 0.0, " C"},   {" O  ", 5.41, 2.79, 0.0, " O"},
          {" CB ", 2.90, 0.0, 0.0, " C"},    {" CG ", 1.39, 0.0, 0.0, " C"},
          {" CD1", 0.695, 1.204, 0.0, " C"}, {" CD2", 0.695, -1.204, 0.0, " C"},
          {" CE1", -0.695, 1.204, 0.0, " C"}, {" CE2", -0.695, -1.204, 0.0, " C"},
          {" CZ ", -1.39, 0.0, 0.0, " C"},   {" OH ", -2.75, 0.0, 0.0, " O"}};
}

TEST(GraphMatch, TyrosinesByNameAndByPosition) {
  auto a = Residue(Tyrosine(), false, "TYR");
  auto b = Residue(Tyrosine(), true, "TYR");
  // The ring's names swapped across it (the atoms keep their order in the table, so the match
  // that follows the table is not the one that fits).
  std::vector<A> swapped = Tyrosine();
  for (int k : {6, 8}) {
    std::swap(swapped[k].x, swapped[k + 1].x);
    std::swap(swapped[k].y, swapped[k + 1].y);
  }
  auto c = Residue(swapped, true, "TYR");
  Connectivity2 list(3, 0, 1);
  EXPECT_EQ(list.MatchGraphs(First(*a), nullptr, First(*b), nullptr, 1, 4, 0.0f, false), 12);
  EXPECT_EQ(Named(list), SameNames(Tyrosine()));
  EXPECT_EQ(list.GetTag(0), 4);
  // Ring names swapped: paired by position, so CD1 with the atom now called CD2.
  Connectivity2 flipped(3, 0, 0);
  EXPECT_EQ(flipped.MatchGraphs(First(*a), nullptr, First(*c), nullptr, 1, -1, 0.0f, false), 12);
  std::vector<std::string> expected = SameNames(Tyrosine());
  for (auto& e : expected) {
    if (e == "CD1-CD1") e = "CD1-CD2";
    else if (e == "CD2-CD2") e = "CD2-CD1";
    else if (e == "CE1-CE1") e = "CE1-CE2";
    else if (e == "CE2-CE2") e = "CE2-CE1";
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Named(flipped), expected);

  // The check: A is paired with B; pairing A with C would give A's atoms other partners.
  EXPECT_EQ(list.MatchGraphs(First(*a), nullptr, First(*c), nullptr, 1, 4, 0.0f, true), 0);
  EXPECT_EQ(list.atoms1.size(), 12u);
  EXPECT_EQ(list.MatchGraphs(First(*a), nullptr, First(*b), nullptr, 1, 4, 0.0f, true), 12);
  EXPECT_EQ(Named(list, 12), SameNames(Tyrosine()));
  // Another kind of list: the size, nothing added.
  Connectivity2 other(1, 0, 0);
  EXPECT_EQ(other.MatchGraphs(First(*a), nullptr, First(*b), nullptr, 1, 4, 0.0f, false), 12);
  EXPECT_TRUE(other.drawables.empty());
}

const char* const kRingNames[] = {" C1 ", " C2 ", " C3 ", " C4 ", " C5 ", " C6 "};

// A ring of six carbons, two pulled out by different amounts so that only one pairing fits
// exactly; atom j of the table sits at ring position position(j).
template <class F>
std::vector<A> Ring(F position) {
  std::vector<A> out;
  for (int j = 0; j < 6; ++j) {
    int const i = position(j);
    double const r = i == 0 ? 1.45 : i == 1 ? 1.42 : 1.39, t = i * M_PI / 3.0;
    out.push_back({kRingNames[j], r * std::cos(t), r * std::sin(t), 0.0, " C"});
  }
  return out;
}

TEST(GraphMatch, SymmetricResiduesAndTheTieBreak) {
  // The moved ring listed backwards from position 3: paired by position.
  auto backwards = [](int j) { return (9 - j) % 6; };
  auto a = Residue(Ring([](int j) { return j; }));
  auto b = Residue(Ring(backwards), true);
  Connectivity2 ring(3, 0, 0);
  EXPECT_EQ(ring.MatchGraphs(First(*a), nullptr, First(*b), nullptr, 0, -1, 0.0f, false), 6);
  std::vector<std::string> expected;
  for (int j = 0; j < 6; ++j)
    expected.push_back(moltest::Trimmed(kRingNames[backwards(j)]) + "-" + moltest::Trimmed(kRingNames[j]));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Named(ring), expected);
  // Propane with bonds of 1.50 and 1.56 Å: both pairings are matches of size 3, and the first
  // is taken even where the other fits better (the copy's end carbons trade places).
  std::vector<A> const propane = {{" C1 ", 0.0, 0.0, 0.0, " C"},
                                  {" C2 ", 1.23, 0.86, 0.0, " C"},
                                  {" C3 ", 2.52, 0.0, 0.0, " C"}};
  std::vector<A> traded = propane;
  std::swap(traded[0].x, traded[2].x);
  auto p = Residue(propane);
  auto q = Residue(traded, true);
  Connectivity2 chain(3, 0, 0);
  EXPECT_EQ(chain.MatchGraphs(First(*p), nullptr, First(*q), nullptr, 0, -1, 0.0f, false), 3);
  EXPECT_EQ(Named(chain), (std::vector<std::string>{"C1-C1", "C2-C2", "C3-C3"}));
}

// Ethanol with each carbon's hydrogens after it in the table.
std::vector<A> Ethanol() {
  return {{" C1 ", 0.0, 0.0, 0.0, " C"},      {" H11", -0.36, 1.03, 0.0, " H"},
          {" H12", -0.36, -0.51, 0.89, " H"}, {" H13", -0.36, -0.51, -0.89, " H"},
          {" C2 ", 1.52, 0.0, 0.0, " C"},     {" H21", 1.88, -0.51, 0.89, " H"},
          {" H22", 1.88, -0.51, -0.89, " H"}, {" O  ", 2.00, 1.35, 0.0, " O"},
          {" HO ", 2.96, 1.35, 0.0, " H"}};
}

TEST(GraphMatch, HydrogenModes) {
  auto a = Residue(Ethanol());
  auto b = Residue(Ethanol(), true);
  struct {
    int mode;
    int size;
    bool heavyOnly;
  } const cases[] = {{0, 9, false}, {-1, 9, false}, {1, 3, true}, {2, 3, true}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.mode);
    Connectivity2 list(3, 0, 0);
    EXPECT_EQ(list.MatchGraphs(First(*a), nullptr, First(*b), nullptr, c.mode, -1, 0.0f, false),
              c.size);
    EXPECT_EQ(Named(list), SameNames(Ethanol(), c.heavyOnly));
  }
}

TEST(GraphMatch, OneConformerOfTwo) {
  std::vector<A> const atoms = {{" C1 ", 0.0, 0.0, 0.0, " C"},
                                {" C2 ", 1.26, 0.89, 0.0, " C", 'A'},
                                {" C2 ", 1.26, 0.0, 0.89, " C", 'B'},
                                {" O  ", 2.52, 0.89, 0.0, " O", 'A'},
                                {" O  ", 2.52, 0.0, 0.89, " O", 'B'}};
  auto a = Residue(atoms);
  auto b = Residue(atoms, true);
  char alt[] = "B";
  Connectivity2 list(3, 0, 0);
  EXPECT_EQ(list.MatchGraphs(First(*a), alt, First(*b), alt, 0, -1, 0.0f, false), 3);
  EXPECT_EQ(Named(list), (std::vector<std::string>{"C1-C1", "C2:B-C2:B", "O:B-O:B"}));
}

TEST(GraphMatch, EmptyAndNullResidues) {
  auto a = Residue(Tyrosine());
  auto mol = Residue(Tyrosine());
  // A residue without atoms of its own.
  CResidue* empty = new CResidue();
  mol->GetModel(1)->GetChain(0)->AddResidue(empty);
  Connectivity2 list(3, 0, 0);
  EXPECT_EQ(list.MatchGraphs(empty, nullptr, First(*a), nullptr, 0, -1, 0.0f, false), -1);
  EXPECT_EQ(list.MatchGraphs(nullptr, nullptr, First(*a), nullptr, 0, -1, 0.0f, false), -1);
  EXPECT_EQ(list.MatchGraphs(First(*a), nullptr, empty, nullptr, 0, -1, 0.0f, false), -2);
  EXPECT_EQ(list.MatchGraphs(First(*a), nullptr, nullptr, nullptr, 0, -1, 0.0f, false), -2);
  EXPECT_TRUE(list.atoms1.empty());
}

// An n-carbon zigzag chain with its hydrogens: two per carbon and one more at each end.
std::vector<A> Alkane(int n) {
  static std::vector<std::string> names;
  names.clear();
  names.reserve(size_t(4 * n));
  std::vector<A> out;
  auto add = [&](std::string name, double x, double y, double z, const char* element) {
    while (name.size() < 4) name += ' ';
    names.push_back(name);
    out.push_back({nullptr, x, y, z, element});
  };
  for (int i = 0; i < n; ++i) {
    double const x = 1.26 * i, y = (i % 2) * 0.89, out_y = i % 2 ? y + 0.63 : y - 0.63;
    add(" C" + std::to_string(i + 1), x, y, 0.0, " C");
    add("H" + std::to_string(i + 1) + "A", x, out_y, 0.89, " H");
    add("H" + std::to_string(i + 1) + "B", x, out_y, -0.89, " H");
  }
  add("HT1", -0.89, -0.63, 0.0, " H");
  double const last = 1.26 * (n - 1), lastY = ((n - 1) % 2) * 0.89;
  add("HT2", last + 0.89, (n - 1) % 2 ? lastY + 0.63 : lastY - 0.63, 0.0, " H");
  for (size_t i = 0; i < out.size(); ++i) out[i].name = names[i].c_str();
  return out;
}

// A long symmetric chain is where an exhaustive matcher would never finish; CTest's time limit
// stands guard, the test itself checks only the match.
TEST(GraphMatch, LongAlkaneWithHydrogens) {
  std::vector<A> const atoms = Alkane(18);
  ASSERT_EQ(atoms.size(), 56u);
  auto a = Residue(atoms);
  auto b = Residue(atoms, true);
  Connectivity2 list(3, 0, 0);
  EXPECT_EQ(list.MatchGraphs(First(*a), nullptr, First(*b), nullptr, 0, -1, 0.0f, false), 56);
  EXPECT_EQ(Named(list), SameNames(atoms));
}

}  // namespace
