/*
 * Turns point pairs into primitives and text labels on a display object. Both forms pass each pair
 * through MakeStyle, which picks the primitives for the style, and then make a second run over the
 * pairs for the labels. The first form gathers elements into collections, while the second adds
 * each primitive directly and can skip pairs by ID. Everything is allocated here with new and
 * handed to the display object or to a collection.
 */
#include "primitives/connectiondraw.h"

#include <algorithm>
#include <cstdlib>

#include "primitives/arrows.h"
#include "primitives/cdisplayobject.h"
#include "primitives/collections.h"
#include "primitives/cylinders.h"
#include "primitives/lines.h"
#include "primitives/text.h"
#include "support/huemath/rgbreps.h"

namespace {

// Fixed-size copy of a colour vector of any length: {0.2, 0.4} becomes 0.2, 0.4, 1 with alpha 1,
// and entries past the fourth are ignored.
struct Colour {
  double rgb[3];
  double alpha;
  explicit Colour(std::vector<double> const& c) {
    for (int i = 0; i < 3; ++i) rgb[i] = i < int(c.size()) ? c[i] : 1.0;
    alpha = c.size() > 3 ? c[3] : 1.0;
  }
};

// Mode 0 never arrives here, because both forms return before making labels; a mode such as 2
// falls through to the first end.
Cartesian LabelPoint(SimpleConnection const& c, int mode) {
  if (mode == 1) return Cartesian::MidPoint(c.first, c.second);
  if (mode == 3) return c.second;
  return c.first;
}

// The label point serves as both position and origin. The font values are starting ones that the
// callers replace, and the caller holds the pointer until it adds the label.
Text* MakeLabel(SimpleConnection const& c, int mode, std::string const& text) {
  Cartesian const at = LabelPoint(c, mode);
  return new Text(at, text, at, 1.0, "times", 14, "", "");
}

// The label colour of the first form: the default against the background, or a named one.
void ColourLabel(SimpleText* label, std::string const& name) {
  if (name.empty() || name == "default" || name == "complement") {
    label->SetDefaultColour();
    return;
  }
  std::vector<double> c = RGBReps::GetColour(name);
  // Pads a short result with 1 so that the three reads below stay in range.
  c.resize(3, 1.0);
  label->SetColour(float(c[0]), float(c[1]), float(c[2]), 1.0f);
}

// The stand-alone primitive or the collection element of one style.
template <class StandAlone, class Element, class... Args>
Primitive* Make(bool standAlone, Args const&... args) {
  // Both classes must accept the same argument list, as one call site serves the two forms.
  if (standAlone) return new StandAlone(args...);
  return new Element(args...);
}

// The primitives of one pair; stand-alone ones for the second form. Lines go to `lines`,
// solids to `solids`.
void MakeStyle(SimpleConnection const& c, Colour const& col, int style, int width,
               bool standAlone, std::vector<Primitive*>& lines, std::vector<Primitive*>& solids) {
  std::vector<Cartesian> const ends = {c.first, c.second};
  // A width of 5 gives a radius of 0.1.
  double const radius = width * 0.02;
  switch (style) {
    case 1:
      lines.push_back(Make<Line, LineElement>(standAlone, ends, col.rgb, c.first, width, col.alpha));
      break;
    case 2:
      lines.push_back(
          Make<DashLine, DashLineElement>(standAlone, ends, col.rgb, c.first, width, col.alpha));
      break;
    case 3:
      lines.push_back(
          Make<Arrow, ArrowElement>(standAlone, ends, col.rgb, c.first, width, col.alpha, 0));
      break;
    case 4:
      lines.push_back(Make<DashArrow, DashArrowElement>(standAlone, ends, col.rgb, c.first, width,
                                                        col.alpha, 0));
      break;
    case 5:
      // Cylinders and cones are the same classes in both forms; standAlone has no effect on styles
      // 5 and 6.
      solids.push_back(new Cylinder(ends, col.rgb, c.first, radius, col.alpha, 8, 0));
      break;
    case 6: {
      // Weighted towards the second end: from x = 0 to x = 10 the split lies at 7, so the cone
      // covers 7 to 10.
      Cartesian const mid = 0.3 * c.first + 0.7 * c.second;
      // The cone's radius is twice the shaft's, 0.2 against 0.1 for width 5. The shaft ends at the
      // split point, so it does not run through the cone.
      solids.push_back(new Cone({mid, c.second}, col.rgb, mid, 2 * radius, col.alpha, 8, 0));
      solids.push_back(new Cylinder({c.first, mid}, col.rgb, c.first, radius, col.alpha, 8, 0));
      break;
    }
    case 8: {
      // Make returns a plain Primitive pointer, so the cast is needed to reach the dash setting.
      // It holds only while DashCylinder derives from DashCylinderElement.
      auto* dash = static_cast<DashCylinderElement*>(Make<DashCylinder, DashCylinderElement>(
          standAlone, ends, col.rgb, c.first, radius, col.alpha, 8, 0));
      dash->SetDashLength(0.2);  // the odd dashes, its default parity: gaps at both ends
      solids.push_back(dash);
      break;
    }
    // Style 7 and unknown styles create nothing, but the callers still draw the labels.
    default:
      break;
  }
}

}  // namespace

void DrawSimpleConnection(Displayobject& obj, std::vector<SimpleConnection> const& lines,
                          std::vector<double> const& colour, int style, int width, int labelMode,
                          std::string const& labelColour, std::string const& family,
                          std::string const& weight, std::string const& slant,
                          std::string const& size) {
  Colour const col(colour);
  std::vector<Primitive*> lineItems, solidItems;
  for (SimpleConnection const& c : lines) MakeStyle(c, col, style, width, false, lineItems, solidItems);
  // Skipping an empty list keeps collections without children out of the display object.
  if (!lineItems.empty()) {
    auto* collection = new LineCollection();
    for (Primitive* p : lineItems) collection->add_primitive(p);
    // LineCollection draws with its own size, so the width given to each element would not take
    // effect without this.
    collection->SetSize(width);
    obj.add_primitive(collection);
  }
  if (!solidItems.empty()) {
    auto* collection = new PolyCollection();
    for (Primitive* p : solidItems) collection->add_primitive(p);
    obj.add_primitive(collection);
  }
  if (labelMode == 0) return;
  for (SimpleConnection const& c : lines) {
    Text* label = MakeLabel(c, labelMode, c.label);
    // This replaces the size from MakeLabel; the checks below let only non-empty settings override
    // the defaults.
    label->SetFontSize(18);
    if (!family.empty()) label->SetFontFamily(family);
    if (!weight.empty()) label->SetFontWeight(weight);
    if (!slant.empty()) label->SetFontSlant(slant);
    // atoi yields 0 for text that does not start with a number.
    if (!size.empty()) label->SetFontSize(static_cast<unsigned int>(std::atoi(size.c_str())));
    ColourLabel(label, labelColour);
    obj.add_text_primitive(label);
  }
}

void DrawSimpleConnection(Displayobject& obj, std::vector<SimpleConnection> const& lines,
                          std::vector<double> const& colour, int style, int width, int labelMode,
                          std::string const& labelColour, std::string const& family,
                          std::string const& weight, std::string const& slant,
                          std::string const& size, std::vector<int> const& ids,
                          std::vector<int> const& filter) {
  Colour const col(colour);
  // The index check comes before ids[i] is read, so with a filter a pair without an ID is skipped.
  // For ids {3, 7}, filter {7} and three pairs, only the second is drawn.
  auto drawn = [&](size_t i) {
    return filter.empty() ||
           (i < ids.size() && std::find(filter.begin(), filter.end(), ids[i]) != filter.end());
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!drawn(i)) continue;
    std::vector<Primitive*> made;
    // The same vector serves as both lists, which works because MakeStyle only appends; the
    // primitives keep their order of creation.
    MakeStyle(lines[i], col, style, width, true, made, made);
    for (Primitive* p : made) obj.add_primitive(p);
  }
  if (labelMode == 0) return;
  // A separate loop, so labels are added after all the primitives, under the same filter.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!drawn(i)) continue;
    // Labels interpret no markup: the colour goes on the label, not into its text.
    Text* label = MakeLabel(lines[i], labelMode, lines[i].label);
    // The label is still changed below, so the display object must keep this very pointer alive.
    obj.add_text_primitive(label);
    label->SetFontFamily(family);
    label->SetFontWeight(weight);
    label->SetFontSlant(slant);
    label->SetFontSize(static_cast<unsigned int>(std::atoi(size.c_str())));
    ColourLabel(label, labelColour);
  }
}
