/*
 * Checks the wsprintf family by comparing whole results with expected text. Format runs one
 * conversion and checks the returned length on the way, so the tables need to list just the text.
 * The later tests call the functions directly, to look at the bytes around the end of the output
 * and at the va_list forms.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel.h"

namespace {

// Formats with wsprintf and returns the text, checking the reported length.
template <class... Args>
std::string Format(const char* format, Args... args) {
  char out[1100];
  // The filler leaves no stray zero in the buffer, so strlen finds the terminator that wsprintf
  // wrote.
  std::memset(out, '#', sizeof out);
  const int n = wsprintf(out, format, args...);
  EXPECT_EQ(n, static_cast<int>(std::strlen(out))) << format;
  return std::string(out);
}

struct FormatCase {
  std::string got;
  const char* expected;
};

TEST(FormatTest, Conversions) {
  // The 'l' rows pass 32-bit values, so %ld must take an int from the arguments and not a wider
  // host long. 70000 is 0x11170.
  const FormatCase cases[] = {
      {Format("ID_COLOR%i", 12), "ID_COLOR12"},
      {Format("Hour%d", 5), "Hour5"},
      {Format("%d", -42), "-42"},
      {Format("%d", -2147483647 - 1), "-2147483648"},
      {Format("%u", 4000000000u), "4000000000"},
      {Format("%x %X", 0xBEEFu, 0xBEEFu), "beef BEEF"},
      {Format("%#x", 255u), "0xff"},
      {Format("%c%c", 'O', 'K'), "OK"},
      {Format("%s is not a Legitimate Image File!", "A.BMP"),
       "A.BMP is not a Legitimate Image File!"},
      {Format("Can't open file '%ls'", "C:\\X.GIF"), "Can't open file 'C:\\X.GIF'"},
      {Format("%ld x %ld", 640, 480), "640 x 480"},
      {Format("%lu %lx %lX %li", 70000u, 70000u, 70000u, -7), "70000 11170 11170 -7"},
      {Format("100%%"), "100%"},
      {Format("%s", static_cast<const char*>(nullptr)), "(null)"},
      {Format("%y%d", 3), "y3"},  // an unknown conversion prints its character
      {Format("tail %"), "tail "},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatTest, WidthFlagsAndPrecision) {
  // Zeros go between sign and digits: -42 in width 5 is "-0042". With both given, precision acts
  // first: -7 becomes "-007", then spaces fill it to width 6.
  const FormatCase cases[] = {
      {Format("[%5d]", 42), "[   42]"},
      {Format("[%-5d]", 42), "[42   ]"},
      {Format("[%05d]", -42), "[-0042]"},
      {Format("[%04X]", 0xAu), "[000A]"},
      {Format("[%-04d]", 7), "[7   ]"},  // '-' wins over '0'
      {Format("[%.3d]", 7), "[007]"},
      {Format("[%6.3d]", -7), "[  -007]"},
      {Format("[%8s]", "abc"), "[     abc]"},
      {Format("[%-8s]", "abc"), "[abc     ]"},
      {Format("[%.2s]", "abcdef"), "[ab]"},
      {Format("[%5.1s]", "xyz"), "[    x]"},
      {Format("[%3c]", 'z'), "[  z]"},
      {Format("[%2d]", 12345), "[12345]"},  // width never cuts
  };
  for (const FormatCase& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatTest, OutputIsBounded) {
  const std::string long_text(3000, 'x');
  char out[1100];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(wsprintf(out, "%s", long_text.c_str()), 1023);
  EXPECT_EQ(out[1023], '\0');
  EXPECT_EQ(out[1024], '#');  // nothing beyond the 1024 bytes

  char small[8];
  std::memset(small, '#', sizeof small);
  // Size 6 holds five characters and the terminator, so "12345-abc" is cut after "12345" and the
  // result counts just what was stored.
  EXPECT_EQ(wsprintfN(small, 6, "%d-%s", 12345, "abc"), 5);
  EXPECT_STREQ(small, "12345");
  EXPECT_EQ(small[6], '#');
  EXPECT_EQ(wsprintfN(small, 0, "%d", 1), 0);
  EXPECT_EQ(small[0], '1');  // a zero size writes nothing
  EXPECT_EQ(wsprintfN(small, 1, "%d", 1), 0);
  EXPECT_EQ(small[0], '\0');
}

// A va_list can only be started inside a variadic function, hence this wrapper. A negative size
// selects the form that takes no size.
int CallV(char* out, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = size < 0 ? wvsprintf(out, format, args) : wvsprintfN(out, size, format, args);
  va_end(args);
  return n;
}

TEST(FormatTest, VaListForms) {
  char out[128];
  EXPECT_EQ(CallV(out, -1, "%s %d", "warning", 3), 9);
  EXPECT_STREQ(out, "warning 3");
  EXPECT_EQ(CallV(out, 4, "%s", "warning"), 3);
  EXPECT_STREQ(out, "war");
}

}  // namespace
