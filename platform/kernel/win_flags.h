// The mode flags the kernel reports, with a switch for tests that exercise the
// programs' real-mode paths.
#pragma once

#include <optional>

#include "platform/types.h"

namespace platform::kernel {

// Makes GetWinFlags report `flags` (std::nullopt: back to the normal value).
void SetWinFlagsForTesting(std::optional<DWORD> flags);

}  // namespace platform::kernel
