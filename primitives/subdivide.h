#ifndef QEL_PRIMITIVES_SUBDIVIDE_H
#define QEL_PRIMITIVES_SUBDIVIDE_H

// Subdivision of triangles into smaller ones.

#include <vector>

#include "geometry/cartesian.h"
#include "qel_export.h"

// ---- Flat triangle subdivision ----
//
// Midpoint subdivision of a flat triangle (P0, P1, P2) until each piece's P0-P2 edge is at most
// `max_length` long, sorted by how the pieces touch the starting triangle's boundary: corner
// pieces (P0 a corner, edges P0-P1 and P2-P0 on the boundary), edge pieces (edge P0-P1 on it)
// and all others. Output is depth first and only appended; every piece keeps the winding of the
// triangle it was cut from. A triangle of other than three points, or a maximum length that is
// not positive, produces nothing.
using FlatTriangle = std::vector<Cartesian>;
using FlatTriangles = std::vector<FlatTriangle>;

QEL_EXPORT void FlatSubdivideCarts(FlatTriangle const& triangle, FlatTriangles& normal,
                                   FlatTriangles& edge, FlatTriangles& corner, double max_length);
// Continues a corner piece.
QEL_EXPORT void FlatSubdivideCartsCorner(FlatTriangle const& triangle, FlatTriangles& normal,
                                         FlatTriangles& edge, FlatTriangles& corner,
                                         double max_length);
// Continues an edge piece.
QEL_EXPORT void FlatSubdivideCartsEdge(FlatTriangle const& triangle, FlatTriangles& normal,
                                       FlatTriangles& edge, FlatTriangles& corner,
                                       double max_length);
// Subdivides without sorting.
QEL_EXPORT void FlatSubdivideCartsNormal(FlatTriangle const& triangle, FlatTriangles& pieces,
                                         double max_length);

#endif
