#ifndef QEL_TESTS_GEOMCORE_TREE_FIXTURE_H
#define QEL_TESTS_GEOMCORE_TREE_FIXTURE_H

// Fragments, guards and comparisons shared by the internal-coordinate tree tests.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/tree.h"

namespace treetest {

using Coords = std::vector<Cartesian>;
using Bonds = std::vector<std::vector<int> >;

const double kPi = 3.141592653589793;
const double kDeg = kPi / 180.0;

inline Cartesian P(double x, double y, double z) { return Cartesian(x, y, z, 1.0); }

// A fragment: positions in caller order and one neighbour list per atom.
struct Fragment {
  Coords coords;
  Bonds bonds;
};

// A bent, non-planar chain 0-1-2-3-4.
inline Fragment Chain5() {
  return {{P(0.1, 0.2, -0.3), P(1.5, 0.3, 0.1), P(2.1, 1.6, 0.4), P(3.5, 1.8, 1.1),
           P(4.0, 3.1, 0.6)},
          {{1}, {0, 2}, {1, 3}, {2, 4}, {3}}};
}

// A chair six-ring 0-1-2-3-4-5-0, neighbour lists in ascending order.
inline Fragment Ring6() {
  Fragment f;
  for (int i = 0; i < 6; ++i) {
    const double t = i * kPi / 3.0;
    f.coords.push_back(P(1.45 * std::cos(t), 1.45 * std::sin(t), i % 2 ? 0.25 : -0.25));
  }
  f.bonds = {{1, 5}, {0, 2}, {1, 3}, {2, 4}, {3, 5}, {0, 4}};
  return f;
}

// A distorted tetrahedral centre 0 with four substituents; substituent 4 carries atom 5.
inline Fragment Star() {
  return {{P(0.2, -0.1, 0.3), P(1.2, 0.1, 0.0), P(-0.3, 1.0, 0.1), P(-0.2, -0.6, 1.2),
           P(-0.1, -0.9, -0.7), P(0.5, -1.9, -1.2)},
          {{1, 2, 3, 4}, {0}, {0}, {0}, {0, 5}, {4}}};
}

// Builds a tree from a fragment.
inline void Build(Tree& t, Fragment const& f, int start = 0, Bonds const& forced = Bonds()) {
  t.SetCoords(f.coords, start, f.bonds, forced);
}

// Every regenerated position, in caller order, within tol of the input.
inline void ExpectRegenerates(Tree const& t, Coords const& input, double tol = 1e-9) {
  std::vector<Cartesian> const all = t.GetAllCartesians(false);
  ASSERT_EQ(all.size(), input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "atom " << i);
    EXPECT_NEAR(all[i].x, input[i].x, tol);
    EXPECT_NEAR(all[i].y, input[i].y, tol);
    EXPECT_NEAR(all[i].z, input[i].z, tol);
    EXPECT_EQ(all[i].a, 1.0);
    Cartesian const one = t.GetCartesian(static_cast<int>(i), false);
    EXPECT_NEAR(one.x, input[i].x, tol);
    EXPECT_NEAR(one.y, input[i].y, tol);
    EXPECT_NEAR(one.z, input[i].z, tol);
  }
}

inline double Distance(Cartesian const& p, Cartesian const& q) { return (p - q).length(); }

// Sets or unsets an environment variable for a scope and restores what was there.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvGuard() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  EnvGuard(EnvGuard const&) = delete;
  EnvGuard& operator=(EnvGuard const&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// The writers leave standard output's format changed; each test puts it back.
class CoutStateGuard {
 public:
  CoutStateGuard() : flags_(std::cout.flags()), precision_(std::cout.precision()) {}
  ~CoutStateGuard() {
    std::cout.flags(flags_);
    std::cout.precision(precision_);
  }
  CoutStateGuard(CoutStateGuard const&) = delete;
  CoutStateGuard& operator=(CoutStateGuard const&) = delete;

 private:
  std::ios::fmtflags flags_;
  std::streamsize precision_;
};

// Tree tests run with the depth-first scheme and restore standard output's format.
class TreeTest : public ::testing::Test {
 protected:
  EnvGuard scheme_{"USE_OLD_TREE", nullptr};
  CoutStateGuard cout_;
};

}  // namespace treetest

#endif
