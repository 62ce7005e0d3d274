#include <gtest/gtest.h>

#include <clipper/clipper.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "maps/QelXMap.h"
#include "tests/harness/capture.h"
#include "xtalfiles/cmaplib.h"
#include "xtalfiles/cmtzlib.h"
#include "xtalfiles/library_err.h"
#include "xtalfiles/library_utils.h"
#include "xtalfiles/zerv_parser.h"
#include "tests/xtalfiles/mtz_symmetry.h"

namespace {

const double kPi = 3.14159265358979323846;

// One reflection per dataset, with its column values.
struct Dataset {
  const char* name;
  float f, phi_degrees, w;
};

// A P 1 MTZ file of a 10 A cube holding only (1, 0, 0): in crystal "x" a dataset per entry,
// each with F, PHI and W.
void WriteMtz(const std::string& path, const std::vector<Dataset>& sets) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  const float nocell[6] = {0, 0, 0, 0, 0, 0}, cell[6] = {10, 10, 10, 90, 90, 90};
  MTZSET* base = MtzAddDataset(mtz, MtzAddXtal(mtz, "HKL_base", "HKL_base", nocell), "HKL_base", 0.0f);
  MTZXTAL* xtal = MtzAddXtal(mtz, "x", "proj", cell);
  std::vector<MTZCOL*> cols = {MtzAddColumn(mtz, base, "H", "H"), MtzAddColumn(mtz, base, "K", "H"),
                               MtzAddColumn(mtz, base, "L", "H")};
  std::vector<float> row = {1, 0, 0};
  for (const Dataset& d : sets) {
    MTZSET* set = MtzAddDataset(mtz, xtal, d.name, 1.0f);
    cols.push_back(MtzAddColumn(mtz, set, "F", "F"));
    cols.push_back(MtzAddColumn(mtz, set, "PHI", "P"));
    cols.push_back(MtzAddColumn(mtz, set, "W", "W"));
    row.insert(row.end(), {d.f, d.phi_degrees, d.w});
  }
  xtaltest::SetP1(mtz->symmetry);
  ASSERT_EQ(zerv_lwrefl(mtz, row.data(), cols.data(), static_cast<int>(cols.size()), 1), 1);
  ASSERT_EQ(MtzPut(mtz, path.c_str()), 1);
  MtzFree(mtz);
}

// A map file of the whole cell (origin 0) in the given axis order, values by grid point.
struct MapLayout {
  int spacegroup = 1;
  std::vector<const char*> symops = {"X,Y,Z"};
  float cell[6] = {10, 12, 14, 90, 90, 90};
  int sampling[3] = {4, 6, 4};  // along x, y, z
  int order[3] = {1, 2, 3};
};

void WriteMap(const std::string& path, const MapLayout& m,
              const std::function<float(int, int, int)>& value) {
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  ASSERT_NE(map, nullptr);
  int dim[3];
  const int origin[3] = {0, 0, 0};
  for (int i = 0; i < 3; i++) dim[i] = m.sampling[m.order[i] - 1];
  zerv_cmap_set_cell(map, m.cell);
  zerv_cmap_set_grid(map, m.sampling);
  zerv_cmap_set_origin(map, origin);
  zerv_cmap_set_order(map, m.order);
  zerv_cmap_set_dim(map, dim);
  zerv_cmap_set_spacegroup(map, m.spacegroup);
  zerv_cmap_set_datamode(map, 2);
  for (const char* op : m.symops) ASSERT_EQ(zerv_cmap_set_symop(map, op), 1);
  std::vector<float> section(dim[0] * dim[1]);
  for (int s = 0; s < dim[2]; s++) {
    for (int r = 0; r < dim[1]; r++)
      for (int c = 0; c < dim[0]; c++) {
        int at[3];
        const int index[3] = {c, r, s};
        for (int i = 0; i < 3; i++) at[m.order[i] - 1] = index[i];
        section[r * dim[0] + c] = value(at[0], at[1], at[2]);
      }
    ASSERT_EQ(zerv_cmap_write_section(map, section.data()), 1);
  }
  zerv_cmap_close(map);
}

int Mod(int a, int n) { return ((a % n) + n) % n; }

// The text of the fatal message f raised, "" when none; it must have been printed too.
std::string FatalText(const std::function<void()>& f) {
  std::string text;
  qeltest::Captured got = qeltest::Capture([&] {
    try {
      f();
    } catch (const clipper::Message_fatal& fatal) {
      text = fatal.text();
    }
  });
  if (!text.empty()) {
    EXPECT_NE((got.out + got.err).find(text), std::string::npos);
  }
  return text;
}

class XMapTest : public ::testing::Test {
 protected:
  void SetUp() override { zerv_liberr_verbosity(0); }
  void TearDown() override { zerv_liberr_verbosity(1); }
  std::string Path(const char* name) const { return dir_.file(name); }
  qeltest::TempDir dir_;
};

float At(XMap& map, int u, int v, int w) { return map.xmap.get_data(clipper::Coord_grid(u, v, w)); }

TEST_F(XMapTest, OneReflectionGivesACosineWaveHalvedByTheWeight) {
  const std::string path = Path("one.mtz");
  WriteMtz(path, {{"d", 1.0f, 0.0f, 0.5f}});
  std::string out;
  XMap* plain = nullptr;
  out = qeltest::Capture([&] { plain = new XMap(path.c_str(), "F", "PHI"); }).out;
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(out.find("finding ASU unique map points...\n"), std::string::npos);
  XMap weighted(path.c_str(), "F", "PHI", "W", 1);
  // The sixth argument changes nothing.
  XMap other(path.c_str(), "F", "PHI", nullptr, 0, 7);

  const clipper::Grid_sampling& g = plain->xmap.grid_sampling();
  ASSERT_GE(g.nu(), 2);
  EXPECT_EQ(plain->xmap.spacegroup().spacegroup_number(), 1);
  EXPECT_NEAR(plain->xmap.cell().a(), 10.0, 1e-5);
  // F cos(2 pi x) and its Friedel mate over the cell's volume.
  const float peak = At(*plain, 0, 0, 0);
  EXPECT_NEAR(peak, 2.0 / 1000.0, 1e-6);
  for (int u = 0; u < g.nu(); u++)
    for (int v = 0; v < g.nv(); v += 2)
      for (int w = 0; w < g.nw(); w += 3) {
        const double expected = peak * std::cos(2 * kPi * u / g.nu());
        EXPECT_NEAR(At(*plain, u, v, w), expected, 1e-7) << u << " " << v << " " << w;
        EXPECT_NEAR(At(weighted, u, v, w), 0.5 * expected, 1e-7);
        EXPECT_EQ(At(other, u, v, w), At(*plain, u, v, w));
      }
  EXPECT_EQ(weighted.xmap.grid_sampling().nu(), g.nu());
  EXPECT_NEAR(plain->GetMean(), 0.0, 1e-7);
  EXPECT_NEAR(plain->GetStdDev(), peak / std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(weighted.GetMax(), 0.5 * peak, 1e-7);
  EXPECT_NEAR(plain->GetMax(), peak, 1e-7);
  // The rate chooses the grid.
  XMap fine(path.c_str(), "F", "PHI", nullptr, 0, 0, 3.0f);
  EXPECT_GT(fine.xmap.grid_sampling().nu(), g.nu());
  EXPECT_NEAR(At(fine, 0, 0, 0), peak, 1e-7);
  delete plain;
}

TEST_F(XMapTest, FullColumnPathsEachSplitAtTheirOwnLastSlash) {
  const std::string path = Path("two.mtz");
  WriteMtz(path, {{"d", 1.0f, 0.0f, 1.0f}, {"e", 2.0f, 180.0f, 0.25f}});
  const float unit = XMap(path.c_str(), "/x/d/F F", "/x/d/PHI P").GetMax();
  ASSERT_GT(unit, 0.0f);
  struct Case {
    const char *f, *phi, *w;
    int weights;
    float scale;  // of the density at the origin, against dataset d's
  } const cases[] = {
      {"/x/e/F F", "/x/e/PHI P", nullptr, 0, -2.0f},
      {"/x/e/F F", "PHI", nullptr, 0, -2.0f},  // the prefix of the first label
      {"/x/e/F F", "/x/e/PHI P", "/x/e/W W", 1, -0.5f},
      {"/x/e/F F", "/x/e/PHI P", "/x/e/W W", -1, -0.5f},  // any non-zero flag weighs
      {"/x/e/F F", "/x/e/PHI P", "W W", 1, -0.5f},
      {"/x/d/F F", "/x/d/PHI", "W", 1, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.f) + " | " + c.phi);
    XMap map(path.c_str(), c.f, c.phi, c.w, c.weights);
    EXPECT_NEAR(At(map, 0, 0, 0), c.scale * unit, 1e-7);
  }
  EXPECT_EQ(FatalText([&] { XMap(path.c_str(), "/x/d/F F", "/x/e/PHI P"); }),
            "XMap: column labels /x/d/F F and /x/e/PHI P name different datasets");
  EXPECT_EQ(FatalText([&] { XMap(path.c_str(), "/x/e/F", "/x/e/PHI", "/x/d/W", 1); }),
            "XMap: column labels /x/e/PHI and /x/d/W name different datasets");
}

TEST_F(XMapTest, FailuresAreClippersFatalMessage) {
  const std::string path = Path("one.mtz");
  WriteMtz(path, {{"d", 1.0f, 0.0f, 0.5f}});
  EXPECT_EQ(FatalText([&] { XMap(path.c_str(), "F", "PHI", nullptr, 1); }),
            "XMap: weights asked for without a weight column");
  EXPECT_NE(FatalText([&] { XMap(Path("absent.mtz").c_str(), "F", "PHI"); }).find("absent.mtz"),
            std::string::npos);
  EXPECT_NE(FatalText([&] { XMap(Path("absent.map").c_str()); }).find("absent.map"), std::string::npos);
  EXPECT_NE(FatalText([&] { XMap(path.c_str(), "F", "NOPHI"); }), "");
  EXPECT_NE(FatalText([&] { XMap(path.c_str(), "/x/q/F F", "/x/q/PHI P"); }), "");
  for (float rate : {0.0f, -1.5f, std::nanf(""), INFINITY}) {
    EXPECT_EQ(FatalText([&] { XMap(path.c_str(), "F", "PHI", nullptr, 0, 0, rate); }),
              "XMap: the sampling rate must be a positive number")
        << rate;
  }
  // A null weight label is never read without weights.
  EXPECT_EQ(FatalText([&] { XMap(path.c_str(), "F", "PHI", nullptr, 0); }), "");
}

TEST_F(XMapTest, MapFileInAxisOrder312WithItsMatesAndStatistics) {
  // P 21 (-x, y + 1/2, -z) on 4 x 6 x 4: a value A at each point plus A at its mate.
  auto A = [](int u, int v, int w) { return 1.0f + Mod(u, 4) + 4 * Mod(v, 6) + 24 * Mod(w, 4); };
  auto value = [&](int u, int v, int w) { return A(u, v, w) + A(-u, v + 3, -w); };
  MapLayout layout;
  layout.spacegroup = 4;
  layout.symops = {"X,Y,Z", "-X,Y+1/2,-Z"};
  layout.order[0] = 3;
  layout.order[1] = 1;
  layout.order[2] = 2;
  const std::string path = Path("p21.map");
  WriteMap(path, layout, value);
  XMap map(path.c_str());
  EXPECT_EQ(map.xmap.spacegroup().spacegroup_number(), 4);
  EXPECT_EQ(map.xmap.grid_sampling().nv(), 6);
  double sum = 0, sumsq = 0, low = 1e30, high = -1e30;
  for (int u = 0; u < 4; u++)
    for (int v = 0; v < 6; v++)
      for (int w = 0; w < 4; w++) {
        const double x = value(u, v, w);
        sum += x;
        sumsq += x * x;
        low = std::min(low, x);
        high = std::max(high, x);
        EXPECT_EQ(At(map, u, v, w), value(u, v, w)) << u << " " << v << " " << w;
        // Mates through the screw axis and the lattice.
        EXPECT_EQ(At(map, -u, v + 3, -w), value(u, v, w));
        EXPECT_EQ(At(map, u + 4, v - 6, w + 8), value(u, v, w));
      }
  const double mean = sum / 96, deviation = std::sqrt(sumsq / 96 - mean * mean);
  EXPECT_NEAR(map.GetMean(), mean, 1e-4);
  EXPECT_NEAR(map.GetStdDev(), deviation, 1e-4);
  EXPECT_EQ(map.GetMin(), low);
  EXPECT_EQ(map.GetMax(), high);
}

TEST_F(XMapTest, MinAndMaxWeighValuesByTheirInverseMultiplicity) {
  // P 2 (-x, y, -z): (0, v, 0), (2, v, 0), (0, v, 2) and (2, v, 2) lie on two-fold axes.
  MapLayout layout;
  layout.spacegroup = 3;
  layout.symops = {"X,Y,Z", "-X,Y,-Z"};
  layout.sampling[1] = 4;
  const std::string path = Path("p2.map");
  WriteMap(path, layout, [](int u, int v, int w) {
    if (u == 0 && v == 0 && w == 0) return 3.0f;
    if ((u == 1 && v == 1 && w == 1) || (u == 3 && v == 1 && w == 3)) return 2.5f;
    return 1.0f;
  });
  XMap map(path.c_str());
  EXPECT_EQ(map.xmap.multiplicity(clipper::Coord_grid(0, 0, 0)), 2);
  // 3.0 on the axis counts 1.5; 1.0 on an axis 0.5; 2.5 at a general position stays.
  EXPECT_FLOAT_EQ(map.GetMax(), 2.5f);
  EXPECT_FLOAT_EQ(map.GetMin(), 0.5f);

  const std::string axis_only = Path("p2-axis.map");
  WriteMap(axis_only, layout, [](int u, int v, int w) { return u == 0 && v == 0 && w == 0 ? 3.0f : 1.0f; });
  XMap peak(axis_only.c_str());
  EXPECT_FLOAT_EQ(peak.GetMax(), 1.5f);

  const std::string nans = Path("nan.map");
  WriteMap(nans, MapLayout(), [](int, int, int) { return zerv_nan().f; });
  XMap empty(nans.c_str());
  EXPECT_EQ(empty.GetMin(), 1e8f);
  EXPECT_EQ(empty.GetMax(), -1e8f);
}

TEST_F(XMapTest, StatisticsOfAMapWithSpecialPositionsStayAsTheyWere) {
  // P 2 2 2 on 8 x 6 x 10: points on the three two-fold axes count half, the axes' crossings a
  // quarter. Each value is the sum of a scrambled function over the four mates of the point.
  MapLayout layout;
  layout.spacegroup = 16;
  layout.symops = {"X,Y,Z", "-X,-Y,Z", "-X,Y,-Z", "X,-Y,-Z"};
  layout.sampling[0] = 8;
  layout.sampling[1] = 6;
  layout.sampling[2] = 10;
  auto g = [](int u, int v, int w) {
    const unsigned h = unsigned(Mod(u, 8) * 131 + Mod(v, 6) * 17 + Mod(w, 10) * 7919) * 2654435761u;
    return float(h % 1000) / 250.0f - 1.7f;
  };
  auto value = [&](int u, int v, int w) { return g(u, v, w) + g(-u, -v, w) + g(-u, v, -w) + g(u, -v, -w); };
  // One missing point, and then also one infinite point, each with their mates (general positions).
  auto at = [](int u, int v, int w, int pu, int pv, int pw) {
    return (Mod(u, 8) == pu || Mod(u, 8) == Mod(-pu, 8)) && (Mod(v, 6) == pv || Mod(v, 6) == Mod(-pv, 6)) &&
           (Mod(w, 10) == pw || Mod(w, 10) == Mod(-pw, 10)) &&
           ((Mod(u, 8) == pu) + (Mod(v, 6) == pv) + (Mod(w, 10) == pw)) % 2 == 1;
  };
  const std::string finite = Path("p222.map"), infinite = Path("p222-inf.map");
  WriteMap(finite, layout, [&](int u, int v, int w) { return at(u, v, w, 1, 1, 3) ? zerv_nan().f : value(u, v, w); });
  WriteMap(infinite, layout, [&](int u, int v, int w) {
    if (at(u, v, w, 1, 1, 3)) return zerv_nan().f;
    return at(u, v, w, 3, 2, 1) ? std::numeric_limits<float>::infinity() : value(u, v, w);
  });
  struct Case {
    const std::string* path;
    float mean, std_dev, min, max;  // pinned
  } const cases[] = {
      {&finite, 1.0668906f, 2.27062082f, -4.81600046f, 4.36800003f},
      {&infinite, 1.048949f, 2.27180672f, -4.81600046f, std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.path);
    XMap map(c.path->c_str());
    ASSERT_EQ(map.xmap.spacegroup().spacegroup_number(), 16);
    ASSERT_EQ(map.xmap.multiplicity(clipper::Coord_grid(0, 0, 0)), 4);
    ASSERT_EQ(map.xmap.multiplicity(clipper::Coord_grid(0, 0, 1)), 2);
    // Mean and deviation are clipper's Map_stats, to the bit; it takes the infinity for missing.
    const clipper::Map_stats stats(map.xmap);
    EXPECT_EQ(map.GetMean(), static_cast<float>(stats.mean()));
    EXPECT_EQ(map.GetStdDev(), static_cast<float>(stats.std_dev()));
    EXPECT_EQ(map.GetMean(), c.mean);
    EXPECT_EQ(map.GetStdDev(), c.std_dev);
    EXPECT_EQ(map.GetMin(), c.min);
    EXPECT_EQ(map.GetMax(), c.max);
  }
}

TEST_F(XMapTest, StatisticsOfAMapWithThreeFoldAxesAreClippersToTheBit) {
  // P 3 on 6 x 6 x 5: the points on the three-fold axes weigh a third, a weight that is no power
  // of two, so that the order of the products and the precision of the weight show in the sums.
  MapLayout layout;
  layout.spacegroup = 143;
  layout.symops = {"X,Y,Z", "-Y,X-Y,Z", "-X+Y,-X,Z"};
  const float cell[6] = {12, 12, 9, 90, 90, 120};
  std::copy(cell, cell + 6, layout.cell);
  layout.sampling[0] = 6;
  layout.sampling[1] = 6;
  layout.sampling[2] = 5;
  auto g = [](int u, int v, int w) {
    const unsigned h = unsigned(Mod(u, 6) * 131 + Mod(v, 6) * 17 + Mod(w, 5) * 7919) * 2654435761u;
    return float(h % 997) / 93.0f - 4.1f;
  };
  auto value = [&](int u, int v, int w) { return g(u, v, w) + g(-v, u - v, w) + g(v - u, -u, w); };
  const std::string path = Path("p3.map");
  WriteMap(path, layout, value);
  XMap map(path.c_str());
  ASSERT_EQ(map.xmap.spacegroup().num_symops(), 3);
  ASSERT_EQ(map.xmap.multiplicity(clipper::Coord_grid(0, 0, 2)), 3);
  ASSERT_EQ(map.xmap.multiplicity(clipper::Coord_grid(2, 4, 1)), 3);
  const clipper::Map_stats stats(map.xmap);
  EXPECT_EQ(map.GetMean(), static_cast<float>(stats.mean()));
  EXPECT_EQ(map.GetStdDev(), static_cast<float>(stats.std_dev()));
  // The range: each value by its multiplicity's inverse, taken in float.
  const float axis = (1.0f / 3.0f) * value(0, 0, 2);
  EXPECT_LE(map.GetMin(), axis);
  EXPECT_GE(map.GetMax(), axis);

  // The map handed over once read has the figures the file's own construction gives it.
  const XMap taken(map.xmap);
  EXPECT_EQ(taken.GetMean(), map.GetMean());
  EXPECT_EQ(taken.GetStdDev(), map.GetStdDev());
  EXPECT_EQ(taken.GetMin(), map.GetMin());
  EXPECT_EQ(taken.GetMax(), map.GetMax());
}

TEST_F(XMapTest, StatisticsOfAP1MapAreClippersAndThePlainRange) {
  MapLayout layout;
  layout.sampling[0] = 9;
  layout.sampling[1] = 5;
  layout.sampling[2] = 7;
  auto value = [](int u, int v, int w) {
    if (u == 2 && v == 3 && w == 4) return zerv_nan().f;
    return float(unsigned(u * 131 + v * 17 + w * 7919) * 2654435761u % 1000) / 125.0f - 3.3f;
  };
  const std::string path = Path("p1.map");
  WriteMap(path, layout, value);
  XMap map(path.c_str());
  float low = 1e8f, high = -1e8f;
  for (int u = 0; u < 9; u++)
    for (int v = 0; v < 5; v++)
      for (int w = 0; w < 7; w++)
        if (!std::isnan(value(u, v, w))) low = std::min(low, value(u, v, w)), high = std::max(high, value(u, v, w));
  const clipper::Map_stats stats(map.xmap);
  EXPECT_EQ(map.GetMean(), static_cast<float>(stats.mean()));
  EXPECT_EQ(map.GetStdDev(), static_cast<float>(stats.std_dev()));
  EXPECT_EQ(map.GetMin(), low);
  EXPECT_EQ(map.GetMax(), high);
}

TEST_F(XMapTest, CellInRadiansAndAStableSymbol) {
  MapLayout layout;
  layout.spacegroup = 4;
  layout.symops = {"X,Y,Z", "-X,Y+1/2,-Z"};
  const std::string right = Path("right.map");
  WriteMap(right, layout, [](int u, int, int) { return float(u); });
  layout.cell[4] = 110;
  const std::string skew = Path("skew.map");
  WriteMap(skew, layout, [](int u, int, int) { return float(u); });

  XMap map(right.c_str());
  double* cell = map.GetCell();
  const double expected[6] = {10, 12, 14, kPi / 2, kPi / 2, kPi / 2};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(cell[i], expected[i], 1e-6) << i;
  EXPECT_NEAR(cell[3], 1.5707963, 1e-7);
  delete[] cell;
  double* skewed = XMap(skew.c_str()).GetCell();
  EXPECT_NEAR(skewed[4], 110 * kPi / 180, 1e-6);
  EXPECT_NEAR(skewed[3], kPi / 2, 1e-6);
  delete[] skewed;
  MapLayout triclinic;
  const float angles[3] = {80, 100, 115};
  for (int i = 0; i < 3; i++) triclinic.cell[3 + i] = angles[i];
  const std::string oblique = Path("triclinic.map");
  WriteMap(oblique, triclinic, [](int u, int, int) { return float(u); });
  double* three = XMap(oblique.c_str()).GetCell();
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(three[i], triclinic.cell[i], 1e-5) << i;
    EXPECT_NEAR(three[3 + i], angles[i] * kPi / 180, 1e-6) << i;
  }
  delete[] three;

  const char* first = map.GetSpaceGroup();
  EXPECT_STREQ(first, "P 1 21 1");
  const char* second = map.GetSpaceGroup();
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "P 1 21 1");
  XMap copy = map;
  EXPECT_STREQ(copy.GetSpaceGroup(), "P 1 21 1");
  // The held text follows a replaced map.
  map.xmap.init(clipper::Spacegroup(clipper::Spgr_descr(1)), map.xmap.cell(), map.xmap.grid_sampling());
  EXPECT_STREQ(map.GetSpaceGroup(), "P 1");
}

// A P 1 MTZ file of the given cell holding one reflection, with columns of every kind the map
// reads: F (F), FP (G), DANO (D), PHI (P), FOM (W) and FWT (F), in crystal "x", dataset "d".
void WriteColumns(const std::string& path, const float (&cell)[6], const float (&hkl)[3]) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  const float nocell[6] = {0, 0, 0, 0, 0, 0};
  MTZSET* base = MtzAddDataset(mtz, MtzAddXtal(mtz, "HKL_base", "HKL_base", nocell), "HKL_base", 0.0f);
  MTZSET* set = MtzAddDataset(mtz, MtzAddXtal(mtz, "x", "proj", cell), "d", 1.0f);
  MTZCOL* cols[9] = {MtzAddColumn(mtz, base, "H", "H"),  MtzAddColumn(mtz, base, "K", "H"),
                     MtzAddColumn(mtz, base, "L", "H"),  MtzAddColumn(mtz, set, "F", "F"),
                     MtzAddColumn(mtz, set, "FP", "G"),  MtzAddColumn(mtz, set, "DANO", "D"),
                     MtzAddColumn(mtz, set, "PHI", "P"), MtzAddColumn(mtz, set, "FOM", "W"),
                     MtzAddColumn(mtz, set, "FWT", "F")};
  float row[9] = {hkl[0], hkl[1], hkl[2], 1.0f, 1.0f, 0.5f, 0.0f, 0.5f, 0.5f};
  xtaltest::SetP1(mtz->symmetry);
  ASSERT_EQ(zerv_lwrefl(mtz, row, cols, 9, 1), 1);
  ASSERT_EQ(MtzPut(mtz, path.c_str()), 1);
  MtzFree(mtz);
}

// clipper sizes its grid from the rate without a bound: an axis or a point count past what it
// indexes in int crashes it, a huge rate makes it search for ever, and a large one takes the
// memory of the machine. Such a grid is the fatal message, naming the rate and the grid, before
// anything is allocated.
TEST_F(XMapTest, AGridTooLargeForClipperIsRefusedNamingTheRateAndTheGrid) {
  // d = 1 / sqrt(0.2^2 * 3): 2.89 A; the least grid at rate r is 2 r (40, 50, 60) / d.
  const std::string path = Path("cell.mtz");
  WriteColumns(path, {40, 50, 60, 90, 90, 90}, {8, 10, 12});
  // 100 A by 5 A by 5 A at 5 A: an axis longer than clipper's grid search makes.
  const std::string thin = Path("thin.mtz");
  WriteColumns(thin, {100, 5, 5, 90, 90, 90}, {20, 0, 0});
  struct Case {
    const std::string* file;
    float rate;
    const char* text;
  } const cases[] = {
      {&path, 500.0f, "the sampling rate 500 gives a grid of 13858 x 17323 x 20787 points"},
      {&path, 1e30f, "the sampling rate 1e+30 gives a grid of "},
      {&path, 2147483648.0f, "the sampling rate 2.14748e+09 gives a grid of "},
      // Every axis within bounds, their product past 2^30 points.
      {&path, 60.0f, "the sampling rate 60 gives a grid of 1663 x 2079 x 2495 points"},
      // Within int, past the 2^30 floats (4 GB) a map may store.
      {&path, 34.0f, "the sampling rate 34 gives a grid of 943 x 1178 x 1414 points"},
      {&thin, 90.0f, "the sampling rate 90 gives a grid of 3601 x 181 x 181 points"},
  };
  for (const Case& c : cases) {
    const std::string text = FatalText([&] { XMap(c.file->c_str(), "F", "PHI", nullptr, 0, 0, c.rate); });
    EXPECT_NE(text.find(c.text), std::string::npos) << c.rate << ": " << text;
    EXPECT_NE(text.find("more than a map can index or store"), std::string::npos) << text;
  }
  // Real rates on the same cell still make their maps.
  for (float rate : {1.5f, 3.0f, 4.0f}) {
    XMap* map = nullptr;
    qeltest::Capture([&] { map = new XMap(path.c_str(), "F", "PHI", nullptr, 0, 0, rate); });
    ASSERT_NE(map, nullptr);
    const clipper::Grid_sampling& g = map->xmap.grid_sampling();
    EXPECT_GE(g.nu(), std::ceil(2 * rate * 40 / 2.8868));
    EXPECT_NEAR(map->GetMax(), At(*map, 0, 0, 0), 1e-6);
    delete map;
  }
}

// A map of the wrong columns is meaningless: the phase must be MTZ type P, the amplitude F, G or
// D and the weight W, as the file itself types them.
TEST_F(XMapTest, ColumnsOfTheWrongTypeAreRefusedNamingTheColumnAndItsType) {
  const std::string path = Path("columns.mtz");
  WriteColumns(path, {10, 10, 10, 90, 90, 90}, {1, 0, 0});
  struct Case {
    const char *f, *phi, *w;
    int weighted;
    const char* text;
  } const refused[] = {
      {"F", "FOM", nullptr, 0, "XMap: the phase column FOM has MTZ type W; a phase column must have type P"},
      {"F", "FWT", nullptr, 0, "XMap: the phase column FWT has MTZ type F; a phase column must have type P"},
      {"H", "PHI", nullptr, 0,
       "XMap: the amplitude column H has MTZ type H; an amplitude column must have type F, G or D"},
      {"PHI", "PHI", nullptr, 0,
       "XMap: the amplitude column PHI has MTZ type P; an amplitude column must have type F, G or D"},
      {"F", "FOM", "PHI", 1, "XMap: the phase column FOM has MTZ type W; a phase column must have type P"},
      {"F", "PHI", "FWT", 1, "XMap: the weight column FWT has MTZ type F; a weight column must have type W"},
      {"H", "PHI", "FOM", 1,
       "XMap: the amplitude column H has MTZ type H; an amplitude column must have type F, G or D"},
      // Full column paths, their listed types dropped, and patterns name the file's columns.
      {"/x/d/F F", "/x/d/FOM W", nullptr, 0,
       "XMap: the phase column FOM has MTZ type W; a phase column must have type P"},
      {"F", "F*", nullptr, 0, "XMap: the phase column F has MTZ type F; a phase column must have type P"},
  };
  for (const Case& c : refused)
    EXPECT_EQ(FatalText([&] { XMap(path.c_str(), c.f, c.phi, c.w, c.weighted); }), c.text)
        << c.f << " " << c.phi;
  // Every amplitude type, with and without weights; a column that is not there is the import's.
  for (const char* f : {"F", "FP", "DANO", "FWT", "/x/d/FP G"}) {
    EXPECT_EQ(FatalText([&] { XMap(path.c_str(), f, "PHI"); }), "") << f;
    EXPECT_EQ(FatalText([&] { XMap(path.c_str(), f, "PHI", "FOM", 1); }), "") << f;
  }
  EXPECT_NE(FatalText([&] { XMap(path.c_str(), "F", "NOPHI"); }).find("no column NOPHI"), std::string::npos);
  // Without weights the weight label is not read, whatever it names.
  EXPECT_EQ(FatalText([&] { XMap(path.c_str(), "F", "PHI", "H", 0); }), "");
}

}  // namespace
