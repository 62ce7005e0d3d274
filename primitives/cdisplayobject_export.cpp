// The display object's PostScript and POV-Ray passes, picking, selection in a volume and the
// placement helpers behind them.

#include <algorithm>
#include <cmath>
#include <iostream>

#include "imaging/glstage/frustum.h"
#include "platform/gl/glcontext.h"
#include "primitives/cdisplayobject.h"
#include "primitives/glheaders.h"
#include "primitives/picking_internal.h"

namespace {

// The page the PostScript writers draw on: its centre and the scale of the view's half extent.
constexpr double kPageCentreX = 297.0;
constexpr double kPageCentreY = 421.0;
constexpr double kPageScale = 421.0;

double* Array4(Cartesian const& c) { return c.to_dp(); }

// The window step or point turned by the rotation, as a point (a = 1).
Cartesian Turned(matrix const& rotation, Cartesian const& p) {
  Cartesian const q = rotation * Cartesian(p.x, p.y, p.z, 1.0);
  return Cartesian(q.x, q.y, q.z, 1.0);
}

// The clip planes 0 and 1 switched together.
void ClipPlanes(bool on) {
  if (on) {
    glEnable(GL_CLIP_PLANE0);
    glEnable(GL_CLIP_PLANE1);
  } else {
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
  }
}

}  // namespace

void Displayobject::DrawPostscript(std::ofstream& fp, Quat const& view, double radius, double ox,
                                   double oy, double oz) const {
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  matrix const turn = view.getMatrix();
  Cartesian const corner = turn * getxyzc(0.0, 0.0)[0];
  Cartesian const centre = turn * getxyzc(vp[2] * 0.5, vp[3] * 0.5)[0];
  double const half = std::min(std::fabs(corner.x - centre.x), std::fabs(corner.y - centre.y));
  // The writers divide by the half extent: a view without one would put "inf" and "nan" on
  // the page.
  if (!(std::isfinite(half) && half > 0.0)) {
    std::cout << "DrawPostscript: the view has no extent, nothing written\n";
    return;
  }
  Volume const clip = GetClippingPlanes();
  matrix const rotation = quat.getInvMatrix();
  auto write = [&](Primitive* p) {
    p->DrawPostScript(fp, view, radius, ox, oy, oz, rotation, origin, kPageCentreX, kPageCentreY,
                      half, half, kPageScale, clip);
  };
  for (Primitive* p : primitives) write(p);
  for (Primitive* p : surface_primitives) write(p);
  for (BillBoard* b : image_primitives) write(b);
  for (SimpleText* t : text_primitives) write(t);
}

void Displayobject::DrawPovRay(std::ofstream& fp, Quat const& view, double radius, double ox,
                               double oy, double oz) const {
  // Without a current context the view's matrices cannot be read (whatever GL returned then
  // clipped drawables away at random): the scene is written unclipped.
  bool const viewed = qelgl::CurrentContext::Record().kind() != qelgl::CurrentContext::kNone;
  Volume const clip = viewed ? GetClippingPlanes() : Volume();
  matrix const rotation = quat.getInvMatrix();
  for (auto const* list : {&primitives, &surface_primitives})
    for (Primitive* p : *list) p->DrawPovray(fp, view, radius, ox, oy, oz, rotation, origin, clip);
}

void Displayobject::OutputTextLabels(std::ofstream& fp, Quat const& view, double radius,
                                     double ox, double oy, double oz) const {
  bool const clipped = glIsEnabled(GL_CLIP_PLANE0) == GL_TRUE;
  Volume const clip = GetClippingPlanes();
  matrix const rotation = quat.getInvMatrix();
  // The writers run with the clip planes off when they were on.
  auto write = [&](Primitive* p) {
    if (clipped) ClipPlanes(false);
    p->DrawPovray(fp, view, radius, ox, oy, oz, rotation, origin, clip);
    if (clipped) ClipPlanes(true);
  };
  for (SimpleText* t : text_primitives) {
    if (clipped && !t->IsBillBoard()) {
      std::vector<Cartesian> const anchor = t->GetVertices();
      Cartesian v = anchor.empty() ? Cartesian() : anchor[0];
      v += origin;
      if (!clip.PointInVolume(rotation * v)) continue;
    }
    write(t);
  }
  for (BillBoard* b : image_primitives) write(b);
  if (clipped) ClipPlanes(true);
}

namespace {

template <typename Drawable>
std::vector<Cartesian> OriginsOf(std::vector<Drawable*> const& list) {
  std::vector<Cartesian> origins;
  origins.reserve(list.size());
  for (Drawable const* p : list) origins.push_back(p->get_origin());
  return origins;
}

}  // namespace

int Displayobject::findprimitive(std::vector<Cartesian> const& pick) const {
  return findprimc(pick, OriginsOf(primitives), origin, quat.getMatrix());
}

SimpleText* Displayobject::findtextprimitive(std::vector<Cartesian> const& pick) const {
  int const i = findprimc(pick, OriginsOf(text_primitives), origin, quat.getMatrix());
  return i < 0 ? nullptr : text_primitives[i];
}

std::vector<int> Displayobject::GetPrimitivesInVolume(Volume const& volume) const {
  return PointsInVolume(OriginsOf(primitives), quat.getMatrix(), origin, volume);
}

double* Displayobject::get_primorigin(int i) const { return Array4(primitives[i]->get_origin()); }

double* Displayobject::get_primoriginrot(int i) const {
  return Array4(Turned(quat.getInvMatrix(), primitives[i]->get_origin()));
}

double* Displayobject::rotate_point(double x, double y, double z) const {
  return Array4(Turned(quat.getInvMatrix(), Cartesian(x, y, z, 1.0)));
}

void Displayobject::MoveTextPrimitiveInWindowCoords(SimpleText* label, double dx, double dy,
                                                    double dz,
                                                    std::vector<double> const& view) const {
  Quat q = quat;
  q.Setdval(view);
  q.postMult(quat);
  Cartesian const step = Turned(q.getInvMatrix(), Cartesian(dx, dy, dz, 1.0));
  Cartesian const now = label->get_origin();
  double const moved[3] = {now.x + step.x, now.y + step.y, now.z + step.z};
  label->set_origin(moved);
}

void Displayobject::MoveTextPrimitiveInWindowCoords(SimpleText* label, double dx, double dy,
                                                    double dz, double const* view) const {
  MoveTextPrimitiveInWindowCoords(label, dx, dy, dz,
                                  std::vector<double>(view, view + 4));
}
