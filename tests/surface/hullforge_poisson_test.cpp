/*
 * Checks a finite-difference electrostatics calculation in two layers: CXXSpace, the grid of
 * charges, potentials and dielectric constants, and CXXCreator, which fills such a grid from mmdb
 * atoms and relaxes it. The solver's path is createSpace, introduceMatter, evolve, then
 * coerceToClipperMap to read the potential out; calculate runs it up to the relaxed potential in
 * one call. A grid must exist before any later step, and a boundary value before the medium is
 * made. Results are judged by printed text and thrown messages as well as numbers, so wording is
 * compared literally. The relaxation is also held against ReferenceSweeps, a plain second
 * implementation that has to agree to the last bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include <clipper/core/coords.h>
#include <mmdb2/mmdb_manager.h>
#include <mmdb2/mmdb_tables.h>

#include "surface/CXXCreator.h"
#include "surface/CXXException.h"
#include "surface/CXXSpace.h"
#include "tests/harness/capture.h"
#include "tests/harness/textmatch.h"
#include "tests/surface/hullforge_electrostatics.h"
#include "tests/surface/hullforge_model.h"

namespace {

using hullforgetest::AtomLine;
using hullforgetest::InTempDir;
using hullforgetest::EndsWith;
using hullforgetest::Model;
using hullforgetest::Outcome;
using hullforgetest::Attempt;
using hullforgetest::Thrown;
using qeltest::Capture;

// The text Attempt and Thrown hand back when the call ends normally, so a test can require the
// absence of an error with the same comparison it uses for messages.
const std::string kNothing = "nothing thrown";

// The 36-point cube of spacing 1.2 and probe 1.6 over 0 .. 30, origin -6 on every axis.
std::unique_ptr<CXXSpace> Cube36() {
  // Declared outside the lambda so that the grid outlives the capture, which is there to swallow
  // the report the constructor prints.
  std::unique_ptr<CXXSpace> s;
  Capture([&] { s = std::make_unique<CXXSpace>(1.6f, 1.2f, 0.0f, 30.0f, 0.0f, 30.0f, 0.0f, 30.0f); });
  return s;
}

// Pairs charges with atoms in selection order and stops at the shorter list, so atoms without an
// entry keep the charge they had. Tests call it before they build a CXXCreator on the model.
void SetCharges(Model& model, const std::vector<double>& charges) {
  std::vector<mmdb::Atom*> atoms = model.Atoms(model.SelectAll());
  for (size_t a = 0; a < atoms.size() && a < charges.size(); ++a) atoms[a]->charge = charges[a];
}

TEST(PoissonGrid, ReportsItselfAndStartsEmpty) {
  std::unique_ptr<CXXSpace> s;
  const std::string said = Capture([&] {
    s = std::make_unique<CXXSpace>(1.6f, 1.2f, 0.0f, 30.0f, 0.0f, 30.0f, 0.0f, 30.0f);
  }).out;
  // The whole report is compared, tabs and trailing blanks included. The 36 points run from -6 to
  // -6 + 35 * 1.2 = 36, which leaves 6 A of margin on either side of the box 0 .. 30.
  EXPECT_EQ(said,
            "Generated Space:\t\nReal origin\t\tx: -6 y: -6 z: -6\t\t\t\t\t\n"
            "Grid dimensions   i: 36 j: 36 k: 36\t\t\t\t\t\nGrid spacing: 1.2 \nProbeRadius: 1.6\n");
  EXPECT_EQ(s->getDimI(), 36);
  EXPECT_EQ(s->getDimJ(), 36);
  EXPECT_EQ(s->getDimK(), 36);
  EXPECT_EQ(s->getSpacing(), 1.2f);
  EXPECT_EQ(s->getProbeRadius(), 1.6f);
  const CXXCoord o = s->getOrigin();
  EXPECT_EQ((std::vector<double>{o.x(), o.y(), o.z(), o.r()}), (std::vector<double>{-6, -6, -6, 0}));
  // The spacing is a float widened to double, which is not the double 1.2; the exact comparisons
  // below hold only against this widened value.
  const double h = 1.2f;
  const CXXCoord u = s->getSpaceSpanningVectorX(), v = s->getSpaceSpanningVectorY(),
                 w = s->getSpaceSpanningVectorZ();
  EXPECT_EQ((std::vector<double>{u.x(), u.y(), u.z(), u.r()}), (std::vector<double>{h, 0, 0, 0}));
  EXPECT_EQ((std::vector<double>{v.x(), v.y(), v.z(), v.r()}), (std::vector<double>{0, h, 0, 0}));
  EXPECT_EQ((std::vector<double>{w.x(), w.y(), w.z(), w.r()}), (std::vector<double>{0, 0, h, 0}));
  // First, middle and last index of an axis. Writing 35 - i for one of them keeps the point inside
  // the grid while leaving the main diagonal.
  for (int i : {0, 17, 35})
    for (int d = 0; d < 3; ++d) {
      EXPECT_EQ(s->getGridCharge(i, 35 - i, i), 0.0);
      EXPECT_EQ(s->getPotential(i, i, 35 - i), 0.0);
      EXPECT_EQ(s->getGridSolvationParameter(i, i, i), 0.0);
      EXPECT_EQ(s->getDielGrid(35 - i, i, i, d), 0.0);
    }
  // Errors of the solvent map's own constructor pass through unreported.
  const Outcome refused = Attempt([] { CXXSpace(-1.0f, 1.2f, 0, 30, 0, 30, 0, 30); });
  // The message ends in two newlines, and nothing may have been printed by the time the
  // constructor gives up.
  EXPECT_EQ(refused.thrown,
            "ERROR: SolventMap, negative probeRadius or gridSpacing - check parameter list?\n\n");
  EXPECT_EQ(refused.out, "");
}

TEST(PoissonGrid, AccessorsAnswerOneStepOutsideAndRaiseIndexErrorsBeyond) {
  std::unique_ptr<CXXSpace> s = Cube36();
  const int n = 36;
  // Each array gets a different value at the same point, so a getter that read a neighbour's array
  // would show up.
  s->setChargeGrid(1, 2, 3, 0.5);
  s->setPotential(1, 2, 3, 0.25);
  // Point (0, 0, 0) gets its own value because the diagonal's getter answers with it for an index
  // just outside the grid; the table below expects 7.5 there instead of a constant.
  s->setEpsilonKappaSq(0, 0, 0, 7.5);
  s->setEpsilonKappaSq(1, 2, 3, 9.5);
  s->setSolvationGrid(1, 2, 3, 2.5);
  s->setDielGrid(1, 2, 3, 2, 4.5);
  // Only directions 0 to 2 exist. A write to direction 3 still returns 0, but the 99 is not kept:
  // reading it back below gives 78.
  EXPECT_EQ(s->setDielGrid(1, 2, 3, 3, 99.0), 0);
  EXPECT_EQ(s->getGridCharge(1, 2, 3), 0.5);
  EXPECT_EQ(s->getPotential(1, 2, 3), 0.25);
  EXPECT_EQ(s->getEpsilonKappaSq(1, 2, 3), 9.5);
  EXPECT_EQ(s->getGridSolvationParameter(1, 2, 3), 2.5);
  EXPECT_EQ(s->getDielGrid(1, 2, 3, 2), 4.5);
  EXPECT_EQ(s->getDielGrid(1, 2, 3, 3), 78.0);
  // Point (1, 2, 3) is i + 36 (j + 36 k): one past the end of a row lands on the next.
  EXPECT_EQ(s->getGridCharge(1 + n, 1, 3), 0.5);
  // Both spellings reach the same element: 37 + 36 * (1 + 36 * 3) = 3961 and 1 + 36 * (2 + 36 * 3)
  // = 3961. The midpoint arrays follow the same linear index.
  EXPECT_EQ(s->getDielGrid(1 + n, 1, 3, 2), 4.5);

  // One row for each getter that shares the same index rules, with the value it answers just
  // outside the grid and the message it throws further out.
  const struct {
    const char* name;
    std::function<double(int, int, int)> read;
    double outside;
    std::string message;
  } reads[] = {
      {"charge", [&](int i, int j, int k) { return s->getGridCharge(i, j, k); }, 0.0,
       "ERROR in: CXXSpace::getGridCharge - index error\n"},
      {"solvation", [&](int i, int j, int k) { return s->getGridSolvationParameter(i, j, k); },
       0.0, "ERROR in: CXXSpace::getGridSolvationParameter - index error\n"},
      {"potential", [&](int i, int j, int k) { return s->getPotential(i, j, k); }, 0.0,
       "ERROR in: CXXSpace::getPotential - index error\n"},
      {"diagonal", [&](int i, int j, int k) { return s->getEpsilonKappaSq(i, j, k); }, 7.5,
       "ERROR in: CXXSpace::getEpsilonKappa - index error\n"},
  };
  for (const auto& r : reads) {
    // Every point has an index of -1 or one equal to the dimension, and that alone decides the
    // answer: (36, 0, 0) would be a valid linear position, yet the outside value comes back. The
    // first tuple names the type for the whole list.
    for (auto [i, j, k] : {std::tuple{-1, 0, 0}, {0, -1, 5}, {3, 3, -1}, {n, 0, 0}, {0, n, 0},
                           {0, 0, n}, {n, n, n}, {-1, n, -5}}) {
      EXPECT_EQ(r.read(i, j, k), r.outside) << r.name << i << j << k;
    }
    // No index here is negative or equal to 36, so the linear position decides. The array ends at
    // 46655, and (37, 35, 35) gives 37 + 36 * 1295 = 46657. The last point is huge, but its
    // position still fits an int.
    for (auto [i, j, k] : {std::tuple{n + 1, n - 1, n - 1}, {0, 0, n + 1}, {1 << 30, 1, 1}}) {
      EXPECT_EQ(Thrown([&] { r.read(i, j, k); }), r.message) << r.name << i << j << k;
    }
  }
  const struct {
    const char* name;
    std::function<int(int, int, int)> write;
    // Matched in full, so the spelling inside the message counts, such as setepsilonKappaSq for
    // the method setEpsilonKappaSq.
    std::string message;
  } writes[] = {
      {"charge", [&](int i, int j, int k) { return s->setChargeGrid(i, j, k, 1.0); },
       "ERROR in: CXXSpace::setChargeGrid - index error\n"},
      {"solvation", [&](int i, int j, int k) { return s->setSolvationGrid(i, j, k, 1.0); },
       "ERROR in: CXXSpace::setSolvationGrid - index error\n"},
      {"potential", [&](int i, int j, int k) { return s->setPotential(i, j, k, 1.0); },
       "ERROR in: CXXSpace::setPotential - index error\n"},
      {"diagonal", [&](int i, int j, int k) { return s->setEpsilonKappaSq(i, j, k, 1.0); },
       "ERROR in: CXXSpace::setepsilonKappaSq - index error\n"},
      {"dielectric", [&](int i, int j, int k) { return s->setDielGrid(i, j, k, 0, 1.0); },
       "ERROR in: CXXSpace::setDielGrid - index error\n"},
      {"add", [&](int i, int j, int k) { return s->addGridCharge(i, j, k, 1.0); },
       "ERROR in: CXXSpace::addGridCharge - index error\n"},
  };
  for (const auto& w : writes) {
    // Writes get no free step outside: points that a read would answer throw here. The linear
    // positions are -1, 46656, 47951 and -1296, all off the array.
    for (auto [i, j, k] : {std::tuple{-1, 0, 0}, {0, 0, n}, {n - 1, n - 1, n - 1 + 1}, {0, 0, -1}}) {
      EXPECT_EQ(Thrown([&] { w.write(i, j, k); }), w.message) << w.name << i << j << k;
    }
  }
  // Midpoints: only a negative index is outside; an index equal to its dimension is not.
  EXPECT_EQ(s->getDielGrid(-1, 0, 0, 0), 78.0);
  // A missing midpoint counts as water, 78, whichever axis is asked for; a direction below 0 or
  // above 2 gives the same answer.
  EXPECT_EQ(s->getDielGrid(0, 0, -1, 1), 78.0);
  EXPECT_EQ(s->getDielGrid(0, 0, 0, -1), 78.0);
  EXPECT_EQ(s->getDielGrid(0, 0, 0, 3), 78.0);
  // Index 36 passes the check and lands on point (0, 1, 0), whose midpoint was never set, hence 0
  // and not 78.
  EXPECT_EQ(s->getDielGrid(n, 0, 0, 0), 0.0);
  // Position 35 + 36 * (35 + 36 * 36) = 47951 lies past the end, and only then does the midpoint
  // getter throw.
  EXPECT_EQ(Thrown([&] { s->getDielGrid(n - 1, n - 1, n, 0); }),
            "ERROR in: CXXSpace::getDielGrid - index error\n");

  // Adding accumulates where setting replaces: two halves at one point make 1. The spreading of
  // atom charges relies on this when spheres overlap.
  EXPECT_EQ(s->addGridCharge(4, 5, 6, 0.5), 0);
  EXPECT_EQ(s->addGridCharge(4, 5, 6, 0.5), 0);
  EXPECT_EQ(s->getGridCharge(4, 5, 6), 1.0);
}

TEST(PoissonGrid, TheBoundaryMapNeedsItsBoundaryValue) {
  std::unique_ptr<CXXSpace> s = Cube36();
  // Outside points answer with the boundary value itself, and -1 stands for one that has not been
  // defined; inside points throw instead.
  EXPECT_EQ(s->getBoundaryMap(-1, 0, 0), -1.0);
  EXPECT_EQ(s->getBoundaryMap(0, 36, 0), -1.0);
  const std::string none = "ERROR in: CXXSpace::getBoundaryMap - no boundary conditions set\n";
  EXPECT_EQ(Thrown([&] { s->getBoundaryMap(0, 0, 0); }), none);
  // Without a boundary value the medium cannot be made: reported, and thrown on.
  const Outcome medium = Attempt([&] { s->introduceMedium(78.0, 4.0, 1.6); });
  EXPECT_EQ(medium.thrown, none);
  EXPECT_NE(medium.out.find("\nNow generating solvent envelope for protein\n"), std::string::npos);
  // The message appears both at the end of the output and in the exception, because
  // introduceMedium prints the error before passing it on.
  EXPECT_TRUE(EndsWith(medium.out, "Dielectric smoothing in progress\n" + none)) << medium.out;

  EXPECT_EQ(s->defineBoundaryConditions(78.0), 0);
  // The same outside points as before now answer 78, so the value is looked up at each call.
  EXPECT_EQ(s->getBoundaryMap(-1, 0, 0), 78.0);
  EXPECT_EQ(s->getBoundaryMap(0, 0, 36), 78.0);
  // The boundary map reads the solvent map's own grid, k fastest.
  s->setSolidGrid3i(1, 2, 3, 12.5f);
  EXPECT_EQ(s->getBoundaryMap(1, 2, 3), 12.5);
  // The failed medium got as far as the dielectric constants: an empty cube is all water.
  EXPECT_EQ(s->getBoundaryMap(0, 0, 0), 78.0);
  // Index 37 is one step too far: 36 would still have given the boundary value.
  EXPECT_EQ(Thrown([&] { s->getBoundaryMap(35, 35, 37); }),
            "ERROR in: CXXSpace::getBoundaryMap - index error\n");
}

// Builds a cube with a single large atom and makes its medium, so that tests can compare
// dielectric constants deep inside, far outside and across the surface. Tests call Make first;
// space_ and said_ then hold the grid and what introduceMedium alone printed.
class PoissonMedium : public ::testing::Test {
 protected:
  // One atom of radius 6 at the centre of the 36-point cube.
  void Make(double solvent, double ionic) {
    space_ = Cube36();
    // Has to come before introduceMedium, which throws when it reads the boundary map without a
    // boundary value.
    space_->defineBoundaryConditions(solvent);
    space_->setSolventParameters(ionic, 300.0);
    // The atom goes in before the medium is made, since introduceMedium decides from the solid
    // already present which points are protein.
    space_->atomAt3f(15.0f, 15.0f, 15.0f, 6.0f);
    said_ = Capture([&] { space_->introduceMedium(solvent, 4.0, 1.6); }).out;
  }
  std::unique_ptr<CXXSpace> space_;
  std::string said_;
};

TEST_F(PoissonMedium, DielectricsInsideAndOutAndTheirHarmonicMeans) {
  Make(78.0, 0.0);
  // The closing lines are checked with EndsWith and not as a whole, because the envelope step
  // prints text of its own before them.
  EXPECT_NE(said_.find("Dielectric smoothing in progress\n"), std::string::npos);
  EXPECT_TRUE(EndsWith(said_, "Dielectric smoothing in progress\nSolvent envelope generatd.\n"
                              "Dielectric inside protein: 4\nDielectric in solvent:  78\n"))
      << said_;
  // Point 17 is half a step from the centre on each axis, about 1.04 A in all, and so well inside
  // the radius of 6.
  const int n = 36, c = 17;  // 15 A lies 17.5 steps from the origin at -6
  EXPECT_EQ(space_->getBoundaryMap(c, c, c), 4.0);
  // With no ionic strength the diagonal is the sum of the six midpoints around the point: 6 * 4 =
  // 24 in protein, 6 * 78 = 468 in water.
  EXPECT_EQ(space_->getEpsilonKappaSq(c, c, c), 24.0);
  EXPECT_EQ(space_->getBoundaryMap(2, 2, 2), 78.0);
  EXPECT_EQ(space_->getEpsilonKappaSq(2, 2, 2), 468.0);
  // On a face the missing midpoints count as water.
  EXPECT_EQ(space_->getEpsilonKappaSq(0, 0, 0), 468.0);
  std::set<double> values;
  // Count the midpoints whose ten samples split five to five and nine to one, so that the closing
  // checks can prove both mixed cases came up.
  int mixed55 = 0, mixed91 = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        const double b = space_->getBoundaryMap(i, j, k);
        values.insert(b);
        double sum = 0;
        // Recomputes each midpoint from the boundary map. The midpoint between a point and its
        // next neighbour along axis d averages ten points: the two ends, and the four nearest
        // neighbours of each end in the plane across the axis.
        for (int d = 0; d < 3; ++d) {
          // e is the step along axis d, a and f the two axes across it, taken in cyclic order: for
          // d = 0 they are x, y and z.
          const int e[3] = {d == 0, d == 1, d == 2};
          const int a[3] = {d == 2, d == 0, d == 1};
          const int f[3] = {d == 1, d == 2, d == 0};
          double reciprocals = 0;
          int protein = 0;
          for (int side = 0; side < 2; ++side)
            for (int o = 0; o < 5; ++o) {
              // o = 0 is the end point itself, 1 and 2 step forwards and backwards along a, 3 and
              // 4 do the same along f.
              const int* dir = o == 0 ? nullptr : (o <= 2 ? a : f);
              const int sign = o == 0 ? 0 : (o % 2 ? 1 : -1);
              const int x = i + side * e[0] + (dir ? sign * dir[0] : 0);
              const int y = j + side * e[1] + (dir ? sign * dir[1] : 0);
              const int z = k + side * e[2] + (dir ? sign * dir[2] : 0);
              // Near a face x, y or z can be -1 or 36. That is one step outside, where the map
              // gives the boundary value 78 and does not throw.
              const double v = space_->getBoundaryMap(x, y, z);
              reciprocals += 1.0 / v;
              protein += v == 4.0;
            }
          const double mean = space_->getDielGrid(i, j, k, d);
          // Ten over the sum of reciprocals is the harmonic mean, which leans to the low constant:
          // five 78s and five 4s give about 7.61, where an arithmetic mean would give 41.
          EXPECT_NEAR(mean, 10.0 / reciprocals, 1e-12) << i << j << k << d;
          if (protein == 5) {
            ++mixed55;
            EXPECT_NEAR(mean, 10.0 / (5 / 78.0 + 5 / 4.0), 1e-12);  // about 7.61
          }
          if (protein == 1) {
            ++mixed91;
            EXPECT_NEAR(mean, 10.0 / (9 / 78.0 + 1 / 4.0), 1e-12);  // about 27.37
          }
          sum += mean;
        }
        // The loop above added the three midpoints ahead of the point; these are the three behind
        // it, stored at the previous point. At index 0 they lie outside and count as 78.
        sum += space_->getDielGrid(i - 1, j, k, 0) + space_->getDielGrid(i, j - 1, k, 1) +
               space_->getDielGrid(i, j, k - 1, 2);
        EXPECT_NEAR(space_->getEpsilonKappaSq(i, j, k), sum, 1e-12);
      }
  // The map itself stays two-valued: smoothing affects the midpoints and never writes a blend back
  // into the map.
  EXPECT_EQ(values, (std::set<double>{4.0, 78.0}));
  // Without these, the two exact cases in the loop could pass simply by never being met.
  EXPECT_GT(mixed55, 0);
  EXPECT_GT(mixed91, 0);
}

TEST_F(PoissonMedium, TheIonicTermIsTooSmallToSeeAndOnlyForWater) {
  Make(78.0, 0.15);
  // The factor times the square root of ionic strength over temperature, as the grid is expected
  // to compute it from the values given to setSolventParameters.
  const double kappa = 5304.75324359 * std::sqrt(0.15 / 300.0);
  // The spacing in metres, starting from the float 1.2f so that it matches the grid's own value.
  const double h = 1.2f * 1e-10;
  EXPECT_NEAR(kappa * kappa * h * h, 2.03e-16, 0.01e-16);
  // Doubles near 468 are about 5.7e-14 apart, so adding 2e-16 changes nothing and exact equality
  // holds.
  EXPECT_EQ(space_->getEpsilonKappaSq(2, 2, 2), 468.0);
  EXPECT_EQ(space_->getEpsilonKappaSq(17, 17, 17), 24.0);
  // An ionic strength big enough to show: the term appears at water points only.
  space_ = Cube36();
  space_->defineBoundaryConditions(78.0);
  // An absurd ionic strength on purpose: the added term becomes about 0.00135, far above rounding
  // at 468, so its presence or absence can be told apart.
  space_->setSolventParameters(1e12, 300.0);
  space_->atomAt3f(15.0f, 15.0f, 15.0f, 6.0f);
  Capture([&] { space_->introduceMedium(78.0, 4.0, 1.6); });
  const double big = 5304.75324359 * std::sqrt(1e12 / 300.0);
  EXPECT_DOUBLE_EQ(space_->getEpsilonKappaSq(2, 2, 2), 468.0 + big * big * h * h);
  // The protein point stays at exactly 6 * 4, which shows that the term is left out there and not
  // merely lost in rounding.
  EXPECT_EQ(space_->getEpsilonKappaSq(17, 17, 17), 24.0);
  // A solvent of 80 is never exactly 78: no term anywhere.
  space_ = Cube36();
  // Water points are recognised by comparing the dielectric constant with exactly 78, so a solvent
  // of 80 gets no ionic term however large it would be.
  space_->defineBoundaryConditions(80.0);
  space_->setSolventParameters(1e12, 300.0);
  space_->atomAt3f(15.0f, 15.0f, 15.0f, 6.0f);
  Capture([&] { space_->introduceMedium(80.0, 4.0, 1.6); });
  EXPECT_EQ(space_->getBoundaryMap(2, 2, 2), 80.0);
  EXPECT_DOUBLE_EQ(space_->getEpsilonKappaSq(2, 2, 2), 480.0);
  // Face points: three midpoints 80 and the three missing ones 78.
  EXPECT_DOUBLE_EQ(space_->getEpsilonKappaSq(0, 0, 0), 3 * 80.0 + 3 * 78.0);
}

// Gives the dump tests a directory of their own, since the slices land in dumpfile.txt under a
// relative name and successive calls append to it.
class PoissonDump : public InTempDir {};

TEST_F(PoissonDump, WritesSlicesAndRefusesBadOnes) {
  // A 4-point cube: box 0 .. 0, no probe, spacing 1.
  std::unique_ptr<CXXSpace> s;
  Capture([&] { s = std::make_unique<CXXSpace>(0.0f, 1.0f, 0, 0, 0, 0, 0, 0); });
  ASSERT_EQ(s->getDimI(), 4);
  // The arguments are axis, array and slice. In the calls below, array 1 is the charge, 2 the
  // boundary map and 3 the potential.
  EXPECT_EQ(Thrown([&] { s->dumpSpaceSlice(3, 1, 0); }),
            "ERROR CXXSpace::dumpSpaceSlice() - dimension can only be 0,1 or 2!\n");
  // Slice 5 is two past the last index, 3, and is refused on every axis; slice 4, one step
  // outside, is accepted further down.
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(Thrown([&] { s->dumpSpaceSlice(d, 1, 5); }),
              "ERROR CXXSpace::dumpSpaceSlice() " + std::to_string(d) + " - outside of grid boundary \n");
  }
  // A bad axis or slice is refused before anything is written.
  EXPECT_EQ(Dumped("dumpfile.txt"), "");
  // The array number is checked only after the heading has gone out, so this refusal leaves a
  // heading without rows, and the later expected texts start with it.
  EXPECT_EQ(Thrown([&] { s->dumpSpaceSlice(0, 5, 0); }),
            "ERROR CXXSpace::dumpSpaceSlice() - No such grid !\n");
  const std::string head0 =
      "\nAtomGrid: Slicing through 3D grid at x= 0. Directions: (horizontal/vetical)  <-> (z/y): \n\n";
  EXPECT_EQ(Dumped("dumpfile.txt"), head0);

  s->setChargeGrid(1, 2, 3, 0.123456);
  s->setPotential(1, 0, 0, 1.0 / 3.0);
  // In a slice across x the columns run along y and the rows along z: the charge at (1, 2, 3) is
  // the third value of the fourth row, printed to two digits.
  EXPECT_EQ(s->dumpSpaceSlice(0, 1, 1), 0);
  const std::string row = "0 0 0 0 \n\n";
  const std::string head1 =
      "\nAtomGrid: Slicing through 3D grid at x= 1. Directions: (horizontal/vetical)  <-> (z/y): \n\n";
  std::string expected = head0 + head1 + row + row + row + "0 0 0.12 0 \n\n";
  EXPECT_EQ(Dumped("dumpfile.txt"), expected);
  // The potential of the same slice is printed to four digits, so a third shows as 0.3333.
  EXPECT_EQ(s->dumpSpaceSlice(0, 3, 1), 0);
  expected += head1 + "0.3333 0 0 0 \n\n" + row + row + row;
  EXPECT_EQ(Dumped("dumpfile.txt"), expected);
  // Across z the columns run along x and the rows along y, which puts the same charge second in
  // the third row, here with three digits.
  EXPECT_EQ(s->dumpSpaceSlice(2, 1, 3), 0);
  expected += "\nAtomGrid: Slicing through 3D grid at z= 3. Directions: (horizontal/vetical)  <-> (x/y): \n\n" +
              row + row + "0 0.123 0 0 \n\n" + row;
  EXPECT_EQ(Dumped("dumpfile.txt"), expected);
  // For the potential across y the call returns 0 and adds the heading, with no rows after it.
  EXPECT_EQ(s->dumpSpaceSlice(1, 3, 2), 0);
  expected += "\nAtomGrid: Slicing through 3D grid at y= 2. Directions: (horizontal/vetical)  <-> (x/z): \n\n";
  EXPECT_EQ(Dumped("dumpfile.txt"), expected);
  // The boundary map before any boundary value: the error leaves the heading behind.
  EXPECT_EQ(Thrown([&] { s->dumpSpaceSlice(1, 2, 0); }),
            "ERROR in: CXXSpace::getBoundaryMap - no boundary conditions set\n");
  // Once a boundary value exists, the slice that was refused for lack of one works, even outside
  // the grid.
  s->defineBoundaryConditions(78.0);
  EXPECT_EQ(s->dumpSpaceSlice(1, 2, 4), 0);  // one step outside: the boundary value
  EXPECT_NE(Dumped("dumpfile.txt").find("at y= 4. Directions: (horizontal/vetical)  <-> (x/z): \n\n78 78 78 78 \n\n"),
            std::string::npos);
}

// Atom helpers: a carbon at a position, charge set afterwards.
AtomLine Carbon(double x, double y, double z) { return {" C  ", "UNK", "C", x, y, z}; }

// Looks at which atoms each constructor takes as its working set, using carbons on the x axis so
// that the x coordinate identifies the atom, plus one charged oxygen close to the first.
TEST(PoissonSolver, TheWorkingAtomsOfEachConstructor) {
  Model model({Carbon(0, 0, 0), Carbon(10, 0, 0), Carbon(30, 0, 0), Carbon(50, 0, 0),
               {" OD1", "ASP", "O", 1, 2, 3}});
  SetCharges(model, {0, 0, 0, 0, -0.5});
  mmdb::Manager* m = model.manager();
  CXXCreator all(m);
  std::vector<double> xs;
  for (int a = 0; a < 5; ++a) xs.push_back(all.getAtomCoord(a).x());
  // The working atoms keep the model's order, and later indices depend on that.
  EXPECT_EQ(xs, (std::vector<double>{0, 10, 30, 50, 1}));
  EXPECT_EQ(all.getAtomName(4), " OD1");
  EXPECT_EQ(all.getAtomResidueName(4), "ASP");
  // Elements come back right-justified to two characters, and the radius table is asked with that
  // padded form.
  EXPECT_EQ(all.getAtomElement(4), " O");
  EXPECT_EQ(all.lookUpCharge(4), -0.5);
  EXPECT_EQ(all.getAtomRadius(0), mmdb::getVdWaalsRadius(" C"));
  EXPECT_EQ(all.getAtomRadius(4), mmdb::getVdWaalsRadius(" O"));
  const CXXCoord c = all.getAtomCoord(4);
  EXPECT_EQ((std::vector<double>{c.x(), c.y(), c.z(), c.r()}), (std::vector<double>{1, 2, 3, 0}));
  const struct {
    std::function<void(int)> call;
    std::string message;
  } outOfRange[] = {
      {[&](int a) { all.getAtomRadius(a); }, "ERROR in: CXXCoord::getAtomRadius(atomNr) - atomNr out of range\n"},
      {[&](int a) { all.getAtomCoord(a); }, "ERROR in: CXXCoord::getAtomCoord(atomNr) - atomNr out of range\n"},
      {[&](int a) { all.getAtomName(a); }, "ERROR in: CXXCoord::getAtomName(atomNr) - atomNr out of range\n"},
      {[&](int a) { all.getAtomResidueName(a); }, "ERROR in: CXXCoord::getAtomResidue(atomNr) - atomNr out of range\n"},
      {[&](int a) { all.getAtomElement(a); }, "ERROR in: CXXCoord::getAtomElement(atomNr) - atomNr out of range\n"},
  };
  for (const auto& o : outOfRange) {
    EXPECT_EQ(Thrown([&] { o.call(5); }), o.message);
    // 5 is one past the last atom and -1 one before the first; the next line shows that 4, the
    // last valid index, goes through.
    EXPECT_EQ(Thrown([&] { o.call(-1); }), o.message);
    EXPECT_EQ(Thrown([&] { o.call(4); }), kNothing);
  }
  EXPECT_EQ(all.addAtomSolvationParameters(), 0);
  // A new selection of everything, leaving the working atoms.
  const int everything = all.selectAllAtoms();
  EXPECT_EQ(model.Atoms(everything).size(), 5u);

  const int first = model.Select("/*/A/1/*");
  const int second = model.Select("/*/A/2/*");
  const int far = model.Select("/*/A/3-4/*");
  // A context of 0 means none: the working atoms are the selection itself.
  CXXCreator alone(m, first, 0);
  EXPECT_EQ(alone.getAtomCoord(0).x(), 0.0);
  EXPECT_EQ(Thrown([&] { alone.getAtomCoord(1); }),
            "ERROR in: CXXCoord::getAtomCoord(atomNr) - atomNr out of range\n");
  // A context without the selection: its atoms within 35 A of the selection, the selection
  // itself left out.
  CXXCreator near(m, first, far);
  // The context holds the atoms at x = 30 and 50. Measured from the selected atom at 0, only the
  // first lies within 35 A.
  EXPECT_EQ(near.getAtomCoord(0).x(), 30.0);
  EXPECT_EQ(Thrown([&] { near.getAtomCoord(1); }),
            "ERROR in: CXXCoord::getAtomCoord(atomNr) - atomNr out of range\n");
  // mmdb finds the neighbours of each selected atom other than itself: a selected atom stays
  // when it lies near another one, in the context.
  const int firstTwo = model.Select("/*/A/1-2/*");
  CXXCreator both(m, second, firstTwo);
  // The atom at 10 is selected and also in the context, but has no other selected atom near it, so
  // it drops out and only its neighbour at 0 remains.
  EXPECT_EQ(both.getAtomCoord(0).x(), 0.0);
  EXPECT_EQ(Thrown([&] { both.getAtomCoord(1); }),
            "ERROR in: CXXCoord::getAtomCoord(atomNr) - atomNr out of range\n");
  CXXCreator around(m, firstTwo, everything);
  std::vector<double> ax;
  for (int a = 0; a < 4; ++a) ax.push_back(around.getAtomCoord(a).x());
  // 0 and 10 are both selected and keep each other in. 30 is 20 A from the second atom, 50 is 40 A
  // away and falls out, and the oxygen at (1, 2, 3) is close to both.
  EXPECT_EQ(ax, (std::vector<double>{0, 10, 30, 1}));
  EXPECT_EQ(Thrown([&] { around.getAtomCoord(4); }),
            "ERROR in: CXXCoord::getAtomCoord(atomNr) - atomNr out of range\n");

  // Reading the model from its file has to give the same atoms in the same order as the manager
  // did.
  CXXCreator fromFile(model.file().c_str());
  EXPECT_EQ(fromFile.getAtomCoord(3).x(), 50.0);
  EXPECT_EQ(fromFile.getAtomName(4), " OD1");
}

class PoissonFiles : public InTempDir {};

TEST_F(PoissonFiles, AnUnreadableOrCompressedFileIsRefused) {
  const std::string message =
      "ERROR in: CXXCreator::CXXCreator( pstr thePdb) - could not read pdb file\n";
  EXPECT_EQ(Thrown([] { CXXCreator c("missing.pdb"); }), message);
  // A compressed name is read as it is, never handed to a decompressor: a file whose name a
  // shell would act on stays untouched, and its bytes are no coordinates.
  Model model({Carbon(0, 0, 0)});
  // The valid coordinates are kept as text so that they can be written again under a
  // compressed-looking name, which separates the effect of the name from that of the contents.
  const std::string pdb = qeltest::ReadFile(model.file());
  qeltest::WriteFile("model.pdb.gz", "\x1f\x8b garbage");
  EXPECT_EQ(Thrown([] { CXXCreator c("model.pdb.gz"); }), message);
  qeltest::WriteFile("x;touch pwned.gz", pdb);
  EXPECT_EQ(Thrown([] { CXXCreator c("x;touch pwned.gz"); }), kNothing);
  EXPECT_FALSE(std::filesystem::exists("pwned.gz"));
  // The cast selects the constructor that takes a file name, since a bare nullptr would fit the
  // manager pointer as well. A null name counts as unreadable.
  EXPECT_EQ(Thrown([] { CXXCreator c(static_cast<const char*>(nullptr)); }), message);
}

// Checks that the share of each grid cell inside an atom's sphere adds up to the sphere's volume;
// a charge spread in proportion to these shares then keeps nearly its whole amount.
TEST(PoissonSolver, ChargesSpreadOverTheCellsTheirSphereCovers) {
  Model model({{" NZ ", "LYS", "N", 3.3, -1.7, 2.9}, {" OD1", "ASP", "O", 9.1, 4.4, -2.2}});
  SetCharges(model, {1.0, -0.5});
  CXXCreator c(model.manager());
  ASSERT_EQ(Capture([&] { c.createSpace(); }).err, "");
  // The cells' share of each sphere, on a grid of our own with the creator's sampling.
  std::unique_ptr<CXXSpace> s;
  // The positions to sample come from this grid; the creator's own grid is not reachable from
  // here.
  Capture([&] { s = std::make_unique<CXXSpace>(1.6f, 1.2f, -10, 20, -10, 20, -10, 20); });
  const CXXCoord u = s->getSpaceSpanningVectorX(), v = s->getSpaceSpanningVectorY(),
                 w = s->getSpaceSpanningVectorZ(), o = s->getOrigin();
  const double r = c.getAtomRadius(0);
  // The volume is that of the full sphere, independent of where the atom sits relative to the grid
  // points.
  EXPECT_DOUBLE_EQ(c.getGridVolumeOfAtom(o, u, v, w, 0), 4.0 / 3.0 * 3.141592653589793 * r * r * r);
  // A cell centred on the atom lies inside its sphere whole; one far away not at all.
  EXPECT_EQ(c.fractionOfGridPointCoveredByAtom(c.getAtomCoord(0), u, v, w, 0), 1.0);
  // The point is many radii away. For the cell centred on the atom, half the diagonal of a 1.2 A
  // cell is about 1.04 A, so it fits whole into any larger sphere.
  EXPECT_EQ(c.fractionOfGridPointCoveredByAtom(CXXCoord(20, 20, 20), u, v, w, 0), 0.0);
  // Sum of the fractions over the cells around the atom: its volume within 2 %.
  for (int atom = 0; atom < 2; ++atom) {
    double covered = 0;
    const CXXCoord at = c.getAtomCoord(atom);
    const double radius = c.getAtomRadius(atom);
    // Eleven points on each axis reach at least 6 A below the atom and more than 4.8 A above it,
    // enough to enclose the sphere.
    for (int i = -5; i <= 5; ++i)
      for (int j = -5; j <= 5; ++j)
        for (int k = -5; k <= 5; ++k) {
          // The floor picks the grid point at or just below the atom, so the sampled block follows
          // an atom that lies between points.
          const CXXCoord p = o + u * (std::floor((at.x() - o.x()) / 1.2) + i) +
                             v * (std::floor((at.y() - o.y()) / 1.2) + j) +
                             w * (std::floor((at.z() - o.z()) / 1.2) + k);
          covered += c.fractionOfGridPointCoveredByAtom(p, u, v, w, atom);
        }
    const double cell = 1.2 * 1.2 * 1.2;
    const double sphere = 4.0 / 3.0 * 3.141592653589793 * radius * radius * radius;
    // The fractions are sampled, not exact, so the sum only comes close to the sphere's volume.
    EXPECT_NEAR(covered * cell / sphere, 1.0, 0.02) << atom;
  }
}

TEST(PoissonSolver, TheGridChecksOfTheChargeSpread) {
  Model model({Carbon(0, 0, 0)});
  SetCharges(model, {1.0});
  CXXCreator c(model.manager());
  // Needed before distributeAtomCharge, which refuses to run without a grid and would hide the
  // checks wanted here behind that error.
  Capture([&] { c.createSpace(); });
  const CXXCoord u(1.2, 0, 0), v(0, 1.2, 0), w(0, 0, 1.2);
  // An origin above the atom on one axis.
  const Outcome above = Attempt([&] { c.distributeAtomCharge(CXXCoord(-20, 1, -20), u, v, w, 0); });
  EXPECT_EQ(above.thrown,
            " ERROR: (CXXCreator::distributeAtomCharge) :GridOrigin is not the samlleset point ...!\n\n");
  EXPECT_EQ(above.out, "");
  const std::string box =
      " ERROR: (CXXCreator::distributeAtomCharge) : AtomBox extends to or beyond grid boundary ...!\n\n";
  // An origin so close that the atom's box starts at or below index 0.
  EXPECT_EQ(Thrown([&] { c.distributeAtomCharge(CXXCoord(-2.5, -20, -20), u, v, w, 0); }), box);
  // A box starting exactly at index 0 is refused too: (d - r) / h truncates to 1.
  const double r = c.getAtomRadius(0);
  // The box starts at the truncated (d - r) / h, less one. Here that is 1.5 / 1.2 = 1.25,
  // truncated to 1, so the start is 0 and is refused.
  EXPECT_EQ(Thrown([&] { c.distributeAtomCharge(CXXCoord(-20, -(r + 1.5), -20), u, v, w, 0); }), box);
  // One step more is enough: 2.7 / 1.2 = 2.25 truncates to 2, the box starts at 1, and the call is
  // accepted.
  EXPECT_EQ(Thrown([&] { c.distributeAtomCharge(CXXCoord(-20, -20, -(r + 2.7)), u, v, w, 0); }), kNothing);
  // An origin so far that the box ends at or past the grid's end.
  EXPECT_EQ(Thrown([&] { c.distributeAtomCharge(CXXCoord(-20, -20, -100), u, v, w, 0); }), box);
  // An index of this size fits no int, and converting it would be undefined behaviour, so the
  // range has to be checked on the double.
  EXPECT_EQ(Thrown([&] { c.distributeAtomCharge(CXXCoord(-1e300, -20, -20), u, v, w, 0); }), box);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Comparisons with NaN are false, so the origin check has to take a failed comparison as a
  // refusal; the expected message is the one for the origin, not the box.
  EXPECT_EQ(Thrown([&] { c.distributeAtomCharge(CXXCoord(nan, -20, -20), u, v, w, 0); }),
            " ERROR: (CXXCreator::distributeAtomCharge) :GridOrigin is not the samlleset point ...!\n\n");
  // The creator's own origin is fine.
  EXPECT_EQ(Thrown([&] { c.distributeAtomCharge(CXXCoord(-10.8, -10.8, -10.8), u, v, w, 0); }), kNothing);
}

TEST(PoissonSolver, WithoutAGridNothingRunsAndNoAtomsMakeNoGrid) {
  Model model({Carbon(0, 0, 0), Carbon(60, 0, 0)});
  const std::string none = "ERROR in: CXXCreator - no space created\n";
  CXXCreator c(model.manager());
  clipper::Cell cell;
  // These entry points share one precondition and one message; the arguments do not matter because
  // the missing grid is noticed first.
  EXPECT_EQ(Thrown([&] { c.introduceMatter(78, 4); }), none);
  EXPECT_EQ(Thrown([&] { c.evolve(0, 0.01); }), none);
  EXPECT_EQ(Thrown([&] { c.coerceToClipperMap(cell); }), none);
  EXPECT_EQ(Thrown([&] { c.distributeAtomCharge(CXXCoord(), CXXCoord(1, 0, 0), CXXCoord(0, 1, 0), CXXCoord(0, 0, 1), 0); }), none);

  // An empty selection, and a context with nothing within 35 A.
  const int nothing = model.Select("/*/B/*/*");
  const int first = model.Select("/*/A/1/*");
  const int second = model.Select("/*/A/2/*");
  // The second pair is selected atom 1 with atom 2 as context. They are 60 A apart, beyond the 35
  // A limit, so the working set is empty although neither selection is.
  for (auto [sel, context] : {std::pair{nothing, 0}, {first, second}}) {
    CXXCreator empty(model.manager(), sel, context);
    int result = -1;
    // createSpace prints its errors and returns 1; it does not throw. calculate turns that failure
    // into an exception of its own, as checked below.
    EXPECT_EQ(Capture([&] { result = empty.createSpace(); }).out,
              "ERROR in: CXXCreator::createSpace - no atoms\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Thrown([&] { empty.evolve(0, 0.01); }), none);
    EXPECT_EQ(Attempt([&] { empty.calculate(); }).thrown,
              "ERROR in: CXXCreator::calculate - no space could be created\n");
  }

  // A spacing the grid refuses: reported, 1, and no grid kept.
  c.setParameters(0.15, 300.0, 0.0);
  // The setter stores a spacing of 0 unchecked; the refusal comes only when createSpace tries to
  // build the grid.
  EXPECT_EQ(c.getGridSpacing(), 0.0);
  int result = -1;
  EXPECT_EQ(Capture([&] { result = c.createSpace(); }).out,
            "ERROR: SolventMap, negative probeRadius or gridSpacing - check parameter list?\n\n");
  EXPECT_EQ(result, 1);
  // The failed attempt left no half-made grid behind, so the solver still reports that there is
  // none.
  EXPECT_EQ(Thrown([&] { c.evolve(0, 0.01); }), none);
  // A grid too big to make (two atoms 60 A apart at a tenth of an angstrom).
  c.setParameters(0.15, 300.0, 0.1);
  EXPECT_EQ(Capture([&] { result = c.createSpace(); }).out,
            " ERROR: in: SolventMap::SolventMap(...) - Could not reserve suffiecent memory for grid\n");
  EXPECT_EQ(result, 1);
  // A good grid, then a failed one: the good one stays.
  c.setParameters(0.15, 300.0, 1.2);
  Capture([&] { result = c.createSpace(); });
  EXPECT_EQ(result, 0);
  c.setParameters(0.15, 300.0, -1.0);
  Capture([&] { result = c.createSpace(); });
  EXPECT_EQ(result, 1);
  // Puts the spacing back to that of the grid that was kept, since the failed call left -1 in the
  // parameters.
  c.setParameters(0.15, 300.0, 1.2);
  // Only the absence of an exception is asked for: it proves that the earlier grid survived the
  // failed createSpace.
  EXPECT_EQ(Thrown([&] { Capture([&] { c.evolve(0, 0.01); }); }), kNothing);
  // init puts the defaults back.
  c.setParameters(0.3, 310.0, 2.0);
  // Changes all three parameters first, so that the 1.2 read back can only come from init.
  EXPECT_EQ(c.init(), 0);
  EXPECT_EQ(c.getGridSpacing(), 1.2);
}

// The relaxation's output with the NaN's sign left out.
std::string Unsigned(std::string text) { return qeltest::RegexReplace(text, "-nan", "nan"); }

TEST(PoissonSolver, UnchargedAtomsConvergeAtOnceWithZeroPotential) {
  // 34.6 A apart along the body diagonal: a 40-point cube.
  Model model({Carbon(0, 0, 0), Carbon(20, 20, 20)});
  CXXCreator c(model.manager());
  std::string said = Capture([&] { c.createSpace(); }).out;
  EXPECT_NE(said.find("Grid dimensions   i: 40 j: 40 k: 40"), std::string::npos) << said;
  said = Capture([&] { c.introduceMatter(78.0, 4.0); }).out;
  // 46 is the length of the two expected lines, newlines included.
  EXPECT_EQ(said.substr(0, 46), "\nNow inserting matter into space\nAdding atoms\n");
  EXPECT_NE(said.find("Adding atoms\n2 total atoms inserted into space.\n0 charged atoms inserted\n"
                      "Charge smoothing: charge anti aliasing\n\nNow generating solvent envelope"),
            std::string::npos);
  int result = -1;
  said = Capture([&] { result = c.evolve(0, 0.01); }).out;
  EXPECT_EQ(result, 0);
  // For 40 points the radius is cos(pi / 40) = 0.996917 and the first factor 1 / (1 - 0.996917
  // squared / 2) = 1.98776. Without charge the first half-sweep changes nothing, so the ratio is 0
  // / 0, a NaN that ends the loop with the counter at 2. The sign a NaN prints with is not
  // dependable, hence Unsigned.
  EXPECT_EQ(Unsigned(said),
            "\nSpecctral radius of problem approximated as: 0.996917\n"
            "=> approximate optimal first step over relaxation parameter: 1.98776\n"
            "\nStarting SOR iteration \n\n"
            "\nnan% convergence reached after 2 iterations. \n");
  clipper::Cell cell;
  const clipper::NXmap<double> map = c.coerceToClipperMap(cell);
  for (clipper::NXmap<double>::Map_reference_index i = map.first(); !i.last(); i.next())
    EXPECT_EQ(map[i], 0.0);
  // Tolerance 1 runs no half-sweep.
  said = Capture([&] { result = c.evolve(7, 1.0); }).out;
  EXPECT_EQ(result, 0);
  EXPECT_NE(said.find("\nStarting SOR iteration \n\n\n100% convergence reached after 1 iterations. \n"),
            std::string::npos);
}

// The relaxation as the equation states it, point by point through the grid's accessors, for
// comparison with the creator's walk over the arrays.
int ReferenceSweeps(CXXSpace& s, double spacing, double tolerance, double* finalRatio = nullptr) {
  const int I = s.getDimI(), J = s.getDimJ(), K = s.getDimK();
  const double pi = 3.141592653589793;
  // The mean of cos(pi / N) over the axes estimates the spectral radius of Jacobi iteration, from
  // which the over-relaxation factor is derived.
  const double rho = (std::cos(pi / I) + std::cos(pi / J) + std::cos(pi / K)) / 3.0;
  double omega = 1.0 / (1.0 - rho * rho / 2.0);
  // Turns a charge in elementary units into the right-hand side in volts: the elementary charge
  // over the spacing in metres times the vacuum permittivity, about 150.9 for 1.2 A.
  const double scale = 1.6022e-19 / (spacing * 1e-10 * 8.85e-12);
  double ratio = 1.0, maxPotential = 0.0;
  int counter = 1;
  while (ratio > tolerance) {
    double maxChange = 0.0;
    // Points are updated by the parity of i + j + k, odd ones first. A point's six neighbours have
    // the other parity, so the order within a half-sweep does not affect the result.
    const int parity = counter % 2;
    for (int i = 0; i < I; ++i)
      for (int j = 0; j < J; ++j)
        for (int k = 0; k < K; ++k) {
          if ((i + j + k) % 2 != parity) continue;
          const double phi = s.getPotential(i, j, k), D = s.getEpsilonKappaSq(i, j, k);
          // The residual of the point's equation: diagonal times potential, less the charge and
          // the six neighbours weighted by the midpoints between them. The midpoint behind a point
          // is stored at the previous index. Outside the grid the potential reads 0. Keep the
          // order of the terms, because the caller compares results bit for bit and rounding
          // depends on it.
          const double R = D * phi - s.getGridCharge(i, j, k) * scale -
                           s.getDielGrid(i - 1, j, k, 0) * s.getPotential(i - 1, j, k) -
                           s.getDielGrid(i, j, k, 0) * s.getPotential(i + 1, j, k) -
                           s.getDielGrid(i, j - 1, k, 1) * s.getPotential(i, j - 1, k) -
                           s.getDielGrid(i, j, k, 1) * s.getPotential(i, j + 1, k) -
                           s.getDielGrid(i, j, k - 1, 2) * s.getPotential(i, j, k - 1) -
                           s.getDielGrid(i, j, k, 2) * s.getPotential(i, j, k + 1);
          // A factor of 1 would solve the point's equation exactly for the current neighbours; a
          // larger factor overshoots to converge faster.
          const double updated = phi - omega * R / D;
          s.setPotential(i, j, k, updated);
          // Takes the value before the update and carries the maximum over from earlier
          // half-sweeps. Starting from zero potential, both parities are still 0 when first
          // visited, so the ratio is infinite until the third half-sweep.
          maxPotential = std::max(maxPotential, std::fabs(phi));
          maxChange = std::max(maxChange, std::fabs(updated - phi));
        }
    ratio = maxChange / maxPotential;
    ++counter;
    // The factor is renewed after each half-sweep from its predecessor, the usual Chebyshev
    // acceleration for odd-even ordering.
    omega = 1.0 / (1.0 - rho * rho * omega / 4.0);
    // The NaN test is needed for an uncharged grid, where 0 / 0 compares false with any tolerance.
    // The limit of 200 allows 199 half-sweeps because the counter starts at 1.
    if (std::fabs(ratio) <= tolerance || std::isnan(ratio) || counter >= 200) break;
  }
  if (finalRatio) *finalRatio = ratio;
  return counter;
}

// Runs the full calculation on one charged and one neutral atom, checks the physics roughly, then
// rebuilds the same grid by hand and demands identical potentials.
TEST(PoissonSolver, APositiveChargeGivesAPotentialFallingOffWithDistance) {
  Model model({{" NZ ", "LYS", "N", 1.0, 2.0, 3.0}, Carbon(-2.0, 2.0, 3.0)});
  SetCharges(model, {1.0, 0.0});
  CXXCreator c(model.manager());
  const Outcome run = Attempt([&] { c.calculate(); });
  EXPECT_EQ(run.thrown, kNothing);
  const std::string said = run.out;
  EXPECT_NE(said.find("2 total atoms inserted into space.\n1 charged atoms inserted\n"), std::string::npos);
  std::vector<std::string> counted;
  // The pattern is tied to the end of the output, so this has to be the last message; it captures
  // the final percentage and the counter.
  ASSERT_TRUE(qeltest::RegexSearch(said, "\n([0-9.e+-]+)% convergence reached after ([0-9]+) iterations. \n$", &counted))
      << said;
  EXPECT_LE(std::stod(counted[1]), 1.0);
  const int counter = std::stoi(counted[2]);
  EXPECT_GT(counter, 3);
  EXPECT_LT(counter, 200);
  // Each progress message once, in order, none before the third half-sweep.
  size_t at = said.find("Starting SOR iteration");
  for (const char* level : {"25% convergence level reached \n", "10% convergence level reached \n",
                            "5% convergence level reached \n", "1% convergence level reached \n"}) {
    // The search resumes at the previous message, which enforces the order; the next search,
    // starting one character later, finds any repeat.
    const size_t found = said.find(level, at);
    ASSERT_NE(found, std::string::npos) << level;
    EXPECT_EQ(said.find(level, found + 1), std::string::npos) << level;
    at = found;
  }

  clipper::Cell cell;
  const clipper::NXmap<double> map = c.coerceToClipperMap(cell);
  // Looks up the grid point nearest to a position in angstroms, without interpolation.
  auto at3 = [&](double x, double y, double z) {
    return map.get_data(map.coord_map(clipper::Coord_orth(x, y, z)).coord_grid());
  };
  // The charge itself, then 4 and 8 grid steps away from it along x, on the side away from the
  // neutral atom.
  const double near = at3(1.0, 2.0, 3.0), mid = at3(1.0 + 4.8, 2.0, 3.0), far = at3(1.0 + 9.6, 2.0, 3.0);
  EXPECT_GT(near, mid);
  EXPECT_GT(mid, far);
  EXPECT_GT(far, 0.0);
  // Roughly Coulomb's law in the protein dielectric near the charge: tenths of a volt.
  EXPECT_GT(near, 0.1);
  EXPECT_LT(near, 10.0);

  // The same grid relaxed point by point through the accessors comes out the same to the bit.
  std::unique_ptr<CXXSpace> s;
  // The larger of the two radii pads the box on every side, so that it encloses both spheres
  // wherever they lie.
  const double r = c.getAtomRadius(1) > c.getAtomRadius(0) ? c.getAtomRadius(1) : c.getAtomRadius(0);
  Capture([&] {
    // The bounds are the extreme atom coordinates, -2 and 1 in x and a single value in y and z,
    // widened by the radius and 6 A. The casts to float matter: the grid's origin follows from
    // these values.
    s = std::make_unique<CXXSpace>(1.6f, 1.2f, static_cast<float>(-2.0 - r - 6.0), static_cast<float>(1.0 + r + 6.0),
                                   static_cast<float>(2.0 - r - 6.0), static_cast<float>(2.0 + r + 6.0),
                                   static_cast<float>(3.0 - r - 6.0), static_cast<float>(3.0 + r + 6.0));
    s->defineBoundaryConditions(78.0);
    s->setSolventParameters(0.15, 300.0);
    const CXXCoord origin = s->getOrigin(), u = s->getSpaceSpanningVectorX(),
                   v = s->getSpaceSpanningVectorY(), w = s->getSpaceSpanningVectorZ();
    for (int a = 0; a < 2; ++a) {
      const CXXCoord p = c.getAtomCoord(a);
      s->atomAt3f(static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z()),
                  static_cast<float>(c.getAtomRadius(a)));
    }
    // The charge of the first atom, spread as the creator spreads it.
    const double radius = c.getAtomRadius(0);
    // The unit charge divided by the sphere's volume, so that each cell receives charge in
    // proportion to the volume it shares with the sphere.
    const double density = 1.0 / c.getGridVolumeOfAtom(origin, u, v, w, 0);
    const CXXCoord d = c.getAtomCoord(0) - origin;
    const double h = u.get3DLength();
    // Cells per axis. Both this and the start index truncate, losing up to a step each; the extra
    // 4 makes up for that and for starting one cell early, so the block always ends past the
    // sphere's far side.
    const int n = static_cast<int>(2.0 * radius / h) + 4;
    // With d - radius = 9 and h = 1.2, for example, 7.5 truncates to 7 and the block starts at 6.
    // Multiplying by 1.0 / h and dividing by h can round differently, so the form of the
    // expression should stay.
    const int i0 = static_cast<int>((d.x() - radius) * (1.0 / h)) - 1;
    const int j0 = static_cast<int>((d.y() - radius) * (1.0 / h)) - 1;
    const int k0 = static_cast<int>((d.z() - radius) * (1.0 / h)) - 1;
    const double cellVolume = u.get3DLength() * v.get3DLength() * w.get3DLength();
    for (int i = i0; i < i0 + n; ++i)
      for (int j = j0; j < j0 + n; ++j)
        for (int k = k0; k < k0 + n; ++k) {
          const CXXCoord p = origin + u * i + v * j + w * k;
          s->addGridCharge(i, j, k, c.fractionOfGridPointCoveredByAtom(p, u, v, w, 0) * cellVolume * density);
        }
    // Comes last because it reads both the boundary value and the atoms set above.
    s->introduceMedium(78.0, 4.0, 1.6);
  });
  double referenceRatio = 0.0;
  // An equal counter shows that both relaxations stopped at the same half-sweep, which already
  // depends on every ratio before it.
  EXPECT_EQ(ReferenceSweeps(*s, 1.2, 0.01, &referenceRatio), counter);
  // The ratio printed is the last half-sweep's, against the largest potential seen before updates.
  std::ostringstream printed;
  // A stream with default formatting keeps six significant digits, the same as the printed output
  // it is compared with.
  printed << referenceRatio * 100;
  EXPECT_EQ(counted[1], printed.str());
  ASSERT_EQ(s->getDimI() * s->getDimJ() * s->getDimK(),
            static_cast<int>(map.grid().size()));
  // Counts mismatches and checks once at the end, so that a failure gives one number instead of
  // thousands of lines.
  int differ = 0;
  for (int i = 0; i < s->getDimI(); ++i)
    for (int j = 0; j < s->getDimJ(); ++j)
      for (int k = 0; k < s->getDimK(); ++k) {
        const double value = map.get_data(clipper::Coord_grid(i, j, k));
        if (value != s->getPotential(i, j, k)) ++differ;
      }
  EXPECT_EQ(differ, 0);
  // A second run restarts from the potential reached, with the largest potential forgotten.
  const std::string again = Capture([&] { c.evolve(0, 1e-5); }).out;
  // The reference also continues from the potentials already in s, while its maximum, factor and
  // counter start afresh at each call; the creator has to do the same.
  const int againCounter = ReferenceSweeps(*s, 1.2, 1e-5, &referenceRatio);
  std::ostringstream tail;
  tail << "\n" << referenceRatio * 100 << "% convergence reached after " << againCounter << " iterations. \n";
  // The minimum keeps the start position from wrapping below zero if the output is shorter than
  // the expected tail; the comparison then fails normally.
  EXPECT_EQ(again.substr(again.size() - std::min(again.size(), tail.str().size())), tail.str()) << again;
}

TEST(PoissonSolver, GivesUpAfter199HalfSweeps) {
  Model model({{" NZ ", "LYS", "N", 0, 0, 0}});
  SetCharges(model, {1.0});
  CXXCreator c(model.manager());
  Capture([&] {
    c.createSpace();
    c.introduceMatter(78.0, 4.0);
  });
  const std::string warning =
      "WARNING: max number of iterations reached - convergence to specified level not reached !\n";
  // With a tolerance of 0 the loop ends only when a half-sweep changes nothing or the limit is
  // hit, and here it is the limit.
  const Outcome run = Attempt([&] { c.evolve(0, 0.0); });
  // The exception carries one newline more than the printed warning.
  EXPECT_EQ(run.thrown, warning + "\n");
  const std::string said = run.out;
  std::vector<std::string> end;
  // This closing line has a blank before the percent sign, unlike the one printed on convergence.
  ASSERT_TRUE(qeltest::RegexSearch(said, warning + "([0-9.e+-]+) % convergence reached after 200 iterations. \n$", &end))
      << said;
  EXPECT_GT(std::stod(end[1]), 0.0);
  // Every progress message once, the 0.1 % one included.
  for (const char* level : {"25%", "10%", "5%", "1%", "0.5%", "0.1%"}) {
    const std::string line = std::string("\n") + level + " convergence level reached \n";
    const size_t found = said.find(line);
    EXPECT_NE(found, std::string::npos) << level;
    EXPECT_EQ(said.find(line, found + 1), std::string::npos) << level;
  }
}

TEST(PoissonSolver, ThePotentialAsAMapOnTheGridsPoints) {
  Model model({{" NZ ", "LYS", "N", 1.0, 2.0, 3.0}, Carbon(-2.0, 2.0, 3.0)});
  SetCharges(model, {1.0, 0.0});
  CXXCreator c(model.manager());
  std::string said = Capture([&] { c.createSpace(); }).out;
  std::vector<std::string> dims, origin;
  // Dimensions and origin are taken from the printed report, as independent values to hold the map
  // against.
  ASSERT_TRUE(qeltest::RegexSearch(said, "Grid dimensions   i: ([0-9]+) j: ([0-9]+) k: ([0-9]+)", &dims));
  ASSERT_TRUE(qeltest::RegexSearch(said, "Real origin\t\tx: (\\S+) y: (\\S+) z: (\\S+)\t", &origin));
  const int I = std::stoi(dims[1]), J = std::stoi(dims[2]), K = std::stoi(dims[3]);
  const double ox = std::stod(origin[1]), oy = std::stod(origin[2]), oz = std::stod(origin[3]);
  clipper::Cell cell;
  // Before any relaxation the map holds zeros.
  clipper::NXmap<double> zeros = c.coerceToClipperMap(cell);
  // createSpace alone is enough for a map to be handed out; matter and relaxation are not
  // required.
  for (clipper::NXmap<double>::Map_reference_index i = zeros.first(); !i.last(); i.next())
    EXPECT_EQ(zeros[i], 0.0);
  Capture([&] {
    c.introduceMatter(78.0, 4.0);
    c.evolve(0, 0.01);
  });
  const clipper::NXmap<double> map = c.coerceToClipperMap(cell);
  // The cell spans one step more than the number of points on each axis, and coerceToClipperMap
  // writes it into the caller's argument. The comparison is made in float.
  EXPECT_EQ(cell.a(), static_cast<float>((I + 1) * 1.2));
  EXPECT_EQ(cell.b(), static_cast<float>((J + 1) * 1.2));
  EXPECT_EQ(cell.c(), static_cast<float>((K + 1) * 1.2));
  EXPECT_NEAR(cell.alpha_deg(), 90.0, 1e-12);
  EXPECT_NEAR(cell.beta_deg(), 90.0, 1e-12);
  EXPECT_NEAR(cell.gamma_deg(), 90.0, 1e-12);
  EXPECT_EQ(map.grid().nu(), I);
  EXPECT_EQ(map.grid().nv(), J);
  EXPECT_EQ(map.grid().nw(), K);
  // Grid point (0, 0, 0) lies at the grid's origin, and neighbours a spacing apart.
  const clipper::Coord_orth first = map.coord_orth(clipper::Coord_map(0, 0, 0));
  const clipper::Coord_orth next = map.coord_orth(clipper::Coord_map(1, 1, 1));
  // The origin was read back from text with six significant digits, so the tolerance is wider than
  // for the spacing below.
  EXPECT_NEAR(first.x(), ox, 1e-4);
  EXPECT_NEAR(first.y(), oy, 1e-4);
  EXPECT_NEAR(first.z(), oz, 1e-4);
  EXPECT_NEAR(next.x() - first.x(), 1.2, 1e-5);
  EXPECT_NEAR(next.y() - first.y(), 1.2, 1e-5);
  EXPECT_NEAR(next.z() - first.z(), 1.2, 1e-5);
  // Whole multiples of the spacing, rounded away from zero by 0.4: the origin's own steps.
  EXPECT_NEAR(ox / 1.2, std::round(ox / 1.2), 1e-4);
  // The largest value sits at the charge.
  double largest = -1;
  clipper::Coord_grid where;
  for (clipper::NXmap<double>::Map_reference_index i = map.first(); !i.last(); i.next()) {
    // The comma joins both assignments into the one statement governed by the condition, so value
    // and position stay in step.
    if (map[i] > largest) largest = map[i], where = i.coord();
  }
  const clipper::Coord_orth peak = map.coord_orth(where.coord_map());
  // The charge need not lie on a grid point, so the peak may be off by up to about one spacing of
  // 1.2 on each axis.
  EXPECT_NEAR(peak.x(), 1.0, 1.3);
  EXPECT_NEAR(peak.y(), 2.0, 1.3);
  EXPECT_NEAR(peak.z(), 3.0, 1.3);
}

}  // namespace
