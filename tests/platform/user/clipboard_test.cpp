// The clipboard: one opener, ownership, the clipboard owning what it is given, and delayed
// rendering with WM_RENDERFORMAT and WM_RENDERALLFORMATS.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/user/test_session.h"
#include "tests/platform/user/recorder.h"

namespace {
using namespace user_test;
using platform::user::TestSession;

HGLOBAL Text(const char* s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(std::strlen(s) + 1));
  std::memcpy(GlobalLock(h), s, std::strlen(s) + 1);
  GlobalUnlock(h);
  return h;
}

// The text is copied before the unlock, so the result outlives the handle. A lock that fails reads
// as an empty string, which makes the comparison fail instead of dereferencing null.
std::string Read(HGLOBAL h) {
  const char* p = static_cast<const char*>(GlobalLock(h));
  std::string s = p ? p : "";
  GlobalUnlock(h);
  return s;
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRecordingClass("ClipWClass");
    owner = CreateWindow("ClipWClass", "owner", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
    reader = CreateWindow("ClipWClass", "reader", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
    // The owner makes CF_TEXT when asked.
    rec.handler = [this](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT&) {
      // Whoever asked for the data already holds the clipboard open, so this answer sets the
      // format without opening it.
      if (h == owner && m == WM_RENDERFORMAT && wp == CF_TEXT)
        SetClipboardData(CF_TEXT, Text("rendered"));
      if (h == owner && m == WM_RENDERALLFORMATS) {
        // This message comes while no one has the clipboard open, so the handler opens it itself.
        // It does not empty it, as it is only filling in formats already promised.
        OpenClipboard(h);
        SetClipboardData(CF_TEXT, Text("all"));
        CloseClipboard();
      }
      return false;
    };
    // Messages from creating the two windows must not enter the counts that the tests compare.
    rec.Clear();
  }
  // Declared before the recorder, so the session is constructed first and destroyed last.
  TestSession session;
  Recorder rec;
  HWND owner = 0, reader = 0;
};

TEST_F(ClipboardTest, DelayedFormatsAreRenderedByTheOwnerWhenFirstAskedFor) {
  ASSERT_TRUE(OpenClipboard(owner));
  EXPECT_FALSE(OpenClipboard(reader)) << "one opener at a time";
  EXPECT_TRUE(EmptyClipboard());
  // A zero handle promises the format, and the zero returned here is that handle, not a sign of
  // failure.
  EXPECT_EQ(SetClipboardData(CF_TEXT, 0), 0);  // promised
  HGLOBAL dib = Text("dib bytes");
  EXPECT_EQ(SetClipboardData(CF_DIB, dib), dib);
  CloseClipboard();
  EXPECT_EQ(GetClipboardOwner(), owner);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // A DIB set by one of our own windows does not make a bitmap available here, unlike the foreign
  // DIB in the pictures test.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(CountClipboardFormats(), 2);
  // Asking what is available and counting it must not make the owner render; the promise already
  // counts as one of the two formats.
  EXPECT_EQ(rec.Count(WM_RENDERFORMAT), 0);

  EXPECT_EQ(GetClipboardData(CF_TEXT), 0) << "the clipboard must be open";
  ASSERT_TRUE(OpenClipboard(reader));
  // Zero starts the enumeration, each format leads to the next in the order they were set, and
  // zero ends it.
  EXPECT_EQ(EnumClipboardFormats(0), CF_TEXT);
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), CF_DIB);
  EXPECT_EQ(EnumClipboardFormats(CF_DIB), 0u);
  HANDLE text = GetClipboardData(CF_TEXT);
  EXPECT_EQ(Read(text), "rendered");
  EXPECT_EQ(GetClipboardData(CF_TEXT), text) << "rendered once";
  EXPECT_EQ(rec.Count(WM_RENDERFORMAT), 1);
  EXPECT_EQ(Read(GetClipboardData(CF_DIB)), "dib bytes");
  EXPECT_EQ(GetClipboardData(CF_PALETTE), 0);
  CloseClipboard();
}

TEST_F(ClipboardTest, EmptyingFreesTheDataAndTellsTheOldOwner) {
  OpenClipboard(owner);
  EmptyClipboard();
  HGLOBAL h = Text("old");
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
  EXPECT_FALSE(SetClipboardData(CF_TEXT, Text("x")) != 0) << "not open: refused";

  OpenClipboard(reader);
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(rec.Count(WM_DESTROYCLIPBOARD, owner), 1);
  // The handle went to the clipboard with SetClipboardData and is kept only to check that its
  // memory is gone.
  EXPECT_EQ(GlobalSize(h), 0u) << "the clipboard freed what it owned";
  EXPECT_EQ(GetClipboardOwner(), reader);
  EXPECT_EQ(CountClipboardFormats(), 0);
}

TEST_F(ClipboardTest, AnOwnerThatGoesRendersEverythingItPromised) {
  OpenClipboard(owner);
  EmptyClipboard();
  SetClipboardData(CF_TEXT, 0);
  SetClipboardData(CF_BITMAP, 0);  // promised and never made
  CloseClipboard();
  // The handler answers with text alone, so of the two promises only CF_TEXT survives the window.
  DestroyWindow(owner);
  EXPECT_EQ(rec.Count(WM_RENDERALLFORMATS), 1);
  EXPECT_EQ(GetClipboardOwner(), 0);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP)) << "an unkept promise is dropped";
  OpenClipboard(reader);
  EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "all");
  CloseClipboard();
}

// A headless host with a desktop clipboard: one other program's offer, and ours.
class DesktopClipboardHost : public platform::host::HeadlessHost {
 public:
  DesktopClipboardHost() : HeadlessHost(TestSession::DefaultScreen()) {}
  bool OfferClipboard(platform::host::ClipboardOffer offer) override {
    ours = std::move(offer);
    offered = true;
    return true;
  }
  void WithdrawClipboard() override { offered = false; }
  std::vector<std::uint32_t> ForeignClipboardFormats() override {
    // While our offer stands the desktop holds nothing foreign, so the list is empty whatever was
    // set up.
    return offered ? std::vector<std::uint32_t>{} : foreign_formats;
  }
  bool ReadForeignClipboard(std::uint32_t format, std::vector<std::uint8_t>& data) override {
    // Counted before any check, so a refused read counts too.
    ++reads;
    if (!offered && format == CF_DIB && !foreign_dib.empty()) {
      data = foreign_dib;
      return true;
    }
    if (offered || format != CF_TEXT) return false;
    data.assign(foreign_text.begin(), foreign_text.end());
    // The std::string's characters come without their terminator, which Read needs to find the
    // end.
    data.push_back(0);
    return true;
  }
  // Another program copies: our offer is lost.
  void OtherProgramCopies(const std::string& text) {
    foreign_text = text;
    foreign_formats = {CF_TEXT};
    // Cleared before the callback runs, so anything that queries the host from inside it already
    // sees the foreign formats.
    offered = false;
    if (ours.lost) ours.lost();
  }
  platform::host::ClipboardOffer ours;
  bool offered = false;
  std::vector<std::uint32_t> foreign_formats;
  std::string foreign_text;
  std::vector<std::uint8_t> foreign_dib;
  int reads = 0;
};

TEST(ClipboardBridgeTest, OurFormatsGoToTheDesktopAndOtherProgramsDataComesBack) {
  auto owned = std::make_unique<DesktopClipboardHost>();
  // Ownership moves into the session on the next line; this plain pointer keeps the host within
  // the test's reach.
  DesktopClipboardHost* desk = owned.get();
  TestSession session(std::move(owned));
  Recorder rec;
  RegisterRecordingClass("BridgeWClass");
  HWND w = CreateWindow("BridgeWClass", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
  rec.handler = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT&) {
    if (m == WM_RENDERFORMAT && wp == CF_TEXT) SetClipboardData(CF_TEXT, Text("late"));
    return false;
  };
  OpenClipboard(w);
  EmptyClipboard();
  SetClipboardData(CF_TEXT, 0);  // promised
  // A palette travels as its LOGPALETTE, every entry and flag.
  struct {
    // LOGPALETTE ends in an array of one entry, so the member after it supplies the second of the
    // two entries counted.
    LOGPALETTE head;
    PALETTEENTRY more;
  } logical{{0x300, 2, {{10, 20, 30, 0}}}, {40, 50, 60, PC_RESERVED}};
  SetClipboardData(CF_PALETTE, CreatePalette(&logical.head));
  CloseClipboard();
  ASSERT_TRUE(desk->offered);
  EXPECT_EQ(desk->ours.formats, (std::vector<std::uint32_t>{CF_TEXT, CF_PALETTE}));
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(desk->ours.render(CF_TEXT, bytes)) << "rendered on the desktop's request";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "late");
  ASSERT_TRUE(desk->ours.render(CF_PALETTE, bytes));
  // Version 0x300 goes low byte first as 0, 3, and the count as 2, 0; then come four bytes per
  // entry, the last keeping its PC_RESERVED flag.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 3, 2, 0, 10, 20, 30, 0, 40, 50, 60, PC_RESERVED}));

  desk->OtherProgramCopies("from elsewhere");
  EXPECT_EQ(rec.Count(WM_DESTROYCLIPBOARD), 1);
  EXPECT_EQ(GetClipboardOwner(), 0);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_PALETTE));
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_EQ(CountClipboardFormats(), 1);
  EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "from elsewhere");
  EXPECT_EQ(GetClipboardData(CF_BITMAP), 0);
  CloseClipboard();
  // Changed without calling the lost callback, so the new text can appear only if the clipboard
  // asks the host again.
  desk->foreign_text = "changed";
  OpenClipboard(w);
  EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "changed") << "read afresh after closing";
  CloseClipboard();
  // One read for each text fetch: the format queries and the failed bitmap request never reached
  // the host's read.
  EXPECT_EQ(desk->reads, 2);
}

// A packed 24-bit DIB, 2 by 2: bottom row red, green; top row blue, white.
std::vector<std::uint8_t> TinyDib() {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = 2;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 24;
  std::vector<std::uint8_t> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  // Two pixels take 6 bytes, and DIB rows are padded to a multiple of four, hence 8 per row.
  const std::uint8_t rows[] = {0,   0, 255, 0,   255, 0,   0, 0,   // BGR red, green, pad
                               255, 0, 0,   255, 255, 255, 0, 0};  // blue, white, pad
  out.insert(out.end(), std::begin(rows), std::end(rows));
  return out;
}

TEST(ClipboardBridgeTest, PicturesCrossAsDibsAndArriveAsBitmapsToo) {
  auto owned = std::make_unique<DesktopClipboardHost>();
  DesktopClipboardHost* desk = owned.get();
  TestSession session(std::move(owned));
  RegisterRecordingClass("BridgeWClass");
  HWND w = CreateWindow("BridgeWClass", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);

  // Another program's DIB: a bitmap with the same pixels can be had.
  desk->foreign_formats = {CF_DIB};
  desk->foreign_dib = TinyDib();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  ASSERT_TRUE(OpenClipboard(w));
  HBITMAP pasted = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_NE(pasted, 0);
  HDC mem = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(mem, pasted);
  // With a positive height the first stored row is the bottom one, so its red pixel lands at y =
  // 1.
  EXPECT_EQ(GetPixel(mem, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 1, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(mem, 1, 0), RGB(255, 255, 255));
  SelectObject(mem, old);
  CloseClipboard();

  // A DIB that stops inside its own header gives no bitmap.
  desk->foreign_dib.resize(20);
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_EQ(GetClipboardData(CF_BITMAP), 0);
  CloseClipboard();

  // Our bitmap goes out as a DIB of the same pixels.
  HDC screen = GetDC(0);
  HBITMAP ours = CreateCompatibleBitmap(screen, 2, 2);
  ReleaseDC(0, screen);
  old = SelectObject(mem, ours);
  SetPixel(mem, 0, 0, RGB(255, 0, 0));
  SetPixel(mem, 1, 0, RGB(0, 0, 0));
  SetPixel(mem, 0, 1, RGB(0, 255, 0));
  SetPixel(mem, 1, 1, RGB(255, 255, 255));
  // The bitmap must leave the device context before it is handed to the clipboard, which then owns
  // it; the test does not delete it.
  SelectObject(mem, old);
  DeleteDC(mem);
  ASSERT_TRUE(OpenClipboard(w));
  EmptyClipboard();
  SetClipboardData(CF_BITMAP, ours);
  CloseClipboard();
  ASSERT_TRUE(desk->offered);
  // Also as itself, for our other programs.
  EXPECT_EQ(desk->ours.formats, (std::vector<std::uint32_t>{CF_BITMAP, CF_DIB}));
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(desk->ours.render(CF_DIB, bytes));
  // Sixteen is two padded rows of 8 bytes; the pointers below read up to 14 bytes past the header.
  ASSERT_GE(bytes.size(), sizeof(BITMAPINFOHEADER) + 16);
  BITMAPINFOHEADER h{};
  std::memcpy(&h, bytes.data(), sizeof h);
  EXPECT_EQ(h.biWidth, 2);
  EXPECT_EQ(h.biHeight, 2);
  EXPECT_EQ(h.biBitCount, 24);
  const std::uint8_t* bits = bytes.data() + sizeof h;  // bottom row first, BGR
  // Each range takes 6 pixel bytes and skips the 2 of padding. The bottom row is green then white,
  // so in BGR it reads 0, 255, 0, 255, 255, 255.
  const std::vector<std::uint8_t> bottom(bits, bits + 6), top(bits + 8, bits + 14);
  EXPECT_EQ(bottom, (std::vector<std::uint8_t>{0, 255, 0, 255, 255, 255}));
  EXPECT_EQ(top, (std::vector<std::uint8_t>{0, 0, 255, 0, 0, 0}));
}

}  // namespace
