/*
 * Checks how errors are reported: the text looked up for a packed code, the signal line on
 * standard output and the reports on standard error. A signal records its code in zerv_errno, and
 * the report functions read it from there together with errno. Both, like the verbosity, outlive a
 * call, so a test sets those it depends on first and collects the printed text with Capture.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/harness/capture.h"
#include "xtalfiles/library_err.h"

namespace {

int Code(int system, int level, int index) { return ZERV_ERRCODE(system, level, index); }

// Several rows sit on both sides of a table's end: index 12 of system 1 has a text and 13 does
// not, and the same step lies between 15 and 16 in system 8. An unknown index and an unknown
// system give different texts. The spaces that end the text of system 4 count, since whole strings
// are compared.
TEST(ZervStrerror, GivesTheTextOfEachCode) {
  struct Case {
    int code;
    const char* text;
  } const cases[] = {
      {Code(1, 3, 12), "Unlink failed"},
      {Code(1, 3, 13), "bad error code"},
      {Code(1, 0, 0), "Error 0"},
      {Code(2, 3, 0), "bad error code"},
      {Code(5, 3, 1), "bad error code"},
      {Code(9, 3, 1), "bad system error"},
      {Code(3, 3, 24), "File column type different from type expected by program"},
      {Code(3, 3, 25), "bad error code"},
      {Code(4, 3, 8), "Parameter or dimension is incorrect    "},
      {Code(6, 0, 10), "Failed to interpret symop string"},
      {Code(7, 3, 6), "Not enough tokens on SYMINFO line"},
      {Code(8, 3, 15), "Cannot get ZERV_SCR from environment"},
      {Code(8, 3, 16), "bad error code"},
  };
  for (auto const& c : cases) EXPECT_STREQ(zerv_strerror(c.code), c.text) << std::hex << c.code;
}

// Both -1 and a code of system 0 give the text for errno, so errno is set just before the call.
// The index plays no part: index 7 still gives the text of EACCES.
TEST(ZervStrerror, SystemCodesGiveTheRunTimeText) {
  errno = ENOENT;
  EXPECT_STREQ(zerv_strerror(-1), strerror(ENOENT));
  errno = EACCES;
  EXPECT_STREQ(zerv_strerror(Code(0, 3, 7)), strerror(EACCES));
}

class Signal : public ::testing::Test {
 protected:
  // The verbosity outlives a test, so it goes back to 1 here; left at 0 it would silence the
  // signals of the next test.
  void TearDown() override { zerv_liberr_verbosity(1); }
};

int callback_calls = 0;
void CountCall() { ++callback_calls; }

TEST_F(Signal, PrintsTheLibraryLineWithAndWithoutLocation) {
  callback_calls = 0;
  auto with = qeltest::Capture([] { zerv_signal(Code(4, 3, 7), "write_header", CountCall); });
  EXPECT_EQ(with.out,
            ">>>>>> Zerv library signal zerv_map:Write failed (Error)\n\t raised in write_header "
            "<<<<<<\n");
  EXPECT_EQ(with.err, "");
  EXPECT_EQ(zerv_errno, Code(4, 3, 7));
  EXPECT_EQ(callback_calls, 1);

  auto without = qeltest::Capture([] { zerv_signal(Code(6, 0, 1), nullptr, nullptr); });
  EXPECT_EQ(without.out,
            ">>>>>> Zerv library signal zerv_parser:Maximum number of tokens exceeded (Success) "
            "<<<<<<\n");
}

TEST_F(Signal, SystemSignalsPrintErrnoAndKeepIt) {
  auto with = qeltest::Capture([] {
    errno = ENOENT;
    zerv_signal(Code(0, 3, 0), "zerv_file_close", nullptr);
  });
  EXPECT_EQ(with.out, std::string(">>>>>> System signal 2:") + strerror(ENOENT) +
                          " (Error)\n\t raised in zerv_file_close <<<<<<\n");
  // zerv_errno receives the errno value, 2 here, and not the packed code that was signalled.
  EXPECT_EQ(zerv_errno, ENOENT);

  auto without = qeltest::Capture([] {
    errno = EACCES;
    zerv_signal(Code(0, 2, 0), nullptr, nullptr);
  });
  // No line end: the cursor stays on the line.
  EXPECT_EQ(without.out, std::string(">>>>>> System signal 13:") + strerror(EACCES) + " (Warning) <<<<<<");
  EXPECT_EQ(zerv_errno, EACCES);
}

// At verbosity 0 a level 4 signal returns to its caller instead of ending the process. It skips
// the line and the callback but still records the code.
TEST_F(Signal, VerbosityZeroSilencesEvenTheFatalLevel) {
  EXPECT_EQ(zerv_liberr_verbosity(0), 0);
  callback_calls = 0;
  auto quiet = qeltest::Capture([] { zerv_signal(Code(3, 4, 12), "MtzMalloc", CountCall); });
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(callback_calls, 0);
  EXPECT_EQ(zerv_errno, Code(3, 4, 12));
  // A negative argument only asks: -5 returns 0 and changes nothing, and after 3 is set, -1
  // returns 3.
  EXPECT_EQ(zerv_liberr_verbosity(-5), 0);
  EXPECT_EQ(zerv_liberr_verbosity(3), 3);
  EXPECT_EQ(zerv_liberr_verbosity(-1), 3);
}

// The parts of a code are looked up separately, so level 9 prints as unknown while the text of
// index 2 still appears.
TEST_F(Signal, CodesOutsideTheTablesPrintTheirStrerrorTexts) {
  struct Case {
    int code;
    const char* line;
  } const cases[] = {
      {Code(9, 3, 1), ">>>>>> Zerv library signal unknown system:bad system error (Error) <<<<<<\n"},
      {Code(1, 3, 200), ">>>>>> Zerv library signal library_file:bad error code (Error) <<<<<<\n"},
      {Code(1, 9, 2), ">>>>>> Zerv library signal library_file:Cannot open file (unknown level) <<<<<<\n"},
      {Code(255, 15, 0xffff), ">>>>>> Zerv library signal unknown system:bad system error (unknown level) <<<<<<\n"},
  };
  for (auto const& c : cases) {
    auto got = qeltest::Capture([&] { zerv_signal(c.code, nullptr, nullptr); });
    EXPECT_EQ(got.out, c.line);
  }
}

// The exit happens in a child process, so the test run goes on. Verbosity must not be 0 here, or
// the level 4 signal would return.
TEST(SignalDeathTest, FatalLevelEndsTheProcessWithStatusOne) {
  EXPECT_EXIT(zerv_signal(Code(1, 4, 8), "zerv_file_fatal", nullptr), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(zerv_fatal("stop"), ::testing::ExitedWithCode(1), "stop: ");
}

TEST(ZervError, PrintsTheLastErrorOnStandardError) {
  auto got = qeltest::Capture([] {
    // Verbosity 0 lets the signal record its code without printing, which keeps standard output
    // empty.
    zerv_liberr_verbosity(0);
    zerv_signal(Code(4, 3, 6), nullptr, nullptr);
    zerv_liberr_verbosity(1);
    // With errno at 0 the last system message is left out; the fourth call, made with ENOENT,
    // prints it.
    errno = 0;
    zerv_error("reading map");
    zerv_error("");
    zerv_error(nullptr);
    errno = ENOENT;
    zerv_error("again");
  });
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, std::string("reading map: Read failed\nSystem: zerv_map\nLevel: 3\n"
                                 "Read failed\nSystem: zerv_map\nLevel: 3\n"
                                 "Read failed\nSystem: zerv_map\nLevel: 3\n"
                                 "again: Read failed\nSystem: zerv_map\nLevel: 3\nLast system message: ") +
                         strerror(ENOENT) + "\n");
}

TEST(ZervError, SystemCodesPrintOnlyTheRunTimeText) {
  auto got = qeltest::Capture([] {
    zerv_errno = -1;
    errno = EACCES;
    zerv_error("open");
  });
  EXPECT_EQ(got.err, std::string("open: ") + strerror(EACCES) + "\n");
}

// The result is the index, or -1 for one that is refused, here 0 and 13, and then the message and
// line end are missing too. An empty message still prints the separator, while zerv_error drops
// it.
TEST(CFilePerror, PrintsFileLayerMessagesWithItsSeparator) {
  struct Case {
    int last;
    const char* message;
    int result;
    const char* err;
  } const cases[] = {
      {Code(1, 3, 9), "map", 9, "map: End of File \n"},
      {Code(1, 3, 2), "", 2, ": Cannot open file \n"},
      {Code(1, 3, 2), nullptr, 2, "Cannot open file \n"},
      {Code(3, 3, 4), "x", 4, "x: Read failed \n"},  // the index is taken whatever the system
      {0, "x", -1, "Unknown error code"},
      {Code(1, 3, 13), "x", -1, "Unknown error code"},
  };
  for (auto const& c : cases) {
    int result = 0;
    auto got = qeltest::Capture([&] {
      zerv_errno = c.last;
      result = CFile_Perror(c.message);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(got.err, c.err);
  }
}

}  // namespace
