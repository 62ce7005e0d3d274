/*
 * Keeps colour schemes as parallel lists of keys and colours, and turns a number into a ramp
 * position or a mixed colour. The array setters copy C arrays into vectors, the list setters check
 * the lengths, and both end in SetColours, which stores names, table numbers, count and kind.
 * GetFColour and GetRGB ask IsRamp first and then search the same thresholds, so a change to the
 * boundaries of one has to be made in the other. CColourSchemes builds its default schemes once
 * and lends out pointers that last as long as it does.
 */
#include "appservices/hueworks/colourscheme.h"

#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>

#include "support/huemath/rgbreps.h"

namespace {

// Gives n strings whatever the input: a null array or a null element leaves empty strings in
// place, so keys and colours keep equal lengths. n must not be negative, which the callers see to.
std::vector<std::string> Strings(int n, char** texts) {
  std::vector<std::string> out(n);
  for (int i = 0; i < n && texts; ++i)
    if (texts[i]) out[i] = texts[i];
  return out;
}

// A null array gives n zeros, in step with the colour list that is built beside it.
template <class T>
std::vector<T> Values(int n, T const* values) {
  std::vector<T> out(n, T());
  for (int i = 0; i < n && values; ++i) out[i] = values[i];
  return out;
}

}  // namespace

// mix_mode steers GetRGB only, while blend_type is passed on with atom colours. They are
// independent: by default GetRGB mixes in RGB and the atom vector is asked for HSV.
CColourScheme::CColourScheme()
    : default_colour(0),
      mix_mode(1),
      nColours(0),
      blend_type(2),
      colour_wheel_direction(0) {}

void CColourScheme::SetColours(std::vector<std::string> names, std::string const& kind) {
  nColours = static_cast<int>(names.size());
  // The numbers are looked up before the names are moved out of the parameter.
  colour_codes = RGBReps::GetColourNumbers(names);
  colours = std::move(names);
  type = kind;
}

int CColourScheme::SetSchemeString(int n, char** keys, char** colourNames) {
  if (n < 0) n = 0;
  string_scheme = Strings(n, keys);
  SetColours(Strings(n, colourNames), "string");
  return 0;
}

int CColourScheme::SetSchemeString(std::vector<std::string> const& keys,
                                   std::vector<std::string> const& colourNames) {
  // The check comes before anything is assigned, so a refused call leaves the former scheme whole.
  if (keys.size() != colourNames.size()) return 1;
  string_scheme = keys;
  SetColours(colourNames, "string");
  return 0;
}

int CColourScheme::SetSchemeInt(int n, int* keys, char** colourNames) {
  if (n < 0) n = 0;
  int_scheme = Values<int>(n, keys);
  SetColours(Strings(n, colourNames), "int");
  return 0;
}

int CColourScheme::SetSchemeInt(std::vector<int> const& keys,
                                std::vector<std::string> const& colourNames) {
  if (keys.size() != colourNames.size()) return 1;
  int_scheme = keys;
  SetColours(colourNames, "int");
  return 0;
}

int CColourScheme::SetSchemeFloat(int n, double* keys, char** colourNames) {
  if (n < 0) n = 0;
  float_scheme.assign(n, 0.0f);
  // Keys are narrowed to float but compared as double. A threshold given as 0.1 is held as about
  // 0.1000000015, so the value 0.1 counts as below it.
  for (int i = 0; i < n && keys; ++i) float_scheme[i] = static_cast<float>(keys[i]);
  SetColours(Strings(n, colourNames), "float");
  return 0;
}

int CColourScheme::SetSchemeFloat(std::vector<float> const& keys,
                                  std::vector<std::string> const& colourNames) {
  if (keys.size() != colourNames.size()) return 1;
  float_scheme = keys;
  SetColours(colourNames, "float");
  return 0;
}

// Three entries are the least that leave one threshold, key 1, between the two outer colours. The
// size tests guard the indexing in GetFColour and GetRGB, since the lists are public and can be
// altered apart from the count.
bool CColourScheme::IsRamp() const {
  return type == "float" && nColours >= 3 && static_cast<int>(float_scheme.size()) >= nColours &&
         static_cast<int>(colour_codes.size()) >= nColours;
}

// Finds the interval holding x and adds the fraction covered to the interval's index. With
// thresholds 0, 50 and 100 (n = 5), 75 lies in the second interval and gives 1 + 25/50 = 1.5,
// while 101 gives 3.
double CColourScheme::GetFColour(double x) {
  if (!IsRamp() || std::isnan(x)) return -1.0;
  int const n = nColours;
  auto t = [this](int k) { return static_cast<double>(float_scheme[k]); };
  if (x < t(1)) return -1.0;
  if (x > t(n - 2)) return n - 2;
  // Reaching step i means x is at least t(i - 1), so when x < t(i) holds the divisor is above
  // zero, even if two thresholds are equal.
  for (int i = 2; i <= n - 2; ++i)
    if (x < t(i)) return (i - 2) + (x - t(i - 1)) / (t(i) - t(i - 1));
  // Only x equal to the last threshold gets here. It takes the ramp's end, 2 for n = 5, and with n
  // = 3 it gives 0.
  return n - 3;
}

std::vector<double> CColourScheme::GetRGB(double x) {
  if (!IsRamp()) return RGBReps::GetColour(static_cast<unsigned int>(default_colour));
  int const n = nColours;
  auto t = [this](int k) { return static_cast<double>(float_scheme[k]); };
  auto code = [this](int k) { return static_cast<unsigned int>(colour_codes[k]); };
  if (std::isnan(x) || x < t(1)) return RGBReps::GetColour(code(0));
  if (x > t(n - 2)) return RGBReps::GetColour(code(n - 1));
  // These starting values serve x equal to the last threshold: f = 1 takes colour n - 2 entirely.
  // They also cover n = 3, where the loop has no steps.
  int i = n - 3;
  double f = 1.0;
  for (int k = 1; k <= n - 3; ++k)
    if (x < t(k + 1)) {
      i = k;
      // With the default bvalue scheme, 75 gives i = 2 and f = 0.5, half red and half white.
      f = (x - t(k)) / (t(k + 1) - t(k));
      break;
    }
  // Alpha follows the two colours like the other components, so the ramp meets its ends.
  std::vector<double> const ca = RGBReps::GetColour(code(i));
  std::vector<double> const cb = RGBReps::GetColour(code(i + 1));
  // Alpha is mixed from the RGB entries in both modes, so it does not depend on what the HSV form
  // carries in its fourth place.
  double const alpha = (1.0 - f) * ca[3] + f * cb[3];
  std::vector<double> a = ca;
  std::vector<double> b = cb;
  if (mix_mode == 2) {
    a = RGBReps::GetColourHSV(code(i));
    b = RGBReps::GetColourHSV(code(i + 1));
  }
  std::vector<double> mixed(4);
  for (int k = 0; k < 3; ++k) mixed[k] = (1.0 - f) * a[k] + f * b[k];
  mixed[3] = alpha;
  // The mix was made in HSV in mode 2, so it is converted back; callers get RGB either way.
  return mix_mode == 2 ? RGBReps::hsvtorgb(mixed) : mixed;
}

std::vector<int> CColourScheme::GetSchemeCodes() { return colour_codes; }
std::vector<std::string> CColourScheme::GetSchemeColours() { return colours; }
std::vector<std::string> CColourScheme::GetSchemeString() { return string_scheme; }
std::vector<int> CColourScheme::GetSchemeInt() { return int_scheme; }
std::vector<float> CColourScheme::GetSchemeFloat() { return float_scheme; }

std::ostream& CColourScheme::Print() {
  std::ostringstream out;
  // The classic locale keeps a decimal point and no digit grouping whatever the global locale is.
  // Using a separate stream also leaves the formatting state of std::cout alone.
  out.imbue(std::locale::classic());
  out << "Print " << nColours << "\n";
  for (int i = 0; i < nColours; ++i) {
    std::string const name = i < static_cast<int>(colours.size()) ? colours[i] : std::string();
    if (type == "float" && i < static_cast<int>(float_scheme.size()))
      out << float_scheme[i];
    else if (type == "int" && i < static_cast<int>(int_scheme.size()))
      out << int_scheme[i];
    else if (type == "string" && i < static_cast<int>(string_scheme.size()))
      out << string_scheme[i];
    out << " " << name << "\n";
  }
  std::cout << out.str();
  return std::cout;
}

namespace {

// The caller owns the result. The setter's return code is dropped, so key and colour lists of
// different lengths would yield an empty scheme without any notice.
CColourScheme* StringScheme(std::vector<std::string> const& keys,
                            std::vector<std::string> const& colours) {
  auto* s = new CColourScheme;
  s->SetSchemeString(keys, colours);
  return s;
}

CColourScheme* FloatScheme(std::vector<float> const& keys,
                           std::vector<std::string> const& colours) {
  auto* s = new CColourScheme;
  s->SetSchemeFloat(keys, colours);
  return s;
}

}  // namespace

CColourSchemes::CColourSchemes() {
  // Element keys are two characters wide, padded on the left, and are compared exactly; "C" would
  // not match " C".
  atomtype = StringScheme({"*", " C", " O", " N", " S", " H", " P"},
                     {"grey", "green", "red", "blue", "yellow", "grey", "magenta"});
  restype = StringScheme({"*",   "PHE", "TRP", "TYR", "PRO", "VAL", "ALA", "ILE", "LEU",
                     "SER", "THR", "ASN", "GLN", "ARG", "LYS", "ASP", "GLU", "CYS",
                     "MET", "GLY", "HIS", "A",   "T",   "G",   "C",   "U",   "DA",
                     "DT",  "DG",  "DC",  "ADE", "THY", "GUA", "CYT", "URA"},
                    {"grey",   "magenta", "magenta", "magenta", "coral", "coral", "coral",
                     "coral",  "coral",   "cyan",    "cyan",    "cyan",  "cyan",  "blue",
                     "blue",   "red",     "red",     "yellow",  "yellow", "white", "light blue",
                     "red",    "yellow",  "green",   "blue",    "magenta", "red", "yellow",
                     "green",  "blue",    "red",     "yellow",  "green", "blue",  "magenta"});
  std::vector<std::string> const area = {"green", "blue", "white", "red", "yellow"};
  // The first and last keys of the float schemes are fillers that the ramp never reads. Here 0, 50
  // and 100 are the thresholds, green lies below and yellow above.
  bvalue = FloatScheme({0, 0, 50, 100, 0}, {"green", "blue", "red", "white", "yellow"});
  res_sas = FloatScheme({0, 0, 50, 200, 0}, area);
  atom_sas = FloatScheme({0, 0, 10, 20, 0}, area);
  res_contact = FloatScheme({0, 0, 25, 100, 0}, area);
  atom_contact = FloatScheme({0, 0, 10, 50, 0}, area);
  // The thresholds sit just outside 0 to 1, so that both full and zero occupancy stay on the ramp
  // despite rounding.
  occupancy = FloatScheme({0, -0.0001f, 1.0001f, 0}, {"green", "red", "white", "yellow"});
  charge = FloatScheme({0, -1, 0, 1, 0}, {"green", "red", "white", "blue", "yellow"});
  secstr = new CColourScheme;
  secstr->SetSchemeInt({0, 1, 2, 3, 4, 5, 6},
                       {"grey", "yellow", "green", "pink", "tan", "coral", "purple"});
  mainside = StringScheme({"AMINO_MAIN", "AMINO_SIDE", "OTHER"}, {"red", "blue", "white"});
  thru_chain = FloatScheme({0, 0, 0.25f, 0.5f, 0.75f, 1, 0},
                      {"white", "red", "yellow", "green", "blue", "purple", "white"});
}

// Pointers from GetScheme end here, so whoever borrows them or this object must stop using them
// first.
CColourSchemes::~CColourSchemes() {
  for (CColourScheme* s : {atomtype, restype, bvalue, res_sas, atom_sas, res_contact,
                           atom_contact, occupancy, charge, secstr, mainside, thru_chain})
    delete s;
}

// A new scheme needs a member, a line in the constructor and in the destructor's list, and its
// name both here and in GetMode.
CColourScheme* CColourSchemes::GetScheme(std::string name) {
  if (name == "atomtype") return atomtype;
  if (name == "restype") return restype;
  if (name == "secstr") return secstr;
  if (name == "bvalue") return bvalue;
  if (name == "occupancy") return occupancy;
  if (name == "charge") return charge;
  if (name == "atom_sas") return atom_sas;
  if (name == "res_sas") return res_sas;
  if (name == "atom_contact") return atom_contact;
  if (name == "res_contact") return res_contact;
  if (name == "mainside") return mainside;
  if (name == "thru_chain") return thru_chain;
  return nullptr;
}

// The string kind is spelled "str" here but "string" in CColourScheme::type, so the two cannot be
// compared directly.
std::string CColourSchemes::GetMode(std::string name) {
  if (name == "atomtype" || name == "restype" || name == "mainside") return "str";
  if (name == "secstr") return "int";
  if (name == "bvalue" || name == "occupancy" || name == "charge" || name == "atom_sas" ||
      name == "res_sas" || name == "atom_contact" || name == "res_contact" ||
      name == "thru_chain")
    return "float";
  return "";
}
