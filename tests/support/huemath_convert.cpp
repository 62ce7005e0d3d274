#include <iterator>
#include <memory>

#include "tests/support/huemath_fixture.h"

namespace {

struct Conversion {
  Colour rgba;
  Colour hsva;
};

// Colours whose RGB and HSV forms convert into each other.
Conversion const kBothWays[] = {
    {{1, 0, 0, 0.5}, {0, 1, 1, 0.5}},
    {{0, 0, 1, 1}, {240, 1, 1, 1}},
    {{1, 0, 1, 1}, {300, 1, 1, 1}},
    {{0, 1, 0, 1}, {120, 1, 1, 1}},
    {{1, 0.5, 0, 1}, {30, 1, 1, 1}},
    {{0.4, 0.6, 0.8, 1}, {210, 0.5, 0.8, 1}},
    // Black stays black.
    {{0, 0, 0, 1}, {0, 0, 0, 1}},
};

TEST(RgbToHsv, Values) {
  std::vector<Conversion> cases(std::begin(kBothWays), std::end(kBothWays));
  cases.insert(cases.end(), {
      {{0.5, 0.5, 0.5, 0.2}, {0, 0, 0.5, 0.2}},
      // Only negative components reach a value of 0 with a spread.
      {{0, -1, -1, 1}, {0, -1, 0, 1}},
      // The hue just below 0 would round to exactly 360; it is red, 0.
      {{1, 0, 1e-16, 1}, {0, 1, 1, 1}},
  });
  for (auto const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.rgba));
    ExpectColour(RGBReps::rgbtohsv(c.rgba), c.hsva, 1e-6);
  }
  EXPECT_LT(RGBReps::rgbtohsv(Colour{1, 0, 1e-16, 1})[0], 360.0);

  // The difference over the spread is taken in single precision, as stored hues always were.
  EXPECT_DOUBLE_EQ(RGBReps::rgbtohsv(Colour{1, 0.1, 0, 1})[0], 60.0 * double(0.1f));
  EXPECT_DOUBLE_EQ(RGBReps::rgbtohsv(Colour{0, 1, 0.3, 1})[0], 60.0 * (2.0 + double(0.3f)));
  EXPECT_DOUBLE_EQ(RGBReps::rgbtohsv(Colour{0.7, 0, 1, 1})[0], 60.0 * (4.0 + double(0.7f)));
}

TEST(HsvToRgb, Values) {
  std::vector<Conversion> cases(std::begin(kBothWays), std::end(kBothWays));
  cases.insert(cases.end(), {
      // Greys are (V, V, V).
      {{0.25, 0.25, 0.25, 0.3}, {45, 0, 0.25, 0.3}},
      // Hues are taken round the circle.
      {{1, 0, 0, 1}, {360, 1, 1, 1}},
      {{0, 1, 0, 1}, {840, 1, 1, 1}},
      {{1, 0, 0.5, 1}, {-30, 1, 1, 1}},
      {{1, 0, 0, 1}, {-360, 1, 1, 1}},
  });
  for (auto const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.hsva));
    ExpectColour(RGBReps::hsvtorgb(c.hsva), c.rgba, 1e-6);
  }
}

TEST(RgbHsv, RoundTripKeepsColours) {
  Colour const colours[] = {{0, 0, 0, 1},       {1, 1, 1, 1},     {1, 0, 0, 1},
                            {0.2, 0.4, 0.6, 1}, {0.9, 0.1, 0.5, 0.7}, {1, 0, 1e-16, 1}};
  for (auto const& rgba : colours) {
    SCOPED_TRACE(::testing::PrintToString(rgba));
    ExpectColour(RGBReps::hsvtorgb(RGBReps::rgbtohsv(rgba)), rgba, 1e-6);
  }
}

TEST(RgbHsv, ArrayFormsCopyAlpha) {
  double rgba[4] = {0, 0, 1, 0.25};
  std::unique_ptr<double[]> hsv(RGBReps::rgbtohsv(rgba));
  ExpectColour(Colour(hsv.get(), hsv.get() + 4), {240, 1, 1, 0.25});
  double hsva[4] = {120, 1, 0.5, 0.75};
  std::unique_ptr<double[]> rgb(RGBReps::hsvtorgb(hsva));
  ExpectColour(Colour(rgb.get(), rgb.get() + 4), {0, 0.5, 0, 0.75});
  EXPECT_EQ(rgba[3], 0.25);
}

}  // namespace
