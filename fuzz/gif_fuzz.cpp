// Fuzz target: the GIF reader, headers and image data, by way of a scratch file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "viewer/dib/show_warning.h"
#include "viewer/gif/gif.h"

namespace {
std::string g_path;
}

// The writer's messages have nowhere to go here.
int ShowWarning(LPCSTR, ...) { return 0; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("GLINTMARK_OMBREL_MEMORY_BUDGET", "67108864", 1);
  g_path = "/tmp/gif_fuzz-" + std::to_string(getpid()) + ".gif";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FILE* f = std::fopen(g_path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  OFSTRUCT record;
  const HFILE file = OpenFile(g_path.c_str(), &record, OF_READ);
  if (file != HFILE_ERROR) {
    const HGLOBAL header = ReadGifDibHeader(file);
    if (header != 0) GlobalFree(header);
    _lclose(file);
  }
  const HGLOBAL dib = LoadGifFile(g_path.c_str());
  if (dib != 0) GlobalFree(dib);
  return 0;
}
