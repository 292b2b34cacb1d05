// A minimal in-memory host for the DIB tests: GDI asks the host only for the screen's
// format, so nothing else needs to do anything.
#pragma once

#include <memory>

#include "platform/host/host.h"

namespace dib_test {

class ScreenOnlyHost : public platform::host::Host {
 public:
  explicit ScreenOnlyHost(platform::PixelFormat format) { screen_.format = format; }
  platform::host::ScreenInfo Screen() const override { return screen_; }
  platform::host::HostWindowId CreateWindow(const platform::host::WindowDesc&) override {
    return 0;
  }
  void DestroyWindow(platform::host::HostWindowId) override {}
  void ShowWindow(platform::host::HostWindowId, bool) override {}
  void SetWindowFrame(platform::host::HostWindowId, const platform::PixelRect&) override {}
  void SetWindowTitle(platform::host::HostWindowId, const std::string&) override {}
  void RaiseWindow(platform::host::HostWindowId) override {}
  void Present(platform::host::HostWindowId, const platform::Surface&,
               const platform::PixelRect&) override {}
  void SetSystemPalette(const platform::host::SystemPalette&) override {}
  bool WaitEvent(platform::host::Event&, int) override { return false; }
  std::uint32_t NowMs() override { return 0; }

 private:
  platform::host::ScreenInfo screen_;
};

// Installs the host for the life of a test.
class ScopedScreen {
 public:
  explicit ScopedScreen(platform::PixelFormat format) {
    platform::host::InstallHost(std::make_unique<ScreenOnlyHost>(format));
  }
  ~ScopedScreen() { platform::host::ReleaseHost(); }
};

}  // namespace dib_test
