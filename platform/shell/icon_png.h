// The picture of a program item: an icon file turned into the PNG a desktop menu shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/resource_formats.h"

namespace platform::shell {

inline constexpr int kMenuIconSide = 32;

// 32 by 32 pixels, 0xAARRGGBB, top row first.
struct MenuIcon {
  std::vector<std::uint32_t> argb;
};

// The image `index` of the file when it has that many, else the one that fits the menu
// best, scaled to 32 by 32 when it is another size. Pixels the mask lets through become
// transparent where the icon leaves the screen as it is (black), and, where it inverts the
// screen, take the colour they give on a white background, so that the drawing is not lost.
MenuIcon MenuIconFrom(const core::IconFile& file, int index);

// Reads and decodes an icon file on the host; nullopt when it is missing, too large or not
// an icon file.
std::optional<MenuIcon> LoadMenuIcon(const std::string& host_path, int index);

// The icon as a PNG stream (8-bit RGBA).
std::optional<std::vector<std::uint8_t>> EncodePng(const MenuIcon& icon);

// Any picture of 0xAARRGGBB pixels, top row first, as a PNG stream; nullopt when the size
// does not match the pixels.
std::optional<std::vector<std::uint8_t>> EncodePng(const std::vector<std::uint32_t>& argb,
                                                   int width, int height);

// The icon made `factor` times larger, each pixel a square block, so the drawing stays sharp
// at the larger sizes desktops ask for.
std::vector<std::uint32_t> Magnify(const MenuIcon& icon, int factor);

}  // namespace platform::shell
