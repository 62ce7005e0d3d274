/*
 * Turns lists of atom table positions into equally shaped lists of points, moving some atoms onto
 * ribbon guide curves. GetSplineInfo builds the curves and marks atoms with a chain and a position
 * in two atom integers, which Marks reads back and CurvePoint turns into a point. The positions
 * must be reset before GetSplineInfo runs, because the integers stay on the molecule between
 * calls.
 */
#include "molecule/externalbonds.h"

#include <cstring>

#include "molecule/mman_manager.h"
#include "molecule/splineinfo.h"

namespace {

// Curve points per guide position: position 3 lies at index 12.
constexpr int kAccuracy = 4;

// Reuses the integer an earlier call registered. A result below 1 means there is none, which Marks
// treats as unmarked.
int IntegerKey(CMMDBManager& mol, const char* name) {
  int h = mol.GetUDDHandle(mmdb::UDR_ATOM, name);
  if (h < 1) h = mol.RegisterUDInteger(mmdb::UDR_ATOM, name);
  return h;
}

// The outputs count only when this returns true: chain may already be written when reading the
// position fails.
bool Marks(CAtom* atom, int chainKey, int positionKey, int& chain, int& position) {
  return atom && chainKey >= 1 && positionKey >= 1 &&
         atom->GetUDData(chainKey, chain) == mmdb::UDDATA_Ok &&
         atom->GetUDData(positionKey, position) == mmdb::UDDATA_Ok;
}

// Point `point` of guide chain `chain`, when both exist.
bool CurvePoint(SplineInfo const& info, int chain, int point, Cartesian& out) {
  if (chain < 0 || chain >= int(info.protein_points.size())) return false;
  std::vector<Cartesian> const& curve = info.protein_points[size_t(chain)];
  if (point < 0 || point >= int(curve.size())) return false;
  out = Cartesian(curve[size_t(point)].x, curve[size_t(point)].y, curve[size_t(point)].z, 1.0);
  return true;
}

// A null atom still yields a point, so the output keeps one entry per list entry.
Cartesian Own(CAtom* atom) {
  return atom ? Cartesian(atom->x, atom->y, atom->z, 1.0) : Cartesian();
}

}  // namespace

std::vector<std::vector<Cartesian>> GetExternalCartesians(
    CMMDBManager* molecule, std::vector<std::vector<int>> const& lists, int selHnd,
    int fallbackSelHnd) {
  PPCAtom table = nullptr;
  int nAtoms = 0;
  if (molecule) molecule->GetAtomTable(table, nAtoms);
  auto atomAt = [&](int q) { return q >= 0 && q < nAtoms && table ? table[q] : nullptr; };

  std::vector<std::vector<Cartesian>> out;
  out.reserve(lists.size());
  CMMANManager* mol = dynamic_cast<CMMANManager*>(molecule);
  if (!mol || (selHnd < 1 && fallbackSelHnd < 1)) {
    for (const std::vector<int>& list : lists) {
      std::vector<Cartesian> points;
      points.reserve(list.size());
      for (int q : list) points.push_back(Own(atomAt(q)));
      out.push_back(std::move(points));
    }
    return out;
  }

  int const chainKey = IntegerKey(*mol, "tmp_atom_int");
  int const positionKey = IntegerKey(*mol, "tmp_atom_int1");
  // Without this reset, a mark from an earlier call could place an atom on the wrong curve.
  // Reading a -1 succeeds, hence the separate tests for position >= 0 below.
  for (int i = 0; i < nAtoms; ++i)
    if (table[i]) table[i]->PutUDData(positionKey, -1);

  bool const useOwnCoordinates = selHnd < 1 || mol->GetSelLength(selHnd) <= 0;
  SplineInfo const info =
      useOwnCoordinates
          ? GetSplineInfo(mol, fallbackSelHnd, nullptr, kAccuracy, chainKey, positionKey, 0, 0, 0)
          : GetSplineInfo(mol, selHnd, nullptr, kAccuracy, chainKey, positionKey, 1, 0, 0);

  for (const std::vector<int>& list : lists) {
    std::vector<Cartesian> points;
    points.reserve(list.size());
    for (int q : list) {
      CAtom* atom = atomAt(q);
      Cartesian point = Own(atom);
      int chain = -1, position = -1;
      CResidue* res = atom ? atom->GetResidue() : nullptr;
      CAtom* ca = res && std::strncmp(res->GetResName(), "PRO", 3) == 0
                      ? res->GetAtom("CA", nullptr, "")
                      : nullptr;
      Cartesian onCurve;
      // Steps back two of the four points between guide positions: a CA at position 3 gives index
      // 10, midway between 8 and 12. At position 0 the index is -2, which CurvePoint refuses, so
      // the next branch is tried.
      if (ca && std::strncmp(atom->name, " N", 2) == 0 &&
          Marks(ca, chainKey, positionKey, chain, position) && position >= 0 &&
          CurvePoint(info, chain, kAccuracy * position - 2, onCurve)) {
        point = onCurve;
      } else if (!useOwnCoordinates && Marks(atom, chainKey, positionKey, chain, position) &&
                 position >= 0 && CurvePoint(info, chain, kAccuracy * position, onCurve)) {
        double const dx = onCurve.x - atom->x, dy = onCurve.y - atom->y, dz = onCurve.z - atom->z;
        // An atom less than 0.17 from its curve point keeps its own coordinates.
        if (dx * dx + dy * dy + dz * dz >= 0.17 * 0.17) point = onCurve;
      }
      points.push_back(point);
    }
    out.push_back(std::move(points));
  }
  return out;
}
