// The picture of a menu entry taken from an icon file's images: which image, its size
// made to fit, and what the mask makes of each pixel.
#include "platform/shell/icon_png.h"

#include <gtest/gtest.h>

namespace {
using platform::core::IconFile;
using platform::core::IconImage;
using namespace platform::shell;

// A square image of one colour; `masked` sets the mask on every pixel.
IconImage Plain(int side, DWORD colour, bool masked = false) {
  IconImage image;
  image.width = image.height = side;
  image.bit_count = 4;
  image.xor_rgb.assign(static_cast<std::size_t>(side * side), colour);
  image.and_mask.assign(static_cast<std::size_t>(side * side), masked ? 1 : 0);
  image.index.assign(static_cast<std::size_t>(side * side), 0);
  return image;
}

std::uint32_t At(const MenuIcon& icon, int x, int y) {
  return icon.argb[static_cast<std::size_t>(y * kMenuIconSide + x)];
}

TEST(MenuIcon, TheIndexPicksTheImageElseTheBestFit) {
  IconFile file;
  file.images = {Plain(16, 0x112233), Plain(32, 0x445566), Plain(48, 0x778899)};
  struct Case {
    int index;
    std::uint32_t expected;
  } cases[] = {{0, 0xFF112233}, {2, 0xFF778899}, {7, 0xFF445566}, {-1, 0xFF445566}};
  for (const Case& c : cases) {
    MenuIcon icon = MenuIconFrom(file, c.index);
    ASSERT_EQ(icon.argb.size(), 32u * 32u);
    EXPECT_EQ(At(icon, 31, 31), c.expected) << c.index;
  }
}

TEST(MenuIcon, OtherSizesAreScaledAndTheMaskDecidesEachPixel) {
  // 16 by 16: left half red opaque, right half masked; of that, the top masked black (the
  // screen shows) and the bottom masked white (the screen is inverted).
  IconImage image = Plain(16, 0xFF0000);
  for (int y = 0; y < 16; ++y)
    for (int x = 8; x < 16; ++x) {
      image.and_mask[static_cast<std::size_t>(y * 16 + x)] = 1;
      image.xor_rgb[static_cast<std::size_t>(y * 16 + x)] = y < 8 ? 0x000000 : 0xFFFFFF;
    }
  IconFile file;
  file.images = {image};
  MenuIcon icon = MenuIconFrom(file, 0);
  EXPECT_EQ(At(icon, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(At(icon, 15, 31), 0xFFFF0000u);  // each source pixel covers two by two
  EXPECT_EQ(At(icon, 16, 0), 0x00000000u);   // transparent
  EXPECT_EQ(At(icon, 31, 15), 0x00000000u);
  EXPECT_EQ(At(icon, 16, 16), 0xFF000000u);  // inverted white: black on a white menu
  auto png = EncodePng(icon);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(std::string(png->begin() + 1, png->begin() + 4), "PNG");
}

TEST(MenuIcon, FilesThatAreNoIconsGiveNoPicture) {
  EXPECT_FALSE(LoadMenuIcon("/nonexistent/x.ico", 0).has_value());
  EXPECT_FALSE(LoadMenuIcon("/", 0).has_value());
  EXPECT_FALSE(EncodePng(MenuIcon{}).has_value());
}

}  // namespace
