#ifndef QEL_APPSERVICES_HUEWORKS_COLOURSCHEME_H
#define QEL_APPSERVICES_HUEWORKS_COLOURSCHEME_H

// Named ways of turning a property into a colour: tables from string or int keys, and ramps over
// float thresholds between a below and an above colour; and the twelve schemes the system starts
// with.

#include <ostream>
#include <string>
#include <vector>

#include "qel_export.h"

// Colours are held by name and by their number in the named-colour table, looked up when the
// scheme is set. A float scheme of n entries: colour 0 below the first threshold, colour n - 1
// above the last, keys 1 to n - 2 the ascending thresholds of the ramp colours 1 to n - 2.
class QEL_EXPORT CColourScheme {
 public:
  int default_colour;
  int mix_mode;  // GetRGB mixes in HSV when 2, in RGB otherwise
  int nColours;
  std::vector<int> int_scheme;
  std::vector<float> float_scheme;
  std::vector<std::string> string_scheme;
  std::vector<std::string> colours;
  std::vector<int> colour_codes;
  std::string type;  // "string", "int" or "float"; empty before a Set
  int blend_type;    // handed to colour vectors: 0 steps, 1 RGB, 2 HSV
  int colour_wheel_direction;

  CColourScheme();

  // Each Set replaces the count, its own kind of keys, the colours and the type; the other kinds
  // of keys stay. A negative n reads as 0 and a null string as empty. The list forms return 1
  // and change nothing when the two lists differ in length.
  int SetSchemeString(int n, char** keys, char** colourNames);
  int SetSchemeString(std::vector<std::string> const& keys,
                      std::vector<std::string> const& colourNames);
  int SetSchemeInt(int n, int* keys, char** colourNames);
  int SetSchemeInt(std::vector<int> const& keys, std::vector<std::string> const& colourNames);
  int SetSchemeFloat(int n, double* keys, char** colourNames);
  int SetSchemeFloat(std::vector<float> const& keys, std::vector<std::string> const& colourNames);

  // The ramp position of a value: -1 below the first threshold, n - 2 above the last, else
  // from 0 to n - 3. -1 for a value that is not a number and on a scheme that is no ramp (not
  // "float", or fewer than three entries).
  double GetFColour(double x);
  // The colour of a value (red, green, blue, alpha): the below or above colour as the table
  // holds it, or the mix of the two ramp colours around the value, alpha mixed alike. A value
  // that is not a number gives the below colour; a scheme that is no ramp the table colour of
  // its default colour number.
  std::vector<double> GetRGB(double x);

  std::vector<int> GetSchemeCodes();
  std::vector<std::string> GetSchemeColours();
  std::vector<std::string> GetSchemeString();
  std::vector<int> GetSchemeInt();
  std::vector<float> GetSchemeFloat();

  // "Print <n>", then each entry's key and colour name, on standard output.
  std::ostream& Print();

 private:
  bool IsRamp() const;
  void SetColours(std::vector<std::string> names, std::string const& kind);
};

// The twelve default schemes, owned and found by name.
class QEL_EXPORT CColourSchemes {
 public:
  CColourScheme* atomtype;
  CColourScheme* restype;
  CColourScheme* bvalue;
  CColourScheme* res_sas;
  CColourScheme* atom_sas;
  CColourScheme* res_contact;
  CColourScheme* atom_contact;
  CColourScheme* occupancy;
  CColourScheme* charge;
  CColourScheme* secstr;
  CColourScheme* mainside;
  CColourScheme* thru_chain;

  // The colour table must hold the schemes' colour names by now.
  CColourSchemes();
  ~CColourSchemes();
  CColourSchemes(const CColourSchemes&) = delete;
  CColourSchemes& operator=(const CColourSchemes&) = delete;

  // The held scheme (not a copy); null for an unknown name.
  CColourScheme* GetScheme(std::string name);
  // "str", "int" or "float"; "" for an unknown name.
  std::string GetMode(std::string name);
};

#endif
