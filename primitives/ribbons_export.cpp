// Ribbons as POV-Ray meshes of smooth triangles.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/streamnum.h"
#include "primitives/exportframe.h"
#include "primitives/ribbonkit.h"
#include "primitives/ribbons.h"

using qelribbon::Radians;
using qelribbon::Scaled;
using qelribbon::Unit;

namespace {

constexpr char kFinish[] = "finish {diffuse 1.0 specular 1.0}";
constexpr char kGreyDeclaration[] =
    "#declare texture_grey = texture { pigment { color rgb <0.6, 0.6 , 0.6 > }  finish {diffuse "
    "1.0 specular 1.0} }\n";
constexpr int kGreyTexture = -1;
// Slices per turn of the round parts.
constexpr int kFewestSlices = 4;
constexpr int kMostSlices = 180;

void WriteRgb(PovText& fp, double r, double g, double b, int transparent, double alpha) {
  fp << (transparent ? "color rgbt <" : "color rgb <");
  fp.Number(r);
  fp << ", ";
  fp.Number(g);
  fp << ", ";
  fp.Number(b);
  if (transparent) {
    fp << ", ";
    fp.Number(1.0 - alpha);
  }
  fp << ">";
}

// What one writer call shares: the placement, the walked lists and the texture rule.
class PovMesh {
 public:
  PovMesh(std::ofstream& fp, Quat const& quat, double ox, double oy, double oz,
          matrix const& objrotmatrix, Cartesian const& objorigin,
          std::vector<Cartesian> const& points, std::vector<Cartesian> const& A,
          std::vector<Cartesian> const& B, double const* colour,
          std::vector<Cartesian> const& point_colours, int transparent, double alpha, int accuracy)
      : S(points),
        A(A),
        B(B),
        n(qelribbon::Walked(points, A, B)),
        fp_(fp),
        frame_(quat, ox, oy, oz, objrotmatrix, objorigin),
        view_(quat.getMatrix()),
        object_(objrotmatrix),
        colour_(colour),
        colours_(point_colours),
        coloured_(point_colours.size() >= n),
        transparent_(transparent),
        alpha_(alpha),
        slice_step_(360 / std::clamp(accuracy, kFewestSlices, kMostSlices)),
        quiet_(Quiet(A, B, n)) {
    // Texture numbers, like every number here, never take the stream's locale.
    if (coloured_) {
      for (std::size_t i = 0; i < colours_.size(); ++i) {
        fp_ << "#declare texture_";
        fp_.Integer(static_cast<long long>(i));
        fp_ << " = texture { pigment { ";
        WriteRgb(fp_, colours_[i].x, colours_[i].y, colours_[i].z, transparent_, alpha_);
        fp_ << " }  " << kFinish << " }\n";
      }
    }
  }

  void DeclareGrey() { fp_ << kGreyDeclaration; }
  void Open() { fp_ << "mesh {\n"; }

  // Without point colours the mesh takes the primitive colour.
  void Close() {
    if (!coloured_) {
      fp_ << "  texture {\n    pigment { ";
      WriteRgb(fp_, colour_[0], colour_[1], colour_[2], transparent_, alpha_);
      fp_ << " }\n    " << kFinish << "\n  }\n";
    }
    fp_ << "}\n";
  }

  // Corners as (point, normal) in the ribbon's own coordinates.
  void Triangle(Cartesian const (&p)[3], Cartesian const (&m)[3], int texture) {
    fp_ << "smooth_triangle {\n";
    for (int c = 0; c < 3; ++c) {
      fp_.Point(frame_.ViewPoint(p[c]), ">,");
      fp_.Point(view_ * (object_ * m[c]), c < 2 ? ">," : ">");
    }
    TextureList(texture);
  }

  // Slices of 360 / accuracy whole degrees from minus one slice on, two triangles per slice and
  // segment; at(j, t) gives the surface point and normal of guide point j at angle t.
  template <typename At>
  void Round(At at) {
    if (!fp_.Assembles() || !quiet_) return RoundPieceByPiece(at);
    // Each corner's text is made once and used by every triangle that has it: those at the
    // slice's start angle are the last slice's at its end.
    before_.resize(n);
    after_.resize(n);
    for (int i = 0; i <= 359; i += slice_step_) {
      double t1 = Radians(i), t0 = Radians(i - slice_step_);
      if (i == 0) {
        for (std::size_t k = 0; k < n; ++k) CornerText(before_[k], at(k, t0));
      } else {
        before_.swap(after_);
      }
      for (std::size_t k = 0; k < n; ++k) CornerText(after_[k], at(k, t1));
      for (std::size_t k = 0; k + 1 < n; ++k) {
        int tk = static_cast<int>(k);
        Triangle(after_[k], after_[k + 1], before_[k + 1], tk);
        Triangle(after_[k], before_[k + 1], before_[k], tk + 1);
      }
    }
  }

  struct Surface {
    Cartesian p, m;
  };

  std::vector<Cartesian> const& S;
  std::vector<Cartesian> const& A;
  std::vector<Cartesian> const& B;
  std::size_t const n;

 private:
  template <typename At>
  void RoundPieceByPiece(At at) {
    for (int i = 0; i <= 359; i += slice_step_) {
      double t1 = Radians(i), t0 = Radians(i - slice_step_);
      for (std::size_t k = 0; k + 1 < n; ++k) {
        auto a = at(k, t1), b = at(k + 1, t1), c = at(k + 1, t0), d = at(k, t0);
        int tk = static_cast<int>(k);
        Triangle({a.p, b.p, c.p}, {a.m, b.m, c.m}, tk);
        Triangle({a.p, c.p, d.p}, {a.m, c.m, d.m}, tk + 1);
      }
    }
  }

  // A corner's point and normal as Triangle writes them, without the normal's terminator.
  void CornerText(std::string& text, Surface const& corner) {
    text.clear();
    AppendPoint(text, frame_.ViewPoint(corner.p));
    text += ">,";
    AppendPoint(text, view_ * (object_ * corner.m));
  }

  static void AppendPoint(std::string& text, Cartesian const& q) {
    char line[3 * kFormattedDoubleMax + 16];
    char* p = line;
    std::memcpy(p, "  < ", 4);
    p = FormatDoubleC(p + 4, q.x);
    std::memcpy(p, ", ", 2);
    p = FormatDoubleC(p + 2, q.y);
    std::memcpy(p, ", ", 2);
    p = FormatDoubleC(p + 2, -q.z);
    text.append(line, static_cast<std::size_t>(p - line));
  }

  void Triangle(std::string const& a, std::string const& b, std::string const& c, int texture) {
    fp_ << "smooth_triangle {\n" << a << ">," << b << ">," << c << ">";
    TextureList(texture);
  }

  void TextureList(int texture) {
    if (texture == kGreyTexture) {
      fp_ << "   texture_list { texture_grey texture_grey texture_grey } }\n";
    } else if (coloured_) {
      fp_ << "   texture_list {";
      for (int c = 0; c < 3; ++c) {
        fp_ << " texture_";
        fp_.Integer(texture);
      }
      fp_ << " } }\n";
    } else {
      fp_ << " }\n";
    }
  }

  // No guide vector is too short to normalise: the round parts' corners then say nothing on the
  // console and can be worked out once each.
  static bool Quiet(std::vector<Cartesian> const& A, std::vector<Cartesian> const& B, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j)
      if (A[j].length() < 1e-12 || B[j].length() < 1e-12) return false;
    return true;
  }

  PovText fp_;
  ExportFrame frame_;
  ExportFrame::Turn view_;
  ExportFrame::Turn object_;
  double const* colour_;
  std::vector<Cartesian> const& colours_;
  bool coloured_;
  int transparent_;
  double alpha_;
  int slice_step_;
  bool quiet_;
  std::vector<std::string> before_, after_;  // the corners' texts at a slice's two angles
};

// The slab between two round edge tubes; h_scale is its half-thickness over |B|.
void SlabWithTubes(PovMesh& mesh, double h_scale, bool two_tone) {
  std::vector<Cartesian> const &S = mesh.S, &A = mesh.A, &B = mesh.B;
  bool inner = qelribbon::BendsTowardsB(S, B, mesh.n);
  mesh.DeclareGrey();
  // A shortened by |B| (reversed where shorter than B); nothing where A has no length.
  auto W = [&](std::size_t j) {
    double a = A[j].length();
    if (!(a >= qelribbon::kShortest)) return Cartesian(0.0, 0.0, 0.0, 1.0);
    return ((a - B[j].length()) / a) * A[j];
  };
  auto corner = [&](std::size_t j, double w, double h) {
    return (S[j] + w * W(j)) + h * (h_scale * B[j]);
  };

  mesh.Open();
  for (std::size_t k = 0; k + 1 < mesh.n; ++k) {
    Cartesian const nk = Unit(B[k]), nk1 = Unit(B[k + 1]);
    int const tk = static_cast<int>(k);
    int const upper = two_tone && inner ? kGreyTexture : tk;
    int const lower = two_tone && !inner ? kGreyTexture : tk;
    mesh.Triangle({corner(k, 1, 1), corner(k, -1, 1), corner(k + 1, -1, 1)}, {nk, nk, nk1},
                  upper);
    mesh.Triangle({corner(k, 1, 1), corner(k + 1, 1, 1), corner(k + 1, -1, 1)}, {nk, nk1, nk1},
                  upper);
    mesh.Triangle({corner(k, 1, -1), corner(k, -1, -1), corner(k + 1, -1, -1)}, {nk, nk, nk1},
                  lower);
    mesh.Triangle({corner(k, 1, -1), corner(k + 1, 1, -1), corner(k + 1, -1, -1)},
                  {nk, nk1, nk1}, lower);
  }
  mesh.Close();

  for (double side : {1.0, -1.0}) {
    mesh.Open();
    mesh.Round([&](std::size_t j, double t) {
      double r = B[j].length();
      Cartesian centre = S[j] + side * W(j);
      Cartesian p = (centre + std::cos(t) * Scaled(A[j], r)) + std::sin(t) * Scaled(B[j], r);
      Cartesian m;
      if (r >= qelribbon::kShortest)
        m = (std::cos(t) * Unit(A[j]) + std::sin(t) * Unit(B[j])) / r;
      return PovMesh::Surface{p, m};
    });
    mesh.Close();
  }
}

}  // namespace

#define QEL_RIBBON_POV_COMMON                                                                \
  std::ofstream &fp, Quat const &quat, double, double ox, double oy, double oz,              \
      matrix const &objrotmatrix, Cartesian const &objorigin,                                \
      std::vector<Cartesian> const &points, std::vector<Cartesian> const &A,                 \
      std::vector<Cartesian> const &B, double const *colour,                                 \
      std::vector<Cartesian> const &point_colours, int transparent, double alpha
#define QEL_RIBBON_POV_MESH                                                                  \
  PovMesh mesh(fp, quat, ox, oy, oz, objrotmatrix, objorigin, points, A, B, colour,          \
               point_colours, transparent, alpha, accuracy)

void draw_elliptical_ribbon_pov(QEL_RIBBON_POV_COMMON, int accuracy) {
  QEL_RIBBON_POV_MESH;
  mesh.Open();
  mesh.Round([&](std::size_t j, double t) {
    Cartesian p = (points[j] + std::cos(t) * A[j]) + std::sin(t) * B[j];
    return PovMesh::Surface{p, qelribbon::EllipseNormal(A[j], B[j], t)};
  });
  mesh.Close();
}

void draw_flat_ribbon_pov(QEL_RIBBON_POV_COMMON) {
  int const accuracy = kMostSlices;  // no round part
  QEL_RIBBON_POV_MESH;
  auto corner = [&](std::size_t j, double a, double b) { return (points[j] + a * A[j]) + b * B[j]; };
  // Per row: the signs of A and B at the three corners (at k, k, k + 1 or k, k + 1, k + 1) and
  // whether the normals are those of A.
  struct Row {
    double a[3], b[3];
    bool second_at_k;
    bool normal_a;
  };
  static Row const kRows[] = {
      {{-1, -1, -1}, {1, -1, -1}, true, true},  {{-1, -1, -1}, {1, -1, 1}, false, true},
      {{1, 1, 1}, {1, -1, -1}, true, true},     {{1, 1, 1}, {1, -1, 1}, false, true},
      {{1, -1, -1}, {1, 1, 1}, true, false},    {{1, 1, -1}, {1, 1, 1}, false, false},
      {{1, -1, -1}, {-1, -1, -1}, true, false}, {{1, 1, -1}, {-1, -1, -1}, false, false},
  };
  mesh.Open();
  for (std::size_t k = 0; k + 1 < mesh.n; ++k) {
    for (Row const& row : kRows) {
      std::size_t j[3] = {k, row.second_at_k ? k : k + 1, k + 1};
      Cartesian p[3], m[3];
      for (int c = 0; c < 3; ++c) {
        p[c] = corner(j[c], row.a[c], row.b[c]);
        m[c] = Unit(row.normal_a ? A[j[c]] : B[j[c]]);
      }
      mesh.Triangle(p, m, static_cast<int>(k));
    }
  }
  mesh.Close();
}

void draw_fancy_ribbon_pov(QEL_RIBBON_POV_COMMON, bool two_tone, int accuracy) {
  QEL_RIBBON_POV_MESH;
  SlabWithTubes(mesh, 0.7, two_tone);
}

void draw_flat_round_ribbon_pov(QEL_RIBBON_POV_COMMON, bool two_tone, int accuracy) {
  QEL_RIBBON_POV_MESH;
  SlabWithTubes(mesh, 1.0, two_tone);
}

#undef QEL_RIBBON_POV_COMMON
#undef QEL_RIBBON_POV_MESH

namespace {

// The accuracy the primitive's own draw hands its drawer: worms are always round, arrows read
// their own code, and render quality asks for the finest.
int DrawnAccuracy(Ribbon const& ribbon, int style_code) {
  if (RenderQuality::render_quality) return kMostSlices;
  if (dynamic_cast<Worm const*>(&ribbon)) return style_code > 3 ? style_code : 8;
  if (dynamic_cast<ArrowHeadRibbon const*>(&ribbon)) return DecodeArrowStyle(style_code).accuracy;
  return DecodeRibbonStyle(style_code).accuracy;
}

}  // namespace

// Ribbons and arrows alike: the walked points with any shoulder, never clipped.
void Ribbon::DrawPovray(std::ofstream& fp, Quat const& quat, double radius, double ox,
                        double oy, double oz, matrix const& objrotmatrix,
                        Cartesian const& objorigin, Volume const&) {
  if (WalkedPoints() < 2) return;
  Track t = GetTrack();
  RibbonDecoding d = DecodePovrayStyle(style_code);
  int const accuracy = DrawnAccuracy(*this, style_code);
  std::vector<Cartesian> const &A = t.frames[0], &B = t.frames[1];
  switch (d.style) {
    case RibbonStyle::kElliptical:
      draw_elliptical_ribbon_pov(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, t.points,
                                 A, B, colour, t.colours, transparent, alpha, accuracy);
      break;
    case RibbonStyle::kFlat:
      draw_flat_ribbon_pov(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, t.points, A, B,
                           colour, t.colours, transparent, alpha);
      break;
    case RibbonStyle::kFlatRounded:
      draw_flat_round_ribbon_pov(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, t.points,
                                 A, B, colour, t.colours, transparent, alpha, d.two_tone,
                                 accuracy);
      break;
    case RibbonStyle::kFancy:
      draw_fancy_ribbon_pov(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, t.points, A,
                            B, colour, t.colours, transparent, alpha, d.two_tone, accuracy);
      break;
  }
}
