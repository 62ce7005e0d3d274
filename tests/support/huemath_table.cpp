/*
 * Tests lookups in the loaded colour table, changes to it, and the background colour with its
 * complement. A colour can be reached by number, through lists that run in parallel, or by name,
 * through a map that holds one colour for each name. Adding, changing and deleting must keep these
 * in step, which is why the checks read the same colour in several ways. The complement is stored
 * apart from the table and does not count as a colour.
 */
#include <memory>

#include "tests/support/huemath_fixture.h"

namespace {

// Starts each test with red 0, green 1, blue 2, a second green 3 and the added default 4. The two
// greens differ in colour and alpha, so a check can tell which one a lookup found.
class LoadedTableTest : public ColourTableTest {
 protected:
  void SetUp() override {
    // Clears the table first; the load then fills it.
    ColourTableTest::SetUp();
    Load("red,1,0,0,1\ngreen,0,1,0,0.5\nblue,0,0,1,1\ngreen,0.2,0.8,0.2,1\n");
  }
};

TEST_F(LoadedTableTest, LookupsByNumber) {
  ASSERT_EQ(RGBReps::GetNumberOfColours(), 5);
  EXPECT_EQ(RGBReps::GetNameOfColour(2), "blue");
  EXPECT_EQ(RGBReps::GetNameOfColour(5), "default");
  ExpectColour(RGBReps::GetColour(1u), {0, 1, 0, 0.5});
  ExpectColour(RGBReps::GetColour(5u), kWhite);
  ExpectColour(RGBReps::GetColourHSV(1), {120, 1, 1, 0.5});
  ExpectColour(RGBReps::GetColourHSV(99), kWhite);
  for (unsigned int i : {2u, 5u}) {
    // The caller owns the returned array of four, for a number out of range too.
    std::unique_ptr<double[]> p(RGBReps::GetColourP(i));
    ExpectColour(Colour(p.get(), p.get() + 4), RGBReps::GetColour(i));
  }
  EXPECT_EQ(RGBReps::GetColours(), RGBReps::colours);
}

TEST_F(LoadedTableTest, LookupsByName) {
  EXPECT_EQ(RGBReps::GetColourNumber("green"), 1);
  EXPECT_EQ(RGBReps::GetColourNumber("gree"), -1);
  EXPECT_EQ(RGBReps::GetColourNumber("Green"), -1);
  // Here an unknown name becomes 0, the number of red, whereas GetColourNumber gives -1.
  EXPECT_EQ(RGBReps::GetColourNumbers({"blue", "nothing", "green", "red"}),
            (std::vector<int>{2, 0, 1, 0}));
  EXPECT_TRUE(RGBReps::GetColourNumbers({}).empty());
  // This is the second green: by name the last definition counts, by number the first.
  ExpectColour(RGBReps::GetColour(std::string("green")), {0.2, 0.8, 0.2, 1});
  ExpectColour(RGBReps::GetColour(std::string("nothing")), kWhite);
  // The lookup left an empty entry behind, which still counts as absent.
  EXPECT_EQ(RGBReps::string_colours.count("nothing"), 1u);
  EXPECT_EQ(RGBReps::GetColourNumber("nothing"), -1);
  EXPECT_EQ(RGBReps::GetNumberOfColours(), 5);
}

TEST_F(LoadedTableTest, ColourDefinitionsCarryAlphaOne) {
  int const n = RGBReps::GetNumberOfColours();
  // The second argument picks the form, 1 for RGB and 2 for HSV. Alpha comes out as 1 even for
  // green, which is stored with 0.5, and numbers outside the table, here -1 and n, give white.
  auto const rgb = RGBReps::GetColourDefinitions({-1, 1, n}, 1);
  ASSERT_EQ(rgb.size(), 3u);
  ExpectColour(rgb[0], kWhite);
  ExpectColour(rgb[1], {0, 1, 0, 1});
  ExpectColour(rgb[2], kWhite);
  auto const hsv = RGBReps::GetColourDefinitions({2, 1}, 2);
  ASSERT_EQ(hsv.size(), 2u);
  ExpectColour(hsv[0], {240, 1, 1, 1});
  ExpectColour(hsv[1], {120, 1, 1, 1});
  EXPECT_TRUE(RGBReps::GetColourDefinitions({}, 2).empty());
}

TEST_F(ColourTableTest, BackgroundAndComplement) {
  EXPECT_TRUE(RGBReps::GetColour(std::string("complement")).empty());
  // Before any background, "complement" is empty and counts as black.
  RGBReps::SetBackgroundColour(std::string("complement"));
  ExpectColour(RGBReps::GetColour(std::string("complement")), kWhite);

  // The default constructor sets a white background but adds no colours.
  RGBReps reps;
  ExpectColour(RGBReps::GetColour(std::string("complement")), {0, 0, 0, 1});
  EXPECT_EQ(RGBReps::GetNumberOfColours(), 0);

  RGBReps::SetBackgroundColour(Colour{0.2, 0.4, 0.6, 0.3});
  ExpectColour(RGBReps::GetColour(std::string("complement")), {0.8, 0.6, 0.4, 1});
  // Using the complement as background swaps the two: 0.8 gives back 1 - 0.8 = 0.2. Alpha is 1
  // whatever the background had.
  RGBReps::SetBackgroundColour(std::string("complement"));
  ExpectColour(RGBReps::GetColour(std::string("complement")), {0.2, 0.4, 0.6, 1});

  Load("red,1,0,0,1\ncomplement,0.5,0.5,0.5,1\n");
  RGBReps::SetBackgroundColour(std::string("red"));
  ExpectColour(RGBReps::complement_colour, {0, 1, 1, 1});
  // An unknown name counts as white, so its complement is black.
  RGBReps::SetBackgroundColour(std::string("unknown"));
  ExpectColour(RGBReps::complement_colour, {0, 0, 0, 1});
  // A colour file's own "complement" wins over the background's.
  ExpectColour(RGBReps::GetColour(std::string("complement")), {0.5, 0.5, 0.5, 1});
}

TEST_F(LoadedTableTest, AddAndChangeColour) {
  RGBReps::AddColour("cyan", 0, 1, 1, 1);
  // The new colour goes after default, which keeps number 4.
  ASSERT_EQ(RGBReps::GetNumberOfColours(), 6);
  EXPECT_EQ(RGBReps::GetColourNumber("cyan"), 5);
  ExpectColour(RGBReps::GetColourHSV(5), {180, 1, 1, 1});

  // A name defined twice changes in both places; numbers stay.
  RGBReps::AddColour("green", 0, 0.5, 0, 0.25);
  ASSERT_EQ(RGBReps::GetNumberOfColours(), 6);
  for (unsigned int i : {1u, 3u}) {
    ExpectColour(RGBReps::GetColour(i), {0, 0.5, 0, 0.25});
    ExpectColour(RGBReps::GetColourHSV(i), {120, 1, 0.5, 0.25});
  }
  ExpectColour(RGBReps::GetColour(std::string("green")), {0, 0.5, 0, 0.25});

  RGBReps::ChangeColour("red", 0.5, 0, 0, 1);
  ExpectColour(RGBReps::GetColour(0u), {0.5, 0, 0, 1});

  // A name only looked up is not in the table: it cannot be changed, but it can be added.
  RGBReps::GetColour(std::string("ghost"));
  auto const captured = qeltest::Capture([] { RGBReps::ChangeColour("ghost", 1, 1, 0, 1); });
  EXPECT_EQ(captured.err, "Colour ghost does not exist cannot change\n");
  EXPECT_EQ(RGBReps::GetNumberOfColours(), 6);
  // The empty entry left by the lookup must not make this pass for a change: the colour gets a new
  // number, 6, and its own HSV row.
  RGBReps::AddColour("ghost", 1, 1, 0, 1);
  EXPECT_EQ(RGBReps::GetColourNumber("ghost"), 6);
  EXPECT_EQ(RGBReps::hsv.size(), 7u);
}

// Later colours move down by one in each list, so blue goes from 2 to 1. Numbers kept from before
// a delete may therefore mean another colour.
TEST_F(LoadedTableTest, DeleteRenumbersAllLists) {
  RGBReps::DeleteColour("red");
  ASSERT_EQ(RGBReps::GetNumberOfColours(), 4);
  EXPECT_EQ(RGBReps::colours_name_map,
            (std::vector<std::string>{"green", "blue", "green", "default"}));
  ExpectColour(RGBReps::GetColour(1u), {0, 0, 1, 1});
  ExpectColour(RGBReps::GetColourHSV(1), {240, 1, 1, 1});
  EXPECT_EQ(RGBReps::string_colours.count("red"), 0u);

  // Every colour of a name goes.
  RGBReps::DeleteColour("green");
  // Both greens, now at 0 and 2, are gone, which leaves blue at 0 and default at 1.
  EXPECT_EQ(RGBReps::colours_name_map, (std::vector<std::string>{"blue", "default"}));
  ExpectColour(RGBReps::GetColour(0u), {0, 0, 1, 1});
  ExpectColour(RGBReps::GetColourHSV(0), {240, 1, 1, 1});
  ExpectColour(RGBReps::GetColour(1u), kWhite);
  ExpectColour(RGBReps::GetColourHSV(1), {0, 0, 1, 1});

  // Deleting an unknown name does nothing and writes no message, unlike ChangeColour.
  auto const captured = qeltest::Capture([] { RGBReps::DeleteColour("nothing"); });
  EXPECT_EQ(captured.err, "");
  EXPECT_EQ(RGBReps::GetNumberOfColours(), 2);
  EXPECT_EQ(RGBReps::hsv.size(), 2u);
}

}  // namespace
