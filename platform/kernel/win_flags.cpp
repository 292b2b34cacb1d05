#include "platform/kernel/win_flags.h"

#include "platform/kernel.h"

namespace platform::kernel {
namespace {
std::optional<DWORD>& Override() {
  static std::optional<DWORD> flags;
  return flags;
}
}  // namespace

void SetWinFlagsForTesting(std::optional<DWORD> flags) { Override() = flags; }

}  // namespace platform::kernel

// A flat, protected address space: the programs' protected-mode paths (memory DIBs, large
// blocks) are the ones that fit.
DWORD GetWinFlags() {
  return platform::kernel::Override().value_or(WF_PMODE | WF_ENHANCED | WF_CPU386);
}
