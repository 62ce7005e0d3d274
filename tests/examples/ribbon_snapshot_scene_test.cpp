// The main job's scene itself, built in process: what the sticks and the ribbon hold, their
// colours, and the POV-Ray scene against the drawn primitives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "examples/ribbon_snapshot/snapshot.h"
#include "primitives/collections.h"
#include "primitives/cylinders.h"
#include "primitives/ribbons.h"
#include "primitives/sphere.h"
#include "tests/examples/staged.h"
#include "tests/harness/capture.h"

namespace {

// The trailing slash matters: Entry appends the entry name directly to this path.
char const kEntries[] = "/usr/share/doc/mustang-testdata/examples/pdbs/";

std::string Entry(std::string const& name) { return qeltest::ReadFile(kEntries + name + ".pdb"); }

// The ATOM lines of an entry.
std::string AtomLines(std::string const& text, std::function<bool(std::string const&)> keep = {}) {
  // The result is either empty or ends in a newline, because each kept line gets its newline back.
  // WithHydrogens and ShiftedAlongX rely on that when they search for the next line end without
  // checking for a miss.
  std::string atoms;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t const end = text.find('\n', at);
    std::string const line = text.substr(at, end - at);
    // rfind with position 0 is a prefix test, so HETATM, MODEL and TER records drop out. An empty
    // `keep` lets each ATOM line through.
    if (line.rfind("ATOM", 0) == 0 && (!keep || keep(line))) atoms += line + "\n";
    // A last line without a newline gives npos. Adding 1 to that would wrap to 0 and start the
    // scan over, so the loop jumps to the end instead.
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return atoms;
}

// Builds one fixed-column PDB record. The name is left-justified in its four columns, so callers
// put the leading space in themselves: " P" becomes " P  " with the element letter in the second
// column, while "ZN" starts in the first.
std::string Hetatm(int serial, char const* name, char const* res, char chain, int seq, double x, double y,
                   double z, char const* element) {
  // The record is 78 columns plus newline and terminator, 80 bytes in all. The widths in the
  // format are minimums, so a value wider than its field would push the later columns to the
  // right.
  char line[96];
  std::snprintf(line, sizeof line, "HETATM%5d %-4s %3s %c%4d    %8.3f%8.3f%8.3f  1.00 20.00          %2s\n",
                serial, name, res, chain, seq, x, y, z, element);
  return line;
}

// The children of the stick collections.
struct OpenPolys : PolyCollection {
  static std::vector<Primitive*> const& Of(PolyCollection const& c) {
    return static_cast<OpenPolys const&>(c).children;
  }
};

// Looks exactly one level down: a T placed directly in the scene, or nested deeper than a
// collection's own children, is not returned. The pointers still belong to the scene, so they must
// not outlive the Drawn that holds it.
template <typename T>
std::vector<T const*> Elements(Displayobject const& scene) {
  std::vector<T const*> out;
  for (Primitive* p : scene.GetPrimitives())
    if (auto* polys = dynamic_cast<PolyCollection const*>(p))
      for (Primitive* child : OpenPolys::Of(*polys))
        if (auto* e = dynamic_cast<T const*>(child)) out.push_back(e);
  return out;
}

// The dynamic_cast also accepts classes derived from Ribbon, strand arrows among them. Callers
// that need the exact kind compare typeid.
std::vector<Ribbon const*> RibbonPieces(Displayobject const& scene) {
  std::vector<Ribbon const*> out;
  for (Primitive* p : scene.GetPrimitives())
    if (auto* r = dynamic_cast<Ribbon const*>(p)) out.push_back(r);
  return out;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Count(std::string const& text, std::string const& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

double Distance(Cartesian const& a, Cartesian const& b) { return (a - b).length(); }

// From p to the segment a-b.
double DistanceToSegment(Cartesian const& p, Cartesian const& a, Cartesian const& b) {
  Cartesian const ab = b - a;
  double const l2 = Cartesian::DotProduct(ab, ab);
  // t is the position of the foot of the perpendicular along the segment, clamped to its ends.
  // With a = 0, b = 2 and p = 3 on one axis, 6 / 4 = 1.5 becomes 1 and the distance is 1. A
  // segment of zero length takes t = 0, which avoids the division and measures to a.
  double const t = l2 > 0.0 ? std::clamp(Cartesian::DotProduct(p - a, ab) / l2, 0.0, 1.0) : 0.0;
  return Distance(p, a + t * ab);
}

Cartesian At(CAtom const* atom) { return Cartesian(atom->x, atom->y, atom->z, 1.0); }

// Every stage of the main job on one file; what the stages printed, and the scene's text.
class Drawn {
 public:
  // All the work happens here, inside the capture, so a test need only check ok() and then inspect
  // the results. Without `write` the job stops after building, and pov() stays empty.
  explicit Drawn(std::string const& pdb_text, bool write = false) {
    qeltest::WriteFile(dir_.file("in.pdb"), pdb_text);
    printed_ = qeltest::Capture([&] {
                 qeltest::Built built;
                 ok_ = qeltest::ReadAndBuild(snapshot_, dir_.file("in.pdb"), &built);
                 if (!ok_) return;
                 // Copied out because `built` ends with the lambda. After a failed build the pair
                 // keeps its initial zeros.
                 elements_ = built.elements;
                 if (!write) return;
                 // The && stops at the first failure, so no POV-Ray scene is written once the
                 // picture has failed.
                 ok_ = snapshot_.WritePicture(dir_.file("out.png")) &&
                       snapshot_.WritePovray(dir_.file("out.pov"));
               }).out;
    if (write) scene_ = qeltest::ReadFile(dir_.file("out.pov"));
  }
  bool ok() const { return ok_; }
  Snapshot& snapshot() { return snapshot_; }
  Displayobject const& scene() const { return snapshot_.Scene(); }
  std::string const& printed() const { return printed_; }
  std::string const& pov() const { return scene_; }
  std::pair<int, int> elements() const { return elements_; }

  // The model's atoms, as drawn.
  std::vector<CAtom*> Atoms(int model = 1) {
    std::vector<CAtom*> out;
    mmdb::PPAtom table = nullptr;
    int n = 0;
    snapshot_.Molecule().GetAtomTable(table, n);
    // Empty table slots are skipped. The model is matched by its number in the file, not by its
    // position, so a file numbered from 3 yields nothing for the default argument.
    for (int i = 0; i < n; ++i)
      if (table[i] && table[i]->GetModelNum() == model) out.push_back(table[i]);
    return out;
  }
  // Finds the first match in model 1, or null. The stored name is padded to its columns, so it is
  // trimmed before comparing: " P  " matches "P". The chain is not compared, so residue name and
  // number together must be unique.
  CAtom* Atom(char const* res, int seq, char const* name) {
    for (CAtom* a : Atoms()) {
      std::string n = a->name;
      n.erase(0, n.find_first_not_of(' '));
      n.erase(n.find_last_not_of(' ') + 1);
      if (a->GetSeqNum() == seq && std::string(a->GetResName()) == res && n == name) return a;
    }
    return nullptr;
  }
  // The stick sphere drawn at the atom, or null.
  SphereElement const* SphereAt(CAtom const* atom) {
    // The match is by position alone, within 1e-6 A, and `atom` must not be null. Each call walks
    // the scene's spheres again.
    for (SphereElement const* s : Elements<SphereElement>(scene()))
      if (Distance(s->get_origin(), At(atom)) < 1e-6) return s;
    return nullptr;
  }

 private:
  qeltest::TempDir dir_;
  // Owns the molecule and the scene, so the atoms and primitives handed to the tests stay valid
  // only as long as this object.
  Snapshot snapshot_;
  bool ok_ = false;
  std::string printed_, scene_;
  std::pair<int, int> elements_;
};

// Amide hydrogens on every backbone N after the first (bisecting the outer angle at N), and an
// ethane with its six hydrogens: H-H pairs are 1.78 A apart, well inside a 1.9 A limit.
std::string WithHydrogens() {
  std::string const atoms = AtomLines(Entry("2drp1"));
  std::string text;
  int serial = 1000;
  // Positions of one residue's N, CA and C. The coordinates are uninitialised until the matching
  // flag is set, so the flags must be tested first.
  struct Backbone {
    double n[3], ca[3], c[3];
    bool has_n = false, has_ca = false, has_c = false;
  } previous, current;
  // A marker for "no residue yet"; the four-column number field cannot hold such a value.
  int current_seq = -100000;
  auto amide = [&](Backbone const& prev, Backbone const& res, int seq) {
    // Needs the C of the residue before as well as this residue's N and CA, so the first residue
    // gets no hydrogen.
    if (!(prev.has_c && res.has_n && res.has_ca)) return;
    double d[3], len = 0.0;
    for (int k = 0; k < 3; ++k) {
      // u points from CA to N and v from the previous C to N. Dividing by the usual bond lengths
      // makes both roughly unit vectors, so their sum points away from the two neighbours along
      // the bisector. It is then normalised and scaled to an N-H bond of 1.01 A.
      double const u = res.n[k] - res.ca[k], v = res.n[k] - prev.c[k];
      d[k] = u / 1.458 + v / 1.33;
      len += d[k] * d[k];
    }
    len = std::sqrt(len);
    // Residue HHH and chain H are placeholders, overwritten when the caller rewrites the record as
    // an ATOM line.
    text += Hetatm(++serial, " H", "HHH", 'H', seq, res.n[0] + 1.01 * d[0] / len,
                   res.n[1] + 1.01 * d[1] / len, res.n[2] + 1.01 * d[2] / len, " H");
  };
  std::vector<std::string> amides;
  for (std::size_t at = 0; at < atoms.size();) {
    std::size_t const end = atoms.find('\n', at);
    std::string const line = atoms.substr(at, end - at);
    at = end + 1;
    int const seq = std::stoi(line.substr(22, 4));
    if (seq != current_seq) {
      // `previous` is filled only from a real residue; before that its flags stay false and
      // `amide` does nothing.
      if (current_seq != -100000) previous = current;
      current = Backbone();
      current_seq = seq;
    }
    std::string const name = line.substr(12, 4);
    double const p[3] = {std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))};
    // Names are compared with their column padding. Atoms other than N, CA and C give a null slot
    // and are only copied through.
    double* slot = name == " N  " ? current.n : name == " CA " ? current.ca : name == " C  " ? current.c : nullptr;
    if (slot) {
      for (int k = 0; k < 3; ++k) slot[k] = p[k];
      (name == " N  " ? current.has_n : name == " CA " ? current.has_ca : current.has_c) = true;
    }
    text += line + "\n";
    // The amide H follows the residue's CA, as files list it.
    if (name == " CA ") {
      // Kept to find out whether `amide` appended a record, and to cut that record off again for
      // rewriting. At this point `current` already has N and CA, provided N comes before CA in the
      // file.
      std::string const before = text;
      amide(previous, current, seq);
      // Written as an atom of the residue itself.
      if (text.size() > before.size()) {
        std::string h = text.substr(before.size());
        // Serial and atom name come from the new record, residue name, chain, number and insertion
        // code from the CA line, and coordinates and element from the new record again. The
        // hydrogen therefore belongs to the protein residue and not to a ligand.
        text = before + "ATOM  " + h.substr(6, 11) + line.substr(17, 10) + h.substr(27);
      }
    }
  }
  // The two carbons lie 1.54 A apart along x.
  double const c1[3] = {0.0, -1.0, 20.0}, c2[3] = {1.54, -1.0, 20.0};
  text += Hetatm(++serial, " C1", "ETH", 'B', 101, c1[0], c1[1], c1[2], " C");
  text += Hetatm(++serial, " C2", "ETH", 'B', 101, c2[0], c2[1], c2[2], " C");
  int k = 0;
  for (double const* c : {c1, c2})
    for (double phi : {0.0, 120.0, 240.0}) {
      // The sign turns each carbon's hydrogens away from the other carbon: towards -x for c1,
      // towards +x for c2. The comparison is between pointers, which works because the loop runs
      // over the arrays themselves.
      double const sign = c == c1 ? -1.0 : 1.0, t = phi * 3.141592653589793 / 180.0;
      // A tetrahedral direction of unit length, since 1/9 + 8/9 = 1. The hydrogens of one carbon
      // lie on a circle of radius 1.09 * 0.943 = 1.028 A, and 120 degrees apart on it they are
      // 1.028 * 1.732 = 1.78 A from each other.
      double const d[3] = {sign / 3.0, 2.0 * std::sqrt(2.0) / 3.0 * std::cos(t), 2.0 * std::sqrt(2.0) / 3.0 * std::sin(t)};
      // k runs on across both carbons, so the names H1 to H6 are unique within the residue.
      std::string const name = " H" + std::to_string(++k);
      text += Hetatm(++serial, name.c_str(), "ETH", 'B', 101, c[0] + 1.09 * d[0], c[1] + 1.09 * d[1],
                     c[2] + 1.09 * d[2], " H");
    }
  return text + "END\n";
}

// The element field is two columns wide and right-justified, hence the space.
bool IsHydrogen(CAtom const* a) { return std::string(a->element) == " H"; }

TEST(RibbonSnapshotScene, HydrogensBondOnlyToTheirHeavyAtomAndAmideHydrogensGoWithTheRibbon) {
  Drawn drawn(WithHydrogens());
  ASSERT_TRUE(drawn.ok()) << drawn.printed();
  int hydrogens = 0, amide = 0;
  for (CAtom* a : drawn.Atoms()) {
    if (!IsHydrogen(a)) continue;
    ++hydrogens;
    mmdb::PAtomBond bonds = nullptr;
    int n = 0;
    a->GetBonds(bonds, n);
    // Exactly one bond, and to a heavy atom, rules out H-H bonds even for the close pairs in the
    // ethane.
    EXPECT_EQ(n, 1) << a->GetResName() << a->GetSeqNum() << a->name;
    for (int i = 0; i < n; ++i) {
      EXPECT_FALSE(IsHydrogen(bonds[i].atom)) << a->GetSeqNum() << a->name;
      EXPECT_LE(Distance(At(a), At(bonds[i].atom)), 1.3);
    }
    bool const backbone = std::string(a->GetResName()) != "ETH";
    amide += backbone;
    // The amide H of a residue on the ribbon is left out with its N; the ligand's are sticks.
    EXPECT_EQ(drawn.SphereAt(a) != nullptr, !backbone) << a->GetSeqNum() << a->name;
  }
  EXPECT_EQ(hydrogens - amide, 6);
  // Guards against passing with hardly any amide hydrogens to check.
  EXPECT_GT(amide, 25);
}

// Elements by the engine's scheme as the main job sets it: carbon green, hydrogen white,
// phosphorus orange; selenium and zinc, which it does not name, its default grey.
TEST(RibbonSnapshotScene, SticksTakeTheElementScheme) {
  std::string text = AtomLines(Entry("2drp1"));
  int serial = 900;
  // P and O1 are 1.5 A apart and C1 and H1 1.09 A, while ZN and SE have no partner among the added
  // atoms. Each must still show a sphere, as the sphere carries the colour tested.
  text += Hetatm(++serial, " P", "PO4", 'B', 102, 0.0, -1.0, 12.0, " P");
  text += Hetatm(++serial, " O1", "PO4", 'B', 102, 1.5, -1.0, 12.0, " O");
  text += Hetatm(++serial, "ZN", "ZN", 'B', 103, 10.0, 10.0, 10.0, "ZN");
  text += Hetatm(++serial, "SE", "SE", 'B', 104, -10.0, 10.0, 10.0, "SE");
  text += Hetatm(++serial, " C1", "ETH", 'B', 105, 0.0, -1.0, 20.0, " C");
  text += Hetatm(++serial, " H1", "ETH", 'B', 105, 0.0, 0.09, 20.0, " H");
  Drawn drawn(text + "END\n");
  ASSERT_TRUE(drawn.ok()) << drawn.printed();
  struct Case {
    char const* res;
    int seq;
    char const* name;
    double r, g, b;
  };
  Case const cases[] = {{"PO4", 102, "P", 1.0, 0.5, 0.0},    {"PO4", 102, "O1", 1.0, 0.1, 0.1},
                        {"ZN", 103, "ZN", 0.6, 0.6, 0.6},     {"SE", 104, "SE", 0.6, 0.6, 0.6},
                        {"ETH", 105, "C1", 0.55, 0.75, 0.45}, {"ETH", 105, "H1", 0.95, 0.95, 0.95}};
  for (Case const& c : cases) {
    CAtom* atom = drawn.Atom(c.res, c.seq, c.name);
    ASSERT_NE(atom, nullptr) << c.name;
    SphereElement const* sphere = drawn.SphereAt(atom);
    ASSERT_NE(sphere, nullptr) << c.name;
    double const* rgb = sphere->GetColour();
    EXPECT_NEAR(rgb[0], c.r, 1e-6) << c.name;
    EXPECT_NEAR(rgb[1], c.g, 1e-6) << c.name;
    EXPECT_NEAR(rgb[2], c.b, 1e-6) << c.name;
  }
}

// The atom lines moved by `dx` along x.
std::string ShiftedAlongX(std::string const& atoms, double dx) {
  std::string shifted;
  for (std::size_t at = 0; at < atoms.size();) {
    std::size_t const end = atoms.find('\n', at);
    std::string line = atoms.substr(at, end - at);
    at = end + 1;
    char x[16];
    // Written back at the same eight-column width, so the columns after x stay in place: "
    // 12.345" moved by 40 becomes "  52.345".
    std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + dx);
    shifted += line.replace(30, 8, x) + "\n";
  }
  return shifted;
}

// An ensemble: the second model, 40 A along x, is neither drawn nor counted.
TEST(RibbonSnapshotScene, AnEnsembleDrawsItsFirstModel) {
  std::string const atoms = AtomLines(Entry("2drp1"));
  std::string const shifted = ShiftedAlongX(atoms, 40.0);
  Drawn one(atoms + "END\n");
  Drawn two("MODEL        1\n" + atoms + "ENDMDL\nMODEL        2\n" + shifted + "ENDMDL\nEND\n");
  ASSERT_TRUE(two.ok()) << two.printed();
  EXPECT_EQ(two.snapshot().Atoms(), one.snapshot().Atoms());
  EXPECT_EQ(two.elements(), one.elements());
  // The limits come from the first model's atoms. Spheres sit on atoms and must stay within them,
  // while the ribbon may swing up to 3 A past; the second model's highest atom would be at hi +
  // 40.
  double lo = 1e30, hi = -1e30;
  for (CAtom* a : two.Atoms(1)) lo = std::min(lo, a->x), hi = std::max(hi, a->x);
  for (SphereElement const* s : Elements<SphereElement>(two.scene())) {
    EXPECT_GE(s->get_origin().x, lo - 1e-6);
    EXPECT_LE(s->get_origin().x, hi + 1e-6);
  }
  for (Ribbon const* r : RibbonPieces(two.scene()))
    for (Cartesian const& v : r->GetVertices()) EXPECT_LT(v.x, hi + 3.0);
  EXPECT_EQ(Elements<SphereElement>(two.scene()).size(), Elements<SphereElement>(one.scene()).size());
  EXPECT_EQ(RibbonPieces(two.scene()).size(), RibbonPieces(one.scene()).size());
}

// Only the drawn model, the first in the file, is bonded and kept: later models are dropped
// before bond finding, which would walk them all. Models numbered from 3, the later ones moved.
TEST(RibbonSnapshotScene, OnlyTheDrawnModelIsBonded) {
  std::string const atoms = AtomLines(Entry("2drp1"));
  std::string const shifted = ShiftedAlongX(atoms, 40.0);
  // Returns the numbers of atoms and bonds in the molecule. A bond is listed at both of its atoms,
  // so the sum of the lists is halved. The highest x tells which model was kept.
  auto bonds = [](Drawn& drawn, double& highest_x) {
    mmdb::PPAtom table = nullptr;
    int n = 0, atoms = 0;
    long ends = 0;
    highest_x = -1e30;
    drawn.snapshot().Molecule().GetAtomTable(table, n);
    for (int i = 0; i < n; ++i) {
      if (!table[i]) continue;
      ++atoms;
      ends += table[i]->GetNBonds();
      highest_x = std::max(highest_x, table[i]->x);
    }
    return std::make_pair(atoms, ends / 2);
  };
  Drawn one(atoms + "END\n");
  // Numbers 3, 4 and 6 keep a model's number apart from its position: DrawnModel() must give 3,
  // and Models() must still count the three in the file although the molecule keeps one.
  Drawn three("MODEL        3\n" + atoms + "ENDMDL\nMODEL        4\n" + shifted + "ENDMDL\nMODEL        6\n" + shifted +
              "ENDMDL\nEND\n");
  ASSERT_TRUE(one.ok()) << one.printed();
  ASSERT_TRUE(three.ok()) << three.printed();
  EXPECT_EQ(one.snapshot().Models(), 1);
  EXPECT_EQ(three.snapshot().Models(), 3);
  EXPECT_EQ(three.snapshot().DrawnModel(), 3);
  EXPECT_EQ(three.snapshot().Molecule().GetNumberOfModels(), 1);
  double one_x = 0.0, three_x = 0.0;
  std::pair<int, long> const expected = bonds(one, one_x);
  // Without this floor, two molecules with no bonds at all would also compare equal.
  EXPECT_GT(expected.second, 250);
  EXPECT_EQ(bonds(three, three_x), expected);
  // A moved copy kept instead would have the same atoms and bonds, but its highest x would be 40 A
  // greater.
  EXPECT_NEAR(three_x, one_x, 1e-9) << "the first model is the one kept";
}

// Coils run through their CA atoms, in a full model and in a CA-only one.
TEST(RibbonSnapshotScene, TheWormPassesThroughEveryCoilCA) {
  std::string const full = AtomLines(Entry("2drp1"));
  std::string const trace = AtomLines(Entry("2drp1"), [](std::string const& l) { return l.substr(12, 4) == " CA "; });
  for (std::string const* text : {&full, &trace}) {
    Drawn drawn(*text + "END\n");
    ASSERT_TRUE(drawn.ok()) << drawn.printed();
    int coil = 0;
    for (CAtom* a : drawn.Atoms()) {
      int const code = a->GetResidue()->SSE;
      // Residues with codes 1, 2 and 6 are set aside; the CA atoms of the others are expected on
      // the worm.
      if (std::string(a->name) != " CA " || code == 1 || code == 2 || code == 6) continue;
      ++coil;
      double nearest = 1e30;
      for (Ribbon const* r : RibbonPieces(drawn.scene())) {
        std::vector<Cartesian> const v = r->GetVertices();
        // Distances are taken to the segments between consecutive vertices, not to the vertices,
        // so the spacing of the vertices does not count against the curve.
        for (std::size_t i = 0; i + 1 < v.size(); ++i)
          nearest = std::min(nearest, DistanceToSegment(At(a), v[i], v[i + 1]));
      }
      EXPECT_LE(nearest, 0.3) << "CA " << a->GetSeqNum();
    }
    EXPECT_GT(coil, 8);
  }
}

// The ribbon stands for the main chain of its residues only: a ligand's atoms named N, C and O
// are sticks like the rest of it.
TEST(RibbonSnapshotScene, OnlyTheRibbonsMainChainIsLeftOut) {
  std::string text = AtomLines(Entry("2drp1"));
  int serial = 900;
  text += Hetatm(++serial, " N", "22Q", 'B', 105, 5.0, -8.0, 0.0, " N");
  text += Hetatm(++serial, " C", "22Q", 'B', 105, 6.47, -8.0, 0.0, " C");
  text += Hetatm(++serial, " O", "22Q", 'B', 105, 7.2, -7.0, 0.0, " O");
  text += Hetatm(++serial, " C1", "22Q", 'B', 105, 4.3, -6.8, 0.0, " C");
  Drawn drawn(text + "END\n");
  ASSERT_TRUE(drawn.ok()) << drawn.printed();
  for (char const* name : {"N", "C", "O", "C1"}) EXPECT_NE(drawn.SphereAt(drawn.Atom("22Q", 105, name)), nullptr) << name;
  int main_chain = 0, side_chain = 0;
  for (CAtom* a : drawn.Atoms()) {
    if (std::string(a->GetResName()) == "22Q") continue;
    std::string const name = a->name;
    // The names include their padding, so side-chain atoms such as " CB " cannot match. The
    // terminal oxygen OXT counts as main chain.
    bool const backbone = name == " N  " || name == " CA " || name == " C  " || name == " O  " || name == " OXT";
    (backbone ? main_chain : side_chain) += 1;
    // Checked in both directions: main-chain atoms must have no sphere, and the remaining atoms
    // must have one.
    EXPECT_EQ(drawn.SphereAt(a) != nullptr, !backbone) << a->GetSeqNum() << a->name;
  }
  EXPECT_GT(main_chain, 100);
  EXPECT_GT(side_chain, 100);
}

// The stage line's helices and strands are the helix ribbons and strand arrows drawn, on every
// entry of the test data (one-residue bridges are drawn as coil and not counted).
TEST(RibbonSnapshotScene, TheElementsCountedAreThoseDrawn) {
  for (char const* name : {"1ard", "1bboN", "1paa", "1sp1", "1sp2", "1zaa1", "1zaa2", "1zaa3", "1zfd", "1znf",
                           "1znm", "2drp1", "2drp2", "3znf", "5znf"}) {
    std::string const text = Entry(name);
    ASSERT_FALSE(text.empty()) << "needs mustang-testdata";
    Drawn drawn(text);
    ASSERT_TRUE(drawn.ok()) << name;
    int helices = 0, strands = 0;
    for (Ribbon const* r : RibbonPieces(drawn.scene())) {
      // typeid compares the exact class. A dynamic_cast to Ribbon would count the arrows as
      // helices too; pieces of another derived class add to neither number.
      helices += typeid(*r) == typeid(Ribbon);
      strands += typeid(*r) == typeid(ArrowHeadRibbon);
    }
    EXPECT_EQ(drawn.elements(), std::make_pair(helices, strands)) << name;
  }
}

// The scene holds one cylinder per drawn half-bond of the sticks and nothing is lost to the
// clip volume, every time; the geometry prints no warning.
TEST(RibbonSnapshotScene, TheSceneHoldsEveryDrawnStick) {
  std::string text = AtomLines(Entry("2drp1"));
  text += Hetatm(901, " P", "PO4", 'B', 102, 0.0, -1.0, 12.0, " P");
  text += Hetatm(902, " O1", "PO4", 'B', 102, 1.5, -1.0, 12.0, " O");
  for (std::string const& input : {Entry("2drp1"), text + "END\n"}) {
    int first = -1;
    // Each run builds and writes the scene afresh, so a count that varies from run to run shows up
    // against `first`.
    for (int run = 0; run < 3; ++run) {
      Drawn drawn(input, true);
      ASSERT_TRUE(drawn.ok()) << drawn.printed();
      int const cylinders = static_cast<int>(Elements<CylinderElement>(drawn.scene()).size());
      int const spheres = static_cast<int>(Elements<SphereElement>(drawn.scene()).size());
      EXPECT_GT(cylinders, 250);
      // Compares the written text with the primitives in memory, so a stick dropped while writing
      // makes the two counts differ.
      EXPECT_EQ(Count(drawn.pov(), "cylinder {"), cylinders);
      EXPECT_EQ(Count(drawn.pov(), "sphere {"), spheres);
      EXPECT_EQ(drawn.printed().find("zero length vector"), std::string::npos);
      if (first < 0) first = cylinders;
      EXPECT_EQ(cylinders, first);
    }
  }
}

}  // namespace

namespace {

// Waters are neither drawn nor fitted: a water far off leaves the camera where it was.
TEST(RibbonSnapshotScene, WatersAreNotDrawnNorFitted) {
  std::string const protein = AtomLines(Entry("2drp1"));
  std::string waters;
  for (int k = 0; k < 3; ++k)
    waters += Hetatm(950 + k, " O", "HOH", 'W', 301 + k, 45.0 + 3.0 * k, 40.0, -30.0, " O");
  // Returns the text from "location <" to the end of its line, or an empty string if there is
  // none. The check for an empty result below keeps two missing cameras from passing as equal.
  auto camera = [](std::string const& pov) {
    std::size_t const at = pov.find("location <");
    return at == std::string::npos ? std::string() : pov.substr(at, pov.find('\n', at) - at);
  };
  Drawn bare(protein + "END\n", true);
  Drawn wet(protein + waters + "END\n", true);
  ASSERT_TRUE(bare.ok() && wet.ok()) << wet.printed();
  ASSERT_FALSE(camera(bare.pov()).empty());
  EXPECT_EQ(camera(wet.pov()), camera(bare.pov()));
  int found = 0;
  for (CAtom* a : wet.Atoms())
    if (std::string(a->GetResName()) == "HOH") {
      ++found;
      EXPECT_EQ(wet.SphereAt(a), nullptr) << a->GetSeqNum();
    }
  // The waters remain in the molecule and are merely not drawn, so all three must be found here.
  EXPECT_EQ(found, 3);
  EXPECT_EQ(Count(wet.pov(), "sphere {"), Count(bare.pov(), "sphere {"));
}

}  // namespace
