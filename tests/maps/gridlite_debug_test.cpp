// The small-triangle helpers and the debug reports.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

#include "tests/harness/capture.h"
#include "tests/maps/gridlite_support.h"

namespace {

using gridlitetest::Engine;
using gridlitetest::Grid;

// Case 1 of one cell: vertices (l/2, 0, 0), (0, l/2, 0), (0, 0, l/2); the triangle's first
// corner is on edge 0, (0, l/2, 0), so both other corners differ from it by l/2.
void CornerCell(Engine& iso, float length) {
  // Built on the first call and shared by later ones. Only point (0, 0, 0) lies below the level
  // 0.5; the other seven are 1, so each crossed edge is cut at its midpoint.
  static Grid g = [] {
    Grid grid(2, 2, 2, 1.0f);
    grid.at(0, 0, 0) = 0.0f;
    return grid;
  }();
  iso.GenerateSurface(g.data(), 0.5f, 1, 1, 1, length, length, length);
}

TEST(GridliteDebug, SmallTriangleIsStrictAgainstATenth) {
  Engine iso;
  CornerCell(iso, 0.2f);  // differences of exactly 0.1f
  EXPECT_FALSE(iso.isSmallTriangle(0));
  // Half of 0.19 is 0.095, just under the limit.
  CornerCell(iso, 0.19f);
  EXPECT_TRUE(iso.isSmallTriangle(0));
  CornerCell(iso, 1.0f);
  EXPECT_FALSE(iso.isSmallTriangle(0));
  // Moves all three corners to their mean, (0.5 + 0 + 0) / 3 = 1/6 on each axis, so the
  // differences drop to zero.
  iso.adjustVertices(0);
  EXPECT_TRUE(iso.isSmallTriangle(0));
  // The caller owns the returned array: nine doubles, three corners of x, y, z.
  std::unique_ptr<double[]> v(iso.returnVertices(0, 0, 0));
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(v[k], 0.5 / 3.0, 1e-7) << k;
}

TEST(GridliteDebug, ReportsOfAnEmptyEngine) {
  Engine iso;
  std::cout << std::fixed;  // as a Cartesian printed before leaves it
  qeltest::Captured out = qeltest::Capture([&] {
    iso.check_max_min_vertices();
    iso.check_max_min_vertex_index_from_triangles();
  });
  // Format flags on std::cout outlive the test, so they are put back for the ones that follow.
  std::cout << std::defaultfloat;
  // With no vertices the minimum and maximum keep their starting values, 999 and -999.
  EXPECT_EQ(out.out,
            "checking m_nVertices=0 vertices\n"
            "Debug: check_max_min_vertices (min and max x, y and z): \n"
            "999 -999\n999 -999\n999 -999\n"
            "checking m_nTriangles=0 triangles\n"
            "         m_nVertices =0 vertices\n"
            "max vertex from triangle usage is: 0\n");
}

TEST(GridliteDebug, ReportsAndTriangleDumpOfTheOctahedron) {
  Grid g(3, 3, 3, 1.0f);
  g.at(1, 1, 1) = 0.0f;
  Engine iso;
  // The one low point in the centre cuts its six edges halfway, giving six vertices and one
  // triangle in each of the eight cells. The z spacing of 1.25 puts the z range at 0.625 to 1.875.
  iso.GenerateSurface(g.data(), 0.5f, 2, 2, 2, 1.0f, 1.0f, 1.25f);
  qeltest::TempDir dir;
  std::string const path = dir.file("triangles.txt");
  qeltest::WriteFile(path, "old content that must go\n");
  qeltest::ScopedCLocale comma;
  qeltest::Captured out = qeltest::Capture([&] {
    // Prints the vertex report itself before it writes the file.
    iso.writeTriangles(path);
    iso.check_max_min_vertex_index_from_triangles();
  });
  comma.Restore();
  EXPECT_EQ(out.out,
            "checking m_nVertices=6 vertices\n"
            "Debug: check_max_min_vertices (min and max x, y and z): \n"
            "0.5 1.5\n0.5 1.5\n0.625 1.875\n"
            "checking m_nTriangles=8 triangles\n"
            "         m_nVertices =6 vertices\n"
            "max vertex from triangle usage is: 5\n");
  std::string const text = qeltest::ReadFile(path);
  // Triangle 0 is (vertex 0, vertex 1, vertex 2) as stored.
  std::string const first =
      "0\n"
      "1.000000e+00 1.000000e+00 6.250000e-01\n"
      "1.000000e+00 5.000000e-01 1.250000e+00\n"
      "5.000000e-01 1.000000e+00 1.250000e+00\n"
      "3\n";
  EXPECT_EQ(text.substr(0, first.size()), first);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 8u * 4u);
  // Each triangle takes four lines, headed by three times its number, so the eighth starts with
  // 21.
  EXPECT_NE(text.find("\n21\n"), std::string::npos);
  EXPECT_EQ(text.find(','), std::string::npos);
}

TEST(GridliteDebug, UnopenableDumpSaysSo) {
  Engine iso;
  qeltest::Captured out = qeltest::Capture([&] { iso.writeTriangles("/nonexistent-dir/t.txt"); });
  EXPECT_EQ(out.out,
            "checking m_nVertices=0 vertices\n"
            "Debug: check_max_min_vertices (min and max x, y and z): \n"
            "999 -999\n999 -999\n999 -999\n"
            "Could not open /nonexistent-dir/t.txt for some reason\n");
}

}  // namespace
