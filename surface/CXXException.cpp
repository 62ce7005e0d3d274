/*
 * Keeps an error text and writes it to standard output on request, flushed.
 */
#include "surface/CXXException.h"

#include <iostream>
#include <utility>

CXXException::CXXException(std::string message) : message(std::move(message)) {}

CXXException::~CXXException() = default;

int CXXException::Report() {
  std::cout << message << "\n" << std::flush;
  return 0;
}
