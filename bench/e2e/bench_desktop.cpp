/*
 * Gives benchmarks their process control, a median, a BMP test picture and timed X input. Process
 * calls go straight to the test harness, while Key and MovePointer queue XTest events on the
 * display's connection and flush them. Sending input doesn't wait for a program to react, so a
 * caller times the reaction with WaitFor.
 */
#include "bench/e2e/bench_desktop.h"

#include <X11/extensions/XTest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>

#include "tests/support/process.h"
#include "tests/support/wait_until.h"

namespace bench_desktop {

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int keep_fd,
            const std::string& cwd) {
  // The harness takes cwd before keep_fd, the reverse of this signature.
  return harness::Spawn(args, env, "", cwd, keep_fd);
}

void Stop(pid_t pid) { harness::Kill(pid, SIGKILL); }

bool Exited(pid_t pid) { return harness::Exited(pid); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // An even count gives the upper middle value: {1, 2, 3, 4} yields 3. An empty list yields -1.
  return v.empty() ? -1 : v[v.size() / 2];
}

bool WriteBmp24(const std::string& path, int width, int height,
                const std::function<std::uint32_t(int x, int y)>& rgb) {
  // BMP rows are padded to a multiple of four bytes: width 5 needs 15, so stride is 16.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t bits = stride * static_cast<std::uint32_t>(height);
  // Zero filling covers the row padding and each header field not set below, including compression
  // (0 means uncompressed).
  std::vector<unsigned char> file(54 + bits, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  put32(34, bits);
  for (int row = 0; row < height; ++row) {
    const int y = height - 1 - row;  // rows are stored bottom-up
    unsigned char* p = &file[54 + static_cast<std::size_t>(row) * stride];
    for (int x = 0; x < width; ++x, p += 3) {
      const std::uint32_t c = rgb(x, y);
      p[0] = static_cast<unsigned char>(c);
      p[1] = static_cast<unsigned char>(c >> 8);
      p[2] = static_cast<unsigned char>(c >> 16);
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

bool Xvfb::Key(const std::string& combo) const {
  std::vector<KeyCode> codes;
  std::size_t start = 0;
  // With <=, a trailing plus still yields an empty last name, so "ctrl+" is rejected.
  while (start <= combo.size()) {
    std::size_t plus = combo.find('+', start);
    if (plus == std::string::npos) plus = combo.size();
    std::string name = combo.substr(start, plus - start);
    if (name == "ctrl") name = "Control_L";
    if (name == "shift") name = "Shift_L";
    if (name == "alt") name = "Alt_L";
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display(), sym);
    // Nothing has been sent yet, so an unknown name leaves no key held down.
    if (code == 0) return false;
    codes.push_back(code);
    start = plus + 1;
  }
  // Modifiers go down first and, released in reverse, come up last.
  for (KeyCode c : codes) XTestFakeKeyEvent(display(), c, True, CurrentTime);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it)
    XTestFakeKeyEvent(display(), *it, False, CurrentTime);
  XFlush(display());
  return true;
}

void Xvfb::MovePointer(int x, int y) const {
  // Screen -1 means the one the pointer is on.
  XTestFakeMotionEvent(display(), -1, x, y, CurrentTime);
  XFlush(display());
}

double Xvfb::WaitFor(const std::function<bool()>& done, int timeout_ms) const {
  const Clock::time_point start = Clock::now();
  if (!harness::WaitUntil(done, std::chrono::milliseconds(timeout_ms),
                          std::chrono::microseconds(200)))
    return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace bench_desktop
