// Point-pair connections in one style, and the label functions by ID.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "primitives/arrows.h"
#include "primitives/connectiondraw.h"
#include "primitives/textlabels.h"
#include "primitives/text.h"
#include "tests/primitives/glyphcore_bonddraw_fixture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using bonddrawtest::Children;
using bonddrawtest::Point;

// Puts the clear colour back to transparent black before the base teardown, because the label
// colour test changes it and label colours depend on it.
class ConnectionGL : public glyphtest::GLTest {
 protected:
  void TearDown() override {
    glClearColor(0, 0, 0, 0);
    glyphtest::GLTest::TearDown();
  }
};

// Compares exact dynamic types, so a derived class is never reported under its base's name and the
// order of the table doesn't matter. The pointer must not be null, since typeid needs the object
// itself. A class not in the table reads as "other" and so fails the string comparison.
std::string Kind(Primitive* p) {
  static std::vector<std::pair<std::type_index, const char*>> const kinds = {
      {typeid(LineElement), "LineElement"},
      {typeid(DashLineElement), "DashLineElement"},
      {typeid(ArrowElement), "ArrowElement"},
      {typeid(DashArrowElement), "DashArrowElement"},
      {typeid(Line), "Line"},
      {typeid(DashLine), "DashLine"},
      {typeid(Arrow), "Arrow"},
      {typeid(DashArrow), "DashArrow"},
      {typeid(Cylinder), "Cylinder"},
      {typeid(Cone), "Cone"},
      {typeid(DashCylinderElement), "DashCylinderElement"},
      {typeid(DashCylinder), "DashCylinder"},
  };
  for (auto const& k : kinds)
    if (k.first == std::type_index(typeid(*p))) return k.second;
  return "other";
}

// "Kind (a)-(b) o(origin) size", and the dash length of dashed cylinders.
std::string Describe(Primitive* p) {
  // A primitive with fewer than two vertices makes at() throw here instead of giving a wrong
  // description.
  std::vector<Cartesian> const v = p->GetVertices();
  char size[32];
  // Four significant digits hide floating-point noise, so a size of 0.2 prints as "0.2" and can be
  // compared as text.
  std::snprintf(size, sizeof size, " %.4g", p->GetSize());
  std::string out = Kind(p) + " " + Point(v.at(0)) + "-" + Point(v.at(1)) + " o" +
                    Point(p->get_origin()) + size;
  // The cast also accepts classes derived from DashCylinderElement, which is how a DashCylinder
  // gets its dash length appended too.
  if (auto* d = dynamic_cast<DashCylinderElement*>(p)) {
    std::snprintf(size, sizeof size, " d%.4g", d->GetDashLength());
    out += size;
  }
  double const* c = p->GetColour();
  // Solids take the colour's alpha; line elements and arrows keep their own.
  bool const solid = dynamic_cast<CylinderElement*>(p) != nullptr;
  // Exact comparison works because 1, 0, 0.5 and 0.25 have exact binary values. The suffix appears
  // only on a mismatch, which keeps the expected strings free of colours.
  if (c[0] != 1 || c[1] != 0 || c[2] != 0.5 || (solid && p->GetAlpha() != 0.25))
    out += " wrong colour";
  return out;
}

// The pairs differ in direction and length (1 along x, 2 along z), so a result that depends on
// length shows up: a head taking 0.3 of the pair starts at 0.7 on "a" and at 1.4 on "b".
std::vector<SimpleConnection> const kPairs = {
    {Cartesian(0, 0, 0, 1), Cartesian(1, 0, 0, 1), "a"},
    {Cartesian(0, 1, 0, 1), Cartesian(0, 1, 2, 1), "b"},
};
std::vector<double> const kColour = {1, 0, 0.5, 0.25};

// What the display object holds, described, then freed as a caller keeping the picture would.
struct Held {
  std::vector<std::string> prims;  // "lines[...]" and "polys[...]" for collections
  std::vector<SimpleText*> labels;
  // Labels stay readable as long as the Held lives. When Take's result is used as a temporary,
  // they are freed at the end of that statement.
  ~Held() {
    for (SimpleText* t : labels) delete t;
  }
};

// Empties the display object completely, which lets a test draw into the same object again and see
// only the new result. Each primitive is described before it is deleted.
Held Take(Displayobject& obj) {
  Held h;
  for (Primitive* p : obj.GetPrimitives()) {
    std::string text;
    // A collection becomes one string with its children in order, so one entry in prims stands for
    // one top-level primitive.
    if (dynamic_cast<LineCollection*>(p)) {
      text = "lines w" + std::to_string(int(p->GetSize())) + ":";
      for (Primitive* c : Children<LineCollection>(p)) text += " " + Describe(c) + ";";
    } else if (dynamic_cast<PolyCollection*>(p)) {
      text = "polys:";
      for (Primitive* c : Children<PolyCollection>(p)) text += " " + Describe(c) + ";";
    } else {
      text = Describe(p);
    }
    h.prims.push_back(text);
    delete p;
  }
  // The object still lists the primitives just deleted, so its list has to be dropped before
  // anything else walks it.
  obj.clear_prims();
  // The pointers are copied out before the object's list is cleared; from then on the Held owns
  // the labels.
  h.labels = obj.GetTextPrimitives();
  obj.clear_labels();
  return h;
}

// Without ID lists a call yields one collection holding the pairs; with them it yields separate
// primitives for each pair. Styles 0, 7 and 9 draw nothing in either form.
TEST_F(ConnectionGL, EveryStyleInBothForms) {
  using V = std::vector<std::string>;
  struct Case {
    int style;
    V first, second;
  };
  std::string const a = "(0,0,0)-(1,0,0) o(0,0,0)", b = "(0,1,0)-(0,1,2) o(0,1,0)";
  // Width 10 stays 10 on lines but becomes 0.2 on cylinders, and cones are twice that at 0.4.
  // Style 6 splits each pair at 70 percent: "a" gets a cylinder from 0 to 0.7 and a cone from 0.7
  // to 1, with the cone listed first.
  std::vector<Case> const cases = {
      {0, {}, {}},
      {1, {"lines w10: LineElement " + a + " 10; LineElement " + b + " 10;"},
       {"Line " + a + " 10", "Line " + b + " 10"}},
      {2, {"lines w10: DashLineElement " + a + " 10; DashLineElement " + b + " 10;"},
       {"DashLine " + a + " 10", "DashLine " + b + " 10"}},
      {3, {"lines w10: ArrowElement " + a + " 10; ArrowElement " + b + " 10;"},
       {"Arrow " + a + " 10", "Arrow " + b + " 10"}},
      {4, {"lines w10: DashArrowElement " + a + " 10; DashArrowElement " + b + " 10;"},
       {"DashArrow " + a + " 10", "DashArrow " + b + " 10"}},
      {5, {"polys: Cylinder " + a + " 0.2; Cylinder " + b + " 0.2;"},
       {"Cylinder " + a + " 0.2", "Cylinder " + b + " 0.2"}},
      {6,
       {"polys: Cone (0.7,0,0)-(1,0,0) o(0.7,0,0) 0.4; Cylinder (0,0,0)-(0.7,0,0) o(0,0,0) 0.2;"
        " Cone (0,1,1.4)-(0,1,2) o(0,1,1.4) 0.4; Cylinder (0,1,0)-(0,1,1.4) o(0,1,0) 0.2;"},
       {"Cone (0.7,0,0)-(1,0,0) o(0.7,0,0) 0.4", "Cylinder (0,0,0)-(0.7,0,0) o(0,0,0) 0.2",
        "Cone (0,1,1.4)-(0,1,2) o(0,1,1.4) 0.4", "Cylinder (0,1,0)-(0,1,1.4) o(0,1,0) 0.2"}},
      {7, {}, {}},
      {8,
       {"polys: DashCylinderElement " + a + " 0.2 d0.2; DashCylinderElement " + b +
        " 0.2 d0.2;"},
       {"DashCylinder " + a + " 0.2 d0.2", "DashCylinder " + b + " 0.2 d0.2"}},
      {9, {}, {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.style);
    Displayobject obj;
    DrawSimpleConnection(obj, kPairs, kColour, c.style, 10, 0, "", "", "", "", "");
    EXPECT_EQ(Take(obj).prims, c.first);
    // The two empty lists select the overload with IDs and filter. An empty filter lets both pairs
    // through, although no IDs are given.
    DrawSimpleConnection(obj, kPairs, kColour, c.style, 10, 0, "", "", "", "", "", {}, {});
    EXPECT_EQ(Take(obj).prims, c.second);
  }
  Displayobject obj;  // no pairs: nothing, labels neither
  DrawSimpleConnection(obj, {}, kColour, 1, 10, 1, "", "", "", "", "");
  EXPECT_TRUE(obj.GetPrimitives().empty());
  EXPECT_TRUE(obj.GetTextPrimitives().empty());
}

// GL records an error when a call that isn't allowed between glBegin and glEnd is made there.
// Reading the error after each collection shows whether its arrows draw with permitted calls only.
TEST_F(ConnectionGL, ArrowsInALineCollectionDrawCleanly) {
  Displayobject obj;
  DrawSimpleConnection(obj, kPairs, kColour, 3, 2, 0, "", "", "", "", "");
  DrawSimpleConnection(obj, kPairs, kColour, 4, 2, 0, "", "", "", "", "");
  ASSERT_EQ(obj.GetPrimitives().size(), 2u);
  for (Primitive* p : obj.GetPrimitives()) {
    p->set_draw_colour(nullptr);
    p->draw(nullptr, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
  // Used only for its cleanup: it frees the two collections.
  Take(obj);
}

// Pair "b" runs from (0,1,0) to (0,1,2), so mode 1 gives the midpoint, 2 the start and 3 the end.
// Mode 5 falls back to the start, and mode 0 makes no labels.
TEST_F(ConnectionGL, LabelPointsAndFonts) {
  struct Case {
    int mode;
    const char* second;  // label point of pair b
  } const cases[] = {{1, "(0,1,1)"}, {2, "(0,1,0)"}, {3, "(0,1,2)"}, {5, "(0,1,0)"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.mode);
    for (int form = 0; form < 2; ++form) {
      Displayobject obj;
      if (form == 0)
        DrawSimpleConnection(obj, kPairs, kColour, 1, 2, c.mode, "", "", "", "", "");
      else
        DrawSimpleConnection(obj, kPairs, kColour, 1, 2, c.mode, "", "", "", "", "", {}, {});
      Held h = Take(obj);
      ASSERT_EQ(h.labels.size(), 2u);
      EXPECT_EQ(h.labels[1]->GetText(), "b");
      EXPECT_EQ(Point(h.labels[1]->GetVertices().at(0)), c.second);
      EXPECT_EQ(Point(h.labels[1]->get_origin()), c.second);
      EXPECT_NE(dynamic_cast<Text*>(h.labels[0]), nullptr);
    }
  }
  Displayobject obj;
  DrawSimpleConnection(obj, kPairs, kColour, 1, 2, 0, "", "", "", "", "");
  EXPECT_TRUE(Take(obj).labels.empty());

  // First form: only the fonts given are set, size 18 unless one is given.
  struct Font {
    const char* family;
    const char* size;
    std::string wantFamily;
    unsigned int wantSize;
  } const fonts[] = {{"", "", "times", 18}, {"helvetica", "24", "helvetica", 24},
                     {"", "12pt", "times", 12}};
  // Style 0 draws no lines but still makes labels, so the fonts can be tested alone. A size given
  // as "12pt" counts as 12.
  for (auto const& f : fonts) {
    DrawSimpleConnection(obj, kPairs, kColour, 0, 2, 1, "", f.family, "", "i", f.size);
    Held h = Take(obj);
    ASSERT_EQ(h.labels.size(), 2u);
    EXPECT_EQ(h.labels[0]->GetFontFamily(), f.wantFamily);
    EXPECT_EQ(h.labels[0]->GetFontSize(), f.wantSize);
    EXPECT_EQ(h.labels[0]->GetFontWeight(), "");
    EXPECT_EQ(h.labels[0]->GetFontSlant(), "i");
  }
  // Second form: all four, empty or not; no size reads as 0.
  DrawSimpleConnection(obj, kPairs, kColour, 0, 2, 1, "", "", "bold", "", "", {}, {});
  Held h = Take(obj);
  ASSERT_EQ(h.labels.size(), 2u);
  EXPECT_EQ(h.labels[0]->GetFontFamily(), "");
  EXPECT_EQ(h.labels[0]->GetFontWeight(), "bold");
  EXPECT_EQ(h.labels[0]->GetFontSize(), 0u);
}

// An empty name, "default" and "complement" contrast with the background: white on black, black on
// white. A known colour is used as it is, and an unknown name gives white on both backgrounds.
TEST_F(ConnectionGL, LabelColoursAgainstTheBackground) {
  bonddrawtest::ColourTable table;  // red, green, blue, yellow
  struct Case {
    const char* name;
    float onBlack[3], onWhite[3];
  } const cases[] = {
      {"", {1, 1, 1}, {0, 0, 0}},
      {"default", {1, 1, 1}, {0, 0, 0}},
      {"complement", {1, 1, 1}, {0, 0, 0}},
      {"green", {0, 1, 0}, {0, 1, 0}},
      {"no such colour", {1, 1, 1}, {1, 1, 1}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    for (int background = 0; background < 2; ++background) {
      // The label colour follows the GL clear colour at the time of the call, so this must come
      // before DrawSimpleConnection.
      glClearColor(background, background, background, 1);
      float const* want = background ? c.onWhite : c.onBlack;
      for (int form = 0; form < 2; ++form) {
        Displayobject obj;
        if (form == 0)
          DrawSimpleConnection(obj, kPairs, kColour, 1, 2, 1, c.name, "", "", "", "");
        else
          DrawSimpleConnection(obj, kPairs, kColour, 1, 2, 1, c.name, "", "", "", "", {}, {});
        Held h = Take(obj);
        ASSERT_EQ(h.labels.size(), 2u);
        EXPECT_EQ(h.labels[1]->GetText(), "b");  // never a colour tag
        for (int i = 0; i < 3; ++i) EXPECT_EQ(h.labels[1]->GetColour()[i], want[i]) << form;
      }
    }
  }
}

// IDs belong to pairs by position. The filter only selects: {9, 7} still gives "a" before "c", the
// order of the pairs. With the single ID 7, "b" and "c" have no ID and are dropped even though the
// filter names 8 and 9.
TEST_F(ConnectionGL, FilterByPairId) {
  std::vector<SimpleConnection> pairs = kPairs;
  pairs.push_back({Cartesian(5, 0, 0, 1), Cartesian(6, 0, 0, 1), "c"});
  struct Case {
    std::vector<int> ids, filter;
    std::vector<std::string> labels;
  } const cases[] = {
      {{7, 8, 9}, {}, {"a", "b", "c"}},
      {{7, 8, 9}, {9, 7}, {"a", "c"}},
      {{7, 8, 9}, {1, 2}, {}},
      {{7}, {7, 8, 9}, {"a"}},  // pairs past the IDs are not drawn
  };
  for (auto const& c : cases) {
    Displayobject obj;
    DrawSimpleConnection(obj, pairs, kColour, 1, 2, 2, "", "", "", "", "", c.ids, c.filter);
    Held h = Take(obj);
    // In this form style 1 makes one line per pair, so primitives and labels must agree in number.
    EXPECT_EQ(h.prims.size(), c.labels.size());
    std::vector<std::string> labels;
    for (SimpleText* t : h.labels) labels.push_back(t->GetText());
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(TextLabels, ById) {
  Displayobject obj;
  int const first = AddTextLabel(obj, 1, 2, 3, std::string("one"));
  int const second = AddTextLabel(obj, 4, 5, 6, "two");
  // The cast picks the char const* overload, where null is stored as an empty string.
  int const third = AddTextLabel(obj, 0, 0, 0, static_cast<char const*>(nullptr));
  AddBillBoardTextLabel(obj, 0.25, 0.75, "window");
  EXPECT_NE(first, second);
  ASSERT_EQ(GetNumberOfTextIDS(obj), 4);
  // The ID array is allocated for the caller, who releases it with delete[].
  std::unique_ptr<int[]> ids(GetTextIDS(obj));
  EXPECT_EQ(ids[0], first);
  EXPECT_EQ(ids[1], second);
  EXPECT_EQ(ids[2], third);
  EXPECT_GT(ids[3], third);
  EXPECT_STREQ(GetTextString(obj, ids[3]), "window");
  EXPECT_STREQ(GetTextString(obj, third), "");
  SimpleText* window = obj.GetTextPrimitives()[3];
  EXPECT_NE(dynamic_cast<BillBoardText*>(window), nullptr);
  EXPECT_EQ(Point(window->GetVertices().at(0)), "(0.25,0.75,0)");
  SimpleText* one = obj.GetTextPrimitives()[0];
  EXPECT_EQ(Point(one->GetVertices().at(0)), "(1,2,3)");
  EXPECT_EQ(one->GetFontFamily(), "times");
  EXPECT_EQ(one->GetFontSize(), 14u);

  // A copy of the pointers, taken before any removal, keeps the label reachable once the object
  // has let go of it.
  std::vector<SimpleText*> all = obj.GetTextPrimitives();
  SetTextString(obj, second, std::string("deux"));
  SetTextString(obj, first, static_cast<char const*>(nullptr));
  EXPECT_STREQ(GetTextString(obj, second), "deux");
  EXPECT_STREQ(GetTextString(obj, first), "");
  // Larger than the highest ID handed out, so no label has it. Reading it gives null, and setting
  // or deleting it changes nothing.
  int const unknown = ids[3] + 100;
  EXPECT_EQ(GetTextString(obj, unknown), nullptr);
  SetTextString(obj, unknown, "x");
  DeleteTextLabel(obj, unknown);
  EXPECT_EQ(GetNumberOfTextIDS(obj), 4);
  // Deleting by ID only takes the label off the object's list. The SimpleText stays alive with its
  // text, and the caller has to free it.
  DeleteTextLabel(obj, second);
  EXPECT_EQ(GetNumberOfTextIDS(obj), 3);
  EXPECT_EQ(GetTextString(obj, second), nullptr);
  EXPECT_EQ(all[1]->GetText(), "deux");
  delete all[1];

  all.erase(all.begin() + 1);  // the removed label, still alive
  EXPECT_EQ(obj.GetTextPrimitives(), all);
  // The object drops its pointers without freeing them, so the loop after it deletes each
  // remaining label exactly once.
  obj.clear_labels();
  for (SimpleText* t : all) delete t;
}

}  // namespace
