// Writing 0x00RRGGBB pixel blocks as PNG or BMP pictures, so that tests and the demo can
// save what the screen shows and other tools can read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::host {

bool WritePng(const std::string& path, const std::vector<std::uint32_t>& rgb, int width,
              int height);
bool WriteBmp(const std::string& path, const std::vector<std::uint32_t>& rgb, int width,
              int height);
// Chooses the format by the file's extension (.bmp, otherwise PNG).
bool WritePicture(const std::string& path, const std::vector<std::uint32_t>& rgb, int width,
                  int height);

}  // namespace platform::host
