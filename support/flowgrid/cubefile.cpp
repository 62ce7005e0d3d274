#include <cstring>
#include <iostream>
#include <string>

#include "support/flowgrid/field.h"
#include "support/tinyutil/cnumeric.h"

namespace {

constexpr size_t kMaxWord = 4095;
constexpr double kBohrToAngstrom = 0.529177249090909;

bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One word: leading white space, then everything up to the next white space, which is put
// back. At most kMaxWord characters are kept: the word's own characters first (the rest of an
// over-long word is read and dropped), then as much of the white space before it as still fits,
// so a long run of blanks never cuts the number that follows. False when nothing was read.
bool ReadWord(FILE* stream, std::string& word) {
  std::string blanks;
  word.clear();
  bool any = false;
  int c;
  while ((c = getc(stream)) != EOF) {
    any = true;
    if (IsBlank(c)) {
      if (!word.empty()) {
        ungetc(c, stream);
        break;
      }
      if (blanks.size() < kMaxWord) blanks.push_back(char(c));
    } else if (word.size() < kMaxWord) {
      word.push_back(char(c));
    }
  }
  size_t const room = kMaxWord - word.size();
  if (blanks.size() > room) blanks.erase(0, blanks.size() - room);
  word.insert(0, blanks);
  return any;
}

bool HasText(std::string const& word) {
  for (char c : word) {
    if (!IsBlank(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

// Reads to the end of the line; false at the end of the file.
bool SkipLine(FILE* stream) {
  int c;
  while ((c = getc(stream)) != EOF) {
    if (c == '\n') return true;
  }
  return false;
}

// A header word and the white space character that ended it; returns that character.
int HeaderWord(FILE* stream, char const* format, void* target) {
  gzscanf(stream, format, target);
  return getc(stream);
}

// Skips what is left of an axis line, unless its last word already ended it.
void EndAxisLine(FILE* stream, int last) {
  if (last != '\n' && last != EOF) SkipLine(stream);
}

struct CubeHeader {
  int atoms = 0;
  float origin[3] = {0, 0, 0};
  int counts[3] = {0, 0, 0};
  float steps[3] = {0, 0, 0};
};

void ReadHeader(FILE* stream, CubeHeader& h) {
  SkipLine(stream);  // two title lines
  SkipLine(stream);
  HeaderWord(stream, "%d", &h.atoms);
  for (float& o : h.origin) HeaderWord(stream, "%f", &o);
  // Axis i gives its count and the i-th component of its step vector; off-diagonal components
  // are not used, so the grid axes are taken along x, y and z.
  for (int axis = 0; axis < 3; ++axis) {
    HeaderWord(stream, "%d", &h.counts[axis]);
    float component = 0;
    int last = 0;
    for (int k = 0; k <= axis; ++k) last = HeaderWord(stream, "%f", &component);
    h.steps[axis] = component;
    EndAxisLine(stream, last);
  }
  long long const atoms = h.atoms < 0 ? -static_cast<long long>(h.atoms) : h.atoms;
  for (long long i = 0; i < atoms; ++i) {
    if (!SkipLine(stream)) break;
  }
}

}  // namespace

int gzscanf(FILE* stream, char const* format, void* target) {
  std::string word;
  if (!ReadWord(stream, word)) return -1;
  qelsupport::CLocaleScope c_locale;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return std::sscanf(word.c_str(), format, target);
#pragma GCC diagnostic pop
}

std::vector<Field> ReadCubeFile(char const* path) {
  std::vector<Field> fields;
  size_t const length = path ? std::strlen(path) : 0;
  if (length >= 4 && std::strcmp(path + length - 3, ".gz") == 0) {
    std::cout << "zipped file not supported\n";
    return fields;
  }
  FILE* stream = path ? std::fopen(path, "r") : nullptr;
  if (!stream) return fields;

  CubeHeader h;
  ReadHeader(stream, h);
  std::vector<float> data;
  std::string word;
  while (ReadWord(stream, word)) {
    if (HasText(word)) data.push_back(float(qelsupport::CAtof(word.c_str())));
  }
  std::fclose(stream);

  // Counts that are not positive describe no grid (and must not divide below).
  if (h.counts[0] <= 0 || h.counts[1] <= 0 || h.counts[2] <= 0) return fields;
  size_t const na = size_t(h.counts[0]);
  size_t const nb = size_t(h.counts[1]);
  size_t const nc = size_t(h.counts[2]);
  size_t n = 0;
  if (__builtin_mul_overflow(na, nb, &n) || __builtin_mul_overflow(n, nc, &n)) return fields;
  size_t const grids = data.size() / n;
  if (grids == 0) return fields;

  Field grid;
  grid.nx = unsigned(na);
  grid.ny = unsigned(nb);
  grid.nz = unsigned(nc);
  grid.dx = float(h.steps[0] * kBohrToAngstrom);
  grid.dy = float(h.steps[1] * kBohrToAngstrom);
  grid.dz = float(h.steps[2] * kBohrToAngstrom);
  grid.origin = Cartesian(h.origin[0] * kBohrToAngstrom, h.origin[1] * kBohrToAngstrom,
                          h.origin[2] * kBohrToAngstrom, 1.0);
  for (size_t f = 0; f < grids; ++f) {
    grid.values = new float[n];
    fields.push_back(grid);
  }
  // The file runs over the first axis outermost, then the second, then the grids, then the
  // third axis; memory holds the first axis fastest.
  size_t position = 0;
  for (size_t i1 = 0; i1 < na; ++i1) {
    for (size_t i2 = 0; i2 < nb; ++i2) {
      for (size_t f = 0; f < grids; ++f) {
        float* values = fields[f].values;
        for (size_t i3 = 0; i3 < nc; ++i3) values[i1 + na * (i2 + nb * i3)] = data[position++];
      }
    }
  }
  return fields;
}
