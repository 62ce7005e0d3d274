#ifndef QEL_SURFACE_CXXTRIANGLE_H
#define QEL_SURFACE_CXXTRIANGLE_H

#include "qel_export.h"
#include "surface/mmdb_names.h"

// A triangle over vertex numbers (positions in a surface's vertex list, from 0), with a number
// of its own, the atom it belongs to (not owned) and a draw flag.
class QEL_EXPORT CXXTriangle {
 public:
  // Corners (0, 0, 0), index 0, no atom, drawn.
  CXXTriangle() = default;
  CXXTriangle(int i, int j, int k, int index = 0) : ijk{i, j, k}, triangleIndex(index) {}

  // Both return 0.
  int setIjk(int const* corners);
  int setIjk(int i, int j, int k);
  // Writes the three corners into corners[0..2]. Returns 0.
  int getIjk(int* corners) const;
  // Vertex number of corner 0, 1 or 2.
  int element(int corner) const { return ijk[corner]; }

  int getIndex() const { return triangleIndex; }
  void setIndex(int index) { triangleIndex = index; }
  int getDoDraw() const { return doDraw; }
  void setDoDraw(int flag) { doDraw = flag; }
  CAtom* getAtom() const { return triangleAtom; }
  void setAtom(CAtom* atom) { triangleAtom = atom; }

 private:
  int ijk[3] = {0, 0, 0};
  int triangleIndex = 0;
  CAtom* triangleAtom = nullptr;
  int doDraw = 1;
};

#endif
