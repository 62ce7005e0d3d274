/* Running statistics of the reals written to a map. */

#include <math.h>

#include "xtalfiles/cmap_private.h"
#include "xtalfiles/cmaplib.h"

void stats_update(ZERV_MAP_STATS *stats, const float *first, const float *last) {
  if (first >= last) return;
  if (stats->count == 0) {
    if (*first < -1.0e10f) stats->offset = *first;
    /* Minimum and maximum start from the first value, not from the zeroed fields. */
    stats->min = *first;
    stats->max = *first;
  }
  for (const float *v = first; v < last; v++) {
    double d = (double)*v - (double)stats->offset;
    stats->total += d;
    stats->total_sq += d * d;
    if (!(*v > stats->min)) stats->min = *v;
    if (!(stats->max > *v)) stats->max = *v;
  }
  stats->count += last - first;
}

void cmap_stats_result(const ZERV_MAP_STATS *stats, double *mean, double *rms) {
  if (stats->count == 0) {
    /* No values: both 0, never the quotient 0 / 0. */
    *mean = 0.0;
    *rms = 0.0;
    return;
  }
  double m = stats->total / (double)stats->count;
  double variance = stats->total_sq / (double)stats->count - m * m;
  *rms = variance > 0.0 ? sqrt(variance) : 0.0;
  *mean = (double)stats->offset + m;
}
