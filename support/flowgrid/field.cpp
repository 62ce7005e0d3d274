/*
 * Works on grids held as one flat array whose pointer is shared between copies: fills one with
 * random numbers, scans its range and prints it. The range is not kept in step with the values, so
 * GenerateStats has to run again after they change. The list helpers take vectors by value, which
 * copies the grid descriptions but not the numbers.
 */
#include "support/flowgrid/field.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <locale>
#include <sstream>

Field::Field()
    : max(-1e7f), min(1e7f), values(nullptr), nx(0), ny(0), nz(0), dx(0), dy(0), dz(0) {}

void Field::GenerateStats() {
  if (!values) return;
  size_t const n = size_t(nx) * ny * nz;
  // Start from the values themselves, so the result never depends on what came before.
  size_t i = 0;
  while (i < n && std::isnan(values[i])) ++i;
  if (i == n) return;
  max = min = values[i];
  // NaN fails both comparisons, so later ones are passed over: NaN, 2, NaN, -1 gives max 2 and min
  // -1.
  for (; i < n; ++i) {
    if (values[i] > max) max = values[i];
    if (values[i] < min) min = values[i];
  }
}

void Field::random_field(int nx_, int ny_, int nz_, float dx_, float dy_, float dz_) {
  nx = nx_ > 0 ? unsigned(nx_) : 0;
  ny = ny_ > 0 ? unsigned(ny_) : 0;
  nz = nz_ > 0 ? unsigned(nz_) : 0;
  dx = dx_;
  dy = dy_;
  dz = dz_;
  // Casting the first factor makes the whole product size_t instead of unsigned int.
  size_t const n = size_t(nx) * ny * nz;
  // An earlier array is not freed here, as copies may still point to it.
  values = new float[n];
  // Scaled by the C library's own RAND_MAX, so the values stay between 0.1 and 1.1.
  for (size_t i = 0; i < n; ++i) {
    values[i] = float(double(std::rand()) / RAND_MAX + double(0.6f) - 0.5);
  }
}

void Field::Print() {
  if (!values) return;
  // Default double formatting whatever state std::cout was left in.
  std::ostringstream layer;
  layer.imbue(std::locale::classic());
  for (unsigned int z = 0; z < nz; ++z) {
    layer.str("");
    for (unsigned int y = 0; y < ny; ++y) {
      for (unsigned int x = 0; x < nx; ++x) {
        layer << double(values[x + size_t(nx) * (y + size_t(ny) * z)]) << " ";
      }
      layer << "\n";
    }
    layer << "\n\n";
    std::cout << layer.str();
  }
}

float Field::GetValueAtPoint(Cartesian const&) { return 0.0f; }

NonUniformField::NonUniformField()
    : max(-1e7f), min(1e7f), values(nullptr), nx(0), ny(0), nz(0), dx(0), dy(0), dz(0) {}

float NonUniformField::GetValueAtPoint(Cartesian const&) { return 0.0f; }

int GetNumFields(std::vector<Field> fields) { return int(fields.size()); }

Field GetField(std::vector<Field> fields, int i) {
  if (i < 0 || size_t(i) >= fields.size()) return Field();
  return fields[size_t(i)];
}
