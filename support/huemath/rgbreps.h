#ifndef QEL_SUPPORT_RGBREPS_H
#define QEL_SUPPORT_RGBREPS_H

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "qel_export.h"

// The process-wide table of named colours. Every member is static: all instances, and code that
// makes none, share one table. Colours are RGBA quadruples of doubles (0 to 1, not clamped),
// known by their number (position in the table) and by their name. The table starts empty.
//
// Colour file: one colour per line, "name,r,g,b,a". Missing numbers repeat the last piece given;
// a line without a comma is the name and all four numbers at once. When no line defines
// "default", a white "default" is appended.
class QEL_EXPORT RGBReps {
 public:
  // RGBA of each colour, by number.
  static std::vector<std::vector<double>> colours;
  // (H, S, V, alpha) of each colour, parallel to colours.
  static std::vector<std::vector<double>> hsv;
  // Name to RGBA; for a name defined twice, the later definition. An empty value means absent.
  static std::map<std::string, std::vector<double>> string_colours;
  // Name of each colour, parallel to colours; a name may occur more than once.
  static std::vector<std::string> colours_name_map;
  // What the name "complement" gives: the complement of the background colour.
  static std::vector<double> complement_colour;

  // Each constructor sets the background to white (complement black); those given a file or a
  // stream then load it.
  RGBReps();
  explicit RGBReps(char const* filename);
  explicit RGBReps(std::string& filename);
  explicit RGBReps(std::ifstream& stream);

  // Load a colour file, replacing the colours; the background stays. A file that cannot be read
  // leaves the table as it was, prints a message on standard error and gives false.
  static bool SetFile(char const* filename);
  static bool SetFile(std::string& filename);
  static bool SetFile(std::ifstream& stream);
  static bool BuildRGBReps(std::ifstream& stream);

  static int GetNumberOfColours();
  // Number of the first colour of that name, -1 when there is none.
  static int GetColourNumber(std::string name);
  // One number per name, 0 (not -1) for a name not in the table.
  static std::vector<int> GetColourNumbers(std::vector<std::string> names);
  // "default" when i is out of range.
  static std::string GetNameOfColour(unsigned int i);
  // Out-of-range numbers and unknown names give white.
  static std::vector<double> GetColour(unsigned int i);
  // A new double[4]; the caller frees it with delete[].
  static double* GetColourP(unsigned int i);
  static std::vector<double> GetColourHSV(unsigned int i);
  static std::vector<double> GetColour(std::string const& name);
  static std::vector<std::vector<double>> GetColours();
  // (H, S, V, 1) per number with mode 2, else (R, G, B, 1); out-of-range numbers give white.
  static std::vector<std::vector<double>> GetColourDefinitions(std::vector<int> numbers, int mode);

  // (R, G, B, A) <-> (H, S, V, A), H in degrees in [0, 360). The array forms return a new
  // double[4] that the caller frees with delete[].
  static std::vector<double> rgbtohsv(std::vector<double> rgba);
  static std::vector<double> hsvtorgb(std::vector<double> hsva);
  static double* rgbtohsv(double* rgba);
  static double* hsvtorgb(double* hsva);

  // complement = (1 - R, 1 - G, 1 - B, 1); the colour's alpha is ignored.
  static void SetBackgroundColour(std::vector<double> colour);
  static void SetBackgroundColour(std::string name);
  // Replaces every colour of that name in place, or appends a new one.
  static void AddColour(std::string name, double r, double g, double b, double a);
  // As AddColour for a name in the table; otherwise a message on standard error.
  static void ChangeColour(std::string name, double r, double g, double b, double a);
  // Removes every colour of that name; the colours behind move down.
  static void DeleteColour(std::string name);
};

#endif
