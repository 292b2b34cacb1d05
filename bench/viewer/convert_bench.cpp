// ombrel-convert as a whole program against ImageMagick's convert (one thread), the same
// conversions of the same 16 Mpixel pictures, with the time and the peak memory of each; and
// the fixed cost of a process on a small GIF against giflib's gif2rgb; and the reduction of
// 24 bits to the fixed 3-3-2 palette in one process against Pillow's
// quantize(palette=..., dither=NONE). Outputs are compared pixel for pixel. Each figure is
// the median of 5 runs; the load average the runs saw is printed first. Lines:
//   BENCH <name> ours=<v> s peer=imagemagick:<v> s ratio=<peer/ours>
//   BENCH <name>_peak_memory ours=<v> MB peer=imagemagick:<v> MB ratio=<peer/ours>
//   BENCH reduce_24_to_8 ours=<v> Mpixel/s peer=pillow:<v> Mpixel/s ratio=<ours/peer>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/dib/dib_depth.h"
#include "viewer/dib/dib_file.h"
#include "viewer/dib/show_warning.h"

int ShowWarning(LPCSTR format, ...) {
  std::fprintf(stderr, "warning: %s\n", format);
  return 0;
}

namespace {

constexpr int kRuns = 5;
std::string g_dir;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

std::string Make(const std::string& name, const std::string& command) {
  const std::string path = g_dir + "/" + name;
  // A format prefix ("BMP3:") joins the file name directly.
  const bool prefix = !command.empty() && command.back() == ':';
  if (!Exists(path)) Run(command + (prefix ? "'" : " '") + path + "'");
  return path;
}

// Runs a shell command in a child; seconds it took and its peak resident memory in MB.
bool Measure(const std::string& command, double* seconds, double* peak_mb) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  *peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The pixels of a picture as ImageMagick decodes them, 8-bit RGB.
std::string Pixels(const std::string& path) {
  const std::string raw = path + ".rgb";
  Run("convert '" + path + "' -depth 8 rgb:'" + raw + "'");
  std::ifstream in(raw, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::remove(raw.c_str());
  return s.str();
}

double FileMb(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<double>(in.tellg()) / (1024.0 * 1024.0);
}

struct Conversion {
  const char* name;
  std::string input;
  const char* ours;    // ombrel-convert's options
  std::string magick;  // convert's options between input and output
  const char* format;  // convert's prefix of the output's name
  const char* ext;
  bool lossless;
  double decoded_mb;  // the decoded source, for the memory rule
};

void Compare(const Conversion& c) {
  const std::string ours_out = g_dir + "/ours." + c.ext, peer_out = g_dir + "/peer." + c.ext;
  std::vector<double> ours_s, peer_s, ours_mb, peer_mb;
  for (int run = 0; run < kRuns; ++run) {
    double s = 0, mb = 0;
    if (!Measure(
            std::string(OMBREL_CONVERT) + " " + c.ours + " '" + c.input + "' '" + ours_out + "'",
            &s, &mb)) {
      std::fprintf(stderr, "%s: ombrel-convert failed\n", c.name);
      return;
    }
    ours_s.push_back(s);
    ours_mb.push_back(mb);
    if (!Measure("convert -limit thread 1 '" + c.input + "' " + c.magick + " " + c.format + "'" +
                     peer_out + "'",
                 &s, &mb)) {
      std::fprintf(stderr, "%s: convert failed\n", c.name);
      return;
    }
    peer_s.push_back(s);
    peer_mb.push_back(mb);
  }
  const std::string ours_pixels = Pixels(ours_out), peer_pixels = Pixels(peer_out);
  std::size_t differ = 0;
  for (std::size_t i = 0; i + 2 < std::min(ours_pixels.size(), peer_pixels.size()); i += 3)
    if (std::memcmp(&ours_pixels[i], &peer_pixels[i], 3) != 0) ++differ;
  if (ours_pixels.size() != peer_pixels.size()) {
    std::printf("# %s: outputs differ in size\n", c.name);
  } else if (c.lossless || differ) {
    std::printf("# %s: %zu pixels differ between the outputs\n", c.name, differ);
  }
  const double o = Median(ours_s), p = Median(peer_s), om = Median(ours_mb), pm = Median(peer_mb);
  std::printf("BENCH convert_%s ours=%.3f s peer=imagemagick:%.3f s ratio=%.2f\n", c.name, o, p,
              p / o);
  std::printf("BENCH convert_%s_peak_memory ours=%.1f MB peer=imagemagick:%.1f MB ratio=%.2f\n",
              c.name, om, pm, pm / om);
  const double picture = c.decoded_mb + FileMb(ours_out);
  std::printf("# %s: peak %.2f x (decoded source %.1f MB + written output %.1f MB)\n", c.name,
              om / picture, c.decoded_mb, FileMb(ours_out));
  std::fflush(stdout);
}

// The reduction to the 3-3-2 palette in this process against Pillow's in its own.
void CompareReduction(const std::string& photo) {
  HGLOBAL dib = LoadDibFile(photo.c_str());
  if (!dib) {
    std::fprintf(stderr, "cannot load %s\n", photo.c_str());
    return;
  }
  RGBQUAD table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = RGBQUAD{static_cast<BYTE>(64 * (i / 64)), static_cast<BYTE>(32 * ((i / 8) % 8)),
                       static_cast<BYTE>(32 * (i % 8)), 0};
  BITMAPINFOHEADER h{};
  GetDibHeader(dib, &h);
  const double pixels = static_cast<double>(h.biWidth) * h.biHeight;
  std::vector<double> ours;
  HGLOBAL out = 0;
  for (int run = 0; run < kRuns; ++run) {
    if (out) GlobalFree(out);
    const auto t0 = std::chrono::steady_clock::now();
    out = ConvertDibDepth(dib, BI_RGB, 8, table, 256, nullptr);
    ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!out) {
      std::fprintf(stderr, "reduction failed\n");
      return;
    }
  }
  // Our indices, top row first, for Pillow's to be compared with.
  const std::string ours_indices = g_dir + "/ours.idx", peer_indices = g_dir + "/peer.idx";
  {
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(out));
    const BYTE* bits = p + DibBitsOffset(p);
    const DWORD stride = DibRowStride(static_cast<DWORD>(h.biWidth), 8);
    std::ofstream f(ours_indices, std::ios::binary);
    for (LONG y = h.biHeight - 1; y >= 0; --y)
      f.write(reinterpret_cast<const char*>(bits + static_cast<std::size_t>(y) * stride),
              h.biWidth);
    GlobalUnlock(out);
  }
  GlobalFree(out);
  GlobalFree(dib);
  const std::string script =
      "import sys, time\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1]).convert('RGB')\n"
      "pal = Image.new('P', (1, 1))\n"
      "pal.putpalette([v for i in range(256) for v in (32 * (i % 8), 32 * ((i // 8) % 8), 64 * (i "
      "// 64))])\n"
      "times = []\n"
      "for run in range(5):\n"
      "    t = time.perf_counter()\n"
      "    q = im.quantize(palette=pal, dither=Image.Dither.NONE)\n"
      "    times.append(time.perf_counter() - t)\n"
      "open(sys.argv[2], 'wb').write(q.tobytes())\n"
      "print(sorted(times)[2])\n";
  const std::string script_file = g_dir + "/quantize.py";
  std::ofstream(script_file) << script;
  FILE* pipe = popen(
      ("/usr/bin/python3 '" + script_file + "' '" + photo + "' '" + peer_indices + "'").c_str(),
      "r");
  double peer = 0;
  if (!pipe || std::fscanf(pipe, "%lf", &peer) != 1 || peer <= 0) {
    if (pipe) pclose(pipe);
    std::fprintf(stderr, "Pillow's quantize did not run\n");
    return;
  }
  pclose(pipe);
  // Pixel for pixel: the same entry, or an entry as near (a tie Pillow breaks otherwise).
  std::ifstream a(ours_indices, std::ios::binary), b(peer_indices, std::ios::binary);
  std::string ai((std::istreambuf_iterator<char>(a)), {}),
      bi((std::istreambuf_iterator<char>(b)), {});
  HGLOBAL source = LoadDibFile(photo.c_str());
  const BYTE* sp = static_cast<const BYTE*>(GlobalLock(source));
  const BYTE* sbits = sp + DibBitsOffset(sp);
  const DWORD sstride = DibRowStride(static_cast<DWORD>(h.biWidth), 24);
  std::size_t same = 0, tie = 0, ours_nearer = 0, peer_nearer = 0;
  auto distance = [&](const BYTE* c, int i) {
    const int db = c[0] - table[i].rgbBlue, dg = c[1] - table[i].rgbGreen,
              dr = c[2] - table[i].rgbRed;
    return dr * dr + dg * dg + db * db;
  };
  for (std::size_t k = 0; k < ai.size() && k < bi.size(); ++k) {
    const std::size_t x = k % static_cast<std::size_t>(h.biWidth),
                      y = k / static_cast<std::size_t>(h.biWidth);
    const BYTE* c = sbits + static_cast<std::size_t>(h.biHeight - 1 - y) * sstride + 3 * x;
    const int o = static_cast<BYTE>(ai[k]), p = static_cast<BYTE>(bi[k]);
    if (o == p)
      ++same;
    else if (distance(c, o) == distance(c, p))
      ++tie;
    else if (distance(c, o) < distance(c, p))
      ++ours_nearer;
    else
      ++peer_nearer;
  }
  GlobalUnlock(source);
  GlobalFree(source);
  std::printf(
      "# reduce_24_to_8: %zu pixels the same entry, %zu an equally near one; "
      "%zu nearer in ours, %zu nearer in Pillow's\n",
      same, tie, ours_nearer, peer_nearer);
  const double o = Median(ours);
  std::printf("BENCH reduce_24_to_8 ours=%.1f Mpixel/s peer=pillow:%.1f Mpixel/s ratio=%.2f\n",
              pixels / o / 1e6, pixels / peer / 1e6, peer / o);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // "reduce": the reduction against Pillow only.
  const bool reduce_only = argc > 1 && std::string(argv[1]) == "reduce";
  g_dir = "bench-convert-data";
  Run("mkdir -p " + g_dir);
  double load[3] = {};
  if (getloadavg(load, 3) == 3)
    std::printf("# load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  // 16 Mpixel pictures: a plasma (a photo's smooth shades), its 256-colour form, that form
  // run-length encoded and as a GIF.
  // (Pillow writes the 24-bit file: ImageMagick gives it a header of a later form.)
  const std::string plasma =
      Make("plasma.png", "convert -size 4000x4000 -seed 7 plasma:fractal PNG24:");
  const std::string photo = Make("photo24.bmp",
                                 "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                 "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2])\" '" +
                                     plasma + "'");
  const std::string eight =
      Make("photo8.bmp", "convert '" + photo + "' -colors 256 -type Palette -compress None BMP3:");
  const std::string rle = Make("photo8rle.bmp", "convert '" + eight + "' -compress RLE BMP3:");
  const std::string gif = Make("photo.gif", "convert '" + eight + "' GIF:");
  const std::string spread =
      Make("spread.png",
           "/usr/bin/python3 -c \"import sys; from PIL import Image; "
           "im = Image.new('RGB', (256, 1)); "
           "im.putdata([(32 * (i % 8), 32 * ((i // 8) % 8), 64 * (i // 64)) for i in range(256)]); "
           "im.save(sys.argv[1])\"");
  const double mp = 16.0, mb8 = mp * 1e6 / (1024 * 1024), mb24 = 3 * mb8;
  const Conversion conversions[] = {
      {"gif_to_bmp8", gif, "", "-type Palette", "BMP3:", "bmp", true, mb8},
      {"rle8_to_bmp8", rle, "--compression rgb", "-compress None -type Palette", "BMP3:", "bmp",
       true, mb8},
      {"bmp8_to_rle8", eight, "--compression rle8", "-compress RLE -type Palette", "BMP3:", "bmp",
       true, mb8},
      {"bmp8_to_gif", eight, "--gif", "", "GIF:", "gif", true, mb8},
      {"bmp24_to_bmp8", photo, "--bits 8", "-dither None -remap '" + spread + "' -type Palette",
       "BMP3:", "bmp", false, mb24},
  };
  if (!reduce_only) {
    for (const Conversion& c : conversions) Compare(c);
    // The fixed cost of a process: a 0.3 Mpixel GIF to pixels, against giflib's gif2rgb.
    const std::string small =
        Make("small.gif", "convert -size 640x480 -seed 3 plasma:fractal -colors 256 GIF:");
    std::vector<double> ours, peer;
    for (int run = 0; run < 4 * kRuns; ++run) {
      double s = 0, mb = 0;
      if (Measure(std::string(OMBREL_CONVERT) + " '" + small + "' '" + g_dir + "/small.bmp'", &s,
                  &mb))
        ours.push_back(s);
      if (Measure("gif2rgb -o '" + g_dir + "/small.rgb' '" + small + "'", &s, &mb))
        peer.push_back(s);
    }
    if (!ours.empty() && !peer.empty()) {
      const double o = Median(ours), p = Median(peer);
      std::printf("BENCH convert_small_gif ours=%.4f s peer=gif2rgb:%.4f s ratio=%.2f\n", o, p,
                  p / o);
    }
  }
  CompareReduction(photo);
  return 0;
}
