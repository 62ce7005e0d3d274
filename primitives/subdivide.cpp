#include "primitives/subdivide.h"

#include "geometry/geomutil.h"

// ---- Flat triangle subdivision ----

namespace {

enum class Kind { kWhole, kCorner, kEdge, kNormal };

// Where a piece goes, or which kind continues it.
struct FlatLists {
  FlatTriangles& normal;
  FlatTriangles& edge;
  FlatTriangles& corner;
};

// Pieces A, B, C, D of each kind: A (P0, M01, M20) at P0, B at P1, C (P2, M20, M12) at P2 and
// the middle D (M01, M12, M20).
constexpr Kind kPieceKinds[4][4] = {
    /* kWhole  */ {Kind::kCorner, Kind::kCorner, Kind::kCorner, Kind::kNormal},
    /* kCorner */ {Kind::kCorner, Kind::kEdge, Kind::kEdge, Kind::kNormal},
    /* kEdge   */ {Kind::kEdge, Kind::kEdge, Kind::kNormal, Kind::kNormal},
    /* kNormal */ {Kind::kNormal, Kind::kNormal, Kind::kNormal, Kind::kNormal},
};

FlatTriangles& ListOf(FlatLists& lists, Kind kind) {
  switch (kind) {
    case Kind::kCorner:
      return lists.corner;
    case Kind::kEdge:
      return lists.edge;
    default:
      return lists.normal;
  }
}

void Subdivide(Kind kind, FlatTriangle const& t, FlatLists& lists, double max_length) {
  // Midpoint subdivision never meets a stop test that is not positive.
  if (t.size() != 3 || !(max_length > 0.0)) return;
  Cartesian const m01 = Cartesian::MidPoint(t[0], t[1]);
  Cartesian const m12 = Cartesian::MidPoint(t[1], t[2]);
  Cartesian const m20 = Cartesian::MidPoint(t[2], t[0]);
  // Corner and edge pieces keep the boundary edge as their P0-P1.
  bool boundary_first = kind == Kind::kCorner || kind == Kind::kEdge;
  FlatTriangle const pieces[4] = {
      {t[0], m01, m20},
      boundary_first ? FlatTriangle{m01, t[1], m12} : FlatTriangle{t[1], m12, m01},
      {t[2], m20, m12},
      {m01, m12, m20},
  };
  bool stop = !(LineLength(m01, m12) > max_length);  // a length that is not a number stops
  for (int p = 0; p < 4; ++p) {
    Kind piece_kind = kPieceKinds[static_cast<int>(kind)][p];
    if (stop)
      ListOf(lists, piece_kind).push_back(pieces[p]);
    else
      Subdivide(piece_kind, pieces[p], lists, max_length);
  }
}

}  // namespace

void FlatSubdivideCarts(FlatTriangle const& triangle, FlatTriangles& normal, FlatTriangles& edge,
                        FlatTriangles& corner, double max_length) {
  FlatLists lists{normal, edge, corner};
  Subdivide(Kind::kWhole, triangle, lists, max_length);
}

void FlatSubdivideCartsCorner(FlatTriangle const& triangle, FlatTriangles& normal,
                              FlatTriangles& edge, FlatTriangles& corner, double max_length) {
  FlatLists lists{normal, edge, corner};
  Subdivide(Kind::kCorner, triangle, lists, max_length);
}

void FlatSubdivideCartsEdge(FlatTriangle const& triangle, FlatTriangles& normal,
                            FlatTriangles& edge, FlatTriangles& corner, double max_length) {
  FlatLists lists{normal, edge, corner};
  Subdivide(Kind::kEdge, triangle, lists, max_length);
}

void FlatSubdivideCartsNormal(FlatTriangle const& triangle, FlatTriangles& pieces,
                              double max_length) {
  FlatLists lists{pieces, pieces, pieces};
  Subdivide(Kind::kNormal, triangle, lists, max_length);
}
