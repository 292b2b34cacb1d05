// A script compiled at build time into an object library, like the programs' resources:
// the generated source compiles with awkward names and bytes, and linking it registers its
// table without anything referring to it.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/resources.h"

namespace platform::core {
namespace {

std::string Bytes(const ResourceData* d) {
  return d ? std::string(reinterpret_cast<const char*>(d->bytes), d->size) : "missing";
}

TEST(GeneratedTableTest, RegistersItselfAndKeepsNamesAndBytes) {
  const ResourceTable* table = FindResourceTable("rc_fixture");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->count, 4u);
  const std::string blob("raw\001\377bytes", 10);
  EXPECT_EQ(Bytes(FindResourceDataIn(*table, RT_RCDATA, "QUOTE\"AND\\BACKSLASH")), blob);
  EXPECT_EQ(Bytes(FindResourceDataIn(*table, RT_RCDATA, "Grüße")), blob);
  EXPECT_EQ(Bytes(FindResourceDataIn(*table, RT_RCDATA, "#7")), blob);
  EXPECT_EQ(Bytes(FindResourceDataIn(*table, RT_STRING, MAKEINTRESOURCE(1))),
            std::string("tab\there, quote \"q\", cr\r\n\0", 26));
}

}  // namespace
}  // namespace platform::core
