// Guide residues and guide chains: per model the guide atoms of the selected amino-acid and
// nucleic-acid residues, cut into guide chains, with marks, colours and secondary-structure
// segments; the curves come from the protein and nucleic stages.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_set>
#include <set>
#include <string>
#include <utility>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "molecule/mman_internal.h"
#include "molecule/mman_manager.h"
#include "molecule/splineinfo.h"
#include "molecule/splineinfo_internal.h"

namespace spline_detail {
namespace {

std::function<void(ModelGuides const&)>& Observer() {
  static std::function<void(ModelGuides const&)> observer;
  return observer;
}

}  // namespace

void SetModelObserver(std::function<void(ModelGuides const&)> observer) {
  Observer() = std::move(observer);
}

}  // namespace spline_detail

using namespace spline_detail;

SplineInfo::SplineInfo() = default;
SplineInfo::~SplineInfo() = default;

namespace {

using mman_detail::SelectionAtoms;

bool SameChain(CAtom* a, CAtom* b) {
  const char* ca = a->GetChainID();
  const char* cb = b->GetChainID();
  return std::string(ca ? ca : "") == std::string(cb ? cb : "");
}

// Consecutive guide CA atoms further apart than about 4.47 A, or in different chains, break.
bool Breaks(CAtom* a, CAtom* b) {
  double const dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
  return float(dx * dx + dy * dy + dz * dz) > 20.0f || !SameChain(a, b);
}

double Distance(CAtom* a, CAtom* b) {
  double const dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A residue's atom by name with an empty alternate location, trying the names in order.
CAtom* Named(CResidue* res, std::initializer_list<const char*> names) {
  if (!res) return nullptr;
  for (const char* name : names)
    if (CAtom* a = res->GetAtom(name, nullptr, "")) return a;
  return nullptr;
}

// Makes and releases the model's selections.
using Selection = mman_detail::TempSelection;

// Atoms of the model named CA of element C with the alternate location, in the selection. Those
// outside a selection of atoms are dropped from the few found rather than by a second selection
// over every atom; the index is rebuilt only when any was dropped.
void SelectCA(CMMDBManager& mgr, int into, int model, const char* chain, const char* altLoc,
              int selHnd) {
  mgr.Select(into, mmdb::STYPE_ATOM, model, chain, mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*",
             "CA", "C", altLoc, mmdb::SKEY_NEW);
  if (selHnd <= 0) return;
  if (mgr.GetSelType(selHnd) != mmdb::STYPE_ATOM) {
    mgr.Select(into, mmdb::STYPE_ATOM, selHnd, mmdb::SKEY_AND);
    return;
  }
  bool dropped = false;
  for (CAtom* atom : SelectionAtoms(mgr, into))
    if (!atom->isInSelection(selHnd)) {
      mgr.SelectAtom(into, atom, mmdb::SKEY_CLR, false);
      dropped = true;
    }
  if (dropped) mgr.MakeSelIndex(into);
}

// The selected atoms with their places in the selection, ordered by atom for the colours'
// look-up.
using ColourTable = std::vector<std::pair<CAtom*, int>>;
struct ByAtom {
  bool operator()(ColourTable::value_type const& a, ColourTable::value_type const& b) const {
    return std::less<CAtom*>()(a.first, b.first);
  }
  bool operator()(ColourTable::value_type const& e, CAtom* a) const { return std::less<CAtom*>()(e.first, a); }
};

class ModelScan {
 public:
  ModelScan(CMMANManager& mol, int selHnd, AtomColourVector* colours, int chainMark,
            int positionMark, std::vector<CAtom*> const& selected,
            ColourTable const& colourIndex)
      : mol_(mol), selHnd_(selHnd), colours_(colours), chainMark_(chainMark),
        positionMark_(positionMark), selected_(selected), colourIndex_(colourIndex) {}

  // firstChain: the index the model's first guide chain has in the record's member 1.
  ModelGuides Run(int model, int firstChain) {
    ModelGuides g;
    g.model = model;
    Selection ca(mol_);
    // The model's selected atoms, in selection order: the same atoms and order a selection of
    // the model combined with the caller's would index, without a pass over every atom.
    std::vector<CAtom*> selAll;
    for (CAtom* atom : selected_)
      if (atom->GetModelNum() == model) selAll.push_back(atom);
    SelectCA(mol_, ca.get(), model, "*", "*", selHnd_);
    OneCAPerResidue(ca.get());
    mol_.ExcludeOverlappedAtoms(ca.get(), 0.8, model);

    ProteinScan(g, selAll, ca.get(), firstChain);
    if (positionMark_ < 0) AddContext(g, model);
    NucleicScan(g, selAll);
    return g;
  }

 private:
  Cartesian Colour(int i) {
    double* rgb = colours_->GetRGB(i);
    Cartesian c(rgb[0], rgb[1], rgb[2], 1.0);
    delete[] rgb;
    return c;
  }
  // The colour of the atom, by its place in the whole selection.
  Cartesian ColourOf(CAtom* atom) {
    auto it = std::lower_bound(colourIndex_.begin(), colourIndex_.end(), atom, ByAtom());
    return Colour(it == colourIndex_.end() || it->first != atom ? 0 : it->second);
  }

  // A wins over B and C, and C over B. The index stands when no CA is dropped.
  void OneCAPerResidue(int selCA) {
    std::map<CResidue*, std::map<char, CAtom*>> byResidue;
    bool dropped = false;
    for (CAtom* a : SelectionAtoms(mol_, selCA)) {
      char const alt = a->altLoc[0];
      if (alt == 'A' || alt == 'B' || alt == 'C') byResidue[a->GetResidue()].emplace(alt, a);
    }
    for (auto& entry : byResidue) {
      auto& alts = entry.second;
      for (auto pair : {std::make_pair('A', 'B'), std::make_pair('A', 'C'), std::make_pair('C', 'B')}) {
        auto x = alts.find(pair.first), y = alts.find(pair.second);
        if (x == alts.end() || y == alts.end()) continue;
        mol_.SelectAtom(selCA, y->second, mmdb::SKEY_XOR, false);
        alts.erase(y);
        dropped = true;
      }
    }
    if (dropped) mol_.MakeSelIndex(selCA);
  }

  void ProteinScan(ModelGuides& g, std::vector<CAtom*> const& selAll, int selCA, int firstChain) {
    g.colours.emplace_back();
    g.guideCA.emplace_back();
    int residueCount = -1, chainIndex = 0, position = -1;
    bool newChain = true;
    // The guide CAs by their index, which is up to date: the atoms' own selection marks would be
    // read from every atom's memory.
    std::vector<CAtom*> const guides = SelectionAtoms(mol_, selCA);
    std::unordered_set<CAtom*> const isGuide(guides.begin(), guides.end());
    for (size_t i = 0; i < selAll.size(); ++i) {
      CAtom* atom = selAll[i];
      if (!isGuide.count(atom) || !mol_.isAminoacid(atom->GetResidue())) continue;
      ++residueCount;
      ++position;
      if (!g.guideCA.back().empty() && Breaks(atom, g.guideCA.back().back())) {
        g.guideCA.emplace_back();
        g.colours.emplace_back();
        ++chainIndex;
        newChain = true;
        position = 0;
      }
      if (positionMark_ > 0) {
        atom->PutUDData(chainMark_, firstChain + chainIndex);
        atom->PutUDData(positionMark_, position);
      }
      int const s = atom->GetResidue()->SSE;
      int const last = newChain || g.segments.empty() || g.segments.back().empty()
                           ? -1
                           : g.segments.back().back()[1];
      if (colours_) {
        std::vector<Cartesian>& list = g.colours.back();
        bool const endsPiece = (last == 1 && s != 1 && s != 2) || (last == 6 && s != 6);
        if (i == 0 || newChain) {
          list.push_back(ColourOf(atom));
        } else if (endsPiece) {
          if (s == 6 || s == 1 || s == 2) {
            list.push_back(ColourOf(selAll[i - 1]));
          } else {
            list.back() = ColourOf(atom);
            list.push_back(ColourOf(atom));
          }
        } else {
          list.push_back(ColourOf(atom));
        }
      }
      // The stored code 2 reads as 1, so a bulge never starts a segment inside a strand.
      bool const bothStrand = (s == 1 || s == 2) && last == 1;
      if (newChain) g.segments.emplace_back();
      if (newChain || (s != last && !bothStrand))
        g.segments.back().push_back({residueCount, s == 2 ? 1 : s});
      newChain = false;
      g.guideCA.back().push_back(atom);
    }
    g.extendBefore.assign(g.guideCA.size(), 0);
    g.extendAfter.assign(g.guideCA.size(), 0);
  }

  // CA atoms of the neighbouring residues before and after each guide chain, found in the chain's
  // CA list by identity.
  void AddContext(ModelGuides& g, int model) {
    for (size_t c = 0; c < g.guideCA.size(); ++c) {
      std::vector<CAtom*>& chain = g.guideCA[c];
      if (chain.size() < 2) continue;
      Selection sel(mol_);
      SelectCA(mol_, sel.get(), model, chain.front()->GetChainID(), "*", 0);
      mol_.ExcludeOverlappedAtoms(sel.get(), 0.8, model);
      std::vector<CAtom*> const r = SelectionAtoms(mol_, sel.get());
      std::vector<CAtom*> before, after;
      auto first = std::find(r.begin(), r.end(), chain.front());
      if (first != r.end())
        for (size_t k = size_t(first - r.begin()); k > 0 && !Breaks(r[k - 1], r[k]); --k)
          before.push_back(r[k - 1]);
      auto last = std::find(r.begin(), r.end(), chain.back());
      if (last != r.end())
        for (size_t k = size_t(last - r.begin()); k + 1 < r.size() && !Breaks(r[k], r[k + 1]); ++k)
          after.push_back(r[k + 1]);
      std::reverse(before.begin(), before.end());
      g.extendBefore[c] = int(before.size());
      g.extendAfter[c] = int(after.size());
      chain.insert(chain.begin(), before.begin(), before.end());
      chain.insert(chain.end(), after.begin(), after.end());
    }
  }

  void NucleicScan(ModelGuides& g, std::vector<CAtom*> const& selAll) {
    g.nucleicColours.emplace_back();
    g.guideNA.emplace_back();
    CAtom* previous = nullptr;
    CResidue* seen = nullptr;
    for (CAtom* atom : selAll) {
      CResidue* res = atom->GetResidue();
      // Every atom of a residue finds the same candidate; the residue counts once.
      if (!res || res == seen) continue;
      seen = res;
      int const code = mol_.GetRestypeCode(res);
      if (code < 3 || code > 5) continue;
      CAtom* candidate = Named(res, {"C5'", "C5*"});
      if (!candidate) continue;
      std::vector<CAtom*>& list = g.guideNA.back();
      if (!list.empty() && (Distance(candidate, list.back()) > 9.5 || !SameChain(candidate, previous))) {
        if (CAtom* end = Named(previous->GetResidue(), {"C3'", "C3*", "C5'", "C5*"})) list.back() = end;
        g.guideNA.emplace_back();
        g.nucleicColours.emplace_back();
      }
      std::vector<CAtom*>& current = g.guideNA.back();
      if (!current.empty() && Distance(candidate, current.back()) <= 1e-6) continue;
      current.push_back(candidate);
      previous = candidate;
      if (colours_) g.nucleicColours.back().push_back(ColourOf(atom));
    }
    std::vector<CAtom*>& last = g.guideNA.back();
    if (!last.empty())
      if (CAtom* end = Named(last.back()->GetResidue(), {"C3'", "C3*"})) last.back() = end;
  }

  CMMANManager& mol_;
  int selHnd_;
  AtomColourVector* colours_;
  int chainMark_;
  int positionMark_;
  std::vector<CAtom*> const& selected_;  // the whole selection, in selection order
  ColourTable const& colourIndex_;  // empty without colours
};

// A strand or helix shares its last residue with the piece after it.
void SegmentEnds(std::vector<std::vector<std::vector<int>>>& segments) {
  auto piece = [](int code) { return code == 1 || code == 2 || code == 6; };
  for (auto& chain : segments) {
    std::vector<std::vector<int>> out;
    for (size_t k = 0; k < chain.size(); ++k) {
      out.push_back(chain[k]);
      if (k + 1 >= chain.size() || !piece(chain[k][1])) continue;
      if (piece(chain[k + 1][1])) out.push_back({chain[k + 1][0] - 1, 0});
      else --chain[k + 1][0];
    }
    chain = std::move(out);
  }
}

template <class T>
void PopBack(std::vector<T>& list) {
  if (!list.empty()) list.pop_back();
}

}  // namespace

SplineInfo GetSplineInfo(CMMANManager* molecule, int selHnd, AtomColourVector* colours,
                         int accuracy, int chainMark, int positionMark, int flattenStrands,
                         int smoothCoils, int smoothHelices) {
  SplineInfo info;
  if (!molecule) return info;
  CurveFlags flags;
  flags.accuracy = std::max(accuracy, 1);
  flags.flattenStrands = flattenStrands;
  flags.smoothCoils = smoothCoils;
  flags.smoothHelices = smoothHelices;

  std::vector<CAtom*> const selected = SelectionAtoms(*molecule, selHnd);
  std::set<int> models;
  // Only colours are looked up by an atom's place: a sorted table, far cheaper to make than a
  // hash of every atom. An atom listed twice keeps its first place.
  ColourTable colourIndex;
  if (colours) colourIndex.reserve(selected.size());
  for (size_t i = 0; i < selected.size(); ++i) {
    if (colours) colourIndex.emplace_back(selected[i], int(i));
    if (selected[i]->GetModelNum() > 0) models.insert(selected[i]->GetModelNum());
  }
  std::stable_sort(colourIndex.begin(), colourIndex.end(), ByAtom());
  if (selected.empty()) models.insert(0);

  ModelScan scan(*molecule, selHnd, colours, chainMark, positionMark, selected, colourIndex);
  for (int model : models) {
    int const firstChain = int(info.protein_points.size());
    int const firstNucleic = int(info.nucleic_points.size());
    ModelGuides g = scan.Run(model, firstChain);
    if (Observer()) Observer()(g);

    std::vector<GuideCurve> nucleic = NucleicCurves(g, flags.accuracy);
    std::vector<GuideCurve> protein;
    for (size_t c = 0; c < g.guideCA.size(); ++c)
      protein.push_back(ProteinCurve(g.guideCA[c], g.extendBefore[c], g.extendAfter[c], flags));

    // Trailing guide chains without a curve are dropped, with their colours.
    while (!protein.empty() && protein.back().points.empty()) {
      protein.pop_back();
      PopBack(g.colours);
    }
    while (!nucleic.empty() && nucleic.back().points.empty()) {
      nucleic.pop_back();
      PopBack(g.nucleicColours);
    }
    if (positionMark > 0)
      for (size_t c = protein.size(); c < g.guideCA.size(); ++c)
        for (CAtom* a : g.guideCA[c]) a->PutUDData(positionMark, -1);

    // Entries left by earlier models beyond the curves go when this model adds curves, so that
    // index i of every member is one guide chain.
    if (!protein.empty()) info.protein_segments.resize(size_t(firstChain));
    if (!nucleic.empty()) info.nucleic_colours.resize(size_t(firstNucleic));
    for (GuideCurve& c : protein) {
      info.protein_points.push_back(std::move(c.points));
      info.protein_guide1.push_back(std::move(c.guide1));
      info.protein_guide2.push_back(std::move(c.guide2));
    }
    for (auto& s : g.segments) info.protein_segments.push_back(std::move(s));
    for (auto& c : g.colours) info.protein_colours.push_back(std::move(c));
    for (GuideCurve& c : nucleic) {
      info.nucleic_points.push_back(std::move(c.points));
      info.nucleic_guide1.push_back(std::move(c.guide1));
      info.nucleic_guide2.push_back(std::move(c.guide2));
    }
    for (auto& c : g.nucleicColours) info.nucleic_colours.push_back(std::move(c));
  }
  SegmentEnds(info.protein_segments);
  return info;
}
