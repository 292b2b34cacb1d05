/*
 * Checks the life of a handle, from AddHandle through lookups to RemoveHandle. A handle resolves
 * only under the kind it was added with and only until it is removed, and its number stays out of
 * use for a while afterwards. RemoveHandle passes the object back to the caller, so dropping the
 * result destroys it, which the tests see through a count kept by the object itself.
 */
#include "platform/core/handle_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using namespace platform::core;

// The destructor writes through the pointer, so the test's counter must outlive the object. That
// is why the tests remove the handles they add before returning.
struct Probe : HandleObject {
  static constexpr HandleKind kKind = HandleKind::Bitmap;
  explicit Probe(int* deaths) : deaths_(deaths) {}
  ~Probe() override { ++*deaths_; }
  int* deaths_;
};

TEST(HandleTable, LookupChecksKindAndStaleness) {
  int deaths = 0;
  std::uint16_t h = AddHandle(HandleKind::Bitmap, std::make_unique<Probe>(&deaths));
  ASSERT_NE(h, 0);
  EXPECT_NE(Lookup<Probe>(h), nullptr);
  EXPECT_EQ(LookupHandle(h, HandleKind::Brush), nullptr) << "wrong kind must not resolve";
  EXPECT_EQ(RemoveHandle(h, HandleKind::Pen), nullptr) << "wrong kind must not be removed";
  EXPECT_EQ(KindOfHandle(h), HandleKind::Bitmap);
  RemoveHandle(h, HandleKind::Bitmap).reset();
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(Lookup<Probe>(h), nullptr) << "a removed handle is stale";
  EXPECT_EQ(KindOfHandle(h), HandleKind::Free);
  EXPECT_EQ(LookupHandle(0, HandleKind::Bitmap), nullptr);
}

TEST(HandleTable, FreedHandlesAreNotReusedSoon) {
  int deaths = 0;
  std::uint16_t first = AddHandle(HandleKind::Bitmap, std::make_unique<Probe>(&deaths));
  RemoveHandle(first, HandleKind::Bitmap);
  std::vector<std::uint16_t> later;
  for (int i = 0; i < 100; ++i)
    later.push_back(AddHandle(HandleKind::Bitmap, std::make_unique<Probe>(&deaths)));
  for (auto h : later) EXPECT_NE(h, first);
  for (auto h : later) RemoveHandle(h, HandleKind::Bitmap);
  // One death for the first handle, whose returned owner was dropped at once, and 100 for the
  // later ones.
  EXPECT_EQ(deaths, 101);
}

TEST(HandleTable, SmallNumbersAreNeverHandles) {
  // Class backgrounds may be a system colour index plus one (1..31); those must not resolve.
  int deaths = 0;
  std::vector<std::uint16_t> handles;
  for (int i = 0; i < 50; ++i)
    handles.push_back(AddHandle(HandleKind::Brush, std::make_unique<Probe>(&deaths)));
  for (auto h : handles) EXPECT_GE(h, 0x100);
  for (std::uint16_t small = 1; small < 0x100; ++small)
    EXPECT_EQ(KindOfHandle(small), HandleKind::Free);
  for (auto h : handles) RemoveHandle(h, HandleKind::Brush);
}

TEST(HandleTable, RefusesEmptyObjectsAndFreeKind) {
  // 0 is the answer for a refused object, so it can't be a valid handle.
  EXPECT_EQ(AddHandle(HandleKind::Bitmap, nullptr), 0);
  int deaths = 0;
  EXPECT_EQ(AddHandle(HandleKind::Free, std::make_unique<Probe>(&deaths)), 0);
}
}  // namespace
