// What the end-to-end tests share beside the desktop: a picture of the screen when a test
// has failed, and the names of the variants with and without a window manager.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "desktop.h"

namespace e2e {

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

}  // namespace e2e
