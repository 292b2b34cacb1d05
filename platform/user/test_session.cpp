/*
 * Sets up a headless host, drives the message queue by hand and puts the window manager back to an
 * empty state afterwards. A session installs its host first; Advance then moves the virtual clock
 * in steps and calls Pump after each to dispatch what became due. The instance handle and the
 * reset are shared with the ordinary program start, and the reset has to run while the host is
 * still installed.
 */
#include "platform/user/test_session.h"

#include <algorithm>

#include "platform/user/clipboard_store.h"
#include "platform/user/focus.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"

namespace platform::user {

namespace {
struct InstanceObject : core::HandleObject {};
}  // namespace

HINSTANCE ProgramInstance() {
  // Made once and kept for the whole process, so successive sessions get the same handle.
  static HINSTANCE instance =
      core::AddHandle(core::HandleKind::Instance, std::make_unique<InstanceObject>());
  return instance;
}

void ResetWindowManager() {
  // Windows go the ordinary way, so that their procedures free what they hold.
  for (int guard = 0; guard < 1000 && !TopLevelOrder().empty(); ++guard) {
    HWND h = TopLevelOrder().front();
    // A window that cannot be destroyed is taken off the list by hand, or the loop would meet it
    // again each round.
    if (!DestroyWindow(h)) {
      auto& order = TopLevelOrder();
      order.erase(std::remove(order.begin(), order.end(), h), order.end());
    }
  }
  TopLevelOrder().clear();
  // The system's classes (the controls, the dialog class: global classes registered
  // without an instance) stay; a program's classes go.
  auto& classes = Classes();
  classes.erase(std::remove_if(classes.begin(), classes.end(),
                               [](const std::shared_ptr<WindowClass>& c) {
                                 // Both conditions must hold for a class to stay.
                                 return !(c->instance == 0 && (c->style & CS_GLOBALCLASS));
                               }),
                classes.end());
  ResetClipboard();
  ResetQueue();
  ResetInput();
  ResetFocus();
}

host::ScreenInfo TestSession::DefaultScreen() {
  host::ScreenInfo info;
  info.width = 640;
  info.height = 480;
  info.format = PixelFormat::Indexed8;
  return info;
}

void LetHeadlessHostSeePendingWork(host::HeadlessHost& h) {
  h.SetPendingWorkQuery([] { return HasPendingWork(); });
}

TestSession::TestSession(host::ScreenInfo screen) : TestSession(host::CreateHeadlessHost(screen)) {}

TestSession::TestSession(std::unique_ptr<host::HeadlessHost> h) {
  // Taken before the move below hands ownership to the installed host.
  host_ = h.get();
  LetHeadlessHostSeePendingWork(*host_);
  host::InstallHost(std::move(h));
  instance_ = ProgramInstance();
}

TestSession::~TestSession() {
  ResetWindowManager();
  host::ReleaseHost();
}

int TestSession::Pump(int limit) {
  int count = 0;
  MSG msg;
  while (count < limit && FindMessage(msg, 0, 0, 0, true)) {
    // WM_QUIT is recorded but neither dispatched nor counted; messages behind it wait for the next
    // call.
    if (msg.message == WM_QUIT) {
      quit_seen_ = true;
      quit_code_ = static_cast<int>(msg.wParam);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ++count;
  }
  PresentAll();
  return count;
}

void TestSession::Advance(std::uint32_t ms) {
  Pump();
  while (ms > 0) {
    const int next = MsUntilNextTimerPublic();
    // With 100 ms to pass and a timer due in 30, the first step is 30 and 70 remain. A timer
    // already due still takes a step of 1, so the loop always ends; a negative answer passes all
    // the remaining time at once.
    const std::uint32_t step =
        next < 0 ? ms : std::min<std::uint32_t>(ms, static_cast<std::uint32_t>(std::max(1, next)));
    host_->AdvanceClock(step);
    ms -= step;
    Pump();
  }
}

host::HostWindowId TestSession::HostWindowOf(HWND hwnd) const {
  Window* w = LookupWindow(hwnd);
  return w ? w->host_window : 0;
}

}  // namespace platform::user
