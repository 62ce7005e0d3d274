#include "examples/ribbon_snapshot/input_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace {

// The first bytes of a file, as many as it holds up to `size`; the system's error number when it
// cannot be opened (not ours to read), else 0.
int Head(std::string const& path, std::size_t size, std::string& head) {
  // Not to wait on what was put in the regular file's place since it was looked at.
  int const fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  head.assign(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    ssize_t const n = read(fd, &head[got], size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  head.resize(got);
  return 0;
}

}  // namespace

std::string PathTrouble(std::string const& path, std::filesystem::file_type& type) {
  std::error_code error;
  type = std::filesystem::status(path, error).type();
  if (type == std::filesystem::file_type::not_found || !error) return "";
  type = std::filesystem::file_type::none;
  return error.message();
}

std::string InputFileTrouble(std::string const& path) {
  std::filesystem::file_type type = std::filesystem::file_type::none;
  std::string const trouble = PathTrouble(path, type);
  if (!trouble.empty()) return trouble;
  if (type == std::filesystem::file_type::not_found) {
    // "Not a directory" where a part of the path is a file.
    std::error_code error;
    if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found && error)
      return error.message();
    return std::strerror(ENOENT);
  }
  if (type == std::filesystem::file_type::directory) return "it is a folder";
  if (type != std::filesystem::file_type::regular) return "it is not a regular file";
  return "";
}

std::string CoordinateFileTrouble(std::string const& path) {
  std::string const trouble = InputFileTrouble(path);
  if (!trouble.empty()) return trouble;
  // An MTZ file begins with "MTZ "; mmdb2 would call it a file of unknown type.
  // One it cannot open is the reader's to refuse, in the system's words.
  std::string head;
  if (Head(path, 4, head) == 0 && head == "MTZ ") return "it is an MTZ file, to be given with --map";
  return "";
}

std::string MapFileTrouble(std::string const& path, bool mtz) {
  std::string const trouble = InputFileTrouble(path);
  if (!trouble.empty()) return trouble;
  // The map library's header check: the characters "MAP " at byte 208.
  std::string head;
  if (int const error = Head(path, 212, head)) return std::strerror(error);
  if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1f && static_cast<unsigned char>(head[1]) == 0x8b)
    return "it is compressed";
  if (!mtz && !(head.size() == 212 && head.compare(208, 4, "MAP ") == 0)) return "it is not a map file";
  return "";
}

bool SameFile(std::string const& a, std::string const& b) {
  std::error_code error;
  bool const same = std::filesystem::equivalent(a, b, error);
  if (!error) return same;
  // One of them names nothing (yet): their names once every link is followed.
  auto resolved = [](std::string const& path) {
    std::error_code ignored;
    std::filesystem::path const canonical = std::filesystem::weakly_canonical(path, ignored);
    if (!ignored) return canonical;
    return std::filesystem::absolute(path, ignored).lexically_normal();
  };
  return resolved(a) == resolved(b);
}
