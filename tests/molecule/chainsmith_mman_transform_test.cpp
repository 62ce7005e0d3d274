// Recorded transforms, single-model transforms, symmetry models, superposition and copies.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/matrix.h"
#include "molecule/mman_manager.h"
#include "tests/molecule/chainsmith_model_fixture.h"

namespace {

using modeltest::ExpectNear;
using modeltest::Positions;
using modeltest::Xyz;
using Mat = double[4][4];

// A rotation about z by the angle (degrees) followed by a shift.
void RotZ(Mat& m, double degrees, double tx, double ty, double tz) {
  double const a = degrees * M_PI / 180.0;
  // Rows first, with the shift in the last column, the layout of transformMatrix. At 90 degrees
  // the point (1, 0, 0) goes to (0, 1, 0) before the shift is added.
  double const v[4][4] = {{std::cos(a), -std::sin(a), 0, tx},
                          {std::sin(a), std::cos(a), 0, ty},
                          {0, 0, 1, tz},
                          {0, 0, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = v[r][c];
}

// Works out expected positions without the manager's own code. The bottom row is taken to be 0 0 0
// 1 and is not read. Output order follows input order, which the index-by-index comparisons rely
// on.
std::vector<Xyz> Apply(Mat const& m, std::vector<Xyz> const& p) {
  std::vector<Xyz> out;
  for (Xyz const& q : p)
    out.push_back({m[0][0] * q.x + m[0][1] * q.y + m[0][2] * q.z + m[0][3],
                   m[1][0] * q.x + m[1][1] * q.y + m[1][2] * q.z + m[1][3],
                   m[2][0] * q.x + m[2][1] * q.y + m[2][2] * q.z + m[2][3]});
  return out;
}

void ExpectMatrix(CMMANManager& mol, Mat const& want) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(mol.transformMatrix[r][c], want[r][c], 1e-9) << r << c;
}

const Mat kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// Each test starts from a newly read peptide whose untouched positions are kept in file. Both
// matrices turn about z, so their rotations commute, but their shifts do not; a product taken in
// the wrong order therefore shows up in the translation column.
class RecordedTransforms : public ::testing::Test {
 protected:
  void SetUp() override {
    mol = mmantest::ReadAs(mmantest::PeptideText());
    file = Positions(*mol);
    RotZ(t1, 30.0, 1.0, -2.0, 3.0);
    RotZ(t2, -75.0, 0.5, 4.0, -1.0);
  }
  std::unique_ptr<modeltest::Molecule> mol;
  std::vector<Xyz> file;
  Mat t1, t2;
};

TEST_F(RecordedTransforms, ProductLatestOnTheLeftAndResetToFileFrame) {
  std::vector<float> const fresh = mol->GetTransform();
  // In a flat 4 x 4 array the diagonal sits at 0, 5, 10 and 15, hence the test on i % 5.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(fresh[i], i % 5 == 0 ? 1.0f : 0.0f);

  EXPECT_EQ(mol->SetTransform(t1, false), 0);
  EXPECT_EQ(mol->SetTransform(t2, false), 0);
  // The second transform acts on coordinates the first has already moved, so the record must be t2
  // times t1. The product is formed here by hand and checked against both the record and the
  // atoms.
  Mat product;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      product[r][c] = 0;
      for (int k = 0; k < 4; ++k) product[r][c] += t2[r][k] * t1[k][c];
    }
  ExpectMatrix(*mol, product);
  EXPECT_TRUE(mol->transformed);
  ExpectNear(Positions(*mol), Apply(product, file), 1e-9, "T2 x T1");
  std::vector<float> const rows = mol->GetTransform();
  EXPECT_FLOAT_EQ(rows[1], float(product[0][1]));
  // Index 3 holds the x shift only in a row-major layout; read by columns it would be a 0 from the
  // bottom row.
  EXPECT_FLOAT_EQ(rows[3], float(product[0][3]));

  // With true the atoms are moved back by the inverse of the record before it is cleared, so both
  // the coordinates and the matrix return to their starting state.
  mol->UnSetTransform(true);
  ExpectNear(Positions(*mol), file, 1e-9, "undone");
  ExpectMatrix(*mol, kIdentity);
  EXPECT_FALSE(mol->transformed);
}

TEST_F(RecordedTransforms, ResetThenApplyAndReApply) {
  mol->SetTransform(t1, false);
  // The reset flag takes t1 back out before t2 goes in, so the record is t2 alone and not a
  // product.
  mol->SetTransform(t2, true);
  ExpectNear(Positions(*mol), Apply(t2, file), 1e-9, "reset then T2");
  ExpectMatrix(*mol, t2);

  // The atoms move by the recorded matrix once more, but the record itself stays t2. It now
  // describes one of the two moves in the coordinates, which is why the reset below leaves one t2
  // behind.
  EXPECT_EQ(mol->ReApplyTransform(false), 0);
  ExpectNear(Positions(*mol), Apply(t2, Apply(t2, file)), 1e-9, "applied again");
  EXPECT_TRUE(mol->transformed);

  // The reset inverts the record once, then the identity is applied.
  EXPECT_EQ(mol->ReApplyTransform(true), 0);
  ExpectNear(Positions(*mol), Apply(t2, file), 1e-9, "after the reset");
  EXPECT_FALSE(mol->transformed);
}

// Passing false drops the record and the rotation centre but leaves the atoms where they are. The
// moved positions become the new starting frame, and a later undo has nothing left to take back.
TEST_F(RecordedTransforms, UndoFalseKeepsCoordinates) {
  mol->SetTransform(t1, false);
  mol->centreDefined = true;
  mol->UnSetTransform(false);
  ExpectNear(Positions(*mol), Apply(t1, file), 1e-9);
  ExpectMatrix(*mol, kIdentity);
  EXPECT_FALSE(mol->transformed);
  EXPECT_FALSE(mol->centreDefined);
}

TEST_F(RecordedTransforms, GeometryMatrixForm) {
  matrix m(4, 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m(r, c) = t1[r][c];
  EXPECT_EQ(mol->SetTransform(m, false), 0);
  ExpectMatrix(*mol, t1);
  // A matrix that is not 4 x 4 is refused with 1, and the recorded transform is left as it was.
  EXPECT_EQ(mol->SetTransform(matrix(3, 3), false), 1);
  ExpectMatrix(*mol, t1);
}

TEST_F(RecordedTransforms, RotationAndTranslationForm) {
  // Nine values by rows: a quarter turn about z that sends x to y, as the matrix in want spells
  // out.
  std::vector<float> const rot = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  std::vector<float> const shift = {1, 2, 3};
  mol->centreDefined = true;
  // The centre is placed at the origin and marked as defined so that its own move can be read off:
  // the rotation leaves the origin in place and the shift takes it to (1, 2, 3).
  mol->rotationCentre[0] = mol->rotationCentre[1] = mol->rotationCentre[2] = 0.0;
  EXPECT_EQ(mol->SetTransform(rot, shift, false), 0);
  Mat const want = {{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}};
  ExpectMatrix(*mol, want);
  EXPECT_NEAR(mol->rotationCentre[0], 1.0, 1e-9);
  EXPECT_NEAR(mol->rotationCentre[2], 3.0, 1e-9);
  ExpectNear(Positions(*mol), Apply(want, file), 1e-6);

  // A translation of 4 values: refused, or only the reset.
  EXPECT_EQ(mol->SetTransform(rot, {1, 2, 3, 4}, false), 1);
  ExpectMatrix(*mol, want);
  // With the reset flag set the call returns 0 even though the translation is unusable: the
  // earlier transform is undone and no new one is applied.
  EXPECT_EQ(mol->SetTransform(rot, {1, 2, 3, 4}, true), 0);
  ExpectMatrix(*mol, kIdentity);
  ExpectNear(Positions(*mol), file, 1e-9, "reset only");
}

TEST_F(RecordedTransforms, AxisAngleForm) {
  std::vector<float> const z = {0, 0, 1};
  // An angle of 0.00005 degrees is too small to count as a rotation, yet the call still sets the
  // centre. At 0.0001 below, the transform is applied, so the limit lies above the first value and
  // not above the second. Selection 0 stands for all atoms.
  EXPECT_EQ(mol->SetTransform(0.00005, z, 0), 0);
  EXPECT_TRUE(mol->centreDefined);
  EXPECT_FALSE(mol->transformed);
  ExpectNear(Positions(*mol), file, 0.0);
  double cx = 0, cy = 0;
  for (Xyz const& p : file) cx += p.x, cy += p.y;
  // The expected centre is the plain mean of the positions, with no weighting by mass or
  // occupancy.
  cx /= file.size();
  cy /= file.size();
  EXPECT_NEAR(mol->rotationCentre[0], cx, 1e-9);
  EXPECT_NEAR(mol->rotationCentre[1], cy, 1e-9);

  EXPECT_EQ(mol->SetTransform(0.0001, z, 0), 0);
  EXPECT_TRUE(mol->transformed);

  // 90 degrees about z through the kept centre.
  mol->UnSetTransform(true);
  mol->SetTransform(90.0, z, 0);
  std::vector<Xyz> const now = Positions(*mol);
  for (size_t i = 0; i < file.size(); ++i) {
    double const dx = file[i].x - cx, dy = file[i].y - cy;
    // The sense of the rotation is mmdb's; the distance from the axis is kept.
    EXPECT_NEAR(std::hypot(now[i].x - cx, now[i].y - cy), std::hypot(dx, dy), 1e-9);
    EXPECT_NEAR(now[i].z, file[i].z, 1e-9);
  }
  // After a quarter turn the x offset from the centre has the size of the old y offset. Absolute
  // values are compared so that the check holds for either sense of rotation.
  EXPECT_NEAR(std::fabs(now[1].x - cx), std::fabs(file[1].y - cy), 1e-9);

  // A given selection sets the centre again; an empty one rotates nothing.
  int const water = moltest::SelectCid(*mol, "/1/W/3/O");
  mol->SetTransform(0.00005, z, water);
  EXPECT_NEAR(mol->rotationCentre[0], moltest::AtomAt(*mol, "/1/W/3/O")->x, 1e-12);
  std::vector<Xyz> const before = Positions(*mol);
  int const empty = mol->NewSelection();
  EXPECT_EQ(mol->SetTransform(45.0, z, empty), 0);
  ExpectNear(Positions(*mol), before, 0.0, "empty selection");
  // An axis of two values is refused with 1, unlike the empty selection above, which returns 0;
  // neither moves an atom.
  EXPECT_EQ(mol->SetTransform(45.0, {0, 1}, 0), 1);
  ExpectNear(Positions(*mol), before, 0.0, "short axis");
}

TEST_F(RecordedTransforms, SuperposeOnTargetAtoms) {
  auto target = mmantest::ReadAs(mmantest::PeptideText());
  // The target is the same peptide moved by t1, so a correct fit has to recover t1 itself and
  // leave no distance between the pairs.
  target->SetTransform(t1, false);
  PPCAtom mine = nullptr, theirs = nullptr;
  int n = 0, m = 0;
  mol->GetAtomTable(mine, n);
  target->GetAtomTable(theirs, m);
  // Atoms are paired by table index, so both tables must have the same length before the fit.
  ASSERT_EQ(n, m);
  EXPECT_EQ(mol->TransformToSuperposeAtoms(mine, n, theirs), 0);
  ExpectMatrix(*mol, t1);
  EXPECT_NEAR(mol->AtomicRMSDistance(mine, n, theirs), 0.0, 1e-6);
  EXPECT_EQ(mol->AtomicRMSDistance(mine, 0, theirs), 0.0);
  // A fit over no atoms reports an error and keeps the earlier record, while the distance over no
  // atoms is simply 0.
  EXPECT_NE(mol->TransformToSuperposeAtoms(mine, 0, theirs), 0);
  ExpectMatrix(*mol, t1);
}

// Three models of the peptide.
std::unique_ptr<modeltest::Molecule> ThreeModels() {
  moltest::Pdb pdb;
  for (int m = 1; m <= 3; ++m) {
    // Numbering restarts at 1 in each model, so serial numbers repeat between models and cannot
    // tell their atoms apart.
    pdb.Model(m).Serial(1);
    mmantest::Peptide(pdb).EndModel();
  }
  return mmantest::ReadAs(pdb);
}

TEST(ModelTransforms, OneModelMovedColumnMajor) {
  auto mol = ThreeModels();
  std::vector<Xyz> const m1 = Positions(*mol, 1), m2 = Positions(*mol, 2);
  // A shift of (1, 2, 3) in column-major order: the last column holds it.
  double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  // The same shift as above written by rows, the form Apply takes. Reading the 16 values in the
  // wrong order would put 1, 2, 3 in the bottom row and move nothing.
  Mat const t = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}};
  EXPECT_EQ(mol->ApplyTransformtoModel(2, shift, 0), 0);
  ExpectNear(Positions(*mol, 2), Apply(t, m2), 1e-9, "model 2");
  ExpectNear(Positions(*mol, 1), m1, 0.0, "model 1");
  EXPECT_EQ(mol->ApplyTransformtoModel(2, shift, 1), 0);
  ExpectNear(Positions(*mol, 2), m2, 1e-9, "inverse");
  // Moving a single model leaves no trace in the molecule's recorded transform, so UnSetTransform
  // would not undo it.
  ExpectMatrix(*mol, kIdentity);
  EXPECT_FALSE(mol->transformed);

  // A missing model changes nothing.
  for (int model : {7, 0, -1}) {
    EXPECT_EQ(mol->ApplyTransformtoModel(model, shift, 0), 1) << model;
    ExpectNear(Positions(*mol, 1), m1, 0.0, "missing model");
  }

  // The transformed copy alone moves.
  std::vector<Xyz> const all = Positions(*mol);
  // The return value is the number of the new model, 4 after the three read from the file. It is
  // appended at the end, so the first all.size() positions are still those of the sources.
  EXPECT_EQ(mol->GenerateTransformedModel(2, shift), 4);
  ExpectNear(Positions(*mol, 4), Apply(t, m2), 1e-9, "copy");
  std::vector<Xyz> const now = Positions(*mol);
  std::vector<Xyz> const first3(now.begin(), now.begin() + all.size());
  ExpectNear(first3, all, 0.0, "sources");
}

TEST(ModelTransforms, CopyModelKeepsTypingAndBonds) {
  auto mol = mmantest::ReadAs(mmantest::PeptideText());
  mmantest::PrepareTyping(*mol);
  PPCAtom atoms = nullptr;
  int n = 0;
  mol->GetAtomTable(atoms, n);
  // Energy types differ for each atom, so a copy that mixed up two atoms would be noticed;
  // ordinals repeat every four atoms and include 0, a valid value.
  for (int i = 0; i < n; ++i) {
    atoms[i]->PutUDData(mol->energyTypeHandle, 100 + i);
    atoms[i]->PutUDData(mol->atomOrdinalHandle, i % 4);
  }
  mol->GetModel(1)->GetChain(0)->GetResidue(0)->PutUDData(mol->compoundIdHandle, "ALA");
  // N-CA (order 1) and C=O (order 2) of ALA 1, and C of ALA 1 to N of GLY 2.
  CAtom* nA = moltest::AtomAt(*mol, "/1/A/1/N");
  CAtom* ca = moltest::AtomAt(*mol, "/1/A/1/CA");
  CAtom* c = moltest::AtomAt(*mol, "/1/A/1/C");
  CAtom* o = moltest::AtomAt(*mol, "/1/A/1/O");
  CAtom* n2 = moltest::AtomAt(*mol, "/1/A/2/N");
  // N and CA are linked from both sides, while C is linked to O and N from its own side only. The
  // copy is expected to repeat such one-sided lists as they are.
  nA->AddBond(ca, 1);
  ca->AddBond(nA, 1);
  c->AddBond(o, 2);
  c->AddBond(n2, 1);

  EXPECT_EQ(mol->CopyModel(1), 2);
  ASSERT_EQ(mol->GetNumberOfModels(), 2);
  // ":*" takes in the alternate locations, so both CB atoms are selected and the count can match
  // the whole atom table.
  std::vector<CAtom*> const first = modeltest::Atoms(*mol, moltest::SelectCid(*mol, "/1/*/*/*:*"));
  std::vector<CAtom*> const second = modeltest::Atoms(*mol, moltest::SelectCid(*mol, "/2/*/*/*:*"));
  ASSERT_EQ(int(first.size()), n);
  ASSERT_EQ(first.size(), second.size());
  int const last1 = first.back()->serNum;
  EXPECT_EQ(last1, n);
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(mol->GetAtomEnergyType(second[i]), mol->GetAtomEnergyType(first[i])) << i;
    EXPECT_EQ(mol->GetSbaseAtomOrdinal(second[i]), mol->GetSbaseAtomOrdinal(first[i])) << i;
    // Serial numbers continue from the source model: with 13 atoms the copy runs from 14 to 26.
    EXPECT_EQ(second[i]->serNum, last1 + 1 + int(i)) << i;  // table order within the model
    EXPECT_DOUBLE_EQ(second[i]->x, first[i]->x);
  }
  char* id = mol->GetSbaseCompoundID(second[0]);
  ASSERT_NE(id, nullptr);
  EXPECT_STREQ(id, "ALA");
  // GetSbaseCompoundID hands over a new character array, which the caller has to release with
  // delete[].
  delete[] id;

  auto bondsOf = [&](const char* cid) {
    std::vector<std::pair<std::string, int>> out;
    mmdb::PAtomBond bonds = nullptr;
    int nb = 0;
    moltest::AtomAt(*mol, cid)->GetBonds(bonds, nb);
    for (int k = 0; k < nb; ++k)
      out.push_back({std::to_string(bonds[k].atom->GetModelNum()) + bonds[k].atom->name,
                     bonds[k].order});
    return out;
  };
  using B = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(bondsOf("/2/A/1/N"), (B{{"2 CA ", 1}}));
  EXPECT_EQ(bondsOf("/2/A/1/C"), (B{{"2 O  ", 2}, {"2 N  ", 1}}));
  EXPECT_EQ(bondsOf("/1/A/1/C"), (B{{"1 O  ", 2}, {"1 N  ", 1}}));
}

// Three atoms of a cell in the group; the model's atoms A (1, 0, 1), B (-1, 10.5, -1) and
// C (-1, 15, -1).
std::unique_ptr<modeltest::Molecule> Crystal(const char* group) {
  moltest::Pdb pdb;
  pdb.Atom(" CA ", "ALA", 'A', "1", 1.0, 0.0, 1.0, " C")
      .Atom(" CA ", "ALA", 'A', "2", -1.0, 10.5, -1.0, " C")
      .Atom(" CA ", "ALA", 'A', "3", -1.0, 15.0, -1.0, " C");
  // Without a group the header text is empty, so the molecule is read with no cell and no symmetry
  // operators.
  return modeltest::Read(group ? modeltest::Cryst1(group) : "", pdb);
}

// Expected mates are written out in orthogonal coordinates for each operator. For
// "x+1/2,-y+1/2,-z" shifted by one cell in c, atom A at (1, 0, 1) goes to (1 + 5, 0 + 10, -1 + 30)
// = (6, 10, 29).
TEST(SymmetryModels, P21AndP212121MatesAtTheirPositions) {
  struct Case {
    const char* group;
    const char* op;
    int a, b, c;
    // The mate of (x, y, z) in the 10 x 20 x 30 cell.
    Xyz (*mate)(Xyz, int, int, int);
  } const cases[] = {
      {"P 1", "x,y,z", 1, 0, -1,
       [](Xyz p, int a, int b, int c) { return Xyz{p.x + 10 * a, p.y + 20 * b, p.z + 30 * c}; }},
      {"P 1 21 1", "-x,y+1/2,-z", 0, 0, 0,
       [](Xyz p, int a, int b, int c) { return Xyz{-p.x + 10 * a, p.y + 10 + 20 * b, -p.z + 30 * c}; }},
      {"P 1 21 1", "-x,y+1/2,-z", 1, -1, 2,
       [](Xyz p, int a, int b, int c) { return Xyz{-p.x + 10 * a, p.y + 10 + 20 * b, -p.z + 30 * c}; }},
      {"P 21 21 21", "-x+1/2,-y,z+1/2", 0, 1, 0,
       [](Xyz p, int a, int b, int c) { return Xyz{-p.x + 5 + 10 * a, -p.y + 20 * b, p.z + 15 + 30 * c}; }},
      {"P 21 21 21", "x+1/2,-y+1/2,-z", 0, 0, 1,
       [](Xyz p, int a, int b, int c) { return Xyz{p.x + 5 + 10 * a, -p.y + 10 + 20 * b, -p.z + 30 * c}; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.group) + " " + k.op);
    auto mol = Crystal(k.group);
    // The operator is looked up by its text, so the cases do not depend on the order in which the
    // symmetry library numbers them.
    int const op = modeltest::OpNumber(*mol, k.op);
    ASSERT_GE(op, 0);
    std::vector<Xyz> const file = Positions(*mol, 1);
    std::vector<Xyz> want;
    for (Xyz const& p : file) want.push_back(k.mate(p, k.a, k.b, k.c));

    EXPECT_EQ(mol->GenerateSymmetryModel(1, op, k.a, k.b, k.c), 2);
    ExpectNear(Positions(*mol, 2), want, 1e-9, "symmetry model");
    ExpectNear(Positions(*mol, 1), file, 0.0, "source");

    // The last argument 1 applies the inverse, which must bring the generated mate back onto the
    // source; with 0 the next call moves model 1 itself.
    EXPECT_EQ(mol->ApplySymmetrytoModel(2, op, k.a, k.b, k.c, 1), 0);
    ExpectNear(Positions(*mol, 2), file, 1e-9, "inverse");
    EXPECT_EQ(mol->ApplySymmetrytoModel(1, op, k.a, k.b, k.c, 0), 0);
    ExpectNear(Positions(*mol, 1), want, 1e-9, "applied");
    ExpectMatrix(*mol, kIdentity);

    Mat t;
    EXPECT_EQ(mol->GetLibTMatrix(t, op, k.a, k.b, k.c), 0);
    Xyz const moved = want[0];
    // The matrix is read by rows with the shift in the fourth column and works on orthogonal
    // coordinates. One row on one atom is enough to tell it from a fractional or transposed matrix
    // in the shifted cases.
    EXPECT_NEAR(t[0][0] * file[0].x + t[0][1] * file[0].y + t[0][2] * file[0].z + t[0][3], moved.x, 1e-9);
  }
}

// P 21 has operators 0 and 1, so 2 is the first index outside. The calls report refusal in
// different ways: 1 from applying, -1 from generating, 0 neighbours. GetLibTMatrix returns 0 here
// as well, so its result cannot be used to detect a refused operation.
TEST(SymmetryModels, MissingModelsAndRefusedOperations) {
  struct Case {
    const char* what;
    const char* group;
    int op;
  } const cases[] = {{"operation outside P 21", "P 1 21 1", 2},
                     {"negative operation", "P 1 21 1", -1},
                     {"no crystal", nullptr, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto mol = Crystal(k.group);
    std::vector<Xyz> const file = Positions(*mol);
    EXPECT_EQ(mol->ApplySymmetrytoModel(1, k.op, 0, 0, 0, 0), 1);
    EXPECT_EQ(mol->GenerateSymmetryModel(1, k.op, 0, 0, 0), -1);
    EXPECT_EQ(mol->GetNumberOfModels(), 1);
    EXPECT_EQ(mol->IfSymmetryNeighbours(0, 1, k.op, 0, 0, 0, 5.0), 0);
    Mat t;
    EXPECT_EQ(mol->GetLibTMatrix(t, k.op, 0, 0, 0), 0);
    ExpectNear(Positions(*mol), file, 0.0);
  }
  auto mol = Crystal("P 1 21 1");
  EXPECT_EQ(mol->ApplySymmetrytoModel(2, 1, 0, 0, 0, 0), 1);
  EXPECT_EQ(mol->ApplySymmetrytoModel(0, 1, 0, 0, 0, 0), 1);
}

TEST(SymmetryModels, NeighbourCounts) {
  auto mol = Crystal("P 1 21 1");
  int const op = modeltest::OpNumber(*mol, "-x,y+1/2,-z");
  int const a = moltest::SelectCid(*mol, "/1/A/1/CA");
  // A's mate (-1, 10, -1) lies 0.5 from B and 5 from C. With the cell shift -1 in b nothing of
  // A's mate touches the model, while B's mate (1, 0.5, 1) would touch A.
  struct Case {
    int sel, b;
    double dist;
    int count;
  } const cases[] = {{a, 0, 1.0, 1},  {a, 0, 6.0, 2},   {a, 0, 3.0, 1},  {a, 0, 0.05, 2},
                     {a, 0, 200.0, 2}, {a, -1, 1.0, 0}, {0, 0, 1.0, 1}};
  // The distances 0.05 and 200 are not taken literally. The nearest atom is 0.5 away, so 0.05
  // would find nothing, and 200 would also reach A at about 10.4. Both give 2, the answer for a
  // radius between 5 and 10.4.
  for (const Case& k : cases)
    EXPECT_EQ(mol->IfSymmetryNeighbours(k.sel, 1, op, 0, k.b, 0, k.dist), k.count)
        << k.sel << " " << k.b << " " << k.dist;
  EXPECT_EQ(mol->IfSymmetryNeighbours(mol->NewSelection(), 1, op, 0, 0, 0, 1.0), -1);
  EXPECT_EQ(mol->IfSymmetryNeighbours(a, 2, op, 0, 0, 0, 1.0), -2);
  // Counted after the selections made above, so an unchanged number shows that the call deletes
  // its own temporary ones.
  int const live = mol->Live();
  mol->IfSymmetryNeighbours(a, 1, op, 0, 0, 0, 1.0);
  EXPECT_EQ(mol->Live(), live);
}

// Two residues with N, CA, C, CB in chain A and one in chain B, moved by the matrix.
moltest::Pdb Fragment(Mat const& m, bool chainBFirst = false) {
  struct A {
    const char* name;
    const char* res;
    char chain;
    const char* seq;
    Xyz p;
    const char* el;
  } const atoms[] = {
      {" N  ", "ALA", 'A', "1", {0.0, 0.0, 0.0}, " N"},    {" CA ", "ALA", 'A', "1", {1.46, 0.0, 0.0}, " C"},
      {" C  ", "ALA", 'A', "1", {2.0, 1.42, 0.0}, " C"},   {" CB ", "ALA", 'A', "1", {2.0, -0.77, -1.2}, " C"},
      {" N  ", "ALA", 'A', "2", {3.33, 1.54, 0.3}, " N"},  {" CA ", "ALA", 'A', "2", {3.97, 2.85, 0.5}, " C"},
      {" C  ", "ALA", 'A', "2", {5.49, 2.7, 0.2}, " C"},   {" CB ", "ALA", 'A', "2", {3.6, 3.6, 1.8}, " C"},
      {" N  ", "ALA", 'B', "7", {0.0, 6.0, 4.0}, " N"},    {" CA ", "ALA", 'B', "7", {1.2, 6.8, 4.3}, " C"},
      {" C  ", "ALA", 'B', "7", {1.0, 8.2, 3.6}, " C"},    {" CB ", "ALA", 'B', "7", {2.4, 6.1, 3.7}, " C"},
  };
  moltest::Pdb pdb;
  auto put = [&](A const& x) {
    Xyz const q = Apply(m, {x.p})[0];
    pdb.Atom(x.name, x.res, x.chain, x.seq, q.x, q.y, q.z, x.el);
  };
  // Two passes write one chain each. By default pass 0 takes chain A and pass 1 chain B; with
  // chainBFirst the two swap, while the order of atoms inside a chain stays the same.
  for (int pass = 0; pass < 2; ++pass)
    for (A const& x : atoms)
      if ((x.chain == 'B') == (chainBFirst ? pass == 0 : pass == 1)) put(x);
  return pdb;
}

TEST(Superposition, CloseAtomsMoveThisMoleculeOntoTheOther) {
  Mat slight;
  // The move is kept small so that matching atoms stay neighbours. The farthest atom is about 8.3
  // from the axis, where 4 degrees amount to roughly 0.58; the shift adds at most 0.25, well under
  // the 2.0 passed below.
  RotZ(slight, 4.0, 0.2, -0.1, 0.1);
  for (bool reordered : {false, true}) {
    SCOPED_TRACE(reordered ? "other molecule's chains reordered" : "same order");
    auto mol = mmantest::ReadAs(Fragment(kIdentity));
    auto other = mmantest::ReadAs(Fragment(slight, reordered));
    int const all = moltest::SelectAll(*other);
    // Both output selections start empty and are filled with the paired atoms, which is why each
    // must hold 12 afterwards, matching the returned count.
    int const mine = mol->NewSelection(), theirs = other->NewSelection();
    EXPECT_EQ(mol->TransformToSuperposeCloseAtoms(other.get(), all, 2.0, 1.0, mine, theirs), 12);
    EXPECT_TRUE(mol->transformed);
    for (int r = 0; r < 4; ++r)  // the files hold three decimals
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(mol->transformMatrix[r][c], slight[r][c], 1e-3);
    std::vector<CAtom*> a = modeltest::Atoms(*mol, mine), b = modeltest::Atoms(*other, theirs);
    ASSERT_EQ(a.size(), 12u);
    ASSERT_EQ(b.size(), 12u);
    PPCAtom m1 = nullptr, m2 = nullptr;
    int n1 = 0, n2 = 0;
    mol->GetAtomTable(m1, n1);
    other->GetAtomTable(m2, n2);
    double worst = 0;
    for (int i = 0; i < n1; ++i) {
      // The twin is looked up by chain, residue number and name, because with reordered chains
      // equal table indices are different atoms.
      CAtom* twin = other->GetAtom(1, m1[i]->GetChainID(), m1[i]->GetSeqNum(), "", m1[i]->name, "*", "");
      ASSERT_NE(twin, nullptr);
      worst = std::max(worst, std::hypot(std::hypot(m1[i]->x - twin->x, m1[i]->y - twin->y), m1[i]->z - twin->z));
    }
    EXPECT_LT(worst, 2e-3);
    // What remains alive is what the test made itself: all and theirs in the other molecule, mine
    // in this one.
    EXPECT_EQ(other->Live(), 2);
    EXPECT_EQ(mol->Live(), 1);
  }
}

TEST(Superposition, CloseAtomsFailures) {
  Mat slight;
  RotZ(slight, 4.0, 0.2, -0.1, 0.1);
  auto mol = mmantest::ReadAs(Fragment(kIdentity));
  auto other = mmantest::ReadAs(Fragment(slight));
  int const mine = mol->NewSelection(), theirs = other->NewSelection();
  // Only N and CA of residue 1: two pairs.
  int const two = moltest::SelectCid(*other, "/1/A/1/N,CA");
  EXPECT_EQ(mol->TransformToSuperposeCloseAtoms(other.get(), other->NewSelection(), 2.0, 1.0, mine, theirs), -1);
  // Two pairs do not fix a rotation in space, so the call stops with -3 instead of fitting.
  EXPECT_EQ(mol->TransformToSuperposeCloseAtoms(other.get(), two, 2.0, 1.0, mine, theirs), -3);
  // An output selection that already holds an atom no pair adds gives unequal counts.
  int const extra = moltest::SelectCid(*mol, "/1/B/7/N");
  int const out2 = other->NewSelection();
  EXPECT_EQ(mol->TransformToSuperposeCloseAtoms(other.get(), moltest::SelectCid(*other, "/1/A/*/*"),
                                                2.0, 1.0, extra, out2), -2);
  // Coordinates the least-squares fit cannot handle.
  auto broken = mmantest::ReadAs(Fragment(slight));
  PPCAtom atoms = nullptr;
  int n = 0;
  broken->GetAtomTable(atoms, n);
  // CA atoms keep finite coordinates so that residues can still be matched; the NaN values in the
  // other atoms then spoil the fit itself, which has its own code, -4.
  for (int i = 0; i < n; ++i)
    if (std::string(atoms[i]->name) != " CA ") atoms[i]->y = std::nan("");
  EXPECT_EQ(mol->TransformToSuperposeCloseAtoms(broken.get(), moltest::SelectAll(*broken), 2.0,
                                                1e9, mol->NewSelection(), broken->NewSelection()),
            -4);
  // None of the failures may leave a transform behind on the molecule.
  EXPECT_FALSE(mol->transformed);
}

TEST(Superposition, ResidueOrientation) {
  auto mol = mmantest::ReadAs(Fragment(kIdentity));
  Mat turned;
  RotZ(turned, 90.0, 0, 0, 0);
  auto other = mmantest::ReadAs(Fragment(turned));
  CResidue* r1 = moltest::AtomAt(*mol, "/1/A/1/CA")->GetResidue();
  CResidue* r1t = moltest::AtomAt(*other, "/1/A/1/CA")->GetResidue();
  // The score behaves as the sum of three axis dot products between the residue frames. Equal
  // frames give 1 + 1 + 1 = 3; after a quarter turn about z two of the terms cancel and the sum is
  // 1, the value of 1 + 2 cos(90).
  EXPECT_NEAR(mol->DeltaResidueOrientation(r1, r1), 3.0, 1e-9);
  EXPECT_NEAR(mol->DeltaResidueOrientation(r1, r1t), 1.0, 1e-6);
  auto water = mmantest::ReadAs(mmantest::PeptideText());
  CResidue* hoh = moltest::AtomAt(*water, "/1/W/3/O")->GetResidue();
  // A water has no backbone atoms to build a frame from. -10 cannot be mistaken for a score, since
  // the sum of the dot products stays between -1 and 3.
  EXPECT_EQ(mol->DeltaResidueOrientation(r1, hoh), -10.0);
}

// Three mutually close CA atoms, serials 1-3, in one model or in three with serials restarting.
std::unique_ptr<modeltest::Molecule> Overlaps(int models) {
  moltest::Pdb pdb;
  for (int m = 1; m <= models; ++m) {
    if (models > 1) pdb.Model(m).Serial(1);
    // The pairs are 0.3, 0.3 and about 0.42 apart, so each atom lies within the 0.5 used by the
    // test of both others.
    pdb.Atom(" CA ", "ALA", 'A', "1", 0.0, 0.0, 0.0, " C")
        .Atom(" CA ", "ALA", 'A', "2", 0.3, 0.0, 0.0, " C")
        .Atom(" CA ", "ALA", 'A', "3", 0.0, 0.3, 0.0, " C");
    if (models > 1) pdb.EndModel();
  }
  return mmantest::ReadAs(pdb);
}

TEST(Overlaps, RemovedPerModel) {
  auto one = Overlaps(1);
  int const sel = moltest::SelectAll(*one);
  // The call takes atoms out of the selection and returns how many. The first atom survives and
  // removes both its neighbours.
  EXPECT_EQ(one->ExcludeOverlappedAtoms(sel, 0.5, 0), 2);
  std::vector<CAtom*> left = modeltest::Atoms(*one, sel);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->serNum, 1);

  struct Case {
    int model, removed;
    std::vector<int> leftPerModel;
  } const cases[] = {{0, 6, {1, 1, 1}}, {2, 2, {3, 1, 3}}};
  // Model 0 means each model in turn, giving 2 + 2 + 2 = 6. Atoms at the same place in different
  // models do not exclude each other, or fewer than one per model would remain. The molecule is
  // read again for each case because the call changes the selection.
  for (const Case& k : cases) {
    auto three = Overlaps(3);
    int const s = moltest::SelectAll(*three);
    EXPECT_EQ(three->ExcludeOverlappedAtoms(s, 0.5, k.model), k.removed) << k.model;
    std::vector<int> perModel(3, 0);
    for (CAtom* a : modeltest::Atoms(*three, s)) ++perModel[a->GetModelNum() - 1];
    EXPECT_EQ(perModel, k.leftPerModel) << k.model;
  }
  EXPECT_EQ(one->ExcludeOverlappedAtoms(sel, 0.5, 0), 0);
}

TEST(Copies, CoordinatesAndSerials) {
  auto mol = mmantest::ReadAs(mmantest::PeptideText());
  auto moved = mmantest::ReadAs(mmantest::PeptideText());
  Mat t;
  RotZ(t, 10.0, 1, 2, 3);
  moved->SetTransform(t, false);
  EXPECT_EQ(mol->CopyCoordinates(moved.get(), 1), 0);
  ExpectNear(Positions(*mol), Positions(*moved), 0.0);
  // Positions are taken over without the source's transform record, so the copied place counts as
  // this molecule's own frame.
  EXPECT_FALSE(mol->transformed);

  // Nine atoms against 13: both copies compare the counts first, print the mismatch and change
  // nothing.
  auto dipeptide = moltest::Read(moltest::Pdb().Dipeptide());
  std::vector<Xyz> const before = Positions(*mol);
  qeltest::Captured out = qeltest::Capture([&] { EXPECT_EQ(mol->CopyCoordinates(dipeptide.get(), 1), 1); });
  EXPECT_EQ(out.out, "ERROR copying coordinates - different number of atoms\nAtoms in source: 9 atoms in target 13\n");
  ExpectNear(Positions(*mol), before, 0.0);
  out = qeltest::Capture([&] { EXPECT_EQ(mol->LoadSerial(dipeptide.get()), -1); });
  EXPECT_EQ(out.out, "ERROR copying serial numbers - different number of atoms\nAtoms in source: 9 atoms in target 13\n");

  // Serial numbers pairwise; then by place, from a manager with fewer atoms.
  moltest::Pdb renumbered;
  renumbered.Serial(101);
  mmantest::Peptide(renumbered);
  auto source = mmantest::ReadAs(renumbered);
  int const key = mol->LoadSerial(source.get());
  ASSERT_GT(key, 0);
  int serial = 0;
  moltest::AtomAt(*mol, "/1/A/2/CA")->GetUDData(key, serial);
  EXPECT_EQ(serial, moltest::AtomAt(*source, "/1/A/2/CA")->serNum);

  moltest::Pdb part;
  // The serials are 50, 51 and 52. The third atom names chain Z, which the peptide lacks, so two
  // atoms are matched and 52 is not used.
  part.Serial(50).Atom(" CA ", "GLY", 'A', "2", 0, 0, 0, " C").Atom(" O  ", "HOH", 'W', "4", 0, 0, 0, " O")
      .Atom(" CA ", "GLY", 'Z', "2", 0, 0, 0, " C");
  auto partial = mmantest::ReadAs(part);
  EXPECT_EQ(mol->LoadSerialFromDifferentModel(partial.get(), key), 2);
  // CA of residue 1 has no partner in the partial file and reads 0 under the reused key, so the
  // second load clears the numbers of the pairwise load before it fills in its own.
  for (auto [cid, want] : std::vector<std::pair<const char*, int>>{
           {"/1/A/2/CA", 50}, {"/1/W/4/O", 51}, {"/1/A/1/CA", 0}}) {
    moltest::AtomAt(*mol, cid)->GetUDData(key, serial);
    EXPECT_EQ(serial, want) << cid;
  }
}

TEST(Copies, MoveFragment) {
  auto mol = mmantest::ReadAs(mmantest::PeptideText());
  std::vector<CAtom*> atoms = modeltest::Atoms(*mol, moltest::SelectCid(*mol, "/1/W/*/*"));
  std::vector<Xyz> const before = Positions(*mol);
  // The two waters are the last atoms of the table, so the last position must shift by (1, -2,
  // 0.5) while the first stays. Like the single-model moves, this one is not recorded as a
  // transform.
  EXPECT_EQ(mol->MoveFragment(int(atoms.size()), atoms.data(), Cartesian(1, -2, 0.5, 1)), 0);
  std::vector<Xyz> const after = Positions(*mol);
  EXPECT_NEAR(after.back().x, before.back().x + 1, 1e-12);
  EXPECT_NEAR(after.back().y, before.back().y - 2, 1e-12);
  EXPECT_EQ(after[0].x, before[0].x);
  EXPECT_FALSE(mol->transformed);
}

}  // namespace
