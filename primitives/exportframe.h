#ifndef QEL_PRIMITIVES_EXPORTFRAME_H
#define QEL_PRIMITIVES_EXPORTFRAME_H

// What every PostScript and POV-Ray writer shares: the frame that takes a vertex to view
// coordinates, the clip rule, the page mapping, the depth-tagged line protocol and the POV-Ray
// text conventions. Numbers follow the stream's formatting but never the process locale.

#include <cstddef>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "geometry/streamnum.h"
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

  // A matrix's product with a point, as matrix * Cartesian works it out, from a copy of its
  // leading 4 x 4 block: a frame is made for every primitive written.
  struct Turn {
    explicit Turn(matrix const& m);
    Cartesian operator*(Cartesian const& p) const;
    unsigned int n;
    double m[4][4];
  };

 private:
  Turn view_;
  Turn object_;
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

// A POV-Ray text assembled in memory and handed to its stream in large blocks (and what is left
// when it goes). Its numbers are those WriteNumber writes to that stream; a stream whose number
// form is not the default one, or with a width set, is written to piece by piece as before.
// Nothing else may write to the stream while the text holds pieces not yet handed over; a text
// made on the same stream while another is there first hands the other's pieces over. A stream that throws on failure throws when the text goes, unless an
// exception is already under way.
class QEL_EXPORT PovText {
 public:
  explicit PovText(std::ostream& out);
  ~PovText() noexcept(false);
  PovText(PovText const&) = delete;
  PovText& operator=(PovText const&) = delete;

  PovText& operator<<(char const* text) {
    if (direct_) return Direct(text);
    Append(text, std::strlen(text));
    return *this;
  }
  PovText& operator<<(std::string const& text) {
    if (direct_) return Direct(text.c_str());
    Append(text.data(), text.size());
    return *this;
  }
  void Number(double v) {
    if (direct_) return DirectNumber(v);
    if (end_ - next_ < kFormattedDoubleMax) Flush();
    next_ = FormatDoubleC(next_, v);
  }
  // The decimal digits, as std::to_string writes them.
  void Integer(long long v);
  // WritePovPoint's and WritePovRadius's text.
  void Point(Cartesian const& view_point, char const* terminator) {
    *this << "  < ";
    Number(view_point.x);
    *this << ", ";
    Number(view_point.y);
    *this << ", ";
    Number(-view_point.z);
    *this << terminator;
  }
  void Radius(double radius) {
    *this << "  ";
    Number(radius);
    *this << "\n";
  }
  // WritePovTextureAndClose's text.
  void TextureAndClose(Primitive const& primitive);
  void TextureAndClose(double r, double g, double b);
  // Hands what is held to the stream.
  void Flush();
  // Whether the text is assembled here (the stream's number form is the default one) rather
  // than written to the stream piece by piece.
  bool Assembles() const { return !direct_; }

 private:
  void Append(char const* text, std::size_t n) {
    if (static_cast<std::size_t>(end_ - next_) < n) return Spill(text, n);
    std::memcpy(next_, text, n);
    next_ += n;
  }
  void Spill(char const* text, std::size_t n);
  // r, g, b and, when transparent, the transmission 1 - alpha.
  void Texture(double const (&rgba)[4], bool transparent);
  PovText& Direct(char const* text);
  void DirectNumber(double v);

  std::ostream& out_;
  PovText* outer_;  // the text this one was made inside
  int unwinding_;   // the exceptions under way when it was made
  bool direct_;
  bool pooled_;
  char* begin_;
  char* next_;
  char* end_;
};

#endif
