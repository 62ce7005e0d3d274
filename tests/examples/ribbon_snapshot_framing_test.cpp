// The main job's view and what it shows of atoms without bonds: an elongated molecule seen
// broadside and filling the picture's width, lone ions as spheres in picture and scene alike,
// and a guide through coincident CA atoms drawn without a flood of messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "examples/ribbon_snapshot/snapshot.h"
#include "imaging/pixfile/image_info.h"
#include "primitives/collections.h"
#include "primitives/sphere.h"
#include "tests/examples/staged.h"
#include "tests/harness/capture.h"

namespace {

char const kEntries[] = "/usr/share/doc/mustang-testdata/examples/pdbs/";

std::string AtomLines(std::string const& entry) {
  std::string const text = qeltest::ReadFile(kEntries + entry + ".pdb");
  std::string atoms;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t const end = text.find('\n', at);
    std::string const line = text.substr(at, end - at);
    if (line.rfind("ATOM", 0) == 0) atoms += line + "\n";
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return atoms;
}

std::string Atom(char const* record, int serial, char const* name, char const* res, int seq, Cartesian const& p,
                 char const* element) {
  char line[96];
  std::snprintf(line, sizeof line, "%-6s%5d %-4s %3s A%4d    %8.3f%8.3f%8.3f  1.00 20.00          %2s\n", record,
                serial, name, res, seq, p.x, p.y, p.z, element);
  return line;
}

// Every stage on one text, the picture and the scene written; what the stages printed.
class Drawn {
 public:
  explicit Drawn(std::string const& pdb_text) {
    qeltest::WriteFile(dir_.file("in.pdb"), pdb_text);
    printed_ = qeltest::Capture([&] {
                 if (!qeltest::ReadAndBuild(snapshot_, dir_.file("in.pdb"))) return;
                 ok_ = snapshot_.WritePicture(dir_.file("out.png")) && snapshot_.WritePovray(dir_.file("out.pov"));
               }).out;
    pov_ = qeltest::ReadFile(dir_.file("out.pov"));
  }
  bool ok() const { return ok_; }
  Snapshot const& snapshot() const { return snapshot_; }
  std::string const& printed() const { return printed_; }
  std::string const& pov() const { return pov_; }
  std::string png() const { return dir_.file("out.png"); }
  // Where an atom read at p lies in the frame the molecule is drawn in (moved to the origin).
  Cartesian AsDrawn(char const* name) const {
    mmdb::PPAtom table = nullptr;
    int n = 0;
    snapshot_.Molecule().GetAtomTable(table, n);
    for (int i = 0; i < n; ++i)
      if (table[i] && std::string(table[i]->name) == name) return Cartesian(table[i]->x, table[i]->y, table[i]->z, 1.0);
    ADD_FAILURE() << "no atom " << name;
    return Cartesian();
  }

 private:
  qeltest::TempDir dir_;
  Snapshot snapshot_;
  bool ok_ = false;
  std::string printed_, pov_;
};

struct Sphere {
  Cartesian centre;
  double radius;
};

// The scene's spheres, their centres taken back to the molecule's frame.
std::vector<Sphere> SceneSpheres(Drawn const& drawn) {
  std::vector<Sphere> out;
  std::regex const sphere(R"(sphere \{\n  < ?(\S+), (\S+), (\S+)>,\n  (\S+)\n)");
  std::string const& pov = drawn.pov();
  for (std::sregex_iterator it(pov.begin(), pov.end(), sphere), end; it != end; ++it) {
    Cartesian const q(std::stod((*it)[1]), std::stod((*it)[2]), -std::stod((*it)[3]), 1.0);
    out.push_back({drawn.snapshot().Framing().FromView(q), std::stod((*it)[4])});
  }
  return out;
}

// The columns and rows of the picture unlike its background.
struct Covered {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1, width = 0, height = 0;
};

Covered CoveredPixels(std::string const& png) {
  image_info image(png.c_str());
  image.convert_rgb();
  Covered c;
  c.width = image.get_width();
  c.height = image.get_height();
  unsigned char const* p = image.get_pixels();
  for (int i = 0; i < c.width * c.height; ++i) {
    if (std::abs(p[3 * i] - p[0]) + std::abs(p[3 * i + 1] - p[1]) + std::abs(p[3 * i + 2] - p[2]) < 12) continue;
    int const x = i % c.width, y = i / c.width;
    c.left = std::min(c.left, x), c.right = std::max(c.right, x);
    c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
  }
  return c;
}

// A CA trace 30 residues long, a flat zigzag along (1, 2, 2) / 3: seen down the file's z axis it
// would be foreshortened to a third of its length.
std::string Rod(Cartesian const& along, Cartesian const& across) {
  std::string text;
  for (int k = 0; k < 30; ++k) {
    Cartesian const p = (3.3 * k) * along + ((k % 2) ? 0.9 : -0.9) * across + Cartesian(20.0, -5.0, 7.0, 1.0);
    text += Atom("ATOM", k + 1, " CA", "GLY", k + 1, p, " C");
  }
  return text + "END\n";
}

TEST(RibbonSnapshotFraming, AnElongatedMoleculeIsSeenBroadsideAndFillsTheWidth) {
  Cartesian const along(1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1.0), across(2.0 / 3.0, 1.0 / 3.0, -2.0 / 3.0, 1.0);
  Drawn drawn(Rod(along, across));
  ASSERT_TRUE(drawn.ok()) << drawn.printed();
  Snapshot::View const& view = drawn.snapshot().Framing();
  // The rod runs across the picture, its zigzag up it, and the view is a rotation, not a mirror.
  Cartesian const x(view.axes[0][0], view.axes[0][1], view.axes[0][2], 1.0);
  Cartesian const y(view.axes[1][0], view.axes[1][1], view.axes[1][2], 1.0);
  Cartesian const z(view.axes[2][0], view.axes[2][1], view.axes[2][2], 1.0);
  EXPECT_GT(std::fabs(Cartesian::DotProduct(x, along)), 0.999);
  EXPECT_GT(std::fabs(Cartesian::DotProduct(y, across)), 0.99);
  EXPECT_NEAR(Cartesian::DotProduct(Cartesian::CrossProduct(x, y), z), 1.0, 1e-9);

  Covered const c = CoveredPixels(drawn.png());
  ASSERT_EQ(c.width, 1600);
  double const wide = double(c.right - c.left + 1) / c.width, high = double(c.bottom - c.top + 1) / c.height;
  EXPECT_GE(wide, 0.75);
  EXPECT_LE(wide, 0.85);
  EXPECT_LT(high, 0.15);
  // Centred in the picture.
  EXPECT_NEAR(0.5 * (c.left + c.right), 0.5 * c.width, 0.03 * c.width);
  EXPECT_NEAR(0.5 * (c.top + c.bottom), 0.5 * c.height, 0.03 * c.height);
}

// A molecule as tall as it is wide stays within the picture's height.
TEST(RibbonSnapshotFraming, ARoundMoleculeStaysWithinTheHeight) {
  Drawn drawn(AtomLines("1zaa1") + "END\n");
  ASSERT_TRUE(drawn.ok()) << drawn.printed();
  Covered const c = CoveredPixels(drawn.png());
  ASSERT_GT(c.right, c.left) << "needs mustang-testdata";
  EXPECT_GT(c.top, 0);
  EXPECT_LT(c.bottom, c.height - 1);
  EXPECT_GT(c.left, 0);
  EXPECT_LT(c.right, c.width - 1);
  EXPECT_GE(double(c.right - c.left + 1) / c.width, 0.6);
}

// A zinc ion at its site, a lone chloride and a water: the two ions are spheres of 0.6 A in the
// scene and in the picture, the water is neither.
TEST(RibbonSnapshotFraming, LoneIonsAreSpheresInPictureAndScene) {
  std::string const protein = AtomLines("1zaa1");
  ASSERT_FALSE(protein.empty()) << "needs mustang-testdata";
  std::string const ions = Atom("HETATM", 300, "ZN", " ZN", 101, Cartesian(4.605, 2.328, 3.329, 1.0), "ZN") +
                           Atom("HETATM", 301, "CL", " CL", 102, Cartesian(12.0, -6.0, 8.0, 1.0), "CL");
  std::string const water = Atom("HETATM", 302, " O", "HOH", 201, Cartesian(-9.0, 9.0, 0.0, 1.0), " O");
  Drawn drawn(protein + ions + water + "END\n");
  ASSERT_TRUE(drawn.ok()) << drawn.printed();
  std::vector<Sphere> const spheres = SceneSpheres(drawn);
  for (char const* name : {"ZN  ", "CL  "}) {
    Cartesian const at = drawn.AsDrawn(name);
    double radius = 0.0;
    for (Sphere const& s : spheres)
      if ((s.centre - at).length() < 1e-3) radius = std::max(radius, s.radius);
    EXPECT_NEAR(radius, 0.6, 1e-9) << name;
  }
  Cartesian const water_at = drawn.AsDrawn(" O  ");
  for (Sphere const& s : spheres) {
    EXPECT_GT((s.centre - water_at).length(), 1e-3);
    // Nothing else is that large.
    if (s.radius > 0.5) {
      bool const ion = (s.centre - drawn.AsDrawn("ZN  ")).length() < 1e-3 ||
                       (s.centre - drawn.AsDrawn("CL  ")).length() < 1e-3;
      EXPECT_TRUE(ion);
    }
  }
  // The scene the picture draws holds them too, in their element colour.
  int large = 0;
  for (Primitive* p : drawn.snapshot().Scene().GetPrimitives())
    if (auto* c = dynamic_cast<PolyCollection const*>(p))
      for (Primitive* child : c->GetPrimitives())
        if (auto* s = dynamic_cast<SphereElement const*>(child); s && s->GetSize() > 0.5) {
          ++large;
          EXPECT_NEAR(s->GetColour()[0], 0.6, 1e-6);
        }
  EXPECT_EQ(large, 2);
  // In the picture, through the scene's camera: the chloride, away from the rest, covers a disc
  // of 0.5 A round its centre, where a stick atom's sphere would leave a ring of background.
  std::smatch angle;
  ASSERT_TRUE(std::regex_search(drawn.pov(), angle, std::regex(R"(\n  angle (\S+)\n)")));
  image_info picture(drawn.png().c_str());
  picture.convert_rgb();
  int const w = picture.get_width(), h = picture.get_height();
  double const tan_x = std::tan(0.5 * std::stod(angle[1]) * 3.141592653589793 / 180.0), tan_y = tan_x * h / w;
  Snapshot::View const& view = drawn.snapshot().Framing();
  Cartesian const q = view.ToView(drawn.AsDrawn("CL  "));
  double const depth = view.distance - q.z;
  double const px = 0.5 * w * (1.0 + q.x / depth / tan_x), py = 0.5 * h * (1.0 - q.y / depth / tan_y);
  double const per_angstrom = 0.5 * w / depth / tan_x;
  ASSERT_GT(per_angstrom, 10.0);
  unsigned char const* p = picture.get_pixels();
  int ring = 0, covered = 0;
  for (int y = int(py - per_angstrom); y <= int(py + per_angstrom); ++y)
    for (int x = int(px - per_angstrom); x <= int(px + per_angstrom); ++x) {
      double const r = std::hypot(x + 0.5 - px, y + 0.5 - py) / per_angstrom;
      if (r < 0.3 || r > 0.5 || x < 0 || y < 0 || x >= w || y >= h) continue;
      ++ring;
      unsigned char const* c = p + 3 * (std::size_t(y) * w + x);
      covered += std::abs(c[0] - p[0]) + std::abs(c[1] - p[1]) + std::abs(c[2] - p[2]) >= 12;
    }
  ASSERT_GT(ring, 20);
  EXPECT_GT(covered, 0.95 * ring);
}

// Each of the ions' spheres (of 0.6 A, beside the stick ends' smaller ones) in the scene, and
// what the picture covers clear of its edges; that cover.
Covered ExpectIonsWhollyInside(Drawn const& drawn, int ions) {
  int large = 0;
  for (Sphere const& s : SceneSpheres(drawn)) large += s.radius > 0.5;
  EXPECT_EQ(large, ions);
  Covered const c = CoveredPixels(drawn.png());
  EXPECT_GT(c.left, 0);
  EXPECT_LT(c.right, c.width - 1);
  EXPECT_GT(c.top, 0);
  EXPECT_LT(c.bottom, c.height - 1);
  return c;
}

// Two ions 31 A apart, whatever way the line between them runs through the file's axes, are both
// wholly inside the picture and both in the scene, the line across the picture; a single ion,
// with no extent to fit, is seen across a field of some A, not filling the picture.
TEST(RibbonSnapshotFraming, FarIonsAndALoneIonAreWhollyInPictureAndScene) {
  Cartesian const from(10.0, 10.0, 10.0, 1.0);
  double const d = 31.0 / std::sqrt(3.0);
  for (Cartesian const& to : {Cartesian(10.0 + d, 10.0 + d, 10.0 + d, 1.0), Cartesian(15.0, 10.0, 40.6, 1.0),
                              Cartesian(10.0, 10.0, 41.0, 1.0)}) {
    SCOPED_TRACE((to - from).length());
    Drawn const drawn(Atom("HETATM", 1, "ZN", " ZN", 1, from, "ZN") + Atom("HETATM", 2, "ZN", " ZN", 2, to, "ZN") +
                      "END\n");
    ASSERT_TRUE(drawn.ok()) << drawn.printed();
    Covered const c = ExpectIonsWhollyInside(drawn, 2);
    EXPECT_GT(c.right - c.left, c.width / 2);  // the line across, not towards the viewer
    EXPECT_LT(c.bottom - c.top, c.height / 10);
  }
  Drawn const one(Atom("HETATM", 1, "ZN", " ZN", 1, from, "ZN") + "END\n");
  ASSERT_TRUE(one.ok()) << one.printed();
  ASSERT_EQ(SceneSpheres(one).size(), 2u);  // the stick end's and the ion's
  Covered const c = CoveredPixels(one.png());
  EXPECT_GT(c.right - c.left, 20);
  EXPECT_LT(c.right - c.left, c.width / 4);
  EXPECT_NEAR(0.5 * (c.left + c.right), 0.5 * c.width, 2.0);
}

// Four ions at the corners of a squashed and turned tetrahedron: an ion nearest the eye at one
// side projects further from the centre than its opposite on the far side does, so each side of
// the projection is fitted, not its half width; every ion wholly inside the picture and in the
// scene.
TEST(RibbonSnapshotFraming, IonsWhoseProjectionIsLopsidedAreWhollyInPictureAndScene) {
  using Corners = std::vector<Cartesian>;
  for (Corners const& corners :
       {Corners{Cartesian(20.612, 6.612, 1.182, 1.0), Cartesian(-0.176, -17.941, -12.123, 1.0),
                Cartesian(-11.841, 15.584, -8.405, 1.0), Cartesian(-8.293, -4.474, 19.182, 1.0)},
        Corners{Cartesian(-4.972, 1.967, -20.784, 1.0), Cartesian(14.820, 14.625, 6.121, 1.0),
                Cartesian(7.172, -19.771, 3.388, 1.0), Cartesian(-16.864, 3.049, 12.510, 1.0)}}) {
    SCOPED_TRACE(corners[0].x);
    std::string text;
    for (std::size_t k = 0; k < corners.size(); ++k)
      text += Atom("HETATM", int(k) + 1, "ZN", " ZN", int(k) + 1, corners[k], "ZN");
    Drawn const drawn(text + "END\n");
    ASSERT_TRUE(drawn.ok()) << drawn.printed();
    ExpectIonsWhollyInside(drawn, 4);
  }
}

// The same CA twenty times over inside an entry, and a file of nothing else: the guide through
// the coincident points is drawn without a word from the vector arithmetic.
TEST(RibbonSnapshotFraming, ARepeatedCAPrintsNoNormalisingMessage) {
  std::string const atoms = AtomLines("2drp1");
  ASSERT_FALSE(atoms.empty()) << "needs mustang-testdata";
  std::size_t const ca = atoms.find(" CA ");
  std::size_t const start = atoms.rfind('\n', ca) + 1, end = atoms.find('\n', ca) + 1;
  std::string const line = atoms.substr(start, end - start);
  std::string repeated_inside = atoms.substr(0, end), repeated_alone;
  for (int k = 0; k < 19; ++k) repeated_inside += line;
  repeated_inside += atoms.substr(end);
  for (int k = 1; k <= 20; ++k) {
    char seq[8];
    std::snprintf(seq, sizeof seq, "%4d", k);
    repeated_alone += line.substr(0, 22) + seq + line.substr(26);
  }
  for (std::string const& text : {repeated_inside, repeated_alone}) {
    Drawn drawn(text + "END\n");
    ASSERT_TRUE(drawn.ok()) << drawn.printed().substr(0, 400);
    EXPECT_EQ(drawn.printed().find("zero length vector"), std::string::npos) << drawn.printed().substr(0, 400);
  }
}

}  // namespace
