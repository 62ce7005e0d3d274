#include "examples/ribbon_snapshot/input_checks.h"

#include <fstream>
#include <system_error>

std::string PathTrouble(std::string const& path, std::filesystem::file_type& type) {
  std::error_code error;
  type = std::filesystem::status(path, error).type();
  if (type == std::filesystem::file_type::not_found || !error) return "";
  type = std::filesystem::file_type::none;
  return error.message();
}

std::string MapFileTrouble(std::string const& path, bool mtz) {
  std::filesystem::file_type type = std::filesystem::file_type::none;
  std::string const trouble = PathTrouble(path, type);
  if (!trouble.empty()) return trouble;
  if (type == std::filesystem::file_type::not_found) return "";
  if (type == std::filesystem::file_type::directory) return "it is a folder";
  if (type != std::filesystem::file_type::regular) return "it is not a regular file";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  // The map library's header check: the characters "MAP " at byte 208.
  char head[212] = {};
  in.read(head, sizeof head);
  std::streamsize const got = in.gcount();
  if (got >= 2 && static_cast<unsigned char>(head[0]) == 0x1f && static_cast<unsigned char>(head[1]) == 0x8b)
    return "it is compressed";
  if (!mtz && !(got == sizeof head && std::string(head + 208, 4) == "MAP ")) return "it is not a map file";
  return "";
}
