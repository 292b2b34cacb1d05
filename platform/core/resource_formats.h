// Parsers of the binary resource forms into plain structs: menu templates, dialog
// templates, icon and cursor files, and packed DIBs. The bytes are treated as untrusted
// (icons also come from files outside the program), so everything is read through one
// bounds-checked reader and a parser either returns a complete struct or nothing. Each
// Check* fills `out` and returns Refusal::None, or says which rule refused the bytes; each
// Parse* says only whether they were read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/byte_reader.h"
#include "platform/resource_ids.h"
#include "platform/types.h"

namespace platform::core {

// ---- Menu templates -------------------------------------------------------------------
// Form: WORD version 0, WORD header size 0, then the items. Each item is WORD flags, WORD id
// unless MF_POPUP, and the zero-terminated text; a popup is followed by its own items. The
// last item of each level carries MF_END. A separator is MF_SEPARATOR or an item with id 0
// and empty text.

struct MenuItemTemplate {
  WORD flags = 0;  // as stored, MF_END removed
  WORD id = 0;     // 0 for popups
  std::string text;
  std::vector<MenuItemTemplate> children;  // items of a popup

  bool IsPopup() const { return (flags & MF_POPUP) != 0; }
  bool IsSeparator() const {
    return !IsPopup() && ((flags & MF_SEPARATOR) != 0 || (id == 0 && text.empty()));
  }
};

struct MenuTemplate {
  std::vector<MenuItemTemplate> items;  // the menu bar (or the top popup) level
};

// Nested popups deeper than this are refused, so a hostile template cannot exhaust the stack.
inline constexpr int kMaxMenuDepth = 16;

Refusal CheckMenuTemplate(const BYTE* bytes, std::size_t size, MenuTemplate& out);
std::optional<MenuTemplate> ParseMenuTemplate(const BYTE* bytes, std::size_t size);

// ---- Dialog templates -----------------------------------------------------------------
// Header: DWORD style, BYTE item count, WORD x, y, cx, cy (dialog units), menu name, class
// name, caption, and with DS_SETFONT a WORD point size and the face name. A name field is a
// zero-terminated string, or 0xFF followed by a WORD number (menu name only; an empty string
// means none). Items: WORD x, y, cx, cy, WORD id, DWORD style, the class (one byte 0x80 to
// 0x85 for a predefined class, else a zero-terminated name), the text (0xFF + WORD resource
// number, or a zero-terminated string), BYTE count of extra bytes and those bytes.

enum class DialogClass : BYTE {
  Named = 0,  // class_name holds the name
  Button = 0x80,
  Edit = 0x81,
  Static = 0x82,
  ListBox = 0x83,
  ScrollBar = 0x84,
  ComboBox = 0x85,
};

// The class name of a predefined class ("Button", "Edit", ...), or "" for Named.
const char* DialogClassName(DialogClass cls);

struct DialogItemTemplate {
  int x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  DWORD style = 0;
  DialogClass cls = DialogClass::Named;
  std::string class_name;  // for Named; for predefined classes DialogClassName(cls)
  bool text_is_id = false;
  WORD text_id = 0;  // the resource number when text_is_id (icons of static controls)
  std::string text;
  std::vector<BYTE> extra;
};

struct DialogTemplate {
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  bool menu_is_id = false;
  WORD menu_id = 0;
  std::string menu_name;   // empty: no menu
  std::string class_name;  // empty: the dialog class
  std::string caption;
  bool has_font = false;
  WORD point_size = 0;
  std::string face_name;
  std::vector<DialogItemTemplate> items;
};

Refusal CheckDialogTemplate(const BYTE* bytes, std::size_t size, DialogTemplate& out);
std::optional<DialogTemplate> ParseDialogTemplate(const BYTE* bytes, std::size_t size);

// ---- Icon and cursor files ------------------------------------------------------------
// Directory: WORD 0, WORD type (1 icon, 2 cursor), WORD count, then 16-byte entries (BYTE
// width, height, colour count, reserved; WORD planes or hot spot x; WORD bit count or hot
// spot y; DWORD size; DWORD offset). Each image: BITMAPINFOHEADER with the height doubled,
// colour table, XOR rows, AND rows, rows bottom-up and 4-byte aligned. Images stored as PNG
// streams are left out of the result (a file of nothing else is refused); any other image
// that does not parse makes the whole file refused.

struct IconImage {
  int width = 0;
  int height = 0;             // of the picture (half of biHeight)
  int bit_count = 0;          // 1, 4, 8 or 24
  int hot_x = 0, hot_y = 0;   // cursors; 0 for icons
  std::vector<DWORD> colors;  // colour table as 0x00RRGGBB; empty for 24 bits
  // Decoded pixels, top row first, one entry per pixel:
  std::vector<BYTE> index;     // colour table index (0 for 24 bits)
  std::vector<DWORD> xor_rgb;  // XOR colour as 0x00RRGGBB
  std::vector<BYTE> and_mask;  // 1 = screen shows through, 0 = opaque

  DWORD XorAt(int x, int y) const { return xor_rgb[static_cast<std::size_t>(y) * width + x]; }
  bool MaskAt(int x, int y) const { return and_mask[static_cast<std::size_t>(y) * width + x]; }
};

struct IconFile {
  bool is_cursor = false;
  std::vector<IconImage> images;
};

// Largest picture side accepted (the directory byte allows 256; larger headers are refused).
inline constexpr int kMaxIconSide = 256;

Refusal CheckIconFile(const BYTE* bytes, std::size_t size, IconFile& out);
std::optional<IconFile> ParseIconFile(const BYTE* bytes, std::size_t size);

// The image of a parsed file that fits a width, height and colour depth best: an exact size
// match first, then the nearest size; among those the deepest colour not above max_bits.
// nullptr when the file has no image.
const IconImage* ChooseIconImage(const IconFile& file, int width, int height, int max_bits);

// ---- Packed DIBs (bitmap resources) ---------------------------------------------------
// A 40-byte BITMAPINFOHEADER (or a 12-byte core header), the colour table, the rows. Only
// uncompressed 1, 4, 8 and 24-bit images are accepted. The table has 2^bits entries or the
// header's smaller count (a larger count is refused); a 24-bit image's optional table is
// stepped over.

struct DibResource {
  int width = 0;
  int height = 0;         // always positive here
  bool top_down = false;  // the header's height was negative
  int bit_count = 0;
  std::size_t header_size = 0;  // 40 or 12
  std::vector<DWORD> colors;    // 0x00RRGGBB
  std::size_t stride = 0;       // bytes a row
  std::size_t bits_offset = 0;  // where the rows start in the resource bytes
  const BYTE* bits = nullptr;   // points into the parsed bytes

  // Colour of pixel (x, y), y counted from the top, as 0x00RRGGBB.
  DWORD RgbAt(int x, int y) const;
};

// Sides up to kMaxImageSide are accepted.
Refusal CheckDibResource(const BYTE* bytes, std::size_t size, DibResource& out);
std::optional<DibResource> ParseDibResource(const BYTE* bytes, std::size_t size);

}  // namespace platform::core
