#ifndef QEL_SURFACE_CXXSURFACE_H
#define QEL_SURFACE_CXXSURFACE_H

#include <map>
#include <string>
#include <vector>

#include "qel_export.h"
#include "surface/CXXCoord.h"
#include "surface/CXXSurfaceVertex.h"
#include "surface/CXXTriangle.h"
#include "surface/mmdb_names.h"
#include "surface/surface_storage.h"

class CXXSphereElement;

// A triangulated surface whose vertices carry named properties of three kinds: vectors
// (CXXCoord), scalars (double) and untyped pointers. Each kind has its own map from name to
// handle; handles count from 1 in the order of registration and are never removed or renumbered
// for the life of the surface (init keeps them). Standard names: vectors "vertices",
// "accessibles", "normals", "colour"; scalars "potential", "gproperty1", "gproperty2"; pointer
// "atom" (an mmdb atom, not owned).
//
// Vertex, triangle and corner numbers are the caller's to keep in range, except where an
// operation says it grows the vertex list.
class QEL_EXPORT CXXSurface {
 public:
  CXXSurface();
  // A surface read from a GRASP file; one that cannot be opened stays empty.
  explicit CXXSurface(std::string graspFile);
  // Surfaces computed on creation by calculateFromAtoms; note that the reals come as delta,
  // then probe radius. Defaults: probe 1.4, delta pi/6, no blend. Texts become new selections.
  CXXSurface(CMMDBManager* manager, std::string selection, std::string context, double delta,
             double probeRadius, bool blend);
  CXXSurface(CMMDBManager* manager, std::string selection, std::string context);
  CXXSurface(CMMDBManager* manager, std::string selection);
  CXXSurface(CMMDBManager* manager, int selHnd, int contextSelHnd, double delta,
             double probeRadius, bool blend);
  CXXSurface(CMMDBManager* manager, int selHnd, double delta, double probeRadius, bool blend);
  CXXSurface(CMMDBManager* manager, int selHnd);
  ~CXXSurface();

  // Empties both lists and sets the counter to 0; names, handles and the model stay. Returns 0.
  int init();

  int numberOfVertices() const { return static_cast<int>(vertexList.size()); }
  int numberOfTriangles() const { return static_cast<int>(triangleList.size()); }
  // Vertex number at a corner (0, 1, 2) of a triangle.
  int vertex(int triangle, int corner) const { return triangleList[triangle].element(corner); }
  const CXXTriangle& getTriangle(int triangle) const { return triangleList[triangle]; }
  CMMDBManager* getMMDBManager() const { return mmdbManager; }

  // Handle of a property, registering the name when it is missing.
  int getVectorHandle(std::string name);
  int getScalarHandle(std::string name);
  int getPointerHandle(std::string name);
  // Handle of a registered property, else -1; never registers.
  int getReadVectorHandle(std::string name) const;
  int getReadScalarHandle(std::string name) const;

  // Setters register a missing name. The bulk arrays hold one entry (three doubles for
  // vectors, stored with r = 0) per vertex touched.
  // Every existing vertex; the list does not grow. Return 0.
  int addPerVertexVector(std::string name, double* xyz);
  int addPerVertexScalar(std::string name, double* values);
  int addPerVertexPointer(std::string name, void** values);
  // Vertices first .. first + n - 1, growing the list to first + n when it is shorter.
  // Return the new vertex count.
  int updateWithVectorData(int n, std::string name, int first, double* xyz);
  int updateWithPointerData(int n, std::string name, int first, void** values);
  // n new vertices at the end.
  int extendWithVectorData(int n, std::string name, double* xyz);
  // All four components of c into vertex v, growing the list to v + 1. Returns the count.
  int setCoord(const std::string& name, int v, const CXXCoord& c);
  void setScalar(std::string name, int v, double& value);
  int setScalar(int handle, int v, double& value);

  // Readers never register a name.
  // Vertex v's four components into out (0s when v has none) and 0; 1 and out untouched when
  // the name is not a vector property.
  int getCoord(const std::string& name, int v, double* out) const;
  int getCoord(const std::string& name, int triangle, int corner, double* out) const;
  // 1 for a handle below 1 or above the number of vector names, else as above.
  int getCoord(int handle, int v, double* out) const;
  // 0.0 when unset or when the handle belongs to no scalar. Returns 0.
  int getScalar(int handle, int v, double& out) const;
  // Vertex v's pointer (null when unset) and 0; null and 1 for a name that is not registered.
  int getPointer(const std::string& name, int v, void** out) const;
  // The stored vector; a vertex without one gives a shared (0, 0, 0, 0).
  const CXXCoord& coordRef(int handle, int v) const;
  const CXXCoord& coordRef(int handle, int triangle, int corner) const;

  // Appends t; the counter stays, so the next extendTriangles writes over it. Returns 0.
  int addTriangle(const CXXTriangle& t);
  // Writes n triangles from ijk[3m .. 3m + 2] at the counter, each numbered by its position,
  // and cuts the list there. Returns the new counter.
  int extendTriangles(int* ijk, int n);
  // Appends the element's drawn vertices, renumbered from this surface's vertex count, and its
  // drawn facets. Mode 2, an atom's contact patch (vertices are probe centres): "vertices" on
  // the atom's own sphere, "accessibles" the vertex, "normals" outward from the centre, corners
  // reversed. Any other mode, a re-entrant patch on a probe sphere: "vertices" the vertex,
  // "accessibles" the probe centre, "normals" towards it. "atom" is the vertex's own atom, else
  // the element's. A facet with a corner that is not drawn is left out. Returns 0.
  int upLoadSphere(const CXXSphereElement& element, double probeRadius, int mode);
  // Appends the other surface's vertices and triangles, corners shifted by this vertex count;
  // each property map is taken from the other only when this one's is empty.
  int appendSurface(const CXXSurface& other);
  // Welds each vertex into the first kept one whose "vertices" and "normals" agree within
  // tolerance in all four components (differences rounded to single precision), then drops
  // triangles that no longer have three different corners.
  void compress(double tolerance);
  // "atom" of every vertex = the nearest atom of the selection (ties: the earlier). Returns 0.
  int assignAtom(CMMDBManager* manager, int selHnd);
  // "colour" from the element letter of each vertex's atom name. Returns 0.
  int colorByAssignedAtom();
  // "colour" of every vertex whose atom is in the selection = colours[its position]; grey
  // (0.5, 0.5, 0.5) otherwise. Returns 0, or the failed registration of "tmp_atom_int".
  int colorByColourArray(const std::vector<double*>& colours, CMMDBManager* manager, int selHnd);
  // Counts, areas and scalar ranges as text; prints nothing.
  std::string report() const;

  // The atom's "PerAtomRadius" from the surface's model, else the element's van der Waals radius.
  double getAtomRadius(CAtom* atom);
  // The atom's integer datum under the handle; a failed read prints why and gives 0.
  int getIntegerUDDataOfAtom(CAtom* atom, int handle);
  // A new atom selection in the manager, made from the whole text.
  int selectionStringToSelHnd(CMMDBManager* manager, std::string text);

  // Appends the analytic solvent-excluded surface of the selection, atom by atom, against the
  // context atoms that may bury it (the selection itself when none is given), then assigns and
  // colours atoms. Returns 0; 1, adding nothing, for a delta below 0.05 or a probe radius below
  // 0 (either not finite).
  int calculateFromAtoms(CMMDBManager* manager, int selHnd, int contextSelHnd, double probeRadius,
                         double delta, bool blend);
  int calculateFromAtoms(CMMDBManager* manager, int selHnd, double probeRadius, double delta,
                         bool blend);
  int calculateFromAtoms(CMMDBManager* manager, std::string selection, std::string context,
                         double probeRadius, double delta, bool blend);
  int calculateFromAtoms(CMMDBManager* manager, std::string selection, double probeRadius,
                         double delta, bool blend);

  // Appends the grid surface of the selection (probe radius, grid spacing; the context is not
  // used) with "vertices", "normals", nearest atoms and colours. Returns 0; 1, adding nothing,
  // when the grid surface refuses its input.
  int calculateQADFromAtoms(CMMDBManager* manager, int selHnd, int contextSelHnd,
                            double probeRadius, double spacing);
  int calculateQADFromAtoms(CMMDBManager* manager, int selHnd, double probeRadius, double spacing);
  int calculateQADFromAtoms(CMMDBManager* manager, std::string selection, std::string context,
                            double probeRadius, double spacing);
  int calculateQADFromAtoms(CMMDBManager* manager, std::string selection, double probeRadius,
                            double spacing);

  // Writes the surface as a GRASP "format=2" file. Returns 0, or 1 when it cannot be opened.
  int writeAsGrasp(std::string fileName);
  // Reads a GRASP file into this surface. The vertex and triangle lists are cut or lengthened
  // to the file's counts: vertices kept from before keep their values but lose their pointers,
  // and the file's data replaces what it carries. Returns 0; 1 when the file cannot be opened
  // (the surface unchanged); 2 for a broken file (records short or missing, counts that the
  // file cannot hold, corners outside the vertices), which leaves the surface empty.
  int readGraspFile(std::string fileName);

 protected:
  std::map<std::string, int> vectorHandles;
  std::map<std::string, int> scalarHandles;
  std::map<std::string, int> pointerHandles;
  std::vector<CXXTriangle, hullforge::LargeArrayAllocator<CXXTriangle>> triangleList;
  std::vector<CXXSurfaceVertex, hullforge::LargeArrayAllocator<CXXSurfaceVertex>> vertexList;
  CMMDBManager* mmdbManager = nullptr;  // not owned
  int triangleCount = 0;

 private:
  static int registerName(std::map<std::string, int>& handles, const std::string& name);
  static int readHandle(const std::map<std::string, int>& handles, const std::string& name);
  // appendSurface for a piece that is not needed afterwards: its vertices move, and it is left
  // empty.
  void appendTaking(CXXSurface& other);
  // The appending common to both: other's handles where this surface has none of a kind, and
  // other's triangles with their corners moved on by base.
  void adoptHandlesAndTriangles(const CXXSurface& other, int base);
  // Whether the analytic surface's per-atom pieces can be built and welded at the end of this
  // surface's lists with the result appending them would give.
  bool piecesFitInPlace() const;
  // compress for the vertices from firstVertex and the triangles from firstTriangle, which
  // name only those vertices: a piece appended in place welded as it would be on its own.
  void compressFrom(int firstVertex, int firstTriangle, double tolerance);
  // Lengthens the vertex list to n vertices when it is shorter.
  void growTo(int n);
};

#endif
