// Space groups resolved from the engine's table: managers that read with it, managers handed
// over after reading without it, and which files win over it.
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/sgtable_fixture.h"

namespace {

using sgtest::FracOp;

// A space-group name, a cell in angstroms and degrees, and the number of operators expected for
// the pair.
struct Crystal {
  char const* sg;
  double a, b, c, alpha, beta, gamma;
  int ops;
};

// Centring multiplies the count: C 1 2 1 has 2 operators times 2 lattice points, 4 in all, and the
// hexagonal R 3 has 3 times 3, 9 in all. The first entry must stay P 21 21 21, because the
// SgtableFiles tests pair it with a table for that group.
Crystal const kCrystals[] = {
    {"P 21 21 21", 50, 60, 70, 90, 90, 90, 4},
    {"P 61", 50, 50, 70, 90, 90, 120, 6},
    {"C 1 2 1", 50, 60, 70, 90, 100, 90, 4},
    {"R 3 :H", 50, 50, 70, 90, 90, 120, 9},
    {"H 3", 50, 50, 70, 90, 90, 120, 9},
    {"R 3", 50, 50, 70, 90, 90, 120, 9},  // hexagonal cell: the hexagonal setting
    {"R 3", 50, 50, 50, 80, 80, 80, 3},   // rhombohedral axes
    {"P 21", 50, 60, 70, 90, 100, 90, 2},
    {"P 1", 50, 60, 70, 80, 85, 95, 1},
};

std::string PdbText(Crystal const& k) {
  return sgtest::Cryst1(k.sg, k.a, k.b, k.c, k.alpha, k.beta, k.gamma) +
         sgtest::AtomLine(1, "CA", "ALA", 1, 11.1, 13.2, 2.1) + "END\n";
}
std::string CifText(Crystal const& k) {
  return sgtest::CifText(k.sg, k.a, k.b, k.c, k.alpha, k.beta, k.gamma);
}

TEST(SgtableRead, PdbAndCifCrystalsGetTheirOperators) {
  sgtest::NoSymmetryEnv env;
  for (Crystal const& k : kCrystals) {
    SCOPED_TRACE(std::string(k.sg) + " gamma " + std::to_string(k.gamma));
    auto pdb = sgtest::Read(PdbText(k), true);
    EXPECT_EQ(pdb->GetNumberOfSymOps(), k.ops);
    // The name must come back as written, even for R 3, where the cell decides between 9 operators
    // and 3.
    EXPECT_STREQ(pdb->GetSpaceGroup(), k.sg);
    auto cif = sgtest::Read(CifText(k), true, "cif");
    EXPECT_EQ(cif->GetNumberOfSymOps(), k.ops);
    EXPECT_STREQ(cif->GetSpaceGroup(), k.sg);
  }
}

TEST(SgtableResolve, HandedManagerReadWithoutTheTableGetsItsOperators) {
  sgtest::NoSymmetryEnv env;
  for (Crystal const& k : kCrystals) {
    SCOPED_TRACE(k.sg);
    auto m = sgtest::Read(PdbText(k), false);
    EXPECT_EQ(m->GetNumberOfSymOps(), 0);  // mmdb2 alone finds no table
    EXPECT_EQ(qelsgtable::Resolve(m.get()), 0);
    EXPECT_EQ(m->GetNumberOfSymOps(), k.ops);
    EXPECT_STREQ(m->GetCrystData()->spaceGroup, k.sg);  // the name stays as read
    // Asking for the last operator with no cell shift shows that the resolved operators can be
    // turned into matrices with this cell, beyond being counted.
    mmdb::mat44 T;
    EXPECT_EQ(m->GetTMatrix(T, k.ops - 1, 0, 0, 0), 0);
  }
}

TEST(SgtableResolve, ManagerWithoutSpaceGroupIsLeftAlone) {
  sgtest::NoSymmetryEnv env;
  // The text has no CRYST1 record, so there is no name to look up. Resolve reports 0 for this and
  // for a null manager, as it does on success, so its result alone does not tell that operators
  // were found.
  auto m = sgtest::Read(sgtest::AtomLine(1, "CA", "ALA", 1, 1, 2, 3) + "END\n", false);
  EXPECT_EQ(qelsgtable::Resolve(m.get()), 0);
  EXPECT_EQ(m->GetNumberOfSymOps(), 0);
  EXPECT_EQ(qelsgtable::Resolve(nullptr), 0);
}

// Builds a manager from the name alone, with no cell to steer the choice of setting. The set makes
// the comparison independent of table order, but it also merges duplicates, so a repeated operator
// would not show.
std::set<FracOp> OpsOfName(char const* name) {
  mmdb::Manager m;
  qelsgtable::Attach(&m);
  EXPECT_EQ(m.SetSpaceGroup(name), 0) << name;
  std::vector<FracOp> ops = sgtest::OpsOf(&m);
  return std::set<FracOp>(ops.begin(), ops.end());
}

std::set<FracOp> OpsOfTexts(std::vector<char const*> const& texts) {
  std::set<FracOp> ops;
  for (char const* t : texts) ops.insert(sgtest::ParseOp(t));
  return ops;
}

TEST(SgtableNames, ShortBareAndRhombohedralNamesPickTheirSettings) {
  sgtest::NoSymmetryEnv env;
  // Expected operators are written out in full, since a count cannot tell settings apart: P 21 and
  // P 1 1 21 both have two, but the screw axis runs along y in one and along z in the other.
  struct Case {
    char const* name;
    std::vector<char const*> ops;
  } const cases[] = {
      {"P 21", {"x,y,z", "-x,y+1/2,-z"}},
      {"C 2", {"x,y,z", "-x,y,-z", "x+1/2,y+1/2,z", "-x+1/2,y+1/2,-z"}},
      {"P 21/c", {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}},
      {"P 1 1 21", {"x,y,z", "-x,-y,z+1/2"}},
      {"R 3", {"x,y,z", "z,x,y", "y,z,x"}},
      {"H 3",
       {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x+2/3,y+1/3,z+1/3", "-y+2/3,x-y+1/3,z+1/3",
        "-x+y+2/3,-x+1/3,z+1/3", "x+1/3,y+2/3,z+2/3", "-y+1/3,x-y+2/3,z+2/3",
        "-x+y+1/3,-x+2/3,z+2/3"}},
  };
  for (Case const& c : cases) EXPECT_EQ(OpsOfName(c.name), OpsOfTexts(c.ops)) << c.name;
  // Bare symbols of groups with two origins name the first.
  EXPECT_EQ(OpsOfName("P n n n"), OpsOfName("P n n n :1"));
  // Shows that the two origins give different sets, without which the equality above would prove
  // little.
  EXPECT_NE(OpsOfName("P n n n"), OpsOfName("P n n n :2"));
  EXPECT_EQ(OpsOfName("H 3"), OpsOfName("R 3 :H"));
  EXPECT_EQ(OpsOfName("R 3"), OpsOfName("R 3 :R"));
}

// A table in mmdb2's layout holding a P 21 21 21 of only two operators, to tell it apart.
std::string const kTwoOperatorTable =
    "begin_spacegroup\nnumber  19\nsymbol xHM  'P 21 21 21'\n"
    "symop x,y,z\nsymop -x,-y,z\ncenop x,y,z\nend_spacegroup\n";

// Changes the working directory for a scope.
class ScopedCwd {
 public:
  // The old directory is saved before the change. The checks are EXPECT because gtest's ASSERT
  // macros return from the function and cannot be used in a constructor or destructor.
  explicit ScopedCwd(std::string const& dir) {
    char buf[PATH_MAX];
    EXPECT_NE(getcwd(buf, sizeof buf), nullptr);
    saved_ = buf;
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~ScopedCwd() { EXPECT_EQ(chdir(saved_.c_str()), 0); }

 private:
  std::string saved_;
};

TEST(SgtableFiles, OnlyAReadableUserSyminfoWinsOverTheTable) {
  qeltest::TempDir dir;
  qeltest::WriteFile(dir.file("syminfo.lib"), kTwoOperatorTable);
  std::string const text = PdbText(kCrystals[0]);
  struct Case {
    char const* what;
    // An empty string becomes nullptr below, which makes ScopedEnv unset the variable instead of
    // setting it to nothing.
    std::string syminfo, clibd;  // empty: unset
    // The count reveals the source: 2 comes from the file written above, 4 from the engine's
    // table. In the CLIBD case the directory does contain a syminfo.lib, yet 4 is expected.
    int ops;
  } const cases[] = {
      {"neither", "", "", 4},
      {"readable SYMINFO", dir.file("syminfo.lib"), "", 2},
      {"missing SYMINFO", dir.file("absent.lib"), "", 4},
      {"CLIBD", "", dir.path(), 4},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    sgtest::ScopedEnv syminfo("SYMINFO", c.syminfo.empty() ? nullptr : c.syminfo.c_str());
    sgtest::ScopedEnv clibd("CLIBD", c.clibd.empty() ? nullptr : c.clibd.c_str());
    EXPECT_EQ(qelsgtable::SymmetryFile(), c.ops == 2 ? c.syminfo : qelsgtable::TablePath());
    EXPECT_EQ(sgtest::Read(text, true)->GetNumberOfSymOps(), c.ops);
    // Reading first and resolving afterwards must end with the same count as attaching before the
    // read.
    auto handed = sgtest::Read(text, false);
    qelsgtable::Resolve(handed.get());
    EXPECT_EQ(handed->GetNumberOfSymOps(), c.ops);
  }
}

TEST(SgtableFiles, StraySyminfoInTheWorkingDirectoryChangesNothing) {
  sgtest::NoSymmetryEnv env;
  qeltest::TempDir dir;
  qeltest::WriteFile(dir.file("syminfo.lib"), kTwoOperatorTable);
  std::string const text = PdbText(kCrystals[0]);
  // Declared after dir and so destroyed before it: the process has left the directory by the time
  // dir goes.
  ScopedCwd cwd(dir.path());
  EXPECT_EQ(sgtest::Read(text, true)->GetNumberOfSymOps(), 4);
  auto stray = sgtest::Read(text, false);
  EXPECT_EQ(stray->GetNumberOfSymOps(), 2);  // mmdb2 alone takes the stray file
  // This manager already has two operators, so Resolve must replace what it finds, not just fill
  // an empty list.
  qelsgtable::Resolve(stray.get());
  EXPECT_EQ(stray->GetNumberOfSymOps(), 4);
}

}  // namespace
