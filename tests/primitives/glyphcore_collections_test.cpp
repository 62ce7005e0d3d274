/*
 * Checks how line, point and polygon collections treat their children when drawn, exported,
 * decomposed and deleted. For lines and points, real elements are drawn under capture and reduced
 * to position and colour, then compared with a table of colouring modes. Elsewhere
 * RecordingPrimitive children write the calls they receive to a shared CallLog, so the tests can
 * compare exact call sequences. Children log their own deletion too, so a log has to outlive the
 * collection that holds them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "primitives/collections.h"
#include "primitives/lines.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::CallLog;
using glyphtest::Capture;
using glyphtest::FbItem;
using glyphtest::RecordingPrimitive;

class CollectionGL : public glyphtest::GLTest {};

double const kRed[3] = {1.0, 0.0, 0.0};
double const kGreen[3] = {0.0, 1.0, 0.0};
double const kBlue[3] = {0.0, 0.0, 1.0};
// The alpha of 0.9 matches no child's alpha, so a drawn alpha shows whether it came from the
// override or from a child.
double const kOverride[4] = {0.5, 0.25, 0.75, 0.9};

// Three line elements along y = 1, 2, 3 in red, green and blue; the second one flagged.
LineCollection* ThreeLines(double size) {
  // The caller takes ownership of the returned collection.
  auto* lines = new LineCollection;
  lines->SetSize(size);
  double const* colours[3] = {kRed, kGreen, kBlue};
  for (int i = 0; i < 3; ++i) {
    auto* e = new LineElement({Cartesian(0, i + 1, 0, 1), Cartesian(1, i + 1, 0, 1)}, colours[i],
                              Cartesian(), 1.0, 1.0);
    // Flagging the middle child makes a change of drawing order visible: flagged first gives 2, 1,
    // 3 instead of 1, 2, 3.
    if (i == 1) e->SetColourOverride(1);
    lines->add_primitive(e);
  }
  return lines;
}

// Point counterpart of ThreeLines. The alphas differ from child to child, so an expected alpha
// also identifies the child it was taken from.
PointCollection* ThreePoints(double size) {
  auto* points = new PointCollection;
  points->SetSize(size);
  double const* colours[3] = {kRed, kGreen, kBlue};
  for (int i = 0; i < 3; ++i) {
    auto* e = new PointElement(Cartesian(0, i + 1, 0, 1), colours[i], Cartesian(), 1.0,
                               0.4 + 0.2 * i);
    if (i == 1) e->SetColourOverride(1);
    points->add_primitive(e);
  }
  return points;
}

// (y of the first vertex, rgba) of every item.
struct Drawn {
  // Stands for the child's identity, since the builders place child i at y = i + 1.
  int y;
  std::array<float, 4> rgba;
  // Colours are compared exactly, without a tolerance, so expected values have to be the same
  // floats that the capture returns.
  bool operator==(Drawn const& o) const { return y == o.y && rgba == o.rgba; }
};

// Lets GoogleTest print readable values when a comparison of Drawn vectors fails.
std::ostream& operator<<(std::ostream& os, Drawn const& d) {
  return os << "{y " << d.y << ", " << d.rgba[0] << " " << d.rgba[1] << " " << d.rgba[2] << " "
            << d.rgba[3] << "}";
}

// Keeps the items in drawing order, which the mode table relies on. Looking at the first vertex is
// enough to identify a line, because both its ends share one y.
std::vector<Drawn> Summary(std::vector<FbItem> const& items) {
  std::vector<Drawn> out;
  for (FbItem const& item : items)
    out.push_back({static_cast<int>(std::lround(item.v[0].y)), item.v[0].rgba});
  return out;
}

constexpr std::array<float, 4> kR{1, 0, 0, 1}, kG{0, 1, 0, 1}, kB{0, 0, 1, 1};

// Override floats with the given alpha.
std::array<float, 4> Over(float a) { return {0.5f, 0.25f, 0.75f, a}; }

// One row of the mode table. The expected vectors list items in drawing order, and an empty vector
// means that nothing may be drawn.
struct ModeCase {
  char const* name;
  bool override_given;
  int mode;
  std::vector<Drawn> lines;   // line children have alpha 1
  std::vector<Drawn> points;  // point children have alpha 0.4, 0.6 and 0.8
};

std::vector<ModeCase> const kModeCases = {
    {"no override", false, 0, {{1, kR}, {2, kG}, {3, kB}}, {{1, kR}, {2, kG}, {3, kB}}},
    {"mode 0",
     true,
     0,
     {{1, Over(1)}, {2, Over(1)}, {3, Over(1)}},
     // The first child's alpha for all, whatever the override's.
     {{1, Over(0.4f)}, {2, Over(0.4f)}, {3, Over(0.4f)}}},
    // The flagged child's own alpha.
    {"mode 1 flagged first", true, 1, {{2, Over(1)}, {1, kR}, {3, kB}},
     {{2, Over(0.6f)}, {1, kR}, {3, kB}}},
    {"other mode draws no child", true, 2, {}, {}},
};

TEST_F(CollectionGL, LineAndPointCollectionsColourTheirChildrenByMode) {
  for (ModeCase const& c : kModeCases) {
    std::unique_ptr<LineCollection> lines(ThreeLines(2.0));
    std::unique_ptr<PointCollection> points(ThreePoints(3.0));
    double const* over = c.override_given ? kOverride : nullptr;
    // Switched on beforehand, so that finding it off afterwards proves that draw did it. The same
    // is done again before the points.
    glEnable(GL_LIGHTING);
    auto drawn_lines = Capture([&] { lines->draw(over, c.mode); });
    EXPECT_EQ(Summary(glyphtest::OfToken(drawn_lines, GL_LINE_TOKEN)), c.lines) << c.name;
    // OfToken drops other kinds of item, so the total is compared as well to show that nothing
    // else was drawn.
    EXPECT_EQ(drawn_lines.size(), c.lines.size()) << c.name;
    EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING)) << c.name;
    // Holds for the mode that draws no child too, so the width is set regardless of whether any
    // child follows.
    EXPECT_FLOAT_EQ(glyphtest::CurrentLineWidth(), 2.0f) << c.name;

    glEnable(GL_LIGHTING);
    auto drawn_points = Capture([&] { points->draw(over, c.mode); });
    EXPECT_EQ(Summary(glyphtest::OfToken(drawn_points, GL_POINT_TOKEN)), c.points) << c.name;
    EXPECT_EQ(drawn_points.size(), c.points.size()) << c.name;
    EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING)) << c.name;
    EXPECT_FLOAT_EQ(glyphtest::CurrentPointSize(), 3.0f) << c.name;
  }
}

TEST_F(CollectionGL, EmptyLineAndPointCollectionsDrawAnEmptyBlockInEveryMode) {
  LineCollection lines;
  PointCollection points;
  for (int mode : {0, 1, 2}) {
    // Mode 0 takes its alpha from the first child, so an override on an empty collection is the
    // case with no child to read from. The cast is needed because a bare nullptr and kOverride
    // would not give the list a single element type.
    for (double const* over : {static_cast<double const*>(nullptr), kOverride}) {
      EXPECT_TRUE(Capture([&] { lines.draw(over, mode); }).empty());
      EXPECT_TRUE(Capture([&] { points.draw(over, mode); }).empty());
    }
  }
  EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));
  glyphtest::ExportArgs args;
  EXPECT_EQ(glyphtest::PostScriptText(lines), "");
  EXPECT_EQ(glyphtest::PovrayText(points), "");
  EXPECT_TRUE(lines.GetSimplePrimitives(Volume(), matrix(4, kdelta), Cartesian()).empty());
  EXPECT_EQ(lines.GetNumberOfSimplePrimitives(), 0);
}

// Children 'a', 'b' (flagged) and 'c' of a polygon collection.
struct PolyFixture {
  // Outlives the children: the destructor body deletes the collection before the members are
  // destroyed, so the deletions can still be logged.
  CallLog log;
  PolyCollection* poly = new PolyCollection;
  PolyFixture() {
    for (char const* name : {"a", "b", "c"}) {
      auto* r = new RecordingPrimitive(name, &log);
      // Compared as std::string, because comparing the char pointers would compare addresses
      // instead of text.
      if (std::string(name) == "b") r->SetColourOverride(1);
      poly->add_primitive(r);
    }
  }
  ~PolyFixture() { delete poly; }
};

TEST_F(CollectionGL, PolygonCollectionSetsEachChildsColourThenDrawsIt) {
  std::string const over = " set_draw_colour 0.5 0.25 0.75 0.9";
  // A null colour tells the child to use its own.
  std::string const own = " set_draw_colour null";
  struct Case {
    char const* name;
    double const* override_colour;
    int mode;
    std::vector<std::string> colours;  // a, b, c
  } cases[] = {
      {"no override", nullptr, 0, {own, own, own}},
      {"no override, mode 1", nullptr, 1, {own, own, own}},
      {"mode 0", kOverride, 0, {over, over, over}},
      {"mode 1", kOverride, 1, {own, over, own}},
      {"other mode", kOverride, 7, {own, own, own}},
  };
  // The last row differs from the line and point collections: an unknown mode still draws every
  // child here, in its own colour, where those draw none.
  for (Case const& c : cases) {
    PolyFixture f;
    glDisable(GL_LIGHTING);
    f.poly->draw(c.override_colour, c.mode);
    std::vector<std::string> expected;
    char const* names[3] = {"a", "b", "c"};
    // Colour and draw alternate child by child, so a colour is not overwritten by the next child's
    // before it is used. The children get a null override and mode 0 whatever the collection
    // received, since their colour has already been set.
    for (int i = 0; i < 3; ++i) {
      expected.push_back(names[i] + c.colours[i]);
      expected.push_back(std::string(names[i]) + " draw null 0");
    }
    // Compared while the fixture is still alive, so the log holds no deletion entries yet.
    EXPECT_EQ(f.log.calls, expected) << c.name;
    EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING)) << c.name;
  }
}

TEST_F(CollectionGL, EmptyPolygonCollectionDrawsNothingButSwitchesLightingOn) {
  PolyCollection poly;
  glDisable(GL_LIGHTING);
  EXPECT_TRUE(Capture([&] { poly.draw(kOverride, 0); }).empty());
  EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING));
}

TEST(CollectionTest, AlphaAndTransparencyReachChildrenOnlyInThePolygonCollection) {
  PolyFixture f;
  f.poly->SetAlpha(0.5);
  f.poly->set_transparent(1);
  EXPECT_EQ(f.poly->GetAlpha(), 0.5);
  EXPECT_EQ(f.poly->get_transparent(), 1);
  // The whole alpha pass comes before the transparency pass, as the two setters were called in
  // that order and each visits the children in turn.
  EXPECT_EQ(f.log.calls,
            (std::vector<std::string>{"a SetAlpha 0.5", "b SetAlpha 0.5", "c SetAlpha 0.5",
                                      "a set_transparent 1", "b set_transparent 1",
                                      "c set_transparent 1"}));

  for (int kind = 0; kind < 2; ++kind) {
    // Declared before the collection and so destroyed after it, since the child logs its deletion
    // when the collection goes.
    CallLog log;
    std::unique_ptr<Primitive> collection;
    if (kind == 0) {
      auto* lines = new LineCollection;
      lines->add_primitive(new RecordingPrimitive("l", &log));
      collection.reset(lines);
    } else {
      auto* points = new PointCollection;
      points->add_primitive(new RecordingPrimitive("p", &log));
      collection.reset(points);
    }
    collection->SetAlpha(0.5);
    collection->set_transparent(1);
    // The collection keeps the value itself, even though the empty log below shows that the child
    // was not told.
    EXPECT_EQ(collection->GetAlpha(), 0.5);
    EXPECT_EQ(collection->get_transparent(), 1);
    EXPECT_EQ(log.calls.size(), 0u) << kind;
  }
}

TEST(CollectionTest, SwitchesAnswerAsTheFamilySays) {
  PolyCollection poly;
  LineCollection lines;
  PointCollection points;
  EXPECT_FALSE(poly.isLine());
  EXPECT_FALSE(poly.isDots());
  EXPECT_TRUE(lines.isLine());
  EXPECT_FALSE(lines.isDots());
  // Both kinds answer yes to isLine, so isDots has to be asked to tell points from lines.
  EXPECT_TRUE(points.isLine());
  EXPECT_TRUE(points.isDots());
}

TEST(CollectionTest, DecompositionConcatenatesTheChildrensPieces) {
  CallLog log;
  // Builds a child that splits into pieces with the given names; an empty list makes a child that
  // contributes nothing.
  auto make = [&log](char const* name, std::vector<std::string> pieces) {
    auto* r = new RecordingPrimitive(name, &log);
    r->pieces = std::move(pieces);
    return r;
  };
  PolyCollection poly;
  poly.add_primitive(make("cylinder", {"q1", "q2"}));
  poly.add_primitive(make("empty", {}));
  poly.add_primitive(make("sphere", {"t1", "t2", "t3"}));
  // This counts children, not pieces: three here, although decomposition yields 2 + 0 + 3 = 5.
  EXPECT_EQ(poly.GetNumberOfSimplePrimitives(), 3);
  auto pieces = poly.GetSimplePrimitives(Volume(), matrix(4, kdelta), Cartesian(), -1, -1);
  ASSERT_EQ(pieces.size(), 5u);
  std::string names;
  for (Primitive* p : pieces) {
    names += glyphtest::PostScriptText(*p);
    // The caller owns the pieces and has to delete them, separately from the children, which stay
    // with the collection.
    delete p;
  }
  EXPECT_EQ(names, "q1 ps\nq2 ps\nt1 ps\nt2 ps\nt3 ps\n");
  // Five deletions are the five pieces; had the children gone too, the count would be eight.
  EXPECT_EQ(log.destroyed, 5);  // the children are still there

  LineCollection lines;
  lines.add_primitive(new LineElement({Cartesian(0, 0, 0, 1), Cartesian(1, 0, 0, 1)}, kRed,
                                      Cartesian(), 1.0, 1.0));
  // A length of 1.1 splits into three dashes, which with the single solid line makes the four
  // pieces expected below.
  auto* dashed = new DashLineElement({Cartesian(0, 0, 0, 1), Cartesian(1.1, 0, 0, 1)}, kBlue,
                                     Cartesian(), 1.0, 1.0);
  lines.add_primitive(dashed);
  auto line_pieces = lines.GetSimplePrimitives(Volume(), matrix(4, kdelta), Cartesian());
  EXPECT_EQ(line_pieces.size(), 4u);  // one line, three dashes
  EXPECT_EQ(lines.GetNumberOfSimplePrimitives(), 2);
  for (Primitive* p : line_pieces) delete p;
}

TEST(CollectionTest, WritersPassTheCallToEachChildInOrder) {
  CallLog log;
  PolyCollection poly;
  LineCollection lines;
  for (char const* name : {"a", "b"}) poly.add_primitive(new RecordingPrimitive(name, &log));
  for (char const* name : {"c", "d"}) lines.add_primitive(new RecordingPrimitive(name, &log));
  // The output carries the children's own names, so each child was asked to write itself rather
  // than being decomposed first.
  EXPECT_EQ(glyphtest::PostScriptText(poly), "a ps\nb ps\n");
  EXPECT_EQ(glyphtest::PovrayText(poly), "a pov\nb pov\n");
  EXPECT_EQ(glyphtest::PostScriptText(lines), "c ps\nd ps\n");
  EXPECT_EQ(glyphtest::PovrayText(lines), "c pov\nd pov\n");
}

TEST(CollectionTest, PointCollectionWritesThroughItsPieces) {
  CallLog log;
  PointCollection points;
  for (char const* name : {"a", "b"}) {
    auto* r = new RecordingPrimitive(name, &log);
    // The piece is named "a1" where the child is "a", so the output shows which of the two did the
    // writing.
    r->pieces = {std::string(name) + "1"};
    points.add_primitive(r);
  }
  EXPECT_EQ(glyphtest::PovrayText(points), "a1 pov\nb1 pov\n");
  EXPECT_EQ(glyphtest::PostScriptText(points), "a1 ps\nb1 ps\n");
}

TEST(CollectionTest, DeletingACollectionDeletesEachChildOnce) {
  for (int kind = 0; kind < 3; ++kind) {
    CallLog log;
    // Deleted through the base pointer below, so the children are released only if the destructor
    // is virtual.
    Primitive* collection = nullptr;
    auto child = [&log](char const* name) { return new RecordingPrimitive(name, &log); };
    if (kind == 0) {
      auto* c = new PolyCollection;
      for (char const* n : {"a", "b", "c"}) c->add_primitive(child(n));
      collection = c;
    } else if (kind == 1) {
      auto* c = new LineCollection;
      for (char const* n : {"a", "b", "c"}) c->add_primitive(child(n));
      // A null child is accepted and passed over on deletion: the expected log is the same three
      // entries as for the other kinds.
      c->add_primitive(nullptr);
      collection = c;
    } else {
      auto* c = new PointCollection;
      for (char const* n : {"a", "b", "c"}) c->add_primitive(child(n));
      collection = c;
    }
    delete collection;
    // Checks order as well as number: the children go in the order they were added, with one entry
    // for each.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a delete", "b delete", "c delete"})) << kind;
  }
}

}  // namespace
