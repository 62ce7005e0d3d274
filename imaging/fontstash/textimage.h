#ifndef QEL_IMAGING_FONTSTASH_TEXTIMAGE_H
#define QEL_IMAGING_FONTSTASH_TEXTIMAGE_H

// One line of 8-bit text rendered with a bitmap font into RGBA images. Colours are texts of
// the form #RRGGBB.

#include <string>

#include "imaging/fontstash/fontinfo.h"
#include "imaging/pixfile/image_info.h"
#include "qel_export.h"

// RGBA image of the text, bottom row first, width a multiple of 8. Opaque: text blended over
// the background colour; otherwise the text colour premultiplied by coverage, alpha the
// coverage. Empty for an invalid font, an empty text or a colour not of the form #RRGGBB.
QEL_EXPORT image_info MakeStringImage(QelFontInfo const& font, std::string const& text,
                                      std::string const& text_colour,
                                      std::string const& background_colour, bool const& opaque);
// The font's family name in the font itself.
QEL_EXPORT image_info MakeExampleStringImage(QelFontInfo const& font,
                                             std::string const& text_colour,
                                             std::string const& background_colour,
                                             bool const& opaque);
// Writes the text image top row first, the format chosen by the file name's suffix.
// Returns 1 when written, 0 otherwise.
QEL_EXPORT int WriteStringImage(QelFontInfo const& font, std::string const& text,
                                std::string const& filename, std::string const& text_colour,
                                std::string const& background_colour, bool const& opaque);
// A copy of the image with the text laid over it, its top-left corner at (x, y).
QEL_EXPORT image_info OverlayTextOnImage(image_info const& image, QelFontInfo const& font, int x,
                                         int y, std::string const& text,
                                         std::string const& text_colour,
                                         std::string const& background_colour,
                                         bool const& unused);

#endif
