/*
 * Turns lipid records into solid primitives gathered in one PolyCollection. The atoms selected for
 * a record give a list of serial numbers, and a serial's place in that list is the index used to
 * fetch its colour. Heads are handled before tails, because their centres are collected on the way
 * and each tail is then lengthened towards the nearest one. A tail's points, normals and colours
 * are expanded by the same step count, so they have to stay matched point for point.
 */
#include "primitives/lipiddraw.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iostream>
#include <memory>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "molecule/mman_manager.h"
#include "primitives/cdisplayobject.h"
#include "primitives/collections.h"
#include "primitives/ribbons.h"
#include "primitives/sphere.h"
#include "primitives/spheroid.h"
#include "support/settingsbag/paramsmanager.h"
#include "support/splinekit/splines.h"

namespace {

constexpr double kHeadMargin = 0.7;  // added to every head radius and semi-axis
// Taken as it stands for a head of one atom, which gets no margin on top.
constexpr double kOneAtomRadius = 1.0;
constexpr double kAlpha = 1.0;

using Colour = std::unique_ptr<double[]>;

// The first position of the serial number in the selection's list, 0 when it is not there.
int PositionOf(std::vector<int> const& serials, int serial) {
  // A serial that is missing therefore takes the colour of the first selected atom.
  auto const at = std::find(serials.begin(), serials.end(), serial);
  return at == serials.end() ? 0 : int(at - serials.begin());
}

void DrawHead(PolyCollection& out, std::vector<Cartesian> const& head, int colourIndex,
              AtomColourVector& colours, int quality) {
  Cartesian const c = Cartesian::MidPoint(head);
  Colour const colour(colours.GetRGB(colourIndex));
  // Up to three points always lie in one plane, so an ellipsoid would have no spread along one
  // axis; a sphere is used instead. Two atoms 1.5 apart lie 0.75 from the centre and give a radius
  // of 1.45.
  if (head.size() < 4) {
    double radius = kOneAtomRadius;
    if (head.size() > 1) {
      double farthest = 0.0;
      for (Cartesian const& p : head) farthest = std::max(farthest, (p - c).length());
      radius = farthest + kHeadMargin;
    }
    out.add_primitive(new SphereElement(c, colour.get(), c, radius, kAlpha, quality, 0));
    return;
  }
  // Two standard deviations along each principal axis; a flat head's rounding below zero
  // counts as no spread.
  std::vector<Cartesian> const pca = Cartesian::PrincipalComponentAnalysis(head);
  // Entries 0 to 2 of the result serve as the axes and entry 4 as the variances along them. A
  // variance of 0.25 gives a semi-axis of 2 * 0.5 + 0.7 = 1.7, and none gives 0.7.
  Cartesian const& variance = pca[4];
  auto semiAxis = [](double v) { return 2.0 * std::sqrt(std::max(v, 0.0)) + kHeadMargin; };
  out.add_primitive(new SpheroidElement(c, colour.get(), c, semiAxis(variance.x),
                                        semiAxis(variance.y), semiAxis(variance.z), pca[0],
                                        pca[1], pca[2], kAlpha, quality, 0, 1, 0));
}

// Where the tail was lengthened towards a head.
enum class Bend { kNone, kBeforeFirst, kAfterLast };

// Adds one bond length at the tail end nearest a head centre, aimed at that centre; the first
// end and the earlier centre win ties.
Bend BendTowardsHead(std::vector<Cartesian>& points, std::vector<Cartesian> const& centres) {
  if (centres.empty()) return Bend::kNone;
  bool atFirst = true;
  size_t nearest = 0;
  double best = (points.front() - centres[0]).length();
  for (int end = 0; end < 2; ++end) {
    Cartesian const& e = end == 0 ? points.front() : points.back();
    // The first end and centre 0 already seed best, so the first end starts at centre 1.
    for (size_t c = end == 0 ? 1 : 0; c < centres.size(); ++c) {
      double const d = (e - centres[c]).length();
      if (d < best) {
        best = d;
        nearest = c;
        atFirst = end == 0;
      }
    }
  }
  size_t const m = points.size();
  Cartesian const e = atFirst ? points[0] : points[m - 1];
  Cartesian const n = atFirst ? points[1] : points[m - 2];
  Cartesian u = centres[nearest] - e;
  u.normalize(1.0);
  // The step repeats the length of the bond at that end, however far the centre is: an end bond of
  // 1.5 puts the new point 1.5 further on.
  Cartesian const added = e + (e - n).length() * u;
  if (atFirst) {
    points.insert(points.begin(), added);
    return Bend::kBeforeFirst;
  }
  points.push_back(added);
  return Bend::kAfterLast;
}

// Unit normals of the bends at the interior points, the end ones repeated, all turned to one
// side.
std::vector<Cartesian> SideNormals(std::vector<Cartesian> const& p) {
  // One bend per interior point, so at least three points are needed; five points give three bends
  // and, with the ends repeated, five normals.
  std::vector<Cartesian> bends;
  for (size_t i = 1; i + 1 < p.size(); ++i) {
    Cartesian n = Cartesian::CrossProduct(p[i] - p[i - 1], p[i + 1] - p[i]);
    n.normalize(1.0);
    bends.push_back(n);
  }
  std::vector<Cartesian> normals;
  normals.push_back(bends.front());
  normals.insert(normals.end(), bends.begin(), bends.end());
  normals.push_back(bends.back());
  // In a zigzag chain the cross products alternate in sign, which would flip the tube's frame from
  // atom to atom. Each normal is compared with its already turned predecessor, so +z, -z, +z
  // becomes +z, +z, +z.
  for (size_t k = 1; k < normals.size(); ++k)
    if (Cartesian::DotProduct(normals[k], normals[k - 1]) < 0.0) normals[k] = -normals[k];
  return normals;
}

void DrawTail(PolyCollection& out, std::vector<Cartesian> const& tail,
              std::vector<int> const& colourIndex, std::vector<Cartesian> const& centres,
              AtomColourVector& colours, int quality, double width) {
  std::vector<Cartesian> points = tail;
  Bend const bend = BendTowardsHead(points, centres);
  std::vector<Cartesian> const normals = SideNormals(points);
  // Quality -1 and below would ask for a curve of no points per step.
  unsigned const a = unsigned(std::max(quality + 1, 1));
  std::vector<Cartesian> const curve = BezierCurve(points, a);
  std::vector<Cartesian> const curveNormals = BezierCurve(normals, a);

  std::vector<Cartesian> pointColours;
  auto enter = [&](int index, unsigned times) {
    Colour const c(colours.GetRGB(index));
    pointColours.insert(pointColours.end(), times, Cartesian(c.get()));
  };
  // The added point borrows the colour of the end it extends, on the matching side. With quality
  // 1, a is 2: a bent tail of five atoms gets 6 * 2 entries, and the last colour repeated twice
  // makes 14.
  if (bend == Bend::kBeforeFirst) enter(colourIndex.front(), a);
  for (int index : colourIndex) enter(index, a);
  if (bend == Bend::kAfterLast) enter(colourIndex.back(), a);
  pointColours.insert(pointColours.end(), a, pointColours.back());

  std::vector<Cartesian> binormals;
  for (size_t k = 0; k + 1 < curve.size(); ++k) {
    Cartesian t = curve[k] - curve[k + 1];
    t.normalize(1.0);
    Cartesian n = curveNormals[k];
    n.normalize(1.0);
    Cartesian b = Cartesian::CrossProduct(t, n);
    b.normalize(1.0);
    binormals.push_back(b);
  }
  // The last point has no successor, so it reuses the binormal before it and there is one for each
  // curve point.
  binormals.push_back(binormals.back());

  Colour const base(colours.GetRGB(colourIndex.front()));
  out.add_primitive(new Ribbon(curve, curveNormals, binormals, base.get(), curve.front(),
                               pointColours, width, width, width, kAlpha, 8 * quality + 8,
                               int(a), 0));
}

}  // namespace

void DrawLipids(Displayobject& obj, std::vector<MMUTLipid> const& lipids, CMMANManager* molecule,
                AtomColourVector* colours, CParamsManager const& params,
                CParamsManager const& global) {
  std::clock_t const start = std::clock();
  if (lipids.empty()) return;
  auto* collection = new PolyCollection();
  int const quality = global.GetInt("solid_quality");
  for (MMUTLipid const& lipid : lipids) {
    PPCAtom atoms = nullptr;
    int nAtoms = 0;
    if (molecule) molecule->GetSelIndex(lipid.selection_handle, atoms, nAtoms);
    if (!atoms || nAtoms <= 0) continue;
    std::vector<int> serials;
    for (int i = 0; i < nAtoms; ++i) serials.push_back(atoms[i]->serNum);

    std::vector<Cartesian> centres;
    for (size_t h = 0; h < lipid.heads.size(); ++h) {
      std::vector<Cartesian> const& head = lipid.heads[h];
      if (head.empty()) continue;
      // Only heads with points add a centre, and the list starts afresh for each record, so a tail
      // is aimed at heads of its own lipid alone.
      centres.push_back(Cartesian::MidPoint(head));
      bool const numbered = h < lipid.head_serials.size() && !lipid.head_serials[h].empty();
      int const index = numbered ? PositionOf(serials, lipid.head_serials[h][0]) : 0;
      DrawHead(*collection, head, index, *colours, quality);
    }

    for (size_t t = 0; t < lipid.tails.size(); ++t) {
      std::vector<Cartesian> const& tail = lipid.tails[t];
      // The later steps depend on this: BendTowardsHead reads the neighbour of an end and
      // SideNormals needs an interior point.
      if (tail.size() <= 3) continue;
      // One colour position per tail atom: its serial's first place in the selection.
      std::vector<int> colourIndex;
      for (size_t k = 0; k < tail.size(); ++k) {
        bool const numbered = t < lipid.tail_serials.size() && k < lipid.tail_serials[t].size();
        colourIndex.push_back(numbered ? PositionOf(serials, lipid.tail_serials[t][k]) : 0);
      }
      double const width = params.GetFloat("worm_width");
      DrawTail(*collection, tail, colourIndex, centres, *colours, quality, width);
    }
  }
  // Reached also when every record was skipped, so an empty collection can be added.
  obj.add_primitive(collection);
  std::cout << "Time for lipid draw " << double(std::clock() - start) / CLOCKS_PER_SEC << "\n";
}
