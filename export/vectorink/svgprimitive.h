#ifndef QEL_EXPORT_VECTORINK_SVGPRIMITIVE_H
#define QEL_EXPORT_VECTORINK_SVGPRIMITIVE_H

// An SVG picture shown as an image billboard: fixed in the window with its lower-left corner at
// vertex 0 (window fractions), keeping its pixel size on screen. Its texture is rendered from the
// file at the picture's default size times the scale, padded to powers of two. It draws on screen
// only: nothing goes to PostScript or POV-Ray.

#include <fstream>
#include <vector>

#include "geometry/cartesian.h"
#include "primitives/billboard.h"
#include "primitives/cdisplayobject.h"
#include "qel_export.h"

class QEL_EXPORT svgPrimitive : public BillBoard {
 public:
  // No file: draws nothing.
  svgPrimitive();
  // The file name is copied. The mode is kept and not used by the drawing.
  svgPrimitive(std::vector<Cartesian> const& vertices, Cartesian const& origin,
               char const* file_name, int mode);
  ~svgPrimitive() override;

  // Renders the texture on the first draw (and for each forced draw, whose texture serves that
  // draw only), then draws the quad over the scene. Nothing in GL_LINE polygon mode. Clip planes
  // 0 and 1 are enabled again afterwards.
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  void set_draw_colour(float const* c) override;
  // The next draw renders the picture again at the new size.
  void SetScale(double w, double h) override;

 private:
  void Render();
};

// Puts the billboard on the display object's image list; the object does not own it.
QEL_EXPORT void addSimpleBillBoard(BillBoard* billboard, Displayobject& object);

#endif
