/*
 * Builds dictionaries from small CIF files in a temporary folder and checks the tables they fill,
 * the messages they print and the codes they return. The fixture writes the files before each
 * test, and Make runs the constructor while capturing its output. Several tests then call one
 * loader again on the finished dictionary, to see whether its table is replaced, extended or kept.
 * CQelSBase::SBase is one pointer shared by all dictionaries, so the fixture requires it to be
 * null before and after each test, and each dictionary must be gone by the end of the test body.
 */
#include <cctype>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "molecule/qelsbase.h"
#include "tests/harness/capture.h"
#include "tests/molecule/dictfixtures.h"

namespace {

// The order matters here: PreloadsTwentyOneCompoundsInOrder builds its expected messages by
// walking this list, so it has to follow the order in which the constructor reads the compounds.
const char* const kPreloaded[] = {"ALA", "GLY", "SER", "THR", "ASP", "GLU", "ASN",
                                  "GLN", "LEU", "ILE", "PHE", "TYR", "HIS", "CYS",
                                  "MET", "TRP", "ARG", "LYS", "PRO", "VAL", "HOH"};

// ZERV_SBASE for a scope (unset for null).
class ScopedSBaseEnv : public dictfix::ScopedEnv {
 public:
  explicit ScopedSBaseEnv(const char* value) : ScopedEnv("ZERV_SBASE", value) {}
};

// A folder with the dictionary files: mon/ (monomers, with its trailing slash in monomerDir),
// ener_lib.cif (energy types and elements), mon_lib_list.cif (links and synonyms).
class DictFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A database left over from an earlier test would be reused by the next constructor, which
    // then preloads nothing. A fatal failure in SetUp also keeps the test body from running on
    // such a state.
    ASSERT_EQ(CQelSBase::SBase, nullptr) << "a dictionary outlived its test";
    monomers = dir.path() + "/mon/";
    dictfix::PutMonomerFolder(monomers);
    ener = dictfix::Put(dir.path(), "ener_lib.cif", dictfix::EnerLib());
    monlib = dictfix::Put(dir.path(), "mon_lib_list.cif", dictfix::kMonLib);
  }
  // Runs after the locals of the test body are destroyed, so dictionaries held there by unique_ptr
  // have already let go of the database.
  void TearDown() override { EXPECT_EQ(CQelSBase::SBase, nullptr); }

  // Constructs inside Capture so that the messages can be compared as text. They are copied to out
  // only when the caller passes one. The second constructor argument stays empty throughout.
  std::unique_ptr<CQelSBase> Make(const std::string& monomerDir, const std::string& sbase,
                                  const std::string& enerFile, const std::string& monlibFile,
                                  const std::string& eleFile, qeltest::Captured* out = nullptr) {
    // Declared outside the lambda so that the dictionary outlives the capture.
    std::unique_ptr<CQelSBase> dict;
    qeltest::Captured c = qeltest::Capture([&] {
      dict = std::make_unique<CQelSBase>(monomerDir, "", sbase, enerFile, monlibFile, eleFile);
    });
    if (out) *out = c;
    return dict;
  }
  // The energy library is passed twice because ener_lib.cif holds both the energy types and the
  // elements. With no sbase argument and ZERV_SBASE unset, no shared database is made.
  std::unique_ptr<CQelSBase> MakeAll(qeltest::Captured* out = nullptr) {
    return Make(monomers, "", ener, monlib, ener, out);
  }

  qeltest::TempDir dir;
  std::string monomers, ener, monlib;
  // Keeps a ZERV_SBASE from the surrounding shell out of the tests. A test that needs the variable
  // declares a local env, which hides this member.
  ScopedSBaseEnv env{nullptr};
};

// Returns the keys in the cache's own iteration order, so the comparisons check that order as well
// as the contents.
std::vector<std::string> CacheIds(const CQelSBase& dict) {
  std::vector<std::string> ids;
  for (const auto& entry : dict.structureCache) ids.push_back(entry.first);
  return ids;
}

TEST_F(DictFiles, ConstructorReadsEverything) {
  qeltest::Captured out;
  auto dict = MakeAll(&out);
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(dict->maxMonomerAtoms, 2000);
  EXPECT_EQ(dict->graphMatchFraction, 0.9);
  EXPECT_EQ(dict->monomerDir, monomers);
  EXPECT_EQ(dict->userMonomerDir, "");
  // Neither the argument nor the environment names a database, yet the cache below is filled,
  // because the monomer folder alone is enough for preloading.
  EXPECT_EQ(CQelSBase::SBase, nullptr);
  EXPECT_EQ(CacheIds(*dict), (std::vector<std::string>{"ALA", "GLY", "HOH"}));
  EXPECT_EQ(dict->nLinks, 5);
  EXPECT_EQ(dict->GetNofLibAtoms(), 8);
  EXPECT_EQ(dict->nElements, 5);
  EXPECT_EQ(dict->nLibBonds, 0);
  EXPECT_TRUE(dict->covalentDistances.empty());
  EXPECT_EQ(dict->synonyms, (std::map<std::string, std::string>{{"WAT", "HOH"}, {"H2O", "HOH"}, {"ALX", "GLY"}}));
}

TEST_F(DictFiles, ConstructorWithMissingFiles) {
  const std::string none = dir.file("missing.cif");
  // Each row takes away one input and gives the complete expected output. The counts show that the
  // other loaders still run: without the link list there are 0 links, but still 8 energy types and
  // 5 elements. That row has two messages because links and synonyms are read from the same file
  // in separate steps.
  const struct {
    const char* what;
    bool monomers, enerFile, monlibFile, eleFile;
    std::string out;
    int links, types, elements;
  } cases[] = {
      {"monomer folder", false, true, true, true, " *****Structure database files not found.\n", 5, 8, 5},
      {"energy library", true, false, true, true, "Error reading " + none + "\n", 5, 0, 5},
      {"link list", true, true, false, true,
       "ERROR reading CIF loop _chem_link from " + none + "\nERROR reading CIF loop _chem_comp_synonym from " + none + "\n",
       0, 8, 5},
      {"element library", true, true, true, false, "Error reading " + none + "\n", 5, 8, 0},
  };
  for (const auto& c : cases) {
    qeltest::Captured out;
    // A missing monomer folder is given as an empty string, while a missing file is given as a
    // path that does not exist.
    auto dict = Make(c.monomers ? monomers : "", "", c.enerFile ? ener : none, c.monlibFile ? monlib : none,
                     c.eleFile ? ener : none, &out);
    EXPECT_EQ(out.out, c.out) << c.what;
    EXPECT_EQ(dict->nLinks, c.links) << c.what;
    EXPECT_EQ(dict->GetNofLibAtoms(), c.types) << c.what;
    EXPECT_EQ(dict->nElements, c.elements) << c.what;
    EXPECT_EQ(dict->synonyms.empty(), !c.monlibFile) << c.what;
    EXPECT_EQ(dict->structureCache.empty(), !c.monomers) << c.what;
  }
}

TEST_F(DictFiles, InitWithoutDatabaseOrMonomers) {
  qeltest::Captured out;
  auto dict = Make("", "", ener, monlib, ener, &out);
  EXPECT_EQ(out.out, " *****Structure database files not found.\n");
  EXPECT_TRUE(dict->structureCache.empty());
  EXPECT_EQ(dict->nLinks, 5);
  EXPECT_EQ(dict->GetNofLibAtoms(), 8);
  int rc = 0;
  // Initialising again on a finished dictionary is allowed. With no folder to read from it returns
  // 1 and repeats the message, whereas success gives 0.
  out = qeltest::Capture([&] { rc = dict->InitSBase(""); });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(out.out, " *****Structure database files not found.\n");
}

TEST_F(DictFiles, DatabaseThatCannotBeLoaded) {
  // The index from ZERV_SBASE is replaced by the caller's, whose failure leaves no database.
  ScopedSBaseEnv env(monomers.c_str());
  qeltest::Captured out;
  auto dict = Make(monomers, dir.file("nosbase"), ener, monlib, ener, &out);
  // The message appears although the monomer folder is usable, since a database was asked for and
  // could not be loaded. ConstructorReadsEverything asks for none and prints nothing. The cache is
  // still filled from the monomer folder.
  EXPECT_EQ(out.out, " *****Structure database files not found.\n");
  EXPECT_EQ(CQelSBase::SBase, nullptr);
  EXPECT_EQ(CacheIds(*dict), (std::vector<std::string>{"ALA", "GLY", "HOH"}));
}

TEST_F(DictFiles, DatabaseIsSharedAndLastHolderDeletesIt) {
  std::string sbase = dir.path() + "/sbase";
  dictfix::PutMonomerFolder(sbase);
  // The caller's folder replaces the index read from ZERV_SBASE.
  std::string envBase = dir.path() + "/envbase";
  // Holds a single compound that the caller's folder lacks, so the three structures counted below,
  // with ALA at index 0, cannot come from this index.
  dictfix::Put(envBase, "x/XXX.cif", dictfix::OneAtom("XXX"));
  ScopedSBaseEnv env(envBase.c_str());
  qeltest::Captured out;
  auto first = Make(monomers, sbase, ener, monlib, ener, &out);
  EXPECT_EQ(out.out, "");
  CSBase* db = CQelSBase::SBase;
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->GetNofStructures(), 3);
  EXPECT_EQ(db->GetCompoundID(0), "ALA");
  EXPECT_EQ(CacheIds(*first), (std::vector<std::string>{"ALA", "GLY", "HOH"}));

  auto second = Make(monomers, sbase, ener, monlib, ener);
  EXPECT_EQ(CQelSBase::SBase, db);
  EXPECT_TRUE(second->structureCache.empty());  // nothing preloaded
  // With the database already in place, a further call succeeds and leaves the shared pointer as
  // it is.
  EXPECT_EQ(second->InitSBase(sbase), 0);
  // A dictionary given no paths at all still counts as a holder, so the database has to outlive
  // both first and second.
  auto third = Make("", "", "", "", "");
  EXPECT_EQ(CQelSBase::SBase, db);

  first.reset();
  EXPECT_EQ(CQelSBase::SBase, db);  // the others still use it
  // Loading a structure shows that the database itself is still alive, not merely that the pointer
  // has kept its value.
  EXPECT_NE(CQelSBase::SBase->LoadStructure("ALA"), nullptr);
  second.reset();
  EXPECT_EQ(CQelSBase::SBase, db);
  third.reset();
  EXPECT_EQ(CQelSBase::SBase, nullptr);

  auto fourth = Make(monomers, sbase, ener, monlib, ener);  // builds it anew and preloads
  EXPECT_NE(CQelSBase::SBase, nullptr);
  EXPECT_EQ(fourth->structureCache.size(), 3u);
  fourth.reset();
  EXPECT_EQ(CQelSBase::SBase, nullptr);
}

// Compounds without a comp_list block say so when read, which shows the order of reading.
TEST_F(DictFiles, PreloadsTwentyOneCompoundsInOrder) {
  qeltest::TempDir mon, db;
  for (const char* id : kPreloaded) {
    // The atom loop is enough for the structure to be kept, so each file yields one message and
    // still one cache entry.
    std::string text = "data_comp_" + std::string(id) + "\nloop_\n_chem_comp_atom.atom_id\nO\n";
    // Files sit in a folder named by the lower-case first letter of the id, so ALA goes to
    // a/ALA.cif.
    std::string name = std::string(1, char(std::tolower(id[0]))) + "/" + id + ".cif";
    dictfix::Put(mon.path(), name, text);
    dictfix::Put(db.path(), name, text);
  }
  // This file could be read but is not among the fixed ids. Its absence from the cache shows that
  // the folder is not scanned.
  dictfix::Put(mon.path(), "x/XXX.cif", dictfix::OneAtom("XXX"));
  std::string order;
  for (const char* id : kPreloaded) order += "ERROR reading data block comp_list for " + std::string(id) + "\n";

  qeltest::Captured out;
  auto dict = Make(mon.path() + "/", "", "", "", "", &out);
  EXPECT_EQ(out.err, order);
  EXPECT_EQ(dict->structureCache.size(), 21u);
  EXPECT_EQ(dict->structureCache.count("XXX"), 0u);
  dict.reset();

  auto withDb = Make(mon.path() + "/", db.path(), "", "", "", &out);
  EXPECT_EQ(out.err, order + order);  // the database's reads, then the cache's
  EXPECT_EQ(withDb->structureCache.size(), 21u);
}

TEST_F(DictFiles, LinksAndTheirAtoms) {
  auto dict = MakeAll();
  ASSERT_EQ(dict->nLinks, 5);
  ASSERT_EQ(dict->links.size(), 5u);
  const struct {
    const char* id;
    const char* atom1;
    const char* atom2;
    // The groups are stored as numbers, and -1 stands where no group was recognised or given.
    int group1, group2;
  } expected[] = {{"TRANS", "C", "N", 0, 0}, {"p", "", "", 3, 3}, {"gap", "", "", -1, -1},
                  {"SS", "SG", "SG", 0, -1}, {"CIS", "C", "N", 0, 0}};
  for (int i = 0; i < 5; ++i) {
    const QelCLink* l = dict->links[i];
    EXPECT_STREQ(l->id, expected[i].id);
    EXPECT_STREQ(l->first.atomId, expected[i].atom1) << i;
    EXPECT_STREQ(l->second.atomId, expected[i].atom2) << i;
    EXPECT_EQ(l->first.group, expected[i].group1) << i;
    EXPECT_EQ(l->second.group, expected[i].group2) << i;
  }

  // The return value is the index of the new link, 5 after the existing 0 to 4. The two ends are
  // stored in reverse: the second pair of arguments, HIS and NE2, becomes first.
  EXPECT_EQ(dict->AddLink("HEM", "FE", "HIS", "NE2"), 5);
  EXPECT_EQ(dict->nLinks, 6);
  const QelCLink* added = dict->links[5];
  EXPECT_STREQ(added->id, "");
  EXPECT_STREQ(added->first.compId, "HIS");
  EXPECT_STREQ(added->first.atomId, "NE2");
  EXPECT_STREQ(added->second.compId, "HEM");
  EXPECT_STREQ(added->second.atomId, "FE");
  EXPECT_EQ(added->first.group, -1);
  EXPECT_STREQ(added->second.modId, "");
  // Null arguments are accepted and stored as empty strings.
  EXPECT_EQ(dict->AddLink(nullptr, nullptr, nullptr, nullptr), 6);
  EXPECT_STREQ(dict->links[6]->first.compId, "");

  // A second reading replaces the links.
  EXPECT_EQ(dict->LoadMonLib(monlib), 0);
  // The count drops from 7 to 5, so links added through AddLink do not survive a reload.
  EXPECT_EQ(dict->nLinks, 5);
  // The energy library has no link loop, so the call fails before the table is touched. Only the
  // link message appears, because synonyms have a loader of their own.
  qeltest::Captured out = qeltest::Capture([&] { EXPECT_EQ(dict->LoadMonLib(ener), -1); });
  EXPECT_EQ(out.out, "ERROR reading CIF loop _chem_link from " + ener + "\n");
  EXPECT_EQ(dict->nLinks, 5);  // left as it was
}

TEST_F(DictFiles, LinkListIsNotBounded) {
  std::string text = "data_link_list\nloop_\n_chem_link.id\n_chem_link.group_comp_1\n";
  for (int i = 0; i < 150; ++i) text += "L" + std::to_string(i) + " peptide\n";
  // The atoms of a link come from a separate block named after its id. Giving one to the last of
  // the 150 rows shows that the details are matched far down the list too.
  text += "data_link_L149\nloop_\n_chem_link_bond.atom_id_1\n_chem_link_bond.atom_id_2\nC N\n";
  auto dict = Make("", "", ener, dictfix::Put(dir.path(), "many.cif", text), ener);
  ASSERT_EQ(dict->nLinks, 150);
  EXPECT_STREQ(dict->links[149]->id, "L149");
  EXPECT_STREQ(dict->links[149]->first.atomId, "C");
  EXPECT_EQ(dict->AddLink("A", "B", "C", "D"), 150);
  EXPECT_EQ(dict->links.size(), 151u);
}

TEST_F(DictFiles, ElementRows) {
  auto dict = MakeAll();
  std::string head = "data_e\nloop_\n_lib_element.name\n_lib_element.lib_atom_type\n_lib_element.bond_radius\n";
  std::string many = head, gap = head;
  // Unlike the links, the element table has a limit: of 250 rows the first 200 are kept, and the
  // call still returns 0.
  for (int i = 0; i < 250; ++i) many += "E" + std::to_string(i) + " C 0.5\n";
  // Row 5 has no radius, and reading stops there. E0 to E4 are kept, while E6 and E7 are dropped
  // although they are complete.
  for (int i = 0; i < 8; ++i) gap += "E" + std::to_string(i) + (i == 5 ? " C .\n" : " C 0.5\n");
  EXPECT_EQ(dict->LoadEleLib(dictfix::Put(dir.path(), "many.cif", many)), 0);
  EXPECT_EQ(dict->nElements, 200);
  EXPECT_EQ(dict->elements.size(), 200u);
  EXPECT_EQ(dict->LoadEleLib(dictfix::Put(dir.path(), "gap.cif", gap)), 0);
  EXPECT_EQ(dict->nElements, 5);
  EXPECT_STREQ(dict->elements[4]->name, "E4");

  // A file without an element loop gives -1 and leaves the five rows in place. A file that cannot
  // be opened, tried next, also gives -1 but prints a different message.
  qeltest::Captured out = qeltest::Capture([&] { EXPECT_EQ(dict->LoadEleLib(monlib), -1); });
  EXPECT_EQ(out.out, "Error reading element info from ener_lib.cif\n");
  EXPECT_EQ(dict->nElements, 5);
  out = qeltest::Capture([&] { EXPECT_EQ(dict->LoadEleLib(dir.file("none.cif")), -1); });
  EXPECT_EQ(out.out, "Error reading " + dir.file("none.cif") + "\n");
}

TEST_F(DictFiles, EnergyLibraryReplacedOnSecondReading) {
  auto dict = MakeAll();
  ASSERT_EQ(dict->GetNofLibAtoms(), 8);
  // Two types remain out of eight, so the new rows replace the table and are not appended to it.
  EXPECT_EQ(dict->LoadEnerLib(dictfix::Put(dir.path(), "small.cif",
                                           "data_s\nloop_\n_lib_atom.type\n_lib_atom.element\nS1 S\nS2 S\n")),
            0);
  ASSERT_EQ(dict->GetNofLibAtoms(), 2);
  EXPECT_STREQ(dict->libAtoms[1].type, "S2");
  EXPECT_EQ(dict->LoadEnerLib(monlib), -1);  // no "_lib_atom" loop: no message, table kept
  EXPECT_EQ(dict->GetNofLibAtoms(), 2);
}

TEST_F(DictFiles, ElementsFromEnergyTypes) {
  // The element file is left empty so that the elements can come only from these three types.
  auto dict = Make("", "", dictfix::Put(dir.path(), "three.cif",
                                        "data_t\nloop_\n_lib_atom.type\n_lib_atom.element\nC1 C\nC2 C\nN1 N\n"),
                   "", "");
  qeltest::Captured out = qeltest::Capture([&] { dict->CreateLibElements(); });
  // One element is made for each distinct symbol and points to the first type that uses it. C
  // takes index 0 from C1, C2 adds nothing, and N takes index 2 from N1. One-letter symbols are
  // padded on the left to two characters.
  EXPECT_EQ(out.out, "new libElement   C C1\nnew libElement   N N1\n");
  ASSERT_EQ(dict->nElements, 2);
  EXPECT_STREQ(dict->elements[0]->name, " C");
  EXPECT_STREQ(dict->elements[0]->altName, " C");
  EXPECT_EQ(dict->elements[0]->libAtomType, 0);
  EXPECT_STREQ(dict->elements[1]->name, " N");
  EXPECT_EQ(dict->elements[1]->libAtomType, 2);
  EXPECT_EQ(dict->elements[1]->bondRadius, 0.0);
  qeltest::Capture([&] { dict->CreateLibElements(); });  // replaces the table
  EXPECT_EQ(dict->nElements, 2);
}

TEST_F(DictFiles, Synonyms) {
  auto dict = MakeAll();
  // Looking up a missing key with operator[] would add an empty entry. The final size of 3
  // therefore also confirms that these keys were present.
  EXPECT_EQ(dict->synonyms["WAT"], "HOH");
  EXPECT_EQ(dict->synonyms["H2O"], "HOH");
  EXPECT_EQ(dict->synonyms["ALX"], "GLY");  // the later row wins
  qeltest::Captured out = qeltest::Capture([&] { EXPECT_EQ(dict->LoadSynonyms(ener), -1); });
  EXPECT_EQ(out.out, "ERROR reading CIF loop _chem_comp_synonym from " + ener + "\n");
  EXPECT_EQ(dict->synonyms.size(), 3u);
}

}  // namespace
