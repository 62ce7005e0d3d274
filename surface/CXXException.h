#ifndef QEL_SURFACE_CXXEXCEPTION_H
#define QEL_SURFACE_CXXEXCEPTION_H

#include <string>

#include "qel_export.h"

// The error of the solvent map and the Poisson-Boltzmann solver: a message that can print
// itself. Thrown by value, caught by reference; a catcher that reports it throws a copy on.
class QEL_EXPORT CXXException {
 public:
  explicit CXXException(std::string message);
  ~CXXException();

  // The message and a newline on standard output (a message ending in a newline therefore
  // leaves an empty line). Returns 0.
  int Report();

 private:
  std::string message;
};

#endif
