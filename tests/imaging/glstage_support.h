#ifndef QEL_TESTS_IMAGING_GLSTAGE_SUPPORT_H
#define QEL_TESTS_IMAGING_GLSTAGE_SUPPORT_H

// An off-screen context for each test, and GL feedback capture of what a call draws.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "imaging/glstage/offscreen.h"

namespace glstagetest {

class GLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer_ = std::make_unique<OffScreenBuffer>(kWidth, kHeight);
    ASSERT_EQ(buffer_->MakeCurrent(), 1);
  }
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

  static constexpr unsigned int kWidth = 64;
  static constexpr unsigned int kHeight = 48;
  std::unique_ptr<OffScreenBuffer> buffer_;
};

// A vertex of a feedback polygon, mapped back to object coordinates by the orthographic view
// that Feedback sets up.
struct FeedbackVertex {
  double x, y, z;
  float rgba[4];
  float st[2];
};
using FeedbackPolygon = std::vector<FeedbackVertex>;

// Runs `draw` in feedback mode `type` and returns the polygons it sent; each vertex takes
// `floats` values of the buffer, which `vertex` turns into a FeedbackVertex.
template <typename Vertex>
std::vector<FeedbackPolygon> CaptureFeedback(std::function<void()> const& draw, GLenum type,
                                             int floats, Vertex vertex) {
  std::vector<GLfloat> buffer(1 << 22);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), type, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  GLint used = glRenderMode(GL_RENDER);
  EXPECT_GE(used, 0) << "feedback buffer overflow";

  std::vector<FeedbackPolygon> polygons;
  for (GLint k = 0; k < used;) {
    GLint token = static_cast<GLint>(buffer[k++]);
    if (token != GL_POLYGON_TOKEN) {
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
    int count = static_cast<int>(buffer[k++]);
    FeedbackPolygon polygon;
    for (int v = 0; v < count; ++v, k += floats) polygon.push_back(vertex(&buffer[k]));
    polygons.push_back(polygon);
  }
  return polygons;
}

// Everything `draw` sends, as polygons in object coordinates. The view is orthographic over
// [-extent, extent] on every axis with an identity modelview; lighting is off unless `lit`.
inline std::vector<FeedbackPolygon> Feedback(std::function<void()> const& draw,
                                             double extent = 8.0, bool lit = false) {
  constexpr int kViewport = 512;
  glViewport(0, 0, kViewport, kViewport);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-extent, extent, -extent, extent, -extent, extent);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (lit) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
  } else {
    glDisable(GL_LIGHTING);
  }
  auto object = [extent](float window, double scale) {
    return (2.0 * window / scale - 1.0) * extent;
  };
  return CaptureFeedback(draw, GL_3D_COLOR_TEXTURE, 11, [&object](GLfloat const* f) {
    FeedbackVertex fv;
    fv.x = object(f[0], kViewport);
    fv.y = object(f[1], kViewport);
    fv.z = -object(f[2], 1.0);
    for (int c = 0; c < 4; ++c) fv.rgba[c] = f[3 + c];
    fv.st[0] = f[7];
    fv.st[1] = f[8];
    return fv;
  });
}

}  // namespace glstagetest

#endif
