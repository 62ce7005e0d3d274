/*
 * Draw rebuilds one display object from the pair list and the style settings: it first removes its
 * earlier output, then adds one line and one poly collection, then the labels. Selection by tag
 * and scaling sit in two lambdas used by both the vector and label loops, so a label follows its
 * vector as drawn. The collections and labels are recorded per target in made_, and the next Draw
 * on that target uses the record to decide what it may delete. Setters change only the settings,
 * so they show at the next Draw.
 */
#include "appservices/hueworks/qelvectors.h"

#include <algorithm>
#include <cctype>

#include "primitives/arrows.h"
#include "primitives/cdisplayobject.h"
#include "primitives/collections.h"
#include "primitives/cylinders.h"
#include "primitives/lines.h"
#include "primitives/text.h"
#include "support/huemath/rgbreps.h"

namespace {

// Leading blanks, then digits only; no number gives 0.
unsigned int FontSize(std::string const& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // " 14pt" gives 14 and "pt14" gives 0: reading stops at the first character that is not a digit.
  unsigned int size = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    size = size * 10 + static_cast<unsigned int>(text[i] - '0');
  return size;
}

template <class T>
bool Contains(std::vector<T> const& list, T const& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

QelVectors::QelVectors(int kind, int secondParameter, int tagSwitch)
    : Connectivity2(kind, secondParameter, tagSwitch),
      fontFamily(""),
      fontWeight("medium"),
      fontSlant("r"),
      fontSize("14"),
      vectorColour{1.0, 1.0, 1.0},
      vectorStyle(2),
      labelMode(1),
      lineWidth(2),
      labelColour("complement"),
      arrowHead(0),
      dashLength(0.2),
      dashParity(1),
      coneRadiusMode(0),
      coneRadius(0.2),
      coneRadiusFactor(0.2),
      cylinderRadius(0.2) {}

QelVectors::QelVectors(const QelVectors& other) : Connectivity2(other) {
  *this = other;
}

// made_ is left alone: each object keeps the record of its own drawings, so no primitive is
// deleted through two objects.
QelVectors& QelVectors::operator=(const QelVectors& other) {
  if (this == &other) return *this;
  Connectivity2::operator=(other);
  fontFamily = other.fontFamily;
  fontWeight = other.fontWeight;
  fontSlant = other.fontSlant;
  fontSize = other.fontSize;
  std::copy(other.vectorColour, other.vectorColour + 3, vectorColour);
  vectorStyle = other.vectorStyle;
  labelMode = other.labelMode;
  lineWidth = other.lineWidth;
  labelColour = other.labelColour;
  arrowHead = other.arrowHead;
  dashLength = other.dashLength;
  dashParity = other.dashParity;
  coneRadiusMode = other.coneRadiusMode;
  coneRadius = other.coneRadius;
  coneRadiusFactor = other.coneRadiusFactor;
  cylinderRadius = other.cylinderRadius;
  return *this;
}

QelVectors::~QelVectors() = default;

void QelVectors::SetConeRadius(int mode, double radius, double factor) {
  coneRadiusMode = mode;
  if (radius > 0) coneRadius = radius;
  if (factor > 0) coneRadiusFactor = factor;
}

void QelVectors::SetCylinderRadius(double radius) {
  if (radius > 0) cylinderRadius = radius;
}

void QelVectors::SetLabel(int mode, std::string const& colour) {
  labelMode = mode;
  labelColour = colour;
}

void QelVectors::SetFont(std::string const& family, std::string const& weight,
                         std::string const& slant, std::string const& size) {
  fontFamily = family;
  fontWeight = weight;
  fontSlant = slant;
  fontSize = size;
}

void QelVectors::SetVectorColour(std::vector<double> const& colour) {
  if (colour.size() < 3) return;
  std::copy(colour.begin(), colour.begin() + 3, vectorColour);
}

int QelVectors::Draw(Displayobject& target, std::vector<int>& tagList, bool useTags,
                     std::vector<double> scales, int scaleMode) {
  // What the last drawing here made goes once the target no longer lists it; what it no longer
  // listed before may have another owner by now.
  std::vector<Primitive*> const listedPrims = target.GetPrimitives();
  // Both lists are taken before the target is emptied, as afterwards nothing would tell what it
  // still held.
  std::vector<SimpleText*> const listedLabels = target.GetTextPrimitives();
  target.clear_prims();
  target.DeleteText();
  // A target not drawn to before gets an empty record here, so the two loops do nothing.
  Made& made = made_[&target];
  for (Primitive* p : made.prims)
    if (Contains(listedPrims, p)) delete p;
  for (SimpleText* t : made.labels)
    if (Contains(listedLabels, t)) delete t;
  made = Made();

  auto* lines = new LineCollection();
  auto* polys = new PolyCollection();
  // useTags with an empty list therefore draws nothing, while an empty list without it draws
  // everything.
  bool const filtering = useTags || !tagList.empty();
  auto takesPart = [&](int i) { return !filtering || Contains(tagList, GetTag(i)); };
  // The first end stays put and only the second moves: from 0 to 4 with scale 0.5, the vector ends
  // at 2. In mode 2 a negative tag, or one past the end of scales, keeps the full length.
  auto ends = [&](int i, Cartesian& p0, Cartesian& p1) {
    SimpleConnection const& c = drawables[i];
    p0 = c.first;
    p1 = c.second;
    int const tag = GetTag(i);
    if (scaleMode == 1 && !scales.empty())
      p1 = p0 + (c.second - p0) * scales[0];
    else if (scaleMode == 2 && tag >= 0 && tag < int(scales.size()))
      p1 = p0 + (c.second - p0) * scales[tag];
  };

  int const n = int(drawables.size());
  for (int i = 0; i < n; ++i) {
    if (!takesPart(i)) continue;
    Cartesian p0, p1;
    ends(i, p0, p1);
    std::vector<Cartesian> const v = {p0, p1};
    // In mode 1 the length after scaling counts: a drawn length of 10 with factor 0.2 gives a
    // radius of 2.
    double const coneR = coneRadiusMode == 1 ? (p1 - p0).length() * coneRadiusFactor : coneRadius;
    auto dashed = [&](DashCylinderElement* d) {
      d->SetDashLength(dashLength);  // its parity is the element's own, 1
      return d;
    };
    auto withHeads = [&](bool dashedShaft) {
      bool const second = arrowHead == 0 || arrowHead == 2;
      bool const first = arrowHead == 1 || arrowHead == 2;
      // Each head takes a quarter of the vector. For 0 to 8 with both heads, the shaft runs from 2
      // to 6 and the cones from 6 to 8 and from 2 to 0; an end without a head keeps the shaft at
      // full reach.
      Cartesian const e1 = 0.75 * p1 + 0.25 * p0;
      Cartesian const e0 = 0.75 * p0 + 0.25 * p1;
      std::vector<Cartesian> const shaft = {first ? e0 : p0, second ? e1 : p1};
      if (dashedShaft)
        polys->add_primitive(dashed(
            new DashCylinderElement(shaft, vectorColour, shaft[0], cylinderRadius, 1.0, 8, 0)));
      else
        polys->add_primitive(
            new CylinderElement(shaft, vectorColour, shaft[0], cylinderRadius, 1.0, 8, 0));
      if (second) polys->add_primitive(new ConeElement({e1, p1}, vectorColour, e1, coneR, 1.0, 8, 0));
      if (first) polys->add_primitive(new ConeElement({e0, p0}, vectorColour, e0, coneR, 1.0, 8, 0));
    };
    // Line styles go to the line collection and solid shapes to the poly collection. An unlisted
    // style adds nothing, yet labels are still placed.
    switch (vectorStyle) {
      case 1:
        lines->add_primitive(new LineElement(v, vectorColour, p0, lineWidth, 1.0));
        break;
      case 2: {
        auto* d = new DashLineElement(v, vectorColour, p0, lineWidth, 1.0);
        d->SetDashLength(dashLength);
        lines->add_primitive(d);
        break;
      }
      case 3:
        lines->add_primitive(new ArrowElement(v, vectorColour, p0, lineWidth, 1.0, arrowHead));
        break;
      case 4: {
        auto* d = new DashArrowElement(v, vectorColour, p0, lineWidth, 1.0, arrowHead);
        d->SetDashLength(dashLength);
        lines->add_primitive(d);
        break;
      }
      case 5:
        polys->add_primitive(new CylinderElement(v, vectorColour, p0, cylinderRadius, 1.0, 8, 0));
        break;
      case 6:
        withHeads(false);
        break;
      case 7:
        polys->add_primitive(new ConeElement(v, vectorColour, p0, coneR, 1.0, 8, 0));
        break;
      case 8:
        polys->add_primitive(
            dashed(new DashCylinderElement(v, vectorColour, p0, cylinderRadius, 1.0, 8, 0)));
        break;
      case 9:
        withHeads(true);
        break;
      default:
        break;
    }
  }
  lines->SetSize(lineWidth);
  target.add_primitive(lines);
  target.add_primitive(polys);
  // Both collections are recorded even when no vector took part, so that the next Draw can delete
  // them.
  made.prims = {lines, polys};

  if (labelMode != 0) {
    // Looked up once for all the labels; "default" bypasses the result below.
    std::vector<double> colour = RGBReps::GetColour(labelColour);
    if (colour.size() < 3) colour.assign(3, 1.0);  // no background colour known yet
    for (int i = 0; i < n; ++i) {
      if (!takesPart(i) || labelMode < 1 || labelMode > 3) continue;
      Cartesian p0, p1;
      ends(i, p0, p1);
      Cartesian const at = labelMode == 1 ? Cartesian::MidPoint(p0, p1) : labelMode == 2 ? p0 : p1;
      // The family and size given here last only until the setters below apply the font fields.
      auto* label = new Text(at, drawables[i].label, at, 1.0, "times", 14, "", "");
      if (labelColour == "default")
        label->SetDefaultColour();
      else
        label->SetColour(float(colour[0]), float(colour[1]), float(colour[2]), 1.0f);
      target.add_text_primitive(label);
      label->SetFontFamily(fontFamily);
      label->SetFontWeight(fontWeight);
      label->SetFontSlant(fontSlant);
      // A size text without leading digits passes 0 on.
      label->SetFontSize(FontSize(fontSize));
      made.labels.push_back(label);
    }
  }
  return 1;
}
