/*
 * Looks up and lists named settings held in one ordered map per type; a returned 0 may be a stored
 * value or a missing name.
 */
#include "support/settingsbag/paramsmanager.h"

#include <iostream>

CParamsManager::CParamsManager() = default;
CParamsManager::~CParamsManager() = default;

int CParamsManager::GetInt(std::string const& name) const {
  // find, unlike operator[], adds no entry for a missing name, which also lets the method be
  // const.
  auto const it = ints_.find(name);
  if (it != ints_.end()) return it->second;
  std::cout << "GetInt no value " << name << "\n";
  return 0;
}

float CParamsManager::GetFloat(std::string const& name) const {
  auto const it = floats_.find(name);
  if (it != floats_.end()) return it->second;
  std::cout << "GetFloat no value " << name << "\n";
  return 0.0f;
}

void CParamsManager::PrintElements(std::ostream& out) const {
  for (auto const& [name, value] : ints_) out << "int: " << name << " " << value << "\n";
  for (auto const& [name, value] : floats_) out << "float: " << name << " " << value << "\n";
}

void CParamsManager::PrintElements() const { PrintElements(std::cout); }
