// Images that other desktop programs put on the clipboard are outside input: the BMP, packed
// DIB and PNG readers must refuse or convert them without reading past the bytes, and what
// they accept must be a DIB the platform can use and write back out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/host/x11/clipboard_images.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::host::x11;
  const Bytes input(data, data + size);
  Bytes dib;
  for (auto reader : {&DibFromBmpFile, &NormalizeDib, &DibFromPng}) {
    dib.clear();
    if (reader(input, dib) == platform::core::Refusal::None) {
      if (!IsPlatformDib(dib)) std::abort();  // an accepted image must be usable as it is
      Bytes file, png;
      (void)BmpFileFromDib(dib, file);
      (void)PngFromDib(dib, png);
    }
  }
  return 0;
}
