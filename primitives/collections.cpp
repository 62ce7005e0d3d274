/*
 * Groups primitives under one owner that sets the shared OpenGL state once and then draws its
 * children. Solids are coloured through each child's set_draw_colour and drawn one after another,
 * each free to open its own begin-end blocks. Lines and points go through DrawBareChildren, which
 * opens a single block and issues the colours itself, so width, point size and lighting have to be
 * set before it is called. Children are raw pointers owned by the collection from add_primitive
 * until its destructor.
 */
#include "primitives/collections.h"

#include "primitives/glheaders.h"

namespace {

// Every pointer must come from new and be listed once, since a duplicate would be deleted twice.
void DeleteChildren(std::vector<Primitive*>& children) {
  for (Primitive* child : children) delete child;
  children.clear();
}

// Joins the children's pieces in child order; a child that returns none, such as a circle, adds
// nothing.
std::vector<Primitive*> ChildPieces(std::vector<Primitive*> const& children, Volume const& clip,
                                    matrix const& rotation, Cartesian const& origin, int first,
                                    int last) {
  std::vector<Primitive*> pieces;
  for (Primitive const* child : children) {
    std::vector<Primitive*> more = child->GetSimplePrimitives(clip, rotation, origin, first, last);
    pieces.insert(pieces.end(), more.begin(), more.end());
  }
  return pieces;
}

// A collection's file output is its children's, in order.
void ChildrenPovray(std::vector<Primitive*> const& children, QEL_POVRAY_ARGS) {
  for (Primitive* child : children)
    child->DrawPovray(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, v);
}

void ChildrenPostScript(std::vector<Primitive*> const& children, QEL_POSTSCRIPT_ARGS) {
  for (Primitive* child : children)
    child->DrawPostScript(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff,
                          xscale, yscale, xscaleps, v);
}

// Takes the child's r, g, b but a fixed alpha of 1, so a line or point without an override is
// drawn opaque whatever its own alpha.
void OwnColourOpaque(Primitive const* child) {
  double const* c = child->GetColour();
  glColor4d(c[0], c[1], c[2], 1.0);
}

// Alpha comes from the child, not from the override's fourth value.
void OverrideColour(float const* rgb, Primitive const* child) {
  glColor4f(rgb[0], rgb[1], rgb[2], static_cast<float>(child->GetAlpha()));
}

// The bare-vertex children of a line or point collection inside one block of `mode`. The
// collection sets the colour between children itself, never through their set_draw_colour.
void DrawBareChildren(std::vector<Primitive*> const& children, GLenum mode,
                      double const* override_colour, int selective_override) {
  // A non-null override must point to four readable doubles, although only the first three reach
  // OpenGL.
  float rgb[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (override_colour)
    for (int i = 0; i < 4; ++i) rgb[i] = static_cast<float>(override_colour[i]);
  // Until glEnd, OpenGL accepts little more than vertices, colours, normals and texture
  // coordinates. Each child's draw must therefore emit bare vertices and leave line width,
  // matrices and enables alone.
  glBegin(mode);
  if (!override_colour) {
    for (Primitive* child : children) {
      OwnColourOpaque(child);
      child->draw(nullptr, 0);
    }
  } else if (selective_override == 0) {
    // Mode 0 sets the colour once, so the first child's alpha holds for all: with alphas 1.0 and
    // 0.5, both are drawn at 1.0. The empty check protects front().
    if (!children.empty()) OverrideColour(rgb, children.front());
    for (Primitive* child : children) child->draw(nullptr, 0);
  } else if (selective_override == 1) {
    // Mode 1 draws in two passes, flagged children first, so the override colour is issued once,
    // with the alpha of the first flagged child. Drawing order can therefore differ from list
    // order: flags 0, 1, 0 draw as second, first, third.
    bool coloured = false;
    for (Primitive* child : children) {
      if (!child->GetColourOverride()) continue;
      if (!coloured) OverrideColour(rgb, child);
      coloured = true;
      child->draw(nullptr, 0);
    }
    // The override colour may still be current here, so each unflagged child needs its own colour
    // set again.
    for (Primitive* child : children) {
      if (child->GetColourOverride()) continue;
      OwnColourOpaque(child);
      child->draw(nullptr, 0);
    }
  }
  glEnd();
}

}  // namespace

// PolyCollection

PolyCollection::PolyCollection() = default;
// Pointers obtained from GetPrimitives dangle once this has run.
PolyCollection::~PolyCollection() { DeleteChildren(children); }
// Takes ownership. The child keeps its own alpha and transparency, because SetAlpha and
// set_transparent reach only the children present when they are called.
void PolyCollection::add_primitive(Primitive* child) { children.push_back(child); }

void PolyCollection::draw(double const* override_colour, int selective_override) {
  glEnable(GL_LIGHTING);
  // A null colour or a mode other than 0 and 1 counts as no override, and every child then keeps
  // its own colour.
  bool use_override = override_colour && (selective_override == 0 || selective_override == 1);
  float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (use_override)
    for (int i = 0; i < 4; ++i) rgba[i] = static_cast<float>(override_colour[i]);
  for (Primitive* child : children) {
    // With a red override in mode 1 and children flagged 1 and 0, the first receives red and the
    // second null, meaning its own colour.
    bool takes_override =
        use_override && (selective_override == 0 || child->GetColourOverride() != 0);
    child->set_draw_colour(takes_override ? rgba : nullptr);
    // The colour has to be set before this call, as the child is told of no override.
    child->draw(nullptr, 0);
  }
}

void PolyCollection::DrawPovray(QEL_POVRAY_ARGS) {
  ChildrenPovray(children, fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, v);
}

void PolyCollection::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ChildrenPostScript(children, fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff,
                     xscale, yscale, xscaleps, v);
}

// Does nothing because the colours belong to the children; an override reaches them through draw.
void PolyCollection::set_draw_colour(float const*) {}

// The children must get the value too, since draw never uses the collection's own alpha.
void PolyCollection::SetAlpha(double a) {
  alpha = a;
  for (Primitive* child : children) child->SetAlpha(a);
}

void PolyCollection::set_transparent(int t) {
  transparent = t;
  for (Primitive* child : children) child->set_transparent(t);
}

std::vector<Primitive*> PolyCollection::GetSimplePrimitives(Volume const& clip_vol,
                                                            matrix const& objrotmatrix,
                                                            Cartesian const& objorigin, int first,
                                                            int last) const {
  return ChildPieces(children, clip_vol, objrotmatrix, objorigin, first, last);
}

// Not a size for the result of GetSimplePrimitives: a circle counts as one here but yields no
// pieces.
int PolyCollection::GetNumberOfSimplePrimitives() const {
  return static_cast<int>(children.size());
}

// LineCollection

LineCollection::LineCollection() = default;
LineCollection::~LineCollection() { DeleteChildren(children); }
// Takes ownership. Unlike PolyCollection, this class does not pass SetAlpha on, so an alpha meant
// for overridden lines must be set on the children.
void LineCollection::add_primitive(Primitive* child) { children.push_back(child); }

// The width comes from the collection's size, not from its children, and is set first because
// glLineWidth is not allowed inside the block.
void LineCollection::draw(double const* override_colour, int selective_override) {
  glLineWidth(static_cast<float>(size));
  glDisable(GL_LIGHTING);
  DrawBareChildren(children, GL_LINES, override_colour, selective_override);
}

void LineCollection::DrawPovray(QEL_POVRAY_ARGS) {
  ChildrenPovray(children, fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, v);
}

void LineCollection::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ChildrenPostScript(children, fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff,
                     xscale, yscale, xscaleps, v);
}

void LineCollection::set_draw_colour(float const*) {}
bool LineCollection::isLine() const { return true; }

std::vector<Primitive*> LineCollection::GetSimplePrimitives(Volume const& clip_vol,
                                                            matrix const& objrotmatrix,
                                                            Cartesian const& objorigin, int first,
                                                            int last) const {
  return ChildPieces(children, clip_vol, objrotmatrix, objorigin, first, last);
}

int LineCollection::GetNumberOfSimplePrimitives() const {
  return static_cast<int>(children.size());
}

// PointCollection

PointCollection::PointCollection() = default;
PointCollection::~PointCollection() { DeleteChildren(children); }
void PointCollection::add_primitive(Primitive* child) { children.push_back(child); }

// As with lines, the point size must be fixed before the block opens, so one size serves every
// point.
void PointCollection::draw(double const* override_colour, int selective_override) {
  glPointSize(static_cast<float>(size));
  glDisable(GL_LIGHTING);
  DrawBareChildren(children, GL_POINTS, override_colour, selective_override);
}

void PointCollection::set_draw_colour(float const*) {}
// Points answer true here as well as in isDots, so code that must tell them from lines has to ask
// isDots.
bool PointCollection::isLine() const { return true; }
bool PointCollection::isDots() const { return true; }

std::vector<Primitive*> PointCollection::GetSimplePrimitives(Volume const& clip_vol,
                                                             matrix const& objrotmatrix,
                                                             Cartesian const& objorigin,
                                                             int first, int last) const {
  return ChildPieces(children, clip_vol, objrotmatrix, objorigin, first, last);
}

int PointCollection::GetNumberOfSimplePrimitives() const {
  return static_cast<int>(children.size());
}
