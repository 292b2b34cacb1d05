// Internal controls of the kernel's memory blocks, for tests and for the layers above
// that need to know how much memory the programs hold.
#pragma once

#include <cstdint>

namespace platform::kernel {

// The most one block may hold, whatever the budget.
constexpr std::uint64_t kMaxBlockBytes = std::uint64_t{1} << 30;

// Sets the memory budget in bytes (all global and local blocks together); 0 goes back
// to the default (GLINTMARK_OMBREL_MEMORY_BUDGET, else a quarter of physical memory),
// read again at the next request. Blocks held beyond a smaller new budget stay; the
// next request discards or fails as needed.
void SetMemoryBudget(std::uint64_t bytes);
std::uint64_t MemoryBudget();
// Bytes held by all live blocks now.
std::uint64_t MemoryInUse();

}  // namespace platform::kernel
