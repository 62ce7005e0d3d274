/*
 * Computes solvent accessible surface areas for a selection of atoms, or the area one selection
 * loses to another. Calculate chooses the models; for each run Calculate0 clears old values, adds
 * the probe to the atoms' radii and starts one of three methods: exposed arcs on thin slices, a
 * pairwise estimate, or counted surface points. Areas go to atoms and residues through the handles
 * given to SetUDD, which must be set beforehand, and Print reads them back from there.
 * Calculate_Contact runs the slice method twice, the second time with the partner present. Radii
 * belong to atoms by list position alone, so both lists must keep the same order.
 */
#include "molecule/sasarea.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>
#include <vector>

#include <mmdb2/mmdb_tables.h>

#include "molecule/mman_internal.h"
#include "molecule/mman_manager.h"
#include "molecule/qelsbase.h"
#include "support/haltflag/haltflag.h"

using namespace mman_detail;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// Slice thickness, in the units of the coordinates. The half step 0.125 and the factor 4.0 in
// LeeAndRichards are written out to suit it and must change with it.
constexpr double kSlice = 0.25;

// Arc cosine to within 2e-8 rad (Abramowitz and Stegun 4.4.46), about four times as fast as the
// library's: the slice method takes one per arc and slice, and its own error is far larger.
double ArcCos(double x) {
  // The polynomial holds for 0 to 1 only, so a negative x goes through acos(x) = pi - acos(-x). An
  // argument beyond 1 would put a negative number under the root, which is why the caller clamps.
  bool const negative = x < 0.0;
  double const a = negative ? -x : x;
  double p = -0.0012624911;
  p = p * a + 0.0066700901;
  p = p * a - 0.0170881256;
  p = p * a + 0.0308918810;
  p = p * a - 0.0501743046;
  p = p * a + 0.0889789874;
  p = p * a - 0.2145988016;
  p = p * a + 1.5707963050;
  double const r = std::sqrt(1.0 - a) * p;
  return negative ? kPi - r : r;
}

// A covered stretch of a slice's circle, in radians from 0 to 2 pi with start no greater than end.
// An arc that runs across zero is stored as two.
struct Arc {
  double start, end;
};

// Messages are written through a stream of the classic locale, whatever the process's.
void Say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

std::string Number(double v) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << v;
  return s.str();
}

// A handle of 0 or below means the caller wants no stored values, and the write is skipped.
void PutValue(CAtom* atom, int handle, double v) {
  if (handle > 0) atom->PutUDData(handle, v);
}

double Value(CAtom* atom, int handle) {
  double v = -1.0;
  return RealData(atom, handle, v) ? v : -1.0;
}

// A neighbour of the atom being computed, in its frame.
struct Neighbour {
  // z is the neighbour's own coordinate, not a difference, and R2 its expanded radius squared. dk
  // and beta are the distance and direction from the atom within the slice plane, beta from 0 to 2
  // pi.
  double z, R2, dk, dk2, beta, halfInvDk;  // halfInvDk = 1 / (2 dk)
};

// The atoms of a list within reach of each other, found through the coordinate library's
// bricks (3 x 3 x 3 around the atom's own).
class Neighbours {
 public:
  Neighbours(CMMUTManager* mol, PPCAtom atoms, int n, const double* radii, double margin,
             double size)
      : mol_(mol), atoms_(atoms), radii_(radii), xyz_(size_t(3 * n)) {
    for (int i = 0; i < n; ++i) {
      xyz_[size_t(3 * i)] = atoms[i]->x;
      xyz_[size_t(3 * i + 1)] = atoms[i]->y;
      xyz_[size_t(3 * i + 2)] = atoms[i]->z;
    }
    // The bricks live in the manager, not here, so only one finder per manager should exist at a
    // time; the destructor removes them. Brick entries refer to atoms by their position in this
    // list.
    mol_->MakeBricks(atoms, n, margin, size);
    mol_->GetBrickDimension(nx_, ny_, nz_);
  }
  ~Neighbours() { mol_->RemoveBricks(); }
  Neighbours(const Neighbours&) = delete;
  Neighbours& operator=(const Neighbours&) = delete;

  // x, y, z of atom i of the list.
  const double* At(int i) const { return &xyz_[size_t(3 * i)]; }

  // Indices of the atoms whose expanded spheres overlap atom i's; false past the limit.
  bool Of(int i, std::vector<int>& out, int limit) {
    out.clear();
    CAtom* a = atoms_[i];
    int bx = 0, by = 0, bz = 0;
    mol_->GetBrickCoor(a, bx, by, bz);
    double const Ri = radii_[i];
    const double* c = &xyz_[size_t(3 * i)];
    for (int x = bx - 1; x <= bx + 1; ++x) {
      if (x < 0 || x >= nx_) continue;
      for (int y = by - 1; y <= by + 1; ++y) {
        if (y < 0 || y >= ny_) continue;
        for (int z = bz - 1; z <= bz + 1; ++z) {
          if (z < 0 || z >= nz_) continue;
          mmdb::Brick* brick = mol_->GetBrick(x, y, z);
          if (!brick) continue;
          for (int k = 0; k < brick->nAtoms; ++k) {
            int const j = brick->id[k];
            if (j == i) continue;
            const double* d = &xyz_[size_t(3 * j)];
            double const reach = Ri + radii_[j];
            double const dx = d[0] - c[0], dy = d[1] - c[1], dz = d[2] - c[2];
            // The distance test alone: it implies each coordinate difference is below reach.
            if (!(dx * dx + dy * dy + dz * dz < reach * reach)) continue;
            out.push_back(j);
            // Tested after the push, so out can hold limit + 1 entries when this fails; callers
            // reserve that much.
            if (int(out.size()) > limit) return false;
          }
        }
      }
    }
    return true;
  }

 private:
  CMMUTManager* mol_;
  PPCAtom atoms_;
  const double* radii_;
  std::vector<double> xyz_;  // the atoms' coordinates by list position, read without the atoms
  int nx_ = 0, ny_ = 0, nz_ = 0;
};

// Bricks hold every neighbour only when they are at least as wide as the largest reach.
double BrickSize(double probe, const double* radii, int n) {
  // The reach of two atoms is at most twice the largest expanded radius. A probe of 1.4 gives 6.8
  // to begin with, and a radius of 3.6 raises it to 7.2. Anything narrower would let a neighbour
  // sit two bricks away, where Of does not look.
  double size = (probe + 2.0) * 2.0;
  for (int i = 0; i < n; ++i) size = std::max(size, 2.0 * radii[i]);
  return size;
}

void TooManyNeighbours() {
  Say("nnbr > MAXNNBR in solvent accessible area calc\n"
      "Please recompile mmut_sasarea with larger MAXNNBR\n"
      "and report to Zerv\n");
}

// Arc sorting and merging on arrays indexed 0..last.
void SortArcs(double* s, double* e, int last) {
  for (int i = 1; i <= last; ++i) {
    double const ks = s[i], ke = e[i];
    int j = i - 1;
    while (j >= 0 && s[j] > ks) {
      s[j + 1] = s[j];
      e[j + 1] = e[j];
      --j;
    }
    s[j + 1] = ks;
    e[j + 1] = ke;
  }
}

// Needs arcs sorted by start and returns the new last index in last. (0.1, 0.5), (0.3, 0.9), (1.2,
// 1.5) become (0.1, 0.9), (1.2, 1.5), and last goes from 2 to 1. Arcs that merely touch stay
// apart, with a gap of zero between them.
void MergeArcs(double* s, double* e, int& last) {
  if (last < 0) return;
  int kept = 0;
  double t = e[0];
  for (int k = 1; k <= last; ++k) {
    if (t > s[k]) {
      e[kept] = std::max(e[kept], e[k]);
      t = e[kept];
    } else {
      ++kept;
      s[kept] = s[k];
      e[kept] = e[k];
      t = e[k];
    }
  }
  last = kept;
}

// Orders the arcs by start: a counting pass over angle buckets puts them nearly in order, and an
// insertion pass finishes within the buckets. Few comparisons go either way, which keeps a
// slice's few dozen arcs cheap to sort.
class ArcSorter {
 public:
  void Sort(Arc* arcs, int last) {
    int const n = last + 1;
    if (n < 2) return;
    if (int(buffer_.size()) < n) buffer_.resize(size_t(n));
    std::fill(count_, count_ + kBuckets + 1, 0);
    // Counts are stored one place up, so that after the running sum count_[b] is the position
    // where bucket b begins; the next loop moves it on as it places arcs.
    for (int k = 0; k < n; ++k) ++count_[Bucket(arcs[k].start) + 1];
    for (int b = 1; b <= kBuckets; ++b) count_[b] += count_[b - 1];
    for (int k = 0; k < n; ++k) buffer_[size_t(count_[Bucket(arcs[k].start)]++)] = arcs[k];
    for (int k = 0; k < n; ++k) {
      Arc const a = buffer_[size_t(k)];
      int j = k - 1;
      while (j >= 0 && arcs[j].start > a.start) {
        arcs[j + 1] = arcs[j];
        --j;
      }
      arcs[j + 1] = a;
    }
  }

 private:
  static constexpr int kBuckets = 64;
  // Maps 0 to 2 pi onto 64 buckets: 1.0 falls in bucket 10. An angle of exactly 2 pi would give 64
  // and is held at 63.
  static int Bucket(double angle) {
    int const b = int(angle * (kBuckets / kTwoPi));
    return b < 0 ? 0 : b >= kBuckets ? kBuckets - 1 : b;
  }
  int count_[kBuckets + 1];
  std::vector<Arc> buffer_;
};

// The angle no arc covers: the arcs sorted by start and swept once, merging overlaps as the
// arrays' steps do.
double Exposed(Arc* arcs, int last, ArcSorter& sorter) {
  sorter.Sort(arcs, last);
  double angle = arcs[0].start;
  double t = arcs[0].end;
  for (int k = 1; k <= last; ++k) {
    if (t > arcs[k].start) {
      t = std::max(t, arcs[k].end);
    } else {
      angle += arcs[k].start - t;
      t = arcs[k].end;
    }
  }
  return angle + (kTwoPi - t);
}

}  // namespace

CSASArea::CSASArea(CMMUTManager* mol) : CSASArea(mol, -1) {}

CSASArea::CSASArea(CMMUTManager* mol, int sel) : CMMANBase(mol, -1, nullptr, -1) {
  Defaults();
  SetExclusions(1, 1, 1, "");
  SetSelHandle(0, sel, mol);
}

CSASArea::CSASArea(CMMUTManager* mol1, int sel1, CMMUTManager* mol2, int sel2)
    : CMMANBase(mol1, -1, mol2, -1) {
  Defaults();
  SetExclusions(1, 1, 1, "");
  SetSelHandle(0, sel1, mol1);
  SetSelHandle(1, sel2, mol2);
}

// Both handles start at -1, so a calculation stores no atom or residue values until SetUDD gives
// it handles; totalArea is filled in regardless.
void CSASArea::Defaults() {
  method = 2;
  probeRadius = 1.4;
  brickMargin = 5.0;
  pointDensity = 1.0;
  integerParam = 1;
  std::strcpy(altLocCode, "A");
  atomHandle = residueHandle = -1;
  totalArea = 0.0;
}

CSASArea* CSASArea::InitParams() {
  Defaults();
  return this;
}

// The two counts are ignored: values must hold at least three numbers and ints at least one. A
// null array leaves its settings as they were.
void CSASArea::SetParams(int, double* values, int, int* ints) {
  if (values) {
    probeRadius = values[0];
    pointDensity = values[1];
    brickMargin = values[2];
  }
  if (ints) integerParam = ints[0];
}

void CSASArea::SetUDD(int atomUDD, int residueUDD) {
  atomHandle = atomUDD;
  residueHandle = residueUDD;
}

// 0 selects SurfacePoints, 1 WodakAndJanin and 2 LeeAndRichards. Other numbers return 1 and keep
// the method already set.
int CSASArea::SetMethod(int m) {
  if (m < 0 || m > 2) return 1;
  method = m;
  return 0;
}

// Marks atoms and residues with -1, meaning not computed. That differs from 0, a fully buried
// atom, and lets ResSASArea leave out atoms that no method reached.
void CSASArea::ResetValues(CMMUTManager& mol, int model) {
  for (CResidue* res : Residues(mol, model)) {
    if (residueHandle > 0) res->PutUDData(residueHandle, -1.0);
    for (int k = 0; k < res->GetNumberOfAtoms(true); ++k)
      if (CAtom* a = res->GetAtom(k)) PutValue(a, atomHandle, -1.0);
  }
}

// Fills radii with van der Waals radius plus probe, 1.7 + 1.4 = 3.1 for example. The first part
// comes from the atom's typing where the manager offers it, else from the element. A sum outside 1
// to 4 is reported but still used.
void CSASArea::Radii(CMMUTManager* mol, PPCAtom atoms, int n, double* radii) {
  CMMANManager* typed = dynamic_cast<CMMANManager*>(mol);
  for (int i = 0; i < n; ++i) {
    double const vdw = typed ? typed->GetAtomVDWRadius(atoms[i])
                             : mmdb::getVdWaalsRadius(atoms[i]->element);
    radii[i] = vdw + probeRadius;
    if (radii[i] < 1.0 || radii[i] > 4.0) Say("Suspect radius " + Number(radii[i]) + " ");
  }
}

// A structure with a single model is computed whatever number is asked for. With several, a number
// past the last fails, and one below 1 takes them all, together in one run or each by itself.
int CSASArea::Calculate(int model, bool separately) {
  if (!molHnd[0]) return 1;
  int n = molHnd[0]->GetNumberOfModels();
  if (n < 1) return 1;
  if (n == 1) return Calculate0(1);
  if (model >= 1 && model <= n) return Calculate0(model);
  if (model > n) return 1;
  if (!separately) return Calculate0(0);
  int result = 0;
  // Calculate0 clears totalArea each time, so after the loop it holds the last model's area.
  for (long long m = 1; m <= n; ++m) {
    result = Calculate0(m);
    n = molHnd[0]->GetNumberOfModels();
  }
  return result;
}

int CSASArea::Calculate0(int model) {
  CMMUTManager* mol = molHnd[0];
  if (!mol) return 1;
  ResetValues(*mol, model);
  PPCAtom atoms = nullptr;
  int n = 0;
  GetSelection(0, atoms, n, model > 0 ? model : 0);
  // One spare element keeps the array from being empty when nothing is selected. The methods fetch
  // the selection again with the same model argument, which gives them the list these radii were
  // made for.
  std::vector<double> radii(size_t(n) + 1, 0.0);
  Radii(mol, atoms, n, radii.data());
  totalArea = 0.0;
  int result = 0;
  switch (method) {
    case 0: result = SurfacePoints(radii.data(), model); break;
    case 1: result = WodakAndJanin(radii.data(), model); break;
    default: result = LeeAndRichards(radii.data(), model, 0, -1); break;
  }
  // On failure the residue sums are skipped, though atoms done before the failure keep their new
  // values.
  if (result != 0) return result;
  if (residueHandle > 0) ResSASArea(model);
  return 0;
}

void CSASArea::SortAB(double* starts, double* ends, int& last) { SortArcs(starts, ends, last); }

void CSASArea::ArcLap(double* starts, double* ends, int& last) { MergeArcs(starts, ends, last); }

// Cuts each atom's expanded sphere into slices and adds up the part of every circle that no
// neighbour covers. Mode 0 takes the atoms of slot 0 and stores areas; any other mode joins both
// selections, slot 0 first, and replaces each stored value by its drop. filterSel limits which
// atoms get an area, while those outside it still act as neighbours.
int CSASArea::LeeAndRichards(double* radii, int model, int mode, int filterSel) {
  CMMUTManager* mol = molHnd[0];
  if (!mol) return 1;
  PPCAtom atoms = nullptr;
  int n = 0;
  std::vector<CAtom*> joined;
  int nFirst = 0;
  if (mode != 0) {
    PPCAtom a0 = nullptr, a1 = nullptr;
    int n0 = 0, n1 = 0;
    if (selHnd[0] >= 1) mol->GetSelIndex(selHnd[0], a0, n0);
    if (selHnd[1] >= 1 && molHnd[1]) molHnd[1]->GetSelIndex(selHnd[1], a1, n1);
    if (!a0) n0 = 0;
    if (!a1) n1 = 0;
    joined.assign(a0, a0 + n0);
    joined.insert(joined.end(), a1, a1 + n1);
    atoms = joined.data();
    n = int(joined.size());
    nFirst = n0;
  } else {
    GetSelection(0, atoms, n, model >= 1 ? model : 0);
    nFirst = n;
  }
  if (n <= 0) return 0;

  // A filter selection is a handle of slot 0's molecule: atoms of another molecule are never
  // in it.
  bool const secondShares = molHnd[1] == mol;
  auto filtered = [&](int k) {
    if (filterSel < 1) return false;
    if (k >= nFirst && !secondShares) return true;
    return !atoms[k]->isInSelection(filterSel);
  };

  Neighbours finder(mol, atoms, n, radii, brickMargin, BrickSize(probeRadius, radii, n));
  std::vector<int> near;
  near.reserve(maxNeighbours + 1);
  std::vector<Neighbour> nbr;
  nbr.reserve(maxNeighbours + 1);
  std::vector<Arc> arcs(maxArcs + 2);
  ArcSorter sorter;
  std::vector<int> cross(maxNeighbours + 1);
  std::vector<double> crossR2(maxNeighbours + 1);

  for (int i = 0; i < n; ++i) {
    CAtom* a = atoms[i];
    if (a->isTer() || filtered(i)) {
      PutValue(a, atomHandle, 0.0);
      continue;
    }
    // Asked once per atom, so a halt takes effect between atoms and leaves the remaining ones at
    // their earlier values.
    if (qelinterrupt::GetStatus() > 0) {
      Say("SAS interrupted\n");
      return 1;
    }
    if (!finder.Of(i, near, maxNeighbours)) {
      TooManyNeighbours();
      return 1;
    }
    double const Ri = radii[i];
    double area = 0.0;
    // With no neighbour the exact sphere is used in place of slices: a radius of 3.1 gives about
    // 120.76.
    if (near.empty()) {
      area = 4.0 * kPi * Ri * Ri;
    } else {
      nbr.clear();
      const double* c = finder.At(i);
      for (int j : near) {
        const double* b = finder.At(j);
        double const dx = b[0] - c[0], dy = b[1] - c[1];
        double const dk2 = dx * dx + dy * dy;
        double beta = std::atan2(dy, dx);
        // atan2 returns angles down to -pi; the shift puts beta between 0 and 2 pi, as the arcs
        // need.
        if (dy < 0.0) beta += kTwoPi;
        double const dk = std::sqrt(dk2);
        // A neighbour straight above or below has dk = 0. Its circle shares this one's centre, so
        // it can only enclose it or lie within it and never yields an arc; the 0.0 merely avoids a
        // division by zero.
        nbr.push_back({b[2], radii[j] * radii[j], dk, dk2, beta, dk > 0.0 ? 0.5 / dk : 0.0});
      }
      // In height order the neighbours that reach a slice form a window that moves up with it.
      std::sort(nbr.begin(), nbr.end(),
                [](const Neighbour& p, const Neighbour& q) { return p.z < q.z; });
      double reachMax = 0.0;
      for (const Neighbour& k : nbr) reachMax = std::max(reachMax, k.R2);
      reachMax = std::sqrt(reachMax);
      size_t lo = 0, hi = 0;
      // Rounds to the nearest whole count: Ri = 3.1 gives 24.8, hence 25 slices. The last centre
      // then lies no higher than the top of the sphere, apart from rounding error, and the tiny
      // circle below stands in for a slightly negative square.
      int const slices = int(2.0 * Ri * 4.0 + 0.5);
      double exposed = 0.0;
      for (int m = 0; m < slices; ++m) {
        double const z = a->z - Ri + 0.125 + kSlice * m;
        double const dz = z - a->z;
        double ri2 = Ri * Ri - dz * dz;
        double ri = 0.0;
        if (ri2 < 0.0) {
          ri2 = 1e-6;
          ri = 0.001;
        } else {
          ri = std::sqrt(ri2);
        }
        // First the circles that cross this one, stopping at one that encloses it.
        int nCross = 0;
        bool buried = false;
        while (lo < nbr.size() && nbr[lo].z <= z - reachMax) ++lo;
        while (hi < nbr.size() && nbr[hi].z < z + reachMax) ++hi;
        // The window may hold atoms that miss the slice, since its width follows the largest
        // neighbour radius; rk2 is then zero or less and they are passed over.
        for (size_t k = lo; k < hi; ++k) {
          double const dzk = z - nbr[k].z;
          double const rk2 = nbr[k].R2 - dzk * dzk;
          if (!(rk2 > 0.0)) continue;
          // ri + rk > dk, without the root for circles that stay apart.
          double const gap = nbr[k].dk - ri;
          if (gap >= 0.0 && rk2 <= gap * gap) continue;
          double const rk = std::sqrt(rk2);
          if (!(ri + rk > nbr[k].dk)) continue;
          // Circles cross when dk lies between |ri - rk| and ri + rk. Otherwise one is inside the
          // other: a larger neighbour buries the whole slice, while a smaller one touches no part
          // of the rim and is ignored.
          if (nbr[k].dk > std::fabs(ri - rk)) {
            cross[size_t(nCross)] = int(k);
            crossR2[size_t(nCross++)] = rk2;
          } else if (ri < rk) {
            buried = true;
            break;
          }
        }
        if (buried) continue;
        if (nCross == 0) {
          exposed += kTwoPi;
          continue;
        }
        int last = -1;
        double const invRi = 1.0 / ri;
        for (int c = 0; c < nCross; ++c) {
          const Neighbour& k = nbr[size_t(cross[size_t(c)])];
          double const rk2 = crossR2[size_t(c)];
          // Law of cosines for half the covered angle. With ri, rk and dk all 2, (4 + 4 - 4) *
          // 0.25 * 0.5 = 0.5, so alpha is pi / 3 and the arc spans twice that around beta. The
          // clamp catches rounding just past 1.
          double cosine = (ri2 + k.dk2 - rk2) * k.halfInvDk * invRi;
          cosine = std::min(1.0, std::max(-1.0, cosine));
          double const alpha = ArcCos(cosine);
          double start = k.beta - alpha;
          if (start < 0.0) start += kTwoPi;
          double end = k.beta + alpha;
          if (end > kTwoPi) end -= kTwoPi;
          // With beta 0.2 and alpha 0.5 the start wraps from -0.3 to about 5.98 and the end is
          // 0.7. Start above end shows the arc crosses zero, and it takes two entries.
          int const needed = start > end ? 2 : 1;
          if (last + 1 + needed > maxArcs) {
            Say("karc > ICT in solvent accessible area calc\n"
                "Please recompile mmut_sasarea with larger ICT and\n"
                "report to Zerv.\n");
            return 1;
          }
          if (start > end) {
            arcs[size_t(++last)] = {start, kTwoPi};
            arcs[size_t(++last)] = {0.0, end};
          } else {
            arcs[size_t(++last)] = {start, end};
          }
        }
        exposed += Exposed(arcs.data(), last, sorter);
      }
      // A band of a sphere has area radius times height times angle, whatever its latitude, so the
      // circle's own radius ri does not appear here.
      area = Ri * kSlice * exposed;
    }
    totalArea += area;
    // In the second mode the stored value becomes the loss: 30 alone and 22 beside the partner
    // leave 8. This relies on an earlier mode 0 run having written the 30.
    PutValue(a, atomHandle, mode == 0 ? area : Value(a, atomHandle) - area);
  }
  return 0;
}

// Estimates each area from pair distances alone, going over all pairs without bricks, so time
// grows with the square of the atom count. Radii arrive with the probe included and it is taken
// off again for the formulas.
int CSASArea::WodakAndJanin(double* radii, int model) {
  CMMUTManager* mol = molHnd[0];
  PPCAtom atoms = nullptr;
  int n = 0;
  GetSelection(0, atoms, n, model > 0 ? model : 0);
  double const p = probeRadius;
  for (int i = 0; i < n; ++i) {
    CAtom* a = atoms[i];
    if (a->isTer()) {
      PutValue(a, atomHandle, 0.0);
      continue;
    }
    double const ri = radii[i] - p;
    double const S0 = 4.0 * kPi * radii[i] * radii[i];
    double S = S0, M = 0.0;
    for (int j = 0; j < n; ++j) {
      if (j == i || atoms[j]->isTer()) continue;
      double const rj = radii[j] - p;
      double const d = mol->BondLength(a, atoms[j]);
      // Coincident atoms give no direction to lose area in.
      if (!(d > 0.0)) continue;
      double b = 0.0, m = 0.0;
      // b is the part of the expanded sphere that atom j cuts off, m the share subtracted in full;
      // the rest scales S down. With both radii 1.7, probe 1.4 and d = 4, b is about 21.43 and m
      // is held at 0, so S goes from 120.76 to 99.34.
      if (d < ri + rj + 2.0 * p) {
        b = kPi * (ri + p) * (ri + rj + 2.0 * p - d) * (1.0 + (rj - ri) / d);
        m = kPi * (ri + p) * (ri + rj - d) * (1.0 + (rj - ri - 2.0 * p) / d);
        if (m < 0.0) m = 0.0;
      }
      M += m;
      S *= 1.0 - (b - m) / S0;
    }
    // An atom whose losses exceed what is left stays out of the total and keeps the -1 from
    // ResetValues.
    if (M > S) continue;
    Say("Area on atom " + std::to_string(i) + ": " + Number(S - M) + "\n");
    totalArea += S - M;
    PutValue(a, atomHandle, S - M);
  }
  return 0;
}

int CSASArea::SurfacePoints(double* radii, int model) {
  CMMUTManager* mol = molHnd[0];
  CMMANManager* typed = dynamic_cast<CMMANManager*>(mol);
  CQelSBase* dict = typed ? typed->GetQelSBase() : nullptr;
  // Points on each energy type's van der Waals sphere, as offsets from the centre.
  std::vector<std::vector<double>> points;
  int const nTypes = dict ? dict->GetNofLibAtoms() : 0;
  for (int t = 0; t < nTypes; ++t) {
    double const r = dict->libAtoms[size_t(t)].vdwRadius;
    std::vector<double> set;
    // Works out to 2 pi r times the root of the density, the number of points wanted around the
    // equator. For r = 1.7 and density 1 it is about 10.68, which gives 5 rows from the pole down.
    double const v = std::sqrt(r * 4.0 * kPi * r * pointDensity * kPi);
    int const rows = int(v / 2.0);
    double carry = 0.0;
    for (int j = 0; j < rows; ++j) {
      double const theta = j * kPi / (v / 2.0);
      // carry takes each row's rounding into the next. In the same example the pole uses 1 point
      // where 0 were due, so the second row wants 5.93 - 1 = 4.93, takes 4, and passes 0.93 on.
      double const e = v * std::sin(theta) - carry;
      int const E = j == 0 ? 1 : int(e);
      carry = E - e;
      if (int(set.size() / 3) + E > maxPoints) {
        Say("npt > MAXPNT in solvent accessible area calc\n"
            "Please recompile with larger MAXPNT and\n"
            "report this as ugly code.\n");
        return 1;
      }
      for (int k = 0; k < E; ++k) {
        double const phi = kTwoPi * k / E;
        set.push_back(r * std::sin(theta) * std::cos(phi));
        set.push_back(r * std::sin(theta) * std::sin(phi));
        set.push_back(r * std::cos(theta));
      }
    }
    points.push_back(std::move(set));
  }

  PPCAtom atoms = nullptr;
  int n = 0;
  GetSelection(0, atoms, n, model > 0 ? model : 0);
  if (n <= 0) return 0;
  Neighbours finder(mol, atoms, n, radii, brickMargin, BrickSize(probeRadius, radii, n));
  std::vector<int> near;
  double counted = 0.0;
  for (int i = 0; i < n; ++i) {
    CAtom* a = atoms[i];
    int count = 0;
    if (!a->isTer()) {
      if (!finder.Of(i, near, maxNeighbours)) {
        Say("nnbr > MAXNNBR in solvent accessible area calc\n"
            "Please recompile with larger MAXNNBR and\n"
            "report this as ugly code.\n");
        return 1;
      }
      // The energy type is the index into points. An atom without a valid type has no points and
      // is given an area of 0.
      int const type = typed ? typed->GetAtomEnergyType(a) : -1;
      if (type >= 0 && type < int(points.size())) {
        const std::vector<double>& set = points[size_t(type)];
        for (size_t p = 0; p + 2 < set.size(); p += 3) {
          double const px = a->x + set[p], py = a->y + set[p + 1], pz = a->z + set[p + 2];
          bool inside = false;
          for (int j : near) {
            double const Rk = radii[j];
            double const dx = px - atoms[j]->x, dy = py - atoms[j]->y, dz = pz - atoms[j]->z;
            // The three single-axis tests turn away most distant points before the squares are
            // needed.
            if (std::fabs(dx) < Rk && std::fabs(dy) < Rk && std::fabs(dz) < Rk &&
                dx * dx + dy * dy + dz * dz < Rk * Rk) {
              inside = true;
              break;
            }
          }
          if (!inside) ++count;
        }
      }
    }
    counted += count;
    // Each point stands for 1 / pointDensity of area, so 12 free points at density 2 make 6.
    PutValue(a, atomHandle, count / pointDensity);
  }
  totalArea = counted / pointDensity;
  return 0;
}

// Sums the atoms that were computed. A residue with none of them gets -1, while one whose atoms
// are all buried gets 0. Model 0 covers all models; a negative number means the first.
int CSASArea::ResSASArea(int model) {
  CMMUTManager* mol = molHnd[0];
  if (!mol || residueHandle <= 0) return 0;
  int const n = mol->GetNumberOfModels();
  std::vector<int> models;
  if (model > 0)
    models.push_back(model);
  else if (model < 0 || n <= 1)
    models.push_back(1);
  else
    for (long long m = 1; m <= n; ++m) models.push_back(m);
  for (int m : models) {
    for (CResidue* res : Residues(*mol, m)) {
      double sum = 0.0;
      bool any = false;
      for (int k = 0; k < res->GetNumberOfAtoms(true); ++k) {
        CAtom* a = res->GetAtom(k);
        double v = 0.0;
        if (a && RealData(a, atomHandle, v) && v >= 0.0) {
          sum += v;
          any = true;
        }
      }
      res->PutUDData(residueHandle, any ? sum : -1.0);
    }
  }
  return 0;
}

int CSASArea::Calculate_Contact() {
  CMMUTManager* mol0 = molHnd[0];
  CMMUTManager* mol1 = molHnd[1];
  if (!mol0 || !mol1 || selHnd[0] < 1 || selHnd[1] < 1) return 1;
  PPCAtom a0 = nullptr, a1 = nullptr;
  int n0 = 0, n1 = 0;
  mol0->GetSelIndex(selHnd[0], a0, n0);
  mol1->GetSelIndex(selHnd[1], a1, n1);
  if (!a0 || !a1 || n0 <= 0 || n1 <= 0) return 1;

  // Values of both molecules start afresh, so the sums hold this calculation only.
  ResetValues(*mol0, 0);
  if (mol1 != mol0) ResetValues(*mol1, 0);
  totalArea = 0.0;

  // Limits the work to first-selection atoms in residues within 10 of the second selection. Atoms
  // further off are handed 0 by the filter. The whole first selection still counts as neighbours.
  int const contactRes = mol0->NewSelection();
  mol0->SelectNeighbours(contactRes, mmdb::STYPE_RESIDUE, a1, n1, 0.0, 10.0, mmdb::SKEY_NEW);
  int const contact = mol0->NewSelection();
  mol0->Select(contact, mmdb::STYPE_ATOM, contactRes, mmdb::SKEY_NEW);
  mol0->Select(contact, mmdb::STYPE_ATOM, selHnd[0], mmdb::SKEY_AND);

  // Laid out as the second run joins its atoms: the first selection's radii, then the partner's
  // from n0 on. The first run reads only the front part.
  std::vector<double> radii(size_t(n0 + n1) + 1, 0.0);
  Radii(mol0, a0, n0, radii.data());
  Radii(mol1, a1, n1, radii.data() + n0);

  // The order matters: the first run stores each atom's area without the partner, and the second
  // subtracts the area with it.
  int result = LeeAndRichards(radii.data(), 0, 0, contact);
  if (result == 0) result = LeeAndRichards(radii.data(), 0, 1, contact);
  if (result == 0) {
    // Both runs added their areas to totalArea, so it is rebuilt here as the sum of the losses,
    // with negative values counted as 0.
    totalArea = 0.0;
    for (int i = 0; i < n0; ++i)
      if (a0[i]->isInSelection(contact)) totalArea += std::max(0.0, Value(a0[i], atomHandle));
    if (residueHandle > 0) ResSASArea(0);
  }
  // Reached after a failed run too, so the two temporary selections do not pile up in the
  // molecule.
  mol0->DeleteSelection(contact);
  mol0->DeleteSelection(contactRes);
  return result;
}

std::string CSASArea::Print(int model, const std::string& name1, int sel1,
                            const std::string& name2, int sel2) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::fixed << std::showpoint << std::setprecision(2) << std::left;
  CMMUTManager* mol = molHnd[0];
  if (!mol) return "";
  int const n = mol->GetNumberOfModels();
  std::vector<int> models;
  if (model == 0 && n > 1)
    for (long long m = 1; m <= n; ++m) models.push_back(m);
  else if (model < 1)
    models.push_back(1);
  else
    models.push_back(model);
  for (int m : models) {
    if (m != 1) out << "For model number " << m << "\n";
    if (residueHandle > 0) {
      out << "\nSolvent Accessible area by residue\n"
          << "----------------------------------\n";
      PPCResidue residues = nullptr;
      int nr = 0;
      GetSelection(0, residues, nr, m);
      for (int r = 0; r < nr; ++r) {
        double v = 0.0;
        // Leaves out buried residues as well as those still marked -1.
        if (RealData(residues[r], residueHandle, v) && v > 0.001)
          out << std::setw(15) << mol->AtomLabel_residue1(residues[r]) << v << "\n";
      }
    }
    if (atomHandle > 0) {
      out << "\nSolvent Accessible area by atom\n"
          << "-------------------------------" << "\n";
      PPCAtom atoms = nullptr;
      int na = 0;
      GetSelection(0, atoms, na, m);
      double total = 0.0, sum1 = 0.0, sum2 = 0.0;
      for (int i = 0; i < na; ++i) {
        double v = 0.0;
        if (!RealData(atoms[i], atomHandle, v) || !(v > 0.001)) continue;
        out << std::setw(15) << mol->AtomLabel_atom(atoms[i]) << v << "\n";
        total += v;
        // The sums are independent: an atom in both selections counts in each, and one in neither
        // adds to the total alone.
        if (sel1 > 0 && atoms[i]->isInSelection(sel1)) sum1 += v;
        if (sel2 > 0 && atoms[i]->isInSelection(sel2)) sum2 += v;
      }
      out << "Total solvent accessible area: " << total << "Angstoem*2" << "\n\n";
      if (sel1 > 0) out << "Solvent accessible area of " << name1 << ": " << sum1 << "Angstoem*2\n\n";
      if (sel2 > 0) out << "Solvent accessible area of " << name2 << ": " << sum2 << "Angstoem*2\n\n";
    }
  }
  return out.str();
}
