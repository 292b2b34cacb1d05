// Lookup of resources by type and by name or number, across registered tables.
#include <gtest/gtest.h>

#include "platform/core/resources.h"

namespace platform::core {
namespace {

// Two small tables are registered around each fixture test, and lookups are checked by comparing
// the returned entry's byte pointer with these arrays. The address identifies the payload, so the
// one-byte contents matter little. The tables overlap on one icon name, which makes registration
// order observable. A last test checks the key parsing without any table registered.
const BYTE kA[] = {1};
const BYTE kB[] = {2};
const BYTE kC[] = {3};
const BYTE kD[] = {4};

// An entry is keyed either by name, with id 0, or by number, with a null name.
const ResourceData kFirstEntries[] = {
    {RT_ICON, "MyIcon", 0, kA, sizeof kA},
    {RT_DIALOG, nullptr, 100, kB, sizeof kB},
    {RT_MENU, "GLINTMARKMENU", 0, kC, sizeof kC},
    {RT_BITMAP, "ID_TOOL0", 0, kD, sizeof kD},
};
const ResourceData kSecondEntries[] = {
    {RT_ICON, "MYICON", 0, kD, sizeof kD},  // same name as in the first table
    {RT_CURSOR, "Hour1", 0, kC, sizeof kC},
};
const ResourceTable kFirst{"first", kFirstEntries, 4};
const ResourceTable kSecond{"second", kSecondEntries, 2};

class ResourceTableTest : public ::testing::Test {
 protected:
  // The order matters: the first table must be registered first to win the shared icon name.
  void SetUp() override {
    RegisterResourceTable(&kFirst);
    RegisterResourceTable(&kSecond);
  }
  void TearDown() override {
    // One test has already unregistered this table by now, so a repeated removal must be
    // tolerated.
    UnregisterResourceTable(&kFirst);
    UnregisterResourceTable(&kSecond);
  }
};

TEST_F(ResourceTableTest, FindsByNameNumberAndCase) {
  struct Case {
    const char* what;
    int type;
    LPCSTR name;
    const BYTE* expected;  // nullptr: not found
  };
  // "#65636" guards against truncation: 65636 - 65536 = 100, so cutting it to 16 bits would
  // wrongly find dialog 100.
  const Case cases[] = {
      {"exact name", RT_ICON, "MyIcon", kA},
      {"name in other case", RT_MENU, "GlintmarkMenu", kC},
      {"lower-case name", RT_BITMAP, "id_tool0", kD},
      {"number", RT_DIALOG, MAKEINTRESOURCE(100), kB},
      {"#number", RT_DIALOG, "#100", kB},
      {"#number with leading zero", RT_DIALOG, "#0100", kB},
      {"name of another type", RT_CURSOR, "MyIcon", nullptr},
      {"number of another type", RT_MENU, MAKEINTRESOURCE(100), nullptr},
      {"name that is a prefix", RT_ICON, "MyIco", nullptr},
      {"name that is longer", RT_ICON, "MyIcon1", nullptr},
      {"unknown number", RT_DIALOG, MAKEINTRESOURCE(101), nullptr},
      {"number 0 matches nothing", RT_DIALOG, MAKEINTRESOURCE(0), nullptr},
      {"null name", RT_DIALOG, nullptr, nullptr},
      {"# without digits is a name", RT_DIALOG, "#", nullptr},
      {"# beyond 16 bits", RT_DIALOG, "#65636", nullptr},
      {"second table", RT_CURSOR, "HOUR1", kC},
      {"group types are not stored", RT_GROUP_ICON, "MyIcon", nullptr},
  };
  for (const Case& c : cases) {
    const ResourceData* found = FindResourceData(c.type, c.name);
    if (c.expected == nullptr) {
      EXPECT_EQ(found, nullptr) << c.what;
    } else {
      // A fatal assertion, because the next lines dereference the pointer.
      ASSERT_NE(found, nullptr) << c.what;
      EXPECT_EQ(found->bytes, c.expected) << c.what;
      EXPECT_EQ(found->size, 1u) << c.what;
    }
  }
}

TEST_F(ResourceTableTest, FirstRegisteredTableWinsAndTablesCanBeSearchedAlone) {
  EXPECT_EQ(FindResourceData(RT_ICON, "myicon")->bytes, kA);
  EXPECT_EQ(FindResourceDataIn(kSecond, RT_ICON, "myicon")->bytes, kD);
  EXPECT_EQ(FindResourceDataIn(kSecond, RT_MENU, "GLINTMARKMENU"), nullptr);
  EXPECT_EQ(FindResourceTable("second"), &kSecond);
  // Table names are matched with case, unlike resource names.
  EXPECT_EQ(FindResourceTable("Second"), nullptr);

  // A second registration changes nothing; once the first table is gone the second answers.
  RegisterResourceTable(&kFirst);
  EXPECT_EQ(RegisteredResourceTables().size(), 2u);
  UnregisterResourceTable(&kFirst);
  EXPECT_EQ(FindResourceData(RT_ICON, "myicon")->bytes, kD);
  // Only the removed table held this menu.
  EXPECT_EQ(FindResourceData(RT_MENU, "GLINTMARKMENU"), nullptr);
}

TEST(ResourceKeyTest, SmallPointerValuesAreNumbers) {
  EXPECT_TRUE(IS_INTRESOURCE(MAKEINTRESOURCE(0xFFFF)));
  EXPECT_FALSE(IS_INTRESOURCE("x"));
  const ResourceKey k = ResourceKeyOf(MAKEINTRESOURCE(0x1234));
  EXPECT_TRUE(k.by_number);
  EXPECT_EQ(k.id, 0x1234);
  // Digits followed by a letter keep the whole text as a name, including the #, rather than being
  // read as 12.
  const ResourceKey named = ResourceKeyOf("#12a");
  EXPECT_FALSE(named.by_number);
  EXPECT_EQ(named.name, "#12a");
}

}  // namespace
}  // namespace platform::core
