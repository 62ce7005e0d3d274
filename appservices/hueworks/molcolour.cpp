/*
 * Colours the atoms of a selection by the current mode and keeps the result until a setter marks
 * it as due. Setters store their input and raise redo; GetAtomColourVector and Print then call
 * ReColour, which makes a new vector and runs the builder for the mode. Table builders fill one
 * colour number per atom and finish in Table, while ramp builders fill one position per atom, with
 * -1 for no value. Both kinds index by the atom's place in the selection list, so that order must
 * be kept throughout.
 */
#include "appservices/hueworks/molcolour.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace {

// The highest mode number SetMode accepts. Modes 11 and 18 pass that check but have no builder, so
// ReColour returns 1 for them.
constexpr int kModes = 18;

// Has to match the modes that ReColour sends to ramp builders, because SetMode uses it to decide
// whether an overlay change calls for a rebuild.
bool IsPropertyMode(int mode) {
  switch (mode) {
    case 5: case 6: case 7: case 8: case 9: case 10: case 12: case 15: case 17:
      return true;
    default:
      return false;
  }
}

// The first entry from `first` on whose key equals the value, -1 when none does.
template <class Key, class Value>
int Find(std::vector<Key> const& keys, Value const& value, int first = 0) {
  for (int k = first; k < static_cast<int>(keys.size()); ++k)
    if (keys[k] == value) return k;
  return -1;
}

}  // namespace

// redo starts at 1, so the first request builds the vector. The value handles start at -1, which
// makes modes 5 to 8 fail until SetValueHandles is called.
CMolColour::CMolColour(CMMANManager* mol, int selHnd, CColourSchemes* colourSchemes)
    : appBase(mol, selHnd),
      schemes(colourSchemes),
      redo(1),
      property(0),
      mode(1),
      element_overlay(1),
      one_colour(1),
      nColourList(0),
      user_default_colour(0),
      nUser(0),
      user_blend_style(0),
      residue_value_handle(-1),
      atom_value_handle(-1),
      user_colours(nullptr),
      user_selHnds(nullptr),
      atomColourVector(nullptr) {}

CMolColour::~CMolColour() {
  FreeUser();
  colour_wheel_directions.clear();
  appBase.ClearSelection();
  delete atomColourVector;
}

// The 0 passed to mmdb is the index base and must equal the one used in SetScheme's allocation.
// Clearing the pointers and the count makes a second call harmless and keeps loops over nUser from
// touching freed memory.
void CMolColour::FreeUser() {
  if (user_colours) mmdb::FreeVectorMemory(user_colours, 0);
  if (user_selHnds) mmdb::FreeVectorMemory(user_selHnds, 0);
  user_colours = nullptr;
  user_selHnds = nullptr;
  nUser = 0;
}

int CMolColour::SetMode(int redoRequest, int newMode, int overlay, int oneColour, int nColours,
                        int* colourNumbers) {
  // Changes made outside this object, such as new B values on the atoms, are not noticed here; a
  // non-zero redoRequest is how a caller forces a rebuild for them.
  if (redoRequest) redo = 1;
  // The unsigned cast turns negative modes into large numbers, so one comparison rejects both
  // ends. A rejected mode leaves the current one, and the rest of the call still applies.
  if (static_cast<unsigned>(newMode) <= static_cast<unsigned>(kModes) && newMode != mode) {
    mode = newMode;
    redo = 1;
  }
  // The mode is already updated here, so this test and the ones below use the new mode. A colour
  // stored in another mode needs no rebuild, as switching to mode 0 later forces one.
  if (oneColour >= 0) {
    one_colour = oneColour;
    if (mode == 0) redo = 1;
  }
  // The array must hold at least nColours numbers. A count of zero or less empties the list, after
  // which modes 3 and 16 return 1.
  if (colourNumbers) {
    // A copy: the caller's array may be a temporary of the scripting layer.
    nColourList = nColours > 0 ? nColours : 0;
    colourList.assign(colourNumbers, colourNumbers + nColourList);
    if (mode == 3 || mode == 16) redo = 1;
  }
  property = IsPropertyMode(mode) ? 1 : 0;
  if (overlay != element_overlay) {
    element_overlay = overlay;
    if (!property) redo = 1;
  }
  return 0;
}

// Stores the colour without switching to mode 0.
int CMolColour::SetOneColour(int colour) {
  one_colour = colour;
  property = 0;
  if (mode == 0) redo = 1;
  return 0;
}

void CMolColour::SetSelHandle(int selHnd) {
  // The old vector's entries are matched to the atoms of the old selection, so it cannot be kept.
  redo = 1;
  appBase.SetSelHandle(selHnd);
}

// Always ends in mode 14, so a caller who wants mode 17 must call SetMode after this. The arrays
// must not be this object's own user_colours or user_selHnds, which are freed before the copy is
// made.
int CMolColour::SetScheme(int n, int defaultColour, int* selHnds, int* colours, int blendStyle) {
  FreeUser();
  if (n > 0) {
    mmdb::GetVectorMemory(user_colours, n, 0);
    mmdb::GetVectorMemory(user_selHnds, n, 0);
    for (int k = 0; k < n; ++k) {
      user_colours[k] = colours ? colours[k] : 0;
      // Without handles each entry gets -1, which BlendThruChain reads as no selection.
      user_selHnds[k] = selHnds ? selHnds[k] : -1;
    }
    nUser = n;
  }
  user_default_colour = defaultColour;
  user_blend_style = blendStyle;
  mode = 14;
  property = 0;
  redo = 1;
  return 0;
}

void CMolColour::SetColourWheelDirection(std::vector<int> directions) {
  colour_wheel_directions = std::move(directions);
}

int CMolColour::EditColour(int, int) { return 0; }

void CMolColour::SetValueHandles(int residueHandle, int atomHandle) {
  residue_value_handle = residueHandle;
  atom_value_handle = atomHandle;
  redo = 1;
}

int CMolColour::ReColour() {
  delete atomColourVector;
  // Builders write into this fresh vector through the member, so they rely on being run from here.
  atomColourVector = new AtomColourVector();
  int result = 1;
  switch (mode) {
    case 0: result = OneColour(); break;
    case 1: result = ByAtomType(); break;
    case 2: result = ByResidueType(); break;
    case 3: result = ByChain(); break;
    case 4: result = BySecondaryStructure(); break;
    // The first argument chooses residue values over atom values, the second the contact schemes
    // over the area schemes.
    case 5: result = BySASArea(1, 0); break;
    case 6: result = BySASArea(0, 0); break;
    case 7: result = BySASArea(1, 1); break;
    case 8: result = BySASArea(0, 1); break;
    case 9: result = ByBValue(); break;
    case 10: result = ByOccupancy(); break;
    case 12: result = ByCharge(); break;
    case 13: result = ByMainSide(); break;
    case 14: result = UserScheme(); break;
    case 15: result = ByThruChain(-1, 0, nullptr); break;
    case 16: result = ByModel(); break;
    case 17: result = BlendThruChain(); break;
    default: result = 1; break;
  }
  // A failed build stays due, so that no caller takes the empty vector for colours.
  redo = result != 0 ? 1 : 0;
  return result;
}

AtomColourVector* CMolColour::GetAtomColourVector() {
  // The pointer alone does not tell whether the colours are usable: after a failed build it is set
  // but redo is still 1.
  if (redo || !atomColourVector) {
    if (ReColour() != 0) return nullptr;
  }
  return atomColourVector;
}

std::vector<int> CMolColour::GetSchemeCodes() {
  // Before SetScheme, or after one with no entries, the range is empty and so is the result.
  return std::vector<int>(user_colours, user_colours + (user_colours ? nUser : 0));
}

int CMolColour::Print() {
  if (redo || !atomColourVector) {
    int const result = ReColour();
    if (result != 0) return result;
  }
  PPCAtom atoms = nullptr;
  int n = 0;
  appBase.GetSelection(atoms, n);
  std::printf("Print nat %i\n", n);
  for (int i = 0; i < n; ++i)
    std::printf("colour %i %s %s %i\n", i, atoms[i]->GetResName(), atoms[i]->name,
                atoms[i]->serNum);
  std::fflush(stdout);
  return 0;
}

// The table modes: the colours stored, after the element overlay where the mode has one.
int CMolColour::Table(std::vector<int>& colours, PPCAtom atoms, int n, bool overlay) {
  // The overlay must come before the store, because it edits the colour numbers that
  // SetAtomColours is then given.
  if (overlay && element_overlay == 1) ByAtomType(0, colours.data(), n, atoms);
  atomColourVector->SetAtomColours(n, colours.data());
  return 0;
}

int CMolColour::Ramp(CColourScheme* scheme, std::vector<double> const& positions) {
  // Uses the scheme's blend_type, not the mix_mode that GetRGB follows.
  return atomColourVector->SetAtomColours(scheme->blend_type, static_cast<int>(positions.size()),
                                          positions.data(), scheme->GetSchemeCodes(),
                                          scheme->colour_wheel_direction);
}

// Writes element colours into an array that the caller has already filled. Carbons are set only in
// full mode, and only if the scheme has a " C" key; otherwise they keep the caller's colour, which
// is how an overlay leaves them in the chain or residue colour.
int CMolColour::ByAtomType(int full, int* colours, int nAtoms, CAtom** atoms) {
  CColourScheme* s = schemes->atomtype;
  std::vector<std::string> const& keys = s->string_scheme;
  int const count = std::min<int>(s->nColours, static_cast<int>(keys.size()));
  int carbon = -1;
  if (full)
    for (int k = 0; k < count; ++k)
      if (keys[k] == " C") carbon = k;
  for (int i = 0; i < nAtoms; ++i) {
    const char* element = atoms[i]->element;
    if (std::strcmp(element, " C") == 0) {
      if (carbon >= 0) colours[i] = s->colour_codes[carbon];
      continue;
    }
    if (count <= 1) continue;
    // The search starts at 1, so entry 0, "*" in the default scheme, is never matched. There " N"
    // stops at k = 3 and gives blue, while an element not listed runs to the count and gets
    // default_colour.
    int k = 1;
    while (k < count && keys[k] != element) ++k;
    colours[i] = k < count ? s->colour_codes[k] : s->default_colour;
  }
  return 0;
}

int CMolColour::OneColour() {
  PPCAtom atoms = nullptr;
  int n = 0;
  appBase.GetSelection(atoms, n);
  std::vector<int> colours(n, one_colour);
  // With the overlay on, the single colour remains on the carbons, and other elements take their
  // own colours.
  return Table(colours, atoms, n, true);
}

int CMolColour::ByAtomType() {
  PPCAtom atoms = nullptr;
  int n = 0;
  appBase.GetSelection(atoms, n);
  std::vector<int> colours(n, schemes->atomtype->default_colour);
  if (ByAtomType(1, colours.data(), n, atoms) != 0) return 1;
  // No overlay here, since the elements have just been coloured, carbons included.
  return Table(colours, atoms, n, false);
}

int CMolColour::ByResidueType() {
  PPCAtom atoms = nullptr;
  int n = 0;
  appBase.GetSelection(atoms, n);
  CColourScheme* s = schemes->restype;
  std::vector<int> colours(n, s->default_colour);
  for (int i = 0; i < n; ++i) {
    // Names are compared exactly, and a residue that is not listed keeps the scheme's default
    // colour.
    int const k = Find(s->string_scheme, std::string(atoms[i]->GetResName()));
    if (k >= 0 && k < static_cast<int>(s->colour_codes.size())) colours[i] = s->colour_codes[k];
  }
  return Table(colours, atoms, n, true);
}

int CMolColour::ByChain() {
  if (colourList.empty()) return 1;
  PPCAtom atoms = nullptr;
  int n = 0;
  appBase.GetSelection(atoms, n);
  mmdb::PPChain chains = nullptr;
  int nChains = 0;
  appBase.molHnd->GetChainTable(1, chains, nChains);
  std::unordered_map<CChain*, int> colourOf;
  // Colours repeat when there are more chains than colours: with three colours the chain at index
  // 4 takes colour 1. Chains are keyed by pointer and come from model 1 only, so atoms of other
  // models keep 0.
  for (int j = 0; j < nChains; ++j) colourOf[chains[j]] = colourList[j % colourList.size()];
  std::vector<int> colours(n, 0);
  for (int i = 0; i < n; ++i) {
    auto const it = colourOf.find(atoms[i]->GetChain());
    if (it != colourOf.end()) colours[i] = it->second;
  }
  return Table(colours, atoms, n, true);
}

int CMolColour::BySecondaryStructure() {
  PPCAtom atoms = nullptr;
  int n = 0;
  appBase.GetSelection(atoms, n);
  CColourScheme* s = schemes->secstr;
  std::vector<int> colours(n, s->default_colour);
  for (int i = 0; i < n; ++i) {
    CResidue* res = atoms[i]->GetResidue();
    // SSE is read as it stands on the residue and nothing here computes it, so it must have been
    // assigned before.
    int const k = res ? Find(s->int_scheme, res->SSE) : -1;
    if (k >= 0 && k < static_cast<int>(s->colour_codes.size())) colours[i] = s->colour_codes[k];
  }
  return Table(colours, atoms, n, true);
}

int CMolColour::ByMainSide() {
  PPCAtom atoms = nullptr;
  int n = 0;
  appBase.GetSelection(atoms, n);
  std::vector<int> const codes = schemes->mainside->GetSchemeCodes();
  // Colours are taken by place, not by key: 0 main chain, 1 side chain, 2 everything that is no
  // amino acid. The order in the mainside scheme must stay that way.
  auto code = [&codes](size_t k) { return k < codes.size() ? codes[k] : 0; };
  std::vector<int> colours(n, 0);
  for (int i = 0; i < n; ++i) {
    CResidue* res = atoms[i]->GetResidue();
    if (!res || !res->isAminoacid())
      colours[i] = code(2);
    else
      colours[i] = appBase.molHnd->isMainChain(atoms[i]) ? code(0) : code(1);
  }
  return Table(colours, atoms, n, true);
}

int CMolColour::ByModel() {
  if (colourList.empty()) return 1;
  PPCAtom atoms = nullptr;
  int n = 0;
  appBase.GetSelection(atoms, n);
  std::vector<int> colours(n, 0);
  int const m = static_cast<int>(colourList.size());
  for (int i = 0; i < n; ++i) {
    int const k = atoms[i]->GetModelNum();
    // The second modulo keeps the index from going negative. With three colours, model 4 gives 0,
    // and model 0 gives -1, then 2, the last colour.
    colours[i] = colourList[(((k - 1) % m) + m) % m];
  }
  return Table(colours, atoms, n, true);
}

int CMolColour::UserScheme() {
  PPCAtom atoms = nullptr;
  int n = 0;
  appBase.GetSelection(atoms, n);
  std::vector<int> colours(n, user_default_colour);
  for (int i = 0; i < n; ++i)
    for (int k = nUser - 1; k >= 0; --k)
      if (atoms[i]->isInSelection(user_selHnds[k])) {
        colours[i] = user_colours[k];
        break;
      }
  return Table(colours, atoms, n, false);
}

int CMolColour::BySASArea(int residue, int contact) {
  PPCAtom atoms = nullptr;
  int n = 0;
  appBase.GetSelection(atoms, n);
  // Both handles must be set, whichever of them is read. Unlike the other ramp modes, an empty
  // selection counts as a failure here.
  if (n <= 0 || residue_value_handle <= 0 || atom_value_handle <= 0) return 1;
  CColourScheme* s = residue ? (contact ? schemes->res_contact : schemes->res_sas)
                             : (contact ? schemes->atom_contact : schemes->atom_sas);
  // Atoms whose datum is missing keep -1, the same position as values below the first threshold.
  std::vector<double> positions(n, -1.0);
  for (int i = 0; i < n; ++i) {
    double value = 0.0;
    int status = mmdb::UDDATA_NoData;
    if (residue) {
      CResidue* res = atoms[i]->GetResidue();
      if (res) status = res->GetUDData(residue_value_handle, value);
    } else {
      status = atoms[i]->GetUDData(atom_value_handle, value);
    }
    if (status == mmdb::UDDATA_Ok) positions[i] = s->GetFColour(value);
  }
  return Ramp(s, positions);
}

int CMolColour::AtomRamp(CColourScheme* scheme,
                         std::function<bool(CAtom*, double&)> const& value) {
  PPCAtom atoms = nullptr;
  int n = 0;
  appBase.GetSelection(atoms, n);
  // Returning 0 leaves the newly made vector empty and counts as built, so it is not retried.
  if (n <= 0) return 0;
  std::vector<double> positions(n, -1.0);
  for (int i = 0; i < n; ++i) {
    double v = 0.0;
    if (value(atoms[i], v)) positions[i] = scheme->GetFColour(v);
  }
  return Ramp(scheme, positions);
}

int CMolColour::ByBValue() {
  return AtomRamp(schemes->bvalue, [](CAtom* a, double& v) {
    v = a->tempFactor;
    return true;
  });
}

int CMolColour::ByOccupancy() {
  return AtomRamp(schemes->occupancy, [](CAtom* a, double& v) {
    v = a->occupancy;
    return true;
  });
}

int CMolColour::ByCharge() {
  PPCAtom atoms = nullptr;
  int n = 0;
  appBase.GetSelection(atoms, n);
  // Tested before the handle, so an empty selection succeeds even when no charges were registered.
  if (n <= 0) return 0;
  int const handle = appBase.molHnd->GetUDDHandle(mmdb::UDR_ATOM, "atom_charge");
  if (handle < 1) return -1;
  return AtomRamp(schemes->charge, [handle](CAtom* a, double& v) {
    return a->GetUDData(handle, v) == mmdb::UDDATA_Ok;
  });
}

int CMolColour::ByThruChain(int startChain, int, int*) {
  PPCAtom atoms = nullptr;
  int n = 0;
  appBase.GetSelection(atoms, n);
  if (n <= 0) return 0;
  if (startChain < 0) startChain = 0;
  CColourScheme* s = schemes->thru_chain;
  // The number of intervals between ramp colours, 4 for the default scheme of seven entries. It is
  // the divisor for fmod below, so the scheme needs at least four entries.
  double const m = s->nColours - 3;
  // Each atom's entry in the list: the walk covers model 1 only, in its own order.
  std::unordered_map<CAtom*, int> entryOf;
  for (int i = 0; i < n; ++i) entryOf[atoms[i]] = i;
  std::vector<double> positions(n, -1.0);
  CMMANManager* mol = appBase.molHnd;
  int const nChains = mol->GetNumberOfChains(1);
  for (int j = 0; j < nChains; ++j) {
    // Each chain starts one ramp colour further on and wraps after m chains. With m = 4, chain 0
    // runs from red towards yellow, chain 1 from yellow towards green, and chain 4 starts at red
    // again.
    double const c = std::fmod(static_cast<double>(j - startChain), m);
    PPCResidue residues = nullptr;
    int nRes = 0;
    mol->GetResidueTable(1, j, residues, nRes);
    int k = 0;
    for (int r = 0; r < nRes; ++r) {
      CResidue* res = residues[r];
      if (!res) continue;
      double position = -1.0;
      // k counts only amino acids and nucleotides, but nRes counts every residue. A chain of 100
      // residues, 80 of them polymer, therefore ends at c + 0.79. Other residues stay at -1.
      if (res->isAminoacid() || res->isNucleotide()) position = c + static_cast<double>(k++) / nRes;
      PPCAtom resAtoms = nullptr;
      int nAtoms = 0;
      res->GetAtomTable(resAtoms, nAtoms);
      for (int a = 0; a < nAtoms; ++a) {
        auto const it = entryOf.find(resAtoms[a]);
        if (it != entryOf.end()) positions[it->second] = position;
      }
    }
  }
  return atomColourVector->SetAtomColours(2, n, positions.data(), s->GetSchemeCodes(),
                                          COLOUR_WHEEL_CLOCK);
}

// Lays ramp positions on residues, stretch by stretch, as an mmdb datum and then copies them to
// the atoms. Entries 1 to nUser - 2 are the ramp colours, and each stretch takes its residues from
// the selection of its first entry.
int CMolColour::BlendThruChain() {
  if (nUser <= 0) return 1;
  PPCAtom atoms = nullptr;
  int n = 0;
  appBase.GetSelection(atoms, n);
  std::vector<double> positions(n, -1.0);
  CMMANManager* mol = appBase.molHnd;
  int handle = mol->GetUDDHandle(mmdb::UDR_RESIDUE, "tmp_res_real");
  if (handle < 1) {
    handle = mol->RegisterUDReal(mmdb::UDR_RESIDUE, "tmp_res_real");
    if (handle < 1) return handle;
  }
  {
    PPCResidue all = nullptr;
    int nAll = 0;
    mol->GetResidueTable(all, nAll);
    // The datum outlives a build and is reused by name, so old positions must be wiped or residues
    // no longer in a stretch would keep them.
    for (int r = 0; r < nAll; ++r)
      if (all[r]) all[r]->PutUDData(handle, -1.0);
    // This form of GetResidueTable allocates the table for the caller, unlike the per-chain form
    // in ByThruChain, whose table belongs to mmdb.
    delete[] all;
  }
  int const work = mol->NewSelection();
  int const u = nUser;
  int i = 1;
  float s = 0.0f;
  while (i < u - 1) {
    // A stretch covers colours i to f: always two entries, plus any following ones with negative
    // handles. With nUser = 6 and handles 5, -1, 7, -1 in entries 1 to 4, the stretches are
    // entries 1 to 2 and 3 to 4.
    int f = i + 1;
    while (f + 1 < u - 1 && user_selHnds[f + 1] < 0) ++f;
    PPCResidue stretch = nullptr;
    int r = 0;
    // A stretch without residues lays nothing, but still takes its place on the ramp.
    if (user_selHnds[i] >= 1) {
      SelectFromSelection(mol, work, mmdb::STYPE_RESIDUE, user_selHnds[i], mmdb::SKEY_NEW);
      mol->GetSelIndex(work, stretch, r);
    }
    if (r > 0 && user_blend_style == 0) {
      // Spreads r residues evenly over f - i intervals. Five residues over two colours give g =
      // 0.25 and positions 0, 0.25, 0.5, 0.75 and 0.9999 from s = 0. A lone residue skips the
      // division, which would be by zero.
      float const g = r < 2 ? 1.0f : static_cast<float>(f - i) / static_cast<float>(r - 1);
      for (int k = 0; k < r - 1; ++k) stretch[k]->PutUDData(handle, static_cast<double>(s + k * g));
      // The last residue stops just short of the end colour; a lone residue shows the first.
      double const last = r == 1 ? s : static_cast<double>(s + (r - 1) * g) - 0.0001;
      stretch[r - 1]->PutUDData(handle, last);
    } else if (r > 0 && user_blend_style == 1) {
      // Codes 1 and 2 count as one kind, so a change between them does not start a new element.
      // Codes other than 1, 2 and 6 give 0, and those residues keep -1.
      auto kind = [](CResidue* res) {
        int const code = res->SSE;
        if (code == 1 || code == 2) return 1;
        return code == 6 ? 6 : 0;
      };
      // Counts the elements first, since the step g depends on their number. A direct change from
      // one non-zero kind to another also starts an element.
      int e = kind(stretch[0]) != 0 ? 1 : 0;
      for (int k = 1; k < r; ++k) {
        int const now = kind(stretch[k]);
        if (now != kind(stretch[k - 1]) && now != 0) ++e;
      }
      // Each element has one position throughout. Three elements over one interval give g = 1/3
      // and positions s, s + 0.33 and s + 0.67.
      float const g = e < 2 ? 1.0f : static_cast<float>(f - i) / static_cast<float>(e);
      int c = 0;
      int previous = 0;
      for (int k = 0; k < r; ++k) {
        int const now = kind(stretch[k]);
        // Has to detect the same boundaries as the counting loop above, or c would run past e.
        if (now != previous) {
          previous = now;
          if (now != 0) ++c;
        }
        if (now != 0) stretch[k]->PutUDData(handle, static_cast<double>(s + (c - 1) * g));
      }
    }
    // Keeps s equal to i - 1, the ramp position of colour i, for the next stretch.
    s = s + static_cast<float>(f - i) + 1.0f;
    i = f + 1;
  }
  for (int a = 0; a < n; ++a) {
    CResidue* res = atoms[a]->GetResidue();
    double value = -1.0;
    if (res && res->GetUDData(handle, value) == mmdb::UDDATA_Ok) positions[a] = value;
  }
  mol->DeleteSelection(work);
  // The vector gets one direction for each user colour. Missing ones are filled with clockwise,
  // and those already set are kept.
  if (static_cast<int>(colour_wheel_directions.size()) < u)
    colour_wheel_directions.resize(u, COLOUR_WHEEL_CLOCK);
  return atomColourVector->SetAtomColours(2, n, positions.data(),
                                          std::vector<int>(user_colours, user_colours + u),
                                          colour_wheel_directions);
}
