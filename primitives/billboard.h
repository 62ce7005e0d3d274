#ifndef QEL_PRIMITIVES_BILLBOARD_H
#define QEL_PRIMITIVES_BILLBOARD_H

// Drawables fixed in the window, and image billboards: pictures uploaded once into a texture
// and drawn as a quad at a window position, keeping their pixel size on the screen.

#include <fstream>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "imaging/pixfile/image_info.h"
#include "primitives/cprimitive.h"
#include "qel_export.h"

// The interface of window-fixed drawables, and the process-wide copy of the matrices by which
// window positions become eye coordinates (captured when the scripting layer sets up the view).
class QEL_EXPORT SimpleBillBoard {
 public:
  SimpleBillBoard();
  virtual ~SimpleBillBoard();
  virtual void draw(double const* override_colour, int selective_override) = 0;
  virtual void DrawPovray(QEL_POVRAY_ARGS) = 0;
  virtual void DrawPostScript(QEL_POSTSCRIPT_ARGS) = 0;

  // Captures the current projection, model-view and viewport.
  static void SetMatrices();
  static double* GetProjectionMatrix();
  static double* GetModelviewMatrix();
  static int* GetViewport();
  // How many times the current projection magnifies the captured one (their view widths'
  // ratio), truncated towards zero; 1 before any capture.
  static int GetMagnification();

  static double projMatrix[16];
  static double modelMatrix[16];
  static int viewport[4];
};

// A picture whose lower-left corner sits at the window fractions x, y of the first vertex.
// The first draw pads it to power-of-two sides, writes it and its mask to "image.png" and
// "mask.png" in the working directory and uploads it; later draws reuse the texture, unless
// force_load_textures asks for a fresh one, which serves that draw only.
class QEL_EXPORT BillBoard : public Primitive, public SimpleBillBoard {
 public:
  BillBoard();
  // Reads the picture (by its suffix) and flips it bottom row first; an unreadable file leaves
  // it empty and the billboard draws nothing.
  BillBoard(std::vector<Cartesian> const& corners, Cartesian const& origin,
            char const* file_name, int mode);
  ~BillBoard() override;
  // Nothing in GL_LINE polygon mode; clip planes 0 and 1 are enabled again afterwards.
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  // Scales the picture on the screen at the next draw; nothing is uploaded again.
  virtual void SetScale(double w, double h);

 protected:
  image_info picture;
  unsigned int texture;
  unsigned int mask_texture;
  unsigned int saved_texture;
  unsigned int saved_mask_texture;
  int billboard_mode;
  double width_ratio;
  double height_ratio;
  double scale_w;
  double scale_h;
  std::string file_name;

 private:
  void Upload(int viewport_width, int viewport_height);
};

#endif
