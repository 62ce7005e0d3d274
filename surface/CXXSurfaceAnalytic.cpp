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
#include "surface/surface_contacts.h"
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
    int found = 0;
    neighbours = hullforge::neighbourLists(manager, selected, n, context, m,
                                           2.0 * probeRadius + rmaxSelection + rmaxContext, found);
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
