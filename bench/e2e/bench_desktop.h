// A private Xvfb for the whole-program benchmarks, and what they do on it: start and stop
// programs, send input through XTest or xdotool, read screen pixels, time what they wait for.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/x_server.h"

namespace bench_desktop {

using Clock = std::chrono::steady_clock;

// Starts `args` with `env` added, its output to /dev/null; keep_fd stays open in the child.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            int keep_fd = -1, const std::string& cwd = "");
void Stop(pid_t pid);    // kills and reaps
bool Exited(pid_t pid);  // reaped already (it ended by itself)
double Median(std::vector<double> v);
// Writes a bottom-up 24-bit BMP whose pixel (x, y), y from the top, is rgb(x, y) (0xRRGGBB).
bool WriteBmp24(const std::string& path, int width, int height,
                const std::function<std::uint32_t(int x, int y)>& rgb);

class Xvfb : public harness::XServer {
 public:
  explicit Xvfb(const std::string& screen = "1024x768x24") : harness::XServer({}, screen) {}

  bool Up() const { return Ok(); }
  std::string Env() const { return "DISPLAY=" + Name(); }  // for Spawn

  // Presses and releases a key at once through the XTest extension: "Right", "ctrl+Left".
  bool Key(const std::string& combo) const;
  void MovePointer(int x, int y) const;
  // Runs a shell command line on this display (xdotool ...); its exit status.
  int Sh(const std::string& command) const { return Run(command); }
  // Polls `done` every 0.2 ms until it holds or timeout_ms pass; seconds taken, or -1.
  double WaitFor(const std::function<bool()>& done, int timeout_ms) const;
};

}  // namespace bench_desktop
