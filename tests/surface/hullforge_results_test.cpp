// The meshes both surface constructions make of fixed inputs, pinned: vertex and triangle
// counts and sums over the vertex positions, so that a faster construction is seen to make the
// same surface. Three real fragments and two degenerate inputs (one atom; two atoms at one place
// beside a third).
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <mmdb2/mmdb_manager.h>

#include "surface/CXXSurface.h"
#include "tests/harness/capture.h"
#include "tests/surface/hullforge_geometry.h"
#include "tests/surface/hullforge_model.h"

namespace {

using hullforgetest::ReadCoord;

struct Pinned {
  int vertices, triangles;
  double sum, weighted;  // of x + y + z, and of x + 2 y + 3 z, over the vertices
};

struct Case {
  const char* name;
  std::string text;  // PDB text, or a mustang-testdata entry's name
  Pinned analytic, grid;
};

std::string Entry(const char* name) {
  return qeltest::ReadFile(std::string("/usr/share/doc/mustang-testdata/examples/pdbs/") + name + ".pdb");
}

std::string Atoms(std::vector<std::vector<double>> const& at) {
  std::string text;
  char line[96];
  int serial = 0;
  for (auto const& p : at) {
    ++serial;
    std::snprintf(line, sizeof line, "HETATM%5d  C   LIG A%4d    %8.3f%8.3f%8.3f  1.00  0.00           C\n", serial,
                  serial, p[0], p[1], p[2]);
    text += line;
  }
  return text + "END\n";
}

Pinned Measure(CXXSurface const& s) {
  Pinned p{s.numberOfVertices(), s.numberOfTriangles(), 0.0, 0.0};
  for (int v = 0; v < p.vertices; ++v) {
    CXXCoord const c = ReadCoord(s, "vertices", v);
    p.sum += c[0] + c[1] + c[2];
    p.weighted += c[0] + 2.0 * c[1] + 3.0 * c[2];
  }
  return p;
}

void Expect(Pinned const& got, Pinned const& want, std::string const& what) {
  EXPECT_EQ(got.vertices, want.vertices) << what;
  EXPECT_EQ(got.triangles, want.triangles) << what;
  // 1e-9 A per vertex at most.
  double const slack = 1e-9 * std::max(got.vertices, 1) * 6.0;
  EXPECT_NEAR(got.sum, want.sum, slack) << what;
  EXPECT_NEAR(got.weighted, want.weighted, slack) << what;
}

TEST(SameResults, BothSurfacesOfFixedInputs) {
  std::vector<Case> const cases = {
      {"2drp1", Entry("2drp1"),
       {23573, 40051, 1963.5790492173, -3875.6969026871},
       {12498, 24988, -301.9991371952, -3757.8124086320}},
      {"1ard", Entry("1ard"),
       {24636, 41799, -20967.3996689250, -115808.5310260163},
       {12376, 24748, -10769.7606517445, -55821.9933139576}},
      {"1zaa1", Entry("1zaa1"),
       {23466, 39773, 55416.3567065480, 34248.9546029040},
       {12190, 24376, 29257.6444912723, 16725.9335825346}},
      {"one atom", Atoms({{1.0, 2.0, 3.0}}),
       {128, 252, 787.5474792816, 1831.3462819442},
       {222, 440, 1332.0000000000, 3108.0000000000}},
      {"two at one place", Atoms({{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {1.5, 0.0, 0.0}}),
       {439, 824, 240.5998905470, 275.5019745596}, {506, 1008, -50.4701515708, -50.4701515708}},
  };
  mmdb::InitMatType();
  for (Case const& c : cases) {
    ASSERT_FALSE(c.text.empty()) << c.name << " needs mustang-testdata";
    qeltest::TempDir dir;
    qeltest::WriteFile(dir.file("in.pdb"), c.text);
    mmdb::Manager manager;
    ASSERT_EQ(manager.ReadCoorFile(dir.file("in.pdb").c_str()), 0) << c.name;
    int const all = manager.NewSelection();
    manager.Select(all, mmdb::STYPE_ATOM, "/*/*/*/*", mmdb::SKEY_NEW);
    CXXSurface analytic, grid;
    qeltest::Capture([&] {
      analytic.calculateFromAtoms(&manager, all, 1.4, 0.5235987755982988, false);
      grid.calculateQADFromAtoms(&manager, all, 1.4, 0.5);
    });
    Expect(Measure(analytic), c.analytic, std::string(c.name) + " analytic");
    Expect(Measure(grid), c.grid, std::string(c.name) + " grid");
  }
}

}  // namespace
