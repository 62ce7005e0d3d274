// The analytic solvent-excluded surface, built atom by atom.
#include <algorithm>
#include <cmath>
#include <iostream>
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
    mmdb::PContact contacts = nullptr;
    int nContacts = 0;
    manager->SeekContacts(selected, n, context, m, 0.0,
                          2.0 * probeRadius + rmaxSelection + rmaxContext, 0, contacts,
                          nContacts);
    for (int c = 0; c < nContacts; ++c) neighbours[contacts[c].id1].push_back(contacts[c].id2);
    delete[] contacts;
  }

  CXXSphereElement const unitSphere(CXXCoord(0.0, 0.0, 0.0, 0.0), 1.0, delta);
  // The contact patch and the piece keep their storage from one atom to the next; once the
  // first atoms show the surface's size per atom, its lists take room for all of it, rather
  // than moving every vertex record each time they double.
  CXXSphereElement contact;
  CXXSurface piece;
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
    CXXNewHood hood(atom, radii[i], probeRadius);
    for (int j : neighbours[i]) hood.addAtom(context[j], contextRadii[j]);
    hood.findSegments();
    if (CXXNewHood::doesNotContainDrawable(hood)) continue;
    hood.triangulateAsRegularHoodInto(&piece, delta, &unitSphere, contact);
    piece.compress(0.005);
    appendTaking(piece);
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
