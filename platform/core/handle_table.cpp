#include "platform/core/handle_table.h"

#include <deque>
#include <vector>

namespace platform::core {
namespace {

struct Entry {
  HandleKind kind = HandleKind::Free;
  std::uint32_t generation = 0;  // bumped at each reuse; helps when debugging stale handles
  std::unique_ptr<HandleObject> object;
};

constexpr std::size_t kSlots = 0x10000;  // handle values kFirstHandle..0xFFFF
// Small numbers are never handles: a class background may be given as a system colour
// index plus one instead of a brush, and it must not be mistaken for a live object.
constexpr std::uint32_t kFirstHandle = 0x100;

// Fresh slots are handed out first; after that the slot freed longest ago is reused,
// so a stale handle stays invalid for as long as possible.
// The entries grow as fresh slots are handed out, so that a short-lived process does not
// clear a megabyte of them at its first handle.
struct Table {
  std::vector<Entry> entries;
  std::uint32_t next_fresh = kFirstHandle;
  std::deque<std::uint16_t> freed;
  std::size_t live = 0;
};

Table& TheTable() {
  static Table* table = new Table();  // never destroyed: objects may be looked up at exit
  return *table;
}

}  // namespace

std::uint16_t AddHandle(HandleKind kind, std::unique_ptr<HandleObject> object) {
  if (kind == HandleKind::Free || !object) return 0;
  Table& t = TheTable();
  std::uint16_t slot = 0;
  if (t.next_fresh < kSlots) {
    slot = static_cast<std::uint16_t>(t.next_fresh++);
    if (slot >= t.entries.size()) t.entries.resize(slot + 1);
  } else if (!t.freed.empty()) {
    slot = t.freed.front();
    t.freed.pop_front();
  } else {
    return 0;
  }
  Entry& e = t.entries[slot];
  e.kind = kind;
  e.generation++;
  e.object = std::move(object);
  t.live++;
  return slot;
}

HandleObject* LookupHandle(std::uint16_t handle, HandleKind kind) {
  Table& t = TheTable();
  if (handle < kFirstHandle || handle >= t.entries.size()) return nullptr;
  Entry& e = t.entries[handle];
  if (e.kind != kind || kind == HandleKind::Free) return nullptr;
  return e.object.get();
}

HandleKind KindOfHandle(std::uint16_t handle) {
  const Table& t = TheTable();
  if (handle < kFirstHandle || handle >= t.entries.size()) return HandleKind::Free;
  return t.entries[handle].kind;
}

std::unique_ptr<HandleObject> RemoveHandle(std::uint16_t handle, HandleKind kind) {
  Table& t = TheTable();
  if (handle < kFirstHandle || handle >= t.entries.size() || kind == HandleKind::Free) {
    return nullptr;
  }
  Entry& e = t.entries[handle];
  if (e.kind != kind) return nullptr;
  e.kind = HandleKind::Free;
  auto object = std::move(e.object);
  t.freed.push_back(handle);
  t.live--;
  return object;
}

std::size_t LiveHandleCount() { return TheTable().live; }

}  // namespace platform::core
