#ifndef QEL_TESTS_SURFACE_HULLFORGE_RECORDS_H
#define QEL_TESTS_SURFACE_HULLFORGE_RECORDS_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hullforgetest {

inline std::string BigEndian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A record as the record files hold it: length, data, zero padding, length.
inline std::string Record(const std::string& data, std::uint32_t length) {
  return BigEndian(length) + data + std::string(length - data.size(), '\0') + BigEndian(length);
}

// A record padded as the writer pads it: to at least 80 bytes and to a multiple of 4.
inline std::string Record(const std::string& data) {
  std::uint32_t length = data.size() < 80 ? 80 : static_cast<std::uint32_t>(data.size());
  length = (length + 3) / 4 * 4;
  return Record(data, length);
}

// 64 characters of text, filled with spaces.
inline std::string Text(std::string text) {
  text.resize(64, ' ');
  return Record(text);
}

inline std::string Floats(const std::vector<float>& values) {
  std::string data;
  for (float f : values) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    data += BigEndian(bits);
  }
  return Record(data);
}

inline std::string Ints(const std::vector<std::int32_t>& values) {
  std::string data;
  for (std::int32_t v : values) data += BigEndian(static_cast<std::uint32_t>(v));
  return Record(data);
}

}  // namespace hullforgetest

#endif
