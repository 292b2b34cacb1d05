// Window properties: names compared without regard to case, values replaced and removed.
#include <gtest/gtest.h>

#include "platform/user/test_session.h"
#include "tests/platform/user/recorder.h"

namespace {
using platform::user::TestSession;

TEST(PropertiesTest, NamesIgnoreCaseAndPropertiesGoWithTheirWindow) {
  TestSession session;
  user_test::RegisterRecordingClass("PropWClass");
  HWND w = CreateWindow("PropWClass", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
  EXPECT_TRUE(SetProp(w, "ToolBoxShape", 3));
  EXPECT_EQ(GetProp(w, "TOOLBOXSHAPE"), 3);
  // The name differs only in case, so this overwrites the 3 and does not add a second entry.
  EXPECT_TRUE(SetProp(w, "toolboxshape", 4));
  EXPECT_EQ(GetProp(w, "ToolBoxShape"), 4);
  EXPECT_EQ(GetProp(w, "CurrentTool"), 0);
  // RemoveProp hands back the value it took out, so a second call gives the same 0 as a name that
  // was not set.
  EXPECT_EQ(RemoveProp(w, "ToolBoxShape"), 4);
  EXPECT_EQ(RemoveProp(w, "ToolBoxShape"), 0);
  EXPECT_FALSE(SetProp(w, nullptr, 1));
  SetProp(w, "CurrentTool", 9);
  // CurrentTool is still set here, so the 0 read afterwards comes from the window having gone.
  DestroyWindow(w);
  EXPECT_EQ(GetProp(w, "CurrentTool"), 0);
  EXPECT_FALSE(SetProp(w, "CurrentTool", 1));
}

}  // namespace
