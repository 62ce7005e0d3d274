// Bringing a molecule's chemistry to life: typing and bonds, the area calculator, single bond
// edits.

#include <cstdio>

#include "molecule/mman_internal.h"
#include "molecule/mman_manager.h"
#include "molecule/molbonds.h"
#include "molecule/qelsbase.h"
#include "molecule/sasarea.h"

using namespace mman_detail;

namespace {

// Registers the key unless its handle already holds one; false when registration fails.
template <class Register>
bool Registered(int& handle, Register&& reg, const char* error) {
  // A handle that is already valid skips reg, so repeated GetMolBonds calls reuse the same keys.
  if (handle >= 1) return true;
  handle = reg();
  if (handle >= 1) return true;
  std::printf("%s\n", error);
  std::fflush(stdout);
  return false;
}

}  // namespace

// Typing runs before bonding because FindBonds takes the same three handles that AssignAtomType is
// given. Without sbase the atoms keep the defaults set below, and without bondParams no bonds are
// sought. A failed registration returns an empty string, dropping the log so far.
std::string CMMANManager::GetMolBonds(std::string path) {
  std::string log;
  if (!path.empty() && sbase) {
    // The map owns its monomers, so they are deleted before it is cleared. An empty path skips
    // this block and keeps those of an earlier call.
    for (auto& entry : userMonomers) delete entry.second;
    userMonomers.clear();
    if (sbase->LoadMonomerLibrary(path, userMonomers) > 0)
      log = "Using monomer library for this model: " + path + "\n\n";
  }
  if (!Registered(compoundIdHandle,
                  [&] { return RegisterUDString(mmdb::UDR_RESIDUE, "sbaseCompoundID"); },
                  "ERROR registering sbase CompoundID data.") ||
      !Registered(atomOrdinalHandle,
                  [&] { return RegisterUDInteger(mmdb::UDR_ATOM, "sbaseAtomOrdinal"); },
                  "ERROR registering sbase AtomOrdinal data.") ||
      !Registered(energyTypeHandle,
                  [&] { return RegisterUDInteger(mmdb::UDR_ATOM, "atomEnergyType"); },
                  "ERROR registering atom EnergyType data."))
    return "";
  std::vector<CAtom*> const atoms = AllAtoms(*this);
  // Both values are reset on every call, so no atom carries an ordinal or energy type over from an
  // earlier run.
  for (CAtom* atom : atoms) atom->PutUDData(atomOrdinalHandle, -1);
  for (CAtom* atom : atoms) atom->PutUDData(energyTypeHandle, 0);
  if (sbase)
    for (CResidue* res : Residues(*this))
      log += sbase->AssignAtomType(res, userMonomers, customResSynonyms, compoundIdHandle,
                                   atomOrdinalHandle, energyTypeHandle, oneLetterNucleotides);
  // Created even when bondParams is null, since EditBonds refuses to work without it.
  if (!molBonds) molBonds = new CMolBonds(this, bondParams);
  if (bondParams) log += molBonds->FindBonds(compoundIdHandle, atomOrdinalHandle, energyTypeHandle);
  return log;
}

CSASArea* CMMANManager::GetSASArea(int selHnd) {
  if (!sasArea) sasArea = new CSASArea(this, selHnd);
  // The key is looked up by name before it is registered, so a second call finds the existing one.
  // Both handles must be valid before SetUDD passes them on.
  atomSasHandle = GetUDDHandle(mmdb::UDR_ATOM, "atom_sas");
  if (atomSasHandle < 1) atomSasHandle = RegisterUDReal(mmdb::UDR_ATOM, "atom_sas");
  if (atomSasHandle < 1) {
    std::printf("ERROR registering UDD atom SAS data.\n");
    std::fflush(stdout);
    return nullptr;
  }
  residueSasHandle = GetUDDHandle(mmdb::UDR_RESIDUE, "residue_sas");
  if (residueSasHandle < 1) residueSasHandle = RegisterUDReal(mmdb::UDR_RESIDUE, "residue_sas");
  if (residueSasHandle < 1) {
    std::printf("ERROR registering UDD residue SAS data.\n");
    std::fflush(stdout);
    return nullptr;
  }
  sasArea->SetUDD(atomSasHandle, residueSasHandle);
  return sasArea;
}

// A negative mode deletes and returns DeleteConnection's result; any other mode adds. Adding gives
// 0 on success, 1 without molBonds or with a null atom, and 2 when b is already in a's bond list,
// which prevents a duplicate bond.
int CMMANManager::EditBonds(int mode, CAtom* a, CAtom* b) {
  if (!molBonds) return 1;
  if (mode < 0) return molBonds->DeleteConnection(a, b);
  if (!a || !b) return 1;
  mmdb::PAtomBond bonds = nullptr;
  int n = 0;
  a->GetBonds(bonds, n);
  for (int i = 0; i < n && bonds; ++i)
    if (bonds[i].atom == b) return 2;
  molBonds->AddConnection(a, b);
  return 0;
}
