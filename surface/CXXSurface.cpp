#include "surface/CXXSurface.h"

CXXSurface::CXXSurface() = default;

CXXSurface::~CXXSurface() {
  triangleList.clear();
  vertexList.clear();
}

int CXXSurface::init() {
  triangleCount = 0;
  triangleList.clear();
  vertexList.clear();
  return 0;
}

int CXXSurface::registerName(std::map<std::string, int>& handles, const std::string& name) {
  auto const found = handles.find(name);
  if (found != handles.end()) return found->second;
  int const handle = static_cast<int>(handles.size()) + 1;
  handles.emplace(name, handle);
  return handle;
}

int CXXSurface::readHandle(const std::map<std::string, int>& handles, const std::string& name) {
  auto const found = handles.find(name);
  return found == handles.end() ? -1 : found->second;
}

int CXXSurface::getVectorHandle(std::string name) { return registerName(vectorHandles, name); }
int CXXSurface::getScalarHandle(std::string name) { return registerName(scalarHandles, name); }
int CXXSurface::getPointerHandle(std::string name) { return registerName(pointerHandles, name); }

int CXXSurface::getReadVectorHandle(std::string name) const {
  return readHandle(vectorHandles, name);
}

int CXXSurface::getReadScalarHandle(std::string name) const {
  return readHandle(scalarHandles, name);
}

void CXXSurface::growTo(int n) {
  if (n > numberOfVertices()) vertexList.resize(n);
}

int CXXSurface::addPerVertexVector(std::string name, double* xyz) {
  unsigned const h = getVectorHandle(name);
  for (size_t i = 0; i < vertexList.size(); ++i) vertexList[i].setXyz(h, xyz + 3 * i);
  return 0;
}

int CXXSurface::addPerVertexScalar(std::string name, double* values) {
  unsigned const h = getScalarHandle(name);
  for (size_t i = 0; i < vertexList.size(); ++i) vertexList[i].setScalar(h, values[i]);
  return 0;
}

int CXXSurface::addPerVertexPointer(std::string name, void** values) {
  unsigned const h = getPointerHandle(name);
  for (size_t i = 0; i < vertexList.size(); ++i) vertexList[i].setPointer(h, values[i]);
  return 0;
}

int CXXSurface::updateWithVectorData(int n, std::string name, int first, double* xyz) {
  unsigned const h = getVectorHandle(name);
  growTo(first + n);
  for (int k = 0; k < n; ++k) vertexList[first + k].setXyz(h, xyz + 3 * k);
  return numberOfVertices();
}

int CXXSurface::updateWithPointerData(int n, std::string name, int first, void** values) {
  unsigned const h = getPointerHandle(name);
  growTo(first + n);
  for (int k = 0; k < n; ++k) vertexList[first + k].setPointer(h, values[k]);
  return numberOfVertices();
}

int CXXSurface::extendWithVectorData(int n, std::string name, double* xyz) {
  return updateWithVectorData(n, name, numberOfVertices(), xyz);
}

int CXXSurface::setCoord(const std::string& name, int v, const CXXCoord& c) {
  unsigned const h = getVectorHandle(name);
  growTo(v + 1);
  vertexList[v].setCoord(h, c);
  return numberOfVertices();
}

void CXXSurface::setScalar(std::string name, int v, double& value) {
  setScalar(getScalarHandle(name), v, value);
}

int CXXSurface::setScalar(int handle, int v, double& value) {
  vertexList[v].setScalar(handle, value);
  return 0;
}

int CXXSurface::getCoord(const std::string& name, int v, double* out) const {
  int const h = readHandle(vectorHandles, name);
  if (h < 1) return 1;
  return getCoord(h, v, out);
}

int CXXSurface::getCoord(const std::string& name, int triangle, int corner, double* out) const {
  return getCoord(name, vertex(triangle, corner), out);
}

int CXXSurface::getCoord(int handle, int v, double* out) const {
  if (handle < 1 || handle > static_cast<int>(vectorHandles.size())) return 1;
  return vertexList[v].coordRef(handle).getXyzr(out);
}

int CXXSurface::getScalar(int handle, int v, double& out) const {
  out = handle < 1 ? 0.0 : vertexList[v].scalar(handle);
  return 0;
}

int CXXSurface::getPointer(const std::string& name, int v, void** out) const {
  int const h = readHandle(pointerHandles, name);
  if (h < 1) {
    *out = nullptr;
    return 1;
  }
  *out = vertexList[v].pointer(h);
  return 0;
}

const CXXCoord& CXXSurface::coordRef(int handle, int v) const {
  // A handle below 1 reads as 0, which no vertex holds.
  return vertexList[v].coordRef(handle < 1 ? 0u : static_cast<unsigned>(handle));
}

const CXXCoord& CXXSurface::coordRef(int handle, int triangle, int corner) const {
  return coordRef(handle, vertex(triangle, corner));
}

int CXXSurface::addTriangle(const CXXTriangle& t) {
  triangleList.push_back(t);
  return 0;
}

int CXXSurface::extendTriangles(int* ijk, int n) {
  int const first = triangleCount;
  triangleList.resize(first + n);
  for (int m = 0; m < n; ++m) {
    triangleList[first + m] = CXXTriangle(ijk[3 * m], ijk[3 * m + 1], ijk[3 * m + 2], first + m);
  }
  triangleCount = numberOfTriangles();
  return triangleCount;
}
