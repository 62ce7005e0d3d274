// Covariance, principal axes and least-squares fits.

#include "geometry/fits.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "geometry/matrix.h"
#include "geometry/streamnum.h"

namespace {

// An empty list gives 0 rather than the NaN of 0 / 0.
double Mean(std::vector<double> const& v) {
  if (v.empty()) return 0.0;
  double sum = 0.0;
  for (double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

// ((A^T A)^-1 A^T) b, row by row: the least-squares solution of A c = b.
std::vector<double> NormalEquations(matrix const& A, matrix const& b) {
  // A^T A is only as large as the number of terms, however many points there are: six by six for a
  // quadratic surface. It has an inverse only if the columns of A are independent, which takes at
  // least as many points as terms.
  matrix At = A.Transpose();
  matrix c = ((At * A).Inverse() * At) * b;
  std::vector<double> result;
  for (unsigned int i = 0; i < c.get_rows(); ++i) result.push_back(c(i, 0));
  return result;
}

// Design matrix with one row of terms per point and the column of z values.
template <typename Terms>
std::vector<double> FitSurface(std::vector<Cartesian> const& points, unsigned int count,
                               Terms terms) {
  const unsigned int n = static_cast<unsigned int>(points.size());
  matrix A(n, count);
  matrix b(n, 1);
  for (unsigned int i = 0; i < n; ++i) {
    // The callback must return at least count values, as they are read unchecked. Their order is
    // also the order of the coefficients in the result.
    std::vector<double> row = terms(points[i].x, points[i].y);
    for (unsigned int j = 0; j < count; ++j) A(i, j) = row[j];
    b(i, 0) = points[i].z;
  }
  return NormalEquations(A, b);
}

// The order here fixes what callers get back: z = c0 x^2 + c1 y^2 + c2 xy + c3 x + c4 y + c5. The
// point (2, 3) gives the row 4, 9, 6, 2, 3, 1.
std::vector<double> QuadraticTerms(double x, double y) {
  return {x * x, y * y, x * y, x, y, 1.0};
}

}  // namespace

// Sample covariance about means the caller has already worked out; passing the same list and mean
// twice gives the variance. For x = 1, 3 and y = 2, 6 with means 2 and 4 the products sum to 4,
// and 4 / 1 = 4.
double Covariance(std::vector<double> const& x, std::vector<double> const& y, double mx,
                  double my) {
  if (x.size() != y.size()) {
    std::cerr << "Error in calculating covarience " << std::to_string(x.size()) << " != "
              << std::to_string(y.size()) << "\n";
    // NaN, unlike the 0 for too few points, keeps a length mismatch from passing for data without
    // spread.
    return std::numeric_limits<double>::quiet_NaN();
  }
  const size_t n = x.size();
  if (n < 2) {
    std::cerr << "Error in calculating covarience, size of problem < 2\n";
    // No spread to divide by n - 1: a single point or none varies by nothing.
    return 0.0;
  }
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) sum += (x[i] - mx) * (y[i] - my);
  return sum / static_cast<double>(n - 1);
}

// Returns five values: three axes, the centroid, and the three eigenvalues packed as x, y, z of
// one Cartesian. The failure path returns the same five places, so the centroid is at index 3
// either way.
std::vector<Cartesian> Cartesian::PrincipalComponentAnalysis(std::vector<double> const& xs,
                                                             std::vector<double> const& ys,
                                                             std::vector<double> const& zs) {
  const double mx = Mean(xs);
  const double my = Mean(ys);
  const double mz = Mean(zs);
  const double cxx = Covariance(xs, xs, mx, mx);
  const double cyy = Covariance(ys, ys, my, my);
  const double czz = Covariance(zs, zs, mz, mz);
  const double cxy = Covariance(xs, ys, mx, my);
  const double cxz = Covariance(xs, zs, mx, mz);
  const double cyz = Covariance(ys, zs, my, mz);
  double values[9] = {cxx, cxy, cxz, cxy, cyy, cyz, cxz, cyz, czz};
  matrix C(3, 3, values);

  const Cartesian centroid(mx, my, mz, 1.0);
  std::vector<matrix> eigen = C.Eigen();
  if (eigen.size() != 3) {
    // No axes to offer; keep the list's shape so callers can still read the centroid.
    return {Cartesian(0, 0, 0, 1), Cartesian(0, 0, 0, 1), Cartesian(0, 0, 0, 1), centroid,
            Cartesian(0, 0, 0, 1)};
  }
  eigen = matrix::SortEigenvalues(eigen, false);
  matrix const& V = eigen[0];
  matrix const& e = eigen[1];
  std::vector<Cartesian> result;
  // Columns are read last to first and the eigenvalues below in the same order, so axis 0 goes
  // with the x of the last element, axis 1 with y and axis 2 with z. Change both together.
  for (int col = 2; col >= 0; --col) result.emplace_back(V(0, col), V(1, col), V(2, col), 1.0);
  result.push_back(centroid);
  result.emplace_back(e(2, 0), e(1, 0), e(0, 0), 1.0);
  return result;
}

std::vector<Cartesian> Cartesian::PrincipalComponentAnalysis(
    std::vector<Cartesian> const& points) {
  std::vector<double> xs, ys, zs;
  for (Cartesian const& p : points) {
    xs.push_back(p.x);
    ys.push_back(p.y);
    zs.push_back(p.z);
  }
  return PrincipalComponentAnalysis(xs, ys, zs);
}

// The point at last is read, so last must refer to an element and cannot be end(). Equal iterators
// mean a single point.
std::vector<Cartesian> Cartesian::PrincipalComponentAnalysis(
    std::vector<Cartesian>::const_iterator first, std::vector<Cartesian>::const_iterator last) {
  // The range includes the point at last.
  return PrincipalComponentAnalysis(std::vector<Cartesian>(first, last + 1));
}

// Fits y = m x + c, ignoring z, and returns {m, c}, the reverse of the order LeastSquaresPolyFit
// uses. Points (0, 1) and (1, 3) give m + c = 3 and m + 2c = 4, hence {2, 1}. The system is
// singular when all x are equal.
std::vector<double> LeastSquares2D(std::vector<Cartesian> const& points) {
  double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  for (Cartesian const& p : points) {
    sx += p.x;
    sy += p.y;
    sxx += p.x * p.x;
    sxy += p.x * p.y;
  }
  double lhs[4] = {sxx, sx, sx, static_cast<double>(points.size())};
  double rhs[2] = {sxy, sy};
  matrix solution = matrix::SolveLinearEquations(matrix(2, 2, lhs), matrix(2, 1, rhs));
  return {solution(0, 0), solution(1, 0)};
}

// Fits a line by perpendicular distance, so no axis is treated as the dependent one. Returns the
// centroid and a direction along the line, or a zero direction when there are no three eigenvalue
// results to use.
std::vector<Cartesian> LeastSquaresOrtho3D(std::vector<Cartesian> const& points) {
  const double n = static_cast<double>(points.size());
  Cartesian c(0, 0, 0, 1);
  for (Cartesian const& p : points) {
    c.x += p.x;
    c.y += p.y;
    c.z += p.z;
  }
  c = Cartesian(c.x / n, c.y / n, c.z / n, 1.0);

  double sxx = 0.0, syy = 0.0, szz = 0.0, sxy = 0.0, sxz = 0.0, syz = 0.0;
  for (Cartesian const& p : points) {
    const double dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
    sxx += dx * dx;
    syy += dy * dy;
    szz += dz * dz;
    sxy += dx * dy;
    sxz += dx * dz;
    syz += dy * dz;
  }
  // The smallest eigenvalue of T I - S belongs to the largest of the scatter S.
  const double t = sxx + syy + szz;
  // Points (-1, 0, 0) and (1, 0, 0) give sxx = 2 and t = 2, so the matrix is diag(0, 2, 2) and its
  // smallest eigenvalue, 0, belongs to the x axis, the line's direction.
  double values[9] = {t - sxx, -sxy, -sxz, -sxy, t - syy, -syz, -sxz, -syz, t - szz};
  std::vector<matrix> eigen = matrix(3, 3, values).Eigen();
  if (eigen.size() != 3) return {c, Cartesian(0, 0, 0, 1)};
  eigen = matrix::SortEigenvalues(eigen, false);
  matrix const& V = eigen[0];
  return {c, Cartesian(V(0, 0), V(1, 0), V(2, 0), 1.0)};
}

// Needs six or more points whose x, y positions do not all lie on one conic; otherwise the normal
// equations have no unique solution.
std::vector<double> LeastSquaresQuadraticFit3D(std::vector<Cartesian> const& points) {
  return FitSurface(points, 6, QuadraticTerms);
}

// The cubic terms follow the quadratic ones, so coefficients 0 to 5 belong to the same terms as in
// the quadratic fit and 6 to 9 to x^3, y^3, x^2 y and x y^2.
std::vector<double> LeastSquaresCubicFit3D(std::vector<Cartesian> const& points) {
  return FitSurface(points, 10, [](double x, double y) {
    std::vector<double> terms = QuadraticTerms(x, y);
    terms.insert(terms.end(), {x * x * x, y * y * y, x * x * y, x * y * y});
    return terms;
  });
}

// Coefficients come back lowest power first, so element j multiplies x^j.
std::vector<double> LeastSquaresPolyFit(std::vector<double> const& x, std::vector<double>& y,
                                        int degree) {
  if (degree < 1) return {};
  // One pair per x value; a shorter y list is never read past its end.
  const unsigned int n = static_cast<unsigned int>(std::min(x.size(), y.size()));
  if (degree == 1) {
    double mx = 0.0, my = 0.0;
    for (unsigned int i = 0; i < n; ++i) {
      mx += x[i];
      my += y[i];
    }
    if (n > 0) {
      mx /= n;
      my /= n;
    }
    double sxy = 0.0, sxx = 0.0;
    for (unsigned int i = 0; i < n; ++i) {
      sxy += (x[i] - mx) * (y[i] - my);
      sxx += (x[i] - mx) * (x[i] - mx);
    }
    // All x equal: the fit is a vertical line.
    const double slope = std::fabs(sxx) > 1e-8 ? sxy / sxx : 1e8;
    // This puts the line through the mean point, with the steep slope as well. The test above is
    // on a sum of squares: two x values 1e-4 apart give 5e-9 and count as equal.
    const double intercept = my - mx * slope;
    std::cout << "y = ";
    WriteDoubleC(std::cout, slope);
    std::cout << " * x + ";
    WriteDoubleC(std::cout, intercept);
    std::cout << "\n";
    return {intercept, slope};
  }
  // The degree is at least 2 from here on, so columns 0 to 2 exist and can be filled without a
  // check.
  const unsigned int count = static_cast<unsigned int>(degree) + 1;
  matrix A(n, count);
  matrix b(n, 1);
  for (unsigned int i = 0; i < n; ++i) {
    A(i, 0) = 1.0;
    A(i, 1) = x[i];
    A(i, 2) = x[i] * x[i];
    for (unsigned int j = 3; j < count; ++j) A(i, j) = std::pow(x[i], static_cast<double>(j));
    b(i, 0) = y[i];
  }
  return NormalEquations(A, b);
}
