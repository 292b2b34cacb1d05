// Top-level windows as desktop windows: properties, placement, closing, the session's end,
// moving and sizing, raising, minimising, a window manager that goes away.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "host_fixture.h"

namespace x11test {
namespace {

// Takes the length from the vector, so zero bytes inside a property are kept and show up in a
// comparison.
std::string AsString(const std::vector<unsigned char>& d) {
  return std::string(d.begin(), d.end());
}

// Xlib hands out 32-bit property items as longs, which take eight bytes each on 64-bit systems.
// Bytes at the end that do not fill a long are dropped, and copying avoids any trouble with
// alignment.
std::vector<long> AsLongs(const std::vector<unsigned char>& d) {
  std::vector<long> out(d.size() / sizeof(long));
  std::memcpy(out.data(), d.data(), out.size() * sizeof(long));
  return out;
}

using WindowTest = WithAndWithoutWm;

TEST_P(WindowTest, TopLevelWindowIsUndecoratedNamedAndWhereThePlatformPutIt) {
  WindowDesc desc;
  desc.title = "Caf\xE9 icons";  // Latin-1, as the platform's text is
  desc.class_name = "GlintmarkWClass";
  const HostWindowId id = ShownWindow(PixelRect{120, 90, 320, 240}, 0x336699, desc);
  const unsigned long xid = host_->NativeWindow(id);
  ASSERT_NE(xid, 0u);

  int x, y, w, h;
  ASSERT_TRUE(server_.Geometry(xid, x, y, w, h));
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 90);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 150);
  EXPECT_EQ(server_.Pixel(121, 91), 0x336699u);

  std::vector<unsigned char> d;
  std::string type;
  // The type matters as much as the bytes: STRING means Latin-1, so the title goes out unchanged
  // here, while _NET_WM_NAME holds the same title as UTF-8.
  ASSERT_TRUE(server_.Property(xid, "WM_NAME", d, &type));
  EXPECT_EQ(type, "STRING");
  EXPECT_EQ(AsString(d), "Caf\xE9 icons");
  ASSERT_TRUE(server_.Property(xid, "_NET_WM_NAME", d, &type));
  EXPECT_EQ(type, "UTF8_STRING");
  EXPECT_EQ(AsString(d), "Caf\xC3\xA9 icons");
  ASSERT_TRUE(server_.Property(xid, "_GLINTMARK_OMBREL_CLASS", d));
  EXPECT_EQ(AsString(d), "GlintmarkWClass");
  ASSERT_TRUE(server_.Property(xid, "_MOTIF_WM_HINTS", d));
  const std::vector<long> motif = AsLongs(d);
  // Guards the reads of items 0 and 2 below. Item 0 holds flags saying which of the other fields
  // count, so a zero in the decorations field has an effect only with its bit set.
  ASSERT_GE(motif.size(), 3u);
  EXPECT_TRUE(motif[0] & 2) << "decorations field not set";
  EXPECT_EQ(motif[2], 0) << "decorations not turned off";

  // The taskbar icon: width, height, then ARGB pixels, transparent where the mask says.
  host_->SetWindowIcon(id, 2, 1, {0x112233, 0x445566}, {1, 0});
  Settle(50);
  ASSERT_TRUE(server_.Property(xid, "_NET_WM_ICON", d));
  std::vector<std::uint32_t> icon;
  // The cast keeps the low 32 bits, as an item with its top bit set, such as 0xFF112233, may
  // arrive sign-extended in a wider long.
  for (long v : AsLongs(d)) icon.push_back(static_cast<std::uint32_t>(v));  // 32-bit items
  // Mask 1 gives alpha 0xFF and mask 0 gives alpha 0, with the colour below it left in place.
  EXPECT_EQ(icon, (std::vector<std::uint32_t>{2, 1, 0xFF112233, 0x00445566}));

  host_->SetWindowTitle(id, "Renamed");
  Settle(50);
  ASSERT_TRUE(server_.Property(xid, "WM_NAME", d));
  EXPECT_EQ(AsString(d), "Renamed");
}

TEST_P(WindowTest, OwnedWindowsAreTransientDialogsAndPopupsStayOffTheTaskbar) {
  const HostWindowId owner = ShownWindow(PixelRect{10, 10, 210, 160}, 0xFFFFFF);
  WindowDesc desc;
  desc.transient_for = owner;
  desc.popup = true;
  desc.role = platform::host::WindowRole::Utility;
  const HostWindowId palette = ShownWindow(PixelRect{150, 20, 200, 60}, 0xC0C0C0, desc);
  // Only the role changes between the two windows; the owner and the popup flag carry over, so a
  // different window type can only come from the role.
  desc.role = platform::host::WindowRole::Dialog;
  const HostWindowId dialog = ShownWindow(PixelRect{40, 40, 140, 100}, 0xC0C0C0, desc);
  const unsigned long xid = host_->NativeWindow(dialog);

  std::vector<unsigned char> d;
  ASSERT_TRUE(server_.Property(xid, "WM_TRANSIENT_FOR", d));
  // The property names the owner by its X window, not by the host's own id, so the two have to be
  // compared through NativeWindow.
  EXPECT_EQ(static_cast<unsigned long>(AsLongs(d).at(0)), host_->NativeWindow(owner));
  ASSERT_TRUE(server_.Property(xid, "_NET_WM_WINDOW_TYPE", d));
  EXPECT_EQ(AsLongs(d).at(0), static_cast<long>(server_.InternAtom("_NET_WM_WINDOW_TYPE_DIALOG")));
  ASSERT_TRUE(server_.Property(host_->NativeWindow(palette), "_NET_WM_WINDOW_TYPE", d));
  EXPECT_EQ(AsLongs(d).at(0), static_cast<long>(server_.InternAtom("_NET_WM_WINDOW_TYPE_UTILITY")));
  ASSERT_TRUE(server_.Property(host_->NativeWindow(palette), "WM_TRANSIENT_FOR", d));
  EXPECT_EQ(static_cast<unsigned long>(AsLongs(d).at(0)), host_->NativeWindow(owner));
  ASSERT_TRUE(server_.Property(host_->NativeWindow(owner), "_NET_WM_WINDOW_TYPE", d));
  EXPECT_EQ(AsLongs(d).at(0), static_cast<long>(server_.InternAtom("_NET_WM_WINDOW_TYPE_NORMAL")));
  // The dialog is shown where it was put, over its owner.
  EXPECT_EQ(server_.Pixel(41, 41), 0xC0C0C0u);
}

TEST_P(WindowTest, DesktopRequestsArriveAsCloseAndSessionEndEvents) {
  const HostWindowId id = ShownWindow(PixelRect{0, 0, 100, 80}, 0xFFFFFF);
  Event e;
  // The desktop only asks for the window to be closed. The host reports that and leaves the window
  // standing, and the next request goes to the same window.
  server_.SendProtocol(host_->NativeWindow(id), "WM_DELETE_WINDOW");
  ASSERT_TRUE(WaitFor(*host_, EventType::CloseRequest, e));
  EXPECT_EQ(e.window, id);

  server_.SendProtocol(host_->NativeWindow(id), "WM_SAVE_YOURSELF");
  EXPECT_TRUE(WaitFor(*host_, EventType::SessionEnd, e));
}

// The signals that end a program, each in a child of its own (the first one commits the
// process to ending): what the child saw, and how it ended.
struct SignalCase {
  const char* name;
  int signo;
  // Without a second signal, only the grace time can end the child.
  bool second;      // a second signal follows once the first was read
  // When false, the child never looks for the event, like a program too busy to read its queue.
  bool read_first;  // the first signal is read as an event at all
};

class SessionSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SessionSignalTest, TheFirstSignalIsATerminateEventAndNothingKeepsTheProgramAlive) {
  const SignalCase c = GetParam();
  XServer server;
  ASSERT_TRUE(server.Ok());
  // The child leaves only through _exit or a signal, so it never runs the destructors of the
  // parent's server object or the rest of the tests.
  const pid_t child = fork();
  if (child == 0) {
    // Started with the signal blocked, as a parent's mask may leave it: it still comes.
    sigset_t set;
    // A blocked signal that is raised merely stays pending, so the child can end only if opening
    // the host also lets the signal through.
    sigemptyset(&set);
    sigaddset(&set, c.signo);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    std::string error;
    auto host = X11Host::Open(server.Name().c_str(), error);
    // Each exit code names the step that failed, and the parent prints the status: 1 for no host,
    // 2 for no event, 3 for the wrong signal number.
    if (!host) _exit(1);
    raise(c.signo);
    if (c.read_first) {
      Event e;
      if (!WaitFor(*host, EventType::Terminate, e)) _exit(2);
      if (e.signal_number != c.signo) _exit(3);
    }
    if (c.second) raise(c.signo);
    // Busy, reading no more events: the grace time runs out.
    for (;;) pause();
  }
  ASSERT_GT(child, 0);
  int status = 0;
  // Waits for as long as the child lives, so a case without a second signal takes at least the
  // grace time.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Ended the way the signal ends a program, not by the child's own exits above.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signo) << "status " << status;
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionSignalTest,
                         ::testing::Values(SignalCase{"TermReadThenAgain", SIGTERM, true, true},
                                           SignalCase{"HupReadThenAgain", SIGHUP, true, true},
                                           SignalCase{"TermNeverRead", SIGTERM, true, false},
                                           SignalCase{"TermReadThenStuck", SIGTERM, false, true},
                                           SignalCase{"HupNeverRead", SIGHUP, false, false}),
                         [](const ::testing::TestParamInfo<SignalCase>& p) {
                           return std::string(p.param.name);
                         });

TEST_P(WindowTest, FrameChangesEitherWayKeepPlatformAndDesktopInStep) {
  const HostWindowId id = ShownWindow(PixelRect{50, 50, 250, 200}, 0x808080);
  const unsigned long xid = host_->NativeWindow(id);
  // The platform moves and sizes: the desktop window follows, and no echo comes back.
  host_->SetWindowFrame(id, PixelRect{300, 200, 420, 300});
  // The new frame was the platform's own request, so reporting it back as a move would make the
  // platform answer its own change.
  for (const Event& e : Settle()) EXPECT_NE(e.type, EventType::Moved) << "echo of our own move";
  int x, y, w, h;
  ASSERT_TRUE(server_.Geometry(xid, x, y, w, h));
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
  EXPECT_EQ(w, 120);
  EXPECT_EQ(h, 100);

  // Someone else moves it: the platform hears of the new frame.
  server_.Run("xdotool windowmove " + std::to_string(xid) + " 400 250 windowsize " +
              std::to_string(xid) + " 160 90");
  Event e;
  // The move and the resize are separate requests and may be reported one by one. The loop reads
  // until a second passes without a report, and only the last frame has to be right.
  PixelRect last;
  while (WaitFor(*host_, EventType::Moved, e, 1000)) last = e.rect;
  EXPECT_EQ(last.left, 400);
  EXPECT_EQ(last.top, 250);
  EXPECT_EQ(last.Width(), 160);
  EXPECT_EQ(last.Height(), 90);
}

TEST_P(WindowTest, DraggingTheCaptionMovesTheWindowAndReportsTheFrame) {
  const HostWindowId id = ShownWindow(PixelRect{100, 100, 300, 250}, 0x4080C0);
  server_.Run("xdotool mousemove 150 105 mousedown 1");
  // Lets the button press arrive before the drag begins, as it would when a program starts a move
  // from a mouse message.
  Settle(100);
  // The last two numbers are where the pointer was pressed. It ends at (210, 165), 60 further each
  // way, so the frame's corner goes from (100, 100) to (160, 160).
  ASSERT_TRUE(host_->BeginMoveResize(id, 2 /* caption */, 150, 105));
  server_.Run(
      "xdotool sleep 0.1 mousemove 170 125 sleep 0.1 mousemove 210 165 sleep 0.2 mouseup 1");
  Event e;
  PixelRect last;
  while (WaitFor(*host_, EventType::Moved, e, 1000)) last = e.rect;
  EXPECT_EQ(last.left, 160);
  EXPECT_EQ(last.top, 160);
  EXPECT_EQ(last.Width(), 200);
  EXPECT_EQ(last.Height(), 150);
  int x, y, w, h;
  ASSERT_TRUE(server_.Geometry(host_->NativeWindow(id), x, y, w, h));
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 160);
  // After the release the pointer is the program's again.
  server_.Run("xdotool mousemove 200 200");
  // A move of the pointer reaches the program only once the drag has let go of it.
  EXPECT_TRUE(WaitFor(*host_, EventType::MouseMove, e));
}

TEST_P(WindowTest, DraggingTheBottomRightCornerSizesTheWindow) {
  const HostWindowId id = ShownWindow(PixelRect{100, 100, 300, 250}, 0x4080C0);
  server_.Run("xdotool mousemove 299 249 mousedown 1");
  Settle(100);
  // The corner follows the pointer from (299, 249) to (349, 279): 50 wider and 30 higher, so 200
  // by 150 becomes 250 by 180. The checks allow one pixel either way.
  ASSERT_TRUE(host_->BeginMoveResize(id, 17 /* bottom right */, 299, 249));
  server_.Run(
      "xdotool sleep 0.1 mousemove 320 260 sleep 0.1 mousemove 349 279 sleep 0.2 mouseup 1");
  Event e;
  PixelRect last;
  while (WaitFor(*host_, EventType::Moved, e, 1000)) last = e.rect;
  EXPECT_EQ(last.left, 100);
  EXPECT_EQ(last.top, 100);
  EXPECT_NEAR(last.Width(), 250, 1);
  EXPECT_NEAR(last.Height(), 180, 1);
  // The client area is no part to move or size a window by, so the request is refused.
  EXPECT_FALSE(host_->BeginMoveResize(id, 1 /* client area */, 0, 0));
}

TEST_P(WindowTest, RaisedWindowIsShownAboveTheOther) {
  const HostWindowId a = ShownWindow(PixelRect{100, 100, 300, 300}, 0xFF0000);
  ShownWindow(PixelRect{200, 200, 400, 400}, 0x0000FF);
  // Shows that the later window starts on top where the two overlap; without this the check after
  // raising could pass with nothing raised.
  ASSERT_EQ(server_.Pixel(250, 250), 0x0000FFu);
  host_->RaiseWindow(a);
  Settle();
  EXPECT_EQ(server_.Pixel(250, 250), 0xFF0000u);
}

TEST_P(WindowTest, HiddenWindowLeavesTheScreenAndComesBackPainted) {
  const HostWindowId id = ShownWindow(PixelRect{100, 100, 200, 200}, 0x00FF00);
  host_->ShowWindow(id, false);
  Settle();
  // What lies under the window is not fixed, so the test asks only that its colour is gone.
  EXPECT_NE(server_.Pixel(150, 150), 0x00FF00u);
  host_->ShowWindow(id, true);
  Settle();
  // The test presents nothing between hiding and showing, so the colour has to come from what was
  // presented before.
  EXPECT_EQ(server_.Pixel(150, 150), 0x00FF00u) << "not repaired from the host's copy";
}

INSTANTIATE_TEST_SUITE_P(X11, WindowTest, ::testing::Bool(), WmName);

}  // namespace
}  // namespace x11test

namespace x11test {
namespace {

// A suite of its own, so that it can be run with a window manager only: its tests read the state
// the manager keeps, or stop it.
class WindowManagerTest : public WithAndWithoutWm {};

TEST_P(WindowManagerTest, MinimisedWindowIsIconicAndRestoresPainted) {
  const HostWindowId id = ShownWindow(PixelRect{100, 100, 200, 200}, 0x00FF00);
  host_->SetMinimized(id, true);
  Settle();
  std::vector<unsigned char> d;
  ASSERT_TRUE(server_.Property(host_->NativeWindow(id), "WM_STATE", d));
  // In WM_STATE 3 means iconic and 1 means normal.
  EXPECT_EQ(AsLongs(d).at(0), 3) << "not iconic";
  host_->SetMinimized(id, false);
  Settle();
  ASSERT_TRUE(server_.Property(host_->NativeWindow(id), "WM_STATE", d));
  EXPECT_EQ(AsLongs(d).at(0), 1) << "not normal again";
  EXPECT_EQ(server_.Pixel(150, 150), 0x00FF00u);
}

TEST_P(WindowManagerTest, WindowsOutliveTheWindowManager) {
  const HostWindowId id = ShownWindow(PixelRect{100, 100, 300, 250}, 0x123456);
  // Without a running manager at the start, finding none after the kill would prove nothing.
  ASSERT_TRUE(host_->WindowManagerRunning());
  server_.KillWindowManager();
  Settle();
  EXPECT_FALSE(host_->WindowManagerRunning());
  // The window is still there, still painted and still movable, now by the host itself.
  EXPECT_EQ(server_.Pixel(150, 150), 0x123456u);
  server_.Run("xdotool mousemove 150 105 mousedown 1");
  Settle(100);
  // With no manager left to hand the drag to, the host has to carry it out. The pointer goes from
  // (150, 105) to (160, 125), so the corner moves by 10 and 20 to (110, 120).
  ASSERT_TRUE(host_->BeginMoveResize(id, 2, 150, 105));
  server_.Run("xdotool sleep 0.1 mousemove 160 125 sleep 0.2 mouseup 1");
  Event e;
  PixelRect last;
  while (WaitFor(*host_, EventType::Moved, e, 1000)) last = e.rect;
  EXPECT_EQ(last.left, 110);
  EXPECT_EQ(last.top, 120);
}

// The parameter says whether a window manager runs, and here it is true only.
INSTANTIATE_TEST_SUITE_P(X11, WindowManagerTest, ::testing::Values(true), WmName);

}  // namespace
}  // namespace x11test
