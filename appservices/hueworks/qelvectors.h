#ifndef QEL_APPSERVICES_HUEWORKS_QELVECTORS_H
#define QEL_APPSERVICES_HUEWORKS_QELVECTORS_H

// A labelled pair list that draws itself as vectors from each connection's first point
// towards its second: lines, dashed lines, line arrows, cylinders, cones, dashed cylinders, or
// cylinders with cone heads, each optionally labelled.

#include <map>
#include <string>
#include <vector>

#include "molecule/connectivity2.h"
#include "qel_export.h"

class Displayobject;
class Primitive;
class SimpleText;

class QEL_EXPORT QelVectors : public Connectivity2 {
 public:
  std::string fontFamily;
  std::string fontWeight;
  std::string fontSlant;
  std::string fontSize;  // a decimal number
  double vectorColour[3];
  // 1 line, 2 dashed line, 3 line arrow, 4 dashed line arrow, 5 cylinder, 6 cylinder with cone
  // heads, 7 cone, 8 dashed cylinder, 9 dashed cylinder with cone heads; others nothing.
  int vectorStyle;
  int labelMode;  // 0 none, 1 midpoint, 2 first point, 3 second point; others no label
  int lineWidth;
  std::string labelColour;  // a colour name; "default" is the default against the background
  // Line arrows: 0 head at the second end, 1 at the first, other both. Cone heads: 0 second,
  // 1 first, 2 both, other none.
  int arrowHead;
  double dashLength;
  int dashParity;
  int coneRadiusMode;  // 1: the vector's length times the factor; other: the radius
  double coneRadius;
  double coneRadiusFactor;
  double cylinderRadius;

  QelVectors(int kind, int secondParameter, int tagSwitch);
  // Pairs and settings only: what a drawing made stays with the original.
  QelVectors(const QelVectors& other);
  QelVectors& operator=(const QelVectors& other);
  // What is still listed in a target stays alive: the target may still draw it.
  ~QelVectors();

  void SetVectorStyle(int style) { vectorStyle = style; }
  void SetLineWidth(int width) { lineWidth = width; }
  // The mode always; radius and factor only when above 0.
  void SetConeRadius(int mode, double radius, double factor);
  void SetCylinderRadius(double radius);  // only above 0
  void SetArrowHead(int head) { arrowHead = head; }
  void SetLabel(int mode, std::string const& colour);
  void SetFont(std::string const& family, std::string const& weight, std::string const& slant,
               std::string const& size);
  void SetVectorColour(std::vector<double> const& colour);  // fewer than three: nothing

  // Empties the target (dropping what others put there, deleting what this object's last
  // drawing there made) and fills it with a line and a poly collection and the labels. With
  // useTags or a non-empty tag list, only connections whose tag is listed take part. Scale mode
  // 1 stretches every vector by scales[0], 2 by scales[tag]; a scale outside the list leaves
  // the vector as it is. Returns 1.
  int Draw(Displayobject& target, std::vector<int>& tags, bool useTags, std::vector<double> scales,
           int scaleMode);

 private:
  struct Made {
    std::vector<Primitive*> prims;
    std::vector<SimpleText*> labels;
  };
  std::map<Displayobject*, Made> made_;
};

#endif
