/*
 * Checks the atom table through its public calls: counted string atoms, integer atoms that need no
 * storage, and the length limits. The tests delete the string atoms they add, because the table
 * outlives a single test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel.h"

namespace {

std::string NameOf(ATOM atom, int size = 64) {
  // The filler exposes a call that returns 0 without writing: strlen would then give 9, not 0.
  char buffer[300] = "unchanged";
  const UINT n = GetAtomName(atom, buffer, size);
  EXPECT_EQ(n, std::strlen(buffer));
  return buffer;
}

TEST(AtomsTest, StringAtomsAreCountedAndCaseBlind) {
  const ATOM tools = AddAtom("Tools");
  ASSERT_GE(tools, 0xC000);
  EXPECT_EQ(AddAtom("TOOLS"), tools);
  EXPECT_EQ(FindAtom("tools"), tools);
  EXPECT_EQ(NameOf(tools), "Tools");  // the first spelling is kept
  const ATOM other = AddAtom("Color Palette");
  EXPECT_NE(other, tools);

  // Two adds need two deletes; the FindAtom call in between took no reference. A further delete
  // returns the atom itself, which means failure.
  EXPECT_EQ(DeleteAtom(tools), 0);
  EXPECT_EQ(FindAtom("Tools"), tools);  // one reference left
  EXPECT_EQ(DeleteAtom(tools), 0);
  EXPECT_EQ(FindAtom("Tools"), 0);
  EXPECT_EQ(DeleteAtom(tools), tools);  // already gone
  EXPECT_EQ(NameOf(tools), "");
  EXPECT_EQ(DeleteAtom(other), 0);
}

TEST(AtomsTest, IntegerAtoms) {
  EXPECT_EQ(AddAtom("#123"), 123);
  EXPECT_EQ(FindAtom("#123"), 123);
  EXPECT_EQ(AddAtom(MAKEINTATOM(77)), 77);
  EXPECT_EQ(NameOf(123), "#123");
  EXPECT_EQ(DeleteAtom(123), 0);
  EXPECT_EQ(FindAtom("#123"), 123);  // never stored, never gone
  // Integer atoms end at 49151 (0xBFFF), just below the string atoms, so "#49152" is refused.
  const char* invalid[] = {"#0", "#49152", "#99999999999", ""};
  for (const char* name : invalid) EXPECT_EQ(AddAtom(name), 0) << name;
  EXPECT_EQ(AddAtom(nullptr), 0);
  // "#" followed by other text is an ordinary name.
  const ATOM odd = AddAtom("#12a");
  EXPECT_GE(odd, 0xC000);
  EXPECT_EQ(NameOf(odd), "#12a");
  DeleteAtom(odd);
}

TEST(AtomsTest, NamesAreBoundedBothWays) {
  const ATOM a = AddAtom("ToolBoxShape");
  // The size includes the terminator, so 5 leaves room for four characters.
  EXPECT_EQ(NameOf(a, 5), "Tool");
  EXPECT_EQ(GetAtomName(a, nullptr, 10), 0u);
  EXPECT_EQ(GetAtomName(0, nullptr, 10), 0u);
  DeleteAtom(a);
  EXPECT_EQ(AddAtom(std::string(256, 'n').c_str()), 0);  // longer than an atom holds
  const ATOM longest = AddAtom(std::string(255, 'n').c_str());
  EXPECT_NE(longest, 0);
  EXPECT_EQ(NameOf(longest, 300).size(), 255u);
  DeleteAtom(longest);
}

}  // namespace
