// Atom colour vectors: modes, colour numbers, ramps in steps, RGB and HSV, and the cache.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "tests/atomcolour/atomtint_fixture.h"

namespace {

using namespace tinttest;

// RGBA values with channels from 0 to 1, unlike kBlack, kRed and the like, which are colour
// numbers looked up in the table. Cyan and orange are here as the results of HSV mixes, at hues
// 180 and 30.
Colour const kBlackC{0, 0, 0, 1}, kRedC{1, 0, 0, 1}, kGreenC{0, 1, 0, 1}, kBlueC{0, 0, 1, 1},
    kWhiteC{1, 1, 1, 1}, kCyanC{0, 1, 1, 1}, kOrangeC{1, 0.5, 0, 1};

// Positions with a ramp; the vector's colour of each.
struct RampCase {
  // Measured on the ramp's own scale: position 0 is ramp entry 1, position 1 is entry 2, and so
  // on. Entry 0 is the colour below 0, and the last entry is the colour above the top position.
  double position;
  Colour expected;
};

// Writes the positions straight into the vector instead of calling a setter, so mode, blend type,
// ramp and cached definitions stay as the caller left them. The vector must already have a ramp.
// Callers can therefore pass a count of 0 to the setter, and a second call on the same vector
// still meets the cache built by the first.
void ExpectRamp(AtomColourVector& v, std::vector<RampCase> const& cases) {
  std::vector<double> positions;
  for (RampCase const& c : cases) positions.push_back(c.position);
  v.atom_positions = positions;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "position " << cases[i].position);
    ExpectColour(Take(v.GetRGB(static_cast<int>(i))), cases[i].expected);
  }
}

// Black below, red, green, blue on positions 0, 1, 2, white above: top position 2.
std::vector<int> const kFiveRamp{kBlack, kRed, kGreen, kBlue, kWhite};

using AtomColourModeTest = ColourTableTest;

// The baseline for the setter tests: no mode, empty lists and a colour count of 0. Asking for all
// colours in this state gives an empty list.
TEST_F(AtomColourModeTest, NewVectorIsEmptyAndUnset) {
  AtomColourVector v;
  EXPECT_EQ(v.colour_mode, ACV_COLOUR_MODE_UNSET);
  EXPECT_TRUE(v.atom_colours.empty());
  EXPECT_TRUE(v.atom_positions.empty());
  EXPECT_TRUE(v.residue_atoms.empty());
  EXPECT_TRUE(v.ramp_colours.empty());
  EXPECT_TRUE(v.wheel_directions.empty());
  EXPECT_TRUE(v.ramp_definitions.empty());
  EXPECT_EQ(v.GetNumberOfColours(), 0);
  EXPECT_TRUE(v.GetRGBVector().empty());
}

// Each setter joins its own mode to the opposite one, giving BOTH, but does so only when the
// vector is in exactly that opposite mode. Starting from BOTH it falls back to its own mode alone,
// so calling the same setter twice after the other one ends without BOTH.
TEST_F(AtomColourModeTest, ModeAfterEverySetterFromEveryMode) {
  int const numbers[] = {kRed, kGreen};
  double const positions[] = {0.5, 1.0};
  using Setter = std::function<void(AtomColourVector&)>;
  Setter const colourNumbers = [&](AtomColourVector& v) { v.SetAtomColours(2, numbers); };
  Setter const listForm = [&](AtomColourVector& v) {
    // The arguments are blend type, atom count, positions, ramp and directions. The list form
    // takes one direction per ramp colour, here five for five.
    v.SetAtomColours(1, 2, positions, kFiveRamp, std::vector<int>{0, 1, 0, 1, 0});
  };
  Setter const oneDirection = [&](AtomColourVector& v) {
    v.SetAtomColours(2, 2, positions, kFiveRamp, COLOUR_WHEEL_ANTICLOCK);
  };
  struct Case {
    const char* setter;
    // Points at one of the three function objects above, which capture the arrays by reference, so
    // all of them must outlive the loop.
    Setter const* set;
    int from, to;
  } const cases[] = {
      {"colour numbers", &colourNumbers, ACV_COLOUR_MODE_UNSET, ACV_COLOUR_MODE_ICOLOUR},
      {"colour numbers", &colourNumbers, ACV_COLOUR_MODE_ICOLOUR, ACV_COLOUR_MODE_ICOLOUR},
      {"colour numbers", &colourNumbers, ACV_COLOUR_MODE_PROPERTY, ACV_COLOUR_MODE_BOTH},
      {"colour numbers", &colourNumbers, ACV_COLOUR_MODE_BOTH, ACV_COLOUR_MODE_ICOLOUR},
      {"direction list", &listForm, ACV_COLOUR_MODE_UNSET, ACV_COLOUR_MODE_PROPERTY},
      {"direction list", &listForm, ACV_COLOUR_MODE_ICOLOUR, ACV_COLOUR_MODE_BOTH},
      {"direction list", &listForm, ACV_COLOUR_MODE_PROPERTY, ACV_COLOUR_MODE_PROPERTY},
      {"direction list", &listForm, ACV_COLOUR_MODE_BOTH, ACV_COLOUR_MODE_PROPERTY},
      {"one direction", &oneDirection, ACV_COLOUR_MODE_UNSET, ACV_COLOUR_MODE_PROPERTY},
      {"one direction", &oneDirection, ACV_COLOUR_MODE_ICOLOUR, ACV_COLOUR_MODE_BOTH},
      {"one direction", &oneDirection, ACV_COLOUR_MODE_PROPERTY, ACV_COLOUR_MODE_PROPERTY},
      {"one direction", &oneDirection, ACV_COLOUR_MODE_BOTH, ACV_COLOUR_MODE_PROPERTY},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.setter << " from mode " << c.from);
    AtomColourVector v;
    // The starting mode is set by hand, so each row tests one transition without depending on an
    // earlier setter having worked.
    v.colour_mode = c.from;
    (*c.set)(v);
    EXPECT_EQ(v.colour_mode, c.to);
  }
}

// Colour numbers are appended to the ones already there, while positions, ramp and directions are
// replaced as a whole. The three steps share one vector because each checks what the previous one
// left behind.
TEST_F(AtomColourModeTest, SettersAppendOrReplace) {
  AtomColourVector v;
  int const first[] = {kRed, kGreen, kBlue};
  int const second[] = {kGlass, kBlack, kWhite, kYellow};
  double const positions[] = {0.5, 1.5, 2.5};
  v.SetAtomColours(2, 3, positions, kFiveRamp, COLOUR_WHEEL_CLOCK);
  EXPECT_EQ(v.blend_type, 2);
  EXPECT_EQ(v.GetNumberOfColours(), 5);
  // The top position is the ramp length less 3: two entries are the outside colours and the inner
  // ones count from 0. Five colours give 2, and the three-colour ramp further down gives 0.
  EXPECT_EQ(v.top_position, 2.0);
  // A single direction is spread over the ramp, one entry per colour.
  EXPECT_EQ(v.wheel_directions, std::vector<int>(5, COLOUR_WHEEL_CLOCK));

  EXPECT_EQ(v.SetAtomColours(3, first), 0);
  EXPECT_EQ(v.SetAtomColours(4, second), 0);
  EXPECT_EQ(v.atom_colours,
            (std::vector<int>{kRed, kGreen, kBlue, kGlass, kBlack, kWhite, kYellow}));
  // The count is the length of the whole list, 3 + 4, not the 4 of the latest call. The
  // colour-number setter also puts the blend type back to 0, although the ramp setter had made it
  // 2.
  EXPECT_EQ(v.GetNumberOfColours(), 7);
  EXPECT_EQ(v.blend_type, 0);
  EXPECT_EQ(v.atom_positions.size(), 3u);  // untouched

  double const fewer[] = {0.25};
  EXPECT_EQ(v.SetAtomColours(1, 1, fewer, {kRed, kBlue, kGreen},
                             std::vector<int>{1, 0, 1, 0, 1, 0}),
            0);
  EXPECT_EQ(v.atom_positions, (std::vector<double>{0.25}));
  EXPECT_EQ(v.ramp_colours, (std::vector<int>{kRed, kBlue, kGreen}));
  EXPECT_EQ(v.wheel_directions, (std::vector<int>{1, 0, 1}));  // cut to the ramp
  // The count now follows the ramp's length again, even though seven colour numbers are still
  // stored.
  EXPECT_EQ(v.GetNumberOfColours(), 3);
  EXPECT_EQ(v.top_position, 0.0);
  EXPECT_EQ(v.atom_colours.size(), 7u);
  EXPECT_TRUE(v.ramp_definitions.empty());  // setters leave the cache alone
}

using AtomColourNumberTest = ColourTableTest;

// Two different fallbacks are kept apart here. A stored number outside the table, such as 20 or
// -3, gives white, while an atom index outside the list is read as colour number 0, which is black
// in this table.
TEST_F(AtomColourNumberTest, TableColoursWithTheirAlpha) {
  AtomColourVector v;
  int const numbers[] = {kGlass, kMagenta, 20, -3};
  v.SetAtomColours(4, numbers);
  ExpectColour(Take(v.GetRGB(0)), {0.2, 0.4, 0.6, 0.5});
  ExpectColour(Take(v.GetRGB(1)), {1, 0, 1, 1});
  ExpectColour(Take(v.GetRGB(2)), kWhiteC);  // beyond the table
  ExpectColour(Take(v.GetRGB(3)), kWhiteC);
  ExpectColour(Take(v.GetRGB(4)), kBlackC);   // beyond the list: colour number 0
  ExpectColour(Take(v.GetRGB(-1)), kBlackC);
  std::vector<double*> all = v.GetRGBVector();
  ASSERT_EQ(all.size(), 4u);
  ExpectColour(Take(all[0]), {0.2, 0.4, 0.6, 0.5});
  // The arrays are made with new[] and belong to the caller. Element 0 has already gone through
  // Take, so the loop starts at 1 to avoid freeing it twice.
  for (size_t i = 1; i < all.size(); ++i) delete[] all[i];
}

using AtomColourRampTest = ColourTableTest;

TEST_F(AtomColourRampTest, FiveColourRampInRGBAndInSteps) {
  AtomColourVector mixed;
  double const none[] = {0};
  mixed.SetAtomColours(1, 0, none, kFiveRamp, COLOUR_WHEEL_CLOCK);
  // Position 1.25 lies a quarter of the way from entry 2, green, to entry 3, blue, hence 0.75
  // green and 0.25 blue. The last row goes through float because the fraction is held in single
  // precision, so a plain 0.1 would differ in the later digits.
  ExpectRamp(mixed, {{0.5, {0.5, 0.5, 0, 1}},
                     {2, kBlueC},
                     {2.01, kWhiteC},
                     {-1, kBlackC},
                     {0, kRedC},
                     {1.25, {0, 0.75, 0.25, 1}},
                     {0.1, {1 - static_cast<double>(0.1f), static_cast<double>(0.1f), 0, 1}}});

  AtomColourVector steps;
  steps.SetAtomColours(0, 0, none, kFiveRamp, COLOUR_WHEEL_CLOCK);
  // Steps take the entry at or below the position without mixing: 1.7 gives green, entry 2. Above
  // the top they keep the last inner colour, so 7 gives blue where the mixed ramp gives white.
  ExpectRamp(steps, {{1.7, kGreenC}, {2, kBlueC}, {7, kBlueC}, {-1, kBlackC}, {0, kRedC}});

  // Alpha from the ramp is always 1, even for a translucent table colour.
  AtomColourVector glass;
  // Both inner entries are the same colour, so mixing leaves its red, green and blue unchanged and
  // only the alpha can differ from the table.
  glass.SetAtomColours(1, 0, none, {kBlack, kGlass, kGlass, kWhite}, COLOUR_WHEEL_CLOCK);
  ExpectRamp(glass, {{0.5, {0.2, 0.4, 0.6, 1}}});
}

// Clockwise means rising hue and anticlockwise falling hue, with 360 added or taken away when the
// second hue lies on the wrong side. Clockwise from 300 to 60 runs to 420, so half way is 360,
// which is red. Anticlockwise from 60 to 300 runs to -60, so a quarter of the way is 30, which is
// orange.
TEST_F(AtomColourRampTest, HueSeamBothWaysForBothRampOrders) {
  double const none[] = {0};
  struct Case {
    const char* what;
    std::vector<int> ramp;
    int direction;
    double position;
    Colour expected;
  } const cases[] = {
      {"300 to 60 clockwise: across the seam to hue 0", {kBlack, kMagenta, kYellow, kWhite},
       COLOUR_WHEEL_CLOCK, 0.5, kRedC},
      {"300 to 60 anticlockwise: straight to 180", {kBlack, kMagenta, kYellow, kWhite},
       COLOUR_WHEEL_ANTICLOCK, 0.5, kCyanC},
      {"60 to 300 clockwise: straight to 120", {kBlack, kYellow, kMagenta, kWhite},
       COLOUR_WHEEL_CLOCK, 0.25, kGreenC},
      {"60 to 300 anticlockwise: across the seam to 30", {kBlack, kYellow, kMagenta, kWhite},
       COLOUR_WHEEL_ANTICLOCK, 0.25, kOrangeC},
      {"direction 2 always crosses: 300 to 60", {kBlack, kMagenta, kYellow, kWhite}, 2, 0.5,
       kRedC},
      {"direction 2 always crosses: 60 to 300", {kBlack, kYellow, kMagenta, kWhite}, 2, 0.25,
       kOrangeC},
      {"equal hues anticlockwise: a full turn, half way is 180 away", {kBlack, kRed, kRed, kWhite},
       COLOUR_WHEEL_ANTICLOCK, 0.5, kCyanC},
      {"equal hues anticlockwise, a quarter of the way", {kBlack, kRed, kRed, kWhite},
       COLOUR_WHEEL_ANTICLOCK, 0.25, {0.5, 0, 1, 1}},
      {"equal hues clockwise: constant", {kBlack, kRed, kRed, kWhite}, COLOUR_WHEEL_CLOCK, 0.5,
       kRedC},
      {"below the ramp", {kBlack, kMagenta, kYellow, kWhite}, COLOUR_WHEEL_CLOCK, -0.5, kBlackC},
      {"above the top", {kBlack, kMagenta, kYellow, kWhite}, COLOUR_WHEEL_CLOCK, 1.5, kWhiteC},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    AtomColourVector v;
    v.SetAtomColours(2, 0, none, c.ramp, c.direction);
    ExpectRamp(v, {{c.position, c.expected}});
  }
}

// A list shorter than the ramp is stored as given and its last entry serves the remaining
// intervals. An empty list gives the clockwise results: red half way from 300 to 60, and green a
// quarter of the way from 60 to 300.
TEST_F(AtomColourRampTest, ShortAndEmptyDirectionLists) {
  double const none[] = {0};
  std::vector<int> const ramp{kBlack, kMagenta, kYellow, kMagenta, kWhite};
  AtomColourVector shortList;
  shortList.SetAtomColours(2, 0, none, ramp, std::vector<int>{COLOUR_WHEEL_ANTICLOCK});
  EXPECT_EQ(shortList.wheel_directions, (std::vector<int>{COLOUR_WHEEL_ANTICLOCK}));
  // Intervals 1 and 2 read the last entry, anticlockwise.
  ExpectRamp(shortList, {{0.5, kCyanC}, {1.25, kOrangeC}});

  AtomColourVector empty;
  empty.SetAtomColours(2, 0, none, ramp, std::vector<int>());
  ExpectRamp(empty, {{0.5, kRedC}, {1.25, kGreenC}});
}

// With one entry the same colour is below, inside and above the ramp, so every position here must
// give it, whatever the blend type.
TEST_F(AtomColourRampTest, OneColourRamp) {
  double const none[] = {0};
  for (int blend : {0, 1, 2}) {
    SCOPED_TRACE(blend);
    AtomColourVector v;
    v.SetAtomColours(blend, 0, none, {kGreen}, COLOUR_WHEEL_CLOCK);
    ExpectRamp(v, {{-5, kGreenC}, {-1, kGreenC}, {0, kGreenC}, {0.5, kGreenC}, {3, kGreenC},
                   {1e9, kGreenC}});
  }
}

// NaN is coloured as position 0. Values too large for an int, such as 3e9, must still land on the
// proper side of the ramp: above gives blue in steps and white when mixed, and below gives black.
TEST_F(AtomColourRampTest, UnreadablePositions) {
  double const none[] = {0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (int blend : {0, 1}) {
    SCOPED_TRACE(blend);
    AtomColourVector v;
    v.SetAtomColours(blend, 0, none, kFiveRamp, COLOUR_WHEEL_CLOCK);
    Colour const above = blend == 0 ? kBlueC : kWhiteC;
    ExpectRamp(v, {{nan, kRedC}, {1e300, above}, {inf, above}, {3e9, above},
                   {-1e300, kBlackC}, {-inf, kBlackC}});
  }
  // With a cache too short for the ramp, a huge position has no interval to read: the start
  // value stays.
  AtomColourVector stale;
  stale.SetAtomColours(1, 0, none, {kRed, kGreen}, COLOUR_WHEEL_CLOCK);
  // Two colours put the top position at -1, so 0 is already above it and gives green. This read
  // also builds the two-entry cache that the next setter leaves in place.
  ExpectRamp(stale, {{0, kGreenC}});
  stale.SetAtomColours(1, 0, none, kFiveRamp, COLOUR_WHEEL_CLOCK);
  // The black here is the start value, not the ramp's first colour, which is red in the old cache.
  // Position -2 shows the difference: it needs only entry 0, which the cache has.
  ExpectRamp(stale, {{1e300, kBlackC}, {inf, kBlackC}, {0.5, kBlackC}, {-2, kRedC}});
}

TEST_F(AtomColourRampTest, CacheKeptUntilUpdateColours) {
  double const positions[] = {0.5};
  AtomColourVector v;
  v.SetAtomColours(1, 1, positions, {kBlack, kRed, kGreen, kWhite}, COLOUR_WHEEL_CLOCK);
  ExpectColour(Take(v.GetRGB(0)), {0.5, 0.5, 0, 1});
  v.SetAtomColours(1, 1, positions, {kBlack, kBlue, kGreen, kWhite}, COLOUR_WHEEL_CLOCK);
  ExpectColour(Take(v.GetRGB(0)), {0.5, 0.5, 0, 1});
  // Rebuilds the definitions from the current ramp. Until this call the red and green mix is still
  // returned, although entry 1 is now blue.
  v.UpdateColours();
  ExpectColour(Take(v.GetRGB(0)), {0, 0.5, 0.5, 1});

  // The cache holds what the blend type of its building asked for.
  v.SetAtomColours(2, 1, positions, {kBlack, kMagenta, kYellow, kWhite}, COLOUR_WHEEL_CLOCK);
  v.UpdateColours();
  ASSERT_EQ(v.ramp_definitions.size(), 4u);
  // For blend type 2 the cached entries hold hue in degrees, saturation, value and alpha, so
  // magenta is stored as 300, 1, 1, 1.
  ExpectColour(v.ramp_definitions[1], {300, 1, 1, 1}, 1e-9);
  ExpectColour(Take(v.GetRGB(0)), kRedC);
}

// A ramp that stops short of the cache gives the start value, which stays black in HSV.
TEST_F(AtomColourRampTest, MissingDefinitionsKeepTheStartValue) {
  double const positions[] = {0.5};
  for (int blend : {1, 2}) {
    SCOPED_TRACE(blend);
    AtomColourVector v;
    v.SetAtomColours(blend, 1, positions, {kRed, kGreen}, COLOUR_WHEEL_CLOCK);
    v.UpdateColours();
    // The ramp grows to six colours while the cache keeps two definitions. Position 0.5 needs
    // entries 1 and 2, and entry 2 is not there.
    v.SetAtomColours(blend, 1, positions, {kRed, kGreen, kBlue, kRed, kGreen, kBlue},
                     COLOUR_WHEEL_CLOCK);
    ExpectColour(Take(v.GetRGB(0)), kBlackC);
  }
}

// Colour numbers after positions: mode both, colours from the ramp in steps, the colour-number
// count standing in for the ramp's length.
TEST_F(AtomColourRampTest, ColourNumbersAfterPositionsAnswerInSteps) {
  double const positions[] = {0.5, 1.7, 2.5};
  int const numbers[] = {kGlass, kGlass, kGlass};
  AtomColourVector v;
  v.SetAtomColours(1, 3, positions, kFiveRamp, COLOUR_WHEEL_CLOCK);
  // This leaves the top position at 2 but makes the colour count 3. So 1.7 still finds green,
  // while 2.5 is above the top and takes entry 3 - 2, red.
  v.SetAtomColours(3, numbers);
  EXPECT_EQ(v.colour_mode, ACV_COLOUR_MODE_BOTH);
  EXPECT_EQ(v.blend_type, 0);
  ExpectColour(Take(v.GetRGB(0)), kRedC);    // not the RGB mix
  ExpectColour(Take(v.GetRGB(1)), kGreenC);
  ExpectColour(Take(v.GetRGB(2)), kRedC);    // above the top: entry 3 - 2
  std::vector<double*> all = v.GetRGBVector();
  EXPECT_EQ(all.size(), 3u);
  for (double* p : all) delete[] p;

  // A single colour number: the HSV rule on RGB values, as hues.
  AtomColourVector one;
  one.SetAtomColours(1, 3, positions, kFiveRamp, COLOUR_WHEEL_CLOCK);
  one.SetAtomColours(1, numbers);
  // Red's 1 and green's 0 are treated as hues: clockwise from 1 to 0 runs up to 360, and half way
  // is 1 + 359 / 2 = 180.5. The second channel is the plain mean of 0 and 1, and nothing is
  // converted back to RGB.
  ExpectColour(Take(one.GetRGB(0)), {180.5, 0.5, 0, 1});
}

// The length of the result follows the five positions, not the colour count of 3. With the top at
// 0, even 0.5 is above the ramp and gets the last colour instead of a mix.
TEST_F(AtomColourRampTest, RGBVectorHasOneColourPerAtom) {
  double const positions[] = {-1, 0, 0.5, 1, 3};
  AtomColourVector v;
  v.SetAtomColours(1, 5, positions, {kBlack, kRed, kGreen}, COLOUR_WHEEL_CLOCK);
  EXPECT_EQ(v.GetNumberOfColours(), 3);
  std::vector<double*> all = v.GetRGBVector();
  ASSERT_EQ(all.size(), 5u);
  Colour const expected[] = {kBlackC, kRedC, kGreenC, kGreenC, kGreenC};  // top position 0
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectColour(Take(all[i]), expected[i]);
  }
}

}  // namespace
