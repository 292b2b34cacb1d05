// What the end-to-end tests share beside the desktop: the fixture that gives each case a
// desktop of its own, bare or with a window manager, a picture of the screen when a test has
// failed, and the names of the variants with and without a window manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <type_traits>

#include "desktop.h"
#include "tests/support/wait_until.h"

namespace e2e {

using harness::WaitUntil;
using namespace std::chrono_literals;

// After a failure: saves the screen under the test's name and says where it went.
inline void SaveShotOnFailure(const Desktop* desk) {
  if (!::testing::Test::HasFailure() || !desk || !desk->ServerUp()) return;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  ADD_FAILURE() << "screen at the failure: " << desk->Screenshot(name);
}

inline std::string WmName(bool wm) { return wm ? "WithWindowManager" : "Bare"; }
inline std::string WmParamName(const ::testing::TestParamInfo<bool>& param) {
  return WmName(param.param);
}

// Each case on a desktop of its own: the parameter says whether a window manager runs
// (true: openbox), or is a tuple with one such bool and the platform's screen depth (or
// with anything else, on an 8-bit screen), or is the Session that manages the windows
// (openbox, or a Wayland compositor with Xwayland). Without Xvfb an X11 case is skipped; a
// session is meant to show how the programs fare under its compositor, so one that does
// not start fails, with the reason from its log. A fixture with more to prepare calls
// DesktopTest::SetUp() first and goes on only when it neither skipped nor failed (Ready()).
template <typename Param = bool>
class DesktopTest : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    if constexpr (std::is_same_v<Param, Session>) {
      desk_ = std::make_unique<Desktop>(this->GetParam(), Depth());
      ASSERT_TRUE(desk_->ServerUp()) << "the desktop did not start: " << desk_->Failure();
      ASSERT_TRUE(desk_->WindowManagerUp()) << "the window manager did not start";
    } else {
      desk_ = std::make_unique<Desktop>(Managed(), Depth());
      if (!desk_->ServerUp()) GTEST_SKIP() << "Xvfb did not start";
      ASSERT_TRUE(desk_->WindowManagerUp()) << "openbox did not start";
    }
  }
  void TearDown() override { SaveShotOnFailure(desk_.get()); }

  bool Ready() const { return !this->IsSkipped() && !this->HasFatalFailure(); }
  bool Managed() const { return ManagedOf(this->GetParam()); }
  int Depth() const { return DepthOf(this->GetParam()); }

  std::unique_ptr<Desktop> desk_;

 private:
  static bool ManagedOf(bool wm) { return wm; }
  template <typename... Parts>
  static bool ManagedOf(const std::tuple<Parts...>& p) {
    return std::get<bool>(p);
  }
  static int DepthOf(const std::tuple<bool, int>& p) { return std::get<1>(p); }
  template <typename Other>
  static int DepthOf(const Other&) {
    return 8;
  }
};

}  // namespace e2e
