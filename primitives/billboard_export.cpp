// PostScript and POV-Ray writers of the image billboards.

#include <string>

#include "primitives/billboard.h"
#include "primitives/exportframe.h"

namespace {

// A double-quoted string literal of the scripting language: backslash, double quote and every
// control character escaped, other bytes (UTF-8) as they are. The scripting layer runs these
// lines, so no file name may end the literal or the line.
std::string ScriptString(std::string const& text) {
  static char const digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : text) {
    unsigned char const c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += digits[c >> 4];
          out += digits[c & 15];
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

}  // namespace

// Not a shape: six lines of the scripting language that describe the picture, run later by the
// scripting layer (with a list image_labels in scope) to lay it over the rendering. The window
// position is the first vertex as stored; neither the frame nor the clip volume applies.
void BillBoard::DrawPovray(QEL_POVRAY_ARGS) {
  if (picture.get_width() <= 0 || picture.get_height() <= 0 || !picture.get_pixels()) return;
  Cartesian const anchor = vertices.empty() ? Cartesian() : vertices[0];
  fp << "image={}\n";
  fp << "image[\"position\"]=[";
  WriteNumber(fp, anchor.x);
  fp << ",";
  WriteNumber(fp, anchor.y);
  fp << "]\n";
  fp << "image[\"scale_w\"]=";
  WriteNumber(fp, scale_w);
  fp << "\n";
  fp << "image[\"scale_h\"]=";
  WriteNumber(fp, scale_h);
  fp << "\n";
  fp << "image[\"filename\"]=" << ScriptString(file_name) << "\n";
  fp << "image_labels.append(image)\n";
}

// Nine text-tagged lines: the picture as a colour image at its window position, eight samples
// of a component at a time, rows padded to a multiple of 8 with black. The samples are written
// as hexadecimal digits by hand, so the stream's own formatting is never touched.
void BillBoard::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  if (picture.get_width() <= 0 || picture.get_height() <= 0 || !picture.get_pixels()) return;
  image_info rgb(picture);
  rgb.convert_rgb();
  unsigned char const* pixels = rgb.get_pixels();
  if (pixels == nullptr) return;
  int const w = rgb.get_width();
  int const h = rgb.get_height();
  int const w8 = (w + 7) / 8 * 8;
  Cartesian const anchor = vertices.empty() ? Cartesian() : vertices[0];

  fp << "gsave /rstr 8 string def /gstr 8 string def /bstr 8 string def %TEXT\n";
  WriteNumber(fp, 2.0 * xoff * anchor.x);
  fp << " ";
  WriteNumber(fp, 2.0 * yoff * anchor.y);
  fp << " translate %TEXT\n";
  WriteNumber(fp, w8 * scale_w);
  fp << " ";
  WriteNumber(fp, h * scale_h);
  fp << " scale %TEXT\n";
  std::string const w8s = std::to_string(w8), hs = std::to_string(h);
  fp << w8s << " " << hs << " 8 [" << w8s << " 0 0 " << hs << " 0 0] %TEXT\n";
  fp << "{ currentfile rstr readhexstring pop} bind %TEXT\n";
  fp << "{ currentfile gstr readhexstring pop} bind %TEXT\n";
  fp << "{ currentfile bstr readhexstring pop} bind %TEXT\n";
  fp << "true 3 colorimage ";

  static char const digits[] = "0123456789ABCDEF";
  std::string samples;
  samples.reserve(static_cast<std::size_t>(w8) * h * 6);
  for (int y = 0; y < h; ++y) {
    unsigned char const* row = pixels + static_cast<std::size_t>(y) * w * 3;
    for (int group = 0; group < w8; group += 8)
      for (int c = 0; c < 3; ++c)
        for (int x = group; x < group + 8; ++x) {
          unsigned const value = x < w ? row[3 * x + c] : 0u;
          samples += digits[value >> 4];
          samples += digits[value & 15];
        }
  }
  fp << samples << " %TEXT\n";
  fp << "grestore %TEXT\n";
}
