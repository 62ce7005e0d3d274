/*
 * Keeps one process-wide colour table and converts colours between RGB and HSV. The table is
 * static, so all instances see the same colours: three parallel vectors hold RGBA, HSV and name by
 * row number, and a map holds RGBA by name. Loading a file replaces the whole table, while adding
 * and deleting edit it, and each of them must keep the vectors equal in length and in step with
 * the map. The background is stored only as its complement, which loading a file leaves alone.
 */
#include "support/huemath/rgbreps.h"

#include <cmath>
#include <iostream>

#include "support/tinyutil/cnumeric.h"

std::vector<std::vector<double>> RGBReps::colours;
std::vector<std::vector<double>> RGBReps::hsv;
std::map<std::string, std::vector<double>> RGBReps::string_colours;
std::vector<std::string> RGBReps::colours_name_map;
std::vector<double> RGBReps::complement_colour;

namespace {

// Lines longer than this are skipped: the colour file format allows 1023 characters.
constexpr size_t kMaxLineLength = 1023;
constexpr double kTolerance = 1e-6;

std::vector<double> White() { return {1.0, 1.0, 1.0, 1.0}; }

double Component(std::vector<double> const& v, size_t i) { return i < v.size() ? v[i] : 0.0; }

// A name counts as present only with a non-empty definition (lookups leave empty ones behind).
bool HasColour(std::string const& name) {
  auto const it = RGBReps::string_colours.find(name);
  return it != RGBReps::string_colours.end() && !it->second.empty();
}

// "name,r,g,b,a": the numbers are the pieces between the commas after the name, each read like
// atof; missing ones repeat the last piece present (the name itself when there is no comma).
void ParseColourLine(std::string const& line, std::string& name, std::vector<double>& rgba) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // Stops at five pieces, so anything after a fifth comma is dropped. "grey,0.5" gives two pieces,
  // and 0.5 then fills all four components, alpha included.
  while (pieces.size() < 5) {
    size_t const comma = line.find(',', start);
    pieces.push_back(line.substr(start, comma == std::string::npos ? std::string::npos
                                                                    : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  name = pieces[0];
  rgba.assign(4, 0.0);
  for (size_t i = 0; i < 4; ++i) {
    std::string const& piece = i + 1 < pieces.size() ? pieces[i + 1] : pieces.back();
    rgba[i] = qelsupport::CAtof(piece.c_str());
  }
}

// One line without its end and without one trailing CR (files written on Windows). Keeps no
// more than fits a line of the format, so a file without line ends is not read into memory
// whole; too_long tells that the line was longer. False when nothing was left to read.
bool ReadLine(std::istream& in, std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  bool any = false;
  for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
    any = true;
    if (c == '\n') break;
    // Lets in one character more than the limit, as room for a CR: 1023 characters plus CR are
    // stored as 1024 and cut back to 1023 below, while 1024 without a CR count as too long.
    if (line.size() <= kMaxLineLength) {
      line.push_back(char(c));
    } else {
      too_long = true;
    }
  }
  if (!too_long && !line.empty() && line.back() == '\r') line.pop_back();
  too_long = too_long || line.size() > kMaxLineLength;
  return any;
}

}  // namespace

// Resets the shared complement to opaque black for all instances but leaves the colour table
// alone.
RGBReps::RGBReps() { SetBackgroundColour(White()); }

RGBReps::RGBReps(char const* filename) : RGBReps() { SetFile(filename); }

RGBReps::RGBReps(std::string& filename) : RGBReps(filename.c_str()) {}

RGBReps::RGBReps(std::ifstream& stream) : RGBReps() { SetFile(stream); }

bool RGBReps::SetFile(char const* filename) {
  std::ifstream stream(filename ? filename : "");
  if (!stream.is_open()) {
    std::cerr << "Cannot open colour file " << (filename ? filename : "") << "\n";
    return false;
  }
  return BuildRGBReps(stream);
}

bool RGBReps::SetFile(std::string& filename) { return SetFile(filename.c_str()); }

bool RGBReps::SetFile(std::ifstream& stream) { return BuildRGBReps(stream); }

bool RGBReps::BuildRGBReps(std::ifstream& stream) {
  if (!stream.is_open() || !stream.good()) {
    std::cerr << "Cannot read colour file\n";
    return false;
  }
  // Clearing starts only after the stream check, so a stream refused there leaves the old colours
  // in place.
  colours.clear();
  hsv.clear();
  colours_name_map.clear();
  string_colours.clear();

  bool has_default = false;
  std::string line;
  std::string name;
  std::vector<double> rgba;
  bool too_long = false;
  for (unsigned long number = 1; ReadLine(stream, line, too_long); ++number) {
    if (too_long) {
      std::cerr << "Colour file line " << number << " is longer than " << kMaxLineLength
                << " characters: skipped\n";
      continue;
    }
    ParseColourLine(line, name, rgba);
    colours.push_back(rgba);
    hsv.push_back(rgbtohsv(rgba));
    colours_name_map.push_back(name);
    // A repeated name adds another row but overwrites its map entry: lookup by name gives the last
    // definition, while GetColourNumber finds the first row.
    string_colours[name] = rgba;
    if (name == "default") has_default = true;
  }
  if (!has_default) {
    colours.push_back(White());
    hsv.push_back(rgbtohsv(White()));
    colours_name_map.push_back("default");
    string_colours["default"] = White();
  }
  return true;
}

int RGBReps::GetNumberOfColours() { return static_cast<int>(colours.size()); }

int RGBReps::GetColourNumber(std::string name) {
  for (size_t i = 0; i < colours_name_map.size(); ++i) {
    if (colours_name_map[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::vector<int> RGBReps::GetColourNumbers(std::vector<std::string> names) {
  std::vector<int> numbers;
  numbers.reserve(names.size());
  for (auto const& name : names) {
    int const number = GetColourNumber(name);
    // Unknown names become row 0 instead of -1, so the result keeps one entry per name, in order.
    numbers.push_back(number < 0 ? 0 : number);
  }
  return numbers;
}

std::string RGBReps::GetNameOfColour(unsigned int i) {
  return i < colours_name_map.size() ? colours_name_map[i] : std::string("default");
}

std::vector<double> RGBReps::GetColour(unsigned int i) {
  return i < colours.size() ? colours[i] : White();
}

// The caller owns the four doubles and releases them with delete[].
double* RGBReps::GetColourP(unsigned int i) {
  std::vector<double> const c = GetColour(i);
  double* p = new double[4];
  for (size_t k = 0; k < 4; ++k) p[k] = Component(c, k);
  return p;
}

std::vector<double> RGBReps::GetColourHSV(unsigned int i) {
  return i < hsv.size() ? hsv[i] : White();
}

std::vector<double> RGBReps::GetColour(std::string const& name) {
  // Looking a name up leaves an empty entry for it, which counts as absent.
  std::vector<double> const& found = string_colours[name];
  if (!found.empty()) return found;
  // Reached only when no colour of that name is stored, so a defined "complement" hides the
  // computed one.
  if (name == "complement") return complement_colour;
  return White();
}

std::vector<std::vector<double>> RGBReps::GetColours() { return colours; }

std::vector<std::vector<double>> RGBReps::GetColourDefinitions(std::vector<int> numbers,
                                                               int mode) {
  std::vector<std::vector<double>> const& table = mode == 2 ? hsv : colours;
  std::vector<std::vector<double>> definitions;
  definitions.reserve(numbers.size());
  for (int number : numbers) {
    if (number < 0 || static_cast<size_t>(number) >= table.size()) {
      definitions.push_back(White());
      continue;
    }
    std::vector<double> const& c = table[static_cast<size_t>(number)];
    definitions.push_back({Component(c, 0), Component(c, 1), Component(c, 2), 1.0});
  }
  return definitions;
}

// The largest component picks the hue sector. {0.2, 0.4, 0.6} has v = 0.6 and d = 0.4, so s = 2/3;
// blue is largest, so h = 4 + (0.2 - 0.4) / 0.4 = 3.5 and the hue is 210.
std::vector<double> RGBReps::rgbtohsv(std::vector<double> rgba) {
  double const r = Component(rgba, 0);
  double const g = Component(rgba, 1);
  double const b = Component(rgba, 2);
  double const alpha = Component(rgba, 3);
  double const v = std::fmax(r, std::fmax(g, b));
  double const m = std::fmin(r, std::fmin(g, b));
  double const d = v - m;
  if (std::fabs(d) < kTolerance) return {0.0, 0.0, v, alpha};
  // Reached with d not small, which takes a negative component, as in {0, -0.5, -0.5}; it avoids
  // dividing by v = 0.
  if (std::fabs(v) <= kTolerance) return {0.0, -1.0, v, alpha};
  double const s = d / v;
  double h;
  if (std::fabs(r - v) < kTolerance) {
    h = static_cast<float>(g - b) / d;
  } else if (std::fabs(g - v) < kTolerance) {
    h = 2.0 + static_cast<float>(b - r) / d;
  } else {
    h = 4.0 + static_cast<float>(r - g) / d;
  }
  double hue = 60.0 * h;
  // Reds leaning towards blue come out negative: {1, 0, 0.25} gives h = -0.25, or -15 degrees,
  // hence 345.
  if (hue < 0.0) hue += 360.0;
  // A hue just below 0 rounds to exactly 360 when 360 is added: that is red, hue 0.
  if (hue >= 360.0) hue = 0.0;
  return {hue, s, v, alpha};
}

std::vector<double> RGBReps::hsvtorgb(std::vector<double> hsva) {
  double hue = Component(hsva, 0);
  double const s = Component(hsva, 1);
  double const v = Component(hsva, 2);
  double const alpha = Component(hsva, 3);
  // Black is grey of value 0 like any other grey, so it survives a round trip through HSV.
  if (std::fabs(s) < kTolerance) return {v, v, v, alpha};
  // Hues from blending or from rgbtohsv may reach 360 or leave the circle.
  if (!std::isfinite(hue)) hue = 0.0;
  hue = std::fmod(hue, 360.0);
  if (hue < 0.0) hue += 360.0;
  // Without this, a tiny negative hue rounded up to 360 would give i = 6 and f = 0 and land in the
  // default case, which would return magenta for red.
  if (hue >= 360.0) hue = 0.0;
  double const h = hue / 60.0;
  // i is the 60-degree sector and f the position within it. {210, 2/3, 0.6} gives h = 3.5, i = 3,
  // f = 0.5, p = 0.2 and q = 0.4, and case 3 returns {0.2, 0.4, 0.6}.
  int const i = static_cast<int>(std::floor(h));
  double const f = h - i;
  double const p = v * (1.0 - s);
  double const q = v * (1.0 - s * f);
  double const t = v * (1.0 - s * (1.0 - f));
  switch (i) {
    case 0: return {v, t, p, alpha};
    case 1: return {q, v, p, alpha};
    case 2: return {p, v, t, alpha};
    case 3: return {p, q, v, alpha};
    case 4: return {t, p, v, alpha};
    default: return {v, p, q, alpha};
  }
}

namespace {

// Reads four doubles from in and returns a new array that the caller releases with delete[]. The
// type of convert selects the vector overloads, so the array overloads below do not call
// themselves.
double* ConvertArray(double const* in, std::vector<double> (*convert)(std::vector<double>)) {
  std::vector<double> const out = convert({in[0], in[1], in[2], in[3]});
  double* result = new double[4];
  result[0] = out[0];
  result[1] = out[1];
  result[2] = out[2];
  result[3] = in[3];
  return result;
}

}  // namespace

double* RGBReps::rgbtohsv(double* rgba) {
  return ConvertArray(rgba, &rgbtohsv);
}

double* RGBReps::hsvtorgb(double* hsva) {
  return ConvertArray(hsva, &hsvtorgb);
}

void RGBReps::SetBackgroundColour(std::vector<double> colour) {
  // An empty colour (what "complement" gives before any background) counts as black.
  complement_colour = {1.0 - Component(colour, 0), 1.0 - Component(colour, 1),
                       1.0 - Component(colour, 2), 1.0};
}

// An unknown name is looked up as white and so gives a black complement.
void RGBReps::SetBackgroundColour(std::string name) { SetBackgroundColour(GetColour(name)); }

void RGBReps::AddColour(std::string name, double r, double g, double b, double a) {
  std::vector<double> const rgba{r, g, b, a};
  std::vector<double> const hsva = rgbtohsv(rgba);
  // This test must come before string_colours is written at the end: writing first would make a
  // new name look present, and no row would be added for it. A name already present has all its
  // rows overwritten.
  if (HasColour(name)) {
    for (size_t i = 0; i < colours_name_map.size(); ++i) {
      if (colours_name_map[i] != name) continue;
      colours[i] = rgba;
      hsv[i] = hsva;
    }
  } else {
    colours.push_back(rgba);
    hsv.push_back(hsva);
    colours_name_map.push_back(name);
  }
  string_colours[name] = rgba;
}

void RGBReps::ChangeColour(std::string name, double r, double g, double b, double a) {
  if (!HasColour(name)) {
    std::cerr << "Colour " << name << " does not exist cannot change\n";
    return;
  }
  AddColour(name, r, g, b, a);
}

// Moves the surviving rows down in order, so the numbers of later colours shrink. Deleting A from
// A, B, A, C moves B to 0 and C to 1, and kept ends at 2.
void RGBReps::DeleteColour(std::string name) {
  if (!HasColour(name)) return;
  string_colours.erase(name);
  size_t kept = 0;
  for (size_t i = 0; i < colours_name_map.size(); ++i) {
    if (colours_name_map[i] == name) continue;
    // Moving a vector onto itself could leave it empty, so rows already in place are skipped.
    if (kept != i) {
      colours[kept] = std::move(colours[i]);
      hsv[kept] = std::move(hsv[i]);
      colours_name_map[kept] = std::move(colours_name_map[i]);
    }
    ++kept;
  }
  colours.resize(kept);
  hsv.resize(kept);
  colours_name_map.resize(kept);
}
