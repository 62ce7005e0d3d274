#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <mmdb2/mmdb_atom.h>

#include "surface/CXXSurface.h"
#include "tests/surface/hullforge_globule.h"
#include "tests/surface/hullforge_model.h"

namespace {

// The binned lookups of welding and atom assignment must give what a scan of everything in
// order gives, ties to the earlier, for points near, between and far from the atoms.
TEST(SurfaceLookups, NearestAtomAsAFullScan) {
  std::vector<hullforgetest::AtomLine> lines = hullforgetest::Globule(400);
  lines.push_back(lines[7]);  // a second atom on the same spot: the earlier one wins
  lines.push_back({" C  ", "UNK", "C", 400.0, -300.0, 5.0});
  hullforgetest::Model model(lines);
  int const all = model.SelectAll();
  std::vector<mmdb::Atom*> atoms = model.Atoms(all);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> near(-15.0, 15.0);
  CXXSurface s;
  std::vector<CXXCoord> points = {CXXCoord(atoms[7]->x, atoms[7]->y, atoms[7]->z),
                                  CXXCoord(1e6, 0, 0), CXXCoord(200.0, -150.0, 2.5)};
  for (int i = 0; i < 3000; ++i) points.emplace_back(near(random), near(random), near(random));
  for (size_t v = 0; v < points.size(); ++v) s.setCoord("vertices", static_cast<int>(v), points[v]);
  ASSERT_EQ(s.assignAtom(model.manager(), all), 0);
  for (size_t v = 0; v < points.size(); ++v) {
    mmdb::Atom* expected = nullptr;
    double best = 1e30;
    for (mmdb::Atom* a : atoms) {
      double const d = std::pow(a->x - points[v].x(), 2) + std::pow(a->y - points[v].y(), 2) +
                       std::pow(a->z - points[v].z(), 2);
      if (d < best) {
        best = d;
        expected = a;
      }
    }
    void* owner = nullptr;
    s.getPointer("atom", static_cast<int>(v), &owner);
    ASSERT_EQ(owner, expected) << v;
  }
}

TEST(SurfaceLookups, WeldingAsAFullScan) {
  // Points on a coarse lattice with jitter around the tolerance, so that chains of near
  // neighbours form and the first kept match matters; every tenth point comes twice. Welding
  // picks its candidates one way for usual tolerances and another for a tolerance of 0 or a
  // point too far out to bin.
  struct Case {
    double tolerance;
    bool farPoint;
  };
  for (const Case& c : {Case{0.005, false}, Case{0.02, false}, Case{0.0, false},
                        Case{0.005, true}}) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> lattice(0, 6);
    std::uniform_real_distribution<double> jitter(-0.006, 0.006);
    double const tolerance = c.tolerance;
    std::vector<CXXCoord> points, normals;
    for (int i = 0; i < 2000; ++i) {
      points.emplace_back(0.01 * lattice(random) + jitter(random), 0.01 * lattice(random),
                          jitter(random));
      normals.emplace_back(0, 0, lattice(random) < 5 ? 1 : -1);
      if (i % 10 == 0) {
        points.push_back(points.back());
        normals.push_back(normals.back());
      }
      if (c.farPoint && i == 1000) {
        points.emplace_back(1e300, 0, 0);
        normals.emplace_back(0, 0, 1);
      }
    }
    CXXSurface s;
    for (size_t v = 0; v < points.size(); ++v) {
      s.setCoord("vertices", static_cast<int>(v), points[v]);
      s.setCoord("normals", static_cast<int>(v), normals[v]);
    }
    s.compress(tolerance);
    auto close = [&](const CXXCoord& a, const CXXCoord& b) {
      for (int k = 0; k < 4; ++k) {
        if (!(std::fabs(static_cast<float>(a[k] - b[k])) <= tolerance)) return false;
      }
      return true;
    };
    std::vector<int> kept;
    for (size_t v = 0; v < points.size(); ++v) {
      bool matched = false;
      for (int k : kept) matched |= close(points[v], points[k]) && close(normals[v], normals[k]);
      if (!matched) kept.push_back(static_cast<int>(v));
    }
    ASSERT_EQ(s.numberOfVertices(), static_cast<int>(kept.size())) << tolerance;
    for (size_t m = 0; m < kept.size(); ++m) {
      double out[4];
      s.getCoord("vertices", static_cast<int>(m), out);
      EXPECT_EQ(out[0], points[kept[m]].x()) << tolerance;
    }
  }
}

}  // namespace
