// Feeds arbitrary bytes to every parser of the binary resource forms. Icons and cursors
// also come from outside files, so each parser must refuse or parse without reading past
// the bytes it is given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/resource_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so any read past the end is caught.
  std::vector<BYTE> bytes(data, data + size);
  const BYTE* p = bytes.data();
  using namespace platform::core;
  (void)ParseMenuTemplate(p, size);
  (void)ParseDialogTemplate(p, size);
  (void)ParseDibResource(p, size);
  if (auto icon = ParseIconFile(p, size)) {
    for (int bits : {1, 4, 8, 24}) (void)ChooseIconImage(*icon, 32, 32, bits);
  }
  return 0;
}
