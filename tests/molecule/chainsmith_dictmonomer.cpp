/*
 * Tests how CQelSBase finds, reads, caches and hands out compounds, using small CIF files in
 * temporary directories. A lookup consults the caller's map, then the cache, then files in the
 * user and monomer directories; a compound read from a file stays cached. The cache hides later
 * changes on disk, so a changed file shows only through a new dictionary or an id not yet cached.
 * Reading a compound also replaces monomerChirals, a list shared by the whole dictionary.
 * LoadCifMonomer and LoadMonomerLibrary instead hand their structures to the caller, who must free
 * them.
 */
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "molecule/qelsbase.h"
#include "tests/harness/capture.h"
#include "tests/molecule/dictfixtures.h"

namespace {

namespace fs = std::filesystem;

using Map = std::map<std::string, CSBStructure*>;

// The constructor runs inside Capture, so what it prints stays out of the test's own output.
std::unique_ptr<CQelSBase> Dictionary(const std::string& monomerDir, const std::string& userDir = "") {
  std::unique_ptr<CQelSBase> dict;
  qeltest::Capture([&] { dict = std::make_unique<CQelSBase>(monomerDir, userDir, "", "", "", ""); });
  return dict;
}

// Formula holds the compound's group, so a file written with its own group name tells which path
// was read.
std::string GroupOf(CQelSBase& dict, const std::string& id) {
  CSBStructure* s = nullptr;
  qeltest::Capture([&] { s = dict.GetStructure(id, {}); });
  return s ? s->Formula : "(none)";
}

// Each candidate path holds the compound XAA with its own group; removing them one by one shows
// the order of the search.
TEST(DictSearch, DirectoryForms) {
  qeltest::TempDir t;
  const std::string d = t.path();
  const struct {
    const char* what;
    std::string monomerDir, userDir;
    // The one-letter folder is the id's first letter in lower case, joined straight onto the
    // monomer directory: "/lib/mon/" gives "/lib/mon/x/", while "/m" gives "/mx/".
    std::vector<std::string> paths;  // in search order
  } cases[] = {
      {"slashes", d + "/lib/mon/", d + "/u", {d + "/u/XAA.cif", d + "/lib/mon//XAA.cif", d + "/lib/mon/x/XAA.cif"}},
      {"no trailing slash", d + "/m", "", {d + "/m/XAA.cif", d + "/mx/XAA.cif"}},
      {"backslashes", d + "/m\\", d + "/u\\", {d + "/u\\\\XAA.cif", d + "/m\\\\XAA.cif", d + "/m\\x\\XAA.cif"}},
  };
  for (const auto& c : cases) {
    for (size_t i = 0; i < c.paths.size(); ++i) {
      // The parent must exist before the write. On a POSIX system a backslash is an ordinary file
      // name character, so the files of the backslash case lie directly in the temporary
      // directory.
      fs::create_directories(fs::path(c.paths[i]).parent_path());
      qeltest::WriteFile(c.paths[i], dictfix::OneAtom("XAA", "group" + std::to_string(i)));
    }
    for (size_t i = 0; i < c.paths.size(); ++i) {
      // Each round needs a new dictionary, since one that had found XAA would answer from its
      // cache after the file was removed.
      auto dict = Dictionary(c.monomerDir, c.userDir);
      EXPECT_EQ(GroupOf(*dict, "XAA"), "group" + std::to_string(i)) << c.what << " " << c.paths[i];
      fs::remove(c.paths[i]);
    }
    auto dict = Dictionary(c.monomerDir, c.userDir);
    EXPECT_EQ(GroupOf(*dict, "XAA"), "(none)") << c.what;
  }
}

TEST(DictSearch, ShortDirectoriesAreSkipped) {
  qeltest::TempDir t;
  dictfix::Put(t.path(), "XAA.cif", dictfix::OneAtom("XAA"));
  dictfix::Put(t.path(), "x/XAA.cif", dictfix::OneAtom("XAA"));
  char* cwd = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(t.path().c_str()), 0);
  auto dict = Dictionary(".", ".");
  // The lookup must finish before the working directory is restored, because "." is resolved at
  // the moment a file is opened.
  std::string group = GroupOf(*dict, "XAA");
  ASSERT_EQ(chdir(cwd), 0);
  free(cwd);
  EXPECT_EQ(group, "(none)");
}

TEST(DictSearch, UnsafeIdsOpenNothing) {
  qeltest::TempDir t;
  dictfix::Put(t.path(), "x.cif", dictfix::OneAtom("../x"));
  dictfix::Put(t.path(), "lib/x.cif", dictfix::OneAtom("../x"));
  auto dict = Dictionary(t.path() + "/lib/mon/", t.path() + "/lib/u");
  for (const char* id : {"../x", "../../x", "./x", "", "x y"}) EXPECT_EQ(GroupOf(*dict, id), "(none)") << id;
  EXPECT_TRUE(dict->structureCache.empty());
  // A per-model map may still hold such a name; it is never a path.
  CSBStructure s;
  EXPECT_EQ(dict->GetStructure("../x", Map{{"../x", &s}}), &s);
}

TEST(DictSearch, CacheAndMapPrecedence) {
  qeltest::TempDir t;
  std::string mon = t.path() + "/mon/";
  dictfix::PutMonomerFolder(mon);
  dictfix::Put(mon, "x/XAA.cif", dictfix::OneAtom("XAA"));
  auto dict = Dictionary(mon);
  CSBStructure* cached = dict->GetStructure("XAA", {});
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(dict->structureCache.at("XAA"), cached);
  fs::remove(mon + "x/XAA.cif");
  EXPECT_EQ(dict->GetStructure("XAA", {}), cached);  // no file read again

  CSBStructure mine;
  Map user{{"XAA", &mine}};
  // XAA is cached as well, so this shows that the caller's map wins. GLY below is absent from the
  // map and falls through to the dictionary.
  EXPECT_EQ(dict->GetStructure("XAA", user), &mine);
  EXPECT_EQ(dict->GetStructure("GLY", user), dict->structureCache.at("GLY"));

  // A compound that fails is not cached and is sought again.
  dictfix::Put(mon, "b/BAD.cif", "data_comp_list\n");
  // The file has a list block without a _chem_comp loop, so the reader reports first the loop,
  // then the compound, and returns null.
  qeltest::Captured out = qeltest::Capture([&] { EXPECT_EQ(dict->GetStructure("BAD", {}), nullptr); });
  EXPECT_EQ(out.err, "ERROR reading CIF loop _chem_comp for BAD\nERROR reading block data comp_BAD for  BAD\n");
  EXPECT_EQ(dict->structureCache.count("BAD"), 0u);
  dictfix::Put(mon, "b/BAD.cif", dictfix::OneAtom("BAD"));
  EXPECT_NE(dict->GetStructure("BAD", {}), nullptr);
  EXPECT_EQ(dict->GetStructure("NONE", {}), nullptr);
}

TEST(DictMonomers, ChiralCentresFollowTheCompoundReadLast) {
  qeltest::TempDir t;
  std::string mon = t.path() + "/mon/";
  auto dict = Dictionary(mon);  // nothing preloaded
  dictfix::PutMonomerFolder(mon);
  ASSERT_NE(dict->GetStructure("ALA", {}), nullptr);
  // An entry is the centre, its three neighbours and the sign, with zero-based atom indices:
  // centre 2, neighbours 0, 8 and 4, and -1 for a negative volume.
  EXPECT_EQ(dict->monomerChirals, (std::vector<std::vector<int>>{{2, 0, 8, 4, -1}}));
  dict->GetStructure("ALA", {});  // from the cache: the list stays
  EXPECT_EQ(dict->monomerChirals.size(), 1u);
  ASSERT_NE(dict->GetStructure("HOH", {}), nullptr);
  EXPECT_TRUE(dict->monomerChirals.empty());

  // An angle row without its first atom no longer ends the reading early.
  dictfix::Put(mon, "b/BRK.cif",
               "data_comp_list\nloop_\n_chem_comp.id\n_chem_comp.group\nBRK non-polymer\n"
               "data_comp_BRK\nloop_\n_chem_comp_atom.atom_id\n_chem_comp_atom.alt_atom_id\n"
               "A A\nB B\nC C\nD D\n"
               "loop_\n_chem_comp_bond.atom_id_1\n_chem_comp_bond.atom_id_2\nA B\n"
               "loop_\n_chem_comp_angle.atom_id_1\n_chem_comp_angle.atom_id_2\n_chem_comp_angle.atom_id_3\n"
               ". A B\nA B C\n"
               "loop_\n_chem_comp_tor.atom_id_1\n_chem_comp_tor.atom_id_2\n_chem_comp_tor.atom_id_3\n"
               "_chem_comp_tor.atom_id_4\nA B C D\n"
               "loop_\n_chem_comp_chir.atom_id_centre\n_chem_comp_chir.atom_id_1\n_chem_comp_chir.atom_id_2\n"
               "_chem_comp_chir.atom_id_3\n_chem_comp_chir.volume_sign\nB A C D positiv\n");
  // ALA is already cached, so this call leaves the list empty and the entry checked below can only
  // come from BRK.
  dict->GetStructure("ALA", {});
  CSBStructure* brk = dict->GetStructure("BRK", {});
  ASSERT_NE(brk, nullptr);
  EXPECT_EQ(brk->nAngles, 1);
  EXPECT_EQ(brk->nTorsions, 1);
  EXPECT_STREQ(brk->Atom[0]->altName, " A  ");
  // Atoms A to D have indices 0 to 3, so the row "B A C D positiv" becomes centre 1, neighbours 0,
  // 2, 3 and sign 1.
  EXPECT_EQ(dict->monomerChirals, (std::vector<std::vector<int>>{{1, 0, 2, 3, 1}}));

  // LoadCifMonomer hands its structure to the caller and takes its centres.
  auto file = dictfix::ReadCif(dictfix::kAla);
  ASSERT_TRUE(file);
  std::unique_ptr<CSBStructure> own(dict->LoadCifMonomer("ALA", file.get(), false));
  ASSERT_TRUE(own);
  // GetAtomNo counts from one, hence the subtraction before indexing Atom.
  EXPECT_STREQ(own->Atom[own->GetAtomNo("HB2") - 1]->altName, " HB2");
  EXPECT_EQ(dict->monomerChirals, (std::vector<std::vector<int>>{{2, 0, 8, 4, -1}}));
  EXPECT_EQ(dict->LoadCifMonomer("ALA", file.get(), false), nullptr);  // its block is consumed
  EXPECT_EQ(dict->monomerChirals.size(), 1u);
}

// Two L-peptides listed out of order, the second with no three-letter code.
const char* const kUserLibrary = R"(data_comp_list
loop_
_chem_comp.id
_chem_comp.three_letter_code
_chem_comp.group
ZB1 ZBB L-peptide
ZA1 .   D-peptide
ZC1 ZCC solvent
data_comp_ZA1
loop_
_chem_comp_atom.atom_id
C
O
loop_
_chem_comp_bond.atom_id_1
_chem_comp_bond.atom_id_2
_chem_comp_bond.value_dist
C O 1.2
data_comp_ZB1
loop_
_chem_comp_atom.atom_id
CA
C
O
loop_
_chem_comp_bond.atom_id_1
_chem_comp_bond.atom_id_2
_chem_comp_bond.value_dist
C O 1.2
CA C 1.5
)";

TEST(DictMonomers, UserLibrary) {
  qeltest::TempDir t;
  std::string lib = dictfix::Put(t.path(), "user.cif", kUserLibrary);
  auto dict = Dictionary("");
  Map user;
  int count = 0;
  qeltest::Captured out = qeltest::Capture([&] { count = dict->LoadMonomerLibrary(lib, user); });
  EXPECT_EQ(count, 2);  // ZC1 has no block
  EXPECT_EQ(out.err, "ERROR reading block data comp_ZC1 for  ZC1\n");
  ASSERT_EQ(user.size(), 2u);
  // The map key is the three-letter code where the list gives one, so ZB1 is filed as ZBB; ZA1 has
  // "." there and keeps its id.
  CSBStructure* a = user.at("ZA1");
  CSBStructure* b = user.at("ZBB");
  EXPECT_EQ(a->Formula, "D-peptide");
  EXPECT_EQ(b->Formula, "L-peptide");  // the second compound read gets its own group...
  EXPECT_EQ(b->nAtoms, 4);             // ...and its terminal oxygen
  EXPECT_EQ(b->GetAtomNo("OXT"), 4);
  // Two bonds come from the file and one from the added OXT. ZA1 likewise grows from two atoms to
  // three.
  EXPECT_EQ(b->nBonds, 3);
  EXPECT_EQ(a->GetAtomNo("OXT"), 3);
  EXPECT_TRUE(dict->structureCache.empty());
  EXPECT_EQ(dict->GetStructure("ZBB", user), b);

  // Loading again replaces (and frees) the entries.
  qeltest::Capture([&] { count = dict->LoadMonomerLibrary(lib, user); });
  EXPECT_EQ(count, 2);
  EXPECT_EQ(user.size(), 2u);
  // The map holds plain pointers that the dictionary's cache does not share, so the test has to
  // free them.
  for (auto& entry : user) delete entry.second;
}

TEST(DictMonomers, UserLibraryFailures) {
  qeltest::TempDir t;
  auto dict = Dictionary("");
  Map user;
  EXPECT_EQ(dict->LoadMonomerLibrary(t.file("none.cif"), user), 0);
  std::string lib = dictfix::Put(t.path(), "nolist.cif", "data_comp_ZA1\nloop_\n_chem_comp_atom.atom_id\nO\n");
  int count = -1;
  qeltest::Captured out = qeltest::Capture([&] { count = dict->LoadMonomerLibrary(lib, user); });
  EXPECT_EQ(count, 0);
  // A compound block alone is not enough: compounds are taken from the _chem_comp list, which this
  // file lacks.
  EXPECT_EQ(out.err, "ERROR reading CIF loop _chem_comp from " + lib + "\n");
  EXPECT_TRUE(user.empty());
}

}  // namespace
