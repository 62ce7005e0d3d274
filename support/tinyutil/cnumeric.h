#ifndef QEL_SUPPORT_CNUMERIC_H
#define QEL_SUPPORT_CNUMERIC_H

// Numbers in files and messages never follow the process locale (the GUI calls
// setlocale(LC_ALL, "") at start). These helpers pin the "C" conventions; header-only, so the
// support libraries share them without linking one another.

#include <cstdlib>
#include <locale.h>

namespace qelsupport {

inline locale_t CLocale() {
  static locale_t const c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

// atof in the "C" locale: leading blanks skipped, as much of a number as is there, 0 when none.
inline double CAtof(char const* text) { return strtod_l(text, nullptr, CLocale()); }

// Switches the calling thread to the "C" locale for printf/scanf-family calls whose format the
// caller supplies; the previous thread locale comes back on destruction.
class CLocaleScope {
 public:
  CLocaleScope() : previous_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(previous_); }
  CLocaleScope(CLocaleScope const&) = delete;
  CLocaleScope& operator=(CLocaleScope const&) = delete;

 private:
  locale_t previous_;
};

}  // namespace qelsupport

#endif
