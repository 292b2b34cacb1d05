// Time from starting a viewer to its first painted frame of a 4000 by 3000 image and of a
// 12000 by 8000 one (many times the screen), ours against feh, on one private Xvfb; and the
// peak memory each holds with the picture shown. Every pixel of the image is a strong red
// (thousands of shades of it) and nothing else on the screen is: a frame counts as painted once the
// top left of the screen shows red, whether a viewer shows the image 1:1 or scaled to the screen.
// Runs of the two viewers alternate; medians are printed as one BENCH line per screen mode.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/e2e/bench_desktop.h"
#include "tests/support/wait_until.h"

namespace {

using bench_desktop::Clock;
using bench_desktop::Spawn;
using bench_desktop::Stop;

constexpr int kRuns = 5;
constexpr int kTimeoutMs = 20000;
struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{4000, 3000}, {12000, 8000}};

// Reds varied in all three channels.
std::uint32_t Red(int x, int y, const Size& size) {
  return static_cast<std::uint32_t>(205 + (x + y) % 51) << 16 |
         static_cast<std::uint32_t>(x * 50 / size.width) << 8 |
         static_cast<std::uint32_t>(y * 50 / size.height);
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

// Peak resident memory of a running process in MB (VmHWM), 0 when it cannot be read.
double PeakMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Seconds from start to the first painted frame; negative when it never came. `peak_mb`
// gets the viewer's peak resident memory once it has painted and settled (half a second).
double TimeFirstPaint(Display* d, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::string& cwd,
                      double* peak_mb = nullptr) {
  harness::WaitUntil([&] { return ScreenClear(d); }, std::chrono::milliseconds(2000),
                     std::chrono::milliseconds(10));
  const Clock::time_point start = Clock::now();
  const pid_t pid = Spawn(args, env, -1, cwd);
  bool ended = false;
  const bool shown = harness::WaitUntil(
      [&] {
        if (RedBlockShown(d)) return true;
        ended = bench_desktop::Exited(pid);
        return ended;
      },
      std::chrono::milliseconds(kTimeoutMs), std::chrono::milliseconds(1));
  if (ended) return -1;
  double seconds = -1;
  if (shown) {
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The peak is read after a set time: what the viewer holds once the first frame's work
    // is over, which nothing on the screen shows.
    if (peak_mb) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      *peak_mb = PeakMb(pid);
    }
  }
  Stop(pid);
  XSync(d, False);
  return seconds;
}

}  // namespace

int main() {
  double load[3] = {};
  if (getloadavg(load, 3) == 3)
    std::printf("# load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  char tmpl[] = "/tmp/bench-first-paint-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  bench_desktop::Xvfb x;
  if (!x.Up()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  Display* d = x.display();
  const std::string display = x.Env();
  std::filesystem::create_directories(dir + "/home");

  int failures = 0;
  for (const Size& size : kSizes) {
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
    const std::string image = dir + "/big.bmp";
    if (!bench_desktop::WriteBmp24(image, size.width, size.height,
                                   [&size](int px, int py) { return Red(px, py, size); })) {
      std::fprintf(stderr, "cannot write %s\n", image.c_str());
      return 1;
    }
    {  // both read the file from the page cache
      std::ifstream warm(image, std::ios::binary);
      std::vector<char> buffer(1 << 20);
      while (warm.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
      }
    }
    for (const char* depth : {"8", "24"}) {
      const std::vector<std::string> ours_env = {
          display, "GLINTMARK_OMBREL_HOME=" + dir + "/home", "GLINTMARK_OMBREL_DRIVES=C=" + dir,
          "GLINTMARK_OMBREL_SCALE=1", std::string("GLINTMARK_OMBREL_SCREEN_DEPTH=") + depth};
      std::vector<double> ours, feh, ours_mb(kRuns), feh_mb(kRuns);
      for (int run = 0; run < kRuns; ++run) {
        ours.push_back(TimeFirstPaint(d, {OMBREL_EXE, "big.bmp"}, ours_env, dir, &ours_mb[run]));
        feh.push_back(TimeFirstPaint(d, {"feh", image}, {display}, dir, &feh_mb[run]));
      }
      if (std::count(ours.begin(), ours.end(), -1.0) || std::count(feh.begin(), feh.end(), -1.0)) {
        std::fprintf(stderr, "first paint of %s did not come within %d ms (depth %s)\n",
                     name.c_str(), kTimeoutMs, depth);
        ++failures;
        continue;
      }
      const double o = bench_desktop::Median(ours), f = bench_desktop::Median(feh);
      std::printf("BENCH first_paint_%s%s ours=%.3f s peer=feh:%.3f s ratio=%.2f\n", name.c_str(),
                  std::string(depth) == "8" ? "" : "_truecolour", o, f, f / o);
      // The memory each holds with the picture shown: peak resident set, ratio peer/ours.
      const double om = bench_desktop::Median(ours_mb), fm = bench_desktop::Median(feh_mb);
      std::printf("BENCH shown_peak_memory_%s%s ours=%.1f MB peer=feh:%.1f MB ratio=%.2f\n",
                  name.c_str(), std::string(depth) == "8" ? "" : "_truecolour", om, fm,
                  om > 0 ? fm / om : 0.0);
      std::fflush(stdout);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return failures ? 1 : 0;
}
