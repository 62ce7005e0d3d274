// The Jacobi decomposition keeps its pivots from row maxima; it must rotate exactly as a scan of
// the whole lower triangle before every rotation would, to the last bit of every result.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/matrix.h"

namespace {

// The decomposition with a full scan of the strict lower triangle for every pivot (symmetric
// input only).
std::vector<matrix> FullScanJacobi(matrix const& input) {
  const unsigned int n = input.get_rows();
  matrix A(input);
  matrix V(n, kdelta);
  // A safety bound on the number of rotations; for 60 rows it is 360000. Running out of it ends in
  // the empty list below, which the test refuses by its size check.
  const unsigned long limit = 100ul * n * n;
  for (unsigned long count = 0; count < limit; ++count) {
    double largest = 0.0;
    unsigned int p = 0, q = 0;
    for (unsigned int i = 1; i < n; ++i) {
      for (unsigned int j = 0; j < i; ++j) {
        // The strict comparison keeps the first of equal magnitudes in row order. Ties are common
        // here, since all contacts of a Kirchhoff matrix are -1, and another tie rule would change
        // the rotation order and so the last bits.
        if (std::fabs(A(i, j)) > largest) {
          largest = std::fabs(A(i, j));
          p = i;
          q = j;
        }
      }
    }
    if (largest < 1e-16) {
      matrix e(n, 1);
      for (unsigned int k = 0; k < n; ++k) e(k, 0) = A(k, k);
      return {V, e, A};
    }
    // Copies are taken before anything is written, because the three closing assignments need the
    // values from before the rotation.
    const double app = A(p, p), aqq = A(q, q), apq = A(p, q);
    double theta;
    // Equal diagonals would divide by zero, so the angle is then a quarter of pi with the sign of
    // apq. With app = aqq = 2 and apq = 1, c * c = s * s = 0.5, giving diagonals 3 and 1 and an
    // off-diagonal of 0 up to rounding.
    if (std::fabs(app - aqq) > 1e-16)
      theta = 0.5 * std::atan(2.0 * apq / (app - aqq));
    else
      theta = (apq / std::fabs(apq)) * M_PI / 4.0;
    const double c = std::cos(theta), s = std::sin(theta);
    for (unsigned int k = 0; k < n; ++k) {
      const double vp = V(k, p), vq = V(k, q);
      V(k, p) = c * vp + s * vq;
      V(k, q) = -s * vp + c * vq;
    }
    for (unsigned int k = 0; k < n; ++k) {
      if (k == p || k == q) continue;
      const double akp = A(k, p), akq = A(k, q);
      // Both triangles receive the same value, so an asymmetry in the input survives only until
      // its row or column is rotated.
      A(k, p) = A(p, k) = c * akp + s * akq;
      A(k, q) = A(q, k) = -s * akp + c * akq;
    }
    A(p, p) = c * c * app + 2.0 * c * s * apq + s * s * aqq;
    A(q, q) = s * s * app - 2.0 * c * s * apq + c * c * aqq;
    A(p, q) = A(q, p) = c * s * (aqq - app) + (c * c - s * s) * apq;
  }
  return {};
}

struct Point {
  double x, y, z;
};

// A compact random walk of 3.8 steps from a fixed seed.
std::vector<Point> Walk(int n) {
  std::vector<Point> p(1, Point{0, 0, 0});
  std::uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits of the state become a number from -1 up to, but not including, 1.
    return (state >> 8) / double(1u << 24) * 2.0 - 1.0;
  };
  while (int(p.size()) < n) {
    double dx = next(), dy = next(), dz = next();
    const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (l < 1e-3) continue;
    const Point& b = p.back();
    Point c{b.x + 3.8 * dx / l, b.y + 3.8 * dy / l, b.z + 3.8 * dz / l};
    // Pull back towards the origin so that the walk stays dense.
    const double r = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    // A step ending outside this radius is dropped and drawn again from the same point. For 60
    // points the radius is about 13.8.
    if (r > 2.5 * std::cbrt(double(n)) + 4.0) continue;
    p.push_back(c);
  }
  return p;
}

double Distance2(Point const& a, Point const& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

matrix Kirchhoff(std::vector<Point> const& p, double cutoff) {
  const unsigned int n = static_cast<unsigned int>(p.size());
  matrix K(n, n);
  for (unsigned int i = 0; i < n; ++i) {
    for (unsigned int k = 0; k < i; ++k) {
      if (Distance2(p[i], p[k]) < cutoff * cutoff) {
        K(i, k) = K(k, i) = -1.0;
        // Each contact adds 1 to both diagonals, so every row sums to zero.
        K(i, i) += 1.0;
        K(k, k) += 1.0;
      }
    }
  }
  return K;
}

matrix Hessian(std::vector<Point> const& p, double cutoff) {
  const unsigned int n = static_cast<unsigned int>(p.size());
  matrix H(3 * n, 3 * n);
  for (unsigned int i = 0; i < n; ++i) {
    for (unsigned int j = 0; j < n; ++j) {
      if (i == j || Distance2(p[i], p[j]) >= cutoff * cutoff) continue;
      const double d[3] = {p[i].x - p[j].x, p[i].y - p[j].y, p[i].z - p[j].z};
      const double g = Distance2(p[i], p[j]);
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
          // Both orders of a pair are visited, so each point fills its own row of blocks. Two
          // points 2 apart along x give -1 in the xx element of the shared block and add +1 to
          // each diagonal block.
          H(3 * i + a, 3 * j + b) = -d[a] * d[b] / g;
          H(3 * i + a, 3 * i + b) += d[a] * d[b] / g;
        }
      }
    }
  }
  return H;
}

void ExpectSameBits(matrix const& a, matrix const& b) {
  ASSERT_EQ(a.get_rows(), b.get_rows());
  ASSERT_EQ(a.get_columns(), b.get_columns());
  for (unsigned int i = 0; i < a.get_rows(); ++i) {
    for (unsigned int j = 0; j < a.get_columns(); ++j) {
      // Comparing bytes also tells 0.0 from -0.0, which == would not.
      if (std::memcmp(&a(i, j), &b(i, j), sizeof(double)) != 0) {
        ADD_FAILURE() << "element " << i << ", " << j << ": " << a(i, j) << " vs " << b(i, j);
        return;
      }
    }
  }
}

// Upper elements off by less than the symmetry tolerance, and a point out of reach, whose pairs
// are never rotated and keep both their input values.
matrix NearlySymmetric(int points) {
  std::vector<Point> p = Walk(points);
  p.push_back(Point{500, 0, 0});
  matrix K = Kirchhoff(p, 7.0);
  const unsigned int n = K.get_rows();
  for (unsigned int i = 0; i < n; ++i) {
    for (unsigned int j = i + 1; j < n; ++j) {
      // Only the upper copy moves: K(1, 2) changes because 1 + 6 = 7, while K(2, 1) stays. Code
      // that reads the other copy of an element therefore gets different bits.
      if ((i + 3 * j) % 7 == 0) K(i, j) += 4e-13;
    }
  }
  return K;
}

TEST(EigenPivots, NetworkMatricesDecomposeAsWithAFullScan) {
  struct Case {
    const char* what;
    matrix m;
  };
  const Case cases[] = {
      {"Kirchhoff of 60 points", Kirchhoff(Walk(60), 7.0)},
      {"Kirchhoff of 150 points", Kirchhoff(Walk(150), 7.0)},
      {"Hessian of 30 points", Hessian(Walk(30), 13.0)},
      {"nearly symmetric Kirchhoff of 40 points", NearlySymmetric(40)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<matrix> expected = FullScanJacobi(c.m);
    const std::vector<matrix> actual = c.m.Eigen();
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_EQ(actual.size(), 3u);
    // Eigenvectors, eigenvalues and the final rotated matrix are compared in place, so their order
    // and signs must agree as well.
    for (int k = 0; k < 3; ++k) ExpectSameBits(actual[k], expected[k]);
  }
}

}  // namespace
