/*
 * Queries loaded dictionaries for energy types, elements, bonded distances, chain-end types and
 * printed compound listings. Make writes two compounds and an energy library, then builds a
 * dictionary without a link list or shared database, so the answers depend on those files and on
 * what a test adds itself. Energy types are returned as positions in the library, which ties the
 * expected numbers to the row order of the fixture. Chain supplies MMDB residues for the chain-end
 * test. Some tests switch to a locale with a decimal comma, because numbers must be read and
 * written with a point regardless.
 */
#include <algorithm>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mmdb2/mmdb_manager.h>

#include "molecule/qelsbase.h"
#include "tests/harness/capture.h"
#include "tests/molecule/dictfixtures.h"

namespace {

// A dictionary over a monomer folder (a/ALA.cif, h/HOH.cif) and the fixture energy library,
// with or without the terminal types NC2 and OC.
class DictLookups : public ::testing::Test {
 protected:
  // Both flags change what the fallbacks can find. Without terminalTypes the library has no NC2 or
  // OC, and without elements the element table stays empty.
  std::unique_ptr<CQelSBase> Make(bool terminalTypes = true, bool elements = true) {
    std::string mon = dir.path() + "/mon/";
    dictfix::Put(mon, "a/ALA.cif", dictfix::kAla);
    dictfix::Put(mon, "h/HOH.cif", dictfix::kHoh);
    // The two variants get separate file names, so a test that builds both does not overwrite one
    // with the other.
    std::string ener = dictfix::Put(dir.path(), terminalTypes ? "ener.cif" : "ener2.cif",
                                    dictfix::EnerLib(terminalTypes));
    std::unique_ptr<CQelSBase> dict;
    qeltest::Capture([&] {
      dict = std::make_unique<CQelSBase>(mon, "", "", ener, "", elements ? ener : "");
    });
    return dict;
  }
  qeltest::TempDir dir;
};

TEST_F(DictLookups, EnergyTypeByNameAndElement) {
  auto dict = Make();
  // The expected types below are positions in this list counted from 0, so NH1 is 3, NC2 is 4 and
  // FE is 7.
  ASSERT_EQ(dict->GetNofLibAtoms(), 8);  // C CH1 N NH1 NC2 O OC FE
  // The lookup tries the exact name first, then the default type of the element, then that of
  // carbon. For an empty name with " S" there is no sulphur entry, so the result is 1, CH1. The
  // name "nh1" fails on case, and "O " then leads to 5.
  const struct {
    const char* name;
    const char* element;
    int type;
  } cases[] = {
      {"NH1", " O", 3},  // a name that exists beats any element
      {"FE", "", 7},
      {"", " N", 2},     // the nitrogen element's default type
      {"", "N ", 2},
      {"", "N", 1},      // a bare letter matches neither form: the carbon entry's type
      {"", "FE", 7},
      {"", " S", 1},
      {"XX", "", 1},
      {"", "", 1},
      {"nh1", "O ", 5},  // names are compared exactly
  };
  for (const auto& c : cases)
    EXPECT_EQ(dict->LibAtom(c.name, c.element), c.type) << "'" << c.name << "' '" << c.element << "'";
  // The form without an element follows the same path: a known name gives its own position, an
  // unknown one the carbon default.
  EXPECT_EQ(dict->LibAtom("OC"), 6);
  EXPECT_EQ(dict->LibAtom("ZZ"), 1);

  // With an empty element table there is no default to fall back on, so unknown names give -1
  // while known names still resolve.
  auto noElements = Make(true, false);
  EXPECT_EQ(noElements->nElements, 0);
  EXPECT_EQ(noElements->LibAtom("", " N"), -1);
  EXPECT_EQ(noElements->LibAtom("ZZ"), -1);
  EXPECT_EQ(noElements->LibAtom("NC2", " N"), 4);
}

TEST_F(DictLookups, EnergyTypeOfACompoundAtom) {
  auto dict = Make();
  const struct {
    const char* compound;
    // Counts the atoms of the compound from 0. ALA has 11 including the added OXT, so 0 to 10 are
    // valid, and positions on either side give -1.
    int pos;
    int type;
  } cases[] = {{"ALA", 0, 3},    // N: NH1
               {"ALA", 2, 1},    // CA: CH1
               {"ALA", 9, 5},    // O
               {"ALA", 10, 5},   // the added OXT, a copy of O
               {"ALA", 1, -1},   // HNH1 is not in the energy library
               {"ALA", 11, -1},  // past the last atom
               {"ALA", -1, -1},
               {"HOH", 0, -1},   // OH2 is not in the library either
               {"XYZ", 0, -1},
               {"../x", 0, -1}};
  // There is no carbon fallback in this form. An atom whose type is not in the library gives -1,
  // as does a compound that cannot be found.
  for (const auto& c : cases) EXPECT_EQ(dict->LibAtom(c.compound, c.pos), c.type) << c.compound << " " << c.pos;
}

TEST_F(DictLookups, ElementsAndBondTypes) {
  auto dict = Make();
  CLibElement* c = dict->LibElement(" C");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->name, " C");
  // Element names are two characters wide and may be padded on either side. Both spellings return
  // the same entry, while the bare letter below finds nothing. Unlike LibAtom, this lookup returns
  // null instead of falling back to carbon.
  EXPECT_EQ(dict->LibElement("C "), c);
  EXPECT_EQ(dict->LibElement("FE"), dict->elements[3]);
  EXPECT_EQ(dict->LibElement(""), nullptr);
  EXPECT_EQ(dict->LibElement("C"), nullptr);
  EXPECT_EQ(dict->LibElement(" X"), nullptr);
  // The fixture library fills no bond table, so any pair tried here comes back as null.
  EXPECT_EQ(dict->LibBond("C", "N"), nullptr);
  EXPECT_EQ(dict->LibBond("", ""), nullptr);
}

// A chain of the given residues, each with the given atoms; every atom's energy type starts at
// -100 so that untouched atoms show.
class Chain {
 public:
  Chain(const std::vector<std::pair<std::string, std::vector<std::string>>>& residues) {
    // Objects are created with plain new and handed down the hierarchy. The manager owns the model
    // and everything under it, so this class deletes nothing.
    model_ = new mmdb::Model;
    manager_.AddModel(model_);
    chain_ = new mmdb::Chain;
    chain_->SetChainID("A");
    model_->AddChain(chain_);
    int seq = 1;
    for (const auto& r : residues) {
      mmdb::PResidue res = new mmdb::Residue;
      res->SetResID(r.first.c_str(), seq++, "");
      chain_->AddResidue(res);
      for (const std::string& name : r.second) {
        mmdb::PAtom a = new mmdb::Atom;
        a->SetAtomName(name.c_str());
        a->SetElementName(name.substr(0, 1).c_str());
        res->AddAtom(a);
      }
    }
    // MMDB needs this call once the structure is complete, so that its internal indexing matches
    // the new atoms. It therefore comes before the user data is registered and written.
    manager_.FinishStructEdit();
    key_ = manager_.RegisterUDInteger(mmdb::UDR_ATOM, "atomEnergyType");
    // The marker differs from -1, which the lookups return for an unknown type, so an atom that
    // was skipped cannot be confused with one whose lookup failed.
    for (int i = 0; i < chain_->GetNumberOfResidues(); ++i)
      for (int j = 0; j < chain_->GetResidue(i)->GetNumberOfAtoms(); ++j)
        chain_->GetResidue(i)->GetAtom(j)->PutUDData(key_, -100);
  }
  // Takes an index from 0, although the residues are numbered from 1. The manager keeps ownership
  // of the result.
  mmdb::PResidue residue(int i) { return chain_->GetResidue(i); }
  int key() const { return key_; }
  // "name=type" for each atom of residue i.
  std::string Types(int i) {
    std::string out;
    mmdb::PResidue r = chain_->GetResidue(i);
    for (int j = 0; j < r->GetNumberOfAtoms(); ++j) {
      int t = 0;
      r->GetAtom(j)->GetUDData(key_, t);
      std::string name = r->GetAtom(j)->name;
      // Atom names are padded to four characters, so the blanks are removed to keep the expected
      // strings short: " OXT" becomes "OXT".
      name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
      out += std::string(out.empty() ? "" : " ") + name + "=" + std::to_string(t);
    }
    return out;
  }

 private:
  mmdb::Manager manager_;
  mmdb::PModel model_;
  mmdb::PChain chain_;
  int key_ = 0;
};

TEST_F(DictLookups, ChainEnds) {
  // At the start of a chain only N and NT are expected to change, at the end only O, OXT and OE.
  // The other atoms are there to show that they keep -100.
  const std::vector<std::string> first = {" N  ", " NT ", " CA ", " O  "};
  const std::vector<std::string> last = {" N  ", " O  ", " OXT", " OE "};
  // With the terminal types present, NC2 is 4 and OC is 6. Without them the nitrogen default N is
  // 2, and the oxygen default O moves from 5 to 4 because NC2 no longer stands before it.
  const struct {
    bool terminalTypes;
    int n, o;  // NC2 and OC, or the nitrogen and oxygen elements' defaults
  } libraries[] = {{true, 4, 6}, {false, 2, 4}};
  for (const auto& lib : libraries) {
    auto dict = Make(lib.terminalTypes);
    const std::string n = std::to_string(lib.n), o = std::to_string(lib.o);
    std::string u = "-100";

    Chain peptide({{"ALA", first}, {"GLY", last}, {"SER", last}});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dict->HandleTerminii(peptide.residue(i), peptide.key()), 0);
    EXPECT_EQ(peptide.Types(0), "N=" + n + " NT=" + n + " CA=" + u + " O=" + u);
    // The middle residue carries the same atom names as the last one and stays untouched, so the
    // position in the chain decides, not the names.
    EXPECT_EQ(peptide.Types(1), "N=" + u + " O=" + u + " OXT=" + u + " OE=" + u);
    EXPECT_EQ(peptide.Types(2), "N=" + u + " O=" + o + " OXT=" + o + " OE=" + o);

    Chain lone({{"ALA", first}});  // only the start is treated
    dict->HandleTerminii(lone.residue(0), lone.key());
    // A single residue is both first and last. The start takes precedence, and its O keeps the
    // marker.
    EXPECT_EQ(lone.Types(0), "N=" + n + " NT=" + n + " CA=" + u + " O=" + u);

    Chain water({{"GLY", first}, {"ALA", last}, {"HOH", {" O  "}}});
    for (int i = 0; i < 3; ++i) dict->HandleTerminii(water.residue(i), water.key());
    // The chain really ends with the water, but the end is taken from the last amino acid, so ALA
    // at index 1 gets the oxygen types.
    EXPECT_EQ(water.Types(1), "N=" + u + " O=" + o + " OXT=" + o + " OE=" + o);
    EXPECT_EQ(water.Types(2), "O=" + u);  // not an amino acid
  }
}

TEST_F(DictLookups, CovalentDistances) {
  auto dict = Make();
  EXPECT_FALSE(dict->CheckCovalentDistance(" C", " N", 1.3));  // empty table
  // The same pair is listed twice, in opposite order and with separate ranges. The entries stay
  // separate and are not merged into 1.0 to 1.6.
  ASSERT_EQ(dict->LoadCovalentDistances(dictfix::Put(dir.path(), "covalent.txt", "C N 1.2 1.6\nN C 1.0 1.1\n")), 0);
  ASSERT_EQ(dict->covalentDistances.size(), 2u);
  // A distance passes if any entry for the pair, in either order, contains it. Limits are
  // inclusive, so 1.0 and 1.6 pass, while 1.15 falls between the two ranges and 1.61 lies beyond
  // both. Blanks around the element names do not matter.
  const struct {
    const char* e1;
    const char* e2;
    double d;
    bool ok;
  } cases[] = {{" N", " C", 1.05, true},   // the first entry fits the names but not the range
               {" N", " C", 1.15, false},  {" N", " C", 1.6, true},  {"C ", "N", 1.2, true},
               {" C", " N", 1.0, true},    {" C", " N", 1.61, false}, {" C", " O", 1.3, false},
               {" C", " C", 1.3, false}};
  for (const auto& c : cases) EXPECT_EQ(dict->CheckCovalentDistance(c.e1, c.e2, c.d), c.ok) << c.e1 << c.e2 << c.d;

  // Adds to the loaded entries. The names are stored in the order given, but the check accepts
  // them reversed.
  dict->AddCovalentDistance("C", "O", 1.1, 1.5);
  EXPECT_TRUE(dict->CheckCovalentDistance(" O", " C", 1.3));
  EXPECT_EQ(dict->covalentDistances.back().element1, "C");

  // A missing file returns 0 and still empties the table, unlike the CIF loaders, which return -1
  // and keep what they had.
  ASSERT_EQ(dict->LoadCovalentDistances(dir.file("missing.txt")), 0);
  EXPECT_TRUE(dict->covalentDistances.empty());
  for (const auto& c : cases) EXPECT_FALSE(dict->CheckCovalentDistance(c.e1, c.e2, c.d));
}

TEST_F(DictLookups, CovalentFileLinesThatAreNoEntries) {
  // Makes the comma the decimal sign of the C library, under which an ordinary strtod would stop
  // at the point in 1.25.
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  auto dict = Make();
  // Three lines count: the first, S S with its extra items and carriage return, and FE N, which
  // has no line end. Blank lines, the comment and lines lacking two valid numbers are skipped.
  // "1,5" is refused even though the active locale would accept it.
  const std::string text =
      "C N 1.25 1.6\n\n   \n# C O 1.0 2.0\nC O\nC O 1.1\nC O x 1.5\nC O 1.1 1,5\n"
      "S S 1.9 2.1 extra items\r\nFE N 1.8 2.3";
  ASSERT_EQ(dict->LoadCovalentDistances(dictfix::Put(dir.path(), "covalent.txt", text)), 0);
  ASSERT_EQ(dict->covalentDistances.size(), 3u);
  EXPECT_EQ(dict->covalentDistances[0].minDistance, 1.25);
  EXPECT_FALSE(dict->CheckCovalentDistance("C", "O", 1.3));  // no entry from the short lines
  EXPECT_TRUE(dict->CheckCovalentDistance("S", "S", 2.0));
  EXPECT_TRUE(dict->CheckCovalentDistance("FE", "N", 2.3));

  // The second line is 12 + 1100 = 1112 characters long. It gives no entry itself, and the valid S
  // S line after it is not reached either.
  const std::string longLine = "C N 1.2 1.6\nN O 1.0 1.5 " + std::string(1100, 'x') + "\nS S 1.9 2.1\n";
  ASSERT_EQ(dict->LoadCovalentDistances(dictfix::Put(dir.path(), "long.txt", longLine)), 0);
  ASSERT_EQ(dict->covalentDistances.size(), 1u);  // the long line ends the reading
  // The text before the filler is 12 characters long, so 1011 more make exactly 1023. One entry
  // comes from this line and one from the line after it.
  const std::string edge = "C N 1.2 1.6 " + std::string(1023 - 12, 'x') + "\nS S 1.9 2.1\n";
  ASSERT_EQ(dict->LoadCovalentDistances(dictfix::Put(dir.path(), "edge.txt", edge)), 0);
  EXPECT_EQ(dict->covalentDistances.size(), 2u);  // 1023 characters still fit
}

// The listing is compared character by character, so column widths and blank lines are part of the
// expectation. Atoms are numbered from 1, and the bond and angle rows refer to those numbers. OXT,
// atom 11, repeats the type of O and its bond length to atom 9. Types are printed as the compound
// names them, including HNH1, which the energy library does not know.
const char* const kAlaListing =
    "\n"
    " Compound: ALA\n"
    " ~~~~~~~~~~~~~\n"
    "\n"
    " Formula: L-peptide\n"
    "\n"
    "\n"
    " XYZ coordinate data unavailable\n"
    "\n"
    "Atom|PDB  |Chem| Energy |Chi|    X      |    Y      |     Z\n"
    " No |Name |elem|  Type  |   |           |           |\n"
    "=================================================================\n"
    "   1     N   N       NH1  N  ---------------------------------\n"
    "   2     H   H      HNH1  N  ---------------------------------\n"
    "   3    CA   C       CH1  N  ---------------------------------\n"
    "   4    HA   H      HCH1  N  ---------------------------------\n"
    "   5    CB   C       CH3  N  ---------------------------------\n"
    "   6   HB1   H      HCH3  N  ---------------------------------\n"
    "   7   HB2   H      HCH3  N  ---------------------------------\n"
    "   8   HB3   H      HCH3  N  ---------------------------------\n"
    "   9     C   C         C  N  ---------------------------------\n"
    "  10     O   O         O  N  ---------------------------------\n"
    "  11   OXT   O         O  N  ---------------------------------\n"
    "\n"
    "Bond| Atom|Atom|Bond |  Length  | Length ESD\n"
    " No |  1  | 2  |order|          |\n"
    "===============|=====|==========|=============\n"
    "   1    1    2   sing      0.860      0.000\n"
    "   2    1    3   sing      1.458      0.000\n"
    "   3    3    4   sing      0.980      0.000\n"
    "   4    3    5   sing      1.521      0.000\n"
    "   5    5    6   sing      0.960      0.000\n"
    "   6    5    7   sing      0.960      0.000\n"
    "   7    5    8   sing      0.960      0.000\n"
    "   8    3    9   sing      1.525      0.000\n"
    "   9    9   10   sing      1.231      0.000\n"
    "  10    9   11   sing      1.231      0.000\n"
    "\n"
    "Angle|Atom|Atom|Atom|  Angle   |  Angle ESD\n"
    "  No | 1  | 2  | 3  |          |\n"
    "=====|==============|==========|=============\n"
    "    1    1    3    5    110.500      0.000\n"
    "    2    3    9   10    120.500      0.000\n"
    "    3    3    9   11    120.800      0.000\n"
    "    4   11    9   10    118.400      0.000\n";

TEST_F(DictLookups, ListingOfALibraryCompound) {
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  auto dict = Make();
  EXPECT_EQ(dict->ListMonomer("ALA"), kAlaListing);

  std::string hoh = dict->ListMonomer("HOH", true);
  EXPECT_NE(hoh.find(" Formula: solvent\n"), std::string::npos);
  const std::string bonds =
      "\nBond| Atom|Atom|Bond |  Length  | Length ESD\n"
      " No |  1  | 2  |order|          |\n"
      "===============|=====|==========|=============\n"
      "   1    1    2   sing      0.957      0.000\n"
      "   2    1    3   sing      0.957      0.000\n";
  // Guards the subtraction below: sizes are unsigned, so a shorter text would wrap around and make
  // substr throw.
  ASSERT_GE(hoh.size(), bonds.size());
  EXPECT_EQ(hoh.substr(hoh.size() - bonds.size()), bonds);  // no angle section
  EXPECT_EQ(hoh.find("Angle"), std::string::npos);
  EXPECT_EQ(dict->ListMonomer("XYZ"), "");

  auto* lone = new CSBStructure;  // no bonds: the bond header still stands
  lone->AddAtom(new CSBAtom);
  // Placing a structure in the cache is enough for ListMonomer to find it, with no file behind it.
  // The dictionary then owns it.
  dict->structureCache["ONE"] = lone;
  std::string one = dict->ListMonomer("ONE");
  const std::string end = "Bond| Atom|Atom|Bond |  Length  | Length ESD\n"
                          " No |  1  | 2  |order|          |\n"
                          "===============|=====|==========|=============\n";
  ASSERT_GE(one.size(), end.size());
  EXPECT_EQ(one.substr(one.size() - end.size()), end);
}

// Also makes the comma locale the default of new streams.
class ScopedGlobalLocale {
 public:
  // std::locale::global returns the previous locale, which is kept for the destructor.
  // Constructing the named locale throws if it is not installed, so callers check for it first.
  ScopedGlobalLocale() : saved_(std::locale::global(std::locale("de_DE.UTF-8"))) {}
  ~ScopedGlobalLocale() { std::locale::global(saved_); }

 private:
  std::locale saved_;
};

TEST_F(DictLookups, ListingOfAStructureWithCoordinates) {
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  // Declared after comma so that it is undone first. Setting a named global locale also changes
  // the C locale, and comma must be the last to restore that.
  ScopedGlobalLocale streams;
  auto dict = Make();

  auto* bond = new CSBStructure;
  bond->SetCompoundID("BND");
  for (int i = 0; i < 3; ++i) bond->AddAtom(new CSBAtom);
  bond->AddBond(new CSBBond);
  // Bonds store atom numbers counted from 1, so 2 and 3 are printed unchanged and mean the second
  // and third of the three atoms. The order is left at its default, which prints as "sing".
  bond->Bond[0]->atom1 = 2;
  bond->Bond[0]->atom2 = 3;
  bond->Bond[0]->length = 1.231;
  dict->structureCache["BND"] = bond;
  std::string bondText = dict->ListMonomer("BND");
  EXPECT_NE(bondText.find("\n   1    2    3   sing      1.231      0.000\n"), std::string::npos) << bondText;

  auto* s = new CSBStructure;
  s->SetCompoundID("ZZZ");
  s->Name = "zed";
  s->Synonym = "zz";
  s->Charge = "-1";
  s->xyz_source = 'A';
  // The two passes make different atoms: CA1 at x = -1.5 with chirality R, then FE at x = -0.5
  // with N.
  for (int i = 0; i < 2; ++i) {
    auto* a = new CSBAtom;
    a->SetName(i ? "FE" : "CA1");
    a->SetElement(i ? "FE" : "C");
    a->SetEnergyType(i ? "FE" : "CH1");
    a->chirality = i ? 'N' : 'R';
    a->x = -1.5 + i;
    a->y = 12.25;
    // Large enough to reveal digit grouping as well as a decimal comma. It must come out as
    // 1234.568, rounded to three decimals and without a separator.
    a->z = 1234.5678;
    s->AddAtom(a);
  }
  // Covers each named bond order and one beyond them: 1 to 4 print as sing, doub, arom and trip,
  // and 5 as unkn. All five bonds join the same two atoms, which the listing accepts.
  for (int order = 1; order <= 5; ++order) {
    auto* b = new CSBBond;
    b->atom1 = 1;
    b->atom2 = 2;
    b->order = order;
    b->length = 1.5;
    b->length_esd = 0.02;
    s->AddBond(b);
  }
  dict->structureCache["ZZZ"] = s;  // the dictionary deletes it
  // There is no Formula line because none was set. Only the fields with a value appear, and the
  // source code 'A' is written out in words.
  const std::string head =
      "\n Compound: ZZZ\n ~~~~~~~~~~~~~\n\n Name: zed\n Synonym: zz\n Charge: -1\n\n\n"
      " XYZ coordinate data source: ACD Labs\n\n";
  const std::string atoms =
      "=================================================================\n"
      "   1   CA1   C       CH1  R      -1.500      12.250    1234.568\n"
      "   2    FE  FE        FE  N      -0.500      12.250    1234.568\n";
  const std::string bonds =
      "===============|=====|==========|=============\n"
      "   1    1    2   sing      1.500      0.020\n"
      "   2    1    2   doub      1.500      0.020\n"
      "   3    1    2   arom      1.500      0.020\n"
      "   4    1    2   trip      1.500      0.020\n"
      "   5    1    2   unkn      1.500      0.020\n";
  std::string text = dict->ListMonomer("ZZZ");
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find(atoms), std::string::npos);
  ASSERT_GE(text.size(), bonds.size());
  EXPECT_EQ(text.substr(text.size() - bonds.size()), bonds);

  const struct {
    char code;
    const char* line;
  } sources[] = {{'P', "PDB\n"}, {'R', "RCSB\n"}, {'X', "unknown, report as a bug\n"}};
  for (const auto& src : sources) {
    // Changes the structure that is already in the cache. The next listing shows the new source,
    // so the text is produced afresh on each call. A code that is not recognised gives the
    // "unknown" line.
    s->xyz_source = src.code;
    EXPECT_NE(dict->ListMonomer("ZZZ").find(std::string("\n XYZ coordinate data source: ") + src.line),
              std::string::npos)
        << src.code;
  }
}

}  // namespace
