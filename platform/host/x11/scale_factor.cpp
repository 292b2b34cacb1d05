/*
 * Picks a whole scale from 1 to 8; a setting such as "2x" or "9" falls through to the resolution.
 */
#include "platform/host/x11/scale_factor.h"

#include <cmath>
#include <cstdlib>

namespace platform::host::x11 {

int ScaleFactor(const char* setting, double dots_per_inch) {
  if (setting && *setting) {
    char* end = nullptr;
    long n = std::strtol(setting, &end, 10);
    if (end && *end == '\0' && n >= 1 && n <= 8) return static_cast<int>(n);
  }
  // The negated test also catches NaN, which lround could not turn into a number.
  if (!(dots_per_inch > 0) || !std::isfinite(dots_per_inch)) return 1;
  long n = std::lround(dots_per_inch / 96.0);
  if (n < 1) return 1;
  if (n > 8) return 8;
  return static_cast<int>(n);
}

}  // namespace platform::host::x11
