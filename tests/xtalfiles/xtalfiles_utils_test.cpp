/*
 * Checks the xtalfiles utility functions through their results: allocators, the library's NaN and
 * missing-value marks, map-mode conversion, erfc, file names, clock and environment calls,
 * directories and stream buffering. Number words are built either from raw bits or from a float,
 * so that NaN patterns can be compared exactly. Tests that touch process-wide state, such as the
 * time zone and the umask, put it back through ScopedTimeZone or the Directories fixture. Strings
 * returned by the file-name functions are owned by the caller and pass through Take, which frees
 * them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <string>

#include "tests/harness/capture.h"
#include "xtalfiles/library_utils.h"

// Under AddressSanitizer, allocations too large to make return null, as they do without it, so
// the allocators' own failure path is what the death tests see.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Goes through the integer member, so a NaN pattern arrives bit for bit and no number is
// converted.
NumberWord Bits(uint32_t i) {
  NumberWord w;
  w.i = i;
  return w;
}

NumberWord Real(float f) {
  NumberWord w;
  w.f = f;
  return w;
}

TEST(Allocators, ZeroSizesPassThroughAndMemoryIsUsable) {
  char* p = static_cast<char*>(zerv_utils_malloc(16));
  std::memset(p, 1, 16);
  // Byte 15 is the last one of the old 16-byte block; it must survive the growth to 4096 bytes.
  p = static_cast<char*>(zerv_utils_realloc(p, 4096));
  EXPECT_EQ(p[15], 1);
  std::free(p);
  int* z = static_cast<int*>(zerv_utils_calloc(8, sizeof(int)));
  for (int i = 0; i < 8; i++) EXPECT_EQ(z[i], 0);
  std::free(z);
  // A null result and a unique pointer are both allowed for size 0. The call must not take null
  // for a failure here, and free accepts either.
  std::free(zerv_utils_malloc(0));
}

TEST(AllocatorsDeathTest, FailureAbortsWithAPerrorLine) {
  EXPECT_DEATH(zerv_utils_malloc(SIZE_MAX / 2), "Failure in zerv_utils_malloc");
  // The product is SIZE_MAX - 7, which does not overflow, so the request fails for its size and
  // not for its arithmetic.
  EXPECT_DEATH(zerv_utils_calloc(SIZE_MAX / 8, 8), "Failure in zerv_utils_calloc");
  EXPECT_DEATH(zerv_utils_realloc(nullptr, SIZE_MAX / 2), "Failure in zerv_utils_realloc");
}

// The cases with all exponent bits set give 1, infinities included. 0x7F7FFFFF is the largest
// finite float and 0xD01502F9 is -1.0e10f, the missing-value threshold, which still counts as a
// number.
TEST(LibraryNan, IsTheFixedPatternAndCountsInfinities) {
  EXPECT_EQ(zerv_nan().i, 0xFFFA5A5Au);
  struct Case {
    uint32_t bits;
    int isnan;
  } const cases[] = {
      {0xFFFA5A5Au, 1}, {0x7F800000u, 1}, {0xFF800000u, 1}, {0x7FC00000u, 1},
      {0x00000000u, 0}, {0x3F800000u, 0}, {0x7F7FFFFFu, 0}, {0xD01502F9u, 0},
  };
  for (auto const& c : cases) {
    NumberWord w = Bits(c.bits);
    EXPECT_EQ(zerv_utils_isnan(&w), c.isnan) << std::hex << c.bits;
  }
}

// The threshold itself is zeroed, as is anything below it, while -9.9e9 stays. NaNs are compared
// through their bits, since a NaN never equals itself as a float and a changed pattern would go
// unseen.
TEST(MissingValues, BmlZeroesOnlyBadValues) {
  NumberWord v[] = {zerv_nan(), Real(-1.0e10f), Real(-3.0e10f), Real(-9.9e9f), Real(5.0f),
                    Bits(0x7FC00000u)};
  zerv_utils_bml(6, v);
  EXPECT_EQ(v[0].i, 0xFFFA5A5Au);
  EXPECT_EQ(v[1].f, 0.0f);
  EXPECT_EQ(v[2].f, 0.0f);
  EXPECT_EQ(v[3].f, -9.9e9f);
  EXPECT_EQ(v[4].f, 5.0f);
  EXPECT_EQ(v[5].i, 0x7FC00000u);
}

TEST(MissingValues, WrgWidensRangesAboveTheBadThreshold) {
  NumberWord v[] = {Real(3.0f), Real(-1.0e10f), zerv_nan(), Real(-2.0f)};
  // The first range starts inverted, so 3.0 is below its minimum and above its maximum and
  // replaces both. In the last one -2.0 lowers the minimum from -1.0 and leaves the maximum at
  // 1.0.
  float ranges[4][2] = {{1e9f, -1e9f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {-1.0f, 1.0f}};
  zerv_utils_wrg(4, v, ranges);
  EXPECT_EQ(ranges[0][0], 3.0f);  // a first value sets both ends
  EXPECT_EQ(ranges[0][1], 3.0f);
  EXPECT_EQ(ranges[1][0], 0.0f);  // -1e10 exactly is skipped
  EXPECT_EQ(ranges[2][0], 0.0f);
  EXPECT_EQ(ranges[3][0], -2.0f);
  EXPECT_EQ(ranges[3][1], 1.0f);
}

TEST(Limits, LargestIntAndFloat) {
  int i = 0;
  float f = 0;
  zerv_utils_hgetlimits(&i, &f);
  EXPECT_EQ(i, 2147483647);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  EXPECT_EQ(bits, 0x7F7FFFFFu);
}

// The return value counts converted values, not input numbers: for modes 3 and 4 two inputs make
// one magnitude, as in sqrt(9 + 16) = 5 and sqrt(36 + 64) = 10. Modes 2 and 6 return 0 and must
// leave the output alone.
TEST(TranslateModeFloat, ConvertsEachMapMode) {
  float out[3] = {-1, -1, -1};
  const uint8_t bytes[] = {0, 7, 255};
  EXPECT_EQ(zerv_utils_translate_mode_float(out, bytes, 3, 0), 3);
  EXPECT_EQ(out[2], 255.0f);
  const uint16_t shorts[] = {0xFFFF, 3};
  EXPECT_EQ(zerv_utils_translate_mode_float(out, shorts, 2, 1), 2);
  EXPECT_EQ(out[0], 65535.0f);
  const uint16_t pairs[] = {3, 4, 0, 0};
  EXPECT_EQ(zerv_utils_translate_mode_float(out, pairs, 2, 3), 2);
  EXPECT_EQ(out[0], 5.0f);
  EXPECT_EQ(out[1], 0.0f);
  const float complex[] = {-6.0f, 8.0f};
  EXPECT_EQ(zerv_utils_translate_mode_float(out, complex, 1, 4), 1);
  EXPECT_EQ(out[0], 10.0f);
  float untouched[1] = {42.0f};
  EXPECT_EQ(zerv_utils_translate_mode_float(untouched, complex, 1, 2), 0);
  EXPECT_EQ(zerv_utils_translate_mode_float(untouched, complex, 1, 6), 0);
  EXPECT_EQ(untouched[0], 42.0f);
}

TEST(Erfc, FollowsTheChebyshevApproximation) {
  struct Case {
    double x, expected;
  } const cases[] = {{0.0, 1.0}, {0.5, 0.4795001222}, {1.0, 0.1572992070}, {-1.0, 1.8427007930},
                     {3.0, 2.209049699858544e-05}, {-3.0, 1.999977909503}};
  // The tolerance is relative: at x = 3 it allows an error of only about 2.6e-12, which a fixed
  // 1.2e-7 would not notice.
  for (auto const& c : cases) EXPECT_NEAR(zerv_erfc(c.x), c.expected, 1.2e-7 * std::fabs(c.expected)) << c.x;
  EXPECT_EQ(zerv_erfc(-1.0), 2.0 - zerv_erfc(1.0));
}

TEST(Texts, FlengthAndPrint) {
  EXPECT_EQ(zerv_utils_flength("ab  ", 4), 2);
  EXPECT_EQ(zerv_utils_flength("a\t ", 3), 2);  // only blanks count
  EXPECT_EQ(zerv_utils_flength("    ", 4), 0);
  EXPECT_EQ(zerv_utils_flength("abc", 0), 0);
  int n = 0;
  auto got = qeltest::Capture([&] { n = zerv_utils_print("hello"); });
  EXPECT_EQ(got.out, "hello\n");
  // Five letters and the added newline.
  EXPECT_EQ(n, 6);
}

// Copies the text before freeing it, so text must be a non-null block from malloc that nobody else
// frees.
std::string Take(char* text) {
  std::string s(text);
  std::free(text);
  return s;
}

// The extension starts after the last dot that follows the last slash: "dir.d/file" has none, and
// ".cshrc" is all extension with an empty base. Backslashes are ordinary characters and stay in
// the base.
TEST(FileNames, SplitAtForwardSlashesOnly) {
  struct Case {
    const char* path;
    const char* base;
    const char* dir;
    const char* ext;
  } const cases[] = {
      {"/a/b/file.ext", "file", "/a/b/", "ext"},
      {"x.tar.gz", "x.tar", "", "gz"},
      {".cshrc", "", "", "cshrc"},
      {"dir.d/file", "file", "dir.d/", ""},
      {"noext", "noext", "", ""},
      {"a\\b.c", "a\\b", "", "c"},
      {"c:\\maps\\x.map", "c:\\maps\\x", "", "map"},
      {"dir/", "", "dir/", ""},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(Take(zerv_utils_basename(c.path)), c.base) << c.path;
    EXPECT_EQ(Take(zerv_utils_pathname(c.path)), c.dir) << c.path;
    EXPECT_EQ(Take(zerv_utils_extension(c.path)), c.ext) << c.path;
  }
}

TEST(FileNames, JoinAlwaysInsertsASlash) {
  EXPECT_EQ(Take(zerv_utils_joinfilenames("", "x")), "/x");
  EXPECT_EQ(Take(zerv_utils_joinfilenames("dir/", "x")), "dir//x");
  EXPECT_EQ(Take(zerv_utils_joinfilenames("/tmp", "a.mtz")), "/tmp/a.mtz");
}

// Sets TZ for a scope; the local time is then the UTC time shifted by a known amount.
class ScopedTimeZone {
 public:
  // The old value is copied before setenv, which may invalidate the pointer from getenv. had_
  // keeps an unset TZ apart from an empty one, and tzset makes the change count for later
  // local-time calls.
  explicit ScopedTimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string saved_;
};

TEST(DateAndTime, FollowTheLocalTimeZone) {
  // 14 hours east of UTC and 12 west: the two dates differ on every day of the year.
  const struct {
    // POSIX TZ strings count hours west of UTC as positive, so "QQQ-14" lies east and its shift is
    // +14 hours.
    const char* tz;
    long shift;
  } zones[] = {{"QQQ-14", 14 * 3600}, {"QQQ+12", -12 * 3600}, {"UTC", 0}};
  for (auto const& z : zones) {
    ScopedTimeZone tz(z.tz);
    for (int attempt = 0; attempt < 3; attempt++) {
      time_t before = time(nullptr);
      int date[3], clock[3];
      // Ten and eight characters, each with room for the terminator.
      char dtext[11], ttext[9];
      zerv_utils_idate(date);
      zerv_utils_itime(clock);
      zerv_utils_date(dtext);
      zerv_utils_time(ttext);
      if (time(nullptr) != before) continue;  // a second boundary passed: try again
      time_t shifted = before + z.shift;
      struct tm u;
      // Breaking the shifted time down as UTC gives the expected local fields without using the
      // local-time conversion under test.
      gmtime_r(&shifted, &u);
      EXPECT_EQ(date[0], u.tm_mday);
      EXPECT_EQ(date[1], u.tm_mon + 1);
      EXPECT_EQ(date[2], u.tm_year + 1900);
      EXPECT_EQ(clock[0], u.tm_hour);
      EXPECT_EQ(clock[1], u.tm_min);
      EXPECT_EQ(clock[2], u.tm_sec);
      char expected[64];
      // Day and month are padded with blanks, not zeros: 5 March 2024 reads " 5/ 3/2024".
      std::snprintf(expected, sizeof expected, "%2d/%2d/%4d", u.tm_mday, u.tm_mon + 1, u.tm_year + 1900);
      EXPECT_EQ(std::string(dtext), std::string(expected).substr(0, 10));
      EXPECT_EQ(std::strlen(dtext), 10u);
      std::snprintf(expected, sizeof expected, "%02d:%02d:%02d", u.tm_hour, u.tm_min, u.tm_sec);
      EXPECT_EQ(std::string(ttext), expected);
      break;
    }
  }
}

TEST(Environment, SetenvKeepsItsOwnCopy) {
  char assignment[] = "XTALFILES_TEST_VAR=first";
  ASSERT_EQ(zerv_utils_setenv(assignment), 0);
  // Both values have five letters, so the new text fits the array. Had putenv been given the
  // caller's buffer, getenv would now show "other".
  std::strcpy(assignment, "XTALFILES_TEST_VAR=other");
  EXPECT_STREQ(std::getenv("XTALFILES_TEST_VAR"), "first");
  // Left set: the environment owns the copy from now on.
}

// The umask belongs to the process, so each test starts from 022 and the former mask comes back
// afterwards, even when a test sets its own.
class Directories : public ::testing::Test {
 protected:
  void SetUp() override { saved_mask_ = umask(022); }
  void TearDown() override { umask(saved_mask_); }
  static mode_t ModeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    // Drops the file type but keeps the set-id and sticky bits, which the chmod test needs to see.
    return st.st_mode & 07777;
  }
  qeltest::TempDir dir_;
  mode_t saved_mask_ = 0;
};

// With the mask at 022 a new directory gets 0777 & ~022 = 0755. A missing parent is not created
// but reported as -1.
TEST_F(Directories, MkdirReportsCreatedExistingAndFailed) {
  std::string d = dir_.file("sub");
  EXPECT_EQ(zerv_utils_mkdir(d.c_str()), 0);
  EXPECT_EQ(ModeOf(d), 0755u);
  EXPECT_EQ(zerv_utils_mkdir(d.c_str()), 1);
  EXPECT_EQ(zerv_utils_mkdir(dir_.file("missing/sub").c_str()), -1);
}

TEST_F(Directories, ChmodGivesAllAccessTheUmaskAllowsAndNoSetIdOrStickyBits) {
  std::string f = dir_.file("f");
  std::ofstream(f) << "x";
  // Starts with the set-user-id bit and no execute right, so 0755 afterwards shows that the one
  // was dropped and the other added.
  ASSERT_EQ(chmod(f.c_str(), 04600), 0);
  EXPECT_EQ(zerv_utils_chmod(f.c_str()), 0);
  EXPECT_EQ(ModeOf(f), 0755u);
  umask(0);
  EXPECT_EQ(zerv_utils_chmod(f.c_str()), 0);
  EXPECT_EQ(ModeOf(f), 0777u);
  EXPECT_NE(zerv_utils_chmod(dir_.file("none").c_str()), 0);
}

TEST(Streams, BufferSwitchesSucceed) {
  EXPECT_EQ(zerv_utils_outbuf(), 0);
  EXPECT_EQ(zerv_utils_noinpbuf(), 0);
  // stdout is shared by the whole process, so it is left line-buffered for whatever runs next.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

}  // namespace
