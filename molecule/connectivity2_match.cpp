// Atom pairs of two residues from the largest common subgraph of their bond graphs.

#include <mmdb2/mmdb_math_graph.h>
#include <mmdb2/mmdb_tables.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "molecule/connectivity2.h"

namespace {

// The residue's atom that graph vertex v (from 1) stands for: the vertex keeps the atom's index,
// which no longer follows the vertex numbers once hydrogens are excluded or one conformer taken.
CAtom* AtomOf(CResidue* residue, mmdb::math::Graph& graph, int v) {
  mmdb::math::Vertex* vertex = graph.GetVertex(v);
  return vertex ? residue->GetAtom(vertex->GetUserID()) : nullptr;
}

// 0, or the graph's vertex count after the hydrogen mode and building.
int BuildGraph(mmdb::math::Graph& graph, CResidue* residue, char* altLoc, int hydrogenMode) {
  if (graph.MakeGraph(residue, altLoc) < 0) return 0;
  int const hydrogen = mmdb::getElementNo("H");
  if (hydrogenMode == 2)
    graph.HideType(hydrogen);
  else if (hydrogenMode > 0)
    graph.ExcludeType(hydrogen);
  graph.Build(false);
  return graph.GetNofVertices();
}

using Pairs = std::vector<std::pair<CAtom*, CAtom*>>;

// Sum of squared distances between the first atoms and the second after fitting copies of the
// first onto the second; negative when the fit fails.
double FitResidual(Pairs const& pairs) {
  int const n = int(pairs.size());
  std::vector<std::unique_ptr<CAtom>> copies;
  std::vector<CAtom*> x, y;
  for (const auto& p : pairs) {
    copies.push_back(std::make_unique<CAtom>());
    copies.back()->Copy(p.first);
    x.push_back(copies.back().get());
    y.push_back(p.second);
  }
  mmdb::mat44 t;
  if (mmdb::SuperposeAtoms(t, x.data(), n, y.data()) != mmdb::SPOSEAT_Ok) return -1.0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    x[size_t(i)]->Transform(t);
    double const dx = x[size_t(i)]->x - y[size_t(i)]->x;
    double const dy = x[size_t(i)]->y - y[size_t(i)]->y;
    double const dz = x[size_t(i)]->z - y[size_t(i)]->z;
    sum += dx * dx + dy * dy + dz * dz;
  }
  return sum;
}

}  // namespace

int Connectivity2::MatchGraphs(CResidue* r1, char* altLoc1, CResidue* r2, char* altLoc2,
                               int hydrogenMode, int tag, float, bool check) {
  if (!r1) return -1;
  mmdb::math::Graph g1, g2;
  int const n1 = BuildGraph(g1, r1, altLoc1, hydrogenMode);
  if (n1 <= 0) return -1;
  if (!r2) return -2;
  int const n2 = BuildGraph(g2, r2, altLoc2, hydrogenMode);
  if (n2 <= 0) return -2;

  mmdb::math::GraphMatch match;
  // Every equivalent match is listed, and hydrogens multiply them.
  match.SetMaxNofMatches(10000, true);
  int const smaller = std::min(n1, n2);
  bool found = false;
  for (int k = 9; k >= 1 && !found; --k) {
    match.MatchGraphs(&g1, &g2, k * smaller / 10, true);
    found = match.GetNofMatches() > 0;
  }
  if (!found) return 0;

  auto pairsOf = [&](int m) {
    mmdb::ivector f1 = nullptr, f2 = nullptr;
    int size = 0;
    mmdb::realtype p1 = 0, p2 = 0;
    match.GetMatch(m, f1, f2, size, p1, p2);
    Pairs out;
    for (int t = 1; t <= size; ++t) out.push_back({AtomOf(r1, g1, f1[t]), AtomOf(r2, g2, f2[t])});
    return out;
  };
  auto agrees = [&](Pairs const& pairs) {
    for (const auto& p : pairs) {
      bool const listed = !FindConnections(p.first, 1).empty() ||
                          !FindConnections(p.second, 2).empty();
      if (listed && FindConnections(p.first, p.second, false).empty()) return false;
    }
    return true;
  };

  size_t bestSize = 0;
  std::vector<Pairs> best;
  for (int m = 0; m < match.GetNofMatches(); ++m) {
    Pairs pairs = pairsOf(m);
    if (pairs.size() < bestSize) continue;
    if (check && !agrees(pairs)) continue;
    if (pairs.size() > bestSize) best.clear();
    bestSize = pairs.size();
    best.push_back(std::move(pairs));
  }
  if (best.empty()) return 0;
  size_t chosen = 0;
  if (best.size() > 1 && bestSize > 3) {
    double lowest = 9999999.9;
    for (size_t i = 0; i < best.size(); ++i) {
      double const sum = FitResidual(best[i]);
      if (sum >= 0.0 && sum < lowest) {
        lowest = sum;
        chosen = i;
      }
    }
  }
  for (const auto& p : best[chosen]) AddConnection(p.first, p.second, "", tag);
  return int(bestSize);
}
