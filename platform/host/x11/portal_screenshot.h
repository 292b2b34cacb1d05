// Pictures of the whole screen from the desktop portal. In a Wayland session the X server
// (Xwayland) holds only the X windows, so reading its root shows black where the other
// programs are; the portal asks the compositor, which sees everything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::host::x11 {

// A picture in compositor pixels, rows from the top, each pixel 0xAARRGGBB.
struct ScreenPicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// True in a Wayland session (WAYLAND_DISPLAY set), where the portal is the way to the screen.
bool OnWaylandSession();

// Asks org.freedesktop.portal.Screenshot for a picture without questions to the user and
// waits up to `timeout_ms` for its answer. False, with the reason in `why`, when there is no
// session bus or no portal, the portal refuses, or its file cannot be read as a PNG.
// Whether the screenshot portal is there: asks it for its version (starting it when the bus
// can), without taking a picture. False when there is no session bus or nothing answers
// within `timeout_ms`.
bool PortalAnswers(int timeout_ms = 2000);

bool PortalScreenshot(ScreenPicture& picture, std::string& why, int timeout_ms = 5000);

}  // namespace platform::host::x11
