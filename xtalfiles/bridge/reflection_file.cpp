// MTZ files into clipper reflection lists, through the crystallographic file library.

#include "xtalfiles/bridge/xtalbridge.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "xtalfiles/bridge/bridge_support.h"
#include "xtalfiles/cmtzlib.h"
#include "xtalfiles/library_err.h"
#include "xtalfiles/zerv_parser.h"

namespace xtalbridge {

using detail::fatal;
using detail::library_error;

namespace {

// Reflections read from the table at a time.
constexpr int kBlock = 4096;
// The MTZ library's message "Symmetry".
constexpr int kMtzSymmetry = 11;

}  // namespace

// Reads MTZ files into clipper lists in a single pass over the reflections. open_read checks the
// header and keeps the space group, cell, resolution limit and index columns; import_hkl_info
// passes the first three on to a reflection list. Importing data only registers a sink and its
// columns in add_list, whose path is split by split_column_path and matched by
// column_name_matches. close_read then reads the records, hands them to the sinks and frees the
// file, so data lists are filled only once it, or the destructor, has run.
bool column_name_matches(const char* pattern, const char* text) {
  if (*pattern == '\0') return *text == '\0';
  if (*pattern == '*') {
    // The rest of the pattern is tried on each tail of the text, the empty one included, so "F*"
    // matches "F" as well as "FP".
    for (const char* t = text;; t++) {
      if (column_name_matches(pattern + 1, t)) return true;
      if (*t == '\0') return false;
    }
  }
  // The pattern character is not zero here, so equality means that the text has not ended either
  // and text + 1 stays within it.
  return *pattern == *text && column_name_matches(pattern + 1, text + 1);
}

namespace {

// The first SYMM record of the file's header whose operators cannot be read, as
// "SYMM record n (text)", or empty. The header's 80-character records start at the word that
// word 2 of the file gives, in either byte order.
std::string unreadable_symm_record(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char word[4];
  if (!in.seekg(4) || !in.read(reinterpret_cast<char*>(word), 4)) return "";
  // Bytes 0 0 1 0 read as 65536 in one order and 256 in the other. The VERS test below tells which
  // of the two leads to a header.
  const uint32_t starts[2] = {uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 | uint32_t(word[3]) << 24,
                              uint32_t(word[3]) | uint32_t(word[2]) << 8 | uint32_t(word[1]) << 16 | uint32_t(word[0]) << 24};
  const int verbosity = zerv_liberr_verbosity(-1);
  for (uint32_t start : starts) {
    if (start < 1 || start > INT32_MAX) continue;
    // A failed seek or read in the first byte order would otherwise make those of the second fail
    // too.
    in.clear();
    // Words count from 1 and hold 4 bytes: a start of 21 is byte 80.
    if (!in.seekg((std::streamoff(start) - 1) * 4)) continue;
    char record[81] = {0};
    if (!in.read(record, 80) || std::strncmp(record, "VERS", 4) != 0) continue;
    int number = 0;
    std::string found;
    // Silent while records are tried, since a failure to parse is expected here; the level saved
    // above is put back before returning.
    zerv_liberr_verbosity(0);
    // The count bounds the search in a header whose END record is missing.
    for (int n = 0; n < 100000 && in.read(record, 80) && std::strncmp(record, "END", 3) != 0; n++) {
      if (std::strncmp(record, "SYMM", 4) != 0) continue;
      number++;
      // Room for the parser's result, which is dropped; only whether it read any operator matters.
      float matrices[MTZ_MAX_SYMOPS * 16];
      // As the reader takes it: up to the first zero byte.
      if (zerv_symop_to_mat4_max(record + 4, record + strnlen(record, 80), matrices, MTZ_MAX_SYMOPS)) continue;
      std::string text(record + 4, 76);
      const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
      text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
      // Bytes that are no printable text show as "?".
      for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
      found = "SYMM record " + std::to_string(number) + " (" + text + ")";
      break;
    }
    zerv_liberr_verbosity(verbosity);
    // Returned even when empty: the header was found in this byte order, so the other is not
    // tried.
    return found;
  }
  return "";
}

}  // namespace

bool split_column_path(const std::string& path, std::string& crystal, std::string& dataset,
                       std::vector<std::string>& items) {
  const size_t open = path.find("/[");
  if (path.empty() || path[0] != '/' || open == std::string::npos || path.back() != ']') return false;
  const std::string head = path.substr(1, open - 1), inside = path.substr(open + 2, path.size() - open - 3);
  const size_t slash = head.find('/');
  if (slash == std::string::npos || head.find('/', slash + 1) != std::string::npos ||
      inside.find_first_of("[]/") != std::string::npos)
    return false;
  crystal = head.substr(0, slash);
  dataset = head.substr(slash + 1);
  items.clear();
  // Commas and blanks both separate and empty pieces are dropped, so "F, SIGF" gives two items.
  // Empty brackets give none and still return true; add_list then compares the count.
  for (size_t at = 0; at < inside.size();) {
    size_t end = inside.find_first_of(", ", at);
    if (end == std::string::npos) end = inside.size();
    if (end > at) items.push_back(inside.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

// The column pointers here and in the lists point into the MTZ structure, so they are good only
// while mtz is open.
struct ReflectionFile::State {
  MTZ* mtz = nullptr;
  std::string name;
  clipper::Spacegroup spacegroup;
  clipper::Cell cell;
  double limit = 0.0;
  // Kept when the file is closed and cleared by the next open_read.
  std::vector<clipper::String> labels;
  struct List {
    std::unique_ptr<Sink> sink;
    std::vector<MTZCOL*> columns;
  };
  std::vector<List> lists;
  MTZCOL* hkl[3] = {nullptr, nullptr, nullptr};

  // The lists go first, because their columns belong to the structure freed next.
  void close() {
    lists.clear();
    if (mtz) MtzFree(mtz);
    mtz = nullptr;
  }
  [[noreturn]] void fail(const std::string& text) {
    close();
    fatal(text);
  }
  // Throws without closing anything, as no file is open at that point.
  MTZ* need_file(const char* call) {
    if (!mtz) fatal(std::string("ReflectionFile: ") + call + ": no MTZ file is open");
    return mtz;
  }
  // Listing the reflections to the resolution limit walks a box of indices, |h| at most a/d
  // (likewise k and l): refused before clipper sizes it when it passes the grid bounds.
  void check_reflection_box() {
    const double edge[3] = {cell.a(), cell.b(), cell.c()};
    long long sizes[3];
    std::string shown;
    for (int i = 0; i < 3; i++) {
      const double most = std::floor(edge[i] / limit);
      // An edge of 100 A at 1.358 A gives |h| up to 73, so 147 indices. A quotient of INT_MAX or
      // more is not cast, since it may not fit; LLONG_MAX takes its place and makes grid_fits
      // refuse.
      sizes[i] = most < INT_MAX ? 2 * static_cast<long long>(most) + 1 : LLONG_MAX;
      shown += (i ? " x " : "") + (most < INT_MAX ? std::to_string(sizes[i]) : detail::number_text(2 * most + 1));
    }
    if (!detail::grid_fits(sizes))
      fail("ReflectionFile: MTZ file " + name + " would list its reflections on a box of " + shown +
           " indices, past " + std::to_string(INT_MAX));
  }
};

ReflectionFile::ReflectionFile() : state_(new State) {}

// Destroyed open, the reader finishes the file as close_read does, so that the lists imported
// are filled; a failure is reported on standard error, since a destructor cannot throw it.
ReflectionFile::~ReflectionFile() {
  if (state_->mtz) {
    try {
      close_read();
    } catch (const clipper::Message_fatal& fatal) {
      std::cerr << fatal.text() << std::endl;
    } catch (const std::exception& e) {
      std::cerr << "ReflectionFile: MTZ file " << state_->name << " not read to its end: " << e.what() << std::endl;
    } catch (...) {
      std::cerr << "ReflectionFile: MTZ file " << state_->name << " not read to its end" << std::endl;
    }
  }
  // Needed when close_read was left by an exception that did not pass through fail, such as one
  // thrown by a sink; otherwise the file is already closed.
  state_->close();
}

void ReflectionFile::open_read(const clipper::String& path) {
  State& s = *state_;
  s.close();
  s.labels.clear();
  s.name = path;
  std::string file = detail::literal_path(path, "ReflectionFile");
  // Cleared so that the code examined after MtzGet belongs to this call.
  zerv_errno = 0;
  s.mtz = MtzGet(file.c_str(), 0);
  if (!s.mtz) {
    std::string cause = library_error();
    // For a symmetry error the file is opened a second time, as plain bytes, to name the record at
    // fault. If none is found, the library's own text stays.
    if (zerv_errno == ZERV_ERRCODE(ZERV_ERRSYS_MTZ, ZERV_ERRLEVEL_ERROR, kMtzSymmetry)) {
      const std::string record = unreadable_symm_record(file);
      if (!record.empty()) cause = "cannot read its " + record;
    }
    s.fail("ReflectionFile: cannot read MTZ file " + path + ": " + cause);
  }
  MTZ* mtz = s.mtz;
  MtzAssignHKLtoBase(mtz);

  MTZXTAL* base = MtzXtalLookup(mtz, "HKL_base");
  // Without a crystal called HKL_base the first one supplies the cell. With no crystal at all
  // make_cell is not called, and the message ends in "(none)".
  if (!base) base = mtz->nxtal > 0 ? mtz->xtal[0] : nullptr;
  std::string why = "(none)";
  const bool cell_ok = base && detail::make_cell(base->cell, s.cell, why);
  if (!cell_ok) s.fail("ReflectionFile: MTZ file " + path + " has no valid cell " + why);

  const MTZSYMM& sym = mtz->symmetry;
  // Operators take precedence over the number, which serves only a file without any. Columns 0 to
  // 2 of each matrix are the rotation, column 3 the translation.
  if (sym.nsym > 0) {
    std::vector<clipper::RTop<>> operators;
    for (int i = 0; i < sym.nsym; i++) {
      clipper::Mat33<> rot;
      clipper::Vec3<> trn;
      for (int r = 0; r < 3; r++) {
        for (int k = 0; k < 3; k++) rot(r, k) = sym.symop[i][r][k];
        trn[r] = sym.symop[i][r][3];
      }
      operators.push_back(clipper::RTop<>(rot, trn));
    }
    if (!detail::crystallographic(operators))
      s.fail("ReflectionFile: MTZ file " + path + " has symmetry operators that form no space group");
    s.spacegroup = detail::spacegroup_of(operators);
  } else if (sym.spacegroup_num >= 1 && sym.spacegroup_num <= 230) {
    s.spacegroup = clipper::Spacegroup(clipper::Spgr_descr(sym.spacegroup_num));
  } else {
    s.fail("ReflectionFile: MTZ file " + path + " has neither symmetry operators nor a space-group number");
  }

  float smallest, largest;
  MtzResLimits(mtz, &smallest, &largest);
  if (!(largest > 0.0f) || !std::isfinite(largest))
    s.fail("ReflectionFile: MTZ file " + path + " has no resolution limit");
  // The limits are in 1/d squared, so 0.25 means 2 A and a limit of 1.9998 A. The slightly finer
  // value keeps the outermost reflections in the list despite rounding.
  s.limit = 0.9999 / std::sqrt(static_cast<double>(largest));

  int ix, is, ic[3];
  MtzFindInd(mtz, &ix, &is, ic);
  // The indices found are checked against the counts before use, here and for each column below.
  const MTZSET* hset = ix < mtz->nxtal && is < mtz->xtal[ix]->nset ? mtz->xtal[ix]->set[is] : nullptr;
  for (int j = 0; j < 3; j++) {
    MTZCOL* col = hset && ic[j] < hset->ncol ? hset->col[ic[j]] : nullptr;
    // A source above 0 is the column's position in the file's records, counted from 1; close_read
    // subtracts 1 to index a record.
    s.hkl[j] = col && col->type[0] == 'H' && col->source > 0 ? col : nullptr;
  }
  // Three different columns are required, so one column cannot serve as two indices.
  if (!s.hkl[0] || !s.hkl[1] || !s.hkl[2] || s.hkl[0] == s.hkl[1] || s.hkl[1] == s.hkl[2] || s.hkl[0] == s.hkl[2])
    s.fail("ReflectionFile: MTZ file " + path + " has no H, K and L columns");

  for (int x = 0; x < mtz->nxtal; x++)
    for (int d = 0; d < mtz->xtal[x]->nset; d++) {
      const MTZSET* set = mtz->xtal[x]->set[d];
      // Each entry is the path, a blank and the type letter, such as "/xtal/native/F F".
      for (int k = 0; k < set->ncol; k++)
        s.labels.push_back("/" + std::string(mtz->xtal[x]->xname) + "/" + set->dname + "/" + set->col[k]->label + " " +
                           set->col[k]->type);
    }
}

// The box check is made only when clipper is to generate the list; otherwise no reflections are
// enumerated here. The limit passed on is the one open_read derived from the file.
void ReflectionFile::import_hkl_info(clipper::HKL_info& target, bool generate) {
  State& s = *state_;
  s.need_file("import_hkl_info");
  if (generate) s.check_reflection_box();
  target.init(s.spacegroup, s.cell, clipper::Resolution(s.limit), generate);
}

const std::vector<clipper::String>& ReflectionFile::column_labels() const { return state_->labels; }

// The same vector as column_labels, type letters included. The reference stays good for the life
// of this object, but the next open_read changes what it holds.
const std::vector<clipper::String>& ReflectionFile::column_paths() const { return state_->labels; }

// Registers the sink and reads no reflections yet. A bad path, a wrong count or a missing column
// throws before the list is added, so the file stays open and the lists registered earlier are
// kept.
void ReflectionFile::add_list(std::unique_ptr<Sink> sink, const clipper::String& path, int size) {
  State& s = *state_;
  MTZ* mtz = s.need_file("import_hkl_data");
  // "/crystal/dataset/[items]"
  const std::string bad = "ReflectionFile: bad column path " + path + " for MTZ file " + s.name;
  std::string xpattern, dpattern;
  std::vector<std::string> items;
  if (!split_column_path(path, xpattern, dpattern, items)) fatal(bad);
  if (static_cast<int>(items.size()) != size)
    fatal("ReflectionFile: column path " + path + " names " + std::to_string(items.size()) +
          " columns where the list holds " + std::to_string(size) + " (MTZ file " + s.name + ")");
  State::List list;
  // Each item is searched for from the first crystal on and the first match in file order wins.
  // With wildcards, two items of one path can therefore come from different datasets.
  for (const std::string& item : items) {
    MTZCOL* found = nullptr;
    for (int x = 0; x < mtz->nxtal && !found; x++) {
      const MTZXTAL* xtal = mtz->xtal[x];
      if (!column_name_matches(xpattern.c_str(), xtal->xname)) continue;
      for (int d = 0; d < xtal->nset && !found; d++) {
        const MTZSET* set = xtal->set[d];
        if (!column_name_matches(dpattern.c_str(), set->dname)) continue;
        for (int k = 0; k < set->ncol && !found; k++)
          if (column_name_matches(item.c_str(), set->col[k]->label)) found = set->col[k];
      }
    }
    // A column with no position in the file's records has nothing to read, so it counts as
    // missing.
    if (!found || found->source <= 0)
      fatal("ReflectionFile: no column " + item + " of path " + path + " in MTZ file " + s.name);
    list.columns.push_back(found);
  }
  list.sink = std::move(sink);
  s.lists.push_back(std::move(list));
}

// Does nothing without an open file, so it can be called twice. With no lists registered it frees
// the file without reading any reflections.
void ReflectionFile::close_read() {
  State& s = *state_;
  if (!s.mtz) return;
  MTZ* mtz = s.mtz;
  const int ncol = mtz->ncol_file, nref = mtz->nref_file;
  if (!s.lists.empty() && ncol > 0) {
    const double radians = clipper::Util::pi() / 180.0;
    // Per list, the record positions of its columns and which hold phases in degrees.
    struct Plan {
      std::vector<int> at;
      std::vector<char> phase;
    };
    std::vector<Plan> plans;
    size_t widest = 0;
    for (const State::List& l : s.lists) {
      Plan p;
      for (const MTZCOL* col : l.columns) {
        p.at.push_back(col->source - 1);
        // Phase columns are in degrees in the file and are handed to clipper in radians.
        p.phase.push_back(col->type[0] == 'P');
      }
      widest = std::max(widest, p.at.size());
      plans.push_back(std::move(p));
    }
    const int h = s.hkl[0]->source - 1, k = s.hkl[1]->source - 1, l = s.hkl[2]->source - 1;
    // One block holds kBlock whole records: with 7 columns, 4096 x 7 = 28672 values.
    std::vector<float> block(static_cast<size_t>(kBlock) * static_cast<size_t>(ncol));
    std::vector<clipper::xtype> values(widest);
    const clipper::xtype nan = clipper::Util::nan();
    int read = 0;
    zerv_errno = 0;
    while (read < nref) {
      // The last block may be shorter: 10000 reflections are read as 4096, 4096 and 1808.
      const int count = std::min(kBlock, nref - read);
      const int want = count * ncol;
      if (MtzRrefl(mtz->input_file, want, block.data()) != want) {
        // The file layer's status names the cause (end of file, or a failed read).
        const int status = zerv_file_status(mtz->input_file);
        const char* cause = status ? zerv_strerror(ZERV_ERRCODE(ZERV_ERRSYS_FILE, ZERV_ERRLEVEL_ERROR, status)) : nullptr;
        // Earlier blocks have already reached the sinks, so the caller's lists are partly filled
        // when this throws.
        s.fail("ReflectionFile: MTZ file " + s.name + " is cut short: " + std::to_string(read) + " of " +
               std::to_string(nref) + " reflections read (" + (cause ? cause : "Read failed") + ")");
      }
      for (int r = 0; r < count; r++) {
        const float* rec = block.data() + static_cast<size_t>(r) * static_cast<size_t>(ncol);
        // Indices are stored as floats. The bound of 1.0e6, negated so that a NaN fails as well,
        // keeps the rounding and the cast to int below in range.
        const float fh = rec[h], fk = rec[k], fl = rec[l];
        // A reflection without a usable index is skipped.
        if (zerv_ismnf(mtz, fh) || zerv_ismnf(mtz, fk) || zerv_ismnf(mtz, fl) || !(std::fabs(fh) < 1.0e6f) ||
            !(std::fabs(fk) < 1.0e6f) || !(std::fabs(fl) < 1.0e6f))
          continue;
        const clipper::HKL hkl(static_cast<int>(std::lround(fh)), static_cast<int>(std::lround(fk)),
                               static_cast<int>(std::lround(fl)));
        for (size_t i = 0; i < plans.size(); i++) {
          const Plan& p = plans[i];
          for (size_t c = 0; c < p.at.size(); c++) {
            const float v = rec[p.at[c]];
            // The missing-value test is made on the raw value, before any scaling, and gives
            // clipper its own NaN. A phase of 180 becomes 3.14159.
            values[c] = zerv_ismnf(mtz, v) ? nan : (p.phase[c] ? v * radians : static_cast<clipper::xtype>(v));
          }
          // The values stand in the order of the path's items. The buffer is shared by all lists
          // and overwritten for the next, so a sink can use it only during the call.
          s.lists[i].sink->put(hkl, values.data());
        }
      }
      read += count;
    }
  }
  // Drops the sinks along with the file, so a further import needs a new open_read.
  s.close();
}

}  // namespace xtalbridge
