/*
 * Checks the grid map SolventMap from placement to final envelope, along with its free functions,
 * the charge table and the exception class. The constructor lays a grid over a box, the atom calls
 * stamp spheres into an atom grid and a distance grid, and convoluteSolidProbe turns the atom grid
 * into the solid grid by Fourier transforms and converts the stamped depths. Expected envelopes
 * are counted point by point from the same stamped grid, so the transforms are held against plain
 * sums. Order matters in the mode-1 tests: transforms stay allocated between such calls until
 * cleanUpForRapidFFT or a mode-0 call releases them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <locale>
#include <map>
#include <sstream>
#include <stdexcept>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "surface/CXXChargeTable.h"
#include "surface/CXXException.h"
#include "surface/CXXFFTSolventMap.h"
#include "tests/harness/capture.h"
#include "tests/surface/hullforge_electrostatics.h"

namespace {

using hullforgetest::InTempDir;
using hullforgetest::Thrown;
using qeltest::Capture;

// Opens the map up for the tests: the stamped atom grid and what the transforms hold.
class OpenMap : public SolventMap {
 public:
  using SolventMap::SolventMap;
  // The index k runs fastest, then j, then i; the three grids are read in this order throughout
  // the tests.
  float atom(int i, int j, int k) const { return atomGrid[k + extent[2] * (j + extent[1] * i)]; }
  // True while at least one of the three is still held, so a false result means that all of them
  // were released.
  bool transformsLive() const { return forwardPlan || backwardPlan || proteinTransform; }
  int ready() const { return transformReady; }
  int n(int axis) const { return extent[axis]; }
};

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // its ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<int> Extent(const SolventMap& m) {
  int e[3];
  m.getExtent(e);
  return {e[0], e[1], e[2]};
}

std::vector<int> IntOrigin(const SolventMap& m) {
  int o[3];
  m.getIntOrigin(o);
  return {o[0], o[1], o[2]};
}

std::vector<float> FloatOrigin(const SolventMap& m) {
  float o[3];
  m.getFloatOrigin(o);
  return {o[0], o[1], o[2]};
}

// The number of possible probe centres within r of every point, counted directly over the
// periodic probe ball that the convolution uses.
std::vector<float> CountedEnvelope(const OpenMap& m, float r) {
  const int nx = m.n(0), ny = m.n(1), nz = m.n(2);
  const float s2 = m.getSpacing() * m.getSpacing();
  // A set is needed because an offset and its mirror can coincide: with 16 points, 0 and 8 mirror
  // to themselves, and counting them twice would inflate the envelope.
  std::set<std::tuple<int, int, int>> ball;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < nz; ++k) {
        if (!(s2 * static_cast<float>(i * i + j * j + k * k) < r * r)) continue;
        // The mirrored index stands for the negative offset on a periodic grid: with nx = 16, i =
        // 2 also gives 14, which is -2.
        for (int a : {i, (nx - i) % nx})
          for (int b : {j, (ny - j) % ny})
            for (int c : {k, (nz - k) % nz}) ball.insert({a, b, c});
      }
  std::vector<float> out;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < nz; ++k) {
        float count = 0;
        // Stamped points hold 0 and free ones 1, so the sum is the number of free points under the
        // ball.
        for (auto [a, b, c] : ball) count += m.atom((i + a) % nx, (j + b) % ny, (k + c) % nz);
        out.push_back(count);
      }
  return out;
}

// Lists the grid with k fastest, the same order as CountedEnvelope, so that the two vectors can be
// compared element by element.
std::vector<float> Solid(const SolventMap& m) {
  std::vector<float> out;
  const std::vector<int> e = Extent(m);
  for (int i = 0; i < e[0]; ++i)
    for (int j = 0; j < e[1]; ++j)
      for (int k = 0; k < e[2]; ++k) out.push_back(m.getSolidAt3i(i, j, k));
  return out;
}

std::vector<float> Distances(const SolventMap& m) {
  std::vector<float> out;
  const std::vector<int> e = Extent(m);
  for (int i = 0; i < e[0]; ++i)
    for (int j = 0; j < e[1]; ++j)
      for (int k = 0; k < e[2]; ++k) out.push_back(m.getDistanceAt3i(i, j, k));
  return out;
}

// A cube of spacing 1 over the box 0 .. top, whose points lie at whole-number positions.
std::unique_ptr<OpenMap> UnitMap(float probe, float top) {
  std::unique_ptr<OpenMap> m;
  Capture([&] { m = std::make_unique<OpenMap>(1.0f, probe, 0.0f, top, 0.0f, top, 0.0f, top); });
  return m;
}

TEST(ElectrostaticsException, ReportsItsMessageAndANewlineAndSoDoesACopy) {
  for (const std::string message : {"abc", "abc\n", ""}) {
    CXXException e(message);
    int result = -1;
    // The newline is added even to a message that already ends in one, so "abc\n" comes out with
    // two.
    EXPECT_EQ(Capture([&] { result = e.Report(); }).out, message + "\n");
    EXPECT_EQ(result, 0);
    CXXException copy(e);
    EXPECT_EQ(Capture([&] { copy.Report(); }).out, message + "\n");
  }
  try {
    throw CXXException("thrown on");
  } catch (CXXException& e) {
    EXPECT_EQ(Capture([&] { e.Report(); }).out, "thrown on\n");
  }
}

// Names must match exactly, blanks and case included: " OD1" in ASP has a charge, while "OD1" or
// "asp" falls back to 0. Unknown residues and atoms also give 0 and no error.
TEST(ChargeTable, HoldsTheChargedAtomsOfTheStandardResidues) {
  CXXChargeTable table;
  const struct {
    const char* residue;
    const char* atom;
    double charge;
  } cases[] = {
      {"ASP", " OD1", -0.5}, {"ASP", " OD2", -0.5}, {"ASP", "OD1", 0.0},   {"GLU", " OE1", -0.5},
      {"GLU", " OE2", -0.5}, {"LYS", " NZ ", 1.0},  {"LYS", " NZ", 0.0},   {"ARG", " NH1", 0.5},
      {"ARG", " NH2", 0.5},  {"ARG", " NE ", 0.0},  {"HET", " ZN ", 2.0},  {"HET", " CU ", 2.0},
      {"HET", " OT1", -0.5}, {"GLY", " OT2", -0.5}, {"TYR", " OT1", -0.5}, {"HIS", " NE2", 0.0},
      {"HOH", " O  ", 0.0},  {"HOH", " OT1", 0.0},  {"asp", " OD1", 0.0},  {"ALA", " N  ", 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(table.getCharge(c.residue, c.atom), c.charge) << c.residue << c.atom;

  const std::vector<std::string> residues = {"HET", "ALA", "CYS", "ASP", "GLU", "PHE", "GLY",
                                             "HIS", "ILE", "LYS", "LEU", "MET", "ASN", "PRO",
                                             "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR"};
  EXPECT_EQ(table.residueCharges.size(), 21u);
  size_t entries = 0;
  for (const std::string& r : residues) {
    ASSERT_EQ(table.residueCharges.count(r), 1u) << r;
    entries += table.residueCharges[r].size();
    EXPECT_EQ(table.getCharge(r, " OT1"), -0.5) << r;
    EXPECT_EQ(table.getCharge(r, " OT2"), -0.5) << r;
  }
  // The total is 21 residues with two terminal oxygens, 42, plus nine others: two each in ASP,
  // GLU, ARG and HET, and one in LYS.
  EXPECT_EQ(entries, 51u);
  // No N-terminal charge anywhere.
  for (const std::string& r : residues) EXPECT_EQ(table.getCharge(r, " N  "), 0.0) << r;
}

// Adding an existing key returns 0 like a successful insertion but changes nothing. A caller
// therefore cannot tell from the result whether its value was taken.
TEST(ChargeTable, TheFirstInsertionStaysAndTheTableCopiesAsAValue) {
  CXXChargeTable table;
  std::map<std::string, double> residue;
  EXPECT_EQ(table.addChargeToResidueMap(residue, " OX ", -1.0), 0);
  EXPECT_EQ(table.addChargeToResidueMap(residue, " OX ", 3.0), 0);
  EXPECT_EQ(residue.at(" OX "), -1.0);
  EXPECT_EQ(table.addResidueMap("ASP", residue), 0);
  EXPECT_EQ(table.getCharge("ASP", " OD1"), -0.5);
  EXPECT_EQ(table.getCharge("ASP", " OX "), 0.0);
  EXPECT_EQ(table.addResidueMap("SO4", residue), 0);
  residue[" OX "] = 5.0;  // the table keeps its own copy
  EXPECT_EQ(table.getCharge("SO4", " OX "), -1.0);

  CXXChargeTable copy = table;
  CXXChargeTable fresh;
  fresh = copy;
  EXPECT_EQ(fresh.getCharge("SO4", " OX "), -1.0);
  // A newly built table lacks SO4, which shows that additions stay with the object and its copies.
  EXPECT_EQ(CXXChargeTable().getCharge("SO4", " OX "), 0.0);
}

TEST(SolventMapPlacement, FollowsTheStepsInSinglePrecision) {
  // placed and placedOrigin hold after positionGrid; extent and origin after optimizeGridDim has
  // enlarged the grid. The origin moves down by half of the added points: 74 points from -1 become
  // 80 from -4, three more on either side.
  const struct {
    float s, p, lo, hi;
    int placed, placedOrigin, extent, origin;
  } cases[] = {
      {1.0f, 1.5f, 0.0f, 10.0f, 22, -5, 22, -5},
      {1.2f, 1.6f, 0.0f, 30.0f, 34, -4, 36, -5},
      // Whole-number ends from -1 with no probe: n = top + 4.
      {1.0f, 0.0f, 0.0f, 22.0f, 26, -1, 28, -2},
      {1.0f, 0.0f, 0.0f, 48.0f, 52, -1, 54, -2},
      {1.0f, 0.0f, 0.0f, 70.0f, 74, -1, 80, -4},
      {1.0f, 0.0f, 0.0f, 94.0f, 98, -1, 98, -1},
      {1.0f, 0.0f, 0.0f, 96.0f, 100, -1, 100, -1},
      // Both ends negative: origin int(-12), top int(-1), 12 points.
      {1.0f, 0.0f, -10.0f, -2.0f, 12, -12, 12, -12},
      // An odd count is raised by one: origin -1, top int(12.5 + 1) = 13 gives 15, then 16.
      {1.0f, 0.0f, 0.0f, 11.5f, 16, -1, 16, -1},
  };
  for (const auto& c : cases) {
    OpenMap m(c.s, c.p, c.lo, c.hi, c.lo, c.hi, c.lo, c.hi);
    EXPECT_EQ(Extent(m), std::vector<int>(3, c.extent)) << c.hi;
    EXPECT_EQ(IntOrigin(m), std::vector<int>(3, c.origin)) << c.hi;
    EXPECT_EQ(FloatOrigin(m), std::vector<float>(3, static_cast<float>(c.origin) * c.s)) << c.hi;
    // The constructor has already run both steps. Running them again singly shows the intermediate
    // placement and that optimizeGridDim reaches the same end result from it.
    m.positionGrid();
    EXPECT_EQ(Extent(m), std::vector<int>(3, c.placed)) << c.hi;
    EXPECT_EQ(IntOrigin(m), std::vector<int>(3, c.placedOrigin)) << c.hi;
    m.optimizeGridDim();
    EXPECT_EQ(Extent(m), std::vector<int>(3, c.extent)) << c.hi;
    EXPECT_EQ(IntOrigin(m), std::vector<int>(3, c.origin)) << c.hi;
  }
  // Each axis on its own.
  OpenMap skew(1.0f, 0.0f, 0.0f, 10.0f, -10.0f, -2.0f, 0.0f, 22.0f);
  EXPECT_EQ(Extent(skew), (std::vector<int>{14, 12, 28}));
  EXPECT_EQ(IntOrigin(skew), (std::vector<int>{-1, -12, -2}));
  EXPECT_EQ(FloatOrigin(skew), (std::vector<float>{-1.0f, -12.0f, -2.0f}));
  OpenMap fine(1.2f, 1.6f, 0.0f, 30.0f, 0.0f, 30.0f, 0.0f, 30.0f);
  EXPECT_EQ(fine.getSpacing(), 1.2f);
  EXPECT_EQ(fine.getProbeRadius(), 1.6f);
  // The origin is computed in float, as grid index times spacing, so the expected value uses the
  // float product and not the decimal -6.
  EXPECT_EQ(FloatOrigin(fine), std::vector<float>(3, -5.0f * 1.2f));
}

TEST(SolventMapPlacement, BadParametersAndHugeGridsAreRefusedBeforeAnyAllocation) {
  const std::string negative =
      "ERROR: SolventMap, negative probeRadius or gridSpacing - check parameter list?\n\n";
  const std::string memory =
      " ERROR: in: SolventMap::SolventMap(...) - Could not reserve suffiecent memory for grid\n";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // NaN and infinity need cases of their own: NaN fails every ordered comparison, so a plain test
  // for a negative value would let it through.
  const struct {
    float s, p, lo, hi;
    std::string message;
  } cases[] = {
      {1.0f, -0.1f, 0.0f, 10.0f, negative},
      {-1.0f, 1.5f, 0.0f, 10.0f, negative},
      {0.0f, 1.5f, 0.0f, 10.0f, negative},
      {nan, 1.5f, 0.0f, 10.0f, negative},
      {inf, 1.5f, 0.0f, 10.0f, negative},
      {1.0f, nan, 0.0f, 10.0f, negative},
      {1.0f, inf, 0.0f, 10.0f, negative},
      {1.0f, 1.5f, nan, 10.0f, negative},
      {1.0f, 1.5f, 0.0f, inf, negative},
      {1.0f, 1.5f, -inf, 10.0f, negative},
      // 50,000 points an axis.
      {0.2f, 1.4f, 0.0f, 1.0e4f, memory},
      // Beyond what an int holds.
      {1.0e-30f, 1.4f, 0.0f, 10.0f, memory},
      {1.0f, 1.4f, -3.0e9f, 3.0e9f, memory},
      {1.0f, 0.0f, 10.0f, 0.0f, "ERROR in: SolventMap::SolventMap(...) - zero or negative map dimension\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Thrown([&] { SolventMap(c.s, c.p, c.lo, c.hi, 0.0f, 1.0f, 0.0f, 1.0f); }), c.message)
        << c.s << " " << c.p << " " << c.lo << " " << c.hi;
  }
  // 2^25 points would pass; one axis step more is refused before anything is allocated.
  EXPECT_EQ(Thrown([] { SolventMap(1.0f, 0.0f, 0.0f, 252.0f, 0.0f, 252.0f, 0.0f, 510.0f); }),
            memory);
  EXPECT_EQ(Thrown([] { SolventMap(1.0f, 0.0f, 0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 10.0f); }),
            "nothing thrown");
  // A default-constructed map has no points: each index is out of range, stamping returns 0
  // without effect, and positionGrid is refused for its parameters.
  SolventMap empty;
  EXPECT_EQ(Extent(empty), std::vector<int>(3, 0));
  EXPECT_EQ(Thrown([&] { empty.getSolidAt3i(0, 0, 0); }),
            "ERROR in: SolventMap::getSolidAt3i(...) - index error\n");
  EXPECT_EQ(empty.atomAt3d(0.0f, 0.0f, 0.0f, -5.0f), 0);
  EXPECT_EQ(Thrown([&] { empty.positionGrid(); }), negative);
}

TEST(SolventMapGrids, IndexErrorsCheckTheLinearIndexOnly) {
  std::unique_ptr<OpenMap> m = UnitMap(0.0f, 12.0f);
  ASSERT_EQ(Extent(*m), std::vector<int>(3, 16));
  // Messages are compared as whole strings, and some spell the method in another way, such as
  // getDistanceAtd3i for getDistanceAt3i.
  const struct {
    const char* name;
    std::function<void(int, int, int)> call;
    std::string message;
  } calls[] = {
      {"setGrid3i", [&](int i, int j, int k) { m->setGrid3i(i, j, k, 0.5f); },
       "ERROR in: SolventMap::setGrid3i(...) - index error\n"},
      {"setSolidGrid3i", [&](int i, int j, int k) { m->setSolidGrid3i(i, j, k, 0.5f); },
       "ERROR in: SolventMap::setGridSolid3i(...) - index error\n"},
      {"setDistanceGrid3i", [&](int i, int j, int k) { m->setDistanceGrid3i(i, j, k, 0.5f); },
       "ERROR in: SolventMap::setDistanceGrid3i(...) - index error\n"},
      {"getDistanceAt3i", [&](int i, int j, int k) { m->getDistanceAt3i(i, j, k); },
       "ERROR in: SolventMap::getDistanceAtd3i(...) - index error\n"},
      {"getSolidAt3i", [&](int i, int j, int k) { m->getSolidAt3i(i, j, k); },
       "ERROR in: SolventMap::getSolidAt3i(...) - index error\n"},
  };
  for (const auto& c : calls) {
    // With 16 points an axis the valid linear indices are 0 to 4095. The triples (16, 0, 0) and
    // (15, 15, 16) both give 4096, and (-1, 15, 15) gives -1. The 2^30 values need arithmetic
    // wider than 32 bits: 2^30 * 256 would otherwise wrap to 0 and look valid.
    for (auto [i, j, k] : {std::tuple{16, 0, 0}, {0, 0, -1}, {-1, 15, 15}, {15, 15, 16},
                           {1 << 30, 1 << 30, 1 << 30}, {-(1 << 30), 0, 0}}) {
      EXPECT_EQ(Thrown([&] { c.call(i, j, k); }), c.message) << c.name << i << j << k;
    }
    // Past the end of one axis but inside the grid: the next row.
    EXPECT_EQ(Thrown([&] { c.call(0, 0, 16); }), "nothing thrown") << c.name;
    // The triple (0, 16, 0) addresses the same cell as (1, 0, 0).
    EXPECT_EQ(Thrown([&] { c.call(0, 16, 0); }), "nothing thrown") << c.name;
    EXPECT_EQ(Thrown([&] { c.call(15, 15, 15); }), "nothing thrown") << c.name;
  }
  // Linear index 20 is 16 + 4, hence the same cell as (0, 1, 4).
  m->setSolidGrid3i(0, 0, 20, 7.0f);
  EXPECT_EQ(m->getSolidAt3i(0, 1, 4), 7.0f);
  int ijk[3] = {0, 1, 4};
  EXPECT_EQ(m->getSolidAt3iv(ijk), 7.0f);
  m->setDistanceGrid3iv(ijk, 3.0f);
  EXPECT_EQ(m->getDistanceAt3i(0, 1, 4), 3.0f);
  EXPECT_EQ(m->getDistanceAt3iv(ijk), 3.0f);
  m->setGrid3iv(ijk, 0.25f);
  EXPECT_EQ(m->atom(0, 1, 4), 0.25f);
  m->setSolidGrid3iv(ijk, 2.0f);
  EXPECT_EQ(m->getSolidAt3i(0, 1, 4), 2.0f);
}

TEST(SolventMapStamping, MarksTheInflatedSphereStrictlyAndRecordsDepths) {
  // Probe 0.5, radius 1.5: R = 2 grid steps exactly.
  std::unique_ptr<OpenMap> m = UnitMap(0.5f, 9.0f);
  std::vector<int> e = Extent(*m);
  int o[3];
  m->getIntOrigin(o);
  EXPECT_EQ(m->atomAt3f(5.0f, 5.0f, 5.0f, 1.5f), 0);
  // Grid index of the atom's centre: its position in steps minus the integer origin.
  const int c = 5 - o[0];
  for (int i = 0; i < e[0]; ++i)
    for (int j = 0; j < e[1]; ++j)
      for (int k = 0; k < e[2]; ++k) {
        const int d2 = (i - c) * (i - c) + (j - c) * (j - c) + (k - c) * (k - c);
        EXPECT_EQ(m->atom(i, j, k), d2 < 4 ? 0.0f : 1.0f) << i << j << k;
        // The stored value is 100 minus the depth below the inflated surface, so a deeper point
        // has a smaller number: 98 at the centre, 99 one step away. A point outside the sphere
        // keeps 0.
        const float expected =
            d2 < 4 ? 100.0f - (2.0f - std::sqrt(static_cast<float>(d2))) : 0.0f;
        EXPECT_EQ(m->getDistanceAt3i(i, j, k), expected) << i << j << k;
      }
  // At exactly 2 steps the point is outside.
  EXPECT_EQ(m->atom(c + 2, c, c), 1.0f);
  EXPECT_EQ(m->atom(c + 1, c + 1, c + 1), 0.0f);
  EXPECT_EQ(m->getDistanceAt3i(c, c, c), 98.0f);

  // The deeper of two atom spheres is kept; a point in the probe shells of two atoms and in
  // neither atom sphere gets 200.
  std::unique_ptr<OpenMap> two = UnitMap(1.5f, 9.0f);
  two->getIntOrigin(o);
  two->atomAt3f(2.0f, 5.0f, 5.0f, 1.0f);
  two->atomAt3f(6.0f, 5.0f, 5.0f, 1.0f);
  const int y = 5 - o[1];
  // Each inflated sphere has radius 1 + 1.5 = 2.5. The point at 4 lies 2 from both centres, so its
  // depth of 0.5 in each is less than the probe's 1.5, which places it outside the atoms
  // themselves.
  EXPECT_EQ(two->getDistanceAt3i(4 - o[0], y, y), 200.0f);  // 2 from both: depth 0.5 < 1.5
  // The point at 3 is 1 from the first centre and 3 from the second, beyond the second's reach of
  // 2.5, so one sphere alone sets its depth.
  EXPECT_EQ(two->getDistanceAt3i(3 - o[0], y, y), 100.0f - 1.5f);  // depth 1.5 in one only
  EXPECT_EQ(two->getDistanceAt3i(2 - o[0], y, y), 97.5f);
  std::unique_ptr<OpenMap> deep = UnitMap(0.5f, 9.0f);
  deep->getIntOrigin(o);
  deep->atomAt3f(4.0f, 5.0f, 5.0f, 2.5f);
  deep->atomAt3f(5.0f, 5.0f, 5.0f, 2.5f);
  const int z = 5 - o[1];
  // At 5 the first atom leaves a depth of 2 and the second raises it to 3. At 4 it is the other
  // way round, so the result does not depend on the stamping order.
  EXPECT_EQ(deep->getDistanceAt3i(5 - o[0], z, z), 97.0f);  // depth 3 beats depth 2
  EXPECT_EQ(deep->getDistanceAt3i(4 - o[0], z, z), 97.0f);
  deep->atomAt3f(5.0f, 5.0f, 5.0f, 0.75f);
  // The third sphere reaches 0.75 + 0.5 = 1.25 here, which would be 98.75 and must not replace 97.
  EXPECT_EQ(deep->getDistanceAt3i(5 - o[0], z, z), 97.0f);  // a shallower third changes nothing
  // The origin of deep is still in o, and the two maps have different probes, so it has to be
  // fetched again before two is indexed.
  two->getIntOrigin(o);

  // Capture the convolution's chatter; the depths come out in angstrom, 200 as -100.
  Capture([&] { two->convoluteSolidProbe(1.5f, 0, 0, 0.0f); });
  EXPECT_EQ(two->getDistanceAt3i(4 - o[0], y, y), -100.0f);
  EXPECT_EQ(two->getDistanceAt3i(2 - o[0], y, y), 2.5f);
  EXPECT_EQ(two->getDistanceAt3i(0, 0, 0), 0.0f);
}

TEST(SolventMapStamping, AtomsReachingPastTheGridAreClampedAndTheLastPlaneStaysClear) {
  std::unique_ptr<OpenMap> m = UnitMap(0.0f, 10.0f);
  const int n = m->n(0);
  int o[3];
  m->getIntOrigin(o);
  // Centred on the last point of every axis, and on the first, with radius 3.
  const float last = static_cast<float>(n - 1 + o[0]);
  const float first = static_cast<float>(o[0]);
  m->atomAt3f(last, last, last, 3.0f);
  m->atomAt3f(first, first, first, 3.0f);
  // Neither coordinates nor radius fit an int here. They must be limited before conversion, since
  // converting an out-of-range float to int is undefined in C++.
  m->atomAt3f(1.0e30f, -1.0e30f, 0.0f, 1.0e20f);
  EXPECT_EQ(m->atom(0, 0, 0), 0.0f);
  // This point is the square root of 3 from the atom at the last point, well inside its radius of
  // 3, so stamping does reach the plane next to the last.
  EXPECT_EQ(m->atom(n - 2, n - 2, n - 2), 0.0f);
  EXPECT_EQ(m->atom(n - 1, n - 1, n - 1), 1.0f);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      EXPECT_EQ(m->atom(n - 1, a, b), 1.0f);
      EXPECT_EQ(m->atom(a, n - 1, b), 1.0f);
      EXPECT_EQ(m->atom(a, b, n - 1), 1.0f);
    }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::unique_ptr<OpenMap> clear = UnitMap(0.0f, 10.0f);
  clear->atomAt3f(nan, 2.0f, 2.0f, 2.0f);
  clear->atomAt3f(2.0f, 2.0f, 2.0f, nan);
  float centre[3] = {2.0f, 2.0f, 2.0f};
  clear->atomAt3dv(centre, -1.0f);
  // Checking the diagonal is enough, because the centre (2, 2, 2) lies on it: the origin is the
  // same on all three axes.
  for (int a = 0; a < n; ++a) EXPECT_EQ(clear->atom(a, a, a), 1.0f);
  clear->atomAt3fv(centre, 0.5f);
  clear->getIntOrigin(o);
  EXPECT_EQ(clear->atom(2 - o[0], 2 - o[1], 2 - o[2]), 0.0f);
  // With no probe and radius 0.5 the sphere holds its centre point alone; the neighbour one step
  // away stays free.
  EXPECT_EQ(clear->atom(3 - o[0], 2 - o[1], 2 - o[2]), 1.0f);
}

// Provides a map with two stamped atoms whose inflated spheres, of radii 3.3 and 3.1 about centres
// some 2.06 apart, overlap. GoogleTest builds a new fixture for every test, so stamps, converted
// depths and live transforms do not pass from one test to the next.
class SolventMapEnvelope : public ::testing::Test {
 protected:
  void SetUp() override {
    map_ = UnitMap(1.5f, 8.0f);
    map_->atomAt3f(4.0f, 4.0f, 4.0f, 1.8f);
    map_->atomAt3f(6.0f, 4.5f, 4.0f, 1.6f);
  }
  // Runs one convolution and returns the solid grid. Mode 0 releases its transforms before
  // returning, while mode 1 leaves them allocated for the next radius. The stamped atom grid is
  // kept, so calls can be repeated with other radii.
  std::vector<float> Convolve(float r, int mode) {
    Capture([&] { map_->convoluteSolidProbe(r, mode, 0, 0.0f); });
    return Solid(*map_);
  }
  std::unique_ptr<OpenMap> map_;
};

TEST_F(SolventMapEnvelope, CountsThePossibleProbeCentresWithinReach) {
  for (float r : {1.5f, 2.0f, 0.5f}) {
    const std::vector<float> counted = CountedEnvelope(*map_, r);
    // The comparison is exact, so the map has to deliver whole counts and not the near-integers
    // that come out of an inverse transform.
    EXPECT_EQ(Convolve(r, 0), counted) << r;
  }
  EXPECT_FALSE(map_->transformsLive());
  // The flag stays 1 after a mode-0 call although nothing is live, so it does not by itself tell
  // that the transforms exist.
  EXPECT_EQ(map_->ready(), 1);
  // Inside the atoms no probe reaches; far out every point does.
  int o[3];
  map_->getIntOrigin(o);
  // The solid grid still belongs to the loop's last radius, 0.5, while the nearest free point is
  // at least 3.3 from this atom's centre.
  EXPECT_EQ(map_->getSolidAt3i(4 - o[0], 4 - o[1], 4 - o[2]), 0.0f);
  EXPECT_GT(map_->getSolidAt3i(0, 0, 0), 0.0f);

  Capture([&] { map_->makeDualContactMap(); });
  // The contact map is made with the map's own probe radius of 1.5, whatever radius was used
  // before it, and reduces the counts to 0 or 1.
  const std::vector<float> counted = CountedEnvelope(*map_, 1.5f);
  const std::vector<float> dual = Solid(*map_);
  ASSERT_EQ(dual.size(), counted.size());
  std::set<float> values(dual.begin(), dual.end());
  EXPECT_EQ(values, (std::set<float>{0.0f, 1.0f}));
  for (size_t p = 0; p < dual.size(); ++p) EXPECT_EQ(dual[p], counted[p] > 0 ? 1.0f : 0.0f);
}

// The reference envelopes come from mode 0, before the series starts. The series then runs through
// a larger and a smaller radius, so that a probe left over from the preceding call would be
// noticed.
TEST_F(SolventMapEnvelope, AModeOneSeriesGivesTheEnvelopesOfModeZero) {
  const std::vector<float> a = Convolve(1.5f, 0), b = Convolve(2.5f, 0), c = Convolve(0.8f, 0);
  std::string said;
  said += Capture([&] { map_->prepareForRapidFFT(); }).out;
  // Preparation clears the flag, which leaves the first mode-1 call to make the molecule's
  // transform.
  EXPECT_EQ(map_->ready(), 0);
  said += Capture([&] { map_->convoluteSolidProbe(1.5f, 1, 0, 0.0f); }).out;
  EXPECT_EQ(Solid(*map_), a);
  EXPECT_TRUE(map_->transformsLive());
  said += Capture([&] { map_->convoluteSolidProbe(2.5f, 1, 0, 0.0f); }).out;
  EXPECT_EQ(Solid(*map_), b);
  said += Capture([&] { map_->convoluteSolidProbe(0.8f, 1, 0, 0.0f); }).out;
  EXPECT_EQ(Solid(*map_), c);
  said += Capture([&] { map_->cleanUpForRapidFFT(); }).out;
  EXPECT_FALSE(map_->transformsLive());
  // One transform of the molecule for the whole series.
  size_t made = 0;
  // The search covers the text of preparation, three convolutions and cleanup together; a second
  // grid would mean that the molecule had been set up again for a later radius.
  for (size_t at = said.find("Making new FFTGrid \n"); at != std::string::npos;
       at = said.find("Making new FFTGrid \n", at + 1))
    ++made;
  EXPECT_EQ(made, 1u);
  EXPECT_NE(said.find("FFTW Protein fourier transformed\n"), std::string::npos);
  EXPECT_TRUE(EndsWith(said, "FFTGrid obliterated, Plan gone -  SNAFU\n"));

  // A mode-1 call without preparation, straight after a mode-0 one, plans for itself.
  Convolve(2.5f, 0);
  EXPECT_EQ(map_->ready(), 1);
  EXPECT_FALSE(map_->transformsLive());
  // The flag is 1 here while nothing is allocated, so the call has to notice the missing
  // transforms and plan anew.
  EXPECT_EQ(Convolve(1.5f, 1), a);
  EXPECT_TRUE(map_->transformsLive());
  // A new preparation sees atoms stamped since.
  map_->atomAt3f(-1.0f, -1.0f, -1.0f, 1.0f);
  // A series reuses the molecule's transform, so atoms stamped in the meantime need this
  // preparation before the envelope can include them.
  Capture([&] { map_->prepareForRapidFFT(); });
  EXPECT_EQ(Convolve(1.5f, 1), CountedEnvelope(*map_, 1.5f));
  // Mode 0 in the middle of a series leaves nothing live, and the destructor frees a series
  // that was never cleaned up.
  EXPECT_EQ(Convolve(1.5f, 0), CountedEnvelope(*map_, 1.5f));
  EXPECT_FALSE(map_->transformsLive());
  // Left live on purpose, so that the fixture's destruction has a series to free.
  Convolve(2.0f, 1);
  EXPECT_TRUE(map_->transformsLive());
}

TEST_F(SolventMapEnvelope, CleaningUpTwiceOrAfterModeZeroIsHarmless) {
  const std::vector<float> a = Convolve(1.5f, 0);
  for (int n = 0; n < 2; ++n) {
    // The message appears on both passes, although the second has nothing left to release.
    EXPECT_EQ(Capture([&] { map_->cleanUpForRapidFFT(); }).out,
              "FFTGrid obliterated, Plan gone -  SNAFU\n");
    EXPECT_FALSE(map_->transformsLive());
    EXPECT_EQ(map_->ready(), 0);
  }
  // Cleaned up, a mode-1 call starts a fresh series.
  EXPECT_EQ(Convolve(1.5f, 1), a);
  Capture([&] { map_->cleanUpForRapidFFT(); });
  Capture([&] { map_->cleanUpForRapidFFT(); });
  EXPECT_EQ(Convolve(1.5f, 1), a);
}

// The first convolution turns stamped values into depths, 97.5 into 2.5 for instance. Converting a
// second time would give 97.5 again, so later calls in either mode must leave the distance grid
// alone.
TEST_F(SolventMapEnvelope, DepthsAreConvertedOnceOnly) {
  const std::vector<float> stamped = Distances(*map_);
  Convolve(1.5f, 0);
  const std::vector<float> depths = Distances(*map_);
  for (size_t p = 0; p < stamped.size(); ++p) {
    // Values below 0.1 count as not stamped and become 0 rather than a depth of 100.
    EXPECT_EQ(depths[p], stamped[p] < 0.1f ? 0.0f : 100.0f - stamped[p]) << p;
  }
  Convolve(2.0f, 0);
  Convolve(2.0f, 1);
  EXPECT_EQ(Distances(*map_), depths);
}

TEST_F(SolventMapEnvelope, PrintsItsStepsInOrder) {
  const std::string said = Capture([&] { map_->convoluteSolidProbe(1.5f, 0, 0, 0.0f); }).out;
  const char* const steps[] = {"Making new FFTGrid \n",
                               "FFTW plans created ",
                               "FFTW Probe map generated\n",
                               "FFTW intermediate and target arrays emptied\n",
                               "FFTW Probe fourier transformed\n",
                               "FFTW Protein fourier transformed\n",
                               "FFTW Convolution effected\n",
                               "Probe space freed\n"};
  size_t at = 0;
  for (const char* step : steps) {
    // The search resumes where the preceding step was found, so a step printed too early counts as
    // missing.
    const size_t found = said.find(step, at);
    ASSERT_NE(found, std::string::npos) << step;
    at = found;
  }
  EXPECT_EQ(said.substr(at), "Probe space freed\n");
}

TEST_F(SolventMapEnvelope, SmoothingSpreadsTheInsideByACone) {
  // The inside (no probe centre within r) spread by a cone of radius c, scaled by the map's
  // own probe radius: counted directly over the periodic kernel.
  // A probe of 2.0 is still scaled by the map's 1.5.
  const int n = map_->n(0);
  // The radii 1.0 and 2.0 separate two cases. A cone of 1.0 holds its centre point alone, because
  // the distance test is strict; one of 2.0 also takes in neighbours, with a weight of 0.5 at one
  // step.
  for (const auto& [r, c] : {std::pair<float, float>{1.5f, 1.0f}, {1.5f, 2.0f}, {2.0f, 1.0f}}) {
    const std::vector<float> counted = CountedEnvelope(*map_, r);
    const std::string said = Capture([&] { map_->convoluteSolidProbe(r, 0, 1, c); }).out;
    std::ostringstream line;
    line << "Smoothing by " << c << " " << c * c << "\n";
    EXPECT_NE(said.find(line.str()), std::string::npos) << said;
    std::map<std::tuple<int, int, int>, float> kernel;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) {
          const float d2 = static_cast<float>(i * i + j * j + k * k);
          if (!(d2 < c * c)) continue;
          // Mirrored offsets that coincide write the same map entry with the same weight, so no
          // point enters the sum twice.
          for (int a : {i, (n - i) % n})
            for (int b : {j, (n - j) % n})
              for (int e : {k, (n - k) % n}) kernel[{a, b, e}] = 1.0f - std::sqrt(d2) / c;
        }
    const std::vector<float> smoothed = Solid(*map_);
    size_t p = 0;
    float largest = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k, ++p) {
          double sum = 0;
          for (auto& [o, w] : kernel) {
            const auto [a, b, e] = o;
            // Linear index of the neighbour, wrapped on each axis, in the order in which
            // CountedEnvelope lists its points.
            const size_t q = ((i + a) % n * n + (j + b) % n) * n + (k + e) % n;
            if (counted[q] == 0.0f) sum += w;
          }
          // The weights are not whole numbers, so a tolerance replaces the exact comparison used
          // for the plain envelopes.
          EXPECT_NEAR(smoothed[p], 1.5 / 2.87 * sum, 1e-4) << r << " " << c << " " << p;
          largest = std::max(largest, smoothed[p]);
        }
    // Guards against a map that is zero everywhere. With a cone of 1.0, a point inside gets 1.5 /
    // 2.87, about 0.523.
    EXPECT_GT(largest, 0.5f);
  }
}

// With one step of spacing 1 around the probe of 1.5, the radii tried are 0.5, 1.5 and 2.5, in
// rising order.
TEST_F(SolventMapEnvelope, DistanceMapTriesTheRadiiAroundTheProbe) {
  const std::vector<float> narrow = CountedEnvelope(*map_, 0.5f);
  const std::vector<float> middle = CountedEnvelope(*map_, 1.5f);
  const std::vector<float> wide = CountedEnvelope(*map_, 2.5f);
  const std::string said = Capture([&] { map_->makeDistMap(1); }).out;
  size_t at = 0;
  for (const char* line : {"1 FFT: Now testing: rProbe = 0.5\n", "2 FFT: Now testing: rProbe = 1.5\n",
                           "3 FFT: Now testing: rProbe = 2.5\n"}) {
    const size_t found = said.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << said;
    at = found;
  }
  EXPECT_TRUE(EndsWith(said, "FFTGrid obliterated, Plan gone -  SNAFU\n"));
  EXPECT_FALSE(map_->transformsLive());
  EXPECT_EQ(map_->ready(), 0);
  const std::vector<float> distances = Distances(*map_);
  for (size_t p = 0; p < distances.size(); ++p) {
    // Points that none of the three radii reach get 3 * 1 + 1.5 = 4.5. The conditions that follow
    // go from the widest radius to the narrowest, so a point ends up with the smallest radius that
    // reaches it.
    float expected = 3.0f * 1.0f + 1.5f;
    if (wide[p] > 0 && middle[p] == 0) expected = 2.5f;
    if (middle[p] > 0 && narrow[p] == 0) expected = 1.5f;
    if (narrow[p] > 0) expected = 0.5f;
    EXPECT_EQ(distances[p], expected) << p;
  }
  // The solid grid is left with the envelope of the last radius tried.
  EXPECT_EQ(Solid(*map_), wide);

  // Fewer than one step changes nothing and says nothing.
  for (int n : {0, -3}) {
    // A step count below 1 must return before the transforms are cleaned up, since even that would
    // print a line.
    EXPECT_EQ(Capture([&] { map_->makeDistMap(n); }).out, "");
    EXPECT_EQ(Distances(*map_), distances);
    EXPECT_EQ(Solid(*map_), wide);
  }
}

TEST(SolventMapInterface, TheFreeFunctionsForwardToTheMap) {
  SolventMap* map = nullptr;
  Capture([&] { map = cSolventMap(1.0f, 1.5f, 0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 10.0f); });
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(cGetProbeRadius(map), 1.5f);
  EXPECT_EQ(cGetSpacing(map), 1.0f);
  int e[3], o[3];
  float f[3];
  EXPECT_EQ(cGetExtent(map, e), 0);
  EXPECT_EQ(cGetIntOrigin(map, o), 0);
  EXPECT_EQ(cGetFloatOrigin(map, f), 0);
  // The same box, spacing and probe as the first placement case, hence 22 points from -5.
  EXPECT_EQ(std::vector<int>(e, e + 3), std::vector<int>(3, 22));
  EXPECT_EQ(std::vector<int>(o, o + 3), std::vector<int>(3, -5));
  EXPECT_EQ(std::vector<float>(f, f + 3), std::vector<float>(3, -5.0f));
  float centre[3] = {5.0f, 5.0f, 5.0f};
  EXPECT_EQ(cAtomAt3d(map, 5.0f, 5.0f, 5.0f, 1.0f), 0);
  EXPECT_EQ(cAtomAt3f(map, 5.0f, 5.0f, 5.0f, 1.0f), 0);
  EXPECT_EQ(cAtomAt3dv(map, centre, 1.0f), 0);
  EXPECT_EQ(cAtomAt3fv(map, centre, 1.0f), 0);
  int at[3] = {10, 10, 10};
  // Index 10 is the atom's centre, 5 - (-5). Its depth is 1 + 1.5 = 2.5, stored as 97.5, and
  // stamping the same atom four times does not change it.
  EXPECT_EQ(cGetDistanceAt3i(map, 10, 10, 10), 97.5f);
  EXPECT_EQ(cGetDistanceAt3iv(map, at), 97.5f);
  int result = -1;
  Capture([&] { result = cConvoluteSolidProbe(map, 1.5f, 0, 0, 0.0f); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(cGetSolidAt3i(map, 10, 10, 10), 0.0f);
  EXPECT_EQ(cGetSolidAt3iv(map, at), 0.0f);
  EXPECT_GT(cGetSolidAt3i(map, 0, 0, 0), 0.0f);
  EXPECT_EQ(cGetDistanceAt3i(map, 10, 10, 10), 2.5f);
  Capture([&] { cMakeDistMap(map, 1); });
  // The nearest free point is at least 2.5 from the centre and the largest radius tried is 2.5
  // with a strict test, so the value for unreached points is written over the depth.
  EXPECT_EQ(cGetDistanceAt3i(map, 10, 10, 10), 4.5f);
  EXPECT_EQ(Thrown([&] { cGetSolidAt3i(map, 22, 0, 0); }),
            "ERROR in: SolventMap::getSolidAt3i(...) - index error\n");
  // The map returned by cSolventMap belongs to the caller.
  delete map;
}

// dumpXSlice takes no file name, so these tests run on top of InTempDir and read what was written
// through Dumped.
class SolventMapDump : public InTempDir {};

TEST_F(SolventMapDump, AppendsOneXSliceToTheDumpFile) {
  // Box 0 .. 0 without probe: 4 points from -1 on every axis.
  OpenMap m(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(Extent(m), std::vector<int>(3, 4));
  // Slices are numbered from 1, so the cells with i = 3 appear in slice 4.
  m.setGrid3i(3, 1, 2, 0.125f);
  m.setDistanceGrid3i(3, 0, 0, 97.46f);
  m.setDistanceGrid3i(3, 3, 3, -100.0f);
  // Both 0 and 5 lie outside slices 1 to 4. The complaint goes into the dump file itself, and the
  // result is 1.
  EXPECT_EQ(m.dumpXSlice(1, 0, 6), 1);
  EXPECT_EQ(m.dumpXSlice(1, 5, 6), 1);
  EXPECT_EQ(Dumped("dumpfile"), "ERROR: Slice Nr outside of range\nERROR: Slice Nr outside of range\n");
  EXPECT_EQ(m.dumpXSlice(1, 4, 6), 0);
  EXPECT_EQ(m.dumpXSlice(2, 4, 7), 0);
  // The first argument selects the grid, 1 for atoms and 2 for distances. With 3 the heading and
  // the line ends are written without values, and the call still returns 0.
  EXPECT_EQ(m.dumpXSlice(3, 1, 6), 0);
  const std::string heading4 =
      "\nAtomGrid: Slicing through 3D grid at x= 4. Directions: (horizontal/vetical)  <-> (z/y): \n\n";
  const std::string heading1 =
      "\nAtomGrid: Slicing through 3D grid at x= 1. Directions: (horizontal/vetical)  <-> (z/y): \n\n";
  // Later calls append, so the two error lines stay at the top. Values carry two significant
  // digits in columns of the width given last: 0.125 prints as 0.12, 97.46 as 97 and -100 as
  // -1e+02.
  EXPECT_EQ(Dumped("dumpfile"),
            "ERROR: Slice Nr outside of range\nERROR: Slice Nr outside of range\n" + heading4 +
                "     1     1     1     1\n\n     1     1  0.12     1\n\n"
                "     1     1     1     1\n\n     1     1     1     1\n\n" +
                heading4 +
                "     97      0      0      0\n\n      0      0      0      0\n\n"
                "      0      0      0      0\n\n      0      0      0 -1e+02\n\n" +
                heading1 + "\n\n\n\n\n\n\n\n");
  // A comma-decimal global locale, as a host program may set, leaves the file alone.
  std::locale saved;
  try {
    // The named locale is built before the global one is replaced, so when it is not installed the
    // exception leaves nothing to restore.
    std::locale::global(std::locale("de_DE.UTF-8"));
  } catch (std::runtime_error&) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  const int result = m.dumpXSlice(1, 4, 5);
  // Restored before the checks, so that neither they nor later tests run under the changed locale.
  std::locale::global(saved);
  EXPECT_EQ(result, 0);
  // A decimal point, not a comma, is expected, in columns five wide.
  EXPECT_NE(Dumped("dumpfile").find(" 0.12    1\n"), std::string::npos);
}

}  // namespace
