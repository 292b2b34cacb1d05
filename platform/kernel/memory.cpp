// Global and local memory blocks on 16-bit handles, with lock counts, discardable blocks
// and one memory budget for the whole process.
#include "platform/kernel/memory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/core/surface.h"
#include "platform/kernel.h"

namespace platform::kernel {
namespace {

using core::HandleKind;

// Global and local calls share one set of functions and differ in the HandleKind they pass.
// Allocate and Reallocate first make room in the budget, if need be by discarding other blocks,
// then obtain storage and enter it through InstallStorage, which keeps the byte total and the
// address map in step with the block. Lock hands out the address and counts its holders, and the
// last Unlock frees storage the block has moved away from. All state sits in one Heap without a
// lock of its own, so calls must not overlap on several threads.
constexpr std::uint64_t kMaxLocalBlockBytes = 0xFFFF;
constexpr UINT kMaxLockCount = 0xFF;  // what the low byte of the flags can show

// The storage comes from calloc, so it has to go back through free, not delete.
struct FreeDeleter {
  void operator()(std::byte* p) const { std::free(p); }
};
using Storage = std::unique_ptr<std::byte, FreeDeleter>;

// Zero-filled storage of `bytes` (at least one byte, so a fixed empty block still has
// an address of its own), or empty when the machine refuses.
Storage AllocateStorage(std::uint64_t bytes) {
  return Storage(static_cast<std::byte*>(std::calloc(std::max<std::uint64_t>(bytes, 1), 1)));
}

class Block : public core::HandleObject {
 public:
  HandleKind kind = HandleKind::GlobalMemory;
  bool moveable = false;
  bool discardable = false;
  bool shared = false;
  // The handle is still valid but has no contents: Lock gives null and the size reads 0 until
  // Reallocate asks for a size above 0.
  bool discarded = false;
  UINT locks = 0;
  std::uint64_t last_use = 0;
  std::uint64_t size = 0;      // what the program asked for
  // Stays larger than size after a block shrinks in place; the budget is charged with this figure.
  std::uint64_t capacity = 0;  // what the storage holds
  Storage storage;
  // Storage a locked block moved away from; the program may still hold addresses in
  // it, so it lives until the last unlock.
  std::vector<std::pair<Storage, std::uint64_t>> retired;
};

struct Heap {
  std::optional<std::uint64_t> budget;
  // Counts the capacity of current storage and also the retired storage of locked blocks.
  std::uint64_t in_use = 0;
  std::uint64_t others = 0;  // reserved outside the blocks: the GDI's bitmaps
  std::uint64_t clock = 0;
  std::set<WORD> handles;                                               // every live block
  std::map<std::uintptr_t, std::pair<std::uint64_t, WORD>> by_address;  // start -> end, handle
};

Heap& TheHeap() {
  static Heap* heap = new Heap();  // never destroyed: blocks may be freed during exit
  return *heap;
}

std::uint64_t DefaultBudget() {
  if (const char* text = std::getenv("GLINTMARK_OMBREL_MEMORY_BUDGET")) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    // The variable counts only if the whole text reads as a number above 0: "64M" is ignored, and
    // a quarter of the physical memory is used instead.
    if (end != text && *end == '\0' && v > 0) return v;
  }
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && page_size > 0)
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) / 4;
  return std::uint64_t{256} << 20;
}

std::uint64_t Budget() {
  Heap& heap = TheHeap();
  // Worked out on first use and then kept until SetMemoryBudget changes it.
  if (!heap.budget) heap.budget = DefaultBudget();
  return *heap.budget;
}

Block* Find(WORD handle, HandleKind kind) {
  return static_cast<Block*>(core::LookupHandle(handle, kind));
}

void Touch(Block& b) { b.last_use = ++TheHeap().clock; }

void ReleaseStorage(Block& b) {
  Heap& heap = TheHeap();
  if (b.storage) {
    // The map is keyed by the address, so the entry must go before the storage does.
    heap.by_address.erase(reinterpret_cast<std::uintptr_t>(b.storage.get()));
    heap.in_use -= b.capacity;
    b.storage.reset();
    b.capacity = 0;
  }
}

void InstallStorage(Block& b, WORD handle, Storage storage, std::uint64_t capacity) {
  Heap& heap = TheHeap();
  b.storage = std::move(storage);
  b.capacity = capacity;
  heap.in_use += capacity;
  heap.by_address[reinterpret_cast<std::uintptr_t>(b.storage.get())] = {
      std::max<std::uint64_t>(capacity, 1), handle};
}

void ReleaseRetired(Block& b) {
  for (auto& [storage, bytes] : b.retired) TheHeap().in_use -= bytes;
  b.retired.clear();
}

void DiscardBlock(Block& b) {
  ReleaseStorage(b);
  b.size = 0;
  b.discarded = true;
}

// Makes room for `bytes` more within the budget by discarding unlocked discardable
// blocks, least recently used first (never `keep`). False when it cannot.
bool MakeRoom(std::uint64_t bytes, const Block* keep) {
  Heap& heap = TheHeap();
  const std::uint64_t budget = Budget();
  // A request that could never fit is refused before any block loses its contents.
  if (bytes > budget || bytes > kMaxBlockBytes) return false;
  const std::uint64_t held = heap.in_use + heap.others;
  if (held + bytes <= budget) return true;
  std::vector<Block*> candidates;
  for (WORD h : heap.handles) {
    // The set mixes both kinds of handle, so a failed global lookup is followed by a local one.
    Block* b = static_cast<Block*>(core::LookupHandle(h, HandleKind::GlobalMemory));
    if (!b) b = static_cast<Block*>(core::LookupHandle(h, HandleKind::LocalMemory));
    if (b && b != keep && b->discardable && !b->discarded && b->locks == 0 && b->storage)
      candidates.push_back(b);
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Block* x, const Block* y) { return x->last_use < y->last_use; });
  for (Block* b : candidates) {
    // Stops as soon as the request fits. With a budget of 100, 90 held and 30 wanted, discarding
    // two blocks of 15 leaves 60, and a third candidate is spared. Blocks discarded on the way
    // stay discarded even if the room is not enough in the end.
    if (heap.in_use + heap.others + bytes <= budget) break;
    DiscardBlock(*b);
  }
  return heap.in_use + heap.others + bytes <= budget;
}

// Memory the layers above hold outside blocks (device bitmaps) within the same budget.
bool ReserveForOthers(std::uint64_t bytes) {
  if (!MakeRoom(bytes, nullptr)) return false;
  TheHeap().others += bytes;
  return true;
}

void ReleaseForOthers(std::uint64_t bytes) {
  Heap& heap = TheHeap();
  // The subtraction is limited to what is reserved, because the unsigned total would otherwise
  // wrap to a huge value.
  heap.others -= std::min(heap.others, bytes);
}

// Installed before main: whatever uses the platform's memory blocks has the kernel linked.
const bool kReserverInstalled = [] {
  SetMemoryReserver(MemoryReserver{&ReserveForOthers, &ReleaseForOthers});
  return true;
}();

WORD Allocate(HandleKind kind, UINT flags, std::uint64_t bytes) {
  const std::uint64_t limit =
      kind == HandleKind::LocalMemory ? kMaxLocalBlockBytes : kMaxBlockBytes;
  if (bytes > limit) return 0;
  auto block = std::make_unique<Block>();
  block->kind = kind;
  block->moveable = (flags & GMEM_MOVEABLE) != 0;
  // A fixed block is never discardable, whatever the flags say, since its address has to hold
  // without a lock.
  block->discardable = block->moveable && (flags & GMEM_DISCARDABLE) != 0;
  block->shared = (flags & GMEM_DDESHARE) != 0;
  Storage storage;
  if (bytes == 0 && block->moveable) {
    block->discarded = true;  // an empty movable block starts out discarded
  } else {
    if (!MakeRoom(bytes, nullptr)) return 0;
    storage = AllocateStorage(bytes);
    if (!storage) return 0;
  }
  // The handle table takes over the block below, so a plain pointer is kept to finish filling it
  // in.
  Block* raw = block.get();
  const WORD handle = core::AddHandle(kind, std::move(block));
  if (!handle) return 0;  // the storage goes with the refused block
  Heap& heap = TheHeap();
  heap.handles.insert(handle);
  raw->size = bytes;
  // The bytes are charged only once a handle exists; the failures above leave the total without a
  // charge to undo.
  if (storage) InstallStorage(*raw, handle, std::move(storage), bytes);
  Touch(*raw);
  return handle;
}

WORD Reallocate(HandleKind kind, WORD handle, std::uint64_t bytes, UINT flags) {
  Block* b = Find(handle, kind);
  if (!b) return 0;
  // Only the attributes change here and the size is ignored. A block can be made moveable but not
  // fixed again, while discardable is set afresh, so leaving that flag out clears it.
  if (flags & GMEM_MODIFY) {
    if (flags & GMEM_MOVEABLE) b->moveable = true;
    b->discardable = b->moveable && (flags & GMEM_DISCARDABLE) != 0;
    return handle;
  }
  const std::uint64_t limit =
      kind == HandleKind::LocalMemory ? kMaxLocalBlockBytes : kMaxBlockBytes;
  if (bytes > limit) return 0;
  if (bytes == 0) {
    // Size 0 means discard, which is refused for a fixed or locked block because someone may hold
    // its address.
    if (!b->moveable || b->locks > 0) return 0;
    DiscardBlock(*b);
    return handle;
  }
  Touch(*b);
  if (b->storage && bytes <= b->capacity) {  // fits where it is: the address stays
    // Shrinking leaves the old bytes behind, so growth clears them: a block of 100 cut to 40 and
    // then grown to 80 gets bytes 40 to 79 zeroed.
    if (bytes > b->size) std::memset(b->storage.get() + b->size, 0, bytes - b->size);
    b->size = bytes;
    return handle;
  }
  // A block whose address is held moves only when the caller allows it.
  const bool address_held = b->locks > 0 || !b->moveable;
  if (b->storage && address_held && !(flags & GMEM_MOVEABLE)) return 0;
  // Passing the block as the one to keep stops it from being discarded before its contents are
  // copied. The new size is needed in full, as old and new storage exist side by side during the
  // copy.
  if (!MakeRoom(bytes, b)) return 0;
  Storage fresh = AllocateStorage(bytes);
  if (!fresh) return 0;
  if (b->storage) std::memcpy(fresh.get(), b->storage.get(), b->size);
  if (b->storage && b->locks > 0) {
    Heap& heap = TheHeap();
    // From here on GlobalHandle no longer finds the block by its old address, though that memory
    // can still be read.
    heap.by_address.erase(reinterpret_cast<std::uintptr_t>(b->storage.get()));
    b->retired.emplace_back(std::move(b->storage), b->capacity);
    // The total is not lowered: the retired bytes stay charged until ReleaseRetired subtracts
    // them.
    b->capacity = 0;
  } else {
    ReleaseStorage(*b);
  }
  InstallStorage(*b, handle, std::move(fresh), bytes);
  b->size = bytes;
  b->discarded = false;
  return handle;
}

void* Lock(HandleKind kind, WORD handle) {
  Block* b = Find(handle, kind);
  if (!b || b->discarded || !b->storage) return nullptr;
  // The count stops at 255; further locks still return the address but are not counted.
  if (b->locks < kMaxLockCount) b->locks++;
  Touch(*b);
  return b->storage.get();
}

// TRUE means other locks remain. FALSE covers the last unlock as well as a bad handle or a block
// that was not locked.
BOOL Unlock(HandleKind kind, WORD handle) {
  Block* b = Find(handle, kind);
  if (!b || b->locks == 0) return FALSE;
  if (--b->locks == 0) ReleaseRetired(*b);
  return b->locks > 0 ? TRUE : FALSE;
}

UINT Flags(HandleKind kind, WORD handle) {
  const Block* b = Find(handle, kind);
  if (!b) return GMEM_INVALID_HANDLE;
  UINT flags = b->locks & GMEM_LOCKCOUNT;
  if (b->discardable)
    flags |= kind == HandleKind::LocalMemory ? LMEM_DISCARDABLE : GMEM_DISCARDABLE;
  if (b->shared) flags |= GMEM_DDESHARE;
  if (b->discarded) flags |= GMEM_DISCARDED;
  return flags;
}

WORD Free(HandleKind kind, WORD handle) {
  Block* b = Find(handle, kind);
  // Failure is reported by handing the handle back, success by 0.
  if (!b || b->locks > 0) return handle;
  // The totals and the address map are corrected while the block still exists; removing the handle
  // alone would leave its bytes charged.
  ReleaseStorage(*b);
  ReleaseRetired(*b);
  TheHeap().handles.erase(handle);
  core::RemoveHandle(handle, kind);
  return 0;
}

std::uint64_t SizeOf(HandleKind kind, WORD handle) {
  const Block* b = Find(handle, kind);
  return b && !b->discarded ? b->size : 0;
}

}  // namespace

void SetMemoryBudget(std::uint64_t bytes) {
  if (bytes == 0) {
    // With 0 the next call to Budget works out the default again. A smaller budget discards
    // nothing at once; it takes effect at the next request for room.
    TheHeap().budget.reset();
  } else {
    TheHeap().budget = bytes;
  }
}
std::uint64_t MemoryBudget() { return Budget(); }
std::uint64_t MemoryInUse() { return TheHeap().in_use; }

}  // namespace platform::kernel

using platform::core::HandleKind;
namespace kernel = platform::kernel;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  return kernel::Allocate(HandleKind::GlobalMemory, flags, bytes);
}
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags) {
  return kernel::Reallocate(HandleKind::GlobalMemory, mem, bytes, flags);
}
void* GlobalLock(HGLOBAL mem) { return kernel::Lock(HandleKind::GlobalMemory, mem); }
BOOL GlobalUnlock(HGLOBAL mem) { return kernel::Unlock(HandleKind::GlobalMemory, mem); }
DWORD GlobalSize(HGLOBAL mem) {
  return static_cast<DWORD>(kernel::SizeOf(HandleKind::GlobalMemory, mem));
}
UINT GlobalFlags(HGLOBAL mem) { return kernel::Flags(HandleKind::GlobalMemory, mem); }
HGLOBAL GlobalFree(HGLOBAL mem) { return kernel::Free(HandleKind::GlobalMemory, mem); }
HGLOBAL GlobalDiscard(HGLOBAL mem) {
  // The handle outlives the discard and can be given storage again with GlobalReAlloc.
  return kernel::Reallocate(HandleKind::GlobalMemory, mem, 0, GMEM_MOVEABLE);
}

HGLOBAL GlobalHandle(const void* pointer) {
  const auto& by_address = kernel::TheHeap().by_address;
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  // This finds the first block that starts beyond the address, so the one before it is the only
  // candidate. Addresses inside a block count too: for 16 bytes at 1000, 1015 gives the handle and
  // 1016 gives 0.
  auto it = by_address.upper_bound(address);
  if (it == by_address.begin()) return 0;
  --it;
  if (address - it->first >= it->second.first) return 0;
  const WORD handle = it->second.second;
  // The map holds local blocks as well, and an address in one of those gives 0.
  return platform::core::KindOfHandle(handle) == HandleKind::GlobalMemory ? handle : 0;
}

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  return kernel::Allocate(HandleKind::LocalMemory, flags, bytes);
}
HLOCAL LocalReAlloc(HLOCAL mem, UINT bytes, UINT flags) {
  return kernel::Reallocate(HandleKind::LocalMemory, mem, bytes, flags);
}
void* LocalLock(HLOCAL mem) { return kernel::Lock(HandleKind::LocalMemory, mem); }
BOOL LocalUnlock(HLOCAL mem) { return kernel::Unlock(HandleKind::LocalMemory, mem); }
UINT LocalSize(HLOCAL mem) {
  return static_cast<UINT>(kernel::SizeOf(HandleKind::LocalMemory, mem));
}
UINT LocalFlags(HLOCAL mem) { return kernel::Flags(HandleKind::LocalMemory, mem); }
HLOCAL LocalFree(HLOCAL mem) { return kernel::Free(HandleKind::LocalMemory, mem); }
