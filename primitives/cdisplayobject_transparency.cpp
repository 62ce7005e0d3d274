// Depth-sorted transparency across display objects: simple pieces cached between rebuilds,
// sorted back to front by the eye depth of their origins on every call.

#include <algorithm>
#include <chrono>
#include <iostream>

#include "imaging/glstage/frustum.h"
#include "primitives/cdisplayobject.h"
#include "primitives/glheaders.h"

namespace {

// One list of pieces per display object of the last rebuild, in its order. The pieces belong
// here until the next rebuild; the cache itself lives to the end of the process.
std::vector<std::vector<Primitive*>>& simple_prims() {
  static auto* cache = new std::vector<std::vector<Primitive*>>();
  return *cache;
}

using Clock = std::chrono::steady_clock;

void Report(char const* label, Clock::time_point from, Clock::time_point to) {
  std::cout << label << std::chrono::duration<double>(to - from).count() << "\n";
}

// The model-view as a matrix acting on column vectors: OpenGL keeps it column by column.
matrix EyeMatrix() {
  double m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  return matrix(4, 4, m).Transpose();
}

void ClearCache() {
  auto& cache = simple_prims();
  for (auto& pieces : cache)
    for (Primitive* p : pieces) delete p;
  cache.clear();
}

void FillCache(std::vector<Displayobject> const& objects, Volume const& clip) {
  auto& cache = simple_prims();
  for (Displayobject const& obj : objects) {
    cache.emplace_back();
    if (!obj.visible) continue;
    std::vector<Primitive*> all = obj.GetSurfacePrimitives();
    std::vector<Primitive*> const& prims = obj.GetPrimitives();
    all.insert(all.end(), prims.begin(), prims.end());
    matrix const R = obj.quat.getInvMatrix();
    for (Primitive const* p : all) {
      std::vector<Primitive*> pieces = p->GetSimplePrimitives(clip, R, obj.origin, -1, -1);
      cache.back().insert(cache.back().end(), pieces.begin(), pieces.end());
    }
  }
}

}  // namespace

bool sort_primitives(ZSortPrimitive const& a, ZSortPrimitive const& b) { return a.z < b.z; }

void DrawSortedTransparentPrimitives(std::vector<Displayobject> const& objects, int, double,
                                     double, std::vector<std::vector<double>> const&,
                                     std::vector<Cartesian> const&, bool, bool rebuild) {
  Clock::time_point const t0 = Clock::now();
  Volume const clip = GetFrontAndBackClippingPlanes();
  glEnable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  matrix const M = EyeMatrix();

  Clock::time_point t1 = Clock::now();
  if (rebuild) {
    ClearCache();
    t1 = Clock::now();  // the decomposition alone
    FillCache(objects, clip);
  }
  Clock::time_point const t2 = Clock::now();
  Report("Time for GetPrimitives", t1, t2);

  auto const& cache = simple_prims();
  std::vector<ZSortPrimitive> sorted;
  for (std::size_t j = 0; j < objects.size() && j < cache.size(); ++j) {
    Displayobject const& obj = objects[j];
    if (!obj.visible) continue;
    matrix const R = obj.quat.getInvMatrix();
    for (Primitive* p : cache[j]) {
      Cartesian const eye = M * (R * p->get_origin() + obj.origin);
      sorted.push_back({p, eye.z});
    }
  }
  Clock::time_point const t3 = Clock::now();
  Report("Time for setup sort", t2, t3);

  std::sort(sorted.begin(), sorted.end(), sort_primitives);
  Clock::time_point const t4 = Clock::now();
  Report("Time for sort", t3, t4);

  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  GLfloat const white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
  for (ZSortPrimitive const& entry : sorted) {
    Primitive* p = entry.prim;
    if (p->isLine()) {
      glDisable(GL_LIGHTING);
      glLineWidth(static_cast<float>(p->GetSize()));
    } else {
      glEnable(GL_LIGHTING);
    }
    p->set_draw_colour(nullptr);
    p->draw(nullptr, 0);
  }
  Clock::time_point const t5 = Clock::now();
  Report("Time for draw", t4, t5);
  Report("Time for transparency", t0, t5);
  glDepthMask(GL_TRUE);
}

std::vector<Primitive*> Displayobject::GetTransparentPrimitives() const {
  std::vector<Primitive*> out;
  for (Primitive* p : primitives)
    if (p->get_transparent() > 0) out.push_back(p);
  return out;
}
