/*
 * Keeps the pointer lists, placement, lighting, symmetry and unit cell of one drawable object and
 * turns them into OpenGL calls. Callers fill the lists through the add calls, and each draw call
 * picks entries by transparency flag and line or solid kind, sets the draw colour and draws them.
 * Moves and turns are first stored as pending amounts; separate calls then fold them into the
 * origin and the quaternion. The Apply calls multiply the current OpenGL matrix, so they belong
 * before the drawing they are to affect, with a context current. Removing an entry from a list
 * does not delete the object behind it.
 */
#include "primitives/cdisplayobject.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "imaging/glstage/frustum.h"
#include "primitives/glheaders.h"

namespace {

Quat Identity() { return Quat(0.0, 0.0, 0.0, -1, 0.0); }

// Hands a matrix's elements to OpenGL row by row; OpenGL reads them as the transpose.
void MultRows(matrix const& m) {
  // to_dp returns a new array that the receiver must release; OpenGL has copied the values by the
  // time glMultMatrixd returns.
  double* elements = m.to_dp();
  glMultMatrixd(elements);
  delete[] elements;
}

// Adds three increments and keeps each channel within 0 to 1. The stored value itself stops at the
// limit: 0.9 plus 0.2 gives 1.0, and a following -0.2 gives 0.8, not 0.9. The vector must hold at
// least three entries.
void Step(float* colour, std::vector<double> const& d) {
  for (int i = 0; i < 3; ++i) {
    colour[i] = static_cast<float>(colour[i] + d[i]);
    if (colour[i] < 0.0f) colour[i] = 0.0f;
    if (colour[i] > 1.0f) colour[i] = 1.0f;
  }
}

// The colour set_draw_colour receives: the override as floats when it applies to this
// primitive, else null.
float const* ColourFor(Primitive const* p, double const* override_colour, int mode,
                       float* buffer) {
  // Mode 0 overrides every primitive, mode 1 only those whose own override flag is set, and other
  // modes none. The result points into the caller's buffer, so the next call with the same buffer
  // overwrites it.
  if (!override_colour) return nullptr;
  if (mode != 0 && !(mode == 1 && p->GetColourOverride())) return nullptr;
  for (int i = 0; i < 4; ++i) buffer[i] = static_cast<float>(override_colour[i]);
  return buffer;
}

// Draws the entries of the list that `take` accepts.
template <typename Take>
void Pass(std::vector<Primitive*> const& list, double const* override_colour, int mode,
          Take take) {
  float colour[4];
  for (Primitive* p : list) {
    if (!take(p)) continue;
    // Called even when the colour is null, so each primitive is told on each draw whether an
    // override applies.
    p->set_draw_colour(ColourFor(p, override_colour, mode, colour));
    p->draw(override_colour, mode);
  }
}

// The weights add up to 1, so black gives 0 and white gives 1. The caller's array must have room
// for four values and keeps the clear colour afterwards.
double ClearLuminance(GLfloat* clear) {
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  return 0.299 * clear[0] + 0.587 * clear[1] + 0.114 * clear[2];
}

void TexturedQuad(double left, double bottom, double right, double top) {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3d(left, bottom, 0.0);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3d(right, bottom, 0.0);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3d(right, top, 0.0);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3d(left, top, 0.0);
  glEnd();
}

// A default-constructed label has no anchor yet: it stands at the origin.
Cartesian AnchorOf(SimpleText const* t) {
  std::vector<Cartesian> const v = t->GetVertices();
  return v.empty() ? Cartesian() : v[0];
}

void TranslateTo(Cartesian const& p) {
  glTranslatef(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

// The angle between two unit vectors in degrees, the cosine kept within [-1, 1].
double AngleOf(double cosine) {
  // Rounding can push the dot product of two unit vectors just past 1, where acos would return
  // NaN. The result runs from 0 to 180, so the sense of a turn has to come from its axis.
  return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / 3.141592653589793;
}

}  // namespace

// Lighting

Lighting::Lighting()
    : ambient{0.0f, 0.0f, 0.0f},
      diffuse{1.0f, 1.0f, 1.0f},
      specular{1.0f, 1.0f, 1.0f},
      emission{0.0f, 0.0f, 0.0f},
      shininess(128.0f) {}

void Lighting::copy(Lighting const& other) { *this = other; }

// Displayobject

Displayobject::Displayobject()
    : transparent(0),
      alpha(1.0),
      build_display_list(1),
      draw_symmetry(0),
      draw_symmetry_coloured(1),
      draw_unit_cell(0),
      camera_quat(Identity()),
      anchored(0),
      visible(1),
      rot(3, 0.0),
      drot(3, 0.0),
      dx(0.0),
      dy(0.0),
      dz(0.0),
      quat(Identity()),
      do_rebuild(0) {}

Displayobject::~Displayobject() {
  primitives.clear();
  surface_primitives.clear();
  image_primitives.clear();
  text_primitives.clear();
}

std::vector<Primitive*> const& Displayobject::GetPrimitives() const { return primitives; }
std::vector<Primitive*> const& Displayobject::GetSurfacePrimitives() const {
  return surface_primitives;
}
std::vector<BillBoard*> const& Displayobject::GetImagePrimitives() const {
  return image_primitives;
}
std::vector<SimpleText*> const& Displayobject::GetTextPrimitives() const {
  return text_primitives;
}

void Displayobject::add_primitive(Primitive* p) { primitives.push_back(p); }
void Displayobject::add_surf_primitive(Primitive* p) { surface_primitives.push_back(p); }
void Displayobject::add_image_primitive(BillBoard* b) { image_primitives.push_back(b); }
void Displayobject::add_text_primitive(SimpleText* t) { text_primitives.push_back(t); }

// Images and labels stay, since they have clear calls of their own.
void Displayobject::clear_prims() {
  primitives.clear();
  surface_primitives.clear();
}

void Displayobject::clear_images() { image_primitives.clear(); }
void Displayobject::clear_labels() { text_primitives.clear(); }
void Displayobject::DeleteText() { text_primitives.clear(); }
void Displayobject::SetPrimitives(std::vector<Primitive*> const& p) { primitives = p; }
// The index is not checked: it must lie within the list.
Primitive* Displayobject::get_primitive(int i) const { return primitives[i]; }

// Labels by identifier

void Displayobject::SetTextString(int id, std::string const& text) {
  // Only the first label with this identifier changes, and an unknown identifier changes nothing.
  // DeleteTextPrimitive, by contrast, removes all labels that share one.
  for (SimpleText* t : text_primitives)
    if (t->GetID() == id) {
      t->SetText(text);
      return;
    }
}

void Displayobject::SetTextString(int id, char const* text) {
  SetTextString(id, std::string(text));
}

char const* Displayobject::GetTextString(int id) const {
  // The pointer leads into the label's own string, so it must not be kept once the text changes or
  // the label goes.
  for (SimpleText* t : text_primitives)
    if (t->GetID() == id) return t->label_text.c_str();
  return nullptr;
}

int* Displayobject::GetTextIDS() const {
  // The caller owns the array and must release it with delete[]. Its length is GetNumberOfTextIDS;
  // with no labels it is an empty array, not null.
  int* ids = new int[text_primitives.size()];
  for (std::size_t i = 0; i < text_primitives.size(); ++i) ids[i] = text_primitives[i]->GetID();
  return ids;
}

int Displayobject::GetNumberOfTextIDS() const { return static_cast<int>(text_primitives.size()); }

void Displayobject::DeleteTextPrimitive(int id) {
  text_primitives.erase(std::remove_if(text_primitives.begin(), text_primitives.end(),
                                       [id](SimpleText* t) { return t->GetID() == id; }),
                        text_primitives.end());
}

void Displayobject::SetTextFont(std::string const& family, std::string const& weight,
                                std::string const& slant, int size, int underline) {
  for (SimpleText* t : text_primitives) {
    t->SetFontFamily(family);
    t->SetFontWeight(weight);
    t->SetFontSlant(slant);
    t->SetFontSize(static_cast<unsigned int>(size));
    t->SetFontUnderline(underline != 0);
    // Rendered once, after all five font settings are in place, so the image matches the full set.
    t->renderStringToPixmap();
  }
}

void Displayobject::reInitializeTextPrims() {
  for (SimpleText* t : text_primitives) t->initialize();
}

// Placement

void Displayobject::set_origin(double x, double y, double z) {
  origin.x = x;
  origin.y = y;
  origin.z = z;
}

void Displayobject::set_origin(double* xyz) { origin = Cartesian(xyz); }
void Displayobject::set_origin(std::vector<double> const& v) { origin = Cartesian(v); }
void Displayobject::set_origin(Cartesian const& c) { origin = c; }
std::vector<double> Displayobject::get_origin() const { return origin.getxyza_vec(); }

void Displayobject::move(double x, double y, double z) {
  // Adds to the pending shift and leaves the origin alone until one of the move_origin calls runs.
  dx += x;
  dy += y;
  dz += z;
}

void Displayobject::move(double* xyz) { move(xyz[0], xyz[1], xyz[2]); }
void Displayobject::move(Cartesian const& c) { move(c.x, c.y, c.z); }
void Displayobject::move(std::vector<double> const& v) { move(v[0], v[1], v[2]); }

void Displayobject::move_origin(double x, double y, double z) {
  origin.x += x;
  origin.y += y;
  origin.z += z;
  // Any shift still pending from move is dropped here, not added.
  dx = dy = dz = 0.0;
}

void Displayobject::move_origin(double* xyz) { move_origin(xyz[0], xyz[1], xyz[2]); }
void Displayobject::move_origin(Cartesian const& c) { move_origin(c.x, c.y, c.z); }
void Displayobject::move_origin(std::vector<double> const& v) { move_origin(v[0], v[1], v[2]); }

void Displayobject::move_origin() {
  // The pending shift is measured along the screen's axes, the origin along the model's.
  // Unprojecting the window's centre, right edge and top gives the screen axes in model space, so
  // the view's matrices must be current. In an 800 by 600 viewport the samples are (400, 300),
  // (800, 300) and (400, 600). If screen right is the model's y axis, a pending dx of 2 moves the
  // origin by 2 along y.
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  int const w = vp[2], h = vp[3];
  std::vector<Cartesian> centre = getxyzc(w / 2, h / 2);
  std::vector<Cartesian> right = getxyzc(w, h / 2);
  std::vector<Cartesian> top = getxyzc(w / 2, h);
  Cartesian x = right[1] - centre[1];
  Cartesian y = top[1] - centre[1];
  Cartesian z = centre[0] - centre[1];
  x.normalize(1.0);
  y.normalize(1.0);
  z.normalize(1.0);
  // All three components are worked out before dx, dy and dz are overwritten, as each of them
  // depends on all three old values.
  Cartesian const shift = dx * x + dy * y + dz * z;
  dx = shift.x;
  dy = shift.y;
  dz = shift.z;
  move_origin(dx, dy, dz);
}

void Displayobject::ApplyTranslation() const { TranslateTo(origin); }
matrix Displayobject::get_rotation_matrix() const { return quat.getInvMatrix(); }
// Read as its transpose, the inverse rotation becomes the forward one, which is what OpenGL then
// applies.
void Displayobject::ApplyRotation() const { MultRows(quat.getInvMatrix()); }

// Replaces the pending angles, unlike move, which adds up.
void Displayobject::rotate(double a, double b, double c) { rot = {a, b, c}; }

void Displayobject::apply_rotation_about_axes(double* axis1, double* axis2, double* axis3) {
  double angles[3] = {rot[0], rot[1], rot[2]};
  quat.rotate_about_axes(Cartesian(axis1), Cartesian(axis2), Cartesian(axis3), angles);
  // Cleared so that a second call does not apply the same turn again.
  rot.assign(3, 0.0);
}

std::vector<double> Displayobject::get_drot() const { return drot; }

// Flags

void Displayobject::changevis() { visible = visible == 1 ? 0 : 1; }
void Displayobject::rebuild(int r) { do_rebuild = r; }
int Displayobject::get_rebuild() const { return do_rebuild; }
void Displayobject::SetBuildDisplayList(int b) { build_display_list = b; }
int Displayobject::BuildDisplayList() const { return build_display_list; }
void Displayobject::SetDrawSymmetry(int d) { draw_symmetry = d; }
int Displayobject::GetDrawSymmetry() const { return draw_symmetry; }
void Displayobject::SetDrawSymmetryColoured(int d) { draw_symmetry_coloured = d; }
int Displayobject::GetDrawSymmetryColoured() const { return draw_symmetry_coloured; }
void Displayobject::SetDrawUnitCell(int d) { draw_unit_cell = d; }
int Displayobject::GetDrawUnitCell() const { return draw_unit_cell; }
int Displayobject::IsAnchored() const { return anchored; }
double Displayobject::GetAlpha() const { return alpha; }
int Displayobject::get_transparent() const { return transparent; }
void Displayobject::ZoomIn() {}
void Displayobject::ZoomOut() {}
std::vector<Cartesian>& Displayobject::GetUnitCell() { return unit_cell; }
std::vector<matrix>& Displayobject::GetSymmetryMatrices() { return symm_mat; }

// Transparency and material

void Displayobject::set_transparent(int t) {
  // Hands both the flag and the alpha to the primitives listed now. One added later does not get
  // them until this or SetAlpha is called again. Images and labels are not touched.
  transparent = t;
  for (auto const* list : {&primitives, &surface_primitives})
    for (Primitive* p : *list) {
      p->set_transparent(transparent);
      p->SetAlpha(alpha);
    }
}

void Displayobject::SetAlpha(double a) {
  alpha = a;
  set_transparent(transparent);
}

void Displayobject::increase_ambient(std::vector<double> const& d) {
  Step(lighting.ambient, d);
  // Raises the flag that get_rebuild reports; it stays up until the caller lowers it with
  // rebuild(0).
  do_rebuild = 1;
}

void Displayobject::increase_diffuse(std::vector<double> const& d) {
  Step(lighting.diffuse, d);
  do_rebuild = 1;
}

void Displayobject::increase_specular(std::vector<double> const& d) {
  Step(lighting.specular, d);
  do_rebuild = 1;
}

void Displayobject::increase_emission(std::vector<double> const& d) {
  Step(lighting.emission, d);
  do_rebuild = 1;
}

void Displayobject::increase_shininess(double d) {
  lighting.shininess = static_cast<float>(lighting.shininess + d);
  if (lighting.shininess < 0.0f) lighting.shininess = 0.0f;
  // OpenGL rejects a shininess outside 0 to 128. The starting value is already 128, so adding 10
  // changes nothing, while taking 10 off gives 118.
  if (lighting.shininess > 128.0f) lighting.shininess = 128.0f;
  do_rebuild = 1;
}

// Symmetry and unit cell

void Displayobject::SetSymmetryMatrices(std::vector<matrix> const& m) { symm_mat = m; }
void Displayobject::SetSymmetryMatrixNumbers(std::vector<int> const& n) { symm_nos = n; }
int Displayobject::GetNumSymmetryMatrices() const { return static_cast<int>(symm_mat.size()); }

matrix Displayobject::GetSymmetryMatrix(int i) const {
  if (i >= 0 && i < GetNumSymmetryMatrices()) return symm_mat[i];
  // An index out of range yields the identity, so the caller can multiply by the result without a
  // check.
  return matrix(4, kdelta);
}

int Displayobject::GetSymmetryMatrixNumber(int i) const {
  // Matrices and numbers are set by separate calls and may differ in length, so the index is
  // tested against both lists.
  if (i >= 0 && i < GetNumSymmetryMatrices() && i < static_cast<int>(symm_nos.size()))
    return symm_nos[i];
  return 0;
}

void Displayobject::ApplySymmetryMatrix(int i) const {
  if (i < 0 || i >= GetNumSymmetryMatrices()) return;
  // Transposed beforehand because MultRows has OpenGL read the transpose; the two cancel and the
  // stored matrix is applied as it stands.
  MultRows(symm_mat[i].Transpose());
}

void Displayobject::ApplySymmetryMatrix_RotationOnly(int i) const {
  matrix m = GetSymmetryMatrix(i).Transpose();
  // After the transposition the translation sits in row 3. A shift of (10, 0, 5) is found at m(3,
  // 0) to m(3, 2), and clearing those leaves just the rotation part.
  for (int j = 0; j < 3; ++j) m(3, j) = 0.0;
  MultRows(m);
}

void Displayobject::SetUnitCell(std::vector<Cartesian> const& cell) { unit_cell = cell; }

void Displayobject::DrawUnitCell() const {
  if (unit_cell.size() < 3 || !draw_unit_cell) return;
  // Lighting is still off on return, so a caller that draws lit geometry next must turn it on
  // again.
  glDisable(GL_LIGHTING);
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  // The inverse of the background: lines on (0, 0, 0.2) come out as (1, 1, 0.8).
  glColor4f(1.0f - clear[0], 1.0f - clear[1], 1.0f - clear[2], 1.0f);
  Cartesian const o(0.0, 0.0, 0.0, 1.0);
  Cartesian const &a = unit_cell[0], &b = unit_cell[1], &c = unit_cell[2];
  Cartesian const ab = a + b, ac = a + c, bc = b + c, abc = a + b + c;
  // Each edge joins two corners that differ by exactly one cell vector, giving four parallel edges
  // per vector.
  Cartesian const edges[12][2] = {{o, a},  {o, b},  {o, c},   {a, ab},  {a, ac},  {b, ab},
                                  {b, bc}, {c, ac}, {c, bc},  {ab, abc}, {ac, abc}, {bc, abc}};
  glBegin(GL_LINES);
  for (auto const& edge : edges)
    for (Cartesian const& p : edge) glVertex3d(p.x, p.y, p.z);
  glEnd();
}

Quat Displayobject::GetUnitCellAlignmentRotation(std::string const& axis) const {
  // Builds the view in two turns: the normal of the plane of the other two cell vectors goes onto
  // the line of sight, then the first of those vectors goes onto screen x. On an oblique cell that
  // normal is not the named axis itself. For an orthogonal cell along x, y and z, "c" needs no
  // turn, while "a" takes 90 degrees about -y and then 90 about -z. An incomplete cell or unknown
  // name gives the identity.
  Quat q = Identity();
  if (unit_cell.size() < 3) return q;
  Cartesian u, w;
  if (axis == "a" || axis == "A") {
    u = unit_cell[1];
    w = unit_cell[2];
  } else if (axis == "b" || axis == "B") {
    u = unit_cell[2];
    w = unit_cell[0];
  } else if (axis == "c" || axis == "C") {
    u = unit_cell[0];
    w = unit_cell[1];
  } else {
    std::cout << "Unknown Crystallographic axis\n";
    return q;
  }
  u.normalize(1.0);
  w.normalize(1.0);
  Cartesian n = Cartesian::CrossProduct(u, w);
  // The cross product of unit vectors is shorter than 1 unless they are perpendicular (0.866 at
  // 120 degrees), and AngleOf needs unit length.
  n.normalize(1.0);

  Cartesian const line_of_sight(0.0, 0.0, 1.0, 1.0), screen_x(1.0, 0.0, 0.0, 1.0);
  double const angle1 = AngleOf(Cartesian::DotProduct(n, line_of_sight));
  Cartesian axis1 = Cartesian::CrossProduct(n, line_of_sight);
  // A half turn has no axis from the cross product: turn about u, which is perpendicular to n
  // and to the line of sight it ends on.
  if (axis1.length() < 1e-9) axis1 = u;
  if (std::fabs(angle1) > 1e-7) q = Quat(axis1, 1, angle1);

  // Where the first turn takes u: the forward rotation, as the view applies it. (Turning u
  // back instead, with the angle negated for b, agrees only when u lies on the first axis.)
  Cartesian const r = q.getMatrix() * u;
  // r is perpendicular to the line of sight after the first turn, so the second turn runs about
  // that line and leaves the normal in place.
  double const angle2 = AngleOf(Cartesian::DotProduct(r, screen_x));
  Cartesian axis2 = Cartesian::CrossProduct(r, screen_x);
  // r lies across the line of sight, so that is the axis of a half turn.
  if (axis2.length() < 1e-9) axis2 = line_of_sight;
  if (std::fabs(angle2) > 1e-7) q.postMult(Quat(axis2, 1, angle2));
  return q;
}

// Passes

void Displayobject::ApplyMaterial() const {
  // OpenGL reads four values; the stored colours have three.
  GLfloat const specular[4] = {lighting.specular[0], lighting.specular[1], lighting.specular[2],
                               1.0f};
  GLfloat const emission[4] = {lighting.emission[0], lighting.emission[1], lighting.emission[2],
                               1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, lighting.shininess);
}

// Takes lines and solids alike from the main list, but nothing from the surface list; draw_solids
// covers the solids of both.
void Displayobject::draw(double const* override_colour, int pass, int mode) const {
  ApplyMaterial();
  Pass(primitives, override_colour, mode,
       [pass](Primitive* p) { return p->get_transparent() == pass; });
}

void Displayobject::draw_solids(double const* override_colour, int pass, int mode) const {
  ApplyMaterial();
  auto solid = [pass](Primitive* p) { return p->get_transparent() == pass && !p->isLine(); };
  Pass(primitives, override_colour, mode, solid);
  Pass(surface_primitives, override_colour, mode, solid);
}

void Displayobject::draw_prims(double const* override_colour, int pass, int mode) const {
  ApplyMaterial();
  Pass(primitives, override_colour, mode,
       [pass](Primitive* p) { return p->get_transparent() == pass && !p->isLine(); });
}

void Displayobject::draw_surf_prims(double const* override_colour, int pass, int mode) const {
  ApplyMaterial();
  Pass(surface_primitives, override_colour, mode,
       [pass](Primitive* p) { return p->get_transparent() == pass && !p->isLine(); });
}

void Displayobject::draw_lines(double const* override_colour, int pass, int mode) const {
  // Lines of the main list are drawn whatever their transparency flag; the pass selects among the
  // surface lines only.
  Pass(primitives, override_colour, mode, [](Primitive* p) { return p->isLine(); });
  Pass(surface_primitives, override_colour, mode,
       [pass](Primitive* p) { return p->get_transparent() == pass && p->isLine(); });
}

void Displayobject::draw_images() const {
  // Images cover whatever is already drawn, and later ones cover earlier ones. The depth test is
  // then set to GL_LESS, not to the caller's previous function.
  glDepthFunc(GL_ALWAYS);
  for (BillBoard* b : image_primitives) b->draw(nullptr, 0);
  glDepthFunc(GL_LESS);
}

void Displayobject::draw_text(Quat const& view, double scale, double, double, double) const {
  bool const clipped = glIsEnabled(GL_CLIP_PLANE0) == GL_TRUE;
  GLdouble P[16];
  glGetDoublev(GL_PROJECTION_MATRIX, P);
  // For an orthographic projection these differences are the width and height of the view volume,
  // as the offsets cancel: P[0] = 0.1 gives a width of 20.
  double const Wv = (P[12] + 1.0) / P[0] - (P[12] - 1.0) / P[0];
  double const Hv = (P[13] + 1.0) / P[5] - (P[13] - 1.0) / P[5];
  double const half = Hv * 0.5;
  double near = 1.0;
  // Recovers the near distance of an orthographic projection: near 1 and far 101 give P[10] =
  // -0.02 and P[14] = -1.02, hence 1.
  if (std::fabs(P[10]) > 1e-7) near = (P[14] + 1.0) / P[10];
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  double const vpH = static_cast<double>(vp[3] - vp[1]);
  // Undoes the view rotation, so that the quads face the viewer.
  double* V = view.getMatrix().to_dp();
  GLfloat clear[4];
  bool const dark = ClearLuminance(clear) < 0.5;
  auto bind = [dark](SimpleText* t) {
    glBindTexture(GL_TEXTURE_2D, dark ? t->GetDarkTexture() : t->GetLightTexture());
  };

  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  if (!text_primitives.empty() && clipped) {
    // The first label decides for the whole list whether the clip planes apply.
    if (text_primitives.front()->IsBillBoard()) {
      glDisable(GL_CLIP_PLANE0);
      glDisable(GL_CLIP_PLANE1);
    } else {
      glEnable(GL_CLIP_PLANE0);
      glEnable(GL_CLIP_PLANE1);
    }
  }
  // With a view height of 20 over 500 pixels, q is 0.04. p equals q at scale 60 and is half of it
  // at scale 30, so 3-D labels grow with the scale while billboards keep their pixel size.
  double const q = 2.0 * std::fabs(half / vpH);                    // one window pixel
  double const p = 2.0 * std::fabs(scale * half / (vpH * 60.0));  // one texel of a 3-D label

  for (SimpleText* t : text_primitives) {
    if (t->HasGivenTextures()) continue;
    glPushMatrix();
    TranslateTo(AnchorOf(t));
    glMultMatrixd(V);
    // Must come before bind, which would otherwise bind texture 0.
    if (t->GetDarkTexture() == 0) t->initialize();
    bind(t);
    double const w = t->GetImage().get_width(), h = t->GetImage().get_height();
    double const e = t->GetFontDescent();
    // Lowering the quad by the font descent puts the text's baseline on the anchor: height 20,
    // descent 5 and p = 0.04 span -0.2 to 0.6.
    TexturedQuad(0.0, -e * p, w * p, (h - e) * p);
    glPopMatrix();
  }

  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  for (SimpleText* t : text_primitives) {
    if (!t->HasGivenTextures()) continue;
    if (t->GetDarkTexture() == 0) t->initialize();
    bind(t);
    glPushMatrix();
    double ox = 0.0, oy = 0.0;
    if (t->IsCentred()) {
      // Half the width to the left and a quarter of the height down: 100 by 40 pixels at p = 0.04
      // shift by -2 and -0.4.
      ox = -t->GetPixelWidth() * p / 2.0;
      oy = -t->GetPixelHeight() * p / 4.0;
    }
    double const w = t->GetImage().get_width(), h = t->GetImage().get_height();
    double const e = t->GetFontDescent();
    Cartesian const anchor = AnchorOf(t);
    if (t->IsBillBoard()) {
      // A billboard's anchor is a fraction of the window, with (0.5, 0.5) at its centre, so the
      // view transform is dropped. With a view width of 20, an x of 0.75 lands 5 units right of
      // centre. The depth is 3 units beyond the near plane. The matrix pushed above brings the
      // view back.
      glLoadIdentity();
      glTranslatef(static_cast<float>((anchor.x - 0.5) * Wv), static_cast<float>((anchor.y - 0.5) * Hv),
                   static_cast<float>(-3.0 - near));
      TexturedQuad(ox, oy, ox + w * q, oy + h * q);
    } else {
      TranslateTo(anchor);
      glMultMatrixd(V);
      TexturedQuad(ox, oy - e * p, ox + w * p, oy + (h - e) * p);
    }
    glPopMatrix();
  }
  // Both planes go back on if plane 0 was on at entry; plane 0 stands for the pair.
  if (clipped) {
    glEnable(GL_CLIP_PLANE0);
    glEnable(GL_CLIP_PLANE1);
  }
  delete[] V;
}

// Free functions

void AddBillBoardImage(Displayobject& obj, std::string const& file_name,
                       std::vector<Cartesian> const& corners) {
  Cartesian const origin = corners.empty() ? Cartesian() : corners[0];
  // Goes into the main primitive list, not the image list, so the ordinary passes draw it and
  // clear_prims removes it, while draw_images and clear_images pass it by.
  obj.add_primitive(new BillBoard(corners, origin, file_name.c_str(), 1));
}

void AddBillBoardImage(Displayobject& obj, char const* file_name, double c0, double c1, double c2,
                       double c3, double c4, double c5) {
  // The name must not be null, since a std::string is built from it.
  AddBillBoardImage(obj, std::string(file_name),
                    {Cartesian(c0, c1, c2, 1.0), Cartesian(c3, c4, c5, 1.0)});
}
