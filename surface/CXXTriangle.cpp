/*
 * Copies three vertex numbers in or out unchecked, leaving the triangle's index, atom and draw
 * flag alone.
 */
#include "surface/CXXTriangle.h"

int CXXTriangle::setIjk(int const* corners) { return setIjk(corners[0], corners[1], corners[2]); }

int CXXTriangle::setIjk(int i, int j, int k) {
  ijk[0] = i;
  ijk[1] = j;
  ijk[2] = k;
  return 0;
}

int CXXTriangle::getIjk(int* corners) const {
  for (int c = 0; c < 3; ++c) corners[c] = ijk[c];
  return 0;
}
