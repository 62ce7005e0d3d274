#include "maps/QelXMap.h"

#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/matrix.h"
#include "maps/CXMapIsoSurface.h"
#include "maps/clip_map_points.h"
#include "xtalfiles/bridge/xtalbridge.h"

namespace {

// clipper's fatal message, as the file adapters raise theirs.
[[noreturn]] void Fatal(const std::string& text) {
  clipper::Message::message(clipper::Message_fatal(text));
  throw clipper::Message_fatal(text);  // should the message level ever not throw
}

// A column name of a full path without the column type a listing writes after a blank.
std::string WithoutType(const std::string& name) {
  const std::string::size_type blank = name.rfind(' ');
  return blank == std::string::npos ? name : name.substr(0, blank);
}

// The import path of a pair of labels: "/*/*/[A B]" for plain labels; for a full column path
// "/crystal/dataset/A" the prefix with "[A,B]". Each label is split at its own last "/"; a
// second label without one takes the first's prefix.
std::string ColumnPath(const std::string& first, const std::string& second) {
  const std::string::size_type slash = first.rfind('/');
  if (slash == std::string::npos) return "/*/*/[" + first + " " + second + "]";
  const std::string prefix = first.substr(0, slash + 1);
  std::string name2 = second;
  const std::string::size_type slash2 = second.rfind('/');
  if (slash2 != std::string::npos) {
    if (second.compare(0, slash2 + 1, prefix) != 0)
      Fatal("XMap: column labels " + first + " and " + second + " name different datasets");
    name2 = second.substr(slash2 + 1);
  }
  return prefix + "[" + WithoutType(first.substr(slash + 1)) + "," + WithoutType(name2) + "]";
}

// Points clipper can hold in one map: its grids index points in int, and the FFT and the map
// each store floats by the point (2^30 of them are 4 GB).
constexpr double kMostGridPoints = 1073741824.0;
// clipper's grid search makes no axis of more than a few thousand points; past this bound it
// only spins longer before giving up.
constexpr double kMostAxisPoints = 4096.0;

std::string Number(double value) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(12);
  text << value;
  return text.str();
}

[[noreturn]] void GridTooLarge(float rate, const double (&axes)[3]) {
  std::ostringstream rate_text;
  rate_text.imbue(std::locale::classic());
  rate_text << rate;
  Fatal("XMap: the sampling rate " + rate_text.str() + " gives a grid of " + Number(axes[0]) +
        " x " + Number(axes[1]) + " x " + Number(axes[2]) + " points (" +
        Number(axes[0] * axes[1] * axes[2]) + " in all), more than a map can index or store");
}

// The grid clipper would choose for the cell, resolution, space group and rate, refused with
// the fatal message before clipper searches for it or sizes anything by it. clipper's grid has
// at least 2 rate a / d points along an edge of length a for the resolution d.
clipper::Grid_sampling CheckedGrid(const clipper::HKL_info& hkl, float rate) {
  const clipper::Cell& cell = hkl.cell();
  const double d = hkl.resolution().limit();
  const double edges[3] = {cell.a(), cell.b(), cell.c()};
  double least[3];
  for (int i = 0; i < 3; ++i) least[i] = std::ceil(2.0 * double(rate) * edges[i] / d);
  const double points = least[0] * least[1] * least[2];
  for (double n : least)
    if (!(n <= kMostAxisPoints)) GridTooLarge(rate, least);
  if (!(points <= kMostGridPoints)) GridTooLarge(rate, least);
  const clipper::Grid_sampling grid(hkl.spacegroup(), cell, hkl.resolution(), rate);
  const double chosen[3] = {double(grid.nu()), double(grid.nv()), double(grid.nw())};
  // No grid found comes back with an axis of 0 points.
  if (grid.nu() <= 0 || grid.nv() <= 0 || grid.nw() <= 0) GridTooLarge(rate, least);
  if (!(chosen[0] * chosen[1] * chosen[2] <= kMostGridPoints)) GridTooLarge(rate, chosen);
  return grid;
}

// The type letter the file gives the first column an import path's item names, '\0' when the
// path names no such column (the import then reports it). The file's column list is in the
// order the import searches, "/crystal/dataset/label type" each.
char ColumnType(const xtalbridge::ReflectionFile& file, const std::string& path, size_t item,
                std::string* label) {
  std::string crystal, dataset;
  std::vector<std::string> items;
  if (!xtalbridge::split_column_path(path, crystal, dataset, items) || item >= items.size()) return '\0';
  for (const clipper::String& entry : file.column_labels()) {
    const std::string e = entry;
    const std::string::size_type blank = e.rfind(' ');
    const std::string::size_type s1 = e.find('/', 1);
    const std::string::size_type s2 = s1 == std::string::npos ? s1 : e.find('/', s1 + 1);
    if (blank == std::string::npos || s2 == std::string::npos || blank < s2) continue;
    const std::string x = e.substr(1, s1 - 1), ds = e.substr(s1 + 1, s2 - s1 - 1);
    const std::string name = e.substr(s2 + 1, blank - s2 - 1);
    using xtalbridge::column_name_matches;
    if (column_name_matches(crystal.c_str(), x.c_str()) && column_name_matches(dataset.c_str(), ds.c_str()) &&
        column_name_matches(items[item].c_str(), name.c_str())) {
      *label = name;
      return blank + 1 < e.size() ? e[blank + 1] : '\0';
    }
  }
  return '\0';
}

// A column the import path's item names must be of one of the MTZ types given.
void CheckColumnType(const xtalbridge::ReflectionFile& file, const std::string& path,
                     size_t item, const char* role, const std::string& types,
                     const char* wanted) {
  std::string label;
  const char type = ColumnType(file, path, item, &label);
  if (type == '\0' || types.find(type) != std::string::npos) return;
  Fatal(std::string("XMap: the ") + role + " column " + label + " has MTZ type " + type + "; " +
        (std::string(role) == "amplitude" ? "an " : "a ") + role + " column must have type " +
        wanted);
}

// Amplitudes are MTZ types F, G or D, phases P and weights W; a weighted import reads the
// amplitude column twice, as amplitude and as its sigma.
void CheckColumns(const xtalbridge::ReflectionFile& file, const std::string& amplitude_path,
                  const std::string& phase_path, bool weighted) {
  CheckColumnType(file, amplitude_path, 0, "amplitude", "FGD", "F, G or D");
  if (weighted) {
    CheckColumnType(file, phase_path, 0, "phase", "P", "P");
    CheckColumnType(file, phase_path, 1, "weight", "W", "W");
  } else {
    CheckColumnType(file, amplitude_path, 1, "phase", "P", "P");
  }
}

}  // namespace

XMap::XMap(const char* map_file) {
  if (map_file == nullptr) Fatal("XMap: no map file named");
  xtalbridge::DensityMapFile file;
  file.open_read(map_file);
  file.import_xmap(xmap);
  file.close_read();
  ComputeStatistics();
}

XMap::XMap(clipper::Xmap<float> map) : xmap(std::move(map)) { ComputeStatistics(); }

XMap::XMap(const char* mtz_file, const char* f_label, const char* phi_label, const char* w_label,
           int use_weights, int unused, float rate) {
  if (mtz_file == nullptr) Fatal("XMap: no MTZ file named");
  if (f_label == nullptr || phi_label == nullptr) Fatal("XMap: no F or PHI column label given");
  if (use_weights != 0 && w_label == nullptr)
    Fatal("XMap: weights asked for without a weight column");
  // clipper sizes the grid from the rate unchecked: zero, negative or NaN rates crash it.
  if (!(rate > 0.0f) || std::isinf(rate))
    Fatal("XMap: the sampling rate must be a positive number");
  const std::string f = f_label, phi = phi_label;
  std::string amplitude_path, phase_path;
  if (use_weights != 0) {
    amplitude_path = ColumnPath(f, f);
    phase_path = ColumnPath(phi, w_label);
  } else {
    amplitude_path = ColumnPath(f, phi);
  }

  // The lists outlive the file: a file left open on a failure reads into them as it closes.
  clipper::HKL_info hkl;
  clipper::HKL_data<clipper::data32::F_sigF> fsigf;
  clipper::HKL_data<clipper::data32::Phi_fom> phifom;
  clipper::HKL_data<clipper::data32::F_phi> fphi;
  clipper::Grid_sampling grid;
  {
    xtalbridge::ReflectionFile file;
    file.open_read(mtz_file);
    // The reflections are listed only once the columns and the grid are known to be usable.
    file.import_hkl_info(hkl, false);
    CheckColumns(file, amplitude_path, phase_path, use_weights != 0);
    grid = CheckedGrid(hkl, rate);
    hkl.generate_hkl_list();
    fsigf.init(hkl, hkl.cell());
    phifom.init(hkl, hkl.cell());
    fphi.init(hkl, hkl.cell());
    if (use_weights != 0) {
      file.import_hkl_data(fsigf, amplitude_path);
      file.import_hkl_data(phifom, phase_path);
      file.close_read();
      fphi.compute(fsigf, phifom, clipper::data32::Compute_fphi_from_fsigf_phifom());
    } else {
      file.import_hkl_data(fphi, amplitude_path);
      file.close_read();
    }
  }

  std::cout << "finding ASU unique map points..." << std::endl;
  xmap.init(hkl.spacegroup(), hkl.cell(), grid);
  xmap = 0.0f;
  xmap.fft_from(fphi);
  ComputeStatistics();
}

void XMap::ComputeStatistics() {
  // One walk with one multiplicity per point. Mean and deviation are summed exactly as
  // clipper's Map_stats sums them (in double, weight 1 / multiplicity, missing values skipped);
  // the range is of the weighted values, in float.
  double s = 0.0, sx = 0.0, sxx = 0.0;
  float low = 1e8f, high = -1e8f;
  // With the identity its one operator, no point of the group has a mate on itself.
  const bool single = xmap.spacegroup().num_symops() == 1;
  for (clipper::Xmap<float>::Map_reference_index ix = xmap.first(); !ix.last(); ix.next()) {
    const float value = xmap[ix];
    if (std::isnan(value)) continue;
    const int multiplicity = single ? 1 : xmap.multiplicity(ix.coord());
    const float v = (1.0f / static_cast<float>(multiplicity)) * value;
    if (v > high) high = v;
    if (v < low) low = v;
    // clipper's missing-value test, which takes infinities for missing too.
    const double x = static_cast<double>(value);
    if (clipper::Util::is_nan(x)) continue;
    const double w = 1.0 / static_cast<double>(multiplicity);
    s += w;
    sx += w * x;
    sxx += w * x * x;
  }
  sx /= s;
  sxx /= s;
  mean = static_cast<float>(sx);
  std_dev = static_cast<float>(std::sqrt(sxx - sx * sx));
  min = low;
  max = high;
}

double* XMap::GetCell() const {
  const clipper::Cell& cell = xmap.cell();
  return new double[6]{cell.a(), cell.b(), cell.c(), cell.alpha(), cell.beta(), cell.gamma()};
}

const char* XMap::GetSpaceGroup() {
  const std::string symbol = xmap.spacegroup().symbol_hm();
  if (symbol != spacegroup_symbol_) spacegroup_symbol_ = symbol;
  return spacegroup_symbol_.c_str();
}

QelXMap::QelXMap(XMap map, float minLevel, float maxLevel, float radius_, float clipRadius,
                 Cartesian const& centre_, int plotType, float lineWidth, float dotSize,
                 float dotSpacing, int lineStyle, int lightStyle, int numberOfContours,
                 float levelStep, Plane const& plane_)
    : QelMap(minLevel, maxLevel, radius_, clipRadius, centre_, plotType, lineWidth, dotSize,
             dotSpacing, lineStyle, lightStyle, numberOfContours, levelStep, plane_),
      xmap(std::move(map.xmap)) {  // the map is this call's own copy
  anchored = 1;
  contour_level_step = 0.8f;

  // The cell edges a, b, c are O's columns, taken as O times the unit axes.
  const clipper::Mat33<> O = xmap.cell().matrix_orth();
  matrix M(4, 4);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) M(i, j) = O(i, j);
  M(3, 3) = 1.0;
  std::vector<Cartesian> cell;
  cell.push_back(M * Cartesian(1, 0, 0, 1));
  cell.push_back(M * Cartesian(0, 1, 0, 1));
  cell.push_back(M * Cartesian(0, 0, 1, 1));
  SetUnitCell(cell);
}

QelXMap::~QelXMap() = default;

void QelXMap::update_map_triangles() {
  CXMapIsoSurface<float> engine;
  engine.GenerateSurface_from_Xmap(xmap, contour_level, radius, centre, plot_type, plane,
                                   contour_level_step);
  switch (plot_type) {
    case MARCHINGCUBES:
      Replace(vertices, engine.returnVertices());
      Replace(normals, engine.returnNormals_new());
      if (!clip_positions.empty()) {
        Replace(indices, engine.returnClippedIndices(clip_positions, clip_radius));
        ntriangles = int(engine.GetNumberOfClippedTriangles());
      } else {
        Replace(indices, engine.returnIndices());
        ntriangles = int(engine.GetNumberOfTriangles());
      }
      nvertices = int(engine.GetNumberOfVertices());
      FillPrimitives();
      break;
    case CHICKENWIRE:
      line_vertices = engine.TakeChickenVertices();
      if (!clip_positions.empty())
        line_vertices = ClipMapPoints(line_vertices, clip_positions, clip_radius);
      FillPrimitives();
      break;
    case CONTOURS:
      line_vertices_max = engine.TakeChickenVertices();
      engine.GenerateSurface_from_Xmap(xmap, -contour_level, radius, centre, plot_type, plane,
                                       contour_level_step);
      line_vertices_min = engine.TakeChickenVertices();
      FillPrimitives();
      break;
    case MASK:
      mask_vertices = engine.GetMaskVertices();
      FillPrimitives();
      break;
    default:
      break;
  }
}
