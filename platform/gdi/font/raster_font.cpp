/*
 * Chooses one of three constant raster fonts for a requested face, height and pitch, and measures
 * text by adding up the chosen font's per-code advances.
 */
#include "platform/gdi/font/raster_font.h"

#include <cctype>

#include "platform/gdi/font/glyph_tables.h"

namespace platform::gdi::font {

const RasterFont& SystemFont() { return kSystemFontData; }
const RasterFont& DialogFont() { return kDialogFontData; }
const RasterFont& FixedFont() { return kFixedFontData; }

namespace {

bool SameFace(const char* a, const char* b) {
  if (a == nullptr) return false;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  // Equal only if both names ended together: "Helv" against "Helvetica" stops at the shorter one's
  // terminator and fails.
  return *a == *b;
}

}  // namespace

const RasterFont& MatchFont(const char* face_name, int height, bool fixed_pitch) {
  if (fixed_pitch || SameFace(face_name, "Courier")) {
    return FixedFont();
  }
  if (SameFace(face_name, "System")) return SystemFont();
  const RasterFont& dialog = DialogFont();
  if (height == 0) return SameFace(face_name, "Helv") ? dialog : SystemFont();
  // A negative height leaves out the internal leading, so it is added back: with a leading of 3,
  // -10 becomes a 13-pixel cell.
  const int cell = height > 0 ? height : -height + dialog.internal_leading;
  return cell <= dialog.height ? dialog : SystemFont();
}

int TextWidth(const RasterFont& f, const char* text, int length) {
  if (text == nullptr || length <= 0) return 0;
  // Unsigned, so codes from 0x80 up index 128-255 and not below the table.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int width = 0;
  for (int i = 0; i < length; ++i) width += f.widths[bytes[i]];
  return width;
}

}  // namespace platform::gdi::font
