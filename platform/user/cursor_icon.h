// Icons and cursors: pictures with an AND mask (where the screen shows through) and a
// colour (XOR) image, cursors with a hot spot. The system's own pictures (the arrow, the
// hourglass, the stop sign, ...) are drawn here.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/host/host.h"
#include "platform/user.h"

namespace platform::user {

struct IconObject : core::HandleObject {
  static constexpr core::HandleKind kKind = core::HandleKind::Icon;
  int width = 32, height = 32;
  int hot_x = 0, hot_y = 0;
  std::vector<std::uint32_t> color;  // 0x00RRGGBB, top row first
  std::vector<std::uint8_t> mask;    // 1: transparent (or inverting where the colour is white)
  bool shared = false;               // loaded resources and system pictures: never freed
};

struct CursorObject : IconObject {
  static constexpr core::HandleKind kKind = core::HandleKind::Cursor;
};

bool IsCursorHandle(HCURSOR cursor);
const IconObject* LookupIconOrCursor(HANDLE handle);
// The picture of an icon for the host's taskbar: RGB pixels and an opaque mask.
bool IconPixels(HICON icon, std::vector<std::uint32_t>& rgb, std::vector<std::uint8_t>& opaque);
// The host's form of a cursor (monochrome masks and the hot spot).
host::CursorImage CursorImageOf(const IconObject& cursor);
// Shows a cursor through the host (0: none).
void ApplyCursor(HCURSOR cursor);

}  // namespace platform::user
