#ifndef QEL_SUPPORT_FIELD_H
#define QEL_SUPPORT_FIELD_H

#include <cstdio>
#include <vector>

#include "geometry/cartesian.h"
#include "qel_export.h"

// A regular 3-D grid of floats. Point (x, y, z) is values[x + nx * (y + ny * z)]: x fastest.
// A Field is a plain value: copies share the values, and nothing here frees them. Whoever fills
// values allocates them with new float[] and keeps them alive as long as any copy needs them.
class QEL_EXPORT Field {
 public:
  float max;  // -1e7 until GenerateStats
  float min;  // 1e7 until GenerateStats
  float* values;
  unsigned int nx;
  unsigned int ny;
  unsigned int nz;
  float dx;  // grid spacings (angstrom for grids from cube files)
  float dy;
  float dz;
  Cartesian origin;  // position of grid point (0, 0, 0)

  Field();

  // Sets max and min to the largest and smallest value of the grid; an empty grid keeps them.
  void GenerateStats();
  float Max() const { return max; }
  float Min() const { return min; }

  // A test grid: counts and spacings as given, nx * ny * nz new values between 0.1 and 1.1
  // from rand(). origin, max and min stay.
  void random_field(int nx, int ny, int nz, float dx, float dy, float dz);

  // All values on standard output: each row of nx values, every value followed by a blank and
  // the row by "\n"; two more "\n" after each z layer.
  void Print();

  float GetValueAtPoint(Cartesian const& point);
};

// A grid with the same members as Field and no behaviour yet.
class QEL_EXPORT NonUniformField {
 public:
  float max;
  float min;
  float* values;
  unsigned int nx;
  unsigned int ny;
  unsigned int nz;
  float dx;
  float dy;
  float dz;
  Cartesian origin;

  NonUniformField();
  float GetValueAtPoint(Cartesian const& point);
};

QEL_EXPORT int GetNumFields(std::vector<Field> fields);
// A copy of grid i; an index outside the list gives an empty grid.
QEL_EXPORT Field GetField(std::vector<Field> fields, int i);

// Reads one word from the stream and converts it with the scanf format into target, in the "C"
// locale. The word keeps its leading white space; of the at most 4095 characters kept, the word's
// own come first. The white space that ends it is put back. Returns the conversion's result, or
// -1 when nothing could be read.
QEL_EXPORT int gzscanf(FILE* stream, char const* format, void* target);

// The grids of a Gaussian cube file, lengths converted from bohr to angstrom; several grids
// when the file interleaves them. Empty for ".gz" paths (with a message on standard output),
// unreadable files, bad axis counts and too few data values.
QEL_EXPORT std::vector<Field> ReadCubeFile(char const* path);

#endif
