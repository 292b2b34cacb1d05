// Writing memory blocks of many megabytes. The pages of a new block are only made when it
// is first written, which costs several times the writing itself; threads that each write
// their own part of the block have its pages made side by side.
#pragma once

#include <cstddef>
#include <functional>

// A block cut into shares of whole pages, as many as its size is worth a thread each (at
// most `most`): share i is the bytes [First(i), Last(i)). A small block is one share.
class BlockShares {
 public:
  explicit BlockShares(std::size_t count, std::size_t most = 8);
  std::size_t Count() const { return shares_; }
  std::size_t First(std::size_t i) const;
  std::size_t Last(std::size_t i) const;
  // Runs work(i) for every share, the first on the calling thread and each other on a
  // thread of its own (or on the caller when no thread can be had), and waits for all.
  void Run(const std::function<void(std::size_t)>& work) const;

 private:
  std::size_t count_, shares_, size_;
};

// Copies `count` bytes between blocks that do not overlap.
void CopyLargeBlock(void* to, const void* from, std::size_t count);
// Has the pages of a zero-filled block made ahead of its use by writing a zero into each;
// its contents stay as they are.
void PrepareZeroedBlock(void* block, std::size_t count);
