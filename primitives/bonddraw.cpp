/*
 * Turns the connectivity of a molecule into lines, cylinders and spheres for a display object, in
 * the form chosen by `style`. The constructor and SetParametersAndCalculate store the connectivity
 * and the molecule and go straight on to RedrawPrimitives, which reads the settings, fetches the
 * coordinates and goes over the atoms up to twice: for bonds to external points, then for spheres,
 * pyramids, inner bonds and lone atoms. One Pass object draws the bonds by halves, from an atom
 * towards its partner. Coordinates, bond lists, colours, flags and radii are all looked up by the
 * same atom index, so their orders must agree.
 */
#include "primitives/bonddraw.h"

#include <cstdio>
#include <memory>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "atomcolour/atomtint/atomcoords.h"
#include "molecule/externalbonds.h"
#include "molecule/mman_manager.h"
#include "primitives/cdisplayobject.h"
#include "primitives/collections.h"
#include "primitives/cylinders.h"
#include "primitives/lines.h"
#include "primitives/sphere.h"
#include "support/huemath/rgbreps.h"
#include "support/settingsbag/paramsmanager.h"

namespace {

// Styles 1 and 3 draw bonds as cylinders; the remaining ones, such as 2 and 10, draw no bonds.
bool IsLineStyle(int style) { return style == 0 || style == 7 || style == 8; }

// The six edges of an atom's tetrahedron, as pairs of its nudged corners.
constexpr int kEdges[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {1, 3}};

// Six points for four corners: for s = 1, points 0 and 4 both lie near (2, 1, 0) and points 2 and
// 5 near (0, -1, 2), differing by 0.001 or so. The pairs of kEdges therefore join each two of the
// four corners once, and changing the order here would break them.
std::vector<Cartesian> TetrahedronPoints(double s) {
  return {Cartesian(2 * s, s + 0.001, 0.001, 1.0),  Cartesian(0.001 - 2 * s, s, 0.001, 1.0),
          Cartesian(0.001, -s, 2 * s, 1.0),         Cartesian(0.001, -s, 0.001 - 2 * s, 1.0),
          Cartesian(2 * s, s, 0.001, 1.0),          Cartesian(0.001, 0.001 - s, 2 * s, 1.0)};
}

// The colour of drawn atom i, white without a colour vector.
struct AtomColour {
  // Both sources give an array from new[], so the destructor can free either alike. A copy would
  // free it twice, which is why copying is deleted.
  AtomColour(AtomColourVector* colours, int i)
      : rgba(colours ? colours->GetRGB(i) : new double[4]{1.0, 1.0, 1.0, 1.0}) {}
  ~AtomColour() { delete[] rgba; }
  AtomColour(const AtomColour&) = delete;
  AtomColour& operator=(const AtomColour&) = delete;
  double* rgba;
};

// One drawing pass: the elements of one kind of bond with its degenerate-bond report.
class Pass {
 public:
  Pass(int style, bool dashed, double dashLength, double lineWidth, double radius, int slices,
       LineCollection* lines, PolyCollection* polys)
      : style_(style),
        dashed_(dashed),
        dashLength_(dashLength),
        lineWidth_(lineWidth),
        radius_(radius),
        slices_(slices),
        lines_(lines),
        polys_(polys) {}

  // A half-bond from a to the end point m in the style's form.
  void HalfBond(Cartesian const& a, Cartesian const& m, double const* colour, int override,
                const char* lineMessage, const char* cylinderMessage) {
    if (IsLineStyle(style_)) {
      Check(a, m, lineMessage);
      LineElement* line;
      if (dashed_) {
        // The dashed line runs from m to the atom, opposite to the solid one, so the two halves of
        // an inner bond both have their shared midpoint as first vertex. The origin is the atom in
        // either case.
        auto* dash = new DashLineElement({m, a}, colour, a, lineWidth_, 1.0);
        dash->SetDashLength(dashLength_);
        line = dash;
      } else {
        line = new LineElement({a, m}, colour, a, lineWidth_, 1.0);
      }
      line->SetColourOverride(override);
      lines_->add_primitive(line);
    } else if (style_ == 1 || style_ == 3) {
      Check(a, m, cylinderMessage);
      auto* cylinder = new CylinderElement({a, m}, colour, a, radius_, 1.0, slices_, 0);
      cylinder->SetColourOverride(override);
      polys_->add_primitive(cylinder);
    }
  }

 private:
  void Check(Cartesian const& a, Cartesian const& b, const char* message) {
    // A half-bond shorter than 0.001 is reported but still drawn. One Pass serves external and
    // inner bonds, so a redraw prints one message at most, that of the first such bond.
    if (reported_ || (a - b).length() >= 0.001) return;
    std::printf("%s", message);
    std::fflush(stdout);
    reported_ = true;
  }

  int style_;
  bool dashed_;
  double dashLength_, lineWidth_, radius_;
  int slices_;
  LineCollection* lines_;
  PolyCollection* polys_;
  bool reported_ = false;
};

}  // namespace

// Holds no molecule and draws nothing until SetParametersAndCalculate is called.
ConnectivityDraw::ConnectivityDraw() : molecule_(nullptr) {}

ConnectivityDraw::ConnectivityDraw(Connectivity const& connectivity, CMMANManager* molecule,
                                   Displayobject& obj, int style, CParamsManager const& params,
                                   CParamsManager const& globalParams, int unused,
                                   AtomColourVector* colours, std::vector<double> const& radii,
                                   std::string const& unused1, std::string const& unused2,
                                   int stickColour, int splineHnd, int fallbackSplineHnd,
                                   int which)
    : molecule_(molecule), connectivity_(connectivity) {
  // The connectivity is stored as a member, so RedrawPrimitives can later be called alone with
  // another style or other colours.
  RedrawPrimitives(obj, style, params, globalParams, unused, colours, radii, unused1, unused2,
                   stickColour, splineHnd, fallbackSplineHnd, which);
}

void ConnectivityDraw::SetParametersAndCalculate(
    Connectivity const& connectivity, CMMANManager* molecule, Displayobject& obj, int style,
    CParamsManager const& params, CParamsManager const& globalParams, int unused,
    AtomColourVector* colours, std::vector<double> const& radii, std::string const& unused1,
    std::string const& unused2, int stickColour, int splineHnd, int fallbackSplineHnd,
    int which) {
  // Both members must be replaced before the redraw, which reads the bonds and the external points
  // through them.
  molecule_ = molecule;
  connectivity_ = connectivity;
  RedrawPrimitives(obj, style, params, globalParams, unused, colours, radii, unused1, unused2,
                   stickColour, splineHnd, fallbackSplineHnd, which);
}

void ConnectivityDraw::RedrawPrimitives(Displayobject& obj, int style,
                                        CParamsManager const& params,
                                        CParamsManager const& globalParams, int /*unused*/,
                                        AtomColourVector* colours,
                                        std::vector<double> const& radii,
                                        std::string const& /*unused1*/,
                                        std::string const& /*unused2*/, int stickColour,
                                        int splineHnd, int fallbackSplineHnd, int which) {
  // Every call makes two new collections and adds them to obj; those of an earlier call are not
  // removed here.
  auto* lines = new LineCollection();
  auto* polys = new PolyCollection();
  double lineWidth = 1.0;
  // Weights of the atom and of the external point in the end of an external half-bond; equal
  // weights stop it at the middle.
  double wAtom = 0.5, wExt = 0.5;

  double cylinderRadius = params.GetFloat("cylinder_width");
  bool const dashed = params.GetInt("dashed_bonds") != 0;
  double const dashLength = params.GetFloat("dashed_bond_length");
  std::vector<int> const carbon = connectivity_.GetCAtomIndex();

  int sphereQuality = 0, slices = 0;
  double stickSphereRadius = 0.0;
  if (style == 2) {
    sphereQuality = globalParams.GetInt("solid_quality");
  } else if (style == 3) {
    cylinderRadius = params.GetFloat("ballstick_stick");
    sphereQuality = globalParams.GetInt("solid_quality");
    // Quality 1 gives 16 slices round a cylinder and quality 2 gives 24. Line styles leave both
    // values at 0, as they make no solid.
    slices = 8 * globalParams.GetInt("solid_quality") + 8;
  } else if (style == 1) {
    // The sphere on each atom is as thick as the sticks, so it rounds off their ends and fills the
    // joints.
    stickSphereRadius = cylinderRadius;
    sphereQuality = globalParams.GetInt("solid_quality");
    slices = 8 * globalParams.GetInt("solid_quality") + 8;
  }

  std::vector<Cartesian> tetrahedron;
  // Styles 1, 2, 3 and 8 all reach the last branch and read the thin width, while style 10 keeps
  // the width 1.0 set above.
  if (style == 0) {
    lineWidth = params.GetInt("bond_width");
  } else if (style == 7) {
    lineWidth = params.GetInt("fat_bond_width");
  } else if (style == 10) {
    float const s = params.GetFloat("pyramid_size");
    tetrahedron = TetrahedronPoints(s);
  } else {
    lineWidth = params.GetInt("thin_bond_width");
  }

  std::vector<std::vector<int>> const bonded = connectivity_.GetConnectivityLists();
  std::vector<std::vector<int>> const external = connectivity_.GetExternalConnectivityLists();
  int const n = connectivity_.GetNumberOfAtoms();
  CAtom** atoms = connectivity_.GetAtoms();
  std::vector<Cartesian> const A = CartesiansFromAtoms(atoms, n);
  // Only the array of pointers is freed, once the coordinates have been taken from the atoms.
  delete[] atoms;
  // The external points are only read by the external pass, and only for listed bonds.
  bool anyExternal = false;
  for (const std::vector<int>& list : external) anyExternal = anyExternal || !list.empty();
  // Stays empty unless the external pass will run; that pass tests the same condition before it
  // indexes the points.
  std::vector<std::vector<Cartesian>> const externalPoints =
      which != 1 && anyExternal
          ? GetExternalCartesians(molecule_, external, splineHnd, fallbackSplineHnd)
          : std::vector<std::vector<Cartesian>>();

  // A stick colour of 0 or less leaves the pointer null, and the sticks then keep the colours of
  // their atoms.
  std::unique_ptr<double[]> stick(stickColour > 0 ? RGBReps::GetColourP(stickColour) : nullptr);
  if (splineHnd > 0 || fallbackSplineHnd > 0) {
    // With a spline selection the half-bond runs the whole way to the external point, as no other
    // atom draws the rest. For an atom at x = 0 and a point at x = 3 it ends at 3 and not at 1.5.
    wAtom = 0.0;
    wExt = 1.0;
  }
  bool const stickColoured = style == 3 && stick;

  Pass pass(style, dashed, dashLength, lineWidth, cylinderRadius, slices, lines, polys);

  if (which != 1 && anyExternal) {
    for (int i = 0; i < n; ++i) {
      // Skipped before the colour is fetched, so atoms without external bonds cost no allocation.
      if (external[size_t(i)].empty()) continue;
      AtomColour c(colours, i);
      double const* colour = stickColoured ? stick.get() : c.rgba;
      for (const Cartesian& e : externalPoints[size_t(i)]) {
        Cartesian const m = wAtom * A[size_t(i)] + wExt * e;
        pass.HalfBond(A[size_t(i)], m, colour, carbon[size_t(i)], "Error drawing BONDS ext\n",
                      "Error drawing CYLINDER ext\n");
      }
    }
  }

  // `which` of 1 leaves out the external bonds and 2 leaves out everything in this pass; other
  // values draw both.
  if (which != 2) {
    for (int i = 0; i < n; ++i) {
      Cartesian const& a = A[size_t(i)];
      AtomColour c(colours, i);
      int const flag = carbon[size_t(i)];
      // An atom beyond the end of the radii, or with a radius below 0.01, gets no sphere, but its
      // sticks are still drawn in style 3.
      if ((style == 2 || style == 3) && size_t(i) < radii.size() && radii[size_t(i)] >= 0.01) {
        auto* sphere = new SphereElement(a, c.rgba, a, radii[size_t(i)], 1.0, sphereQuality, 0);
        sphere->SetColourOverride(flag);
        polys->add_primitive(sphere);
      }
      if (style == 1) {
        auto* sphere = new SphereElement(a, c.rgba, a, stickSphereRadius, 1.0, sphereQuality, 0);
        sphere->SetColourOverride(flag);
        polys->add_primitive(sphere);
      }
      if (style == 10) {
        for (const auto& edge : kEdges) {
          // The corners are offsets from the atom, so one set of points serves all atoms.
          Cartesian const p = a + tetrahedron[size_t(edge[0])];
          Cartesian const q = a + tetrahedron[size_t(edge[1])];
          auto* line = new LineElement({p, q}, c.rgba, q, lineWidth, 1.0);
          line->SetColourOverride(flag);
          lines->add_primitive(line);
        }
      }
      for (int j : bonded[size_t(i)]) {
        // A partner outside the table has no coordinates in A, so the bond is passed over.
        if (j < 0 || j >= n) continue;
        // Each atom draws only as far as the middle; the other half appears when the loop reaches
        // j, provided that j lists i in turn.
        Cartesian const m = 0.5 * (a + A[size_t(j)]);
        // The common stick colour goes with override 0, and an atom's own colour with the atom's
        // flag.
        pass.HalfBond(a, m, stickColoured ? stick.get() : c.rgba, stickColoured ? 0 : flag,
                      "Error drawing BONDS \n", "Error drawing CYLINDER \n");
      }
      // Without a bond a line style would show nothing here, so the atom gets a cross with arms of
      // 0.2 each way, 0.4 from end to end. The external list counts even when `which` is 1, so an
      // atom bound only to external points gets no cross.
      if (IsLineStyle(style) && bonded[size_t(i)].empty() && external[size_t(i)].empty()) {
        Primitive* arms[3];
        for (int axis = 0; axis < 3; ++axis) {
          Cartesian e(axis == 0 ? 0.2 : 0.0, axis == 1 ? 0.2 : 0.0, axis == 2 ? 0.2 : 0.0, 1.0);
          arms[axis] = new LineElement({a - e, a + e}, c.rgba, a, lineWidth, 1.0);
        }
        for (Primitive* arm : arms) lines->add_primitive(arm);
      }
    }
  }

  // Both collections are added even when empty: the cylinder styles fill only polys, the line
  // styles only lines.
  lines->SetSize(lineWidth);
  obj.add_primitive(lines);
  obj.add_primitive(polys);
}
