/*
 * Makes, loads and draws icons and cursors. A picture is an object in the handle table with one
 * 0xRRGGBB colour and one mask value for each pixel, a nonzero mask meaning transparent or
 * inverting; a cursor can stand in where an icon is read. LoadIcon and LoadCursor pick a built-in
 * picture or one from the resources, cache its handle and mark it shared, while CreateIcon and
 * CreateCursor build a new one from bits. DrawIcon combines a picture with the pixels of a device
 * context, and ApplyCursor turns it into two one-bit planes for the host. LoadBitmap stands apart
 * and gives a bitmap handle.
 */
#include "platform/user/cursor_icon.h"

#include <cmath>
#include <cstring>
#include <map>

#include "platform/core/resource_formats.h"
#include "platform/core/resources.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/surface_dc.h"
#include "platform/user/window.h"

namespace platform::user {
namespace {

// System pictures as text: '.' transparent, 'X' black, 'W' white, 'I' inverted, and a few
// colours (R red, Y yellow, B dark blue, C cyan, G grey).
std::uint32_t ArtColor(char c) {
  switch (c) {
    case 'X':
      return 0x000000;
    case 'W':
      return 0xFFFFFF;
    case 'R':
      return 0xFF0000;
    case 'Y':
      return 0xFFFF00;
    case 'B':
      return 0x000080;
    case 'C':
      return 0x00FFFF;
    case 'G':
      return 0xC0C0C0;
    // White, like 'W', but MakeFromArt leaves its mask set: white XORed into the screen inverts
    // it.
    case 'I':
      return 0xFFFFFF;
    default:
      return 0x000000;
  }
}

// Rows may be short and fewer than 32: what they leave out stays transparent. The size is not set
// here, so T's own default width and height must fit the 32 by 32 arrays.
template <class T>
HANDLE MakeFromArt(const char* const* rows, int hot_x, int hot_y) {
  auto obj = std::make_unique<T>();
  obj->hot_x = hot_x;
  obj->hot_y = hot_y;
  obj->shared = true;
  // Black with the mask set leaves the screen unchanged when drawn, so this is the empty picture.
  obj->color.assign(32 * 32, 0);
  obj->mask.assign(32 * 32, 1);
  for (int y = 0; y < 32 && rows[y]; ++y)
    for (int x = 0; x < 32 && rows[y][x]; ++x) {
      char c = rows[y][x];
      std::size_t i = static_cast<std::size_t>(y) * 32 + x;
      if (c == '.') continue;
      obj->color[i] = ArtColor(c);
      obj->mask[i] = c == 'I' ? 1 : 0;
    }
  return core::AddHandle(T::kKind, std::move(obj));
}

// Procedural pictures for the round system icons: a filled disc with a border and a mark.
HANDLE MakeDiscIcon(std::uint32_t fill, std::uint32_t mark_color, const char* const* mark) {
  auto obj = std::make_unique<IconObject>();
  obj->shared = true;
  obj->color.assign(32 * 32, 0);
  obj->mask.assign(32 * 32, 1);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The centre lies between pixels 15 and 16, which makes the disc symmetrical in 32 pixels.
      double dx = x - 15.5, dy = y - 15.5;
      double d = std::sqrt(dx * dx + dy * dy);
      std::size_t i = static_cast<std::size_t>(y) * 32 + x;
      // In row 15, column 1 is 14.51 from the centre and stays transparent, column 2 at 13.51 is
      // border and column 3 at 12.51 is fill.
      if (d <= 14.5) {
        obj->mask[i] = 0;
        obj->color[i] = d > 13.2 ? 0x000000 : fill;
      }
    }
  // Only the colour is written, so a mark shows just where the disc is already opaque. A mark must
  // stay within 24 rows and 20 columns to fit the picture.
  for (int y = 0; mark && mark[y]; ++y)
    for (int x = 0; mark[y][x]; ++x)
      if (mark[y][x] == '#') obj->color[static_cast<std::size_t>(y + 8) * 32 + x + 12] = mark_color;
  return core::AddHandle(core::HandleKind::Icon, std::move(obj));
}

const char* const kArrow[] = {
    "X...............................", "XX..............................",
    "XWX.............................", "XWWX............................",
    "XWWWX...........................", "XWWWWX..........................",
    "XWWWWWX.........................", "XWWWWWWX........................",
    "XWWWWWWWX.......................", "XWWWWWWWWX......................",
    "XWWWWWXXXXX.....................", "XWWXWWX.........................",
    "XWX.XWWX........................", "XX..XWWX........................",
    "X....XWWX.......................", ".....XWWX.......................",
    "......XWWX......................", "......XWWX......................",
    ".......XX.......................", nullptr};

// The neck is at row 10, column 7, which SystemCursor gives as the hot spot.
const char* const kHourglass[] = {
    "XXXXXXXXXXXXXXX.................", "XWWWWWWWWWWWWWX.................",
    "XXXXXXXXXXXXXXX.................", ".XWWWWWWWWWWWX..................",
    ".XWWWWWWWWWWWX..................", ".XWXXXXXXXXXWX..................",
    ".XWWXXXXXXXWWX..................", "..XWWXXXXXWWX...................",
    "...XWWXXXWWX....................", "....XWWXWWX.....................",
    ".....XWXWX......................", ".....XWXWX......................",
    "....XWWWWWX.....................", "...XWWWXWWWX....................",
    "..XWWWWWWWWWX...................", ".XWWWWWXWWWWWX..................",
    ".XWWWWXXXWWWWX..................", ".XWWXXXXXXXWWX..................",
    "XXXXXXXXXXXXXXX.................", "XWWWWWWWWWWWWWX.................",
    "XXXXXXXXXXXXXXX.................", nullptr};

// The lines stop short of row 15, column 15, the hot spot, so the pixel pointed at stays in view.
const char* const kCross[] = {
    "...............X................", "...............X................",
    "...............X................", "...............X................",
    "...............X................", "...............X................",
    "...............X................", "...............X................",
    "...............X................", "...............X................",
    "...............X................", "...............X................",
    "...............X................", "................................",
    "................................", "XXXXXXXXXXXXX.....XXXXXXXXXXXXXX",
    "................................", "................................",
    "...............X................", "...............X................",
    "...............X................", "...............X................",
    "...............X................", "...............X................",
    "...............X................", "...............X................",
    "...............X................", "...............X................",
    "...............X................", "...............X................",
    "...............X................", nullptr};

// Made of inverted pixels alone, so it shows on black and on white. The stem in column 12 carries
// the hot spot.
const char* const kIBeam[] = {"..........III.III...............",
                              "............I.....................",
                              "............I...................",
                              "............I...................",
                              "............I...................",
                              "............I...................",
                              "............I...................",
                              "............I...................",
                              "............I...................",
                              "............I...................",
                              "............I...................",
                              "............I...................",
                              "............I...................",
                              "............I...................",
                              "............I...................",
                              "..........III.III...............",
                              nullptr};

// The ten empty rows place the arrow's middle line in row 14, the row of the hot spot.
const char* const kSizeWE[] = {
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "......X..................X......", ".....XX..................XX.....",
    "....XWX..................XWX....", "...XWWXXXXXXXXXXXXXXXXXXXXWWX...",
    "..XWWWWWWWWWWWWWWWWWWWWWWWWWWX..", "...XWWXXXXXXXXXXXXXXXXXXXXWWX...",
    "....XWX..................XWX....", ".....XX..................XX.....",
    "......X..................X......", nullptr};

// The art has 27 rows; the five below them stay transparent.
const char* const kApplication[] = {
    "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", "XBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBX",
    "XBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBX", "XBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBX",
    "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX",
    "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX", "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX",
    "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX", "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX",
    "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX", "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX",
    "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX", "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX",
    "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX", "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX",
    "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX", "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX",
    "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX", "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX",
    "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX", "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX",
    "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX", "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX",
    "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX", "XWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWX",
    "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", nullptr};

// Marks drawn on the discs, 8 columns wide, from row 8 and column 12.
const char* const kMarkHand[] = {"#......#", ".#....#.", "..#..#..", "...##...", "...##...",
                                 "..#..#..", ".#....#.", "#......#", nullptr};
const char* const kMarkQuestion[] = {"..####..", ".##..##.", ".....##.", "....##..", "...##...",
                                     "...##...", "........", "...##...", "...##...", nullptr};
const char* const kMarkExclamation[] = {"...##...", "...##...", "...##...", "...##...", "...##...",
                                        "...##...", "........", "...##...", "...##...", nullptr};
const char* const kMarkAsterisk[] = {"...##...", "...##...", "........", "..###...", "...##...",
                                     "...##...", "...##...", "...##...", "..####..", nullptr};

// One map serves both kinds, though their numbers overlap: 32512 is the arrow cursor and also the
// application icon. Cursors are stored under the number, icons under its negative.
std::map<int, HANDLE>& SystemPictures() {
  static std::map<int, HANDLE> pictures;
  return pictures;
}

HCURSOR SystemCursor(int id) {
  auto& m = SystemPictures();
  auto it = m.find(id);
  // A remembered handle counts only while the table still knows it as a cursor; otherwise the
  // picture is built again and the entry replaced below.
  if (it != m.end() && core::Lookup<CursorObject>(it->second)) return it->second;
  HANDLE h = 0;
  switch (id) {
    case 32512:
      h = MakeFromArt<CursorObject>(kArrow, 0, 0);
      break;
    case 32513:
      h = MakeFromArt<CursorObject>(kIBeam, 12, 8);
      break;
    case 32514:
      h = MakeFromArt<CursorObject>(kHourglass, 7, 10);
      break;
    case 32515:
      h = MakeFromArt<CursorObject>(kCross, 15, 15);
      break;
    case 32644:
      h = MakeFromArt<CursorObject>(kSizeWE, 15, 14);
      break;
    case 32516:  // the up arrow, the size cursors: the arrow serves
    case 32640:
    case 32641:
    case 32642:
    case 32643:
    case 32645:
      h = MakeFromArt<CursorObject>(kArrow, 0, 0);
      break;
    default:
      // Unknown numbers leave no entry in the map. LoadCursor lets 32517 to 32639 through to here.
      return 0;
  }
  m[id] = h;
  return h;
}

HICON SystemIcon(int id) {
  auto& m = SystemPictures();
  auto it = m.find(-id);
  if (it != m.end() && core::Lookup<IconObject>(it->second)) return it->second;
  HANDLE h = 0;
  switch (id) {
    case 32512:
      h = MakeFromArt<IconObject>(kApplication, 0, 0);
      break;
    case 32513:
      h = MakeDiscIcon(0xFF0000, 0xFFFFFF, kMarkHand);
      break;
    case 32514:
      h = MakeDiscIcon(0xFFFFFF, 0x000000, kMarkQuestion);
      break;
    case 32515:
      h = MakeDiscIcon(0xFFFF00, 0x000000, kMarkExclamation);
      break;
    case 32516:
      h = MakeDiscIcon(0xFFFFFF, 0x000080, kMarkAsterisk);
      break;
    default:
      return 0;
  }
  m[-id] = h;
  return h;
}

// The map below is static in a template, so icons and cursors each have their own. Its key is the
// address of the resource data, which must therefore stay put.
template <class T>
HANDLE FromResource(int type, LPCSTR name) {
  // One handle a resource, as long as the program runs: loading the same icon again (the
  // editor's animation does, twice a second) gives the same handle.
  static std::map<const core::ResourceData*, HANDLE> loaded;
  const core::ResourceData* data = core::FindResourceData(type, name);
  if (!data) return 0;
  auto it = loaded.find(data);
  if (it != loaded.end() && core::Lookup<T>(it->second)) return it->second;
  auto file = core::ParseIconFile(data->bytes, data->size);
  if (!file) return 0;
  const core::IconImage* img = core::ChooseIconImage(*file, 32, 32, 24);
  if (!img || img->width <= 0 || img->height <= 0) return 0;
  auto obj = std::make_unique<T>();
  obj->width = img->width;
  obj->height = img->height;
  obj->hot_x = img->hot_x;
  obj->hot_y = img->hot_y;
  obj->shared = true;
  // DrawIcon indexes both arrays by width and height, so each must hold width * height entries.
  obj->color.assign(img->xor_rgb.begin(), img->xor_rgb.end());
  obj->mask.assign(img->and_mask.begin(), img->and_mask.end());
  HANDLE h = core::AddHandle(T::kKind, std::move(obj));
  // A failed AddHandle is not remembered, so the next load tries again.
  if (h) loaded[data] = h;
  return h;
}

// A resource number travels in the pointer itself. A null name counts as number 0 and a string
// gives -1; both fall outside the system ranges the loaders test.
int NumberOf(LPCSTR name) {
  return IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<std::uintptr_t>(name)) : -1;
}

}  // namespace

bool IsCursorHandle(HCURSOR cursor) { return core::Lookup<CursorObject>(cursor) != nullptr; }

// The pointer belongs to the handle table and is good only as long as the handle is.
const IconObject* LookupIconOrCursor(HANDLE handle) {
  if (auto* i = core::Lookup<IconObject>(handle)) return i;
  if (auto* c = core::Lookup<CursorObject>(handle)) return c;
  return nullptr;
}

// The mask is turned round: 1 in opaque means the pixel is drawn. A pixel that inverts the screen
// comes out as white and not opaque. On false both vectors are left as they were.
bool IconPixels(HICON icon, std::vector<std::uint32_t>& rgb, std::vector<std::uint8_t>& opaque) {
  const IconObject* i = LookupIconOrCursor(icon);
  if (!i) return false;
  rgb = i->color;
  opaque.resize(i->mask.size());
  for (std::size_t k = 0; k < i->mask.size(); ++k) opaque[k] = i->mask[k] ? 0 : 1;
  return true;
}

host::CursorImage CursorImageOf(const IconObject& c) {
  host::CursorImage img;
  img.width = c.width;
  img.height = c.height;
  img.hot_x = c.hot_x;
  img.hot_y = c.hot_y;
  img.and_mask.resize(c.mask.size());
  img.xor_mask.resize(c.color.size());
  for (std::size_t k = 0; k < c.mask.size(); ++k) {
    img.and_mask[k] = c.mask[k] ? 1 : 0;
    std::uint32_t p = c.color[k];
    // Brightness with weights 3, 6 and 1, at most 2550, is split near the half. Yellow gives 765 +
    // 1530 = 2295 and becomes white, red gives 765 and becomes black.
    int lum = ((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF);
    img.xor_mask[k] = lum >= 1280 ? 1 : 0;
  }
  return img;
}

void ApplyCursor(HCURSOR cursor) {
  if (!host::HasHost()) return;
  const IconObject* c = LookupIconOrCursor(cursor);
  if (!c) {
    host::CurrentHost().SetCursor(nullptr);
    return;
  }
  // The image is a local, so the host must be done with the pointer, or have copied the image,
  // when SetCursor returns.
  host::CursorImage img = CursorImageOf(*c);
  host::CurrentHost().SetCursor(&img);
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
  int n = NumberOf(name);
  // With an instance given, the program's own icon of that number comes first and the system one
  // fills in when there is none. With instance 0 the system picture is taken at once.
  if (n >= 32512 && n <= 32516 && (instance == 0 || !core::FindResourceData(RT_ICON, name)))
    return SystemIcon(n);
  if (!name) return 0;
  return FromResource<IconObject>(RT_ICON, name);
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  int n = NumberOf(name);
  if (n >= 32512 && n <= 32645 && (instance == 0 || !core::FindResourceData(RT_CURSOR, name)))
    return SystemCursor(n);
  if (!name) return 0;
  return FromResource<CursorObject>(RT_CURSOR, name);
}

BOOL DestroyIcon(HICON icon) {
  IconObject* i = core::Lookup<IconObject>(icon);
  if (!i) return FALSE;
  // A shared picture stays in the table though the call reports success, since other loads may
  // have given out the same handle.
  if (!i->shared) core::RemoveHandle(icon, core::HandleKind::Icon);
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) {
  CursorObject* c = core::Lookup<CursorObject>(cursor);
  if (!c) return FALSE;
  if (!c->shared) core::RemoveHandle(cursor, core::HandleKind::Cursor);
  return TRUE;
}

namespace {
// Both planes are required and must hold stride * height bytes each. The bits are copied out, so
// the caller's buffers may go after the call.
template <class T>
HANDLE CreateMonoPicture(int hot_x, int hot_y, int width, int height, const void* and_bits,
                         const void* xor_bits) {
  if (width <= 0 || height <= 0 || width > 256 || height > 256 || !and_bits || !xor_bits) return 0;
  auto obj = std::make_unique<T>();
  obj->width = width;
  obj->height = height;
  obj->hot_x = hot_x;
  obj->hot_y = hot_y;
  // A width of 20 takes two words, 4 bytes a row.
  const int stride = ((width + 15) / 16) * 2;  // rows of monochrome bits are word aligned
  const auto* a = static_cast<const BYTE*>(and_bits);
  const auto* x = static_cast<const BYTE*>(xor_bits);
  obj->color.assign(static_cast<std::size_t>(width) * height, 0);
  obj->mask.assign(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < width; ++i) {
      // The leftmost pixel is the top bit of its byte: with 4 bytes a row, pixel 10 of row 1 is in
      // byte 4 + 1 = 5, bit 7 - 2 = 5.
      std::size_t byte = static_cast<std::size_t>(y) * stride + i / 8;
      int bit = 7 - (i % 8);
      std::size_t k = static_cast<std::size_t>(y) * width + i;
      obj->mask[k] = (a[byte] >> bit) & 1;
      obj->color[k] = ((x[byte] >> bit) & 1) ? 0xFFFFFF : 0;
    }
  return core::AddHandle(T::kKind, std::move(obj));
}
}  // namespace

HICON CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bits_per_pixel,
                 const void* and_bits, const void* xor_bits) {
  // Only the one-plane, one-bit layout is unpacked; any other gives 0.
  if (planes != 1 || bits_per_pixel != 1) return 0;
  return CreateMonoPicture<IconObject>(0, 0, width, height, and_bits, xor_bits);
}

HCURSOR CreateCursor(HINSTANCE, int hot_x, int hot_y, int width, int height, const void* and_bits,
                     const void* xor_bits) {
  return CreateMonoPicture<CursorObject>(hot_x, hot_y, width, height, and_bits, xor_bits);
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  const IconObject* ic = LookupIconOrCursor(icon);
  gdi::DeviceContext* d = gdi::LookupDC(dc);
  if (!ic || !d) return FALSE;
  Surface* s = gdi::SurfaceOf(*d);
  // A context with no surface counts as drawn: there are no pixels to change.
  if (!s) return TRUE;
  const Region& visible = gdi::VisibleRegion(*d);
  const PixelRect clip = visible.Bounds();
  // Only the corner goes through the mapping; from there one picture pixel covers one surface
  // pixel, with no scaling.
  const POINT origin = gdi::LogicalToSurface(*d, POINT{x, y});
  const PixelFormat f = s->Format();
  // Screen = (screen AND mask) XOR colour: opaque pixels take the colour, transparent ones
  // keep the screen where the colour is black and invert it where it is white.
  for (int row = 0; row < ic->height; ++row) {
    int sy = origin.y + row;
    if (sy < clip.top || sy >= clip.bottom) continue;
    for (int col = 0; col < ic->width; ++col) {
      int sx = origin.x + col;
      // The bounds are the cheap test; Contains settles the pixels of a region that is not a plain
      // rectangle.
      if (sx < clip.left || sx >= clip.right || !visible.Contains(sx, sy)) continue;
      std::size_t k = static_cast<std::size_t>(row) * ic->width + col;
      std::uint32_t c = ic->color[k];
      bool transparent = ic->mask[k] != 0;
      if (transparent && c == 0) continue;
      std::uint32_t pixel;
      if (transparent) {
        std::uint32_t cur = f == PixelFormat::Rgb32 ? s->Row32(sy)[sx] : s->Row(sy)[sx];
        COLORREF screen = gdi::PixelToColor(cur, f);
        // COLORREF keeps red in the low byte and the picture keeps it in bits 16 to 23, so the
        // screen colour is reordered before the XOR. Screen white 0xFFFFFF with a white picture
        // pixel gives black, 0.
        DWORD rgb = (static_cast<DWORD>(GetRValue(screen)) << 16) |
                    (static_cast<DWORD>(GetGValue(screen)) << 8) | GetBValue(screen);
        rgb ^= c;
        pixel = gdi::ColorToPixel(
            RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb)),
            f);
      } else {
        pixel = gdi::ColorToPixel(
            RGB(static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c)), f);
      }
      if (f == PixelFormat::Rgb32)
        s->Row32(sy)[sx] = pixel;
      else
        s->Row(sy)[sx] = static_cast<std::uint8_t>(pixel);
    }
  }
  // The rectangle is cut to the clip bounds, as rows and columns outside them were passed over.
  s->Touch(
      Intersect(clip, PixelRect{origin.x, origin.y, origin.x + ic->width, origin.y + ic->height}));
  return TRUE;
}

// Unlike the icon loader this keeps no cache: each call that succeeds builds another bitmap.
HBITMAP LoadBitmap(HINSTANCE /*instance*/, LPCSTR name) {
  const core::ResourceData* data = core::FindResourceData(RT_BITMAP, name);
  if (!data) return 0;
  auto dib = core::ParseDibResource(data->bytes, data->size);
  if (!dib) return 0;
  // One-bit pictures stay monochrome; the others are converted to the screen's format, pixel by
  // pixel.
  const PixelFormat f = dib->bit_count == 1 ? PixelFormat::Mono : gdi::ScreenFormat();
  Surface s(dib->width, dib->height, f);
  for (int y = 0; y < dib->height; ++y)
    for (int x = 0; x < dib->width; ++x) {
      DWORD c = dib->RgbAt(x, y);
      COLORREF rgb =
          RGB(static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c));
      std::uint32_t p = gdi::ColorToPixel(rgb, f);
      if (f == PixelFormat::Rgb32)
        s.Row32(y)[x] = p;
      else
        s.Row(y)[x] = static_cast<std::uint8_t>(p);
    }
  // The surface is moved into the bitmap, so s must not be used after this.
  return gdi::CreateBitmapFromSurface(std::move(s));
}
