// Map files into and out of clipper maps, through the crystallographic file library.

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "xtalfiles/bridge/bridge_support.h"
#include "xtalfiles/bridge/xtalbridge.h"
#include "xtalfiles/cmaplib.h"
#include "xtalfiles/library_err.h"

namespace xtalbridge {

using detail::fatal;

namespace {

// How far a written map's steps and origin may lie from whole grid units.
constexpr double kWhole = 1.0e-4;

// Carries density between map files and clipper maps, both ways. Reading starts in open_read,
// which checks the header and puts the box in x, y, z; import_xmap and import_nxmap then take
// their values through read_rows, which turns columns, rows and sections into grid coordinates.
// Writing runs open_write, set_cell, export_nxmap, close_write, and a write error may show only in
// the last. One State holds both handles, and either open first closes what was open, so an object
// serves one file at a time.
std::string triple(const int v[3]) {
  return std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]);
}

// The tolerance is in grid units: a translation of 1/3 on 48 points lands on 16 and passes, on 50
// points it lands on 16.67 and fails.
bool on_grid(double v) { return std::fabs(v - std::round(v)) < 1.0e-6; }

// Clears the library's last error, so that a later error-level code is this call's.
void clear_errors() { zerv_errno = 0; }
// The severity is taken from bits 16 to 23 of the code, so codes below the error level do not
// count.
bool error_raised() { return ((zerv_errno >> 16) & 0xFF) >= ZERV_ERRLEVEL_ERROR; }

}  // namespace

// The name is that of the file opened last, for reading or writing. The header values outlive the
// handle: they are replaced by the next open_read, not cleared by closing.
struct DensityMapFile::State {
  MapFile* in = nullptr;
  MapFile* out = nullptr;
  std::string name;
  // The checked header of the map read, with the box in x, y, z.
  clipper::Cell cell;
  int sampling[3] = {0, 0, 0};
  // Entries count from 1 (x) to 3 (z), so each use as an index subtracts 1.
  int order[3] = {1, 2, 3};  // the axis along columns, rows and sections
  int dim[3] = {0, 0, 0};    // columns, rows, sections
  int start[3] = {0, 0, 0};  // first column, row and section
  // The values of start and dim rearranged by order: with order 2 1 3, lowest[1] is start[0].
  int lowest[3] = {0, 0, 0};  // the box in x, y, z
  int extent[3] = {0, 0, 0};
  // The map written.
  clipper::Cell out_cell;
  bool out_cell_set = false;

  // Errors raised while closing are not looked at here; close_write does its own closing in order
  // to report them. The handles are cleared, so a second call does nothing.
  void close() {
    if (in) zerv_cmap_close(in);
    in = nullptr;
    if (out) zerv_cmap_close(out);
    out = nullptr;
  }
  // Closes before throwing, since fatal does not return; a later import then finds no file open.
  [[noreturn]] void fail(const std::string& text) {
    close();
    fatal(text);
  }
  // Throws through fatal rather than fail, so a call made in the wrong mode leaves the file that
  // is open untouched.
  MapFile* need_read(const char* call) {
    if (!in) fatal(std::string("DensityMapFile: ") + call + ": no map file is open for reading");
    return in;
  }
  MapFile* need_write(const char* call) {
    if (!out) fatal(std::string("DensityMapFile: ") + call + ": no map file is open for writing");
    return out;
  }

  // Every row of the file in file order: its first point's grid coordinate in x, y, z, the
  // axis (0, 1 or 2) the row runs along, and its values.
  template <class PutRow>
  void read_rows(PutRow put_row);
  clipper::Spacegroup spacegroup();
  void import_xmap(clipper::Xmap<float>& xmap, bool* held);
};

// One buffer serves all sections, so the values handed to put_row last only for that call.
template <class PutRow>
void DensityMapFile::State::read_rows(PutRow put_row) {
  const int mode = zerv_cmap_get_datamode(in);
  const size_t count = static_cast<size_t>(dim[0]) * static_cast<size_t>(dim[1]);
  std::vector<float> reals(count);
  // Stays empty for mode 2, whose sections are read straight into reals. Mode 0 goes through these
  // bytes and is widened afterwards. open_read lets no third mode through, so the two branches
  // suffice.
  std::vector<int8_t> bytes(mode == ZERV_FLOAT32 ? 0 : count);
  void* buffer = mode == ZERV_FLOAT32 ? static_cast<void*>(reals.data()) : static_cast<void*>(bytes.data());
  clear_errors();
  // Going back to the first section lets one open file be imported more than once.
  if (zerv_cmap_seek_section(in, 0, SEEK_SET) != 0) fail("DensityMapFile: cannot read map file " + name + ": " + detail::library_error());
  int at[3];
  for (int s = 0; s < dim[2]; s++) {
    if (zerv_cmap_read_section(in, buffer) != 1)
      fail("DensityMapFile: map file " + name + " is cut short at section " + std::to_string(s) + " of " +
           std::to_string(dim[2]));
    // Mode 0 holds signed bytes, as other programs write them.
    if (mode != ZERV_FLOAT32)
      for (size_t i = 0; i < count; i++) reals[i] = static_cast<float>(bytes[i]);
    // With order 2 1 3 and start 10 20 0, row 5 of section 0 begins at x = 20 + 5 = 25, y = 10, z
    // = 0, and runs along y.
    at[order[2] - 1] = start[2] + s;
    at[order[0] - 1] = start[0];
    for (int r = 0; r < dim[1]; r++) {
      at[order[1] - 1] = start[1] + r;
      put_row(clipper::Coord_grid(at[0], at[1], at[2]), order[0] - 1, reals.data() + static_cast<size_t>(r) * dim[0],
              dim[0]);
    }
  }
}

// Symmetry records take precedence; the header's space-group number is consulted only when there
// are none, or when all are blank.
clipper::Spacegroup DensityMapFile::State::spacegroup() {
  std::vector<clipper::RTop<>> operators;
  const int records = zerv_cmap_num_symop(in);
  if (records > 0 && zerv_cmap_seek_symop(in, 0, SEEK_SET) != 0)
    fail("DensityMapFile: cannot read the symmetry records of map file " + name);
  for (int i = 0; i < records; i++) {
    char record[ZERV_MAP_SYMOP_LENGTH + 1];
    if (zerv_cmap_get_symop(in, record) != 1)
      fail("DensityMapFile: cannot read the symmetry records of map file " + name);
    std::string text(record);
    // Blank records add no operator but still count in the numbering, so a message gives the
    // record's position in the file.
    if (text.find_first_not_of(' ') == std::string::npos) continue;
    const std::string which = "symmetry record " + std::to_string(i + 1) + " of map file " + name;
    // Binary bytes never reach clipper's parser, whose message would show them.
    for (unsigned char c : text)
      if ((c < 0x20 || c > 0x7e) && c != '\t') fail("DensityMapFile: " + which + " is not text");
    // Clipper's own exception is replaced by one that names the record and the file, and fail
    // closes the map on the way.
    try {
      operators.push_back(clipper::RTop_frac(text));
    } catch (const clipper::Message_fatal&) {
      fail("DensityMapFile: cannot read " + which + ": " + text.substr(0, text.find_last_not_of(' ') + 1));
    }
  }
  if (!operators.empty()) {
    if (!detail::crystallographic(operators))
      fail("DensityMapFile: map file " + name + " has symmetry records that form no space group");
    return detail::spacegroup_of(operators);
  }
  const int number = zerv_cmap_get_spacegroup(in);
  // Zero is taken as P1, like 1; numbers below 0 or above 230 end in the failure below.
  if (number == 0 || number == 1) return clipper::Spacegroup(clipper::Spacegroup::P1);
  if (number > 1 && number <= 230) return clipper::Spacegroup(clipper::Spgr_descr(number));
  fail("DensityMapFile: map file " + name + " has neither symmetry records nor a space-group number (" +
       std::to_string(number) + ")");
}

DensityMapFile::DensityMapFile() : state_(new State) {}

// A destructor cannot report a failed write, so a writer that needs to know must call close_write
// first.
DensityMapFile::~DensityMapFile() { state_->close(); }

// Reads and checks the header only; the density waits for an import. Each refusal goes through
// fail, so the file does not stay open after a throw.
void DensityMapFile::open_read(const clipper::String& path) {
  State& s = *state_;
  s.close();
  s.name = path;
  const std::string file = detail::literal_path(path, "DensityMapFile");
  clear_errors();
  s.in = zerv_cmap_open(file.c_str(), 0);
  if (!s.in) s.fail("DensityMapFile: cannot read map file " + path + ": " + detail::library_error());
  MapFile* map = s.in;
  const std::string of = "DensityMapFile: map file " + path;

  const int mode = zerv_cmap_get_datamode(map);
  if (mode != ZERV_BYTE && mode != ZERV_FLOAT32)
    s.fail(of + " has data mode " + std::to_string(mode) + "; only modes 0 and 2 are read");
  zerv_cmap_get_order(map, s.order);
  bool seen[3] = {false, false, false};
  for (int i = 0; i < 3; i++) {
    const int axis = s.order[i];
    // The order must be a permutation: 1 1 3 is refused at its second 1. Otherwise read_rows would
    // index outside its coordinates or leave one of them unset.
    if (axis < 1 || axis > 3 || seen[axis - 1]) s.fail(of + " has axis order " + triple(s.order) + ", no order of 1 2 3");
    seen[axis - 1] = true;
  }
  zerv_cmap_get_grid(map, s.sampling);
  if (s.sampling[0] < 1 || s.sampling[1] < 1 || s.sampling[2] < 1)
    s.fail(of + " has sampling " + triple(s.sampling) + ", below 1");
  float cell[6];
  zerv_cmap_get_cell(map, cell);
  std::string why;
  if (!detail::make_cell(cell, s.cell, why)) s.fail(of + " has no valid cell " + why);

  zerv_cmap_get_dim(map, s.dim);
  zerv_cmap_get_origin(map, s.start);
  long long box[3], cell_grid[3];
  bool fits = true;
  for (int i = 0; i < 3; i++) {
    const int axis = s.order[i] - 1;
    s.lowest[axis] = s.start[i];
    s.extent[axis] = s.dim[i];
    box[i] = s.dim[i];
    cell_grid[i] = s.sampling[i];
    // The last coordinate along the axis, formed in 64 bits because start plus dim can pass the
    // int range. box() and read_rows later compute it in int.
    fits = fits && static_cast<int64_t>(s.start[i]) + s.dim[i] - 1 <= INT_MAX;
  }
  // grid_fits also refuses a box dimension below 1, so an open map has at least one point.
  if (!fits || !detail::grid_fits(box) || !detail::grid_fits(cell_grid))
    s.fail(of + " has grid sizes past " + std::to_string(INT_MAX) + " points");
}

// Without a flag to set, no record of reached points is kept and mates are not compared.
void DensityMapFile::import_xmap(clipper::Xmap<float>& xmap) { state_->import_xmap(xmap, nullptr); }

// The flag turns false when two file points that fall on one point of the map carry different
// bits. The import still completes, and the value read last stays.
void DensityMapFile::import_xmap(clipper::Xmap<float>& xmap, bool& file_points_held) {
  state_->import_xmap(xmap, &file_points_held);
}

// Both corners belong to the box, hence the - 1: a lowest of 10 with an extent of 5 gives 10 to
// 14.
clipper::Grid_range DensityMapFile::box() const {
  const State& s = *state_;
  return clipper::Grid_range(clipper::Coord_grid(s.lowest[0], s.lowest[1], s.lowest[2]),
                             clipper::Coord_grid(s.lowest[0] + s.extent[0] - 1, s.lowest[1] + s.extent[1] - 1,
                                                 s.lowest[2] + s.extent[2] - 1));
}

void DensityMapFile::State::import_xmap(clipper::Xmap<float>& xmap, bool* held) {
  State& s = *this;
  s.need_read("import_xmap");
  const clipper::Spacegroup spacegroup = s.spacegroup();
  // Every operator must take grid points to grid points, or clipper finds no asymmetric unit.
  for (int k = 0; k < spacegroup.num_symops(); k++) {
    const clipper::Symop& op = spacegroup.symop(k);
    bool fits = true;
    for (int i = 0; i < 3; i++) {
      // A translation of 1/2 on 45 points gives 22.5 and is refused. An operator that turns y into
      // x needs samplings that divide: 48 on x and 60 on y give 48/60 = 0.8, also refused.
      fits = fits && on_grid(op.trn()[i] * s.sampling[i]);
      for (int j = 0; j < 3; j++) fits = fits && on_grid(op.rot()(i, j) * s.sampling[i] / s.sampling[j]);
    }
    if (!fits)
      s.fail("DensityMapFile: map file " + s.name + " has sampling " + triple(s.sampling) +
             ", which does not suit space group " + spacegroup.symbol_hm());
  }
  xmap.init(spacegroup, s.cell, clipper::Grid_sampling(s.sampling[0], s.sampling[1], s.sampling[2]));
  // Each row walked from its first point: a step along an axis looks its point up afresh only
  // where it leaves the asymmetric unit's box.
  clipper::Xmap<float>::Map_reference_coord ref(xmap);
  // Which points of the map a file point has reached, when asked whether mates agree.
  clipper::Xmap<unsigned char> reached;
  if (held) {
    *held = true;
    // Built with the group, cell and sampling of xmap, because it is indexed below with a
    // reference made for xmap.
    reached.init(spacegroup, s.cell, xmap.grid_sampling());
    reached = 0;
  }
  // The comparison must come before the store, which overwrites the earlier value. The first
  // arrival at a point only marks it; 1.5 met by 1.5 keeps the flag, a later 1.6 clears it.
  auto put = [&](float value) {
    if (held) {
      unsigned char& seen = reached[ref];
      // Compared bit for bit: a NaN meets its own bits.
      if (seen && std::memcmp(&xmap[ref], &value, sizeof value) != 0) *held = false;
      seen = 1;
    }
    xmap[ref] = value;
  };
  s.read_rows([&](const clipper::Coord_grid& first, int axis, const float* values, int n) {
    // Turned away here because values[0] is read before the loop.
    if (n < 1) return;
    ref.set_coord(first);
    put(values[0]);
    for (int c = 1; c < n; c++) {
      if (axis == 0)
        ref.next_u();
      else if (axis == 1)
        ref.next_v();
      else
        ref.next_w();
      put(values[c]);
    }
  });
}

// Stores the file's box as it stands, without applying symmetry, so the symmetry records are not
// read.
void DensityMapFile::import_nxmap(clipper::NXmap<double>& nxmap) {
  State& s = *state_;
  s.need_read("import_nxmap");
  const clipper::Grid_range range = box();
  const clipper::Coord_grid low = range.min();
  nxmap.init(s.cell, clipper::Grid_sampling(s.sampling[0], s.sampling[1], s.sampling[2]), range);
  s.read_rows([&](const clipper::Coord_grid& first, int axis, const float* values, int n) {
    // The map's own coordinates start at 0: in a box whose lowest x is 10, a file point at x = 12
    // is stored at 2.
    clipper::Coord_grid at = first - low;
    for (int c = 0; c < n; c++, at[axis]++) nxmap.set_data(at, values[c]);
  });
}

// Only the handle goes; box() still answers from the header values kept.
void DensityMapFile::close_read() {
  State& s = *state_;
  if (s.in) zerv_cmap_close(s.in);
  s.in = nullptr;
}

void DensityMapFile::open_write(const clipper::String& path) {
  State& s = *state_;
  s.close();
  s.name = path;
  // The cell of an earlier file is dropped, so set_cell has to be called after each open_write and
  // before export_nxmap.
  s.out_cell_set = false;
  const std::string file = detail::literal_path(path, "DensityMapFile");
  clear_errors();
  s.out = zerv_cmap_open(file.c_str(), 1);
  if (!s.out || error_raised()) s.fail("DensityMapFile: cannot write map file " + path + ": " + detail::library_error());
}

void DensityMapFile::set_cell(const clipper::Cell& cell) {
  State& s = *state_;
  s.need_write("set_cell");
  s.out_cell = cell;
  s.out_cell_set = true;
}

// Works out the sampling and origin from the map's grid operator and the cell set, and checks them
// before any header field is set. A refusal closes the file, so another attempt starts again at
// open_write.
void DensityMapFile::export_nxmap(const clipper::NXmap<double>& nxmap) {
  State& s = *state_;
  MapFile* map = s.need_write("export_nxmap");
  const std::string of = "DensityMapFile: map for file " + s.name;
  if (!s.out_cell_set) s.fail(of + " has no cell set");
  const clipper::Grid& grid = nxmap.grid();
  const int dim[3] = {grid.nu(), grid.nv(), grid.nw()};
  if (nxmap.is_null() || dim[0] < 1 || dim[1] < 1 || dim[2] < 1) s.fail(of + " is empty");

  // The fractional step along each grid axis, and the fractional position of grid point 0.
  const clipper::Mat33<> frac = s.out_cell.matrix_frac();
  const clipper::RTop<>& grid_orth = nxmap.operator_grid_orth();
  // Column j is the fractional move made by one grid step along axis j: 1 A steps along the edges
  // of a 100 A cube give 0.01 on the diagonal and 0 elsewhere.
  const clipper::Mat33<> step = frac * grid_orth.rot();
  const clipper::Vec3<> zero = frac * grid_orth.trn();
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      if (i != j && !(std::fabs(step(i, j)) <= kWhole * std::fabs(step(i, i))))
        s.fail(of + ": its grid axes do not run along the cell's edges");
  int sampling[3], origin[3];
  for (int i = 0; i < 3; i++) {
    // A step of 0.01 gives 100 points per cell. A step of 0.0103 gives 97.09, rounded to 97, and
    // 97 steps cover 0.9991 of the edge, outside kWhole. A zero step fails as not finite, a
    // reversed axis as below 1.
    const double per_cell = 1.0 / step(i, i);
    const double whole = std::round(per_cell);
    if (!std::isfinite(per_cell) || whole < 1.0 || whole > INT_MAX || std::fabs(step(i, i) * whole - 1.0) > kWhole)
      s.fail(of + ": its grid step is no whole part of the cell edge along axis " + std::to_string(i + 1));
    sampling[i] = static_cast<int>(whole);
    // The origin in grid units, which may be negative: a fractional position of -0.05 on 100
    // points gives -5.
    const double first = zero[i] * sampling[i];
    if (!(std::fabs(first - std::round(first)) <= kWhole) || std::fabs(first) > INT_MAX)
      s.fail(of + ": its origin lies off the cell's sampling along axis " + std::to_string(i + 1));
    origin[i] = static_cast<int>(std::round(first));
  }

  const float cell[6] = {static_cast<float>(s.out_cell.a()),
                         static_cast<float>(s.out_cell.b()),
                         static_cast<float>(s.out_cell.c()),
                         static_cast<float>(s.out_cell.alpha_deg()),
                         static_cast<float>(s.out_cell.beta_deg()),
                         static_cast<float>(s.out_cell.gamma_deg())};
  // Columns along x, rows along y and sections along z, which is the order in which the loops
  // below fill each section, u fastest.
  const int order[3] = {1, 2, 3};
  clear_errors();
  zerv_cmap_set_cell(map, cell);
  zerv_cmap_set_grid(map, sampling);
  zerv_cmap_set_origin(map, origin);
  zerv_cmap_set_order(map, order);
  zerv_cmap_set_dim(map, dim);
  // Written as P1 with the identity alone, so a reader takes the box as it is.
  zerv_cmap_set_spacegroup(map, 1);
  zerv_cmap_set_datamode(map, ZERV_FLOAT32);
  zerv_cmap_set_title(map, "clipper NXmap");
  zerv_cmap_set_symop(map, "X, Y, Z");
  std::vector<float> section(static_cast<size_t>(dim[0]) * static_cast<size_t>(dim[1]));
  for (int w = 0; w < dim[2]; w++) {
    size_t i = 0;
    for (int v = 0; v < dim[1]; v++)
      for (int u = 0; u < dim[0]; u++) section[i++] = static_cast<float>(nxmap.get_data(clipper::Coord_grid(u, v, w)));
    // The error code was cleared before the header fields were set, so an error raised by one of
    // those calls is caught here too, at the first section.
    if (zerv_cmap_write_section(map, section.data()) != 1 || error_raised())
      s.fail("DensityMapFile: cannot write map file " + s.name + ": " + detail::library_error());
  }
}

// Closing can itself raise an error, so the code is cleared before it and examined after. The
// handle is cleared before the throw, which keeps the destructor from closing it twice. Without an
// open file this does nothing.
void DensityMapFile::close_write() {
  State& s = *state_;
  if (!s.out) return;
  clear_errors();
  zerv_cmap_close(s.out);
  s.out = nullptr;
  if (error_raised()) fatal("DensityMapFile: cannot write map file " + s.name + ": " + detail::library_error());
}

}  // namespace xtalbridge
