/*
 * Tests the reader that turns the text of a cube file into Field grids and, separately, the word
 * reader gzscanf. Header and Data build text for a grid of 2 by 3 by 4 points whose values count
 * up from 1, so a value tells its place in the file. The fixture writes that text to a temporary
 * directory, captures output while reading it back, and takes over the returned arrays. The checks
 * then compare file order, where z runs fastest, with memory order, where x does.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "support/flowgrid/field.h"
#include "tests/harness/capture.h"

namespace {

// The expected geometry is the header's steps and origin times this factor: a step of 0.2 becomes
// about 0.1058.
constexpr double kBohr = 0.529177249090909;

// Three atom lines follow whatever the count says, so with a count of -3 the reader must still
// skip three.
std::string Header(std::string const& atom_count = "3", std::string const& eol = "\n") {
  return "Test cube" + eol + "density" + eol +                          //
         "    " + atom_count + "    1.000000    0.000000   -2.000000" + eol +  //
         "    2    0.200000    0.000000    0.000000" + eol +                  //
         "    3    0.000000    0.300000    0.000000" + eol +                  //
         "    4    0.000000    0.000000    0.400000" + eol +                  //
         "    8    0.000000    0.000000    0.000000    0.000000" + eol +      //
         "    1    0.000000    1.000000    0.000000    0.000000" + eol +      //
         "    1    0.000000    0.000000    1.000000    0.000000" + eol;
}

std::string Data(int count, std::string const& eol = "\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += " " + std::to_string(i) + ".0";
    if (i % 6 == 0 || i == count) text += eol;
  }
  return text;
}

// A cube file and what it shows.
struct NamedCube {
  char const* what;
  std::string contents;
};

class CubeFileTest : public ::testing::Test {
 protected:
  // The grids read from a file of these contents; their values are freed with the test.
  std::vector<Field> Read(std::string const& contents, std::string const& name = "map.cube") {
    std::string const path = dir_.file(name);
    qeltest::WriteFile(path, contents);
    std::vector<Field> fields;
    captured_ = qeltest::Capture([&] { fields = ReadCubeFile(path.c_str()); });
    return Own(fields);
  }

  // Each array gets its one owner here, so it must come from new[] and pass through only once. The
  // returned fields keep plain pointers, valid until the fixture is destroyed.
  std::vector<Field> Own(std::vector<Field> fields) {
    for (Field const& f : fields) owned_.emplace_back(f.values);
    return fields;
  }

  static void ExpectGeometry(Field const& f) {
    EXPECT_EQ(f.nx, 2u);
    EXPECT_EQ(f.ny, 3u);
    EXPECT_EQ(f.nz, 4u);
    EXPECT_EQ(f.dx, float(0.2f * kBohr));
    EXPECT_FLOAT_EQ(f.dx, 0.10583545f);
    EXPECT_EQ(f.dy, float(0.3f * kBohr));
    EXPECT_EQ(f.dz, float(0.4f * kBohr));
    EXPECT_DOUBLE_EQ(f.origin.x, kBohr);
    EXPECT_EQ(f.origin.y, 0.0);
    EXPECT_DOUBLE_EQ(f.origin.z, -2 * kBohr);
    EXPECT_EQ(f.origin.a, 1.0);
    // Statistics are the caller's job.
    EXPECT_EQ(f.max, -1e7f);
    EXPECT_EQ(f.min, 1e7f);
  }

  static float At(Field const& f, unsigned x, unsigned y, unsigned z) {
    // Point (1, 2, 3) is at 1 + 2 * (2 + 3 * 3) = 23, the last of the 24 values.
    return f.values[x + f.nx * (y + f.ny * z)];
  }

  qeltest::TempDir dir_;
  qeltest::Captured captured_;
  std::vector<std::unique_ptr<float[]>> owned_;
};

// The file nests the axes the other way round from memory: point (1, 2, 3) holds (1 * 3 + 2) * 4 +
// 3 + 1 = 24.
TEST_F(CubeFileTest, OneGridInCubeOrder) {
  std::vector<Field> fields = Read(Header() + Data(24));
  ASSERT_EQ(fields.size(), 1u);
  Field const& f = fields[0];
  ExpectGeometry(f);
  EXPECT_EQ(At(f, 1, 2, 3), 24.0f);
  for (unsigned x = 0; x < 2; ++x)
    for (unsigned y = 0; y < 3; ++y)
      for (unsigned z = 0; z < 4; ++z) EXPECT_EQ(At(f, x, y, z), float((x * 3 + y) * 4 + z + 1));
  EXPECT_EQ(captured_.out, "");
}

// For each x and y, the four z values of grid 0 come before the four of grid 1. Point (0, 1, 0) of
// grid 0 thus holds (1 * 2 + 0) * 4 + 0 + 1 = 9. Two grids take 48 values and leave 23, one short
// of a third.
TEST_F(CubeFileTest, InterleavedGrids) {
  // 71 values: two whole grids, the rest ignored.
  std::vector<Field> fields = Read(Header() + Data(71));
  ASSERT_EQ(fields.size(), 2u);
  for (unsigned g = 0; g < 2; ++g) {
    ExpectGeometry(fields[g]);
    for (unsigned x = 0; x < 2; ++x)
      for (unsigned y = 0; y < 3; ++y)
        for (unsigned z = 0; z < 4; ++z)
          EXPECT_EQ(At(fields[g], x, y, z), float(((x * 3 + y) * 2 + g) * 4 + z + 1));
  }
  EXPECT_EQ(At(fields[0], 0, 1, 0), 9.0f);
  EXPECT_EQ(At(fields[1], 0, 0, 3), 8.0f);
  EXPECT_NE(fields[0].values, fields[1].values);
}

// In the blank run case, 2.4e1 is 24 only if its exponent is read, so a cut inside the word would
// show at the last point.
TEST_F(CubeFileTest, HeaderVariants) {
  NamedCube const cases[] = {
      {"negative atom count", Header("-3") + Data(24)},
      {"windows line ends", Header("3", "\r\n") + Data(24, "\r\n")},
      {"no final line end", Header() + Data(23) + " 24"},
      // Blanks count towards the word length; they must not cut the number after them.
      {"long blank run", Header() + Data(23) + std::string(4092, ' ') + "2.4e1\n"},
      {"one value per line", Header() + [] {
         std::string d;
         for (int i = 1; i <= 24; ++i) d += std::to_string(i) + "\n";
         return d;
       }()},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Field> fields = Read(c.contents);
    ASSERT_EQ(fields.size(), 1u);
    ExpectGeometry(fields[0]);
    EXPECT_EQ(At(fields[0], 1, 2, 3), 24.0f);
    EXPECT_EQ(At(fields[0], 0, 0, 1), 2.0f);
  }
}

// Under a decimal comma, a parser that follows the locale would stop at the point and read 0.25 as
// 0. The header's fractions are exposed in the same way.
TEST_F(CubeFileTest, NumbersIgnoreTheProcessLocale) {
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  std::vector<Field> fields = Read(Header() + Data(23) + " 0.25\n");
  comma.Restore();
  ASSERT_EQ(fields.size(), 1u);
  ExpectGeometry(fields[0]);
  EXPECT_EQ(At(fields[0], 1, 2, 3), 0.25f);
}

// A grid needs 24 values, so 23 give none. The axis cases search for the count together with its
// step, because the atom count line also starts with a 3.
TEST_F(CubeFileTest, WhatGivesNoGrid) {
  NamedCube const cases[] = {
      {"too few values", Header() + Data(23)},
      {"no data", Header()},
      {"titles only", "title\nsecond title\n"},
      {"empty file", ""},
      {"zero axis count", Header().replace(Header().find("    3    0.0"), 5, "    0") + Data(24)},
      {"negative axis count", Header().replace(Header().find("    2    0.2"), 5, "   -2") + Data(24)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Read(c.contents).empty());
    EXPECT_EQ(captured_.out, "");
  }
}

// A bad word still fills a place. Were the 5000 letters split at a length limit, there would be
// more than 24 words and 23 would no longer be at point (1, 2, 2).
TEST_F(CubeFileTest, BadDataWordsReadAsZero) {
  std::vector<Field> fields =
      Read(Header() + Data(20) + " x21 " + std::string(5000, 'q') + " 23 24\n");
  ASSERT_EQ(fields.size(), 1u);
  // Data positions 20 to 23.
  EXPECT_EQ(At(fields[0], 1, 2, 0), 0.0f);
  EXPECT_EQ(At(fields[0], 1, 2, 1), 0.0f);
  EXPECT_EQ(At(fields[0], 1, 2, 2), 23.0f);
  EXPECT_EQ(At(fields[0], 1, 2, 3), 24.0f);
}

TEST_F(CubeFileTest, RefusesCompressedFiles) {
  std::string const cube = Header() + Data(24);
  for (char const* name : {"map.cube.gz", "a.gz"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Read(cube, name).empty());
    EXPECT_EQ(captured_.out, "zipped file not supported\n");
  }
  // Just ".gz" is a plain file name.
  qeltest::WriteFile(dir_.file(".gz"), cube);
  // The path passed must be exactly ".gz", so the test moves into the directory. It moves back
  // before the checks, since a failed ASSERT leaves the test at once and the working directory
  // belongs to the whole process.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  std::vector<Field> fields;
  auto const out = qeltest::Capture([&] { fields = Own(ReadCubeFile(".gz")); }).out;
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(out, "");
  ASSERT_EQ(fields.size(), 1u);

  auto const missing = qeltest::Capture([&] {
    EXPECT_TRUE(ReadCubeFile(dir_.file("missing.cube").c_str()).empty());
  });
  EXPECT_EQ(missing.out + missing.err, "");
}

TEST(WordReader, ReadsOneWordAndPutsBackItsEnd) {
  std::string const text = "  42\tnext\n   \n" + std::string(5000, '9') + " 1.5";
  FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  ASSERT_NE(stream, nullptr);
  int number = 0;
  EXPECT_EQ(gzscanf(stream, "%d", &number), 1);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(std::fgetc(stream), '\t');
  EXPECT_EQ(gzscanf(stream, "%d", &number), 0);  // "next" is no number
  char word[64] = {};
  EXPECT_EQ(std::fgetc(stream), '\n');
  // An over-long word is read whole; only its first 4095 characters are converted.
  EXPECT_EQ(gzscanf(stream, "%63s", word), 1);
  EXPECT_EQ(std::string(word), std::string(63, '9'));
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  float value = 0;
  // Getting 1.5 here shows that all 5000 digits were consumed, not just the part that was
  // converted.
  int const converted = gzscanf(stream, "%f", &value);
  comma.Restore();
  EXPECT_EQ(converted, 1);
  EXPECT_EQ(value, 1.5f);
  EXPECT_EQ(gzscanf(stream, "%d", &number), -1);
  std::fclose(stream);
}

// The line end counts as one of the blanks. After 4090 of them, a limit of 4095 characters that
// included blanks would leave only "-0.12" of the word, and after 4095 nothing. Reading 3 next
// shows that the word was consumed to its end.
TEST(WordReader, LongBlankRunsKeepTheWordWhole) {
  struct Case {
    size_t blanks;
    char const* word;
    float value;
  } const cases[] = {
      {4090, "-0.123456", -0.123456f},
      {4094, "2.4e1", 24.0f},
      {4095, "1.5", 1.5f},
      {10000, "-7.25e-3", -7.25e-3f},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.blanks);
    std::string const text = std::string(c.blanks - 1, ' ') + "\n" + c.word + " 3";
    FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_NE(stream, nullptr);
    float value = 0;
    EXPECT_EQ(gzscanf(stream, "%f", &value), 1);
    EXPECT_EQ(value, c.value);
    int next = 0;
    EXPECT_EQ(gzscanf(stream, "%d", &next), 1);
    EXPECT_EQ(next, 3);
    std::fclose(stream);
  }
}

}  // namespace
