/* The skew transformation of a map header. */

#include <math.h>
#include <string.h>

#include "xtalfiles/cmap_private.h"
#include "xtalfiles/cmaplib.h"

/* Keeps a map's skew rotation and translation and tells whether they count as set, which one
   nonzero or NaN component is enough for. The setter transposes the caller's row-major rotation
   and the getter transposes it back. */
int skew_set(const ZERV_MAP_SKEW *skew) {
  for (int i = 0; i < 3; i++)
    if (skew->translation[i] != 0.0f || isnan(skew->translation[i])) return 1;
  const float *r = &skew->rotation[0][0];
  for (int i = 0; i < 9; i++)
    if (r[i] != 0.0f || isnan(r[i])) return 1;
  return 0;
}

int zerv_cmap_set_mask(MapFile *map, const float rotation[9], const float translation[3]) {
  if (!map) {
    cmap_error(CMAP_E_UNASSIGNED, "zerv_cmap_set_mask");
    return -1;
  }
  float *stored = &map->skew.rotation[0][0];
  /* Row i, column j goes to stored[3j + i], so input element 1 lands at index 3. A null rotation
     clears the matrix. */
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) stored[3 * j + i] = rotation ? rotation[3 * i + j] : 0.0f;
  for (int i = 0; i < 3; i++) map->skew.translation[i] = translation ? translation[i] : 0.0f;
  return rotation || translation ? 1 : 0;
}

int zerv_cmap_get_mask(const MapFile *map, float rotation[9], float translation[3]) {
  if (!map || !rotation || !translation) {
    cmap_error(CMAP_E_UNASSIGNED, "zerv_cmap_get_mask");
    return -1;
  }
  const float *stored = &map->skew.rotation[0][0];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) rotation[3 * i + j] = stored[3 * j + i];
  memcpy(translation, map->skew.translation, sizeof map->skew.translation);
  return skew_set(&map->skew);
}
