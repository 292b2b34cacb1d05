#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/kernel.h"

namespace {

struct CompareCase {
  const char* a;
  const char* b;
  int cmp;   // lstrcmp
  int cmpi;  // lstrcmpi
};

TEST(StringsTest, CompareGivesTheSignInByteOrder) {
  const CompareCase cases[] = {
      {"abc", "abc", 0, 0},
      {"abc", "ABC", 1, 0},
      {"Tools", "tools", -1, 0},
      {"abc", "abd", -1, -1},
      {"ab", "abc", -1, -1},
      {"", "", 0, 0},
      {nullptr, "", 0, 0},
      {nullptr, "a", -1, -1},
      {"\xE9t\xE9", "\xC9T\xC9", 1, 0},  // Latin-1 letters fold too
      {"\xFF", "a", 1, 1},               // bytes compare unsigned
      {"[", "a", -1, -1},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + c.b);
    EXPECT_EQ(lstrcmp(c.a, c.b), c.cmp);
    EXPECT_EQ(lstrcmp(c.b, c.a), -c.cmp);
    EXPECT_EQ(lstrcmpi(c.a, c.b), c.cmpi);
  }
}

struct CaseCase {
  const char* text;
  const char* upper;
  const char* lower;
};

TEST(StringsTest, AnsiUpperAndLowerKnowTheCodePagesLetters) {
  const CaseCase cases[] = {
      {"smile.ico", "SMILE.ICO", "smile.ico"},
      {"C:\\Icons\\a_b-1.Ico", "C:\\ICONS\\A_B-1.ICO", "c:\\icons\\a_b-1.ico"},
      // a-grave, e-acute, thorn become capitals; sharp s and the multiplication and
      // division signs have no other case.
      {"\xE0\xE9\xFE\xDF\xD7\xF7", "\xC0\xC9\xDE\xDF\xD7\xF7", "\xE0\xE9\xFE\xDF\xD7\xF7"},
      // The code page's own letters: s-caron, oe, z-caron, y-diaeresis; the euro sign and
      // the undefined 0x81 stay.
      {"\x9A\x9C\x9E\xFF\x80\x81", "\x8A\x8C\x8E\x9F\x80\x81", "\x9A\x9C\x9E\xFF\x80\x81"},
      {"", "", ""},
  };
  for (const CaseCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string up = c.text;
    EXPECT_EQ(AnsiUpper(up.data()), up.data());
    EXPECT_EQ(up, c.upper);
    std::string low = c.upper;
    AnsiLower(low.data());
    EXPECT_EQ(low, c.lower);
  }
  // A value below 0x10000 is one character, handed back converted.
  const auto one = reinterpret_cast<std::uintptr_t>(AnsiUpper(reinterpret_cast<LPSTR>('q')));
  EXPECT_EQ(one, static_cast<std::uintptr_t>('Q'));
}

TEST(StringsTest, CopyConcatenateAndLength) {
  char buffer[32] = "stale";
  EXPECT_EQ(lstrcpy(buffer, "Hour"), buffer);
  EXPECT_EQ(lstrcat(buffer, "5"), buffer);
  EXPECT_STREQ(buffer, "Hour5");
  EXPECT_EQ(lstrlen(buffer), 5);
  EXPECT_EQ(lstrlen(nullptr), 0);
  lstrcpy(buffer, nullptr);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(lstrcpy(nullptr, "x"), nullptr);

  const char* text = "ab";
  EXPECT_EQ(AnsiNext(text), text + 1);
  EXPECT_EQ(AnsiNext(text + 2), text + 2);  // stays on the terminating zero
  EXPECT_EQ(AnsiPrev(text, text + 2), text + 1);
  EXPECT_EQ(AnsiPrev(text, text), text);
}

TEST(StringsTest, WinFlagsReportProtectedEnhancedMode) {
  const DWORD flags = GetWinFlags();
  EXPECT_EQ(flags & WF_PMODE, WF_PMODE);
  EXPECT_EQ(flags & WF_ENHANCED, WF_ENHANCED);
  EXPECT_EQ(flags & WF_CPU386, WF_CPU386);
  EXPECT_EQ(__WINFLAGS, flags);
}

}  // namespace
