// Time from starting a viewer to its first painted frame of a 4000 by 3000 image, ours
// against feh, on one private Xvfb. Every pixel of the image is a strong red (thousands of
// shades of it) and nothing else on the screen is: a frame counts as painted once the top
// left of the screen shows red, whether a viewer shows the image 1:1 or scaled to the screen.
// Runs of the two viewers alternate; medians are printed as one BENCH line per screen mode.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/e2e/bench_desktop.h"

namespace {

using bench_desktop::Clock;
using bench_desktop::Spawn;
using bench_desktop::Stop;

constexpr int kWidth = 4000, kHeight = 3000, kRuns = 5;
constexpr int kTimeoutMs = 20000;

// Reds varied in all three channels.
std::uint32_t Red(int x, int y) {
  return static_cast<std::uint32_t>(205 + (x + y) % 51) << 16 |
         static_cast<std::uint32_t>(x * 50 / kWidth) << 8 |
         static_cast<std::uint32_t>(y * 50 / kHeight);
}

// True when most of the top-left 512 by 512 pixels of the screen are strongly red.
bool RedBlockShown(Display* d) {
  XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, 512, 512, AllPlanes, ZPixmap);
  if (!image) return false;
  int red = 0;
  for (int y = 0; y < 512; y += 8)
    for (int x = 0; x < 512; x += 8) {
      const unsigned long v = XGetPixel(image, x, y);
      const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
      if (r > 200 && g < 60 && b < 60) ++red;
    }
  XDestroyImage(image);
  return red >= 3000;  // of 4096 samples; a window's frame and menu bar cover the rest
}

bool ScreenClear(Display* d) { return !RedBlockShown(d); }

// Seconds from start to the first painted frame; negative when it never came.
double TimeFirstPaint(Display* d, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::string& cwd) {
  for (int i = 0; i < 200 && !ScreenClear(d); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const Clock::time_point start = Clock::now();
  const pid_t pid = Spawn(args, env, -1, cwd);
  double seconds = -1;
  while (Clock::now() - start < std::chrono::milliseconds(kTimeoutMs)) {
    if (RedBlockShown(d)) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
    if (bench_desktop::Exited(pid)) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Stop(pid);
  XSync(d, False);
  return seconds;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/bench-first-paint-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string image = dir + "/big.bmp";
  if (!bench_desktop::WriteBmp24(image, kWidth, kHeight, Red)) {
    std::fprintf(stderr, "cannot write %s\n", image.c_str());
    return 1;
  }
  {  // both read the file from the page cache
    std::ifstream warm(image, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (warm.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
    }
  }

  bench_desktop::Xvfb x;
  if (!x.Up()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  Display* d = x.display();
  const std::string display = x.Env();
  std::filesystem::create_directories(dir + "/home");

  int failures = 0;
  for (const char* depth : {"8", "24"}) {
    const std::vector<std::string> ours_env = {
        display, "GLINTMARK_OMBREL_HOME=" + dir + "/home", "GLINTMARK_OMBREL_DRIVES=C=" + dir,
        "GLINTMARK_OMBREL_SCALE=1", std::string("GLINTMARK_OMBREL_SCREEN_DEPTH=") + depth};
    std::vector<double> ours, feh;
    for (int run = 0; run < kRuns; ++run) {
      ours.push_back(TimeFirstPaint(d, {OMBREL_EXE, "big.bmp"}, ours_env, dir));
      feh.push_back(TimeFirstPaint(d, {"feh", image}, {display}, dir));
    }
    if (std::count(ours.begin(), ours.end(), -1.0) || std::count(feh.begin(), feh.end(), -1.0)) {
      std::fprintf(stderr, "first paint did not come within %d ms (depth %s)\n", kTimeoutMs, depth);
      ++failures;
      continue;
    }
    const double o = bench_desktop::Median(ours), f = bench_desktop::Median(feh);
    std::printf("BENCH first_paint_4000x3000%s ours=%.3f s peer=feh:%.3f s ratio=%.2f\n",
                std::string(depth) == "8" ? "" : "_truecolour", o, f, f / o);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return failures ? 1 : 0;
}
