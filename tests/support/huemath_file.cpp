/*
 * Tests how a text file of colours replaces the process-wide colour table. Load, from the fixture,
 * writes the text to a temporary file, passes its path to SetFile and returns what went to
 * standard error. The checks then read the table through its lookups and its public lists, which
 * must agree on the number and order of colours. A failed load must leave the earlier table alone,
 * and the background is kept apart from the colours that a load replaces.
 */
#include <fstream>

#include "tests/support/huemath_fixture.h"
#include "tests/harness/capture.h"

namespace {

// The added white takes number 2, after the file's own colours, and goes into the name, RGB, HSV
// and by-name lists alike.
TEST_F(ColourTableTest, LoadAppendsDefaultWhenFileHasNone) {
  bool ok = false;
  EXPECT_EQ(Load("red,1,0,0,1\nblue,0,0,1,1\n", &ok), "");
  EXPECT_TRUE(ok);
  ASSERT_EQ(RGBReps::GetNumberOfColours(), 3);
  EXPECT_EQ(RGBReps::colours_name_map, (std::vector<std::string>{"red", "blue", "default"}));
  ExpectColour(RGBReps::GetColour(0u), {1, 0, 0, 1});
  ExpectColour(RGBReps::GetColour(1u), {0, 0, 1, 1});
  ExpectColour(RGBReps::GetColour(2u), kWhite);
  ExpectColour(RGBReps::GetColourHSV(2), {0, 0, 1, 1});
  ExpectColour(RGBReps::GetColour(std::string("default")), kWhite);
  EXPECT_EQ(RGBReps::hsv.size(), 3u);
  EXPECT_EQ(RGBReps::string_colours.size(), 3u);
}

TEST_F(ColourTableTest, EmptyFileHoldsOnlyDefault) {
  Load("red,1,0,0,1\n");
  bool ok = false;
  EXPECT_EQ(Load("", &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(RGBReps::colours_name_map, (std::vector<std::string>{"default"}));
  EXPECT_EQ(RGBReps::GetColourNumber("red"), -1);
  ExpectColour(RGBReps::GetColour(0u), kWhite);
  ExpectColour(RGBReps::GetColourHSV(0), {0, 0, 1, 1});
  // The search for red by GetColourNumber has left no entry behind.
  EXPECT_EQ(RGBReps::string_colours.size(), 1u);
}

TEST_F(ColourTableTest, FileDefiningDefaultKeepsIt) {
  // As the file names its own default, no white is added and the count stays at 2.
  Load("default,0.5,0.5,0.5,1\nred,1,0,0,1");  // the last line has no line end
  ASSERT_EQ(RGBReps::GetNumberOfColours(), 2);
  EXPECT_EQ(RGBReps::GetColourNumber("default"), 0);
  EXPECT_EQ(RGBReps::GetColourNumber("red"), 1);
  ExpectColour(RGBReps::GetColour(std::string("default")), {0.5, 0.5, 0.5, 1});
}

// Both definitions of x keep a place, 0 and 2. Its number is that of the first, while a lookup by
// name gives the last, blue.
TEST_F(ColourTableTest, NameDefinedTwice) {
  Load("x,1,0,0,1\ny,0,1,0,1\nx,0,0,1,1\n");
  ASSERT_EQ(RGBReps::GetNumberOfColours(), 4);
  EXPECT_EQ(RGBReps::GetColourNumber("x"), 0);
  ExpectColour(RGBReps::GetColour(std::string("x")), {0, 0, 1, 1});
  ExpectColour(RGBReps::GetColour(0u), {1, 0, 0, 1});
  ExpectColour(RGBReps::GetColour(2u), {0, 0, 1, 1});
}

// The name is the text before the first comma, blanks included. A missing number repeats the last
// one given, so "grey,0.5" yields 0.5 four times, but an empty or unreadable field counts as 0.
// Without a comma the single field serves as both name and number, as "0.25" shows. Fields after
// the fourth number are ignored, and an empty line still makes a colour.
TEST_F(ColourTableTest, LineRules) {
  struct Case {
    std::string line;
    std::string name;
    Colour rgba;
  } const cases[] = {
      {"grey,0.5", "grey", {0.5, 0.5, 0.5, 0.5}},
      {"rgb,0.1,0.2,0.3", "rgb", {0.1, 0.2, 0.3, 0.3}},
      {"0.25", "0.25", {0.25, 0.25, 0.25, 0.25}},
      {"plain", "plain", {0, 0, 0, 0}},
      {"", "", {0, 0, 0, 0}},
      {" sea green , 0.2 ,0.7,\t0.4,1,junk,9", " sea green ", {0.2, 0.7, 0.4, 1}},
      {"odd,abc,1e-1,.5x,-2", "odd", {0, 0.1, 0.5, -2}},
      {"trail,1,1,1,", "trail", {1, 1, 1, 0}},
      // Windows line ends: one CR is dropped, so it joins neither the name nor a number.
      {"crlf\r", "crlf", {0, 0, 0, 0}},
      {"cr,0.5,0.5\r", "cr", {0.5, 0.5, 0.5, 0.5}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.line);
    // A failed load keeps the old table, so without this a case could be checked against the
    // colours of the one before.
    Clear();
    Load(c.line + "\n");
    ASSERT_EQ(RGBReps::GetNumberOfColours(), 2);
    EXPECT_EQ(RGBReps::GetNameOfColour(0), c.name);
    ExpectColour(RGBReps::GetColour(0u), c.rgba);
    ExpectColour(RGBReps::GetColourHSV(0), RGBReps::rgbtohsv(c.rgba));
    EXPECT_EQ(RGBReps::GetNameOfColour(1), "default");
  }
}

TEST_F(ColourTableTest, NumbersIgnoreTheProcessLocale) {
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  Load("ocean,0.5,0.25,0.125,1\r\n");
  comma.Restore();
  ExpectColour(RGBReps::GetColour(0u), {0.5, 0.25, 0.125, 1});
}

TEST_F(ColourTableTest, OverLongLineIsSkippedAndLoadingGoesOn) {
  // With "c," in front this makes exactly 1023 characters, the longest line accepted; the CR after
  // it does not count. The next one makes 1024.
  std::string const longest(1023 - 2, '1');
  std::string const too_long(1024 - 2, '1');
  std::string const err =
      Load("a,1,0,0,1\n" "b," + too_long + "\n" "c," + longest + "\r\n" "d,0,1,0,1\n" +
           "e," + std::string(1 << 20, '5') + "\r\n" "f,0,0,1,1\n" "g," + too_long);
  for (int line : {2, 5, 7}) {
    EXPECT_NE(err.find("Colour file line " + std::to_string(line) +
                       " is longer than 1023 characters: skipped\n"),
              std::string::npos)
        << err;
  }
  EXPECT_EQ(RGBReps::colours_name_map,
            (std::vector<std::string>{"a", "c", "d", "f", "default"}));
  EXPECT_EQ(RGBReps::GetColourNumber("b"), -1);
  ExpectColour(RGBReps::GetColour(std::string("d")), {0, 1, 0, 1});
}

TEST_F(ColourTableTest, UnreadableFileKeepsTheTable) {
  Load("red,1,0,0,1\n");
  ASSERT_EQ(RGBReps::GetNumberOfColours(), 2);
  std::string const missing = dir_.file("missing.txt");
  // Starts true so that false can only come from the call.
  bool ok = true;
  std::string err = qeltest::Capture([&] { ok = RGBReps::SetFile(missing.c_str()); }).err;
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, "Cannot open colour file " + missing + "\n");
  EXPECT_EQ(RGBReps::colours_name_map, (std::vector<std::string>{"red", "default"}));
  ExpectColour(RGBReps::GetColour(std::string("red")), {1, 0, 0, 1});

  // A constructor given an unreadable file still sets the background.
  err = qeltest::Capture([&] { RGBReps reps(missing.c_str()); }).err;
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(RGBReps::GetNumberOfColours(), 2);
  // Black is the complement of white, the background a constructor sets.
  ExpectColour(RGBReps::GetColour(std::string("complement")), {0, 0, 0, 1});

  // This stream was never opened, so there is no path for the message to name.
  std::ifstream closed;
  err = qeltest::Capture([&] { ok = RGBReps::SetFile(closed); }).err;
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, "Cannot read colour file\n");
  EXPECT_EQ(RGBReps::GetNumberOfColours(), 2);
}

TEST_F(ColourTableTest, StreamConstructorLoadsAndSetsBackground) {
  std::string const path = dir_.file("c.txt");
  qeltest::WriteFile(path, "green,0,1,0,1\n");
  // The constructor below must replace this background with white, which turns the complement
  // black. SetFile alone must not: further down, the same background still gives 1 - 0.2 = 0.8 for
  // red.
  RGBReps::SetBackgroundColour(Colour{0.2, 0.4, 0.6, 1});
  std::ifstream in(path);
  RGBReps reps(in);
  EXPECT_EQ(RGBReps::GetNumberOfColours(), 2);
  ExpectColour(RGBReps::GetColour(std::string("complement")), {0, 0, 0, 1});

  // A reload replaces the colours but keeps the background.
  RGBReps::SetBackgroundColour(Colour{0.2, 0.4, 0.6, 1});
  std::string p = path;
  qeltest::WriteFile(path, "blue,0,0,1,1\nred,1,0,0,1\n");
  EXPECT_TRUE(RGBReps::SetFile(p));
  EXPECT_EQ(RGBReps::colours_name_map, (std::vector<std::string>{"blue", "red", "default"}));
  EXPECT_EQ(RGBReps::GetColourNumber("green"), -1);
  ExpectColour(RGBReps::GetColour(std::string("complement")), {0.8, 0.6, 0.4, 1});
}

}  // namespace
