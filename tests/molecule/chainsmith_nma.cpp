// Elastic network normal modes: the Kirchhoff and Hessian networks, the pseudo-inverse, B-values,
// mode shapes and animation frames, and the small or broken networks that give no modes.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "molecule/nma.h"
#include "tests/harness/capture.h"

namespace {

using Points = std::vector<Cartesian>;

Cartesian P(double x, double y, double z) { return Cartesian(x, y, z, 1.0); }

// Builds the analysis, with what it printed on either stream.
std::unique_ptr<NormalModeAnalysis> Make(Points const& p, int model, double cutoff,
                                         qeltest::Captured* out = nullptr) {
  // The object is created inside the captured call because the constructor may print. The pointer
  // lives outside so that it survives the lambda, and `out` may be null when the text does not
  // matter.
  std::unique_ptr<NormalModeAnalysis> nma;
  qeltest::Captured c =
      qeltest::Capture([&] { nma = std::make_unique<NormalModeAnalysis>(p, model, cutoff); });
  if (out) *out = c;
  return nma;
}

// Plain matrix product that adds into r, so it relies on a new matrix starting at zero. The column
// count of a must equal the row count of b.
matrix Product(matrix const& a, matrix const& b) {
  matrix r(a.get_rows(), b.get_columns());
  for (unsigned int i = 0; i < a.get_rows(); ++i) {
    for (unsigned int k = 0; k < a.get_columns(); ++k) {
      for (unsigned int j = 0; j < b.get_columns(); ++j) r(i, j) += a(i, k) * b(k, j);
    }
  }
  return r;
}

void ExpectNear(matrix const& a, matrix const& b, double tol) {
  // Sizes are asserted first, since the loops below index b with the bounds of a.
  ASSERT_EQ(a.get_rows(), b.get_rows());
  ASSERT_EQ(a.get_columns(), b.get_columns());
  for (unsigned int i = 0; i < a.get_rows(); ++i)
    for (unsigned int j = 0; j < a.get_columns(); ++j) {
      EXPECT_NEAR(a(i, j), b(i, j), tol) << i << "," << j;
    }
}

bool Finite(std::vector<std::vector<Cartesian> > const& frames) {
  for (auto const& list : frames) {
    for (Cartesian const& c : list) {
      if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return false;
    }
  }
  return true;
}

// Points of a compact random walk (fixed seed), 3.8 apart.
Points Walk(int n, std::uint32_t seed) {
  Points p(1, P(0, 0, 0));
  // A linear congruential generator whose 32-bit arithmetic wraps by definition for unsigned
  // values, so the walk is the same on all platforms. The upper 24 bits are scaled to the range
  // from -1 up to but not including 1.
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1u << 24) * 2.0 - 1.0;
  };
  while (int(p.size()) < n) {
    // Three separate declarations fix the order of the calls; as arguments of one call their order
    // would be open and the points could differ between compilers.
    const double dx = next(), dy = next(), dz = next();
    const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A very short vector gives an unreliable direction once divided by its length, so a new one
    // is drawn.
    if (l < 1e-3) continue;
    const Cartesian c = p.back() + (3.8 / l) * P(dx, dy, dz);
    // Steps that leave a sphere of radius 6 round the origin are rejected, which keeps the walk
    // compact. The generator has moved on by then, so the next try differs.
    if (c.length() > 6.0) continue;
    p.push_back(c);
  }
  return p;
}

TEST(NormalModes, ThreePointGaussianNetwork) {
  auto nma = Make({P(0, 0, 0), P(5, 0, 0), P(10, 0, 0)}, 1, 7.0);
  // Neighbours 5 apart are inside the cut-off of 7 and the two ends, 10 apart, are not. A contact
  // puts -1 off the diagonal, and the diagonal holds the number of contacts.
  const double K[3][3] = {{1, -1, 0}, {-1, 2, -1}, {0, -1, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(nma->hessian(i, j), K[i][j]);
  EXPECT_EQ(nma->gnm, 1);
  ASSERT_EQ(nma->eigen.size(), 3u);
  // eigen[1] is a single column of eigenvalues in ascending order. The 0 belongs to the motion of
  // all points together.
  const double lambda[] = {0, 1, 3};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(nma->eigen[1](i, 0), lambda[i], 1e-12);

  const matrix D = nma->GetDiagonalInverseHessian();
  // The zero mode is left out. The mode with eigenvalue 1, (1, 0, -1) / sqrt 2, adds 1/2 to each
  // end, and the mode with eigenvalue 3, (1, -2, 1) / sqrt 6, adds 1/18 to the ends and 4/18 to
  // the middle. The sums are 10/18 and 4/18.
  const double diagonal[] = {10.0 / 18, 4.0 / 18, 10.0 / 18};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(D(k, k), diagonal[k], 1e-12);
    for (int j = 0; j < 3; ++j) {
      if (j != k) {
        EXPECT_EQ(D(k, j), 0.0);
      }
    }
  }
  const matrix inverse = nma->GetInverseHessian();
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(inverse(k, k), diagonal[k], 1e-12);

  // The B-values are that diagonal times about 32.5024, so 10/18 gives 18.0569 and 4/18 gives
  // 7.2228.
  const std::vector<double> b = nma->GetBValues();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_NEAR(b[0], 18.0569, 1e-4);
  EXPECT_NEAR(b[1], 7.2228, 1e-4);
  EXPECT_NEAR(b[2], 18.0569, 1e-4);
  const std::vector<std::vector<double> > shapes = nma->GetModeShapes(1.0);
  // Three points have three modes and the zero mode is skipped, leaving two. With a factor of 1
  // their shapes add up to the B-values, and the factor scales them linearly.
  ASSERT_EQ(shapes.size(), 2u);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(shapes[0][k] + shapes[1][k], b[k], 1e-9);
  const std::vector<std::vector<double> > doubled = nma->GetModeShapes(2.0);
  EXPECT_NEAR(doubled[1][0], 2 * shapes[1][0], 1e-12);
}

// A negative cut-off selects the default, 7 for model 1 and 13 for model 0, whatever the negative
// number is. Zero is taken literally and joins nothing. A distance equal to the cut-off is not a
// contact.
TEST(NormalModes, ContactsAreStrictlyInsideTheCutOff) {
  struct Case {
    int model;
    double cutoff, distance;
    bool joined;
  };
  const Case cases[] = {
      {1, -1.0, 6.9, true},   {1, -1.0, 7.0, false}, {1, 5.0, 6.9, false},
      {0, -1.0, 12.9, true},  {0, -1.0, 13.0, false}, {0, -5.0, 6.9, true},
      {1, 0.0, 0.5, false},   {0, 0.0, 0.5, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.model << " " << c.cutoff << " " << c.distance);
    auto nma = Make({P(0, 0, 0), P(c.distance, 0, 0)}, c.model, c.cutoff);
    // Both points lie on the x axis, so the first element tells of a contact in either model: it
    // is the contact count in one and the x-x stiffness in the other.
    EXPECT_EQ(nma->hessian(0, 0) != 0.0, c.joined);
    EXPECT_EQ(nma->gnm, c.model ? 1 : 0);
  }
}

// With no contacts all eigenvalues are 0, and dividing by them would give infinities. The B-values
// and shapes must be 0 instead. There are still two shapes, because one mode is skipped by
// position and not by its value.
TEST(NormalModes, CutOffZeroGivesZeros) {
  auto nma = Make({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, 1, 0.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(nma->hessian(i, j), 0.0);
  for (double b : nma->GetBValues()) EXPECT_EQ(b, 0.0);
  const auto shapes = nma->GetModeShapes(1.0);
  ASSERT_EQ(shapes.size(), 2u);
  for (auto const& s : shapes)
    for (double v : s) EXPECT_EQ(v, 0.0);
}

// Both matrices are singular because rigid motions cost nothing, so an ordinary inverse does not
// exist. The test uses the defining property of a pseudo-inverse: K times its inverse times K
// gives K back.
TEST(NormalModes, PseudoInverseReproducesTheNetwork) {
  {
    // Steps of 3.8 lie inside the default cut-off of 7, so the twelve points form one connected
    // network.
    auto nma = Make(Walk(12, 7), 1, -1.0);
    const matrix& K = nma->hessian;
    ExpectNear(Product(Product(K, nma->GetInverseHessian()), K), K, 1e-9);
  }
  {
    auto nma = Make({P(0, 0, 0), P(3, 0, 0), P(1.5, 2.6, 0), P(1.5, 0.87, 2.45)}, 0, -1.0);
    const matrix& H = nma->hessian;
    ASSERT_EQ(H.get_rows(), 12u);
    // Four points have 12 coordinates; six rigid motions are skipped and six modes remain.
    EXPECT_EQ(nma->GetModeShapes(1.0).size(), 6u);
    ExpectNear(Product(Product(H, nma->GetInverseHessian()), H), H, 1e-9);
  }
}

TEST(NormalModes, DisplacementFramesFollowTheSine) {
  Points const tetrahedron = {P(0, 0, 0), P(3, 0, 0), P(1.5, 2.6, 0), P(1.5, 0.87, 2.45)};
  auto nma = Make(tetrahedron, 0, -1.0);
  std::vector<std::vector<Cartesian> > frames;
  qeltest::Capture([&] { frames = nma->GetDisplacements(4); });
  ASSERT_EQ(frames.size(), 6u);
  const matrix& V = nma->eigen[0];
  for (int i = 6; i < 12; ++i) {
    // The lists start at mode 6, after the rigid motions. A list holds 4 frames of 4 atoms one
    // after the other, so atom a of frame k is at k * 4 + a.
    std::vector<Cartesian> const& list = frames[i - 6];
    ASSERT_EQ(list.size(), 16u);
    for (int a = 0; a < 4; ++a) {
      const double v[3] = {V(3 * a, i), V(3 * a + 1, i), V(3 * a + 2, i)};
      // Four frames sample the sine at 0, 90, 180 and 270 degrees. The values are displacements
      // from the starting points, not positions, so frames 0 and 2 are zero up to the rounding of
      // the sine.
      const double sign[4] = {0, 1, 0, -1};
      for (int k = 0; k < 4; ++k) {
        Cartesian const& c = list[k * 4 + a];
        EXPECT_NEAR(c.x, sign[k] * v[0], 1e-15);
        EXPECT_NEAR(c.y, sign[k] * v[1], 1e-15);
        EXPECT_NEAR(c.z, sign[k] * v[2], 1e-15);
        EXPECT_EQ(c.a, 1.0);
      }
    }
  }
  // Without frames the result keeps one list for each mode, all of them empty, so it can still be
  // indexed by mode.
  for (int frameCount : {0, -2}) {
    const auto none = nma->GetDisplacements(frameCount);
    ASSERT_EQ(none.size(), 6u);
    for (auto const& list : none) EXPECT_TRUE(list.empty());
  }
}

// B-values belong to the Gaussian model and displacements to the anisotropic one. Asking the wrong
// model prints a warning on the error stream and returns an empty result, so callers have to check
// the size before indexing.
TEST(NormalModes, ModelMismatchesWarnAndGiveNothing) {
  auto anm = Make({P(0, 0, 0), P(3, 0, 0), P(0, 3, 0)}, 0, -1.0);
  std::vector<double> b;
  qeltest::Captured out = qeltest::Capture([&] { b = anm->GetBValues(); });
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(out.err, "Warning, B-value calculation for anisotropic method not yet implemented!\n");
  auto gnm = Make({P(0, 0, 0), P(3, 0, 0), P(0, 3, 0)}, 1, -1.0);
  std::vector<std::vector<Cartesian> > frames;
  out = qeltest::Capture([&] { frames = gnm->GetDisplacements(4); });
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(out.err,
            "Cannot compute displacements for Gaussian Network Model, try Anisotropic method\n");
}

TEST(NormalModes, StoredInverseIsReturnedWhole) {
  auto nma = Make({P(0, 0, 0), P(5, 0, 0), P(10, 0, 0)}, 1, 7.0);
  const matrix full = nma->GetInverseHessian();
  // Confirms that there is something off the diagonal; otherwise the comparison below could not
  // tell the full matrix from its diagonal.
  EXPECT_NE(full(0, 1), 0.0);
  nma->StoreInverseHessian();
  // Once the inverse is stored, the diagonal getter returns the whole matrix, off-diagonal
  // elements included. Code that assumes zeros there must not run after StoreInverseHessian. The
  // tolerance of 0 asks for an exact copy.
  ExpectNear(nma->GetDiagonalInverseHessian(), full, 0.0);
  ExpectNear(nma->GetInverseHessian(), full, 0.0);
}

TEST(NormalModes, SmallNetworksGiveEmptyResults) {
  struct Case {
    const char* what;
    Points points;
    int model;
    size_t bValues, shapes, frameLists;
  };
  const Case cases[] = {
      {"no point, Gaussian", {}, 1, 0, 0, 0},
      {"no point, anisotropic", {}, 0, 0, 0, 0},
      {"one point, Gaussian", {P(1, 2, 3)}, 1, 1, 0, 0},
      {"one point, anisotropic", {P(1, 2, 3)}, 0, 0, 0, 0},
      {"two points, anisotropic", {P(0, 0, 0), P(3, 0, 0)}, 0, 0, 0, 0},
  };
  // The sizes follow from the modes skipped. One Gaussian point has one mode and loses it, which
  // leaves a B-value but no shape. Two anisotropic points have 6 coordinates and lose all 6. The
  // anisotropic rows expect no B-values because that model does not compute them.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    qeltest::Captured out;
    auto nma = Make(c.points, c.model, -1.0, &out);
    EXPECT_EQ(out.out, "");
    std::vector<double> b;
    std::vector<std::vector<Cartesian> > frames;
    qeltest::Capture([&] {
      b = nma->GetBValues();
      frames = nma->GetDisplacements(4);
    });
    EXPECT_EQ(b.size(), c.bValues);
    EXPECT_EQ(nma->GetModeShapes(1.0).size(), c.shapes);
    EXPECT_EQ(frames.size(), c.frameLists);
    // Without points there is no decomposition at all, so eigen has no elements and must not be
    // indexed; both inverses have zero rows.
    if (c.points.empty()) {
      EXPECT_TRUE(nma->eigen.empty());
      EXPECT_EQ(nma->GetInverseHessian().get_rows(), 0u);
      EXPECT_EQ(nma->GetDiagonalInverseHessian().get_rows(), 0u);
    }
  }
}

TEST(NormalModes, CoincidentPointsAndTwoPiecesStayFinite) {
  {
    auto nma = Make({P(0, 0, 0), P(0, 0, 0), P(3, 0, 0), P(0, 3, 0), P(1, 1, 3)}, 0, -1.0);
    for (unsigned int i = 0; i < nma->hessian.get_rows(); ++i)
      for (unsigned int j = 0; j < nma->hessian.get_columns(); ++j)
        ASSERT_TRUE(std::isfinite(nma->hessian(i, j)));
    // Points 0 and 1 coincide, so their contact has no direction, and dividing by their squared
    // distance would give NaN. The 3 x 3 block that couples them must stay zero.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) EXPECT_EQ(nma->hessian(a, 3 + b), 0.0);
    std::vector<std::vector<Cartesian> > frames;
    qeltest::Capture([&] { frames = nma->GetDisplacements(5); });
    // Five points give 15 coordinates, less the 6 skipped modes.
    EXPECT_EQ(frames.size(), 9u);
    EXPECT_TRUE(Finite(frames));
  }
  {
    // Two tetrahedra far apart: twelve rigid motions, six of them zero modes past the skip.
    Points p = {P(0, 0, 0), P(3, 0, 0), P(1.5, 2.6, 0), P(1.5, 0.87, 2.45)};
    // The second copy lies 100 away, far outside the default cut-off of 13, so nothing joins the
    // two halves.
    for (int i = 0; i < 4; ++i) p.push_back(p[i] + P(100, 0, 0));
    auto nma = Make(p, 0, -1.0);
    std::vector<std::vector<Cartesian> > frames;
    qeltest::Capture([&] { frames = nma->GetDisplacements(7); });
    // Of 24 modes 6 are skipped by position, so the 18 lists still include six whose eigenvalue is
    // near zero. Their frames must be finite all the same.
    EXPECT_EQ(frames.size(), 18u);
    EXPECT_TRUE(Finite(frames));
  }
}

TEST(NormalModes, RebuildingDropsTheStoredInverseAndSetsTheModel) {
  auto nma = Make({P(0, 0, 0), P(5, 0, 0), P(10, 0, 0)}, 1, 7.0);
  nma->StoreInverseHessian();
  // The third point leaves the network: B-values 8.1256, 8.1256, 0.
  qeltest::Capture([&] { nma->NMA_GNM({P(0, 0, 0), P(5, 0, 0), P(20, 0, 0)}, 7.0); });
  auto fresh = Make({P(0, 0, 0), P(5, 0, 0), P(20, 0, 0)}, 1, 7.0);
  const std::vector<double> b = nma->GetBValues(), expected = fresh->GetBValues();
  ASSERT_EQ(b.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[k], expected[k], 1e-12);
  // The remaining pair has the single non-zero eigenvalue 2 with vector (1, -1) / sqrt 2, so each
  // diagonal element is 1/2 * 1/2 = 1/4. The isolated point takes part in no contact and gets 0.
  EXPECT_NEAR(b[0], 32.50240673457668 / 4, 1e-9);
  EXPECT_NEAR(b[2], 0.0, 1e-12);

  Points const tetrahedron = {P(0, 0, 0), P(3, 0, 0), P(1.5, 2.6, 0), P(1.5, 0.87, 2.45)};
  // Rebuilding with the other method also switches the model flag. GetDisplacements depends on it
  // and would otherwise refuse; now it gives 12 - 6 = 6 lists.
  qeltest::Capture([&] { nma->NMA_ANM(tetrahedron, 13.0); });
  EXPECT_EQ(nma->gnm, 0);
  std::vector<std::vector<Cartesian> > frames;
  qeltest::Capture([&] { frames = nma->GetDisplacements(2); });
  EXPECT_EQ(frames.size(), 6u);
}

}  // namespace
