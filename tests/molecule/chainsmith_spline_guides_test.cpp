// Guide residues and guide chains: breaks, alternate locations, overlaps, marks, colours,
// segments, context, nucleic chains, several models and the curve splicing functions.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/molecule/chainsmith_spline_fixture.h"

namespace {

using splinetest::Guides;
using splinetest::Ids;
using splinetest::SeqNums;
using Segs = std::vector<std::vector<int>>;

// The fourth component is 1, the value AtToCart also gives an atom's position.
Cartesian At(double x, double y, double z) { return Cartesian(x, y, z, 1); }

// A shorthand for GetSplineInfo with the last three arguments at 0. The accuracy comes last here
// but ahead of the marks in the real call. An accuracy of 4 yields 4 curve points for each step
// between guide residues, so a chain of 5 gives (5 - 1) * 4 = 16 points. A mark of 0 means that no
// mark is asked for.
SplineInfo Info(CMMANManager& mol, int sel, AtomColourVector* colours = nullptr, int mark1 = 0,
                int mark2 = 0, int accuracy = 4) {
  return GetSplineInfo(&mol, sel, colours, accuracy, mark1, mark2, 0, 0, 0);
}

// Input without guide atoms leaves the protein lists without entries, while nucleic_colours still
// gets one empty entry per model. The empty selection counts as one model, the waters as two.
TEST(GuideChains, EmptyAndWaterOnlyRecords) {
  moltest::Pdb waters;
  for (int m = 1; m <= 2; ++m)
    waters.Model(m).Atom(" O  ", "HOH", 'W', "1", 0, 0, 0, " O").Atom(" O  ", "HOH", 'W', "2", 3, 0, 0, " O").EndModel();
  auto mol = splinetest::Read(waters);
  struct Case {
    const char* what;
    int sel;
    size_t models;
  } const cases[] = {{"empty selection", mol->NewSelection(), 1},
                     {"waters of two models", splinetest::SelectAllAtoms(*mol), 2}};
  for (const Case& c : cases) {
    SplineInfo const info = Info(*mol, c.sel);
    EXPECT_TRUE(info.protein_points.empty() && info.protein_guide1.empty() &&
                info.protein_guide2.empty() && info.protein_segments.empty() &&
                info.protein_colours.empty())
        << c.what;
    EXPECT_TRUE(info.nucleic_points.empty() && info.nucleic_guide1.empty() &&
                info.nucleic_guide2.empty())
        << c.what;
    ASSERT_EQ(info.nucleic_colours.size(), c.models) << c.what;
    for (auto const& entry : info.nucleic_colours) EXPECT_TRUE(entry.empty()) << c.what;
  }
}

TEST(GuideChains, BreaksAtDistanceAndChainChange) {
  // Steps 3.8, 4.4, 4.5 (break), (4, 2, 0) (d^2 = 20, no break), then chain B.
  moltest::Pdb pdb;
  // The steps bracket the break distance: (4, 2, 0) is sqrt(20) = 4.47 A long and must hold, while
  // 4.5 A must split. Moving a coordinate by a few hundredths would change which side of the limit
  // is tested.
  splinetest::CAChain(pdb, 'A', 1, {At(0, 0, 0), At(3.8, 0, 0), At(8.2, 0, 0), At(12.7, 0, 0), At(16.7, 2, 0)});
  // This atom lies 3.8 A from residue 5, so distance alone would join them and the split has to
  // come from the change of chain. Numbering it 6 keeps the residue numbers unique across both
  // chains.
  splinetest::CAChain(pdb, 'B', 6, {At(20.5, 2, 0)});
  auto mol = splinetest::Read(pdb);
  // Guides has to exist before the call, because its constructor installs the observer that
  // collects the working lists.
  Guides guides;
  Info(*mol, splinetest::SelectAllAtoms(*mol));
  ASSERT_EQ(guides.models.size(), 1u);
  std::vector<std::vector<int>> chains;
  for (auto const& chain : guides.models[0].guideCA) chains.push_back(SeqNums(chain));
  EXPECT_EQ(chains, (std::vector<std::vector<int>>{{1, 2, 3}, {4, 5}, {6}}));
}

// Residue 2 offers locations A and B, residue 3 offers B and C, and one CA of each may enter the
// guide chain. Residue 5 is dropped as an overlap, yet the chain stays whole because residues 4
// and 6 are 3.8 A apart.
TEST(GuideChains, AlternateLocationsAndOverlaps) {
  moltest::Pdb pdb;
  pdb.Atom(" CA ", "ALA", 'A', "1", 0, 0, 0, " C")
      .Atom(" CA ", "ALA", 'A', "2", 3.8, 0.0, 0, " C", 20, 'A')
      .Atom(" CA ", "ALA", 'A', "2", 3.8, 0.3, 0, " C", 20, 'B')
      .Atom(" CA ", "ALA", 'A', "3", 7.6, 0.3, 0, " C", 20, 'B')
      .Atom(" CA ", "ALA", 'A', "3", 7.6, 0.0, 0, " C", 20, 'C')
      .Atom(" CA ", "ALA", 'A', "4", 11.4, 0, 0, " C")
      .Atom(" CA ", "ALA", 'A', "5", 11.9, 0, 0, " C")  // 0.5 A from residue 4: an overlap
      .Atom(" CA ", "ALA", 'A', "6", 15.2, 0, 0, " C");
  auto mol = splinetest::Read(pdb);
  Guides guides;
  Info(*mol, splinetest::SelectAllAtoms(*mol));
  ASSERT_EQ(guides.models.size(), 1u);
  ASSERT_EQ(guides.models[0].guideCA.size(), 1u);
  std::vector<CAtom*> const& chain = guides.models[0].guideCA[0];
  EXPECT_EQ(SeqNums(chain), (std::vector<int>{1, 2, 3, 4, 6}));
  EXPECT_STREQ(chain[1]->altLoc, "A");
  // C wins although B is written first for this residue, so the choice is not simply the first
  // atom read.
  EXPECT_STREQ(chain[2]->altLoc, "C");

  // Only the selected CA atoms compete: a conformation or an overlapping CA left out of the
  // selection takes no selected CA's place.
  struct Case {
    // The atoms cleared from a full selection. With 2:A gone, residue 2 falls back to B but
    // residue 3 still gives C, although 3:B is nearer to 2:B (3.8 against 3.81 A). With residue 4
    // gone, residue 5 no longer overlaps a selected CA and comes in; its 4.3 A step from residue 3
    // is still below the break distance.
    std::vector<const char*> left_out;
    std::vector<int> residues;
    std::string alts;  // of residues 2 and 3
  } const cases[] = {
      {{"/1/A/2/CA:A"}, {1, 2, 3, 4, 6}, "BC"},
      {{"/1/A/3/CA:C"}, {1, 2, 3, 4, 6}, "AB"},
      {{"/1/A/2/CA:A", "/1/A/3/CA:C"}, {1, 2, 3, 4, 6}, "BB"},
      {{"/1/A/4/CA"}, {1, 2, 3, 5, 6}, "AC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left_out.front());
    int const sel = splinetest::SelectAllAtoms(*mol);
    // The final false puts off rebuilding the selection index, so it is done once after the loop
    // instead of after each atom.
    for (const char* cid : c.left_out) mol->SelectAtom(sel, moltest::AtomAt(*mol, cid), mmdb::SKEY_CLR, false);
    mol->MakeSelIndex(sel);
    Guides selected;
    Info(*mol, sel);
    ASSERT_EQ(selected.models.size(), 1u);
    ASSERT_EQ(selected.models[0].guideCA.size(), 1u);
    std::vector<CAtom*> const& guide = selected.models[0].guideCA[0];
    // This must stop the test on failure, since the next line indexes the second and third atoms.
    ASSERT_EQ(SeqNums(guide), c.residues);
    EXPECT_EQ(std::string(guide[1]->altLoc) + guide[2]->altLoc, c.alts);
  }
}

TEST(GuideChains, MarksChainAndPosition) {
  // Guide chains of 3 and 6 residues, then one of 2 that gets no curve.
  moltest::Pdb pdb;
  splinetest::CAChain(pdb, 'A', 1, splinetest::Zigzag(3));
  splinetest::CAChain(pdb, 'B', 1, splinetest::Zigzag(6, At(0, 20, 0)));
  splinetest::CAChain(pdb, 'C', 1, splinetest::Zigzag(2, At(0, 40, 0)));
  auto mol = splinetest::Read(pdb);
  int const chainMark = mol->RegisterUDInteger(mmdb::UDR_ATOM, "guide_chain");
  int const posMark = mol->RegisterUDInteger(mmdb::UDR_ATOM, "guide_position");
  // Reads both marks of an atom. An atom without a stored value reports -9, which keeps "not
  // marked" apart from the valid mark 0 and from the -1 of a chain without a curve.
  auto marks = [&](const char* cid) {
    int c = 0, p = 0;
    CAtom* a = moltest::AtomAt(*mol, cid);
    if (a->GetUDData(chainMark, c) != mmdb::UDDATA_Ok) c = -9;
    if (a->GetUDData(posMark, p) != mmdb::UDDATA_Ok) p = -9;
    return std::make_pair(c, p);
  };
  int const all = splinetest::SelectAllAtoms(*mol);
  // A chain mark without a position mark writes neither. This call has to precede the one with
  // both handles, whose marks would stay on the atoms and hide the result.
  Info(*mol, all, nullptr, chainMark, 0);
  EXPECT_EQ(marks("/1/B/5/CA"), std::make_pair(-9, -9));

  SplineInfo const info = Info(*mol, all, nullptr, chainMark, posMark);
  // The chain of 2 residues gets no curve but keeps its segment entry, hence 2 against 3.
  EXPECT_EQ(info.protein_points.size(), 2u);
  EXPECT_EQ(info.protein_segments.size(), 3u);
  // Both marks count from 0: chain B is the second guide chain, and residue 5 is its fifth
  // position.
  EXPECT_EQ(marks("/1/B/5/CA"), std::make_pair(1, 4));
  EXPECT_EQ(marks("/1/A/1/CA"), std::make_pair(0, 0));
  EXPECT_EQ(marks("/1/C/2/CA").second, -1);
}

TEST(GuideChains, ColoursAndSegments) {
  moltest::Pdb pdb;
  splinetest::CAChain(pdb, 'A', 1, splinetest::Zigzag(8));
  auto mol = splinetest::Read(pdb);
  splinetest::SetCodes(*mol, {0, 0, 6, 6, 6, 1, 1, 0});
  splinetest::Colours colours(8);
  SplineInfo const info = Info(*mol, splinetest::SelectAllAtoms(*mol), colours.get());
  ASSERT_EQ(info.protein_colours.size(), 1u);
  // The colours are not a plain copy of the atoms' own. The strand residues at positions 5 and 6
  // take the colours of the neighbours outside the strand, 4 and 7.
  EXPECT_EQ(Ids(info.protein_colours[0]), (std::vector<int>{0, 1, 2, 3, 4, 4, 7, 7}));
  ASSERT_EQ(info.protein_segments.size(), 1u);
  // Each pair is a start position and a code, and a segment runs up to the next start. The helix
  // covers positions 2 to 4 and the strand 5 and 6, but the coil after each starts on its last
  // residue, at 4 and 6, so that the pieces meet there.
  EXPECT_EQ(info.protein_segments[0], (Segs{{0, 0}, {2, 6}, {4, 0}, {5, 1}, {6, 0}}));

  // Bulges inside strands, a helix running into a strand, a strand ending in coil.
  struct Case {
    // Code 2 is reported as strand code 1, so {1, 2, 1} forms one strand with coil starting on its
    // last residue, 2. A run of code 3 differs: the coil after positions 1 and 2 starts at 3, not
    // on the run's last residue. A strand that reaches the chain end, as in the last case, gets no
    // closing coil.
    std::vector<int> codes;
    Segs segments;
  } const cases[] = {
      {{1, 2, 1, 0, 0, 0, 0, 0}, {{0, 1}, {2, 0}}},
      {{0, 6, 6, 1, 1, 1, 0, 0}, {{0, 0}, {1, 6}, {2, 0}, {3, 1}, {5, 0}}},
      {{0, 3, 3, 0, 2, 2, 2, 2}, {{0, 0}, {1, 3}, {3, 0}, {4, 1}}},
  };
  for (const Case& c : cases) {
    // The list covers all eight residues, so no code from the previous case survives.
    splinetest::SetCodes(*mol, c.codes);
    EXPECT_EQ(Info(*mol, splinetest::SelectAllAtoms(*mol)).protein_segments[0], c.segments);
  }
}

TEST(GuideChains, SegmentsNumberedOverTheModel) {
  moltest::Pdb pdb;
  splinetest::CAChain(pdb, 'A', 1, splinetest::Zigzag(50));
  splinetest::CAChain(pdb, 'B', 1, splinetest::Zigzag(5, At(0, 30, 0)));
  auto mol = splinetest::Read(pdb);
  // One colour per selected atom: 50 in chain A and 5 in chain B.
  splinetest::Colours colours(55);
  SplineInfo const info = Info(*mol, splinetest::SelectAllAtoms(*mol), colours.get());
  ASSERT_EQ(info.protein_segments.size(), 2u);
  // Start positions run on through the chains of a model, so chain B begins at 50 rather than 0.
  EXPECT_EQ(info.protein_segments[1], (Segs{{50, 0}}));
  ASSERT_EQ(info.protein_colours.size(), 2u);
  EXPECT_EQ(Ids(info.protein_colours[1]), (std::vector<int>{50, 51, 52, 53, 54}));
}

TEST(GuideChains, ContextAroundAPartlySelectedChain) {
  moltest::Pdb full;
  splinetest::CAChain(full, 'A', 1, splinetest::Zigzag(100));
  // 39 CA atoms 3.8 A apart; residue 5 holds only an N.
  moltest::Pdb gap;
  std::vector<Cartesian> const z = splinetest::Zigzag(39);
  // r counts residue numbers and k the CA positions. Residue 5 does not advance k, so residues 4
  // and 6 sit on neighbouring zigzag points and the chain has no break there.
  for (int r = 1, k = 0; r <= 40; ++r) {
    if (r == 5) {
      gap.Atom(" N  ", "ALA", 'A', "5", z[4].x, z[4].y + 1.0, 1.0, " N");
      continue;
    }
    gap.Atom(" CA ", "ALA", 'A', std::to_string(r).c_str(), z[k].x, z[k].y, z[k].z, " C");
    ++k;
  }
  struct Case {
    moltest::Pdb pdb;
    const char* cid;
    // The context counts are in CA atoms, not residue numbers. For the gapped chain, residues 1 to
    // 15 give 14 because residue 5 has no CA; with 15 selected and 10 after, that makes 39.
    int before, after, first, last;
    size_t atoms;
  } const cases[] = {{full, "/1/A/20-30/*", 19, 70, 1, 100, 100},
                     {gap, "/1/A/16-30/*", 14, 10, 1, 40, 39}};
  for (const Case& c : cases) {
    auto mol = splinetest::Read(c.pdb);
    int const sel = moltest::SelectCid(*mol, c.cid);
    Guides guides;
    // The -1 stands in the position mark's place, where a negative value asks for the context
    // around the selection.
    SplineInfo const info = GetSplineInfo(mol.get(), sel, nullptr, 4, 0, -1, 0, 0, 0);
    ASSERT_EQ(guides.models.size(), 1u) << c.cid;
    auto const& g = guides.models[0];
    ASSERT_EQ(g.guideCA.size(), 1u) << c.cid;
    EXPECT_EQ(g.extendBefore[0], c.before) << c.cid;
    EXPECT_EQ(g.extendAfter[0], c.after) << c.cid;
    std::vector<int> const seq = SeqNums(g.guideCA[0]);
    EXPECT_EQ(seq.size(), c.atoms) << c.cid;
    // Checked besides the order, because is_sorted accepts equal neighbours and would miss a
    // residue added twice where context and selection meet.
    EXPECT_EQ(std::set<int>(seq.begin(), seq.end()).size(), seq.size()) << c.cid;
    EXPECT_TRUE(std::is_sorted(seq.begin(), seq.end())) << c.cid;
    EXPECT_EQ(seq.front(), c.first) << c.cid;
    EXPECT_EQ(seq.back(), c.last) << c.cid;
    ASSERT_EQ(info.protein_points.size(), 1u);
  }
  // Without the negative mark no context is added.
  auto mol = splinetest::Read(full);
  Guides guides;
  GetSplineInfo(mol.get(), moltest::SelectCid(*mol, "/1/A/20-30/*"), nullptr, 4, 0, 0, 0, 0, 0);
  // Residues 20 to 30 alone are 11 atoms.
  EXPECT_EQ(guides.models[0].guideCA[0].size(), 11u);
  EXPECT_EQ(guides.models[0].extendBefore[0], 0);
}

// Nucleotides DA with C5' (or C5*) and C3' atoms along x; chains and steps as given.
moltest::Pdb Dna(std::vector<std::pair<char, double>> const& residues, const char* prime = "'",
                 char alt = ' ') {
  moltest::Pdb pdb;
  for (size_t k = 0; k < residues.size(); ++k) {
    std::string const seq = std::to_string(k + 1);
    // This is the x of C5'; C3' is placed 1.5 A further along and 2 A aside. Residue numbers run
    // on through a chain change.
    double const x = residues[k].second;
    pdb.Atom((std::string(" C5") + prime).c_str(), " DA", residues[k].first, seq.c_str(), x, 0, 0, " C", 20, alt)
        .Atom((std::string(" C3") + prime).c_str(), " DA", residues[k].first, seq.c_str(), x + 1.5, 2.0, 0, " C", 20, alt);
  }
  return pdb;
}

TEST(GuideChains, NucleicChains) {
  using N = std::vector<std::vector<std::string>>;
  // In the expected chains each residue gives its C5' except the last, which gives its C3'; a
  // chain of one residue is therefore just a C3'. In the split cases the C5' atoms of residues 2
  // and 3 are 16.5 - 6.5 = 10 A apart, the other steps 6.5 A. The last case expects one chain that
  // is empty, not an empty list of chains.
  struct Case {
    const char* what;
    moltest::Pdb pdb;
    N chains;
  } const cases[] = {
      {"one strand", Dna({{'A', 0}, {'A', 6.5}, {'A', 13}, {'A', 19.5}}), {{"C5'", "C5'", "C5'", "C3'"}}},
      {"star names", Dna({{'A', 0}, {'A', 6.5}, {'A', 13}}, "*"), {{"C5*", "C5*", "C3*"}}},
      {"split at 9.5 A", Dna({{'A', 0}, {'A', 6.5}, {'A', 16.5}, {'A', 23}}), {{"C5'", "C3'"}, {"C5'", "C3'"}}},
      {"split at 9.5 A, star names", Dna({{'A', 0}, {'A', 6.5}, {'A', 16.5}, {'A', 23}}, "*"),
       {{"C5*", "C3*"}, {"C5*", "C3*"}}},
      {"split at a chain change", Dna({{'A', 0}, {'A', 6.5}, {'B', 13}}), {{"C5'", "C3'"}, {"C3'"}}},
      // Backbone atoms that all carry a location code are not found by name.
      {"alternate locations only", Dna({{'A', 0}, {'A', 6.5}}, "'", 'A'), {{}}},
  };
  for (const Case& c : cases) {
    auto mol = splinetest::Read(c.pdb);
    Guides guides;
    Info(*mol, splinetest::SelectAllAtoms(*mol));
    ASSERT_EQ(guides.models.size(), 1u) << c.what;
    N names;
    for (auto const& chain : guides.models[0].guideNA) {
      names.emplace_back();
      // Atom names are stored padded to their PDB columns, so they are trimmed before the
      // comparison.
      for (CAtom* a : chain) names.back().push_back(mol->TrimString(a->name));
    }
    EXPECT_EQ(names, c.chains) << c.what;
  }
}

TEST(GuideChains, TwoModelsKeepMembersAligned) {
  // Model 1: a chain of 5 and a trailing chain of 2 without a curve; model 2: a chain of 4.
  moltest::Pdb pdb;
  pdb.Model(1);
  splinetest::CAChain(pdb, 'A', 1, splinetest::Zigzag(5));
  splinetest::CAChain(pdb, 'B', 1, splinetest::Zigzag(2, At(0, 20, 0)));
  pdb.EndModel().Model(2);
  splinetest::CAChain(pdb, 'A', 1, splinetest::Zigzag(4, At(0, 0, 10)));
  pdb.EndModel();
  auto mol = splinetest::Read(pdb);
  // Colours are numbered over the whole selection: 5 + 2 atoms in model 1 and 4 in model 2.
  splinetest::Colours colours(11);
  int const chainMark = mol->RegisterUDInteger(mmdb::UDR_ATOM, "guide_chain");
  int const posMark = mol->RegisterUDInteger(mmdb::UDR_ATOM, "guide_position");
  SplineInfo const info = Info(*mol, splinetest::SelectAllAtoms(*mol), colours.get(), chainMark, posMark);
  ASSERT_EQ(info.protein_points.size(), 2u);
  ASSERT_EQ(info.protein_colours.size(), 2u);
  // Three guide chains but two segment entries: the curveless chain B must not leave an entry
  // between the two curves, or index 1 would no longer mean the same chain in points, colours and
  // segments.
  ASSERT_EQ(info.protein_segments.size(), 2u);
  EXPECT_EQ(info.protein_points[0].size(), 16u);
  EXPECT_EQ(info.protein_points[1].size(), 12u);
  EXPECT_EQ(Ids(info.protein_colours[0]), (std::vector<int>{0, 1, 2, 3, 4}));
  // Model 2 starts at 7 because chain B's atoms use up 5 and 6 even though they get no curve.
  EXPECT_EQ(Ids(info.protein_colours[1]), (std::vector<int>{7, 8, 9, 10}));
  // Start positions begin at 0 again in each model, unlike those of a second chain in the same
  // model.
  EXPECT_EQ(info.protein_segments[1], (Segs{{0, 0}}));
  int c = -9, p = -9;
  moltest::AtomAt(*mol, "/2/A/3/CA")->GetUDData(chainMark, c);
  moltest::AtomAt(*mol, "/2/A/3/CA")->GetUDData(posMark, p);
  // The chain mark counts curves across models and skips chain B, so it matches the index into
  // protein_points.
  EXPECT_EQ(c, 1);
  EXPECT_EQ(p, 2);
  moltest::AtomAt(*mol, "/1/B/1/CA")->GetUDData(posMark, p);
  EXPECT_EQ(p, -1);
  ASSERT_EQ(info.nucleic_colours.size(), 2u);

  // A later model without curves adds its entries behind.
  moltest::Pdb tail;
  tail.Model(1);
  splinetest::CAChain(tail, 'A', 1, splinetest::Zigzag(5));
  tail.EndModel().Model(2);
  splinetest::CAChain(tail, 'A', 1, splinetest::Zigzag(2));
  tail.EndModel();
  auto second = splinetest::Read(tail);
  SplineInfo const behind = Info(*second, splinetest::SelectAllAtoms(*second));
  EXPECT_EQ(behind.protein_points.size(), 1u);
  // With no curve following it, the short chain's entry may stay, as it shifts nothing.
  EXPECT_EQ(behind.protein_segments.size(), 2u);
}

TEST(GuideChains, RecordsCopyDeeply) {
  moltest::Pdb pdb;
  splinetest::CAChain(pdb, 'A', 1, splinetest::Zigzag(5));
  auto mol = splinetest::Read(pdb);
  SplineInfo info = Info(*mol, splinetest::SelectAllAtoms(*mol));
  SplineInfo copy(info);
  SplineInfo assigned;
  // Assigning to an existing record exercises the assignment operator; the line before it covers
  // the copy constructor.
  assigned = info;
  // The original is changed at different nesting depths after both copies are made, so storage
  // shared at those levels would show up in them.
  info.protein_points[0][0].x = 99;
  info.protein_segments[0][0][1] = 5;
  info.nucleic_colours.clear();
  for (SplineInfo const* c : {&copy, &assigned}) {
    EXPECT_NE(c->protein_points[0][0].x, 99);
    EXPECT_EQ(c->protein_segments[0][0][1], 0);
    EXPECT_EQ(c->nucleic_colours.size(), 1u);
  }
}

// The x values number the entries from base, so after a splice each value tells which list it came
// from and where it stood.
std::vector<Cartesian> Numbered(int n, double base) {
  std::vector<Cartesian> out;
  for (int i = 0; i < n; ++i) out.push_back(Cartesian(base + i, 0, 0, 1));
  return out;
}

std::vector<double> Xs(std::vector<Cartesian> const& c) {
  std::vector<double> out;
  for (Cartesian const& p : c) out.push_back(p.x);
  return out;
}

TEST(CurveSplicing, Replace) {
  struct Case {
    const char* what;
    // The range covers from up to but not including to, and is clipped to the curve. From -3 to 2
    // becomes 0 to 2 and takes 100 and 101, the start of the piece. A longer piece is cut to the
    // range, while a shorter one shrinks the curve: 8 - 3 + 1 = 6 entries.
    int pieceSize, from, to;
    std::vector<double> want;
  } const cases[] = {
      {"equal length", 3, 2, 5, {0, 1, 100, 101, 102, 5, 6, 7}},
      {"longer piece", 6, 2, 5, {0, 1, 100, 101, 102, 5, 6, 7}},
      {"shorter piece", 1, 2, 5, {0, 1, 100, 5, 6, 7}},
      {"from = to", 3, 4, 4, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"to past the end", 9, 6, 20, {0, 1, 2, 3, 4, 5, 100, 101}},
      {"from below 0", 9, -3, 2, {100, 101, 2, 3, 4, 5, 6, 7}},
      {"from above to", 9, 5, 3, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"from past the end", 9, 12, 20, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"empty piece", 0, 1, 3, {0, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    std::vector<Cartesian> curve = Numbered(8, 0);
    Replace(curve, Numbered(c.pieceSize, 100), c.from, c.to);
    EXPECT_EQ(Xs(curve), c.want) << c.what;
  }
}

TEST(CurveSplicing, ReplaceSmoothly) {
  std::vector<Cartesian> const zeros(30, Cartesian(0, 0, 0, 1));
  std::vector<Cartesian> const ones(30, Cartesian(1, 1, 1, 1));
  std::vector<Cartesian> curve = zeros;
  // A range of 20 entries leaves the curve untouched; the 21 entries of the next call are blended.
  ReplaceSmoothly(curve, ones, 0, 20);
  EXPECT_EQ(Xs(curve), Xs(zeros));

  curve = zeros;
  ReplaceSmoothly(curve, ones, 2, 23);
  // The piece's weight rises along a quarter sine from 0 at entry 2 to 1 at entry 12, then falls
  // to 0 at entry 22. The fall starts one step down, so entry 13 already has sin(0.9 * pi / 2),
  // about 0.988. Entries outside 2 to 22 stay 0.
  for (int i = 0; i < 30; ++i) {
    double w = 0;
    if (i >= 2 && i <= 12) w = std::sin((i - 2) / 10.0 * M_PI / 2);
    if (i >= 13 && i <= 22) w = std::sin((22 - i) / 10.0 * M_PI / 2);
    EXPECT_NEAR(curve[i].x, w, 1e-12) << i;
    EXPECT_EQ(curve[i].a, 1.0);
  }
  EXPECT_NEAR(curve[13].x, std::sin(9 / 10.0 * M_PI / 2), 1e-12);

  // A pure middle over 30 entries.
  curve = zeros;
  ReplaceSmoothly(curve, ones, 0, 30);
  // Compared exactly, since these entries lie between the two ramps and must equal the piece.
  for (int i = 11; i < 19; ++i) EXPECT_EQ(curve[i].x, 1.0) << i;

  // Out of range: phases stop at the end of either list.
  struct Case {
    const char* what;
    size_t curveSize, pieceSize;
    int from, to;
  } const cases[] = {{"to past the curve", 15, 30, 0, 40},
                     {"short piece", 30, 5, 0, 30},
                     {"from below 0", 30, 30, -10, 25},
                     {"from above to", 30, 30, 25, 2}};
  for (const Case& c : cases) {
    std::vector<Cartesian> a(c.curveSize, Cartesian(0, 0, 0, 1));
    std::vector<Cartesian> piece(c.pieceSize, Cartesian(1, 1, 1, 1));
    ReplaceSmoothly(a, piece, c.from, c.to);
    // Unlike Replace, the smooth version keeps the curve's length whatever the range or the piece
    // size.
    EXPECT_EQ(a.size(), c.curveSize) << c.what;
  }
  std::vector<Cartesian> shortPiece = zeros;
  ReplaceSmoothly(shortPiece, std::vector<Cartesian>(5, Cartesian(1, 1, 1, 1)), 0, 30);
  // The piece has entries 0 to 4, so the curve from 5 on has nothing to blend with and keeps its
  // values.
  for (int i = 5; i < 30; ++i) EXPECT_EQ(shortPiece[i].x, 0.0) << i;
}

TEST(CurveSplicing, AtomsAndBetaIndex) {
  moltest::Pdb pdb;
  pdb.Atom(" CA ", "ALA", 'A', "1", 1.5, -2, 3.25, " C");
  auto mol = splinetest::Read(pdb);
  Cartesian const c = AtToCart(moltest::AtomAt(*mol, "/1/A/1/CA"));
  // Exact comparison works because 1.5, -2 and 3.25 have exact binary forms and fit the three
  // decimals of a PDB coordinate.
  EXPECT_EQ(c.x, 1.5);
  EXPECT_EQ(c.y, -2.0);
  EXPECT_EQ(c.z, 3.25);
  EXPECT_EQ(c.a, 1.0);
  // The result is 1 for an empty list and also for -1, which is not in the list given, so a 1 does
  // not by itself mean that the index was found.
  EXPECT_EQ(IsInBetaIndex(7, {}), 1);
  EXPECT_EQ(IsInBetaIndex(-1, {{1, 2}}), 1);
}

}  // namespace
