// Atom labels of a selection, and the vectors a pair list draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "appservices/hueworks/qelapputils.h"
#include "appservices/hueworks/qelvectors.h"
#include "imaging/glstage/offscreen.h"
#include "primitives/arrows.h"
#include "primitives/collections.h"
#include "primitives/cylinders.h"
#include "primitives/glheaders.h"
#include "primitives/lines.h"
#include "primitives/text.h"
#include "primitives/textlabels.h"
#include "tests/appservices/hueworks_fixture.h"
#include "tests/primitives/glyphcore_bonddraw_fixture.h"

namespace {

using bonddrawtest::Children;
using bonddrawtest::Point;

// A current off-screen context: the default label colour reads the clear colour.
class LabelsGL : public ::testing::Test {
 protected:
  // Runs before each test. The buffer has to be current before the GL call, and a failed ASSERT
  // here makes gtest skip the test body. The black background makes the default label colour
  // white.
  void SetUp() override {
    buffer_ = std::make_unique<OffScreenBuffer>(16, 16);
    ASSERT_EQ(buffer_->MakeCurrent(), 1);
    glClearColor(0, 0, 0, 1);
  }
  // Puts back GL's initial clear colour and fails the test if its drawing left a GL error. The
  // context still exists here, because the fixture object is destroyed only after TearDown.
  void TearDown() override {
    glClearColor(0, 0, 0, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

 private:
  std::unique_ptr<OffScreenBuffer> buffer_;
};

// Red, green and blue with four significant digits, so expected colours can be written as short
// text; -5e-7 comes out as "-5e-07".
std::string Rgb(SimpleText const* t) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4g,%.4g,%.4g", t->GetColour()[0], t->GetColour()[1],
                t->GetColour()[2]);
  return text;
}

// One CA per residue -2 to 3, at x = residue number.
std::unique_ptr<huetest::Molecule> Residues() {
  moltest::Pdb pdb;
  // The residue number is passed both as text and as x, so a label's position tells which residue
  // it belongs to.
  for (int seq = -2; seq <= 3; ++seq)
    pdb.Atom(" CA ", "ALA", 'A', std::to_string(seq).c_str(), seq, 0, 0, " C");
  return huetest::ReadPdb(pdb);
}

std::vector<SimpleText*> Labels(Displayobject& obj) { return obj.GetTextPrimitives(); }

// First checks which residues get a label for a given step, then the label text and colour on a
// black and a white background.
TEST_F(LabelsGL, AtomLabelsByResidueStep) {
  auto mol = Residues();
  int mask[CMMANManager::labelMaskSize] = {0};
  mask[2] = 1;  // residue number
  int const all = moltest::SelectAll(*mol);
  std::string const bare = mol->AtomLabel(moltest::AtomAt(*mol, "/1/A/1/CA"), mask);
  // Without this check an empty manager label would let the later "pre:" + bare comparison pass
  // without showing any label text.
  ASSERT_FALSE(bare.empty());
  struct Case {
    int step;
    std::vector<std::string> at;
  } const cases[] = {
      {1, {"(-2,0,0)", "(-1,0,0)", "(0,0,0)", "(1,0,0)", "(2,0,0)", "(3,0,0)"}},
      {2, {"(-2,0,0)", "(0,0,0)", "(2,0,0)"}},
      {-2, {"(-2,0,0)", "(0,0,0)", "(2,0,0)"}},
      {0, {"(-2,0,0)", "(-1,0,0)", "(0,0,0)", "(1,0,0)", "(2,0,0)", "(3,0,0)"}},
  };
  // Step 2 keeps residues -2, 0 and 2. A negative step works like its positive value, and step 0
  // labels all six residues, as step 1 does.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.step);
    // Built with handle -1, so the selHnd check below shows that CreateAtomLabels takes over the
    // handle it is given.
    CQelAppUtils utils(mol.get(), -1);
    Displayobject target;
    utils.CreateAtomLabels(all, target, mask, c.step, "", 1, 0, 0);
    EXPECT_EQ(utils.selHnd, all);
    std::vector<std::string> at;
    for (SimpleText* t : Labels(target)) {
      at.push_back(Point(t->GetVertices().at(0)));
      EXPECT_EQ(Point(t->get_origin()), at.back());
      EXPECT_EQ(t->GetFontFamily(), "times");
      EXPECT_EQ(t->GetFontSize(), 14u);
    }
    EXPECT_EQ(at, c.at);
    // Frees this step's labels while target still lists them; both objects go out of scope at the
    // end of the pass.
    utils.DeleteAtomLabels(target);
  }
  // Prefix in front of the manager's label, no separator; colours given or the default.
  CQelAppUtils utils(mol.get(), -1);
  Displayobject target;
  int const one = moltest::SelectCid(*mol, "/1/A/1/CA");
  struct Colour {
    float r, g, b;
    const char* onBlack;
    const char* onWhite;
  } const colours[] = {{1, 0, 0, "1,0,0", "1,0,0"}, {-1, 0, 0, "1,1,1", "0,0,0"},
                       {0, 0, 0, "0,0,0", "0,0,0"},
                       // A component just above -1e-6 is still a colour; at it, the default.
                       {0.5f, -5e-7f, 0.25f, "0.5,-5e-07,0.25", "0.5,-5e-07,0.25"},
                       {0.5f, -1e-6f, 0.25f, "1,1,1", "0,0,0"}};
  // Five colours on two backgrounds make ten calls with one atom each, so ten labels pile up in
  // target. The newest is at the back, which is why only back() is examined.
  for (auto const& c : colours) {
    for (int white = 0; white < 2; ++white) {
      // Must come before CreateAtomLabels, since the default colour is worked out from the clear
      // colour when the label is made. Black given as 0,0,0 stays black even on black, so zero
      // does not mean "default".
      glClearColor(white, white, white, 1);
      utils.CreateAtomLabels(one, target, mask, 1, "pre:", c.r, c.g, c.b);
      ASSERT_FALSE(Labels(target).empty());
      EXPECT_EQ(Labels(target).back()->GetText(), "pre:" + bare);
      EXPECT_EQ(Rgb(Labels(target).back()), white ? c.onWhite : c.onBlack) << c.r;
    }
  }
  EXPECT_EQ(Labels(target).size(), 10u);  // each call adds a set
  // A null mask adds no label and leaves the ten existing ones in place.
  utils.CreateAtomLabels(one, target, nullptr, 1, "", 1, 1, 1);
  EXPECT_EQ(Labels(target).size(), 10u);
  utils.DeleteAtomLabels(target);
}

TEST_F(LabelsGL, DeletingAtomLabelsFreesOnlyItsOwn) {
  auto mol = Residues();
  int mask[CMMANManager::labelMaskSize] = {0};
  mask[3] = 1;
  CQelAppUtils utils(mol.get(), -1);
  Displayobject target;
  // The returned ID is kept so that the label can still be recognised after target has dropped it.
  int const other = AddTextLabel(target, 0, 0, 0, "other");
  SimpleText* otherLabel = Labels(target).front();
  for (int round = 0; round < 3; ++round) {  // leaks would show under LSan
    utils.CreateAtomLabels(moltest::SelectAll(*mol), target, mask, 1, "", 0, 1, 0);
    // Round 0 holds the foreign label plus six atom labels. The first DeleteAtomLabels empties the
    // target, foreign label included, so later rounds see just six.
    EXPECT_EQ(Labels(target).size(), round == 0 ? 7u : 6u);
    // Clears the flag first, so that a value of 1 afterwards can only come from DeleteAtomLabels.
    target.rebuild(0);
    utils.DeleteAtomLabels(target);
    EXPECT_TRUE(Labels(target).empty());
    EXPECT_EQ(target.get_rebuild(), 1);
  }
  // The other code's label was only dropped: still alive and usable.
  EXPECT_EQ(otherLabel->GetID(), other);
  EXPECT_EQ(otherLabel->GetText(), "other");
  // Target no longer lists this label, so the test has to free it.
  delete otherLabel;
}

// Pair-list vectors.

// Children of the two collections Draw adds, and the labels, read then freed by the next Draw.
struct Picture {
  // Stays at -1 when Read gives up early, so a later comparison with the real width fails as well.
  double lineWidth = -1;
  std::vector<Primitive*> lines, polys;
  std::vector<SimpleText*> labels;
};

// Splits a drawn target into its parts, relying on the line collection coming first and the poly
// collection second. The pointers are borrowed: they die with the next Draw on that target.
Picture Read(Displayobject& target) {
  Picture pic;
  auto const& prims = target.GetPrimitives();
  EXPECT_EQ(prims.size(), 2u);
  // Guards the indexing below. A fatal ASSERT is not possible here, because gtest allows it only
  // in functions returning void.
  if (prims.size() != 2) return pic;
  EXPECT_NE(dynamic_cast<LineCollection*>(prims[0]), nullptr);
  EXPECT_NE(dynamic_cast<PolyCollection*>(prims[1]), nullptr);
  pic.lineWidth = prims[0]->GetSize();
  pic.lines = Children<LineCollection>(prims[0]);
  pic.polys = Children<PolyCollection>(prims[1]);
  pic.labels = target.GetTextPrimitives();
  return pic;
}

// "Kind (a)-(b) size"
std::string Describe(Primitive* p) {
  // typeid compares the exact dynamic type, so an element of a derived class is not reported under
  // its base's name. A type not listed reads "other".
  const char* kind = "other";
  if (typeid(*p) == typeid(LineElement)) kind = "Line";
  if (typeid(*p) == typeid(DashLineElement)) kind = "DashLine";
  if (typeid(*p) == typeid(ArrowElement)) kind = "Arrow";
  if (typeid(*p) == typeid(DashArrowElement)) kind = "DashArrow";
  if (typeid(*p) == typeid(CylinderElement)) kind = "Cyl";
  if (typeid(*p) == typeid(ConeElement)) kind = "Cone";
  if (typeid(*p) == typeid(DashCylinderElement)) kind = "DashCyl";
  auto const v = p->GetVertices();
  char size[32];
  std::snprintf(size, sizeof size, " %.4g", p->GetSize());
  std::string out = std::string(kind) + " " + Point(v.at(0)) + "-" + Point(v.at(1)) + size;
  // The origin and the colour add text only when they are off, so a plain expected string also
  // proves that the origin is the first vertex and the colour is the one set in Vectors.
  if (Point(p->get_origin()) != Point(v.at(0))) out += " origin " + Point(p->get_origin());
  if (p->GetColour()[0] != 0.5 || p->GetColour()[1] != 1 || p->GetColour()[2] != 0)
    out += " wrong colour";
  return out;
}

std::vector<std::string> Describe(std::vector<Primitive*> const& list) {
  std::vector<std::string> out;
  for (Primitive* p : list) out.push_back(Describe(p));
  return out;
}

// Two vectors of length 4 along x and 2 along y, tagged 1 and 2.
struct Vectors {
  // The third argument turns tags on; with 0 there, tags passed to AddConnection are not kept and
  // read as -1.
  QelVectors v{0, 0, 1};
  Displayobject target;
  std::vector<int> noTags;
  // With these ends the middles are (2,0,0) and (0,2,0), and the unequal lengths 4 and 2 make
  // anything proportional to length visible.
  Vectors() {
    double a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {0, 1, 0}, d[3] = {0, 3, 0};
    v.AddConnection(a, b, "x", 1);
    v.AddConnection(c, d, "y", 2);
    v.SetVectorColour({0.5, 1, 0});
  }
  // Draws over the previous picture, which frees it, so a Picture from an earlier call must not be
  // used after this one.
  Picture Draw(std::vector<int> tags = {}, bool useTags = false, std::vector<double> scales = {},
               int mode = 0) {
    EXPECT_EQ(v.Draw(target, tags, useTags, scales, mode), 1);
    return Read(target);
  }
  // The last picture is freed by drawing nothing over it.
  ~Vectors() {
    // The connections go first, so that the Draw below frees the old picture and leaves only two
    // empty collections. Those are deleted by hand, and clear_prims then drops the dangling
    // pointers.
    v.DeleteConnections();
    std::vector<int> none;
    v.Draw(target, none, false, {}, 0);
    for (Primitive* p : target.GetPrimitives()) delete p;
    target.clear_prims();
  }
};

// Compares each style with the exact elements it makes. An arrow head on a cylinder takes a
// quarter of the length: for length 4 the shaft stops at 3, for length 2 it covers 1.5.
TEST_F(LabelsGL, VectorStylesAndHeads) {
  using V = std::vector<std::string>;
  struct Case {
    // For style 6, head 0 puts the cone at the end, 1 at the start, 2 at both and 3 at neither.
    // Cone modes 0 and 2 use the fixed radius 0.5; mode 1 multiplies the length by 0.05, giving
    // 0.2 for length 4 and 0.1 for length 2.
    int style, head, coneMode;
    V lines, polys;
  } const cases[] = {
      {0, 0, 0, {}, {}},
      {1, 0, 0, {"Line (0,0,0)-(4,0,0) 2", "Line (0,1,0)-(0,3,0) 2"}, {}},
      {2, 0, 0, {"DashLine (0,0,0)-(4,0,0) 2", "DashLine (0,1,0)-(0,3,0) 2"}, {}},
      {3, 3, 0, {"Arrow (0,0,0)-(4,0,0) 2", "Arrow (0,1,0)-(0,3,0) 2"}, {}},
      {4, 1, 0, {"DashArrow (0,0,0)-(4,0,0) 2", "DashArrow (0,1,0)-(0,3,0) 2"}, {}},
      {5, 0, 0, {}, {"Cyl (0,0,0)-(4,0,0) 0.3", "Cyl (0,1,0)-(0,3,0) 0.3"}},
      {6, 0, 0, {}, {"Cyl (0,0,0)-(3,0,0) 0.3", "Cone (3,0,0)-(4,0,0) 0.5",
                     "Cyl (0,1,0)-(0,2.5,0) 0.3", "Cone (0,2.5,0)-(0,3,0) 0.5"}},
      {6, 1, 0, {}, {"Cyl (1,0,0)-(4,0,0) 0.3", "Cone (1,0,0)-(0,0,0) 0.5",
                     "Cyl (0,1.5,0)-(0,3,0) 0.3", "Cone (0,1.5,0)-(0,1,0) 0.5"}},
      {6, 2, 1, {}, {"Cyl (1,0,0)-(3,0,0) 0.3", "Cone (3,0,0)-(4,0,0) 0.2",
                     "Cone (1,0,0)-(0,0,0) 0.2", "Cyl (0,1.5,0)-(0,2.5,0) 0.3",
                     "Cone (0,2.5,0)-(0,3,0) 0.1", "Cone (0,1.5,0)-(0,1,0) 0.1"}},
      {6, 3, 0, {}, {"Cyl (0,0,0)-(4,0,0) 0.3", "Cyl (0,1,0)-(0,3,0) 0.3"}},
      {7, 0, 1, {}, {"Cone (0,0,0)-(4,0,0) 0.2", "Cone (0,1,0)-(0,3,0) 0.1"}},
      {7, 0, 2, {}, {"Cone (0,0,0)-(4,0,0) 0.5", "Cone (0,1,0)-(0,3,0) 0.5"}},
      {8, 0, 0, {}, {"DashCyl (0,0,0)-(4,0,0) 0.3", "DashCyl (0,1,0)-(0,3,0) 0.3"}},
      {9, 0, 0, {}, {"DashCyl (0,0,0)-(3,0,0) 0.3", "Cone (3,0,0)-(4,0,0) 0.5",
                     "DashCyl (0,1,0)-(0,2.5,0) 0.3", "Cone (0,2.5,0)-(0,3,0) 0.5"}},
      {10, 0, 0, {}, {}},
  };
  // One object serves all cases, so each Draw also has to replace a picture of a different style.
  Vectors f;
  // Label mode 0 suppresses labels, which is why the label list has to be empty for each style.
  f.v.SetLabel(0, "default");
  f.v.SetCylinderRadius(0.3);
  for (auto const& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " head " + std::to_string(c.head));
    f.v.SetVectorStyle(c.style);
    f.v.SetArrowHead(c.head);
    f.v.SetConeRadius(c.coneMode, 0.5, 0.05);
    Picture pic = f.Draw();
    EXPECT_EQ(Describe(pic.lines), c.lines);
    EXPECT_EQ(Describe(pic.polys), c.polys);
    EXPECT_EQ(pic.lineWidth, 2.0);
    EXPECT_TRUE(pic.labels.empty());
    for (Primitive* p : pic.lines) {
      if (auto* d = dynamic_cast<DashLineElement*>(p)) EXPECT_EQ(d->GetDashLength(), 0.2);
      // The head code must reach the arrow element unchanged, for example 3 for style 3.
      if (auto* a = dynamic_cast<ArrowElement*>(p)) EXPECT_EQ(a->GetArrowHead(), c.head);
    }
    for (Primitive* p : pic.polys)
      if (auto* d = dynamic_cast<DashCylinderElement*>(p)) EXPECT_EQ(d->GetDashLength(), 0.2);
  }
  // No pairs: one empty collection of each kind, no label.
  QelVectors empty(0, 0, 0);
  Displayobject blank;
  std::vector<int> none;
  EXPECT_EQ(empty.Draw(blank, none, false, {}, 0), 1);
  Picture nothing = Read(blank);
  EXPECT_TRUE(nothing.lines.empty() && nothing.polys.empty() && nothing.labels.empty());
  // No later Draw will free these two collections, so the test does.
  for (Primitive* p : blank.GetPrimitives()) delete p;
  blank.clear_prims();

  // Drawn line arrows leave GL without an error.
  f.v.SetVectorStyle(3);
  // Uses the head and cone settings left by the last case, here head 0. Drawing the elements needs
  // the current context that the fixture set up.
  f.Draw();
  for (Primitive* p : f.target.GetPrimitives()) {
    p->set_draw_colour(nullptr);
    p->draw(nullptr, 0);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A non-empty tag list filters even when useTags is false; an empty list filters only when useTags
// is true, and then nothing is drawn.
TEST_F(LabelsGL, VectorsByTagAndScale) {
  Vectors f;
  f.v.SetVectorStyle(1);
  // Labels sit at the drawn end, so their positions also show whether filtering and scaling reach
  // them.
  f.v.SetLabel(3, "default");
  struct Case {
    std::vector<int> tags;
    bool useTags;
    std::vector<double> scales;
    int mode;
    std::vector<std::string> lines;
  } const cases[] = {
      {{}, false, {}, 0, {"Line (0,0,0)-(4,0,0) 2", "Line (0,1,0)-(0,3,0) 2"}},
      {{2}, false, {}, 0, {"Line (0,1,0)-(0,3,0) 2"}},
      {{}, true, {}, 0, {}},
      {{}, false, {2.0}, 1, {"Line (0,0,0)-(8,0,0) 2", "Line (0,1,0)-(0,5,0) 2"}},
      {{}, false, {}, 1, {"Line (0,0,0)-(4,0,0) 2", "Line (0,1,0)-(0,3,0) 2"}},
      {{}, false, {9, 0.5, 3}, 2, {"Line (0,0,0)-(2,0,0) 2", "Line (0,1,0)-(0,7,0) 2"}},
      {{}, false, {9, 0.5}, 2, {"Line (0,0,0)-(2,0,0) 2", "Line (0,1,0)-(0,3,0) 2"}},
  };
  // Scaling keeps the start and moves the end. Mode 1 applies the first scale to both vectors:
  // factor 2 takes (0,3,0) to (0,5,0). Mode 2 uses the tag as index: with {9, 0.5, 3}, tag 1 gets
  // 0.5 and tag 2 gets 3, so y ends at 1 + 2 * 3 = 7. A tag beyond the list, or an empty list,
  // leaves the length alone.
  for (auto const& c : cases) {
    Picture pic = f.Draw(c.tags, c.useTags, c.scales, c.mode);
    EXPECT_EQ(Describe(pic.lines), c.lines);
    // Labels and lines must pair up one to one, or the indexing in the loop would run past the
    // shorter list.
    ASSERT_EQ(pic.labels.size(), c.lines.size());
    for (size_t i = 0; i < pic.labels.size(); ++i)  // label mode 3: at the drawn end
      EXPECT_EQ(Point(pic.labels[i]->GetVertices().at(0)),
                Point(pic.lines[i]->GetVertices().at(1)));
  }
  // Without tags every tag reads -1: a tag filter of {-1} keeps all, scale mode 2 none.
  QelVectors untagged(0, 0, 0);
  double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  // Tag 4 is given but not kept. The filter {-1} therefore lets the vector through, and -1 picks
  // no scale, so the end stays at x = 1 instead of moving to 5.
  untagged.AddConnection(a, b, "u", 4);
  untagged.SetVectorStyle(1);
  Displayobject target;
  std::vector<int> minusOne = {-1};
  untagged.Draw(target, minusOne, false, {5.0}, 2);
  Picture pic = Read(target);
  ASSERT_EQ(pic.lines.size(), 1u);
  EXPECT_EQ(Point(pic.lines[0]->GetVertices().at(1)), "(1,0,0)");
  untagged.DeleteConnections();
  std::vector<int> none;
  untagged.Draw(target, none, false, {}, 0);
  for (Primitive* p : target.GetPrimitives()) delete p;
  target.clear_prims();
}

TEST_F(LabelsGL, VectorLabels) {
  // Needed before the name "red" can be looked up.
  huetest::LoadColours();
  Vectors f;
  // Style 0 draws no vector, so the labels are tested on their own.
  f.v.SetVectorStyle(0);
  struct Case {
    int mode;
    std::vector<std::string> at;
  } const cases[] = {{1, {"(2,0,0)", "(0,2,0)"}}, {2, {"(0,0,0)", "(0,1,0)"}},
                     {3, {"(4,0,0)", "(0,3,0)"}}, {4, {}}, {0, {}}};
  // Mode 1 puts the label in the middle, 2 at the start and 3 at the end; 4 and 0 give none.
  for (auto const& c : cases) {
    f.v.SetLabel(c.mode, "red");
    Picture pic = f.Draw();
    std::vector<std::string> at;
    for (SimpleText* t : pic.labels) at.push_back(Point(t->GetVertices().at(0)));
    EXPECT_EQ(at, c.at) << c.mode;
    EXPECT_TRUE(pic.lines.empty() && pic.polys.empty());  // style 0: labels all the same
  }
  // Colours: a name, "default" against the background; fonts as set, sizes from digits.
  struct Colour {
    const char* name;
    const char* onBlack;
    const char* onWhite;
  } const colours[] = {{"red", "1,0,0", "1,0,0"}, {"default", "1,1,1", "0,0,0"},
                       {"no such", "1,1,1", "1,1,1"}};
  // "default" follows the background, while an unknown name gives white on both, even where that
  // matches the background.
  for (auto const& c : colours)
    for (int white = 0; white < 2; ++white) {
      glClearColor(white, white, white, 1);
      f.v.SetLabel(1, c.name);
      Picture pic = f.Draw();
      ASSERT_EQ(pic.labels.size(), 2u);
      EXPECT_EQ(pic.labels[0]->GetText(), "x");
      EXPECT_EQ(Rgb(pic.labels[0]), white ? c.onWhite : c.onBlack) << c.name;
    }
  // The initial "complement": white before any background is known, then its complement.
  QelVectors fresh(0, 0, 0);
  double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  fresh.AddConnection(a, b, "c", -1);
  Displayobject target;
  std::vector<int> none;
  // This colour is static and shared with other tests, so it is saved here and put back after the
  // loop.
  std::vector<double> const saved = RGBReps::complement_colour;
  // The empty vector stands for "no background known". For the other entry the complement is one
  // minus each component: 0.25, 0.5, 1 becomes 0.75, 0.5, 0.
  for (auto const& c : {std::pair<std::vector<double>, const char*>{{}, "1,1,1"},
                        {{0.25, 0.5, 1.0}, "0.75,0.5,0"}}) {
    if (c.first.empty())
      RGBReps::complement_colour.clear();
    else
      RGBReps::SetBackgroundColour(c.first);
    fresh.Draw(target, none, false, {}, 0);
    // Exactly one label also on the second pass shows that the redraw replaced the earlier one.
    ASSERT_EQ(target.GetTextPrimitives().size(), 1u);
    EXPECT_EQ(Rgb(target.GetTextPrimitives()[0]), c.second);
  }
  RGBReps::complement_colour = saved;
  fresh.DeleteConnections();
  fresh.Draw(target, none, false, {}, 0);
  for (Primitive* p : target.GetPrimitives()) delete p;
  target.clear_prims();

  struct Font {
    const char* size;
    unsigned int want;
  } const fonts[] = {{"24", 24}, {"12pt", 12}, {" 8", 8}, {"", 0}, {"-3", 0}};
  // The size is read from the leading digits: a space in front is skipped and "pt" behind is
  // ignored. Empty text and "-3" both end up as 0, which matters because the label's size is
  // unsigned.
  for (auto const& font : fonts) {
    f.v.SetFont("helvetica", "bold", "i", font.size);
    Picture pic = f.Draw();
    ASSERT_EQ(pic.labels.size(), 2u);
    EXPECT_EQ(pic.labels[1]->GetFontSize(), font.want) << font.size;
    EXPECT_EQ(pic.labels[1]->GetFontFamily(), "helvetica");
    EXPECT_EQ(pic.labels[1]->GetFontWeight(), "bold");
    EXPECT_EQ(pic.labels[1]->GetFontSlant(), "i");
  }
}

// Needs no GL context, because nothing is drawn. It pins the defaults and shows which values the
// setters refuse.
TEST(Vectors, SettersAndCopies) {
  QelVectors v(0, 0, 1);
  EXPECT_EQ(v.fontFamily, "");
  EXPECT_EQ(v.fontWeight, "medium");
  EXPECT_EQ(v.fontSlant, "r");
  EXPECT_EQ(v.fontSize, "14");
  EXPECT_EQ(v.vectorStyle, 2);
  EXPECT_EQ(v.labelMode, 1);
  EXPECT_EQ(v.labelColour, "complement");
  EXPECT_EQ(v.lineWidth, 2);
  // The radius -1 is refused and the default 0.2 stays, while mode and factor are still taken. The
  // call with factor 0 below shows the reverse: 0.7 is stored and the factor stays 0.5.
  v.SetConeRadius(1, -1, 0.5);
  EXPECT_EQ(v.coneRadiusMode, 1);
  EXPECT_EQ(v.coneRadius, 0.2);
  EXPECT_EQ(v.coneRadiusFactor, 0.5);
  v.SetConeRadius(0, 0.7, 0);
  EXPECT_EQ(v.coneRadius, 0.7);
  EXPECT_EQ(v.coneRadiusFactor, 0.5);
  v.SetCylinderRadius(0);
  EXPECT_EQ(v.cylinderRadius, 0.2);
  // Fewer than three components leave the colour untouched; of four, the first three are used.
  v.SetVectorColour({0.1, 0.2});
  EXPECT_EQ(v.vectorColour[0], 1.0);
  v.SetVectorColour({0.1, 0.2, 0.3, 0.4});
  EXPECT_EQ(v.vectorColour[2], 0.3);
  double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  v.AddConnection(a, b, "p", 3);
  QelVectors copy(v);
  EXPECT_EQ(copy.drawables.size(), 1u);
  EXPECT_EQ(copy.GetTag(0), 3);
  EXPECT_EQ(copy.coneRadius, 0.7);
  EXPECT_EQ(copy.vectorColour[2], 0.3);
}

TEST_F(LabelsGL, APictureTheCallerTookIsNotFreedAgain) {
  // The caller empties the target and frees what it took; the next drawing there only adds.
  Vectors f;
  f.v.SetVectorStyle(5);
  f.Draw();
  // The lists are copied before the target is emptied, since these pointers are then the only way
  // left to free the picture.
  std::vector<Primitive*> const taken = f.target.GetPrimitives();
  std::vector<SimpleText*> const labels = f.target.GetTextPrimitives();
  // Clearing the primitives and the text only drops the pointers, so the deletes that follow are
  // the first and only ones.
  f.target.clear_prims();
  f.target.DeleteText();
  for (Primitive* p : taken) delete p;
  for (SimpleText* t : labels) delete t;
  // Draw has to notice that its earlier picture is gone from the target; freeing it from memory of
  // the last call would delete it twice.
  Picture pic = f.Draw();
  EXPECT_EQ(pic.polys.size(), 2u);
  EXPECT_EQ(pic.labels.size(), 2u);
}

TEST_F(LabelsGL, RedrawingFreesItsOwnPicture) {
  // Every redraw deletes the previous picture (LSan sees any leak); what other code put in the
  // target is dropped, not deleted, and a copy leaves the original's picture alone.
  Vectors f;
  f.v.SetVectorStyle(6);
  f.v.SetLabel(1, "default");
  int const other = AddTextLabel(f.target, 0, 0, 0, "other");
  SimpleText* otherLabel = f.target.GetTextPrimitives().front();
  // The first pass drops the foreign label, and the later ones each replace a full picture of the
  // same style.
  for (int round = 0; round < 5; ++round) f.Draw();
  EXPECT_EQ(otherLabel->GetID(), other);
  delete otherLabel;
  {
    // The copy draws and empties its own target, and neither step may free what the original drew
    // into f.target.
    QelVectors copy(f.v);
    Displayobject elsewhere;
    std::vector<int> none;
    copy.Draw(elsewhere, none, false, {}, 0);
    copy.DeleteConnections();
    copy.Draw(elsewhere, none, false, {}, 0);
    for (Primitive* p : elsewhere.GetPrimitives()) delete p;
  }
  Picture pic = Read(f.target);  // the original's picture is intact
  // Two vectors with a shaft and one cone each make four elements.
  EXPECT_EQ(pic.polys.size(), 4u);
  EXPECT_EQ(pic.labels.size(), 2u);
}

}  // namespace
