#include "export/inkpage/zsortps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/tinyutil/cnumeric.h"

namespace {

// One depth-tagged line: its depth and its text, newline included (a view into the page).
struct valueline {
  double depth;
  std::string_view text;
};

// Farther (smaller depth) first; a depth that is no number before all others, so that the
// order stays a strict one.
struct sort_valueline {
  bool operator()(valueline const& a, valueline const& b) const {
    if (std::isnan(a.depth) || std::isnan(b.depth)) return std::isnan(a.depth) && !std::isnan(b.depth);
    return a.depth < b.depth;
  }
};

// The whole of a regular file; false when it cannot be opened or read.
bool ReadWhole(char const* path, std::string& page, struct stat& st) {
  int const fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    page.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    for (;;) {
      if (have == page.size()) page.resize(have + 65536);  // grew since fstat
      ssize_t const n = read(fd, &page[have], page.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      have += static_cast<std::size_t>(n);
    }
    page.resize(have);
  }
  close(fd);
  return ok;
}

bool WriteAll(int fd, std::string const& text) {
  char const* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t const n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Puts `text` in the place of `path` through a fresh file beside it with the original's owner and
// mode: the original is either replaced whole or left as it was.
bool Replace(std::string const& path, struct stat const& st, std::string const& text) {
  std::string const dir = path.substr(0, path.rfind('/') + 1);
  std::string temp = dir + ".zsortps.XXXXXX";
  int const fd = mkostemp(&temp[0], O_CLOEXEC);
  if (fd < 0) return false;
  if (fchown(fd, st.st_uid, st.st_gid) != 0) {
    // Not ours to give away; the file stays the caller's, as when it was written.
  }
  bool ok = fchmod(fd, st.st_mode & 07777) == 0 && WriteAll(fd, text);
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

// The depth after a "ZVALUE" tag at `tag` in the line: read from eight characters on, within the
// line only (0 when nothing is left there).
double DepthAt(std::string_view line, std::size_t tag) {
  std::size_t i = tag + 8;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' ||
                             line[i] == '\v' || line[i] == '\f'))
    ++i;
  if (i >= line.size() || line[i] == '\n') return 0.0;
  // A number never runs over the line's newline.
  return qelsupport::CAtof(line.data() + i);
}

// The last blank at or before `at`, or npos.
std::size_t BlankAtOrBefore(std::string_view line, std::ptrdiff_t at) {
  for (std::ptrdiff_t i = at; i >= 0; --i)
    if (line[static_cast<std::size_t>(i)] == ' ') return static_cast<std::size_t>(i);
  return std::string_view::npos;
}

void AppendNumber(std::string& out, double value) {
  char buffer[64];
  // Six significant digits, the shorter of plain and exponent form, never the locale's.
  auto const result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::general, 6);
  out.append(buffer, result.ptr);
}

// The line with the three numbers before its first "srgb" moved towards white by 1 - f; lines
// without such a colour as they are.
void AppendFaded(std::string& out, std::string_view line, double f) {
  std::size_t const npos = std::string_view::npos;
  std::size_t const t = line.find("srgb");
  if (t == npos || t < 6) return out.append(line.data(), line.size()), void();
  std::size_t const u = BlankAtOrBefore(line, static_cast<std::ptrdiff_t>(t) - 2);
  if (u == npos || u < 4) return out.append(line.data(), line.size()), void();
  std::size_t const w = BlankAtOrBefore(line, static_cast<std::ptrdiff_t>(u) - 2);
  if (w == npos || w < 2) return out.append(line.data(), line.size()), void();
  std::size_t e = BlankAtOrBefore(line, static_cast<std::ptrdiff_t>(w) - 2);
  if (e == npos) e = 0;

  // Read in turn from e; the "srgb" after them stops every read inside the line.
  double rgb[3];
  char const* p = line.data() + e;
  for (double& c : rgb) {
    char* end = nullptr;
    c = strtod_l(p, &end, qelsupport::CLocale());
    p = end;
  }
  out.append(line.data(), e);
  for (double c : rgb) {
    out += ' ';
    AppendNumber(out, f * c + (1.0 - f));
  }
  out += ' ';
  out.append(line.data() + t, line.size() - t);
}

}  // namespace

bool zsortps(std::string const& file_name, int depth_cue) {
  // Through links to the file itself, so the sorted page lands where the writer put it.
  char* resolved = realpath(file_name.c_str(), nullptr);
  if (resolved == nullptr) return false;
  std::string const path = resolved;
  std::free(resolved);

  std::string page;
  struct stat st;
  if (!ReadWhole(path.c_str(), page, st)) return false;
  std::string_view const all(page);

  // Everything up to the header's own "$F2psBegin" line is header, whatever its title holds.
  std::size_t head_end = 0;
  if (all.compare(0, 11, "$F2psBegin\n") == 0) {
    head_end = 11;
  } else {
    std::size_t const at = all.find("\n$F2psBegin\n");
    if (at != std::string_view::npos) head_end = at + 12;
  }

  std::vector<std::string_view> head, tail;
  std::vector<valueline> values;
  std::size_t start = 0;
  for (;;) {
    std::size_t const nl = all.find('\n', start);
    if (nl == std::string_view::npos) break;
    std::string_view const line = all.substr(start, nl + 1 - start);
    if (start < head_end) {
      head.push_back(line);
    } else if (std::size_t const tag = line.find("ZVALUE"); tag != std::string_view::npos) {
      values.push_back({DepthAt(line, tag), line});
    } else if (line.find("TEXT") != std::string_view::npos || !values.empty()) {
      tail.push_back(line);
    } else {
      head.push_back(line);
    }
    start = nl + 1;
  }
  if (values.empty()) return true;

  // Equal depths keep their order, so the same scene always gives the same page.
  std::stable_sort(values.begin(), values.end(), sort_valueline());

  std::string out;
  out.reserve(page.size() + (depth_cue ? values.size() * 16 : 0));
  for (std::string_view line : head) out.append(line.data(), line.size());
  if (depth_cue) {
    // The range of the finite depths: an infinite depth or none fades nothing and is faded by
    // nothing.
    double first = 0.0, last = 0.0;
    bool any = false;
    for (valueline const& v : values)
      if (std::isfinite(v.depth)) {
        first = any ? std::min(first, v.depth) : v.depth;
        last = any ? std::max(last, v.depth) : v.depth;
        any = true;
      }
    double const range = last - first;
    for (valueline const& v : values) {
      if (!std::isfinite(v.depth)) {
        out.append(v.text.data(), v.text.size());
        continue;
      }
      // One depth for all: nothing is farther than anything else, so nothing fades.
      double const f = range > 0.0 ? (v.depth - first) / range : 1.0;
      AppendFaded(out, v.text, f);
    }
  } else {
    for (valueline const& v : values) out.append(v.text.data(), v.text.size());
  }
  for (std::string_view line : tail) out.append(line.data(), line.size());
  out.append(all.substr(start));  // what follows the last newline, as it was

  return Replace(path, st, out);
}
