/*
 * Takes vertices to view and page coordinates and writes them as PostScript lines or POV-Ray
 * items. A vertex passes through the object matrix, the view shift and the view rotation, and for
 * PostScript then through the page mapping. POV-Ray text is collected in a PovText and reaches the
 * stream when the buffer fills, when another text starts on the same stream, or when the text is
 * destroyed. Each thread keeps the last view matrix, one reusable buffer and a chain of live
 * texts, which the PovText constructor and destructor keep in step.
 */
#include "primitives/exportframe.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

#include "geometry/streamnum.h"
#include "primitives/cprimitive.h"

namespace {

// The view's turn, kept for the frames that follow with the same view: a frame is made for every
// primitive written, and the quaternion's matrix is otherwise worked out anew for each. A view
// without length (which says so as it is normalised) is worked out every time.
ExportFrame::Turn ViewTurn(Quat const& view) {
  // One entry: the quaternion's four components serve as the key to the matrix worked out from
  // them.
  struct Held {
    double wxyz[4];
    ExportFrame::Turn turn;
  };
  thread_local std::unique_ptr<Held> held;
  std::vector<double> const& q = view.dvals();
  bool const keep = q.size() == 4 && !(std::fabs(view.Norm()) < 1e-12);
  // The comparison is bit by bit, so 0.0 and -0.0 count as different; that costs a fresh
  // calculation but cannot give back a matrix made from other components. Testing keep first makes
  // sure there are four values to compare.
  if (keep && held && std::memcmp(held->wxyz, q.data(), sizeof held->wxyz) == 0) return held->turn;
  ExportFrame::Turn turn(view.getMatrix());
  if (keep) {
    held.reset(new Held{{q[0], q[1], q[2], q[3]}, turn});
  }
  return turn;
}

}  // namespace

// The page members keep their defaults here (centre 0, half extents and scale 1), with which
// PagePoint leaves x and y as they are.
ExportFrame::ExportFrame(Quat const& view, double shift_x, double shift_y, double shift_z,
                         matrix const& object_matrix, Cartesian const& object_origin)
    : view_(ViewTurn(view)),
      object_(object_matrix),
      origin_(object_origin),
      shift_(shift_x, shift_y, shift_z, 1.0) {}

ExportFrame::ExportFrame(Quat const& view, double shift_x, double shift_y, double shift_z,
                         matrix const& object_matrix, Cartesian const& object_origin,
                         double page_centre_x, double page_centre_y, double half_width,
                         double half_height, double page_scale)
    : ExportFrame(view, shift_x, shift_y, shift_z, object_matrix, object_origin) {
  centre_x_ = page_centre_x;
  centre_y_ = page_centre_y;
  half_width_ = half_width;
  half_height_ = half_height;
  scale_ = page_scale;
}

// A matrix of fewer than four rows fills the leading n x n corner and the rest stays zero. Columns
// are read up to n as well, so the matrix needs at least that many.
ExportFrame::Turn::Turn(matrix const& a) : n(a.get_rows() < 4 ? a.get_rows() : 4), m{} {
  for (unsigned int i = 0; i < n; ++i)
    for (unsigned int k = 0; k < n; ++k) m[i][k] = a(i, k);
}

Cartesian ExportFrame::Turn::operator*(Cartesian const& p) const {
  double const c[4] = {p.x, p.y, p.z, p.a};
  if (n == 4) {
    // The same sums in the same order, from 0.0 (which makes a -0.0 product +0.0) on.
    double r[3];
    for (int i = 0; i < 3; ++i) {
      double t = 0.0;
      t += m[i][0] * c[0];
      t += m[i][1] * c[1];
      t += m[i][2] * c[2];
      t += m[i][3] * c[3];
      r[i] = t;
    }
    // The fourth row is not worked out, because the result's fourth coordinate is set to 1.0
    // whatever that row would give.
    return Cartesian(r[0], r[1], r[2], 1.0);
  }
  // For smaller matrices the coordinates from n on stay 0.0: a 3 x 3 matrix ignores p.a, and one
  // without rows sends each point to the origin.
  double r[4] = {0.0, 0.0, 0.0, 0.0};
  for (unsigned int i = 0; i < n; ++i)
    for (unsigned int k = 0; k < n; ++k) r[i] += m[i][k] * c[k];
  return Cartesian(r[0], r[1], r[2], 1.0);
}

Cartesian ExportFrame::ObjectPoint(Cartesian const& v) const { return object_ * (v + origin_); }

Cartesian ExportFrame::ViewPoint(Cartesian const& v) const {
  return view_ * (ObjectPoint(v) + shift_);
}

// Clipping looks at the object point, so neither the view shift nor the view rotation changes what
// is kept.
bool ExportFrame::Inside(Cartesian const& v, Volume const& clip) const {
  return clip.PointInVolume(ObjectPoint(v));
}

bool ExportFrame::AnyInside(std::vector<Cartesian> const& vertices, int count,
                            Volume const& clip) const {
  for (int i = 0; i < count && i < static_cast<int>(vertices.size()); ++i)
    if (Inside(vertices[i], clip)) return true;
  return false;
}

// With centre 300, scale 200 and half width 10, an x of 5 lands at 300 + 200 * (5 / 10) = 400.
// Each axis is divided by its own half extent, which must not be zero, so proportions are kept
// only when the two are equal.
Cartesian ExportFrame::PagePoint(Cartesian const& q) const {
  return Cartesian(centre_x_ + scale_ * (q.x / half_width_),
                   centre_y_ + scale_ * (q.y / half_height_), q.z, 1.0);
}

void WriteNumber(std::ostream& out, double value) { WriteDoubleC(out, value); }

void WriteDepthTag(std::ostream& out, double depth) {
  out << " %ZVALUE: ";
  WriteDoubleC(out, depth);
  out << "\n";
}

// For example, (0.2, 0.1, 0.1) gives 0.0598 + 0.0587 + 0.0114 = 0.1299 and a black outline, while
// the blue (0, 0, 0.8) gives 0.0912 and a white one.
char const* OutlineColour(double const* rgb) {
  double luminance = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
  return luminance > 0.1 ? "0 0 0" : "1 1 1";
}

void WritePsPagePoint(std::ostream& out, Cartesian const& page_point) {
  WriteDoubleC(out, page_point.x);
  out << " ";
  WriteDoubleC(out, page_point.y);
}

// The page scale acts on the two end points; the width is written as given. There is no clip test
// here, so the caller decides beforehand.
void WritePsSegment(std::ostream& out, ExportFrame const& frame, Cartesian const& a,
                    Cartesian const& b, double width, double const* rgb) {
  Cartesian const pa = frame.PagePoint(frame.ViewPoint(a));
  Cartesian const pb = frame.PagePoint(frame.ViewPoint(b));
  WriteDoubleC(out, width);
  out << " slw n ";
  WritePsPagePoint(out, pa);
  out << " m ";
  WritePsPagePoint(out, pb);
  out << " l  cp ";
  WriteDoublesC(out, rgb, 3);
  out << " srgb s";
  WriteDepthTag(out, pb.z);
}

namespace {

// Texts are handed over in blocks of about this size.
constexpr std::size_t kBlock = 1 << 16;

// One buffer per thread, reused by every text in turn (a text made while another holds it has
// its own), and the text made last of those still there.
struct Pool {
  char text[kBlock] = {};  // zero, so that the record needs no setting up on first use
  bool busy = false;
  // Head of the thread's chain of live texts, linked through outer_, whichever streams they write
  // to.
  PovText* innermost = nullptr;
};
thread_local Pool pool;

// Whether writing to the stream can throw: only when it is asked to on failure.
bool Throws(std::ostream const& out) { return out.exceptions() != std::ios_base::goodbit; }

}  // namespace

PovText::PovText(std::ostream& out)
    : out_(out),
      outer_(pool.innermost),
      unwinding_(Throws(out) ? std::uncaught_exceptions() : 0),
      direct_(!WritesDefaultDoubles(out)),
      pooled_(!pool.busy) {
  // The whole chain is searched, since a text on another stream may stand between two on this one.
  for (PovText* t = outer_; t != nullptr; t = t->outer_)
    if (&t->out_ == &out_) t->Flush();
  Pool& p = pool;
  // The flushes above and this allocation can throw, so they come before the pool is changed: a
  // construction that fails leaves busy and innermost as they were.
  begin_ = pooled_ ? p.text : new char[kBlock];
  p.busy = p.busy || pooled_;
  next_ = begin_;
  end_ = begin_ + kBlock;
  p.innermost = this;
}

// Destructors do not throw by default; noexcept(false) lets a failed last write reach the caller.
// The text leaves the chain and gives up the pool's buffer before that write, so both are in order
// even if it throws.
PovText::~PovText() noexcept(false) {
  Pool& p = pool;
  if (p.innermost == this) {
    p.innermost = outer_;
  } else {
    // Gone out of order: the text made inside it now sits inside its outer one.
    for (PovText* t = p.innermost; t != nullptr; t = t->outer_) {
      if (t->outer_ == this) {
        t->outer_ = outer_;
        break;
      }
    }
  }
  if (pooled_) {
    p.busy = false;  // the pieces are handed over below, before another text can take it
  }
  // Frees a buffer from the heap on each way out below, a throwing Flush included; the pool's
  // buffer is left alone.
  struct Release {
    PovText& text;
    ~Release() {
      if (!text.pooled_) delete[] text.begin_;
    }
  } const release{*this};
  // A text made with 0 exceptions under way and destroyed with 1 is being unwound, so its failure
  // is swallowed. One made and destroyed during the same cleanup counts 1 both times and may still
  // throw.
  if (Throws(out_) && std::uncaught_exceptions() > unwinding_) {
    // The pieces held still go, but a second exception would end the program.
    try {
      Flush();
    } catch (...) {
    }
    return;
  }
  Flush();
}

// A text in direct mode holds nothing, so this returns at once.
void PovText::Flush() {
  if (next_ == begin_) return;
  out_.write(begin_, static_cast<std::streamsize>(next_ - begin_));
  next_ = begin_;
}

// Runs when the text does not fit in the room left. With 65530 of 65536 characters held, 10 more
// cause a flush and then start the empty buffer. A text longer than the whole buffer goes straight
// out, after the flush so that the order is kept.
void PovText::Spill(char const* text, std::size_t n) {
  Flush();
  if (n > kBlock) {
    out_.write(text, static_cast<std::streamsize>(n));
    return;
  }
  std::memcpy(next_, text, n);
  next_ += n;
}

// Uses operator<< and not write, because only the former honours a width set on the stream.
PovText& PovText::Direct(char const* text) {
  out_ << text;
  return *this;
}

void PovText::DirectNumber(double v) { WriteDoubleC(out_, v); }

void PovText::Integer(long long v) {
  if (direct_) {
    out_ << std::to_string(v);
    return;
  }
  // A long long takes at most 20 characters with its sign, so with 24 free to_chars cannot run out
  // of room and its error code need not be read.
  if (end_ - next_ < 24) Flush();
  next_ = std::to_chars(next_, end_, v).ptr;
}

void PovText::Texture(double const (&rgba)[4], bool transparent) {
  *this << "  texture {\n" << (transparent ? "    pigment { color rgbt <" : "    pigment { color rgb <");
  for (int i = 0; i < (transparent ? 4 : 3); ++i) {
    if (i > 0) *this << ", ";
    Number(rgba[i]);
  }
  *this << "> }\n    finish {diffuse 1.0 specular 1.0}\n  }\n}\n";
}

void PovText::TextureAndClose(Primitive const& primitive) {
  double const* colour = primitive.GetColour();
  bool const transparent = primitive.get_transparent() != 0;
  // The fourth value is transmission, not opacity: an alpha of 0.25 is written as 0.75. For an
  // opaque primitive it is a filler that Texture does not write.
  double const rgba[4] = {colour[0], colour[1], colour[2], transparent ? 1.0 - primitive.GetAlpha() : 0.0};
  Texture(rgba, transparent);
}

void PovText::TextureAndClose(double r, double g, double b) {
  double const rgba[4] = {r, g, b, 0.0};
  Texture(rgba, false);
}

// The temporary text is destroyed at the end of the statement, so its characters are in the stream
// before the caller writes to it directly again.
void WritePovPoint(std::ostream& out, Cartesian const& view_point, char const* terminator) {
  PovText(out).Point(view_point, terminator);
}

void WritePovRadius(std::ostream& out, double radius) { PovText(out).Radius(radius); }

void WritePovTextureAndClose(std::ofstream& out, Primitive const& primitive) {
  PovText(out).TextureAndClose(primitive);
}

void WritePovTextureAndClose(std::ofstream& out, double r, double g, double b) {
  PovText(out).TextureAndClose(r, g, b);
}

void WritePovSphere(std::ofstream& out, Cartesian const& view_point, double radius,
                    Primitive const& primitive) {
  PovText text(out);
  text << "sphere {\n";
  text.Point(view_point, ">,\n");
  text.Radius(radius);
  text.TextureAndClose(primitive);
}

// One text holds the whole item, so its parts are gathered and handed over together when it is
// destroyed.
void WritePovCylinder(std::ofstream& out, Cartesian const& view_a, Cartesian const& view_b,
                      double radius, Primitive const& primitive) {
  PovText text(out);
  text << "cylinder {\n";
  text.Point(view_a, ">,\n");
  text.Point(view_b, ">,\n");
  text.Radius(radius);
  text.TextureAndClose(primitive);
}

namespace {

matrix Identity4() { return matrix(4, kdelta); }

}  // namespace

void Primitive::DrawPostScript(std::ofstream& fp, Quat const& quat, double radius, double ox,
                               double oy, double oz, matrix const& objrotmatrix,
                               Cartesian const& objorigin, double xoff, double yoff,
                               double xscale, double yscale, double xscaleps, Volume const& v) {
  // The pieces are asked for with neutral arguments; the caller's object matrix, origin and clip
  // volume go to each piece's own writer instead, so they are applied once.
  std::vector<Primitive*> pieces =
      GetSimplePrimitives(Volume(), Identity4(), Cartesian(0.0, 0.0, 0.0, 1.0), -1, -1);
  for (Primitive* piece : pieces) {
    piece->DrawPostScript(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff,
                          xscale, yscale, xscaleps, v);
    // The pieces belong to this function once returned, and each is deleted as soon as it is
    // written.
    delete piece;
  }
}

void Primitive::DrawPovray(std::ofstream& fp, Quat const& quat, double radius, double ox,
                           double oy, double oz, matrix const& objrotmatrix,
                           Cartesian const& objorigin, Volume const& v) {
  // A shape without pieces writes nothing. A piece whose class does not override this comes back
  // here and is split in its turn.
  std::vector<Primitive*> pieces =
      GetSimplePrimitives(Volume(), Identity4(), Cartesian(0.0, 0.0, 0.0, 1.0), -1, -1);
  for (Primitive* piece : pieces) {
    piece->DrawPovray(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, v);
    delete piece;
  }
}
