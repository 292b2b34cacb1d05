// What the end-to-end tests share beside the desktop: the fixture that gives each case a
// desktop of its own, bare or with a window manager, a picture of the screen when a test has
// failed, and the names of the variants with and without a window manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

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
// (true: openbox), or is a tuple of that and the platform's screen depth (or of that and
// anything else, on an 8-bit screen). A fixture with
// more to prepare calls DesktopTest::SetUp() first and goes on only when it neither
// skipped nor failed (Ready()).
template <typename Param = bool>
class DesktopTest : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    desk_ = std::make_unique<Desktop>(Managed(), Depth());
    if (!desk_->ServerUp()) GTEST_SKIP() << "Xvfb did not start";
    ASSERT_TRUE(desk_->WindowManagerUp()) << "openbox did not start";
  }
  void TearDown() override { SaveShotOnFailure(desk_.get()); }

  bool Ready() const { return !this->IsSkipped() && !this->HasFatalFailure(); }
  bool Managed() const { return ManagedOf(this->GetParam()); }
  int Depth() const { return DepthOf(this->GetParam()); }

  std::unique_ptr<Desktop> desk_;

 private:
  static bool ManagedOf(bool wm) { return wm; }
  template <typename... More>
  static bool ManagedOf(const std::tuple<bool, More...>& p) {
    return std::get<0>(p);
  }
  static int DepthOf(bool) { return 8; }
  static int DepthOf(const std::tuple<bool, int>& p) { return std::get<1>(p); }
  template <typename... More>
  static int DepthOf(const std::tuple<bool, More...>&) {
    return 8;
  }
};

}  // namespace e2e
