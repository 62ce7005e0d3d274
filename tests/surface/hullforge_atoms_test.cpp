#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <mmdb2/mmdb_manager.h>
#include <mmdb2/mmdb_tables.h>

#include "surface/CXXSurface.h"
#include "tests/harness/capture.h"
#include "tests/surface/hullforge_model.h"

namespace {

using hullforgetest::Model;
using Four = std::array<double, 4>;

Four Colour(const CXXSurface& s, int v) {
  Four out{};
  EXPECT_EQ(s.getCoord("colour", v, out.data()), 0);
  return out;
}

void* AtomOf(const CXXSurface& s, int v) {
  void* p = nullptr;
  EXPECT_EQ(s.getPointer("atom", v, &p), 0);
  return p;
}

// Vertices at the given points.
CXXSurface At(const std::vector<Four>& points) {
  CXXSurface s;
  for (size_t v = 0; v < points.size(); ++v) {
    s.setCoord("vertices", static_cast<int>(v),
               CXXCoord(points[v][0], points[v][1], points[v][2], points[v][3]));
  }
  return s;
}

// A surface whose model pointer can be set, as the surface constructions set it.
class ModelSurface : public CXXSurface {
 public:
  explicit ModelSurface(CMMDBManager* m) { mmdbManager = m; }
};

TEST(SurfaceAtoms, NearestAtomWithTiesToTheEarlier) {
  Model model({{" CA ", "GLY", "C", 0, 0, 0},
               {" N  ", "GLY", "N", 2, 0, 0},
               {" O  ", "GLY", "O", 10, 0, 0}});
  std::vector<mmdb::Atom*> const atoms = model.Atoms(model.SelectAll());
  ASSERT_EQ(atoms.size(), 3u);
  CXXSurface s = At({{1, 0, 0, 0},      // tie between the first two
                     {1.1, 0, 0, 0},    // nearer the second
                     {9, 5, 0, 0},      // the third
                     {-3, 0, 0, 99}});  // r plays no part
  s.setCoord("normals", 4, CXXCoord(0, 0, 1));  // vertex 4 has no point: the origin
  EXPECT_EQ(s.assignAtom(model.manager(), model.SelectAll()), 0);
  EXPECT_EQ(AtomOf(s, 0), atoms[0]);
  EXPECT_EQ(AtomOf(s, 1), atoms[1]);
  EXPECT_EQ(AtomOf(s, 2), atoms[2]);
  EXPECT_EQ(AtomOf(s, 3), atoms[0]);
  EXPECT_EQ(AtomOf(s, 4), atoms[0]);

  // A selection of the last atom only, then an empty one.
  s.assignAtom(model.manager(), model.Select("/*/A/3/*"));
  EXPECT_EQ(AtomOf(s, 0), atoms[2]);
  s.assignAtom(model.manager(), model.Select("/*/B/*/*"));
  for (int v = 0; v < 5; ++v) EXPECT_EQ(AtomOf(s, v), nullptr);
}

TEST(SurfaceAtoms, NearestAtomAmongManyIsTheFullScansChoice) {
  // Two blocks of atoms on a lattice of 2 A with 18 A of space between them, listed in no
  // spatial order, and points among them at exact ties, in the space, around and far away.
  std::vector<hullforgetest::AtomLine> lattice;
  for (int block : {0, 24}) {
    for (int x = 0; x <= 6; x += 2) {
      for (int y = 0; y <= 4; y += 2) {
        for (int z = 0; z <= 4; z += 2) {
          lattice.push_back({" C  ", "GLY", "C", block + x * 1.0, y * 1.0, z * 1.0});
        }
      }
    }
  }
  std::shuffle(lattice.begin(), lattice.end(), std::mt19937(7));
  Model model(lattice);
  int const all = model.SelectAll();
  std::vector<mmdb::Atom*> const atoms = model.Atoms(all);
  std::vector<Four> points;
  for (double x = -3; x <= 33; x += 0.5) {
    for (double y = -2; y <= 6; y += 1) {
      for (double z : {-1.0, 0.0, 1.0, 2.0, 4.5}) points.push_back({x, y, z, 0});
    }
  }
  for (const Four& far : {Four{100, -50, 3, 0}, Four{-7, 4, 30, 0}, Four{1e6, 0, 0, 0}}) {
    points.push_back(far);
  }
  double const nan = std::numeric_limits<double>::quiet_NaN();
  points.push_back({nan, 1, 1, 0});
  CXXSurface s = At(points);
  EXPECT_EQ(s.assignAtom(model.manager(), all), 0);
  int differ = 0, ties = 0;
  for (size_t v = 0; v < points.size(); ++v) {
    const Four& p = points[v];
    mmdb::Atom* expected = nullptr;
    double best = 1e30;
    int equal = 0;
    for (mmdb::Atom* a : atoms) {
      double const d = (a->x - p[0]) * (a->x - p[0]) + (a->y - p[1]) * (a->y - p[1]) +
                       (a->z - p[2]) * (a->z - p[2]);
      if (d < best) {
        expected = a;
        best = d;
        equal = 0;
      } else if (d == best) {
        ++equal;
      }
    }
    ties += equal > 0;
    if (AtomOf(s, static_cast<int>(v)) != expected) ++differ;
  }
  EXPECT_GT(ties, 20);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(AtomOf(s, static_cast<int>(points.size()) - 1), nullptr);
}

TEST(SurfaceAtoms, ColourByAtomName) {
  Model model({{" CA ", "ALA", "C", 0, 0, 0},
               {"CA  ", "CA", "CA", 10, 0, 0},
               {" SG ", "CYS", "S", 20, 0, 0},
               {" NZ ", "LYS", "N", 30, 0, 0},
               {" OXT", "ALA", "O", 40, 0, 0},
               {" P  ", "A", "P", 50, 0, 0}});
  CXXSurface s = At({{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0},
                     {30, 0, 0, 0}, {40, 0, 0, 0}, {50, 0, 0, 0}});
  // Before any atom is assigned, everything is red.
  EXPECT_EQ(s.colorByAssignedAtom(), 0);
  EXPECT_EQ(s.getReadVectorHandle("colour"), 2);
  EXPECT_EQ(Colour(s, 3), (Four{1, 0, 0, 0}));
  void* none = &s;
  EXPECT_EQ(s.getPointer("atom", 0, &none), 1);  // and no atom property was made

  s.assignAtom(model.manager(), model.SelectAll());
  s.setCoord("vertices", 6, CXXCoord(0, 0, 0));
  void* nothing[1] = {nullptr};
  s.updateWithPointerData(1, "atom", 6, nothing);
  s.colorByAssignedAtom();
  Four const expected[] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0},
                           {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
  for (int v = 0; v < 7; ++v) EXPECT_EQ(Colour(s, v), expected[v]) << "vertex " << v;
}

TEST(SurfaceAtoms, ColourArrayByPositionInTheSelection) {
  Model model({{" CA ", "GLY", "C", 0, 0, 0},
               {" CA ", "ALA", "C", 10, 0, 0},
               {" CA ", "SER", "C", 20, 0, 0},
               {" CA ", "THR", "C", 30, 0, 0}});
  std::vector<mmdb::Atom*> const atoms = model.Atoms(model.SelectAll());
  CXXSurface s = At({{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}, {30, 0, 0, 0}, {5, 5, 5, 0}});
  s.assignAtom(model.manager(), model.SelectAll());
  void* nothing[1] = {nullptr};
  s.updateWithPointerData(1, "atom", 4, nothing);

  double rgb[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.2, 0.4, 0.6}};
  std::vector<double*> colours{rgb[0], rgb[1], rgb[2], rgb[3]};
  EXPECT_EQ(s.colorByColourArray(colours, model.manager(), model.SelectAll()), 0);
  EXPECT_EQ(Colour(s, 2), (Four{0, 0, 1, 0}));  // the third selected atom: colours[2]
  EXPECT_EQ(Colour(s, 3), (Four{0.2, 0.4, 0.6, 0}));
  EXPECT_EQ(Colour(s, 4), (Four{0.5, 0.5, 0.5, 0}));  // no atom
  int const h = model.manager()->GetUDDHandle(mmdb::UDR_ATOM, "tmp_atom_int");
  ASSERT_GT(h, 0);  // left registered and set in the model
  int position = -1;
  EXPECT_EQ(atoms[3]->GetUDData(h, position), 0);
  EXPECT_EQ(position, 3);

  // A selection of the last two: atoms 0 and 1 keep positions 0 and 1 from before, stale
  // ones that point at other atoms; atom 3 is now at position 1.
  std::vector<double*> two{rgb[3], rgb[0]};
  EXPECT_EQ(s.colorByColourArray(two, model.manager(), model.Select("/*/A/3-4/*")), 0);
  Four const grey{0.5, 0.5, 0.5, 0};
  EXPECT_EQ(Colour(s, 0), grey);
  EXPECT_EQ(Colour(s, 1), grey);
  EXPECT_EQ(Colour(s, 2), (Four{0.2, 0.4, 0.6, 0}));
  EXPECT_EQ(Colour(s, 3), (Four{1, 0, 0, 0}));

  // The last selected: a position past the caller's colours is never read.
  std::vector<double*> one{rgb[1]};
  EXPECT_EQ(s.colorByColourArray(one, model.manager(), model.Select("/*/A/2-4/*")), 0);
  EXPECT_EQ(Colour(s, 1), (Four{0, 1, 0, 0}));
  EXPECT_EQ(Colour(s, 2), grey);
  EXPECT_EQ(Colour(s, 3), grey);

  // An atom of a model that never had the datum, and a surface without atoms.
  Model other({{" CA ", "GLY", "C", 0, 0, 0}});
  CXXSurface foreign = At({{0, 0, 0, 0}});
  foreign.assignAtom(other.manager(), other.SelectAll());
  EXPECT_EQ(foreign.colorByColourArray(colours, model.manager(), model.Select("/*/A/1/*")), 0);
  EXPECT_EQ(Colour(foreign, 0), grey);
  CXXSurface bare = At({{0, 0, 0, 0}});
  EXPECT_EQ(bare.colorByColourArray(colours, model.manager(), model.SelectAll()), 0);
  EXPECT_EQ(Colour(bare, 0), grey);
}

TEST(SurfaceAtoms, RadiusFromTheDatumElseVanDerWaals) {
  Model model({{" CA ", "GLY", "C", 0, 0, 0}, {" N  ", "GLY", "N", 1, 0, 0}});
  std::vector<mmdb::Atom*> const atoms = model.Atoms(model.SelectAll());
  ModelSurface s(model.manager());
  CXXSurface unbound;
  double const carbon = mmdb::getVdWaalsRadius(atoms[0]->element);
  double const nitrogen = mmdb::getVdWaalsRadius(atoms[1]->element);
  ASSERT_NE(carbon, nitrogen);
  EXPECT_EQ(s.getAtomRadius(atoms[0]), carbon);  // not registered
  int const h = model.manager()->RegisterUDReal(mmdb::UDR_ATOM, "PerAtomRadius");
  atoms[0]->PutUDData(h, 1.9);
  EXPECT_EQ(s.getAtomRadius(atoms[0]), 1.9);
  EXPECT_EQ(s.getAtomRadius(atoms[1]), nitrogen);  // registered, not set on this atom
  EXPECT_EQ(unbound.getAtomRadius(atoms[0]), carbon);  // no model to look in
}

TEST(SurfaceAtoms, IntegerDatumAndItsMessages) {
  Model model({{" CA ", "GLY", "C", 0, 0, 0}});
  mmdb::Atom* const atom = model.Atoms(model.SelectAll())[0];
  int const h = model.manager()->RegisterUDInteger(mmdb::UDR_ATOM, "count");
  int const residueLevel = model.manager()->RegisterUDInteger(mmdb::UDR_RESIDUE, "count");
  CXXSurface s;
  struct Case {
    int handle;
    const char* message;
  } const cases[] = {
      {h, " UDD not found.\n"},
      {h - 1, " wrong UDD handle\n"},  // the atom level with no datum index
      {residueLevel, " wrong UDD registration type\n"},
  };
  for (const Case& c : cases) {
    int value = -1;
    qeltest::Captured const out = qeltest::Capture([&] { value = s.getIntegerUDDataOfAtom(atom, c.handle); });
    EXPECT_EQ(out.out, c.message);
    EXPECT_EQ(value, 0);
  }
  atom->PutUDData(h, 42);
  int value = 0;
  qeltest::Captured const out = qeltest::Capture([&] { value = s.getIntegerUDDataOfAtom(atom, h); });
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(value, 42);
}

TEST(SurfaceAtoms, SelectionFromTheWholeText) {
  Model model({{" CA ", "GLY", "C", 0, 0, 0},
               {" N  ", "GLY", "N", 1, 0, 0},
               {" CA ", "ALA", "C", 2, 0, 0},
               {" CB ", "ALA", "C", 3, 0, 0},
               {" CA ", "SER", "C", 4, 0, 0}});
  CXXSurface s;
  int const selHnd = s.selectionStringToSelHnd(model.manager(), "/1/A/2-5/CA,CB[C]");
  std::vector<mmdb::Atom*> const atoms = model.Atoms(selHnd);
  ASSERT_EQ(atoms.size(), 3u);
  EXPECT_EQ(atoms[0]->x, 2);
  EXPECT_EQ(atoms[2]->x, 4);
  int const again = s.selectionStringToSelHnd(model.manager(), "/*/A/1/*");
  EXPECT_NE(again, selHnd);
  EXPECT_EQ(model.Atoms(again).size(), 1u);
  EXPECT_EQ(model.Atoms(selHnd).size(), 3u);  // the earlier selection stays
}

}  // namespace
