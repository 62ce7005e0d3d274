#include "surface/CXXSurface.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>
#include <iterator>
#include <utility>

#include <mmdb2/mmdb_manager.h>
#include <mmdb2/mmdb_tables.h>

#include "surface/CXXSphereElement.h"
#include "surface/surface_contacts.h"

CXXSurface::CXXSurface() = default;

CXXSurface::~CXXSurface() = default;

int CXXSurface::init() {
  triangleCount = 0;
  triangleList.clear();
  vertexList.clear();
  return 0;
}

int CXXSurface::registerName(std::map<std::string, int>& handles, const std::string& name) {
  auto const found = handles.find(name);
  if (found != handles.end()) return found->second;
  int const handle = static_cast<int>(handles.size()) + 1;
  handles.emplace(name, handle);
  return handle;
}

int CXXSurface::readHandle(const std::map<std::string, int>& handles, const std::string& name) {
  auto const found = handles.find(name);
  return found == handles.end() ? -1 : found->second;
}

int CXXSurface::getVectorHandle(std::string name) { return registerName(vectorHandles, name); }
int CXXSurface::getScalarHandle(std::string name) { return registerName(scalarHandles, name); }
int CXXSurface::getPointerHandle(std::string name) { return registerName(pointerHandles, name); }

int CXXSurface::getReadVectorHandle(std::string name) const {
  return readHandle(vectorHandles, name);
}

int CXXSurface::getReadScalarHandle(std::string name) const {
  return readHandle(scalarHandles, name);
}

void CXXSurface::growTo(int n) {
  if (n > numberOfVertices()) vertexList.resize(n);
}

int CXXSurface::addPerVertexVector(std::string name, double* xyz) {
  unsigned const h = getVectorHandle(name);
  for (size_t i = 0; i < vertexList.size(); ++i) vertexList[i].setXyz(h, xyz + 3 * i);
  return 0;
}

int CXXSurface::addPerVertexScalar(std::string name, double* values) {
  unsigned const h = getScalarHandle(name);
  for (size_t i = 0; i < vertexList.size(); ++i) vertexList[i].setScalar(h, values[i]);
  return 0;
}

int CXXSurface::addPerVertexPointer(std::string name, void** values) {
  unsigned const h = getPointerHandle(name);
  for (size_t i = 0; i < vertexList.size(); ++i) vertexList[i].setPointer(h, values[i]);
  return 0;
}

int CXXSurface::updateWithVectorData(int n, std::string name, int first, double* xyz) {
  unsigned const h = getVectorHandle(name);
  growTo(first + n);
  for (int k = 0; k < n; ++k) vertexList[first + k].setXyz(h, xyz + 3 * k);
  return numberOfVertices();
}

int CXXSurface::updateWithPointerData(int n, std::string name, int first, void** values) {
  unsigned const h = getPointerHandle(name);
  growTo(first + n);
  for (int k = 0; k < n; ++k) vertexList[first + k].setPointer(h, values[k]);
  return numberOfVertices();
}

int CXXSurface::extendWithVectorData(int n, std::string name, double* xyz) {
  return updateWithVectorData(n, name, numberOfVertices(), xyz);
}

int CXXSurface::setCoord(const std::string& name, int v, const CXXCoord& c) {
  unsigned const h = getVectorHandle(name);
  growTo(v + 1);
  vertexList[v].setCoord(h, c);
  return numberOfVertices();
}

void CXXSurface::setScalar(std::string name, int v, double& value) {
  setScalar(getScalarHandle(name), v, value);
}

int CXXSurface::setScalar(int handle, int v, double& value) {
  // Handles below 1, such as a failed read lookup, belong to no property.
  if (handle >= 1) vertexList[v].setScalar(handle, value);
  return 0;
}

int CXXSurface::getCoord(const std::string& name, int v, double* out) const {
  int const h = readHandle(vectorHandles, name);
  if (h < 1) return 1;
  return getCoord(h, v, out);
}

int CXXSurface::getCoord(const std::string& name, int triangle, int corner, double* out) const {
  return getCoord(name, vertex(triangle, corner), out);
}

int CXXSurface::getCoord(int handle, int v, double* out) const {
  if (handle < 1 || handle > static_cast<int>(vectorHandles.size())) return 1;
  return vertexList[v].coordRef(handle).getXyzr(out);
}

int CXXSurface::getScalar(int handle, int v, double& out) const {
  out = handle < 1 ? 0.0 : vertexList[v].scalar(handle);
  return 0;
}

int CXXSurface::getPointer(const std::string& name, int v, void** out) const {
  int const h = readHandle(pointerHandles, name);
  if (h < 1) {
    *out = nullptr;
    return 1;
  }
  *out = vertexList[v].pointer(h);
  return 0;
}

const CXXCoord& CXXSurface::coordRef(int handle, int v) const {
  // A handle below 1 reads as 0, which no vertex holds.
  return vertexList[v].coordRef(handle < 1 ? 0u : static_cast<unsigned>(handle));
}

const CXXCoord& CXXSurface::coordRef(int handle, int triangle, int corner) const {
  return coordRef(handle, vertex(triangle, corner));
}

int CXXSurface::addTriangle(const CXXTriangle& t) {
  triangleList.push_back(t);
  return 0;
}

int CXXSurface::extendTriangles(int* ijk, int n) {
  int const first = triangleCount;
  triangleList.resize(first + n);
  for (int m = 0; m < n; ++m) {
    triangleList[first + m] = CXXTriangle(ijk[3 * m], ijk[3 * m + 1], ijk[3 * m + 2], first + m);
  }
  triangleCount = numberOfTriangles();
  return triangleCount;
}

int CXXSurface::upLoadSphere(const CXXSphereElement& element, double probeRadius, int mode) {
  const CXXCoord& c = element.centre();
  double const R = element.radius();
  // Work lists kept from call to call: every atom uploads its contact and re-entrant patches.
  struct Work {
    std::vector<int> renumbered, corners;
    std::vector<void*> atoms;
  };
  // Looked up once: uses of a thread_local itself may each ask the runtime for its address.
  Work& work = *[]() __attribute__((noinline)) {
    static thread_local Work kept;
    return &kept;
  }();
  std::vector<int>& renumbered = work.renumbered;
  renumbered.assign(element.nVertices(), -1);
  int count = 0;
  for (int i = 0; i < element.nVertices(); ++i) {
    if (element.vertex(i).doDraw()) renumbered[i] = count++;
  }
  int const base = numberOfVertices();
  growTo(base + count);
  unsigned const hVertices = getVectorHandle("vertices");
  unsigned const hAccessibles = getVectorHandle("accessibles");
  unsigned const hNormals = getVectorHandle("normals");
  std::vector<void*>& atoms = work.atoms;
  atoms.clear();
  for (int i = 0; i < element.nVertices(); ++i) {
    if (renumbered[i] < 0) continue;
    const CXXSphereNode& node = element.vertex(i);
    const CXXCoord& p = node.vertex();
    CXXSurfaceVertex& v = vertexList[base + renumbered[i]];
    if (mode == 2) {
      CXXCoord normal = p - c;
      normal.normalise();
      v.setCoord(hAccessibles, p);
      v.setCoord(hNormals, normal);
      v.setCoord(hVertices, c + (p - c) * ((R - probeRadius) / R));
    } else {
      CXXCoord normal = c - p;
      normal.normalise();
      v.setCoord(hVertices, p);
      v.setCoord(hNormals, normal);
      v.setCoord(hAccessibles, c);
    }
    atoms.push_back(node.theAtom ? node.theAtom : element.getAtom());
  }
  updateWithPointerData(count, "atom", base, atoms.data());
  std::vector<int>& corners = work.corners;
  corners.clear();
  for (int t = 0; t < element.nFlatTriangles(); ++t) {
    const CXXSphereFlatTriangle& facet = element.flatTriangle(t);
    if (!facet.getDoDraw()) continue;
    int const n[3] = {renumbered[facet.element(0)], renumbered[facet.element(1)],
                      renumbered[facet.element(2)]};
    // Only drawn vertices were stored; a facet naming another would index outside them.
    if (n[0] < 0 || n[1] < 0 || n[2] < 0) continue;
    int const first = mode == 2 ? 2 : 0, last = 2 - first;
    corners.push_back(base + n[first]);
    corners.push_back(base + n[1]);
    corners.push_back(base + n[last]);
  }
  extendTriangles(corners.data(), static_cast<int>(corners.size() / 3));
  return 0;
}

void CXXSurface::adoptHandlesAndTriangles(const CXXSurface& other, int base) {
  if (vectorHandles.empty()) vectorHandles = other.vectorHandles;
  if (scalarHandles.empty()) scalarHandles = other.scalarHandles;
  if (pointerHandles.empty()) pointerHandles = other.pointerHandles;
  for (CXXTriangle t : other.triangleList) {
    t.setIjk(t.element(0) + base, t.element(1) + base, t.element(2) + base);
    triangleList.push_back(t);
  }
  triangleCount = numberOfTriangles();
}

void CXXSurface::appendTaking(CXXSurface& other) {
  int const base = numberOfVertices();
  vertexList.insert(vertexList.end(), std::make_move_iterator(other.vertexList.begin()),
                    std::make_move_iterator(other.vertexList.end()));
  adoptHandlesAndTriangles(other, base);
  other.init();
}

int CXXSurface::appendSurface(const CXXSurface& other) {
  if (&other == this) {
    // Copied first: inserting would read the list it grows.
    CXXSurface const copy = other;
    return appendSurface(copy);
  }
  int const base = numberOfVertices();
  vertexList.insert(vertexList.end(), other.vertexList.begin(), other.vertexList.end());
  adoptHandlesAndTriangles(other, base);
  return 0;
}

void CXXSurface::compress(double tolerance) { compressFrom(0, 0, tolerance); }

namespace {

// The kept vertices of one weld by their x, in buckets twice the window wide: every kept vertex
// within the window of a point lies in the point's bucket or the one on either side. Each
// bucket lists its vertices in the order they were kept. The table keeps its room from call to
// call and is emptied by moving on its stamp.
class KeptByX {
 public:
  // Needs width > 0; false, leaving the buckets unusable, when some x is too far out to bucket.
  bool start(const std::vector<double>& values, int n, double width) {
    inverse_ = 1.0 / width;
    for (int i = 0; i < n; ++i) {
      double const x = values[8 * static_cast<size_t>(i)];
      if (std::isfinite(x) && !(std::fabs(x * inverse_) < 1e15)) return false;
    }
    size_t size = 64;
    while (size < 2 * static_cast<size_t>(n)) size *= 2;
    if (slots_.size() < size || ++stamp_ == 0) {
      slots_.assign(std::max(size, slots_.size()), Slot());
      stamp_ = 1;
    }
    mask_ = slots_.size() - 1;
    next_.resize(n);
    return true;
  }
  long long bucket(double x) const { return static_cast<long long>(std::floor(x * inverse_)); }
  // The first kept vertex of the bucket, -1 when there is none; then next(m).
  int first(long long key) const {
    const Slot* s = find(key);
    return s->stamp == stamp_ ? s->head : -1;
  }
  int next(int m) const { return next_[m]; }
  void add(long long key, int m) {
    Slot* s = find(key);
    next_[m] = -1;
    if (s->stamp != stamp_) {
      *s = Slot{key, m, m, stamp_};
    } else {
      next_[s->tail] = m;
      s->tail = m;
    }
  }

 private:
  struct Slot {
    long long key = 0;
    int head = -1, tail = -1;
    unsigned stamp = 0;
  };
  // The key's slot, or the empty slot where it would go.
  Slot* find(long long key) const {
    size_t h = (static_cast<unsigned long long>(key) * 0x9E3779B97F4A7C15ull) >> 20 & mask_;
    while (slots_[h].stamp == stamp_ && slots_[h].key != key) h = (h + 1) & mask_;
    return const_cast<Slot*>(&slots_[h]);
  }

  std::vector<Slot> slots_;
  std::vector<int> next_;
  size_t mask_ = 0;
  unsigned stamp_ = 0;
  double inverse_ = 0.0;
};

}  // namespace

void CXXSurface::compressFrom(int firstVertex, int firstTriangle, double tolerance) {
  unsigned const hv = getVectorHandle("vertices");
  unsigned const hn = getVectorHandle("normals");
  // "vertices" then "normals", four components each.
  auto const close = [tolerance](const double* a, const double* b) {
    for (int k = 0; k < 8; ++k) {
      if (!(std::fabs(static_cast<float>(a[k] - b[k])) <= tolerance)) return false;
    }
    return true;
  };

  // A vertex's candidates are the kept vertices whose x lies within the tolerance of its own
  // (widened by the single precision rounding of the test): no other can match. The lowest kept
  // number that matches wins, as a scan of the kept vertices from the front finds it. A vertex
  // whose x is not finite matches nothing. Vertices are numbered from firstVertex here; those
  // before it take no part.
  int const base = firstVertex;
  int const n = numberOfVertices() - base;
  double const window = tolerance * (1.0 + 1e-6);
  // Work lists kept from call to call: the analytic surface welds every atom's piece.
  struct Work {
    std::vector<double> values, sortedX;
    std::vector<std::pair<double, int>> byX;
    std::vector<int> order, rank, keptNumber, keptFrom, newNumber;
    KeptByX buckets;
  };
  // Looked up once: uses of a thread_local itself may each ask the runtime for its address.
  Work& work = *[]() __attribute__((noinline)) {
    static thread_local Work kept;
    return &kept;
  }();
  // Each vertex's two values side by side, read from its record once.
  std::vector<double>& values = work.values;
  values.resize(8 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const CXXSurfaceVertex& v = vertexList[base + i];
    v.coordRef(hv).getXyzr(&values[8 * static_cast<size_t>(i)]);
    v.coordRef(hn).getXyzr(&values[8 * static_cast<size_t>(i) + 4]);
  }
  auto valuesOf = [&values](int i) { return &values[8 * static_cast<size_t>(i)]; };

  // Kept vertices move down the list in place: kept vertex m sits at position m, never beyond
  // the vertex being judged; its values are those of the vertex it came from.
  std::vector<int>& keptNumber = work.keptNumber;
  std::vector<int>& keptFrom = work.keptFrom;
  std::vector<int>& newNumber = work.newNumber;
  keptFrom.resize(n);
  newNumber.resize(n);
  int kept = 0;
  auto keep = [&](int i) {
    int const m = kept++;
    keptFrom[m] = i;
    if (m != i) vertexList[base + m] = std::move(vertexList[base + i]);
    return m;
  };

  KeptByX& buckets = work.buckets;
  if (window > 0.0 && std::isfinite(window) && buckets.start(values, n, 2.0 * window)) {
    for (int i = 0; i < n; ++i) {
      const double* const v = valuesOf(i);
      int match = -1;
      bool const finite = std::isfinite(v[0]);
      long long const b = finite ? buckets.bucket(v[0]) : 0;
      for (long long key = b - 1; finite && key <= b + 1; ++key) {
        for (int m = buckets.first(key); m >= 0 && (match < 0 || m < match); m = buckets.next(m)) {
          if (close(v, valuesOf(keptFrom[m]))) {
            match = m;
            break;
          }
        }
      }
      if (match < 0) {
        match = keep(i);
        if (finite) buckets.add(b, match);
      }
      newNumber[i] = match;
    }
  } else {
    // The same candidates from the vertices sorted by x.
    std::vector<int>& order = work.order;
    std::vector<std::pair<double, int>>& byX = work.byX;
    byX.clear();
    for (int i = 0; i < n; ++i) {
      if (std::isfinite(valuesOf(i)[0])) byX.emplace_back(valuesOf(i)[0], i);
    }
    std::sort(byX.begin(), byX.end(),
              [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
                return a.first < b.first;
              });
    int const sorted = static_cast<int>(byX.size());
    order.resize(sorted);
    std::vector<double>& sortedX = work.sortedX;
    sortedX.resize(sorted);
    for (int r = 0; r < sorted; ++r) {
      sortedX[r] = byX[r].first;
      order[r] = byX[r].second;
    }
    std::vector<int>& rank = work.rank;
    rank.assign(n, -1);
    for (int r = 0; r < sorted; ++r) rank[order[r]] = r;
    keptNumber.assign(n, -1);
    for (int i = 0; i < n; ++i) {
      const double* const v = valuesOf(i);
      double const x = v[0];
      int match = -1;
      auto consider = [&](int j) {
        int const m = keptNumber[j];
        if (j >= i || m < 0 || (match >= 0 && m > match)) return;
        if (close(v, valuesOf(keptFrom[m]))) match = m;
      };
      if (rank[i] >= 0 && window >= 0.0) {
        for (int r = rank[i] - 1; r >= 0 && sortedX[r] >= x - window; --r) consider(order[r]);
        for (int r = rank[i] + 1; r < sorted && sortedX[r] <= x + window; ++r) {
          consider(order[r]);
        }
      }
      if (match < 0) {
        match = keep(i);
        keptNumber[i] = match;
      }
      newNumber[i] = match;
    }
  }
  vertexList.resize(base + kept);

  auto renumbered = [&](int v) { return v >= base ? base + newNumber[v - base] : v; };
  size_t out = static_cast<size_t>(firstTriangle);
  for (size_t t = out; t < triangleList.size(); ++t) {
    const CXXTriangle& from = triangleList[t];
    int const i = renumbered(from.element(0));
    int const j = renumbered(from.element(1));
    int const k = renumbered(from.element(2));
    if (i == j || j == k || i == k) continue;
    CXXTriangle& moved = triangleList[out++];
    moved = from;
    moved.setIjk(i, j, k);
  }
  triangleList.resize(out);
  triangleCount = numberOfTriangles();
  // A whole large surface's lists are not worth keeping.
  if (n > 65536) work = {};
}

namespace {

// The atoms binned in cubic cells, for nearest-atom queries that give what a scan of every atom
// in order gives: the least squared distance below 1e30, ties to the earlier atom.
class AtomCells {
 public:
  // Cells of 3 A; atoms with a coordinate that is not finite leave them unused, and every
  // query scans all the atoms.
  AtomCells(mmdb::PPAtom atoms, int n) : atoms_(atoms), n_(n), usable_(bins_.bin(atoms, n, 3.0)) {}

  CAtom* nearest(const CXXCoord& p) const {
    int best = -1;
    double bestD = 1e30;
    auto consider = [&](double x, double y, double z, int a) {
      double const dx = x - p.x();
      double const dy = y - p.y();
      double const dz = z - p.z();
      double const d = dx * dx + dy * dy + dz * dz;
      if (d < bestD || (d == bestD && a < best)) {
        best = a;
        bestD = d;
      }
    };
    int c[3];
    bool near = usable_;
    for (int k = 0; k < 3 && near; ++k) {
      double const f = (p[k] - bins_.origin[k]) / bins_.cell;
      near = std::isfinite(f) && f > -64.0 && f < bins_.dims[k] + 64.0;
      if (near) c[k] = static_cast<int>(std::floor(f));
    }
    if (!near) {
      for (int a = 0; a < n_; ++a) consider(atoms_[a]->x, atoms_[a]->y, atoms_[a]->z, a);
      return best < 0 ? nullptr : atoms_[best];
    }
    int reach = 0;
    for (int k = 0; k < 3; ++k) reach = std::max({reach, c[k] + 1, bins_.dims[k] - c[k]});
    for (int r = 0; r <= reach; ++r) {
      for (int i = c[0] - r; i <= c[0] + r; ++i) {
        if (i < 0 || i >= bins_.dims[0]) continue;
        for (int j = c[1] - r; j <= c[1] + r; ++j) {
          if (j < 0 || j >= bins_.dims[1]) continue;
          bool const rim = std::abs(i - c[0]) == r || std::abs(j - c[1]) == r;
          for (int k = c[2] - r; k <= c[2] + r; k += (rim ? 1 : 2 * std::max(r, 1))) {
            if (k < 0 || k >= bins_.dims[2]) continue;
            int const f = bins_.flat(i, j, k);
            for (int m = bins_.start[f]; m < bins_.start[f + 1]; ++m) {
              const hullforge::AtomBins::Member& a = bins_.members[m];
              consider(a.x, a.y, a.z, a.index);
            }
          }
        }
      }
      // Every cell further out lies more than r cells from the point.
      double const bound = r * bins_.cell;
      if (best >= 0 && bestD < bound * bound) break;
    }
    return best < 0 ? nullptr : atoms_[best];
  }

 private:
  mmdb::PPAtom atoms_;
  int n_;
  hullforge::AtomBins bins_;
  bool usable_;
};

}  // namespace

int CXXSurface::assignAtom(CMMDBManager* manager, int selHnd) {
  mmdb::PPAtom atoms = nullptr;
  int nAtoms = 0;
  manager->GetSelIndex(selHnd, atoms, nAtoms);
  int const hv = getReadVectorHandle("vertices");
  unsigned const ha = getPointerHandle("atom");
  AtomCells const cells(atoms, nAtoms);
  for (CXXSurfaceVertex& v : vertexList) {
    const CXXCoord& p = v.coordRef(hv < 1 ? 0u : static_cast<unsigned>(hv));
    v.setPointer(ha, cells.nearest(p));
  }
  return 0;
}

int CXXSurface::colorByAssignedAtom() {
  unsigned const hc = getVectorHandle("colour");
  for (CXXSurfaceVertex& v : vertexList) v.setCoord(hc, CXXCoord(1, 0, 0));
  int const ha = readHandle(pointerHandles, "atom");
  if (ha < 1) return 0;
  for (CXXSurfaceVertex& v : vertexList) {
    auto const* atom = static_cast<CAtom*>(v.pointer(ha));
    if (!atom) continue;
    switch (atom->name[1]) {
      case 'C': v.setCoord(hc, CXXCoord(0, 1, 0)); break;
      case 'N': v.setCoord(hc, CXXCoord(0, 0, 1)); break;
      case 'S': v.setCoord(hc, CXXCoord(1, 1, 0)); break;
      default: break;  // oxygen and everything else stay red
    }
  }
  return 0;
}

int CXXSurface::colorByColourArray(const std::vector<double*>& colours, CMMDBManager* manager,
                                   int selHnd) {
  unsigned const hc = getVectorHandle("colour");
  for (CXXSurfaceVertex& v : vertexList) v.setCoord(hc, CXXCoord(0.5, 0.5, 0.5));

  mmdb::PPAtom atoms = nullptr;
  int nAtoms = 0;
  manager->GetSelIndex(selHnd, atoms, nAtoms);
  int h = manager->GetUDDHandle(mmdb::UDR_ATOM, "tmp_atom_int");
  if (h < 1) h = manager->RegisterUDInteger(mmdb::UDR_ATOM, "tmp_atom_int");
  if (h < 1) return h;
  for (int a = 0; a < nAtoms; ++a) atoms[a]->PutUDData(h, a);

  int const ha = readHandle(pointerHandles, "atom");
  if (ha < 1) return 0;
  int const usable = std::min(nAtoms, static_cast<int>(colours.size()));
  for (CXXSurfaceVertex& v : vertexList) {
    auto* atom = static_cast<CAtom*>(v.pointer(ha));
    if (!atom) continue;
    // The datum may be unset, or left by another selection: it counts only when it points
    // back at this atom within the colours given.
    int k = -1;
    if (atom->GetUDData(h, k) != mmdb::UDDATA_Ok || k < 0 || k >= usable || atoms[k] != atom) {
      continue;
    }
    const double* rgb = colours[k];
    v.setCoord(hc, CXXCoord(rgb[0], rgb[1], rgb[2]));
  }
  return 0;
}

namespace {

// Sum over the first n triangles of half the cross product length of their corner vectors.
template <typename Triangles, typename Vertices>
double Area(const Triangles& triangles, int n, const Vertices& vertices, unsigned handle) {
  double area = 0.0;
  for (int t = 0; t < n; ++t) {
    const CXXCoord& a = vertices[triangles[t].element(0)].coordRef(handle);
    const CXXCoord& b = vertices[triangles[t].element(1)].coordRef(handle);
    const CXXCoord& c = vertices[triangles[t].element(2)].coordRef(handle);
    area += 0.5 * ((a - b) ^ (c - b)).get3DLength();
  }
  return area;
}

}  // namespace

std::string CXXSurface::report() const {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << "This surface has " << numberOfVertices() << " vertices and " << triangleCount
    << " triangles" << std::endl;
  int const hv = getReadVectorHandle("vertices");
  if (hv >= 1) {
    s << "The Molecular surface area is " << Area(triangleList, triangleCount, vertexList, hv)
      << std::endl;
  }
  int const hs = getReadVectorHandle("accessibles");
  if (hs >= 1) {
    s << "The Solvent Accessible surface area is "
      << Area(triangleList, triangleCount, vertexList, hs) << std::endl;
  }
  for (const auto& [name, handle] : scalarHandles) {
    double min = 1e30, max = -1e30, sum = 0.0;
    for (const CXXSurfaceVertex& v : vertexList) {
      double const value = v.scalar(handle);
      if (value < min) min = value;
      if (value > max) max = value;
      sum += value;
    }
    double const mean = vertexList.empty() ? std::numeric_limits<double>::quiet_NaN()
                                           : sum / numberOfVertices();
    s << "Property Number " << handle << " Range " << min << " to " << max << " mean " << mean
      << std::endl;
  }
  return s.str();
}

double CXXSurface::getAtomRadius(CAtom* atom) {
  if (mmdbManager) {
    int const h = mmdbManager->GetUDDHandle(mmdb::UDR_ATOM, "PerAtomRadius");
    mmdb::realtype radius = 0.0;
    if (h > 0 && atom->GetUDData(h, radius) == mmdb::UDDATA_Ok) return radius;
  }
  return mmdb::getVdWaalsRadius(atom->element);
}

int CXXSurface::getIntegerUDDataOfAtom(CAtom* atom, int handle) {
  int value = 0;
  switch (atom->GetUDData(handle, value)) {
    case mmdb::UDDATA_WrongHandle: std::cout << " wrong UDD handle" << std::endl; break;
    case mmdb::UDDATA_WrongUDRType: std::cout << " wrong UDD registration type" << std::endl; break;
    case mmdb::UDDATA_NoData: std::cout << " UDD not found." << std::endl; break;
    default: break;
  }
  return value;
}

int CXXSurface::selectionStringToSelHnd(CMMDBManager* manager, std::string text) {
  int const selHnd = manager->NewSelection();
  manager->Select(selHnd, mmdb::STYPE_ATOM, text.c_str(), mmdb::SKEY_NEW);
  return selHnd;
}
