// How many host pixels show one platform pixel on a high-density screen.
#pragma once

namespace platform::host::x11 {

// `setting` is the user's choice (a whole number 1 to 8, or null/empty for automatic);
// otherwise the factor follows the screen's resolution: round(dpi / 96), at least 1.
int ScaleFactor(const char* setting, double dots_per_inch);

}  // namespace platform::host::x11
