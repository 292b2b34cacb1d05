// Text between the platform's code page (Windows-1252) and the host's UTF-8, malformed
// input included.
#include "platform/core/code_page.h"

#include <gtest/gtest.h>

namespace {

using platform::core::CodePageToLatin1;
using platform::core::CodePageToUtf8;
using platform::core::kReplacementMark;
using platform::core::RoundTrips;
using platform::core::Utf8ToCodePage;

// A std::string and not a char, so that the cases below can join it to literals with +.
const std::string kMark(1, static_cast<char>(kReplacementMark));

// Each pair is checked in both directions against fixed bytes, so an error made alike in both
// converters can't cancel out as it could in a round trip alone.
TEST(CodePage, EveryDefinedCharacterGoesOutAsUtf8AndComesBack) {
  struct Case {
    const char* what;
    std::string code_page, utf8;
  } cases[] = {
      {"accented names", "\xE9t\xE9 caf\xE9.gif", "\xC3\xA9t\xC3\xA9 caf\xC3\xA9.gif"},
      {"euro sign and quotes", "\x80 \x93x\x94", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
      {"caron letters, oe, Y-diaeresis", "\x8A\x9A\x8C\x9C\x9F\xFF",
       "\xC5\xA0\xC5\xA1\xC5\x92\xC5\x93\xC5\xB8\xC3\xBF"},
      {"trade mark, en and em dash", "\x99\x96\x97", "\xE2\x84\xA2\xE2\x80\x93\xE2\x80\x94"},
      {"no-break space and y-diaeresis", "\xA0\xFF", "\xC2\xA0\xC3\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CodePageToUtf8(c.code_page), c.utf8);
    EXPECT_EQ(Utf8ToCodePage(c.utf8), c.code_page);
    EXPECT_TRUE(RoundTrips(c.utf8));
  }
  // All 251 defined codes survive the round trip; the five undefined ones go out as U+FFFD.
  for (int c = 1; c < 256; ++c) {
    const std::string one(1, static_cast<char>(c));
    // These five all go out as the same three bytes, so the way back can't tell them apart and
    // only the outward form is checked.
    const bool undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
    if (undefined)
      EXPECT_EQ(CodePageToUtf8(one), "\xEF\xBF\xBD") << c;
    else
      EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(one)), one) << c;
  }
}

// A well-formed character gives one mark whatever its length, while malformed input gives one for
// each byte: the three-byte CJK character becomes one mark, the three-byte surrogate three.
TEST(CodePage, WhatTheCodePageLacksBecomesTheReplacementMark) {
  struct Case {
    const char* what;
    // The overlong case splits its literal before the b, because \xAF followed directly by b would
    // be read as one longer hex escape.
    std::string utf8, code_page;
  } cases[] = {
      {"CJK, three bytes", "\xE6\x97\xA5\xE6\x9C\xAC.gif", kMark + kMark + ".gif"},
      {"emoji, four bytes", "\xF0\x9F\x99\x82!", kMark + "!"},
      {"a C1 control, not the code page's character at that code", "\xC2\x81", kMark},
      {"a Latin-1 byte on disk, not UTF-8", "caf\xE9", "caf" + kMark},
      {"a lead byte cut off at the end", "ok\xC3", "ok" + kMark},
      {"an overlong slash",
       "a\xC0\xAF"
       "b",
       "a" + kMark + kMark + "b"},
      {"a surrogate", "\xED\xA0\x80", kMark + kMark + kMark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8ToCodePage(c.utf8), c.code_page);
    EXPECT_FALSE(RoundTrips(c.utf8));
  }
  // The second argument takes the place of the default mark, again once for the whole three-byte
  // character.
  EXPECT_EQ(Utf8ToCodePage("\xE6\x97\xA5", '?'), "?");
  // The mark goes back to the desktop as the replacement character.
  EXPECT_EQ(CodePageToUtf8(kMark + "x"), "\xEF\xBF\xBDx");
}

TEST(CodePage, Latin1PropertiesLoseOnlyTheCodePagesExtras) {
  // E9 and FF mean the same in both sets. 80, 93 and 94 lie in the range 80 to 9F, where
  // Windows-1252 has printable characters that Latin-1 lacks, so each becomes a question mark.
  EXPECT_EQ(CodePageToLatin1("caf\xE9 \x80 \x93ok\x94 \xFF"), "caf\xE9 ? ?ok? \xFF");
}

}  // namespace
