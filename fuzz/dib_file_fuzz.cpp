// Fuzz target: DIB files through ReadDibHeader and LoadDibFile, by way of a scratch file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "viewer/dib/dib_file.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A small memory budget keeps absurd sizes from costing real memory: they must fail.
  setenv("GLINTMARK_OMBREL_MEMORY_BUDGET", "67108864", 1);
  g_path = "/tmp/dib_file_fuzz-" + std::to_string(getpid()) + ".bmp";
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
    const HGLOBAL header = ReadDibHeader(file);
    if (header != 0) GlobalFree(header);
    _lclose(file);
  }
  const HGLOBAL dib = LoadDibFile(g_path.c_str());
  if (dib != 0) {
    // The block must hold the header, the table and every byte of bits it claims.
    BITMAPINFOHEADER h;
    GetDibHeader(dib, &h);
    if (GlobalSize(dib) < DibBitsOffset(&h) + h.biSizeImage) std::abort();
    GlobalFree(dib);
  }
  return 0;
}
