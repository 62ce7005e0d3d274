/*
 * Places a textured rectangle at a fixed window position, whatever scene matrices are current.
 * Begin comes first and decides whether to draw at all. EnterWindow pushes the model-view matrix
 * that LeaveTexturing pops, so the two must be paired, with Quad between them; End closes the
 * draw.
 */
#include "primitives/windowquad.h"

#include <cmath>

#include "primitives/billboard.h"
#include "primitives/glheaders.h"

namespace qelwindowquad {

bool Begin() {
  glDisable(GL_CLIP_PLANE0);
  glDisable(GL_CLIP_PLANE1);
  GLint polygon_mode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygon_mode);
  if (polygon_mode[0] == GL_LINE) {
    End();
    return false;
  }
  return true;
}

void End() {
  glEnable(GL_CLIP_PLANE0);
  glEnable(GL_CLIP_PLANE1);
}

void EnterTexturing() {
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glPushAttrib(GL_FOG_BIT);
  glDisable(GL_FOG);
  glEnable(GL_BLEND);
}

void LeaveTexturing() {
  glPopMatrix();
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Restores the fog group alone, so the enables set above survive it.
  glPopAttrib();
}

Corners EnterWindow(double x, double y, double width, double height) {
  glPushMatrix();
  glLoadIdentity();
  GLdouble p[16];
  glGetDoublev(GL_PROJECTION_MATRIX, p);
  // The view volume's width and height at the near plane of a column-major projection.
  double const sx = (p[12] + 1.0) / p[0] - (p[12] - 1.0) / p[0];
  double const sy = (p[13] + 1.0) / p[5] - (p[13] - 1.0) / p[5];
  double const k = SimpleBillBoard::GetMagnification();
  double near = 1.0;
  // For an orthographic projection this is the near distance. With p[10] close to 0 the division
  // would blow up, so 1 stays.
  if (std::fabs(p[10]) > 1e-7) near = (p[14] + 1.0) / p[10];
  // Moves the origin of the fractions to the window centre: x = 0, the left edge, becomes -0.5.
  double const m = x - 0.5, n = y - 0.5;
  return Corners{k * sx * m, k * sy * n, k * sx * (m + width), k * sy * (n + height), -3.0 - near};
}

void Quad(Corners const& c) {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3d(c.x0, c.y0, c.z);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3d(c.x1, c.y0, c.z);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3d(c.x1, c.y1, c.z);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3d(c.x0, c.y1, c.z);
  glEnd();
}

}  // namespace qelwindowquad
