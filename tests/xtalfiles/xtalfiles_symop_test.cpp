/*
 * Checks the conversions between symmetry operators as text and as 4x4 matrices, in both
 * directions. Read turns text into matrices, Op completes the expected rows, and Write turns a
 * matrix back into text and checks that the whole buffer was filled. The fixture keeps the library
 * silent, so a test that compares messages switches verbosity on itself. Failures are seen as a
 * null return or zeros, as a code in zerv_errno and in the captured output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/capture.h"
#include "xtalfiles/library_err.h"
#include "xtalfiles/zerv_parser.h"

namespace {

int Code(int system, int level, int index) { return ZERV_ERRCODE(system, level, index); }

using Mat = std::vector<float>;  // 16 floats, row-major

// Reads text into as many matrices as it holds (room for 8); empty when unreadable.
std::vector<Mat> Read(const std::string& text) {
  // -99 marks floats not yet written: the count below stops at the first matrix that still begins
  // with it, so no test operator may start with -99. symop_to_mat4 is not told the room, so the
  // text must hold no more than 8 operators.
  std::vector<float> room(16 * 8, -99.0f);
  const char* end = symop_to_mat4(text.data(), text.data() + text.size(), room.data());
  std::vector<Mat> out;
  if (!end) return out;
  EXPECT_EQ(end, text.data() + text.size());
  for (int k = 0; k < 8 && room[16 * k] != -99.0f; k++) out.emplace_back(room.begin() + 16 * k, room.begin() + 16 * k + 16);
  return out;
}

Mat Op(std::vector<float> rows12) {
  Mat m(rows12);
  m.insert(m.end(), {0, 0, 0, 1});
  return m;
}

// The result has no terminator, only blanks up to the end of the room, so its end is found by
// searching back. A refused matrix gives "<null>", which tests can compare like any text.
std::string Write(const Mat& m, size_t room = 80) {
  std::string text(room, '#');
  float a[4][4];
  std::memcpy(a, m.data(), sizeof a);
  char* r = mat4_to_symop(&text[0], &text[0] + room, a);
  if (!r) return "<null>";
  EXPECT_EQ(r, &text[0]);
  size_t last = text.find_last_not_of(' ');
  EXPECT_EQ(text.find('#'), std::string::npos);  // the whole buffer is written, blank-padded
  return text.substr(0, last + 1);
}

class Symop : public ::testing::Test {
 protected:
  void SetUp() override { zerv_liberr_verbosity(0); }
  void TearDown() override { zerv_liberr_verbosity(1); }
};

// A number before a letter is its coefficient, and a number on its own is the translation, on
// either side of the letter. A * after a letter is skipped when a comma follows and otherwise
// separates rows, as in X*Y*Z.
TEST_F(Symop, TextToMatrices) {
  struct Case {
    const char* text;
    std::vector<float> rows;
  } const cases[] = {
      {"X,Y,Z", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
      {"-X, Y+1/2, -Z", {-1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, -1, 0}},
      {"1/2+X, y, z", {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0}},
      {"2X, X-Y, XY", {2, 0, 0, 0, 1, -1, 0, 0, 0, 1, 0, 0}},  // XY keeps only its last letter
      {"-X+Y, -Z-1/3, 0.25+Z", {-1, 1, 0, 0, 0, 0, -1, -1.0f / 3, 0, 0, 1, 0.25f}},
      {"h,-k,l", {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0}},
      {"a*,b*,c*", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
      {"X*Y*Z", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
      {"x-1/2 ,  -y + 3/4 , z", {1, 0, 0, -0.5f, 0, -1, 0, 0.75f, 0, 0, 1, 0}},
      {"0X,Y,Z", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},  // coefficient 0 counts as 1
  };
  for (auto const& c : cases) {
    auto ops = Read(c.text);
    ASSERT_EQ(ops.size(), 1u) << c.text;
    EXPECT_EQ(ops[0], Op(c.rows)) << c.text;
  }
  auto two = Read("x, y, z, -x, -y, z");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1], Op({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0}));
}

// Each case records the same code and raises the same signal. The block that quotes the text is
// left out when a comma closes an empty row, as in X,,Z.
TEST_F(Symop, UnreadableTextIsRefused) {
  struct Case {
    const char* text;
    bool printed;
  } const cases[] = {
      {"X,Y", true},          // two rows only
      {"X,,Z", false},        // an empty row
      {"1/0+X,Y,Z", true},    // division by zero
      {"/2+X,Y,Z", true},     // nothing to divide
      {"X+1/,Y,Z", true},     // no divisor
      {"X,Y,Z,", true},       // a separator with no operator after it
      {"", true},
      {",Y,Z", false},
  };
  for (auto const& c : cases) {
    zerv_liberr_verbosity(1);
    zerv_errno = 0;
    auto got = qeltest::Capture([&] { EXPECT_TRUE(Read(c.text).empty()) << c.text; });
    EXPECT_EQ(zerv_errno, Code(6, 0, 10)) << c.text;
    std::string shown = std::string("\n **SYMMETRY OPERATOR ERROR**\n\n Error in interpreting symop \"") + c.text + "\"\n\n";
    EXPECT_EQ(got.out.find(shown) != std::string::npos, c.printed) << c.text << "\n" << got.out;
    EXPECT_NE(got.out.find("zerv_parser:Failed to interpret symop string (Success)\n\t raised in symop_to_mat4"),
              std::string::npos);
    // Silenced, the library prints nothing at all, yet records the code.
    zerv_liberr_verbosity(0);
    zerv_errno = 0;
    got = qeltest::Capture([&] { EXPECT_TRUE(Read(c.text).empty()) << c.text; });
    zerv_liberr_verbosity(1);
    EXPECT_EQ(zerv_errno, Code(6, 0, 10)) << c.text;
    EXPECT_EQ(got.out + got.err, "") << c.text;
  }
}

// Three operators need 48 floats. With room for two, the call refuses the text instead of
// returning the first two, and still writes nothing past the 32 floats it was given.
TEST_F(Symop, CapacityStopsTextHoldingMoreOperators) {
  const std::string text = "X,Y,Z, -X,-Y,Z, Y,X,-Z";
  std::vector<float> room(16 * 3 + 16, -7.0f);
  EXPECT_EQ(zerv_symop_to_mat4_max(text.data(), text.data() + text.size(), room.data(), 3),
            text.data() + text.size());
  zerv_errno = 0;
  EXPECT_EQ(zerv_symop_to_mat4_max(text.data(), text.data() + text.size(), room.data(), 2), nullptr);
  EXPECT_EQ(zerv_errno, Code(6, 0, 10));
  std::vector<float> two(32 + 16, -7.0f);
  zerv_symop_to_mat4_max(text.data(), text.data() + text.size(), two.data(), 2);
  for (int i = 32; i < 48; i++) EXPECT_EQ(two[i], -7.0f);  // nothing past the room
}

// Translations are brought into the range 0 to 1: -1/4 + 1 is written as 3/4, -1/2 as 1/2, and a
// whole 1 disappears. Coefficients are rounded, 9.4 to 9, and a 1 before a letter is left out.
TEST_F(Symop, MatricesToText) {
  struct Case {
    std::vector<float> rows;
    const char* text;
  } const cases[] = {
      {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, "X,  Y,  Z"},
      {{-1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, -1, 0}, "-X,  Y+1/2,  -Z"},
      {{1, 0, 0, -0.25f, 0, 1, 0, 0, 0, 0, 1, 0}, "X+3/4,  Y,  Z"},
      {{1, 0, 0, 1.0f / 12, 0, 1, 0, 0, 0, 0, 1, 0}, "X,  Y,  Z"},  // 1/12 dropped with its sign
      {{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, "0,  Y,  0"},
      // a row whose only term is a translation dropped with its sign is still written as 0
      {{0, 0, 0, -1.0f / 12, 0, 1, 0, 0, 0, 0, 0, -1.0f}, "0,  Y,  0"},
      {{0, 0, 0, 0.5f, 0, 0, 0, -0.5f, 0, 0, 1, 1.0f}, "1/2,  +1/2,  Z"},
      {{2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 9.4f, 0}, "2X,  -3Y,  9Z"},
      {{1, -1, 0, 1.0f / 6, 0, 0, 1, 5.0f / 6, 0, 1, 0, 2.0f / 3}, "X-Y+1/6,  Z+5/6,  Y+2/3"},
      {{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, -0.5f}, "-X,  -Y,  Z+1/2"},
  };
  for (auto const& c : cases) EXPECT_EQ(Write(Op(c.rows)), c.text);
}

TEST_F(Symop, WritingRefusesBigCoefficientsAndShortBuffers) {
  zerv_errno = 0;
  // A coefficient may have one digit, so 10 is refused just like the -12 below.
  EXPECT_EQ(Write(Op({9.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0})), "<null>");  // rounds to 10
  EXPECT_EQ(zerv_errno, Code(6, 3, 9));
  EXPECT_EQ(Write(Op({-12, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0})), "<null>");

  zerv_liberr_verbosity(1);
  const Mat identity = Op({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  // The identity takes 9 characters, X,  Y,  Z, so even a room of 8 is one short. The number after
  // mat4_to_symop tells which check ran out of space.
  struct Case {
    size_t room;
    const char* where;
  } const cases[] = {{5, "mat4_to_symop 3"}, {3, "mat4_to_symop 5"}, {8, "mat4_to_symop 3"}};
  for (auto const& c : cases) {
    zerv_errno = 0;
    auto got = qeltest::Capture([&] { EXPECT_EQ(Write(identity, c.room), "<null>"); });
    EXPECT_EQ(zerv_errno, Code(6, 3, 9));
    EXPECT_EQ(got.out, std::string(">>>>>> Zerv library signal zerv_parser:Problem in mat4_to_symop (Error)\n\t raised in ") +
                           c.where + " <<<<<<\n");
  }
  auto got = qeltest::Capture(
      [&] { EXPECT_EQ(Write(Op({1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0}), 3), "<null>"); });
  EXPECT_NE(got.out.find("raised in mat4_to_symop 4"), std::string::npos);
  got = qeltest::Capture([&] { EXPECT_EQ(Write(Op({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0.5f}), 10), "<null>"); });
  EXPECT_NE(got.out.find("raised in mat4_to_symop 1"), std::string::npos);
  got = qeltest::Capture([&] { EXPECT_EQ(Write(Op({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0}), 8), "<null>"); });
  EXPECT_NE(got.out.find("raised in mat4_to_symop 2"), std::string::npos);
}

// The operators are spelt just as the writer spells them, so text that is read and written again
// must come back unchanged.
TEST_F(Symop, CommonSpaceGroupsRoundTrip) {
  const char* const operators[] = {
      // P 21 21 21
      "X,  Y,  Z", "-X+1/2,  -Y,  Z+1/2", "-X,  Y+1/2,  -Z+1/2", "X+1/2,  -Y+1/2,  -Z",
      // P 61
      "-Y,  X-Y,  Z+1/3", "-X+Y,  -X,  Z+2/3", "-X,  -Y,  Z+1/2", "Y,  -X+Y,  Z+5/6", "X-Y,  X,  Z+1/6",
      // P 41 21 2
      "-Y+1/2,  X+1/2,  Z+1/4", "Y+1/2,  -X+1/2,  Z+3/4", "Y,  X,  -Z", "-Y,  -X,  -Z+1/2",
      // R 3 (hexagonal axes), C 2, P -1, F centring
      "X+2/3,  Y+1/3,  Z+1/3", "-Y+1/3,  X-Y+2/3,  Z+2/3", "X+1/2,  Y+1/2,  Z", "-X,  -Y,  -Z",
      "X,  Y+1/2,  Z+1/2"};
  std::string all;
  for (const char* op : operators) {
    auto m = Read(op);
    ASSERT_EQ(m.size(), 1u) << op;
    EXPECT_EQ(Write(m[0]), op);
    all += std::string(all.empty() ? "" : ", ") + op;
  }
  // The caller has to size the room: 18 operators take 288 floats, more than Read provides.
  // Checking index 4 shows that each operator lands at its own multiple of 16.
  std::vector<float> room(16 * std::size(operators));
  EXPECT_EQ(symop_to_mat4(all.data(), all.data() + all.size(), room.data()), all.data() + all.size());
  EXPECT_EQ(Write(Mat(room.begin() + 16 * 4, room.begin() + 16 * 5)), operators[4]);
}

// This form writes h, k and l with a sign on each term and no blanks after the commas, then pads
// with blanks to the full 40 characters.
TEST_F(Symop, ReciprocalText) {
  struct Case {
    std::vector<float> rows;
    const char* text;
  } const cases[] = {
      {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, "+h,+k,+l"},
      {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.5f}, "-h,+k,+l+1/2"},
      {{0, -1, 0, 0, 1, -1, 0, 0, 0, 0, -1, 0}, "-k,+h-k,-l"},
  };
  for (auto const& c : cases) {
    std::string text(40, '#');
    float a[4][4];
    std::memcpy(a, Op(c.rows).data(), sizeof a);
    EXPECT_EQ(mat4_to_recip_symop(&text[0], &text[0] + text.size(), a), &text[0]);
    EXPECT_EQ(text, c.text + std::string(text.size() - std::strlen(c.text), ' '));
  }
}

// The text holds two operators and just the first is used: rot[0][0] is -1, not the 1 of the
// second.
TEST_F(Symop, RotationTranslationForms) {
  const std::string text = "-X, Y+1/2, -Z, X, Y, Z";
  RotationTranslation rt = symop_to_rotandtrn(text.data(), text.data() + text.size());
  EXPECT_EQ(rt.rot[0][0], -1.0f);
  EXPECT_EQ(rt.rot[1][1], 1.0f);
  EXPECT_EQ(rt.rot[2][2], -1.0f);
  EXPECT_EQ(rt.trn[1], 0.5f);
  char out[40];
  ASSERT_NE(rotandtrn_to_symop(out, out + sizeof out, rt), nullptr);
  EXPECT_EQ(std::string(out, 15), "-X,  Y+1/2,  -Z");
  float m[4][4];
  rotandtrn_to_mat4(m, rt);
  EXPECT_EQ(m[3][3], 1.0f);
  EXPECT_EQ(m[3][0], 0.0f);
  EXPECT_EQ(m[1][3], 0.5f);
  RotationTranslation back = mat4_to_rotandtrn(m);
  // Compares bytes, so the way through the matrix must keep each value exactly, down to the sign
  // of a zero.
  EXPECT_EQ(std::memcmp(&back, &rt, sizeof rt), 0);

  const std::string bad = "X,Y";
  // A struct returned by value cannot be null, so unreadable text gives all zeros.
  RotationTranslation zero = symop_to_rotandtrn(bad.data(), bad.data() + bad.size());
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(zero.trn[i], 0.0f);
    for (int j = 0; j < 3; j++) EXPECT_EQ(zero.rot[i][j], 0.0f);
  }
}

TEST_F(Symop, ReadingIgnoresTheProcessLocale) {
  qeltest::ScopedCLocale comma;
  // Without a comma locale the test would pass and prove nothing, so a missing one fails it.
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  // Under a decimal comma strtod would stop at the point in 0.5. A divisor may have a fraction
  // too: 1/0.5 gives 2.
  auto ops = Read("X+0.5, Y+1/0.5, Z+.25");
  comma.Restore();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0], Op({1, 0, 0, 0.5f, 0, 1, 0, 2.0f, 0, 0, 1, 0.25f}));
}

}  // namespace
