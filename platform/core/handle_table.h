// The one process-wide table of 16-bit handles. Every platform object that the programs
// hold by handle (memory blocks, windows, device contexts, GDI objects, menus, icons,
// cursors, resources) lives here with its kind. A handle that is stale, foreign or of
// the wrong kind looks up as nullptr, so every public call can fail cleanly.
#pragma once

#include <cstdint>
#include <memory>

namespace platform::core {

enum class HandleKind : std::uint8_t {
  Free = 0,
  GlobalMemory,
  LocalMemory,
  Window,
  DeviceContext,
  Bitmap,
  Brush,
  Pen,
  Font,
  Palette,
  Region,
  Menu,
  Icon,
  Cursor,
  Resource,
  Instance,
  Other,
};

// Base of everything stored in the table. The table owns its objects.
class HandleObject {
 public:
  virtual ~HandleObject() = default;
};

// Adds an object and returns its new handle, or 0 when the table is full.
std::uint16_t AddHandle(HandleKind kind, std::unique_ptr<HandleObject> object);

// The object behind a handle of the given kind, or nullptr.
HandleObject* LookupHandle(std::uint16_t handle, HandleKind kind);

// The kind of a live handle, or HandleKind::Free.
HandleKind KindOfHandle(std::uint16_t handle);

// Takes the object out of the table (the handle becomes stale) and hands it back.
std::unique_ptr<HandleObject> RemoveHandle(std::uint16_t handle, HandleKind kind);

// Number of live handles (for tests and leak checks).
std::size_t LiveHandleCount();

// Typed lookup: T names its kind as `static constexpr HandleKind kKind`.
template <class T>
T* Lookup(std::uint16_t handle) {
  return static_cast<T*>(LookupHandle(handle, T::kKind));
}

}  // namespace platform::core
