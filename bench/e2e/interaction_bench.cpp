// Whole-program frame rates under Xvfb (24-bit screen):
// - scrolling a 4000 by 3000 image one line step at a time with the keyboard, the viewer
//   against feh at the same window size and step; every pixel of the image names its own
//   coordinates, so a point of the screen tells which part of the image is shown;
// - the same by pages (half the window a key, End and Home in the viewer, feh moving as many
//   columns a key): the seconds until the last of 100 pages shows;
// - a pencil stroke of 900 pointer moves over the editor's canvas, against the time the
//   input itself takes to send (ratio 1: the stroke keeps up with the pointer).
// Medians of a few runs; one BENCH line each.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/e2e/bench_desktop.h"

namespace {

using bench_desktop::Clock;
using bench_desktop::Xvfb;

constexpr int kWidth = 4000, kHeight = 3000, kRuns = 5;
constexpr int kKeys = 100;  // a run
// Keys a swing one way: line steps, and pages, which must stay inside the image even from
// the middle of it (where feh starts).
constexpr int kLineSwing = 5, kPageSwing = 2;
constexpr int kProbeX = 512, kProbeY = 384;  // the middle of the screen

// Red is x's low byte, blue y's; green holds the high bits of both.
std::uint32_t Encode(int x, int y) {
  return static_cast<std::uint32_t>((x & 0xFF) << 16 | ((x >> 8) | (y >> 8) << 4) << 8 |
                                    (y & 0xFF));
}
bool Decode(std::uint32_t rgb, int& x, int& y) {
  const int g = (rgb >> 8) & 0xFF;
  x = static_cast<int>((rgb >> 16) & 0xFF) | (g & 0xF) << 8;
  y = static_cast<int>(rgb & 0xFF) | (g >> 4) << 8;
  return x < kWidth && y < kHeight;
}

// The image column shown at the screen point, when the point and its neighbours show the
// image 1:1 (a lone black or grey pixel decodes too, its neighbours give it away).
bool ShownColumn(const Xvfb& x, int sx, int sy, int& column) {
  // One request for the point and its neighbours: the poll itself stays short beside a frame.
  XImage* image =
      XGetImage(x.display(), DefaultRootWindow(x.display()), sx, sy, 2, 2, AllPlanes, ZPixmap);
  if (!image) return false;
  auto at = [image](int px, int py) {
    return static_cast<std::uint32_t>(XGetPixel(image, px, py)) & 0xFFFFFF;
  };
  int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  const bool decoded = Decode(at(0, 0), a, b) && Decode(at(1, 0), c, d) && Decode(at(0, 1), e, f);
  XDestroyImage(image);
  if (!decoded || c != a + 1 || d != b || e != a || f != b + 1) return false;
  column = a;
  return true;
}

std::string Repeat(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " " + key;
  return s;
}

struct ScrollRun {
  double fps = -1, seconds = -1;        // over all the timed keys
  int step = 0;                         // image columns a key moves
  int view_width = 0, view_height = 0;  // the part of the image in view
};

// Starts a viewer, learns its steps from one key each way, then times keys that scroll back
// and forth, each sent when the frame of the one before shows: frames per second.
ScrollRun TimeScrolling(const Xvfb& x, const std::vector<std::string>& args,
                        const std::vector<std::string>& env, const std::string& cwd,
                        const std::string& right, const std::string& left, int swing,
                        const std::string& prepare = "") {
  ScrollRun run;
  const pid_t pid = bench_desktop::Spawn(args, env, -1, cwd);
  int column = 0;
  if (x.WaitFor([&] { return ShownColumn(x, kProbeX, kProbeY, column); }, 20000) < 0) {
    bench_desktop::Stop(pid);
    return run;
  }
  if (!prepare.empty()) x.Sh(prepare);
  // A set pause before the measured part: the program's start-up work after its first frame
  // (and the preparing keys') shows nowhere on the screen, and must not count.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (x.WaitFor([&] { return ShownColumn(x, kProbeX, kProbeY, column); }, 5000) < 0) {
    bench_desktop::Stop(pid);
    return run;
  }
  // The part of the image in view, from the probe out to where the image stops.
  int l = kProbeX, r = kProbeX, t = kProbeY, b = kProbeY, ignored = 0;
  while (l > 0 && ShownColumn(x, l - 1, kProbeY, ignored)) --l;
  while (r < 1020 && ShownColumn(x, r + 1, kProbeY, ignored)) ++r;
  while (t > 0 && ShownColumn(x, kProbeX, t - 1, ignored)) --t;
  while (b < 764 && ShownColumn(x, kProbeX, b + 1, ignored)) ++b;
  run.view_width = r - l + 3;  // the probe's neighbours count too
  run.view_height = b - t + 3;

  x.MovePointer(kProbeX, kProbeY);
  const int start_column = column;
  // One key, then the next once the frame it asked for shows: the time a frame takes,
  // answered and on screen, from the key.
  auto press = [&](const std::string& key, int& column_now) {
    const int before = column_now;
    if (!x.Key(key)) return false;
    return x.WaitFor(
               [&] { return ShownColumn(x, kProbeX, kProbeY, column_now) && column_now != before; },
               5000) >= 0;
  };
  if (!press(right, column)) {
    bench_desktop::Stop(pid);
    return run;
  }
  const int after_right = column;
  run.step = after_right - start_column;
  if (!press(left, column)) {
    bench_desktop::Stop(pid);
    return run;
  }
  const int back_step = after_right - column;
  // Back and forth `swing` keys at a time, so the view stays inside the image.
  int expected = column;
  bool ok = run.step > 0 && back_step > 0;
  const Clock::time_point t0 = Clock::now();
  for (int i = 0; ok && i < kKeys; ++i) {
    const bool forward = (i / swing) % 2 == 0;
    expected += forward ? run.step : -back_step;
    ok = press(forward ? right : left, column) && column == expected;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (ok) {
    run.fps = kKeys / seconds;
    run.seconds = seconds;
  }
  bench_desktop::Stop(pid);
  return run;
}

// The editor's canvas: its view of 192 by 192 pixels starts 11 right and 30 down of the
// frame's client area, found by the preview box (all teal, at 240, 15 of the client area).
bool FindCanvas(const Xvfb& x, int& view_x, int& view_y) {
  for (int y = 0; y < 200; ++y)
    for (int cx = 0; cx < 400; ++cx) {
      if (x.Pixel(cx, y) != 0x00FFFF) continue;
      // The preview box is 32 wide with a frame around it; the canvas view is teal too, so
      // look for a teal run exactly 32 long.
      int run = 0;
      while (run < 40 && x.Pixel(cx + run, y) == 0x00FFFF) ++run;
      if (run != 32) {
        cx += run;
        continue;
      }
      view_x = cx - 240 + 11;
      view_y = y - 15 + 30;
      return x.Pixel(view_x + 3, view_y + 3) == 0x00FFFF;
    }
  return false;
}

struct StrokeRun {
  double input = -1, done = -1;  // seconds to send the moves, and to see the last cell
};

StrokeRun TimeStroke(const Xvfb& x, const std::vector<std::string>& env, const std::string& cwd) {
  StrokeRun run;
  const pid_t pid = bench_desktop::Spawn({GLINTMARK_EXE}, env, -1, cwd);
  int vx = 0, vy = 0;
  if (x.WaitFor([&] { return FindCanvas(x, vx, vy); }, 20000) < 0) {
    bench_desktop::Stop(pid);
    return run;
  }
  // A set pause before the stroke, as before the scrolling: start-up work must not count.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto cell = [&](int c, int r) {
    return " " + std::to_string(vx + 6 * c + 3) + " " + std::to_string(vy + 6 * r + 3);
  };
  // Rows 0 to 29, cells 0 to 29 each, back and forth; then the untouched corner cell last.
  std::string moves = "xdotool mousemove" + cell(0, 0) + " mousedown 1";
  for (int r = 0; r < 30; ++r)
    for (int i = 0; i < 30; ++i) moves += " mousemove" + cell(r % 2 ? 29 - i : i, r);
  moves += " mousemove" + cell(31, 31) + " mouseup 1";
  const int lx = vx + 6 * 31 + 3, ly = vy + 6 * 31 + 3;
  const Clock::time_point t0 = Clock::now();
  x.Sh(moves);
  run.input = std::chrono::duration<double>(Clock::now() - t0).count();
  if (x.WaitFor([&] { return x.Pixel(lx, ly) == 0xFF0000; }, 20000) >= 0)
    run.done = std::chrono::duration<double>(Clock::now() - t0).count();
  bench_desktop::Stop(pid);
  return run;
}

}  // namespace

int main() {
  double load[3] = {};
  if (getloadavg(load, 3) == 3)
    std::printf("# load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  char tmpl[] = "/tmp/bench-interaction-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string image = dir + "/big.bmp";
  if (!bench_desktop::WriteBmp24(image, kWidth, kHeight, Encode)) return 1;
  std::filesystem::create_directories(dir + "/home");
  Xvfb x;
  if (!x.Up()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  const std::vector<std::string> ours_env = {
      x.Env(), "GLINTMARK_OMBREL_HOME=" + dir + "/home", "GLINTMARK_OMBREL_DRIVES=C=" + dir,
      "GLINTMARK_OMBREL_SCALE=1", "GLINTMARK_OMBREL_SCREEN_DEPTH=24"};
  int failures = 0;

  std::vector<double> ours, feh;
  for (int i = 0; i < kRuns; ++i) {
    // The viewer's window takes the image's size, beyond the screen: make it one that scrolls.
    const ScrollRun o =
        TimeScrolling(x, {OMBREL_EXE, "big.bmp"}, ours_env, dir, "Right", "Left", kLineSwing,
                      "xdotool search --name '^Ombrel' windowsize 900 650 >/dev/null");
    if (o.fps < 0 || o.step <= 0) break;
    ours.push_back(o.fps);
    // feh in a window of the same size, moving the same number of columns a key.
    const std::string geometry = std::to_string(o.view_width) + "x" + std::to_string(o.view_height);
    const ScrollRun f = TimeScrolling(
        x, {"feh", "-g", geometry + "+0+0", "--scroll-step", std::to_string(o.step), image},
        {x.Env()}, dir, "ctrl+Right", "ctrl+Left", kLineSwing);
    if (f.fps < 0) break;
    feh.push_back(f.fps);
  }
  if (ours.size() == kRuns && feh.size() == kRuns) {
    const double o = bench_desktop::Median(ours), f = bench_desktop::Median(feh);
    std::printf(
        "BENCH scroll_4000x3000_truecolour ours=%.1f frames/s peer=feh:%.1f frames/s ratio=%.2f\n",
        o, f, o / f);
  } else {
    std::fprintf(stderr, "scrolling did not show the expected columns\n");
    ++failures;
  }

  // By pages: each key brings half a window of new image into view.
  ours.clear();
  feh.clear();
  for (int i = 0; i < kRuns; ++i) {
    const ScrollRun o =
        TimeScrolling(x, {OMBREL_EXE, "big.bmp"}, ours_env, dir, "End", "Home", kPageSwing,
                      "xdotool search --name '^Ombrel' windowsize 900 650 >/dev/null");
    if (o.seconds < 0 || o.step <= 0) {
      std::fprintf(stderr, "by pages: ours %.3f s, %d columns a key\n", o.seconds, o.step);
      break;
    }
    const std::string geometry = std::to_string(o.view_width) + "x" + std::to_string(o.view_height);
    const ScrollRun f = TimeScrolling(
        x, {"feh", "-g", geometry + "+0+0", "--scroll-step", std::to_string(o.step), image},
        {x.Env()}, dir, "ctrl+Right", "ctrl+Left", kPageSwing);
    if (f.seconds < 0 || f.step != o.step) {
      std::fprintf(stderr, "by pages: ours %.3f s, %d columns a key; feh %.3f s, %d columns\n",
                   o.seconds, o.step, f.seconds, f.step);
      break;
    }
    ours.push_back(o.seconds);
    feh.push_back(f.seconds);
  }
  if (ours.size() == kRuns && feh.size() == kRuns) {
    const double o = bench_desktop::Median(ours), f = bench_desktop::Median(feh);
    std::printf("BENCH scroll_4000x3000 ours=%.3f s peer=feh:%.3f s ratio=%.2f\n", o, f, f / o);
  } else {
    std::fprintf(stderr, "scrolling by pages did not show the expected columns\n");
    ++failures;
  }
  std::fflush(stdout);

  std::vector<double> input, done;
  for (int i = 0; i < kRuns; ++i) {
    const StrokeRun s = TimeStroke(x, ours_env, dir);
    if (s.done < 0) break;
    input.push_back(s.input);
    done.push_back(s.done);
  }
  if (done.size() == kRuns) {
    const double d = bench_desktop::Median(done), in = bench_desktop::Median(input);
    std::printf("BENCH pencil_stroke_900_moves ours=%.3f s peer=input:%.3f s ratio=%.2f\n", d, in,
                in / d);
  } else {
    std::fprintf(stderr, "the pencil stroke did not reach its last cell\n");
    ++failures;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return failures ? 1 : 0;
}
