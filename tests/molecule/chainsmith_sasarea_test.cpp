/*
 * Tests the solvent accessible area calculation on spheres whose exposed area can be worked out by
 * hand. Make gives the atoms energy types with chosen radii and registers the result keys,
 * Calculator hands those keys to a CSASArea, Run computes and keeps the printed text, and AtomArea
 * and ResidueArea read the answers back from the molecule. The keys are shared fixture state, set
 * anew by each Make. Among the results, 0 is a computed or filtered-out zero, -1 means reset but
 * not computed, and -99 that nothing was stored.
 */
#include <array>
#include <cmath>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mmdb2/mmdb_tables.h>

#include "molecule/mman_manager.h"
#include "molecule/qelsbase.h"
#include "molecule/sasarea.h"
#include "support/haltflag/haltflag.h"
#include "tests/molecule/chainsmith_mman_fixture.h"

namespace {

using mmantest::Molecule;

constexpr double kPi = 3.14159265358979323846;

// Energy types with van der Waals radii 1.6, 1.85, 2.35 and 2.8: with the 1.4 probe R = 3.0,
// 3.25, 3.75 and a suspect 4.2.
const char* const kRadii = R"(data_energy
loop_
_lib_atom.type
_lib_atom.hb_type
_lib_atom.vdw_radius
_lib_atom.vdwh_radius
_lib_atom.ion_radius
_lib_atom.element
R30 N 1.60 1.60 1.60 C
R325 N 1.85 1.85 1.85 C
R375 N 2.35 2.35 2.35 C
R42 N 2.80 2.80 2.80 C
)";
// The values are row positions in kRadii, which serve as energy type numbers, so both lists must
// keep the same order.
enum { R30 = 0, R325 = 1, R375 = 2, R42 = 3 };

// A molecule whose atoms (in table order) get the given energy types, the last one repeated,
// with the two area keys registered.
class Areas : public ::testing::Test {
 protected:
  Areas() {
    std::string const ener = dictfix::Put(tmp.path(), "ener.cif", kRadii);
    qeltest::Capture([&] { dict = std::make_unique<CQelSBase>("", "", "", ener, "", ""); });
  }
  std::unique_ptr<Molecule> Make(moltest::Pdb const& pdb, std::vector<int> types) {
    // At least one type is required: the last one is repeated for the remaining atoms, and for an
    // empty vector size() - 1 would wrap round. The keys are those of the molecule made last, so
    // read one molecule's areas before making the next.
    auto mol = mmantest::ReadAs(pdb, dict.get(), nullptr);
    mol->energyTypeHandle = mol->RegisterUDInteger(mmdb::UDR_ATOM, "atomEnergyType");
    atomKey = mol->RegisterUDReal(mmdb::UDR_ATOM, "atom_sas");
    residueKey = mol->RegisterUDReal(mmdb::UDR_RESIDUE, "residue_sas");
    PPCAtom atoms = nullptr;
    int n = 0;
    mol->GetAtomTable(atoms, n);
    for (int i = 0; i < n; ++i)
      if (atoms[i]) atoms[i]->PutUDData(mol->energyTypeHandle, types[std::min(size_t(i), types.size() - 1)]);
    return mol;
  }
  std::unique_ptr<CSASArea> Calculator(CMMUTManager* mol, int sel = -1) {
    auto sas = std::make_unique<CSASArea>(mol, sel);
    sas->SetUDD(atomKey, residueKey);
    return sas;
  }
  double AtomArea(CAtom* a) {
    // The calculation marks a reset with -1, so -99 keeps an atom with no stored value apart from
    // a cleared one.
    double v = -99.0;
    return a->GetUDData(atomKey, v) == mmdb::UDDATA_Ok ? v : -99.0;
  }
  double AtomArea(CMMANManager& mol, const char* cid) { return AtomArea(moltest::AtomAt(mol, cid)); }
  double ResidueArea(CMMANManager& mol, const char* cid) {
    double v = -99.0;
    CResidue* r = moltest::AtomAt(mol, cid)->GetResidue();
    return r->GetUDData(residueKey, v) == mmdb::UDDATA_Ok ? v : -99.0;
  }
  // Runs the calculation, capturing what it prints.
  int Run(CSASArea& sas, int model = 0, bool separately = false) {
    int rc = -1;
    printed = qeltest::Capture([&] { rc = sas.Calculate(model, separately); }).out;
    return rc;
  }

  qeltest::TempDir tmp;
  std::unique_ptr<CQelSBase> dict;
  int atomKey = -1, residueKey = -1;
  std::string printed;
};

moltest::Pdb Atoms(std::vector<std::array<double, 3>> const& at) {
  moltest::Pdb pdb;
  for (size_t i = 0; i < at.size(); ++i) {
    // Each atom is a residue of its own, numbered from 1, so atom i is found at /1/A/(i + 1)/C1.
    std::string const seq = std::to_string(i + 1);
    pdb.Atom(" C1 ", "LIG", 'A', seq.c_str(), at[i][0], at[i][1], at[i][2], " C");
  }
  return pdb;
}

TEST_F(Areas, IsolatedAtomAndPairs) {
  auto one = Make(Atoms({{1, 2, 3}}), {R30});
  auto sas = Calculator(one.get());
  EXPECT_EQ(Run(*sas), 0);
  EXPECT_NEAR(AtomArea(*one, "/1/A/1/C1"), 4 * kPi * 9.0, 1e-9);
  EXPECT_NEAR(ResidueArea(*one, "/1/A/1/C1"), 113.0973355, 1e-6);
  EXPECT_NEAR(sas->totalArea, 113.0973355, 1e-6);
  EXPECT_EQ(printed, "");

  // Side by side: each keeps 2 pi R (R + d / 2).
  for (double d : {1.5, 3.0, 4.5}) {
    // (0.6, 0.8) has length 1, so the atoms are d apart but not along an axis.
    auto pair = Make(Atoms({{0, 0, 0}, {d * 0.6, d * 0.8, 0}}), {R30});
    auto calc = Calculator(pair.get());
    EXPECT_EQ(Run(*calc), 0);
    double const a1 = AtomArea(*pair, "/1/A/1/C1"), a2 = AtomArea(*pair, "/1/A/2/C1");
    // The spheres meet in the plane halfway between them, which leaves a cap of height R + d / 2;
    // for d = 3 that is 2 pi * 3 * 4.5 = 84.82. Slicing only approximates the cut, hence the 0.5.
    EXPECT_NEAR(a1, 2 * kPi * 3.0 * (3.0 + d / 2), 0.5) << d;
    EXPECT_NEAR(a1, a2, 1e-9) << d;
    EXPECT_NEAR(calc->totalArea, a1 + a2, 1e-9);
  }
}

TEST_F(Areas, PlainManagerAtomsAreUntyped) {
  // Without typing the element's van der Waals radius counts; slices of 0.25 A round 2R.
  auto plain = mmantest::ReadAs<CMMUTManager>(Atoms({{0, 0, 0}}));
  CSASArea sas(plain.get());
  int const key = plain->RegisterUDReal(mmdb::UDR_ATOM, "atom_sas");
  sas.SetUDD(key, -1);
  EXPECT_EQ(sas.Calculate(0, false), 0);
  double const R = mmdb::getVdWaalsRadius(" C") + 1.4;
  double area = -1.0;
  moltest::AtomAt(*plain, "/1/A/1/C1")->GetUDData(key, area);
  // Rounding to whole slices can be off by half a slice, 0.125 A, and each unit of height is worth
  // 2 pi R of area.
  EXPECT_NEAR(area, 4 * kPi * R * R, 2 * kPi * R * 0.125);
}

TEST_F(Areas, LargeRadiiReachAcrossBricks) {
  // A distant third atom moves the brick grid under the pair; every neighbour is still seen.
  double const exact = 2 * kPi * 3.75 * (3.75 + 3.5);  // 170.824
  // At 7.0 apart with a reach of 2 * 3.75 = 7.5 the pair overlaps only slightly; a neighbour lost
  // between bricks would show as a full sphere, 176.7. The third atom is too far off to touch
  // them, and its shifts of 0.05 add up to more than 7.5.
  for (double shift = 0.0; shift < 7.6; shift += 0.05) {
    auto mol = Make(Atoms({{0, 0, 0}, {7.0, 0, 0}, {-30.0 - shift, 0, 0}}), {R375, R375, R30});
    auto sas = Calculator(mol.get());
    ASSERT_EQ(Run(*sas), 0);
    ASSERT_NEAR(AtomArea(*mol, "/1/A/1/C1"), exact, 0.5) << shift;
    ASSERT_NEAR(AtomArea(*mol, "/1/A/2/C1"), exact, 0.5) << shift;
  }
}

TEST_F(Areas, BuriedSlicesAndEnclosedCircles) {
  // The small atom lies inside the large one: every slice of it is buried, and its circles,
  // inside the large atom's, take nothing away.
  auto mol = Make(Atoms({{0, 0, 0}, {0.5, 0, 0.2}}), {R375, R30});
  auto sas = Calculator(mol.get());
  EXPECT_EQ(Run(*sas), 0);
  EXPECT_NEAR(AtomArea(*mol, "/1/A/1/C1"), 4 * kPi * 3.75 * 3.75, 1e-9);
  EXPECT_EQ(AtomArea(*mol, "/1/A/2/C1"), 0.0);

  // A suspect radius is reported, without a line end, and used.
  auto big = Make(Atoms({{0, 0, 0}}), {R42});
  auto calc = Calculator(big.get());
  EXPECT_EQ(Run(*calc), 0);
  // The number reported is the radius with the probe added, 2.8 + 1.4, and the result code above
  // stays 0.
  EXPECT_EQ(printed, "Suspect radius 4.2 ");
  EXPECT_NEAR(AtomArea(*big, "/1/A/1/C1"), 4 * kPi * 4.2 * 4.2, 1e-9);
}

TEST_F(Areas, ArcSortingAndMerging) {
  auto mol = Make(Atoms({{0, 0, 0}}), {R30});
  CSASArea sas(mol.get());
  // (5.9, 0.2) wraps and is split; (0.1, 0.5) overlaps its second piece.
  double starts[] = {5.9, 0.0, 0.1};
  double ends[] = {2 * kPi, 0.2, 0.5};
  int last = 2;
  sas.SortAB(starts, ends, last);
  // Sorting goes by start and has to carry each end along: 0.2 follows its 0.0 to the front.
  EXPECT_EQ(last, 2);
  EXPECT_EQ(starts[0], 0.0);
  EXPECT_EQ(starts[1], 0.1);
  EXPECT_EQ(starts[2], 5.9);
  EXPECT_EQ(ends[0], 0.2);
  // ArcLap is given sorted arcs. It joins (0.0, 0.2) and (0.1, 0.5) into (0.0, 0.5), keeps (5.9, 2
  // pi) and lowers last from 2 to 1.
  sas.ArcLap(starts, ends, last);
  ASSERT_EQ(last, 1);
  EXPECT_EQ(ends[0], 0.5);
  EXPECT_EQ(starts[1], 5.9);
  // Exposed is the gap before the first arc, the one between the two and the one after the last: 0
  // + 5.4 + 0.
  double const exposed = starts[0] + (starts[1] - ends[0]) + (2 * kPi - ends[1]);
  EXPECT_NEAR(exposed, 5.4, 1e-12);
  // Touching arcs stay apart; contained ones vanish.
  double s2[] = {0.0, 1.0, 1.5, 3.0};
  double e2[] = {1.0, 2.0, 1.8, 4.0};
  last = 3;
  sas.ArcLap(s2, e2, last);
  ASSERT_EQ(last, 2);
  EXPECT_EQ(e2[1], 2.0);
  EXPECT_EQ(s2[2], 3.0);
}

// The dipeptide with its waters and hydrogen, R = 3.0 for every atom.
TEST_F(Areas, FiltersTerminatorsAndResidueSums) {
  auto mol = Make(mmantest::PeptideText(), {R30});
  auto sas = Calculator(mol.get());
  EXPECT_EQ(Run(*sas), 0);
  // Waters, the hydrogen and both conformations of CB are not in the working selection.
  for (const char* cid : {"/1/W/3/O", "/1/W/4/O", "/1/A/1/H", "/1/A/1/CB:A", "/1/A/1/CB:B"})
    EXPECT_EQ(AtomArea(*mol, cid), -1.0) << cid;
  // A residue with no computed atom keeps the reset value too, rather than a sum of 0.
  EXPECT_EQ(ResidueArea(*mol, "/1/W/3/O"), -1.0);
  double sum = 0.0;
  for (const char* name : {"N", "CA", "C", "O"}) {
    double const a = AtomArea(*mol, ("/1/A/1/" + std::string(name)).c_str());
    EXPECT_GT(a, 0.0) << name;
    sum += a;
  }
  // Only computed atoms enter the sum, so the -1 of CB and of the hydrogen does not spoil it.
  EXPECT_NEAR(ResidueArea(*mol, "/1/A/1/CA"), sum, 1e-9);

  // Atoms outside a filter selection are 0; so are chain terminators.
  int const filter = moltest::SelectCid(*mol, "/1/A/2");
  std::vector<double> radii(20, 3.0);
  EXPECT_EQ(sas->LeeAndRichards(radii.data(), 0, 0, filter), 0);
  // The result is 0 here and not -1: the atom is in the working selection, and only the filter
  // leaves it out.
  EXPECT_EQ(AtomArea(*mol, "/1/A/1/CA"), 0.0);
  EXPECT_GT(AtomArea(*mol, "/1/A/2/CA"), 0.0);

  moltest::Pdb ter;
  ter.Atom(" C1 ", "LIG", 'A', "1", 0, 0, 0, " C");
  std::string text = ter.Text();
  text.insert(text.find("END"), "TER       2      LIG A   1\n");
  qeltest::TempDir dir;
  qeltest::WriteFile(dir.file("ter.pdb"), text);
  auto withTer = std::make_unique<Molecule>(dict.get(), nullptr);
  ASSERT_EQ(withTer->ReadCoorFile(dir.file("ter.pdb").c_str()), 0);
  withTer->energyTypeHandle = withTer->RegisterUDInteger(mmdb::UDR_ATOM, "atomEnergyType");
  int const key = withTer->RegisterUDReal(mmdb::UDR_ATOM, "atom_sas");
  PPCAtom atoms = nullptr;
  int n = 0;
  withTer->GetAtomTable(atoms, n);
  ASSERT_EQ(n, 2);
  ASSERT_TRUE(atoms[1]->isTer());
  int const both = withTer->NewSelection();
  withTer->SelectAtom(both, atoms[0], mmdb::SKEY_OR);
  withTer->SelectAtom(both, atoms[1], mmdb::SKEY_OR);
  CSASArea onTer(withTer.get());
  // The exclusions are cleared before the selection is handed over. The count of 2 below makes
  // sure that the terminator is still in the working selection; otherwise the test would say
  // nothing about it.
  onTer.SetExclusions(0, 0, 0, "");
  onTer.SetSelHandle(0, both, nullptr);
  onTer.SetUDD(key, -1);
  withTer->GetSelIndex(onTer.selHnd[0], atoms, n);
  ASSERT_EQ(n, 2);
  // Through the whole selection (a one-model list leaves terminators out).
  double ters[] = {3.0, 3.0};
  EXPECT_EQ(onTer.LeeAndRichards(ters, 0, 0, -1), 0);
  // Starting from -5 shows that the 0 was stored by the call and not just left over.
  double v = -5;
  atoms[1]->GetUDData(key, v);
  EXPECT_EQ(v, 0.0);
}

TEST_F(Areas, Limits) {
  // 1,502 atoms within reach of each other: too many neighbours, in both neighbour methods.
  std::vector<std::array<double, 3>> cluster;
  // The grid of 12 by 12 by 11 places at 0.2 A spans less than 3.8 A from corner to corner, and 2R
  // is 6.0, so each atom has the other 1,501 as neighbours.
  for (int i = 0; i < 1502; ++i) cluster.push_back({(i % 12) * 0.2, (i / 12 % 12) * 0.2, (i / 144) * 0.2});
  auto dense = Make(Atoms(cluster), {R30});
  auto sas = Calculator(dense.get());
  EXPECT_EQ(Run(*sas), 1);
  EXPECT_EQ(printed,
            "nnbr > MAXNNBR in solvent accessible area calc\n"
            "Please recompile mmut_sasarea with larger MAXNNBR\n"
            "and report to Zerv\n");
  EXPECT_EQ(ResidueArea(*dense, "/1/A/1/C1"), -1.0);  // no sums after a failure
  sas->SetMethod(0);
  EXPECT_EQ(Run(*sas), 1);
  EXPECT_EQ(printed,
            "nnbr > MAXNNBR in solvent accessible area calc\n"
            "Please recompile with larger MAXNNBR and\n"
            "report this as ugly code.\n");

  // 1,001 neighbours in one place, each arc wrapping past 2 pi: more than 2,000 arcs.
  std::vector<std::array<double, 3>> wrap = {{0, 0, 0}};
  // Seen from the origin these atoms lie at an angle close to 0, so each arc crosses 0 and is cut
  // in two: 1,001 neighbours pass the neighbour limit but make 2,002 arcs.
  for (int i = 0; i < 1001; ++i) wrap.push_back({2.0, 0.001, 0});
  auto arcs = Make(Atoms(wrap), {R30});
  auto calc = Calculator(arcs.get());
  EXPECT_EQ(Run(*calc), 1);
  EXPECT_EQ(printed,
            "karc > ICT in solvent accessible area calc\n"
            "Please recompile mmut_sasarea with larger ICT and\n"
            "report to Zerv.\n");
}

TEST_F(Areas, Interrupt) {
  auto mol = Make(Atoms({{0, 0, 0}, {3, 0, 0}}), {R30});
  auto sas = Calculator(mol.get());
  // The flag is shared by the whole program, so the result is saved and the flag lowered before
  // any check; left up, it would stop the calculations of later tests.
  qelinterrupt::SetStatus(1);
  int const rc = Run(*sas);
  qelinterrupt::SetStatus(0);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(printed, "SAS interrupted\n");
  // The reset comes before the stop, so an interrupted run leaves -1 and no old areas.
  EXPECT_EQ(AtomArea(*mol, "/1/A/1/C1"), -1.0);
  EXPECT_EQ(ResidueArea(*mol, "/1/A/1/C1"), -1.0);
  EXPECT_EQ(Run(*sas), 0);
  EXPECT_GT(AtomArea(*mol, "/1/A/1/C1"), 0.0);
}

TEST_F(Areas, MethodsAndModels) {
  auto mol = Make(Atoms({{0, 0, 0}}), {R30});
  CSASArea sas(mol.get());
  EXPECT_EQ(sas.method, 2);
  for (int bad : {3, -1}) {
    EXPECT_EQ(sas.SetMethod(bad), 1);
    EXPECT_EQ(sas.method, 2);
  }
  for (int good : {0, 1, 2}) {
    EXPECT_EQ(sas.SetMethod(good), 0);
    EXPECT_EQ(sas.method, good);
  }
  EXPECT_EQ(sas.probeRadius, 1.4);
  EXPECT_EQ(sas.brickMargin, 5.0);
  EXPECT_EQ(sas.pointDensity, 1.0);
  EXPECT_EQ(sas.integerParam, 1);
  EXPECT_STREQ(sas.altLocCode, "A");
  EXPECT_EQ(sas.atomHandle, -1);
  EXPECT_TRUE(sas.ownsSelections);
  // The values go by position: probe radius, point density, brick margin.
  double values[] = {1.2, 2.0, 3.0};
  int ints[] = {7};
  sas.SetParams(3, values, 1, ints);
  EXPECT_EQ(sas.probeRadius, 1.2);
  EXPECT_EQ(sas.pointDensity, 2.0);
  EXPECT_EQ(sas.brickMargin, 3.0);
  EXPECT_EQ(sas.integerParam, 7);
  sas.SetUDD(4, 5);
  // InitParams also forgets the result keys, so SetUDD has to be called again after it.
  EXPECT_EQ(sas.InitParams(), &sas);
  EXPECT_EQ(sas.probeRadius, 1.4);
  EXPECT_EQ(sas.atomHandle, -1);
  EXPECT_EQ(sas.method, 2);

  // One model: any model number computes it.
  auto calc = Calculator(mol.get());
  EXPECT_EQ(Run(*calc, 5), 0);
  EXPECT_GT(AtomArea(*mol, "/1/A/1/C1"), 0.0);
  // No model at all.
  Molecule empty(dict.get(), nullptr);
  CSASArea none(&empty);
  EXPECT_EQ(none.Calculate(0, false), 1);
}

TEST_F(Areas, ModelRules) {
  moltest::Pdb pdb;
  pdb.Model(1).Atom(" C1 ", "LIG", 'A', "1", 0, 0, 0, " C").Atom(" C1 ", "LIG", 'A', "2", 3, 0, 0, " C");
  pdb.EndModel().Model(2).Atom(" C1 ", "LIG", 'A', "1", 0, 1, 0, " C").Atom(" C1 ", "LIG", 'A', "2", 3, 1, 0, " C");
  pdb.EndModel();
  auto mol = Make(pdb, {R30});
  auto sas = Calculator(mol.get());
  double const pair = 2 * kPi * 3.0 * 4.5;
  CAtom* m1 = moltest::AtomAt(*mol, "/1/A/1/C1");
  CAtom* m2 = moltest::AtomAt(*mol, "/2/A/1/C1");

  // 55 is a marker: while it stands, a run has not even reset this atom.
  m1->PutUDData(atomKey, 55.0);
  EXPECT_EQ(Run(*sas, 3), 1);  // past the last model: nothing computed
  EXPECT_EQ(AtomArea(m1), 55.0);
  EXPECT_EQ(Run(*sas, 2), 0);
  EXPECT_EQ(AtomArea(m1), 55.0);
  EXPECT_NEAR(AtomArea(m2), pair, 0.5);
  EXPECT_NEAR(ResidueArea(*mol, "/2/A/1/C1"), AtomArea(m2), 1e-9);
  EXPECT_EQ(Run(*sas, 0, true), 0);  // each model alone
  EXPECT_NEAR(AtomArea(m1), AtomArea(m2), 1e-9);
  // After separate runs totalArea covers the last model only; both models together would be four
  // atom areas, not two.
  EXPECT_NEAR(sas->totalArea, 2 * AtomArea(m2), 1e-9);
  EXPECT_EQ(Run(*sas, 0, false), 0);  // all at once: the models overlap
  // Taken together, each atom also loses area to the other model, which is the same pair moved by
  // 1 A.
  EXPECT_LT(AtomArea(m1), pair - 10.0);
  EXPECT_NEAR(ResidueArea(*mol, "/2/A/1/C1"), AtomArea(m2), 1e-9);
}

TEST_F(Areas, PairwiseEstimate) {
  auto mol = Make(Atoms({{0, 0, 0}, {0, 0, 0}, {20, 0, 0}}), {R30});
  auto sas = Calculator(mol.get());
  sas->SetMethod(1);
  EXPECT_EQ(Run(*sas), 0);
  // The coincident pair is skipped: each of the three keeps its sphere.
  EXPECT_EQ(printed, "Area on atom 0: 113.097\nArea on atom 1: 113.097\nArea on atom 2: 113.097\n");
  EXPECT_NEAR(AtomArea(*mol, "/1/A/1/C1"), 4 * kPi * 9, 1e-9);
  EXPECT_NEAR(sas->totalArea, 3 * 4 * kPi * 9, 1e-9);

  // Only bounds are checked, since this estimate need not agree with the 84.82 that slicing
  // approaches.
  auto close = Make(Atoms({{0, 0, 0}, {3, 0, 0}}), {R30});
  auto calc = Calculator(close.get());
  calc->SetMethod(1);
  EXPECT_EQ(Run(*calc), 0);
  double const a = AtomArea(*close, "/1/A/1/C1");
  EXPECT_GT(a, 0.0);
  EXPECT_LT(a, 4 * kPi * 9);
  EXPECT_NEAR(a, AtomArea(*close, "/1/A/2/C1"), 1e-9);
}

TEST_F(Areas, SurfacePoints) {
  auto mol = Make(Atoms({{0, 0, 0}, {30, 0, 0}, {31.5, 0, 0}}), {R30});
  auto sas = Calculator(mol.get());
  // Method 0 counts the points left uncovered and divides by the density. The bare 1.6 A sphere
  // has 4 pi r^2 = 32.17, so 31 points at density 1 come near it.
  sas->SetMethod(0);
  EXPECT_EQ(Run(*sas), 0);
  // Rows of 1, 4, 10, 10 and 6 points on the 1.6 A sphere.
  EXPECT_EQ(AtomArea(*mol, "/1/A/1/C1"), 31.0);
  double const half = AtomArea(*mol, "/1/A/2/C1");
  EXPECT_GT(half, 0.0);
  EXPECT_LT(half, 31.0);
  EXPECT_EQ(half, AtomArea(*mol, "/1/A/3/C1"));
  EXPECT_EQ(sas->totalArea, 31.0 + 2 * half);
  double values[] = {1.4, 2.0, 5.0};
  int ints[] = {1};
  sas->SetParams(3, values, 1, ints);
  // Density 2 puts more points on the sphere, but the count is divided by 2 again, so the area
  // stays near 32 instead of doubling.
  EXPECT_EQ(Run(*sas), 0);
  EXPECT_GT(AtomArea(*mol, "/1/A/1/C1"), 25.0);
  EXPECT_LT(AtomArea(*mol, "/1/A/1/C1"), 40.0);  // points per unit density

  // This density asks for about 32.17 * 100 = 3,217 points.
  values[1] = 100.0;  // past the point limit: reported, no exit
  sas->SetParams(3, values, 1, ints);
  EXPECT_EQ(Run(*sas), 1);
  EXPECT_EQ(printed,
            "npt > MAXPNT in solvent accessible area calc\n"
            "Please recompile with larger MAXPNT and\n"
            "report this as ugly code.\n");
}

TEST_F(Areas, ContactArea) {
  moltest::Pdb pdb;
  pdb.Atom(" C1 ", "LIG", 'A', "1", 0, 0, 0, " C")
      .Atom(" C1 ", "LIG", 'B', "1", 4.5, 0, 0, " C")
      .Atom(" C1 ", "LIG", 'C', "1", 40, 0, 0, " C");
  auto mol = Make(pdb, {R30});
  int const a = moltest::SelectCid(*mol, "/1/A");
  int const b = moltest::SelectCid(*mol, "/1/B");
  CSASArea sas(mol.get(), a, mol.get(), b);
  sas.SetUDD(atomKey, residueKey);
  CAtom* far = moltest::AtomAt(*mol, "/1/C/1/C1");
  // The 55s and the total of 1000 are stale on purpose: the call has to clear the areas, even
  // outside both selections, and start its total afresh.
  far->PutUDData(atomKey, 55.0);
  far->GetResidue()->PutUDData(residueKey, 55.0);
  sas.totalArea = 1000.0;
  int const live = mol->Live();
  int rc = -1;
  printed = qeltest::Capture([&] { rc = sas.Calculate_Contact(); }).out;
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(mol->Live(), live);  // its own selections are gone
  // Alone, A has 113.10; with B 4.5 A away it keeps 2 pi * 3 * 5.25 = 98.96, so the contact area
  // is 14.14.
  double const lost = 4 * kPi * 9 - 2 * kPi * 3.0 * (3.0 + 2.25);
  EXPECT_NEAR(AtomArea(*mol, "/1/A/1/C1"), lost, 0.5);
  EXPECT_NEAR(sas.totalArea, AtomArea(*mol, "/1/A/1/C1"), 1e-9);
  // Only the first selection is measured; B counts as a neighbour and gets 0.
  EXPECT_EQ(AtomArea(*mol, "/1/B/1/C1"), 0.0);
  EXPECT_EQ(AtomArea(far), -1.0);  // reset, and outside both selections
  EXPECT_EQ(ResidueArea(*mol, "/1/C/1/C1"), -1.0);
  EXPECT_NEAR(ResidueArea(*mol, "/1/A/1/C1"), AtomArea(*mol, "/1/A/1/C1"), 1e-9);

  int const nothing = moltest::SelectCid(*mol, "/1/Z");
  // Both sides are needed: an empty second selection and an absent one each give 1.
  CSASArea empty(mol.get(), a, mol.get(), nothing);
  EXPECT_EQ(empty.Calculate_Contact(), 1);
  CSASArea one(mol.get(), a);
  EXPECT_EQ(one.Calculate_Contact(), 1);
}

TEST_F(Areas, Report) {
  moltest::Pdb pdb;
  pdb.Model(1)
      .Atom(" C1 ", "LIG", 'A', "1", 0, 0, 0, " C")
      .Atom(" C2 ", "LIG", 'A', "2", 30, 0, 0, " C")
      .EndModel()
      .Model(2)
      .Atom(" C1 ", "LIG", 'A', "1", 0, 0, 0, " C")
      .Atom(" C2 ", "LIG", 'A', "2", 30, 0, 0, " C")
      .EndModel();
  auto mol = Make(pdb, {R30});
  auto sas = Calculator(mol.get());
  ASSERT_EQ(Run(*sas, 0, true), 0);
  // Changed after the run and on the atom alone, so the residue table of model 2 still lists
  // 113.10 for residue 2, while the atom table drops the atom and the area of the second selection
  // falls to 0.00.
  moltest::AtomAt(*mol, "/2/A/2/C2")->PutUDData(atomKey, 0.001);  // not above 0.001: skipped
  int const first = moltest::SelectCid(*mol, "/*/A/1");
  int const second = moltest::SelectCid(*mol, "/*/A/2");
  auto label = [&](const char* cid) { return mol->AtomLabel_atom(moltest::AtomAt(*mol, cid)); };
  auto reslabel = [&](const char* cid) {
    return mol->AtomLabel_residue1(moltest::AtomAt(*mol, cid)->GetResidue());
  };
  // Labels are padded to 15 characters; taking the maximum keeps a longer one from being cut.
  auto field = [](std::string s) {
    s.resize(std::max<size_t>(15, s.size()), ' ');
    return s;
  };
  // The total is 226.19, not twice 113.10, because the sum is rounded only when printed. The first
  // model gets no heading line.
  std::string const model1 =
      "\nSolvent Accessible area by residue\n----------------------------------\n" +
      field(reslabel("/1/A/1/C1")) + "113.10\n" + field(reslabel("/1/A/2/C2")) + "113.10\n" +
      "\nSolvent Accessible area by atom\n-------------------------------\n" +
      field(label("/1/A/1/C1")) + "113.10\n" + field(label("/1/A/2/C2")) + "113.10\n" +
      "Total solvent accessible area: 226.19Angstoem*2\n\n"
      "Solvent accessible area of first: 113.10Angstoem*2\n\n"
      "Solvent accessible area of second: 113.10Angstoem*2\n\n";
  std::string const model2 =
      "For model number 2\n"
      "\nSolvent Accessible area by residue\n----------------------------------\n" +
      field(reslabel("/2/A/1/C1")) + "113.10\n" + field(reslabel("/2/A/2/C2")) + "113.10\n" +
      "\nSolvent Accessible area by atom\n-------------------------------\n" +
      field(label("/2/A/1/C1")) + "113.10\n" +
      "Total solvent accessible area: 113.10Angstoem*2\n\n"
      "Solvent accessible area of first: 113.10Angstoem*2\n\n"
      "Solvent accessible area of second: 0.00Angstoem*2\n\n";
  EXPECT_EQ(sas->Print(0, "first", first, "second", second), model1 + model2);
  EXPECT_EQ(sas->Print(2, "first", first, "second", second), model2);
  // -1 prints the first model only, and neither -1 nor 0 counts as a selection here, so the text
  // ends before the lines for each selection. The search is case sensitive and so passes over the
  // table headings, which have a capital "Accessible".
  EXPECT_EQ(sas->Print(-1, "first", -1, "second", 0),
            model1.substr(0, model1.find("Solvent accessible area of")));
  {
    qeltest::ScopedCLocale comma;
    ASSERT_TRUE(comma.active());
    // Streams follow the C++ global locale and printf-style calls the C one, so both are switched;
    // either could turn 113.10 into 113,10. The check below is an EXPECT, which does not return
    // early, so the old locale is put back even if it fails.
    std::locale const before = std::locale::global(std::locale("de_DE.UTF-8"));
    EXPECT_EQ(sas->Print(0, "first", first, "second", second), model1 + model2);
    std::locale::global(before);
  }
  // Without keys there are no areas to list, and only the heading of model 2 remains.
  sas->SetUDD(-1, -1);
  EXPECT_EQ(sas->Print(0, "first", first, "second", second), "For model number 2\n");
}

}  // namespace
