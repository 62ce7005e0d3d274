/*
 * Checks the manager that joins a molecule's coordinates to a monomer dictionary: its starting
 * state, the values it keeps per atom and residue under registered keys, and what it copies and
 * owns. Those values are reached through handles, where a number above 0 is usable and one below 1
 * means the key is missing. Energy types need an order of calls: register the compound id and
 * ordinal keys, write values through their handles, run SetupAtomEnergyTypes, then read the types
 * back. Managers are read from small coordinate texts, and a test overwrites single atoms where it
 * needs known numbers.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "molecule/mman_manager.h"
#include "molecule/qelsbase.h"
#include "molecule/sasarea.h"
#include "tests/molecule/chainsmith_mman_fixture.h"

namespace {

using mmantest::Molecule;

// The ID must name exactly one atom of the residue, since AtomAt records a test failure for any
// other count. With no match the result is null, which most callers here dereference unchecked.
CResidue* ResidueAt(CMMANManager& mol, const char* cid) {
  CAtom* atom = moltest::AtomAt(mol, cid);
  return atom ? atom->GetResidue() : nullptr;
}

TEST(MoleculeManager, Defaults) {
  mmantest::Dictionary dict;
  auto* params = reinterpret_cast<CMolBondParams*>(&dict);  // only held, never read
  const struct {
    std::unique_ptr<CMMANManager> mol;
    CQelSBase* sbase;
    CMolBondParams* params;
  } cases[] = {{std::make_unique<CMMANManager>(), nullptr, nullptr},
               {std::make_unique<CMMANManager>(dict.get(), params), dict.get(), params}};
  // Both constructors must leave the same state apart from the two pointers they were given.
  for (const auto& c : cases) {
    CMMANManager& m = *c.mol;
    EXPECT_EQ(m.GetQelSBase(), c.sbase);
    EXPECT_EQ(m.bondParams, c.params);
    EXPECT_TRUE(m.userMonomers.empty());
    EXPECT_EQ(m.sasArea, nullptr);
    EXPECT_EQ(m.molBonds, nullptr);
    for (int h : {m.atomSasHandle, m.residueSasHandle, m.compoundIdHandle, m.atomOrdinalHandle,
                  m.energyTypeHandle})
      EXPECT_EQ(h, -1);
    EXPECT_EQ(m.chargeSet, "None");
    // Eight values are listed and the language sets the other twelve to 0, so positions 2 to 7 are
    // on and 8 to 19 are off.
    const int mask[20] = {0, 0, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(m.labelMask[i], mask[i]) << i;
    EXPECT_TRUE(m.customResTypes.empty());
    EXPECT_TRUE(m.customResSynonyms.empty());
    EXPECT_FALSE(m.transformed);
    EXPECT_FALSE(m.centreDefined);
    EXPECT_FALSE(m.oneLetterNucleotides);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(m.transformMatrix[i][j], i == j ? 1.0 : 0.0);
  }
}

TEST(MoleculeManager, KeysAreRegisteredOnce) {
  auto mol = mmantest::ReadAs(mmantest::PeptideText());
  // The first registration creates the key and the repeat further down must return the same
  // handle, so code that registers again still reaches the values already stored.
  int const i1 = mol->RegisterUDInteger(mmdb::UDR_ATOM, "atomEnergyType");
  int const r1 = mol->RegisterUDReal(mmdb::UDR_ATOM, "atom_sas");
  int const s1 = mol->RegisterUDString(mmdb::UDR_RESIDUE, "sbaseCompoundID");
  ASSERT_GT(i1, 0);
  ASSERT_GT(r1, 0);
  ASSERT_GT(s1, 0);
  EXPECT_EQ(mol->RegisterUDInteger(mmdb::UDR_ATOM, "atomEnergyType"), i1);
  EXPECT_EQ(mol->RegisterUDReal(mmdb::UDR_ATOM, "atom_sas"), r1);
  EXPECT_EQ(mol->RegisterUDString(mmdb::UDR_RESIDUE, "sbaseCompoundID"), s1);
  EXPECT_EQ(mol->GetUDDHandle(mmdb::UDR_ATOM, "atom_sas"), r1);
  // This name was not registered for atoms, so the lookup reports a missing key and does not
  // create one.
  EXPECT_LT(mol->GetUDDHandle(mmdb::UDR_ATOM, "residue_sas"), 1);
}

// Compound ids and ordinals written by the test, as typing would leave them.
class EnergyTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    mol = mmantest::ReadAs(mmantest::PeptideText(), dict.get(), nullptr);
    // Both handles start at -1, so they have to be set here before a test can write an id or an
    // ordinal through them.
    mol->compoundIdHandle = mol->RegisterUDString(mmdb::UDR_RESIDUE, "sbaseCompoundID");
    mol->atomOrdinalHandle = mol->RegisterUDInteger(mmdb::UDR_ATOM, "sbaseAtomOrdinal");
  }
  void Ordinal(const char* cid, int ordinal) {
    moltest::AtomAt(*mol, cid)->PutUDData(mol->atomOrdinalHandle, ordinal);
  }
  int Type(const char* cid) { return mol->GetAtomEnergyType(moltest::AtomAt(*mol, cid)); }
  // Declared before mol, so it is destroyed after it: the manager holds a plain pointer to the
  // dictionary and must not outlive it.
  mmantest::Dictionary dict;
  std::unique_ptr<Molecule> mol;
};

TEST_F(EnergyTypes, FromCompoundsAndOrdinals) {
  // Residue 1 gets a compound the dictionary knows and residue 2 one it does not, so the same
  // ordinal 0 on their N atoms leads to different types.
  ResidueAt(*mol, "/1/A/1/CA")->PutUDData(mol->compoundIdHandle, "ALA");
  ResidueAt(*mol, "/1/A/2/CA")->PutUDData(mol->compoundIdHandle, "QQQ");  // unknown compound
  Ordinal("/1/A/1/N", 0);                                               // NH1
  Ordinal("/1/A/1/CA", 2);                                              // CH1
  Ordinal("/1/A/1/C", 50);                                              // outside the compound
  Ordinal("/1/A/1/O", 9);                                               // O
  Ordinal("/1/A/1/CB:A", 4);                                            // CH3, not in the library
  Ordinal("/1/A/2/N", 0);
  // energyTypeHandle is still -1 at this point, so there is no value to read and the answer is -1.
  EXPECT_EQ(mol->GetAtomEnergyType(moltest::AtomAt(*mol, "/1/A/1/N")), -1);  // unregistered
  EXPECT_EQ(mol->SetupAtomEnergyTypes(), 0);
  EXPECT_GT(mol->energyTypeHandle, 0);
  // A type comes from the dictionary when compound, ordinal and library entry are all found,
  // otherwise from the element. N of residue 1 has ordinal 0 in ALA, which is NH1, type 3; N of
  // residue 2 has the same ordinal in an unknown compound and falls back to nitrogen's type 2.
  const struct {
    const char* cid;
    int type;
  } cases[] = {
      {"/1/A/1/N", 3},    {"/1/A/1/CA", 1},   {"/1/A/1/C", 1},  // by element: CH1 is carbon's
      {"/1/A/1/O", 5},    {"/1/A/1/CB:A", 1}, {"/1/A/1/CB:B", 1},  // no ordinal
      {"/1/A/2/N", 2},                                            // unknown compound: element
      {"/1/W/3/O", 5},                                            // no compound id
  };
  for (const auto& c : cases) EXPECT_EQ(Type(c.cid), c.type) << c.cid;
  EXPECT_EQ(mol->GetSbaseAtomOrdinal(moltest::AtomAt(*mol, "/1/A/1/CA")), 2);
  EXPECT_EQ(mol->GetSbaseAtomOrdinal(moltest::AtomAt(*mol, "/1/W/4/O")), -1);  // no value
  EXPECT_EQ(mol->GetSbaseAtomOrdinal(nullptr), -1);
  int const handle = mol->energyTypeHandle;
  // A second run must reuse the registered key; a new handle would cut readers off from the types
  // stored under the old one.
  EXPECT_EQ(mol->SetupAtomEnergyTypes(), 0);
  EXPECT_EQ(mol->energyTypeHandle, handle);
}

TEST_F(EnergyTypes, WithoutDictionaryNothingChanges) {
  // This manager is read without a dictionary, unlike the fixture's own. The call must return 1
  // before it registers anything, so both the member and the key lookup still show a missing
  // handle.
  auto bare = mmantest::ReadAs(mmantest::PeptideText());
  EXPECT_EQ(bare->SetupAtomEnergyTypes(), 1);
  EXPECT_EQ(bare->energyTypeHandle, -1);
  EXPECT_LT(bare->GetUDDHandle(mmdb::UDR_ATOM, "atomEnergyType"), 1);
}

TEST_F(EnergyTypes, CompoundIdCopies) {
  CResidue* ala = ResidueAt(*mol, "/1/A/1/CA");
  CResidue* gly = ResidueAt(*mol, "/1/A/2/CA");
  ala->PutUDData(mol->compoundIdHandle, "ALA");
  // An empty id is a stored value: it marks a residue that was typed without finding a compound,
  // and it must stay distinct from the null of a residue that was never typed.
  gly->PutUDData(mol->compoundIdHandle, "");
  char* id = mol->GetSbaseCompoundID(ala);
  ASSERT_NE(id, nullptr);
  EXPECT_STREQ(id, "ALA");
  // The returned text is a new array that belongs to the caller, so each non-null result is
  // released with delete[].
  delete[] id;
  id = mol->GetSbaseCompoundID(moltest::AtomAt(*mol, "/1/A/1/O"));
  ASSERT_NE(id, nullptr);
  EXPECT_STREQ(id, "ALA");
  delete[] id;
  id = mol->GetSbaseCompoundID(gly);  // typed, no compound
  ASSERT_NE(id, nullptr);
  EXPECT_STREQ(id, "");
  delete[] id;
  EXPECT_EQ(mol->GetSbaseCompoundID(ResidueAt(*mol, "/1/W/3/O")), nullptr);  // never typed
  EXPECT_EQ(mol->GetSbaseCompoundID(static_cast<CResidue*>(nullptr)), nullptr);
  // No compound id key was registered for this manager, so its handle is still -1 and the result
  // is null even for an ordinary residue.
  auto bare = mmantest::ReadAs(mmantest::PeptideText());
  EXPECT_EQ(bare->GetSbaseCompoundID(ResidueAt(*bare, "/1/A/1/CA")), nullptr);
}

TEST(MoleculeManager, LoadUDDData) {
  auto mol = mmantest::ReadAs(mmantest::TwoModelText());
  // Set in model 2 alone, so the check of code 6 below can tell the two models apart.
  ResidueAt(*mol, "/2/A/2/CA")->SSE = mmdb::SSE_Helix;
  CAtom* probe = moltest::AtomAt(*mol, "/2/A/2/CA");
  probe->occupancy = 0.5;
  probe->tempFactor = 33.0;
  // Looked up only: nothing registers these.
  for (int code : {7, 8, 9, 10}) EXPECT_LT(mol->LoadUDDData(code), 1) << code;
  // Once the four keys exist, codes 7 to 10 return exactly these handles, two for atoms and two
  // for residues. LoadUDDData computes nothing for them.
  int const sas = mol->RegisterUDReal(mmdb::UDR_ATOM, "atom_sas");
  int const rsas = mol->RegisterUDReal(mmdb::UDR_RESIDUE, "residue_sas");
  int const contact = mol->RegisterUDReal(mmdb::UDR_ATOM, "atom_contact");
  int const rcontact = mol->RegisterUDReal(mmdb::UDR_RESIDUE, "residue_contact");
  EXPECT_EQ(mol->LoadUDDData(7), sas);
  EXPECT_EQ(mol->LoadUDDData(8), rsas);
  EXPECT_EQ(mol->LoadUDDData(9), contact);
  EXPECT_EQ(mol->LoadUDDData(10), rcontact);

  const struct {
    int code;
    double value;  // of the probe; NAN: nothing written
  } cases[] = {{2, NAN},  {12, NAN}, {-1, NAN}, {0, 33.0},  {1, 0.5},
               {3, 3.970}, {4, 2.846}, {5, 0.0},  {11, 22.0}};
  int real = -1;
  for (const auto& c : cases) {
    // A new manager for each code: these codes share the key tmp_atom_real, so in a reused manager
    // a value left by an earlier code could hide that this one wrote nothing.
    auto fresh = mmantest::ReadAs(mmantest::TwoModelText());
    CAtom* a = moltest::AtomAt(*fresh, "/2/A/2/CA");
    a->occupancy = 0.5;
    a->tempFactor = 33.0;
    int const h = fresh->LoadUDDData(c.code);
    EXPECT_GT(h, 0) << c.code;
    EXPECT_EQ(fresh->GetUDDHandle(mmdb::UDR_ATOM, "tmp_atom_real"), h);
    double v = -7.0;
    int const rc = a->GetUDData(h, v);
    // NAN marks the codes that give a valid handle but store no value. It needs isnan, because NAN
    // compares unequal even to itself.
    if (std::isnan(c.value)) {
      EXPECT_NE(rc, mmdb::UDDATA_Ok) << c.code;
    } else {
      EXPECT_EQ(rc, mmdb::UDDATA_Ok) << c.code;
      EXPECT_NEAR(v, c.value, 1e-9) << c.code;
    }
    // mol lives through the whole loop, unlike fresh. The first code sets real, and each later
    // code must return that same handle.
    if (real < 0) real = mol->LoadUDDData(c.code);
    EXPECT_EQ(mol->LoadUDDData(c.code), real);  // the key once, then the same handle
  }
  // Code 6 stores an integer per residue, the secondary structure. Residue 2 reads back as a helix
  // in model 2 and as 0 in model 1, so the values cover both models.
  int const resInt = mol->LoadUDDData(6);
  ASSERT_GT(resInt, 0);
  int code = -1;
  EXPECT_EQ(ResidueAt(*mol, "/2/A/2/CA")->GetUDData(resInt, code), mmdb::UDDATA_Ok);
  EXPECT_EQ(code, int(mmdb::SSE_Helix));
  EXPECT_EQ(ResidueAt(*mol, "/1/A/2/CA")->GetUDData(resInt, code), mmdb::UDDATA_Ok);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(mol->LoadUDDData(6), resInt);
}

TEST(MoleculeManager, RestoreData) {
  auto source = mmantest::ReadAs<mmdb::Manager>(mmantest::PeptideText());
  PPCAtom atoms = nullptr;
  int n = 0;
  source->GetAtomTable(atoms, n);
  ASSERT_EQ(n, 13);
  CAtom* s = atoms[1];
  s->x = 11.0, s->y = 12.0, s->z = 13.0;
  s->occupancy = 0.25, s->tempFactor = 44.0;
  // Sigmas count only when their flag in WhatIsSet is raised. sigOcc gets a number here but no
  // flag, so it must not be copied.
  s->sigX = s->sigY = s->sigZ = 0.1;
  s->sigOcc = 0.2;
  s->sigTemp = 0.3;
  s->u11 = 0.4, s->u23 = 0.5;
  s->su11 = 0.6, s->su23 = 0.7;
  s->WhatIsSet |= mmdb::ASET_CoordSigma | mmdb::ASET_tFacSigma | mmdb::ASET_Anis_tFac;
  CAtom* t = atoms[2];
  t->sigOcc = 0.8;
  t->su11 = 0.9;
  t->WhatIsSet |= mmdb::ASET_OccSigma | mmdb::ASET_Anis_tFSigma;  // sigmas without factors

  // With all at 0 only the coordinates are taken over. With 1 the occupancy, the temperature
  // factor and the flagged sigmas and anisotropic factors follow.
  for (int all : {0, 1}) {
    auto mol = mmantest::ReadAs(mmantest::PeptideText());
    PPCAtom mine = nullptr;
    int m = 0;
    mol->GetAtomTable(mine, m);
    for (int i = 0; i < m; ++i) {
      // The -1 marks make an untouched field visible, as no source value is negative here.
      mine[i]->sigOcc = mine[i]->u11 = mine[i]->su11 = mine[i]->su23 = -1.0;
      mine[i]->sigX = mine[i]->sigTemp = -1.0;
    }
    // Kept for comparison: RestoreData copies values but leaves the target's own flags as they
    // were.
    unsigned const flags = mine[1]->WhatIsSet;
    EXPECT_EQ(mol->RestoreData(source.get(), all), 0);
    CAtom* a = mine[1];
    EXPECT_EQ(a->x, 11.0);
    EXPECT_EQ(a->z, 13.0);
    EXPECT_EQ(a->occupancy, all ? 0.25 : 1.0);
    EXPECT_EQ(a->tempFactor, all ? 44.0 : 20.0);
    EXPECT_EQ(a->sigX, all ? 0.1 : -1.0);
    EXPECT_EQ(a->sigTemp, all ? 0.3 : -1.0);
    EXPECT_EQ(a->sigOcc, -1.0);  // not set in the source
    EXPECT_EQ(a->u11, all ? 0.4 : -1.0);
    EXPECT_EQ(a->su23, -1.0);  // factors without their sigmas
    EXPECT_EQ(a->WhatIsSet, flags);
    EXPECT_EQ(mine[2]->sigOcc, all ? 0.8 : -1.0);
    EXPECT_EQ(mine[2]->su11, -1.0);  // sigmas alone are not copied
    EXPECT_EQ(mine[2]->u11, -1.0);
  }

  // Nine atoms against the source's 13. The differing counts give 1, and the first atom keeps the
  // x of 0.0 it was read with.
  moltest::Pdb shorter;
  shorter.Dipeptide();
  auto mol = mmantest::ReadAs(shorter);
  CAtom* first = moltest::AtomAt(*mol, "/1/A/1/N");
  EXPECT_EQ(mol->RestoreData(source.get(), 1), 1);
  EXPECT_EQ(first->x, 0.0);
}

// The source only gives atom data: its cell and symmetry stay as it was read.
TEST(MoleculeManager, RestoreDataLeavesTheSourceSymmetry) {
  moltest::Pdb withCell;
  withCell.Cryst1();
  auto source = mmantest::ReadAs<mmdb::Manager>(mmantest::Peptide(withCell));
  int const before = source->GetNumberOfSymOps();
  bool const crystBefore = source->isCrystInfo();
  auto mol = mmantest::ReadAs(mmantest::PeptideText());
  EXPECT_EQ(mol->RestoreData(source.get(), 1), 0);
  EXPECT_EQ(source->GetNumberOfSymOps(), before);
  EXPECT_EQ(source->isCrystInfo(), crystBefore);
}

TEST(MoleculeManager, ManagerOfAnAtom) {
  auto own = mmantest::ReadAs(mmantest::PeptideText());
  // The same text is read into the base manager and the utility manager, so only the type of the
  // owning manager can explain the null results below.
  auto plain = mmantest::ReadAs<mmdb::Manager>(mmantest::PeptideText());
  auto util = mmantest::ReadAs<CMMUTManager>(mmantest::PeptideText());
  EXPECT_EQ(GetMMANManager(moltest::AtomAt(*own, "/1/A/1/CA")), own.get());
  PPCAtom atoms = nullptr;
  int n = 0;
  plain->GetAtomTable(atoms, n);
  ASSERT_GT(n, 0);
  EXPECT_EQ(GetMMANManager(atoms[0]), nullptr);
  EXPECT_EQ(GetMMANManager(moltest::AtomAt(*util, "/1/A/1/CA")), nullptr);
  // An atom that was never put into a residue has no manager to find.
  mmdb::Atom free;
  EXPECT_EQ(GetMMANManager(&free), nullptr);
  EXPECT_EQ(GetMMANManager(nullptr), nullptr);
}

TEST(MoleculeManager, OwnsItsMonomersAndCalculator) {
  auto mol = mmantest::ReadAs<CMMANManager>(mmantest::PeptideText());
  // The manager takes over the calculator and the monomers below, so the test must not delete them
  // itself.
  mol->sasArea = new CSASArea(mol.get());  // releases its selections before the manager goes
  for (const char* id : {"AAA", "BBB"}) {
    auto* s = new CSBStructure;
    s->SetCompoundID(id);
    mol->userMonomers[id] = s;
  }
  mol.reset();  // the leak checker of a sanitizer build sees all of them freed
}

}  // namespace
