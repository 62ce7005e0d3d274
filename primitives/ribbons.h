#ifndef QEL_PRIMITIVES_RIBBONS_H
#define QEL_PRIMITIVES_RIBBONS_H

// Ribbons, worms and arrow-head ribbons: a cross-section swept along the guide points, spanned at
// each point by a width vector (guide_a) and a thickness vector (guide_b) whose directions the
// builder chooses and whose lengths GetAB sets. The same frames feed the OpenGL drawers of
// glstage, the quad pieces and the POV-Ray meshes.
//
// Every operation walks only the guide points that both guide lists cover; a colour list that
// does not cover them is not used. While RenderQuality::ribbon_quality is set the points, both
// guide lists and the colours are refined four-fold (4n - 4 points; each colour repeated four
// times) in drawing, pieces and POV-Ray alike.

#include <fstream>
#include <vector>

#include "primitives/cprimitive.h"
#include "qel_export.h"

// The cross-sections and what selects them.
enum class RibbonStyle { kElliptical, kFlat, kFlatRounded, kFancy };

struct RibbonDecoding {
  RibbonStyle style;
  int accuracy;  // angular subdivision of the round parts (step 360 / accuracy whole degrees)
  bool two_tone;  // the inner broad face is grey
};

// style_code above 3 is an elliptical accuracy. Otherwise, with v = -style_code: accuracy bits
// 0-15, type bits 16-19 (0 elliptical, 2 flat rounded, 3 fancy, else flat), two-tone when any
// bit from 20 up is set. Used by ribbon drawing and ribbon pieces.
QEL_EXPORT RibbonDecoding DecodeRibbonStyle(int style_code);
// Arrows: the type is all of v from bit 16 up (0 elliptical, 2 flat rounded, else flat); never
// fancy, never two-tone.
QEL_EXPORT RibbonDecoding DecodeArrowStyle(int style_code);
// POV-Ray, for ribbons and arrows alike: the ribbon rule, including fancy and two-tone; the
// slices of the round parts come from the accuracy the primitive's own draw decodes.
QEL_EXPORT RibbonDecoding DecodePovrayStyle(int style_code);

class QEL_EXPORT Ribbon : public Primitive {
 public:
  Ribbon();
  // colour: r, g, b; the last int is the texture-coordinate flag. Note the order of the sizes.
  Ribbon(std::vector<Cartesian> const& points, std::vector<Cartesian> const& guide_a,
         std::vector<Cartesian> const& guide_b, double const* colour, Cartesian const& origin,
         std::vector<Cartesian> const& point_colours, double min_width, double max_width,
         double thickness, double alpha, int style_code, int taper_points, int textured);
  ~Ribbon() override;

  // Lighting on, then the drawer of the decoded style with the current colour or the point
  // colours; 180 steps round while RenderQuality::render_quality is set.
  void draw(double const* override_colour, int selective_override) override;
  // Texture declarations per point colour, then the meshes of the style; never clipped.
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void set_draw_colour(float const* c) override;
  // Also writes the alpha into every point colour.
  void SetAlpha(double a) override;
  bool isLine() const override;
  // Quads in the ribbon's own coordinates, whatever the arguments.
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
  // Exactly the pieces GetSimplePrimitives makes.
  int GetNumberOfSimplePrimitives() const override;
  // {width vectors, thickness vectors}, one per walked point: the width tapers from min_width
  // to max_width over taper_points points at each end (four times as many under refinement),
  // never below min_width; every thickness vector has length `thickness`. The head index is
  // left alone.
  virtual std::vector<std::vector<Cartesian> > GetAB(int& head) const;

 protected:
  // What drawing, pieces and POV-Ray walk: the points and frames after refinement and the arrow
  // shoulder, of one length, and the colours that cover them (empty when there are none).
  struct Track {
    std::vector<Cartesian> points;
    std::vector<Cartesian> colours;
    std::vector<std::vector<Cartesian> > frames;
    int head = -1;
  };
  Track GetTrack() const;
  // The guide points every guide list covers.
  std::size_t WalkedPoints() const;
  // The first `n` entries of a list, refined when ribbon_quality is set and there are two.
  static std::vector<Cartesian> Working(std::vector<Cartesian> const& list, std::size_t n);
  void DrawDecoded(RibbonDecoding decoding);
  std::vector<Primitive*> Pieces(RibbonDecoding decoding) const;
  int CountPieces(RibbonDecoding decoding) const;

  int style_code;
  int taper_points;
  std::vector<Cartesian> guide_a;
  std::vector<Cartesian> guide_b;
  double thickness;
  double min_width;
  double max_width;
  std::vector<Cartesian> point_colours;
};

// Always drawn elliptically (180, else a style code above 3, else 8, never two-tone); its pieces
// and POV-Ray follow the style code as a ribbon's do.
class QEL_EXPORT Worm : public Ribbon {
 public:
  Worm();
  Worm(std::vector<Cartesian> const& points, std::vector<Cartesian> const& guide_a,
       std::vector<Cartesian> const& guide_b, double const* colour, Cartesian const& origin,
       std::vector<Cartesian> const& point_colours, double min_width, double max_width,
       double thickness, double alpha, int style_code, int taper_points, int textured);
  ~Worm() override;
  void draw(double const* override_colour, int selective_override) override;
};

// A strand: full width after the first point, then a head over the points within head_length of
// the last one that jumps to head_width at a shoulder point a tenth of the way into the head and
// narrows to min_width at the tip.
class QEL_EXPORT ArrowHeadRibbon : public Ribbon {
 public:
  ArrowHeadRibbon();
  ArrowHeadRibbon(std::vector<Cartesian> const& points, std::vector<Cartesian> const& guide_a,
                  std::vector<Cartesian> const& guide_b, double const* colour,
                  Cartesian const& origin, std::vector<Cartesian> const& point_colours,
                  double min_width, double max_width, double thickness, double head_length,
                  double head_width, double alpha, int style_code, int taper_points,
                  int textured);
  ~ArrowHeadRibbon() override;
  void draw(double const* override_colour, int selective_override) override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
  int GetNumberOfSimplePrimitives() const override;
  // The frames with one more entry at the head index (the shoulder), which is -1 without a
  // head. taper_points is not used.
  std::vector<std::vector<Cartesian> > GetAB(int& head) const override;

 protected:
  double head_length;
  double head_width;
  std::vector<Cartesian> unused_a, unused_b, unused_c, unused_d;
};

// The tessellators: quads appended to `pieces`, each with its centroid as origin, the ribbon's
// alpha and texture flag and the four vertex normals of the swept surface. frames is GetAB's
// result. Only the points every frame list covers are walked; colours are used when has_colours
// is set and they cover those points. Pieces between points i - 1 and i take colour i. No caps.
// The sweeping styles make nothing for an accuracy outside 1 to 360; two-tone greys the inner
// broad face (the side the middle bends towards, -B where it is straight or too short to tell).
QEL_EXPORT void get_elliptical_ribbon(std::vector<Primitive*>& pieces,
                                      std::vector<Cartesian> const& points,
                                      std::vector<std::vector<Cartesian> > const& frames,
                                      int accuracy, int textured, int has_colours,
                                      std::vector<Cartesian> const& colours,
                                      double const* colour, double alpha);
QEL_EXPORT void get_flat_ribbon(std::vector<Primitive*>& pieces,
                                std::vector<Cartesian> const& points,
                                std::vector<std::vector<Cartesian> > const& frames, int accuracy,
                                int textured, int has_colours,
                                std::vector<Cartesian> const& colours, double const* colour,
                                double alpha, bool two_tone);
QEL_EXPORT void get_flat_rounded_ribbon(std::vector<Primitive*>& pieces,
                                        std::vector<Cartesian> const& points,
                                        std::vector<std::vector<Cartesian> > const& frames,
                                        int accuracy, int textured, int has_colours,
                                        std::vector<Cartesian> const& colours,
                                        double const* colour, double alpha, bool two_tone);
QEL_EXPORT void get_fancy_ribbon(std::vector<Primitive*>& pieces,
                                 std::vector<Cartesian> const& points,
                                 std::vector<std::vector<Cartesian> > const& frames,
                                 int accuracy, int textured, int has_colours,
                                 std::vector<Cartesian> const& colours, double const* colour,
                                 double alpha, bool two_tone);

// The POV-Ray mesh writers: a texture declaration per point colour, then smooth-triangle meshes
// whose round parts take `accuracy` slices per turn (4 to 180, 360 / accuracy whole degrees
// each; 180 gives 2-degree slices). Points go to R (M (p + O) + shift), normals to R M m, z negated. Segments
// join entries k and k + 1 of all three lists; point colours that do not cover the points are
// not used, and then each mesh takes the colour with rgbt 1 - alpha when transparent.
QEL_EXPORT void draw_elliptical_ribbon_pov(std::ofstream& fp, Quat const& quat, double radius,
                                           double ox, double oy, double oz,
                                           matrix const& objrotmatrix,
                                           Cartesian const& objorigin,
                                           std::vector<Cartesian> const& points,
                                           std::vector<Cartesian> const& A,
                                           std::vector<Cartesian> const& B, double const* colour,
                                           std::vector<Cartesian> const& point_colours,
                                           int transparent, double alpha, int accuracy = 180);
QEL_EXPORT void draw_flat_ribbon_pov(std::ofstream& fp, Quat const& quat, double radius,
                                     double ox, double oy, double oz, matrix const& objrotmatrix,
                                     Cartesian const& objorigin,
                                     std::vector<Cartesian> const& points,
                                     std::vector<Cartesian> const& A,
                                     std::vector<Cartesian> const& B, double const* colour,
                                     std::vector<Cartesian> const& point_colours,
                                     int transparent, double alpha);
// A slab 0.7 B thick between two round edge tubes.
QEL_EXPORT void draw_fancy_ribbon_pov(std::ofstream& fp, Quat const& quat, double radius,
                                      double ox, double oy, double oz,
                                      matrix const& objrotmatrix, Cartesian const& objorigin,
                                      std::vector<Cartesian> const& points,
                                      std::vector<Cartesian> const& A,
                                      std::vector<Cartesian> const& B, double const* colour,
                                      std::vector<Cartesian> const& point_colours,
                                      int transparent, double alpha, bool two_tone,
                                      int accuracy = 180);
// A slab as thick as its two round edge tubes.
QEL_EXPORT void draw_flat_round_ribbon_pov(std::ofstream& fp, Quat const& quat, double radius,
                                           double ox, double oy, double oz,
                                           matrix const& objrotmatrix,
                                           Cartesian const& objorigin,
                                           std::vector<Cartesian> const& points,
                                           std::vector<Cartesian> const& A,
                                           std::vector<Cartesian> const& B, double const* colour,
                                           std::vector<Cartesian> const& point_colours,
                                           int transparent, double alpha, bool two_tone,
                                           int accuracy = 180);

#endif
