// The analytic surface of a real protein and of a generated globule, against the molecule model's slice method for the
// accessible area. Both sides take the coordinate library's van der Waals radii (no atom carries
// "PerAtomRadius"), so they describe the same atoms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <mmdb2/mmdb_manager.h>

#include "molecule/mmut_manager.h"
#include "molecule/sasarea.h"
#include "surface/CXXSurface.h"
#include "tests/harness/capture.h"
#include "tests/surface/hullforge_globule.h"

namespace {

const char* const kZincFinger = "/usr/share/doc/mustang-testdata/examples/pdbs/1ard.pdb";

double SegmentDistance(const CXXCoord& p, const CXXCoord& a, const CXXCoord& b) {
  CXXCoord const ab = b - a;
  double const lengthSq = ab.get3DLengthSq();
  double t = lengthSq > 0.0 ? ((p - a) * ab) / lengthSq : 0.0;
  t = std::max(0.0, std::min(1.0, t));
  return (p - (a + ab * t)).get3DLength();
}

// Pieces of neighbouring atoms meet without sharing vertices, so the mesh has borders along its
// seams; a border edge of a closed surface always runs beside another one. Returns, over the
// border edges once vertices at one point are taken as one, the largest distance from a point
// of an edge to the nearest other border edge.
double WidestGap(const CXXSurface& s, int hv) {
  std::map<std::tuple<long, long, long>, int> ids;
  std::vector<CXXCoord> points;
  std::vector<int> id(s.numberOfVertices());
  for (int v = 0; v < s.numberOfVertices(); ++v) {
    const CXXCoord& p = s.coordRef(hv, v);
    auto const key = std::make_tuple(std::lround(p.x() * 1e4), std::lround(p.y() * 1e4),
                                     std::lround(p.z() * 1e4));
    auto const found = ids.emplace(key, static_cast<int>(points.size()));
    if (found.second) points.push_back(p);
    id[v] = found.first->second;
  }
  std::map<std::pair<int, int>, int> uses;
  for (int t = 0; t < s.numberOfTriangles(); ++t) {
    for (int k = 0; k < 3; ++k) {
      int const a = id[s.vertex(t, k)], b = id[s.vertex(t, (k + 1) % 3)];
      if (a != b) ++uses[{std::min(a, b), std::max(a, b)}];
    }
  }
  std::vector<std::pair<int, int>> border;
  for (const auto& [edge, n] : uses) {
    if (n == 1) border.push_back(edge);
  }
  // Border edges by the 1 A cell of their midpoint; a gap under 1 A finds its partner there.
  auto cellOf = [](const CXXCoord& p) {
    return std::make_tuple(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())),
                           static_cast<int>(std::floor(p.z())));
  };
  std::map<std::tuple<int, int, int>, std::vector<int>> cells;
  for (size_t e = 0; e < border.size(); ++e) {
    cells[cellOf((points[border[e].first] + points[border[e].second]) * 0.5)].push_back(e);
  }
  double widest = 0.0;
  for (size_t e = 0; e < border.size(); ++e) {
    const CXXCoord& a = points[border[e].first];
    const CXXCoord& b = points[border[e].second];
    for (double f : {0.25, 0.5, 0.75}) {
      CXXCoord const q = a + (b - a) * f;
      auto const [cx, cy, cz] = cellOf(q);
      double nearest = 1.0;
      for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
          for (int k = -1; k <= 1; ++k) {
            auto const found = cells.find({cx + i, cy + j, cz + k});
            if (found == cells.end()) continue;
            for (int other : found->second) {
              if (static_cast<size_t>(other) == e) continue;
              nearest = std::min(nearest, SegmentDistance(q, points[border[other].first],
                                                          points[border[other].second]));
            }
          }
        }
      }
      widest = std::max(widest, nearest);
    }
  }
  return widest;
}

// The accessible area in the surface's report.
double ReportedAccessibleArea(const CXXSurface& s) {
  std::string const report = s.report();
  std::string const key = "The Solvent Accessible surface area is ";
  size_t const at = report.find(key);
  EXPECT_NE(at, std::string::npos) << report;
  if (at == std::string::npos) return 0.0;
  std::istringstream number(report.substr(at + key.size()));
  number.imbue(std::locale::classic());
  double area = 0.0;
  number >> area;
  return area;
}

TEST(AnalyticProteinSurface, ClosedWithTheSliceMethodsAccessibleArea) {
  hullforgetest::Model globule(hullforgetest::Globule(1000));
  struct Case {
    std::string file;
    int triangles;  // at least
  };
  for (const Case& k : {Case{kZincFinger, 100000}, Case{globule.file(), 300000}}) {
    SCOPED_TRACE(k.file);
    mmdb::InitMatType();
    CMMUTManager molecule;
    ASSERT_EQ(molecule.ReadCoorFile(k.file.c_str()), 0) << "needs mustang-testdata";
    CXXSurface s;
    int const all = s.selectionStringToSelHnd(&molecule, "/*/*/*/*");
    qeltest::Capture([&] { s.calculateFromAtoms(&molecule, all, 1.4, 0.2, false); });
    ASSERT_GT(s.numberOfTriangles(), k.triangles);

    int const hv = s.getReadVectorHandle("vertices");
    int const ha = s.getReadVectorHandle("accessibles");
    int const hn = s.getReadVectorHandle("normals");
    ASSERT_GE(std::min(hv, std::min(ha, hn)), 1);
    int nonFinite = 0;
    for (int v = 0; v < s.numberOfVertices(); ++v) {
      for (int h : {hv, ha, hn}) {
        const CXXCoord& c = s.coordRef(h, v);
        if (!(std::isfinite(c.x()) && std::isfinite(c.y()) && std::isfinite(c.z()))) ++nonFinite;
      }
    }
    EXPECT_EQ(nonFinite, 0);

    // Closed: the oriented facet areas cancel (a missing patch leaves its own area), and the
    // cracks along the seams are narrow.
    CXXCoord oriented;
    double area = 0.0;
    for (int t = 0; t < s.numberOfTriangles(); ++t) {
      const CXXCoord& a = s.coordRef(hv, t, 0);
      CXXCoord const cross = (s.coordRef(hv, t, 1) - a) ^ (s.coordRef(hv, t, 2) - a);
      oriented = oriented + cross * 0.5;
      area += 0.5 * cross.get3DLength();
    }
    EXPECT_LT(oriented.get3DLength(), 1e-3 * area);
    EXPECT_LT(WidestGap(s, hv), 0.15);

    CSASArea slices(&molecule);
    slices.SetUDD(molecule.RegisterUDReal(mmdb::UDR_ATOM, "atom_sas"), -1);
    int result = -1;
    qeltest::Capture([&] { result = slices.Calculate(0, false); });
    ASSERT_EQ(result, 0);
    ASSERT_GT(slices.totalArea, 1000.0);
    double const accessible = ReportedAccessibleArea(s);
    EXPECT_NEAR(accessible, slices.totalArea, 0.01 * slices.totalArea);
    // The probe rolls over the grooves that its centres trace around: the molecular surface is
    // the smaller of the two.
    EXPECT_LT(area, accessible);
  }
}

}  // namespace
