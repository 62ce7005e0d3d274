// The tests' RIB reader refuses what a renderer would refuse, so a clean read means something.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/export/ribbridge_ribreader.h"

namespace {

using ribtest::ReadRib;

// Feeds short RIB texts to the reader and checks both sides of its contract: well-formed text
// comes back as named statements with typed arguments, and broken text comes back with an error.
// Counting through TallyRib is held to the same outcome as ReadRib. Each test builds its text
// inline and shares no state with the others.
TEST(RibReader, ReadsStatementsStringsAndArrays) {
  ribtest::RibFile const rib = ReadRib(
      "# a comment\n"
      "\t\tAttributeBegin\n"
      "\t\t\tColor 1 0.5 -0\n"
      "\t\t\tPoints \"constantwidth\" 0.06\"P\" [\n 0 0 -0 1 0 -0 0 1 -0\n\t\t\t]\n"
      "\t\t\t\"Cs\" [ 1 0 0 1 0 0 1 0 0 ]\n"
      "\t\tAttributeEnd\n");
  ASSERT_TRUE(rib.ok()) << rib.error;
  ASSERT_EQ(rib.statements.size(), 4u);
  EXPECT_EQ(rib.statements[1].Numbers(), (std::vector<double>{1, 0.5, -0.0}));
  ribtest::RibStatement const& points = rib.statements[2];
  EXPECT_EQ(points.name, "Points");
  EXPECT_TRUE(points.args[0].IsString("constantwidth"));
  // The text has no space between 0.06 and the quoted P, so the reader has to end a number at a
  // quote as well as at white space.
  EXPECT_EQ(points.args[1].number, 0.06);
  ASSERT_NE(points.Parameter("P"), nullptr);
  EXPECT_EQ(points.Parameter("P")->size(), 9u);
  EXPECT_EQ(points.Parameter("Cs")->size(), 9u);
  EXPECT_EQ(points.Parameter("N"), nullptr);
  EXPECT_EQ(points.line, 4);

  ribtest::RibTally const tally = ribtest::TallyRib(
      "AttributeBegin\nColor 1 0 0\nCone 1 2 360\nCone 1 2 360\nAttributeEnd\n");
  ASSERT_TRUE(tally.ok()) << tally.error;
  EXPECT_EQ(tally.counts, (std::map<std::string, std::size_t>{
                              {"AttributeBegin", 1}, {"AttributeEnd", 1}, {"Color", 1}, {"Cone", 2}}));
  EXPECT_EQ(tally.Count("Sphere"), 0u);
}

TEST(RibReader, DecodesStringEscapes) {
  ribtest::RibFile const rib =
      ReadRib("Display \"a\\\"b\\\\c\\012d\\7\" \"file\" \"rgba\"\nWorldBegin\nWorldEnd\n");
  ASSERT_TRUE(rib.ok()) << rib.error;
  ASSERT_EQ(rib.statements.size(), 3u);
  ASSERT_EQ(rib.statements[0].args.size(), 3u);
  // In the RIB text the escapes are a quote, a backslash and two octal codes: \012 is 10, a
  // newline, and \7 shows that fewer than three digits will do.
  EXPECT_EQ(rib.statements[0].args[0].text, std::string("a\"b\\c\nd\7"));
  EXPECT_TRUE(rib.statements[0].args[1].IsString("file"));
  // An escaped quote does not end the string.
  EXPECT_FALSE(ReadRib("Display \"a\\\" \"file\"\n").ok());
}

// The crossed blocks have as many Ends as Begins, so an End must match the innermost open Begin,
// not just a count. The last case breaks in its final statement, where no later statement follows
// to prompt the check.
TEST(RibReader, RefusesBrokenText) {
  struct Case {
    char const* what;
    std::string text;
  } const cases[] = {
      {"value first", "1 2 3\n"},
      {"not a number", "Color 1 0,5 0\n"},
      {"nan", "Color 1 nan 0\n"},
      {"minus nan", "Translate 1 -nan 0\n"},
      {"infinity", "Translate 1 inf 0\n"},
      {"unknown word", "Colour 1 0 0\n"},
      {"unterminated string", "Surface \"plastic\n"},
      {"unterminated array", "Polygon \"P\" [ 0 0 0 1 0 0 0 1 0\n"},
      {"nested array", "Polygon \"P\" [ [0 0 0] ]\n"},
      {"end without begin", "AttributeEnd\n"},
      {"begin left open", "AttributeBegin\nColor 1 0 0\n"},
      {"crossed blocks", "AttributeBegin\nTransformBegin\nAttributeEnd\nTransformEnd\n"},
      {"short Color", "Color 1 0\n"},
      {"long Rotate", "Rotate 90 0 1 0 5\n"},
      {"string in Translate", "Translate 0 \"y\" 0\n"},
      {"P not in threes", "Polygon \"P\" [ 0 0 0 1 0 ]\n"},
      {"empty P", "Points \"P\" [ ]\n"},
      {"Cs short of P", "Points \"P\" [ 0 0 0 1 0 0 ] \"Cs\" [ 1 0 0 ]\n"},
      {"N long", "Polygon \"P\" [ 0 0 0 1 0 0 0 1 0 ] \"N\" [ 0 0 1 0 0 1 0 0 1 0 0 1 ]\n"},
      {"a bad last statement", "AttributeBegin\nAttributeEnd\nCone 1 2\n"},
  };
  for (Case const& c : cases) {
    ribtest::RibFile const rib = ReadRib(c.text);
    EXPECT_FALSE(rib.ok()) << c.what;
    // Counting only, the reader refuses the same texts for the same reasons.
    EXPECT_EQ(ribtest::TallyRib(c.text).error, rib.error) << c.what;
  }
}

}  // namespace
