#include "surface/CXXTorusElement.h"

#include <algorithm>
#include <cmath>

#include "surface/CXXNewHood.h"
#include "surface/CXXSurface.h"
#include "surface/surface_delta.h"

namespace {

const double kPi = 3.141592653589793;
const double kTwoPi = 6.283185307179586;

// The angle between N and the direction from a point towards a centre; rounding can carry the
// cosine just past 1 in magnitude.
double AngleFromAxis(const CXXCoord& axis, const CXXCoord& from, const CXXCoord& towards) {
  CXXCoord direction = towards - from;
  direction.normalise();
  return std::acos(std::max(-1.0, std::min(1.0, axis * direction)));
}

}  // namespace

// A default-made element points here instead of at null, because atomI calls through theCircle
// without testing it.
const CXXCircle CXXTorusElement::nullCircle;

CXXTorusElement::CXXTorusElement()
    : theCircle(&nullCircle), startOmega(0.0), stopOmega(0.0), omegaSteps(0), omegaStep(0.0),
      thetaSteps(0), thetaStep(0.0), startAngle(0.0), thetaJ(0.0), thetaI(0.0), probeRadius(0.0),
      circleRadius(0.0) {
  init();
}

CXXTorusElement::CXXTorusElement(const CXXCircle& circle, int segment, double delta,
                                 double probeRadius_)
    : CXXTorusElement() {
  build(circle, segment, delta, probeRadius_);
}

// build appends triangles and edge entries to whatever is there, so the old ones must go first.
// clear keeps the vectors' storage, and the splice moves the old list entries to the spares
// without freeing them.
void CXXTorusElement::rebuild(const CXXCircle& circle, int segment, double delta,
                              double probeRadius_) {
  theNodes.clear();
  theTriangles.clear();
  spareEdgeTriangles.splice(spareEdgeTriangles.end(), edgeTriangles);
  build(circle, segment, delta, probeRadius_);
}

void CXXTorusElement::pushEdgeTriangle(int triangle) {
  if (spareEdgeTriangles.empty()) {
    edgeTriangles.push_back(triangle);
    return;
  }
  // The entry moved across still holds an old number, so it is overwritten once it is at the back.
  edgeTriangles.splice(edgeTriangles.end(), spareEdgeTriangles, spareEdgeTriangles.begin());
  edgeTriangles.back() = triangle;
}

// The direction d runs from the probe centre to the surface and is stored unreversed in normal;
// upload flips it. Only x, y and z are scaled by the probe radius, d.r() passes through as it is.
// Keep this in step with the two methods named below, because upload mixes results from both
// routes.
CXXCoord CXXTorusElement::fromProbe(const CXXCoord& probe, const CXXCoord& inward,
                                    double cosTheta, double sinTheta, CXXCoord* normal) const {
  // normalToProbeAtTheta's and coordFromThetaOmega's arithmetic.
  CXXCoord const d = axis * cosTheta + inward * sinTheta;
  if (normal) *normal = d;
  return probe + CXXCoord(d.x() * probeRadius, d.y() * probeRadius, d.z() * probeRadius, d.r());
}

void CXXTorusElement::build(const CXXCircle& circle, int segment, double delta,
                            double probeRadius_) {
  // Only the address is kept, so the circle must outlive the element: atomI reads it again in
  // addEdgeVertex.
  theCircle = &circle;
  centre = circle.theCentreOfCircle;
  axis = circle.getNormal();
  circleRadius = circle.theRadiusOfCircle;
  probeRadius = probeRadius_;

  const CXXCircleNode& start = *circle.getNode(circle.start(segment));
  const CXXCircleNode& stop = *circle.getNode(circle.stop(segment));
  omegaAxis = start.unitRadius;
  secondAxis = omegaAxis ^ axis;

  thetaJ = AngleFromAxis(axis, start.coord, circle.getCentreOfSecondSphere());
  thetaI = AngleFromAxis(axis, start.coord, circle.getCentreOfSphere());
  double const middle = (thetaI + thetaJ) * 0.5;

  startOmega = 0.0;
  startAngle = start.angle;
  if (start.otherCircle == nullptr) {
    stopOmega = kTwoPi;  // the circle's one segment is all of it
  } else {
    // The angle difference is negative when the segment passes the zero angle: start 5.5 and stop
    // 0.5 give -5.0, which becomes about 1.283 after one turn is added.
    stopOmega = stop.angle - start.angle;
    while (stopOmega < 0.0) stopOmega += kTwoPi;
  }

  double const step = hullforge::usableDelta(delta);
  // Halving until the interval fits makes the count a power of two. A full circle with a step of
  // 0.5 goes 6.283, 3.142, 1.571, 0.785, 0.393 and ends with 16 intervals. The loops rely on step
  // being positive.
  omegaStep = stopOmega - startOmega;
  omegaSteps = 1;
  while (std::fabs(omegaStep) > step) {
    omegaSteps *= 2;
    omegaStep *= 0.5;
  }
  thetaStep = thetaI - middle;
  thetaSteps = 1;
  while (std::fabs(thetaStep) > step) {
    thetaSteps *= 2;
    thetaStep *= 0.5;
  }

  // A circle no wider than the probe makes a self-intersecting torus; rows then stop where the
  // probe sphere meets the axis, but only when that lies inside the half next to atom I.
  double limit = middle;
  if (circleRadius <= probeRadius) {
    // A surface point lies circleRadius - probeRadius * sin(theta) from the axis, which is zero
    // where the sine is circleRadius / probeRadius. With radii 0.7 and 1.4 the arcsine is 30
    // degrees, and the crossing on the obtuse side is at 150.
    double const crossing = kPi - std::asin(circleRadius / probeRadius);
    if (crossing > std::min(middle, thetaI) && crossing < std::max(middle, thetaI)) {
      limit = crossing;
      // The interval width stays and the count shrinks, with one more for the remainder. From 2.4
      // down to a limit of 2.1 in steps of 0.2 this gives 1 + 1 = 2 intervals, at thetas 2.4, 2.2
      // and 2.1, the last one cut short by the clamp below.
      thetaSteps = static_cast<int>(std::fabs(thetaI - limit) / thetaStep) + 1;
    }
  }

  // Every row runs through the same thetas; their cosines and sines are taken once.
  gridColumns = thetaSteps + 1;
  gridThetas.resize(gridColumns);
  gridCos.resize(gridColumns);
  gridSin.resize(gridColumns);
  double theta = thetaI;
  for (int j = 0; j <= thetaSteps; ++j) {
    gridThetas[j] = theta;
    gridCos[j] = std::cos(theta);
    gridSin[j] = std::sin(theta);
    theta -= thetaStep;
    // Stops the last column from overshooting the limit; the two tests cover falling and rising
    // theta.
    if ((thetaStep > 0.0 && theta <= limit) || (thetaStep <= 0.0 && theta >= limit)) {
      theta = limit;
    }
  }

  CAtom* const atom = atomI();
  // These lists are matched to nodes by position after the grid, so entries from an earlier patch
  // must not survive.
  edgeOmegas.clear();
  edgeProbes.clear();
  edgeNormals.clear();
  gridNodes = (omegaSteps + 1) * gridColumns;
  theNodes.resize(static_cast<size_t>(gridNodes));
  gridOmegas.resize(omegaSteps + 1);
  gridProbes.resize(omegaSteps + 1);
  gridNormals.resize(gridNodes);
  double omega = startOmega;
  // Both ends get a row. On a full circle the first and last rows therefore coincide in space but
  // remain separate nodes, with omegas 0 and 2 pi.
  for (int i = 0; i <= omegaSteps; ++i) {
    CXXCoord const probe = probeAtOmega(omega);
    CXXCoord inward = centre - probe;
    inward.normalise();
    gridOmegas[i] = omega;
    gridProbes[i] = probe;
    for (int j = 0; j <= thetaSteps; ++j) {
      int const k = i * gridColumns + j;
      CXXTorusNode& node = theNodes[k];
      node.init();
      node.setTheta(gridThetas[j]);
      node.setOmega(omega);
      node.setCoord(fromProbe(probe, inward, gridCos[j], gridSin[j], &gridNormals[k]));
      node.setAtom(atom);
    }
    omega += omegaStep;
  }

  for (int i = 0; i < omegaSteps; ++i) {
    for (int j = 0; j < thetaSteps; ++j) {
      // a and b are the same column in neighbouring rows. With 3 columns, i = 1 and j = 0 give a =
      // 3 and b = 6, hence triangles (6, 3, 4) and (4, 7, 6), which wind the same way. In an edge
      // triangle corner 0 has the larger omega, corner 1 the smaller, and corner 2 lies off the
      // edge; addEdgeVertex depends on this order.
      int const a = i * (thetaSteps + 1) + j;
      int const b = a + thetaSteps + 1;
      int const n = static_cast<int>(theTriangles.size());
      theTriangles.emplace_back(b, a, a + 1, n);
      if (j == 0) pushEdgeTriangle(n);
      theTriangles.emplace_back(a + 1, b + 1, b, n + 1);
    }
  }
}

CXXTorusElement::~CXXTorusElement() = default;

void CXXTorusElement::init() {
  theNodes.clear();
  theTriangles.clear();
  theNodes.reserve(1000);
  theTriangles.reserve(1000);
}

CAtom* CXXTorusElement::atomI() const {
  return theCircle->getParent() ? theCircle->getParent()->getAtomI() : nullptr;
}

CXXCoord CXXTorusElement::probeAtOmega(double omega) const {
  return centre + (omegaAxis * std::cos(omega) + secondAxis * std::sin(omega)) * circleRadius;
}

// Theta 0 gives the circle's normal and pi / 2 the direction from the probe to the circle's
// centre. The probe is only read.
CXXCoord CXXTorusElement::normalToProbeAtTheta(CXXCoord& probe, double theta) const {
  CXXCoord u = centre - probe;
  u.normalise();
  return axis * std::cos(theta) + u * std::sin(theta);
}

CXXCoord CXXTorusElement::coordFromThetaOmega(double theta, double omega) const {
  CXXCoord probe = probeAtOmega(omega);
  CXXCoord const d = normalToProbeAtTheta(probe, theta);
  return probe + CXXCoord(d.x() * probeRadius, d.y() * probeRadius, d.z() * probeRadius, d.r());
}

// Replaces the first edge triangle whose omega range holds the point by two that meet at a new
// vertex on the edge. Both range ends count, so a point level with an existing node still splits,
// and one of the halves then has no width.
void CXXTorusElement::addEdgeVertex(CXXCircleNode& point) {
  double omega = point.angle - startAngle;
  while (omega < 0.0) omega += kTwoPi;
  if (omega >= stopOmega) return;
  for (auto entry = edgeTriangles.begin(); entry != edgeTriangles.end(); ++entry) {
    CXXTriangle& found = theTriangles[*entry];
    // Copied out as numbers, because they are needed after theTriangles has grown.
    int const p = found.element(0), q = found.element(1), r = found.element(2);
    if (!(theNodes[q].getOmega() <= omega && omega <= theNodes[p].getOmega())) continue;
    CXXTorusNode node(thetaI, omega);
    if (gridColumns > 0 && gridThetas[0] == thetaI) {
      CXXCoord const probe = probeAtOmega(omega);
      CXXCoord inward = centre - probe;
      inward.normalise();
      CXXCoord normal;
      node.setCoord(fromProbe(probe, inward, gridCos[0], gridSin[0], &normal));
      // The new node's place after the grid must equal the length of the lists, or they would no
      // longer line up. Once addNode has put in a node of its own, later edge nodes are not
      // recorded and upload works them out afresh.
      size_t const extra = theNodes.size() - static_cast<size_t>(gridNodes);
      if (extra == edgeOmegas.size()) {
        edgeOmegas.push_back(omega);
        edgeProbes.push_back(probe);
        edgeNormals.push_back(normal);
      }
    } else {
      node.setCoord(coordFromThetaOmega(thetaI, omega));
    }
    node.setAtom(atomI());
    int const m = numberOfTorusNodes();
    theNodes.push_back(node);
    // Must come before the triangles are appended, since growing the vector can invalidate found.
    // The old triangle is hidden, not erased, so the numbers in edgeTriangles stay valid.
    found.setDoDraw(0);
    // entry belongs to the spare list from here on, so the loop cannot go on with it; the method
    // returns after this split.
    spareEdgeTriangles.splice(spareEdgeTriangles.end(), edgeTriangles, entry);
    int const first = static_cast<int>(theTriangles.size());
    // Both halves keep the corner order larger omega, smaller omega, off the edge, so either can
    // be split again.
    theTriangles.emplace_back(p, m, r, 0);
    theTriangles.emplace_back(m, q, r, 0);
    pushEdgeTriangle(first);
    pushEdgeTriangle(first + 1);
    return;
  }
}

// The caller's coordinate is ignored and its node left unchanged. No triangle uses the new node
// yet.
int CXXTorusElement::addNode(CXXTorusNode& node) {
  CXXTorusNode copy = node;
  copy.setCoord(coordFromThetaOmega(node.getTheta(), node.getOmega()));
  theNodes.push_back(copy);
  return numberOfTorusNodes() - 1;
}

int CXXTorusElement::upload(CXXSurface* surface) {
  // Read before anything is appended: it is the offset that turns this patch's node numbers into
  // the surface's. With 500 vertices already there, node 7 becomes vertex 507.
  int const first = surface->numberOfVertices();
  int const n = numberOfTorusNodes();
  // Kept from call to call: every arc of every atom uploads its patch.
  struct Work {
    std::vector<double> vertices, accessibles, normals;
    std::vector<void*> atoms;
    std::vector<int> corners;
  };
  // Looked up once: uses of a thread_local itself may each ask the runtime for its address.
  Work& work = *[]() __attribute__((noinline)) {
    static thread_local Work kept;
    return &kept;
  }();
  std::vector<double>& vertices = work.vertices;
  std::vector<double>& accessibles = work.accessibles;
  std::vector<double>& normals = work.normals;
  std::vector<void*>& atoms = work.atoms;
  vertices.resize(3 * n);
  accessibles.resize(3 * n);
  normals.resize(3 * n);
  atoms.resize(n);
  for (int k = 0; k < n; ++k) {
    const CXXTorusNode& node = theNodes[k];
    CXXCoord probe, normal;
    int const row = gridColumns > 0 ? k / gridColumns : 0;
    int const column = gridColumns > 0 ? k % gridColumns : 0;
    // Wraps to a huge value for grid nodes, so it is used only after k >= gridNodes has been
    // tested.
    size_t const extra = static_cast<size_t>(k - gridNodes);
    // The nodes are public and their angles may have been changed since the build. Exact equality
    // is meant: the stored values are copies, and any difference sends the node to the full
    // calculation.
    if (k < gridNodes && node.getOmega() == gridOmegas[row] &&
        node.getTheta() == gridThetas[column]) {
      probe = gridProbes[row];
      // The stored direction points away from the probe centre; the surface's normals point
      // towards it.
      normal = gridNormals[k] * -1.0;
    } else if (k >= gridNodes && extra < edgeOmegas.size() && node.getOmega() == edgeOmegas[extra] &&
               gridColumns > 0 && node.getTheta() == gridThetas[0]) {
      probe = edgeProbes[extra];
      normal = edgeNormals[extra] * -1.0;
    } else {
      probe = probeAtOmega(node.getOmega());
      normal = normalToProbeAtTheta(probe, node.getTheta()) * -1.0;
    }
    for (int c = 0; c < 3; ++c) {
      vertices[3 * k + c] = node.coord()[c];
      accessibles[3 * k + c] = probe[c];
      normals[3 * k + c] = normal[c];
    }
    atoms[k] = node.getAtom();
  }
  surface->updateWithVectorData(n, "vertices", first, vertices.data());
  surface->updateWithVectorData(n, "accessibles", first, accessibles.data());
  surface->updateWithVectorData(n, "normals", first, normals.data());
  surface->updateWithPointerData(n, "atom", first, atoms.data());
  std::vector<int>& corners = work.corners;
  corners.clear();
  for (const CXXTriangle& t : theTriangles) {
    if (t.getDoDraw() == 0) continue;
    for (int c = 0; c < 3; ++c) corners.push_back(t.element(c) + first);
  }
  surface->extendTriangles(corners.data(), static_cast<int>(corners.size() / 3));
  return 0;
}
