// Fuzz target: the GIF reader, headers and image data, by way of a scratch file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_file.h"
#include "viewer/dib/show_warning.h"
#include "viewer/gif/gif.h"

namespace {
const fuzz::ScratchFile& Scratch() {
  static const fuzz::ScratchFile file("gif_fuzz.gif");
  return file;
}
}  // namespace

// The writer's messages have nowhere to go here.
int ShowWarning(LPCSTR, ...) { return 0; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("GLINTMARK_OMBREL_MEMORY_BUDGET", "67108864", 1);
  (void)Scratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = Scratch().Path();
  if (!Scratch().Write(data, size)) return 0;

  OFSTRUCT record;
  const HFILE file = OpenFile(path.c_str(), &record, OF_READ);
  if (file != HFILE_ERROR) {
    const HGLOBAL header = ReadGifDibHeader(file);
    if (header != 0) GlobalFree(header);
    _lclose(file);
  }
  const HGLOBAL dib = LoadGifFile(path.c_str());
  if (dib != 0) GlobalFree(dib);
  return 0;
}
