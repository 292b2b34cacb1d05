// A temporary folder tree with mixed-case names, mapped as drive C: (and its "pics"
// folder as D:, the host root as Z:), with C: current at its root.
#pragma once

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/kernel/name_space.h"
#include "temp_tree.h"

namespace kernel_test {

class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.Write("Icons/Smile.ICO", "smile-icon");
    tree.MakeDir("Icons/Sub");
    tree.Write("pics/Sunset.Bmp", "BMsunset");
    tree.Write("Mixed Case Folder/Long File Name.txt", "long");
    tree.Write("MIXED", "a file whose name differs only in case from the folder Mixed");
    tree.MakeDir("Mixed");
    platform::kernel::SetDriveMap({{2, tree.root()}, {3, tree.Path("pics")}, {25, "/"}});
    DosSelectDisk(2);
  }
  void TearDown() override { platform::kernel::ResetNameSpace(); }

  TempTree tree;
};

}  // namespace kernel_test
