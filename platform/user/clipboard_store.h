// Where the clipboard keeps its data. The window manager's clipboard calls (ownership,
// opening, delayed rendering, the messages to the owner) work through this interface, so
// that a desktop bridge can stand behind it: the default store keeps everything in this
// process; the X11 host's bridge can replace it and offer the formats to other programs.
#pragma once

#include <memory>
#include <vector>

#include "platform/user.h"

namespace platform::user {

class ClipboardStore {
 public:
  virtual ~ClipboardStore() = default;
  // Frees every handle the store holds and forgets all formats.
  virtual void Clear() = 0;
  // Stores a format's data (0: promised, rendered on request). The store owns the data.
  virtual void Put(UINT format, HANDLE data) = 0;
  // Drops a format without freeing its data (an unkept promise has none).
  virtual void Forget(UINT format) = 0;
  // Whether the format is held or promised.
  virtual bool Has(UINT format) const = 0;
  // The data of a format (0 when only promised or absent).
  virtual HANDLE Get(UINT format) const = 0;
  // The formats in the order they were first put.
  virtual std::vector<UINT> Formats() const = 0;
  // Called when this process gives up or takes the clipboard (a bridge tells the desktop).
  virtual void OwnerChanged(bool ours) { (void)ours; }
};

// Puts another store in place of the in-process one (a desktop bridge).
void InstallClipboardStore(std::unique_ptr<ClipboardStore> store);
// Frees a handle the clipboard owned, by its kind (memory block, bitmap, palette, ...).
void FreeClipboardHandle(UINT format, HANDLE data);
// Asks the owner to render a promised format now (WM_RENDERFORMAT). Used by bridges.
HANDLE RenderClipboardFormat(UINT format);
// Forgets the clipboard's data and owner, handing what this program offered the desktop
// over to a clipboard manager (the program's or a test session's end).
void ResetClipboard();

}  // namespace platform::user
