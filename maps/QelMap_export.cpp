// The map's stored geometry appended to a POV-Ray scene and to a PostScript page.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/matrix.h"
#include "geometry/volume.h"
#include "imaging/glstage/frustum.h"
#include "maps/QelMap.h"
#include "platform/gl/glcontext.h"
#include "primitives/exportframe.h"
#include "primitives/glheaders.h"

namespace {

double const kWireRadius = 0.03;
double const kShortestSegment = 0.0001;
double const kPageCentreX = 297.0;
double const kPageCentreY = 421.0;
double const kPageScale = 421.0;

bool HaveContext() {
  return qelgl::CurrentContext::Record().kind() != qelgl::CurrentContext::kNone;
}

Cartesian At(double const* values, std::size_t i) {
  return Cartesian(values[3 * i], values[3 * i + 1], values[3 * i + 2], 1.0);
}

Cartesian At(std::vector<double> const& values, std::size_t first) {
  return Cartesian(values[first], values[first + 1], values[first + 2], 1.0);
}

// Calls visit(f, corners) for each quad of the mask's sets, f = set / number of sets.
template <class Visit>
void ForEachMaskQuad(std::vector<std::vector<double> > const& sets, Visit visit) {
  std::size_t const n = sets.size();
  for (std::size_t j = 0; j < n; ++j) {
    double const f = double(j) / double(n);
    std::vector<double> const& quads = sets[j];
    for (std::size_t i = 0; i + 12 <= quads.size(); i += 12) {
      Cartesian const c[4] = {At(quads, i), At(quads, i + 3), At(quads, i + 6),
                              At(quads, i + 9)};
      visit(f, c);
    }
  }
}

// Counts and vertex numbers: never grouped by a locale.
template <class Int>
void WriteInteger(std::ostream& out, Int value) {
  out << std::to_string(value);
}

// The object rotation R, the view rotation V, the view shift S and the clip volume of one call.
struct Frame {
  Frame(matrix const& object_, matrix const& view_, Cartesian const& shift_, Volume clip_)
      : object(object_), view(view_), shift(shift_), clip(std::move(clip_)) {}
  ExportFrame::Turn object;
  ExportFrame::Turn view;
  Cartesian shift;
  Volume clip;

  // The clip test is made on the object-rotated point, before the shift and the view.
  bool Passes(Cartesian const& p) const { return clip.PointInVolume(object * p); }
  Cartesian Point(Cartesian const& p) const { return view * (object * p + shift); }
  Cartesian Normal(Cartesian const& n) const { return view * (object * n); }
};

// A triangle of a set, when all its vertex numbers lie inside the set.
struct Triangles {
  double const* v;
  unsigned int const* t;
  int ntriangles;
  int nvertices;

  int count() const { return v == nullptr || t == nullptr ? 0 : std::max(ntriangles, 0); }
  bool Valid(int k) const {
    for (int c = 0; c < 3; ++c)
      if (nvertices < 0 || t[3 * k + c] >= unsigned(nvertices)) return false;
    return true;
  }
  Cartesian Corner(int k, int c) const { return At(v, t[3 * k + c]); }
};

// One mesh2 object. Every vertex is listed; the faces are those whose first vertex passes,
// closed by a degenerate face on vertex 0 that keeps the list non-empty. A surface without
// vertices writes nothing: POV-Ray refuses a mesh without vertices, and with it the scene.
void PovSurface(std::ofstream& stream, Frame const& frame, double const* v, double const* n,
                unsigned int const* t, int nvertices, int ntriangles, double r, double g,
                double b) {
  int const nv = v == nullptr || n == nullptr ? 0 : std::max(nvertices, 0);
  if (nv == 0) return;
  Triangles const set{v, t, ntriangles, nv};
  PovText out(stream);
  auto list = [&](char const* name, double const* values, bool normal) {
    out << "  " << name << " {\n  ";
    out.Integer(nv);
    out << ",\n";
    for (int i = 0; i < nv; ++i) {
      Cartesian const p = At(values, std::size_t(i));
      out.Point(normal ? frame.Normal(p) : frame.Point(p), i + 1 < nv ? ">,\n" : ">\n");
    }
    out << "  }\n";
  };
  out << "mesh2 {\n";
  list("vertex_vectors", v, false);
  list("normal_vectors", n, true);
  out << "  face_indices {\n";
  std::vector<int> faces;
  for (int k = 0; k < set.count(); ++k)
    if (set.Valid(k) && frame.Passes(set.Corner(k, 0))) faces.push_back(k);
  out << "  ";
  out.Integer(static_cast<long long>(faces.size() + 1));
  out << ",\n";
  for (int k : faces) {
    out << "  < ";
    out.Integer(t[3 * k]);
    out << ", ";
    out.Integer(t[3 * k + 1]);
    out << ", ";
    out.Integer(t[3 * k + 2]);
    out << ">,\n";
  }
  out << "  < 0,0,0 >,\n";
  out << "  }\n";
  out.TextureAndClose(r, g, b);
}

// A cylinder and a joint sphere per segment longer than the shortest whose first end passes.
void PovWire(std::ofstream& stream, Frame const& frame, std::vector<double> const& segments,
             double r, double g, double b) {
  PovText out(stream);
  for (std::size_t i = 0; i + 6 <= segments.size(); i += 6) {
    Cartesian const p1 = At(segments, i), p2 = At(segments, i + 3);
    if (!((p1 - p2).length() > kShortestSegment) || !frame.Passes(p1)) continue;
    Cartesian const q1 = frame.Point(p1), q2 = frame.Point(p2);
    out << "cylinder {\n";
    out.Point(q1, ">,\n");
    out.Point(q2, ">,\n");
    out.Radius(kWireRadius);
    out.TextureAndClose(r, g, b);
    out << "sphere {\n";
    out.Point(q1, ">,\n");
    out.Radius(kWireRadius);
    out.TextureAndClose(r, g, b);
  }
}

void PovMaskTriangle(std::ofstream& stream, Frame const& frame, Cartesian const& a,
                     Cartesian const& b, Cartesian const& c, double f, double g) {
  if (!frame.Passes(a) || !frame.Passes(b) || !frame.Passes(c)) return;
  PovText out(stream);
  out << "triangle {\n ";
  out.Point(frame.Point(a), ">,\n");
  out.Point(frame.Point(b), ">,\n");
  out.Point(frame.Point(c), ">\n");
  out.TextureAndClose(f, g, 1.0 - f);
}

// The page point of an eye point, x and y joined by a blank.
void WritePage(std::ostream& out, Cartesian const& q, double half) {
  WriteNumber(out, kPageCentreX + kPageScale * q.x / half);
  out << " ";
  WriteNumber(out, kPageCentreY + kPageScale * q.y / half);
}

void WriteRgb(std::ostream& out, double r, double g, double b) {
  WriteNumber(out, r);
  out << " ";
  WriteNumber(out, g);
  out << " ";
  WriteNumber(out, b);
}

// Filled triangles, each written when its first corner passes.
void PsSurface(std::ofstream& out, Frame const& frame, double half, double const* v,
               unsigned int const* t, int nvertices, int ntriangles, std::string const& prefix) {
  Triangles const set{v, t, ntriangles, nvertices};
  for (int k = 0; k < set.count(); ++k) {
    if (!set.Valid(k) || !frame.Passes(set.Corner(k, 0))) continue;
    Cartesian const a = frame.Point(set.Corner(k, 0)), b = frame.Point(set.Corner(k, 1)),
                    c = frame.Point(set.Corner(k, 2));
    out << prefix << "n ";
    WritePage(out, a, half);
    out << " m ";
    WritePage(out, b, half);
    out << " l ";
    WritePage(out, c, half);
    out << " l  fill cp  gr";
    WriteDepthTag(out, ((a + b + c) / 3.0).z);
  }
}

// Stroked segments, each written when either end passes; the depth is the second end's.
void PsLines(std::ofstream& out, Frame const& frame, double half,
             std::vector<double> const& segments, double r, double g, double b) {
  for (std::size_t i = 0; i + 6 <= segments.size(); i += 6) {
    Cartesian const p1 = At(segments, i), p2 = At(segments, i + 3);
    if (!frame.Passes(p1) && !frame.Passes(p2)) continue;
    Cartesian const q1 = frame.Point(p1), q2 = frame.Point(p2);
    out << "0.100 slw n ";
    WritePage(out, q1, half);
    out << " m ";
    WritePage(out, q2, half);
    out << " l  cp ";
    WriteRgb(out, r, g, b);
    out << " srgb s";
    WriteDepthTag(out, q2.z);
  }
}

}  // namespace

void QelMap::DrawPovRay(std::ofstream& out, Quat const& view, double /*unused*/, double shift_x,
                        double shift_y, double shift_z) const {
  // Without a current context there is no view to clip to: everything is written, as the
  // scene's own writer does.
  Frame const frame{get_rotation_matrix(), view.getMatrix(), Cartesian(shift_x, shift_y, shift_z, 1.0),
                    HaveContext() ? GetClippingPlanes() : Volume()};
  if (plot_type == MARCHINGCUBES) {
    if (number_of_contours == -1) {
      PovSurface(out, frame, min_vertices, min_normals, min_indices, min_nvertices,
                 min_ntriangles, 0, 0, 1);
      PovSurface(out, frame, max_vertices, max_normals, max_indices, max_nvertices,
                 max_ntriangles, 1, 0, 0);
    } else {
      PovSurface(out, frame, vertices, normals, indices, nvertices, ntriangles, colour[0],
                 colour[1], colour[2]);
    }
  } else if (plot_type == CHICKENWIRE) {
    if (number_of_contours < 0) {
      PovWire(out, frame, line_vertices_min, 0, 1, 0);
      PovWire(out, frame, line_vertices_max, 1, 0, 0);
    } else {
      PovWire(out, frame, line_vertices, colour[0], colour[1], colour[2]);
    }
  } else if (plot_type == MASK) {
    ForEachMaskQuad(mask_vertices, [&](double f, Cartesian const* c) {
      PovMaskTriangle(out, frame, c[1], c[2], c[3], f, colour[1]);
      PovMaskTriangle(out, frame, c[0], c[1], c[3], f, colour[1]);
    });
  }
}

void QelMap::DrawPostscript(std::ofstream& out, Quat const& view, double /*unused*/,
                            double shift_x, double shift_y, double shift_z) const {
  matrix const turn = view.getMatrix();
  double half = 0.0;
  GLint vp[4] = {0, 0, 0, 0};
  if (HaveContext()) glGetIntegerv(GL_VIEWPORT, vp);
  if (vp[2] > 0 && vp[3] > 0) {
    // The same half extent as the scene's own page, so the map keeps its place among the rest.
    Cartesian const corner = turn * getxyzc(0.0, 0.0)[0];
    Cartesian const centre = turn * getxyzc(vp[2] * 0.5, vp[3] * 0.5)[0];
    double const hx = std::fabs(corner.x - centre.x), hy = std::fabs(corner.y - centre.y);
    if (std::isfinite(hx) && std::isfinite(hy)) half = std::min(hx, hy);
  }
  // The page mapping divides by the half extent: a view without one would write inf and nan.
  if (!(half > 0.0)) {
    std::cout << "DrawPostscript: the view has no extent, nothing written\n";
    return;
  }
  Frame const frame{get_rotation_matrix(), turn, Cartesian(shift_x, shift_y, shift_z, 1.0),
                    GetClippingPlanes()};
  if (plot_type == MARCHINGCUBES) {
    if (number_of_contours < 0) {
      PsSurface(out, frame, half, max_vertices, max_indices, max_nvertices, max_ntriangles,
                "gs 1 0 0 srgb s ");
      PsSurface(out, frame, half, min_vertices, min_indices, min_nvertices, min_ntriangles,
                "gs 0 0 1 srgb s ");
    } else {
      std::ostringstream prefix;
      prefix << "gs ";
      WriteRgb(prefix, colour[0], colour[1], colour[2]);
      prefix << " srgb s ";
      PsSurface(out, frame, half, vertices, indices, nvertices, ntriangles, prefix.str());
    }
  } else if (plot_type == CHICKENWIRE) {
    if (number_of_contours < 0) {
      PsLines(out, frame, half, line_vertices_min, colour[0], colour[1], colour[2]);
      PsLines(out, frame, half, line_vertices_max, colour[0], colour[1], colour[2]);
    } else {
      PsLines(out, frame, half, line_vertices, colour[0], colour[1], colour[2]);
    }
  } else if (plot_type == CONTOURS) {
    PsLines(out, frame, half, line_vertices_min, 0, 0, 1);
    PsLines(out, frame, half, line_vertices_max, 1, 0, 0);
  } else if (plot_type == MASK) {
    ForEachMaskQuad(mask_vertices, [&](double f, Cartesian const* c) {
      if (!frame.Passes(c[0]) && !frame.Passes(c[1])) return;
      Cartesian q[4];
      for (int k = 0; k < 4; ++k) q[k] = frame.Point(c[k]);
      out << "gs ";
      WriteNumber(out, f);
      out << " 0 ";
      WriteNumber(out, 1.0 - f);
      out << " srgb s n ";
      WritePage(out, q[0], half);
      out << " m ";
      for (int k = 1; k < 4; ++k) {
        WritePage(out, q[k], half);
        out << " l ";
      }
      out << " fill cp  gr";
      WriteDepthTag(out, ((q[0] + q[1] + q[2] + q[3]) / 4.0).z);
    });
  }
}
