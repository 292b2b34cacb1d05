// Writing memory blocks of many megabytes. The pages of a new block are only made when it
// is first written, which costs several times the writing itself: such a block asks for the
// machine's large pages, and threads that each write their own part of it have its pages
// made side by side.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/banded_work.h"

// A block cut into shares of whole pages, as many as its size is worth a thread each (at
// most `most`), at least 4 MB a share: share i is the bytes [First(i), Last(i)). A small
// block is one share.
class BlockShares : public platform::core::PageShares {
 public:
  explicit BlockShares(std::size_t count, std::size_t most = 8)
      : PageShares(count, std::size_t{4} << 20, most) {}
};

// Copies `count` bytes between blocks that do not overlap.
void CopyLargeBlock(void* to, const void* from, std::size_t count);
// Has the pages of a zero-filled block made ahead of its use by writing a zero into each;
// its contents stay as they are.
void PrepareZeroedBlock(void* block, std::size_t count);
