#ifndef QEL_SURFACE_SURFACE_INPUT_H
#define QEL_SURFACE_SURFACE_INPUT_H

#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>

namespace hullforge {

// The surface entry points take their reals from scripts. Each check writes one line naming
// the refused value and returns true when the surface must not be computed.
inline bool refuse(bool bad, const char* what, double value, const char* rule) {
  if (!bad) return false;
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << "Surface not calculated: " << what << " " << value << " " << rule;
  std::cout << s.str() << std::endl;
  return true;
}

// Below 0.05 the subdivision would not end, or not in useful time.
inline bool refuseDelta(double delta) {
  return refuse(!(std::isfinite(delta) && delta >= 0.05), "delta", delta,
                "is not a finite angle of at least 0.05");
}

inline bool refuseProbeRadius(double probeRadius) {
  return refuse(!(std::isfinite(probeRadius) && probeRadius >= 0.0), "probe radius",
                probeRadius, "is not finite and at least 0");
}

}  // namespace hullforge

#endif
