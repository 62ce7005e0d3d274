// GRASP "format=2" surface files: five 64-character text records (format, vertex data names,
// scalar names, counts, a grid line), then the vertex data, the 1-based triangle corners and
// up to three scalars, each as one big-endian record.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>
#include <vector>

#include "surface/CXXFortranFile.h"
#include "surface/CXXSurface.h"

namespace {

const char* const kVectorNames[] = {"vertices", "accessibles", "normals"};
const char* const kScalarNames[] = {"potential", "gproperty1", "gproperty2"};

void PutText(CXXFortranFile& file, std::string text) {
  text.resize(64, ' ');
  file.putFortranData(&text[0], 1, 64, 1);
}

// An integer filling a field of the writer's: leading spaces, an optional minus, digits.
bool FixedField(const std::string& field, long long& value) {
  size_t i = field.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  bool const negative = field[i] == '-';
  if (negative) ++i;
  if (i == field.size()) return false;
  value = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    value = value * 10 + (field[i] - '0');
  }
  if (negative) value = -value;
  return true;
}

// The leading decimal integer of a token; 0 when it starts with none. Values too large to
// be counts saturate.
long long IntegerPrefix(const std::string& token) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '-' || token[i] == '+')) negative = token[i++] == '-';
  long long value = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    if (value < (1LL << 40)) value = value * 10 + (token[i] - '0');
  }
  return negative ? -value : value;
}

// Vertex and triangle counts of record 4. The writer's fields are 8 characters wide, and from
// 10,000,000 on a count fills its field with no space before it, so the fields come first;
// other writers' records are read as tokens separated by spaces.
void Counts(const std::string& line, long long& vertices, long long& triangles) {
  long long third = 0;
  if (line.size() >= 24 && FixedField(line.substr(0, 8), vertices) &&
      FixedField(line.substr(8, 8), triangles) && FixedField(line.substr(16, 8), third)) {
    return;
  }
  std::istringstream tokens(line);
  std::string first, second;
  tokens >> first >> second;
  vertices = IntegerPrefix(first);
  triangles = IntegerPrefix(second);
}

}  // namespace

CXXSurface::CXXSurface(std::string graspFile) { readGraspFile(graspFile); }

int CXXSurface::writeAsGrasp(std::string fileName) {
  std::cout << "writeAsGrasp" << fileName << std::endl;
  CXXFortranFile file(fileName, "w");
  if (file.bad()) {
    std::cout << "Failed to open grasp file [" << fileName << "]" << std::endl;
    return 1;
  }
  std::cout << "Opened grasp file [" << fileName << "]" << std::endl;

  PutText(file, "format=2");
  std::string names = "vertices";
  for (const char* name : {"accessibles", "normals"}) {
    if (vectorHandles.count(name)) names += std::string(",") + name;
  }
  PutText(file, names + ",triangles");
  std::string scalars;
  for (const char* name : kScalarNames) {
    if (!scalarHandles.count(name)) continue;
    if (!scalars.empty()) scalars += ",";
    scalars += name;
  }
  PutText(file, scalars);

  std::ostringstream counts;
  counts.imbue(std::locale::classic());
  counts << std::setw(8) << numberOfVertices() << std::setw(8) << triangleCount << std::setw(8)
         << 65 << std::fixed << std::setprecision(5) << std::setw(8) << 3.0;
  PutText(file, counts.str());
  std::ostringstream grid;
  grid.imbue(std::locale::classic());
  grid << std::fixed << std::setprecision(3);
  for (int i = 0; i < 3; ++i) grid << std::setw(8) << 0.0;
  PutText(file, grid.str());

  int const nVertices = numberOfVertices();
  for (const char* name : kVectorNames) {
    int const h = getReadVectorHandle(name);
    if (h < 1 && std::string(name) != "vertices") continue;
    std::vector<float> values(3 * static_cast<size_t>(nVertices));
    for (int v = 0; v < nVertices; ++v) {
      const CXXCoord& c = vertexList[v].coordRef(h < 1 ? 0u : static_cast<unsigned>(h));
      for (int k = 0; k < 3; ++k) values[3 * v + k] = static_cast<float>(c[k]);
    }
    file.putFortranData(reinterpret_cast<char*>(values.data()), 4, 3 * nVertices, 4);
  }

  std::vector<std::int32_t> corners(3 * static_cast<size_t>(triangleCount));
  for (int t = 0; t < triangleCount; ++t) {
    for (int k = 0; k < 3; ++k) corners[3 * t + k] = triangleList[t].element(k) + 1;
  }
  file.putFortranData(reinterpret_cast<char*>(corners.data()), 4, 3 * triangleCount, 3);

  for (const char* name : kScalarNames) {
    int const h = getReadScalarHandle(name);
    if (h < 1) continue;
    std::vector<float> values(nVertices);
    for (int v = 0; v < nVertices; ++v) values[v] = static_cast<float>(vertexList[v].scalar(h));
    file.putFortranData(reinterpret_cast<char*>(values.data()), 4, nVertices, 4);
  }
  return 0;
}

int CXXSurface::readGraspFile(std::string fileName) {
  CXXFortranFile file(fileName, "r");
  if (file.bad()) {
    std::cout << "Failed to open grasp file [" << fileName << "]" << std::endl;
    return 1;
  }
  std::cout << "Opened grasp file [" << fileName << "]" << std::endl;

  // A broken file leaves an empty surface, never one half replaced.
  auto const broken = [&]() {
    std::cout << "Failed to read grasp file [" << fileName << "]" << std::endl;
    init();
    return 2;
  };

  std::string lines[5];
  for (std::string& line : lines) {
    char text[65] = {};
    if (file.getFortranData(text, 1, 64, 1) != 64 || file.bad() != 0) return broken();
    line = text;  // up to the first NUL
    std::cout << "[" << line << "]" << std::endl;
  }
  if (lines[0].find("format=2") == std::string::npos) {
    std::cout << "Unknown format" << lines[0] << std::endl;
  }
  bool vectorsPresent[3], scalarsPresent[3];
  for (int i = 0; i < 3; ++i) {
    vectorsPresent[i] = lines[1].find(kVectorNames[i]) != std::string::npos;
    scalarsPresent[i] = lines[2].find(kScalarNames[i]) != std::string::npos;
  }
  bool const trianglesPresent = lines[1].find("triangles") != std::string::npos;

  long long nV = 0, nT = 0;
  Counts(lines[3], nV, nT);
  std::cout << "Number of vertices is " << std::to_string(nV) << " in " << std::to_string(nT)
            << " nTriangles" << std::endl;
  // Every record of a real file lies within it, so counts whose records could not fit are
  // refused before anything is allocated for them.
  std::error_code error;
  auto const fileSize = static_cast<long long>(std::filesystem::file_size(fileName, error));
  long long const limit = std::min<long long>(fileSize, std::numeric_limits<int>::max());
  if (error || nV < 0 || nT < 0 || 12 * nV > limit || 12 * nT > limit) return broken();
  int const nVertices = static_cast<int>(nV);
  int const nTriangles = static_cast<int>(nT);

  std::vector<float> vectors[3];
  for (int i = 0; i < 3; ++i) {
    if (!vectorsPresent[i]) continue;
    vectors[i].resize(3 * static_cast<size_t>(nVertices));
    int const bytes = 12 * nVertices;
    if (file.getFortranData(reinterpret_cast<char*>(vectors[i].data()), 4, 3 * nVertices, 4) !=
            bytes ||
        file.bad() != 0) {
      return broken();
    }
  }

  std::vector<std::int32_t> corners;
  if (trianglesPresent) {
    corners.resize(3 * static_cast<size_t>(nTriangles));
    if (file.getFortranData(reinterpret_cast<char*>(corners.data()), 4, 3 * nTriangles, 3) !=
            12 * nTriangles ||
        file.bad() != 0) {
      return broken();
    }
    for (std::int32_t c : corners) {
      if (c < 1 || c > nVertices) return broken();
    }
  } else {
    // The triangles kept from before, or new ones at (0, 0, 0), must lie on the new vertices.
    for (int t = 0; t < nTriangles; ++t) {
      for (int k = 0; k < 3; ++k) {
        int const c = t < numberOfTriangles() ? triangleList[t].element(k) : 0;
        if (c < 0 || c >= nVertices) return broken();
      }
    }
  }

  std::vector<float> scalars[3];
  for (int i = 0; i < 3; ++i) {
    if (!scalarsPresent[i]) continue;
    scalars[i].resize(nVertices);
    if (file.getFortranData(reinterpret_cast<char*>(scalars[i].data()), 4, nVertices, 4) !=
            4 * nVertices ||
        file.bad() != 0) {
      return broken();
    }
  }

  // Vertices kept from before keep their values, but their pointers (atoms) belonged to
  // whatever the old vertices were.
  for (int v = 0; v < std::min(numberOfVertices(), nVertices); ++v) {
    for (int h = 1; h <= vertexList[v].nPointers(); ++h) vertexList[v].setPointer(h, nullptr);
  }
  vertexList.resize(nVertices);
  triangleList.resize(nTriangles);
  triangleCount = nTriangles;

  for (int i = 0; i < 3; ++i) {
    if (!vectorsPresent[i]) continue;
    unsigned const h = getVectorHandle(kVectorNames[i]);
    for (int v = 0; v < nVertices; ++v) {
      double const xyz[3] = {vectors[i][3 * v], vectors[i][3 * v + 1], vectors[i][3 * v + 2]};
      vertexList[v].setXyz(h, xyz);
    }
  }
  if (trianglesPresent) {
    for (int t = 0; t < nTriangles; ++t) {
      triangleList[t] =
          CXXTriangle(corners[3 * t] - 1, corners[3 * t + 1] - 1, corners[3 * t + 2] - 1);
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (!scalarsPresent[i]) continue;
    std::vector<double> values(scalars[i].begin(), scalars[i].end());
    addPerVertexScalar(kScalarNames[i], values.data());
  }
  return 0;
}
