/*
 * Builds the PostScript that comes before and after a one-page drawing and writes it to the
 * caller's stream. The shorter header calls supply an empty paper, the present time and the
 * current user, then pass on to the last one, which gathers the whole prologue in one string.
 * There the paper decides between a bounding box line and a page size with, where the table has a
 * row, a fitting block. Header and tail are a pair: the header leaves a saved state on the
 * PostScript stack and an opened drawing section, and the tail closes both in reverse order.
 */
#include "export/inkpage/psheader.h"

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Indexed by colour number: entry i becomes the body of "/col" i. Changing the order recolours
// drawings that refer to the numbers.
char const* const kColours[32][3] = {
    {"0.000", "0.000", "0.000"}, {"0.000", "0.000", "1.000"}, {"0.000", "1.000", "0.000"},
    {"0.000", "1.000", "1.000"}, {"1.000", "0.000", "0.000"}, {"1.000", "0.000", "1.000"},
    {"1.000", "1.000", "0.000"}, {"1.000", "1.000", "1.000"}, {"0.000", "0.000", "0.560"},
    {"0.000", "0.000", "0.690"}, {"0.000", "0.000", "0.820"}, {"0.530", "0.810", "1.000"},
    {"0.000", "0.560", "0.000"}, {"0.000", "0.690", "0.000"}, {"0.000", "0.820", "0.000"},
    {"0.000", "0.560", "0.560"}, {"0.000", "0.690", "0.690"}, {"0.000", "0.820", "0.820"},
    {"0.560", "0.000", "0.000"}, {"0.690", "0.000", "0.000"}, {"0.820", "0.000", "0.000"},
    {"0.560", "0.000", "0.560"}, {"0.690", "0.000", "0.690"}, {"0.820", "0.000", "0.820"},
    {"0.500", "0.190", "0.000"}, {"0.630", "0.250", "0.000"}, {"0.750", "0.380", "0.000"},
    {"1.000", "0.500", "0.500"}, {"1.000", "0.630", "0.630"}, {"1.000", "0.750", "0.750"},
    {"1.000", "0.880", "0.880"}, {"1.000", "0.840", "0.000"},
};

// Short name, then the operator it stands for. The header's last lines and the tail use some of
// these themselves (sc, slw, rs), so those cannot be dropped or renamed here alone.
char const* const kShorthands[24][2] = {
    {"cp", "closepath"},   {"ef", "eofill"},      {"gr", "grestore"},  {"gs", "gsave"},
    {"sa", "save"},        {"rs", "restore"},     {"l", "lineto"},     {"m", "moveto"},
    {"rm", "rmoveto"},     {"n", "newpath"},      {"s", "stroke"},     {"sh", "show"},
    {"slc", "setlinecap"}, {"slj", "setlinejoin"}, {"slw", "setlinewidth"},
    {"srgb", "setrgbcolor"}, {"rot", "rotate"},   {"sc", "scale"},     {"sd", "setdash"},
    {"ff", "findfont"},    {"sf", "setfont"},     {"scf", "scalefont"}, {"sw", "stringwidth"},
    {"tr", "translate"},
};

// Remembers the matrix in force at the start and redefines initmatrix, initclip and initgraphics
// to go back to PStoPSmatrix and PStoPSclip instead of the device's defaults. A fitting block
// later replaces those two values, so a drawing that resets its graphics state stays fitted.
char const kFitPrologue[] =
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
    "10 setmiterlimit}bind def\n";

// One row of the fitting table: the names it answers to and how A4 is placed on that paper.
// The numbers are kept as the text that is written.
struct FitRow {
  // Matched exactly, case included, so each accepted spelling has to be listed.
  std::vector<char const*> names;
  char const* translate_x;
  char const* translate_y;
  // When set, translate_x is the scaled height of the drawing: a quarter turn makes it grow
  // leftwards from the origin. For a6 that is 842 * 0.498251, about 419.53.
  bool rotated;
  char const* scale;
  // Clip sizes are in the drawing's units, before scaling. For letter, 650.636364 * 0.940618 is
  // about 612 and 842 * 0.940618 about 792, the paper in points.
  char const* clip_width;
  char const* clip_height;
  // Chooses only the white space in the clip path (see FitBlock); the shape is the same for each
  // value.
  int layout;
};

std::vector<FitRow> const& FitTable() {
  static std::vector<FitRow> const rows = {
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
  return rows;
}

// The pointer stays valid for the rest of the program, since the table is a static that is never
// changed.
FitRow const* FitFor(std::string const& paper) {
  for (FitRow const& row : FitTable())
    for (char const* name : row.names)
      if (paper == name) return &row;
  // A4 has no row and ends here like an unknown name: the drawing is then placed unscaled.
  return nullptr;
}

std::string FitBlock(FitRow const& row) {
  // The two separators inside the clip path line, by layout.
  char const* first = " ";
  char const* second = " ";
  if (row.layout == 1) {
    first = "\n ";
  } else if (row.layout == 2) {
    first = "\n";
    second = "";
  }
  std::string cw = row.clip_width, ch = row.clip_height;
  // Starts from the remembered matrix, so the offsets that follow are in the paper's points;
  // translating after the scale would multiply them by it.
  std::string block = "userdict/PStoPSsaved save put\nPStoPSmatrix setmatrix\n";
  block += std::string(row.translate_x) + " " + row.translate_y + " translate\n";
  if (row.rotated) block += "90 rotate\n";
  block += std::string(row.scale) + " dup scale\n";
  // Has to come before initclip below, which sets PStoPSmatrix before it runs the clip path.
  block += "userdict/PStoPSmatrix matrix currentmatrix put\n";
  block += "userdict/PStoPSclip{0 0 moveto" + std::string(first) + cw + " 0 rlineto 0 " + ch +
           " rlineto -" + cw + " 0 rlineto\n" + second + "closepath}put initclip\n";
  block += "PStoPSxform concat\n";
  return block;
}

// Comment lines take these texts verbatim; a line break in one would start a line of PostScript
// that printers run, so every control byte becomes a blank.
std::string OneLine(std::string text) {
  for (char& ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20; the cast
    // lets UTF-8 text through unchanged.
    unsigned char const c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) ch = ' ';
  }
  return text;
}

// Tries the password entry of the effective user, then the login name, then settles for a fixed
// word, so the result is never empty.
std::string CurrentUser() {
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  // The call also returns 0 when there is no such user, with `found` left null. The name points
  // into `buffer`, and returning it as a string copies it in time.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name && found->pw_name[0])
    return found->pw_name;
  char login[136];
  if (getlogin_r(login, sizeof login) == 0 && login[0]) return login;
  return "unknown";
}

}  // namespace

void PSHeader(std::ofstream& out, std::string const& title) { PSHeader(out, title, ""); }

void PSHeader(std::ofstream& out, std::string const& title, std::string const& paper) {
  std::time_t const now = std::time(nullptr);
  std::tm when{};
  localtime_r(&now, &when);
  PSHeader(out, title, paper, when, CurrentUser());
}

void PSHeader(std::ofstream& out, std::string const& title, std::string const& paper_,
              std::tm const& when, std::string const& user) {
  std::string const paper = paper_.empty() ? std::string("A4") : OneLine(paper_);
  // A shorter paper name simply compares unequal. "BoundingBox: 0 0 200 100" gives the line
  // "%%BoundingBox: 0 0 200 100" and neither a page size nor a fitting block.
  bool const bounding_box = paper.compare(0, 12, "BoundingBox:") == 0;
  using std::to_string;

  std::string h;
  h.reserve(8192);
  h += "%!PS-Adobe-2.0\n";
  h += "%%Title: " + OneLine(title) + "\n";
  h += "%%Creator: Qelvo Version 1.0\n";
  // Numbers are not padded, months count from 0 and years from 1900: five past nine and three
  // seconds on 7 March 2024 reads "9:5:3 7/3/2024".
  h += "%%CreationDate: " + to_string(when.tm_hour) + ":" + to_string(when.tm_min) + ":" +
       to_string(when.tm_sec) + " " + to_string(when.tm_mday) + "/" +
       to_string(when.tm_mon + 1) + "/" + to_string(when.tm_year + 1900) + "\n";
  h += "%%For: " + OneLine(user) + "\n";
  h += "%%Orientation: Portrait\n";
  h += "%%Pages: 1\n";
  if (bounding_box) h += "%%" + paper + "\n";
  h += "%%BeginSetup\n";
  if (!bounding_box) h += "%%IncludeFeature: *PageSize " + paper + "\n";
  h += "%%EndSetup\n%%Magnification: 1.0000\n%%EndComments\n";

  h += "/$F2psDict 200 dict def\n$F2psDict begin\n$F2psDict /mtrx matrix put\n";
  h += "/col-1 {0 setgray} bind def\n";
  // The colours can use srgb before it is defined: bind replaces only names of operators, so srgb
  // is looked up when a colour is run.
  for (int i = 0; i < 32; ++i)
    h += "/col" + to_string(i) + " {" + kColours[i][0] + " " + kColours[i][1] + " " +
         kColours[i][2] + " srgb} bind def\n";
  // Takes the dictionary off again, so that the definitions below land in userdict, where the
  // fitting block puts its new values. The colours are reachable only once $F2psBegin opens it
  // anew.
  h += "\nend\n";

  h += kFitPrologue;

  // The saved state stays on the operand stack until the tail's "rs" takes it, so what is written
  // between must leave the stack balanced.
  h += "save\n\n";
  for (auto const& s : kShorthands) h += std::string("/") + s[0] + " {" + s[1] + "} bind def\n";
  // Takes a fraction t and moves each part c of the current colour to c + (1 - c) * t: 0.4 with t
  // = 0.25 gives 0.55, and t = 1 gives white. Each roll brings the next part beside one of the
  // three copies of t.
  h += "/tnt {dup dup currentrgbcolor\n"
       "  4 -2 roll dup 1 exch sub 3 -1 roll mul add\n"
       "  4 -2 roll dup 1 exch sub 3 -1 roll mul add\n"
       "  4 -2 roll dup 1 exch sub 3 -1 roll mul add srgb}\n"
       "  bind def\n";
  // The darker counterpart: each part is multiplied by t, so 0.4 with 0.25 gives 0.1 and t = 0
  // gives black.
  h += "/shd {dup dup currentrgbcolor 4 -2 roll mul 4 -2 roll mul\n"
       "  4 -2 roll mul srgb} bind def\n";
  h += "/$F2psBegin {$F2psDict begin /$F2psEnteredState save def} def\n";
  // "end" comes last because $F2psEnteredState is found in the dictionary it closes.
  h += "/$F2psEnd {$F2psEnteredState restore end} def\n";
  h += "%%Page: 1 1\n";

  if (!bounding_box)
    if (FitRow const* row = FitFor(paper)) h += FitBlock(*row);

  // zsortps takes the header to end at a line that is exactly "$F2psBegin", so it must stay alone
  // on its line and last.
  h += "10 setmiterlimit\n 1.00000 1.00000 sc\n%\n% Qelvo Lines Begin\n%\n0.100 slw\n$F2psBegin\n";
  out.write(h.data(), static_cast<std::streamsize>(h.size()));
}

std::ofstream& PSTail(std::ofstream& out) {
  // Inner state first, then the outer one. That restore also drops the shorthands, defined after
  // the save, so anything after "rs" needs full operator names.
  out << "$F2psEnd\nrs\nshowpage\n";
  return out;
}
