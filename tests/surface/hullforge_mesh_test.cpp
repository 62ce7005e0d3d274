#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "surface/CXXSurface.h"

namespace {

std::array<double, 4> Coord(const CXXSurface& s, const std::string& name, int v) {
  std::array<double, 4> out{-7, -7, -7, -7};
  EXPECT_EQ(s.getCoord(name, v, out.data()), 0) << name << " of vertex " << v;
  return out;
}

using Four = std::array<double, 4>;

// A surface of n vertices whose "vertices" are (i, 10 i, 100 i).
CXXSurface Points(int n) {
  std::vector<double> xyz;
  for (int i = 0; i < n; ++i) xyz.insert(xyz.end(), {1.0 * i, 10.0 * i, 100.0 * i});
  CXXSurface s;
  s.extendWithVectorData(n, "vertices", xyz.data());
  return s;
}

TEST(SurfaceHandles, EachMapNumbersItsNamesFromOne) {
  CXXSurface s;
  EXPECT_EQ(s.getVectorHandle("vertices"), 1);
  EXPECT_EQ(s.getVectorHandle("accessibles"), 2);
  EXPECT_EQ(s.getVectorHandle("normals"), 3);
  EXPECT_EQ(s.getPointerHandle("atom"), 1);
  EXPECT_EQ(s.getScalarHandle("potential"), 1);
  // The same name in another map is another property.
  EXPECT_EQ(s.getScalarHandle("normals"), 2);
  EXPECT_EQ(s.getPointerHandle("vertices"), 2);

  // Registering again answers the old handle and adds nothing.
  EXPECT_EQ(s.getVectorHandle("accessibles"), 2);
  EXPECT_EQ(s.getVectorHandle("colour"), 4);
  EXPECT_EQ(s.getReadVectorHandle("normals"), 3);
  EXPECT_EQ(s.getReadScalarHandle("normals"), 2);
  EXPECT_EQ(s.getReadScalarHandle("gproperty1"), -1);
  EXPECT_EQ(s.getScalarHandle("gproperty1"), 3);
}

TEST(SurfaceHandles, ReadsNeverRegister) {
  CXXSurface s = Points(2);
  double out[4] = {5, 5, 5, 5};
  void* p = &s;
  EXPECT_EQ(s.getReadScalarHandle("potential"), -1);
  EXPECT_EQ(s.getReadVectorHandle("normals"), -1);
  EXPECT_EQ(s.getCoord("normals", 1, out), 1);
  EXPECT_EQ(out[0], 5);  // untouched
  EXPECT_EQ(s.getPointer("atom", 0, &p), 1);
  EXPECT_EQ(p, nullptr);
  double scalar = 3;
  EXPECT_EQ(s.getScalar(1, 0, scalar), 0);
  EXPECT_EQ(scalar, 0.0);

  // Every map is as it was: the next registrations take the first free handles.
  EXPECT_EQ(s.getReadScalarHandle("potential"), -1);
  EXPECT_EQ(s.getVectorHandle("normals"), 2);
  EXPECT_EQ(s.getPointerHandle("atom"), 1);
  EXPECT_EQ(s.getScalarHandle("potential"), 1);
}

TEST(SurfaceSetters, BulkSettersCoverEveryVertexWithoutGrowing) {
  CXXSurface s = Points(3);
  double normals[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double potential[3] = {-1.5, 0, 2.5};
  int a = 0, b = 0, c = 0;
  void* atoms[3] = {&a, &b, &c};
  EXPECT_EQ(s.addPerVertexVector("normals", normals), 0);
  EXPECT_EQ(s.addPerVertexScalar("potential", potential), 0);
  EXPECT_EQ(s.addPerVertexPointer("atom", atoms), 0);
  EXPECT_EQ(s.numberOfVertices(), 3);
  EXPECT_EQ(Coord(s, "normals", 1), (Four{0, 1, 0, 0}));
  EXPECT_EQ(Coord(s, "vertices", 2), (Four{2, 20, 200, 0}));
  double value = 0;
  s.getScalar(s.getReadScalarHandle("potential"), 2, value);
  EXPECT_EQ(value, 2.5);
  void* p = nullptr;
  EXPECT_EQ(s.getPointer("atom", 1, &p), 0);
  EXPECT_EQ(p, &b);

  // On an empty surface the name is registered and nothing else happens.
  CXXSurface empty;
  EXPECT_EQ(empty.addPerVertexScalar("gproperty2", nullptr), 0);
  EXPECT_EQ(empty.numberOfVertices(), 0);
  EXPECT_EQ(empty.getReadScalarHandle("gproperty2"), 1);
}

TEST(SurfaceSetters, RangeSettersGrowTheVertexList) {
  CXXSurface s = Points(3);
  double normals[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(s.updateWithVectorData(3, "normals", 2, normals), 5);
  EXPECT_EQ(Coord(s, "normals", 2), (Four{1, 2, 3, 0}));
  EXPECT_EQ(Coord(s, "normals", 4), (Four{7, 8, 9, 0}));
  EXPECT_EQ(Coord(s, "normals", 1), (Four{0, 0, 0, 0}));  // before the range: unset
  EXPECT_EQ(Coord(s, "vertices", 4), (Four{0, 0, 0, 0}));  // new vertices are empty
  EXPECT_EQ(Coord(s, "vertices", 2), (Four{2, 20, 200, 0}));

  // Within the list nothing grows.
  EXPECT_EQ(s.updateWithVectorData(1, "normals", 0, normals + 6), 5);
  EXPECT_EQ(Coord(s, "normals", 0), (Four{7, 8, 9, 0}));

  int x = 0, y = 0;
  void* atoms[2] = {&x, &y};
  EXPECT_EQ(s.updateWithPointerData(2, "atom", 4, atoms), 6);
  void* p = nullptr;
  s.getPointer("atom", 5, &p);
  EXPECT_EQ(p, &y);
  s.getPointer("atom", 3, &p);
  EXPECT_EQ(p, nullptr);

  EXPECT_EQ(s.extendWithVectorData(1, "accessibles", normals), 7);
  EXPECT_EQ(Coord(s, "accessibles", 6), (Four{1, 2, 3, 0}));
}

TEST(SurfaceSetters, SetCoordGrowsToTheVertexAndKeepsR) {
  CXXSurface s = Points(4);
  EXPECT_EQ(s.setCoord("colour", 10, CXXCoord(0.1, 0.2, 0.3, 0.4)), 11);
  EXPECT_EQ(s.numberOfVertices(), 11);
  EXPECT_EQ(Coord(s, "colour", 10), (Four{0.1, 0.2, 0.3, 0.4}));
  for (int v = 4; v < 10; ++v) {
    EXPECT_EQ(Coord(s, "vertices", v), (Four{0, 0, 0, 0}));
    EXPECT_EQ(Coord(s, "colour", v), (Four{0, 0, 0, 0}));
  }
  EXPECT_EQ(s.setCoord("colour", 1, CXXCoord(1, 1, 1)), 11);  // inside: no growth
}

TEST(SurfaceSetters, ScalarsByNameAndHandle) {
  CXXSurface s = Points(2);
  double value = 4.5;
  s.setScalar("potential", 1, value);
  int const h = s.getReadScalarHandle("potential");
  ASSERT_EQ(h, 1);
  double other = -2;
  EXPECT_EQ(s.setScalar(h, 0, other), 0);
  double out = 0;
  s.getScalar(h, 1, out);
  EXPECT_EQ(out, 4.5);
  s.getScalar(h, 0, out);
  EXPECT_EQ(out, -2);
  EXPECT_EQ(s.setScalar(-1, 0, value), 0);  // a failed lookup's handle stores nothing
  EXPECT_EQ(s.setScalar(0, 0, value), 0);
  for (int bad : {0, -1, 2, 99}) {  // handles of no scalar property
    out = 8;
    EXPECT_EQ(s.getScalar(bad, 0, out), 0);
    EXPECT_EQ(out, 0.0) << "handle " << bad;
  }
}

TEST(SurfaceGetters, CoordByHandleChecksTheVectorMap) {
  CXXSurface s = Points(2);
  s.getVectorHandle("normals");  // registered, never set
  double out[4] = {9, 9, 9, 9};
  struct Case {
    int handle;
    int result;
  } const cases[] = {{-1, 1}, {0, 1}, {1, 0}, {2, 0}, {3, 1}};
  for (const Case& c : cases) EXPECT_EQ(s.getCoord(c.handle, 1, out), c.result) << c.handle;
  EXPECT_EQ(s.getCoord(2, 1, out), 0);
  EXPECT_EQ((Four{out[0], out[1], out[2], out[3]}), (Four{0, 0, 0, 0}));
  EXPECT_EQ(s.getCoord(1, 1, out), 0);
  EXPECT_EQ((Four{out[0], out[1], out[2], out[3]}), (Four{1, 10, 100, 0}));
}

TEST(SurfaceGetters, CornersAndReferences) {
  CXXSurface s = Points(3);
  int ijk[3] = {2, 0, 1};
  s.extendTriangles(ijk, 1);
  EXPECT_EQ(s.vertex(0, 0), 2);
  EXPECT_EQ(s.vertex(0, 2), 1);
  double out[4] = {};
  EXPECT_EQ(s.getCoord("vertices", 0, 0, out), 0);
  EXPECT_EQ(out[1], 20);
  int const hv = s.getReadVectorHandle("vertices");
  EXPECT_EQ(s.coordRef(hv, 0, 1).x(), 0);
  EXPECT_EQ(s.coordRef(hv, 1).z(), 100);
  // A vector a vertex lacks reads as one shared zero, never from past the vertex's values.
  int const hn = s.getVectorHandle("normals");
  const CXXCoord& missing = s.coordRef(hn, 1);
  EXPECT_EQ(missing.isZero(), 1);
  EXPECT_EQ(missing.r(), 0);
  EXPECT_EQ(&missing, &s.coordRef(hn, 2));
  EXPECT_EQ(&s.coordRef(0, 0), &missing);
  EXPECT_EQ(s.getMMDBManager(), nullptr);
}

TEST(SurfaceLifecycle, InitEmptiesTheListsAndKeepsTheHandles) {
  CXXSurface s = Points(4);
  s.getVectorHandle("normals");
  s.getScalarHandle("potential");
  int ijk[6] = {0, 1, 2, 1, 2, 3};
  s.extendTriangles(ijk, 2);
  ASSERT_EQ(s.numberOfTriangles(), 2);
  EXPECT_EQ(s.init(), 0);
  EXPECT_EQ(s.numberOfVertices(), 0);
  EXPECT_EQ(s.numberOfTriangles(), 0);
  EXPECT_EQ(s.getVectorHandle("normals"), 2);
  EXPECT_EQ(s.getVectorHandle("vertices"), 1);
  EXPECT_EQ(s.getReadScalarHandle("potential"), 1);
  EXPECT_EQ(s.getVectorHandle("colour"), 3);
  // The counter starts again from 0.
  EXPECT_EQ(s.extendTriangles(ijk, 1), 1);
  EXPECT_EQ(s.getTriangle(0).getIndex(), 0);
}

TEST(SurfaceVertex, GrowsToExactlyTheHandle) {
  CXXSurfaceVertex v;
  EXPECT_EQ(v.nVectors() + v.nScalars() + v.nPointers(), 0);
  EXPECT_EQ(v.setScalar(3, 7.5), 0);
  EXPECT_EQ(v.nScalars(), 3);
  EXPECT_EQ(v.scalar(1), 0.0);
  EXPECT_EQ(v.scalar(2), 0.0);
  EXPECT_EQ(v.scalar(3), 7.5);
  EXPECT_EQ(v.scalar(0), 0.0);
  EXPECT_EQ(v.scalar(4), 0.0);
  EXPECT_EQ(v.nScalars(), 3);  // reads never grow

  double const xyzr[4] = {1, 2, 3, 4};
  EXPECT_EQ(v.setXyzr(2, xyzr), 0);
  EXPECT_EQ(v.nVectors(), 2);
  EXPECT_EQ(v.r(2), 4);
  EXPECT_EQ(v.setXyz(2, xyzr), 0);
  EXPECT_EQ(v.r(2), 0);
  EXPECT_EQ(v.x(2), 1);
  EXPECT_EQ(v.x(1) + v.y(1) + v.z(1) + v.r(1), 0);
  EXPECT_EQ(v.x(0), 0);
  EXPECT_EQ(v.z(3), 0);
  EXPECT_EQ(v.coordPntr(1)->isZero(), 1);
  EXPECT_EQ(v.coordPntr(3), nullptr);
  EXPECT_EQ(v.coordPntr(0), nullptr);
  EXPECT_EQ(v.xyzPntr(5), nullptr);
  v.xyzPntr(2)[1] = -8;
  EXPECT_EQ(v.y(2), -8);
  EXPECT_EQ(v.setCoord(1, CXXCoord(5, 6, 7, 8)), 0);
  EXPECT_EQ(v.coordRef(1).r(), 8);
  EXPECT_EQ(v.coordRef(4).isZero(), 1);

  int target = 0;
  EXPECT_EQ(v.setPointer(2, &target), 0);
  EXPECT_EQ(v.nPointers(), 2);
  EXPECT_EQ(v.pointer(1), nullptr);
  EXPECT_EQ(v.pointer(2), &target);
  EXPECT_EQ(v.pointer(3), nullptr);
  EXPECT_EQ(v.init(), 0);
  EXPECT_EQ(v.nVectors(), 2);  // init only reserves room
}

TEST(SurfaceVertex, CopiesAreIndependent) {
  CXXSurfaceVertex a;
  int target = 0;
  a.setCoord(1, CXXCoord(1, 2, 3, 4));
  a.setScalar(1, 1.0);
  a.setPointer(1, &target);
  CXXSurfaceVertex b(a);
  b.setCoord(1, CXXCoord(9, 9, 9, 9));
  b.setScalar(1, 2.0);
  b.setPointer(1, nullptr);
  b.setScalar(4, 3.0);
  EXPECT_EQ(a.x(1), 1);
  EXPECT_EQ(a.scalar(1), 1.0);
  EXPECT_EQ(a.pointer(1), &target);
  EXPECT_EQ(a.nScalars(), 1);
  CXXSurfaceVertex c;
  c = a;
  a.setScalar(1, 5.0);
  EXPECT_EQ(c.scalar(1), 1.0);
  EXPECT_EQ(b.x(1), 9);
}

// Past the room a record holds in itself (1 pointer, 4 vectors, 2 scalars) the values move to
// the heap; copies, moves and growth must carry them either way.
TEST(SurfaceVertex, ValuesSurviveGrowthCopiesAndMoves) {
  auto fill = [](CXXSurfaceVertex& v, int vectors, int scalars, int pointers, double base) {
    for (int h = 1; h <= vectors; ++h) v.setCoord(h, CXXCoord(base + h, 0, 0, -h));
    for (int h = 1; h <= scalars; ++h) v.setScalar(h, base + 10 * h);
    for (int h = 1; h <= pointers; ++h) v.setPointer(h, reinterpret_cast<void*>(size_t(base) + h));
  };
  auto expect = [](const CXXSurfaceVertex& v, int vectors, int scalars, int pointers, double base,
                   const char* what) {
    ASSERT_EQ(v.nVectors(), vectors) << what;
    ASSERT_EQ(v.nScalars(), scalars) << what;
    ASSERT_EQ(v.nPointers(), pointers) << what;
    for (int h = 1; h <= vectors; ++h) {
      EXPECT_EQ(v.x(h), base + h) << what << h;
      EXPECT_EQ(v.r(h), -h) << what << h;
    }
    for (int h = 1; h <= scalars; ++h) EXPECT_EQ(v.scalar(h), base + 10 * h) << what << h;
    for (int h = 1; h <= pointers; ++h) {
      EXPECT_EQ(v.pointer(h), reinterpret_cast<void*>(size_t(base) + h)) << what << h;
    }
  };
  // Within the room, just past it, far past it (grown in several steps), and past what a byte
  // counts.
  for (int n : {1, 4, 5, 40, 300}) {
    CXXSurfaceVertex a;
    fill(a, n, n, n, 100);
    expect(a, n, n, n, 100, "filled");
    CXXSurfaceVertex copy(a);
    fill(a, n, n, n, 200);
    expect(copy, n, n, n, 100, "copy");
    CXXSurfaceVertex moved(std::move(copy));
    expect(moved, n, n, n, 100, "moved");
    CXXSurfaceVertex small;
    fill(small, 1, 1, 1, 300);
    small = a;  // copy onto a record holding less
    expect(small, n, n, n, 200, "assigned");
    CXXSurfaceVertex large;
    fill(large, 50, 50, 50, 400);
    large = std::move(moved);  // move onto a record holding more
    expect(large, n, n, n, 100, "move-assigned");
    CXXSurfaceVertex& self = large;
    large = self;
    expect(large, n, n, n, 100, "self-assigned");
    // The moved-from record takes values again.
    moved.setScalar(2, 7.0);
    EXPECT_EQ(moved.scalar(2), 7.0);
    EXPECT_EQ(moved.scalar(1), 0.0);
  }
  // Records in a list keep their values as the list moves them.
  std::vector<CXXSurfaceVertex> list;
  for (int i = 0; i < 100; ++i) {
    list.emplace_back();
    fill(list.back(), 1 + i % 7, i % 4, i % 3, i);
  }
  for (int i = 0; i < 100; ++i) expect(list[i], 1 + i % 7, i % 4, i % 3, i, "in the list");
}

// Blocks on both sides of the size from which the lists ask for huge pages: each is usable end
// to end and goes back the way it came (a sanitizer build sees a mismatch), and on Linux a large
// one starts on a huge-page boundary.
TEST(SurfaceStorage, BlocksAroundTheLargeSize) {
  hullforge::LargeArrayAllocator<CXXTriangle> allocator;
  size_t const large = (size_t(4) << 20) / sizeof(CXXTriangle) +
                       ((size_t(4) << 20) % sizeof(CXXTriangle) != 0 ? 1 : 0);
  for (size_t n : {size_t(1), large - 1, large, large + 1, 3 * large + 7}) {
    CXXTriangle* p = allocator.allocate(n);
    ASSERT_NE(p, nullptr) << n;
    auto const address = reinterpret_cast<std::uintptr_t>(p);
    EXPECT_EQ(address % alignof(CXXTriangle), 0u) << n;
#if defined(__linux__)
    if (n >= large) EXPECT_EQ(address % (size_t(2) << 20), 0u) << n;
#endif
    new (&p[n - 1]) CXXTriangle(4, 5, 6);
    EXPECT_EQ(p[n - 1].element(0), 4) << n;
    new (&p[0]) CXXTriangle(1, 2, 3);
    EXPECT_EQ(p[0].element(2), 3) << n;
    allocator.deallocate(p, n);
  }
  // A list in that storage grows past the size and is copied and emptied like any other.
  std::vector<CXXTriangle, hullforge::LargeArrayAllocator<CXXTriangle>> list;
  for (size_t i = 0; i < large + 10; ++i) list.push_back(CXXTriangle(int(i), 0, 0));
  auto copy = list;
  EXPECT_EQ(copy.size(), large + 10);
  EXPECT_EQ(copy.back().element(0), int(large + 9));
  list.clear();
  list.shrink_to_fit();
  EXPECT_EQ(copy[large].element(0), int(large));
}

TEST(Triangle, DefaultsAndAccessors) {
  CXXTriangle t;
  int ijk[3] = {-1, -1, -1};
  EXPECT_EQ(t.getIjk(ijk), 0);
  EXPECT_EQ(ijk[0] | ijk[1] | ijk[2], 0);
  EXPECT_EQ(t.getIndex(), 0);
  EXPECT_EQ(t.getAtom(), nullptr);
  EXPECT_EQ(t.getDoDraw(), 1);

  int const corners[3] = {4, 5, 6};
  EXPECT_EQ(t.setIjk(corners), 0);
  EXPECT_EQ(t.element(2), 6);
  EXPECT_EQ(t.setIjk(7, 8, 9), 0);
  t.getIjk(ijk);
  EXPECT_EQ(ijk[0], 7);
  EXPECT_EQ(ijk[1], 8);
  EXPECT_EQ(ijk[2], 9);
  t.setDoDraw(0);
  EXPECT_EQ(t.getDoDraw(), 0);
  CAtom* const atom = reinterpret_cast<CAtom*>(&t);
  t.setAtom(atom);
  EXPECT_EQ(t.getAtom(), atom);
  CXXTriangle const u(1, 2, 3, 12);
  EXPECT_EQ(u.getIndex(), 12);
  EXPECT_EQ(u.element(0), 1);
}

}  // namespace
