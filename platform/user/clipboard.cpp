// The clipboard inside one process: one opener at a time, one owner (the window that
// emptied it last), formats stored or promised for delayed rendering, and the messages
// the owner receives (WM_RENDERFORMAT, WM_RENDERALLFORMATS, WM_DESTROYCLIPBOARD).
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/core/handle_table.h"
#include "platform/dib.h"
#include "platform/kernel/char_case.h"
#include "platform/user/clipboard_store.h"
#include "platform/user/window.h"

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
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& e) { return e.first == format; });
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
  bool offered = false;                 // the desktop's clipboard holds our formats
  bool foreign_cache = false;           // the store holds copies read from another program
};

ClipboardState& C() {
  static ClipboardState s;
  return s;
}

// Formats that travel to and from other programs as bytes: text, and packed DIBs in
// movable global memory.
bool IsByteFormat(UINT format) {
  return format == CF_TEXT || format == CF_DIB || format == CF_OEMTEXT;
}
// Objects that travel between programs of this platform: a palette as its LOGPALETTE (every
// entry and flag), a bitmap as a 24-bit packed DIB of its pixels.
bool IsObjectFormat(UINT format) { return format == CF_PALETTE || format == CF_BITMAP; }

std::vector<std::uint32_t> ForeignFormats(ClipboardState& c) {
  if (!host::HasHost() || c.owner || (!c.store->Formats().empty() && !c.foreign_cache)) return {};
  std::vector<std::uint32_t> formats = host::CurrentHost().ForeignClipboardFormats();
  // Another program's picture comes as a DIB; programs that paste bitmaps get one made
  // from it.
  const bool dib = std::find(formats.begin(), formats.end(), CF_DIB) != formats.end();
  if (dib && std::find(formats.begin(), formats.end(), CF_BITMAP) == formats.end())
    formats.push_back(CF_BITMAP);
  return formats;
}

std::uint32_t Read32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Read16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// A bitmap in the screen's format from a packed DIB (header, colour table, bits), or 0
// when the block is not a DIB the GDI can read.
HBITMAP BitmapFromPackedDib(HGLOBAL dib) {
  const DWORD size = GlobalSize(dib);
  const auto* p = static_cast<const std::uint8_t*>(GlobalLock(dib));
  if (!p) return 0;
  HBITMAP result = 0;
  BITMAPINFOHEADER shape{};
  std::uint64_t bits_at = 0;
  const std::uint32_t header = size >= 4 ? Read32(p) : 0;
  if (header == 12 && size >= 12) {
    shape.biWidth = Read16(p + 4);
    shape.biHeight = Read16(p + 6);
    shape.biBitCount = Read16(p + 10);
    bits_at = 12 + (shape.biBitCount <= 8 ? 3u << shape.biBitCount : 0u);
  } else if (header >= 40 && size >= header) {
    shape.biWidth = static_cast<LONG>(Read32(p + 4));
    shape.biHeight = static_cast<LONG>(Read32(p + 8));
    shape.biBitCount = Read16(p + 14);
    const std::uint32_t compression = Read32(p + 16);
    const std::uint64_t used = Read32(p + 32);
    const std::uint64_t colors =
        used ? used : (shape.biBitCount <= 8 ? 1u << shape.biBitCount : 0u);
    bits_at = header + 4 * colors + (compression == 3 && header == 40 ? 12 : 0);
  }
  if (bits_at > 0 && bits_at < size && shape.biWidth > 0 && shape.biHeight != 0) {
    shape.biSize = sizeof shape;
    shape.biPlanes = 1;
    HDC screen = GetDC(0);
    result = CreateDIBitmap(screen, &shape, CBM_INIT, p + bits_at,
                            reinterpret_cast<const BITMAPINFO*>(p), DIB_RGB_COLORS);
    if (screen) ReleaseDC(0, screen);
  }
  GlobalUnlock(dib);
  return result;
}

// A packed 24-bit DIB of a bitmap, for other programs that asked for a DIB of ours.
bool PackedDibFromBitmap(HBITMAP bitmap, std::vector<std::uint8_t>& out) {
  BITMAP bm{};
  if (!GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = bm.bmWidth;
  h.biHeight = bm.bmHeight;
  h.biPlanes = 1;
  h.biBitCount = 24;
  const std::size_t stride = (static_cast<std::size_t>(bm.bmWidth) * 3 + 3) & ~std::size_t{3};
  h.biSizeImage = static_cast<DWORD>(stride * static_cast<std::size_t>(bm.bmHeight));
  out.assign(sizeof h + h.biSizeImage, 0);
  std::memcpy(out.data(), &h, sizeof h);
  HDC screen = GetDC(0);
  const int rows =
      GetDIBits(screen, bitmap, 0, static_cast<UINT>(bm.bmHeight), out.data() + sizeof h,
                reinterpret_cast<BITMAPINFO*>(out.data()), DIB_RGB_COLORS);
  if (screen) ReleaseDC(0, screen);
  return rows == bm.bmHeight;
}

// A palette's LOGPALETTE, or a palette made from one another program sent.
bool PaletteBytes(HPALETTE palette, std::vector<std::uint8_t>& out) {
  const UINT count = GetPaletteEntries(palette, 0, 0, nullptr);
  if (count == 0 || count > 0xFFFF) return false;
  std::vector<PALETTEENTRY> entries(count);
  if (GetPaletteEntries(palette, 0, count, entries.data()) != count) return false;
  out = {0x00, 0x03, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)};
  for (const PALETTEENTRY& e : entries)
    out.insert(out.end(), {e.peRed, e.peGreen, e.peBlue, e.peFlags});
  return true;
}

HPALETTE PaletteFromBytes(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 8) return 0;
  const std::size_t count = Read16(bytes.data() + 2);
  if (Read16(bytes.data()) != 0x300 || count == 0 || bytes.size() < 4 + 4 * count) return 0;
  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + 4 * count);
  std::copy_n(bytes.begin(), 4 + 4 * count, block.begin());
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(block.data()));
}

// Bytes in a movable block, as the clipboard hands data out.
HGLOBAL BlockOf(const std::vector<std::uint8_t>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
  void* p = h ? GlobalLock(h) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    return 0;
  }
  std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(p));
  GlobalUnlock(h);
  return h;
}

bool ForeignHas(ClipboardState& c, UINT format) {
  for (std::uint32_t f : ForeignFormats(c))
    if (f == format) return true;
  return false;
}

void DropForeignCache(ClipboardState& c) {
  if (!c.foreign_cache) return;
  c.store->Clear();
  c.foreign_cache = false;
}

void OfferToDesktop(ClipboardState& c);

}  // namespace

void InstallClipboardStore(std::unique_ptr<ClipboardStore> store) {
  if (store) C().store = std::move(store);
}

void FreeClipboardHandle(UINT format, HANDLE data) {
  if (!data) return;
  switch (core::KindOfHandle(data)) {
    case core::HandleKind::GlobalMemory:
      GlobalFree(data);
      break;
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

namespace {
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
  bool promised =
      std::any_of(formats.begin(), formats.end(), [&](UINT f) { return c.store->Get(f) == 0; });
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

// An owner that is going renders its promises first, while it can still answer.
[[maybe_unused]] const bool kRendersBeforeItsOwnerGoes =
    (OnWindowEnd(WindowEnd::kStarting, ClipboardOwnerDestroyed), true);
}  // namespace

namespace {
void OfferToDesktop(ClipboardState& c) {
  if (!host::HasHost()) return;
  host::ClipboardOffer offer;
  for (UINT f : c.store->Formats())
    if (IsByteFormat(f) || IsObjectFormat(f)) offer.formats.push_back(f);
  // A bitmap goes out as a DIB, made when another program asks for it.
  if (c.store->Has(CF_BITMAP) && !c.store->Has(CF_DIB)) offer.formats.push_back(CF_DIB);
  if (offer.formats.empty()) {
    if (c.offered) host::CurrentHost().WithdrawClipboard();
    c.offered = false;
    return;
  }
  offer.render = [](std::uint32_t format, std::vector<std::uint8_t>& data) {
    if (format == CF_BITMAP || (format == CF_DIB && !C().store->Has(CF_DIB))) {
      HANDLE b = RenderClipboardFormat(CF_BITMAP);
      return b && core::KindOfHandle(b) == core::HandleKind::Bitmap &&
             PackedDibFromBitmap(static_cast<HBITMAP>(b), data);
    }
    if (format == CF_PALETTE) {
      HANDLE p = RenderClipboardFormat(CF_PALETTE);
      return p && core::KindOfHandle(p) == core::HandleKind::Palette &&
             PaletteBytes(static_cast<HPALETTE>(p), data);
    }
    HANDLE h = RenderClipboardFormat(format);
    if (!h || core::KindOfHandle(h) != core::HandleKind::GlobalMemory) return false;
    const DWORD size = GlobalSize(h);
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(h));
    if (!bytes) return false;
    data.assign(bytes, bytes + size);
    GlobalUnlock(h);
    return true;
  };
  offer.lost = [] {
    // Another program took the clipboard: what we held goes, and our owner hears of it.
    ClipboardState& s = C();
    s.offered = false;
    if (HWND owner = s.owner; owner && LookupWindow(owner))
      SendMessage(owner, WM_DESTROYCLIPBOARD, 0, 0);
    s.store->Clear();
    s.owner = 0;
    s.store->OwnerChanged(false);
  };
  c.offered = host::CurrentHost().OfferClipboard(std::move(offer));
}
}  // namespace

void ResetClipboard() {
  ClipboardState& c = C();
  // The program ends: what it put on the desktop's clipboard outlives it where a clipboard
  // manager takes it over.
  if (c.offered && host::HasHost()) host::CurrentHost().HandOverClipboard();
  c.store->Clear();
  c.open = false;
  c.opener = 0;
  c.owner = 0;
  c.offered = false;
  c.foreign_cache = false;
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
  const bool took = c.emptied_while_open;
  c.open = false;
  c.opener = 0;
  c.emptied_while_open = false;
  // What another program offered may change at any time: it is read afresh next time.
  DropForeignCache(c);
  if (took) OfferToDesktop(c);
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState& c = C();
  if (!c.open) return FALSE;
  HWND old = c.owner;
  if (old && LookupWindow(old)) SendMessage(old, WM_DESTROYCLIPBOARD, 0, 0);
  c.store->Clear();
  c.foreign_cache = false;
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
  if (HANDLE h = RenderClipboardFormat(format)) return h;
  if (format == CF_BITMAP && ForeignHas(c, CF_BITMAP)) {
    // The bitmap another program of ours sent, or else one made from the other program's
    // DIB.
    HBITMAP bitmap = 0;
    std::vector<std::uint8_t> bytes;
    if (host::CurrentHost().ReadForeignClipboard(CF_BITMAP, bytes)) {
      if (HGLOBAL block = BlockOf(bytes)) {
        bitmap = BitmapFromPackedDib(block);
        GlobalFree(block);
      }
    } else if (ForeignHas(c, CF_DIB)) {
      HANDLE dib = GetClipboardData(CF_DIB);
      bitmap = dib ? BitmapFromPackedDib(dib) : 0;
    }
    if (!bitmap) return 0;
    c.store->Put(CF_BITMAP, bitmap);
    c.foreign_cache = true;
    return bitmap;
  }
  if (format == CF_PALETTE && ForeignHas(c, CF_PALETTE)) {
    std::vector<std::uint8_t> bytes;
    HPALETTE palette =
        host::CurrentHost().ReadForeignClipboard(CF_PALETTE, bytes) ? PaletteFromBytes(bytes) : 0;
    if (!palette) return 0;
    c.store->Put(CF_PALETTE, palette);
    c.foreign_cache = true;
    return palette;
  }
  // Another program's data: copied into a block the clipboard owns until it closes.
  if (!IsByteFormat(format) || !ForeignHas(c, format)) return 0;
  std::vector<std::uint8_t> bytes;
  if (!host::CurrentHost().ReadForeignClipboard(format, bytes) || bytes.empty()) return 0;
  HGLOBAL h = BlockOf(bytes);
  if (!h) return 0;
  c.store->Put(format, h);
  c.foreign_cache = true;
  return h;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  ClipboardState& c = C();
  return c.store->Has(format) || ForeignHas(c, format) ? TRUE : FALSE;
}

namespace {
std::vector<UINT> AllFormats(ClipboardState& c) {
  std::vector<UINT> formats = c.store->Formats();
  for (std::uint32_t f : ForeignFormats(c))
    if (std::find(formats.begin(), formats.end(), f) == formats.end()) formats.push_back(f);
  return formats;
}
}  // namespace

UINT EnumClipboardFormats(UINT format) {
  ClipboardState& c = C();
  if (!c.open) return 0;
  std::vector<UINT> formats = AllFormats(c);
  if (format == 0) return formats.empty() ? 0 : formats.front();
  auto it = std::find(formats.begin(), formats.end(), format);
  if (it == formats.end() || it + 1 == formats.end()) return 0;
  return *(it + 1);
}

int CountClipboardFormats() { return static_cast<int>(AllFormats(C()).size()); }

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
