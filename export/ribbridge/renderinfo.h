#ifndef QEL_EXPORT_RIBBRIDGE_RENDERINFO_H
#define QEL_EXPORT_RIBBRIDGE_RENDERINFO_H

// One RenderMan export job: the frame settings (image, display, camera, exposure, clipping,
// fog, shadows, lights, background card, axes gizmo, view) and one render list per display
// object, filled by the scene walk. The RIB text goes into a stream the caller opened; no
// renderer is run.

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "export/ribbridge/renderprimitive.h"
#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "geometry/volume.h"
#include "primitives/cdisplayobject.h"
#include "primitives/cprimitive.h"
#include "qel_export.h"

class QelMap;
class surface;

class QEL_EXPORT RenderInfo {
 public:
  struct QEL_EXPORT OutputParameters {
    std::string name;
    std::string type;
    std::string mode;
  };

  struct QEL_EXPORT RMLight {
    std::string type;  // "distant" or "ambient"; any other writes nothing
    float colour[3] = {0, 0, 0};
    float intensity = 0;
    Cartesian from;
    Cartesian to;
  };

  // Every default, then the object's render list (not one-sided, no back faces).
  RenderInfo(Displayobject const& obj, double lineScale);
  // The render primitives of the lists, and the dots they were given, are freed.
  ~RenderInfo();
  // The lists own their primitives.
  RenderInfo(RenderInfo const&) = delete;
  RenderInfo& operator=(RenderInfo const&) = delete;

  // Empties the lists and their records (freeing what they held), then adds the object's list.
  void CreateRenderMemoryStructures(Displayobject const& obj, double lineScale, bool oneSided,
                                    bool backFace);
  // One more render list for the object.
  void AddRenderMemoryStructures(Displayobject const& obj, double lineScale, bool oneSided,
                                 bool backFace);
  // The scene walk. With writeDirect the object's render primitives go straight into the
  // stream and are freed, and no list or record is added; otherwise nothing is written.
  void AddRenderMemoryStructures(Displayobject const& obj, double lineScale, bool oneSided,
                                 bool backFace, bool writeDirect, std::ofstream& rib);
  // The walk in writing mode; the caller writes the header before and the tail after.
  void CreateAndWriteRIBFileObjects(Displayobject const& obj, double lineScale, bool oneSided,
                                    bool backFace, std::ofstream& rib);

  // Setters store their arguments as given.
  void AddSearchpath(std::string const& kind, std::string const& path);
  void SetFormat(unsigned width, unsigned height);
  void SetSamples(unsigned x, unsigned y);
  void SetDisplay(std::string const& name, std::string const& type, std::string const& mode);
  void SetProjection(std::string const& projection);
  void SetScreenWindow(float left, float right, float bottom, float top);
  void SetExposure(float gain, float gamma);
  void SetClipping(float nearDistance, float farDistance);  // clippingOn is left as it is
  void SetBackgroundColour(float r, float g, float b);
  void SetFog(float r, float g, float b, float minDistance, float maxDistance);  // nor fogOn
  void AddLight(std::string const& type, float r, float g, float b, float intensity,
                Cartesian const& from, Cartesian const& to);

  // Each appends to the stream and returns it; nothing is flushed or closed.
  std::ofstream& WriteRIBFile(std::ofstream& rib) const;
  std::ofstream& WriteRIBFileHeader(std::ofstream& rib) const;
  std::ofstream& WriteRIBFileObjects(std::ofstream& rib) const;
  std::ofstream& WriteRIBFileTail(std::ofstream& rib) const;

  // The direct renderer interface; there is no renderer behind it.
  bool hasRI() const;
  void RIRender(char const* name) const;
  void RIRenderHeader() const;
  void RIRenderTail() const;
  void RIRenderObjects() const;

 protected:
  // Frees the lists' primitives and the dots, and empties the lists with their records.
  void ClearRenderLists();

  std::vector<std::vector<RenderPrimitive*>> renderLists;
  std::vector<bool> oneSidedFlags;
  std::vector<bool> backFaceFlags;
  double lineScale;

 public:
  Volume volume;

 protected:
  std::vector<Cartesian> origins;
  std::vector<matrix> rotations;
  float fogColour[3] = {0, 0, 0};
  float fogMinDistance = 0;
  float fogMaxDistance = 0;
  float backgroundColour[3];
  std::map<std::string, std::string> searchPaths;
  std::pair<unsigned, unsigned> format;
  std::pair<unsigned, unsigned> samples;
  std::pair<float, float> exposure;
  std::pair<float, float> clipping;
  OutputParameters output;
  std::string projection;
  float screenWindow[4];

 public:
  bool fogOn;
  bool clippingOn;
  bool shadowsOn;
  bool axesOn;
  float cameraDistance;
  Cartesian viewTranslation;

 protected:
  std::vector<RMLight> lights;

 public:
  Quat viewRotation;
  bool noBackground;
  matrix viewMatrix;

 protected:
  // The raw surface dots that stored dot collections point to; freed with the lists.
  std::vector<Primitive*> heldDots;
};

// Converts simple primitives and, when the object draws symmetry copies, one moved copy per
// symmetry matrix (recoloured by the names when the object colours them). In writing mode each
// render primitive is written with the object's inverse rotation and origin and freed; else it
// goes to the last render list. With deleteSources the primitives are freed afterwards.
QEL_EXPORT void WriteOrCreateFromSimplePrims(
    Displayobject const& obj, std::vector<Primitive*> const& primitives,
    std::vector<std::vector<RenderPrimitive*>>& renderLists, bool writeDirect,
    bool deleteSources, std::ofstream& rib, Volume const& volume, double lineScale,
    std::vector<std::string> const& colourNames, bool oneSided, bool backFace);

// A surface's raw dots as one multi-coloured collection at its alpha, spacing and dot size x
// line scale; null with two dots or fewer (those are freed). The collection points to the dots
// without owning them: whoever frees the collection frees its GetPrimitives after it.
QEL_EXPORT RenderDotCollection* RenderSurfaceDots(surface const* s, double lineScale);
// A map's own primitives as one collection in the first one's colour; null when it has none.
QEL_EXPORT RenderDotCollection* RenderMapDots(QelMap const& map, double lineScale);

#endif
