/*
 * Sets up and tears down the engine's manager, walks its hierarchy for the other sources, and
 * moves atom and residue values into and out of mmdb's user data. Init starts the stored keys at
 * -1, and the readers take a handle below 1 as no data, so an untyped manager answers with
 * fallbacks. Energy typing combines the compound id stored on a residue with the ordinal stored on
 * each atom, so both must be in place before SetupAtomEnergyTypes can find type names.
 */
#include "molecule/mman_manager.h"

#include <cstdio>
#include <cstring>

#include "molecule/mman_internal.h"
#include "molecule/molbonds.h"
#include "molecule/qelsbase.h"
#include "molecule/sasarea.h"

namespace mman_detail {

// mmdb numbers models from 1 but chains and residues from 0, hence the different loop starts. A
// model number beyond the last one gives an empty list.
std::vector<CResidue*> Residues(CMMDBManager& mgr, int model) {
  std::vector<CResidue*> out;
  int const nModels = mgr.GetNumberOfModels();
  for (long long m = 1; m <= nModels; ++m) {
    if (model > 0 && m != model) continue;
    CModel* mdl = mgr.GetModel(m);
    if (!mdl) continue;
    for (int c = 0; c < mdl->GetNumberOfChains(); ++c) {
      CChain* chain = mdl->GetChain(c);
      if (!chain) continue;
      for (int r = 0; r < chain->GetNumberOfResidues(); ++r)
        if (CResidue* res = chain->GetResidue(r)) out.push_back(res);
    }
  }
  return out;
}

std::vector<CAtom*> ResidueAtoms(CResidue* residue) {
  std::vector<CAtom*> out;
  // Terminators are counted here so that n covers the residue's whole atom table; a count without
  // them could stop the index loop short of the last atoms. The residue must not be null.
  int const n = residue->GetNumberOfAtoms(true);
  for (int i = 0; i < n; ++i) {
    CAtom* atom = residue->GetAtom(i);
    if (atom && !atom->isTer()) out.push_back(atom);
  }
  return out;
}

// Chain terminators stay in, unlike in ResidueAtoms. The table remains the manager's and only its
// pointers are copied, so the list does not follow later changes to the table.
std::vector<CAtom*> AllAtoms(CMMDBManager& mgr) {
  PPCAtom table = nullptr;
  int n = 0;
  mgr.GetAtomTable(table, n);
  std::vector<CAtom*> out;
  for (int i = 0; i < n && table; ++i)
    if (table[i]) out.push_back(table[i]);
  return out;
}

// The handle must belong to a selection of atoms, since the index is fetched as an array of atom
// pointers.
std::vector<CAtom*> SelectionAtoms(CMMDBManager& mgr, int selHnd) {
  PPCAtom atoms = nullptr;
  int n = 0;
  mgr.GetSelIndex(selHnd, atoms, n);
  std::vector<CAtom*> out;
  for (int i = 0; i < n && atoms; ++i)
    if (atoms[i]) out.push_back(atoms[i]);
  return out;
}

int IntData(CAtom* atom, int handle, int fallback) {
  int value = fallback;
  // A failed read may have written to value, so the failure path returns the fallback itself.
  if (!atom || handle < 1 || atom->GetUDData(handle, value) != mmdb::UDDATA_Ok) return fallback;
  return value;
}

// The value is meaningful only when this returns true.
bool RealData(CAtom* atom, int handle, double& value) {
  return atom && handle >= 1 && atom->GetUDData(handle, value) == mmdb::UDDATA_Ok;
}

bool RealData(CResidue* residue, int handle, double& value) {
  return residue && handle >= 1 && residue->GetUDData(handle, value) == mmdb::UDDATA_Ok;
}

}  // namespace mman_detail

using namespace mman_detail;

CMMANManager::CMMANManager() { Init(nullptr, nullptr); }

CMMANManager::CMMANManager(CQelSBase* dictionary, CMolBondParams* params) {
  Init(dictionary, params);
}

// Overwrites the owned pointers without freeing them, so it belongs in constructors only.
void CMMANManager::Init(CQelSBase* dictionary, CMolBondParams* params) {
  sasArea = nullptr;
  atomSasHandle = residueSasHandle = -1;
  sbase = dictionary;
  bondParams = params;
  molBonds = nullptr;
  compoundIdHandle = atomOrdinalHandle = energyTypeHandle = -1;
  chargeSet = "None";
  static const int kMask[8] = {0, 0, 1, 1, 1, 1, 1, 1};
  for (int i = 0; i < labelMaskSize; ++i) labelMask[i] = i < 8 ? kMask[i] : 0;
  transformed = centreDefined = false;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) transformMatrix[i][j] = i == j ? 1.0 : 0.0;
  for (double& c : rotationCentre) c = 0.0;
  oneLetterNucleotides = false;
}

// The base class destructor runs after this body, so the atoms and selections still exist while
// the calculators are deleted.
CMMANManager::~CMMANManager() {
  // The calculators release the selections they made on this manager, so they go first.
  delete molBonds;
  molBonds = nullptr;
  delete sasArea;
  sasArea = nullptr;
  for (auto& entry : userMonomers) delete entry.second;
  userMonomers.clear();
}

int CMMANManager::SetupAtomEnergyTypes() {
  if (!sbase) return 1;
  energyTypeHandle = RegisterUDInteger(mmdb::UDR_ATOM, "atomEnergyType");
  if (energyTypeHandle < 1) {
    std::printf("ERROR registering atomEnergyType data.\n");
    std::fflush(stdout);
    return 1;
  }
  for (CResidue* res : Residues(*this)) {
    std::string const id = CompoundId(res);
    // The manager's own monomers go into the lookup along with the shared dictionary. A residue
    // without a compound id gets no structure, but its atoms are still typed below.
    CSBStructure* s = id.empty() ? nullptr : sbase->GetStructure(id, userMonomers, false);
    for (CAtom* atom : ResidueAtoms(res)) {
      std::string name;
      int const ordinal = IntData(atom, atomOrdinalHandle, -1);
      // The ordinal indexes the structure's atom array: with 5 atoms, 0 to 4 are used. Otherwise
      // the name stays empty and LibAtom has only the element to go by. Each atom is written
      // either way, which replaces types from an earlier run.
      if (s && ordinal >= 0 && ordinal < s->nAtoms) name = s->Atom[ordinal]->energyType;
      atom->PutUDData(energyTypeHandle, sbase->LibAtom(name, atom->element));
    }
  }
  return 0;
}

// Takes over the new[] copy and frees it, so callers inside the class need no cleanup and test for
// an empty string instead of null.
std::string CMMANManager::CompoundId(CResidue* residue) {
  char* id = GetSbaseCompoundID(residue);
  std::string out = id ? id : "";
  delete[] id;
  return out;
}

int CMMANManager::GetAtomEnergyType(CAtom* atom) { return IntData(atom, energyTypeHandle, -1); }

int CMMANManager::GetSbaseAtomOrdinal(CAtom* atom) { return IntData(atom, atomOrdinalHandle, -1); }

char* CMMANManager::GetSbaseCompoundID(CResidue* residue) {
  if (!residue || compoundIdHandle < 1) return nullptr;
  // Starts as null so that the delete[] on the failure path is valid even when the call stored
  // nothing. The string it hands back is freed here once copied.
  mmdb::pstr text = nullptr;
  int const rc = residue->GetUDData(compoundIdHandle, text);
  if (rc != mmdb::UDDATA_Ok || !text) {
    delete[] text;
    return nullptr;
  }
  char* copy = new char[std::strlen(text) + 1];
  std::strcpy(copy, text);
  delete[] text;
  return copy;
}

char* CMMANManager::GetSbaseCompoundID(CAtom* atom) {
  return atom ? GetSbaseCompoundID(atom->GetResidue()) : nullptr;
}

// Properties 7 to 10 return before anything is registered or written, so their handle is below 1
// until the key exists.
int CMMANManager::LoadUDDData(int property) {
  switch (property) {
    case 7: return GetUDDHandle(mmdb::UDR_ATOM, "atom_sas");
    case 8: return GetUDDHandle(mmdb::UDR_RESIDUE, "residue_sas");
    case 9: return GetUDDHandle(mmdb::UDR_ATOM, "atom_contact");
    case 10: return GetUDDHandle(mmdb::UDR_RESIDUE, "residue_contact");
    default: break;
  }
  if (property == 6) {
    // Looks the key up first and registers it only when missing, so repeated calls reuse it. A
    // failed registration's code is returned as it is, and callers must check for a handle below
    // 1.
    int h = GetUDDHandle(mmdb::UDR_RESIDUE, "tmp_res_int");
    if (h < 1) h = RegisterUDInteger(mmdb::UDR_RESIDUE, "tmp_res_int");
    if (h < 1) return h;
    int const sel = NewSelection();
    Select(sel, mmdb::STYPE_RESIDUE, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", "*", "*",
           "*", mmdb::SKEY_NEW);
    PPCResidue residues = nullptr;
    int n = 0;
    GetSelIndex(sel, residues, n);
    for (int i = 0; i < n && residues; ++i) residues[i]->PutUDData(h, int(residues[i]->SSE));
    // The index array belongs to the selection, so the selection is deleted only after the loop.
    DeleteSelection(sel);
    return h;
  }
  // The atom properties written below share this one key. Loading B factors and then x leaves x in
  // it, so a handle kept from the first call now reads coordinates.
  int h = GetUDDHandle(mmdb::UDR_ATOM, "tmp_atom_real");
  if (h < 1) h = RegisterUDReal(mmdb::UDR_ATOM, "tmp_atom_real");
  if (h < 1) return h;
  bool const writes = property == 0 || property == 1 || (property >= 3 && property <= 5) ||
                      property == 11;
  // A property outside the list, such as 2, gets the handle with the stored values untouched.
  if (!writes) return h;
  int const sel = NewSelection();
  // A serial range of 0 to 0 selects every atom in mmdb.
  SelectAtoms(sel, 0, 0, mmdb::SKEY_NEW);
  PPCAtom atoms = nullptr;
  int n = 0;
  GetSelIndex(sel, atoms, n);
  for (int i = 0; i < n && atoms; ++i) {
    CAtom* a = atoms[i];
    double v = 0.0;
    switch (property) {
      case 0: v = a->tempFactor; break;
      case 1: v = a->occupancy; break;
      case 3: v = a->x; break;
      case 4: v = a->y; break;
      case 5: v = a->z; break;
      // Only property 11 gets here, because the test above let no other unlisted number through.
      default: v = double(a->serNum); break;
    }
    a->PutUDData(h, v);
  }
  DeleteSelection(sel);
  return h;
}

int CMMANManager::RestoreData(CMMDBManager* source, int all) {
  if (!source) return 1;
  PPCAtom mine = nullptr, theirs = nullptr;
  int n = 0, m = 0;
  GetAtomTable(mine, n);
  source->GetAtomTable(theirs, m);
  // Atoms are paired purely by table position, with no check of names, so both managers must hold
  // them in the same order. A differing count returns before anything is changed.
  if (n != m) return 1;
  for (int i = 0; i < n; ++i) {
    CAtom* a = mine[i];
    CAtom* s = theirs[i];
    if (!a || !s) continue;
    a->x = s->x;
    a->y = s->y;
    a->z = s->z;
    if (!all) continue;
    a->occupancy = s->occupancy;
    a->tempFactor = s->tempFactor;
    // The source's flags tell which optional fields it really holds; where a flag is off, this
    // atom keeps its own values.
    if (s->WhatIsSet & mmdb::ASET_CoordSigma) {
      a->sigX = s->sigX;
      a->sigY = s->sigY;
      a->sigZ = s->sigZ;
    }
    if (s->WhatIsSet & mmdb::ASET_OccSigma) a->sigOcc = s->sigOcc;
    if (s->WhatIsSet & mmdb::ASET_tFacSigma) a->sigTemp = s->sigTemp;
    if (s->WhatIsSet & mmdb::ASET_Anis_tFac) {
      a->u11 = s->u11;
      a->u22 = s->u22;
      a->u33 = s->u33;
      a->u12 = s->u12;
      a->u13 = s->u13;
      a->u23 = s->u23;
      // Sigmas of the anisotropic factors are copied only together with the factors themselves.
      if (s->WhatIsSet & mmdb::ASET_Anis_tFSigma) {
        a->su11 = s->su11;
        a->su22 = s->su22;
        a->su33 = s->su33;
        a->su12 = s->su12;
        a->su13 = s->su13;
        a->su23 = s->su23;
      }
    }
  }
  return 0;
}

CMMANManager* GetMMANManager(CAtom* atom) {
  if (!atom) return nullptr;
  void* root = atom->GetCoordHierarchy();
  if (!root) return nullptr;
  // The void pointer is first taken back to mmdb's root class, because dynamic_cast cannot start
  // from void. The checked cast then gives null for a plain mmdb manager.
  return dynamic_cast<CMMANManager*>(static_cast<mmdb::Root*>(root));
}
