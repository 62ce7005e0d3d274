/*
 * Checks the PostScript text that PSHeader and PSTail write, by sending it to a temporary file and
 * comparing what is read back. Most tests go through a helper that passes a fixed time and user,
 * so the text is the same on each run and can be compared byte for byte. The expected header is
 * put together from the comment lines, a constant prologue and constant closing settings. Between
 * the last two lies the block that fits the page to a paper, which is cut out and compared by
 * itself for the paper tests. The forms that take the time and user from the system are tested
 * separately against the clock and the password database.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "export/inkpage/psheader.h"
#include "tests/harness/capture.h"

namespace {

// Takes the month and year as people write them. std::tm counts months from 0 and years from 1900,
// so February 2026 is stored as tm_mon 1 and tm_year 126. The fields not set here, such as the
// weekday, stay zero.
std::tm When(int hour, int minute, int second, int day, int month, int year) {
  std::tm t{};
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_mday = day;
  t.tm_mon = month - 1;
  t.tm_year = year - 1900;
  return t;
}

// What `write` puts into a fresh file stream.
std::string Written(std::function<void(std::ofstream&)> const& write) {
  qeltest::TempDir dir;
  std::string const path = dir.file("page.ps");
  {
    // The stream lives in its own block so that it is flushed and closed before the file is read
    // back; otherwise the end of the text could still be in its buffer.
    std::ofstream out(path);
    write(out);
    // A stream in a failed state marks the test as failed, but the text is still returned, so the
    // caller's comparison shows how far the writing got.
    EXPECT_TRUE(out.good());
  }
  return qeltest::ReadFile(path);
}

// The default time has a single digit in hour, minute, second, day and month, so any padding with
// zeros would show in each test that compares the date line.
std::string Header(std::string const& title, std::string const& paper,
                   std::tm const& when = When(9, 5, 7, 3, 2, 2026),
                   std::string const& user = "ada") {
  return Written([&](std::ofstream& out) { PSHeader(out, title, paper, when, user); });
}

// getline drops the line feed, and a line feed at the very end adds no empty entry: "a\nb\n" gives
// two lines. A carriage return is not a line end here and stays in the text.
std::vector<std::string> Lines(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The comment lines up to "%%EndComments", for the given paper line(s).
std::string Comments(std::string const& title, std::string const& date, std::string const& user,
                     std::string const& box, std::string const& feature) {
  // The box and feature arguments are either empty or whole lines with their own line feed, since
  // nothing is added after them. The box goes before the setup section and the feature inside it,
  // so an empty feature leaves BeginSetup and EndSetup next to each other.
  return "%!PS-Adobe-2.0\n"
         "%%Title: " + title + "\n"
         "%%Creator: Qelvo Version 1.0\n"
         "%%CreationDate: " + date + "\n"
         "%%For: " + user + "\n"
         "%%Orientation: Portrait\n"
         "%%Pages: 1\n" + box +
         "%%BeginSetup\n" + feature +
         "%%EndSetup\n"
         "%%Magnification: 1.0000\n"
         "%%EndComments\n";
}

// The part of the header that depends on neither paper, title, time nor user. It must match to the
// byte, line breaks included, and it ends with the page line, after which Block starts its cut.
char const kBody[] =
    "/$F2psDict 200 dict def\n"
    "$F2psDict begin\n"
    "$F2psDict /mtrx matrix put\n"
    "/col-1 {0 setgray} bind def\n"
    "/col0 {0.000 0.000 0.000 srgb} bind def\n"
    "/col1 {0.000 0.000 1.000 srgb} bind def\n"
    "/col2 {0.000 1.000 0.000 srgb} bind def\n"
    "/col3 {0.000 1.000 1.000 srgb} bind def\n"
    "/col4 {1.000 0.000 0.000 srgb} bind def\n"
    "/col5 {1.000 0.000 1.000 srgb} bind def\n"
    "/col6 {1.000 1.000 0.000 srgb} bind def\n"
    "/col7 {1.000 1.000 1.000 srgb} bind def\n"
    "/col8 {0.000 0.000 0.560 srgb} bind def\n"
    "/col9 {0.000 0.000 0.690 srgb} bind def\n"
    "/col10 {0.000 0.000 0.820 srgb} bind def\n"
    "/col11 {0.530 0.810 1.000 srgb} bind def\n"
    "/col12 {0.000 0.560 0.000 srgb} bind def\n"
    "/col13 {0.000 0.690 0.000 srgb} bind def\n"
    "/col14 {0.000 0.820 0.000 srgb} bind def\n"
    "/col15 {0.000 0.560 0.560 srgb} bind def\n"
    "/col16 {0.000 0.690 0.690 srgb} bind def\n"
    "/col17 {0.000 0.820 0.820 srgb} bind def\n"
    "/col18 {0.560 0.000 0.000 srgb} bind def\n"
    "/col19 {0.690 0.000 0.000 srgb} bind def\n"
    "/col20 {0.820 0.000 0.000 srgb} bind def\n"
    "/col21 {0.560 0.000 0.560 srgb} bind def\n"
    "/col22 {0.690 0.000 0.690 srgb} bind def\n"
    "/col23 {0.820 0.000 0.820 srgb} bind def\n"
    "/col24 {0.500 0.190 0.000 srgb} bind def\n"
    "/col25 {0.630 0.250 0.000 srgb} bind def\n"
    "/col26 {0.750 0.380 0.000 srgb} bind def\n"
    "/col27 {1.000 0.500 0.500 srgb} bind def\n"
    "/col28 {1.000 0.630 0.630 srgb} bind def\n"
    "/col29 {1.000 0.750 0.750 srgb} bind def\n"
    "/col30 {1.000 0.880 0.880 srgb} bind def\n"
    "/col31 {1.000 0.840 0.000 srgb} bind def\n"
    "\n"
    "end\n"
    "/PStoPSmatrix matrix currentmatrix def\n"
    "/PStoPSxform matrix def/PStoPSclip{clippath}def\n"
    "/defaultmatrix{PStoPSmatrix exch PStoPSxform exch concatmatrix}bind def\n"
    "/initmatrix{matrix defaultmatrix setmatrix}bind def\n"
    "/initclip[{matrix currentmatrix PStoPSmatrix setmatrix\n"
    "[{currentpoint}stopped{$error/newerror false put{newpath}}\n"
    "{/newpath cvx 3 1 roll/moveto cvx 4 array astore cvx}ifelse]\n"
    "{[/newpath cvx{/moveto cvx}{/lineto cvx}\n"
    "{/curveto cvx}{/closepath cvx}pathforall]cvx exch pop}\n"
    "stopped{$error/errorname get/invalidaccess eq{cleartomark\n"
    "$error/newerror false put cvx exec}{stop}ifelse}if}bind aload pop\n"
    "/initclip dup load dup type dup/operatortype eq{pop exch pop}\n"
    "{dup/arraytype eq exch/packedarraytype eq or\n"
    "{dup xcheck{exch pop aload pop}{pop cvx}ifelse}\n"
    "{pop cvx}ifelse}ifelse\n"
    "{newpath PStoPSclip clip newpath exec setmatrix} bind aload pop]cvx def\n"
    "/initgraphics{initmatrix newpath initclip 1 setlinewidth\n"
    "0 setlinecap 0 setlinejoin []0 setdash 0 setgray\n"
    "10 setmiterlimit}bind def\n"
    "save\n"
    "\n"
    "/cp {closepath} bind def\n"
    "/ef {eofill} bind def\n"
    "/gr {grestore} bind def\n"
    "/gs {gsave} bind def\n"
    "/sa {save} bind def\n"
    "/rs {restore} bind def\n"
    "/l {lineto} bind def\n"
    "/m {moveto} bind def\n"
    "/rm {rmoveto} bind def\n"
    "/n {newpath} bind def\n"
    "/s {stroke} bind def\n"
    "/sh {show} bind def\n"
    "/slc {setlinecap} bind def\n"
    "/slj {setlinejoin} bind def\n"
    "/slw {setlinewidth} bind def\n"
    "/srgb {setrgbcolor} bind def\n"
    "/rot {rotate} bind def\n"
    "/sc {scale} bind def\n"
    "/sd {setdash} bind def\n"
    "/ff {findfont} bind def\n"
    "/sf {setfont} bind def\n"
    "/scf {scalefont} bind def\n"
    "/sw {stringwidth} bind def\n"
    "/tr {translate} bind def\n"
    "/tnt {dup dup currentrgbcolor\n"
    "  4 -2 roll dup 1 exch sub 3 -1 roll mul add\n"
    "  4 -2 roll dup 1 exch sub 3 -1 roll mul add\n"
    "  4 -2 roll dup 1 exch sub 3 -1 roll mul add srgb}\n"
    "  bind def\n"
    "/shd {dup dup currentrgbcolor 4 -2 roll mul 4 -2 roll mul\n"
    "  4 -2 roll mul srgb} bind def\n"
    "/$F2psBegin {$F2psDict begin /$F2psEnteredState save def} def\n"
    "/$F2psEnd {$F2psEnteredState restore end} def\n"
    "%%Page: 1 1\n";

// The settings that close every header, after the fitting block if there is one. The last line
// opens the drawing's dictionary and saves the state, which the text from PSTail later undoes.
char const kEnd[] =
    "10 setmiterlimit\n"
    " 1.00000 1.00000 sc\n"
    "%\n"
    "% Qelvo Lines Begin\n"
    "%\n"
    "0.100 slw\n"
    "$F2psBegin\n";

// The feature line expected both for an empty paper and for A4 by name.
std::string const kA4 = "%%IncludeFeature: *PageSize A4\n";

// Compares the whole header, so a change in the order of the comments, in the prologue or in the
// spacing fails here. The title holds a comma and spaces to show that they pass through unchanged.
TEST(PSHeaderTest, WholeA4HeaderForAFixedTimeAndUser) {
  std::string const golden =
      Comments("Lysozyme, chain A", "9:5:7 3/2/2026", "ada", "", kA4) + kBody + kEnd;
  EXPECT_EQ(Header("Lysozyme, chain A", ""), golden);
  // "A4" by name is the same page: no fitting block either.
  EXPECT_EQ(Header("Lysozyme, chain A", "A4"), golden);
}

// The cases take the fields at both ends of their ranges: midnight must read 0:0:0, and the last
// second of a year shows that two-digit values are kept whole.
TEST(PSHeaderTest, CreationDateWithoutLeadingZeros) {
  struct Case {
    std::tm when;
    std::string date;
  } const cases[] = {
      {When(9, 5, 7, 3, 2, 2026), "9:5:7 3/2/2026"},
      {When(23, 59, 59, 31, 12, 1999), "23:59:59 31/12/1999"},
      {When(0, 0, 0, 1, 1, 2000), "0:0:0 1/1/2000"},
  };
  // The date is the fourth line, hence index 3, after the version, title and creator lines.
  for (Case const& c : cases)
    EXPECT_EQ(Lines(Header("t", "", c.when))[3], "%%CreationDate: " + c.date);
}

// A locale can write a comma for the decimal point, and PostScript would not read 419,527559 as a
// number. The three searches cover the places where numbers are written: the date, the fitting
// block and the colour table.
TEST(PSHeaderTest, NumbersDoNotFollowTheLocale) {
  qeltest::ScopedCLocale german;
  // Stops the test if the locale could not be set, because under the default one the searches
  // would pass without proving anything.
  ASSERT_TRUE(german.active());
  std::string const text = Header("t", "a6", When(10, 11, 12, 13, 10, 2026));
  EXPECT_NE(text.find("%%CreationDate: 10:11:12 13/10/2026\n"), std::string::npos);
  EXPECT_NE(text.find("419.527559 0.589148 translate\n"), std::string::npos);
  EXPECT_NE(text.find("/col11 {0.530 0.810 1.000 srgb} bind def\n"), std::string::npos);
}

// The header between "%%Page: 1 1" and the drawing's first settings: the fitting block.
std::string Block(std::string const& paper) {
  // Title, time and user are the fixed ones, so the paper alone decides what the block holds.
  std::string const text = Header("t", paper);
  std::string const page = "%%Page: 1 1\n";
  std::size_t const from = text.find(page);
  // Searches from the back, since the closing settings must be the last thing in the header; the
  // size check below confirms that nothing follows them.
  std::size_t const to = text.rfind(kEnd);
  EXPECT_NE(from, std::string::npos);
  EXPECT_NE(to, std::string::npos);
  EXPECT_EQ(to + std::string(kEnd).size(), text.size());
  // The cut starts behind the page line, so its length is taken off as well. When the closing
  // settings follow that line directly, the result is the empty string, which is how a paper
  // without a block is recognised.
  return text.substr(from + page.size(), to - from - page.size());
}

// Spells out one block for each of the three line layouts, so the layout rules in Expected are
// held against literal text. The numbers centre a 595 by 842 page: Letter is 612 points wide, 595
// * 0.940618 is 559.668, and half of the remaining 52.332 is the shift of 26.166. The clip path is
// the paper in page units, as 650.636364 * 0.940618 gives 612 again.
TEST(PSHeaderTest, LetterA6And4A0BlocksExactly) {
  EXPECT_EQ(Block("Letter"),
            "userdict/PStoPSsaved save put\n"
            "PStoPSmatrix setmatrix\n"
            "26.166271 0.000000 translate\n"
            "0.940618 dup scale\n"
            "userdict/PStoPSmatrix matrix currentmatrix put\n"
            "userdict/PStoPSclip{0 0 moveto\n"
            "650.636364 0 rlineto 0 842.000000 rlineto -650.636364 0 rlineto\n"
            "closepath}put initclip\n"
            "PStoPSxform concat\n");
  // A turned page. After the 90 degree rotation the page's height runs to the left, so the origin
  // is first moved right by the scaled height, 842 * 0.498251 = 419.527, to bring the page back
  // onto the paper.
  EXPECT_EQ(Block("a6"),
            "userdict/PStoPSsaved save put\n"
            "PStoPSmatrix setmatrix\n"
            "419.527559 0.589148 translate\n"
            "90 rotate\n"
            "0.498251 dup scale\n"
            "userdict/PStoPSmatrix matrix currentmatrix put\n"
            "userdict/PStoPSclip{0 0 moveto\n"
            " 597.364865 0 rlineto 0 842.000000 rlineto -597.364865 0 rlineto\n"
            " closepath}put initclip\n"
            "PStoPSxform concat\n");
  EXPECT_EQ(Block("4a0"),
            "userdict/PStoPSsaved save put\n"
            "PStoPSmatrix setmatrix\n"
            "2.245497 0.000000 translate\n"
            "8.005686 dup scale\n"
            "userdict/PStoPSmatrix matrix currentmatrix put\n"
            "userdict/PStoPSclip{0 0 moveto 595.560976 0 rlineto 0 842.000000 rlineto "
            "-595.560976 0 rlineto\n"
            " closepath}put initclip\n"
            "PStoPSxform concat\n");
  // The paper's own line goes with it.
  EXPECT_NE(Header("t", "Letter").find("%%BeginSetup\n%%IncludeFeature: *PageSize Letter\n"
                                       "%%EndSetup\n"),
            std::string::npos);
}

// One expected fitting block and the paper names that must give it. The numbers are kept as text
// because the digits themselves are compared: "-0.000000" and "0.000000" are different output
// though equal in value. The rows fill the members by position, so their order here matters.
struct Fit {
  std::vector<std::string> names;
  std::string tx, ty;
  bool rotated;
  std::string scale, width, height;
  int layout;
};

// The block the row asks for, built from the layout rules.
std::string Expected(Fit const& f) {
  // The layouts differ only in white space around the clip path. Layout 1 breaks the line before
  // the width and puts a space before both the width and closepath, layout 2 breaks it without
  // spaces, and layout 3 keeps the width on the moveto line and has the space before closepath.
  std::string const first = f.layout == 1 ? "\n " : f.layout == 2 ? "\n" : " ";
  std::string const second = f.layout == 2 ? "" : " ";
  // The path goes right by the width, up by the height and back left by the width, so the width is
  // used twice, the second time behind a literal minus sign.
  return "userdict/PStoPSsaved save put\nPStoPSmatrix setmatrix\n" + f.tx + " " + f.ty +
         " translate\n" + (f.rotated ? "90 rotate\n" : "") + f.scale + " dup scale\n" +
         "userdict/PStoPSmatrix matrix currentmatrix put\n" + "userdict/PStoPSclip{0 0 moveto" +
         first + f.width + " 0 rlineto 0 " + f.height + " rlineto -" + f.width + " 0 rlineto\n" +
         second + "closepath}put initclip\n" + "PStoPSxform concat\n";
}

// Each spelling is listed, as names are matched with their case. In many rows one shift is zero
// because the page fills the paper in that direction: Legal scales 595 to its width of 612, and
// the height of 1008 leaves (1008 - 842 * 1.028571) / 2 = 70.971 below and above.
TEST(PSHeaderTest, EveryFitRowUnderEachOfItsNames) {
  std::vector<Fit> const table = {
      {{"a0", "A0"}, "1.122749", "0.000000", false, "4.002843", "595.560976", "842.000000", 1},
      {{"a1", "A1"}, "1.001552", "0.000000", false, "2.831279", "595.707491", "842.000000", 1},
      {{"a2", "A2"}, "0.769260", "-0.000000", false, "2.003105", "595.768067", "842.000000", 1},
      {{"a3", "A3"}, "0.189430", "0.000000", false, "1.414489", "595.267842", "842.000000", 1},
      {{"a5", "A5"}, "0.271378", "0.000000", false, "0.706651", "595.768067", "842.000000", 2},
      {{"a6", "A6"}, "419.527559", "0.589148", true, "0.498251", "597.364865", "842.000000", 1},
      {{"a7", "A7"}, "297.239992", "0.000000", true, "0.352544", "595.000000", "844.256757", 1},
      {{"a8", "A8"}, "209.177794", "0.000000", true, "0.247734", "595.000000", "846.730769", 1},
      {{"a9", "A9"}, "147.401575", "0.360222", true, "0.175061", "599.115385", "842.000000", 1},
      {{"a10", "A10"}, "104.588897", "0.000000", true, "0.123867", "595.000000", "846.730769", 1},
      {{"2a0", "2a", "2A", "2A0"}, "0.585782", "0.000000", false, "5.662558", "595.206897",
       "842.000000", 1},
      {{"4a0", "4a", "4A", "4A0"}, "2.245497", "0.000000", false, "8.005686", "595.560976",
       "842.000000", 3},
      {{"b0", "B0"}, "1.127798", "0.000000", false, "4.760319", "595.473833", "842.000000", 1},
      {{"b1", "B1"}, "0.494885", "0.000000", false, "3.366563", "595.294000", "842.000000", 1},
      {{"b2", "B2"}, "0.563899", "0.000000", false, "2.380160", "595.473833", "842.000000", 1},
      {{"b3", "B3"}, "0.000000", "0.652683", false, "1.681731", "595.000000", "842.776204", 1},
      {{"b4", "B4"}, "0.782726", "0.000000", false, "1.188397", "596.317280", "842.000000", 1},
      {{"b5", "B5"}, "0.000000", "1.329187", false, "0.838483", "595.000000", "845.170455", 1},
      {{"b6", "B6"}, "0.892139", "-0.000000", false, "0.592515", "598.011364", "842.000000", 1},
      {{"b7", "B7"}, "0.000000", "0.664593", false, "0.419242", "595.000000", "845.170455", 1},
      {{"b8", "B8"}, "0.000000", "0.371601", false, "0.295375", "595.000000", "844.516129", 1},
      {{"b9", "B9"}, "0.265958", "0.000000", false, "0.208727", "597.548387", "842.000000", 1},
      {{"b10", "B10"}, "0.000000", "0.185800", false, "0.147687", "595.000000", "844.516129", 1},
      {{"2b0", "2B0"}, "0.989769", "0.000000", false, "6.733125", "595.294000", "842.000000", 1},
      {{"4b0", "4B0"}, "2.255597", "0.000000", false, "9.520639", "595.473833", "842.000000", 1},
      {{"letter", "Letter"}, "26.166271", "0.000000", false, "0.940618", "650.636364",
       "842.000000", 2},
      {{"legal", "Legal"}, "0.000000", "70.971429", false, "1.028571", "595.000000",
       "980.000000", 2},
      {{"tabloid", "Tabloid"}, "0.000000", "51.610084", false, "1.331092", "595.000000",
       "919.545455", 2},
      {{"statement", "Statement"}, "0.000000", "25.805042", false, "0.665546", "595.000000",
       "919.545455", 2},
      {{"executive", "Executive"}, "15.605701", "0.000000", false, "0.855107", "631.500000",
       "842.000000", 2},
      {{"folio", "Folio"}, "0.000000", "34.971429", false, "1.028571", "595.000000",
       "910.000000", 2},
  };
  // The name is added to the failure message, since a row's spellings share one expected block and
  // the texts alone would not tell them apart.
  for (Fit const& row : table)
    for (std::string const& name : row.names) EXPECT_EQ(Block(name), Expected(row)) << name;
}

// Near misses of known names: other case, a leading or trailing space, an extra zero, a number
// past the last size. None is corrected to the nearest paper, yet each still reaches the feature
// line exactly as given. A4 is in the list because it is accepted but needs no fitting.
TEST(PSHeaderTest, PapersOutsideTheTableGetNoBlock) {
  for (char const* paper : {"A4", "a4", "LETTER", "a04", "A11", "letter ", " Letter", "x"}) {
    EXPECT_EQ(Block(paper), "") << paper;
    EXPECT_NE(Header("t", paper).find(std::string("%%IncludeFeature: *PageSize ") + paper + "\n"),
              std::string::npos)
        << paper;
  }
}

// A paper that starts with the bounding box keyword is written as a comment line of its own,
// before the setup section, and then the feature line and the fitting block are both left out.
TEST(PSHeaderTest, BoundingBoxPapers) {
  std::string const box = "BoundingBox: 10 20 300 400";
  EXPECT_EQ(Header("t", box),
            Comments("t", "9:5:7 3/2/2026", "ada", "%%" + box + "\n", "") + kBody + kEnd);
  // The first twelve characters decide, exactly as written.
  EXPECT_EQ(Header("t", "BoundingBox:"),
            Comments("t", "9:5:7 3/2/2026", "ada", "%%BoundingBox:\n", "") + kBody + kEnd);
  // One letter in the wrong case is enough to make the text an ordinary paper name, which goes
  // into the feature line whole, numbers included.
  std::string const other = "Boundingbox: 10 20 300 400";
  EXPECT_EQ(Header("t", other),
            Comments("t", "9:5:7 3/2/2026", "ada", "",
                     "%%IncludeFeature: *PageSize " + other + "\n") + kBody + kEnd);
  // Without its colon the keyword has eleven characters, one short of the prefix, so this too is
  // treated as a paper name.
  EXPECT_EQ(Header("t", "BoundingBox"),
            Comments("t", "9:5:7 3/2/2026", "ada", "",
                     "%%IncludeFeature: *PageSize BoundingBox\n") + kBody + kEnd);
}

// The title line is kept, with the space after its colon, so the later lines do not move up. The
// second check looks across the line feed, which Lines has dropped, to show that the creator line
// follows at once.
TEST(PSHeaderTest, EmptyTitle) {
  EXPECT_EQ(Lines(Header("", ""))[1], "%%Title: ");
  EXPECT_NE(Header("", "").find("%%Title: \n%%Creator"), std::string::npos);
}

// A line feed inside a value would start a new line, which an interpreter would run as code or
// read as another comment. Each control byte must therefore become one space: the "\r\n" in the
// first title turns into two, giving "a showpage  %%EOF".
TEST(PSHeaderTest, HostileTitleUserAndPaperEachStayOneLine) {
  std::string const normal = Header("t", "");
  std::size_t const lines = Lines(normal).size();
  // The last title is joined from pieces because a zero byte inside a literal would end the string
  // there. Its escape byte becomes a space while the printable "[0m" after it stays.
  struct Case {
    std::string title, paper, user;
    std::string line;  // the line they land on, as it must read
  } const cases[] = {
      {"a\nshowpage\r\n%%EOF", "", "ada", "%%Title: a showpage  %%EOF"},
      {"t", "", "eve\n(x) print quit", "%%For: eve (x) print quit"},
      {"t", "A4\nerasepage", "ada", "%%IncludeFeature: *PageSize A4 erasepage"},
      {"t", "BoundingBox: 0 0 1 1\nquit", "ada", "%%BoundingBox: 0 0 1 1 quit"},
      {std::string("tab\tbell\a\x1b[0m del\x7f nul") + '\0' + "end", "", "ada",
       "%%Title: tab bell  [0m del  nul end"},
  };
  for (Case const& c : cases) {
    std::string const text = Header(c.title, c.paper, When(9, 5, 7, 3, 2, 2026), c.user);
    std::vector<std::string> got = Lines(text);
    // The count is the same for the bounding box case as well, since that paper adds its own line
    // and drops the feature line.
    EXPECT_EQ(got.size(), lines) << c.line;
    // Looks for the entire line, not a part of it, so leftover text before or after the value also
    // fails.
    EXPECT_NE(std::find(got.begin(), got.end(), c.line), got.end()) << text;
  }
  // Text outside the control bytes, UTF-8 included, is written as given.
  EXPECT_EQ(Lines(Header("Häm (B) \\ % ~", ""))[1], "%%Title: Häm (B) \\ % ~");
}

// Covers the forms called without a time and user, whose output changes from run to run and so
// can't be compared with a constant.
TEST(PSHeaderTest, PublicFormsDateNowForTheCurrentUser) {
  // The clock is read on both sides of the call, because the second may change while the header is
  // being written.
  std::time_t const before = std::time(nullptr);
  std::string const text = Written([](std::ofstream& out) { PSHeader(out, "now"); });
  std::time_t const after = std::time(nullptr);
  std::vector<std::string> lines = Lines(text);
  ASSERT_GT(lines.size(), 5u);
  // One of the seconds the call spanned.
  bool dated = false;
  // Tries each second from the first reading to the last, usually one or two, and accepts a match
  // with any. The date is built in local time, with 1 added to the month and 1900 to the year, the
  // reverse of what When does.
  for (std::time_t t = before; t <= after; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    std::string const date = std::to_string(local.tm_hour) + ":" + std::to_string(local.tm_min) +
                             ":" + std::to_string(local.tm_sec) + " " +
                             std::to_string(local.tm_mday) + "/" +
                             std::to_string(local.tm_mon + 1) + "/" +
                             std::to_string(local.tm_year + 1900);
    dated = dated || lines[3] == "%%CreationDate: " + date;
  }
  EXPECT_TRUE(dated) << lines[3];
  // The name belongs to the effective user id, not to a login name or an environment variable. An
  // id without an entry in the password database gives null and stops the test here.
  passwd* me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(lines[4], std::string("%%For: ") + me->pw_name);
  EXPECT_NE(text.find(kA4), std::string::npos);

  // With a paper given and no time, the fitting block must still be chosen; its shift line is
  // enough to tell Legal from the default A4.
  std::string const legal = Written([](std::ofstream& out) { PSHeader(out, "now", "Legal"); });
  EXPECT_NE(legal.find("0.000000 70.971429 translate\n"), std::string::npos);
}

// The three lines undo the header from the inside out. $F2psEnd restores the state saved by
// $F2psBegin and closes its dictionary, rs then restores the earlier save made in the prologue,
// and showpage puts out the page.
TEST(PSTailTest, ClosesThePageAndReturnsTheStream) {
  std::string const text = Written([](std::ofstream& out) {
    out << "x\n";
    // The returned reference must be the stream passed in, so that writing can go on through it;
    // the text before and after shows that the trailer is added in place.
    std::ofstream& same = PSTail(out);
    EXPECT_EQ(&same, &out);
    same << "after\n";
  });
  EXPECT_EQ(text, "x\n$F2psEnd\nrs\nshowpage\nafter\n");
}

}  // namespace
