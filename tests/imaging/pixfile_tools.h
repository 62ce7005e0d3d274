#ifndef QEL_TESTS_PIXFILE_TOOLS_H
#define QEL_TESTS_PIXFILE_TOOLS_H

// Debian's image programs (Pillow, ImageMagick, netpbm, libtiff's tools) as independent
// readers and writers of the files the tests compare with ours.

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/harness/capture.h"

namespace pixtools {

using Bytes = std::vector<unsigned char>;

inline char const kPython[] = "/usr/bin/python3";
inline char const kConvert[] = "/usr/bin/convert";

inline bool succeeds(std::string const& cmd) { return std::system(cmd.c_str()) == 0; }

inline bool have_pillow() {
  return succeeds(std::string(kPython) + " -c 'import PIL' >/dev/null 2>&1");
}
inline bool have_magick() { return succeeds(std::string(kConvert) + " -version >/dev/null 2>&1"); }
// A program on the PATH, e.g. one of netpbm's or libtiff's.
inline bool have_program(char const* name) {
  return succeeds(std::string("command -v ") + name + " >/dev/null 2>&1");
}

// Runs a shell command in the directory; its standard error goes to tool.log there.
inline bool run_in(qeltest::TempDir const& dir, std::string const& cmd) {
  return succeeds("cd " + dir.path() + " && { " + cmd + " ; } 2>tool.log");
}
inline std::string tool_log(qeltest::TempDir const& dir) {
  return qeltest::ReadFile(dir.file("tool.log"));
}

// Runs a Python script with the directory as its only argument.
inline int run_python(qeltest::TempDir const& dir, std::string const& script) {
  qeltest::WriteFile(dir.file("script.py"), script);
  std::string const cmd = std::string(kPython) + " " + dir.file("script.py") + " " + dir.path() +
                          " > " + dir.file("script.log") + " 2>&1";
  return std::system(cmd.c_str());
}

inline Bytes raw(qeltest::TempDir const& dir, std::string const& name) {
  std::string const s = qeltest::ReadFile(dir.file(name));
  return Bytes(s.begin(), s.end());
}

// Pillow's view of each file, converted to the given mode, left in <file>.raw.
inline int pillow_pixels(qeltest::TempDir const& dir,
                         std::vector<std::pair<std::string, std::string>> const& files_and_modes) {
  std::string list;
  for (auto const& f : files_and_modes) list += "('" + f.first + "', '" + f.second + "'),";
  return run_python(dir, "import sys\nfrom PIL import Image\nd = sys.argv[1]\n"
                         "for name, mode in [" + list + "]:\n"
                         "    im = Image.open(d + '/' + name)\n"
                         "    open(d + '/' + name + '.raw', 'wb').write(im.convert(mode).tobytes())\n");
}

// ImageMagick's view of a file, as 8-bit samples of the given kind (gray, rgb, rgba).
inline bool magick_pixels(qeltest::TempDir const& dir, std::string const& file, char const* kind,
                          Bytes& out) {
  std::string const cmd = std::string(kConvert) + " " + dir.file(file) + " -depth 8 " + kind +
                          ":" + dir.file(file + ".raw") + " 2>" + dir.file("convert.log");
  if (!succeeds(cmd)) return false;
  out = raw(dir, file + ".raw");
  return true;
}

}  // namespace pixtools

#endif
