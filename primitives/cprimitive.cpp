/*
 * Holds the state and default behaviour shared by all primitives, along with small immediate-mode
 * helpers. Colour methods come in pairs, own colour or override, and differ in where alpha comes
 * from. The free functions change OpenGL state directly and restore only part of it, so callers
 * should set width, colour and texture mode again before drawing anything else.
 */
#include "primitives/cprimitive.h"

#include "geometry/streamnum.h"
#include "imaging/glstage/textures.h"
#include "primitives/glheaders.h"

// Static, so one setting holds for the whole program.
int RenderQuality::render_quality = 0;
int RenderQuality::ribbon_quality = 0;

bool force_load_textures = false;

// Only sets the flag, which stays on until UnForceLoadTextures clears it; no texture is loaded
// here.
void ForceLoadTextures() { force_load_textures = true; }
void UnForceLoadTextures() { force_load_textures = false; }

Primitive::Primitive()
    : colour{1.0, 1.0, 1.0},
      textured(0),
      alpha(1.0),
      size(1.0),
      transparent(0),
      colour_override(0) {}

Primitive::~Primitive() = default;

void Primitive::SetAlpha(double a) { alpha = a; }
void Primitive::set_transparent(int t) { transparent = t; }
bool Primitive::isLine() const { return false; }
bool Primitive::isDots() const { return false; }

std::vector<Primitive*> Primitive::GetSimplePrimitives(Volume const&, matrix const&,
                                                       Cartesian const&, int, int) const {
  return {};
}

// Counts the primitive itself, even though the default GetSimplePrimitives returns an empty list.
int Primitive::GetNumberOfSimplePrimitives() const { return 1; }

void Primitive::set_draw_colour_poly() { glColor4d(colour[0], colour[1], colour[2], alpha); }

// Reads three values from the override; alpha stays the primitive's own, so an override does not
// change its opacity.
void Primitive::set_draw_colour_poly_override(float const* c) {
  glColor4d(c[0], c[1], c[2], alpha);
}

// Lines in their own colour are opaque, while the override variant below applies the primitive's
// alpha.
void Primitive::set_draw_colour_line() { glColor4d(colour[0], colour[1], colour[2], 1.0); }

void Primitive::set_draw_colour_line_override(float const* c) {
  glColor4f(c[0], c[1], c[2], static_cast<float>(alpha));
}

// Moves the first vertex along with the origin, creating it if there is none; other vertices stay
// put. For a circle this moves the centre.
void Primitive::set_origin(Cartesian const& o) {
  origin = o;
  if (vertices.empty())
    vertices.push_back(o);
  else
    vertices[0] = o;
}

void Primitive::set_origin(double const* o) { set_origin(Cartesian(o)); }

void Primitive::OutputPovrayPigment(std::ofstream& fp) const {
  fp << (transparent ? "    pigment { color rgbt <" : "    pigment { color rgb <");
  WriteDoubleC(fp, colour[0]);
  fp << ", ";
  WriteDoubleC(fp, colour[1]);
  fp << ", ";
  WriteDoubleC(fp, colour[2]);
  if (transparent) {
    fp << ", ";
    // POV-Ray's fourth component is transmittance, the opposite of alpha: an alpha of 0.75 is
    // written as 0.25.
    WriteDoubleC(fp, 1.0 - alpha);
  }
  fp << "> }\n";
}

void Primitive::initialize_lighting() {}
void Primitive::apply_textures() {}
void Primitive::unbind_textures() {}

void draw_quadstrip_textured(double const* vertices, int n, int texture_unit) {
  if (n < 4) return;  // the texture coordinate divides by n - 2
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUAD_STRIP);
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    // Even vertices set s and lie at t = 0; the odd one after each reuses that s at t = 1. For n =
    // 6 the pairs get s = 0, 0.5 and 1.
    double t = 1.0;
    if (i % 2 == 0) {
      s = static_cast<double>(i) / static_cast<double>(n - 2);
      t = 0.0;
    }
    set_texture_coord(static_cast<float>(s), static_cast<float>(t), texture_unit);
    glVertex3f(static_cast<float>(vertices[3 * i]), static_cast<float>(vertices[3 * i + 1]),
               static_cast<float>(vertices[3 * i + 2]));
  }
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

// Traces one edge of the strip by taking every second vertex: 0, 2 and 4 for n = 6. Width 1.5 and
// black remain set afterwards.
void draw_quadstrip_outline(double const* vertices, int n) {
  glLineWidth(1.5f);
  glPolygonMode(GL_FRONT, GL_LINE);
  glBegin(GL_LINE_STRIP);
  glColor3f(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < n; i += 2)
    glVertex3f(static_cast<float>(vertices[3 * i]), static_cast<float>(vertices[3 * i + 1]),
               static_cast<float>(vertices[3 * i + 2]));
  glEnd();
  glPolygonMode(GL_FRONT, GL_FILL);
}

void draw_billboard(double x1, double y1, double x2, double y2) {
  glEnable(GL_TEXTURE_2D);
  glPushMatrix();
  // With the model-view cleared, the corners depend on the projection alone; the pushed matrix is
  // restored at the end.
  glLoadIdentity();
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  GLdouble projection[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  // Element 5 is the projection's y scale. Dividing by it undoes that scaling, so fractions 0, 0.5
  // and 1 map to -2, 0 and 2 when it is 0.5. The same scale is used for x.
  double d = projection[5];
  auto place = [d](double f) { return (2.0 * f - 1.0) / d; };
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3d(place(x1), place(y1), 0.0);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3d(place(x2), place(y1), 0.0);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3d(place(x2), place(y2), 0.0);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3d(place(x1), place(y2), 0.0);
  glEnd();
  glPopMatrix();
  glDisable(GL_TEXTURE_2D);
}

void set_line_colour(double r, double g, double b, double a) {
  glColor4f(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
            static_cast<float>(a));
}

// Uses the current colour, so set_line_colour has to come first; the width stays in force
// afterwards.
void draw_line(double x1, double y1, double z1, double x2, double y2, double z2, double width) {
  glLineWidth(static_cast<float>(width));
  glBegin(GL_LINES);
  glVertex3d(x1, y1, z1);
  glVertex3d(x2, y2, z2);
  glEnd();
}
