#ifndef QEL_PRIMITIVES_CDISPLAYOBJECT_H
#define QEL_PRIMITIVES_CDISPLAYOBJECT_H

// One object of the scene: non-owning lists of primitives, surface primitives, image
// billboards and text labels, with its placement, symmetry operators, unit cell, material and
// the passes that draw it. The scripting layer applies the placement (ApplyTranslation, then
// ApplyRotation, and for a symmetry copy ApplySymmetryMatrix) and calls the passes every frame.
//
// Nothing listed is ever deleted here and nothing refuses a duplicate: whoever made a drawable
// removes it from every object that lists it before deleting it.

#include <fstream>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "geometry/volume.h"
#include "primitives/billboard.h"
#include "primitives/cprimitive.h"
#include "primitives/text.h"
#include "qel_export.h"

// The material of an object. Only specular, emission and shininess reach OpenGL.
class QEL_EXPORT Lighting {
 public:
  Lighting();
  void copy(Lighting const& other);

  float ambient[3];
  float diffuse[3];
  float specular[3];
  float emission[3];
  float shininess;
};

class QEL_EXPORT Displayobject {
 public:
  Displayobject();
  virtual std::vector<Primitive*> const& GetPrimitives() const;
  virtual std::vector<Primitive*> const& GetSurfacePrimitives() const;
  virtual std::vector<BillBoard*> const& GetImagePrimitives() const;
  virtual std::vector<SimpleText*> const& GetTextPrimitives() const;
  // Empties the lists; deletes nothing.
  virtual ~Displayobject();

  // Lists.
  void add_primitive(Primitive* p);
  void add_surf_primitive(Primitive* p);
  void add_image_primitive(BillBoard* b);
  void add_text_primitive(SimpleText* t);
  void clear_prims();  // primitives and surface primitives
  void clear_images();
  void clear_labels();
  void DeleteText();
  void SetPrimitives(std::vector<Primitive*> const& p);
  // i must be an index of the list.
  Primitive* get_primitive(int i) const;

  // Labels by identifier: the first match for one label, every match for removal.
  void SetTextString(int id, std::string const& text);
  void SetTextString(int id, char const* text);
  // The first match's text, valid until that text changes; null without a match.
  char const* GetTextString(int id) const;
  // A new[] array of every label's identifier in list order; the caller delete[]s it.
  int* GetTextIDS() const;
  int GetNumberOfTextIDS() const;
  // Takes every label with the identifier off the list; the labels themselves stay.
  void DeleteTextPrimitive(int id);
  // Sets the font of every label and renders each again.
  void SetTextFont(std::string const& family, std::string const& weight, std::string const& slant,
                   int size, int underline);
  // Uploads every label's image into two new textures.
  void reInitializeTextPrims();

  // Placement: a primitive's point p is drawn at R p + origin, R the rotation of quat.
  void set_origin(double x, double y, double z);  // keeps a
  void set_origin(double* xyz);
  void set_origin(std::vector<double> const& v);
  void set_origin(Cartesian const& c);
  std::vector<double> get_origin() const;
  // Adds to the pending drag dx, dy, dz (the caller passes three values).
  void move(double x, double y, double z);
  void move(double* xyz);
  void move(Cartesian const& c);
  void move(std::vector<double> const& v);
  // Adds to the origin (a kept) and clears the pending drag.
  void move_origin(double x, double y, double z);
  void move_origin(double* xyz);
  void move_origin(Cartesian const& c);
  void move_origin(std::vector<double> const& v);
  // The pending drag, taken along the screen's right, its downward edge (window y grows
  // downwards) and the direction towards the viewer, becomes a shift of the origin.
  void move_origin();
  void ApplyTranslation() const;
  matrix get_rotation_matrix() const;  // the inverse rotation
  // Multiplies the current matrix by R.
  void ApplyRotation() const;
  void rotate(double a, double b, double c);
  // Turns quat by the pending angles about the three axes, then clears them.
  void apply_rotation_about_axes(double* axis1, double* axis2, double* axis3);
  std::vector<double> get_drot() const;

  // Flags.
  void changevis();
  void rebuild(int r);
  int get_rebuild() const;
  void SetBuildDisplayList(int b);
  int BuildDisplayList() const;
  void SetDrawSymmetry(int d);
  int GetDrawSymmetry() const;
  void SetDrawSymmetryColoured(int d);
  int GetDrawSymmetryColoured() const;
  void SetDrawUnitCell(int d);
  int GetDrawUnitCell() const;
  int IsAnchored() const;
  double GetAlpha() const;
  int get_transparent() const;
  void ZoomIn();
  void ZoomOut();
  std::vector<Cartesian>& GetUnitCell();
  std::vector<matrix>& GetSymmetryMatrices();

  // Transparency reaches primitives and surface primitives; material steps clamp.
  void set_transparent(int t);
  void SetAlpha(double a);
  void increase_ambient(std::vector<double> const& d);
  void increase_diffuse(std::vector<double> const& d);
  void increase_specular(std::vector<double> const& d);
  void increase_emission(std::vector<double> const& d);
  void increase_shininess(double d);

  // Symmetry operators: 4 x 4, acting on column vectors, translation in column 3.
  void SetSymmetryMatrices(std::vector<matrix> const& m);
  void SetSymmetryMatrixNumbers(std::vector<int> const& n);
  int GetNumSymmetryMatrices() const;
  // The identity outside the list.
  matrix GetSymmetryMatrix(int i) const;
  // 0 outside either list.
  int GetSymmetryMatrixNumber(int i) const;
  // Multiplies the current matrix by operator i; no OpenGL call outside the list.
  void ApplySymmetryMatrix(int i) const;
  // The operator without its translation (the identity outside the list).
  void ApplySymmetryMatrix_RotationOnly(int i) const;
  void SetUnitCell(std::vector<Cartesian> const& cell);
  // The twelve cell edges in the inverse of the clear colour, lighting left off; nothing unless
  // the flag is set and there are three cell vectors.
  void DrawUnitCell() const;
  // The view turn that puts the axis ("a", "b", "c" or capitals) along the line of sight and
  // the next cell vector along the screen's x axis; the identity for an incomplete cell or, with
  // a message, an unknown axis.
  Quat GetUnitCellAlignmentRotation(std::string const& axis) const;

  // Passes. A primitive takes part when its transparency equals the pass value; mode 0 gives
  // the override colour to every one, 1 to those flagged, others to none.
  void draw(double const* override_colour, int pass, int mode) const;
  void draw_solids(double const* override_colour, int pass, int mode) const;
  void draw_prims(double const* override_colour, int pass, int mode) const;
  void draw_surf_prims(double const* override_colour, int pass, int mode) const;
  // Every line primitive of the general list whatever its transparency; the surface list's by
  // the pass value.
  void draw_lines(double const* override_colour, int pass, int mode) const;
  // Billboards over everything drawn before; the depth function is GL_LESS afterwards.
  void draw_images() const;
  // Every label as a textured quad facing the viewer; `scale` sizes the anchored labels (60: a
  // texel per window pixel). The other three values are not read.
  void draw_text(Quat const& view, double scale, double unused1, double unused2,
                 double unused3) const;

  // The entries of the general list whose transparency is above 0, in list order (not copies).
  std::vector<Primitive*> GetTransparentPrimitives() const;

  // Exports. Each drawable's writer gets the view, the four doubles, the inverse rotation of
  // quat, origin and the clip volume of the current view. The PostScript page is centred at
  // (297, 421) with scale 421 over the view's smaller half extent; a view without extent
  // writes nothing.
  void DrawPostscript(std::ofstream& fp, Quat const& view, double radius, double ox, double oy,
                      double oz) const;
  // Primitives and surface primitives; not images or labels.
  void DrawPovRay(std::ofstream& fp, Quat const& view, double radius, double ox, double oy,
                  double oz) const;
  // Labels, then image billboards. With clip plane 0 on, an anchored label outside the clip
  // volume is left out, and the planes are off while each writer runs.
  void OutputTextLabels(std::ofstream& fp, Quat const& view, double radius, double ox, double oy,
                        double oz) const;

  // Picking among the primitives' (the labels') origins drawn at R p + origin; -1 or null
  // when nothing is picked.
  int findprimitive(std::vector<Cartesian> const& pick) const;
  SimpleText* findtextprimitive(std::vector<Cartesian> const& pick) const;
  // Indices of the primitives whose origin, drawn at R p + origin, no plane rejects; a plane
  // rejects p when the unit vector from p to the plane's foot point points against its normal.
  std::vector<int> GetPrimitivesInVolume(Volume const& volume) const;
  // New double[4] arrays the caller delete[]s: the origin of primitive i as stored, turned by
  // the inverse rotation of quat, and any point turned so. i must be an index of the list.
  double* get_primorigin(int i) const;
  double* get_primoriginrot(int i) const;
  double* rotate_point(double x, double y, double z) const;
  // Moves the label's origin and anchor by a step along the axes of the window: view (w, x, y,
  // z) followed by the object's rotation.
  void MoveTextPrimitiveInWindowCoords(SimpleText* label, double dx, double dy, double dz,
                                       std::vector<double> const& view) const;
  void MoveTextPrimitiveInWindowCoords(SimpleText* label, double dx, double dy, double dz,
                                       double const* view) const;

 private:
  int transparent;
  double alpha;
  int build_display_list;
  int draw_symmetry;
  int draw_symmetry_coloured;
  int draw_unit_cell;
  std::vector<Primitive*> primitives;
  std::vector<Primitive*> surface_primitives;
  std::vector<BillBoard*> image_primitives;
  std::vector<SimpleText*> text_primitives;

  void ApplyMaterial() const;

 public:
  Quat camera_quat;
  Cartesian camera_origin;
  int anchored;
  std::vector<matrix> symm_mat;
  std::vector<int> symm_nos;
  std::vector<Cartesian> unit_cell;
  Cartesian origin;
  Cartesian com;
  int visible;
  std::vector<double> rot;
  std::vector<double> drot;
  double dx, dy, dz;
  Quat quat;
  Lighting lighting;
  int do_rebuild;
};

// Makes an image billboard of the picture at the corners (the first one its origin, mode 1)
// and adds it to the object's general primitive list; the object does not own it.
QEL_EXPORT void AddBillBoardImage(Displayobject& obj, std::string const& file_name,
                                  std::vector<Cartesian> const& corners);
QEL_EXPORT void AddBillBoardImage(Displayobject& obj, char const* file_name, double c0, double c1,
                                  double c2, double c3, double c4, double c5);

// One entry of the transparency sort: a piece of the cache and the eye z of its origin.
struct ZSortPrimitive {
  Primitive* prim;
  double z;
};
// Farther (smaller eye z) first.
QEL_EXPORT bool sort_primitives(ZSortPrimitive const& a, ZSortPrimitive const& b);

// Draws the simple pieces of every visible object's surface primitives and primitives, all of
// them, back to front by the eye depth of their origins, under the current model-view, with
// depth writes off. The pieces are made, and the old ones deleted, only when `rebuild` is set;
// other calls re-sort what the last rebuild made for the objects' current placement. Prints
// five timing lines on every call. Only `objects` and `rebuild` are read.
QEL_EXPORT void DrawSortedTransparentPrimitives(std::vector<Displayobject> const& objects,
                                                int unused_int, double unused1, double unused2,
                                                std::vector<std::vector<double>> const& unused3,
                                                std::vector<Cartesian> const& unused4,
                                                bool unused_flag, bool rebuild);

#endif
