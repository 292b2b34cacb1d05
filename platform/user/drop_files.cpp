// Files dropped on a window: which windows take them, the drop each WM_DROPFILES carries,
// and reading it. A drop is a global memory block of our own layout: the header below, then
// the names, each ending in a zero, in the platform's code page.
#include "platform/drop_files.h"

#include <cstring>

#include "platform/core/code_page.h"
#include "platform/kernel/name_space.h"
#include "platform/user/drop_files.h"
#include "platform/user/foreign_windows.h"
#include "platform/user/window.h"

namespace platform::user {
namespace {

struct DropHeader {
  POINT point;  // client coordinates of the window it went to
  BOOL in_client;
  UINT count;
};

// Whether any window of the tree under `w` takes files.
bool TreeTakesFiles(const Window& w) {
  if (w.ex_style & WS_EX_ACCEPTFILES) return true;
  for (HWND c : w.children)
    if (const Window* child = LookupWindow(c); child && TreeTakesFiles(*child)) return true;
  return false;
}

// A dropped host path as the programs name files: the DOS name on its drive, else the path.
std::string DosNameOf(const std::string& host_path) {
  const std::string in_code_page = core::Utf8ToCodePage(host_path);
  const kernel::Resolution r = kernel::ResolveDosPath(in_code_page);
  return r.name ? r.name->dos_path : in_code_page;
}

}  // namespace

void SyncDropTarget(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  Window* top = w ? TopLevelOf(*w) : nullptr;
  if (!top || !top->host_window || !host::HasHost()) return;
  // While a modal dialog has disabled it, the window says it takes nothing, so a file
  // manager shows the drag refused instead of dropping into nowhere.
  const bool takes = TreeTakesFiles(*top) && !(top->style & WS_DISABLED);
  host::CurrentHost().SetAcceptsFiles(top->host_window, takes);
}

void DeliverDroppedFiles(HWND top_level, const std::vector<std::string>& files, int x, int y) {
  Window* top = LookupWindow(top_level);
  if (!top || files.empty()) return;
  // The deepest window under the point that takes files, or an ancestor that does; a
  // disabled one (a modal dialog is up) takes nothing.
  HWND target = DeepestChildAt(top_level, POINT{x, y});
  if (!target) target = top_level;
  Window* w = LookupWindow(target);
  while (w && !(w->ex_style & WS_EX_ACCEPTFILES) && !IsTopLevel(*w)) w = LookupWindow(w->parent);
  if (!w || !(w->ex_style & WS_EX_ACCEPTFILES) || !IsWindowEnabled(w->handle)) return;
  target = w->handle;

  std::vector<std::string> names;
  std::size_t bytes = sizeof(DropHeader) + 1;
  for (const std::string& f : files) {
    names.push_back(DosNameOf(f));
    bytes += names.back().size() + 1;
  }
  HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(bytes));
  auto* base = drop ? static_cast<char*>(GlobalLock(drop)) : nullptr;
  if (!base) {
    if (drop) GlobalFree(drop);
    return;
  }
  DropHeader header{};
  header.point = POINT{x, y};
  ScreenToClient(target, &header.point);
  RECT client{};
  GetClientRect(target, &client);
  header.in_client = PtInRect(&client, header.point);
  header.count = static_cast<UINT>(names.size());
  std::memcpy(base, &header, sizeof header);
  char* at = base + sizeof header;
  for (const std::string& n : names) {
    std::memcpy(at, n.c_str(), n.size() + 1);
    at += n.size() + 1;
  }
  GlobalUnlock(drop);
  if (!PostMessage(target, WM_DROPFILES, drop, 0)) GlobalFree(drop);
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

void DragAcceptFiles(HWND window, BOOL accept) {
  Window* w = LookupWindow(window);
  if (!w) return;
  if (accept)
    w->ex_style |= WS_EX_ACCEPTFILES;
  else
    w->ex_style &= ~WS_EX_ACCEPTFILES;
  SyncDropTarget(window);
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  const DWORD bytes = GlobalSize(drop);
  if (bytes < sizeof(DropHeader)) return 0;
  const auto* base = static_cast<const char*>(GlobalLock(drop));
  if (!base) return 0;
  DropHeader header;
  std::memcpy(&header, base, sizeof header);
  UINT result = 0;
  if (index == 0xFFFF || index == 0xFFFFFFFFu) {
    result = header.count;
  } else if (index < header.count) {
    const char* at = base + sizeof header;
    const char* end = base + bytes;
    for (UINT i = 0; i < index && at < end; ++i)
      at += strnlen(at, static_cast<std::size_t>(end - at)) + 1;
    if (at < end) {
      const std::size_t length = strnlen(at, static_cast<std::size_t>(end - at));
      if (!buffer) {
        result = static_cast<UINT>(length);
      } else if (size > 0) {
        const std::size_t n = std::min<std::size_t>(length, size - 1);
        std::memcpy(buffer, at, n);
        buffer[n] = '\0';
        result = static_cast<UINT>(n);
      }
    }
  }
  GlobalUnlock(drop);
  return result;
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  if (GlobalSize(drop) < sizeof(DropHeader)) return FALSE;
  const auto* base = static_cast<const char*>(GlobalLock(drop));
  if (!base) return FALSE;
  DropHeader header;
  std::memcpy(&header, base, sizeof header);
  GlobalUnlock(drop);
  if (point) *point = header.point;
  return header.in_client;
}

void DragFinish(HDROP drop) { GlobalFree(drop); }

BOOL DragHandFile(HWND window, LPCSTR file) {
  const host::ForeignWindowId foreign = ForeignWindowOf(window);
  if (!foreign || !file || !*file || !host::HasHost()) return FALSE;
  // The other program may run in another directory: it gets the absolute host path.
  const kernel::Resolution r = kernel::ResolveDosPath(file);
  if (!r.name) return FALSE;
  return host::CurrentHost().HandFilesToForeignWindow(foreign, {r.name->host_path});
}
