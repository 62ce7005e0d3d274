#ifndef QEL_TESTS_XTALFILES_CMAP_P1_H
#define QEL_TESTS_XTALFILES_CMAP_P1_H

// The header of a test map file covering one P 1 cell: origin 0, axes in order, real values.

#include "xtalfiles/cmaplib.h"

namespace xtaltest {

// The symbol operator's result: 1 when it was taken.
inline int SetP1MapHeader(MapFile* map, float const cell[6], int const sampling[3]) {
  int const origin[3] = {0, 0, 0}, order[3] = {1, 2, 3};
  zerv_cmap_set_cell(map, cell);
  zerv_cmap_set_grid(map, sampling);
  zerv_cmap_set_origin(map, origin);
  zerv_cmap_set_order(map, order);
  zerv_cmap_set_dim(map, sampling);
  zerv_cmap_set_spacegroup(map, 1);
  zerv_cmap_set_datamode(map, 2);
  return zerv_cmap_set_symop(map, "X,Y,Z");
}

}  // namespace xtaltest

#endif
