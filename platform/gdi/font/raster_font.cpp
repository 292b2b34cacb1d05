#include "platform/gdi/font/raster_font.h"

#include "platform/gdi/font/glyph_tables.h"

namespace platform::gdi::font {

const RasterFont& SystemFont() { return kSystemFontData; }
const RasterFont& DialogFont() { return kDialogFontData; }
const RasterFont& FixedFont() { return kFixedFontData; }

int TextWidth(const RasterFont& f, const char* text, int length) {
  if (text == nullptr || length <= 0) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int width = 0;
  for (int i = 0; i < length; ++i) width += f.widths[bytes[i]];
  return width;
}

}  // namespace platform::gdi::font
