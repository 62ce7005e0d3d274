#ifndef QEL_GEOMETRY_SIMPLECONNECTION_H
#define QEL_GEOMETRY_SIMPLECONNECTION_H

#include <string>

#include "geometry/cartesian.h"
#include "qel_export.h"

// A segment between two points with a text label, read member by member by the drawing code.
class QEL_EXPORT SimpleConnection {
 public:
  Cartesian first;
  Cartesian second;
  std::string label;

  SimpleConnection();
  SimpleConnection(Cartesian const& first, Cartesian const& second, std::string const& label);
  ~SimpleConnection();
};

#endif
