// The clipboard after the program that copied has ended: with a clipboard manager running,
// a picture copied in the viewer can still be pasted, by another program and by a viewer
// started later. The manager is a small one of the test's own that follows the desktop's
// convention (CLIPBOARD_MANAGER and SAVE_TARGETS), in a thread with its own connection.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop.h"
#include "test_support.h"

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace e2e {
namespace {

// A worker thread serves an X connection of its own and answers each SelectionRequest that arrives
// there. A save request makes it fetch the named targets from the clipboard's owner, store them
// and take the clipboard over, all before it replies; later paste requests are served from that
// store. Once the thread runs, it alone uses the connection and the store, and the test reads just
// the atomic counters. The test copies in a viewer, closes it, checks the counters and then pastes
// twice, so the manager has to outlive both pastes.
class ClipboardManager {
 public:
  explicit ClipboardManager(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (!d_) return;
    window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    // The pieces of an INCR transfer are announced by PropertyNotify, which the server sends only
    // to clients that selected it.
    XSelectInput(d_, window_, PropertyChangeMask);
    manager_ = XInternAtom(d_, "CLIPBOARD_MANAGER", False);
    save_targets_ = XInternAtom(d_, "SAVE_TARGETS", False);
    clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
    targets_ = XInternAtom(d_, "TARGETS", False);
    incr_ = XInternAtom(d_, "INCR", False);
    transfer_ = XInternAtom(d_, "_TEST_MANAGER_TRANSFER", False);
    XSetSelectionOwner(d_, manager_, window_, CurrentTime);
    // XSetSelectionOwner reports no failure, so the owner is read back.
    up_ = XGetSelectionOwner(d_, manager_) == window_;
    XFlush(d_);
    if (up_) thread_ = std::thread([this] { Run(); });
  }
  ~ClipboardManager() {
    stop_ = true;
    // The join comes before XCloseDisplay because the thread still uses the connection. An idle
    // thread sees stop_ within about 50 ms; one inside Save first finishes its waits, up to 3
    // seconds each.
    if (thread_.joinable()) thread_.join();
    if (d_) XCloseDisplay(d_);
  }
  bool Up() const { return up_; }
  int Saves() const { return saves_; }        // SAVE_TARGETS requests answered
  std::size_t Kept() const { return kept_; }  // targets held after the last one

 private:
  void Run() {
    while (!stop_) {
      // The queue is emptied before polling: events Xlib has already read no longer make the
      // descriptor readable.
      while (XPending(d_) > 0) {
        XEvent ev;
        XNextEvent(d_, &ev);
        if (ev.type == SelectionRequest) Answer(ev.xselectionrequest);
      }
      pollfd fd{ConnectionNumber(d_), POLLIN, 0};
      poll(&fd, 1, 50);
    }
  }

  void Answer(const XSelectionRequestEvent& req) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    reply.xselection.time = req.time;
    // A property of 0 means refusal, and stays for any request that no branch below serves.
    reply.xselection.property = 0L;
    if (req.selection == manager_ && req.target == save_targets_) {
      // The reply goes out after Save returns, so a client that waits for it can end without
      // losing its data.
      Save(req);
      reply.xselection.property = req.property;
    } else if (req.selection == clipboard_ && req.target == targets_) {
      std::vector<Atom> list = {targets_};
      for (const auto& [target, data] : data_) list.push_back(target);
      // Xlib takes format 32 data as an array of longs, which is what Atom is, also where a long
      // has 64 bits.
      XChangeProperty(d_, req.requestor, req.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list.data()),
                      static_cast<int>(list.size()));
      reply.xselection.property = req.property;
    } else if (req.selection == clipboard_ && data_.count(req.target)) {
      const auto& [type, bytes] = data_[req.target];
      XChangeProperty(d_, req.requestor, req.property, type, 8, PropModeReplace, bytes.data(),
                      static_cast<int>(bytes.size()));
      reply.xselection.property = req.property;
    }
    XSendEvent(d_, req.requestor, False, 0, &reply);
    XFlush(d_);
  }

  // Fetches every target the ending owner names, then owns the clipboard with them.
  void Save(const XSelectionRequestEvent& req) {
    std::vector<Atom> wanted;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* raw = nullptr;
    // Without a readable property the list stays empty: nothing is kept, yet the clipboard is
    // still taken and the save counted.
    if (req.property &&
        XGetWindowProperty(d_, req.requestor, req.property, 0, 1024, False, XA_ATOM, &type, &format,
                           &items, &after, &raw) == Success &&
        raw) {
      for (unsigned long i = 0; i < items; ++i)
        wanted.push_back(static_cast<Atom>(reinterpret_cast<unsigned long*>(raw)[i]));
      XFree(raw);
    }
    data_.clear();
    for (Atom target : wanted) {
      std::vector<unsigned char> bytes;
      Atom got = 0;
      // A target that is refused or times out is left out; the others are still kept.
      if (Fetch(target, req.time, got, bytes)) data_[target] = {got, bytes};
    }
    kept_ = data_.size();
    // Taken only after the loop: as owner, this window would get its own conversion requests while
    // this thread sits in WaitFor, and none would be answered.
    XSetSelectionOwner(d_, clipboard_, window_, CurrentTime);
    // Counted before Answer replies, so a client that waits for the reply has its save counted by
    // the time it ends.
    ++saves_;
  }

  bool Fetch(Atom target, Time time, Atom& type, std::vector<unsigned char>& out) {
    // Removes what a broken-off transfer may have left, so that Take cannot read it as the new
    // answer.
    XDeleteProperty(d_, window_, transfer_);
    XConvertSelection(d_, clipboard_, target, transfer_, window_, time);
    XFlush(d_);
    XEvent ev;
    if (!WaitFor(SelectionNotify, ev) || ev.xselection.property == 0L) return false;
    if (!Take(type, out)) return false;
    if (type != incr_) return true;
    out.clear();
    for (;;) {  // piece by piece, each a new value of the property
      if (!WaitFor(PropertyNotify, ev)) return false;
      if (ev.xproperty.atom != transfer_ || ev.xproperty.state != PropertyNewValue) continue;
      std::vector<unsigned char> piece;
      if (!Take(type, piece)) return false;
      if (piece.empty()) return true;
      out.insert(out.end(), piece.begin(), piece.end());
    }
  }

  bool Take(Atom& type, std::vector<unsigned char>& out) {
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* raw = nullptr;
    // The length counts 32-bit units, so 1 << 24 allows 64 MiB. Reading with delete set also tells
    // the owner of an INCR transfer to go on.
    if (XGetWindowProperty(d_, window_, transfer_, 0, 1 << 24, True, AnyPropertyType, &type,
                           &format, &items, &after, &raw) != Success)
      return false;
    out.clear();
    if (raw) {
      // Format 32 items come back as longs, so 10 of them fill 80 bytes where a long has 8; 10
      // items of format 16 fill 20.
      out.assign(raw, raw + items * (format == 32 ? sizeof(long) : format / 8));
      XFree(raw);
    }
    return true;
  }

  bool WaitFor(int type, XEvent& ev) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      // Takes out only the wanted type. A SelectionRequest arriving meanwhile stays queued until
      // Run gets to it.
      if (XCheckTypedWindowEvent(d_, window_, type, &ev)) return true;
      pollfd fd{ConnectionNumber(d_), POLLIN, 0};
      poll(&fd, 1, 20);
      XEventsQueued(d_, QueuedAfterReading);
    }
    return false;
  }

  Display* d_;
  Window window_ = 0;
  Atom manager_ = 0, save_targets_ = 0, clipboard_ = 0, targets_ = 0, incr_ = 0, transfer_ = 0;
  bool up_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> saves_{0};
  std::atomic<std::size_t> kept_{0};
  // Target to the type its data came with and the bytes. Only the worker thread touches it, hence
  // no lock.
  std::map<Atom, std::pair<Atom, std::vector<unsigned char>>> data_;
  std::thread thread_;
};

// quads.bmp: 8 bits, 128 by 64, four quarters red, green / blue, yellow (rows bottom-up).
bool WriteQuads(const std::string& path) {
  std::vector<std::uint8_t> b = {'B', 'M'};
  auto u16 = [&](unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // File header, info header and four palette entries of 4 bytes: the pixels start at 70.
  const std::uint32_t bits_at = 14 + 40 + 4 * 4;
  // The file size is 70 + 8192 = 8262. The positive height, 64, is what makes the rows bottom-up.
  for (std::uint32_t v : {bits_at + 128 * 64, 0u, bits_at, 40u, 128u, 64u}) u32(v);
  u16(1);
  u16(8);
  for (std::uint32_t v : {0u, 128u * 64, 2835u, 2835u, 4u, 0u}) u32(v);
  // Low byte first, 0xFF0000 becomes 00 00 FF 00, which is blue, green, red and a spare byte: red.
  for (std::uint32_t c : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u}) u32(c);
  // Starts at the bottom row: y = 63, x = 0 gives index 2, blue; y = 0, x = 64 gives 1, green.
  // Rows of 128 bytes need no padding to a multiple of 4.
  for (int y = 64; y-- > 0;)
    for (int x = 0; x < 128; ++x)
      b.push_back(static_cast<std::uint8_t>((y < 32 ? 0 : 2) + (x >= 64)));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

class ClipboardAfterExit : public DesktopTest<> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (!Ready()) return;
    // A fatal failure here keeps the test body from running without its picture.
    ASSERT_TRUE(WriteQuads(desk_->DriveC() + "/quads.bmp"));
  }
};

TEST_P(ClipboardAfterExit, TheClipboardManagerKeepsWhatTheViewerCopied) {
  ClipboardManager manager(desk_->Name());
  ASSERT_TRUE(manager.Up());
  const pid_t viewer = desk_->Start(OMBREL_EXE, {"quads.bmp"});
  const unsigned long w = desk_->WaitWindow("^Ombrel \\(quads");
  ASSERT_NE(w, 0u);
  desk_->Keys("alt+o c");  // Copy
  desk_->Close(w);
  int code = -1;
  // Once the viewer has exited, whatever is pasted below cannot come from it.
  ASSERT_TRUE(desk_->WaitExit(viewer, code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(manager.Saves(), 1) << "the viewer handed nothing over";
  EXPECT_GE(manager.Kept(), 4u) << "the platform's picture, palette and bitmap, PNG and BMP";

  // Another program pastes it as a PNG ...
  const std::string png = desk_->Dir() + "/pasted.png";
  ASSERT_EQ(desk_->Sh("timeout 5 xclip -selection clipboard -t image/png -o > '" + png + "'"), 0)
      << "nothing to paste after the viewer ended";
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgba;
  // One point inside each quarter, in the order red, green, blue, yellow.
  ASSERT_TRUE(PictureFile(png, width, height, {{10, 10}, {100, 10}, {10, 50}, {100, 50}}, rgba));
  EXPECT_EQ(width, 128);
  EXPECT_EQ(height, 64);
  // PictureFile packs alpha into the top byte, so opaque red reads 0xFFFF0000.
  EXPECT_EQ(rgba, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00}));

  // ... and a viewer started afterwards pastes the picture, which its title then names.
  desk_->Start(OMBREL_EXE);
  const unsigned long second = desk_->WaitWindow("^Ombrel");
  ASSERT_NE(second, 0u);
  desk_->Keys("alt+o p");  // Paste DIB
  // The new title shows the paste arrived; on failure the message gives the title the window has
  // instead.
  EXPECT_NE(desk_->WaitWindow("^Ombrel \\(<Clipboard> 128x64x8"), 0u)
      << desk_->Out("xdotool getwindowname " + std::to_string(second));
}

INSTANTIATE_TEST_SUITE_P(X11, ClipboardAfterExit, ::testing::Values(false, true), WmParamName);

}  // namespace
}  // namespace e2e
