// The execute-command strings other programs send the shell: quoting, spacing, several
// commands in one string, and every malformed shape refused whole.
#include "platform/shell/execute_commands.h"

#include <gtest/gtest.h>

namespace {
using platform::shell::ExecuteCommand;
using platform::shell::ParseExecuteCommands;

struct Parsed {
  std::string name;
  std::vector<std::string> args;
};

struct GoodCase {
  const char* text;
  std::vector<Parsed> expected;
};

TEST(ExecuteCommands, ParsesTheShapesProgramsSend) {
  const GoodCase cases[] = {
      {"[CreateGroup(Work)]", {{"CreateGroup", {"Work"}}}},
      {"[AddItem(C:\\APPS\\NOTES.EXE,Notes,C:\\ICONS\\NOTES.ICO,0)]",
       {{"AddItem", {"C:\\APPS\\NOTES.EXE", "Notes", "C:\\ICONS\\NOTES.ICO", "0"}}}},
      // Bare arguments are trimmed; quoted ones keep their spaces, commas and parentheses.
      {"  [ AddItem ( notes.exe ,  My Notes , \" a, (b) \" ) ]  ",
       {{"AddItem", {"notes.exe", "My Notes", " a, (b) "}}}},
      {"[CreateGroup(Work)][ShowGroup(Work,1)] [AddItem(x.exe)]",
       {{"CreateGroup", {"Work"}}, {"ShowGroup", {"Work", "1"}}, {"AddItem", {"x.exe"}}}},
      {"[AddItem(x.exe,,,3)]", {{"AddItem", {"x.exe", "", "", "3"}}}},
      {"[Reload]", {{"Reload", {}}}},
      {"[Reload()]", {{"Reload", {}}}},
      {"[AddItem(\"\")]", {{"AddItem", {""}}}},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = ParseExecuteCommands(c.text);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ((*parsed)[i].name, c.expected[i].name);
      EXPECT_EQ((*parsed)[i].args, c.expected[i].args);
    }
  }
}

TEST(ExecuteCommands, RefusesMalformedTextWhole) {
  const char* cases[] = {
      "",                                  // nothing to do
      "   ",                               //
      "CreateGroup(Work)",                 // no brackets
      "[CreateGroup(Work)",                // unclosed bracket
      "[CreateGroup(Work]",                // unclosed argument list
      "[CreateGroup(\"Work)]",             // unterminated quote
      "[CreateGroup(\"Wo\"rk)]",           // text after a quoted argument
      "[CreateGroup(Wo\"rk)]",             // quote inside a bare argument
      "[(Work)]",                          // no name
      "[CreateGroup(Work)] trailing",      // text between commands
      "[CreateGroup(Work)][AddItem(a,b]",  // a good command followed by a broken one
      "[CreateGroup(a(b),c)]",             // a parenthesis ends the list early
  };
  for (const char* text : cases) EXPECT_FALSE(ParseExecuteCommands(text).has_value()) << text;
}

}  // namespace
