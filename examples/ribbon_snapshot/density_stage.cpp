#include "examples/ribbon_snapshot/density_stage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <tuple>
#include <utility>

#include <pthread.h>

#include "examples/ribbon_snapshot/input_checks.h"
#include "examples/ribbon_snapshot/redirected.h"
#include "examples/ribbon_snapshot/residue_rules.h"
#include "examples/ribbon_snapshot/snapshot.h"
#include "geometry/cartesian.h"
#include "maps/CXMapIsoSurface.h"
#include "maps/clip_map_points.h"
#include "xtalfiles/bridge/xtalbridge.h"
#include "xtalfiles/cmtzlib.h"

void WireMap::update_map_triangles() {
  // Nothing to clip to: the whole box's wire.
  if (clip_positions.empty()) return QelXMap::update_map_triangles();
  CXMapIsoSurface<float> engine;
  engine.GenerateChickenWire_from_Xmap(xmap, contour_level, radius, centre, held_, clip_positions, clip_radius);
  line_vertices = engine.TakeChickenVertices();
  line_vertices = ClipMapPoints(line_vertices, clip_positions, clip_radius);
  FillPrimitives();
}

namespace {

constexpr double kPi = 3.141592653589793;
// The wire is kept within this of the atoms.
constexpr float kClipRadius = 2.5f;

// "/crystal/dataset/label type" of a column listing: its path, label and type.
struct Column {
  std::string prefix, label, type;
};
Column Split(std::string const& listed) {
  Column c;
  std::size_t const blank = listed.rfind(' ');
  std::string const path = blank == std::string::npos ? listed : listed.substr(0, blank);
  if (blank != std::string::npos) c.type = listed.substr(blank + 1);
  std::size_t const slash = path.rfind('/');
  c.prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  c.label = slash == std::string::npos ? path : path.substr(slash + 1);
  return c;
}

// A difference map's columns (mFo-DFc as refmac, buster and phenix label them): never drawn
// unless named.
bool IsDifference(Column const& c) {
  for (char const* label : {"DELFWT", "PHDELWT", "PHDELFWT", "FOFCWT", "PHFOFCWT"})
    if (c.label == label) return true;
  return false;
}

std::vector<Column> ColumnsOf(std::string const& mtz) {
  xtalbridge::ReflectionFile file;
  file.open_read(mtz);
  std::vector<Column> columns;
  for (clipper::String const& listed : file.column_labels()) columns.push_back(Split(listed));
  file.close_read();
  return columns;
}

// The amplitude and phase columns the map is computed from when none are named, as the labels
// the map is computed from: full paths when both are of one dataset, else plain labels. In
// order: a refinement program's 2mFo-DFc map, FWT with PHWT (refmac) or 2FOFCWT with PH2FOFCWT
// (phenix); an amplitude followed directly by a phase of its dataset; the first amplitude and the
// first phase. A difference map's columns are passed over. Empty when the file has none.
std::pair<std::string, std::string> DefaultAmplitudeAndPhase(std::vector<Column> const& columns,
                                                             std::string& names) {
  Column const* f = nullptr;
  Column const* phi = nullptr;
  using Pair = std::pair<char const*, char const*>;
  for (auto const& [f_label, phi_label] : {Pair{"FWT", "PHWT"}, Pair{"2FOFCWT", "PH2FOFCWT"}}) {
    f = phi = nullptr;
    // Both of one dataset where a dataset holds both (a file of two refinements), else the first
    // of each.
    for (Column const& a : columns)
      for (Column const& b : columns)
        if (!f && a.label == f_label && a.type == "F" && b.label == phi_label && b.type == "P" && a.prefix == b.prefix)
          f = &a, phi = &b;
    for (Column const& c : columns) {
      if (!f && c.label == f_label && c.type == "F") f = &c;
      if (!phi && c.label == phi_label && c.type == "P") phi = &c;
    }
    if (f && phi) break;
  }
  if (!f || !phi) {
    f = phi = nullptr;
    for (std::size_t k = 0; k + 1 < columns.size() && !f; ++k)
      if (columns[k].type == "F" && columns[k + 1].type == "P" && columns[k].prefix == columns[k + 1].prefix &&
          !IsDifference(columns[k]) && !IsDifference(columns[k + 1]))
        f = &columns[k], phi = &columns[k + 1];
  }
  for (Column const& c : columns) {
    if (!f && c.type == "F" && !IsDifference(c)) f = &c;
    if (!phi && c.type == "P" && !IsDifference(c)) phi = &c;
  }
  if (!f || !phi) return {};
  names = f->label + "," + phi->label;
  if (f->prefix == phi->prefix) return {f->prefix + f->label, phi->prefix + phi->label};
  return {f->label, phi->label};
}

// The columns --columns takes, by type: "its amplitude columns (type F): FP, FWT; (type G): F(+),
// F(-); (type D): DANO; its phase columns (type P): PHWT", for a message about columns that could
// not be taken.
std::string ColumnsListed(std::vector<Column> const& columns) {
  auto of_type = [&](char const* type) {
    std::string listed;
    for (Column const& c : columns)
      if (c.type == type) listed += (listed.empty() ? "" : ", ") + c.label;
    return listed;
  };
  std::string amplitudes;
  for (char const* type : {"F", "G", "D"}) {
    std::string const listed = of_type(type);
    if (!listed.empty()) amplitudes += (amplitudes.empty() ? "" : "; ") + std::string("(type ") + type + "): " + listed;
  }
  std::string const phases = of_type("P");
  return "its amplitude columns " + (amplitudes.empty() ? std::string("(types F, G, D): none") : amplitudes) +
         "; its phase columns (type P): " + (phases.empty() ? "none" : phases);
}

// Why an MTZ file's columns give no default amplitude and phase.
std::string NoDefaultColumns(std::vector<Column> const& listing) {
  return std::any_of(listing.begin(), listing.end(), IsDifference)
             ? "no columns of types F and P but a difference map's: name them with --columns"
             : "no column of type F and one of type P";
}

// Why a map computed from an MTZ file came out flat, when the file says why: it holds no
// reflection, or no reflection with both columns ("F,PHI", labels or paths) measured. Empty
// otherwise. The reflections are read again, but only for a map that has nothing to contour.
std::string ReflectionShortfall(std::string const& mtz_file, std::string const& columns) {
  std::size_t const comma = columns.find(',');
  if (comma == std::string::npos) return "";
  std::string const labels[2] = {columns.substr(0, comma), columns.substr(comma + 1)};
  // An absolute name: the file library takes a bare one for an environment variable first.
  std::error_code error;
  std::filesystem::path const absolute = std::filesystem::absolute(mtz_file, error);
  MTZ* mtz = error ? nullptr : MtzGet(absolute.c_str(), 1);
  if (!mtz) return "";
  std::string reason;
  MTZCOL* found[2] = {nullptr, nullptr};
  // A path names the column of its dataset, which may share its label with another's.
  for (int k = 0; k < 2; ++k) found[k] = MtzColLookup(mtz, labels[k].c_str());
  if (mtz->nref <= 0) {
    reason = "the file holds no reflections";
  } else if (found[0] && found[1] && found[0]->values && found[1]->values) {
    bool measured = false;
    for (int r = 0; r < mtz->nref && !measured; ++r)
      measured = !zerv_ismnf(mtz, found[0]->values[r]) && !zerv_ismnf(mtz, found[1]->values[r]);
    if (!measured) reason = "no measured values in columns " + columns;
  }
  MtzFree(mtz);
  return reason;
}

// The radius of the box the map display cuts round the centre, radius / a, radius / b and
// radius / c to each side in fractional terms, that holds the atoms' bounding box widened by
// 3 A; and the grid points the wire of the box held round the atoms makes in it: the held points
// within the box, or one plane of the box, which the tracing keeps over the box's whole extent,
// whichever is more. In a cell with oblique axes a corner of the bounding box lies further along
// an axis than half the box's extent: the corners' fractional coordinates size it.
double ContouringBox(clipper::Xmap<float> const& xmap, Cartesian const& centre, std::vector<Cartesian> const& atoms,
                     clipper::Grid_range const& held, float& radius) {
  double constexpr kMargin = 3.0;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (Cartesian const& a : atoms) {
    double const p[3] = {a.x, a.y, a.z};
    if (!(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))) continue;
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  for (int k = 0; k < 3; ++k)
    if (!(lo[k] <= hi[k])) lo[k] = hi[k] = (k == 0 ? centre.x : k == 1 ? centre.y : centre.z);
  clipper::Cell const& cell = xmap.cell();
  clipper::Mat33<> const frac = cell.matrix_frac();
  clipper::Vec3<> const middle = frac * clipper::Vec3<>(centre.x, centre.y, centre.z);
  double const edges[3] = {cell.a(), cell.b(), cell.c()};
  double reach = 0.0;  // in A along the cell's edges
  for (int corner = 0; corner < 8; ++corner) {
    clipper::Vec3<> const at(corner & 1 ? hi[0] + kMargin : lo[0] - kMargin, corner & 2 ? hi[1] + kMargin : lo[1] - kMargin,
                             corner & 4 ? hi[2] + kMargin : lo[2] - kMargin);
    clipper::Vec3<> const f = frac * at;
    for (int k = 0; k < 3; ++k) reach = std::max(reach, std::fabs(f[k] - middle[k]) * edges[k]);
  }
  radius = static_cast<float>(reach);
  // Rounded to float as handed over, the box may not shrink.
  if (static_cast<double>(radius) < reach) radius = std::nextafter(radius, HUGE_VALF);
  clipper::Grid_sampling const& g = xmap.grid_sampling();
  double const half[3] = {radius / edges[0], radius / edges[1], radius / edges[2]};
  int const n[3] = {g.nu(), g.nv(), g.nw()};
  double first[3], last[3], whole = 1.0;
  for (int k = 0; k < 3; ++k) {
    first[k] = std::nearbyint((middle[k] - half[k]) * n[k]);
    last[k] = std::nearbyint((middle[k] + half[k]) * n[k]);
    whole *= last[k] - first[k] + 1.0;
  }
  // Nothing to clip to: the whole box is contoured.
  if (atoms.empty()) return whole;
  return CXMapIsoSurface<float>::HeldPoints(first, last, held);
}

// The grid box of the atoms' own fractional bounding box, widened on each axis by the reach of
// 3 A in any direction (3 |a*| along a, and so on), or of the clip radius and a grid edge where
// that is more, and by a grid point beyond: every grid edge from a point within the clip radius
// and an edge's length of an atom lies inside it, and so every segment the clip keeps.
clipper::Grid_range HeldBox(clipper::Xmap<float> const& xmap, Cartesian const& centre,
                            std::vector<Cartesian> const& atoms, double clip_radius) {
  clipper::Cell const& cell = xmap.cell();
  clipper::Grid_sampling const& g = xmap.grid_sampling();
  double const edge = std::max({cell.a() / g.nu(), cell.b() / g.nv(), cell.c() / g.nw()});
  double const margin = std::max(3.0, clip_radius + edge + 0.01);
  clipper::Mat33<> const frac = xmap.cell().matrix_frac();
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  auto take = [&](Cartesian const& a) {
    clipper::Vec3<> const f = frac * clipper::Vec3<>(a.x, a.y, a.z);
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], f[k]), hi[k] = std::max(hi[k], f[k]);
  };
  for (Cartesian const& a : atoms)
    if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z)) take(a);
  if (!(lo[0] <= hi[0])) take(centre);
  int const n[3] = {g.nu(), g.nv(), g.nw()};
  int low[3], high[3];
  for (int k = 0; k < 3; ++k) {
    double const reach = margin * std::sqrt(frac(k, 0) * frac(k, 0) + frac(k, 1) * frac(k, 1) + frac(k, 2) * frac(k, 2));
    // Kept within int; the contouring cuts the box to its own in any case.
    double const from = std::floor((lo[k] - reach) * n[k]) - 1.0, to = std::ceil((hi[k] + reach) * n[k]) + 1.0;
    low[k] = static_cast<int>(std::max(from, -1e9));
    high[k] = static_cast<int>(std::min(to, 1e9));
  }
  return clipper::Grid_range(clipper::Coord_grid(low[0], low[1], low[2]), clipper::Coord_grid(high[0], high[1], high[2]));
}

// The count, mean and deviation of the finite values walk(take) hands to take, in two passes
// over them in its order.
template <class Walk>
void Moments(Walk&& walk, Snapshot::MapSummary& summary) {
  double sum = 0.0;
  std::size_t n = 0;
  walk([&](double x) {
    if (std::isfinite(x)) sum += x, ++n;
  });
  double const mean = n > 0 ? sum / static_cast<double>(n) : 0.0;
  double squares = 0.0;
  walk([&](double x) {
    if (std::isfinite(x)) squares += (x - mean) * (x - mean);
  });
  summary.points = n;
  summary.mean = mean;
  summary.sigma = n > 0 ? std::sqrt(squares / static_cast<double>(n)) : 0.0;
}

// The mean and deviation of the values a map file holds, values that are not numbers left out,
// and how many: a file may hold only a box of its cell, whose other points the map holds as
// zeros.
void FileStatistics(std::string const& file, Snapshot::MapSummary& summary) {
  clipper::NXmap<double> box;
  {
    xtalbridge::DensityMapFile in;
    in.open_read(file);
    in.import_nxmap(box);
    in.close_read();
  }
  Moments(
      [&](auto&& take) {
        for (clipper::NXmap<double>::Map_reference_index ix = box.first(); !ix.last(); ix.next()) take(box[ix]);
      },
      summary);
}

// The same figures from the map read from the file, walked over the file's own box in the
// order FileStatistics takes the points: the map holds every point of the file at the file's
// value unless mates in the file disagree.
void BoxStatistics(clipper::Xmap<float> const& xmap, clipper::Grid_range const& box, Snapshot::MapSummary& summary) {
  clipper::Xmap<float>::Map_reference_coord ref(xmap);
  auto walk = [&](auto&& take) {
    for (int u = box.min().u(); u <= box.max().u(); ++u)
      for (int v = box.min().v(); v <= box.max().v(); ++v) {
        ref.set_coord(clipper::Coord_grid(u, v, box.min().w()));
        for (int w = box.min().w();; ref.next_w()) {
          take(static_cast<double>(xmap[ref]));
          if (++w > box.max().w()) break;
        }
      }
  };
  Moments(walk, summary);
}

// clipper's caches of space groups and map layouts keep their locks when memory runs out while an
// entry is made; a map assigned or let go of after that would wait on them for ever. The program
// runs clipper on one thread, so a lock found held is one such.
struct CacheLock : clipper::Mutex {
  static void Free(clipper::Mutex& lock) {
    pthread_mutex_t* const held = &(lock.*(&CacheLock::mutex));
    int const tried = pthread_mutex_trylock(held);  // free: now ours; busy: left held
    if (tried == 0 || tried == EBUSY) pthread_mutex_unlock(held);
  }
};

void FreeCacheLocks() {
  CacheLock::Free(clipper::Xmap_cacheobj::mutex);
  CacheLock::Free(clipper::Spgr_cacheobj::mutex);
}

// A map file read once: its map, and the statistics of the values the file holds. Only a file
// whose mates disagree, or whose map cannot be made, is read again for them.
std::unique_ptr<XMap> ReadMapFile(std::string const& file, Snapshot::MapSummary& summary) {
  // Let go of, on a failure, only once clipper's locks are free.
  auto xmap = std::make_unique<clipper::Xmap<float>>();
  bool held = false;
  clipper::Grid_range box;
  try {
    xtalbridge::DensityMapFile in;
    in.open_read(file);
    box = in.box();
    in.import_xmap(*xmap, held);
    in.close_read();
  } catch (...) {
    // A file of no finite value is refused for that, whatever else keeps it from being a map,
    // the memory for its cell's map included.
    FreeCacheLocks();
    xmap.reset();
    FileStatistics(file, summary);
    if (summary.points == 0) return nullptr;
    throw;
  }
  if (held)
    BoxStatistics(*xmap, box, summary);
  else
    FileStatistics(file, summary);
  if (summary.points == 0) return nullptr;
  return std::make_unique<XMap>(std::move(*xmap));
}

// Why the map may be of another crystal than the model: the model's own cell (CRYST1 or _cell;
// the unit cube that files of no crystal carry does not count) differs from the map's by more
// than 1 % in an edge or 1 degree in an angle. Empty when it does not.
std::string OtherCrystal(CMMANManager& mol, double const map[6], std::string const& file) {
  if (!mol.isCellInfo()) return "";
  double model[6], volume = 0.0;
  int orthogonalisation = 0;
  mol.GetCell(model[0], model[1], model[2], model[3], model[4], model[5], volume, orthogonalisation);
  bool usable = true;
  for (double v : model) usable = usable && std::isfinite(v) && v > 0.0;
  if (!usable || (model[0] == 1.0 && model[1] == 1.0 && model[2] == 1.0)) return "";
  bool differs = false;
  for (int k = 0; k < 6; ++k)
    differs = differs || !(std::fabs(model[k] - map[k]) <= (k < 3 ? 0.01 * map[k] : 1.0));
  if (!differs) return "";
  char text[256];
  std::snprintf(text, sizeof text,
                "the cell of map %%s, %.2f %.2f %.2f %.2f %.2f %.2f, differs from the model's, %.2f %.2f %.2f %.2f "
                "%.2f %.2f: the map may be of another crystal",
                map[0], map[1], map[2], map[3], map[4], map[5], model[0], model[1], model[2], model[3], model[4],
                model[5]);
  std::string warning = text;
  warning.replace(warning.find("%s"), 2, file);
  return warning;
}

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
};

// clipper's message stream sent nowhere while it lives, and then given back.
class QuietMessages {
 public:
  QuietMessages() : messages_(clipper::Message::stream()) { clipper::Message::set_stream(null_stream_); }
  ~QuietMessages() { clipper::Message::set_stream(messages_); }
  QuietMessages(QuietMessages const&) = delete;
  QuietMessages& operator=(QuietMessages const&) = delete;

 private:
  NullBuffer nothing_;
  std::ostream null_stream_{&nothing_};
  std::ostream& messages_;
};

}  // namespace

bool Snapshot::IsMtz(std::string const& file) {
  std::string extension = std::filesystem::path(file).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".mtz";
}

std::string Snapshot::ColumnsTrouble(std::string const& file, std::string const& columns) {
  if (!IsMtz(file)) return "";
  std::string trouble;
  try {
    QuietMessages quiet_messages;
    Redirected quiet(false);
    std::vector<Column> const listing = ColumnsOf(file);
    std::string names;
    if (!columns.empty()) {
      // Labels (or their "*" patterns) that match none of the file's, as the file library
      // matches them; a path (with its "/") is the file library's to match.
      std::size_t const comma = columns.find(',');
      std::vector<std::string> missing;
      for (std::string const& name : {columns.substr(0, comma), columns.substr(comma + 1)}) {
        bool const held = name.find('/') != std::string::npos ||
                          std::any_of(listing.begin(), listing.end(), [&](Column const& c) {
                            return xtalbridge::column_name_matches(name.c_str(), c.label.c_str());
                          });
        if (!held && std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
      }
      if (!missing.empty())
        trouble = (missing.size() == 1 ? "no column " + missing[0] : "no columns " + missing[0] + " and " + missing[1]) +
                  "; " + ColumnsListed(listing);
    } else if (DefaultAmplitudeAndPhase(listing, names).first.empty()) {
      trouble = NoDefaultColumns(listing) + "; " + ColumnsListed(listing);
    }
  } catch (...) {
    // A header that cannot be read is the map stage's to refuse, in its words.
  }
  return trouble;
}

Snapshot::MapOutcome Snapshot::LoadMap(std::string const& file, std::string const& columns,
                                       MapSummary& summary, std::string& error) {
  if (!(error = MapFileTrouble(file, IsMtz(file))).empty()) return MapOutcome::kUnreadable;
  std::unique_ptr<XMap> map;
  std::vector<Column> listing;  // an MTZ file's columns, once its header is read
  try {
    // clipper's message stream and the file library print what they throw; the message is ours.
    QuietMessages quiet_messages;
    // The file library's chatter goes to standard output; standard error stays the terminal's,
    // where a fault found while reading must be seen.
    Redirected quiet(false);
    if (IsMtz(file)) {
      std::string f, phi;
      listing = ColumnsOf(file);
      if (columns.empty()) {
        std::tie(f, phi) = DefaultAmplitudeAndPhase(listing, summary.columns);
        if (f.empty()) error = NoDefaultColumns(listing);
      } else {
        std::size_t const comma = columns.find(',');
        f = columns.substr(0, comma);
        phi = columns.substr(comma + 1);
        summary.columns = columns;
      }
      if (error.empty()) map = std::make_unique<XMap>(file.c_str(), f.c_str(), phi.c_str());
    } else {
      map = ReadMapFile(file, summary);
      // Nothing to contour: every level would be a number made of none.
      if (summary.points == 0) error = "it holds no finite value";
    }
  } catch (clipper::Message_fatal const& fatal) {
    error = fatal.text();
  } catch (std::bad_alloc const&) {
    error = "out of memory";
  } catch (std::exception const& e) {
    error = e.what();
  }
  if (!map) {
    if (error.empty()) error = "unreadable";
    // Columns that could not be taken, named or not: which the file has.
    if (!listing.empty()) error += "; " + ColumnsListed(listing);
    return MapOutcome::kUnreadable;
  }

  double* cell = map->GetCell();
  for (int k = 0; k < 6; ++k) summary.cell[k] = k < 3 ? cell[k] : cell[k] * 180.0 / kPi;
  delete[] cell;
  if (IsMtz(file)) {
    summary.mean = map->GetMean();
    summary.sigma = map->GetStdDev();
    if (!(summary.sigma > 0.0) && !(error = ReflectionShortfall(file, summary.columns)).empty())
      return MapOutcome::kUnreadable;
  }
  summary.level = summary.mean + 1.0 * summary.sigma;
  summary.warning = OtherCrystal(*mol_, summary.cell, file);

  // The map lies where the molecule was read; its clip positions are the atoms there.
  std::vector<Cartesian> atoms;
  for (int i = 0; i < n_atoms_; ++i) {
    CAtom const* atom = atoms_[i];
    if (IsWater(atoms_[i]->GetResidue())) continue;
    atoms.push_back(Cartesian(atom->x + shift_.x, atom->y + shift_.y, atom->z + shift_.z, 1.0));
  }
  // The box cut out of the map spans the molecule, as the contouring cuts it; one beyond what
  // the contouring takes would silently give no wire.
  float radius = 0.0f;
  clipper::Grid_range const held = HeldBox(map->xmap, shift_, atoms, kClipRadius);
  double const points = ContouringBox(map->xmap, shift_, atoms, held, radius);
  if (!(points <= kMaxBoxPoints)) {
    char text[160];
    std::snprintf(text, sizeof text, "the box around the model, %.0f grid points, is too large to contour", points);
    error = text;
    return MapOutcome::kTooLarge;
  }
  auto wire = std::make_unique<WireMap>(std::move(*map), 0.6f, 0.6f, radius, kClipRadius, shift_, QelMap::CHICKENWIRE);
  wire->SetHeldBox(held);
  map.reset();
  wire->SetContourLevel(static_cast<float>(summary.level));
  wire->SetClipPositions(atoms);
  wire->SetColour(0.3, 0.5, 1.0);
  try {
    Redirected quiet(false);
    wire->update_map_triangles();
  } catch (std::bad_alloc const&) {
    error = "out of memory contouring it";
    return MapOutcome::kTooLarge;
  }
  summary.segments = wire->Segments();
  // Contoured once: the map would only be held through the drawing.
  wire->xmap = clipper::Xmap<float>();
  map_ = std::move(wire);
  return MapOutcome::kDrawn;
}

std::vector<double> const& Snapshot::WireSegments() const {
  static std::vector<double> const none;
  return map_ ? map_->Wire() : none;
}
