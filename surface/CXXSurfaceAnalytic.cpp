// The analytic solvent-excluded surface, built atom by atom.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>
#include <vector>

#include <mmdb2/mmdb_manager.h>

#include "support/haltflag/haltflag.h"
#include "surface/CXXNewHood.h"
#include "surface/CXXSphereElement.h"
#include "surface/CXXSurface.h"
#include "surface/surface_input.h"

namespace {

const double kDefaultProbe = 1.4;
const double kDefaultDelta = 0.5235987755982988;

void Line(const std::string& text) { std::cout << text << std::endl; }

std::string CountLine(const char* what, int n) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << what << n << "atoms";
  return s.str();
}

// At least as many pairs (a, b) within reach of each other as the contact search reports, from
// the atoms of b binned in cells no smaller than the reach; 0 when there are none, -1 when a
// coordinate is not finite.
long ContactBound(mmdb::PPAtom a, int n, mmdb::PPAtom b, int m, double reach) {
  if (!(reach >= 0.0) || !std::isfinite(reach)) return -1;
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int j = 0; j < m; ++j) {
    double const x[3] = {b[j]->x, b[j]->y, b[j]->z};
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(x[k])) return -1;
      lo[k] = std::min(lo[k], x[k]);
      hi[k] = std::max(hi[k], x[k]);
    }
  }
  // Slack well beyond any rounding of the search's own distance test.
  double const limit = reach * (1.0 + 1e-6) + 1e-6;
  double cell = limit;
  auto cells = [&](double size) {
    double c = 1.0;
    for (int k = 0; k < 3; ++k) c *= std::floor((hi[k] - lo[k]) / size) + 1.0;
    return c;
  };
  while (cells(cell) > 8.0 * m + 64.0) cell *= 2.0;
  int dims[3];
  for (int k = 0; k < 3; ++k) dims[k] = static_cast<int>(std::floor((hi[k] - lo[k]) / cell)) + 1;
  auto index = [&](double x, int k) {
    return std::max(0, std::min(dims[k] - 1, static_cast<int>(std::floor((x - lo[k]) / cell))));
  };
  std::vector<int> start(static_cast<size_t>(dims[0]) * dims[1] * dims[2] + 1, 0);
  std::vector<int> cellOf(m);
  for (int j = 0; j < m; ++j) {
    cellOf[j] = (index(b[j]->x, 0) * dims[1] + index(b[j]->y, 1)) * dims[2] + index(b[j]->z, 2);
    ++start[cellOf[j] + 1];
  }
  for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<double> xyz(3 * static_cast<size_t>(m));
  std::vector<int> fill(start.begin(), start.end() - 1);
  for (int j = 0; j < m; ++j) {
    int const at = fill[cellOf[j]]++;
    xyz[3 * at] = b[j]->x;
    xyz[3 * at + 1] = b[j]->y;
    xyz[3 * at + 2] = b[j]->z;
  }
  double const limitSq = limit * limit;
  long count = 0;
  for (int i = 0; i < n; ++i) {
    double const p[3] = {a[i]->x, a[i]->y, a[i]->z};
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return -1;
    int from[3], to[3];
    for (int k = 0; k < 3; ++k) {
      from[k] = index(p[k] - limit, k);
      to[k] = index(p[k] + limit, k);
    }
    for (int cx = from[0]; cx <= to[0]; ++cx) {
      for (int cy = from[1]; cy <= to[1]; ++cy) {
        int const row = (cx * dims[1] + cy) * dims[2];
        for (int s = start[row + from[2]]; s < start[row + to[2] + 1]; ++s) {
          double const dx = xyz[3 * s] - p[0], dy = xyz[3 * s + 1] - p[1],
                       dz = xyz[3 * s + 2] - p[2];
          if (dx * dx + dy * dy + dz * dz <= limitSq) ++count;
        }
      }
    }
  }
  return count;
}

}  // namespace

CXXSurface::CXXSurface(CMMDBManager* manager, std::string selection, std::string context,
                       double delta, double probeRadius, bool blend) {
  calculateFromAtoms(manager, selection, context, probeRadius, delta, blend);
}

CXXSurface::CXXSurface(CMMDBManager* manager, std::string selection, std::string context)
    : CXXSurface(manager, selection, context, kDefaultDelta, kDefaultProbe, false) {}

CXXSurface::CXXSurface(CMMDBManager* manager, std::string selection) {
  calculateFromAtoms(manager, selection, kDefaultProbe, kDefaultDelta, false);
}

CXXSurface::CXXSurface(CMMDBManager* manager, int selHnd, int contextSelHnd, double delta,
                       double probeRadius, bool blend) {
  calculateFromAtoms(manager, selHnd, contextSelHnd, probeRadius, delta, blend);
}

CXXSurface::CXXSurface(CMMDBManager* manager, int selHnd, double delta, double probeRadius,
                       bool blend)
    : CXXSurface(manager, selHnd, selHnd, delta, probeRadius, blend) {}

CXXSurface::CXXSurface(CMMDBManager* manager, int selHnd)
    : CXXSurface(manager, selHnd, selHnd, kDefaultDelta, kDefaultProbe, false) {}

int CXXSurface::calculateFromAtoms(CMMDBManager* manager, int selHnd, double probeRadius,
                                   double delta, bool blend) {
  return calculateFromAtoms(manager, selHnd, selHnd, probeRadius, delta, blend);
}

int CXXSurface::calculateFromAtoms(CMMDBManager* manager, std::string selection,
                                   std::string context, double probeRadius, double delta,
                                   bool blend) {
  int const selHnd = selectionStringToSelHnd(manager, selection);
  int const contextSelHnd = selectionStringToSelHnd(manager, context);
  return calculateFromAtoms(manager, selHnd, contextSelHnd, probeRadius, delta, blend);
}

int CXXSurface::calculateFromAtoms(CMMDBManager* manager, std::string selection,
                                   double probeRadius, double delta, bool blend) {
  int const selHnd = selectionStringToSelHnd(manager, selection);
  return calculateFromAtoms(manager, selHnd, selHnd, probeRadius, delta, blend);
}

bool CXXSurface::piecesFitInPlace() const {
  // A piece numbers "vertices", "accessibles" and "normals" 1, 2, 3 and "atom" 1, and appending
  // copies values by handle and takes the piece's names only into an empty map: uploading
  // straight into this surface stores the same values under the same names when its maps are
  // empty or number those names alike. Its triangle counter must also stand at the end of its
  // list, where the append would put the piece's triangles.
  bool const vectors = vectorHandles.empty() || (readHandle(vectorHandles, "vertices") == 1 &&
                                                 readHandle(vectorHandles, "accessibles") == 2 &&
                                                 readHandle(vectorHandles, "normals") == 3);
  bool const pointers = pointerHandles.empty() || readHandle(pointerHandles, "atom") == 1;
  return vectors && pointers && triangleCount == numberOfTriangles();
}

int CXXSurface::calculateFromAtoms(CMMDBManager* manager, int selHnd, int contextSelHnd,
                                   double probeRadius, double delta, bool blend) {
  // Scripts pass these unchecked; a delta of 0 would never end the subdivision.
  if (hullforge::refuseDelta(delta) || hullforge::refuseProbeRadius(probeRadius)) return 1;

  mmdbManager = manager;
  // A selection's atoms and radii, announced with their count.
  auto take = [&](int handle, const char* line, mmdb::PPAtom& atoms, int& count,
                  std::vector<double>& radii) {
    manager->GetSelIndex(handle, atoms, count);
    Line(CountLine(line, count));
    radii.resize(count);
    for (int i = 0; i < count; ++i) radii[i] = getAtomRadius(atoms[i]);
    double largest = 0.0;
    for (double r : radii) largest = std::max(largest, r);
    return largest;
  };
  mmdb::PPAtom selected = nullptr, context = nullptr;
  int n = 0, m = 0;
  std::vector<double> radii, contextRadii;
  double const rmaxSelection = take(selHnd, "Surface selection includes ", selected, n, radii);
  // A context atom larger than every selected one still cuts their spheres when it lies
  // within the sum of the two inflated radii.
  double const rmaxContext = take(contextSelHnd, "Context selection includes ", context, m,
                                  contextRadii);

  std::cout << "Off to precalculate contacts..." << std::endl << std::flush;
  std::vector<std::vector<int>> neighbours(n);
  if (n > 0 && m > 0) {
    double const reach = 2.0 * probeRadius + rmaxSelection + rmaxContext;
    mmdb::PContact contacts = nullptr;
    int nContacts = 0;
    // Left to grow its own array, the search copies every contact found so far each time the
    // array fills; given room for all of them it copies none.
    long const bound = ContactBound(selected, n, context, m, reach);
    if (bound > 0 && bound < std::numeric_limits<int>::max()) {
      int const room = static_cast<int>(bound);
      contacts = new mmdb::Contact[room];
      manager->SeekContacts(selected, n, context, m, 0.0, reach, 0, contacts, nContacts, room);
      if (nContacts >= room) {
        // Full: perhaps cut short, so the search runs again with an array of its own.
        delete[] contacts;
        contacts = nullptr;
        nContacts = 0;
      }
    }
    if (bound != 0 && !contacts) {
      manager->SeekContacts(selected, n, context, m, 0.0, reach, 0, contacts, nContacts);
    }
    std::vector<int> counts(n, 0);
    for (int c = 0; c < nContacts; ++c) ++counts[contacts[c].id1];
    for (int i = 0; i < n; ++i) neighbours[i].reserve(counts[i]);
    for (int c = 0; c < nContacts; ++c) neighbours[contacts[c].id1].push_back(contacts[c].id2);
    delete[] contacts;
  }

  CXXSphereElement const unitSphere(CXXCoord(0.0, 0.0, 0.0, 0.0), 1.0, delta);
  // The contact patch and the piece keep their storage from one atom to the next; once the
  // first atoms show the surface's size per atom, its lists take room for all of it, rather
  // than moving every vertex record each time they double.
  CXXSphereElement contact;
  CXXSurface piece;
  CXXNewHood hood;
  int constexpr kSampled = 64;
  for (int i = 0; i < n; ++i) {
    if (i == kSampled) {
      double const share = double(n) / kSampled * 1.1;
      vertexList.reserve(static_cast<size_t>(share * vertexList.size()));
      triangleList.reserve(static_cast<size_t>(share * triangleList.size()));
    }
    if (i % 100 == 0 || i == n - 1) {
      std::ostringstream s;
      s.imbue(std::locale::classic());
      s << "Dealing with atom number " << i;
      Line(s.str());
      if (qelinterrupt::GetStatus() > 0) {
        Line("Surface calculation interrupted");
        break;
      }
    }
    CAtom* atom = selected[i];
    hood.remakeFor(atom, radii[i], probeRadius);
    for (int j : neighbours[i]) hood.addAtom(context[j], contextRadii[j]);
    hood.findSegments();
    if (CXXNewHood::doesNotContainDrawable(hood)) continue;
    if (piecesFitInPlace()) {
      // Built at the end of this surface's lists and welded there, as a piece of its own.
      int const firstVertex = numberOfVertices();
      int const firstTriangle = numberOfTriangles();
      hood.triangulateAsRegularHoodInto(this, delta, &unitSphere, contact);
      // A triangle's own number counts within its piece.
      for (int t = firstTriangle; t < numberOfTriangles(); ++t) {
        CXXTriangle& triangle = triangleList[t];
        triangle.setIndex(triangle.getIndex() - firstTriangle);
      }
      compressFrom(firstVertex, firstTriangle, 0.005);
    } else {
      hood.triangulateAsRegularHoodInto(&piece, delta, &unitSphere, contact);
      piece.compress(0.005);
      appendTaking(piece);
    }
  }

  if (blend) {
    Line("Starting to blend edges");
    assignAtom(manager, selHnd);
  }
  Line("Starting default colour surface");
  colorByAssignedAtom();
  Line("Finished default colour surface");
  return 0;
}
