// Superposition on secondary-structure matches and the close-atom refinement, on zinc fingers
// of one family (three fingers of one protein and a finger of another).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "appservices/hueworks/qelalign.h"
#include "tests/appservices/hueworks_fixture.h"
#include "tests/harness/textmatch.h"

namespace {

using huetest::Molecule;
using Mat = double[4][4];

std::unique_ptr<Molecule> Finger(const char* name) {
  auto mol = std::make_unique<Molecule>();
  std::string const path =
      std::string("/usr/share/doc/mustang-testdata/examples/pdbs/") + name + ".pdb";
  EXPECT_EQ(mol->ReadCoorFile(path.c_str()), 0) << path;
  return mol;
}

// Rotation by degrees about an axis through the centre, then a shift.
void Motion(Mat& t, double degrees, double ax, double ay, double az, double cx, double cy,
            double cz, double sx, double sy, double sz) {
  double const n = std::sqrt(ax * ax + ay * ay + az * az);
  double const x = ax / n, y = ay / n, z = az / n;
  double const a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a), k = 1 - c;
  double const r[3][3] = {{c + x * x * k, x * y * k - z * s, x * z * k + y * s},
                          {y * x * k + z * s, c + y * y * k, y * z * k - x * s},
                          {z * x * k - y * s, z * y * k + x * s, c + z * z * k}};
  double const centre[3] = {cx, cy, cz}, shift[3] = {sx, sy, sz};
  for (int i = 0; i < 3; ++i) {
    t[i][3] = centre[i] + shift[i];
    for (int j = 0; j < 3; ++j) {
      t[i][j] = r[i][j];
      t[i][3] -= r[i][j] * centre[j];
    }
  }
  t[3][0] = t[3][1] = t[3][2] = 0;
  t[3][3] = 1;
}

std::vector<std::array<double, 3>> Coordinates(CMMANManager& mol) {
  std::vector<std::array<double, 3>> out;
  for (CAtom* a : huetest::SelectAllAtoms(mol)) out.push_back({a->x, a->y, a->z});
  return out;
}

double MaxShift(const std::vector<std::array<double, 3>>& p,
                const std::vector<std::array<double, 3>>& q) {
  double worst = p.size() == q.size() ? 0.0 : 1e9;
  for (size_t i = 0; i < p.size() && i < q.size(); ++i)
    worst = std::max(worst, std::hypot(p[i][0] - q[i][0], p[i][1] - q[i][1], p[i][2] - q[i][2]));
  return worst;
}

int Count(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// A pair list already holding one pair, to show a failure leaves it alone.
struct Seeded {
  Connectivity2 pairs{3, 0, 0};
  explicit Seeded(CMMANManager& mol) {
    auto atoms = huetest::SelectAllAtoms(mol);
    pairs.AddConnection(atoms[0], atoms[1], "seed", -1);
  }
};

TEST(Superposition, MovedCopyIsPutBack) {
  auto fixed = Finger("1zaa1");
  auto moving = Finger("1zaa1");
  auto const original = Coordinates(*moving);
  Mat applied;
  Motion(applied, 40.0, 1, 2, 3, 0, 0, 0, 5, -3, 8);
  moving->ApplyTransform(applied);

  CQelAlign align;
  Connectivity2 pairs(3, 0, 0);
  int status = -1;
  auto const out = qeltest::Capture([&] {
    status = align.QelAlign(moving.get(), fixed.get(), 3, 1, 0, -1, -1, &pairs);
  }).out;
  ASSERT_EQ(status, 0);
  // The aligner's matrix undoes the applied motion and is recorded on the moved model.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double product = 0;
      for (int k = 0; k < 4; ++k) product += align.TMatrix[i][k] * applied[k][j];
      EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 1e-3) << i << "," << j;
      EXPECT_NEAR(moving->transformMatrix[i][j], align.TMatrix[i][j], 1e-9);
    }
  EXPECT_TRUE(moving->transformed);
  EXPECT_LT(align.rmsd, 0.01);
  EXPECT_LT(MaxShift(Coordinates(*moving), original), 0.01);

  // One pair per C-alpha, each its distance after the move, and the line counts them twice.
  ASSERT_EQ(pairs.drawables.size(), 31u);
  for (size_t i = 0; i < pairs.drawables.size(); ++i) {
    EXPECT_EQ(std::string(pairs.GetAtom(i, 1)->name), " CA ");
    EXPECT_EQ(pairs.GetAtom(i, 1)->GetSeqNum(), pairs.GetAtom(i, 2)->GetSeqNum());
    EXPECT_EQ(pairs.drawables[i].label, "0.0");
  }
  EXPECT_EQ(out.rfind("Matching 31 atoms with 31 selected atoms with RMSD ", 0), 0u) << out;
  EXPECT_EQ(align.nSelectedAtoms, 31);
  EXPECT_EQ(align.matchText, "Helix  /1/A/20-25     /1/A/20-25\n");
  EXPECT_EQ(align.matchIndex, 0);
  EXPECT_EQ(align.matchCount, 1);
}

// A model already carrying a recorded motion: the superposition is multiplied into it, so the
// cumulative transform of the put-back copy is the identity.
TEST(Superposition, SuperpositionAddsToTheRecordedTransform) {
  auto fixed = Finger("1zaa1");
  auto moving = Finger("1zaa1");
  auto const original = Coordinates(*moving);
  Mat applied;
  Motion(applied, 25.0, 3, -1, 2, 0, 0, 0, -4, 6, 1);
  moving->SetTransform(applied, false);
  CQelAlign align;
  Connectivity2 pairs(3, 0, 0);
  int status = -1;
  qeltest::Capture([&] { status = align.QelAlign(moving.get(), fixed.get(), 3, 1, 0, -1, -1, &pairs); });
  ASSERT_EQ(status, 0);
  EXPECT_LT(MaxShift(Coordinates(*moving), original), 0.01);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(moving->transformMatrix[i][j], i == j ? 1.0 : 0.0, 1e-3) << i << "," << j;
}

TEST(Superposition, FingersOfOneFamilyFitOnTheirHelices) {
  // Fingers 1 and 3 of one protein, and a finger of another, onto finger 2; their labels are
  // the distances after the move and their RMSD is the aligner's.
  struct Case {
    const char* name;
    int pairs;
    double maxRmsd;
  } const cases[] = {{"1zaa1", 28, 1.2}, {"1zaa3", 26, 1.5}, {"1znf", 24, 1.5}};
  auto fixed = Finger("1zaa2");
  CQelAlign align;  // one aligner for every case
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto moving = Finger(c.name);
    Connectivity2 pairs(3, 0, 0);
    int status = -1;
    qeltest::Capture([&] {
      status = align.QelAlign(moving.get(), fixed.get(), 3, 1, 0, 0, -1, &pairs);
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(int(pairs.drawables.size()), c.pairs);
    EXPECT_LT(align.rmsd, c.maxRmsd);
    EXPECT_NEAR(pairs.GetRMSD(), align.rmsd, 1e-9);
    for (size_t i = 0; i < pairs.drawables.size(); ++i) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f",
                    float(moving->BondLength(pairs.GetAtom(i, 1), pairs.GetAtom(i, 2))));
      EXPECT_EQ(pairs.drawables[i].label, text);
    }
    EXPECT_TRUE(qeltest::RegexMatch(align.matchText, "Helix  /1/[A-Z]/[0-9]+-[0-9]+     /1/B/47-53\n"))
        << align.matchText;
  }
}

TEST(Superposition, HelicesAndStrandsMatchByType) {
  // Two helices joined by a hairpin, onto a moved copy of itself: four elements, each typed by
  // the moving model.
  auto fixed = huetest::ReadFixture("helix_hairpin.pdb");
  auto moving = huetest::ReadFixture("helix_hairpin.pdb");
  auto const original = Coordinates(*moving);
  Mat applied;
  Motion(applied, -75.0, 0, 1, 1, 3, 4, 5, -6, 0, 2);
  moving->ApplyTransform(applied);
  CQelAlign align;
  Connectivity2 pairs(3, 0, 0);
  int status = -1;
  auto out = qeltest::Capture([&] {
    status = align.QelAlign(moving.get(), fixed.get(), 2, 2, 0, 0, -1, &pairs);
  }).out;
  ASSERT_EQ(status, 0);
  EXPECT_EQ(align.matchText,
            "Helix  /1/A/2-14     /1/A/2-14\n"
            "Strand /1/A/21-23     /1/A/21-23\n"
            "Strand /1/A/26-28     /1/A/26-28\n"
            "Helix  /1/A/35-47     /1/A/35-47\n");
  EXPECT_EQ(pairs.drawables.size(), 48u);
  EXPECT_EQ(out.rfind("Matching 48 atoms with 48 selected atoms with RMSD ", 0), 0u) << out;
  EXPECT_LT(MaxShift(Coordinates(*moving), original), 0.01);

  // A helix against the strands alone: no match.
  auto const before = Coordinates(*moving);
  Seeded seeded(*moving);
  out = qeltest::Capture([&] {
    status = align.QelAlign(moving.get(), fixed.get(), 3, 1,
                            moltest::SelectCid(*moving, "/1/A/1-16/*"),
                            moltest::SelectCid(*fixed, "/1/A/17-33/*"), -1, &seeded.pairs);
  }).out;
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(align.matchCount, 0);
  EXPECT_EQ(MaxShift(Coordinates(*moving), before), 0.0);
  ASSERT_EQ(seeded.pairs.drawables.size(), 1u);
  EXPECT_EQ(seeded.pairs.drawables[0].label, "seed");
}

TEST(Superposition, PrintShowsMatrixAndMatches) {
  CQelAlign align;
  EXPECT_EQ(align.Print("a", "b"),
            "\nTransformation matrix:\n\n"
            "1.000 0.000 0.000 0.000 \n0.000 1.000 0.000 0.000 \n"
            "0.000 0.000 1.000 0.000 \n0.000 0.000 0.000 1.000 \n"
            "\nEquivalent secondary structure elements:\n\n\n");

  auto fixed = Finger("1zaa1");
  auto moving = Finger("1zaa1");
  Mat applied;
  Motion(applied, 90.0, 0, 0, 1, 0, 0, 0, 10, 0, 0);  // x -> y, y -> -x, then 10 along x
  moving->ApplyTransform(applied);
  Connectivity2 pairs(3, 0, 0);
  qeltest::ScopedCLocale comma;
  qeltest::Capture([&] { align.QelAlign(moving.get(), fixed.get(), 1, 0, 0, 0, 0, &pairs); });
  std::string const text = align.Print("", "");
  EXPECT_TRUE(qeltest::RegexMatch(
      text, "\nTransformation matrix:\n\n"
                       "-?0\\.000 1\\.000 -?0\\.000 -?0\\.000 \n"
                       "-1\\.000 -?0\\.000 -?0\\.000 10\\.000 \n"
                       "-?0\\.000 -?0\\.000 1\\.000 -?0\\.000 \n"
                       "0\\.000 0\\.000 0\\.000 1\\.000 \n"
                       "\nEquivalent secondary structure elements:\n\n"
                       "Helix  /1/A/20-25     /1/A/20-25\n\n"))
      << text;
}

TEST(Superposition, FailuresMoveNothing) {
  auto fixed = Finger("1zaa2");
  auto moving = Finger("1zaa1");
  auto const before = Coordinates(*moving);
  CQelAlign align;
  // Coil alone keeps no element: 4 for the moving model, 6 for the fixed one.
  int const movingCoil = moltest::SelectCid(*moving, "/1/A/3-15/*");
  int const fixedCoil = moltest::SelectCid(*fixed, "/1/B/30-42/*");
  struct Case {
    int movingSel, fixedSel, index, status;
  } const cases[] = {
      {movingCoil, 0, -1, 4},
      {0, fixedCoil, -1, 6},
      {0, 0, 1, 2},    // index equal to the one match's count
      {0, 0, 7, 2},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.status);
    Seeded seeded(*moving);
    int status = -1;
    auto const out = qeltest::Capture([&] {
      status = align.QelAlign(moving.get(), fixed.get(), 3, 1, c.movingSel, c.fixedSel, c.index,
                              &seeded.pairs);
    }).out;
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(moving->transformed);
    EXPECT_EQ(MaxShift(Coordinates(*moving), before), 0.0);
    ASSERT_EQ(seeded.pairs.drawables.size(), 1u);
    EXPECT_EQ(seeded.pairs.drawables[0].label, "seed");
  }
  EXPECT_EQ(align.matchCount, 1);
  // The aligner still works after the failures.
  Connectivity2 pairs(3, 0, 0);
  qeltest::Capture([&] {
    EXPECT_EQ(align.QelAlign(moving.get(), fixed.get(), 9, 7, 0, 0, 0, &pairs), 0);
  });
  EXPECT_EQ(pairs.drawables.size(), 28u);
}

TEST(Superposition, PairsFromSelections) {
  auto moving = Finger("1zaa1");
  auto fixed = Finger("1zaa1");
  CQelAlign align;
  Connectivity2 pairs(3, 0, 0);
  // Nothing aligned yet.
  EXPECT_EQ(align.LoadConnectivity2(moving.get(), fixed.get(), -1, -1, &pairs), 1);
  EXPECT_EQ(align.rmsd, 0.0);

  // Five moving atoms against three fixed ones: three pairs by position, the RMSD over the two
  // named " CA " among them (residue 3's N, CA, C and residue 4's N, CA).
  for (CAtom* a : huetest::SelectAllAtoms(*fixed)) a->x += 3.0;
  int const five = moving->NewSelection();
  for (const char* cid : {"/1/A/3/N", "/1/A/3/CA", "/1/A/3/C", "/1/A/4/N", "/1/A/4/CA"})
    moving->SelectAtom(five, moltest::AtomAt(*moving, cid), mmdb::SKEY_OR);
  int const three = moltest::SelectCid(*fixed, "/1/A/4/N,CA,C");
  std::string out;
  out = qeltest::Capture([&] {
    EXPECT_EQ(align.LoadConnectivity2(moving.get(), fixed.get(), five, three, &pairs), 0);
  }).out;
  ASSERT_EQ(pairs.drawables.size(), 3u);
  EXPECT_EQ(align.nSelectedAtoms, 1);
  double const d = moving->BondLength(pairs.GetAtom(1, 1), pairs.GetAtom(1, 2));
  EXPECT_NEAR(align.rmsd, d, 1e-9);
  EXPECT_EQ(out.rfind("Matching 3 atoms with 1 selected atoms with RMSD ", 0), 0u) << out;

  // No " CA " among them: the RMSD of no pair is -1.
  int const noCa = moltest::SelectCid(*moving, "/1/A/3/N,C,O");
  out = qeltest::Capture([&] {
    EXPECT_EQ(align.LoadConnectivity2(moving.get(), fixed.get(), noCa, three, &pairs), 0);
  }).out;
  EXPECT_EQ(pairs.drawables.size(), 3u);
  EXPECT_EQ(align.rmsd, -1.0);
  EXPECT_EQ(out, "Matching 3 atoms with 0 selected atoms with RMSD -1\n");
}

// C-alpha selections left from an alignment, the fixed one empty: nothing to pair, refused
// before the RMSD is touched.
TEST(Superposition, EmptyFixedCalphaSelectionIsRefused) {
  auto moving = Finger("1zaa1");
  auto fixed = Finger("1zaa1");
  CQelAlign align;
  align.selHndCa1 = moltest::SelectCid(*moving, "/1/A/4/CA");
  align.nsel1 = 1;
  mmdb::GetVectorMemory(align.Ca1, 1, 0);
  align.Ca1[0] = 0;
  align.nsel2 = 0;
  align.rmsd = 7.0;
  Connectivity2 pairs(3, 0, 0);
  std::string const out = qeltest::Capture([&] {
    EXPECT_EQ(align.LoadConnectivity2(moving.get(), fixed.get(), -1, -1, &pairs), 1);
  }).out;
  EXPECT_EQ(out, "");
  EXPECT_EQ(align.rmsd, 7.0);
  EXPECT_TRUE(pairs.drawables.empty());
  mmdb::FreeVectorMemory(align.Ca1, 0);
  align.Ca1 = nullptr;
}

// Close-atom refinement.

struct ClosePair {
  std::unique_ptr<Molecule> fixed = Finger("1zaa1");
  std::unique_ptr<Molecule> moving = Finger("1zaa1");
  std::vector<std::array<double, 3>> original = Coordinates(*moving);
  Mat applied;
  ClosePair() {
    Motion(applied, 2.0, 1, 1, 0, 0, 0, 0, 0.3, 0, 0);
    moving->ApplyTransform(applied);
  }
  int Run(int fixedSel, double radius, double limit, std::string* out) {
    int result = 0;
    movingOut = moving->NewSelection();
    fixedOut = fixed->NewSelection();
    *out = qeltest::Capture([&] {
      result = align.SuperposeCloseAtoms(fixed.get(), fixedSel, moving.get(), radius, limit,
                                         movingOut, fixedOut);
    }).out;
    return result;
  }
  CQelAlign align;
  int movingOut = 0, fixedOut = 0;
};

TEST(CloseAtoms, RefinesACloseCopy) {
  ClosePair p;
  std::string out;
  EXPECT_EQ(p.Run(moltest::SelectAll(*p.fixed), 1.5, 1.0, &out), 259);
  EXPECT_EQ(out,
            "fxNAtoms,fxNRes 259 31\ncentralNAtoms 31\nmvNSuperpose,fxNSuperpose 259 259\n");
  EXPECT_LT(MaxShift(Coordinates(*p.moving), p.original), 1e-3);
  EXPECT_TRUE(p.moving->transformed);
}

TEST(CloseAtoms, ResiduesWithoutOnePartnerAreSkipped) {
  ClosePair p;
  // Residue 10 of the moving copy put next to residue 11: fixed 11 sees two C-alphas, 10 none.
  CResidue* r10 = moltest::AtomAt(*p.moving, "/1/A/10/CA")->GetResidue();
  CAtom* ca11 = moltest::AtomAt(*p.moving, "/1/A/11/CA");
  CAtom* ca10 = r10->GetAtom("CA", "*", "*");
  double const dx = ca11->x + 0.5 - ca10->x, dy = ca11->y - ca10->y, dz = ca11->z - ca10->z;
  for (int i = 0; i < r10->GetNumberOfAtoms(); ++i) {
    r10->GetAtom(i)->x += dx;
    r10->GetAtom(i)->y += dy;
    r10->GetAtom(i)->z += dz;
  }
  std::string out;
  int const n = p.Run(moltest::SelectAll(*p.fixed), 1.5, 1.0, &out);
  int const r10Atoms = r10->GetNumberOfAtoms();
  int const r11Atoms = ca11->GetResidue()->GetNumberOfAtoms();
  EXPECT_EQ(n, 259 - r10Atoms - r11Atoms);
  EXPECT_NE(out.find("\n10ncontacts 0\n11ncontacts 2\n"), std::string::npos) << out;
}

TEST(CloseAtoms, RefusalsMoveNothing) {
  std::string out;
  {
    ClosePair p;
    EXPECT_EQ(p.Run(p.fixed->NewSelection(), 1.5, 1.0, &out), -1);
    EXPECT_EQ(out, "");
  }
  {
    ClosePair p;  // two pairs
    EXPECT_EQ(p.Run(moltest::SelectCid(*p.fixed, "/1/A/5/N,CA"), 1.5, 1.0, &out), -3);
    EXPECT_EQ(out, "fxNAtoms,fxNRes 2 1\ncentralNAtoms 31\nmvNSuperpose,fxNSuperpose 2 2\n");
    EXPECT_FALSE(p.moving->transformed);
  }
  {
    ClosePair p;  // coordinates the least-squares fit cannot handle
    for (CAtom* a : huetest::SelectAllAtoms(*p.fixed))
      if (std::string(a->name) != " CA ") a->y = std::nan("");
    EXPECT_EQ(p.Run(moltest::SelectAll(*p.fixed), 1.5, 1e9, &out), -4);
    EXPECT_FALSE(p.moving->transformed);
  }
}

// The PDB text of the finger with each residue's atoms in reverse order.
std::string Reordered() {
  std::string const text =
      qeltest::ReadFile("/usr/share/doc/mustang-testdata/examples/pdbs/1zaa1.pdb");
  std::istringstream in(text);
  std::string line, out, residue;
  std::vector<std::string> atoms;
  auto flush = [&] {
    for (auto it = atoms.rbegin(); it != atoms.rend(); ++it) out += *it + "\n";
    atoms.clear();
  };
  while (std::getline(in, line)) {
    if (line.rfind("ATOM", 0) != 0) continue;
    if (line.substr(17, 10) != residue) flush();
    residue = line.substr(17, 10);
    atoms.push_back(line);
  }
  flush();
  return out + "END\n";
}

TEST(CloseAtoms, PairsAtomByAtom) {
  // Atoms listed in another order, and a second model (serials restarting) 50 A away: every
  // pair is the same atom of the same residue, so the copy goes back exactly.
  std::string const models = [] {
    std::string const body = Reordered();
    std::string far;
    std::istringstream in(body);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("ATOM", 0) != 0) continue;
      char x[9];
      std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + 50.0);
      far += line.substr(0, 30) + x + line.substr(38) + "\n";
    }
    return "MODEL        1\n" + body.substr(0, body.size() - 4) + "ENDMDL\nMODEL        2\n" +
           far + "ENDMDL\nEND\n";
  }();
  for (std::string const& text : {Reordered(), models}) {
    ClosePair p;
    qeltest::TempDir dir;
    std::string const path = dir.file("m.pdb");
    qeltest::WriteFile(path, text);
    auto moving = std::make_unique<Molecule>();
    ASSERT_EQ(moving->ReadCoorFile(path.c_str()), 0);
    moving->ApplyTransform(p.applied);
    p.moving = std::move(moving);
    std::string out;
    EXPECT_EQ(p.Run(moltest::SelectAll(*p.fixed), 1.5, 1.0, &out), 259);
    for (CAtom* a : huetest::SelectAllAtoms(*p.fixed)) {
      CAtom* b = p.moving->GetModel(1)->GetChain("A")->GetResidue(a->GetSeqNum(), "")
                     ->GetAtom(a->name, a->element, "*");
      ASSERT_TRUE(b);
      EXPECT_LT(std::hypot(a->x - b->x, a->y - b->y, a->z - b->z), 1e-3) << a->name;
    }
  }
}

}  // namespace
