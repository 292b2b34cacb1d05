// Fuzz target: DIB files through ReadDibHeader and LoadDibFile, by way of a scratch file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_file.h"
#include "viewer/dib/dib_file.h"

namespace {
const fuzz::ScratchFile& Scratch() {
  static const fuzz::ScratchFile file("dib_file_fuzz.bmp");
  return file;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A small memory budget keeps absurd sizes from costing real memory and time (the pages
  // of a picture's block are all made before its bits are read): they must fail. 9 MB
  // still holds a picture of 8 MB, whose bits are read in two shares side by side.
  setenv("GLINTMARK_OMBREL_MEMORY_BUDGET", "9437184", 1);
  (void)Scratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = Scratch().Path();
  if (!Scratch().Write(data, size)) return 0;

  OFSTRUCT record;
  const HFILE file = OpenFile(path.c_str(), &record, OF_READ);
  if (file != HFILE_ERROR) {
    const HGLOBAL header = ReadDibHeader(file);
    if (header != 0) GlobalFree(header);
    _lclose(file);
  }
  const HGLOBAL dib = LoadDibFile(path.c_str());
  if (dib != 0) {
    // The block must hold the header, the table and every byte of bits it claims.
    BITMAPINFOHEADER h;
    GetDibHeader(dib, &h);
    if (GlobalSize(dib) < DibBitsOffset(&h) + h.biSizeImage) std::abort();
    GlobalFree(dib);
  }
  return 0;
}
