/*
 * Checks the lists, placement, material, drawing passes, unit cell and labels of a Displayobject.
 * It watches from two sides: recording primitives append each call they receive to a shared
 * CallLog that is compared with expected strings, and OpenGL results are read back as matrices,
 * state or captured polygons and segments. Tests that need a context run on the DisplayGL fixture;
 * the two plain DisplayTest cases make do without it. GL state carries over between the steps of a
 * test, so tests set a known state before each measured call, and some put the clear colour or
 * matrix back at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "imaging/pixfile/image_info.h"
#include "primitives/cdisplayobject.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::CallLog;
using glyphtest::Capture;
using glyphtest::FbItem;
using glyphtest::Near;
using glyphtest::OfToken;
using glyphtest::RecordingPrimitive;

class DisplayGL : public glyphtest::GLTest {};

// A recording primitive that the line pass takes.
class RecordingLine : public RecordingPrimitive {
 public:
  using RecordingPrimitive::RecordingPrimitive;
  // The passes sort by this answer: draw_solids, draw_prims and draw_surf_prims leave such a
  // primitive out, while draw takes both kinds from the general list.
  bool isLine() const override { return true; }
};

// The sixteen values come in OpenGL's column-major order, so a translation stands in elements 12
// to 14 and elements 0 to 2 are the image of the x axis.
std::array<double, 16> ModelView() {
  std::array<double, 16> m{};
  glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
  return m;
}

// The tolerance is needed because a quarter turn leaves rounding residue where the exact matrix
// has zeros.
void ExpectMatrix(std::array<double, 16> const& got, std::array<double, 16> const& want) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "element " << i;
}

// Whether the call makes an OpenGL call that is not allowed between glBegin and glEnd (any
// state or matrix call).
bool MakesGLCalls(std::function<void()> const& call) {
  // Errors stay queued until read, so an old one would be mistaken for an error made by the call
  // below.
  while (glGetError() != GL_NO_ERROR) {
  }
  // A state or matrix call inside this pair records GL_INVALID_OPERATION. glGetError is itself not
  // allowed in there, so the result is read only after glEnd.
  glBegin(GL_POINTS);
  call();
  glEnd();
  return glGetError() != GL_NO_ERROR;
}

std::array<double, 16> const kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The drawables live on the stack outside the inner block and must outlive both display objects.
// Clearing the lists, DeleteText and the two destructors may therefore drop pointers but not
// delete through them.
TEST_F(DisplayGL, ListsNeitherOwnNorRefuseTheirDrawables) {
  CallLog log;
  RecordingPrimitive a("a", &log), s("s", &log);
  Text label(Cartesian(), "t", Cartesian(), 1.0, "DejaVu Sans", 12, "normal", "r");
  BillBoard board;
  {
    Displayobject obj;
    obj.add_primitive(&a);
    // The same pointer goes in twice on purpose: the list keeps duplicates, and draw calls the
    // primitive once per entry.
    obj.add_primitive(&a);
    obj.add_surf_primitive(&s);
    obj.add_image_primitive(&board);
    obj.add_text_primitive(&label);
    obj.draw(nullptr, 0, 0);
    // Nothing from "s" appears here, because draw walks the general list and not the surface list.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a set_draw_colour null", "a draw null 0",
                                                   "a set_draw_colour null", "a draw null 0"}));
    EXPECT_EQ(obj.get_primitive(1), &a);
    // Copying an object copies the pointers, so both objects refer to the same drawables, while
    // each has its own lists: clearing those of obj leaves the label list of copy filled until
    // DeleteText.
    Displayobject copy = obj;
    EXPECT_EQ(copy.GetPrimitives(), obj.GetPrimitives());
    EXPECT_EQ(copy.GetTextPrimitives().front(), &label);
    obj.clear_prims();
    obj.clear_images();
    obj.clear_labels();
    EXPECT_TRUE(obj.GetPrimitives().empty());
    EXPECT_TRUE(obj.GetSurfacePrimitives().empty());
    EXPECT_TRUE(obj.GetImagePrimitives().empty());
    EXPECT_TRUE(obj.GetTextPrimitives().empty());
    // A primitive is not tied to one list; "s" was in the surface list before and is now accepted
    // in the general one.
    obj.SetPrimitives({&s, &a});
    EXPECT_EQ(obj.GetPrimitives().size(), 2u);
    copy.DeleteText();
    EXPECT_TRUE(copy.GetTextPrimitives().empty());
  }
  // Checked after the block has ended, so the count covers the destructors of obj and copy as well
  // as the clearing calls.
  EXPECT_EQ(log.destroyed, 0);
  EXPECT_EQ(label.GetText(), "t");
}

TEST_F(DisplayGL, BillBoardImagesJoinTheGeneralListAndItsPass) {
  qeltest::TempDir dir;
  char previous[4096];
  ASSERT_EQ(getcwd(previous, sizeof previous), previous);
  // The images are named by a relative path, so the working directory must be the temporary one
  // until they have been loaded and drawn. The old directory is restored on the last line, before
  // dir goes out of scope.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // Four bytes per pixel for IMAGEINFO_RGBA, 800 bytes in all; a shorter buffer would be read past
  // its end.
  std::vector<unsigned char> pixels(20 * 10 * 4, 128);
  image_info(20, 10, pixels.data(), IMAGEINFO_RGBA).write("logo.png", 100);

  Displayobject obj;
  AddBillBoardImage(obj, std::string("logo.png"), {Cartesian(0.25, 0.5, 0, 1)});
  AddBillBoardImage(obj, "logo.png", 0.5, 0.5, 0, 1, 1, 0);
  ASSERT_EQ(obj.GetPrimitives().size(), 2u);
  // Although they are billboards, these go into the general list; the image list takes only what
  // add_image_primitive gives it.
  EXPECT_TRUE(obj.GetImagePrimitives().empty());
  std::vector<Cartesian> corners = obj.get_primitive(1)->GetVertices();
  ASSERT_EQ(corners.size(), 2u);
  EXPECT_TRUE(Near(corners[1], Cartesian(1, 1, 0, 1)));
  EXPECT_TRUE(Near(obj.get_primitive(1)->get_origin(), Cartesian(0.5, 0.5, 0, 1)));
  SimpleBillBoard::SetMatrices();
  auto quads = OfToken(Capture([&] { obj.draw(nullptr, 0, 0); }), GL_POLYGON_TOKEN);
  // Only a lower bound, since feedback may report a quad as one polygon or as two triangles.
  EXPECT_GE(quads.size(), 2u);
  // The display object does not own its entries, so the billboards made by AddBillBoardImage have
  // to be deleted here. The list holds dangling pointers afterwards and must not be drawn again.
  for (Primitive* p : obj.GetPrimitives()) delete p;
  EXPECT_EQ(chdir(previous), 0);
}

// Identifiers need not be unique: a copied label keeps the one it was copied from. Setting a text
// stops at the first match in list order, while deleting removes each match.
TEST_F(DisplayGL, LabelsByIdentifier) {
  Text first(Cartesian(), "one", Cartesian(), 1.0, "DejaVu Sans", 12, "normal", "r");
  Text twin = first;  // the same identifier
  Text other(Cartesian(), "two", Cartesian(), 1.0, "DejaVu Sans", 12, "normal", "r");
  Displayobject obj;
  obj.add_text_primitive(&first);
  obj.add_text_primitive(&other);
  obj.add_text_primitive(&twin);
  int const id = first.GetID();

  obj.SetTextString(id, std::string("changed"));
  EXPECT_EQ(first.GetText(), "changed");
  EXPECT_EQ(twin.GetText(), "one");
  obj.SetTextString(other.GetID(), "also");
  EXPECT_EQ(other.GetText(), "also");
  EXPECT_STREQ(obj.GetTextString(id), "changed");
  // An identifier that no label has gives a null pointer on reading, and the write that follows is
  // ignored.
  EXPECT_EQ(obj.GetTextString(id + 100), nullptr);
  obj.SetTextString(id + 100, "nobody");

  ASSERT_EQ(obj.GetNumberOfTextIDS(), 3);
  // The array is allocated with new[] and passes to the caller, who must free it with delete[]. It
  // has one entry per label in list order, so the shared identifier appears twice.
  int* ids = obj.GetTextIDS();
  EXPECT_EQ((std::vector<int>(ids, ids + 3)), (std::vector<int>{id, other.GetID(), id}));
  delete[] ids;

  // The font goes to all labels in the list. Their dark texture name is 0 afterwards, and
  // reInitializeTextPrims below is what gives them textures for the new font.
  obj.SetTextFont("DejaVu Serif", "bold", "i", 20, 1);
  for (SimpleText* t : obj.GetTextPrimitives()) {
    EXPECT_EQ(t->GetFontFamily(), "DejaVu Serif");
    EXPECT_EQ(t->GetFontWeight(), "bold");
    EXPECT_EQ(t->GetFontSlant(), "i");
    EXPECT_EQ(t->GetFontSize(), 20u);
    EXPECT_TRUE(t->GetFontUnderline());
    EXPECT_EQ(t->GetDarkTexture(), 0u);
  }
  EXPECT_GT(first.GetPixelHeight(), 20);
  obj.reInitializeTextPrims();
  EXPECT_TRUE(glIsTexture(first.GetDarkTexture()));
  EXPECT_TRUE(glIsTexture(twin.GetLightTexture()));

  // Both first and twin go, so one label is left of three. They are stack objects, so only their
  // list entries may be removed.
  obj.DeleteTextPrimitive(id);
  ASSERT_EQ(obj.GetNumberOfTextIDS(), 1);
  EXPECT_EQ(obj.GetTextPrimitives().front(), &other);
  obj.DeleteTextPrimitive(id + 100);
  EXPECT_EQ(obj.GetNumberOfTextIDS(), 1);
}

// Each step starts from a loaded identity, because the Apply calls multiply onto the current
// matrix and would otherwise mix with the step before.
TEST_F(DisplayGL, PlacementReadsBackFromTheModelViewMatrix) {
  Displayobject obj;
  obj.set_origin(1, 2, 3);
  glLoadIdentity();
  obj.ApplyTranslation();
  ExpectMatrix(ModelView(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});

  // A quarter turn about z: x goes to y.
  obj.quat = Quat(0.0, 0.0, 1.0, 1, 90.0);
  glLoadIdentity();
  obj.ApplyRotation();
  // Read by columns: the first four values say that x goes to (0, 1, 0), the next four that y goes
  // to (-1, 0, 0).
  ExpectMatrix(ModelView(), {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  // A forward quarter turn about z has -1 in row 0, column 1; the value 1 found there marks the
  // returned matrix as its transpose, which is the inverse for a rotation.
  EXPECT_NEAR(obj.get_rotation_matrix()(0, 1), 1.0, 1e-12);  // the inverse

  // The matrix class is indexed by row and column, so the shift goes into column 3.
  // ApplySymmetryMatrix has to deliver it in elements 12 to 14 of the OpenGL matrix.
  matrix op = Quat(0.0, 0.0, 1.0, 1, 90.0).getMatrix();
  op(0, 3) = 1;
  op(1, 3) = 2;
  op(2, 3) = 3;
  obj.SetSymmetryMatrices({matrix(4, kdelta), op});
  // One number for two matrices: the lists may differ in length, and a matrix without a number
  // reports 0.
  obj.SetSymmetryMatrixNumbers({7});
  glLoadIdentity();
  obj.ApplySymmetryMatrix(1);
  ExpectMatrix(ModelView(), {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  glLoadIdentity();
  obj.ApplySymmetryMatrix_RotationOnly(1);
  ExpectMatrix(ModelView(), {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  EXPECT_EQ(obj.GetNumSymmetryMatrices(), 2);
  EXPECT_EQ(obj.GetSymmetryMatrixNumber(0), 7);
  EXPECT_EQ(obj.GetSymmetryMatrixNumber(1), 0);  // no number given for it
  // One index just past the end and one below zero. Both yield the identity matrix and the number
  // 0 instead of reading outside the list.
  for (int i : {2, -1}) {
    matrix m = obj.GetSymmetryMatrix(i);
    ASSERT_EQ(m.get_rows(), 4u);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(m(r, c), r == c ? 1.0 : 0.0);
    EXPECT_EQ(obj.GetSymmetryMatrixNumber(i), 0);
    // For a bad index ApplySymmetryMatrix makes no matrix call at all; for the rotation-only
    // variant the test asks just that the matrix stays the identity.
    EXPECT_FALSE(MakesGLCalls([&] { obj.ApplySymmetryMatrix(i); })) << i;
    glLoadIdentity();
    obj.ApplySymmetryMatrix_RotationOnly(i);
    ExpectMatrix(ModelView(), kIdentity);
  }
  glLoadIdentity();
}

TEST_F(DisplayGL, DragAccumulatesAndMovesTheOriginAlongTheScreenAxes) {
  Displayobject obj;
  obj.move(1, 2, 3);
  double more[3] = {1, 2, 3};
  obj.move(more);
  // The two moves of (1, 2, 3) add up. The next two, by +1 and -1 on each axis, cancel, so the
  // drag is still (2, 4, 6) when the origin is set.
  EXPECT_EQ((std::vector<double>{obj.dx, obj.dy, obj.dz}), (std::vector<double>{2, 4, 6}));
  obj.move(Cartesian(1, 1, 1, 1));
  obj.move(std::vector<double>{-1, -1, -1});
  obj.set_origin(std::vector<double>{1, 2, 3, 0.5});
  obj.move_origin(1, 1, 1);
  // The explicit step alone is added, 1+1, 2+1 and 3+1, and the fourth value 0.5 is kept. The
  // pending drag is not added but is reset to zero.
  EXPECT_EQ(obj.get_origin(), (std::vector<double>{2, 3, 4, 0.5}));
  EXPECT_EQ((std::vector<double>{obj.dx, obj.dy, obj.dz}), (std::vector<double>{0, 0, 0}));

  // A plain orthographic view: screen right is +x, the view's "top edge" point lies under the
  // bottom edge (window y grows downwards), and +z faces the viewer.
  glyphtest::SetOrtho(64, -1, 1, -1, 1, -1, 1);
  obj.set_origin(0, 0, 0);
  obj.move(1, 2, 3);
  // Without arguments the accumulated drag itself is turned into an origin step through the
  // current view matrices, so the projection must be set first. Here (1, 2, 3) becomes (1, -2, 3),
  // and the drag is used up.
  obj.move_origin();
  std::vector<double> o = obj.get_origin();
  EXPECT_NEAR(o[0], 1.0, 1e-9);
  EXPECT_NEAR(o[1], -2.0, 1e-9);
  EXPECT_NEAR(o[2], 3.0, 1e-9);
  EXPECT_EQ(obj.dx, 0.0);

  double xyz[3] = {4, 5, 6};
  obj.set_origin(xyz);
  obj.move_origin(Cartesian(1, 0, 0, 1));
  obj.move_origin(std::vector<double>{0, 1, 0});
  obj.move_origin(xyz);
  // The steps add up from (4, 5, 6): x is 4+1+4, y is 5+1+5 and z is 6+6.
  EXPECT_EQ(obj.get_origin(), (std::vector<double>{9, 11, 12, 1}));
}

TEST(DisplayTest, FlagsTransparencyAndMaterialSteps) {
  CallLog log;
  RecordingPrimitive a("a", &log), s("s", &log);
  Displayobject obj;
  // With empty lists there is nobody to tell. Adding primitives later passes nothing on either,
  // since the first logged calls are those made by SetAlpha.
  obj.set_transparent(1);
  EXPECT_TRUE(log.calls.empty());
  obj.add_primitive(&a);
  obj.add_surf_primitive(&s);
  obj.SetAlpha(0.5);
  // SetAlpha reaches the general list first and then the surface list, and gives each primitive
  // its transparency flag before its alpha.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"a set_transparent 1", "a SetAlpha 0.5",
                                                 "s set_transparent 1", "s SetAlpha 0.5"}));
  EXPECT_EQ(obj.get_transparent(), 1);
  EXPECT_EQ(obj.GetAlpha(), 0.5);

  // Any value other than 0 or 1 is out of the ordinary here: 5 becomes 1, and only then does the
  // next toggle give 0. The method is thus not a plain logical negation.
  obj.visible = 5;
  obj.changevis();
  EXPECT_EQ(obj.visible, 1);
  obj.changevis();
  EXPECT_EQ(obj.visible, 0);

  EXPECT_EQ(obj.get_rebuild(), 0);
  // Steps are added per channel and limited to the range 0 to 1. Ambient starts at 0, so 2 ends as
  // 1, -3 ends as 0 and 0.5 stays.
  obj.increase_ambient({2, -3, 0.5});
  EXPECT_EQ((std::vector<float>(obj.lighting.ambient, obj.lighting.ambient + 3)),
            (std::vector<float>{1, 0, 0.5}));
  EXPECT_EQ(obj.get_rebuild(), 1);
  // Clearing the flag lets the later check show that the following material steps raise it again.
  obj.rebuild(0);
  // Specular starts at 1, so -0.25 gives 0.75 and the step of +1 on the last channel is cut back
  // to 1.
  obj.increase_specular({-0.25, 0, 1});
  EXPECT_EQ((std::vector<float>(obj.lighting.specular, obj.lighting.specular + 3)),
            (std::vector<float>{0.75, 1, 1}));
  obj.increase_diffuse({-2, 0, 0});
  EXPECT_EQ(obj.lighting.diffuse[0], 0.0f);
  obj.increase_emission({0.1, 0, 0});
  EXPECT_NEAR(obj.lighting.emission[0], 0.1, 1e-7);
  // Shininess is kept within 0 to 128, the range OpenGL accepts for GL_SHININESS; steps of 1000
  // hit both ends.
  obj.increase_shininess(1000);
  EXPECT_EQ(obj.lighting.shininess, 128.0f);
  obj.increase_shininess(-1000);
  EXPECT_EQ(obj.lighting.shininess, 0.0f);
  EXPECT_EQ(obj.get_rebuild(), 1);

  Lighting copy;
  copy.copy(obj.lighting);
  EXPECT_EQ(copy.specular[0], 0.75f);
  Lighting fresh;
  EXPECT_EQ(fresh.diffuse[2], 1.0f);
  EXPECT_EQ(fresh.shininess, 128.0f);

  obj.rotate(10, 20, 30);
  double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  // The pending angles are folded into the quaternion and reset to zero, so a second call would
  // not apply the same turn again.
  obj.apply_rotation_about_axes(x, y, z);
  EXPECT_EQ(obj.rot, (std::vector<double>{0, 0, 0}));
  EXPECT_NE(obj.quat.dvals()[0], 1.0);
  EXPECT_EQ(obj.get_drot(), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(obj.BuildDisplayList(), 1);
  EXPECT_EQ(obj.GetDrawSymmetryColoured(), 1);
  EXPECT_EQ(obj.GetDrawSymmetry(), 0);
  EXPECT_EQ(obj.GetDrawUnitCell(), 0);
  EXPECT_EQ(obj.IsAnchored(), 0);
}

// Where R, the rotation of the result, takes a vector.
Cartesian Turned(Quat const& q, Cartesian const& v) {
  Cartesian r = q.getMatrix() * v;
  // Bringing the result to length 1 lets it be compared with a unit axis whatever the length of
  // the cell vector.
  r.normalize(1.0);
  return r;
}

TEST(DisplayTest, UnitCellAlignment) {
  Displayobject obj;
  auto out = qeltest::Capture([&] {
    // Without three cell vectors the result is the identity quaternion, whose first component is
    // 1, and nothing is printed. The same holds below for a cell of two vectors.
    Quat q = obj.GetUnitCellAlignmentRotation("c");  // no cell
    EXPECT_NEAR(q.dvals()[0], 1.0, 1e-12);
    obj.SetUnitCell({Cartesian(10, 0, 0, 1), Cartesian(0, 20, 0, 1)});
    q = obj.GetUnitCellAlignmentRotation("c");
    EXPECT_NEAR(q.dvals()[0], 1.0, 1e-12);
  });
  EXPECT_EQ(out.out, "");

  struct Cell {
    char const* name;
    std::vector<Cartesian> vectors;
  };
  // The alignment takes one turn for the axis and another for the next vector. Cases named for a
  // half turn start exactly opposite to the target, where a cross product is zero and gives no
  // rotation axis. For c in the second cell, a x b points along -z and must end on +z.
  Cell const cells[] = {
      {"orthogonal", {Cartesian(10, 0, 0, 1), Cartesian(0, 20, 0, 1), Cartesian(0, 0, 30, 1)}},
      {"first turn a half turn for c", {Cartesian(10, 0, 0, 1), Cartesian(0, -20, 0, 1),
                                        Cartesian(0, 0, -30, 1)}},
      {"second turn a half turn for c", {Cartesian(-10, 0, 0, 1), Cartesian(0, -20, 0, 1),
                                         Cartesian(0, 0, 30, 1)}},
      {"first turn a half turn for a", {Cartesian(0, 0, -10, 1), Cartesian(20, 0, 0, 1),
                                        Cartesian(0, -30, 0, 1)}},
      {"first turn a half turn for b", {Cartesian(30, 0, 0, 1), Cartesian(0, 0, -20, 1),
                                        Cartesian(0, 10, 0, 1)}},
      // Not orthogonal: the view looks along the normal of the other two vectors.
      {"triclinic", {Cartesian(10, 0, 0, 1), Cartesian(3, 9, 0, 1), Cartesian(2, 3, 8, 1)}},
      {"triclinic, tilted", {Cartesian(7, 2, -3, 1), Cartesian(1, 9, 2, 1), Cartesian(-2, 3, 8, 1)}},
  };
  struct Axis {
    char const* name;
    // Indices into the cell vectors: the axis asked for and the two that follow it cyclically. For
    // "B" these are 1, 2 and 0.
    int along, next, other;
  };
  Axis const axes[] = {{"a", 0, 1, 2}, {"B", 1, 2, 0}, {"c", 2, 0, 1}, {"C", 2, 0, 1}};
  for (Cell const& cell : cells) {
    obj.SetUnitCell(cell.vectors);
    for (Axis const& axis : axes) {
      Quat q = Quat(0.0, 0.0, 0.0, -1, 0.0);
      auto printed = qeltest::Capture([&] { q = obj.GetUnitCellAlignmentRotation(axis.name); });
      EXPECT_EQ(printed.out, "") << cell.name << " " << axis.name;
      // On these right-handed cells the normal of the next two vectors is the chosen axis
      // itself when the cell is orthogonal.
      Cartesian normal =
          Cartesian::CrossProduct(cell.vectors[axis.next], cell.vectors[axis.other]);
      // The normal must end up on +z, towards the viewer.
      EXPECT_TRUE(Near(Turned(q, normal), Cartesian(0, 0, 1, 1), 1e-9))
          << cell.name << " " << axis.name;
      // The names of the two triclinic cells are the ones that begin with 't'. Their axes do not
      // lie along the normal, so the stricter check would fail there.
      if (cell.name[0] != 't') {
        EXPECT_TRUE(Near(Turned(q, cell.vectors[axis.along]), Cartesian(0, 0, 1, 1), 1e-9))
            << cell.name << " " << axis.name;
      }
      // This fixes the remaining freedom, the spin about z: the next cell vector has to point
      // along +x.
      EXPECT_TRUE(Near(Turned(q, cell.vectors[axis.next]), Cartesian(1, 0, 0, 1), 1e-9))
          << cell.name << " " << axis.name;
    }
  }

  // The second vector lies at 120 degrees to the first, but a is already on x and c on z, so no
  // turn is needed.
  obj.SetUnitCell({Cartesian(1, 0, 0, 1), Cartesian(-0.5, 0.866, 0, 1), Cartesian(0, 0, 2, 1)});
  Quat hexagonal = obj.GetUnitCellAlignmentRotation("c");
  EXPECT_NEAR(hexagonal.dvals()[0], 1.0, 1e-12);
  out = qeltest::Capture([&] {
    Quat q = obj.GetUnitCellAlignmentRotation("x");
    EXPECT_NEAR(q.dvals()[0], 1.0, 1e-12);
  });
  // An unknown axis name still returns the identity, and this is the one case in the test that
  // prints a message.
  EXPECT_EQ(out.out, "Unknown Crystallographic axis\n");
}

// Pass selection: which primitives each pass draws, and the colour each set_draw_colour gets.
TEST_F(DisplayGL, PassesSelectByListTransparencyAndLineKind) {
  CallLog log;
  RecordingPrimitive solid0("solid0", &log), solid1("solid1", &log);
  RecordingLine line0("line0", &log), line1("line1", &log);
  RecordingPrimitive surf0("surf0", &log);
  RecordingLine surfline0("surfline0", &log), surfline1("surfline1", &log);
  // The names follow the flag: a trailing 1 marks a transparent primitive, a trailing 0 an opaque
  // one.
  solid1.transparent = 1;
  line1.transparent = 1;
  surfline1.transparent = 1;
  Displayobject obj;
  for (Primitive* p : std::vector<Primitive*>{&solid0, &solid1, &line0, &line1})
    obj.add_primitive(p);
  for (Primitive* p : std::vector<Primitive*>{&surf0, &surfline0, &surfline1})
    obj.add_surf_primitive(p);

  using Run = void (Displayobject::*)(double const*, int, int) const;
  struct Case {
    char const* name;
    Run run;
    int pass;
    std::vector<std::string> drawn;
  };
  // The pass number is matched against the transparent flag, so pass 2 draws nothing. draw_lines
  // differs: lines of the general list are drawn in either pass, here line0 and line1, while
  // surface lines are still filtered, surfline0 in pass 0 and surfline1 in pass 1.
  Case const cases[] = {
      {"draw", &Displayobject::draw, 0, {"solid0", "line0"}},
      {"draw 1", &Displayobject::draw, 1, {"solid1", "line1"}},
      {"draw 2", &Displayobject::draw, 2, {}},
      {"draw_solids", &Displayobject::draw_solids, 0, {"solid0", "surf0"}},
      {"draw_prims", &Displayobject::draw_prims, 0, {"solid0"}},
      {"draw_surf_prims", &Displayobject::draw_surf_prims, 0, {"surf0"}},
      {"draw_lines", &Displayobject::draw_lines, 0, {"line0", "line1", "surfline0"}},
      {"draw_lines 1", &Displayobject::draw_lines, 1, {"line0", "line1", "surfline1"}},
  };
  for (Case const& c : cases) {
    log.calls.clear();
    (obj.*c.run)(nullptr, c.pass, 0);
    // Each drawn primitive logs two calls, the colour before the draw. Names that are not expected
    // would show up as extra entries and fail the comparison.
    std::vector<std::string> expected;
    for (std::string const& name : c.drawn) {
      expected.push_back(name + " set_draw_colour null");
      expected.push_back(name + " draw null 0");
    }
    EXPECT_EQ(log.calls, expected) << c.name;
  }
}

TEST_F(DisplayGL, OverrideColourReachesSetDrawColourByMode) {
  CallLog log;
  RecordingPrimitive a("a", &log), b("b", &log), c("c", &log);
  // Only "b" carries the override flag, which matters in mode 1 alone.
  b.colour_override = 1;
  Displayobject obj;
  obj.add_primitive(&a);
  obj.add_primitive(&b);
  obj.add_primitive(&c);
  double const red[4] = {1.0, 0.0, 0.0, 0.5};
  struct Case {
    double const* colour;
    int mode;
    std::vector<std::string> calls;
  };
  // Mode 0 gives the colour to each primitive, mode 1 only to the flagged "b", and mode 2 to none.
  // The draw call receives the colour and the mode in all three. With a null colour even mode 0
  // passes null on.
  Case const cases[] = {
      {red, 0, {"a set_draw_colour 1 0 0 0.5", "a draw colour 0", "b set_draw_colour 1 0 0 0.5",
                "b draw colour 0", "c set_draw_colour 1 0 0 0.5", "c draw colour 0"}},
      {red, 1, {"a set_draw_colour null", "a draw colour 1", "b set_draw_colour 1 0 0 0.5",
                "b draw colour 1", "c set_draw_colour null", "c draw colour 1"}},
      {red, 2, {"a set_draw_colour null", "a draw colour 2", "b set_draw_colour null",
                "b draw colour 2", "c set_draw_colour null", "c draw colour 2"}},
      {nullptr, 0, {"a set_draw_colour null", "a draw null 0", "b set_draw_colour null",
                    "b draw null 0", "c set_draw_colour null", "c draw null 0"}},
  };
  for (Case const& k : cases) {
    log.calls.clear();
    obj.draw(k.colour, 0, k.mode);
    EXPECT_EQ(log.calls, k.calls) << k.mode;
  }
}

// Four floats hold the longest answer; for shininess OpenGL writes just the first and the rest
// stay 0. Reading the back face works because the test sets both faces together.
std::array<float, 4> Material(GLenum name) {
  std::array<float, 4> v{};
  glGetMaterialfv(GL_BACK, name, v.data());
  return v;
}

TEST_F(DisplayGL, MaterialAndDepthStateOfThePasses) {
  // With nothing to draw, any material change must come from the pass itself and not from a
  // primitive.
  Displayobject obj;  // empty lists
  obj.increase_specular({-0.5, -0.25, 0});
  obj.increase_emission({0.1, 0.2, 0.3});
  // Shininess starts at 128, so this leaves 100, the value expected after each pass.
  obj.increase_shininess(-28);
  using Run = void (Displayobject::*)(double const*, int, int) const;
  for (Run run : {&Displayobject::draw, &Displayobject::draw_solids, &Displayobject::draw_prims,
                  &Displayobject::draw_surf_prims}) {
    // The material is reset before each pass, or the values left by the previous one would satisfy
    // the checks.
    GLfloat const zero[4] = {0, 0, 0, 0};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, zero);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 1.0f);
    (obj.*run)(nullptr, 0, 0);
    auto specular = Material(GL_SPECULAR), emission = Material(GL_EMISSION);
    EXPECT_NEAR(specular[0], 0.5, 1e-6);
    EXPECT_NEAR(specular[1], 0.75, 1e-6);
    EXPECT_NEAR(specular[3], 1.0, 1e-6);
    EXPECT_NEAR(emission[2], 0.3, 1e-6);
    EXPECT_NEAR(Material(GL_SHININESS)[0], 100.0, 1e-4);
  }
  GLfloat const zero[4] = {0, 0, 0, 0};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
  obj.draw_lines(nullptr, 0, 0);
  // The line pass leaves the material alone, so the zero set just before is still there.
  EXPECT_EQ(Material(GL_SPECULAR)[0], 0.0f);

  // A depth function other than the expected one, so that GL_LESS afterwards can only have been
  // set by draw_images.
  glDepthFunc(GL_GREATER);
  obj.draw_images();
  EXPECT_EQ(glyphtest::IntegerState(GL_DEPTH_FUNC), GL_LESS);
}

TEST_F(DisplayGL, UnitCellEdgesInTheInverseClearColour) {
  Displayobject obj;
  obj.SetUnitCell({Cartesian(1, 0, 0, 1), Cartesian(0, 2, 0, 1), Cartesian(0, 0, 3, 1)});
  EXPECT_FALSE(MakesGLCalls([&] { obj.DrawUnitCell(); }));  // flag off
  // The flag is on from here, so in the next check only the missing third vector keeps the cell
  // from being drawn.
  obj.SetDrawUnitCell(1);
  obj.SetUnitCell({Cartesian(1, 0, 0, 1), Cartesian(0, 2, 0, 1)});
  EXPECT_FALSE(MakesGLCalls([&] { obj.DrawUnitCell(); }));  // two vectors
  obj.SetUnitCell({Cartesian(1, 0, 0, 1), Cartesian(0, 2, 0, 1), Cartesian(0, 0, 3, 1)});

  // Each colour channel is taken from 1: 0.25 gives 0.75, 0.5 stays 0.5 and 1 gives 0, with alpha
  // at 1.
  glClearColor(0.25f, 0.5f, 1.0f, 1.0f);
  // Switched on so that the check after drawing shows DrawUnitCell turning it off; with lighting
  // on, the current colour would not decide the line colour.
  glEnable(GL_LIGHTING);
  auto edges = glyphtest::Segments(Capture([&] { obj.DrawUnitCell(); }));
  EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));
  ASSERT_EQ(edges.size(), 12u);
  auto colour = glyphtest::CurrentColour();
  EXPECT_EQ((std::vector<float>(colour.begin(), colour.end())),
            (std::vector<float>{0.75f, 0.5f, 0.0f, 1.0f}));
  // Every edge runs along one axis by its whole length between two corners of the box.
  int along[3] = {0, 0, 0};
  for (auto const& e : edges) {
    Cartesian d = e[1] - e[0];
    for (int k = 0; k < 3; ++k) {
      double const length = k == 0 ? d.x : k == 1 ? d.y : d.z;
      if (std::fabs(length) > 1e-4) {
        // The box sides are 1, 2 and 3 long, so the expected length on axis k is k + 1.
        EXPECT_NEAR(std::fabs(length), k + 1.0, 1e-4);
        ++along[k];
      }
    }
    for (Cartesian const& p : e) {
      EXPECT_TRUE(std::fabs(p.x) < 1e-4 || std::fabs(p.x - 1) < 1e-4);
      EXPECT_TRUE(std::fabs(p.y) < 1e-4 || std::fabs(p.y - 2) < 1e-4);
      EXPECT_TRUE(std::fabs(p.z) < 1e-4 || std::fabs(p.z - 3) < 1e-4);
    }
  }
  // A box has four parallel edges in each direction.
  EXPECT_EQ((std::vector<int>(along, along + 3)), (std::vector<int>{4, 4, 4}));
  glClearColor(0, 0, 0, 0);
}

// Labels with their protected sizes reachable.
class ProbeText : public Text {
 public:
  using Text::Text;
  using SimpleText::descent;
  using SimpleText::pixel_height;
  using SimpleText::pixel_width;
};

class ProbeBillBoardText : public BillBoardText {
 public:
  using BillBoardText::BillBoardText;
};

// The corners of a feedback quad as (left, bottom, right, top), with z of its first vertex.
std::array<double, 5> Corners(FbItem const& quad) {
  std::array<double, 5> c = {1e9, 1e9, -1e9, -1e9, quad.v[0].z};
  for (auto const& v : quad.v) {
    c[0] = std::min(c[0], v.x);
    c[1] = std::min(c[1], v.y);
    c[2] = std::max(c[2], v.x);
    c[3] = std::max(c[3], v.y);
  }
  // Texture coordinates must run from 0 at the left and bottom to 1 at the right and top, or the
  // label would appear mirrored or upside down. This holds for a triangle too, since any three
  // corners of a rectangle span its full extent.
  for (auto const& v : quad.v) {
    EXPECT_NEAR(v.str[0], std::fabs(v.x - c[0]) < 1e-9 ? 0 : 1, 1e-5);
    EXPECT_NEAR(v.str[1], std::fabs(v.y - c[1]) < 1e-9 ? 0 : 1, 1e-5);
  }
  return c;
}

// The tolerance is far below one window pixel, which is about 0.031 units in the capture's view,
// so a shift by a single pixel fails.
void ExpectCorners(std::array<double, 5> const& got, std::array<double, 5> const& want,
                   char const* what) {
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << what << " " << i;
}

TEST_F(DisplayGL, TextPassDrawsLabelQuadsAtTheirCorners) {
  // Under the capture's view (16 units over 512 pixels, near = -8) one window pixel and, at
  // scale 60, one texel of an anchored label are 1/32 unit.
  double const px = 1.0 / 32;
  ProbeText rendered(Cartesian(1, 2, 3, 1), "label", Cartesian(), 1.0, "DejaVu Sans", 20,
                     "normal", "r");
  ProbeBillBoardText rendered_fixed(Cartesian(0.25, 0.75, 0, 1), "fixed", Cartesian(), 1.0,
                                    "DejaVu Sans", 20, "normal", "r");
  ProbeText given(Cartesian(-1, -2, 1, 1), 0, 0, 64, 32, Cartesian(), "given", 12, 1.0);
  ProbeBillBoardText given_fixed(Cartesian(0.75, 0.25, 0, 1), 0, 0, 128, 64, Cartesian(),
                                 "window", 12, 1.0);
  // These sizes are set by hand, independent of the 64 by 32 quad, so that the expected offsets do
  // not depend on a font.
  given.descent = 4;
  given.pixel_width = 40;
  given.pixel_height = 20;
  given.SetCentred(true);
  Displayobject obj;
  // Rendered labels come out first, then those with given textures, each in list order.
  for (SimpleText* t : std::vector<SimpleText*>{&given, &rendered, &given_fixed, &rendered_fixed})
    obj.add_text_primitive(t);

  // The planes start in different states to show what the pass leaves behind: when plane 0 was on
  // at entry, both are on afterwards, including plane 1 that was off.
  glEnable(GL_CLIP_PLANE0);
  glDisable(GL_CLIP_PLANE1);
  Quat const view(0.0, 0.0, 0.0, -1, 0.0);
  auto quads = OfToken(Capture([&] { obj.draw_text(view, 60, 0, 0, 0); }), GL_POLYGON_TOKEN);
  EXPECT_TRUE(glyphtest::Enabled(GL_CLIP_PLANE0));
  EXPECT_TRUE(glyphtest::Enabled(GL_CLIP_PLANE1));
  // Two triangles per quad in feedback, or one polygon.
  ASSERT_TRUE(quads.size() == 4 || quads.size() == 8) << quads.size();
  std::vector<std::array<double, 5>> corners;
  // One or two polygons per label, depending on how feedback splits a quad; two triangles are
  // merged below into one box.
  std::size_t const per = quads.size() / 4;
  for (std::size_t i = 0; i < quads.size(); i += per) {
    std::array<double, 5> c = Corners(quads[i]);
    if (per == 2) {
      std::array<double, 5> d = Corners(quads[i + 1]);
      for (int k : {0, 1}) c[k] = std::min(c[k], d[k]);
      for (int k : {2, 3}) c[k] = std::max(c[k], d[k]);
    }
    corners.push_back(c);
  }
  auto size = [](SimpleText const& t) {
    return std::array<double, 3>{double(t.GetImage().get_width()),
                                 double(t.GetImage().get_height()), double(t.GetFontDescent())};
  };
  auto [w, h, e] = size(rendered);
  // The anchor is on the text's baseline, so the quad reaches the descent e below y = 2 and h - e
  // above it.
  ExpectCorners(corners[0], {1, 2 - e * px, 1 + w * px, 2 + (h - e) * px, 3}, "anchored");
  auto [fw, fh, fe] = size(rendered_fixed);
  // Drawn at its anchor like any rendered label, window fractions taken as coordinates.
  ExpectCorners(corners[1], {0.25, 0.75 - fe * px, 0.25 + fw * px, 0.75 + (fh - fe) * px, 0},
                "rendered window label");
  // Given textures, centred: shifted by half its pixel width and a quarter of its height.
  double const ox = -40 * px / 2, oy = -20 * px / 4;
  // The shifts are -0.625 and -0.15625, so the quad runs in x from -1.625 to 0.375 and in y from
  // -2.28125 to -1.28125. The quad's size comes from 64 by 32, the centring from 40 by 20.
  ExpectCorners(corners[2],
                {-1 + ox, -2 + oy - 4 * px, -1 + ox + 64 * px, -2 + oy + (32 - 4) * px, 1},
                "given anchored");
  // Window-fixed: (x - 0.5) and (y - 0.5) of the view's extents, at -3 - near.
  ExpectCorners(corners[3], {4, -4, 4 + 128 * px, -4 + 64 * px, 5}, "given window");

  // The first label alone decides the clip planes: with a plane that clips everything, the
  // quads show only when a billboard comes first and turns both off.
  GLdouble const everything[4] = {0, 0, 0, -1};
  glClipPlane(GL_CLIP_PLANE0, everything);
  glClipPlane(GL_CLIP_PLANE1, everything);
  struct Order {
    std::vector<SimpleText*> labels;
    std::size_t visible;
  };
  Order const orders[] = {{{&given_fixed, &rendered}, 2 * per}, {{&rendered, &given_fixed}, 0}};
  for (Order const& order : orders) {
    Displayobject ordered;
    for (SimpleText* t : order.labels) ordered.add_text_primitive(t);
    // Set anew for each order, because the previous pass leaves both planes on.
    glEnable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
    auto shown = OfToken(Capture([&] { ordered.draw_text(view, 60, 0, 0, 0); }), GL_POLYGON_TOKEN);
    EXPECT_EQ(shown.size(), order.visible);
    EXPECT_TRUE(glyphtest::Enabled(GL_CLIP_PLANE0));
    EXPECT_TRUE(glyphtest::Enabled(GL_CLIP_PLANE1));
  }
  // Without clip plane 0 on entry they stay as they are.
  glDisable(GL_CLIP_PLANE0);
  // The pass takes the state of plane 0 at entry as the sign whether to touch the planes, so both
  // must still be off afterwards.
  glDisable(GL_CLIP_PLANE1);
  obj.draw_text(view, 60, 0, 0, 0);
  EXPECT_FALSE(glyphtest::Enabled(GL_CLIP_PLANE0));
  EXPECT_FALSE(glyphtest::Enabled(GL_CLIP_PLANE1));
}

TEST_F(DisplayGL, TextPassBindsTheTextureForTheBackground) {
  Text label(Cartesian(), "tex", Cartesian(), 1.0, "DejaVu Sans", 12, "normal", "r");
  Displayobject obj;
  obj.add_text_primitive(&label);
  Quat const view(0.0, 0.0, 0.0, -1, 0.0);
  glClearColor(0, 0, 0, 1);
  obj.draw_text(view, 60, 0, 0, 0);
  ASSERT_NE(label.GetDarkTexture(), 0u);  // uploaded on the spot
  // The pass leaves its last texture bound, which is how the choice can be read: the dark texture
  // on a black background, the light one on white.
  EXPECT_EQ(static_cast<GLuint>(glyphtest::IntegerState(GL_TEXTURE_BINDING_2D)),
            label.GetDarkTexture());
  glClearColor(1, 1, 1, 1);
  obj.draw_text(view, 60, 0, 0, 0);
  EXPECT_EQ(static_cast<GLuint>(glyphtest::IntegerState(GL_TEXTURE_BINDING_2D)),
            label.GetLightTexture());
  auto colour = glyphtest::CurrentColour();
  // The sum stands for four components of 1, so the pass leaves opaque white as the current
  // colour.
  EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f);
  glClearColor(0, 0, 0, 0);
}

}  // namespace
