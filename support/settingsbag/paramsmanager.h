#ifndef QEL_SUPPORT_PARAMSMANAGER_H
#define QEL_SUPPORT_PARAMSMANAGER_H

#include <iosfwd>
#include <map>
#include <string>

#include "qel_export.h"

// A store of named drawing settings: ints and floats, each found by its name. The two kinds are
// independent, so an int and a float may share a name. Names are ordered byte-wise.
class QEL_EXPORT CParamsManager {
 public:
  CParamsManager();
  ~CParamsManager();

  void SetInt(std::string const& name, int value) { ints_[name] = value; }
  void SetFloat(std::string const& name, float value) { floats_[name] = value; }

  // A missing name prints "GetInt no value <name>" (or GetFloat) on standard output and gives 0;
  // the store is not changed.
  int GetInt(std::string const& name) const;
  float GetFloat(std::string const& name) const;

  // "int: <name> <value>" lines in name order, then "float: <name> <value>" lines, in the
  // stream's current format.
  void PrintElements(std::ostream& out) const;
  void PrintElements() const;

 private:
  std::map<std::string, int> ints_;
  std::map<std::string, float> floats_;
};

#endif
