/*
 * Finds tails with two trees. One spans the selected carbons and yields the long branches; the
 * other spans all atoms of model 1 and shows what hangs from the ends of those branches. Branches
 * are trimmed and moved from the first tree to the second before heads are sought. Heads are
 * gathered, merged when they start at the same atom, and written as records before tails are
 * attached, since a tail finds its head by record index. The analysis call needs only the carbon
 * tree. Both calls work on copies of the caller's selection and delete them on return.
 */
#include "molecule/lipids.h"

#include <algorithm>
#include <iostream>
#include <unordered_map>

#include "geometry/tree.h"
#include "molecule/connectivity.h"
#include "molecule/mman_manager.h"

MMUTLipid::MMUTLipid() = default;
MMUTLipid::MMUTLipid(MMUTLipid const& other) = default;
MMUTLipid& MMUTLipid::operator=(MMUTLipid const& other) = default;
MMUTLipid::~MMUTLipid() = default;

namespace {

// Standard residues, whose carbons never make tails (WAT is listed twice, as it always was).
const char* const kStandardResidues =
    "ALA,ARG,ASN,ASP,CYS,GLN,GLU,GLY,HIS,ILE,LEU,LYS,MET,PHE,PRO,SER,THR,TRP,TYR,VAL,HEM,WAT,SUL,"
    "ASX,ADE,CYT,GUA,INO,THY,URA,WAT,HOH,TIP,H2O,DOD,MOH,AD,GD,CD,TD,AR,GR,CR,UR,YG,PSU,IR,GCH";

// The selections a call works on, deleted when it returns.
class WorkingSelections {
 public:
  explicit WorkingSelections(CMMANManager& mol) : mol_(mol) {}
  ~WorkingSelections() {
    // Runs on early returns too, so calls that find nothing leave no handles behind. The manager
    // is held by reference and must outlive this object.
    for (int h : handles_) mol_.DeleteSelection(h);
  }
  // A copy would delete the same handles a second time.
  WorkingSelections(WorkingSelections const&) = delete;
  WorkingSelections& operator=(WorkingSelections const&) = delete;
  int New() {
    handles_.push_back(mol_.NewSelection());
    return handles_.back();
  }

 private:
  CMMANManager& mol_;
  std::vector<int> handles_;
};

std::vector<CAtom*> Atoms(CMMANManager& mol, int sel) {
  PPCAtom atoms = nullptr;
  int n = 0;
  // The array belongs to the selection, so it is copied: the vector stays usable after the
  // selection is changed or deleted. A null array gives an empty vector.
  mol.GetSelIndex(sel, atoms, n);
  return std::vector<CAtom*>(atoms, atoms + (atoms ? n : 0));
}

void SelectInModel1(CMMANManager& mol, int sel, const char* chains, const char* residues,
                    const char* elements, mmdb::SELECTION_KEY key) {
  // The negative occupancies and the zero radius leave those tests open, so only model, chain,
  // residue name and element decide.
  mol.Select(sel, mmdb::STYPE_ATOM, 1, chains, mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", residues,
             "*", elements, "*", "*", "*", -1.0, -1.0, 0.0, 0.0, 0.0, 0.0, key);
}

// Reduces sel to its carbons of model 1 in the chains, standard residues left out.
std::vector<CAtom*> CarbonSet(CMMANManager& mol, int sel, const char* chains) {
  // AND narrows what sel already holds, then CLR takes residues out. The selection itself is
  // changed, so a caller that needs its original atoms must read them first.
  SelectInModel1(mol, sel, chains, "*", "C", mmdb::SKEY_AND);
  SelectInModel1(mol, sel, chains, kStandardResidues, "*", mmdb::SKEY_CLR);
  return Atoms(mol, sel);
}

// The tree over the atoms (all from sel, in table order) and their bonds within sel; vertex ids
// are positions in the atom list.
void BuildTree(Tree& tree, CMMANManager& mol, int sel, std::vector<CAtom*>& atoms) {
  Connectivity bonds;
  bonds.AddBonds(&mol, sel, atoms.data(), int(atoms.size()), 0);
  tree.SetCoords(PPCAtomsToCartesians(int(atoms.size()), atoms.data()), 0,
                 bonds.GetConnectivityLists());
}

// mmdb keeps one-letter elements right-aligned (" C").
bool IsHydrogenOrCarbon(CAtom const* atom) {
  // The blank counts: "SC" fails here, though it passes the second-letter test below.
  return atom->element[0] == ' ' && (atom->element[1] == 'H' || atom->element[1] == 'C');
}

// The second character alone, so two-letter elements ending in H or C pass as well.
char SecondLetter(CAtom const* atom) { return atom->element[0] ? atom->element[1] : '\0'; }
bool PassesSecondLetter(CAtom const* atom) {
  char const c = SecondLetter(atom);
  return c == 'H' || c == 'C';
}

using VertexList = std::vector<TreeVertex*>;

// The molecule of model 1 as a tree, with the atom behind each vertex.
struct MoleculeTree {
  std::vector<CAtom*> atoms;
  Tree tree;
  TreeVertex* Vertex(int position) const { return tree.GetCoord(position, false); }
  CAtom* Atom(TreeVertex const* v) const { return atoms[size_t(v->id)]; }
  bool AnyFails(VertexList const& vs, bool (*test)(CAtom const*)) const {
    // An empty list has nothing that fails, so a chain end with nothing beyond it is not trimmed.
    return std::any_of(vs.begin(), vs.end(), [&](TreeVertex* v) { return !test(Atom(v)); });
  }
};

}  // namespace

int MMUTLipidAnalyse(CMMANManager* molecule, int selHnd, int minLength) {
  if (!molecule) return 0;
  CMMANManager& mol = *molecule;
  int const minBonds = std::max(minLength, 1);
  WorkingSelections sels(mol);
  int const work = sels.New();
  mol.Select(work, mmdb::STYPE_ATOM, selHnd, mmdb::SKEY_NEW);
  std::vector<CAtom*> const selected = Atoms(mol, work);
  if (selected.empty()) return 0;
  // Read before the carbons are filtered out, so the atom that names the chain may be a heteroatom
  // or lie in another model.
  std::string const chain = selected[0]->GetChainID();
  std::vector<CAtom*> carbons = CarbonSet(mol, work, chain.c_str());
  // A path of n bonds needs n + 1 carbons, so no set turned away here could hold one.
  if (int(carbons.size()) < minBonds) return 0;
  Tree tree;
  BuildTree(tree, mol, work, carbons);
  return tree.FindLongBranches(minBonds).empty() ? 0 : 1;
}

std::vector<MMUTLipid> MMUTLipidCalculate(CMMANManager* molecule, int selHnd, int minLength) {
  std::vector<MMUTLipid> result;
  if (!molecule) return result;
  CMMANManager& mol = *molecule;
  int const minBonds = std::max(minLength, 1);
  WorkingSelections sels(mol);
  int const work = sels.New();
  mol.Select(work, mmdb::STYPE_ATOM, selHnd, mmdb::SKEY_NEW);
  int const model = sels.New();
  SelectInModel1(mol, model, "*", "*", "*", mmdb::SKEY_NEW);
  MoleculeTree whole;
  whole.atoms = Atoms(mol, model);
  if (whole.atoms.empty() || Atoms(mol, work).empty()) return result;

  std::vector<CAtom*> carbons = CarbonSet(mol, work, "*");
  if (int(carbons.size()) < minBonds) return result;
  Tree carbonTree;
  BuildTree(carbonTree, mol, work, carbons);
  // Branches hold positions in carbons, which are not vertex ids of the whole tree; vertexOf
  // translates them through the atom pointer.
  std::vector<std::vector<int>> branches = carbonTree.FindLongBranches(minBonds);
  if (branches.empty()) return result;

  BuildTree(whole.tree, mol, model, whole.atoms);
  // Carbons are model 1 atoms, so each is one of the molecule's atoms.
  std::unordered_map<CAtom const*, int> positionInModel;
  for (size_t i = 0; i < whole.atoms.size(); ++i) positionInModel.emplace(whole.atoms[i], int(i));
  auto vertexOf = [&](int carbon) {
    return whole.Vertex(positionInModel.at(carbons[size_t(carbon)]));
  };

  // An end carbon carrying a heteroatom on its far side is not part of the tail.
  for (std::vector<int>& b : branches) {
    // Both cuts test the length, since the first may leave a single carbon. With [4, 7] and
    // heteroatoms at both ends, 4 is removed and 7 stays, so trimming empties no branch and
    // front() and back() remain valid below.
    if (b.size() > 1) {
      VertexList beyond;
      vertexOf(b[0])->GetDescendants(beyond, vertexOf(b[1]));
      if (whole.AnyFails(beyond, IsHydrogenOrCarbon)) b.erase(b.begin());
    }
    if (b.size() > 1) {
      VertexList beyond;
      vertexOf(b.back())->GetDescendants(beyond, static_cast<TreeVertex const*>(nullptr));
      if (whole.AnyFails(beyond, IsHydrogenOrCarbon)) b.pop_back();
    }
  }

  size_t const nBranches = branches.size();
  std::vector<VertexList> onBranch(nBranches);
  // Built after trimming, so a carbon cut from a tail is absent from its list and can be gathered
  // into a head.
  for (size_t b = 0; b < nBranches; ++b)
    for (int c : branches[b]) onBranch[b].push_back(vertexOf(c));

  // Candidate heads at both ends of every tail, and the small groups that only extend it.
  std::vector<VertexList> heads;
  std::vector<int> headOf(nBranches, -1);
  std::vector<VertexList> ends(nBranches);
  auto addHead = [&](size_t b, VertexList const& head) {
    // A second head for the same tail overwrites the index, but the earlier one stays in heads and
    // still takes part in the merge.
    heads.push_back(head);
    headOf[b] = int(heads.size()) - 1;
  };
  for (size_t b = 0; b < nBranches; ++b) {
    TreeVertex* const first = onBranch[b].front();
    TreeVertex* const last = onBranch[b].back();
    VertexList others;
    for (size_t o = 0; o < nBranches; ++o)
      if (o != b) others.insert(others.end(), onBranch[o].begin(), onBranch[o].end());

    VertexList w;
    last->GetDescendants(w, others);
    // One to three atoms are judged together. The three hydrogens of a methyl end all pass and go
    // to ends, while the O and H of a hydroxyl become a head because the oxygen fails.
    if (!w.empty() && w.size() < 4) {
      if (whole.AnyFails(w, PassesSecondLetter))
        addHead(b, w);
      else
        ends[b].insert(ends[b].end(), w.begin(), w.end());
    } else if (w.size() >= 4) {
      VertexList head;
      // In a larger group, hydrogens bonded straight to the last carbon stay with the tail. For
      // two such hydrogens and a phosphate, the two go to ends and the phosphorus and oxygens to
      // the head.
      for (TreeVertex* v : w) {
        if (v->parent == last && SecondLetter(whole.Atom(v)) == 'H')
          ends[b].push_back(v);
        else
          head.push_back(v);
      }
      if (!head.empty()) addHead(b, head);
    }

    VertexList x;
    first->GetNonDescendants(x, others);
    // The root side is not split like the leaf side: four or more atoms become a head whole,
    // hydrogens included.
    if (x.size() > 3) {
      addHead(b, x);
    } else if (!x.empty()) {
      bool allPass = true;
      for (TreeVertex* v : x) {
        std::cout << whole.Atom(v)->name << " " << v->id << "\n";
        if (!PassesSecondLetter(whole.Atom(v))) {
          allPass = false;
          break;
        }
      }
      if (allPass)
        ends[b].insert(ends[b].end(), x.begin(), x.end());
      else
        addHead(b, x);
    }
  }

  // Heads that start at the same atom are one head.
  std::vector<int> kept;
  // Maps each head to its place in kept. Heads starting at vertices 12, 30 and 12 give kept {0, 1}
  // and keptIndex {0, 1, 0}. Reading element 0 relies on addHead never being given an empty list.
  std::vector<int> keptIndex(heads.size());
  for (size_t h = 0; h < heads.size(); ++h) {
    auto same = std::find_if(kept.begin(), kept.end(),
                             [&](int k) { return heads[size_t(k)][0]->id == heads[h][0]->id; });
    keptIndex[h] = int(same - kept.begin());
    if (same == kept.end()) kept.push_back(int(h));
  }
  for (int& p : headOf)
    if (p >= 0) p = keptIndex[size_t(p)];

  // result is still empty here, so record k belongs to kept[k] and headOf can index result
  // directly. Records without a head are appended later and leave those indexes valid.
  for (int k : kept) {
    MMUTLipid record;
    record.selection_handle = selHnd;
    std::vector<Cartesian> positions;
    std::vector<int> serials;
    for (TreeVertex* v : heads[size_t(k)]) {
      CAtom* atom = whole.Atom(v);
      positions.emplace_back(atom->x, atom->y, atom->z, 1.0);
      serials.push_back(atom->serNum);
    }
    record.heads.push_back(positions);
    record.head_serials.push_back(serials);
    result.push_back(record);
  }

  for (size_t b = 0; b < nBranches; ++b) {
    // The first head that touches either end of the tail, or what it hangs from.
    TreeVertex* const first = onBranch[b].front();
    TreeVertex* const last = onBranch[b].back();
    VertexList const& end = ends[b];
    for (size_t k = 0; k < kept.size(); ++k) {
      VertexList const& head = heads[size_t(kept[k])];
      bool const touches = std::any_of(head.begin(), head.end(), [&](TreeVertex* v) {
        return v == first->parent || v->parent == last ||
               std::any_of(end.begin(), end.end(),
                           [&](TreeVertex* e) { return v == e->parent || v->parent == e; });
      });
      if (touches) {
        // Contact takes precedence over the head noted while the ends were searched; that one
        // stands only when no kept head touches.
        headOf[b] = int(k);
        break;
      }
    }

    std::vector<Cartesian> tail;
    std::vector<int> tailSerials;
    std::vector<int> hydrogens;
    for (auto c = branches[b].rbegin(); c != branches[b].rend(); ++c) {
      CAtom* atom = carbons[size_t(*c)];
      tail.emplace_back(atom->x, atom->y, atom->z, 1.0);
      tailSerials.push_back(atom->serNum);
    }
    // Only atoms that passed the second-letter test are in ends, so what is not C here is H.
    for (TreeVertex* e : end) {
      CAtom* atom = whole.Atom(e);
      if (SecondLetter(atom) == 'C') {
        tail.emplace_back(atom->x, atom->y, atom->z, 1.0);
        tailSerials.push_back(atom->serNum);
      } else {
        hydrogens.push_back(atom->serNum);
      }
    }

    size_t target = size_t(headOf[b]);
    // With no head the converted -1 is no index, so target is replaced before use.
    if (headOf[b] < 0) {
      result.emplace_back();
      result.back().selection_handle = selHnd;
      target = result.size() - 1;
    }
    result[target].tails.push_back(tail);
    result[target].tail_serials.push_back(tailSerials);
    result[target].tail_hydrogen_serials.push_back(hydrogens);
  }
  return result;
}
