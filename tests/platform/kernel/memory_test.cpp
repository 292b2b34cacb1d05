/*
 * Exercises the global and local memory calls through their handles: allocation flags, lock
 * counts, resizing, discarding under a byte budget, and the results for bad handles. The budget
 * belongs to the whole process, so the fixture sets it relative to the bytes already in use and
 * resets it after each test. Tests reach a block's bytes by locking its handle, and lock again
 * after a resize, because the address may have changed.
 */
#include "platform/kernel/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kernel.h"

namespace {

using platform::kernel::MemoryInUse;
using platform::kernel::SetMemoryBudget;

// Gives each test a budget of `spare` bytes above what the process already holds.
class MemoryTest : public ::testing::Test {
 protected:
  // Call this before allocating: blocks made earlier already count in MemoryInUse(), so they take
  // nothing from the spare.
  void SetBudgetSpare(std::uint64_t spare) { SetMemoryBudget(MemoryInUse() + spare); }
  void TearDown() override {
    for (HGLOBAL h : blocks_) {
      // GlobalUnlock returns true while locks remain, so the loop runs the count down to zero.
      // GlobalFree refuses a locked block, which would otherwise outlive a test that an ASSERT
      // ended between lock and unlock.
      while (GlobalUnlock(h)) {
      }
      GlobalFree(h);
    }
    // Zero drops the test's own figure, and the budget then comes from the environment or the
    // default again.
    SetMemoryBudget(0);
  }
  // Passes the handle through, so a block is registered in the same expression that allocates it,
  // before any assertion can leave the test.
  HGLOBAL Keep(HGLOBAL h) {
    blocks_.push_back(h);
    return h;
  }
  // Handles released by TearDown. A test that frees a block itself leaves it out of this list.
  std::vector<HGLOBAL> blocks_;
};

struct AllocCase {
  UINT flags;
  DWORD bytes;
  // Only what GlobalFlags reports, not the request: GHND asks for movable and zeroed memory, yet 0
  // is expected.
  UINT expected_flags;  // GlobalFlags right after allocation
  // False means the contents are not checked, not that they must differ from zero.
  bool zeroed;
};

TEST_F(MemoryTest, AllocationFlagsAndContents) {
  const AllocCase cases[] = {
      {GMEM_FIXED, 64, 0, false},
      {GMEM_MOVEABLE, 64, 0, false},
      {GHND, 100000, 0, true},
      {GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_ZEROINIT, 32, GMEM_DISCARDABLE, true},
      {GMEM_MOVEABLE | GMEM_DDESHARE, 16, GMEM_DDESHARE, false},
      // An empty movable block is discarded from the start.
      {GMEM_MOVEABLE | GMEM_DISCARDABLE, 0, GMEM_DISCARDABLE | GMEM_DISCARDED, false},
  };
  for (const AllocCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " bytes " << c.bytes);
    const HGLOBAL h = Keep(GlobalAlloc(c.flags, c.bytes));
    ASSERT_NE(h, 0);
    EXPECT_EQ(GlobalFlags(h), c.expected_flags);
    EXPECT_EQ(GlobalSize(h), c.bytes);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    // The empty block has no memory to lock, so null is the right answer here, and the checks
    // below, which write through p, have to be skipped.
    if (c.bytes == 0) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    if (c.zeroed) {
      std::vector<unsigned char> zeros(c.bytes, 0);
      EXPECT_EQ(std::memcmp(p, zeros.data(), c.bytes), 0);
    }
    std::memset(p, 0xAB, c.bytes);  // the whole size is usable
    // The look-up must accept an address inside the block, not just its start. For 64 bytes this
    // asks about p + 63, the last byte that still belongs to it.
    EXPECT_EQ(GlobalHandle(p + c.bytes - 1), h);
    GlobalUnlock(h);
  }
}

TEST_F(MemoryTest, LockCountsShowInFlagsAndGuardTheBlock) {
  const HGLOBAL h = Keep(GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 128));
  void* first = GlobalLock(h);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GlobalLock(h), first);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  // A locked block is neither discarded nor freed: its address is in use.
  EXPECT_EQ(GlobalDiscard(h), 0);
  // GlobalFree signals failure by returning the handle and success by returning 0. GlobalDiscard
  // is the other way round: 0 above is its failure.
  EXPECT_EQ(GlobalFree(h), h);
  // The result tells whether the block is still locked: the count goes from 2 to 1 and gives true,
  // then to 0 and gives false. A further unlock leaves it at 0 instead of wrapping below.
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));  // not locked any more
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  EXPECT_EQ(GlobalDiscard(h), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDED, GMEM_DISCARDED);
}

TEST_F(MemoryTest, ReAllocKeepsContentsAndZeroFillsGrowth) {
  const HGLOBAL h = Keep(GlobalAlloc(GHND, 16));
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  for (int i = 0; i < 16; ++i) p[i] = static_cast<unsigned char>(i + 1);
  GlobalUnlock(h);

  // 70000 bytes is more than 65536, so the fill and the copy are also checked past the reach of a
  // 16-bit offset.
  ASSERT_EQ(GlobalReAlloc(h, 70000, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), 70000u);
  p = static_cast<unsigned char*>(GlobalLock(h));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], i + 1);
  bool tail_zero = true;
  for (int i = 16; i < 70000; ++i) tail_zero = tail_zero && p[i] == 0;
  EXPECT_TRUE(tail_zero);
  GlobalUnlock(h);

  // Shrinking needs no GMEM_MOVEABLE. Byte 7 is the last one kept and still holds 7 + 1 = 8.
  ASSERT_EQ(GlobalReAlloc(h, 8, 0), h);
  EXPECT_EQ(GlobalSize(h), 8u);
  p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(p[7], 8);
  GlobalUnlock(h);
  // Growing again after a shrink shows zeros, not the old bytes.
  ASSERT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  // Byte 8 held 9 before the shrink, so a zero here shows that the bytes past the cut were
  // cleared.
  p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(p[8], 0);
  GlobalUnlock(h);
}

TEST_F(MemoryTest, ModifyChangesOnlyTheDiscardableFlag) {
  const HGLOBAL h = Keep(GlobalAlloc(GMEM_MOVEABLE, 40));
  // With GMEM_MODIFY the size argument is ignored: the 0 does not empty the block, which stays at
  // 40 bytes. The second call leaves GMEM_DISCARDABLE out, and that clears it.
  ASSERT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_DISCARDABLE), h);
  EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDABLE);
  EXPECT_EQ(GlobalSize(h), 40u);
  ASSERT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY), h);
  EXPECT_EQ(GlobalFlags(h), 0u);
}

TEST_F(MemoryTest, LockedBlockGrowsOnlyWhenAllowedToMove) {
  const HGLOBAL h = Keep(GlobalAlloc(GHND, 32));
  auto* old = static_cast<unsigned char*>(GlobalLock(h));
  old[0] = 0x5A;
  EXPECT_EQ(GlobalReAlloc(h, 4096, 0), 0);  // would move a block whose address is held
  EXPECT_EQ(GlobalSize(h), 32u);
  ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE), h);
  // The old address stays readable until the last unlock (AddressSanitizer checks this).
  EXPECT_EQ(old[0], 0x5A);
  // This second lock returns the block's present address, which need not equal old; the contents
  // came along. Both locks count on the same handle, hence the two unlocks.
  auto* moved = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(moved[0], 0x5A);
  GlobalUnlock(h);
  GlobalUnlock(h);
}

TEST_F(MemoryTest, DiscardedBlockKeepsItsHandleUntilReAllocOrFree) {
  const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 256);
  ASSERT_EQ(GlobalDiscard(h), h);
  EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDABLE | GMEM_DISCARDED);
  // Discarding gives up the contents but not the handle, so size 0 and a null lock are normal
  // answers here, and the same handle can be given memory again.
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalLock(h), nullptr);

  ASSERT_EQ(GlobalReAlloc(h, 512, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDED, 0u);
  EXPECT_EQ(GlobalSize(h), 512u);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[511], 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), 0);
  EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
}

TEST_F(MemoryTest, BudgetDiscardsLeastRecentlyUsedUnlockedBlocks) {
  SetBudgetSpare(64 * 1024);
  const UINT discardable = GMEM_MOVEABLE | GMEM_DISCARDABLE;
  const HGLOBAL a = Keep(GlobalAlloc(discardable, 16 * 1024));
  const HGLOBAL b = Keep(GlobalAlloc(discardable, 16 * 1024));
  const HGLOBAL c = Keep(GlobalAlloc(discardable, 16 * 1024));
  ASSERT_TRUE(a && b && c);
  GlobalLock(a);  // a use: b is now the least recently used
  GlobalUnlock(a);

  // The three blocks use 48 of the 64 KiB, leaving 16. A request for 32 KiB lacks 16 more, which
  // discarding one block supplies, so b alone goes.
  const HGLOBAL big = Keep(GlobalAlloc(GMEM_MOVEABLE, 32 * 1024));
  ASSERT_NE(big, 0);
  EXPECT_EQ(GlobalFlags(b) & GMEM_DISCARDED, GMEM_DISCARDED);
  EXPECT_EQ(GlobalFlags(c) & GMEM_DISCARDED, 0u);
  EXPECT_EQ(GlobalFlags(a) & GMEM_DISCARDED, 0u);

  // c is older than a, but locked: a goes instead.
  ASSERT_NE(GlobalLock(c), nullptr);
  // The blocks a, c and big fill the budget (16 + 16 + 32 = 64), so these 16 KiB again need one
  // discard.
  const HGLOBAL more = Keep(GlobalAlloc(GMEM_MOVEABLE, 16 * 1024));
  ASSERT_NE(more, 0);
  EXPECT_EQ(GlobalFlags(a) & GMEM_DISCARDED, GMEM_DISCARDED);
  EXPECT_EQ(GlobalFlags(c) & GMEM_DISCARDED, 0u);

  // Nothing left to discard: the request fails and nothing else changes.
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16 * 1024), 0);
  // By now c, big and more fill the 64 KiB; c is locked and the other two are not discardable. The
  // handle b outlives this failure and is tried again below.
  EXPECT_EQ(GlobalReAlloc(b, 16 * 1024, GMEM_MOVEABLE), 0);
  EXPECT_EQ(GlobalFlags(c) & GMEM_DISCARDED, 0u);
  GlobalUnlock(c);
  // Once c is unlocked it can make room for b to come back.
  EXPECT_EQ(GlobalReAlloc(b, 16 * 1024, GMEM_MOVEABLE), b);
  EXPECT_EQ(GlobalFlags(c) & GMEM_DISCARDED, GMEM_DISCARDED);
}

TEST_F(MemoryTest, RequestsThatCannotBeMetReturnZero) {
  SetBudgetSpare(1 << 20);
  // The largest DWORD, one byte over 1 GiB, and 2 MiB against a budget with 1 MiB to spare. Adding
  // even a small amount to the first in 32 bits would wrap to a tiny size that seems to fit.
  const DWORD sizes[] = {0xFFFFFFFFu, (1u << 30) + 1, (2u << 20)};
  for (DWORD size : sizes) {
    SCOPED_TRACE(size);
    EXPECT_EQ(GlobalAlloc(GHND, size), 0);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, size), 0);
  }
  const HGLOBAL h = Keep(GlobalAlloc(GHND, 100));
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  p[0] = 7;
  GlobalUnlock(h);
  EXPECT_EQ(GlobalReAlloc(h, 0xFFFFFFFFu, GMEM_MOVEABLE), 0);
  // A failed growth leaves the block as it was, for the caller to free.
  EXPECT_EQ(GlobalSize(h), 100u);
  EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(h))[0], 7);
  GlobalUnlock(h);
}

TEST_F(MemoryTest, BudgetComesFromTheEnvironment) {
  setenv("GLINTMARK_OMBREL_MEMORY_BUDGET", "12345678", 1);
  // Each change of the variable is followed by this call, which makes the budget be worked out
  // anew.
  SetMemoryBudget(0);
  EXPECT_EQ(platform::kernel::MemoryBudget(), 12345678u);
  setenv("GLINTMARK_OMBREL_MEMORY_BUDGET", "lots", 1);  // not a number: the default
  SetMemoryBudget(0);
  const std::uint64_t fallback = platform::kernel::MemoryBudget();
  unsetenv("GLINTMARK_OMBREL_MEMORY_BUDGET");
  SetMemoryBudget(0);
  EXPECT_EQ(platform::kernel::MemoryBudget(), fallback);
  EXPECT_GT(fallback, 12345678u);  // a quarter of any machine that runs the tests
}

TEST_F(MemoryTest, BadAndWrongKindHandlesFailCleanly) {
  const HGLOBAL freed = GlobalAlloc(GHND, 8);
  ASSERT_EQ(GlobalFree(freed), 0);
  const HLOCAL local = LocalAlloc(LPTR, 8);
  const WORD bad[] = {0, freed, local, 0xFFFF};
  for (WORD h : bad) {
    SCOPED_TRACE(h);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE), 0);
    // Failure returns the handle itself, so for handle 0 the result is 0, the same value as
    // success.
    EXPECT_EQ(GlobalFree(h), h);
  }
  EXPECT_EQ(GlobalHandle(&freed), 0);  // not inside any block
  // The local block is still there to be freed, so the failed GlobalFree above did not release it.
  EXPECT_EQ(LocalFree(local), 0);
}

TEST_F(MemoryTest, LocalBlocks) {
  const HLOCAL h = LocalAlloc(LPTR, 1032);
  ASSERT_NE(h, 0);
  EXPECT_EQ(LocalSize(h), 1032u);
  auto* p = static_cast<unsigned char*>(LocalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[1031], 0);
  EXPECT_EQ(GlobalHandle(p), 0);  // a local block is not a global one
  LocalUnlock(h);
  ASSERT_EQ(LocalReAlloc(h, 2000, LMEM_MOVEABLE | LMEM_ZEROINIT), h);
  EXPECT_EQ(LocalSize(h), 2000u);
  // 0x10000 is 65536, one more than a 16-bit size can hold.
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 0x10000), 0);  // beyond one local heap
  const HLOCAL spare = LocalAlloc(LMEM_MOVEABLE | LMEM_DISCARDABLE, 64);
  EXPECT_EQ(LocalFlags(spare), LMEM_DISCARDABLE);
  // Resizing a discardable block to 0 discards it: the handle stays valid and must still be freed.
  ASSERT_EQ(LocalReAlloc(spare, 0, LMEM_MOVEABLE), spare);
  EXPECT_EQ(LocalFlags(spare), LMEM_DISCARDABLE | LMEM_DISCARDED);
  EXPECT_EQ(LocalFree(spare), 0);
  EXPECT_EQ(LocalFree(h), 0);
  EXPECT_EQ(LocalLock(h), nullptr);
}

}  // namespace
