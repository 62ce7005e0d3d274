#include "primitives/buildspline.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

#include "imaging/glstage/textures.h"
#include "imaging/pixfile/image_info.h"
#include "molecule/mman_manager.h"
#include "molecule/splineinfo.h"
#include "primitives/cdisplayobject.h"
#include "primitives/glheaders.h"
#include "primitives/ribbons.h"
#include "support/huemath/rgbreps.h"
#include "support/settingsbag/paramsmanager.h"
#include "support/splinekit/splines.h"

namespace {

using Points = std::vector<Cartesian>;

// Switches the builder's sphere-mapped texture on (or off) where it stands in the object's
// list, so that only the pieces listed between the two are textured. Draws no geometry,
// exports nothing and never turns transparent.
class TextureSwitch : public Primitive {
 public:
  explicit TextureSwitch(unsigned int texture) : texture_(texture) {}
  void draw(double const*, int) override {
    if (texture_ == 0) {
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      return;
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  }
  void set_draw_colour(float const*) override {}
  void DrawPovray(QEL_POVRAY_ARGS) override {}
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override {}
  void set_transparent(int) override {}
  void SetAlpha(double) override {}
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override { return {}; }
  int GetNumberOfSimplePrimitives() const override { return 0; }

 private:
  unsigned int texture_;  // 0: the switch that turns texturing off
};

// One texture per image file, uploaded again when the current context does not know it; 0 for
// an image that cannot be read. The caller's binding is left as it was.
unsigned int BuilderTexture(std::string const& file) {
  static std::map<std::string, unsigned int> textures;
  auto found = textures.find(file);
  if (found != textures.end() && found->second != 0 && glIsTexture(found->second))
    return found->second;
  image_info image(file.c_str());
  unsigned int name = 0;
  if (image.get_width() > 0 && image.get_height() > 0 && image.get_pixels()) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    name = load_texture(image, 2);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  }
  textures[file] = name;
  return name;
}

// Sizes and styles of one call.
struct Settings {
  int mode;
  int a;  // guide points per residue step, also the taper
  int q;  // cross-section steps
  double W, H, S, T, A1, A2, nucleic_width;
  int ribbon_style, helix_style, two_colour;
};

Settings Read(int mode, CParamsManager const& params, CParamsManager const& global_params) {
  static int const steps[6] = {4, 9, 12, 18, 30, 36};
  Settings s{};
  s.mode = mode;
  int const sq = std::clamp(global_params.GetInt("solid_quality"), 0, 5);
  s.a = 4 * sq + 4;
  s.q = 2 * steps[sq];
  s.W = params.GetFloat("worm_width");
  s.nucleic_width = params.GetFloat("ribbon_width");
  s.ribbon_style = params.GetInt("ribbon_style");
  s.helix_style = params.GetInt("helix_style");
  s.two_colour = params.GetInt("two_colour_ribbon");
  double const arrow = params.GetFloat("arrow_width");
  bool const wide = mode == 4 || mode == 6;
  s.H = s.S = wide ? params.GetFloat("alpha_helix_width") : s.W;
  // Only modes 4 and 6 size the helix tube; elsewhere its middle is a worm like its ends.
  s.T = wide ? params.GetFloat("helix_tube_diameter") : s.W;
  s.A1 = std::fabs(arrow) < 0.01 ? 1.0 : arrow;
  s.A2 = std::max(arrow, s.S);
  return s;
}

// One piece's working lists.
struct Piece {
  Points points, guide1, guide2, colours;
  void Clear() {
    points.clear();
    guide1.clear();
    guide2.clear();
    colours.clear();
  }
};

// Entries [from, to) of the list, the range cut to the list's own length.
Points Range(Points const& list, long from, long to) {
  long const n = static_cast<long>(list.size());
  from = std::clamp(from, 0L, n);
  to = std::clamp(to, from, n);
  return Points(list.begin() + from, list.begin() + to);
}

enum class Kind { kRibbon, kWorm, kArrow };

void Add(Displayobject& obj, Kind kind, Piece const& piece, Cartesian const& origin,
         unsigned int colour_number, double end, double middle, double thickness, int style,
         Settings const& s) {
  double* colour = RGBReps::GetColourP(colour_number);
  Primitive* p = nullptr;
  if (kind == Kind::kArrow)
    p = new ArrowHeadRibbon(piece.points, piece.guide1, piece.guide2, colour, origin, piece.colours,
                            end, middle, thickness, s.A1, s.A2, 1.0, style, s.a, 0);
  else if (kind == Kind::kWorm)
    p = new Worm(piece.points, piece.guide1, piece.guide2, colour, origin, piece.colours, end,
                 middle, thickness, 1.0, style, s.a, 0);
  else
    p = new Ribbon(piece.points, piece.guide1, piece.guide2, colour, origin, piece.colours, end,
                   middle, thickness, 1.0, style, s.a, 0);
  delete[] colour;
  obj.add_primitive(p);
}

// A helix tube: end worms of the first a and the last 2a entries, the middle one between them,
// each list cut by its own length, neighbours sharing a point.
void AddHelixTube(Displayobject& obj, Piece const& piece, Settings const& s) {
  Cartesian const origin = piece.points.front();
  long const a = s.a;
  auto part = [&](Points const& list, int which) {
    long const L = static_cast<long>(list.size());
    if (which == 0) return Range(list, 0, a);
    if (which == 1) return Range(list, a - 1, L - 2 * a + 1);
    return Range(list, L - 2 * a, L);
  };
  for (int which = 0; which < 3; ++which) {
    Piece worm;
    worm.points = part(piece.points, which);
    worm.guide1 = part(piece.guide1, which);
    worm.guide2 = part(piece.guide2, which);
    worm.colours = part(piece.colours, which);
    double const size = which == 1 ? s.T : s.W;
    Add(obj, Kind::kWorm, worm, origin, 7, size, size, size, s.q, s);
  }
}

void BuildProteinPiece(Displayobject& obj, Piece& piece, int code, Settings const& s) {
  if (piece.points.size() < 3) return;
  std::size_t const n0 = piece.points.size();
  if ((piece.points[n0 - 1] - piece.points[n0 - 2]).length() < 0.0001) {
    // The guide vectors go with their point; the colour stays.
    if (piece.guide1.size() >= n0) piece.guide1.resize(n0 - 1);
    if (piece.guide2.size() >= n0) piece.guide2.resize(n0 - 1);
    piece.points.pop_back();
  }
  if (piece.colours.size() >= 2) piece.colours.back() = piece.colours[piece.colours.size() - 2];
  std::size_t const n = piece.points.size();
  Cartesian const origin = piece.points.front();
  int const q = s.q;
  if (code == 6 && n >= 5) {
    if (s.mode == 4) {
      Add(obj, Kind::kRibbon, piece, origin, 7, s.W, s.H, s.W,
          -((s.helix_style << 16) | (s.two_colour << 20) | q), s);
    } else if (s.mode == 5) {
      Add(obj, Kind::kRibbon, piece, origin, 7, s.W, s.H, s.W, q, s);
    } else if (n >= static_cast<std::size_t>(3 * s.a)) {
      AddHelixTube(obj, piece, s);
    } else {
      // Too short for a middle worm of its own.
      Add(obj, Kind::kWorm, piece, origin, 7, s.W, s.W, s.W, q, s);
    }
  } else if (code == 1 && n >= 5) {
    if (s.mode == 4 || s.mode == 6)
      Add(obj, Kind::kArrow, piece, origin, 2, s.W, s.S, s.W,
          s.ribbon_style == 0 ? q : -((s.ribbon_style << 16) | q), s);
    else
      Add(obj, Kind::kRibbon, piece, origin, 2, s.W, s.S, s.W, q, s);
  } else {
    Add(obj, Kind::kWorm, piece, origin, static_cast<unsigned int>(code + 1), s.W, s.W, s.W, q, s);
  }
}

// The expanded protein colours, n * a of them, read in place: each residue step takes the colour
// of the residue it starts from, and the last block repeats the second-to-last residue's colour.
struct ProteinColours {
  Points const& residues;
  std::size_t a;
  std::size_t size() const { return residues.size() * a; }
  Cartesian const& operator[](std::size_t c) const {
    std::size_t const last = residues.size() >= 2 ? residues.size() - 2 : 0;
    return residues[std::min(c / a, last)];
  }
};

Points ExpandNucleicColours(Points const& c, int a) {
  Points e;
  e.reserve(c.size() * a);
  for (Cartesian const& colour : c) e.insert(e.end(), a, colour);
  return e;
}

template <typename T>
T const& At(std::vector<T> const& lists, std::size_t i) {
  static T const empty;
  return i < lists.size() ? lists[i] : empty;
}

void BuildNucleic(SplineInfo const& info, Displayobject& obj, Settings const& s) {
  bool const band = s.mode == 4 || s.mode == 6;
  for (std::size_t i = 0; i < info.nucleic_points.size(); ++i) {
    Piece piece;
    piece.points = info.nucleic_points[i];
    if (piece.points.size() < 3) continue;
    piece.guide1 = At(info.nucleic_guide1, i);
    piece.guide2 = At(info.nucleic_guide2, i);
    piece.colours = ExpandNucleicColours(At(info.nucleic_colours, i), s.a);
    if (band)
      Add(obj, Kind::kRibbon, piece, piece.points.front(), 1, s.W, s.nucleic_width, s.W,
          -((s.ribbon_style << 16) | s.q), s);
    else
      Add(obj, Kind::kRibbon, piece, piece.points.front(), 1, s.W, s.W, s.W, s.q, s);
  }
}

void BuildProtein(SplineInfo const& info, Displayobject& obj, Settings const& s) {
  long const a = s.a;
  for (std::size_t i = 0; i < info.protein_points.size(); ++i) {
    Points const& P = info.protein_points[i];
    if (P.size() < 2) continue;
    Points const& G1 = At(info.protein_guide1, i);
    Points const& G2 = At(info.protein_guide2, i);
    ProteinColours const E{At(info.protein_colours, i), static_cast<std::size_t>(s.a)};
    auto const& segments = At(info.protein_segments, i);
    std::size_t const np = P.size();
    Piece piece;
    auto append = [&](std::size_t c) {
      piece.points.push_back(P[c]);
      if (c < G1.size()) piece.guide1.push_back(G1[c]);
      if (c < G2.size()) piece.guide2.push_back(G2[c]);
      if (c < E.size()) piece.colours.push_back(E[c]);
    };
    std::size_t c = 0;
    for (std::size_t k = 0; k < segments.size(); ++k) {
      int const code = segments[k].size() > 1 ? segments[k][1] : 0;
      if (k + 1 < segments.size()) {
        long const from = a * (segments[k].empty() ? 0 : segments[k][0]);
        long const to = a * (segments[k + 1].empty() ? 0 : segments[k + 1][0]);
        for (long counter = from; counter <= to && c < np; ++counter, ++c) append(c);
        // Close the gap to the next piece unless the chain breaks right after it.
        if (c < np && (c + 1 == np || (c + 2 < np && (P[c + 2] - P[c + 1]).length() > 15.0 / a)))
          append(c);
        if (c > 0) --c;
      } else {
        for (; c < np; ++c) append(c);
      }
      BuildProteinPiece(obj, piece, code, s);
      piece.Clear();
    }
  }
}

}  // namespace

void build_spline(SplineInfo const& splineinfo, Displayobject& obj, int mode,
                  CParamsManager const& params, CParamsManager const& global_params,
                  std::string const&, std::string const& texture) {
  Settings const s = Read(mode, params, global_params);
  unsigned int texture_name = 0;
  if (!texture.empty() && mode != 0 && mode != 7 && mode != 8) texture_name = BuilderTexture(texture);
  if (texture_name != 0) obj.add_primitive(new TextureSwitch(texture_name));
  BuildNucleic(splineinfo, obj, s);
  BuildProtein(splineinfo, obj, s);
  if (texture_name != 0) obj.add_primitive(new TextureSwitch(0));
}

void build_beta_surface(CMMANManager* molHnd, int, Displayobject&, CParamsManager const&,
                        AtomColourVector*) {
  int codes[8] = {1, 1, 1, 0, 0, 0, 0, 0};
  std::cout << "build_beta_surface\n";
  std::cout << molHnd->ListSecStructure(codes, nullptr) << "\n";
  std::cout << "Done build_beta_surface\n" << std::flush;
}

void FitToPolynomial(std::vector<Cartesian>& points, int interpolate) {
  int const n = static_cast<int>(points.size());
  if (n < 4) return;
  int const m = 4 * n - 4;
  Points const curve = SplineCurve(points, m, 2, interpolate);
  for (int i = 1; i <= n - 3; ++i) {
    std::size_t const sample = static_cast<std::size_t>(i) * (m + 1) / (n - 1);
    if (sample < curve.size()) points[i] = curve[sample];
  }
}
