#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <clipper/clipper.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/harness/capture.h"
#include "tests/xtalfiles/cmap_support.h"
#include "xtalfiles/bridge/xtalbridge.h"
#include "xtalfiles/cmap_private.h"
#include "xtalfiles/cmaplib.h"

namespace {

using cmaptest::Image;

// A 3 x 4 x 2 map (columns, rows, sections) in a 10 x 12 x 14 A cell sampled 8 x 6 x 10, its
// first column, row and section at 2, -1 and 3. Value 1 + c + 3r + 12s, except -1 at the first
// point (byte 0xFF in mode 0).
const int kDim[3] = {3, 4, 2};
const int kStart[3] = {2, -1, 3};
const int kSampling[3] = {8, 6, 10};

float Value(int c, int r, int s) { return c == 0 && r == 0 && s == 0 ? -1.0f : 1.0f + c + 3 * r + 12 * s; }

struct Header {
  int mode = 2;
  int order[3] = {1, 2, 3};
  int sampling[3] = {kSampling[0], kSampling[1], kSampling[2]};
  float cell[6] = {10, 12, 14, 90, 90, 90};
  int start[3] = {kStart[0], kStart[1], kStart[2]};
  int spacegroup = 1;
  std::vector<std::string> records;
  // In place of the records: an extended header of these bytes and this type word.
  std::string extended;
  std::string type;
};

Image Assemble(const Header& h) {
  Image image = cmaptest::Header(kDim[0], kDim[1], kDim[2], h.mode);
  for (int i = 0; i < 3; i++) {
    image.Int(5 + i, h.start[i]);
    image.Int(8 + i, h.sampling[i]);
    image.Int(17 + i, h.order[i]);
  }
  for (int i = 0; i < 6; i++) image.Real(11 + i, h.cell[i]);
  image.Int(23, h.spacegroup);
  if (!h.extended.empty()) {
    image.Int(24, static_cast<int>(h.extended.size()));
    image.Chars(104, h.type);
    image.AppendBytes(h.extended);
  } else {
    image.Int(24, static_cast<int>(80 * h.records.size()));
    for (const std::string& record : h.records) image.AppendBytes(cmaptest::Padded(record));
  }
  for (int s = 0; s < kDim[2]; s++)
    for (int r = 0; r < kDim[1]; r++)
      for (int c = 0; c < kDim[0]; c++) image.Append(h.mode, Value(c, r, s));
  return image;
}

// Runs f and gives the text of the fatal message it raised ("" when none), checking that it was
// printed before it was thrown.
std::string FatalText(const std::function<void()>& f) {
  std::string text;
  auto got = qeltest::Capture([&] {
    try {
      f();
    } catch (const clipper::Message_fatal& fatal) {
      text = fatal.text();
    }
  });
  if (!text.empty()) {
    EXPECT_NE((got.out + got.err).find(text + "\n"), std::string::npos);
  }
  return text;
}

class Maps : public cmaptest::MapTest {};

TEST_F(Maps, ReadsModesAndAxisOrdersAtTheirOrigins) {
  struct Case {
    int mode;
    int order[3];
  } const cases[] = {{2, {1, 2, 3}}, {2, {3, 1, 2}}, {2, {2, 3, 1}}, {0, {1, 2, 3}}, {0, {3, 1, 2}}, {0, {2, 3, 1}}};
  for (const Case& k : cases) {
    SCOPED_TRACE("mode " + std::to_string(k.mode) + " order " + std::to_string(k.order[0]) +
                 std::to_string(k.order[1]) + std::to_string(k.order[2]));
    Header h;
    h.mode = k.mode;
    int sampling[3];  // x, y, z
    for (int i = 0; i < 3; i++) {
      h.order[i] = k.order[i];
      sampling[k.order[i] - 1] = kSampling[i];
    }
    for (int i = 0; i < 3; i++) h.sampling[i] = sampling[i];
    std::string path = Store(Assemble(h));

    xtalbridge::DensityMapFile file;
    clipper::Xmap<float> xmap;
    clipper::NXmap<double> nxmap;
    file.open_read(path);
    file.import_xmap(xmap);
    file.import_nxmap(nxmap);
    file.close_read();

    EXPECT_EQ(xmap.spacegroup().spacegroup_number(), 1);
    EXPECT_NEAR(xmap.cell().c(), 14.0, 1e-6);
    EXPECT_EQ(xmap.grid_sampling().nu(), sampling[0]);
    EXPECT_EQ(xmap.grid_sampling().nw(), sampling[2]);
    int low[3], size[3];
    for (int i = 0; i < 3; i++) {
      low[k.order[i] - 1] = kStart[i];
      size[k.order[i] - 1] = kDim[i];
    }
    EXPECT_EQ(nxmap.grid().nu(), size[0]);
    EXPECT_EQ(nxmap.grid().nv(), size[1]);
    EXPECT_EQ(nxmap.grid().nw(), size[2]);
    // Grid point 0 of the box lies at the origin's fractional position.
    clipper::Coord_orth corner = nxmap.coord_orth(clipper::Coord_map(0, 0, 0));
    clipper::Coord_frac expected(double(low[0]) / sampling[0], double(low[1]) / sampling[1], double(low[2]) / sampling[2]);
    EXPECT_LT((corner - expected.coord_orth(xmap.cell())).lengthsq(), 1e-12);
    for (int s = 0; s < kDim[2]; s++)
      for (int r = 0; r < kDim[1]; r++)
        for (int c = 0; c < kDim[0]; c++) {
          int at[3], index[3] = {c, r, s};
          for (int i = 0; i < 3; i++) at[k.order[i] - 1] = kStart[i] + index[i];
          clipper::Coord_grid g(at[0], at[1], at[2]);
          EXPECT_EQ(xmap.get_data(g), Value(c, r, s)) << g.format();
          EXPECT_EQ(nxmap.get_data(g - clipper::Coord_grid(low[0], low[1], low[2])), Value(c, r, s)) << g.format();
        }
    // The crystal's map repeats with the cell; points outside the box stay 0.
    clipper::Coord_grid first(low[0], low[1], low[2]);
    EXPECT_EQ(xmap.get_data(first + clipper::Coord_grid(sampling[0], -sampling[1], 2 * sampling[2])), -1.0f);
    EXPECT_EQ(xmap.get_data(first - clipper::Coord_grid(1, 1, 1)), 0.0f);
  }
}

// The import walks each row of the file; it must put every value where a lookup of its own
// point puts it, the last of several mates winning. Whole cells and boxes that run past a cell
// (so that one point of the map is reached twice), in a trigonal, a monoclinic and an
// orthogonal cell, in every axis order, in both modes; the values differ at every point, so
// that mates never agree.
TEST_F(Maps, ImportPutsEveryValueWhereItsPointLooksItUp) {
  struct Crystal {
    const char* name;
    int spacegroup;
    float cell[6];
    int sampling[3];  // x, y, z
  } const crystals[] = {
      {"P 31 2 1", 152, {40, 40, 55, 90, 90, 120}, {12, 12, 9}},
      {"P 1 21 1", 4, {30, 20, 25, 90, 104.5f, 90}, {8, 6, 10}},
      {"P 21 21 21", 19, {30, 20, 25, 90, 90, 90}, {8, 6, 10}},
  };
  struct Box {
    const char* name;
    int start[3];  // x, y, z
    int more[3];   // points beyond the cell's sampling, x, y, z
  } const boxes[] = {{"the cell", {0, 0, 0}, {0, 0, 0}}, {"a box past the cell", {-2, 3, -1}, {3, 0, 2}}};
  const int orders[6][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
  for (const Crystal& crystal : crystals)
    for (const Box& box : boxes)
      for (const auto& order : orders)
        for (int mode : {2, 0}) {
          SCOPED_TRACE(std::string(crystal.name) + ", " + box.name + ", order " + std::to_string(order[0]) +
                       std::to_string(order[1]) + std::to_string(order[2]) + ", mode " + std::to_string(mode));
          int dim[3], start[3];  // columns, rows, sections
          for (int i = 0; i < 3; i++) {
            const int axis = order[i] - 1;
            dim[i] = crystal.sampling[axis] + box.more[axis];
            start[i] = box.start[axis];
          }
          Image image = cmaptest::Header(dim[0], dim[1], dim[2], mode);
          for (int i = 0; i < 3; i++) {
            image.Int(5 + i, start[i]);
            image.Int(8 + i, crystal.sampling[i]);
            image.Int(17 + i, order[i]);
          }
          for (int i = 0; i < 6; i++) image.Real(11 + i, crystal.cell[i]);
          image.Int(23, crystal.spacegroup);
          clipper::Xmap<float> looked_up(clipper::Spacegroup(clipper::Spgr_descr(crystal.spacegroup)),
                                         clipper::Cell(clipper::Cell_descr(crystal.cell[0], crystal.cell[1],
                                                                           crystal.cell[2], crystal.cell[3],
                                                                           crystal.cell[4], crystal.cell[5])),
                                         clipper::Grid_sampling(crystal.sampling[0], crystal.sampling[1],
                                                                crystal.sampling[2]));
          int n = 0;
          for (int sec = 0; sec < dim[2]; sec++)
            for (int r = 0; r < dim[1]; r++)
              for (int c = 0; c < dim[0]; c++, n++) {
                // Signed bytes in mode 0, every point its own in mode 2.
                const float value = mode == 0 ? static_cast<float>(static_cast<int8_t>(n % 251 - 125))
                                              : 0.5f + 0.25f * static_cast<float>(n);
                image.Append(mode, value);
                int at[3];
                at[order[0] - 1] = start[0] + c;
                at[order[1] - 1] = start[1] + r;
                at[order[2] - 1] = start[2] + sec;
                looked_up.set_data(clipper::Coord_grid(at[0], at[1], at[2]), value);
              }
          const std::string path = Store(image);
          for (bool asked : {false, true}) {
            xtalbridge::DensityMapFile file;
            clipper::Xmap<float> xmap;
            bool held = true;
            file.open_read(path);
            if (asked)
              file.import_xmap(xmap, held);
            else
              file.import_xmap(xmap);
            file.close_read();
            ASSERT_EQ(xmap.spacegroup().spacegroup_number(), crystal.spacegroup);
            int differ = 0, points = 0;
            for (clipper::Xmap<float>::Map_reference_index ix = xmap.first(); !ix.last(); ix.next(), points++)
              differ += std::memcmp(&xmap[ix], &looked_up.get_data(ix.coord()), sizeof(float)) != 0;
            EXPECT_EQ(differ, 0) << "of " << points;
            EXPECT_GT(points, 0);
            // Every point holds its own value: mates disagree wherever the file has two.
            if (asked) {
              EXPECT_FALSE(held);
            }
          }
        }
}

// A file whose mates agree (the cell of a symmetric map, or a box of it past the cell) is held
// by its map point for point; one value changed at a point the map also reaches through a mate
// is not.
TEST_F(Maps, ImportTellsWhetherTheMapHoldsEveryPointOfTheFile) {
  const clipper::Spacegroup group(clipper::Spgr_descr(152));
  const clipper::Cell cell(clipper::Cell_descr(40, 40, 55, 90, 90, 120));
  const clipper::Grid_sampling sampling(12, 12, 9);
  clipper::Xmap<float> symmetric(group, cell, sampling);
  int k = 0;
  for (clipper::Xmap<float>::Map_reference_index ix = symmetric.first(); !ix.last(); ix.next())
    symmetric[ix] = static_cast<float>(k++ % 17) - 3.0f;
  struct Case {
    int start[3], dim[3];
    bool spoilt;
    bool held;
  } const cases[] = {
      {{0, 0, 0}, {12, 12, 9}, false, true},
      {{-3, 2, -1}, {16, 12, 11}, false, true},
      {{0, 0, 0}, {12, 12, 9}, true, false},
      // A box within one asymmetric unit's share of the cell: no two points are mates.
      {{0, 0, 0}, {1, 1, 1}, true, true},
  };
  for (const Case& c : cases) {
    Image image = cmaptest::Header(c.dim[0], c.dim[1], c.dim[2], 2);
    for (int i = 0; i < 3; i++) {
      image.Int(5 + i, c.start[i]);
      image.Int(17 + i, i + 1);
    }
    image.Int(8, 12), image.Int(9, 12), image.Int(10, 9);
    const float cellwords[6] = {40, 40, 55, 90, 90, 120};
    for (int i = 0; i < 6; i++) image.Real(11 + i, cellwords[i]);
    image.Int(23, 152);
    for (int z = 0; z < c.dim[2]; z++)
      for (int y = 0; y < c.dim[1]; y++)
        for (int x = 0; x < c.dim[0]; x++) {
          float v = symmetric.get_data(clipper::Coord_grid(c.start[0] + x, c.start[1] + y, c.start[2] + z));
          if (c.spoilt && x == 1 && y == 2 && z == 3) v += 0.5f;
          image.Append(2, v);
        }
    xtalbridge::DensityMapFile file;
    clipper::Xmap<float> xmap;
    bool held = !c.held;
    file.open_read(Store(image));
    file.import_xmap(xmap, held);
    const clipper::Grid_range box = file.box();
    file.close_read();
    EXPECT_EQ(held, c.held) << c.start[0] << " " << c.dim[0];
    EXPECT_EQ(box.min(), clipper::Coord_grid(c.start[0], c.start[1], c.start[2]));
    EXPECT_EQ(box.max(), clipper::Coord_grid(c.start[0] + c.dim[0] - 1, c.start[1] + c.dim[1] - 1,
                                             c.start[2] + c.dim[2] - 1));
  }
}

// Electron-microscopy maps carry extended headers of their own, which are read past: the values
// and the space group (from the header's number) are those of the map without one.
TEST_F(Maps, ReadsPastExtendedHeadersOfOtherWriters) {
  struct Case {
    int length;
    const char* type;
  } const cases[] = {{100, "MRCO"}, {800, "FEI1"}, {800, "MRCO"}, {100, CMAP_SYMREC_TYPE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " " +
                 (std::string(c.type) == CMAP_SYMREC_TYPE ? "symmetry-record type word" : c.type));
    Header h;
    h.spacegroup = 1;
    h.type = c.type;
    for (int k = 0; k < c.length; k++) h.extended.push_back(static_cast<char>((k * 53 + 7) & 0xff));
    std::string path = Store(Assemble(h));
    xtalbridge::DensityMapFile file;
    clipper::Xmap<float> xmap;
    clipper::NXmap<double> nxmap;
    std::string text = FatalText([&] {
      file.open_read(path);
      file.import_xmap(xmap);
      file.import_nxmap(nxmap);
      file.close_read();
    });
    ASSERT_EQ(text, "");
    EXPECT_EQ(xmap.spacegroup().spacegroup_number(), 1);
    EXPECT_EQ(nxmap.grid().size(), 24);
    for (int s = 0; s < kDim[2]; s++)
      for (int r = 0; r < kDim[1]; r++)
        for (int col = 0; col < kDim[0]; col++) {
          clipper::Coord_grid g(kStart[0] + col, kStart[1] + r, kStart[2] + s);
          EXPECT_EQ(xmap.get_data(g), Value(col, r, s)) << g.format();
        }
  }
}

// P 21 on a 4 x 6 x 4 grid of a 10 x 12 x 14 A cell: the box x 0-3, y 0-2, z 0-3, whose mates by
// -x, y + 1/2, -z lie outside it.
std::string WriteP21(const std::string& path, bool records) {
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  EXPECT_NE(map, nullptr);
  if (!map) return path;
  const float cell[6] = {10, 12, 14, 90, 90, 90};
  const int grid[3] = {4, 6, 4}, origin[3] = {0, 0, 0}, order[3] = {1, 2, 3}, dim[3] = {4, 3, 4};
  zerv_cmap_set_cell(map, cell);
  zerv_cmap_set_grid(map, grid);
  zerv_cmap_set_origin(map, origin);
  zerv_cmap_set_order(map, order);
  zerv_cmap_set_dim(map, dim);
  zerv_cmap_set_spacegroup(map, 4);
  if (records) {
    zerv_cmap_set_symop(map, "X, Y, Z");
    zerv_cmap_set_symop(map, "-X, Y+1/2, -Z");
  }
  std::vector<float> section(12);
  for (int z = 0; z < 4; z++) {
    for (int i = 0; i < 12; i++) section[i] = 100.0f * z + i;
    zerv_cmap_write_section(map, section.data());
  }
  zerv_cmap_close(map);
  return path;
}

TEST_F(Maps, SpaceGroupFromRecordsOrNumberPutsMatesEqual) {
  for (bool records : {true, false}) {
    SCOPED_TRACE(records ? "records" : "number");
    xtalbridge::DensityMapFile file;
    clipper::Xmap<float> xmap;
    file.open_read(WriteP21(Path("p21.map"), records));
    file.import_xmap(xmap);
    file.close_read();
    EXPECT_EQ(xmap.spacegroup().spacegroup_number(), 4);
    for (int z = 0; z < 4; z++)
      for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) {
          const float value = 100.0f * z + 4 * y + x;
          EXPECT_EQ(xmap.get_data(clipper::Coord_grid(x, y, z)), value);
          EXPECT_EQ(xmap.get_data(clipper::Coord_grid(-x, y + 3, -z)), value);
        }
  }
}

TEST_F(Maps, RefusedHeadersAreClippersFatalMessage) {
  Header good;
  std::string known = Store(Assemble(good), "good.map");
  auto variant = [&](const char* name, const std::function<void(Header&)>& change) {
    Header h;
    change(h);
    return Store(Assemble(h), name);
  };
  Image short_file = Assemble(good);
  short_file.bytes.resize(1024);
  struct Case {
    std::string path;
    bool xmap;  // refused only when a crystal's map is imported
    std::string message;
  } const cases[] = {
      {Path("absent.map"), false, "DensityMapFile: cannot read map file " + Path("absent.map") + ": Cannot open file"},
      {Store(short_file, "short.map"), false, "cannot read map file " + Path("short.map") + ": No associated header"},
      {variant("mode1.map", [](Header& h) { h.mode = 1; }), false, "has data mode 1; only modes 0 and 2 are read"},
      {variant("mode6.map", [](Header& h) { h.mode = 6; }), false, "has data mode 6"},
      {variant("order113.map", [](Header& h) { h.order[1] = 1; }), false, "has axis order 1 1 3, no order of 1 2 3"},
      {variant("order023.map", [](Header& h) { h.order[0] = 0; }), false, "has axis order 0 2 3"},
      {variant("order124.map", [](Header& h) { h.order[2] = 4; }), false, "has axis order 1 2 4"},
      {variant("sampling.map", [](Header& h) { h.sampling[1] = 0; }), false, "has sampling 8 0 10, below 1"},
      {variant("sampling3.map", [](Header& h) { h.sampling[2] = -3; }), false, "has sampling 8 6 -3, below 1"},
      {variant("edge.map", [](Header& h) { h.cell[2] = 0; }), false, "DensityMapFile: map file " + Path("edge.map") + " has no valid cell"},
      {variant("angle.map", [](Header& h) { h.cell[4] = 180; }), false, "has no valid cell"},
      {variant("flat.map", [](Header& h) { h.cell[3] = h.cell[4] = h.cell[5] = 150; }), false, "has no valid cell"},
      {variant("huge.map", [](Header& h) { h.sampling[0] = h.sampling[1] = h.sampling[2] = 2000; }), false, "has grid sizes past 2147483647 points"},
      {variant("far.map", [](Header& h) { h.start[0] = INT_MAX - 1; }), false, "has grid sizes past"},
      // Each size is checked before it is multiplied in.
      {variant("wide.map", [](Header& h) { h.sampling[0] = h.sampling[1] = h.sampling[2] = INT_MAX; }), false,
       "DensityMapFile: map file " + Path("wide.map") + " has grid sizes past 2147483647 points"},
      {variant("vast.map", [](Header& h) { h.cell[0] = h.cell[1] = h.cell[2] = 1e30f; }), false,
       "DensityMapFile: map file " + Path("vast.map") +
           " has no valid cell (1e+30 1e+30 1e+30 90 90 90): its edges are not all between 0.01 and 100000 A"},
      {variant("nan.map", [](Header& h) { h.cell[1] = NAN; }), false, "has no valid cell (10 nan 14 90 90 90): its edges"},
      {variant("speck.map", [](Header& h) { h.cell[0] = 1e-4f; }), false, "has no valid cell (0.0001 12 14 90 90 90): its edges"},
      {variant("flat120.map", [](Header& h) { h.cell[3] = h.cell[4] = h.cell[5] = 120; }), false,
       "has no valid cell (10 12 14 120 120 120): it encloses almost no volume"},
      {variant("sliver.map", [](Header& h) { h.cell[4] = 179.99f; }), false, "it encloses almost no volume"},
      {variant("shear.map", [](Header& h) { h.records = {"X, Y, Z", "X+Y, Y, Z"}; }), true, "has symmetry records that form no space group"},
      {variant("singular.map", [](Header& h) { h.records = {"X, X, Z"}; }), true, "has symmetry records that form no space group"},
      {variant("number.map", [](Header& h) { h.spacegroup = 400; }), true, "has neither symmetry records nor a space-group number (400)"},
      {variant("binary.map", [](Header& h) { h.extended = std::string(160, '\x01'); h.type = CMAP_SYMREC_TYPE; }), true,
       "DensityMapFile: symmetry record 1 of map file " + Path("binary.map") + " is not text"},
      {variant("words.map", [](Header& h) { h.records = {"X, Y, Z", "NOT AN OPERATOR"}; }), true,
       "DensityMapFile: cannot read symmetry record 2 of map file " + Path("words.map") + ": NOT AN OPERATOR"},
      {variant("odd.map", [](Header& h) { h.spacegroup = 4; h.sampling[1] = 5; }), true,
       "has sampling 8 5 10, which does not suit space group P 1 21 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    xtalbridge::DensityMapFile file;
    std::string text = FatalText([&] {
      file.open_read(c.path);
      clipper::Xmap<float> xmap;
      if (c.xmap) file.import_xmap(xmap);
      file.close_read();
    });
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    // Nothing stays open: the object takes the next file.
    clipper::NXmap<double> nxmap;
    file.open_read(known);
    file.import_nxmap(nxmap);
    file.close_read();
    EXPECT_EQ(nxmap.grid().size(), 24);
  }
  xtalbridge::DensityMapFile closed;
  clipper::Xmap<float> xmap;
  EXPECT_NE(FatalText([&] { closed.import_xmap(xmap); }).find("no map file is open for reading"), std::string::npos);
}

// The cell bounds take every real crystal: small-molecule and virus edges, and oblique cells
// whose volume is a small part of a*b*c (the last rhombohedral one about 8 %).
TEST_F(Maps, RealCellsAreTaken) {
  const std::array<float, 6> cells[] = {
      {3.0f, 3.5f, 4.2f, 90, 90, 90},            // a small molecule
      {1520.0f, 1520.0f, 1520.0f, 90, 90, 90},   // a large virus
      {796.0f, 822.0f, 1490.0f, 90, 90, 90},
      {60, 60, 60, 109.47f, 109.47f, 109.47f},  // body-centred cubic as its primitive cell
      {45, 45, 45, 110, 110, 110},              // rhombohedral
      {30, 30, 30, 119.9f, 119.9f, 119.9f},
      {80, 80, 80, 10, 10, 10},
      {50, 60, 70, 90, 150, 90},                // monoclinic, far from reduced
      {40, 40, 120, 90, 90, 120},               // hexagonal
      {10, 12, 14, 70, 80, 100},                // triclinic
  };
  for (const auto& cell : cells) {
    SCOPED_TRACE(testing::PrintToString(cell));
    std::string path = Store(Assemble([&] {
      Header h;
      std::copy(cell.begin(), cell.end(), h.cell);
      return h;
    }()), "real.map");
    xtalbridge::DensityMapFile file;
    clipper::Xmap<float> xmap;
    EXPECT_EQ(FatalText([&] {
      file.open_read(path);
      file.import_xmap(xmap);
      file.close_read();
    }), "");
    const double got[6] = {xmap.cell().a(), xmap.cell().b(), xmap.cell().c(),
                           clipper::Util::rad2d(xmap.cell().alpha()), clipper::Util::rad2d(xmap.cell().beta()),
                           clipper::Util::rad2d(xmap.cell().gamma())};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(got[i], cell[i], 1e-3 * cell[i]) << i;
  }
}

// An NXmap on a 1 x 1 x 1 A cell sampled 20 x 25 x 10, its box starting at grid point (-3, 4, 2).
clipper::NXmap<double> Box(const clipper::Cell& cell) {
  clipper::NXmap<double> nxmap(cell, clipper::Grid_sampling(20, 25, 10),
                               clipper::Grid_range(clipper::Coord_grid(-3, 4, 2), clipper::Coord_grid(1, 7, 4)));
  for (int w = 0; w < 3; w++)
    for (int v = 0; v < 4; v++)
      for (int u = 0; u < 5; u++) nxmap.set_data(clipper::Coord_grid(u, v, w), 0.25 * u - v + 10.0 * w);
  return nxmap;
}

clipper::Cell UnitCube() { return clipper::Cell(clipper::Cell_descr(1, 1, 1, 90, 90, 90)); }

void Export(const std::string& path, const clipper::Cell& cell, const clipper::NXmap<double>& nxmap) {
  xtalbridge::DensityMapFile file;
  file.open_write(path);
  file.set_cell(cell);
  file.export_nxmap(nxmap);
  file.close_write();
}

TEST_F(Maps, ExportedMapReadsBackThroughTheLibraryAndTheAdapter) {
  const clipper::Cell cell = UnitCube();
  const clipper::NXmap<double> box = Box(cell);
  const std::string path = Path("export.map");
  Export(path, cell, box);

  const std::string bytes = qeltest::ReadFile(path);
  using cmaptest::IntWord;
  using cmaptest::RealWord;
  const int words[][2] = {{1, 5},  {2, 4},  {3, 3},  {4, 2},  {5, -3}, {6, 4},  {7, 2},  {8, 20}, {9, 25},
                          {10, 10}, {17, 1}, {18, 2}, {19, 3}, {23, 1}, {24, 80}, {56, 1}};
  for (auto const& w : words) EXPECT_EQ(IntWord(bytes, w[0]), w[1]) << "word " << w[0];
  for (int i = 0; i < 6; i++) EXPECT_EQ(RealWord(bytes, 11 + i), i < 3 ? 1.0f : 90.0f);
  EXPECT_EQ(bytes.substr(1024, 80), cmaptest::Padded("X, Y, Z"));
  EXPECT_NE(bytes.substr(224, 80), std::string(80, ' '));  // a title
  EXPECT_EQ(bytes.size(), 1024u + 80u + 4u * 60u);

  xtalbridge::DensityMapFile file;
  clipper::NXmap<double> back;
  file.open_read(path);
  file.import_nxmap(back);
  file.close_read();
  EXPECT_EQ(back.grid().nu(), 5);
  EXPECT_EQ(back.grid().nv(), 4);
  EXPECT_EQ(back.grid().nw(), 3);
  const clipper::RTop<>& a = box.operator_grid_orth();
  const clipper::RTop<>& b = back.operator_grid_orth();
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(a.trn()[i], b.trn()[i], 1e-6);  // origin
    for (int j = 0; j < 3; j++) EXPECT_NEAR(a.rot()(i, j), b.rot()(i, j), 1e-6);  // step
  }
  for (int w = 0; w < 3; w++)
    for (int v = 0; v < 4; v++)
      for (int u = 0; u < 5; u++) {
        clipper::Coord_grid g(u, v, w);
        EXPECT_EQ(back.get_data(g), box.get_data(g));
      }
}

TEST_F(Maps, ExportRefusesAMapOffTheCellsSamplingAndAFailedWrite) {
  const clipper::Cell cube = UnitCube();
  // Orthogonal-to-grid operators of 5 x 4 x 3 maps (the grid runs along x, y, z in steps of 0.05 A
  // unless changed).
  auto grid = [](const clipper::Mat33<>& rot, const clipper::Vec3<>& trn) {
    return clipper::NXmap<double>(clipper::Grid(5, 4, 3), clipper::RTop<>(rot, trn));
  };
  const clipper::Mat33<> scale(20, 0, 0, 0, 20, 0, 0, 0, 20);
  const clipper::Mat33<> turned(0, 20, 0, -20, 0, 0, 0, 0, 20);
  const clipper::Mat33<> uneven(20, 0, 0, 0, 30.0 / 0.99, 0, 0, 0, 20);
  const clipper::Vec3<> none(0, 0, 0);
  struct Case {
    std::string path;
    clipper::NXmap<double> map;
    bool cell;
    std::string message;
  } const cases[] = {
      {Path("whole.map"), grid(scale, clipper::Vec3<>(1, -2, 3)), true, ""},
      {Path("turned.map"), grid(turned, none), true, "its grid axes do not run along the cell's edges"},
      {Path("step.map"), grid(uneven, none), true, "its grid step is no whole part of the cell edge along axis 2"},
      {Path("offset.map"), grid(scale, clipper::Vec3<>(0, 0, 0.25)), true, "its origin lies off the cell's sampling along axis 3"},
      {Path("nocell.map"), grid(scale, none), false, "DensityMapFile: map for file " + Path("nocell.map") + " has no cell set"},
      {Path("empty.map"), clipper::NXmap<double>(), true, "is empty"},
      {"/dev/full", grid(scale, none), true, "DensityMapFile: cannot write map file /dev/full: "},
      {Path("none/absent.map"), grid(scale, none), true, "cannot write map file " + Path("none/absent.map") + ": Cannot open file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    xtalbridge::DensityMapFile file;
    std::string text = FatalText([&] {
      file.open_write(c.path);
      if (c.cell) file.set_cell(cube);
      file.export_nxmap(c.map);
      file.close_write();
    });
    if (c.message.empty()) {
      EXPECT_EQ(text, "");
    } else {
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
  }
  xtalbridge::DensityMapFile closed;
  EXPECT_NE(FatalText([&] { closed.set_cell(cube); }).find("no map file is open for writing"), std::string::npos);
}

TEST_F(Maps, AWriteCutShortAtCloseIsFatal) {
  // A file-size limit the map outgrows: the values stay buffered until the header is written.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 1100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  xtalbridge::DensityMapFile file;
  std::string text = FatalText([&] {
    file.open_write(Path("limited.map"));
    file.set_cell(UnitCube());
    file.export_nxmap(Box(UnitCube()));
    file.close_write();
  });
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  signal(SIGXFSZ, handler);
  EXPECT_NE(text.find("DensityMapFile: cannot write map file " + Path("limited.map") + ": "), std::string::npos) << text;
}

TEST_F(Maps, OpensTheFileNamedAndNotAVariable) {
  ASSERT_NE(std::getenv("HOME"), nullptr);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  Store(Assemble(Header()), "HOME");
  xtalbridge::DensityMapFile file;
  clipper::NXmap<double> nxmap;
  std::string text = FatalText([&] {
    file.open_read("HOME");
    file.import_nxmap(nxmap);
    file.close_read();
  });
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(nxmap.grid().size(), 24);
}

TEST_F(Maps, UnchangedUnderACommaLocale) {
  auto round_trip = [&] {
    xtalbridge::DensityMapFile file;
    clipper::Xmap<float> xmap;
    file.open_read(WriteP21(Path("p21.map"), true));
    file.import_xmap(xmap);
    file.close_read();
    Export(Path("comma.map"), UnitCube(), Box(UnitCube()));
    return std::make_pair(xmap.get_data(clipper::Coord_grid(-1, 5, -2)), qeltest::ReadFile(Path("comma.map")));
  };
  auto plain = round_trip();
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active());
  auto under_comma = round_trip();
  comma.Restore();
  EXPECT_EQ(plain.first, 209.0f);
  EXPECT_EQ(plain, under_comma);
}

}  // namespace
