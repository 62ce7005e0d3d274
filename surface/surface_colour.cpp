// The surface's colourings: by atom, by a per-vertex scalar through a colour scheme, and by a
// map sampled at the vertices, read from a map file or computed by the Poisson-Boltzmann solver.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <clipper/core/cell.h>
#include <clipper/core/coords.h>
#include <clipper/core/map_interp.h>
#include <mmdb2/mmdb_manager.h>

#include "appservices/hueworks/colourscheme.h"
#include "atomcolour/atomtint/atomcolourvector.h"
#include "surface/CXXCreator.h"
#include "surface/CXXSurface.h"
#include "surface/surface.h"
#include "xtalfiles/bridge/xtalbridge.h"

namespace {

const char* const kPositions = "vertices";
const char* const kPotential = "potential";

// Grid coordinates beyond this cannot be floored to an int; no map reaches that far.
const double kFarthestGrid = 1.0e9;

// Interpolation may only run at a point this accepts. The range test is written as a negated
// less-than so that a NaN coordinate, for which the comparison is false, is rejected along with
// the huge ones, and it has to come before can_interp because that call works on whole grid
// indices.
bool Interpolable(const clipper::NXmap<double>& map, const clipper::Coord_map& at) {
  for (int i = 0; i < 3; ++i) {
    if (!(std::fabs(at[i]) < kFarthestGrid)) return false;
  }
  return clipper::Interp_cubic::can_interp(map, at);
}

}  // namespace

// Entry i of the colour list belongs to atom i of the selection's index, so the mesh must be
// coloured with the same selection handle that produced the list. The atom array belongs to the
// manager and is not freed here; the colours may be freed only after the mesh has used them.
void surface::ColourSurface(CMMDBManager* molHnd, int selHnd, AtomColourVector* colours) {
  mmdb::PPAtom atoms = nullptr;
  int n = 0;
  molHnd->GetSelIndex(selHnd, atoms, n);
  std::vector<double*> rgb;
  rgb.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) rgb.push_back(colours->GetRGB(i));
  theSurface->colorByColourArray(rgb, molHnd, selHnd);
  // The colour vector hands each colour over to the caller.
  for (double* c : rgb) delete[] c;
}

// The scalar must already be stored on the mesh under this name, for instance by
// interpolateIntoMap. The handle is checked before the first write, so a missing scalar leaves the
// old colours whole.
int surface::colourByScalarValue(std::string const& scalarName, CColourScheme& scheme) {
  const int handle = theSurface->getReadScalarHandle(scalarName);
  if (handle < 0) return 1;
  const int n = theSurface->numberOfVertices();
  for (int v = 0; v < n; ++v) {
    double value = 0.0;
    theSurface->getScalar(handle, v, value);
    const std::vector<double> rgb = scheme.GetRGB(value);
    theSurface->setCoord("colour", v, CXXCoord(rgb[0], rgb[1], rgb[2], 0.0));
  }
  return 0;
}

int surface::interpolateIntoMap(std::string const& positionName, std::string const& scalarName,
                                clipper::NXmap<double> const& map) {
  const int handle = theSurface->getReadVectorHandle(positionName);
  if (handle < 0) return 1;
  const int n = theSurface->numberOfVertices();
  // Values are gathered here and handed to the mesh in one call after the loop, so vertices that
  // are skipped still have an entry, 0.0, and the array stays in step with the vertex numbers.
  std::vector<double> values(static_cast<size_t>(n), 0.0);
  const clipper::RTop<>& toGrid = map.operator_orth_grid();
  for (int v = 0; v < n; ++v) {
    const CXXCoord& p = theSurface->coordRef(handle, v);
    // Only a position with all three coordinates 0 counts as unset; it keeps 0.0.
    if (p.x() == 0.0 && p.y() == 0.0 && p.z() == 0.0) continue;
    // The result is a fractional grid coordinate, not a rounded index: with an orthogonal grid of
    // step 0.5 starting at the origin, x = 1.25 becomes 2.5, halfway between points 2 and 3.
    const clipper::Coord_map at(toGrid * clipper::Coord_orth(p.x(), p.y(), p.z()));
    if (!Interpolable(map, at)) continue;
    values[static_cast<size_t>(v)] = map.interp<clipper::Interp_cubic>(at);
  }
  theSurface->addPerVertexScalar(scalarName, values.data());
  return 0;
}

clipper::NXmap<double> surface::readNXMap(std::string fileName) {
  xtalbridge::DensityMapFile file;
  file.open_read(fileName);
  clipper::NXmap<double> map;
  file.import_nxmap(map);
  file.close_read();
  return map;
}

int surface::writeNXMap(clipper::NXmap<double> const& map, std::string fileName) {
  // A map file places its points in whole steps of a cell: the cell the map's own grid spans,
  // each step vector times its point count + 1, keeps the step and origin exact.
  const clipper::Mat33<>& rot = map.operator_grid_orth().rot();
  const clipper::Grid& grid = map.grid();
  const int counts[3] = {grid.nu(), grid.nv(), grid.nw()};
  clipper::Vec3<> edge[3];
  double length[3];
  for (int axis = 0; axis < 3; ++axis) {
    edge[axis] = clipper::Vec3<>(rot(0, axis), rot(1, axis), rot(2, axis));
    length[axis] = std::sqrt(edge[axis] * edge[axis]);
  }
  auto angle = [&](int a, int b) {
    return std::acos(edge[a] * edge[b] / (length[a] * length[b])) * 180.0 / 3.141592653589793;
  };
  // With a step of 0.5 and 64 points the edge is 0.5 * 65 = 32.5, and 32.5 divided into 65 steps
  // gives 0.5 again. The angles follow the crystallographic order alpha (b to c), beta (a to c),
  // gamma (a to b), hence the index pairs (1, 2), (0, 2), (0, 1).
  const clipper::Cell cell(clipper::Cell_descr(length[0] * (counts[0] + 1),
                                               length[1] * (counts[1] + 1),
                                               length[2] * (counts[2] + 1), angle(1, 2),
                                               angle(0, 2), angle(0, 1)));
  xtalbridge::DensityMapFile file;
  file.open_write(fileName);
  file.set_cell(cell);
  file.export_nxmap(map);
  file.close_write();
  return 0;
}

// Sampling must precede colouring, because the colouring finds its values by the name under which
// the sampling stored them. A failed sampling returns before any colour changes.
int surface::readPhiMapAndColourWithScheme(std::string fileName, CColourScheme& scheme) {
  const clipper::NXmap<double> map = readNXMap(fileName);
  if (interpolateIntoMap(kPositions, kPotential, map) != 0) return 1;
  if (colourByScalarValue(kPotential, scheme) != 0) return 1;
  return 0;
}

int surface::loadMapAndColourWithScheme(std::string fileName, CColourScheme& scheme) {
  const clipper::NXmap<double> map = readNXMap(fileName);
  if (interpolateIntoMap(kPositions, kPotential, map) != 0) return 2;
  if (colourByScalarValue(kPotential, scheme) != 0) return 3;
  return 0;
}

int surface::evaluatePhiAndColourWithScheme(CMMDBManager* molHnd, int selHnd, int contextSelHnd,
                                            CColourScheme& scheme, int) {
  // The solver has to run before its result can be taken as a map. The cell is only an argument
  // that the conversion requires; the sampling works from the map's own grid operator.
  CXXCreator creator(molHnd, selHnd, contextSelHnd);
  creator.calculate();
  clipper::Cell cell;
  const clipper::NXmap<double> map = creator.coerceToClipperMap(cell);
  if (interpolateIntoMap(kPositions, kPotential, map) != 0) return 1;
  return colourByScalarValue(kPotential, scheme) == 0 ? 0 : 1;
}

int surface::evaluatePhiAndColourWithDefaultScheme(CMMDBManager* molHnd, int selHnd,
                                                   int contextSelHnd, int unused) {
  CColourScheme scheme;
  // Values and names pair up by position, so both lists must keep the same length and order. Each
  // end value is listed twice with the same colour.
  scheme.SetSchemeFloat(std::vector<float>{-0.2f, -0.2f, 0.0f, 0.2f, 0.2f},
                        std::vector<std::string>{"red", "red", "white", "blue", "blue"});
  return evaluatePhiAndColourWithScheme(molHnd, selHnd, contextSelHnd, scheme, unused);
}
