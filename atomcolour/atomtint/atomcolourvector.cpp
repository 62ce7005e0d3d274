/*
 * Works out one colour per atom, either from a colour number or from a position on a ramp. The
 * SetAtomColours overloads store the input and set the mode; GetRGB reads that state and builds
 * the ramp definitions when there are none. Existing definitions are not rebuilt by a new ramp or
 * blend type, so UpdateColours has to follow such a change. The residue functions add a list of
 * representative atom indices, through which GetResRGB reaches GetRGB.
 */
#include "atomcolour/atomtint/atomcolourvector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>
#include <string>

#include "support/huemath/rgbreps.h"

namespace {

double* NewColour(double r, double g, double b, double a) { return new double[4]{r, g, b, a}; }

// Alpha is left alone, so it keeps the 1 that the colour was created with.
void CopyRGB(double* out, std::vector<double> const& definition) {
  for (int j = 0; j < 3; ++j) out[j] = definition[j];
}

void MixRGB(double* out, std::vector<double> const& from, std::vector<double> const& to, double f) {
  for (int j = 0; j < 3; ++j) out[j] = (1.0 - f) * from[j] + f * to[j];
}

// The wide type lets callers pass sums such as k + 2 without overflow near the largest int.
bool InRange(long long index, long long n) { return index >= 0 && index < n; }

}  // namespace

AtomColourVector::AtomColourVector()
    : blend_type(0), colour_mode(ACV_COLOUR_MODE_UNSET), number_of_colours(0), top_position(0.0) {}

int AtomColourVector::SetAtomColours(int n, const int* colours) {
  // Numbers accumulate over calls: 3 followed by 2 more leaves 5.
  for (int i = 0; i < n; ++i) atom_colours.push_back(colours[i]);
  blend_type = 0;
  number_of_colours = static_cast<int>(atom_colours.size());
  colour_mode =
      colour_mode == ACV_COLOUR_MODE_PROPERTY ? ACV_COLOUR_MODE_BOTH : ACV_COLOUR_MODE_ICOLOUR;
  return 0;
}

int AtomColourVector::SetAtomColours(int blendType, int n, const double* positions,
                                     std::vector<int> const& rampColours,
                                     std::vector<int> const& directions) {
  blend_type = blendType;
  // A negative n is treated as 0, since it would otherwise give a range that ends before it
  // starts.
  atom_positions.assign(positions, positions + (n > 0 ? n : 0));
  ramp_colours = rampColours;
  number_of_colours = static_cast<int>(ramp_colours.size());
  // Surplus directions are dropped: 7 for a ramp of 5 colours keeps the first 5.
  const size_t kept = std::min(directions.size(), ramp_colours.size());
  wheel_directions.assign(directions.begin(), directions.begin() + kept);
  top_position = number_of_colours - 3;
  colour_mode =
      colour_mode == ACV_COLOUR_MODE_ICOLOUR ? ACV_COLOUR_MODE_BOTH : ACV_COLOUR_MODE_PROPERTY;
  return 0;
}

int AtomColourVector::SetAtomColours(int blendType, int n, const double* positions,
                                     std::vector<int> const& rampColours, int direction) {
  return SetAtomColours(blendType, n, positions, rampColours,
                        std::vector<int>(rampColours.size(), direction));
}

void AtomColourVector::UpdateColours() {
  ramp_definitions = RGBReps::GetColourDefinitions(ramp_colours, blend_type);
}

// The caller passes a k that is already known to be a valid ramp index, so only the upper end is
// tested.
int AtomColourVector::Direction(int k) const {
  if (wheel_directions.empty()) return COLOUR_WHEEL_CLOCK;
  if (k >= static_cast<int>(wheel_directions.size())) return wheel_directions.back();
  return wheel_directions[k];
}

double* AtomColourVector::GetRGB(int i) {
  if (colour_mode == ACV_COLOUR_MODE_ICOLOUR) {
    const int number = InRange(i, static_cast<int>(atom_colours.size())) ? atom_colours[i] : 0;
    return RGBReps::GetColourP(static_cast<unsigned int>(number));
  }

  if (ramp_definitions.empty()) UpdateColours();
  const int n = static_cast<int>(ramp_definitions.size());
  const int c = number_of_colours;
  double p = InRange(i, static_cast<int>(atom_positions.size())) ? atom_positions[i] : 0.0;
  if (std::isnan(p)) p = 0.0;
  // Only a position that an int can hold has a ramp interval; others take the colours below
  // and above the ramp alone.
  const bool hasInterval = p > INT_MIN && p < INT_MAX;
  // The cast drops the fraction: p = 1.25 gives k = 1 and f = 0.25.
  const long long k = hasInterval ? static_cast<long long>(p) : 0;
  const float f = hasInterval ? static_cast<float>(p - k) : 0.0f;
  auto has = [&](long long index) { return hasInterval && InRange(index, n); };
  std::vector<std::vector<double> > const& d = ramp_definitions;

  // Opaque black is the answer when no branch below finds a ramp colour.
  double* result = NewColour(0, 0, 0, 1);
  if (p < 0 && n > 0) {
    CopyRGB(result, d[0]);
  } else if (blend_type == 0 && InRange(c - 2, n)) {
    // With five colours the top is 2: p = 1.25 takes definition 2, while p = 2.5 takes definition
    // 3.
    if (p > top_position) {
      CopyRGB(result, d[c - 2]);
    } else if (has(k + 1)) {
      CopyRGB(result, d[k + 1]);
    }
    return result;
  } else if (p > top_position && InRange(c - 1, n)) {
    CopyRGB(result, d[c - 1]);
  } else if (blend_type == 1 && has(k + 1) && has(k + 2)) {
    // With five colours, p = 1.25 mixes 0.75 of definition 2 with 0.25 of definition 3.
    MixRGB(result, d[k + 1], d[k + 2], f);
    return result;
  } else if (has(k + 1) && has(k + 2)) {
    std::vector<double> const& from = d[k + 1];
    std::vector<double> const& to = d[k + 2];
    const double h1 = from[0];
    const double h2 = to[0];
    // A plain mix of the hues already runs in this direction, so it stands unless the other one is
    // asked for.
    const int natural = h1 > h2 ? COLOUR_WHEEL_ANTICLOCK : COLOUR_WHEEL_CLOCK;
    MixRGB(result, from, to, f);
    if (Direction(static_cast<int>(k + 1)) != natural) {
      // The hue goes the other way round, across the 0/360 seam.
      if (h1 > h2) {
        // Going from 300 to 60 through the seam with f = 0.25: 0.75 * -60 + 0.25 * 60 = -30, which
        // becomes 330.
        double h = (1.0 - f) * (h1 - 360.0) + f * h2;
        if (h < 0) h += 360.0;
        result[0] = h;
      } else {
        // Going from 60 to 300 through the seam with f = 0.25: 0.75 * 420 + 0.25 * 300 = 390,
        // which becomes 30.
        double h = (1.0 - f) * (h1 + 360.0) + f * h2;
        if (h > 360.0) h -= 360.0;
        result[0] = h;
      }
    }
  }

  // The conversion returns another array, so the HSV one is freed here and the caller receives
  // only the RGB one.
  if (blend_type == 2) {
    double* rgb = RGBReps::hsvtorgb(result);
    delete[] result;
    return rgb;
  }
  return result;
}

std::vector<double*> AtomColourVector::GetRGBVector() {
  const size_t count =
      colour_mode == ACV_COLOUR_MODE_ICOLOUR ? atom_colours.size() : atom_positions.size();
  std::vector<double*> colours;
  colours.reserve(count);
  for (size_t i = 0; i < count; ++i) colours.push_back(GetRGB(static_cast<int>(i)));
  return colours;
}

int AtomColourVector::SetupResidueColourVector(CMMDBManager* manager, int selHnd) {
  mmdb::PPAtom atoms = nullptr;
  int nAtoms = 0;
  manager->GetSelIndex(selHnd, atoms, nAtoms);
  if (nAtoms <= 0) {
    std::cout << "No atoms in SetupResidueColourVector" << std::endl;
    return -1;
  }

  // A temporary selection marks the CA carbons. Asking for element C keeps out calcium, whose
  // atoms are also named CA.
  const int caHnd = manager->NewSelection();
  manager->Select(caHnd, mmdb::STYPE_ATOM, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*",
                  "CA", "C", "*", "*", "*", -1.0, -1.0, 0.0, 0.0, 0.0, 0.0, mmdb::SKEY_NEW);

  // The list that answers GetRGB decides: colour numbers in colour-number mode, else positions.
  const size_t expected =
      colour_mode == ACV_COLOUR_MODE_ICOLOUR ? atom_colours.size() : atom_positions.size();
  if (expected != static_cast<size_t>(nAtoms)) {
    std::cout << "Number of atoms mismatch in SetupResidueColourVector, expect "
              << std::to_string(expected) << " but got " << std::to_string(nAtoms) << std::endl;
    manager->DeleteSelection(caHnd);
    return -2;
  }

  // The old list is cleared only after both checks have passed.
  residue_atoms.clear();
  int runStart = 0;
  while (runStart < nAtoms) {
    mmdb::Residue* residue = atoms[runStart]->GetResidue();
    int runEnd = runStart + 1;
    while (runEnd < nAtoms && atoms[runEnd]->GetResidue() == residue) ++runEnd;
    // For a residue with N, CA, C and O at indices 4 to 7, the choice starts at 4 and moves to 5.
    int chosen = runStart;
    for (int j = runStart; j < runEnd; ++j) {
      if (atoms[j]->isInSelection(caHnd)) chosen = j;
    }
    // The stored value is an index into the selection's atom list, the same numbering that GetRGB
    // takes.
    residue_atoms.push_back(chosen);
    runStart = runEnd;
  }

  // Only the temporary selection is removed; the caller's selection stays.
  manager->DeleteSelection(caHnd);
  return nAtoms;
}

void AtomColourVector::UnSetResidueColourVector() { residue_atoms.clear(); }

double* AtomColourVector::GetResRGB(int r) {
  if (InRange(r, static_cast<int>(residue_atoms.size()))) return GetRGB(residue_atoms[r]);
  return NewColour(1, 1, 1, 1);
}

int AtomColourVector::GetNumberOfColours() { return number_of_colours; }
