/*
 * Checks zsortps on small hand-written pages, comparing the resulting file byte for byte with the
 * expected text. Most tests build lines with Item, pass the page through Sort and compare what
 * comes back; those about the file itself, its mode, links or leftovers, call zsortps on a path in
 * their own folder. The expected layout is a head, then the value lines from far to near, then
 * text and other lines in their old order. With depth cueing, a colour c becomes 1 - f * (1 - c),
 * where f runs from 0 at the farthest finite depth to 1 at the nearest.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "export/inkpage/zsortps.h"
#include "tests/harness/capture.h"

namespace {

// The text is read back whether or not the sort succeeded, so a test has to look at ok as well.
struct Sorted {
  bool ok;
  std::string text;
};

// The page written to a fresh file, sorted there, and read back.
Sorted Sort(std::string const& page, int cue = 0) {
  qeltest::TempDir dir;
  std::string const path = dir.file("page.ps");
  qeltest::WriteFile(path, page);
  bool const ok = zsortps(path, cue);
  // The file is read while dir is still in scope; the text outlives the folder because it is
  // returned as a string.
  return {ok, qeltest::ReadFile(path)};
}

// Lists a folder so that tests can spot leftover temporary files. The names come in readdir order,
// and a folder that cannot be opened gives an empty list.
std::vector<std::string> Entries(std::string const& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string const name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  return names;
}

// A drawing line of the colour, tagged with the depth as written.
std::string Item(std::string const& name, std::string const& rgb, std::string const& depth) {
  return "1 slw n 0 0 m 1 1 l  cp " + rgb + " srgb s % " + name + " %ZVALUE: " + depth + "\n";
}

TEST(ZSortTest, WithoutValueLinesTheFileIsNotTouched) {
  // The last page gives its length of 16 because it holds a zero byte, at which the constructor
  // from a plain literal would stop.
  std::string const pages[] = {
      "",
      "%!PS\n%TEXT first\nplain\n",
      "no newline at all",
      "zvalue in lower case %zvalue: 3\n(x) %TEXT\n1 2 3 srgb\ntrailing",
      std::string("binary\0bytes\r\n\xff\xfe", 16),
  };
  for (std::string const& page : pages) {
    qeltest::TempDir dir;
    std::string const path = dir.file("page.ps");
    qeltest::WriteFile(path, page);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // A page replaced by a renamed copy would have another inode number even if its bytes were
    // equal, so the number is compared as well as the text.
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    for (int cue : {0, 1}) EXPECT_TRUE(zsortps(path, cue));
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(qeltest::ReadFile(path), page);
    EXPECT_EQ(after.st_ino, before.st_ino);  // not even rewritten
    EXPECT_EQ(Entries(dir.path()).size(), 1u);
  }
}

TEST(ZSortTest, ValueLinesByAscendingDepthBetweenHeadAndTail) {
  std::string const page = "%!PS\n"
                           "head two\n" +
                           Item("c", "0 0 1", "3") + Item("a", "1 0 0", "-1") +
                           "between\n"
                           "(label) sh %TEXT\n" +
                           Item("b", "0 1 0", "2") + "after\nshowpage\n";
  // The text and plain lines that stood between the value lines end up behind all of them, while
  // the two lines before the first value line stay in front.
  Sorted s = Sort(page);
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.text, "%!PS\nhead two\n" + Item("a", "1 0 0", "-1") + Item("b", "0 1 0", "2") +
                        Item("c", "0 0 1", "3") +
                        "between\n(label) sh %TEXT\nafter\nshowpage\n");
}

TEST(ZSortTest, TextLinesFollowTheDrawingWhereverTheyStand) {
  // A text line before the first value line still goes behind every value line, and plain lines
  // between value lines keep their order with the text lines.
  std::string const page = "head\n"
                           "(first) sh %TEXT\n"
                           "head too\n" +
                           Item("b", "0 0 0", "5") + "plain one\n" + "(second) sh %TEXT\n" +
                           Item("a", "0 0 0", "4") + "plain two\n";
  // "head too" stays in the head although a text line precedes it: the first value line ends the
  // head, not the first text line.
  EXPECT_EQ(Sort(page).text, "head\nhead too\n" + Item("a", "0 0 0", "4") +
                                 Item("b", "0 0 0", "5") +
                                 "(first) sh %TEXT\nplain one\n(second) sh %TEXT\nplain two\n");
}

TEST(ZSortTest, ZValueBeforeText) {
  std::string const both = "(both) sh %TEXT %ZVALUE: 1\n";
  std::string const page = "head\n" + both + Item("a", "0 0 0", "0") + "(t) %TEXT\n";
  EXPECT_EQ(Sort(page).text, "head\n" + Item("a", "0 0 0", "0") + both + "(t) %TEXT\n");
}

// As with atof, leading blanks are skipped, the longest numeric start counts and text without a
// number is 0. So "0.01xyz" is 0.01, and "letters" falls between -0.0005 and 0.001.
TEST(ZSortTest, DepthsAsAtofReadsThem) {
  struct Case {
    std::string written;
    double rank;  // where the line must come among the others
  };
  // Each depth text after "ZVALUE: " with its value.
  std::vector<Case> const cases = {
      {"1e-3", 0.001}, {"letters", 0.0}, {"  -2.5", -2.5}, {"0.01xyz", 0.01},
      {"-0.0005", -0.0005}, {"7", 7.0}, {".5e1", 5.0}, {"+3", 3.0},
  };
  std::string page = "head\n";
  for (Case const& c : cases) page += "x %ZVALUE: " + c.written + "\n";
  // The copy is ordered by rank but the page is rebuilt from the written forms, so a depth that is
  // reformatted on the way would fail the comparison.
  std::vector<Case> order = cases;
  std::stable_sort(order.begin(), order.end(),
                   [](Case const& a, Case const& b) { return a.rank < b.rank; });
  std::string want = "head\n";
  for (Case const& c : order) want += "x %ZVALUE: " + c.written + "\n";
  EXPECT_EQ(Sort(page).text, want);
}

// Under a comma locale a plain atof stops at the point and reads both 1.25 and 1.5 as 1, which
// would leave b before a. Output is at stake too: a formatted 0.666667 would get a comma, which
// PostScript does not read as a number.
TEST(ZSortTest, DepthsReadTheSameUnderACommaLocale) {
  qeltest::ScopedCLocale german;
  ASSERT_TRUE(german.active());
  std::string const page = Item("b", "0 0 0", "1.5") + Item("a", "0 0 0", "1.25") +
                           Item("c", "0.5 0.5 0.5", "2");
  Sorted s = Sort(page, 1);
  // The range is 1.25 to 2, so b at 1.5 has f = 0.25 / 0.75, and black becomes 1 - 0.333333 =
  // 0.666667.
  EXPECT_EQ(s.text, Item("a", "1 1 1", "1.25") + Item("b", "0.666667 0.666667 0.666667", "1.5") +
                        Item("c", "0.5 0.5 0.5", "2"));
}

// atof skips newlines as white space, so the number must be looked for within the line. The tag
// also counts without its percent sign or colon.
TEST(ZSortTest, ATagAtTheLineEndReadsNothingOfTheNextLine) {
  std::string const page = "a ZVALUE\n"
                           "5 %ZVALUE: 5\n"
                           "b ZVALUE:\n"
                           "-9 %ZVALUE: -1\n"
                           "c ZVALUE: \n";
  // Lines a, b and c are at depth 0, not 5 or -9.
  EXPECT_EQ(Sort(page).text, "-9 %ZVALUE: -1\na ZVALUE\nb ZVALUE:\nc ZVALUE: \n5 %ZVALUE: 5\n");
}

// An unstable sort can keep a handful of equal lines in order by luck; twenty lines of each depth
// make that unlikely.
TEST(ZSortTest, EqualDepthsKeepTheirOrder) {
  std::string page, want_first, want_second;
  for (int i = 0; i < 40; ++i) {
    std::string const depth = i % 2 ? "1" : "-1";
    std::string const line = "line " + std::to_string(i) + " %ZVALUE: " + depth + "\n";
    page += line;
    (i % 2 ? want_second : want_first) += line;
  }
  EXPECT_EQ(Sort(page).text, want_first + want_second);
}

TEST(ZSortTest, DepthCueFadesTowardsWhiteWithDistance) {
  // Depths run from -1 to 3, so mid at 2 has f = 3 / 4 and black turns to 0.25. The tail also
  // holds a colour, but without a depth tag it must not fade.
  std::string const page = "head\n" + Item("near", "0 0 0", "3") + Item("far", "0 0 0", "-1") +
                           Item("mid", "0 0 0", "2") + "tail 0 0 0 srgb\n";
  Sorted s = Sort(page, 1);
  EXPECT_TRUE(s.ok);
  // f = 0, 0.75 and 1.
  EXPECT_EQ(s.text, "head\n" + Item("far", "1 1 1", "-1") + Item("mid", "0.25 0.25 0.25", "2") +
                        Item("near", "0 0 0", "3") + "tail 0 0 0 srgb\n");
  // Any nonzero switch.
  EXPECT_EQ(Sort(page, -7).text, s.text);
}

TEST(ZSortTest, TheWorkedLine) {
  std::string const line = "0.5 slw n 10 10 m 20 20 l  cp 0.2 0.4 0.6 srgb s %ZVALUE: -3.5\n";
  std::string const page = "x 0 0 0 srgb %ZVALUE: -4\n" + line + "y 1 1 1 srgb %ZVALUE: -3\n";
  EXPECT_EQ(Sort(page, 1).text, "x 1 1 1 srgb %ZVALUE: -4\n"
                                "0.5 slw n 10 10 m 20 20 l  cp 0.6 0.7 0.8 srgb s %ZVALUE: -3.5\n"
                                "y 1 1 1 srgb %ZVALUE: -3\n");
}

// Fading finds the three numbers by the blanks before them, counted back from "srgb", and leaves
// the line alone when these stand too near its start. In "0 0 0 srgb" the blank before the third
// number is at index 3, so the line stays black; "0.2 0.4 0.6 srgb" is long enough and fades.
TEST(ZSortTest, DepthCueLinesWithoutAColourStayAsTheyAre) {
  std::string const far = "cp 0 0 0 srgb %ZVALUE: 0\n";
  struct Case {
    std::string line, faded;  // at f = 0.5
  } const cases[] = {
      {"1 slw n 0 0 m 1 1 l s %ZVALUE: 1\n", "1 slw n 0 0 m 1 1 l s %ZVALUE: 1\n"},
      {"srgb %ZVALUE: 1\n", "srgb %ZVALUE: 1\n"},          // "srgb" before 6
      {"12345srgb %ZVALUE: 1\n", "12345srgb %ZVALUE: 1\n"},  // no blank before it
      {"a 1 22srgb %ZVALUE: 1\n", "a 1 22srgb %ZVALUE: 1\n"},  // u = 3
      {"x 11 3 srgb %ZVALUE: 1\n", "x 11 3 srgb %ZVALUE: 1\n"},  // w = 1
      // e = 0: the numbers read from the start, the line now led by a blank.
      {"0.2 0.4 0.6 srgb s %ZVALUE: 1\n", " 0.6 0.7 0.8 srgb s %ZVALUE: 1\n"},
      {"0 0 0 srgb s %ZVALUE: 1\n", "0 0 0 srgb s %ZVALUE: 1\n"},  // u = 3
      {"cp 1 0 0.5 srgb s %ZVALUE: 1\n", "cp 1 0.5 0.75 srgb s %ZVALUE: 1\n"},
      // Only the first "srgb" is faded.
      {"cp 0 0 0 srgb 0 0 0 srgb %ZVALUE: 1\n", "cp 0.5 0.5 0.5 srgb 0 0 0 srgb %ZVALUE: 1\n"},
  };
  for (Case const& c : cases) {
    // The lines around the case pin the range to 0 and 2, which puts the case at f = 0.5. The page
    // is already in depth order, so any difference comes from the fading.
    std::string const page = far + c.line + "z %ZVALUE: 2\n";
    EXPECT_EQ(Sort(page, 1).text, "cp 1 1 1 srgb %ZVALUE: 0\n" + c.faded + "z %ZVALUE: 2\n")
        << c.line;
  }
}

// With a single depth the range is zero wide, and dividing by it would write "nan" into the
// colours. The page must come back unchanged instead.
TEST(ZSortTest, OneDepthForAllLeavesTheColours) {
  for (std::string const& body :
       {Item("only", "0.2 0.4 0.6", "1"),
        Item("a", "0.2 0.4 0.6", "-2") + Item("b", "1 0 0", "-2") + Item("c", "0 0 1", "-2")}) {
    Sorted s = Sort("head\n" + body, 1);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.text, "head\n" + body);
    EXPECT_EQ(s.text.find("nan"), std::string::npos);
  }
}

// A depth that is no number, or infinite, takes no part in the range: such lines are written
// unfaded, those of no number farthest of all, and the others fade over the finite range.
TEST(ZSortTest, NonFiniteDepthsAreLeftOutOfTheRange) {
  std::string const colour = "0.2 0.4 0.6";
  std::string const page = "head\n" + Item("far", "0 0 0", "-1") + Item("what", colour, "nan") +
                           Item("near", "0 0 0", "3") + Item("beyond", colour, "inf") +
                           Item("behind", colour, "-inf") + Item("over", colour, "1e999") +
                           Item("mid", "0 0 0", "1") + Item("what2", colour, "-nan");
  Sorted plain = Sort(page, 0);
  Sorted cued = Sort(page, 1);
  EXPECT_TRUE(plain.ok);
  EXPECT_TRUE(cued.ok);
  EXPECT_EQ(plain.text, "head\n" + Item("what", colour, "nan") + Item("what2", colour, "-nan") +
                            Item("behind", colour, "-inf") + Item("far", "0 0 0", "-1") + Item("mid", "0 0 0", "1") +
                            Item("near", "0 0 0", "3") + Item("beyond", colour, "inf") + Item("over", colour, "1e999"));
  EXPECT_EQ(cued.text, "head\n" + Item("what", colour, "nan") + Item("what2", colour, "-nan") +
                           Item("behind", colour, "-inf") + Item("far", "1 1 1", "-1") +
                           Item("mid", "0.5 0.5 0.5", "1") + Item("near", "0 0 0", "3") + Item("beyond", colour, "inf") +
                           Item("over", colour, "1e999"));
  // Nothing finite at all: nothing fades.
  std::string const none = "head\n" + Item("a", colour, "nan") + Item("b", colour, "inf");
  EXPECT_EQ(Sort(none, 1).text, none);
}

// Everything up to the $F2psBegin line is kept as the head, tags included. Taken as value lines,
// the title and the For line would have depths 99 and -5 and be pulled out of the header.
TEST(ZSortTest, AHeaderNamingTheTagsStaysWhole) {
  std::string const head = "%!PS-Adobe-2.0\n"
                           "%%Title: TEXT and ZVALUE: 99\n"
                           "%%For: %ZVALUE: -5\n"
                           "/$F2psBegin {$F2psDict begin /$F2psEnteredState save def} def\n"
                           "/sh {show} bind def\n"
                           "$F2psBegin\n";
  std::string const page = head + "(l) %TEXT\n" + Item("b", "0 0 0", "1") + "plain\n" +
                           Item("a", "0 0 0", "0") + "$F2psEnd\nrs\nshowpage\n";
  EXPECT_EQ(Sort(page).text, head + Item("a", "0 0 0", "0") + Item("b", "0 0 0", "1") +
                                 "(l) %TEXT\nplain\n$F2psEnd\nrs\nshowpage\n");
  // A page that starts with the begin line.
  std::string const bare = "$F2psBegin\n" + Item("b", "0 0 0", "1") + Item("a", "0 0 0", "0");
  EXPECT_EQ(Sort(bare).text, "$F2psBegin\n" + Item("a", "0 0 0", "0") + Item("b", "0 0 0", "1"));
}

TEST(ZSortTest, TextAfterTheLastNewlineIsKept) {
  std::string const page = Item("b", "0 0 0", "1") + Item("a", "0 0 0", "0") + "showpage";
  EXPECT_EQ(Sort(page).text, Item("a", "0 0 0", "0") + Item("b", "0 0 0", "1") + "showpage");
  // A last line tagged but unfinished stays where it is, unsorted.
  std::string const tagged = Item("b", "0 0 0", "1") + "x %ZVALUE: -9";
  EXPECT_EQ(Sort(tagged, 1).text, tagged);
}

// Each failure must come back as false, and the empty folder at the end shows that neither the
// page nor a temporary file was created.
TEST(ZSortTest, MissingFileReportsFalseAndCreatesNothing) {
  qeltest::TempDir dir;
  EXPECT_FALSE(zsortps(dir.file("missing.ps"), 0));
  EXPECT_FALSE(zsortps(dir.file("missing.ps"), 1));
  EXPECT_FALSE(zsortps(dir.path(), 0));  // a folder is no page
  EXPECT_FALSE(zsortps("", 0));
  EXPECT_TRUE(Entries(dir.path()).empty());
}

TEST(ZSortTest, PermissionsAndLinksAreKept) {
  qeltest::TempDir dir;
  std::string const path = dir.file("page.ps");
  qeltest::WriteFile(path, Item("b", "0 0 0", "1") + Item("a", "0 0 0", "0"));
  // 0604 differs from the usual modes of a new file, so a replacement that does not copy the mode
  // shows up.
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  // The link's target is relative, so it has to be resolved from the link's folder and not from
  // the working directory.
  ASSERT_EQ(symlink("page.ps", dir.file("link.ps").c_str()), 0);
  EXPECT_TRUE(zsortps(dir.file("link.ps"), 0));
  struct stat st;
  // lstat looks at the link itself, where stat would follow it. A rename onto the link's path
  // would have left a regular file here and the real page unsorted.
  ASSERT_EQ(lstat(dir.file("link.ps").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(qeltest::ReadFile(path), Item("a", "0 0 0", "0") + Item("b", "0 0 0", "1"));
  EXPECT_EQ(Entries(dir.path()).size(), 2u);
}

// Writes larger than `bytes` fail with EFBIG in this process, whoever runs it.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored before the limit is set, because its default action ends the process
  // instead of letting the write fail. Just the soft limit is lowered, so the destructor can raise
  // it again without privileges.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  // The limit goes back first and the signal second; the other way round, a large write in between
  // could end the process.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit saved_;
  void (*previous_)(int);
  // Whether the limit took effect; without it a test would exercise an ordinary rewrite, so this
  // has to be asserted first.
  bool ok_;
};

TEST(ZSortTest, AFailedRewriteLeavesTheOriginal) {
  qeltest::TempDir dir;
  std::string const path = dir.file("page.ps");
  std::string page = "head\n";
  // 7919 shares no factor with 1000, so the depths run through 0 to 999 in scattered order, twice
  // over: 0, 919, 838 and so on.
  for (int i = 0; i < 2000; ++i)
    page += Item(std::to_string(i), "0 0 0", std::to_string((i * 7919) % 1000));
  qeltest::WriteFile(path, page);
  for (int cue : {0, 1}) {
    // The page is written before the limit exists, and half its size is too small for any full
    // rewrite. The limit ends with each pass of the loop, so the checks below run without it.
    FileSizeLimit limit(page.size() / 2);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(zsortps(path, cue));
  }
  EXPECT_EQ(qeltest::ReadFile(path), page);
  // The partly written copy must be gone as well, leaving the page alone in its folder.
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"page.ps"});
  // Without the limit the same page sorts.
  EXPECT_TRUE(zsortps(path, 0));
  EXPECT_NE(qeltest::ReadFile(path), page);
}

}  // namespace
