// resource_sheet: draws every icon, cursor and bitmap of a program's resource table onto one
// picture, magnified, over a grey checkerboard, so the pictures can be looked at together.
// Icons and cursors are drawn the way the screen shows them: the AND mask keeps the
// checkerboard, the XOR colour is combined with it (so '~' pixels show it inverted).
// Usage: resource_sheet MODULE OUT.ppm [SCALE]   (MODULE: glintmark or ombrel)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/core/resource_formats.h"
#include "platform/core/resources.h"

namespace {

using platform::core::ResourceData;

struct Picture {
  std::string label;
  int width = 0, height = 0;
  std::vector<DWORD> xor_rgb;
  std::vector<BYTE> mask;  // 1 = background shows through (combined by XOR)
};

DWORD Checker(int x, int y) { return ((x / 6 + y / 6) & 1) ? 0xA0A0A0 : 0x707070; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: resource_sheet MODULE OUT.ppm [SCALE]\n";
    return 2;
  }
  const int scale = argc > 3 ? std::atoi(argv[3]) : 6;
  const platform::core::ResourceTable* table = platform::core::FindResourceTable(argv[1]);
  if (table == nullptr || scale < 1 || scale > 32) {
    std::cerr << "no resource table named " << argv[1] << "\n";
    return 1;
  }
  std::vector<Picture> pictures;
  for (std::size_t i = 0; i < table->count; ++i) {
    const ResourceData& r = table->entries[i];
    const std::string name = r.name ? r.name : "#" + std::to_string(r.id);
    if (r.type == RT_ICON || r.type == RT_CURSOR) {
      auto file = platform::core::ParseIconFile(r.bytes, r.size);
      if (!file || file->images.empty()) {
        std::cerr << name << ": does not parse\n";
        return 1;
      }
      const auto& img = file->images[0];
      pictures.push_back({name, img.width, img.height, img.xor_rgb, img.and_mask});
    } else if (r.type == RT_BITMAP) {
      auto dib = platform::core::ParseDibResource(r.bytes, r.size);
      if (!dib) {
        std::cerr << name << ": does not parse\n";
        return 1;
      }
      Picture p{name, dib->width, dib->height, {}, {}};
      for (int y = 0; y < dib->height; ++y) {
        for (int x = 0; x < dib->width; ++x) p.xor_rgb.push_back(dib->RgbAt(x, y));
      }
      p.mask.assign(p.xor_rgb.size(), 0);
      pictures.push_back(std::move(p));
    }
  }
  const int columns = 8, gap = 8;
  int cell = 0;
  for (const Picture& p : pictures) cell = std::max({cell, p.width * scale, p.height * scale});
  cell += gap;
  const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
  const int width = columns * cell + gap, height = rows * cell + gap;
  std::vector<DWORD> sheet(static_cast<std::size_t>(width) * height, 0x303030);
  for (std::size_t n = 0; n < pictures.size(); ++n) {
    const Picture& p = pictures[n];
    const int ox = gap + static_cast<int>(n % columns) * cell;
    const int oy = gap + static_cast<int>(n / columns) * cell;
    std::cout << p.label << " " << p.width << "x" << p.height << " at column " << n % columns
              << ", row " << n / columns << "\n";
    for (int y = 0; y < p.height * scale; ++y) {
      for (int x = 0; x < p.width * scale; ++x) {
        const std::size_t at = static_cast<std::size_t>(y / scale) * p.width + x / scale;
        const DWORD bg = p.mask[at] ? Checker(x, y) : 0;
        sheet[static_cast<std::size_t>(oy + y) * width + ox + x] = (bg ^ p.xor_rgb[at]) & 0xFFFFFF;
      }
    }
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (DWORD c : sheet) {
    const char rgb[3] = {static_cast<char>(c >> 16), static_cast<char>(c >> 8),
                         static_cast<char>(c)};
    out.write(rgb, 3);
  }
  return out ? 0 : 1;
}
