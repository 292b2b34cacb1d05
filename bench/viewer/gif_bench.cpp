// The viewer's GIF codec and DIB reading against giflib and stb_image, same files, same run.
// Pictures are made at run time with ImageMagick (a 4000 x 3000 plasma quantised to 256
// colours, and flat artwork of large single-colour shapes) and kept in the build folder.
// Each figure is the median of 5 runs; lines:
//   BENCH <name> ours=<v> <unit> peer=<peer>:<v> <unit> ratio=<ours/peer speed>
#include <gif_lib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "viewer/dib/dib_file.h"
#include "viewer/dib/show_warning.h"
#include "viewer/gif/gif.h"

// Warnings go to stderr, which keeps them out of the BENCH lines on stdout. The format text is
// printed as it stands: the further arguments are not read, so placeholders such as %s appear
// unexpanded.
int ShowWarning(LPCSTR format, ...) {
  std::fprintf(stderr, "warning: %s\n", format);
  return 0;
}

namespace {

// Folder for the generated pictures and the encoders' output. main sets it before the first call
// to Make or WithExtensions, which both build their paths from it.
std::string g_dir;

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// Runs the command with the output path added at its end and returns that path. A file that
// already exists is reused without running anything, so after changing a command, delete its old
// picture or the change has no effect. A command that fails ends the whole program.
std::string Make(const std::string& name, const std::string& command) {
  const std::string path = g_dir + "/" + name;
  if (!Exists(path)) {
    // A format prefix ("BMP3:") joins the file name directly.
    const bool prefix = !command.empty() && command.back() == ':';
    // The path is quoted so that the shell takes a folder name with spaces as one word. With a
    // prefix the result is BMP3:'dir/photo8.bmp', which the shell passes on as a single argument.
    const std::string full = prefix ? command + "'" + path + "'" : command + " '" + path + "'";
    if (std::system(full.c_str()) != 0) {
      std::fprintf(stderr, "could not make %s\n", path.c_str());
      std::exit(1);
    }
  }
  return path;
}

// The median of the runs' times.
double MedianSeconds(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    // steady_clock is not moved by changes to the system time, so a run cannot come out negative
    // or stretched by a clock adjustment.
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    times.push_back(s);
  }
  std::sort(times.begin(), times.end());
  // With 5 runs this is index 2 of the sorted times, so one slow first run or one disturbed run
  // does not shift the figure. An even count would give the upper of the two middle values.
  return times[times.size() / 2];
}

// Takes seconds and prints milliseconds. The ratio is peer time over our time: 0.020 s against
// 0.030 s prints 1.50, and a value above 1 means ours was faster.
void Report(const char* name, double ours_s, const char* peer, double peer_s) {
  std::printf("BENCH %s ours=%.2f ms peer=%s:%.2f ms ratio=%.2f\n", name, ours_s * 1e3, peer,
              peer_s * 1e3, peer_s / ours_s);
  std::fflush(stdout);
}

// Reads the file with DGifSlurp and returns the colour indices of the first image, one byte a
// pixel. On failure the result is empty and w and h are left untouched, so callers set them to 0
// first and test for emptiness.
std::vector<std::uint8_t> GiflibDecode(const std::string& path, int* w, int* h) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  std::vector<std::uint8_t> pixels;
  if (gif == nullptr) return pixels;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& frame = gif->SavedImages[0];
    *w = frame.ImageDesc.Width;
    *h = frame.ImageDesc.Height;
    // The raster belongs to the GifFileType and goes away with DGifCloseFile, so it is copied out
    // before the close.
    pixels.assign(frame.RasterBits, frame.RasterBits + static_cast<std::size_t>(*w) * *h);
  }
  DGifCloseFile(gif, &error);
  return pixels;
}

// Our decode plus the expansion stb_image does: top-down 0xAABBGGRR pixels.
std::vector<std::uint32_t> OursRgba(const std::string& path) {
  std::vector<std::uint32_t> rgba;
  HGLOBAL dib = LoadGifFile(path.c_str());
  if (dib == 0) return rgba;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  // The header is copied into a local so that its fields stay available without reading through
  // the locked block.
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  // Entries past the picture's colour table stay 0, so an index without a colour becomes a
  // transparent black pixel instead of a read outside the table.
  std::uint32_t lut[256] = {};
  // The colour table follows the 40-byte BITMAPINFOHEADER.
  const RGBQUAD* colors = reinterpret_cast<const RGBQUAD*>(p + 40);
  for (UINT i = 0; i < DibColorCount(&h) && i < 256; ++i) {
    // Red goes in the lowest byte and alpha in the highest: red 1, green 2, blue 3 gives
    // 0xFF030201. On a little-endian machine the bytes in memory are then red, green, blue, alpha,
    // the order stb_image uses.
    lut[i] = 0xFF000000u | (static_cast<std::uint32_t>(colors[i].rgbBlue) << 16) |
             (colors[i].rgbGreen << 8) | colors[i].rgbRed;
  }
  const int w = h.biWidth, height = h.biHeight;
  const DWORD stride = DibRowStride(static_cast<DWORD>(w), h.biBitCount);
  const BYTE* bits = p + DibBitsOffset(p);
  rgba.resize(static_cast<std::size_t>(w) * height);
  for (int y = 0; y < height; ++y) {
    // A DIB stores its bottom row first, so output row 0 comes from stored row height - 1.
    // Stepping by the stride rather than the width skips the padding at the end of each stored
    // row.
    const BYTE* row = bits + stride * static_cast<DWORD>(height - 1 - y);
    std::uint32_t* out = rgba.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) out[x] = lut[row[x]];
  }
  GlobalUnlock(dib);
  GlobalFree(dib);
  return rgba;
}

// A BMP file read into what stb_image gives for it: rows from the top, three bytes a pixel
// in red, green, blue order, a palette picture's indices expanded to their colours.
std::vector<std::uint8_t> OursRgb(const std::string& path) {
  std::vector<std::uint8_t> rgb;
  HGLOBAL dib = LoadDibFile(path.c_str());
  if (dib == 0) return rgb;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  const int w = h.biWidth, height = h.biHeight;
  const DWORD stride = DibRowStride(static_cast<DWORD>(w), h.biBitCount);
  const BYTE* bits = p + DibBitsOffset(p);
  // The colour table starts right after the header, whose length is taken from biSize. The pointer
  // is used only in the 8-bit branch.
  const RGBQUAD* colors = reinterpret_cast<const RGBQUAD*>(p + h.biSize);
  rgb.resize(static_cast<std::size_t>(w) * height * 3);
  for (int y = 0; y < height; ++y) {
    const BYTE* row = bits + stride * static_cast<DWORD>(height - 1 - y);
    std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * w * 3;
    if (h.biBitCount == 8) {
      for (int x = 0; x < w; ++x, out += 3) {
        const RGBQUAD& c = colors[row[x]];
        out[0] = c.rgbRed;
        out[1] = c.rgbGreen;
        out[2] = c.rgbBlue;
      }
    } else {
      // Here a pixel is three bytes stored blue, green, red, so the first and third are swapped.
      // This branch takes whatever is not 8-bit as 24-bit, which holds for the two BMP files main
      // passes in.
      for (int x = 0; x < w; ++x, out += 3, row += 3) {
        out[0] = row[2];
        out[1] = row[1];
        out[2] = row[0];
      }
    }
  }
  GlobalUnlock(dib);
  GlobalFree(dib);
  return rgb;
}

// giflib reading a whole file to the pixels of its first image as our reader does: every
// block before the image passed over, the image's rows from the top.
std::vector<std::uint8_t> GiflibFirstImage(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  std::vector<std::uint8_t> pixels;
  if (gif == nullptr) return pixels;
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  // A filled vector ends the loop, so images after the first are not decoded. An error from giflib
  // or the end record ends it as well.
  while (pixels.empty() && DGifGetRecordType(gif, &type) == GIF_OK &&
         type != TERMINATE_RECORD_TYPE) {
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) break;
      // giflib hands out an extension one sub-block at a time and sets block to null after the
      // last. They must be read through to that point before the next record can be asked for.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) break;
      }
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK) break;
      const int w = gif->Image.Width, h = gif->Image.Height;
      pixels.resize(static_cast<std::size_t>(w) * h);
      for (int y = 0; y < h; ++y) {
        // Rows are stored in the order they arrive, which is from the top for a picture that is
        // not interlaced.
        if (DGifGetLine(gif, pixels.data() + static_cast<std::size_t>(y) * w, w) != GIF_OK) break;
      }
    }
  }
  DGifCloseFile(gif, &error);
  return pixels;
}

// Our reading of the same: rows from the top.
std::vector<std::uint8_t> OursFirstImage(const std::string& path) {
  std::vector<std::uint8_t> pixels;
  HGLOBAL dib = LoadGifFile(path.c_str());
  if (dib == 0) return pixels;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  const int w = h.biWidth, height = h.biHeight;
  const DWORD stride = DibRowStride(static_cast<DWORD>(w), h.biBitCount);
  pixels.resize(static_cast<std::size_t>(w) * height);
  for (int y = 0; y < height; ++y) {
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * w,
                p + DibBitsOffset(p) + stride * static_cast<DWORD>(height - 1 - y),
                static_cast<std::size_t>(w));
  }
  GlobalUnlock(dib);
  GlobalFree(dib);
  return pixels;
}

// A copy of a GIF with `count` extension blocks put before its image: comments of one
// sub-block, graphic controls, and application blocks of two sub-blocks, in turn.
std::string WithExtensions(const std::string& source, const std::string& name, int count) {
  const std::string path = g_dir + "/" + name;
  if (Exists(path)) return path;
  std::ifstream in(source, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The signature takes 6 bytes and the screen descriptor 7, so without a global colour table the
  // blocks go in at byte 13.
  std::size_t head = 13;
  // The top bit of byte 10 says that a global colour table follows, and its low three bits give
  // the size. For 256 colours they are 7, so 3 << 8 adds 768 bytes and the insertion point becomes
  // 781.
  if (bytes.size() > 10 && (bytes[10] & 0x80) != 0) head += 3u << ((bytes[10] & 7) + 1);
  std::string blocks;
  for (int i = 0; i < count; ++i) {
    switch (i % 3) {
      case 0:
        // The literal is split because the c of "comment" is a hex digit and would be swallowed by
        // the \x08 escape. The second part has 8 characters of text and the zero byte that ends
        // the block.
        blocks += std::string("!\xFE\x08", 3) + std::string("comment \0", 9);
        break;
      case 1:
        // The explicit lengths here and in the other cases are needed because the data contains
        // zero bytes, at which a plain string conversion would stop.
        blocks += std::string("!\xF9\x04\x04\x0A\x00\x00\x00", 8);
        break;
      default:
        blocks += std::string("!\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
        break;
    }
  }
  // The blocks are collected first and inserted in one go. Inserting them singly would move the
  // image data along 100,000 times.
  bytes.insert(head, blocks);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

bool GiflibEncode(const std::string& path, const std::vector<std::uint8_t>& pixels, int w, int h,
                  const RGBQUAD* colors) {
  int error = 0;
  // The false tells giflib not to refuse a file that already exists. That is needed because the
  // runs write to the same path again and again.
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) return false;
  GifColorType map[256];
  for (int i = 0; i < 256; ++i)
    map[i] = GifColorType{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue};
  ColorMapObject* cmap = GifMakeMapObject(256, map);
  EGifPutScreenDesc(gif, w, h, 8, 0, cmap);
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  for (int y = 0; y < h; ++y) {
    EGifPutLine(gif, const_cast<GifPixelType*>(pixels.data() + static_cast<std::size_t>(y) * w), w);
  }
  // giflib took its own copy of the map in EGifPutScreenDesc, so this one can be freed before the
  // file is closed.
  GifFreeMapObject(cmap);
  return EGifCloseFile(gif, &error) == GIF_OK;
}

// Peak resident memory added while `work` runs, in a child process of its own.
double PeakMegabytes(const std::function<void()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    // Finds the line of /proc/self/status that starts with the key and reads the number after it.
    // atof skips the blanks before the number and stops at the unit.
    auto field = [](const char* key) {
      std::ifstream status("/proc/self/status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key));
      }
      return 0.0;
    };
    // VmHWM cannot be reset: it is read against the peak before the work.
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear) {
      // Writing 5 asks Linux to bring the peak down to the memory in use now. A peak left over
      // from earlier would otherwise hide part of what the work adds.
      std::fputs("5", clear);
      std::fclose(clear);
    }
    // The platform's own start-up (its handle table, the file table) is not the decoder's.
    GlobalFree(GlobalAlloc(GHND, 16));
    OFSTRUCT record;
    _lclose(OpenFile("/dev/null", &record, OF_READ));
    std::FILE* clear_again = std::fopen("/proc/self/clear_refs", "w");
    if (clear_again) {
      std::fputs("5", clear_again);
      std::fclose(clear_again);
    }
    const double before = field("VmHWM:");
    work();
    const double after = field("VmHWM:");
    // The status file counts in kilobytes, hence the division by 1024.
    const double mb = (after - before) / 1024.0;
    if (write(fds[1], &mb, sizeof mb) != sizeof mb) _exit(1);
    // _exit skips the exit handlers and the flushing of stdio, so output the parent had buffered
    // before the fork is not printed a second time.
    _exit(0);
  }
  double mb = -1;
  // The parent must close its own write end. If it stayed open, the read below would wait for ever
  // on a child that died without writing, instead of seeing the end of the pipe.
  close(fds[1]);
  if (read(fds[0], &mb, sizeof mb) != sizeof mb) mb = -1;
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return mb;
}

}  // namespace

int main() {
  const char* dir = std::getenv("BENCH_DATA_DIR");
  g_dir = dir ? dir : "bench-viewer-data";
  std::system(("mkdir -p '" + g_dir + "'").c_str());
  const std::string photo =
      Make("photo.gif", "convert -size 4000x3000 -seed 7 plasma:fractal -colors 256");
  std::string flat_draw = "convert -size 4000x3000 xc:'#f0e8d8'";
  for (int i = 0; i < 60; ++i) {
    // The remainders spread the shapes in a fixed pattern, so the picture is the same on each
    // machine. For i = 1 the position is 977,631 and r is 117. At most x + r is 3599 + 379 = 3978
    // and y + r is 2978, which keeps the rectangles inside 4000 x 3000.
    const int x = (i * 977) % 3600, y = (i * 631) % 2600, r = 80 + (i * 37) % 300;
    char shape[160];
    std::snprintf(shape, sizeof shape, " -fill 'rgb(%d,%d,%d)' -draw '%s %d,%d %d,%d'",
                  (i * 53) % 256, (i * 97) % 256, (i * 151) % 256, i % 2 ? "circle" : "rectangle",
                  x, y, x + r, y + r);
    flat_draw += shape;
  }
  // The 60 shapes and the background make 61 flat colours, which fit in 64. +dither turns
  // dithering off, as its speckles would break up the long runs of one colour that this picture is
  // meant to supply.
  const std::string flat = Make("flat.gif", flat_draw + " -colors 64 +dither");
  const std::string bmp8 =
      Make("photo8.bmp", "convert '" + photo + "' -type palette -compress none BMP3:");
  const std::string bmp24 =
      Make("photo24.bmp", "convert '" + photo + "' -type truecolor -compress none BMP3:");
  const int runs = 5;
  // A loop of saves alone, handy under a profiler: it prints no BENCH lines and returns before the
  // other tests. A value starting with f picks the flat picture, any other value the photo.
  if (std::getenv("BENCH_ONLY_ENCODE")) {
    HGLOBAL dib = LoadGifFile((std::getenv("BENCH_ONLY_ENCODE")[0] == 'f' ? flat : photo).c_str());
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
    for (int i = 0; i < 20; ++i) {
      SaveGifFile((g_dir + "/encoded.gif").c_str(), reinterpret_cast<const BITMAPINFOHEADER*>(p),
                  p + DibBitsOffset(p));
    }
    return 0;
  }
  // The same for decoding: 50 loads of the photo and nothing else.
  if (std::getenv("BENCH_ONLY_DECODE")) {
    for (int i = 0; i < 50; ++i) {
      HGLOBAL dib = LoadGifFile(photo.c_str());
      GlobalFree(dib);
    }
    return 0;
  }
  // Peak memory first, while the process has touched nothing else.
  {
    const double ours = PeakMegabytes([&] {
      HGLOBAL dib = LoadGifFile(photo.c_str());
      if (dib == 0) std::abort();
      GlobalFree(dib);
    });
    const double peer = PeakMegabytes([&] {
      int w = 0, h = 0;
      if (GiflibDecode(photo, &w, &h).empty()) std::abort();
    });
    // This ratio is also peer over ours, so above 1 means that ours needed less memory.
    std::printf("BENCH gif_decode_peak_memory ours=%.2f MB peer=giflib:%.2f MB ratio=%.2f\n", ours,
                peer, peer / ours);
    std::printf("# decoded image: %.2f MB\n", 4000.0 * 3000.0 / (1024 * 1024));
  }

  for (const auto& [name, path] : {std::pair<const char*, std::string>{"gif_decode_photo", photo},
                                   std::pair<const char*, std::string>{"gif_decode_flat", flat}}) {
    const double ours = MedianSeconds(runs, [&] {
      HGLOBAL dib = LoadGifFile(path.c_str());
      if (dib == 0) std::abort();
      GlobalFree(dib);
    });
    const double peer = MedianSeconds(runs, [&] {
      int w = 0, h = 0;
      if (GiflibDecode(path, &w, &h).empty()) std::abort();
    });
    Report(name, ours, "giflib", peer);
  }
  {
    // 100,000 extension blocks before a 640 x 480 image, whole file to pixels.
    const std::string small =
        Make("small.gif", "convert -size 640x480 -seed 3 plasma:fractal -colors 256");
    const std::string heavy = WithExtensions(small, "extensions.gif", 100000);
    // The outputs are compared once, outside the timed runs. A difference is only reported, and
    // the timing still goes ahead.
    const std::vector<std::uint8_t> mine = OursFirstImage(heavy), theirs = GiflibFirstImage(heavy);
    std::printf("# gif_decode_many_extensions: the outputs are %s\n",
                !mine.empty() && mine == theirs ? "the same" : "different");
    const double ours = MedianSeconds(runs, [&] {
      if (OursFirstImage(heavy).empty()) std::abort();
    });
    const double peer = MedianSeconds(runs, [&] {
      if (GiflibFirstImage(heavy).empty()) std::abort();
    });
    Report("gif_decode_many_extensions", ours, "giflib", peer);
  }
  {
    const double ours = MedianSeconds(runs, [&] {
      if (OursRgba(photo).empty()) std::abort();
    });
    const double peer = MedianSeconds(runs, [&] {
      int w = 0, h = 0, n = 0;
      // The last argument asks for four channels whatever the file holds, which matches the 32-bit
      // pixels OursRgba builds.
      unsigned char* p = stbi_load(photo.c_str(), &w, &h, &n, 4);
      if (p == nullptr) std::abort();
      stbi_image_free(p);
    });
    Report("gif_decode_rgba", ours, "stb_image", peer);
  }
  for (const auto& [name, path] : {std::pair<const char*, std::string>{"gif_encode_photo", photo},
                                   std::pair<const char*, std::string>{"gif_encode_flat", flat}}) {
    HGLOBAL dib = LoadGifFile(path.c_str());
    // The block stays locked until both encoders have been timed, because p is read by the copy
    // below and by each SaveGifFile run.
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    // The same picture as rows from the top for giflib, and a full 256-colour table.
    const int w = h.biWidth, height = h.biHeight;
    // The rows are turned over before the timing starts, so giflib is not charged for the
    // conversion.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * height);
    const DWORD stride = DibRowStride(static_cast<DWORD>(w), 8);
    for (int y = 0; y < height; ++y) {
      std::memcpy(rows.data() + static_cast<std::size_t>(y) * w,
                  p + DibBitsOffset(p) + stride * (height - 1 - y), static_cast<std::size_t>(w));
    }
    RGBQUAD colors[256] = {};
    // The copy is capped at the 1024 bytes of the array. A picture with fewer than 256 colours
    // leaves the remaining entries black, and giflib still gets a full table.
    std::memcpy(colors, p + 40,
                DibColorTableSize(&h) < sizeof colors ? DibColorTableSize(&h) : sizeof colors);
    const std::string out = g_dir + "/encoded.gif";
    const double ours = MedianSeconds(runs, [&] {
      if (SaveGifFile(out.c_str(), &h, p + DibBitsOffset(p)) != 0) std::abort();
    });
    const double peer = MedianSeconds(runs, [&] {
      if (!GiflibEncode(out, rows, w, height, colors)) std::abort();
    });
    GlobalUnlock(dib);
    GlobalFree(dib);
    Report(name, ours, "giflib", peer);
  }
  for (const auto& [name, path] : {std::pair<const char*, std::string>{"bmp_read_8", bmp8},
                                   std::pair<const char*, std::string>{"bmp_read_24", bmp24}}) {
    // The same output on both sides: the file's pixels as top-down RGB bytes.
    {
      const std::vector<std::uint8_t> mine = OursRgb(path);
      int w = 0, h = 0, n = 0;
      unsigned char* q = stbi_load(path.c_str(), &w, &h, &n, 3);
      // The null test comes first and the size test second, so memcmp runs only when both buffers
      // exist and have the same length.
      const bool same = q && mine.size() == static_cast<std::size_t>(w) * h * 3 &&
                        std::memcmp(mine.data(), q, mine.size()) == 0;
      std::printf("# %s: the outputs are %s\n", name, same ? "the same" : "different");
      stbi_image_free(q);
    }
    const double ours = MedianSeconds(runs, [&] {
      if (OursRgb(path).empty()) std::abort();
    });
    const double peer = MedianSeconds(runs, [&] {
      int w = 0, h = 0, n = 0;
      unsigned char* q = stbi_load(path.c_str(), &w, &h, &n, 3);
      if (q == nullptr) std::abort();
      stbi_image_free(q);
    });
    Report(name, ours, "stb_image", peer);
  }
  return 0;
}
