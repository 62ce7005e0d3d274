/*
 * Checks writing a surface to a grasp file and reading it back, down to the bytes and the printed
 * progress text. A file is a run of records: five header lines for format, property names, scalar
 * names, counts and grid, then points, any further vectors, triangles and scalars. Expected files
 * are put together from record helpers, so the tests can also cut, shorten or falsify single
 * records. The calls return 0 on success, 1 when the file cannot be opened and 2 when its content
 * is refused, which leaves the surface empty.
 */
#include <gtest/gtest.h>

#include <array>
#include <locale>
#include <string>
#include <vector>

#include "surface/CXXSurface.h"
#include "tests/harness/capture.h"
#include "tests/surface/hullforge_records.h"

namespace {

using hullforgetest::Floats;
using hullforgetest::Ints;
using hullforgetest::Text;
using Four = std::array<double, 4>;

// The counts line for 3 vertices and 1 triangle. Each number is right-aligned in a field of 8
// characters, which matters once a count fills its field.
const char kCounts[] = "       3       1      65 3.00000";
const char kGrid[] = "   0.000   0.000   0.000";

// The components start at -1, so one that getCoord leaves unwritten does not pass for a stored 0.
Four Coord(const CXXSurface& s, const std::string& name, int v) {
  Four out{-1, -1, -1, -1};
  EXPECT_EQ(s.getCoord(name, v, out.data()), 0) << name;
  return out;
}

// Looks the name up without registering it, so reading a value cannot add a property to the
// surface under test. The result starts at -1, which shows a lookup that wrote nothing.
double Scalar(CXXSurface& s, const std::string& name, int v) {
  double out = -1;
  s.getScalar(s.getReadScalarHandle(name), v, out);
  return out;
}

// A triangle with points, normals and potentials.
CXXSurface Small() {
  CXXSurface s;
  double xyz[9] = {0, 0, 0, 1.5, 0, 0, 0, 2, -1};
  double normals[9] = {0, 0, 1, 0, 0, 1, 0, 1, 0};
  double potential[3] = {-1, 0.5, 2};
  s.extendWithVectorData(3, "vertices", xyz);
  s.addPerVertexVector("normals", normals);
  s.addPerVertexScalar("potential", potential);
  s.getPointerHandle("atom");
  // The file has no record for colours or atom pointers. They are set here so that the byte
  // comparison shows they are left out.
  s.setCoord("colour", 0, CXXCoord(1, 0, 0));
  // The corners are out of ascending order on purpose of the check: in the file they must appear
  // as 1, 3, 2, counted from 1 and in the same order.
  int ijk[3] = {0, 2, 1};
  s.extendTriangles(ijk, 1);
  return s;
}

// Gives each test its own directory and file name, and runs the calls with their output captured.
// A test reads the text of the latest call from last, so it has to look before the next Write or
// Read replaces it.
class Grasp : public ::testing::Test {
 protected:
  void SetUp() override { path = dir.file("s.grasp"); }

  // The result starts at -1, a value the tests do not expect, so a call that never assigned it
  // would be noticed.
  int Write(CXXSurface& s) {
    int result = -1;
    last = qeltest::Capture([&] { result = s.writeAsGrasp(path); }).out;
    return result;
  }
  int Read(CXXSurface& s) {
    int result = -1;
    last = qeltest::Capture([&] { result = s.readGraspFile(path); }).out;
    return result;
  }

  qeltest::TempDir dir;
  std::string path;
  std::string last;  // what the last call printed
};

// Fixes the order of the records after the five header lines: points, normals, triangles, then the
// scalar. Points and normals are single-precision triples, and corners are integers counted from
// 1.
TEST_F(Grasp, SmallSurfaceByteByByte) {
  CXXSurface s = Small();
  ASSERT_EQ(Write(s), 0);
  std::string const expected =
      Text("format=2") + Text("vertices,normals,triangles") + Text("potential") + Text(kCounts) +
      Text(kGrid) + Floats({0, 0, 0, 1.5f, 0, 0, 0, 2, -1}) + Floats({0, 0, 1, 0, 0, 1, 0, 1, 0}) +
      Ints({1, 3, 2}) + Floats({-1, 0.5f, 2});
  EXPECT_EQ(qeltest::ReadFile(path), expected);
  EXPECT_EQ(last, "writeAsGrasp" + path +
                      "\nThis processors native number representations are Linux-like (hence "
                      "will be modified)\nOpened grasp file [" + path + "]\n");
}

// Writes, reports and reads under a locale with a decimal comma, and compares with the same
// results made before the switch. Both the C and the C++ locale are changed, because number
// formatting may go through either.
TEST_F(Grasp, NumbersIgnoreTheProcessLocale) {
  CXXSurface s = Small();
  ASSERT_EQ(Write(s), 0);
  std::string const file = qeltest::ReadFile(path);
  std::string const report = s.report();
  // Qt sets the C locale from the environment; a program may set the C++ one too.
  qeltest::ScopedCLocale comma;
  // The skip comes before the C++ locale is touched: constructing a std::locale by a name that is
  // not installed throws.
  if (!comma.active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  std::locale const saved = std::locale::global(std::locale("de_DE.UTF-8"));
  ASSERT_EQ(Write(s), 0);
  std::string const written = qeltest::ReadFile(path);
  std::string const reported = s.report();
  CXXSurface back;
  int const read = Read(back);
  // Restored before the first expectation, so that a failing check neither prints nor leaves the
  // test under the changed locale.
  std::locale::global(saved);
  EXPECT_EQ(written, file);
  EXPECT_EQ(reported, report);
  // The edges (1.5, 0, 0) and (0, 2, -1) have the cross product (0, 1.5, 3), whose length 3.3541
  // halves to 1.67705.
  EXPECT_NE(reported.find("area is 1.67705\n"), std::string::npos) << reported;
  EXPECT_EQ(read, 0);
  EXPECT_EQ(back.numberOfVertices(), 3);
  EXPECT_EQ(back.numberOfTriangles(), 1);
}

// The names are written in a fixed order whatever the order of registration. "vertices" and
// "triangles" are listed even when no vector is registered, and names the format does not cover,
// such as "colour" and "other", are left out.
TEST_F(Grasp, HeaderNamesFollowTheProperties) {
  struct Case {
    std::vector<const char*> vectors, scalars;
    const char* names;
    const char* scalarNames;
  } const cases[] = {
      {{"vertices", "normals", "colour"}, {}, "vertices,normals,triangles", ""},
      {{"normals", "accessibles"}, {"gproperty2", "potential"},
       "vertices,accessibles,normals,triangles", "potential,gproperty2"},
      {{}, {"gproperty2", "gproperty1", "other"}, "vertices,triangles", "gproperty1,gproperty2"},
  };
  for (const Case& c : cases) {
    CXXSurface s;
    // Registering a name is enough to have it listed; no values are set, so the surface has no
    // vertices.
    for (const char* name : c.vectors) s.getVectorHandle(name);
    for (const char* name : c.scalars) s.getScalarHandle(name);
    ASSERT_EQ(Write(s), 0);
    std::string const file = qeltest::ReadFile(path);
    // Each header record takes 88 bytes, so the second starts at 88 and the third at 176. The
    // length is asserted first because substr throws when its start lies past the end.
    ASSERT_GE(file.size(), 3 * 88u);
    EXPECT_EQ(file.substr(88, 88), Text(c.names));
    EXPECT_EQ(file.substr(176, 88), Text(c.scalarNames));
  }
}

TEST_F(Grasp, RoundTripWithEveryDataRecord) {
  CXXSurface s;
  double xyz[6] = {1.23456789, -2, 3, 4, 5, 6};
  double probes[6] = {7, 8, 9, 10, 11, 12};
  double normals[6] = {0, 0, 1, 1, 0, 0};
  // The scalars are added below in an order different from that of the file, so a reader that
  // matched values by position in the surface would mix them up.
  double p[2] = {0.1, -0.2}, g1[2] = {3, 4}, g2[2] = {-5, 1e-3};
  s.extendWithVectorData(2, "vertices", xyz);
  s.addPerVertexVector("accessibles", probes);
  s.addPerVertexVector("normals", normals);
  s.addPerVertexScalar("gproperty2", g2);
  s.addPerVertexScalar("potential", p);
  s.addPerVertexScalar("gproperty1", g1);
  // With two vertices, both triangles repeat a corner. They must come back as written, since
  // neither writing nor reading removes collapsed triangles.
  int ijk[6] = {0, 1, 1, 1, 0, 0};
  s.extendTriangles(ijk, 2);
  ASSERT_EQ(Write(s), 0);

  CXXSurface back(path);
  EXPECT_EQ(back.numberOfVertices(), 2);
  ASSERT_EQ(back.numberOfTriangles(), 2);
  // The handles follow the order in which the file lists the vectors.
  EXPECT_EQ(back.getReadVectorHandle("vertices"), 1);
  EXPECT_EQ(back.getReadVectorHandle("accessibles"), 2);
  EXPECT_EQ(back.getReadVectorHandle("normals"), 3);
  EXPECT_EQ(Coord(back, "vertices", 0),
            (Four{static_cast<float>(1.23456789), -2, 3, 0}));  // single precision
  EXPECT_EQ(Coord(back, "accessibles", 1), (Four{10, 11, 12, 0}));
  EXPECT_EQ(Coord(back, "normals", 0), (Four{0, 0, 1, 0}));
  EXPECT_EQ(Scalar(back, "potential", 0), static_cast<float>(0.1));
  EXPECT_EQ(Scalar(back, "gproperty1", 1), 4);
  EXPECT_EQ(Scalar(back, "gproperty2", 1), static_cast<float>(1e-3));
  // Corners are counted from 1 in the file and from 0 in the surface, so the second triangle is 1,
  // 0, 0 again after reading.
  EXPECT_EQ(back.vertex(1, 0), 1);
  EXPECT_EQ(back.vertex(1, 2), 0);
  EXPECT_EQ(back.getTriangle(1).getIndex(), 0);  // indices are not stored
  EXPECT_EQ(back.getTriangle(1).getDoDraw(), 1);
  EXPECT_NE(back.report().find("2 vertices and 2 triangles"), std::string::npos);
}

TEST_F(Grasp, RoundTripWithoutTriangles) {
  CXXSurface s;
  double xyz[3] = {1, 2, 3};
  s.extendWithVectorData(1, "vertices", xyz);
  ASSERT_EQ(Write(s), 0);
  std::string const file = qeltest::ReadFile(path);
  // The fourth record holds the counts. Five headers and one point record of 12 bytes padded to 80
  // make six records of 88 bytes, so the triangles start at 6 * 88.
  EXPECT_EQ(file.substr(3 * 88, 88), Text("       1       0      65 3.00000"));
  EXPECT_EQ(file.substr(6 * 88), Ints({}));  // an empty triangle record ends the file

  CXXSurface back;
  ASSERT_EQ(Read(back), 0);
  EXPECT_EQ(back.numberOfVertices(), 1);
  EXPECT_EQ(back.numberOfTriangles(), 0);
  EXPECT_EQ(back.getReadVectorHandle("normals"), -1);
  EXPECT_EQ(back.getReadScalarHandle("potential"), -1);
  // Each pair of numbers gives the record's length and the bytes used from it: 64 characters of
  // every header line, 12 bytes for one point of three floats, and 0 for no triangles.
  EXPECT_EQ(last,
            "This processors native number representations are Linux-like (hence will be "
            "modified)\nOpened grasp file [" + path + "]\n80 64\n[format=2" +
                std::string(56, ' ') + "]\n80 64\n[vertices,triangles" + std::string(46, ' ') +
                "]\n80 64\n[" + std::string(64, ' ') + "]\n80 64\n[       1       0      65 "
                "3.00000" + std::string(32, ' ') + "]\n80 64\n[" + kGrid + std::string(40, ' ') +
                "]\nNumber of vertices is 1 in 0 nTriangles\n80 12\n80 0\n");
}

// Starts from ten vertices and reads files of six and twelve, so the surface shrinks once and
// grows once. Colours survive for the vertices that remain, new vertices get zeros, and atom
// pointers are cleared throughout.
TEST_F(Grasp, ReadingOverAnotherSurfaceKeepsValuesButNotAtoms) {
  CXXSurface six;
  std::vector<double> xyz(18, 9.0);
  six.extendWithVectorData(6, "vertices", xyz.data());
  qeltest::Capture([&] { six.writeAsGrasp(dir.file("six")); });
  CXXSurface twelve;
  xyz.assign(36, 8.0);
  twelve.extendWithVectorData(12, "vertices", xyz.data());
  qeltest::Capture([&] { twelve.writeAsGrasp(dir.file("twelve")); });

  for (const char* name : {"six", "twelve"}) {
    CXXSurface s;
    int atom = 0;
    for (int v = 0; v < 10; ++v) s.setCoord("colour", v, CXXCoord(0.1 * v, 0, 0));
    std::vector<void*> atoms(10, &atom);
    s.updateWithPointerData(10, "atom", 0, atoms.data());
    int result = -1;
    qeltest::Capture([&] { result = s.readGraspFile(dir.file(name)); });
    ASSERT_EQ(result, 0);
    int const n = s.numberOfVertices();
    EXPECT_EQ(n, std::string(name) == "six" ? 6 : 12);
    for (int v = 0; v < n; ++v) {
      EXPECT_EQ(Coord(s, "colour", v)[0], v < 10 ? 0.1 * v : 0.0) << name << " " << v;
      // The pointer starts at an address that is not null, so finding null proves that getPointer
      // wrote it.
      void* p = &s;
      EXPECT_EQ(s.getPointer("atom", v, &p), 0);
      EXPECT_EQ(p, nullptr) << name << " " << v;
      EXPECT_EQ(Coord(s, "vertices", v)[0], n == 6 ? 9 : 8);
    }
    EXPECT_EQ(s.getReadVectorHandle("vertices"), 2);  // after "colour"
  }
}

TEST_F(Grasp, OtherFormatsAreReadOn) {
  // The counts here do not sit in fields of 8 characters, and the format line is not the usual
  // one. The reader notes the format and carries on, splitting the counts at spaces.
  qeltest::WriteFile(path, Text("format=1") + Text("vertices,triangles") + Text("") +
                               Text("  1  0 65 3.0") + Text(kGrid) + Floats({4, 5, 6}) + Ints({}));
  CXXSurface s;
  ASSERT_EQ(Read(s), 0);
  EXPECT_NE(last.find("\nUnknown formatformat=1" + std::string(56, ' ') + "\n"), std::string::npos);
  EXPECT_EQ(s.numberOfVertices(), 1);  // counts read as tokens
  EXPECT_EQ(Coord(s, "vertices", 0), (Four{4, 5, 6, 0}));
}

TEST_F(Grasp, CountsFillingTheirFieldsAreRead) {
  // From 10,000,000 triangles the count leaves no space before it. The file holds no data
  // for so many: the counts are read, the file refused.
  qeltest::WriteFile(path, Text("format=2") + Text("vertices,triangles") + Text("") +
                               Text("    123410000000      65 3.00000") + Text(kGrid));
  CXXSurface s;
  EXPECT_EQ(Read(s), 2);
  EXPECT_NE(last.find("\nNumber of vertices is 1234 in 10000000 nTriangles\n"), std::string::npos);
  EXPECT_EQ(s.numberOfVertices(), 0);
}

// A path inside a directory that does not exist fails for reading, for writing and for the
// constructor. Unlike a refused file, it leaves an existing surface as it was.
TEST_F(Grasp, UnopenableFiles) {
  CXXSurface s = Small();
  std::string const missing = dir.file("none/s.grasp");
  int result = -1;
  std::string const out = qeltest::Capture([&] { result = s.readGraspFile(missing); }).out;
  EXPECT_EQ(result, 1);
  EXPECT_NE(out.find("Failed to open grasp file [" + missing + "]\n"), std::string::npos);
  EXPECT_EQ(s.numberOfVertices(), 3);  // unchanged
  qeltest::Capture([&] { result = s.writeAsGrasp(missing); });
  EXPECT_EQ(result, 1);
  qeltest::Capture([&] {
    CXXSurface fromNothing(missing);
    EXPECT_EQ(fromNothing.numberOfVertices(), 0);
  });
}

TEST_F(Grasp, BrokenFilesAreRefusedWithAnEmptySurface) {
  std::string const head = Text("format=2") + Text("vertices,normals,triangles") + Text("potential");
  std::string const counts = Text(kCounts) + Text(kGrid);
  std::string const points = Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
  std::string const normals = Floats({0, 0, 1, 0, 0, 1, 0, 0, 1});
  std::string const potential = Floats({1, 2, 3});
  // A name for the failure message and the complete bytes of one damaged file. Corners count from
  // 1, so with three vertices the range is 1 to 3, and 0, -2 and 4 are refused.
  struct Case {
    const char* what;
    std::string file;
  } const cases[] = {
      {"empty file", ""},
      {"header cut short", head},
      {"short header record", Text("format=2") + hullforgetest::Record(std::string(40, 'v'))},
      {"no vertex record", head + counts},
      // Records are padded to 80 bytes, so only a length below the data's shows a short one.
      {"short vertex record", head + counts + hullforgetest::Record(std::string(24, '\0'), 24) +
                                  normals + Ints({1, 2, 3}) + potential},
      {"no normals record", head + counts + points},
      {"no triangle record", head + counts + points + normals},
      {"no scalar record", head + counts + points + normals + Ints({1, 2, 3})},
      {"short scalar record", head + counts + points + normals + Ints({1, 2, 3}) +
                                  hullforgetest::Record(std::string(8, '\0'), 8)},
      {"corner 0", head + counts + points + normals + Ints({0, 1, 2}) + potential},
      {"corner past the count", head + counts + points + normals + Ints({1, 2, 4}) + potential},
      {"negative corner", head + counts + points + normals + Ints({1, -2, 3}) + potential},
      {"negative vertex count", head + Text("      -3       1      65 3.00000") + Text(kGrid) +
                                    points + normals + Ints({1, 2, 3}) + potential},
      {"negative triangle count", head + Text("       3      -1      65 3.00000") + Text(kGrid) +
                                      points + normals + Ints({}) + potential},
      {"huge vertex count", head + Text("99999999       1      65 3.00000") + Text(kGrid) +
                                points + normals + Ints({1, 2, 3}) + potential},
      {"huge token count", head + Text(" 999999999999999999999 1 65 3.0") + Text(kGrid) + points},
      {"triangles without a record, no vertices",
       Text("format=2") + Text("vertices") + Text("") + Text("       0       2      65 3.00000") +
           Text(kGrid) + Floats({})},
      {"negative record length", head + counts + hullforgetest::BigEndian(0xFFFFFF00u) + points},
  };
  for (const Case& c : cases) {
    qeltest::WriteFile(path, c.file);
    // The surface starts with three vertices and a triangle, so the zeros checked below mean that
    // a refused file empties it.
    CXXSurface s = Small();
    EXPECT_EQ(Read(s), 2) << c.what;
    EXPECT_NE(last.find("Failed to read grasp file [" + path + "]\n"), std::string::npos) << c.what;
    EXPECT_EQ(s.numberOfVertices(), 0) << c.what;
    EXPECT_EQ(s.numberOfTriangles(), 0) << c.what;
    // The first line of the report is 44 characters long with its newline. What follows depends on
    // the names still registered, so it is cut off.
    EXPECT_EQ(s.report().substr(0, 44), "This surface has 0 vertices and 0 triangles\n") << c.what;
  }

  // The same file whole is read.
  qeltest::WriteFile(path, head + counts + points + normals + Ints({1, 2, 3}) + potential);
  CXXSurface s;
  EXPECT_EQ(Read(s), 0);
  EXPECT_EQ(s.numberOfTriangles(), 1);
  EXPECT_EQ(Scalar(s, "potential", 2), 3);
}

}  // namespace
