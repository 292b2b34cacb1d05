// The icon browser scans any file the user names for icon images and decodes each one it
// finds. The file is outside input: the scan must end, and every read stays in its buffers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "editor/files/icon_browser.h"
#include "platform/gdi.h"
#include "platform/host/headless/headless_host.h"
#include "platform/kernel.h"

namespace {
const std::string& ScratchFile() {
  static const std::string path = "/tmp/icon_scan_fuzz_" + std::to_string(getpid()) + ".bin";
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!platform::host::HasHost())
    platform::host::InstallHost(platform::host::CreateHeadlessHost(platform::host::ScreenInfo{}));
  const std::string& path = ScratchFile();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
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
