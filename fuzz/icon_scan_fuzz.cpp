// The icon browser scans any file the user names for icon images and decodes each one it
// finds. The file is outside input: the scan must end, and every read stays in its buffers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/files/icon_browser.h"
#include "fuzz/scratch_file.h"
#include "platform/gdi.h"
#include "platform/host/headless/headless_host.h"
#include "platform/kernel.h"

namespace {
const fuzz::ScratchFile& Scratch() {
  static const fuzz::ScratchFile file("icon_scan_fuzz.bin");
  return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A screen just big enough for one icon: the decoding draws through a screen context, and
  // every one of those copies the whole screen.
  if (!platform::host::HasHost())
    platform::host::InstallHost(
        platform::host::CreateHeadlessHost(platform::host::ScreenInfo{.width = 64, .height = 64}));
  const std::string& path = Scratch().Path();
  if (!Scratch().Write(data, size)) return 0;
  OFSTRUCT record{};
  const HFILE file = OpenFile(path.c_str(), &record, OF_READ);
  if (file == HFILE_ERROR) return 0;
  LONG at = 0;
  for (int found = 0; found < 64; ++found) {
    const LONG offset = FindIconImage(file, at);
    if (offset < 0) break;
    if (HBITMAP icon = ReadIconAt(file, offset)) DeleteObject(icon);
    at = offset + 1;
  }
  _lclose(file);
  return 0;
}
