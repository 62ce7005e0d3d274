#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <mmdb2/mmdb_atom.h>
#include <mmdb2/mmdb_manager.h>

#include "support/haltflag/haltflag.h"
#include "surface/CXXNewHood.h"
#include "surface/CXXSphereElement.h"
#include "surface/CXXSurface.h"
#include "tests/harness/capture.h"
#include "tests/surface/hullforge_geometry.h"
#include "tests/surface/hullforge_model.h"

namespace {

using hullforgetest::AtomLine;
using hullforgetest::Model;
using hullforgetest::ReadCoord;

const double kProbe = 1.4;
const char* const kZincFinger = "/usr/share/doc/mustang-testdata/examples/pdbs/1ard.pdb";

// Atoms of radius 1.6 (given as "PerAtomRadius") at the positions.
struct Atoms {
  Model model;
  int all;
  explicit Atoms(const std::vector<std::vector<double>>& at, const char* name = " CA ")
      : model(Lines(at, name)), all(model.SelectAll()) {
    int const h = model.manager()->RegisterUDReal(mmdb::UDR_ATOM, "PerAtomRadius");
    for (mmdb::Atom* a : model.Atoms(all)) a->PutUDData(h, 1.6);
  }
  static std::vector<AtomLine> Lines(const std::vector<std::vector<double>>& at, const char* name) {
    std::vector<AtomLine> lines;
    for (const auto& p : at) lines.push_back({name, "GLY", "C", p[0], p[1], p[2]});
    return lines;
  }
  mmdb::Manager* manager() { return model.manager(); }
};

// Runs the call and returns what it printed.
template <typename F>
std::string Quiet(F f) {
  return qeltest::Capture(f).out;
}

double Distance(const CXXCoord& p, const mmdb::Atom* a) {
  return (p - CXXCoord(a->x, a->y, a->z, p.r())).get3DLength();
}

// What every analytic surface must satisfy whatever its atoms: corners inside the vertex list,
// finite values, unit normals along (accessible - vertex) / p, and no probe centre buried in
// an atom's inflated sphere by more than the slack.
void ExpectSound(const CXXSurface& s, const std::vector<mmdb::Atom*>& atoms,
                 const std::vector<double>& radii, double probe, double slack = 0.01) {
  int const n = s.numberOfVertices();
  for (int t = 0; t < s.numberOfTriangles(); ++t) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_GE(s.vertex(t, k), 0);
      ASSERT_LT(s.vertex(t, k), n);
    }
  }
  int buried = 0, skewed = 0;
  for (int v = 0; v < n; ++v) {
    CXXCoord const p = ReadCoord(s, "vertices", v);
    CXXCoord const a = ReadCoord(s, "accessibles", v);
    CXXCoord const u = ReadCoord(s, "normals", v);
    for (int c = 0; c < 3; ++c) {
      ASSERT_TRUE(std::isfinite(p[c]) && std::isfinite(a[c]) && std::isfinite(u[c])) << v;
    }
    ASSERT_NEAR(u.get3DLength(), 1.0, 1e-9) << v;
    CXXCoord const along = (a - p) * (1.0 / probe);
    if ((along - u).get3DLength() > 1e-6) ++skewed;
    for (size_t i = 0; i < atoms.size(); ++i) {
      if (Distance(a, atoms[i]) < radii[i] + probe - slack) ++buried;
    }
  }
  EXPECT_EQ(skewed, 0);
  EXPECT_EQ(buried, 0);
}

TEST(AnalyticSurface, OneAtomIsItsWholeSphere) {
  Atoms one({{1, 2, 3}});
  CXXSurface s;
  std::string const out = Quiet([&] {
    EXPECT_EQ(s.calculateFromAtoms(one.manager(), one.all, kProbe, 1.0, false), 0);
  });
  EXPECT_EQ(out,
            "Surface selection includes 1atoms\nContext selection includes 1atoms\n"
            "Off to precalculate contacts...\nDealing with atom number 0\n"
            "Starting default colour surface\nFinished default colour surface\n");
  EXPECT_EQ(s.getMMDBManager(), one.manager());
  ASSERT_EQ(s.numberOfVertices(), 38);
  EXPECT_EQ(s.numberOfTriangles(), 72);
  mmdb::Atom* atom = one.model.Atoms(one.all)[0];
  for (int v = 0; v < 38; ++v) {
    CXXCoord const p = ReadCoord(s, "vertices", v);
    EXPECT_NEAR(Distance(p, atom), 1.6, 1e-12);
    EXPECT_NEAR(Distance(ReadCoord(s, "accessibles", v), atom), 3.0, 1e-12);
    CXXCoord const expected = (p - CXXCoord(1, 2, 3)) * (1.0 / 1.6);
    hullforgetest::ExpectCoord(ReadCoord(s, "normals", v), expected.x(), expected.y(),
                               expected.z(), 1e-12);
    hullforgetest::ExpectCoord(ReadCoord(s, "colour", v), 0, 1, 0);
    void* owner = nullptr;
    EXPECT_EQ(s.getPointer("atom", v, &owner), 0);
    EXPECT_EQ(owner, atom);
  }
  ExpectSound(s, {atom}, {1.6}, kProbe);
}

TEST(AnalyticSurface, ProgressLinesForNoneOneAndManyAtoms) {
  struct Case {
    int atoms;
    std::vector<int> checkpoints;
  };
  for (const Case& k : {Case{0, {}}, Case{1, {0}}, Case{250, {0, 100, 200, 249}}}) {
    std::vector<std::vector<double>> at;
    for (int i = 0; i < k.atoms; ++i) at.push_back({10.0 * (i % 10), 10.0 * (i / 10), 0});
    Atoms atoms(at);
    CXXSurface s;
    std::string const out =
        Quiet([&] { EXPECT_EQ(s.calculateFromAtoms(atoms.manager(), atoms.all, kProbe, 1.0, false), 0); });
    std::string expected = "Surface selection includes " + std::to_string(k.atoms) +
                           "atoms\nContext selection includes " + std::to_string(k.atoms) +
                           "atoms\nOff to precalculate contacts...\n";
    for (int c : k.checkpoints) expected += "Dealing with atom number " + std::to_string(c) + "\n";
    expected += "Starting default colour surface\nFinished default colour surface\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(s.numberOfVertices(), 38 * k.atoms);
    EXPECT_EQ(s.numberOfTriangles(), 72 * k.atoms);
  }
}

// Vertices whose probe centre touches two atoms (tori) or three (re-entrant patches).
struct Kinds {
  int contact = 0, torus = 0, reentrant = 0;
};
Kinds Classify(const CXXSurface& s, const std::vector<mmdb::Atom*>& atoms) {
  Kinds k;
  for (int v = 0; v < s.numberOfVertices(); ++v) {
    CXXCoord const a = ReadCoord(s, "accessibles", v);
    int touching = 0;
    for (mmdb::Atom* atom : atoms) touching += std::fabs(Distance(a, atom) - 3.0) < 1e-6;
    (touching >= 3 ? k.reentrant : touching == 2 ? k.torus : k.contact)++;
  }
  return k;
}

TEST(AnalyticSurface, TwoOverlappingAtomsMeetByTori) {
  std::vector<CXXSurface> surfaces(2);
  for (int same = 0; same < 2; ++same) {
    Atoms two({{0, 0, 0}, {3.0, 0, 0}});
    std::vector<mmdb::Atom*> atoms = two.model.Atoms(two.all);
    // Multi-model files and unset numbering give distinct atoms one serial number.
    if (same) atoms[1]->serNum = atoms[0]->serNum;
    CXXSurface& s = surfaces[same];
    Quiet([&] { s.calculateFromAtoms(two.manager(), two.all, kProbe, 0.5, false); });
    Kinds const k = Classify(s, atoms);
    EXPECT_GT(k.torus, 0);
    EXPECT_GT(k.contact, 0);
    EXPECT_EQ(k.reentrant, 0);
    ExpectSound(s, atoms, {1.6, 1.6}, kProbe);
    // Each atom keeps the cap on its own side of the mid plane.
    for (int v = 0; v < s.numberOfVertices(); ++v) {
      void* owner = nullptr;
      s.getPointer("atom", v, &owner);
      double const x = ReadCoord(s, "vertices", v).x();
      EXPECT_TRUE(owner == atoms[0] ? x <= 1.5 + 1e-9 : x >= 1.5 - 1e-9) << v;
    }
  }
  ASSERT_EQ(surfaces[0].numberOfVertices(), surfaces[1].numberOfVertices());
  EXPECT_EQ(surfaces[0].numberOfTriangles(), surfaces[1].numberOfTriangles());
}

TEST(AnalyticSurface, AtomsOnASkewLineCloseTheirSurface) {
  // The far atom's circle on each end atom lies inside the middle atom's cap; rounding leaves
  // the two planes almost, not exactly, parallel.
  Atoms line({{4, 0, 4}, {3, 0.5, 3.5}, {1, 1.5, 2.5}});
  std::vector<mmdb::Atom*> atoms = line.model.Atoms(line.all);
  CXXSurface s;
  Quiet([&] { s.calculateFromAtoms(line.manager(), line.all, kProbe, 0.5, false); });
  ExpectSound(s, atoms, {1.6, 1.6, 1.6}, kProbe);
  CXXCoord oriented;
  double area = 0.0;
  int const hv = s.getReadVectorHandle("vertices");
  for (int t = 0; t < s.numberOfTriangles(); ++t) {
    const CXXCoord& a = s.coordRef(hv, t, 0);
    CXXCoord const cross = (s.coordRef(hv, t, 1) - a) ^ (s.coordRef(hv, t, 2) - a);
    oriented = oriented + cross * 0.5;
    area += 0.5 * cross.get3DLength();
  }
  EXPECT_GT(area, 50.0);
  // A closed surface: the oriented facet areas cancel.
  EXPECT_LT(oriented.get3DLength(), 1e-9 * area);
}

TEST(AnalyticSurface, ThreeAtomsGetReentrantPatches) {
  struct Case {
    double side;
    size_t circlesPerProbe;  // the other probe position's sphere cuts the patch
  };
  for (const Case& k : {Case{3.5, 0}, Case{5.0, 1}}) {
    Atoms three({{0, 0, 0}, {k.side, 0, 0}, {k.side / 2, k.side * std::sqrt(0.75), 0}});
    std::vector<mmdb::Atom*> atoms = three.model.Atoms(three.all);
    CXXNewHood hood(atoms[0], 1.6, kProbe);
    hood.addAtom(atoms[1], 1.6);
    hood.addAtom(atoms[2], 1.6);
    hood.findSegments();
    std::map<int, CXXNewHood> probes;
    hood.identifyNodeHoods(probes);
    ASSERT_EQ(probes.size(), 2u) << k.side;
    double const apart = (probes[0].getCentre() - probes[1].getCentre()).get3DLength();
    EXPECT_NEAR(apart, k.side == 3.5 ? 4.43 : 1.63, 0.01);
    for (auto& entry : probes) EXPECT_EQ(entry.second.nCircles(), static_cast<int>(k.circlesPerProbe));

    CXXSurface s;
    Quiet([&] { s.calculateFromAtoms(three.manager(), three.all, kProbe, 0.3, false); });
    Kinds const kinds = Classify(s, atoms);
    EXPECT_GT(kinds.reentrant, 0) << k.side;
    EXPECT_GT(kinds.torus, 0);
    ExpectSound(s, atoms, {1.6, 1.6, 1.6}, kProbe);
  }
}

TEST(AnalyticSurface, HiddenContactPatchKeepsItsTorus) {
  // At delta pi/2 the contact patch has three vertices, (R, 0, 0), (0, R, 0) and (0, 0, R);
  // a neighbour along (1, 1, 1) whose circle leaves all three in front of its plane hides the
  // patch whole, yet the circle's one arc still makes a torus.
  mmdb::Atom i, j;
  i.SetCoordinates(0, 0, 0, 1, 0);
  double const f = 3.0 / std::sqrt(3.0);
  j.SetCoordinates(f, f, f, 1, 0);
  CXXNewHood hood(&i, 1.0, kProbe);
  ASSERT_EQ(hood.addAtom(&j, 1.6), 1);
  hood.findSegments();
  ASSERT_EQ(hood.getCircle(0)->nSegments(), 1);
  double const quarter = 3.141592653589793 / 2;
  CXXSphereElement const unit(CXXCoord(0, 0, 0, 0), 1.0, quarter);
  CXXSphereElement contact(unit);
  contact.scaleBy(hood.getRadius());
  EXPECT_EQ(contact.trimBy(*hood.getCircle(0)), 1);
  EXPECT_EQ(contact.theDrawnCount, 0);

  CXXSurface s;
  hood.triangulateAsRegularHoodInto(&s, quarter, &unit);
  ASSERT_GT(s.numberOfTriangles(), 0);
  for (int v = 0; v < s.numberOfVertices(); ++v) {
    CXXCoord const a = ReadCoord(s, "accessibles", v);
    EXPECT_NEAR(Distance(a, &i), 2.4, 1e-9) << v;
    EXPECT_NEAR(Distance(a, &j), 3.0, 1e-9) << v;
  }
}

TEST(AnalyticSurface, InterruptBeforeTheCallStopsAtTheFirstAtom) {
  Atoms two({{0, 0, 0}, {3.0, 0, 0}});
  CXXSurface s;
  qelinterrupt::SetStatus(1);
  std::string const out =
      Quiet([&] { EXPECT_EQ(s.calculateFromAtoms(two.manager(), two.all, kProbe, 1.0, false), 0); });
  qelinterrupt::SetStatus(0);
  EXPECT_EQ(out,
            "Surface selection includes 2atoms\nContext selection includes 2atoms\n"
            "Off to precalculate contacts...\nDealing with atom number 0\n"
            "Surface calculation interrupted\n"
            "Starting default colour surface\nFinished default colour surface\n");
  EXPECT_EQ(s.numberOfVertices(), 0);
  EXPECT_EQ(s.numberOfTriangles(), 0);
}

TEST(AnalyticSurface, SecondCallAndConstructors) {
  Atoms two({{0, 0, 0}, {3.0, 0, 0}});
  CXXSurface once, twice;
  Quiet([&] {
    once.calculateFromAtoms(two.manager(), two.all, 1.6, 0.5, false);
    twice.calculateFromAtoms(two.manager(), two.all, 1.6, 0.5, false);
    twice.calculateFromAtoms(two.manager(), two.all, 1.6, 0.5, false);
  });
  EXPECT_EQ(twice.numberOfVertices(), 2 * once.numberOfVertices());
  EXPECT_EQ(twice.numberOfTriangles(), 2 * once.numberOfTriangles());
  EXPECT_EQ(twice.vertex(once.numberOfTriangles(), 0), once.vertex(0, 0) + once.numberOfVertices());

  // The constructors take the delta first, then the probe radius.
  std::unique_ptr<CXXSurface> made;
  Quiet([&] { made = std::make_unique<CXXSurface>(two.manager(), two.all, 0.5, 1.6, false); });
  ASSERT_EQ(made->numberOfVertices(), once.numberOfVertices());
  for (int v = 0; v < once.numberOfVertices(); v += 7) {
    CXXCoord const a = ReadCoord(*made, "vertices", v), b = ReadCoord(once, "vertices", v);
    hullforgetest::ExpectCoord(a, b.x(), b.y(), b.z(), 0.0);
  }
  CXXSurface defaults, byText, explicitDefaults;
  std::unique_ptr<CXXSurface> fromText;
  Quiet([&] {
    explicitDefaults.calculateFromAtoms(two.manager(), two.all, 1.4, 0.5235987755982988, false);
    fromText = std::make_unique<CXXSurface>(two.manager(), std::string("/*/*/*/*"));
  });
  EXPECT_EQ(fromText->numberOfVertices(), explicitDefaults.numberOfVertices());
  EXPECT_EQ(fromText->numberOfTriangles(), explicitDefaults.numberOfTriangles());
}

TEST(AnalyticSurface, ContextDecidesWhatBuries) {
  // Atoms 1 and 2 overlap; atom 3 lies far away.
  Atoms three({{0, 0, 0}, {3.0, 0, 0}, {30, 0, 0}});
  std::vector<mmdb::Atom*> atoms = three.model.Atoms(three.all);
  struct Case {
    const char* selection;
    const char* context;
    int wholeSpheres;  // pieces left whole: 38 vertices each at delta 1.0
  };
  for (const Case& k : {Case{"/*/A/1-2/*", "/*/A/3/*", 2}, Case{"/*/A/1/*", "/*/A/1-3/*", 0},
                        Case{"/*/A/1/*", "/*/A/1/*", 1}}) {
    CXXSurface s;
    Quiet([&] { s.calculateFromAtoms(three.manager(), k.selection, k.context, kProbe, 1.0, false); });
    if (k.wholeSpheres) {
      EXPECT_EQ(s.numberOfVertices(), 38 * k.wholeSpheres) << k.selection << " " << k.context;
    } else {
      EXPECT_GT(Classify(s, atoms).torus, 0) << k.selection << " " << k.context;
    }
  }
}

TEST(AnalyticSurface, LargerContextAtomIsFound) {
  // A carbon of 1.7 and a context atom of 2.2 at 6.4: the inflated spheres (3.1 and 3.6) cut.
  hullforgetest::Model model({{" C  ", "GLY", "C", 0, 0, 0}, {" O  ", "HOH", "O", 6.4, 0, 0}});
  int const h = model.manager()->RegisterUDReal(mmdb::UDR_ATOM, "PerAtomRadius");
  std::vector<mmdb::Atom*> atoms = model.Atoms(model.SelectAll());
  atoms[0]->PutUDData(h, 1.7);
  atoms[1]->PutUDData(h, 2.2);
  CXXSurface s;
  Quiet([&] { s.calculateFromAtoms(model.manager(), "/*/A/1/*", "/*/*/*/*", kProbe, 0.5, false); });
  // The torus between them: probe centres touching both.
  int touching = 0;
  for (int v = 0; v < s.numberOfVertices(); ++v) {
    touching += std::fabs(Distance(ReadCoord(s, "accessibles", v), atoms[1]) - 3.6) < 1e-6;
  }
  EXPECT_GT(touching, 0);
  ExpectSound(s, atoms, {1.7, 2.2}, kProbe);
}

TEST(AnalyticSurface, BlendGivesEveryVertexItsNearestAtom) {
  Atoms two({{0, 0, 0}, {2.0, 0, 0}});
  std::vector<mmdb::Atom*> atoms = two.model.Atoms(two.all);
  int const h = two.manager()->GetUDDHandle(mmdb::UDR_ATOM, "PerAtomRadius");
  atoms[0]->PutUDData(h, 0.8);
  atoms[1]->PutUDData(h, 2.0);
  for (bool blend : {false, true}) {
    CXXSurface s;
    std::string const out =
        Quiet([&] { s.calculateFromAtoms(two.manager(), two.all, kProbe, 0.5, blend); });
    EXPECT_EQ(out.find("Starting to blend edges\n") != std::string::npos, blend);
    int nearest = 0;
    for (int v = 0; v < s.numberOfVertices(); ++v) {
      void* owner = nullptr;
      s.getPointer("atom", v, &owner);
      CXXCoord const p = ReadCoord(s, "vertices", v);
      mmdb::Atom* closer = Distance(p, atoms[0]) <= Distance(p, atoms[1]) ? atoms[0] : atoms[1];
      nearest += owner == closer;
    }
    // A torus belongs to its atom I, though the larger atom's centre may be nearer.
    if (blend) {
      EXPECT_EQ(nearest, s.numberOfVertices());
    } else {
      EXPECT_LT(nearest, s.numberOfVertices());
    }
  }
}

TEST(AnalyticSurface, RefusesUnusableDeltaAndProbe) {
  Atoms one({{0, 0, 0}});
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  struct Case {
    double probe, delta;
    const char* line;
  };
  for (const Case& k :
       {Case{1.4, 0.0, "Surface not calculated: delta 0 is not a finite angle of at least 0.05\n"},
        Case{1.4, 0.04, "Surface not calculated: delta 0.04 is not a finite angle of at least 0.05\n"},
        Case{1.4, nan, "Surface not calculated: delta nan is not a finite angle of at least 0.05\n"},
        Case{1.4, inf, "Surface not calculated: delta inf is not a finite angle of at least 0.05\n"},
        Case{-0.1, 0.5, "Surface not calculated: probe radius -0.1 is not finite and at least 0\n"},
        Case{nan, 0.5, "Surface not calculated: probe radius nan is not finite and at least 0\n"}}) {
    CXXSurface s;
    int result = 0;
    std::string const out =
        Quiet([&] { result = s.calculateFromAtoms(one.manager(), one.all, k.probe, k.delta, false); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, k.line);
    EXPECT_EQ(s.numberOfVertices(), 0);
    EXPECT_EQ(s.getMMDBManager(), nullptr);
    std::unique_ptr<CXXSurface> made;
    Quiet([&] { made = std::make_unique<CXXSurface>(one.manager(), one.all, k.delta, k.probe, false); });
    EXPECT_EQ(made->numberOfVertices(), 0);
  }
  // A probe of 0 is the van der Waals surface itself.
  CXXSurface bare;
  Quiet([&] { EXPECT_EQ(bare.calculateFromAtoms(one.manager(), one.all, 0.0, 1.0, false), 0); });
  EXPECT_EQ(bare.numberOfVertices(), 38);
}

TEST(AnalyticSurface, ZincFingerIsSound) {
  mmdb::InitMatType();
  mmdb::Manager manager;
  ASSERT_EQ(manager.ReadCoorFile(kZincFinger), 0) << "needs mustang-testdata";
  CXXSurface s;
  int const selHnd = s.selectionStringToSelHnd(&manager, "/*/*/*/*");
  Quiet([&] { s.calculateFromAtoms(&manager, selHnd, kProbe, 0.5235987755982988, false); });
  mmdb::PPAtom list = nullptr;
  int n = 0;
  manager.GetSelIndex(selHnd, list, n);
  ASSERT_GT(n, 200);
  std::vector<mmdb::Atom*> atoms(list, list + n);
  std::vector<double> radii;
  for (mmdb::Atom* a : atoms) radii.push_back(s.getAtomRadius(a));
  EXPECT_GT(s.numberOfTriangles(), 1000);
  // Cut vertices are carried radially onto their circle; near a corner with another circle
  // that can leave them in front of it, by no more than the sag of a chord of delta.
  ExpectSound(s, atoms, radii, kProbe, 3.3 * (1.0 - std::cos(0.5235987755982988 / 2)));
}

// Four atoms whose inflated spheres leave a probe corner of three of them (where two circles of
// one atom's sphere cross) buried 0.3 A deep in the fourth. The contact patch is trimmed circle by
// circle; a cut vertex put on that crossing was kept in the orders that trimmed by the fourth
// atom's circle first. No order may keep it.
TEST(AnalyticSurface, BuriedCornerGoesInEveryAtomOrder) {
  std::vector<AtomLine> const fixture = {{" N  ", "LIG", "N", 3.468, -2.138, 0.810},
                                         {" N  ", "LIG", "N", -0.740, -0.297, 0.859},
                                         {" C  ", "LIG", "C", 2.136, -1.061, -3.061},
                                         {" O  ", "LIG", "O", -0.921, -3.971, 0.900}};
  double const delta = 0.5235987755982988;
  std::vector<int> order = {0, 1, 2, 3};
  int orders = 0;
  do {
    std::vector<AtomLine> lines;
    for (int i : order) lines.push_back(fixture[i]);
    Model model(lines);
    int const all = model.SelectAll();
    CXXSurface s;
    Quiet([&] { s.calculateFromAtoms(model.manager(), all, kProbe, delta, false); });
    std::vector<mmdb::Atom*> const atoms = model.Atoms(all);
    std::vector<double> radii;
    for (mmdb::Atom* a : atoms) radii.push_back(s.getAtomRadius(a));
    std::string const what = "order " + std::to_string(order[0]) + std::to_string(order[1]) +
                             std::to_string(order[2]) + std::to_string(order[3]);
    ASSERT_GT(s.numberOfTriangles(), 1000) << what;
    // A vertex whose probe centre touches three spheres is a probe corner: it must lie outside
    // the fourth. (Other cut vertices sit on their circle and may reach into a sphere by about
    // the sag of a chord, whatever the order.)
    int corners = 0, buried = 0;
    for (int v = 0; v < s.numberOfVertices(); ++v) {
      CXXCoord const a = ReadCoord(s, "accessibles", v);
      int touching = 0;
      double deepest = 0.0;
      for (size_t i = 0; i < atoms.size(); ++i) {
        double const gap = Distance(a, atoms[i]) - (radii[i] + kProbe);
        if (std::fabs(gap) < 1e-6) ++touching;
        deepest = std::min(deepest, gap);
      }
      if (touching < 3) continue;
      ++corners;
      if (deepest < -1e-6) ++buried;
    }
    EXPECT_GT(corners, 0) << what;
    EXPECT_EQ(buried, 0) << what;
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 24);
}

// A re-entrant patch cut by two neighbouring probe spheres: where the cut along the first one's
// circle meets the second's, the new vertex is their crossing, so that the patches there meet at
// one point. The patch's sides are planes, not spheres: they bury nothing, though a crossing
// inside the patch lies in front of them. Every atom of the zinc finger, with the radii of its
// surface: a vertex near a crossing of two probe circles that no other probe sphere buries (a
// vertex cut there) lies on it.
TEST(AnalyticSurface, ReentrantPatchCutsMeetAtTheCrossingOfTwoProbeSpheres) {
  mmdb::InitMatType();
  mmdb::Manager manager;
  ASSERT_EQ(manager.ReadCoorFile(kZincFinger), 0) << "needs mustang-testdata";
  int const all = manager.NewSelection();
  manager.Select(all, mmdb::STYPE_ATOM, "/*/*/*/*", mmdb::SKEY_NEW);
  double const delta = 0.5235987755982988;
  CXXSurface whole;
  Quiet([&] { whole.calculateFromAtoms(&manager, all, kProbe, delta, false); });
  mmdb::Atom** table = nullptr;
  int n = 0;
  manager.GetSelIndex(all, table, n);
  std::vector<mmdb::Atom*> const atoms(table, table + n);
  std::vector<double> radii;
  for (mmdb::Atom* a : atoms) radii.push_back(whole.getAtomRadius(a));
  auto position = [](const mmdb::Atom* a) { return CXXCoord(a->x, a->y, a->z, 0.0); };
  int crossings = 0;
  for (size_t i = 0; i < atoms.size(); ++i) {
    CXXNewHood hood(atoms[i], radii[i], kProbe);
    for (size_t j = 0; j < atoms.size(); ++j) {
      double const reach = radii[i] + radii[j] + 2.0 * kProbe;
      if (j != i && (position(atoms[j]) - position(atoms[i])).get3DLength() < reach) {
        hood.addAtom(atoms[j], radii[j]);
      }
    }
    hood.findSegments();
    std::map<int, CXXNewHood> probes;
    hood.identifyNodeHoods(probes);
    CXXSurface patches;
    hood.triangulateNodes(probes, delta, kProbe, &patches);
    for (const auto& entry : probes) {
      const CXXNewHood& h = entry.second;
      std::vector<const CXXCircle*> spheres;
      for (int c = 0; c < h.nCircles(); ++c) {
        if (h.getCircle(c)->getNodeJ() && !h.getCircle(c)->getEaten()) {
          spheres.push_back(h.getCircle(c));
        }
      }
      for (size_t a = 0; a < spheres.size(); ++a) {
        for (size_t b = a + 1; b < spheres.size(); ++b) {
          std::vector<CXXCoord> meet(2);
          if (spheres[a]->meetsCircle(*spheres[b], meet) != 0) continue;
          for (const CXXCoord& x : meet) {
            bool buried = false;
            for (const CXXCircle* c : spheres) {
              if (c == spheres[a] || c == spheres[b]) continue;
              if ((x - c->theCentreOfCircle) * c->getNormal() > -1e-6) buried = true;
            }
            if (buried) continue;
            double nearest = std::numeric_limits<double>::infinity();
            for (int v = 0; v < patches.numberOfVertices(); ++v) {
              nearest = std::min(nearest, (ReadCoord(patches, "vertices", v) - x).get3DLength());
            }
            // A vertex cut beside it would lie about the sag of a chord away.
            if (nearest > 0.004) continue;
            EXPECT_LT(nearest, 1e-9) << atoms[i]->GetResName() << " " << atoms[i]->GetSeqNum()
                                     << " " << atoms[i]->GetAtomName();
            ++crossings;
          }
        }
      }
    }
  }
  EXPECT_GT(crossings, 0);
}

}  // namespace

namespace {

// The exposed area of the inflated spheres, by points spread evenly over each sphere: the
// reference the analytic surface's accessible area must approach as delta shrinks.
double ReferenceAccessibleArea(const std::vector<mmdb::Atom*>& atoms,
                               const std::vector<double>& radii, double probe, int points) {
  double const golden = 3.141592653589793 * (3.0 - std::sqrt(5.0));
  double area = 0.0;
  for (size_t i = 0; i < atoms.size(); ++i) {
    double const R = radii[i] + probe;
    std::vector<size_t> near;
    for (size_t j = 0; j < atoms.size(); ++j) {
      double const reach = R + radii[j] + probe;
      if (j != i && std::pow(atoms[i]->x - atoms[j]->x, 2) + std::pow(atoms[i]->y - atoms[j]->y, 2) +
                            std::pow(atoms[i]->z - atoms[j]->z, 2) < reach * reach) {
        near.push_back(j);
      }
    }
    int exposed = 0;
    for (int k = 0; k < points; ++k) {
      double const z = 1.0 - (2.0 * k + 1.0) / points;
      double const r = std::sqrt(1.0 - z * z);
      double const x = atoms[i]->x + R * r * std::cos(golden * k);
      double const y = atoms[i]->y + R * r * std::sin(golden * k);
      double const zz = atoms[i]->z + R * z;
      bool buried = false;
      for (size_t j : near) {
        double const Rj = radii[j] + probe;
        if (std::pow(x - atoms[j]->x, 2) + std::pow(y - atoms[j]->y, 2) +
                std::pow(zz - atoms[j]->z, 2) < Rj * Rj) {
          buried = true;
          break;
        }
      }
      exposed += !buried;
    }
    area += 4.0 * 3.141592653589793 * R * R * exposed / points;
  }
  return area;
}

double ReportedAccessibleArea(const CXXSurface& s) {
  std::string const text = s.report();
  std::string const key = "The Solvent Accessible surface area is ";
  size_t const at = text.find(key);
  return at == std::string::npos ? -1.0 : std::stod(text.substr(at + key.size()));
}

TEST(AnalyticSurface, AccessibleAreaOfTheZincFinger) {
  mmdb::InitMatType();
  mmdb::Manager manager;
  ASSERT_EQ(manager.ReadCoorFile(kZincFinger), 0) << "needs mustang-testdata";
  int const selHnd = manager.NewSelection();
  manager.Select(selHnd, mmdb::STYPE_ATOM, "/*/*/*/*", mmdb::SKEY_NEW);
  mmdb::PPAtom list = nullptr;
  int n = 0;
  manager.GetSelIndex(selHnd, list, n);
  std::vector<mmdb::Atom*> atoms(list, list + n);
  // 1.6 for nitrogen and oxygen, 1.85 for carbon and sulphur, by the name's element letter.
  int const h = manager.RegisterUDReal(mmdb::UDR_ATOM, "PerAtomRadius");
  std::vector<double> radii;
  for (mmdb::Atom* a : atoms) {
    char const e = a->name[1];
    ASSERT_TRUE(e == 'C' || e == 'N' || e == 'O' || e == 'S') << a->name;
    radii.push_back(e == 'N' || e == 'O' ? 1.6 : 1.85);
    a->PutUDData(h, radii.back());
  }
  double const reference = ReferenceAccessibleArea(atoms, radii, kProbe, 4000);
  for (double delta : {0.2, 0.5235987755982988}) {
    CXXSurface s;
    Quiet([&] { s.calculateFromAtoms(&manager, selHnd, kProbe, delta, false); });
    EXPECT_NEAR(ReportedAccessibleArea(s) / reference, 1.0, 0.01) << delta;
  }
}

// A surface computed after other work on the same surface, whether its own or another's, or
// onto a surface whose lists or names a piece cannot be built straight into, appends exactly
// the vertices, values and triangles a fresh surface gets: nothing an atom or a call leaves
// behind reaches the next.
TEST(AnalyticSurface, SurfaceAfterOtherWorkIsTheFreshOne) {
  Atoms target({{0, 0, 0}, {3.0, 0.4, 0}, {1.4, 2.6, 0.3}, {1.5, 1.0, 2.5}, {-2.2, 1.8, 0.8}});
  Atoms other({{10, 0, 0}, {10.5, 3.1, 0}, {12.9, 1.2, -0.4}, {11.2, 1.4, 2.7}, {30, 0, 0}});
  double const probe = 1.4, delta = 0.5;
  auto const compute = [&](CXXSurface& s, Atoms& atoms) {
    Quiet([&] { s.calculateFromAtoms(atoms.manager(), atoms.all, probe, delta, false); });
  };
  struct Case {
    const char* name;
    std::function<void(CXXSurface&)> before;
  };
  std::vector<Case> const cases = {
      {"the same atoms first", [&](CXXSurface& s) { compute(s, target); }},
      {"other atoms first", [&](CXXSurface& s) { compute(s, other); }},
      {"other atoms twice first",
       [&](CXXSurface& s) {
         compute(s, other);
         CXXSurface elsewhere;
         compute(elsewhere, target);
         compute(s, other);
       }},
      {"a triangle appended past the counter",
       [&](CXXSurface& s) {
         compute(s, other);
         s.addTriangle(CXXTriangle());
       }},
      {"the usual names and more registered first",
       [&](CXXSurface& s) {
         for (const char* name : {"vertices", "accessibles", "normals", "colour"}) s.getVectorHandle(name);
         s.getScalarHandle("potential");
       }},
      {"another pointer name before the atom's",
       [&](CXXSurface& s) {
         s.getPointerHandle("owner");
         compute(s, other);
       }},
  };
  CXXSurface fresh;
  compute(fresh, target);
  ASSERT_GT(fresh.numberOfTriangles(), 500);
  const char* const names[] = {"vertices", "accessibles", "normals"};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CXXSurface s;
    k.before(s);
    int const base = s.numberOfVertices(), first = s.numberOfTriangles();
    compute(s, target);
    ASSERT_EQ(s.numberOfVertices() - base, fresh.numberOfVertices());
    ASSERT_EQ(s.numberOfTriangles() - first, fresh.numberOfTriangles());
    int differ = 0;
    for (int v = 0; v < fresh.numberOfVertices(); ++v) {
      for (const char* name : names) {
        CXXCoord const a = ReadCoord(s, name, base + v), b = ReadCoord(fresh, name, v);
        for (int c = 0; c < 4; ++c) differ += !(a[c] == b[c]);
      }
    }
    EXPECT_EQ(differ, 0);
    int moved = 0;
    for (int t = 0; t < fresh.numberOfTriangles(); ++t) {
      const CXXTriangle& a = s.getTriangle(first + t);
      const CXXTriangle& b = fresh.getTriangle(t);
      for (int c = 0; c < 3; ++c) moved += a.element(c) != b.element(c) + base;
      moved += a.getIndex() != b.getIndex();
    }
    EXPECT_EQ(moved, 0);
  }
}

// Each atom's piece of a surface is what a call for that atom alone, against the same context,
// makes: whatever the atoms before it left behind. The one-atom calls run last atom first, so
// that no atom follows the one it follows in the whole call. Among the clusters: atoms buried
// whole in a larger neighbour's inflated sphere, circles eaten by other circles, probe
// positions close enough to cut each other's patches.
TEST(AnalyticSurface, EveryAtomsPieceIsItsOwn) {
  struct Cluster {
    const char* name;
    std::vector<std::vector<double>> at;  // x, y, z, radius
  };
  std::vector<Cluster> const clusters = {
      {"a small atom buried whole, then others",
       {{0, 0, 0, 1.6}, {0.3, 0.1, 0, 0.5}, {3.1, 0.2, 0, 1.6}, {1.2, 2.7, 0.4, 1.6},
        {20, 0, 0, 1.6}, {21.5, 1.0, 0.2, 1.2}}},
      {"a tight tetrahedron and a ring",
       {{0, 0, 0, 1.6}, {2.2, 0, 0, 1.6}, {1.1, 1.9, 0, 1.6}, {1.1, 0.6, 1.8, 1.6},
        {5.0, 0, 0, 1.6}, {6.3, 2.8, 0, 1.6}, {4.1, 4.2, 0.5, 1.6}, {2.2, 4.4, -0.4, 1.6}}},
      {"a pair inside a ring of six",
       {{0, 0, 0.0, 1.0}, {0, 0, 1.2, 1.0}, {3.2, 0, 0, 1.8}, {1.6, 2.77, 0, 1.8},
        {-1.6, 2.77, 0, 1.8}, {-3.2, 0, 0, 1.8}, {-1.6, -2.77, 0, 1.8}, {1.6, -2.77, 0, 1.8}}},
  };
  double const probe = 1.4, delta = 0.4;
  const char* const names[] = {"vertices", "accessibles", "normals"};
  for (const Cluster& cluster : clusters) {
    SCOPED_TRACE(cluster.name);
    std::vector<std::vector<double>> positions;
    for (const auto& a : cluster.at) positions.push_back({a[0], a[1], a[2]});
    Atoms atoms(positions);
    int const h = atoms.manager()->GetUDDHandle(mmdb::UDR_ATOM, "PerAtomRadius");
    std::vector<mmdb::Atom*> const list = atoms.model.Atoms(atoms.all);
    ASSERT_EQ(list.size(), cluster.at.size());
    for (size_t i = 0; i < list.size(); ++i) list[i]->PutUDData(h, cluster.at[i][3]);
    CXXSurface whole;
    Quiet([&] { whole.calculateFromAtoms(atoms.manager(), atoms.all, atoms.all, probe, delta, false); });
    int const n = static_cast<int>(list.size());
    std::vector<CXXSurface> alone(n);
    for (int i = n - 1; i >= 0; --i) {
      int const one = atoms.model.Select(("/1/A/" + std::to_string(i + 1) + "/*").c_str());
      Quiet([&] { alone[i].calculateFromAtoms(atoms.manager(), one, atoms.all, probe, delta, false); });
    }
    int base = 0, first = 0, differ = 0;
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      const CXXSurface& piece = alone[i];
      ASSERT_LE(base + piece.numberOfVertices(), whole.numberOfVertices());
      ASSERT_LE(first + piece.numberOfTriangles(), whole.numberOfTriangles());
      for (int v = 0; v < piece.numberOfVertices(); ++v) {
        for (const char* name : names) {
          CXXCoord const a = ReadCoord(whole, name, base + v), b = ReadCoord(piece, name, v);
          for (int c = 0; c < 4; ++c) differ += !(a[c] == b[c]);
        }
      }
      for (int t = 0; t < piece.numberOfTriangles(); ++t) {
        const CXXTriangle& a = whole.getTriangle(first + t);
        const CXXTriangle& b = piece.getTriangle(t);
        for (int c = 0; c < 3; ++c) differ += a.element(c) != b.element(c) + base;
        differ += a.getIndex() != b.getIndex();
      }
      base += piece.numberOfVertices();
      first += piece.numberOfTriangles();
    }
    EXPECT_EQ(base, whole.numberOfVertices());
    EXPECT_EQ(first, whole.numberOfTriangles());
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace
