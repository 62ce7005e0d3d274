#ifndef QEL_PRIMITIVES_EXPORTFRAME_H
#define QEL_PRIMITIVES_EXPORTFRAME_H

// What every PostScript and POV-Ray writer shares: the frame that takes a vertex to view
// coordinates, the clip rule, the page mapping, the depth-tagged line protocol and the POV-Ray
// text conventions. Numbers follow the stream's formatting but never the process locale.

#include <fstream>
#include <ostream>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "geometry/volume.h"
#include "qel_export.h"

class Primitive;

class QEL_EXPORT ExportFrame {
 public:
  // The POV-Ray frame: writers' arguments 2 to 8.
  ExportFrame(Quat const& view, double shift_x, double shift_y, double shift_z,
              matrix const& object_matrix, Cartesian const& object_origin);
  // The PostScript frame adds the page: centre, half extents and scale.
  ExportFrame(Quat const& view, double shift_x, double shift_y, double shift_z,
              matrix const& object_matrix, Cartesian const& object_origin, double page_centre_x,
              double page_centre_y, double half_width, double half_height, double page_scale);

  // object_matrix * (v + object_origin): the point the clip volume is asked about.
  Cartesian ObjectPoint(Cartesian const& v) const;
  // The view rotation applied to the object point shifted by the view shift.
  Cartesian ViewPoint(Cartesian const& v) const;
  bool Inside(Cartesian const& v, Volume const& clip) const;
  // Whether any of the first `count` vertices lies inside, testing in order and stopping at the
  // first that does; false when there are fewer vertices than that and none of them is inside.
  bool AnyInside(std::vector<Cartesian> const& vertices, int count, Volume const& clip) const;
  // Page point of a view point q: x and y on the page, its depth (q.z) as z.
  Cartesian PagePoint(Cartesian const& q) const;

 private:
  matrix view_;
  matrix object_;
  Cartesian origin_;
  Cartesian shift_;
  double centre_x_ = 0.0;
  double centre_y_ = 0.0;
  double half_width_ = 1.0;
  double half_height_ = 1.0;
  double scale_ = 1.0;
};

// A double as the stream would write it, but always in the C locale form.
QEL_EXPORT void WriteNumber(std::ostream& out, double value);
// " %ZVALUE: " depth "\n": the end of every depth-tagged line.
QEL_EXPORT void WriteDepthTag(std::ostream& out, double depth);
// "0 0 0" for a colour of luminance above 0.1, otherwise (a NaN luminance too) "1 1 1".
QEL_EXPORT char const* OutlineColour(double const* rgb);
// The page x and y of a page point, joined by a blank.
QEL_EXPORT void WritePsPagePoint(std::ostream& out, Cartesian const& page_point);
// One stroked segment from a to b (vertices before the frame) as a depth-tagged line: the width,
// " slw ", the path, " cp ", the colour, " srgb s" and the depth of b.
QEL_EXPORT void WritePsSegment(std::ostream& out, ExportFrame const& frame, Cartesian const& a,
                               Cartesian const& b, double width, double const* rgb);

// "  < x, y, -z" and the terminator (">,\n", ">\n" or ">,").
QEL_EXPORT void WritePovPoint(std::ostream& out, Cartesian const& view_point,
                              char const* terminator);
// "  " radius "\n".
QEL_EXPORT void WritePovRadius(std::ostream& out, double radius);
// The texture block with the primitive's pigment, then the shape's closing "}\n".
QEL_EXPORT void WritePovTextureAndClose(std::ofstream& out, Primitive const& primitive);
// The same with an opaque "rgb" pigment of the colour r, g, b.
QEL_EXPORT void WritePovTextureAndClose(std::ofstream& out, double r, double g, double b);
// A "sphere {" item at the view point with the radius and the primitive's texture.
QEL_EXPORT void WritePovSphere(std::ofstream& out, Cartesian const& view_point, double radius,
                               Primitive const& primitive);
// A "cylinder {" item between two view points with the radius and the primitive's texture.
QEL_EXPORT void WritePovCylinder(std::ofstream& out, Cartesian const& view_a,
                                 Cartesian const& view_b, double radius,
                                 Primitive const& primitive);

#endif
