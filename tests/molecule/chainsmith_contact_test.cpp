// Contacts on hand-typed molecules: the fraction limits and the search range, bond-graph
// relations in each mode, alternate locations, uniqueness, models and ensembles, untyped atoms,
// two molecules numbered alike, and the listing.

#include <gtest/gtest.h>

#include <algorithm>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include <mmdb2/mmdb_tables.h>

#include "molecule/contact.h"
#include "tests/molecule/chainsmith_hbond_fixture.h"

namespace {

using hbtest::Bond;
using moltest::AtomAt;

// "a-b label" per connection, the two names in order, sorted (duplicates kept).
std::vector<std::string> Pairs(CContact const& c) {
  std::vector<std::string> out;
  for (size_t i = 0; i < c.connections.atoms1.size(); ++i) {
    std::string a = moltest::Trimmed(c.connections.atoms1[i]->name), b = moltest::Trimmed(c.connections.atoms2[i]->name);
    if (b < a) std::swap(a, b);
    out.push_back(a + "-" + b + " " + c.connections.drawables[i].label);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Two atoms of the type, `d` apart along x (set exactly, not through the file's decimals).
std::unique_ptr<hbtest::Molecule> Pair(hbtest::Typing& typing, const char* type, double d) {
  moltest::Pdb pdb;
  pdb.Atom(" C1 ", "LIG", 'A', "1", 0.0, 0.0, 0.0, " C").Atom(" C2 ", "LIG", 'A', "2", 1, 0, 0, " C");
  auto mol = typing.Read(pdb);
  CAtom* b = AtomAt(*mol, "/1/A/2/C2");
  b->x = d;
  for (CAtom* a : {AtomAt(*mol, "/1/A/1/C1"), b})
    if (type) typing.Type(*mol, a, type);
  return mol;
}

TEST(Contact, FractionLimitsAndSearchRange) {
  struct {
    const char* what;
    const char* type;
    double d;
    size_t listed;
  } const cases[] = {
      {"0.8999 of the sum", "C", 0.8999 * 3.5, 1},
      {"0.9001 of the sum", "C", 0.9001 * 3.5, 0},
      {"radius sum 5.2 at 4.4", "BIG", 4.4, 1},
      {"radius sum 5.2 at 4.6: past 0.9 x 5.0", "BIG", 4.6, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    hbtest::Typing typing;
    auto mol = Pair(typing, c.type, c.d);
    CContact contact(mol.get());
    contact.Calculate(false);
    ASSERT_EQ(contact.connections.atoms1.size(), c.listed);
    if (c.listed) {
      char label[16];
      std::snprintf(label, sizeof label, "%.1f", c.d);
      EXPECT_EQ(contact.connections.drawables[0].label, label);
    }
  }
  // An untyped atom takes its element's radius.
  hbtest::Typing typing;
  double const sum = 1.75 + mmdb::getVdWaalsRadius(" C");
  for (double f : {0.89, 0.91}) {
    auto mol = Pair(typing, nullptr, f * sum);
    typing.Type(*mol, AtomAt(*mol, "/1/A/1/C1"), "C");
    CContact contact(mol.get());
    contact.Calculate(false);
    EXPECT_EQ(contact.connections.atoms1.size(), f < 0.9 ? 1u : 0u) << f;
  }
}

// A five-carbon chain 1.5 Å a bond along x; a donor N and an acceptor O 2.9 apart with an
// unrelated carbon X near them; two unrelated carbons P and Q in alternate locations A and B.
std::unique_ptr<hbtest::Molecule> Relations(hbtest::Typing& typing) {
  moltest::Pdb pdb;
  for (int i = 0; i < 5; ++i) {
    std::string const name = " A" + std::to_string(i + 1) + " ";
    pdb.Atom(name.c_str(), "LIG", 'A', "1", 1.5 * i, 0.0, 0.0, " C");
  }
  pdb.Atom(" N  ", "LIG", 'A', "2", 20.0, 0.0, 0.0, " N")
      .Atom(" O  ", "LIG", 'A', "2", 20.0, 2.9, 0.0, " O")
      .Atom(" X  ", "LIG", 'A', "2", 23.0, 0.0, 0.0, " C")
      .Atom(" P  ", "LIG", 'A', "3", 40.0, 0.0, 0.0, " C", 20.0, 'A')
      .Atom(" Q  ", "LIG", 'A', "3", 43.0, 0.0, 0.0, " C", 20.0, 'B');
  auto mol = typing.Read(pdb);
  PPCAtom atoms = nullptr;
  int n = 0;
  mol->GetAtomTable(atoms, n);
  for (int i = 0; i < n; ++i) typing.Type(*mol, atoms[i], "C");
  typing.Type(*mol, atoms[5], "NH1");
  typing.Type(*mol, atoms[6], "O");
  for (int i = 0; i < 4; ++i) Bond(atoms[i], atoms[i + 1]);
  return mol;
}

TEST(Contact, RelationsAndModes) {
  using V = std::vector<std::string>;
  struct {
    const char* what;
    double reals[4];
    int ints[3];
    V expected;
  } const cases[] = {
      {"fraction mode: related, donor/acceptor and other-location pairs left out",
       {0.0, 4.0, 0.0, 2.0}, {1, 0, 0}, V{"A1-A5 6.0", "N-X 3.0", "O-X 4.2"}},
      {"distance mode lists donor/acceptor pairs",
       {0.0, 10.0, 0.0, 0.9}, {2, 0, 0}, V{"A1-A5 6.0", "N-O 2.9", "N-X 3.0", "O-X 4.2"}},
      {"distance mode with the exclusion",
       {0.0, 10.0, 0.0, 0.9}, {2, 0, 1}, V{"A1-A5 6.0", "N-X 3.0", "O-X 4.2"}},
      {"mode 0 with fraction labels: no fraction or location test",
       {0.0, 10.0, 0.0, 0.1}, {0, 1, 0}, V{"A1-A5 1.71", "N-X 0.91", "O-X 1.28", "P-Q 0.86"}},
      {"distance range", {3.5, 10.0, 0.0, 0.9}, {2, 0, 0}, V{"A1-A5 6.0", "O-X 4.2"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    hbtest::Typing typing;
    auto mol = Relations(typing);
    CContact contact(mol.get());
    double reals[4] = {c.reals[0], c.reals[1], c.reals[2], c.reals[3]};
    int ints[3] = {c.ints[0], c.ints[1], c.ints[2]};
    contact.SetParams(4, reals, 3, ints);
    EXPECT_EQ(contact.Calculate0(0), 0);
    EXPECT_EQ(Pairs(contact), c.expected);
    // Listed pairs are not added again, in either order, by later calls.
    EXPECT_EQ(contact.Calculate(false), 0);
    EXPECT_EQ(Pairs(contact), c.expected);
  }
}

TEST(Contact, UniqueAgainstPairsListedBefore) {
  hbtest::Typing typing;
  auto mol = Relations(typing);
  CContact contact(mol.get());
  double reals[4] = {0.0, 4.0, 0.0, 2.0};
  int ints[3] = {1, 0, 0};
  contact.SetParams(4, reals, 3, ints);
  contact.connections.AddConnection(AtomAt(*mol, "/1/A/2/X"), AtomAt(*mol, "/1/A/2/N"), "mine", -1);
  contact.Calculate(false);
  EXPECT_EQ(Pairs(contact), (std::vector<std::string>{"A1-A5 6.0", "N-X mine", "O-X 4.2"}));
}

// The pair of C atoms 3.0 apart in model 1; in the other models 9 Å apart (no contact).
moltest::Pdb Models(int models, double otherGap) {
  moltest::Pdb pdb;
  for (int m = 1; m <= models; ++m) {
    double const gap = m == 1 ? 3.0 : otherGap;
    pdb.Model(m).Serial(1)
        .Atom(" C1 ", "LIG", 'A', "1", 0.0, 0.0, 0.0, " C")
        .Atom(" C2 ", "LIG", 'A', "2", gap, 0.0, 0.0, " C")
        .EndModel();
  }
  return pdb;
}

TEST(Contact, ModelsStatusesAndEnsembles) {
  hbtest::Typing typing;
  auto three = typing.Read(Models(3, 9.0));
  CContact byModel(three.get());
  EXPECT_EQ(byModel.Calculate(true), 4);  // 0 + 2 + 2
  EXPECT_EQ(byModel.connections.atoms1.size(), 1u);
  CContact missing(three.get());
  EXPECT_EQ(missing.Calculate0(4), 0);
  EXPECT_TRUE(missing.connections.atoms1.empty());
  CContact nothing(three.get(), moltest::SelectCid(*three, "/2/A/*/*"));
  EXPECT_EQ(nothing.Calculate0(0), 2);
  CContact empty(three.get(), moltest::SelectCid(*three, "/1/B/*/*"));
  EXPECT_EQ(empty.Calculate0(0), 1);

  // Two conformers of one pair at the same place: each model's contact, never one between
  // the models.
  auto ensemble = typing.Read(Models(2, 3.0));
  CContact all(ensemble.get());
  EXPECT_EQ(all.Calculate(false), 0);
  ASSERT_EQ(all.connections.atoms1.size(), 2u);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(all.connections.atoms1[i]->GetModelNum(), all.connections.atoms2[i]->GetModelNum());
}

TEST(Contact, LigandNumberedLikeTheProtein) {
  hbtest::Typing typing;
  moltest::Pdb protein, ligand;
  protein.Atom(" CA ", "GLY", 'A', "1", 0.0, 0.0, 0.0, " C")
      .Atom(" C  ", "GLY", 'A', "1", 1.5, 0.0, 0.0, " C");
  ligand.Atom(" C1 ", "LIG", 'L', "1", 1.5, 3.0, 0.0, " C");  // serial 1, like the CA
  auto p = typing.Read(protein);
  auto l = typing.Read(ligand);
  Bond(AtomAt(*p, "/1/A/1/CA"), AtomAt(*p, "/1/A/1/C"));
  for (CAtom* a : {AtomAt(*p, "/1/A/1/CA"), AtomAt(*p, "/1/A/1/C")}) typing.Type(*p, a, "C");
  typing.Type(*l, AtomAt(*l, "/1/L/1/C1"), "C");
  CContact contact(p.get(), -1, l.get(), -1);
  EXPECT_EQ(contact.Calculate(false), 0);
  EXPECT_EQ(Pairs(contact), (std::vector<std::string>{"C-C1 3.0"}));
  EXPECT_EQ(contact.connections.atoms1[0]->GetCoordHierarchy(), p.get());
  EXPECT_EQ(contact.Print(),
            "Atom in set 2        Atom in set 1        Distance        Sum of VDWs     Fraction of VDWs\n"
            "A/1(GLY)/C           L/1(LIG)/C1          3.00            3.50            0.86           \n");
  // The same under a comma-decimal global locale.
  std::locale const saved = std::locale::global(std::locale("de_DE.UTF-8"));
  std::string const comma = contact.Print();
  std::locale::global(saved);
  EXPECT_EQ(comma,
            "Atom in set 2        Atom in set 1        Distance        Sum of VDWs     Fraction of VDWs\n"
            "A/1(GLY)/C           L/1(LIG)/C1          3.00            3.50            0.86           \n");
}

}  // namespace
