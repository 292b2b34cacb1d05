// Text between the platform's Latin-1 and the desktop's UTF-8, malformed input included.
#include "platform/host/x11/text_encoding.h"

#include <gtest/gtest.h>

namespace {

using platform::host::x11::Latin1ToUtf8;
using platform::host::x11::Utf8ToLatin1;

TEST(TextEncoding, Latin1GoesOutAsUtf8AndComesBack) {
  const std::string latin1 = "A\xE9\xFF\xA0z";
  const std::string utf8 = Latin1ToUtf8(latin1);
  // Each character from 0x80 up becomes two bytes: the top two bits of 0xE9 go into 0xC3 and the
  // lower six into 0xA9. ASCII stays as it is.
  EXPECT_EQ(utf8, "A\xC3\xA9\xC3\xBF\xC2\xA0z");
  const std::vector<std::uint8_t> back = Utf8ToLatin1({utf8.begin(), utf8.end()});
  EXPECT_EQ(std::string(back.begin(), back.end()), latin1);
}

TEST(TextEncoding, WhatLatin1CannotHoldBecomesAQuestionMark) {
  // One question mark stands for one bad or unsupported sequence, not for each of its bytes. Some
  // literals are split in two because a hex escape would otherwise take the letter after it as
  // another digit.
  struct Case {
    const char* what;
    std::string utf8;
    std::string latin1;
  } cases[] = {
      {"euro sign, three bytes", "1\xE2\x82\xAC", "1?"},
      {"emoji, four bytes", "\xF0\x9F\x99\x82!", "?!"},
      {"a lone continuation byte",
       "a\x80"
       "b",
       "a?b"},
      {"a lead byte cut off at the end", "ok\xC3", "ok?"},
      {"a lead byte followed by ASCII",
       "\xC3"
       "A",
       "?A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> out = Utf8ToLatin1({c.utf8.begin(), c.utf8.end()});
    EXPECT_EQ(std::string(out.begin(), out.end()), c.latin1);
  }
}

}  // namespace
