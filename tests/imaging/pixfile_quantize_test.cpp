/*
 * Checks an octree colour quantiser from the outside and node by node. Test images are flat lists
 * of RGB triples; Quantize runs them through ColourQuantize and gathers indices, palette and
 * printed text in a Result. Small inputs are compared exactly, while reduced ones go to
 * ExpectSoundPalette, which recomputes the palette from the indices and so accepts any sound
 * grouping. The ColourNode tests drive the tree directly: AddPixel sends pixels down to the
 * leaves, GetN2 collects the nodes that hold some, and PruneMyBranch moves a node's pixels up into
 * its parent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "imaging/pixfile/colour_quantize.h"
#include "tests/harness/capture.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Colour = std::array<unsigned char, 3>;

// Owns the index array and frees it at the end of the test. It has to be passed by reference,
// because a copy would delete the same array twice.
struct Result {
  unsigned char* indices = nullptr;
  Bytes palette;
  std::string out;
  ~Result() { delete[] indices; }
};

void Quantize(int w, int h, const Bytes& rgb, unsigned int max, Result& r) {
  r.out = qeltest::Capture([&] { EXPECT_EQ(ColourQuantize(w, h, rgb.data(), max, r.indices, r.palette), 0); }).out;
}

// Order of the depth-8 leaves in a pre-order walk: the child index bits of each level in turn.
unsigned OctreeKey(const Colour& c) {
  // Each level adds three bits, red lowest and blue highest, starting from the top bit of the
  // channels. So (127, 127, 127) starts with digit 0 and sorts before (128, 128, 128), which
  // starts with 7, and (0, 0, 255) with 4 follows (200, 0, 0) with 1.
  unsigned key = 0;
  for (int bit = 7; bit >= 0; --bit)
    key = (key << 3) | (((c[0] >> bit) & 1) | (((c[1] >> bit) & 1) << 1) | (((c[2] >> bit) & 1) << 2));
  return key;
}

// At most max colours, every index within the palette, every entry used and equal to the
// truncated mean of the pixels that carry it.
void ExpectSoundPalette(const Bytes& rgb, const Result& r, unsigned max) {
  ASSERT_EQ(r.palette.size() % 3, 0u);
  const size_t ncol = r.palette.size() / 3;
  EXPECT_LE(ncol, max);
  const size_t npix = rgb.size() / 3;
  std::vector<std::array<unsigned long, 3> > sums(ncol, {0, 0, 0});
  std::vector<unsigned long> counts(ncol, 0);
  for (size_t i = 0; i < npix; ++i) {
    const size_t k = r.indices[i];
    // This must come before the counting, since k indexes both vectors. A failed ASSERT leaves
    // only this helper; the calling test carries on.
    ASSERT_LT(k, ncol) << "pixel " << i;
    ++counts[k];
    for (int c = 0; c < 3; ++c) sums[k][size_t(c)] += rgb[3 * i + size_t(c)];
  }
  for (size_t k = 0; k < ncol; ++k) {
    // An unused entry stops the check here, before its count of 0 would be a divisor below.
    ASSERT_GT(counts[k], 0u) << "palette entry " << k << " unused";
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(r.palette[3 * k + size_t(c)], sums[k][size_t(c)] / counts[k]) << "entry " << k;
  }
}

Bytes DistinctColours(int n, int step_r, int step_g) {
  Bytes rgb;
  // With step_r = 37, which is odd, red repeats only after 256 steps. By then a step_g of 2000 has
  // moved green on by 2000 mod 256 = 208, so 300 colours are all different.
  for (int i = 0; i < n; ++i)
    rgb.insert(rgb.end(), {Bytes::value_type(i * step_r % 256), Bytes::value_type(i * step_g / 256 % 256),
                           Bytes::value_type(i % 7 * 30)});
  return rgb;
}

TEST(ColourQuantize, FewColoursComeBackExactlyInOctreeOrder) {
  // Eight pixels with six different colours: two of them occur twice and must share an entry.
  const Bytes rgb = {200, 0, 0, 0, 0, 255, 200, 0, 0, 1, 2, 3, 0, 0, 255, 128, 128, 128, 127, 127, 127, 0, 0, 0};
  Result r;
  Quantize(4, 2, rgb, 256, r);
  EXPECT_EQ(r.out, "Adding pixels\n");
  std::set<Colour> distinct;
  for (size_t i = 0; i < rgb.size(); i += 3) distinct.insert({rgb[i], rgb[i + 1], rgb[i + 2]});
  // The set is sorted by red, then green, then blue, which is not the order of the tree, hence the
  // second sort by OctreeKey.
  std::vector<Colour> expected(distinct.begin(), distinct.end());
  std::sort(expected.begin(), expected.end(),
            [](const Colour& a, const Colour& b) { return OctreeKey(a) < OctreeKey(b); });
  ASSERT_EQ(r.palette.size(), expected.size() * 3);
  for (size_t k = 0; k < expected.size(); ++k)
    EXPECT_EQ(Colour({r.palette[3 * k], r.palette[3 * k + 1], r.palette[3 * k + 2]}), expected[k]) << k;
  for (size_t i = 0; i < rgb.size() / 3; ++i)
    EXPECT_EQ(Colour({r.palette[3 * r.indices[i]], r.palette[3 * r.indices[i] + 1], r.palette[3 * r.indices[i] + 2]}),
              Colour({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}));
}

TEST(ColourQuantize, OneColourAndEmptyImages) {
  const Bytes one(5 * 3 * 3, 77);
  Result r;
  Quantize(5, 3, one, 256, r);
  EXPECT_EQ(r.palette, Bytes({77, 77, 77}));
  EXPECT_EQ(Bytes(r.indices, r.indices + 15), Bytes(15, 0));

  Result e;
  // The old palette must be cleared and not appended to, even when there are no pixels to add.
  e.palette = {1, 2, 3};
  Quantize(0, 4, Bytes(), 256, e);
  EXPECT_TRUE(e.palette.empty());
  EXPECT_NE(e.indices, nullptr);
}

TEST(ColourQuantize, ReplacesTheCallersIndexBuffer) {
  Result r;
  r.indices = new unsigned char[3];
  Quantize(1, 1, {5, 6, 7}, 256, r);
  EXPECT_EQ(r.indices[0], 0);
  EXPECT_EQ(r.palette, Bytes({5, 6, 7}));
}

// Images above the requested maximum, each through a different route of the pruning: few
// colours (one at a time), many (whole passes), all-even channels (nothing centred at first),
// and maxima below 256.
TEST(ColourQuantize, ReducesToTheRequestedMaximum) {
  Bytes even;
  // Red and green encode i % 20 and i / 20, so the 400 pixels have 400 different colours whatever
  // the blue.
  for (int i = 0; i < 400; ++i)
    even.insert(even.end(), {Bytes::value_type((i % 20) * 12), Bytes::value_type((i / 20) * 12),
                             Bytes::value_type(i % 3 == 0 ? 100 : 7)});
  Bytes big;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      big.insert(big.end(), {Bytes::value_type(x * 4), Bytes::value_type(y * 4), Bytes::value_type((x ^ y) * 4)});
  const struct {
    const char* name;
    Bytes rgb;
    unsigned max;
  } cases[] = {
      {"300 colours", DistinctColours(300, 37, 2000), 256},
      {"even channels", even, 256},
      {"4096 colours", big, 256},
      {"4096 colours to 50", big, 50},
      {"300 colours to 16", DistinctColours(300, 37, 2000), 16},
      {"300 colours to 1", DistinctColours(300, 37, 2000), 1},
      {"4096 colours to 3", big, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<Colour> distinct;
    for (size_t i = 0; i < c.rgb.size(); i += 3) distinct.insert({c.rgb[i], c.rgb[i + 1], c.rgb[i + 2]});
    // Without more colours than the maximum nothing would have to be merged and the case would
    // pass without testing the reduction.
    ASSERT_GT(distinct.size(), c.max);
    Result r;
    Quantize(int(c.rgb.size() / 3), 1, c.rgb, c.max, r);
    ExpectSoundPalette(c.rgb, r, c.max);
    EXPECT_GE(r.palette.size(), 3u);
  }
}

// An index is one byte: a larger maximum still gives at most 256 colours.
TEST(ColourQuantize, MaximumAbove256IsHeldToOneByteIndices) {
  Bytes big;
  // The three decimal digits of i become the three channels, which makes 1000 different colours.
  for (int i = 0; i < 1000; ++i)
    big.insert(big.end(), {Bytes::value_type(i % 10 * 25), Bytes::value_type(i / 10 % 10 * 25),
                           Bytes::value_type(i / 100 * 25)});
  Result r;
  Quantize(1000, 1, big, 1000, r);
  ExpectSoundPalette(big, r, 256);
}

Bytes Runs(std::initializer_list<std::pair<int, Colour> > runs) {
  Bytes rgb;
  for (const auto& run : runs)
    for (int i = 0; i < run.first; ++i) rgb.insert(rgb.end(), run.second.begin(), run.second.end());
  return rgb;
}

// Many pixels far from their box centre give 32-bit energies above 2^31 and thresholds whose
// product with the speed-up factor passes 2^32; the pruning must still reach the maximum.
TEST(ColourQuantize, LargeEnergiesStillReachTheMaximum) {
  const struct {
    const char* name;
    Bytes rgb;
    unsigned max;
  } cases[] = {
      {"black and white", Runs({{30000, {0, 0, 0}}, {15000, {255, 255, 255}}}), 1},
      {"five saturated colours",
       Runs({{10000, {0, 0, 0}}, {10000, {255, 255, 255}}, {10000, {255, 0, 0}}, {10000, {0, 255, 0}},
             {10000, {0, 0, 255}}}),
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result r;
    Quantize(int(c.rgb.size() / 3), 1, c.rgb, c.max, r);
    ExpectSoundPalette(c.rgb, r, c.max);
  }
}

TEST(ColourNode, ChildrenSplitTheBoxByTheLowBitsOfTheirNumber) {
  ColourNode root;
  EXPECT_TRUE(root.Contains(0, 255, 128));
  EXPECT_EQ(root.depth, 0);
  EXPECT_EQ(root.parent, nullptr);
  // The first pixel creates all eight children. The root only counts it in ntotal; nheld counts
  // the pixels a node keeps itself, and here that is the leaf.
  root.AddPixel(200, 10, 130, 0);
  ASSERT_EQ(root.children.size(), 8u);
  EXPECT_EQ(root.nheld, 0u);
  EXPECT_EQ(root.ntotal, 1u);
  for (int k = 0; k < 8; ++k) {
    const ColourNode* c = root.children[size_t(k)];
    EXPECT_EQ(c->rmin, k & 1 ? 128 : 0);
    EXPECT_EQ(c->rmax, k & 1 ? 255 : 127);
    EXPECT_EQ(c->gmin, k & 2 ? 128 : 0);
    EXPECT_EQ(c->bmax, k & 4 ? 255 : 127);
    EXPECT_EQ(c->depth, 1);
    EXPECT_EQ(c->parent, &root);
  }
  // (200, 10, 130): upper red, lower green, upper blue = child 5, down to a one-value leaf.
  const ColourNode* n = root.children[5];
  // Eight halvings take 256 values down to one, so the walk ends at depth 8, where the box is the
  // colour itself.
  while (!n->children.empty()) {
    const ColourNode* next = nullptr;
    for (const ColourNode* c : n->children)
      if (c->Contains(200, 10, 130)) next = c;
    ASSERT_NE(next, nullptr);
    n = next;
  }
  EXPECT_EQ(n->depth, 8);
  EXPECT_EQ(n->rmin, 200);
  EXPECT_EQ(n->rmax, 200);
  EXPECT_EQ(n->nheld, 1u);
  EXPECT_EQ(n->pixel_indices, std::vector<unsigned long>({0}));
  std::vector<ColourNode*> held;
  root.GetN2(held);
  EXPECT_EQ(held, std::vector<ColourNode*>({const_cast<ColourNode*>(n)}));
}

TEST(ColourNode, EnergyAverageAndPruning) {
  // A depth-7 node over (254..255, 0..1, 0..1): centre (255, 1, 1).
  ColourNode parent(254, 0, 0, 255, 1, 1, 7);
  parent.AddPixel(254, 0, 0, 3);
  parent.AddPixel(255, 1, 1, 4);
  parent.AddPixel(254, 1, 0, 5);
  // The terms are squared distances from the parent's centre: (254, 0, 0) is off by one in three
  // channels, (255, 1, 1) in none and (254, 1, 0) in two.
  EXPECT_EQ(parent.GetChildrenE(), 3u + 0u + 2u);
  // Depth 8 makes this node a leaf despite its wide box, so it keeps different colours together
  // and its average can be checked. While empty it reports black.
  ColourNode leaf(0, 0, 0, 255, 255, 255, 8);
  EXPECT_EQ(leaf.GetChildrenE(), 0u);
  EXPECT_EQ(leaf.GetAverage(), Bytes({0, 0, 0}));
  leaf.AddPixel(10, 20, 30, 0);
  leaf.AddPixel(11, 20, 31, 1);
  EXPECT_EQ(leaf.GetAverage(), Bytes({10, 20, 30}));

  ColourNode* a = parent.children[0];  // (254, 0, 0)
  EXPECT_EQ(parent.children[1]->nheld, 0u);  // (255, 0, 0): empty
  ColourNode* c = parent.children[7];  // (255, 1, 1)
  std::vector<ColourNode*> fresh;
  // PruneMyBranch takes the number of colours by reference and lowers it only when two colours
  // become one; without a third argument it stops at 256.
  unsigned long count = 256;
  a->PruneMyBranch(count, fresh);  // at the floor of 256: nothing moves
  EXPECT_EQ(a->nheld, 1u);
  EXPECT_EQ(count, 256u);

  count = 300;
  a->PruneMyBranch(count, fresh);  // the parent held nothing: it becomes a colour
  EXPECT_EQ(count, 300u);
  EXPECT_EQ(fresh, std::vector<ColourNode*>({&parent}));
  EXPECT_EQ(a->nheld, 0u);
  EXPECT_TRUE(a->reds.empty());
  EXPECT_EQ(parent.nheld, 1u);
  c->PruneMyBranch(count, fresh, 10);  // now it does: two colours became one
  EXPECT_EQ(count, 299u);
  // The parent is listed only when it first becomes a colour, so the second merge must not add it
  // again.
  EXPECT_EQ(fresh.size(), 1u);
  EXPECT_EQ(parent.nheld, 2u);
  EXPECT_EQ(parent.pixel_indices, std::vector<unsigned long>({3, 4}));
  // Red is (254 + 255) / 2 = 254.5 and green and blue are 0.5, all cut down.
  EXPECT_EQ(parent.GetAverage(), Bytes({254, 0, 0}));
  count = 10;
  // Child 2 holds (254, 1, 0). The count equals the floor of 10, so its pixel stays where it is.
  parent.children[2]->PruneMyBranch(count, fresh, 10);  // at the given floor
  EXPECT_EQ(parent.children[2]->nheld, 1u);
}

}  // namespace
