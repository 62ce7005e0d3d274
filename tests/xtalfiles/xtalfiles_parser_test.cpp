/*
 * Checks the keyword parser, from single tokens up to whole logical input lines. Parse resets a
 * parser with room for 20 tokens and splits a string; Texts flattens the result, so one comparison
 * covers order, count and null fields. The LogicalLines tests put a file in place of standard
 * input with StdinFrom, and Read then calls zerv_parser, which joins continued lines and follows
 * command files. Errors are seen through zerv_errno and captured output, which is shared state: a
 * test that expects no code clears it first, and the fixture restores verbosity.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/harness/capture.h"
#include "xtalfiles/library_err.h"
#include "xtalfiles/zerv_parser.h"

namespace {

int Code(int system, int level, int index) { return ZERV_ERRCODE(system, level, index); }

struct Tok {
  std::string text;  // "<null>" for a null field
  bool number;
  double value;
};

// Copies the tokens, so the result outlives the next parse. A null field has no fullstring, and a
// std::string must not be built from a null pointer.
std::vector<Tok> Tokens(const ParserArray* p) {
  std::vector<Tok> out;
  for (int i = 0; i < p->ntokens; i++) {
    const ParserToken& t = p->token[i];
    out.push_back({t.isnull ? "<null>" : t.fullstring, t.isnumber != 0, t.value});
  }
  return out;
}

std::string Texts(const ParserArray* p) {
  std::string s;
  for (auto const& t : Tokens(p)) s += "[" + t.text + "]";
  return s;
}

class Parser : public ::testing::Test {
 protected:
  void SetUp() override { parser_ = zerv_parse_start(20); }
  void TearDown() override {
    zerv_parse_end(parser_);
    zerv_liberr_verbosity(1);
  }
  // Without the reset zerv_parse would go on after the last token held instead of starting at the
  // beginning of the line. Returns the number of tokens.
  int Parse(const char* line) {
    zerv_parse_reset(parser_);
    return zerv_parse(line, parser_);
  }
  ParserArray* parser_ = nullptr;
};

// Blanks, commas and equals signs split by default. Two commas, or = and a comma, with nothing
// between them make a null field; a run of blanks makes none.
TEST_F(Parser, SplitsLinesWithTheDefaults) {
  struct Case {
    const char* line;
    const char* tokens;
  } const cases[] = {
      {"CELL 10 20,30", "[CELL][10][20][30]"},
      {"TITLE 'a b, c'", "[TITLE][a b, c]"},
      {"A,,B", "[A][<null>][B]"},
      {"A=,B", "[A][<null>][B]"},
      {"A, ,B", "[A][B]"},  // a blank between is no null field
      {"RESO 2.5 # comment", "[RESO][2.5]"},
      {"# comment only", ""},
      {"!also a comment", ""},
      {"ABC#x", "[ABC]"},
      {"  \t  ", ""},
      {"", ""},
      {"it's fine", "[it's][fine]"},  // a quote opens only after a delimiter
      {"'unterminated string", ""},
      {"LABEL \"x#y\" z", "[LABEL][x#y][z]"},  // comments and delimiters inside quotes are kept
      {"'a'b' c", "[a'b][c]"},                 // a quote closes only before a delimiter
      {"KEY=VALUE\r", "[KEY][VALUE]"},
      {"'first' last", "[first][last]"},
  };
  for (auto const& c : cases) {
    Parse(c.line);
    EXPECT_EQ(Texts(parser_), c.tokens) << c.line;
  }
}

TEST_F(Parser, TokenFields) {
  ASSERT_EQ(Parse("CELL 10 20,30"), 4);
  // Taken once and used after later parses, so the token array has to stay in place from one Parse
  // to the next.
  const ParserToken* t = parser_->token;
  EXPECT_TRUE(t[0].isstring);
  EXPECT_EQ(t[0].strlength, 4);
  EXPECT_STREQ(t[0].word, "CELL");
  for (int i = 1; i < 4; i++) EXPECT_TRUE(t[i].isnumber);
  EXPECT_EQ(t[3].value, 30.0);
  // Offsets count from 0 and iend is inclusive: in CELL 10 20,30 the 20 fills positions 8 and 9.
  // For a quoted token the quotes lie outside the range.
  EXPECT_EQ(t[2].ibeg, 8);
  EXPECT_EQ(t[2].iend, 9);

  ASSERT_EQ(Parse("TITLE 'a b, c'"), 2);
  EXPECT_TRUE(t[1].isquoted);
  EXPECT_EQ(t[1].ibeg, 7);
  EXPECT_EQ(t[1].iend, 12);
  EXPECT_STREQ(t[1].word, "a b,");

  ASSERT_EQ(Parse("A,,B"), 3);
  EXPECT_TRUE(t[1].isnull);
  EXPECT_EQ(t[1].fullstring, nullptr);
  EXPECT_EQ(t[1].ibeg, 1);
  EXPECT_EQ(t[1].iend, 1);
}

// Digit counts cover the mantissa, not the exponent: 1.5e3 has one digit on each side of the
// point. A lone sign or point is the number 0. A plus between digits is passed over, so 1+2 reads
// as 12, while a minus there makes the token a string.
TEST_F(Parser, NumbersAndTheirDigits) {
  struct Case {
    const char* token;
    bool number;
    double value;
    int intdigits, frcdigits;
  } const cases[] = {
      {"1.5e3", true, 1500.0, 1, 1},  {"-12.25", true, -12.25, 2, 2}, {"+7", true, 7.0, 1, 0},
      {"-", true, 0.0, 0, 0},         {"+", true, 0.0, 0, 0},         {".", true, 0.0, 0, 0},
      {"1+2", true, 12.0, 2, 0},      {"2.5E-1", true, 0.25, 1, 1},   {"1e+2", true, 100.0, 1, 0},
      {".5", true, 0.5, 0, 1},        {"1-2", false, 0, 0, 0},        {"1.2.3", false, 0, 0, 0},
      {"1e", false, 0, 0, 0},         {"1e2e3", false, 0, 0, 0},      {"3x", false, 0, 0, 0},
      {"1e-", false, 0, 0, 0},
  };
  for (auto const& c : cases) {
    ASSERT_EQ(Parse(c.token), 1) << c.token;
    const ParserToken& t = parser_->token[0];
    EXPECT_EQ(t.isnumber != 0, c.number) << c.token;
    EXPECT_EQ(t.isstring != 0, !c.number) << c.token;
    if (!c.number) continue;
    EXPECT_DOUBLE_EQ(t.value, c.value) << c.token;
    EXPECT_EQ(t.intdigits, c.intdigits) << c.token;
    EXPECT_EQ(t.frcdigits, c.frcdigits) << c.token;
  }
}

// The limits are powers of ten, not values. With a largest exponent of 10, the 11 digits of
// 12345678901 give exponent 10 and pass; one digit more gives 11, and the token is still a number
// but its value is 0.
TEST_F(Parser, ExponentLimitsGiveZeroWithASignal) {
  struct Case {
    const char* token;
    double largest, smallest;
    int code;  // 0: in range
    double value;
  } const cases[] = {
      {"1e400", 308, -307, Code(6, 0, 7), 0.0},
      {"1e-400", 308, -307, Code(6, 0, 8), 0.0},
      {"1e300", 308, -307, 0, 1e300},
      {"123456789012", 10, -10, Code(6, 0, 7), 0.0},  // 12 digits: exponent 11
      {"12345678901", 10, -10, 0, 12345678901.0},
      {"5e-11", 10, -10, Code(6, 0, 8), 0.0},
  };
  for (auto const& c : cases) {
    // Parse resets the parser after this call, so the limits have to survive zerv_parse_reset.
    zerv_parse_maxmin(parser_, c.largest, c.smallest);
    zerv_errno = 0;
    auto got = qeltest::Capture([&] { Parse(c.token); });
    const ParserToken& t = parser_->token[0];
    EXPECT_TRUE(t.isnumber) << c.token;
    EXPECT_DOUBLE_EQ(t.value, c.value) << c.token;
    EXPECT_EQ(zerv_errno, c.code) << c.token;
    if (c.code)
      EXPECT_NE(got.out.find(std::string("DOUBLEFROMSTR: Token is \"") + c.token + "\"\n"), std::string::npos)
          << got.out;
    else
      EXPECT_EQ(got.out, "");
    // Silenced, the library prints nothing at all, yet records the code.
    zerv_liberr_verbosity(0);
    zerv_errno = 0;
    got = qeltest::Capture([&] { Parse(c.token); });
    zerv_liberr_verbosity(1);
    EXPECT_DOUBLE_EQ(parser_->token[0].value, c.value) << c.token;
    EXPECT_EQ(zerv_errno, c.code) << c.token;
    EXPECT_EQ(got.out + got.err, "") << c.token;
  }
}

// The integer and fraction parts both carry the sign: -12 and -0.345 add up to -12.345, and the
// exponent -2 brings that to -0.12345.
TEST_F(Parser, DoublefromstrPartsOfANumber) {
  double value, intvalue, frcvalue, expvalue;
  int intdigits, frcdigits, expdigits;
  ASSERT_EQ(doublefromstr("-12.345e-2", 308, -307, &value, &intvalue, &intdigits, &frcvalue, &frcdigits,
                          &expvalue, &expdigits),
            1);
  EXPECT_DOUBLE_EQ(value, -0.12345);
  EXPECT_EQ(intvalue, -12.0);
  EXPECT_EQ(intdigits, 2);
  EXPECT_DOUBLE_EQ(frcvalue, -0.345);
  EXPECT_EQ(frcdigits, 3);
  EXPECT_EQ(expvalue, -2.0);
  EXPECT_EQ(expdigits, 1);
  EXPECT_EQ(doublefromstr("", 308, -307, &value, &intvalue, &intdigits, &frcvalue, &frcdigits, &expvalue,
                          &expdigits),
            0);
}

TEST_F(Parser, OtherDelimitersAndComments) {
  // The new sets replace the defaults: a blank no longer splits "a b", while two semicolons in a
  // row enclose a null field. Null pointers bring the defaults back below.
  zerv_parse_delimiters(parser_, ":;", ";");
  zerv_parse_comments(parser_, "%");
  Parse("a b:c;;d%rest");
  EXPECT_EQ(Texts(parser_), "[a b][c][<null>][d]");
  Parse("x#y");
  EXPECT_EQ(Texts(parser_), "[x#y]");
  zerv_parse_delimiters(parser_, nullptr, nullptr);
  zerv_parse_comments(parser_, nullptr);
  Parse("a b,,c#d");
  EXPECT_EQ(Texts(parser_), "[a][b][<null>][c]");
}

TEST_F(Parser, MoreTokensThanRoomKeepsTheFirst) {
  std::string line;
  for (int i = 0; i < 21; i++) line += "t" + std::to_string(i) + " ";
  auto got = qeltest::Capture([&] { EXPECT_EQ(Parse(line.c_str()), 20); });
  EXPECT_EQ(parser_->token[19].fullstring, std::string("t19"));
  EXPECT_EQ(got.out,
            ">>>>>> Zerv library signal zerv_parser:Maximum number of tokens exceeded (Success)\n\t "
            "raised in zerv_parse <<<<<<\n");
}

TEST_F(Parser, ParseContinuesAfterTheTokensAlreadyHeld) {
  const char* line = "A B 'q r' C";
  zerv_parse_reset(parser_);
  ASSERT_EQ(zerv_parse(line, parser_), 4);
  // A second pass over the same text starts after the last token: nothing new.
  EXPECT_EQ(zerv_parse(line, parser_), 4);
  EXPECT_EQ(zerv_parse_start(0), nullptr);
  EXPECT_EQ(zerv_parse_end(nullptr), 0);
}

// zerv_keymatch compares the first four characters and ignores case, so LABOUT matches LABO, but
// LAB is too short for LABI. strmatch wants the whole strings equal, case included.
TEST(StringHelpers, KeymatchStrmatchCharmatchAndCase) {
  struct Case {
    const char *a, *b;
    int match;
  } const keys[] = {{"labin", "LABIN", 1}, {"LAB", "LABI", 0}, {"LABOUT", "LABO", 1},
                    {"ab", "AB", 1},       {"", "", 1},          {"x", nullptr, 0}};
  for (auto const& k : keys) EXPECT_EQ(zerv_keymatch(k.a, k.b), k.match) << k.a;
  EXPECT_EQ(strmatch("abc", "abc"), 1);
  EXPECT_EQ(strmatch("abc", "abcd"), 0);
  EXPECT_EQ(strmatch("abc", "ABC"), 0);
  EXPECT_EQ(strmatch(nullptr, "a"), 0);
  EXPECT_EQ(charmatch(',', " ,="), 1);
  EXPECT_EQ(charmatch('x', " ,="), 0);
  // The NUL that ends the set is not one of its characters, though strchr would find it.
  EXPECT_EQ(charmatch('\0', " ,="), 0);
  EXPECT_EQ(charmatch('a', ""), 0);
  EXPECT_EQ(charmatch('a', nullptr), 0);
  char out[16];
  EXPECT_STREQ(strtoupper(out, "Mtz-1a"), "MTZ-1A");
  EXPECT_STREQ(strtolower(out, "Mtz-1A"), "mtz-1a");
  EXPECT_EQ(strtoupper(out, nullptr), nullptr);
}

// Replaces standard input by a file holding the text for a scope.
class StdinFrom {
 public:
  // The order matters: buffered input is dropped before the descriptor changes, and the old
  // descriptor 0 is saved before dup2 replaces it. Closing f is then harmless, since descriptor 0
  // holds the file open by itself.
  explicit StdinFrom(const std::string& text) {
    path_ = dir_.file("stdin.txt");
    qeltest::WriteFile(path_, text);
    std::fflush(stdin);
    saved_ = dup(0);
    FILE* f = std::fopen(path_.c_str(), "r");
    dup2(fileno(f), 0);
    std::fclose(f);
    // An earlier test may have read to the end, and the end-of-file mark stays on the stream until
    // it is cleared.
    clearerr(stdin);
  }
  // Members are destroyed after this body, so standard input has left the file before dir_ goes.
  ~StdinFrom() {
    std::fflush(stdin);
    dup2(saved_, 0);
    close(saved_);
    clearerr(stdin);
  }
  const qeltest::TempDir& dir() const { return dir_; }

 private:
  qeltest::TempDir dir_;
  std::string path_;
  int saved_ = -1;
};

class LogicalLines : public Parser {
 protected:
  // The buffer starts as zeros because zerv_parser takes text already in it as the first line and
  // reads input when it is empty. n leaves out the terminator, hence the extra byte.
  int Read(int print = 0, int n = 200) {
    line_.assign(static_cast<size_t>(n) + 1, '\0');
    return zerv_parser(&line_[0], n, parser_, print);
  }
  std::string Line() const { return std::string(line_.c_str()); }
  std::string line_;
};

// An ampersand, minus or backslash at the end of a line continues it. The mark is removed and the
// pieces are joined as they are, so the blank before & and the one before 30 both stay in the
// joined line.
TEST_F(LogicalLines, ContinuationsJoinPieces) {
  StdinFrom in("CELL 10 20 &\n 30 40 -\n50\nRESO 2 \\\n3\n");
  EXPECT_EQ(Read(), 6);
  EXPECT_EQ(Texts(parser_), "[CELL][10][20][30][40][50]");
  EXPECT_STREQ(parser_->keyword, "CELL");
  EXPECT_EQ(Line(), "CELL 10 20  30 40 50");
  EXPECT_EQ(Read(), 3);
  EXPECT_EQ(Texts(parser_), "[RESO][2][3]");
  EXPECT_EQ(Read(), 0);  // end of input
  EXPECT_STREQ(parser_->keyword, "");
}

TEST_F(LogicalLines, AnAmpersandFollowedByMoreIsNoContinuation) {
  StdinFrom in("TITLE & x\nNEXT\n");
  EXPECT_EQ(Read(), 3);
  EXPECT_EQ(Texts(parser_), "[TITLE][&][x]");
}

// One Read goes past the comment and the empty line to the data. The empty line is not echoed, and
// the echo keeps the case typed while the keyword is upper case.
TEST_F(LogicalLines, EchoesCommentAndDataLines) {
  StdinFrom in("# a note\n\nreso 2.0\n");
  int n = 0;
  auto got = qeltest::Capture([&] { n = Read(1); });
  EXPECT_EQ(n, 2);
  EXPECT_STREQ(parser_->keyword, "RESO");
  EXPECT_EQ(got.out, " Comment line--- # a note\n Data line--- reso 2.0\n");
}

// An @ line switches reading to the named file within the same call. fp is set while that file is
// in use; the third Read finds its end, goes back to standard input and leaves fp null.
TEST_F(LogicalLines, CommandFileIsReadThenInputGoesBack) {
  qeltest::TempDir dir;
  std::string cmds = dir.file("cmds.dat");
  qeltest::WriteFile(cmds, "INSIDE 1\nINSIDE 2 &\n  3\n");
  StdinFrom in("@" + cmds + "\nAFTER 9\n");
  EXPECT_EQ(Read(), 2);
  EXPECT_EQ(Texts(parser_), "[INSIDE][1]");
  EXPECT_NE(parser_->fp, nullptr);
  EXPECT_EQ(Read(), 3);
  EXPECT_EQ(Texts(parser_), "[INSIDE][2][3]");
  EXPECT_EQ(Read(), 2);
  EXPECT_EQ(Texts(parser_), "[AFTER][9]");
  EXPECT_EQ(parser_->fp, nullptr);
  EXPECT_EQ(Read(), 0);
}

// Both bad lines, a file that cannot be opened and an @ without a name, are passed over within one
// Read.
TEST_F(LogicalLines, MissingCommandFileIsSignalledAndInputGoesOn) {
  StdinFrom in("@/nonexistent/dir/cmds\n@\nNEXT 1\n");
  int n = 0;
  auto got = qeltest::Capture([&] { n = Read(); });
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Texts(parser_), "[NEXT][1]");
  EXPECT_NE(got.out.find("zerv_parser:Failed to open external command file (Success)"), std::string::npos);
  EXPECT_NE(got.out.find("zerv_parser:Failed to get name for external file (Success)"), std::string::npos);
}

TEST_F(LogicalLines, ApplicationLineAndItsContinuationFromInput) {
  StdinFrom in("SIGFP=S1\n");
  // The zeros keep the buffer longer than the 200 characters promised to zerv_parser. Text already
  // in it is parsed without touching the input, so SIGFP=S1 is still there for the continuation
  // below.
  line_ = std::string("LABIN FP=F1") + std::string(200, '\0');
  EXPECT_EQ(zerv_parser(&line_[0], 200, parser_, 0), 3);
  EXPECT_EQ(Texts(parser_), "[LABIN][FP][F1]");
  line_ = std::string("LABIN FP=F1 -") + std::string(200, '\0');
  EXPECT_EQ(zerv_parser(&line_[0], 200, parser_, 0), 5);
  EXPECT_EQ(Texts(parser_), "[LABIN][FP][F1][SIGFP][S1]");
  line_ = std::string("   ") + std::string(200, '\0');
  EXPECT_EQ(zerv_parser(&line_[0], 200, parser_, 0), 0);  // a blank line of the caller's ends at once
}

TEST_F(LogicalLines, LongLinesAreTruncated) {
  StdinFrom in("ABCDEFGHIJKLMNOP\n");
  zerv_errno = 0;
  EXPECT_EQ(Read(0, 10), 1);
  EXPECT_EQ(Line(), "ABCDEFGHIJ");
  EXPECT_EQ(zerv_errno, Code(6, 0, 4));
}

TEST_F(LogicalLines, NegativePrintTracesEachStep) {
  StdinFrom in("RESO 2\n");
  auto got = qeltest::Capture([&] { Read(-1); });
  for (const char* step : {"ZERV_PARSER: zerv_parser starting\n", "ZERV_PARSER: Reading from stdin\n",
                           "ZERV_PARSER: line = \"RESO 2\"\n", "ZERV_PARSER: Keyword is RESO\n",
                           " Data line--- RESO 2\n", "ZERV_PARSER: Returning from zerv_parser\n"})
    EXPECT_NE(got.out.find(step), std::string::npos) << step;
}

// Standard input is not replaced here, so both calls have to return before they try to read a
// line.
TEST_F(LogicalLines, NullArgumentsAreRefused) {
  char line[8] = "";
  zerv_liberr_verbosity(0);
  EXPECT_EQ(zerv_parser(nullptr, 7, parser_, 0), -1);
  EXPECT_EQ(zerv_errno, Code(6, 0, 3));
  EXPECT_EQ(zerv_parser(line, 7, nullptr, 0), -1);
}

}  // namespace
