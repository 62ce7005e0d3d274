/*
 * Turns display objects into RenderMan scene text, either by storing render primitives and writing
 * them later or by writing each one as soon as it is made. The walk over an object gathers its
 * primitives, surfaces and unit cell, has them converted by the factory, and passes each result to
 * one routine that either stores it or writes and frees it. Stored lists share an index with their
 * origins, rotations and side flags, so these are filled and emptied together. The header opens
 * the frame and the world and ends with the view transform, so objects must follow it and the tail
 * must come last.
 */
#include "export/ribbridge/renderinfo.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeinfo>

#include "export/ribbridge/ribfactory.h"
#include "export/ribbridge/ribwrite.h"
#include "maps/QelMap.h"
#include "maps/QelXMap.h"
#include "primitives/collections.h"
#include "primitives/exportframe.h"
#include "primitives/lines.h"
#include "support/huemath/rgbreps.h"
#include "surface/surface.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The most simple pieces asked of one drawable at a time.
constexpr int kChunk = 10000;

// Integers in plain decimal whatever locale the stream carries.
void Int(std::ostream& os, unsigned long v) { os << std::to_string(v); }

// The text of a RIB string without its quotes: a quote or backslash in a user's file name must
// not end the string and start statements of its own.
void Quoted(std::ostream& os, std::string const& text) {
  // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, do not turn negative and fall
  // into the control range below 0x20; they pass through unchanged.
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      os << '\\' << static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      // The escape has three octal digits even for small values, so a digit that follows in the
      // text cannot be taken as part of it. A newline, 10, gives 0, 1 and 2 and is written as
      // \012; 0x7f gives \177.
      char const octal[5] = {'\\', static_cast<char>('0' + (c >> 6)),
                             static_cast<char>('0' + ((c >> 3) & 7)),
                             static_cast<char>('0' + (c & 7)), '\0'};
      os << octal;
    } else {
      os << static_cast<char>(c);
    }
  }
}

// "a b".
void Ints(std::ostream& os, unsigned long a, unsigned long b) {
  Int(os, a);
  os << " ";
  Int(os, b);
}

// The texts as RIB strings joined by blanks, then "\n".
void Strings(std::ostream& os, std::initializer_list<std::string> texts) {
  char const* gap = "";
  for (std::string const& text : texts) {
    os << gap << '"';
    Quoted(os, text);
    os << '"';
    gap = " ";
  }
  os << "\n";
}

// The angle (degrees, for RIB's mirrored z) and axis of the view rotation. The identity has no
// axis of its own; it is written as a turn by 0 about z.
struct ViewTurn {
  explicit ViewTurn(Quat const& q) {
    std::vector<double> const& d = q.dvals();
    // Rounding can push the first component just past 1 or -1, where acos would return NaN and put
    // it in the file; hence the clamp.
    double const w = std::max(-1.0, std::min(1.0, d[0]));
    double const theta = 2.0 * std::acos(w);
    double const s = std::sin(theta / 2.0);
    // The sign is turned because z is mirrored: a first component of 0.7071 gives a theta of half
    // pi and an angle of -90. The axis below has its z negated for the same reason, so the two
    // must change together.
    angle = theta / -kPi * 180.0;
    // The axis is divided by s, which vanishes at both ends of the range: at 1 the angle is 0, at
    // -1 it is -360. Either way nothing turns, so any axis will do.
    if (std::fabs(s) < 1e-12) {
      x = 0.0;
      y = 0.0;
      z = 1.0;
    } else {
      x = d[1] / s;
      y = d[2] / s;
      z = -d[3] / s;
    }
  }
  void Write(std::ostream& os) const {
    WriteNumber(os, angle);
    os << " ";
    WriteNumber(os, x);
    os << " ";
    WriteNumber(os, y);
    os << " ";
    WriteNumber(os, z);
    os << "\n";
  }
  double angle, x, y, z;
};

double Gamma(float c, float gamma) { return std::pow(c, gamma); }

// Compares the exact dynamic type, so a class derived from either map type does not count as a map
// here and takes the ordinary route through the walk.
bool IsMap(Displayobject const& obj) {
  std::type_info const& t = typeid(obj);
  return t == typeid(QelMap) || t == typeid(QelXMap);
}

// Exact types again, while Members below also accepts derived classes. An object of a class
// derived from a collection is therefore asked for its simple pieces in the walk instead of being
// opened up.
bool IsCollection(Primitive const& p) {
  std::type_info const& t = typeid(p);
  return t == typeid(PolyCollection) || t == typeid(LineCollection) ||
         t == typeid(PointCollection);
}

// The pointers still belong to the collection, which is why the walk passes them on with
// deleteSources off. Anything that is not a collection gives an empty vector.
std::vector<Primitive*> Members(Primitive const& p) {
  if (auto const* c = dynamic_cast<PolyCollection const*>(&p)) return c->GetPrimitives();
  if (auto const* c = dynamic_cast<LineCollection const*>(&p)) return c->GetPrimitives();
  if (auto const* c = dynamic_cast<PointCollection const*>(&p)) return c->GetPrimitives();
  return {};
}

// The names keep the order of the colour table, and symmetry copies pick from them by index, so a
// change to the exclusions shifts the colours of the copies. The result may be empty, which the
// user of the names has to check before taking a remainder by its size.
std::vector<std::string> SymmetryColourNames() {
  static char const* const kExcluded[] = {"default", "green", "red",   "blue",
                                          "white",   "black", "yellow"};
  std::vector<std::string> names;
  int const n = RGBReps::GetNumberOfColours();
  for (int i = 0; i < n; ++i) {
    std::string const name = RGBReps::GetNameOfColour(static_cast<unsigned>(i));
    if (std::find(std::begin(kExcluded), std::end(kExcluded), name) == std::end(kExcluded))
      names.push_back(name);
  }
  return names;
}

// The cell's 12 edges and 8 corners from the coordinate origin, grey, size 2.
std::unique_ptr<PointCollection> UnitCell(std::vector<Cartesian> const& cell) {
  double const grey[4] = {0.5, 0.5, 0.5, 1.0};
  Cartesian const o(0.0, 0.0, 0.0, 1.0);
  Cartesian const a = cell[0] + o;
  Cartesian const b = cell[1] + o;
  Cartesian const c = cell[2] + o;
  auto collection = std::make_unique<PointCollection>();
  auto line = [&](Cartesian const& p, Cartesian const& q) {
    collection->add_primitive(new LineElement({p, q}, grey, p, 2.0, 1.0));
  };
  auto point = [&](Cartesian const& p) {
    collection->add_primitive(new PointElement(p, grey, p, 2.0, 1.0));
  };
  line(o, a);
  point(o);
  point(a);
  line(o, b);
  point(b);
  line(o, c);
  point(c);
  point(a + b);
  point(a + c);
  point(b + c);
  point(a + b + c);
  // Three edges left the origin above. Here each corner that is the sum of two vectors is joined
  // to the two single-vector corners it is made of, six edges, and the far corner to those three
  // sums, which makes twelve.
  line(a + b, a);
  line(a + c, a);
  line(a + b, b);
  line(b + c, b);
  line(a + c, c);
  line(b + c, c);
  line(a + b + c, a + b);
  line(a + b + c, a + c);
  line(a + b + c, b + c);
  return collection;
}

// In writing mode the primitive is written with the object's own frame (objectMatrix, its
// inverse rotation, made once by the caller rather than per primitive) and freed; else it joins
// the last render list.
void Emit(RenderPrimitive* r, Displayobject const& obj, matrix const& objectMatrix,
          std::vector<std::vector<RenderPrimitive*>>& renderLists, bool writeDirect,
          std::ofstream& rib, Volume const& volume, double lineScale, bool oneSided,
          bool backFace) {
  // After this call in writing mode the pointer is dead, so callers must take what they need from
  // it first. In list mode there must already be a list to append to, since back() on an empty
  // vector is undefined.
  if (writeDirect) {
    r->WriteRIB(rib, volume, objectMatrix, obj.origin, lineScale, oneSided, backFace);
    delete r;
  } else {
    renderLists.back().push_back(r);
  }
}

}  // namespace

// The switches and several settings have no initial value in the class, so they must be set here
// before anything reads them. The clipping distances and the fog have no effect until their
// switches are turned on. Gain and gamma of 1 leave colours as they are.
RenderInfo::RenderInfo(Displayobject const& obj, double lineScale_)
    : lineScale(lineScale_), viewRotation(0, 0, 0, -1, 0) {
  SetBackgroundColour(1, 1, 1);
  SetFormat(600, 600);
  samples = {0, 0};
  SetExposure(1, 1);
  clipping = {0, 0};
  SetDisplay("foo.tiff", "file", "rgba");
  SetProjection("orthographic");
  SetScreenWindow(-10, 10, -10, 10);
  fogOn = false;
  clippingOn = false;
  shadowsOn = false;
  axesOn = false;
  cameraDistance = 10;
  viewTranslation = Cartesian(0, 0, 0, 1);
  viewRotation = Quat(0, 0, 0, -1, 0);
  noBackground = false;
  viewMatrix = matrix(4, kdelta);
  CreateRenderMemoryStructures(obj, lineScale_, false, false);
}

RenderInfo::~RenderInfo() { ClearRenderLists(); }

void RenderInfo::ClearRenderLists() {
  for (std::vector<RenderPrimitive*>& list : renderLists)
    for (RenderPrimitive* r : list) delete r;
  // After the collections that point to them.
  for (Primitive* p : heldDots) delete p;
  // The emptied vectors keep a second call, such as the one from the destructor, from deleting the
  // same pointers again. Settings and lights are not touched.
  heldDots.clear();
  renderLists.clear();
  oneSidedFlags.clear();
  backFaceFlags.clear();
  origins.clear();
  rotations.clear();
}

void RenderInfo::CreateRenderMemoryStructures(Displayobject const& obj, double lineScale_,
                                              bool oneSided, bool backFace) {
  ClearRenderLists();
  AddRenderMemoryStructures(obj, lineScale_, oneSided, backFace);
}

void RenderInfo::AddRenderMemoryStructures(Displayobject const& obj, double lineScale_,
                                           bool oneSided, bool backFace) {
  // Only fills the stream parameter: it is never opened, and with writeDirect false the walk does
  // not write to it.
  std::ofstream unused;
  AddRenderMemoryStructures(obj, lineScale_, oneSided, backFace, false, unused);
}

void RenderInfo::CreateAndWriteRIBFileObjects(Displayobject const& obj, double lineScale_,
                                              bool oneSided, bool backFace, std::ofstream& rib) {
  AddRenderMemoryStructures(obj, lineScale_, oneSided, backFace, true, rib);
}

void RenderInfo::AddRenderMemoryStructures(Displayobject const& obj, double lineScale_,
                                           bool oneSided, bool backFace, bool writeDirect,
                                           std::ofstream& rib) {
  // Kept for the later writing of the lists: WriteRIBFileObjects uses this one value for every
  // list, so the latest walk decides it.
  lineScale = lineScale_;
  // The pieces are asked for in the walked object's own frame, whichever mode.
  matrix const objectMatrix = obj.quat.getInvMatrix();
  Cartesian const objectOrigin = obj.origin;
  // These five vectors grow by one entry together, since list i is later written with entry i of
  // the others. The list must exist before the first emit, which appends to the last one.
  if (!writeDirect) {
    origins.push_back(objectOrigin);
    rotations.push_back(objectMatrix);
    renderLists.emplace_back();
    oneSidedFlags.push_back(oneSided);
    // A one-sided list is stored with back faces off, whatever was asked for.
    backFaceFlags.push_back(oneSided ? false : backFace);
  } else if (oneSided) {
    // Opens an attribute block so that the sidedness ends with this object. Each way out of the
    // function has to close it: the early return for dotted maps and the end of the primitive
    // loop.
    rib << "AttributeBegin\n" << "Sides 1\n";
  }
  auto emit = [&](RenderPrimitive* r) {
    Emit(r, obj, objectMatrix, renderLists, writeDirect, rib, volume, lineScale, oneSided,
         backFace);
  };
  // A dot collection's dots are freed after it in writing mode, with the lists otherwise.
  auto emitDots = [&](RenderDotCollection* dots, bool ownsDots) {
    // The dot pointers are copied before emit, because in writing mode emit frees the collection
    // and they could no longer be asked for. The dots themselves must outlive the writing, as the
    // collection only points to them.
    std::vector<Primitive*> const held = ownsDots ? dots->GetPrimitives() : std::vector<Primitive*>();
    emit(dots);
    if (writeDirect) {
      for (Primitive* p : held) delete p;
    } else {
      heldDots.insert(heldDots.end(), held.begin(), held.end());
    }
  };

  // A map in dot style is drawn entirely as one collection and the walk ends here, so neither
  // symmetry copies nor a unit cell are made for it. The dots remain the map's own, hence false
  // for ownership.
  if (IsMap(obj) && static_cast<QelMap const&>(obj).GetLineStyle() == QelMap::DOTS) {
    if (RenderDotCollection* dots = RenderMapDots(static_cast<QelMap const&>(obj), lineScale))
      emitDots(dots, false);
    if (writeDirect && oneSided) rib << "AttributeEnd\n";
    return;
  }

  // A copy, so that surfaces can be appended below without changing the object's own list.
  std::vector<Primitive*> primitives = obj.GetPrimitives();
  std::vector<Primitive*> const& surfaces = obj.GetSurfacePrimitives();
  if (!surfaces.empty()) {
    auto const* first = dynamic_cast<surface const*>(surfaces.front());
    // The first surface decides for all of them: at style 1 its raw dots are emitted and no
    // surface joins the loop below; otherwise all surfaces do.
    if (first && first->GetStyle() == 1) {
      if (RenderDotCollection* dots = RenderSurfaceDots(first, lineScale)) emitDots(dots, true);
    } else {
      primitives.insert(primitives.end(), surfaces.begin(), surfaces.end());
    }
  }

  std::vector<std::string> const names = SymmetryColourNames();

  std::unique_ptr<PointCollection> cell;
  if (obj.GetDrawUnitCell() && obj.unit_cell.size() == 3) cell = UnitCell(obj.unit_cell);

  for (Primitive const* p : primitives) {
    if (IsCollection(*p)) {
      // Members go out in one call without chunks, and are not freed because their collection
      // still owns them.
      WriteOrCreateFromSimplePrims(obj, Members(*p), renderLists, writeDirect, false, rib, volume,
                                   lineScale, names, oneSided, backFace);
      continue;
    }
    int const n = p->GetNumberOfSimplePrimitives();
    // A surface's pieces follow the triangle range asked for, however many a triangle gives;
    // other drawables are counted by the pieces they return.
    bool const byRange = dynamic_cast<surface const*>(p) != nullptr;
    int start = 0;
    // For n = 25000 the starts are 0, 10000 and 20000. For n = 20000 the first bound allows three
    // rounds, but start < n stops after two; n = 0 gives none. The bound on k also ends the loop
    // when a drawable returns no pieces and start stands still.
    for (int k = 0; k < n / kChunk + 1 && start < n; ++k) {
      std::vector<Primitive*> const pieces =
          p->GetSimplePrimitives(volume, objectMatrix, objectOrigin, start, start + kChunk);
      // These pieces were made for this call, so they are freed as soon as they are converted,
      // which limits how many exist at once.
      WriteOrCreateFromSimplePrims(obj, pieces, renderLists, writeDirect, true, rib, volume,
                                   lineScale, names, oneSided, backFace);
      // If 10000 triangles came back as 15000 pieces, stepping by pieces would start the next
      // request at 15000 and skip 5000 triangles.
      start += byRange ? kChunk : static_cast<int>(pieces.size());
    }
  }

  // Closed before the unit cell, so in writing mode the cell's lines and points fall outside the
  // one-sided block.
  if (writeDirect && oneSided) rib << "AttributeEnd\n";

  // The cell's members go straight to the factory and not through WriteOrCreateFromSimplePrims, so
  // they get no symmetry copies.
  if (cell) {
    for (Primitive* member : cell->GetPrimitives())
      if (RenderPrimitive* r = Factory(member)) emit(r);
  }
}

void WriteOrCreateFromSimplePrims(Displayobject const& obj,
                                  std::vector<Primitive*> const& primitives,
                                  std::vector<std::vector<RenderPrimitive*>>& renderLists,
                                  bool writeDirect, bool deleteSources, std::ofstream& rib,
                                  Volume const& volume, double lineScale,
                                  std::vector<std::string> const& colourNames, bool oneSided,
                                  bool backFace) {
  matrix const objectMatrix = obj.quat.getInvMatrix();
  auto emit = [&](RenderPrimitive* r) {
    Emit(r, obj, objectMatrix, renderLists, writeDirect, rib, volume, lineScale, oneSided,
         backFace);
  };
  bool const copies = obj.GetDrawSymmetry() != 0;
  // The test for names guards the remainder by their count below, which would otherwise divide by
  // zero.
  bool const coloured = obj.GetDrawSymmetryColoured() != 0 && !colourNames.empty();
  for (Primitive* p : primitives) {
    RenderPrimitive* r = Factory(p);
    if (r) {
      emit(r);
      if (copies) {
        for (std::size_t s = 0; s < obj.symm_mat.size(); ++s) {
          matrix const& S = obj.symm_mat[s];
          // Each copy is built afresh from the source, since in writing mode emit has already
          // freed the first render primitive.
          RenderPrimitive* c = Factory(p);
          if (coloured && c->GetColourOverrideR()) {
            // Names repeat in turn when there are more matrices than names: with 3 names, matrix 4
            // takes name 1.
            std::string const& name = colourNames[s % colourNames.size()];
            double* colour =
                RGBReps::GetColourP(static_cast<unsigned>(RGBReps::GetColourNumber(name)));
            c->SetColourR(colour);
            delete[] colour;
          }
          std::vector<Cartesian> vertices = c->GetVerticesR();
          // The symmetry matrix acts on the coordinates as the pieces gave them; the object's own
          // rotation and origin are handed over separately when the copy is written.
          for (Cartesian& v : vertices) v = S * v;
          c->SetVerticesR(vertices);
          // The normals turn with the vertices: by S's own rotation, not its inverse, which
          // differs for any turn other than a half turn.
          matrix const turn = Quat(S).getMatrix();
          std::vector<Cartesian> normals = c->GetNormalsR();
          for (Cartesian& n : normals) {
            n = turn * n;
            // Brings the turned normal back to length 1, so that rounding in the matrix does not
            // carry into the shading.
            n.normalize(1.0);
          }
          c->SetNormalsR(normals);
          emit(c);
        }
      }
    }
    // Comes after the loop over the matrices because every copy is made from p. It also runs when
    // the factory returned null, so such sources are not leaked.
    if (deleteSources) delete p;
  }
}

RenderDotCollection* RenderSurfaceDots(surface const* s, double lineScale) {
  std::vector<Primitive*> dots = s->GetRawDots();
  if (dots.size() > 2)
    return new RenderDotCollection(dots, s->GetAlpha(), s->GetDotSpacing(),
                                   s->GetDotSize() * lineScale, true);
  for (Primitive* p : dots) delete p;
  return nullptr;
}

RenderDotCollection* RenderMapDots(QelMap const& map, double lineScale) {
  std::vector<Primitive*> const& primitives = map.GetPrimitives();
  // Must come first: front() below supplies the alpha and needs at least one primitive.
  if (primitives.empty()) return nullptr;
  return new RenderDotCollection(primitives, primitives.front()->GetAlpha(), map.GetDotSpacing(),
                                 map.GetDotSize() * lineScale, false);
}

// Settings

void RenderInfo::AddSearchpath(std::string const& kind, std::string const& path) {
  // A second path for the same kind replaces the first. The map is sorted, so the header writes
  // the kinds in alphabetical order and not in the order they were added.
  searchPaths[kind] = path;
}
void RenderInfo::SetFormat(unsigned width, unsigned height) { format = {width, height}; }
void RenderInfo::SetSamples(unsigned x, unsigned y) { samples = {x, y}; }
void RenderInfo::SetDisplay(std::string const& name, std::string const& type,
                            std::string const& mode) {
  output.name = name;
  output.type = type;
  output.mode = mode;
}
void RenderInfo::SetProjection(std::string const& p) { projection = p; }
void RenderInfo::SetScreenWindow(float left, float right, float bottom, float top) {
  screenWindow[0] = left;
  screenWindow[1] = right;
  screenWindow[2] = bottom;
  screenWindow[3] = top;
}
void RenderInfo::SetExposure(float gain, float gamma) { exposure = {gain, gamma}; }
void RenderInfo::SetClipping(float nearDistance, float farDistance) {
  clipping = {nearDistance, farDistance};
}
void RenderInfo::SetBackgroundColour(float r, float g, float b) {
  backgroundColour[0] = r;
  backgroundColour[1] = g;
  backgroundColour[2] = b;
}
void RenderInfo::SetFog(float r, float g, float b, float minDistance, float maxDistance) {
  fogColour[0] = r;
  fogColour[1] = g;
  fogColour[2] = b;
  fogMinDistance = minDistance;
  fogMaxDistance = maxDistance;
}
void RenderInfo::AddLight(std::string const& type, float r, float g, float b, float intensity,
                          Cartesian const& from, Cartesian const& to) {
  RMLight light;
  light.type = type;
  light.colour[0] = r;
  light.colour[1] = g;
  light.colour[2] = b;
  light.intensity = intensity;
  light.from = from;
  light.to = to;
  // The position in this vector decides the light's number in the file, counted from 1.
  lights.push_back(light);
}

// Writing

std::ofstream& RenderInfo::WriteRIBFile(std::ofstream& rib) const {
  // The three parts must keep this order: the header leaves the frame and world blocks open, the
  // objects are placed inside them, and the tail closes both. Callers that write objects directly
  // follow the same order by hand.
  WriteRIBFileHeader(rib);
  WriteRIBFileObjects(rib);
  WriteRIBFileTail(rib);
  return rib;
}

std::ofstream& RenderInfo::WriteRIBFileHeader(std::ofstream& rib) const {
  std::ostream& os = rib;
  float const gamma = exposure.second;
  float const left = screenWindow[0], right = screenWindow[1];
  float const bottom = screenWindow[2], top = screenWindow[3];
  auto three = [&](double a, double b, double c) {
    WriteNumber(os, a);
    os << " ";
    WriteNumber(os, b);
    os << " ";
    WriteNumber(os, c);
  };

  os << "FrameBegin 1\n";
  for (auto const& entry : searchPaths) {
    os << "Option \"searchpath\" ";
    Strings(os, {entry.first, entry.second});
  }
  os << "Format ";
  Ints(os, format.first, format.second);
  os << " 1\n";
  os << "PixelSamples ";
  Ints(os, samples.first, samples.second);
  os << "\n";
  os << "ShadingInterpolation \"smooth\"\n";
  os << "Display ";
  Strings(os, {output.name, output.type, output.mode});
  os << "Projection ";
  Strings(os, {projection});
  os << "ScreenWindow ";
  three(left, right, bottom);
  os << " ";
  WriteNumber(os, top);
  os << "\n";
  os << "Exposure ";
  WriteNumber(os, exposure.first);
  os << " ";
  WriteNumber(os, gamma);
  os << "\n";
  if (clippingOn) {
    os << "Clipping ";
    WriteNumber(os, clipping.first);
    os << " ";
    WriteNumber(os, clipping.second);
    os << "\n";
  }
  if (fogOn) {
    os << "\tAtmosphere \"qelfog\" \"background\" [";
    three(Gamma(fogColour[0], gamma), Gamma(fogColour[1], gamma), Gamma(fogColour[2], gamma));
    os << "] \"mindistance\" ";
    WriteNumber(os, fogMinDistance);
    os << " \"maxdistance\" ";
    WriteNumber(os, fogMaxDistance);
    os << "\n";
  }
  // Moves the scene away from the eye along z. A distance d from the eye is therefore z = d -
  // cameraDistance in what follows, which is why the background and the axes below subtract it.
  os << "Translate 0 0 ";
  WriteNumber(os, cameraDistance);
  os << "\n";
  WriteRIBMatrix(os, viewMatrix, "  ");
  os << "\tSurface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 1.0 \"Ks\" 1.0\n";
  if (shadowsOn) {
    os << "\tAttribute \"visibility\" \"trace\" [1]\n";
    os << "\tAttribute \"shade\" \"transmissionhitmode\" [\"primitive\"]\n";
    os << "\tAttribute \"visibility\" \"int transmission\" [1]\n";
  }
  os << "\tWorldBegin\n";
  os << "\tAttribute \"visibility\"\n";

  if (!noBackground) {
    // The background card stands 0.1 in front of the nearest active limit, so that it is neither
    // clipped nor beyond the end of the fog. With fog ending at 60, far clipping at 100 and the
    // camera at 10, it lies at 60 - 10 - 0.1 = 49.9. Without limits it is simply very far away.
    double depth = 100000000.0;
    if (fogOn && clippingOn) {
      depth = std::min(fogMaxDistance, clipping.second) - cameraDistance - 0.1;
    } else if (fogOn) {
      depth = fogMaxDistance - cameraDistance - 0.1;
    } else if (clippingOn) {
      depth = clipping.second - cameraDistance - 0.1;
    }
    // The block confines the card's light, colour and surface to the card, so that this light does
    // not shine on the scene, whose own lights are numbered from 1 again below.
    os << "\t\tAttributeBegin\n";
    os << "\t\tColor ";
    three(Gamma(backgroundColour[0], gamma), Gamma(backgroundColour[1], gamma),
          Gamma(backgroundColour[2], gamma));
    os << "\n";
    os << "          LightSource \"distantlight\" 1 \"lightcolor\" [";
    three(1.0, 1.0, 1.0);
    os << "] \"intensity\" [";
    WriteNumber(os, 1.0);
    os << "] \"from\" [0 0 -1000] \"to\" [0 0 0]\n";
    os << "          Surface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 1.0 \"Ks\" 0.0\n";
    os << "\t\tOpacity 1 1 1\n";
    os << "\t\tPolygon \"P\" [ ";
    // Widened by 50 on each side in x only: a window from -10 to 10 gives a card from -60 to 60,
    // while its y range is that of the window.
    double const corners[4][2] = {{left - 50.0, bottom},
                                  {left - 50.0, top},
                                  {right + 50.0, top},
                                  {right + 50.0, bottom}};
    for (int k = 0; k < 4; ++k) {
      three(corners[k][0], corners[k][1], depth);
      if (k < 3) os << " ";
    }
    os << " ] \"N\" [ 0 0 1 0 0 1 0 0 1 0 0 1]\n";
    os << "\t\tAttributeEnd\n";
  }

  unsigned long number = 1;
  for (RMLight const& light : lights) {
    // Writes everything the two kinds of distant light share. It stops after the last number of
    // "to", so the caller must add the closing bracket; toGap is the blank space before that
    // number.
    auto colourAndPlace = [&](char const* toGap) {
      os << " \"lightcolor\" [";
      three(light.colour[0], light.colour[1], light.colour[2]);
      os << "] \"intensity\" [";
      WriteNumber(os, light.intensity);
      os << "] \"from\" [";
      three(light.from.x, light.from.y, light.from.z);
      os << "] \"to\" [";
      WriteNumber(os, light.to.x);
      os << " ";
      WriteNumber(os, light.to.y);
      os << toGap;
      WriteNumber(os, light.to.z);
    };
    if (light.type == "distant" && shadowsOn) {
      os << "LightSource \"qelshadowdistant\" ";
      Int(os, number);
      colourAndPlace("  ");
      os << "] " << " \"shadowname\" [\"raytrace\"]" << " \"samples\" ";
      // The total per pixel: 4 by 4 gives 16, and the default of 0 by 0 gives 0.
      Int(os, static_cast<unsigned long>(samples.first * samples.second));
      os << " \"blur\" 0\n";
    } else if (light.type == "distant") {
      os << "LightSource \"distantlight\" ";
      Int(os, number);
      colourAndPlace(" ");
      os << "]\n";
    } else if (light.type == "ambient") {
      os << "LightSource \"ambientlight\" ";
      Int(os, number);
      os << " \"lightcolor\" [";
      three(light.colour[0], light.colour[1], light.colour[2]);
      os << "] \"intensity\" [";
      WriteNumber(os, light.intensity);
      os << "]\n";
    }
    // Counts lights of an unknown type too, though they write nothing: ambient, unknown, distant
    // gives the numbers 1 and 3.
    ++number;
  }

  ViewTurn const turn(viewRotation);
  if (axesOn) {
    // Weighted brightness of the background, used to keep the axes visible: below 0.5 they are
    // white, else black. Pure red gives 0.299 and white axes, pure green 0.587 and black ones.
    double const Y = 0.299 * backgroundColour[0] + 0.587 * backgroundColour[1] +
                     0.114 * backgroundColour[2];
    double const R = right;
    // Depth of the axes. By default they stand 0.15 R from the eye. With clipping they go near the
    // middle of the visible range: near 5, far 25, camera 10 and R 10 give 15 - 10 - 1 = 4. With
    // fog alone they stand one shaft length, 0.1 R, before its start. Clipping wins when both are
    // on.
    double zg = -cameraDistance + 0.15 * R;
    if (clippingOn) {
      zg = (clipping.first + clipping.second) / 2.0 - cameraDistance - 0.1 * R;
    } else if (fogOn) {
      zg = fogMinDistance - cameraDistance - 0.1 * R;
    }
    // A RIB cylinder runs along z, so these turns lay it along y, then x, and finally point it
    // backwards along z to match the mirrored z of the view.
    char const* const axisTurns[3] = {"\t\t\tRotate -90 1 0 0\n", "\t\t\tRotate 90 0 1 0\n",
                                      "\t\t\tRotate 180 0 1 0\n"};
    for (int k = 0; k < 3; ++k) {
      // Each axis has its own block; without it, the moves and turns of one axis would add to
      // those of the next.
      os << "\t\tAttributeBegin\n";
      os << (Y < 0.5 ? "\t\t        Color 1 1 1\n" : "\t\t        Color 0 0 0\n");
      os << "\t\t        Opacity 1 1 1\n";
      os << "\t\t\tTranslate ";
      three(0.75 * R, 0.75 * top, zg);
      os << "\n";
      os << "\t\t\tRotate ";
      turn.Write(os);
      // RIB applies the transform nearest the shape first: the shaft is laid along its axis, then
      // turned with the view, then moved to the upper right corner.
      os << axisTurns[k];
      os << "\t\t        Cylinder ";
      WriteNumber(os, 0.005 * R);
      os << " 0 ";
      WriteNumber(os, 0.1 * R);
      os << " 360\n";
      // Rounds off the shaft at the origin. The z limits lie far outside the radius, so the sphere
      // is whole; both spellings of the upper limit are the same number.
      os << "\t\t        Sphere ";
      WriteNumber(os, 0.005 * R);
      os << (k < 2 ? " -1e+008 1e+008 360\n" : " -1e+008 1e+08 360\n");
      // Moves to the end of the shaft so that the cone sits on it as the arrowhead. With R = 10
      // the shaft is 1 long and the cone adds 0.5.
      os << "\t\t\tTranslate 0 0 ";
      WriteNumber(os, 0.1 * R);
      os << "\n";
      os << "\t\t        Cone ";
      WriteNumber(os, 0.05 * R);
      os << " ";
      WriteNumber(os, 0.01 * R);
      os << " 360\n";
      os << "\t\tAttributeEnd\n";
    }
  }

  // Written last and outside any attribute block, so it holds for all objects up to the end of the
  // world but not for the background, lights or axes. Points are translated first and then
  // rotated; z is negated to agree with ViewTurn.
  os << "\t\tRotate ";
  turn.Write(os);
  os << "\t\tTranslate ";
  three(viewTranslation.x, viewTranslation.y, -viewTranslation.z);
  os << "\n";
  return rib;
}

std::ofstream& RenderInfo::WriteRIBFileObjects(std::ofstream& rib) const {
  for (std::size_t i = 0; i < renderLists.size(); ++i) {
    // Index i picks the matching entry from each parallel vector. The primitives stay in their
    // lists after writing, unlike in direct mode, where they are freed at once.
    bool const oneSided = oneSidedFlags[i];
    if (oneSided) rib << "AttributeBegin\n" << "Sides 1\n";
    for (RenderPrimitive* r : renderLists[i])
      r->WriteRIB(rib, volume, rotations[i], origins[i], lineScale, oneSided, backFaceFlags[i]);
    if (oneSided) rib << "AttributeEnd\n";
  }
  return rib;
}

std::ofstream& RenderInfo::WriteRIBFileTail(std::ofstream& rib) const {
  // Closes the WorldBegin and FrameBegin that the header opened, innermost first.
  rib << "\tWorldEnd\n" << "FrameEnd\n";
  return rib;
}

// Tells callers that only the stream route produces output; the RIRender functions below do
// nothing.
bool RenderInfo::hasRI() const { return false; }
void RenderInfo::RIRender(char const*) const {}
void RenderInfo::RIRenderHeader() const {}
void RenderInfo::RIRenderTail() const {}
void RenderInfo::RIRenderObjects() const {}
