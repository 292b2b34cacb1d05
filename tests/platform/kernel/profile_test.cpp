/*
 * Checks reading and writing WIN.INI through the profile calls: look-up rules, buffer bounds,
 * writes that keep the rest of a hand-edited file, and two processes writing at once. The fixture
 * points the settings folder into a temporary tree. Install puts a file there and Ini returns its
 * raw bytes, while Get goes through GetProfileString, so a write can be judged both by the file
 * and by the value read back. A last test covers how the environment chooses the settings folder.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel/settings_folder.h"
#include "temp_tree.h"

namespace {

// A hand-kept WIN.INI with everything a careless writer would lose: comments, blank
// lines, CRLF endings, an odd line, duplicate keys, unknown sections and no final
// newline.
const char kForeign[] =
    "; kept by hand\r\n"
    "[windows]\r\n"
    "device=PostScript Printer,PSCRIPT,LPT1:\r\n"
    "load=\r\n"
    "\r\n"
    "[Extensions]\r\n"
    "txt=notepad.exe ^.txt\r\n"
    "; image viewers\r\n"
    "gif=other.exe ^.gif\r\n"
    "GIF=duplicate.exe\r\n"
    "this line has no equals sign\r\n"
    "\r\n"
    "[unknown section]\r\n"
    "  x = 1 \r\n"
    "[last]\r\n"
    "k=v";

class ProfileTest : public ::testing::Test {
 protected:
  // Names the folder without creating it, so a test that skips Install starts with no file, which
  // MissingFileIsCreatedWithItsFolder relies on.
  void SetUp() override { setenv("GLINTMARK_OMBREL_HOME", tree.Path("settings").c_str(), 1); }
  void TearDown() override { unsetenv("GLINTMARK_OMBREL_HOME"); }
  void Install(const std::string& text) { tree.Write("settings/WIN.INI", text); }
  std::string Ini() const { return tree.Read("settings/WIN.INI"); }
  // Fills the buffer with '#' so that a write past the given size shows. The returned length must
  // not count the closing zero. Since buffer[size] is inspected, size has to stay below 256.
  std::string Get(const char* section, const char* key, const char* fallback = "", int size = 128) {
    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    const int n = GetProfileString(section, key, fallback, buffer, size);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
    EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
    return buffer;
  }

  kernel_test::TempTree tree;
};

struct ReadCase {
  const char* section;
  const char* key;
  const char* fallback;
  // The room offered to the call. A default is cut like a stored value: with size 4, "fallback"
  // comes back as "fal".
  int size;
  const char* expected;
};

TEST_F(ProfileTest, ReadsValuesDefaultsAndBounds) {
  Install(kForeign);
  const ReadCase cases[] = {
      {"windows", "DEVICE", "", 80, "PostScript Printer,PSCRIPT,LPT1:"},
      {"WINDOWS", "load", "fallback", 80, ""},           // present but empty: not the default
      {"unknown section", "X", "", 80, "1"},             // blanks around key and value go
      {"extensions", "gif", "", 80, "other.exe ^.gif"},  // the first of two
      {"extensions", "bmp", "", 40, ""},
      {"extensions", "bmp", nullptr, 40, ""},
      {"nosuch", "k", "fallback", 80, "fallback"},
      {"windows", "device", "", 6, "PostS"},  // size counts the zero
      {"nosuch", "k", "fallback", 4, "fal"},
      {"last", "k", "", 80, "v"},  // the last line has no newline
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Get(c.section, c.key, c.fallback, c.size), c.expected);
  }
  // One byte has room for just the closing zero, so the length is 0. A null buffer or a size of 0
  // also gives 0.
  char one = 'x';
  EXPECT_EQ(GetProfileString("windows", "device", "", &one, 1), 0);
  EXPECT_EQ(one, '\0');
  EXPECT_EQ(GetProfileString("windows", "device", "", nullptr, 10), 0);
  EXPECT_EQ(GetProfileString("windows", "device", "", &one, 0), 0);
}

TEST_F(ProfileTest, ListsKeysAndSectionsZeroSeparated) {
  Install(kForeign);
  char buffer[64];
  // A null key lists the section's keys. The result 8 counts each name with its zero but not the
  // extra zero that ends the list, which the comparison of 9 bytes includes. The duplicate GIF is
  // listed once, and the comment and the line without an equals sign are left out.
  EXPECT_EQ(GetProfileString("EXTENSIONS", nullptr, "", buffer, sizeof buffer), 8);
  EXPECT_EQ(std::string(buffer, 9), std::string("txt\0gif\0", 9));
  // A name that does not fit whole is left out; the list still ends with two zeros.
  EXPECT_EQ(GetProfileString("extensions", nullptr, "", buffer, 6), 4);
  // "txt" and its zero use 4 of the 6 bytes. The 2 left cannot take "gif", but one of them holds
  // the list's closing zero.
  EXPECT_EQ(std::string(buffer, 5), std::string("txt\0\0", 5));
  // With a null section the section names are listed, each with its zero: 8 + 11 + 16 + 5 = 40.
  const int n = GetProfileString(nullptr, nullptr, "", buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)),
            std::string("windows\0Extensions\0unknown section\0last\0", 40));
  EXPECT_EQ(GetProfileString("nosuch", nullptr, "", buffer, sizeof buffer), 0);
  // Two zeros even for an empty list, so a caller that walks the names until an empty one stops at
  // once.
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], '\0');
}

TEST_F(ProfileTest, WritesKeepForeignContent) {
  Install(kForeign);
  // Edited in step with the file, so each check compares every byte and not just the changed line.
  // The steps build on one another and cannot be reordered.
  std::string expected = kForeign;
  // Changes the first match only. The text in from must be present, otherwise find returns npos
  // and replace throws.
  auto replace = [&expected](const std::string& from, const std::string& to) {
    expected.replace(expected.find(from), from.size(), to);
  };

  // A new key goes after the last entry of its section.
  ASSERT_TRUE(WriteProfileString("extensions", "bmp", "ombrel.exe ^.bmp"));
  // The last entry is the last line with a key and a value. The line without an equals sign and
  // the blank line behind it stay below the new key.
  replace("GIF=duplicate.exe\r\n", "GIF=duplicate.exe\r\nbmp=ombrel.exe ^.bmp\r\n");
  EXPECT_EQ(Ini(), expected);

  // An existing key changes in place, in its own spelling; its duplicate stays.
  ASSERT_TRUE(WriteProfileString("EXTENSIONS", "Gif", "new.exe ^.gif"));
  replace("gif=other.exe ^.gif", "gif=new.exe ^.gif");
  EXPECT_EQ(Ini(), expected);

  // The unterminated last line gets an ending before a line follows it.
  ASSERT_TRUE(WriteProfileString("last", "added", "1"));
  // The first line ending completes "k=v" and the second closes the new line; both are CRLF like
  // the rest of the file.
  expected += "\r\nadded=1\r\n";
  EXPECT_EQ(Ini(), expected);

  ASSERT_TRUE(WriteProfileString("brand new", "a", "b"));
  expected += "\r\n[brand new]\r\na=b\r\n";
  EXPECT_EQ(Ini(), expected);

  // Deleting a key removes each of its entries.
  ASSERT_TRUE(WriteProfileString("extensions", "GIF", nullptr));
  replace("gif=new.exe ^.gif\r\n", "");
  replace("GIF=duplicate.exe\r\n", "");
  EXPECT_EQ(Ini(), expected);

  // Deleting a section removes it up to the next header.
  ASSERT_TRUE(WriteProfileString("extensions", nullptr, nullptr));
  // The comment, the odd line and the blank line before the next header belong to the section and
  // go with it.
  replace(
      "[Extensions]\r\ntxt=notepad.exe ^.txt\r\n; image viewers\r\nbmp=ombrel.exe ^.bmp\r\n"
      "this line has no equals sign\r\n\r\n",
      "");
  EXPECT_EQ(Ini(), expected);
  EXPECT_EQ(tree.CountEntries("settings"), 1u);  // no temporary file left
}

TEST_F(ProfileTest, NewSectionIsPartedFromTheLastLineByOneBlankLine) {
  struct Case {
    const char* before;
    const char* after;
  };
  // Each row must end with exactly one empty line above [b]. Before the header the first row
  // therefore gains two line endings, the second one, and the third none.
  const Case cases[] = {
      {"[a]\r\nk=v", "[a]\r\nk=v\r\n\r\n[b]\r\nx=y\r\n"},  // no final line end
      {"[a]\r\nk=v\r\n", "[a]\r\nk=v\r\n\r\n[b]\r\nx=y\r\n"},
      {"[a]\r\nk=v\r\n\r\n", "[a]\r\nk=v\r\n\r\n[b]\r\nx=y\r\n"},  // already parted
      {"[a]\nk=v", "[a]\nk=v\n\n[b]\nx=y\n"},                      // the file's own line ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Install(c.before);
    ASSERT_TRUE(WriteProfileString("b", "x", "y"));
    EXPECT_EQ(Ini(), c.after);
  }
}

TEST_F(ProfileTest, StrayCarriageReturnOnTheLastLineSurvivesAWrite) {
  // Once a line follows it, the lone CR joins the new line ending; the value must read
  // the same before and after.
  Install("[a]\nk=v\r");
  EXPECT_EQ(Get("a", "k"), "v");
  ASSERT_TRUE(WriteProfileString("b", "x", "y"));
  EXPECT_EQ(Get("a", "k"), "v");
  // The new header is recognised as well, though the line above it ends differently from the
  // others.
  EXPECT_EQ(Get("b", "x"), "y");
}

TEST_F(ProfileTest, MissingFileIsCreatedWithItsFolder) {
  // A missing file reads like one without entries, so the default comes back.
  EXPECT_EQ(Get("extensions", "bmp", "none"), "none");
  ASSERT_TRUE(WriteProfileString("extensions", "bmp", "ombrel.exe ^.bmp"));
  ASSERT_TRUE(WriteProfileString("extensions", "dib", "ombrel.exe ^.dib"));
  // A new file has no line endings to follow and gets plain newlines. Its first header has no
  // blank line above it, as there is nothing to part it from.
  EXPECT_EQ(Ini(), "[extensions]\nbmp=ombrel.exe ^.bmp\ndib=ombrel.exe ^.dib\n");
  EXPECT_EQ(Get("Extensions", "BMP"), "ombrel.exe ^.bmp");
}

TEST_F(ProfileTest, RefusesTextThatWouldNotReadBack) {
  Install(kForeign);
  // Such text would alter the structure of the file. A line break splits the entry in two, and key
  // "a=b" with value "x", read at its first equals sign, would come back as key "a" with value
  // "b=x".
  EXPECT_FALSE(WriteProfileString("windows", "a\nb", "x"));
  EXPECT_FALSE(WriteProfileString("windows", "k", "x\r\ny"));
  EXPECT_FALSE(WriteProfileString("windows", "a=b", "x"));
  EXPECT_FALSE(WriteProfileString("a]b", "k", "v"));
  EXPECT_FALSE(WriteProfileString("windows", "", "v"));
  EXPECT_FALSE(WriteProfileString(nullptr, "k", "v"));
  // A refused write must leave the file byte for byte as it was.
  EXPECT_EQ(Ini(), kForeign);
}

TEST_F(ProfileTest, UnreadableFileIsNeverOverwritten) {
  // Opening a folder as a file fails for any user, whereas removed read permission would not stop
  // root.
  tree.MakeDir("settings/WIN.INI");  // a folder where the file should be
  EXPECT_EQ(Get("windows", "device", "dflt"), "dflt");
  // Treating the failed read as an empty file would let the write replace whatever is there, so
  // the call has to fail.
  EXPECT_FALSE(WriteProfileString("windows", "device", "x"));
}

// Adding a key means reading the file, changing the text and storing it again. If two processes
// overlapped in this, the later one would store a text without the other's new key.
TEST_F(ProfileTest, TwoProgramsWritingAtOnceLoseNoEntry) {
  Install("[shared]\n");
  constexpr int kWrites = 40;
  std::vector<pid_t> children;
  for (const char* who : {"first", "second"}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A failed expectation in the child would be recorded only in its own copy of the test, so
      // the child gathers the result here and reports it by exit code.
      bool ok = true;
      for (int i = 0; i < kWrites; ++i) {
        const std::string key = std::string(who) + std::to_string(i);
        // The write stands left of && so that it still runs after an earlier one has failed.
        ok = WriteProfileString("shared", key.c_str(), "1") && ok;
      }
      // Ends the child without returning into its copy of the test runner and without running the
      // exit handlers inherited through fork.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // Both children must have ended before the entries are counted.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const char* who : {"first", "second"}) {
    for (int i = 0; i < kWrites; ++i) {
      const std::string key = std::string(who) + std::to_string(i);
      // The default 0 differs from the stored 1, so a lost key shows.
      EXPECT_EQ(GetProfileInt("shared", key.c_str(), 0), 1u) << key;
    }
  }
  // The one entry is WIN.INI itself; nothing else may stay beside it.
  EXPECT_EQ(tree.CountEntries("settings"), 1u);
}

TEST_F(ProfileTest, IntegerValues) {
  // Digits are read up to the first other character, so "12abc" gives 12. Text without leading
  // digits and an empty value give 0; the default 99 is for a key that is missing.
  Install("[n]\na=42\nb= -7\nc=12abc\nd=abc\ne=\nf=+3\n");
  const struct {
    const char* key;
    UINT expected;
  } cases[] = {
      {"a", 42},      {"b", static_cast<UINT>(-7)}, {"c", 12}, {"d", 0}, {"e", 0}, {"f", 3},
      {"missing", 99}};
  for (const auto& c : cases) EXPECT_EQ(GetProfileInt("n", c.key, 99), c.expected) << c.key;
  EXPECT_EQ(GetProfileInt("nosuch", "a", -1), static_cast<UINT>(-1));
}

TEST(SettingsFolderTest, EnvironmentChoosesTheFolder) {
  // A null pointer stands for an unset variable. The first folder is taken as it is, while the
  // other two get a subfolder added. A relative XDG path is passed over in favour of HOME.
  const struct {
    const char* own;
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/tmp/own", "/tmp/xdg", "/tmp/home", "/tmp/own"},
      {nullptr, "/tmp/xdg", "/tmp/home", "/tmp/xdg/glintmark-ombrel"},
      {nullptr, "relative", "/tmp/home", "/tmp/home/.config/glintmark-ombrel"},
      {nullptr, nullptr, "/tmp/home", "/tmp/home/.config/glintmark-ombrel"},
  };
  const char* home = std::getenv("HOME");
  // Copied into a string, because the pointer from getenv may no longer be valid once setenv
  // changes HOME below.
  const std::optional<std::string> saved_home =
      home ? std::optional<std::string>(home) : std::nullopt;
  for (const auto& c : cases) {
    auto set = [](const char* name, const char* value) {
      // A null value needs unsetenv, since setenv expects a string.
      value ? setenv(name, value, 1) : unsetenv(name);
    };
    set("GLINTMARK_OMBREL_HOME", c.own);
    set("XDG_CONFIG_HOME", c.xdg);
    set("HOME", c.home);
    // No reset call is needed between rows: the folder follows the environment as it is at the
    // time of the call.
    EXPECT_EQ(platform::kernel::SettingsFolder(), c.expected);
    EXPECT_EQ(platform::kernel::WinIniPath(), std::string(c.expected) + "/WIN.INI");
  }
  unsetenv("GLINTMARK_OMBREL_HOME");
  unsetenv("XDG_CONFIG_HOME");
  // An unset HOME is put back as unset, not as an empty string, so tests that run later see what
  // was there before.
  if (saved_home) {
    setenv("HOME", saved_home->c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

}  // namespace
