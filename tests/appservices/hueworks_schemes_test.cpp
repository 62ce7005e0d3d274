/*
 * Checks the colour schemes by themselves: lists of keys with a colour name each, which GetFColour
 * and GetRGB read as a ramp when the keys are floats. A ramp's first and last entries colour what
 * lies below and above it, and their keys are not used as limits. Names are turned into colour
 * numbers when a scheme is set, so the colour table must be loaded before a scheme is made. The
 * tests cover an empty scheme, the ramps, the setters and their failures, the twelve default
 * schemes and the printed form.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appservices/hueworks/colourscheme.h"
#include "tests/appservices/hueworks_fixture.h"

namespace {

using namespace huetest;
using Colour = std::vector<double>;
using Strings = std::vector<std::string>;

class Schemes : public ::testing::Test {
 protected:
  // Runs before each test because the colour table is shared by the whole process, and one test
  // below deletes a colour from it.
  void SetUp() override { LoadColours(); }
};

// The length is checked first, since the loop reads four components whatever got holds.
void ExpectColour(Colour const& got, Colour const& want) {
  ASSERT_EQ(got.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << "component " << k;
}

TEST_F(Schemes, EmptyScheme) {
  CColourScheme s;
  EXPECT_EQ(s.default_colour, 0);
  EXPECT_NE(s.mix_mode, 2);
  EXPECT_EQ(s.nColours, 0);
  EXPECT_EQ(s.type, "");
  EXPECT_EQ(s.blend_type, 2);
  EXPECT_EQ(s.colour_wheel_direction, 0);
  EXPECT_EQ(s.GetFColour(1.0), -1.0);
  ExpectColour(s.GetRGB(1.0), {0, 0, 0, 1});  // colour 0 of the table
}

// One sample of a ramp. position is -1 below the first inner key, counts up by one from key to
// key, and above the last inner key equals the number of inner keys.
struct Value {
  double x;
  double position;
  Colour rgb;
};

void ExpectRamp(CColourScheme& s, std::vector<Value> const& values) {
  for (Value const& v : values) {
    SCOPED_TRACE(v.x);
    EXPECT_DOUBLE_EQ(s.GetFColour(v.x), v.position);
    ExpectColour(s.GetRGB(v.x), v.rgb);
  }
}

// The B value ramp has inner keys 0, 50 and 100, so 25 gives 0.5, 100 gives 2 and 150 gives 3, the
// yellow of the last entry. Values exactly on a limit still belong to the ramp: 0 is blue, not the
// green for values below.
TEST_F(Schemes, DefaultRamps) {
  CColourSchemes all;
  Colour const green{0, 1, 0, 1}, blue{0, 0, 1, 0.5}, red{1, 0, 0, 1}, white{1, 1, 1, 1},
      yellow{1, 1, 0, 1}, purple{0.6, 0, 0.8, 1};
  // Inside the ramp alpha mixes with the colours: half blue, half red.
  ExpectRamp(*all.bvalue, {{-5, -1, green},
                           {0, 0, blue},
                           {25, 0.5, {0.5, 0, 0.5, 0.75}},
                           {50, 1, red},
                           {100, 2, white},
                           {150, 3, yellow}});
  ExpectRamp(*all.charge, {{-1.5, -1, green},
                           {-1, 0, red},
                           {0, 1, white},
                           {1, 2, blue},
                           {1.5, 3, yellow}});
  ExpectRamp(*all.thru_chain, {{-0.1, -1, white},
                               {0, 0, red},
                               {0.125, 0.5, {1, 0.5, 0, 1}},
                               {0.5, 2, {0, 1, 0, 1}},
                               {1, 4, purple},
                               {1.5, 5, white}});
  // Occupancies of 0 and 1 stay inside the single-precision thresholds.
  double const lo = static_cast<double>(-0.0001f);
  double const hi = static_cast<double>(1.0001f);
  for (double x : {0.0, 1.0}) {
    SCOPED_TRACE(x);
    double const f = (x - lo) / (hi - lo);
    EXPECT_DOUBLE_EQ(all.occupancy->GetFColour(x), f);
    ExpectColour(all.occupancy->GetRGB(x), {1, f, f, 1});
  }
  EXPECT_EQ(all.occupancy->GetFColour(1.00011), 2.0);
}

TEST_F(Schemes, HsvMixThroughTheSelector) {
  CColourSchemes all;
  all.bvalue->mix_mode = 2;
  // Blue (240 degrees) half way to red (0 degrees), hue taken as a plain number: green.
  ExpectColour(all.bvalue->GetRGB(25), {0, 1, 0, 0.75});
  // Outside the ramp and exactly on a key there is nothing to mix, so these colours are the same
  // as in the default mode.
  ExpectColour(all.bvalue->GetRGB(-5), {0, 1, 0, 1});
  ExpectColour(all.bvalue->GetRGB(100), {1, 1, 1, 1});
}

TEST_F(Schemes, ThreeEntriesAndSchemesThatAreNoRamp) {
  CColourScheme three;
  // The smallest list that still makes a ramp: 5 is its one inner key. 4 is below it, 5 is
  // position 0 and 6 is above it, at 1.
  ASSERT_EQ(three.SetSchemeFloat(std::vector<float>{0, 5, 0}, {"green", "red", "yellow"}), 0);
  ExpectRamp(three, {{4, -1, {0, 1, 0, 1}}, {5, 0, {1, 0, 0, 1}}, {6, 1, {1, 1, 0, 1}}});

  // Two entries leave no inner key, and the string and int schemes have no float keys to compare
  // with. In these cases the position is -1 and the colour is the scheme's own default, set to
  // grey here to tell it from colour 0.
  CColourScheme two;
  two.default_colour = kGrey;
  two.SetSchemeFloat(std::vector<float>{0, 5}, {"green", "red"});
  CColourSchemes all;
  all.atomtype->default_colour = kGrey;
  all.secstr->default_colour = kGrey;
  for (CColourScheme* s : {&two, all.atomtype, all.secstr}) {
    SCOPED_TRACE(s->type);
    EXPECT_EQ(s->GetFColour(5), -1.0);
    ExpectColour(s->GetRGB(5), {0.5, 0.5, 0.5, 1});
  }
  // A NaN compares false with any key; it ends up like a value below the ramp, with -1 and the
  // first entry's green.
  double const nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(all.bvalue->GetFColour(nan), -1.0);
  ExpectColour(all.bvalue->GetRGB(nan), {0, 1, 0, 1});
}

TEST_F(Schemes, SettingReplacesOnlyItsOwnKeys) {
  CColourScheme s;
  // An unknown colour name is no error: the call returns 0, the name is kept as written and its
  // number is 0.
  ASSERT_EQ(s.SetSchemeFloat(std::vector<float>{0, 1, 0}, {"red", "blue", "grene"}), 0);
  EXPECT_EQ(s.GetSchemeCodes(), (std::vector<int>{kRed, kBlue, 0}));  // misspelt: 0
  // A size mismatch changes nothing.
  EXPECT_EQ(s.SetSchemeFloat(std::vector<float>{1, 2, 3}, {"white", "white"}), 1);
  EXPECT_EQ(s.SetSchemeString(Strings{"a"}, Strings{}), 1);
  EXPECT_EQ(s.SetSchemeInt(std::vector<int>{1, 2}, Strings{"red"}), 1);
  EXPECT_EQ(s.type, "float");
  EXPECT_EQ(s.GetSchemeColours(), (Strings{"red", "blue", "grene"}));
  EXPECT_EQ(s.GetSchemeFloat(), (std::vector<float>{0, 1, 0}));

  // A setter replaces the keys of its own kind together with colours, type and count. Keys of the
  // other kinds stay, so the float list is still readable although the scheme is now of type
  // string.
  ASSERT_EQ(s.SetSchemeString(Strings{"A", "B"}, Strings{"white", "cyan"}), 0);
  EXPECT_EQ(s.type, "string");
  EXPECT_EQ(s.nColours, 2);
  EXPECT_EQ(s.GetSchemeString(), (Strings{"A", "B"}));
  EXPECT_EQ(s.GetSchemeFloat(), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(s.GetSchemeCodes(), (std::vector<int>{kWhite, kCyan}));

  // The C-array forms: keys narrowed, a null name empty, a negative count none.
  double keys[] = {0.1, 2.5, 0};
  char red[] = "red", white[] = "white";
  char* names[] = {red, nullptr, white};
  ASSERT_EQ(s.SetSchemeFloat(3, keys, names), 0);
  EXPECT_EQ(s.GetSchemeFloat(), (std::vector<float>{0.1f, 2.5f, 0.0f}));
  EXPECT_EQ(s.GetSchemeColours(), (Strings{"red", "", "white"}));
  EXPECT_EQ(s.GetSchemeString(), (Strings{"A", "B"}));
  int ints[] = {4, 5};
  ASSERT_EQ(s.SetSchemeInt(2, ints, names), 0);
  EXPECT_EQ(s.GetSchemeInt(), (std::vector<int>{4, 5}));
  EXPECT_EQ(s.type, "int");
  char a[] = "a";
  char* strKeys[] = {a};
  // A negative count succeeds and leaves the scheme with no string keys and no colours. The int
  // keys from the call before are not touched.
  ASSERT_EQ(s.SetSchemeString(-2, strKeys, names), 0);
  EXPECT_EQ(s.nColours, 0);
  EXPECT_TRUE(s.GetSchemeString().empty());
  EXPECT_TRUE(s.GetSchemeColours().empty());
  EXPECT_EQ(s.GetSchemeInt(), (std::vector<int>{4, 5}));
  // The other two C-array forms read a negative count as none too.
  ASSERT_EQ(s.SetSchemeFloat(-1, keys, names), 0);
  EXPECT_TRUE(s.GetSchemeFloat().empty());
  ASSERT_EQ(s.SetSchemeInt(-3, ints, names), 0);
  EXPECT_TRUE(s.GetSchemeInt().empty());
  EXPECT_EQ(s.nColours, 0);
  EXPECT_TRUE(s.GetSchemeColours().empty());
}

TEST_F(Schemes, NumbersAreLookedUpWhenSet) {
  CColourSchemes all;
  std::vector<int> const before = all.bvalue->GetSchemeCodes();
  RGBReps::DeleteColour("black");  // every later colour moves down one
  // The numbers kept in the existing scheme are not adjusted when the table shifts. A scheme made
  // afterwards looks the names up again and gets green at its new, lower number.
  EXPECT_EQ(all.bvalue->GetSchemeCodes(), before);
  CColourSchemes later;
  EXPECT_EQ(later.bvalue->GetSchemeCodes()[0], kGreen - 1);
}

// Checks the set of default schemes as a whole, then the contents of their tables. GetMode gives
// the short form "str" where the scheme's own type says "string"; for float and int the two agree.
TEST_F(Schemes, TheTwelveDefaults) {
  CColourSchemes all;
  struct {
    const char* name;
    CColourScheme* scheme;
    const char* mode;
    const char* type;
    int count;
  } const cases[] = {
      {"atomtype", all.atomtype, "str", "string", 7},
      {"restype", all.restype, "str", "string", 35},
      {"bvalue", all.bvalue, "float", "float", 5},
      {"res_sas", all.res_sas, "float", "float", 5},
      {"atom_sas", all.atom_sas, "float", "float", 5},
      {"res_contact", all.res_contact, "float", "float", 5},
      {"atom_contact", all.atom_contact, "float", "float", 5},
      {"occupancy", all.occupancy, "float", "float", 4},
      {"charge", all.charge, "float", "float", 5},
      {"secstr", all.secstr, "int", "int", 7},
      {"mainside", all.mainside, "str", "string", 3},
      {"thru_chain", all.thru_chain, "float", "float", 7},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(all.GetScheme(c.name), c.scheme);
    EXPECT_EQ(all.GetMode(c.name), c.mode);
    EXPECT_EQ(c.scheme->type, c.type);
    EXPECT_EQ(c.scheme->nColours, c.count);
    EXPECT_EQ(c.scheme->GetSchemeColours().size(), static_cast<size_t>(c.count));
    // Looking the names up once more must give the stored numbers, which ties the list of names to
    // the list of codes entry by entry.
    EXPECT_EQ(RGBReps::GetColourNumbers(c.scheme->GetSchemeColours()), c.scheme->GetSchemeCodes());
    EXPECT_EQ(c.scheme->blend_type, 2);
    EXPECT_EQ(c.scheme->colour_wheel_direction, 0);
    EXPECT_EQ(c.scheme->default_colour, 0);
  }
  // Names have to match exactly, including case and blanks. An unknown one gives a null scheme and
  // an empty mode instead of an error.
  for (const char* unknown : {"", "Atomtype", "bfactor", "secstr "}) {
    EXPECT_EQ(all.GetScheme(unknown), nullptr) << unknown;
    EXPECT_EQ(all.GetMode(unknown), "") << unknown;
  }

  EXPECT_EQ(all.atomtype->GetSchemeString(), (Strings{"*", " C", " O", " N", " S", " H", " P"}));
  EXPECT_EQ(all.atomtype->GetSchemeCodes(),
            (std::vector<int>{kGrey, kGreen, kRed, kBlue, kYellow, kGrey, kMagenta}));
  Strings const res = all.restype->GetSchemeString();
  Strings const resColours = all.restype->GetSchemeColours();
  ASSERT_EQ(res.size(), 35u);
  EXPECT_EQ(res.front(), "*");
  EXPECT_EQ(res.back(), "URA");
  // Gives "?" for a key that is not in the table, so a missing residue shows up as a wrong colour
  // in the message.
  auto colourOf = [&](std::string const& key) {
    for (size_t i = 0; i < res.size(); ++i)
      if (res[i] == key) return resColours[i];
    return std::string("?");
  };
  for (auto [key, colour] : std::vector<std::pair<const char*, const char*>>{
           {"TRP", "magenta"}, {"LEU", "coral"}, {"GLN", "cyan"}, {"LYS", "blue"},
           {"GLU", "red"}, {"MET", "yellow"}, {"GLY", "white"}, {"HIS", "light blue"},
           {"U", "magenta"}, {"DC", "blue"}, {"THY", "yellow"}})
    EXPECT_EQ(colourOf(key), colour) << key;
  EXPECT_EQ(all.secstr->GetSchemeInt(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(all.secstr->GetSchemeCodes(),
            (std::vector<int>{kGrey, kYellow, kGreen, kPink, kTan, kCoral, kPurple}));
  EXPECT_EQ(all.mainside->GetSchemeString(), (Strings{"AMINO_MAIN", "AMINO_SIDE", "OTHER"}));
  EXPECT_EQ(all.mainside->GetSchemeCodes(), (std::vector<int>{kRed, kBlue, kWhite}));

  // The keys are compared exactly, so the occupancy limits are written as float literals, the
  // precision the scheme keeps. The zeros at both ends belong to the colours outside the ramp.
  struct {
    CColourScheme* scheme;
    std::vector<float> keys;
    Strings colours;
  } const ramps[] = {
      {all.bvalue, {0, 0, 50, 100, 0}, {"green", "blue", "red", "white", "yellow"}},
      {all.occupancy, {0, -0.0001f, 1.0001f, 0}, {"green", "red", "white", "yellow"}},
      {all.charge, {0, -1, 0, 1, 0}, {"green", "red", "white", "blue", "yellow"}},
      {all.atom_sas, {0, 0, 10, 20, 0}, {"green", "blue", "white", "red", "yellow"}},
      {all.res_sas, {0, 0, 50, 200, 0}, {"green", "blue", "white", "red", "yellow"}},
      {all.atom_contact, {0, 0, 10, 50, 0}, {"green", "blue", "white", "red", "yellow"}},
      {all.res_contact, {0, 0, 25, 100, 0}, {"green", "blue", "white", "red", "yellow"}},
      {all.thru_chain, {0, 0, 0.25f, 0.5f, 0.75f, 1, 0},
       {"white", "red", "yellow", "green", "blue", "purple", "white"}},
  };
  for (auto const& r : ramps) {
    EXPECT_EQ(r.scheme->GetSchemeFloat(), r.keys);
    EXPECT_EQ(r.scheme->GetSchemeColours(), r.colours);
  }
}

TEST_F(Schemes, Print) {
  CColourSchemes all;
  struct {
    CColourScheme* scheme;
    const char* text;
  } const cases[] = {
      {all.bvalue, "Print 5\n0 green\n0 blue\n50 red\n100 white\n0 yellow\n"},
      {all.occupancy, "Print 4\n0 green\n-0.0001 red\n1.0001 white\n0 yellow\n"},
      {all.mainside, "Print 3\nAMINO_MAIN red\nAMINO_SIDE blue\nOTHER white\n"},
      {all.secstr, "Print 7\n0 grey\n1 yellow\n2 green\n3 pink\n4 tan\n5 coral\n6 purple\n"},
  };
  for (auto const& c : cases) {
    // Flushed inside the lambda, so that text still in the stream's buffer gets into the capture.
    std::string const out = qeltest::Capture([&] { c.scheme->Print() << std::flush; }).out;
    EXPECT_EQ(out, c.text);
  }
  CColourScheme empty;
  EXPECT_EQ(qeltest::Capture([&] { empty.Print() << std::flush; }).out, "Print 0\n");
  // Numbers never follow the process locale.
  std::locale const old = std::locale::global(std::locale("de_DE.UTF-8"));
  std::string const out = qeltest::Capture([&] { all.thru_chain->Print() << std::flush; }).out;
  std::locale::global(old);
  EXPECT_EQ(out, "Print 7\n0 white\n0 red\n0.25 yellow\n0.5 green\n0.75 blue\n1 purple\n0 white\n");
}

}  // namespace
