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

// A map file's header: the characters "MAP " at byte 208, as the map library checks it.
bool MapHeader(std::string const& head) { return head.size() >= 212 && head.compare(208, 4, "MAP ") == 0; }

// Whether the bytes hold one no text does: a NUL or a control character other than the blanks
// and line ends.
bool Binary(std::string const& head) {
  for (char c : head) {
    unsigned char const b = static_cast<unsigned char>(c);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\v' && b != '\f' && b != '\r') return true;
  }
  return false;
}

// The common binary kinds by the bytes they begin with.
struct Signature {
  char const* bytes;
  std::size_t size;
  char const* kind;
};
constexpr Signature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n", 8, "a PNG picture"},  {"\xff\xd8\xff", 3, "a JPEG picture"},
    {"GIF87a", 6, "a GIF picture"},              {"GIF89a", 6, "a GIF picture"},
    {"II*\0", 4, "a TIFF picture"},              {"MM\0*", 4, "a TIFF picture"},
    {"BM", 2, "a BMP picture"},                  {"%PDF-", 5, "a PDF document"},
    {"PK\x03\x04", 4, "a zip archive"},          {"BZh", 3, "bzip2-compressed"},
    {"\xfd" "7zXZ\0", 6, "xz-compressed"},        {"\x28\xb5\x2f\xfd", 4, "zstd-compressed"},
    {"\x7f" "ELF", 4, "a program"},
};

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

std::string ForeignFileTrouble(std::string const& path) {
  std::string head;
  if (Head(path, 4096, head) != 0 || !Binary(head)) return "";
  if (MapHeader(head)) return "it is a map file, to be given with --map";
  for (Signature const& s : kSignatures)
    if (head.compare(0, s.size, s.bytes, s.size) == 0) return std::string("it is ") + s.kind + ", no PDB or mmCIF text";
  return "it is binary, no PDB or mmCIF text";
}

std::string MapFileTrouble(std::string const& path, bool mtz) {
  std::string const trouble = InputFileTrouble(path);
  if (!trouble.empty()) return trouble;
  // The map library's header check: the characters "MAP " at byte 208.
  std::string head;
  if (int const error = Head(path, 212, head)) return std::strerror(error);
  if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1f && static_cast<unsigned char>(head[1]) == 0x8b)
    return "it is compressed";
  if (!mtz && !MapHeader(head)) return "it is not a map file";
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
