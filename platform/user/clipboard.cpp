// The clipboard inside one process: one opener at a time, one owner (the window that
// emptied it last), formats stored or promised for delayed rendering, and the messages
// the owner receives (WM_RENDERFORMAT, WM_RENDERALLFORMATS, WM_DESTROYCLIPBOARD).
#include <algorithm>
#include <map>

#include "platform/kernel/char_case.h"
#include "platform/user/clipboard_store.h"
#include "platform/user/window_manager.h"

namespace platform::user {
namespace {

class MemoryStore final : public ClipboardStore {
 public:
  ~MemoryStore() override = default;
  void Clear() override {
    for (auto& [format, data] : entries_)
      if (data) FreeClipboardHandle(format, data);
    entries_.clear();
  }
  void Put(UINT format, HANDLE data) override {
    for (auto& e : entries_)
      if (e.first == format) {
        if (e.second && e.second != data) FreeClipboardHandle(format, e.second);
        e.second = data;
        return;
      }
    entries_.emplace_back(format, data);
  }
  void Forget(UINT format) override {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const auto& e) { return e.first == format; }),
                   entries_.end());
  }
  bool Has(UINT format) const override {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == format; });
  }
  HANDLE Get(UINT format) const override {
    for (const auto& e : entries_)
      if (e.first == format) return e.second;
    return 0;
  }
  std::vector<UINT> Formats() const override {
    std::vector<UINT> out;
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
  }

 private:
  std::vector<std::pair<UINT, HANDLE>> entries_;
};

struct ClipboardState {
  std::unique_ptr<ClipboardStore> store = std::make_unique<MemoryStore>();
  bool open = false;
  HWND opener = 0;
  HWND owner = 0;
  bool emptied_while_open = false;
  bool rendering = false;  // the owner is answering WM_RENDERFORMAT or WM_RENDERALLFORMATS
  std::vector<std::string> registered;  // names of formats from 0xC000
};

ClipboardState& C() {
  static ClipboardState s;
  return s;
}

}  // namespace

ClipboardStore& CurrentClipboardStore() { return *C().store; }

void InstallClipboardStore(std::unique_ptr<ClipboardStore> store) {
  if (store) C().store = std::move(store);
}

void FreeClipboardHandle(UINT format, HANDLE data) {
  if (!data) return;
  switch (core::KindOfHandle(data)) {
    case core::HandleKind::GlobalMemory: GlobalFree(data); break;
    case core::HandleKind::Bitmap:
    case core::HandleKind::Palette:
    case core::HandleKind::Brush:
    case core::HandleKind::Pen:
      DeleteObject(data);
      break;
    default:
      (void)format;
      break;
  }
}

HANDLE RenderClipboardFormat(UINT format) {
  ClipboardState& c = C();
  if (!c.store->Has(format)) return 0;
  if (HANDLE h = c.store->Get(format)) return h;
  if (!LookupWindow(c.owner)) return 0;
  // The owner renders by calling SetClipboardData itself, without opening the clipboard.
  c.rendering = true;
  SendMessage(c.owner, WM_RENDERFORMAT, static_cast<WPARAM>(format), 0);
  c.rendering = false;
  return c.store->Get(format);
}

void ClipboardOwnerDestroyed(HWND hwnd) {
  ClipboardState& c = C();
  if (c.owner != hwnd) {
    if (c.opener == hwnd) {
      c.open = false;
      c.opener = 0;
    }
    return;
  }
  // Anything still promised must be made now, or it is lost with its owner.
  const std::vector<UINT> formats = c.store->Formats();
  bool promised = std::any_of(formats.begin(), formats.end(),
                              [&](UINT f) { return c.store->Get(f) == 0; });
  if (promised) {
    c.rendering = true;
    SendMessage(hwnd, WM_RENDERALLFORMATS, 0, 0);
    c.rendering = false;
    // Promises still not kept are dropped.
    for (UINT f : c.store->Formats())
      if (c.store->Get(f) == 0) c.store->Forget(f);
  }
  c.owner = 0;
  if (c.opener == hwnd) {
    c.open = false;
    c.opener = 0;
  }
}

void ResetClipboard() {
  ClipboardState& c = C();
  c.store->Clear();
  c.open = false;
  c.opener = 0;
  c.owner = 0;
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

BOOL OpenClipboard(HWND hwnd) {
  ClipboardState& c = C();
  if (c.open) return FALSE;
  if (hwnd && !LookupWindow(hwnd)) return FALSE;
  c.open = true;
  c.opener = hwnd;
  c.emptied_while_open = false;
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState& c = C();
  if (!c.open) return FALSE;
  c.open = false;
  c.opener = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState& c = C();
  if (!c.open) return FALSE;
  HWND old = c.owner;
  if (old && LookupWindow(old)) SendMessage(old, WM_DESTROYCLIPBOARD, 0, 0);
  c.store->Clear();
  c.owner = c.opener;
  c.emptied_while_open = true;
  c.store->OwnerChanged(c.owner != 0);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  ClipboardState& c = C();
  if (format == 0) return 0;
  // The owner answering a render request sets data whether or not the clipboard is open;
  // otherwise only the window that opened and emptied the clipboard may.
  if (!c.rendering) {
    if (!c.open || !c.emptied_while_open) return 0;
  }
  c.store->Put(format, data);
  return data;
}

HANDLE GetClipboardData(UINT format) {
  ClipboardState& c = C();
  if (!c.open) return 0;
  return RenderClipboardFormat(format);
}

BOOL IsClipboardFormatAvailable(UINT format) { return C().store->Has(format) ? TRUE : FALSE; }

UINT EnumClipboardFormats(UINT format) {
  ClipboardState& c = C();
  if (!c.open) return 0;
  std::vector<UINT> formats = c.store->Formats();
  if (format == 0) return formats.empty() ? 0 : formats.front();
  auto it = std::find(formats.begin(), formats.end(), format);
  if (it == formats.end() || it + 1 == formats.end()) return 0;
  return *(it + 1);
}

int CountClipboardFormats() { return static_cast<int>(C().store->Formats().size()); }

HWND GetClipboardOwner() { return LookupWindow(C().owner) ? C().owner : 0; }
HWND GetOpenClipboardWindow() { return C().open ? C().opener : 0; }

UINT RegisterClipboardFormat(LPCSTR name) {
  if (!name || !*name) return 0;
  auto& names = C().registered;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (kernel::CompareNoCase(names[i], name) == 0) return static_cast<UINT>(0xC000 + i);
  if (names.size() >= 0x3FFF) return 0;
  names.emplace_back(name);
  return static_cast<UINT>(0xC000 + names.size() - 1);
}

int GetClipboardFormatName(UINT format, LPSTR buffer, int size) {
  auto& names = C().registered;
  if (format < 0xC000 || format - 0xC000 >= names.size() || !buffer || size <= 0) return 0;
  const std::string& n = names[format - 0xC000];
  int len = std::min<int>(size - 1, static_cast<int>(n.size()));
  std::copy_n(n.data(), len, buffer);
  buffer[len] = '\0';
  return len;
}
