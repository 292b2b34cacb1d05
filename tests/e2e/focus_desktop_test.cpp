// The keyboard stays with the window the user works in, bare and under a window manager:
// a message box that comes up while the desktop is still telling the program about the
// windows it has just shown keeps the keyboard, however late the desktop's news of those
// windows arrives, and when the box ends its owner is active again and takes the keys.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "desktop.h"
#include "test_support.h"

namespace e2e {
namespace {

class Focus : public DesktopTest<> {};

// The editor started on a file it cannot read shows its message the moment its frame and
// palettes are up, while their focus news is still on its way: the message has the keyboard
// (one Return ends it), and then the frame has it (Alt+F O opens File > Open). Several
// starts, since the news arrives at a different moment each time.
TEST_P(Focus, AMessageAtStartUpKeepsTheKeyboardAndGivesItBackToItsOwner) {
  const std::string bad = desk_->DriveC() + "/BAD.ICO";
  std::ofstream(bad) << "not an icon";
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const pid_t pid = desk_->Start(GLINTMARK_EXE, {bad});
    ASSERT_GT(pid, 0);
    const char* caption = "^Open \\.ICO file error\\.\\.$";
    ASSERT_NE(desk_->WaitWindow(caption), 0u) << "no message";
    desk_->Keys("Return");
    ASSERT_TRUE(desk_->WaitWindowGone(caption, 3000)) << "Return did not reach the message";
    const unsigned long frame = desk_->WaitWindow("^GLINTMARK!$");
    ASSERT_NE(frame, 0u);
    desk_->Keys("alt+f o");
    EXPECT_NE(desk_->WaitWindow("^Open Icon File", 3000), 0u)
        << "the frame did not take the keyboard back";
    desk_->Keys("Escape");
    EXPECT_TRUE(desk_->WaitWindowGone("^Open Icon File", 3000));
    desk_->Close(frame);
    int code = -1;
    ASSERT_TRUE(desk_->WaitExit(pid, code));
  }
}

INSTANTIATE_TEST_SUITE_P(X11, Focus, ::testing::Bool(), WmParamName);

}  // namespace
}  // namespace e2e
