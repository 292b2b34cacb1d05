// Internal view of the kernel's open files: fault injection for the safe-save tests and
// a count for leak checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/kernel.h"

namespace platform::kernel {

// From now on, writes succeed for `bytes` more bytes in total and then come up short, as
// on a full disk (nullopt: writes are not limited).
void SetWriteFaultAfter(std::optional<std::uint64_t> bytes);
// Makes the rename that completes a save fail (as when the folder vanished).
void SetRenameFault(bool fail);

std::size_t OpenFileCount();

// DOS packed date and time of a host time stamp, in local time (clamped to 1980..2107).
void PackDosDateTime(std::int64_t unix_seconds, WORD* date, WORD* time);

}  // namespace platform::kernel
