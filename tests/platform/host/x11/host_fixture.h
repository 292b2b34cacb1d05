// A private X server with or without a window manager, and an X11 host on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/host/x11/x11_host.h"
#include "x_server.h"

namespace x11test {

using platform::PixelFormat;
using platform::PixelRect;
using platform::Surface;
using platform::host::Event;
using platform::host::EventType;
using platform::host::HostWindowId;
using platform::host::WindowDesc;
using platform::host::x11::X11Host;

inline std::unique_ptr<X11Host> OpenHost(const XServer& server) {
  std::string error;
  auto host = X11Host::Open(server.Name().c_str(), error);
  EXPECT_TRUE(host) << error;
  return host;
}

// A surface filled with one value: a palette index or a 0x00RRGGBB colour.
inline Surface Filled(int w, int h, PixelFormat f, std::uint32_t value) {
  Surface s(w, h, f);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (f == PixelFormat::Rgb32)
        s.Row32(y)[x] = value;
      else
        s.Row(y)[x] = static_cast<std::uint8_t>(value);
    }
  }
  return s;
}

// Runs each test on a bare server and on one with a window manager.
class WithAndWithoutWm : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Ok()) << "Xvfb did not start";
    if (GetParam()) {
      ASSERT_TRUE(server_.StartWindowManager()) << "openbox did not start";
    }
    host_ = OpenHost(server_);
    ASSERT_TRUE(host_);
  }
  // A shown window with its surface presented, and the host given time to map it.
  HostWindowId ShownWindow(const PixelRect& frame, std::uint32_t rgb, WindowDesc desc = {}) {
    desc.frame = frame;
    const HostWindowId id = host_->CreateWindow(desc);
    host_->ShowWindow(id, true);
    Surface s = Filled(frame.Width(), frame.Height(), PixelFormat::Rgb32, rgb);
    host_->Present(id, s, s.Bounds());
    Settle();
    return id;
  }
  // Lets the server and the window manager catch up, handling what the host reports.
  std::vector<Event> Settle(int ms = 300) { return Drain(*host_, ms); }

  XServer server_;
  std::unique_ptr<X11Host> host_;
};

inline std::string WmName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WithWindowManager" : "Bare";
}

}  // namespace x11test
