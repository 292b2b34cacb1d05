// The devices CreateDC opens: the display and the printers. It sits above both the
// contexts and the printers, so neither has to know the other.
#include <cstring>
#include <memory>

#include "platform/gdi/dc.h"
#include "platform/gdi/printer.h"

using namespace platform;
using namespace platform::gdi;

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR /*output*/, const void* /*init_data*/) {
  if (!driver) return 0;
  bool display = std::strcmp(driver, "DISPLAY") == 0 || std::strcmp(driver, "display") == 0;
  auto dc = std::make_unique<DeviceContext>();
  dc->format = ScreenFormat();
  if (display) {
    // The display context answers queries and makes compatible bitmaps but draws
    // nothing; windows draw through the contexts the window manager opens.
    dc->kind = DcKind::Display;
  } else {
    if (!*driver) return 0;
    dc->kind = DcKind::Printer;
    dc->printer = MakePrinter(device);
    dc->surface = &dc->printer->page;
    dc->clip = dc->surface->Bounds();
    dc->format = PixelFormat::Rgb32;
  }
  return AddNewDC(std::move(dc));
}
