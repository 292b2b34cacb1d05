// The generated glyph tables of the platform's fonts (see tools/fontgen).
#pragma once

#include "platform/gdi/font/raster_font.h"

namespace platform::gdi::font {

extern const RasterFont kSystemFontData;
extern const RasterFont kDialogFontData;
extern const RasterFont kFixedFontData;

}  // namespace platform::gdi::font
