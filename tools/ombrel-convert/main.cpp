// ombrel-convert: the viewer's reading, conversion and saving on the command line.
//
//   ombrel-convert [--bits 1|4|8|24] [--compression rgb|rle4|rle8] [--gif] [--half-turn]
//                  [--info] INPUT [OUTPUT]
//
// It converts from the image's own pixels as the viewer's Save command does, runs on an
// in-memory true-colour screen of its own for what the viewer's loading asks of a screen,
// and prints the viewer's messages on standard error.
// Exit status: 0 success, 1 a conversion or save failed, 2 wrong arguments, 3 the input
// could not be loaded.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/core/code_page.h"
#include "platform/host/headless/headless_host.h"
#include "tools/ombrel-convert/convert_session.h"
#include "viewer/dib/show_warning.h"

namespace {

bool g_warnings_shown = true;

constexpr const char* kUsage =
    "usage: ombrel-convert [--bits 1|4|8|24] [--compression rgb|rle4|rle8] [--gif]\n"
    "                      [--half-turn] [--info] INPUT [OUTPUT]\n"
    "Reads a BMP, DIB, RLE or GIF image and writes it as a DIB file of the given depth and\n"
    "compression (by default the image's own) or, with --gif, as a GIF file of the image's\n"
    "own depth. rle4 implies 4 bits and rle8 8 bits; an RLE image converted to another\n"
    "depth is written uncompressed. --half-turn turns the image by 180 degrees; --info\n"
    "prints its name, size, bits per pixel and compression as the viewer's title does.\n";

int Usage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "ombrel-convert: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

struct Options {
  int bits = 0;  // 0: the image's own
  int compression = -1;
  bool gif = false;
  bool half_turn = false;
  bool info = false;
  std::string input;
  std::string output;
};

}  // namespace

void SetWarningsShown(bool shown) { g_warnings_shown = shown; }

// The viewer's messages, one a line on standard error.
int ShowWarning(LPCSTR format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  wvsprintfN(text, sizeof text, format, args);
  va_end(args);
  if (g_warnings_shown) std::fprintf(stderr, "%s\n", platform::core::CodePageToUtf8(text).c_str());
  return 0;
}

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--bits" || a == "--compression") {
      if (i + 1 >= argc) return Usage((a + " needs a value").c_str());
      const std::string v = argv[++i];
      if (a == "--bits") {
        if (v != "1" && v != "4" && v != "8" && v != "24")
          return Usage("--bits takes 1, 4, 8 or 24");
        o.bits = std::stoi(v);
      } else if (v == "rgb") {
        o.compression = static_cast<int>(BI_RGB);
      } else if (v == "rle4") {
        o.compression = static_cast<int>(BI_RLE4);
      } else if (v == "rle8") {
        o.compression = static_cast<int>(BI_RLE8);
      } else {
        return Usage("--compression takes rgb, rle4 or rle8");
      }
    } else if (a == "--gif") {
      o.gif = true;
    } else if (a == "--half-turn") {
      o.half_turn = true;
    } else if (a == "--info") {
      o.info = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return Usage(("unknown option " + a).c_str());
    } else if (o.input.empty()) {
      o.input = platform::core::Utf8ToCodePage(a);  // names are the platform's text
    } else if (o.output.empty()) {
      o.output = platform::core::Utf8ToCodePage(a);
    } else {
      return Usage("too many file names");
    }
  }
  if (o.input.empty()) return Usage("no input file");
  if (o.output.empty() && !o.info) return Usage("no output file (or --info)");
  // The run-length forms exist at one depth each, as the viewer's save dialog enforces.
  if (o.compression == static_cast<int>(BI_RLE4) && o.bits != 0 && o.bits != 4) {
    return Usage("rle4 is 4 bits per pixel");
  }
  if (o.compression == static_cast<int>(BI_RLE8) && o.bits != 0 && o.bits != 8) {
    return Usage("rle8 is 8 bits per pixel");
  }
  if (o.gif && o.compression >= 0) return Usage("--gif and --compression exclude each other");

  // Nothing is shown on the screen: a small one spares each run the clearing of a large one.
  platform::host::ScreenInfo screen;
  screen.width = 16;
  screen.height = 16;
  screen.format = platform::PixelFormat::Rgb32;
  platform::host::InstallHost(platform::host::CreateHeadlessHost(screen));

  ConvertSession session;
  if (!LoadConvertImage(session, o.input)) return 3;
  if (o.info) std::printf("%s\n", platform::core::CodePageToUtf8(ImageTitle(session)).c_str());

  // The format of the image as loaded: what is not asked for stays as it was.
  BITMAPINFOHEADER header;
  GetDibHeader(session.InfoDib, &header);
  int status = 0;
  if (o.half_turn && !HalfTurnImage(session)) status = 1;
  if (status == 0 && !o.output.empty()) {
    if (o.gif && o.bits != 0 && o.bits != header.biBitCount) {
      ShowWarning("A GIF keeps the image's own depth (%d-bit), not the %d bits asked for",
                  header.biBitCount, o.bits);
      status = 1;
    } else {
      WORD bits = o.bits != 0 ? static_cast<WORD>(o.bits) : header.biBitCount;
      DWORD compression =
          o.compression >= 0 ? static_cast<DWORD>(o.compression) : header.biCompression;
      if (o.compression == static_cast<int>(BI_RLE4)) bits = 4;
      if (o.compression == static_cast<int>(BI_RLE8)) bits = 8;
      // Only 4 and 8 bits have a run-length form: an RLE image asked at another depth
      // (and no compression asked) is written uncompressed.
      if ((compression == BI_RLE4 && bits != 4) || (compression == BI_RLE8 && bits != 8)) {
        compression = BI_RGB;
      }
      if (!SaveConvertImage(session, o.output, compression, bits, o.gif)) status = 1;
    }
  }
  FreeConvertImage(session);
  return status;
}
