/*
 * Copies a box of grid points around a centre out of a crystallographic map, runs the base class's
 * surface, chicken-wire or plane-contour generators on it, and hands the results back in
 * orthogonal coordinates. The generators work in steps of 1 from the box's low corner, so stored
 * vertices are in box grid units and are converted only when fetched. That conversion depends on
 * box, cell_ and sampling_, which must belong to the same run as the vertices. Both generating
 * methods therefore clear older results before they replace any of these, and the getters are
 * meant to follow them.
 */
#include "maps/CXMapIsoSurface.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>

#include "maps/clip_map_points.h"

namespace {

// Boxes past this many points are not contoured: their float copy alone would take 256 MB.
double const kMaxBoxPoints = double(1 << 26);
// Corner coordinates are kept well inside int, so that counts and loops cannot overflow.
double const kMaxCorner = double(1 << 30);
// CONTOURS and MASK make at most this many levels or bands per side.
double const kMaxLevels = 10000.0;
// The count that selects the mask mode of the plane contours.
int const kBandMode = -999999;

// A number in plain decimals, whatever the locale.
std::string Decimal(double value) {
  // The largest double has 309 digits before the point, so with a sign and no decimals it still
  // fits.
  char text[400];
  std::to_chars_result const r =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0);
  return std::string(text, r.ptr);
}

// The shortest decimals that read back as the value, whatever the locale.
std::string Number(double value) {
  char text[64];
  std::to_chars_result const r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

// The line break is joined on first, so the message reaches the stream in one insertion.
void Report(std::string const& text) { std::cout << text + "\n" << std::flush; }

}  // namespace

template <class T>
CXMapIsoSurface<T>::CXMapIsoSurface() {}

// The base class depends on T, so its members are found only through this-> here and in the
// methods below.
template <class T>
CXMapIsoSurface<T>::~CXMapIsoSurface() {
  this->DeleteSurface();
}

// Runs first in both generators, so a refused box or step leaves empty results, not those of an
// earlier call.
template <class T>
void CXMapIsoSurface<T>::ClearResults() {
  this->DeleteSurface();
  this->m_lineVertices.clear();
  this->m_maskVertices.clear();
  this->m_nClippedIndices = 0;
}

// Gives the size that the box limit is applied to when only part of the box is copied: the held
// points inside the box or its largest face, whichever is more. A box of -5 to 5 on each axis with
// 0 to 20 held has 6 x 6 x 6 = 216 held points against a face of 121, so 216. With no overlap the
// face alone counts.
template <class T>
double CXMapIsoSurface<T>::HeldPoints(double const first[3], double const last[3],
                                      clipper::Grid_range const& held) {
  int const low[3] = {held.min().u(), held.min().v(), held.min().w()};
  int const high[3] = {held.max().u(), held.max().v(), held.max().w()};
  double inside = 1.0, side[3];
  for (int i = 0; i < 3; ++i) {
    side[i] = last[i] - first[i] + 1.0;
    inside *= std::max(0.0, std::min(last[i], double(high[i])) - std::max(first[i], double(low[i])) + 1.0);
  }
  return std::max({inside, side[0] * side[1], side[0] * side[2], side[1] * side[2]});
}

template <class T>
bool CXMapIsoSurface<T>::RadiusBox(clipper::Xmap<T> const& map, T radius, Cartesian const& centre,
                                   clipper::Grid_range& range, clipper::Grid_range const* held) {
  // A radius that is negative, zero, NaN or infinite becomes 0, which leaves a box of one grid
  // point.
  double const r = (std::isfinite(double(radius)) && radius > 0) ? double(radius) : 0.0;
  clipper::Cell const& cell = map.cell();
  clipper::Grid_sampling const& sampling = map.grid_sampling();
  clipper::Vec3<> const f =
      cell.matrix_frac() * clipper::Vec3<>(centre.x, centre.y, centre.z);
  // The radius is measured along the cell axes. In a right-angled cell with a = 50 and nu = 100, a
  // centre at x = 10 and radius 5 give 0.2 plus or minus 0.1, so grid points 10 to 30, which is 21
  // points.
  double const half[3] = {r / cell.a(), r / cell.b(), r / cell.c()};
  int const n[3] = {sampling.nu(), sampling.nv(), sampling.nw()};
  double first[3], last[3], count = 1.0;
  for (int i = 0; i < 3; ++i) {
    first[i] = std::nearbyint((f[i] - half[i]) * n[i]);
    last[i] = std::nearbyint((f[i] + half[i]) * n[i]);
    count *= last[i] - first[i] + 1.0;
  }
  if (held) count = HeldPoints(first, last, *held);
  // Written as a negated "<=" so that a NaN count is refused as well. Everything stays in double
  // up to this point, because a huge radius would not fit an int.
  if (!(count <= kMaxBoxPoints)) {
    Report("Contouring box too large: " + Decimal(count));
    return false;
  }
  // A small box can still lie far from the grid's start, so the corners need a check of their own
  // before they are turned into int. It also stops a NaN centre in the held case, where HeldPoints
  // can return 0 for it.
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(first[i]) <= kMaxCorner && std::fabs(last[i]) <= kMaxCorner)) {
      Report("Contouring box outside the grid: " + Decimal(first[0]) + " " + Decimal(first[1]) +
             " " + Decimal(first[2]));
      return false;
    }

  clipper::Coord_grid const low{int(first[0]), int(first[1]), int(first[2])};
  clipper::Coord_grid const high{int(last[0]), int(last[1]), int(last[2])};
  range = clipper::Grid_range(low, high);
  return true;
}

// Makes the chicken wire with only the held part of the box copied, the rest being read from the
// map on request. Points near the given positions are flagged, and the base class gets the copy,
// the flags and the reader together.
template <class T>
void CXMapIsoSurface<T>::GenerateChickenWire_from_Xmap(clipper::Xmap<T>& map, T level, T radius,
                                                       Cartesian centre,
                                                       clipper::Grid_range const& held,
                                                       std::vector<Cartesian> const& positions,
                                                       double reach) {
  ClearResults();
  clipper::Grid_range range;
  if (!RadiusBox(map, radius, centre, range, &held)) return;
  // The whole box is stored, not just its held part, since vertices are counted from the box's low
  // corner.
  box = range;
  clipper::Coord_grid const low = box.min(), high = box.max();
  int const from[3] = {std::max(held.min().u(), low.u()), std::max(held.min().v(), low.v()),
                       std::max(held.min().w(), low.w())};
  int const to[3] = {std::min(held.max().u(), high.u()), std::min(held.max().v(), high.v()),
                     std::min(held.max().w(), high.w())};
  int const base[3] = {low.u(), low.v(), low.w()};
  // First and last held index for each axis, counted from the box corner: a box from -5 to 5 with
  // 0 to 20 held gives 5 and 10.
  unsigned int inner[6];
  for (int k = 0; k < 3; ++k) {
    // Nothing held lies in the box, so the results stay empty. The cell and sampling are still
    // renewed to match the new box.
    if (from[k] > to[k]) {
      cell_ = map.cell();
      sampling_ = map.grid_sampling();
      return;
    }
    inner[2 * k] = unsigned(from[k] - base[k]);
    inner[2 * k + 1] = unsigned(to[k] - base[k]);
  }
  int const nu = to[0] - from[0] + 1, nv = to[1] - from[1] + 1, nw = to[2] - from[2] + 1;
  // u runs fastest, then v, then w. The size_t factor comes first so that the product is not
  // formed in int.
  std::unique_ptr<T[]> values(new T[std::size_t(nu) * nv * nw]);
  typename clipper::Xmap<T>::Map_reference_coord ref(map);
  T* out = values.get();
  // The map is looked up by coordinate once per row and then stepped along u, which is cheaper
  // than a fresh symmetry search for each point.
  for (int w = from[2]; w <= to[2]; ++w)
    for (int v = from[1]; v <= to[1]; ++v) {
      ref.set_coord(clipper::Coord_grid(from[0], v, w));
      for (int u = 0; u < nu; ++u, ref.next_u()) *out++ = map[ref];
    }
  // The held points from which an edge may carry a segment's first end within reach of a
  // position: those within reach and an edge's length of one.
  std::vector<unsigned char> wanted(std::size_t(nu) * nv * nw, 0);
  clipper::Cell const& cell = map.cell();
  clipper::Grid_sampling const& sampling = map.grid_sampling();
  clipper::Mat33<> const frac = cell.matrix_frac(), orth = cell.matrix_orth();
  int const n[3] = {sampling.nu(), sampling.nv(), sampling.nw()};
  // The longest grid step along a cell axis stands for the edge length, and 0.01 is slack for
  // rounding. A reach of 2 with steps of 0.5 gives 2.51. A negative or non-finite reach counts as
  // 0.
  double const step = std::max({cell.a() / n[0], cell.b() / n[1], cell.c() / n[2]});
  double const near = (std::isfinite(reach) && reach > 0.0 ? reach : 0.0) + step + 0.01;
  for (Cartesian const& p : positions) {
    if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) continue;
    clipper::Vec3<> const f = frac * clipper::Vec3<>(p.x, p.y, p.z);
    int lo[3], hi[3];
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
      // The length of row k of the fractional matrix is the most that coordinate k can change per
      // unit of distance, so this range encloses the whole sphere even in a skew cell. With a = 50
      // at right angles, 2.51 becomes 0.0502, or 5.02 points of 100.
      double const along = near * std::sqrt(frac(k, 0) * frac(k, 0) + frac(k, 1) * frac(k, 1) + frac(k, 2) * frac(k, 2));
      lo[k] = int(std::max(std::ceil((f[k] - along) * n[k]), double(from[k])));
      hi[k] = int(std::min(std::floor((f[k] + along) * n[k]), double(to[k])));
      inside = inside && lo[k] <= hi[k];
    }
    // A position whose range misses the held part on one axis flags nothing. Positions are used as
    // given, without moving them to a symmetry copy.
    if (!inside) continue;
    for (int w = lo[2]; w <= hi[2]; ++w)
      for (int v = lo[1]; v <= hi[1]; ++v) {
        // Same layout as values: u fastest, counted from the held corner.
        unsigned char* row = wanted.data() + (std::size_t(w - from[2]) * nv + (v - from[1])) * nu;
        for (int u = lo[0]; u <= hi[0]; ++u) {
          clipper::Vec3<> const g = orth * clipper::Vec3<>(double(u) / n[0], double(v) / n[1], double(w) / n[2]);
          double const dx = g[0] - p.x, dy = g[1] - p.y, dz = g[2] - p.z;
          // The index range is a box around the sphere, so the true distance is checked here.
          // Flags are only ever set, so overlapping positions do no harm.
          if (dx * dx + dy * dy + dz * dz <= near * near) row[u - from[0]] = 1;
        }
      }
  }
  // Takes indices counted from the box corner, as the generator does, and adds the corner back for
  // the map. It holds references to base and map, so it must not outlive this call.
  auto outside = [&](unsigned int x, unsigned int y, unsigned int z) {
    return map.get_data(clipper::Coord_grid(base[0] + int(x), base[1] + int(y), base[2] + int(z)));
  };
  // Cell counts are one less than point counts. Unit steps and a zero origin leave the vertices in
  // box grid units, which ToOrthogonal expects.
  this->GenerateChickenWireHeld(values.get(), inner, wanted.data(), outside, level, unsigned(box.nu() - 1),
                                unsigned(box.nv() - 1), unsigned(box.nw() - 1), 1.0f, 1.0f, 1.0f,
                                0.0, 0.0, 0.0);
  values.reset();
  // Converting line vertices needs just these two, so the map itself is not copied into xmap,
  // which returnNormals_new reads.
  cell_ = map.cell();
  sampling_ = map.grid_sampling();
}

// Plot type 0 makes a surface, 1 chicken wire, 2 contour lines on the plane and 3 filled bands on
// it. With another value the box and map are still stored but nothing is generated.
template <class T>
void CXMapIsoSurface<T>::GenerateSurface_from_Xmap(clipper::Xmap<T>& map, T level, T radius,
                                                   Cartesian centre, int plot_type,
                                                   Plane& plane, double step) {
  // Earlier results would be converted on this call's box.
  ClearResults();
  clipper::Grid_range range;
  if (!RadiusBox(map, radius, centre, range)) return;
  // The levels of the plane generators, checked before anything is copied.
  int levels = 0;
  if (plot_type == 2 || plot_type == 3) {
    // The first test is negated so that a NaN step is refused along with zero and negative ones.
    if (!(step > 0.0) || !std::isfinite(step)) {
      Report("Contour level step not above 0: " + Number(step));
      return;
    }
    double const quotient = std::fabs(double(level) / step);
    if (!(quotient <= kMaxLevels)) {
      Report("Too many contour levels: " + Decimal(std::trunc(quotient)));
      return;
    }
    // Cut down to a whole number: level 1 at step 0.3 gives 3. A step larger than the level gives
    // 0, which means no contour lines, or a single band for the mask.
    levels = int(quotient);
  }

  box = range;
  clipper::Coord_grid const low = box.min(), high = box.max();
  int const nu = box.nu(), nv = box.nv(), nw = box.nw();
  std::unique_ptr<T[]> values(new T[std::size_t(nu) * nv * nw]);
  typename clipper::Xmap<T>::Map_reference_coord ref(map);
  T* out = values.get();
  for (int w = low.w(); w <= high.w(); ++w)
    for (int v = low.v(); v <= high.v(); ++v) {
      ref.set_coord(clipper::Coord_grid(low.u(), v, w));
      for (int u = 0; u < nu; ++u, ref.next_u()) *out++ = map[ref];
    }

  unsigned int const cx = nu - 1, cy = nv - 1, cz = nw - 1;
  // Only the direction of the caller's plane is used; its D is replaced so that the plane passes
  // through (nu / 2, nv / 2, nw / 2). For 21 points per axis and the normal (0, 0, 1) that is D =
  // -10.5, the plane z = 10.5 in box grid units.
  Plane section(plane.get_A(), plane.get_B(), plane.get_C(),
                -(plane.get_A() * nu / 2.0 + plane.get_B() * nv / 2.0 + plane.get_C() * nw / 2.0));
  switch (plot_type) {
    case 0:
      this->GenerateSurface(values.get(), level, cx, cy, cz, 1.0f, 1.0f, 1.0f);
      break;
    case 1:
      this->GenerateChickenWire(values.get(), level, level, 1, cx, cy, cz, 1.0f, 1.0f, 1.0f, 0.0,
                                0.0, 0.0);
      break;
    case 2:
      section.Normalize();
      // The lower bound has to come first. With 4 levels, a level of 1 draws 0, 0.25, 0.5 and
      // 0.75, and a level of -1 draws -1, -0.75, -0.5 and -0.25.
      if (level > 0)
        this->GenerateContours(values.get(), T(0), level, levels, cx, cy, cz, 1.0f, 1.0f, 1.0f,
                               0.0, 0.0, 0.0, section);
      else
        this->GenerateContours(values.get(), level, T(0), levels, cx, cy, cz, 1.0f, 1.0f, 1.0f,
                               0.0, 0.0, 0.0, section);
      break;
    case 3: {
      section.Normalize();
      double const L = std::fabs(double(level));
      // An odd count puts one band evenly around zero. Level 1 at step 0.5 gives 2 levels, so 5
      // bands of width 0.4: -1 to -0.6, -0.6 to -0.2, -0.2 to 0.2, and so on up to 1.
      int const bands = 2 * levels + 1;
      double const width = 2.0 * L / bands;
      this->m_maskVertices.clear();
      for (int i = 0; i < bands; ++i) {
        // The band mode adds to the last list, so opening one per band keeps list i for band i
        // even when the band is empty.
        this->m_maskVertices.emplace_back();
        // The upper bound of band i and the lower bound of band i + 1 come from the same
        // expression and round alike, so neighbouring bands meet without a gap.
        this->GenerateContours(values.get(), T(-L + i * width), T(-L + (i + 1) * width),
                               kBandMode, cx, cy, cz, 1.0f, 1.0f, 1.0f, 0.0, 0.0, 0.0, section);
      }
      break;
    }
    default:
      break;
  }
  // The generators keep a pointer to the grid they read; it goes with the array.
  if (this->m_pGrid == values.get()) this->m_pGrid = nullptr;
  values.reset();
  xmap = map;
  cell_ = xmap.cell();
  sampling_ = xmap.grid_sampling();
}

template <class T>
void CXMapIsoSurface<T>::ToOrthogonal(double* xyz) const {
  clipper::Coord_grid const low = box.min();
  clipper::Vec3<> const frac((low.u() + xyz[0]) / sampling_.nu(), (low.v() + xyz[1]) / sampling_.nv(),
                             (low.w() + xyz[2]) / sampling_.nw());
  clipper::Vec3<> const p = cell_.matrix_orth() * frac;
  xyz[0] = p[0];
  xyz[1] = p[1];
  xyz[2] = p[2];
}

template <class T>
void CXMapIsoSurface<T>::ToOrthogonal(std::vector<double>& points) const {
  // ToOrthogonal's own sums, with the matrix and the corner taken once.
  clipper::Mat33<> const orth = cell_.matrix_orth();
  clipper::Coord_grid const low = box.min();
  double const lu = low.u(), lv = low.v(), lw = low.w();
  double const nu = sampling_.nu(), nv = sampling_.nv(), nw = sampling_.nw();
  std::size_t const n = points.size();
  double* v = points.data();
  for (std::size_t i = 0; i + 2 < n; i += 3) {
    clipper::Vec3<> const frac((lu + v[i]) / nu, (lv + v[i + 1]) / nv, (lw + v[i + 2]) / nw);
    clipper::Vec3<> const p = orth * frac;
    v[i] = p[0];
    v[i + 1] = p[1];
    v[i + 2] = p[2];
  }
}

// The base class is asked for vertices without a shift, since the box corner is added in the
// conversion. The array belongs to the caller and is released with delete[].
template <class T>
double* CXMapIsoSurface<T>::returnVertices() {
  double* out = CIsoSurface<T>::returnVertices(0.0, 0.0, 0.0);
  for (std::size_t i = 0; i < this->m_nVertices; ++i) ToOrthogonal(out + 3 * i);
  return out;
}

template <class T>
double* CXMapIsoSurface<T>::returnNormals_new() {
  // Points go to orthogonal space by M = O diag(1/Nu, 1/Nv, 1/Nw), normals by M^-T =
  // F^T diag(Nu, Nv, Nw): a box grid whose steps differ, or a cell that is not orthogonal,
  // would otherwise tilt them off the surface.
  double* out = CIsoSurface<T>::returnNormals_new();
  clipper::Grid_sampling const& sampling = xmap.grid_sampling();
  clipper::Mat33<> const F = xmap.cell().matrix_frac();
  double const scale[3] = {double(sampling.nu()), double(sampling.nv()), double(sampling.nw())};
  for (std::size_t i = 0; i < this->m_nVertices; ++i) {
    double* n = out + 3 * i;
    // Only the ratios matter, as the result is brought back to unit length. In a right-angled cell
    // with a = 50, b = 100 and 100 points along both, (0.71, 0.71, 0) becomes (0.89, 0.45, 0).
    double const g[3] = {n[0] * scale[0], n[1] * scale[1], n[2] * scale[2]};
    double t[3];
    for (int j = 0; j < 3; ++j) t[j] = F(0, j) * g[0] + F(1, j) * g[1] + F(2, j) * g[2];
    double const length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    // A normal that summed to nothing stays (0, 0, 0).
    for (int j = 0; j < 3; ++j) n[j] = length > 0.0 ? t[j] / length : t[j];
  }
  return out;
}

template <class T>
unsigned int* CXMapIsoSurface<T>::returnIndices() const {
  return CIsoSurface<T>::returnIndices();
}

// Keeps each triangle with at least one vertex in the region around the positions. The array has
// room for all triangles, but only the first 3 * m_nClippedIndices entries are filled: that member
// counts triangles, not indices. The caller owns the array.
template <class T>
unsigned int* CXMapIsoSurface<T>::returnClippedIndices(std::vector<Cartesian>& positions,
                                                      double radius) {
  this->m_nClippedIndices = this->m_nTriangles;
  // Without positions, or with five vertices or fewer, the full index list is returned, and the
  // count set above already fits it.
  if (positions.empty() || this->m_nVertices <= 5) return returnIndices();
  // Fetched in orthogonal coordinates, the space in which the region tests them.
  std::unique_ptr<double[]> vertices(returnVertices());
  unsigned int* out = new unsigned int[std::size_t(3) * this->m_nTriangles];
  ClipRegion region(positions, radius);
  // A vertex is shared by several triangles: each is tested once, when first asked for.
  std::vector<unsigned char> known(this->m_nVertices, 0);
  // In known, 0 means not tested yet, 1 inside and 2 outside.
  auto passes = [&](unsigned int v) {
    if (!known[v]) {
      double const* p = vertices.get() + 3 * std::size_t(v);
      known[v] = region.Passes(p[0], p[1], p[2]) ? 1 : 2;
    }
    return known[v] == 1;
  };
  std::size_t kept = 0;
  for (std::size_t t = 0; t < this->m_nTriangles; ++t) {
    unsigned int const* id = this->m_indexArray + 3 * t;
    if (passes(id[0]) || passes(id[1]) || passes(id[2])) {
      out[3 * kept] = id[0];
      // The second and third indices change places, which reverses the triangle's winding relative
      // to m_indexArray.
      out[3 * kept + 1] = id[2];
      out[3 * kept + 2] = id[1];
      ++kept;
    }
  }
  this->m_nClippedIndices = static_cast<unsigned int>(kept);
  return out;
}

template <class T>
std::vector<std::pair<Cartesian, Cartesian> > CXMapIsoSurface<T>::returnTriangles() const {
  std::vector<std::pair<Cartesian, Cartesian> > pairs = CIsoSurface<T>::returnTriangles();
  // Both members of a pair are converted as positions, box corner included.
  for (std::pair<Cartesian, Cartesian>& pair : pairs)
    for (Cartesian* c : {&pair.first, &pair.second}) {
      double xyz[3] = {c->x, c->y, c->z};
      ToOrthogonal(xyz);
      *c = Cartesian(xyz[0], xyz[1], xyz[2], 1.0);
    }
  return pairs;
}

// Works on a copy, so the stored list stays in box grid units and a second call gives the same
// points.
template <class T>
std::vector<double> CXMapIsoSurface<T>::GetChickenVertices() {
  // Converted as they are copied: the list runs to millions of points.
  std::vector<double> points = qelmaps::BulkCopy(this->m_lineVertices);
  ToOrthogonal(points);
  return points;
}

// Moves the list out without copying it. The stored list is empty afterwards, so a second call
// returns nothing until lines are generated again.
template <class T>
std::vector<double> CXMapIsoSurface<T>::TakeChickenVertices() {
  std::vector<double> points;
  points.swap(this->m_lineVertices);
  ToOrthogonal(points);
  return points;
}

// The outer index is the band number, lowest values first, and the stored lists stay in box grid
// units.
template <class T>
std::vector<std::vector<double> > CXMapIsoSurface<T>::GetMaskVertices() {
  std::vector<std::vector<double> > lists = this->m_maskVertices;
  for (std::vector<double>& list : lists)
    for (std::size_t i = 0; i + 2 < list.size(); i += 3) ToOrthogonal(&list[i]);
  return lists;
}

// The methods are defined in this source file, so other files can use the class only for the type
// instantiated here.
template class CXMapIsoSurface<float>;
