// What goes into a desktop entry: escaped values that cannot start a new key, Exec
// arguments quoted by the desktop's rules, file names that stay in their folder, and DOS
// command lines turned into host commands.
#include "platform/shell/desktop_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/kernel/name_space.h"
#include "platform/shell/command_mapping.h"
#include "platform/shell/menu_store.h"

namespace {
namespace fs = std::filesystem;
using namespace platform::shell;

TEST(DesktopEntry, ValuesAreEscapedAndReadBack) {
  struct Case {
    std::string raw, escaped;
  } cases[] = {
      {"Notes", "Notes"},
      {"a\\b", "a\\\\b"},
      {"two\nType=Link", "two\\nType=Link"},  // a newline cannot start another key
      {"cr\r\ntab\t", "cr\\r\\ntab\\t"},
      {" lead", "\\slead"},
      {"bell\a", "bell"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeValue(c.raw), c.escaped) << c.raw;
    if (c.raw != "bell\a") {
      EXPECT_EQ(UnescapeValue(c.escaped), c.raw) << c.raw;
    }
  }
  std::string text = FormatDesktopEntry({{"Name", "x\n[Other]\nName=y"}, {"Type", "Application"}});
  EXPECT_EQ(ReadDesktopEntryKey(text, "Name"), "x\n[Other]\nName=y");
  EXPECT_EQ(ReadDesktopEntryKey(text, "Type"), "Application");
  EXPECT_EQ(ReadDesktopEntryKey(text, "Exec"), "");
}

TEST(DesktopEntry, ExecArgumentsAreQuotedOnlyWhenTheyNeedIt) {
  struct Case {
    const char* arg;
    const char* quoted;
  } cases[] = {
      {"/usr/bin/notes", "/usr/bin/notes"},
      {"/home/ann/My Apps/notes", "\"/home/ann/My Apps/notes\""},
      {"", "\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"$(rm -rf ~)", "\"\\$(rm -rf ~)\""},
      {"`id`", "\"\\`id\\`\""},
      {"C:\\DOCS", "\"C:\\\\DOCS\""},
      {"100%", "100%%"},  // never a field code
      {"%u", "%%u"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteExecArgument(c.arg), c.quoted) << c.arg;
  // The Exec value is a string value too: its backslashes are escaped once more.
  EXPECT_EQ(EscapeValue(ExecValue({"/bin/prog", "a\\b"})), "/bin/prog \"a\\\\\\\\b\"");
}

TEST(DesktopEntry, EightBitTextBecomesUtf8AndBack) {
  const std::string latin1 = "Caf\xE9 \xC0 la carte";
  const std::string utf8 = Latin1ToUtf8(latin1);
  EXPECT_EQ(utf8, "Caf\xC3\xA9 \xC3\x80 la carte");
  EXPECT_EQ(Utf8ToLatin1(utf8), latin1);
  // The euro sign is in the code page; a smiley is not, nor a sequence cut short.
  EXPECT_EQ(Utf8ToLatin1("\xE2\x82\xAC \xF0\x9F\x99\x82 and \xC3"), "\x80 ? and ?");
  EXPECT_EQ(AsUtf8(utf8), utf8);  // already UTF-8: kept
  EXPECT_EQ(AsUtf8(latin1), utf8);
}

TEST(DesktopEntry, SlugsAreSafeFileNamesAndTellNamesApart) {
  EXPECT_EQ(Slug("Work"), "work");
  EXPECT_EQ(Slug("WORK"), Slug("work"));  // names are matched without regard to case
  const std::string names[] = {"My Work",
                               "My-Work",
                               "My_Work",
                               "../../x",
                               "a/b",
                               "..",
                               "",
                               "\n",
                               "Caf\xE9",
                               "Cafe",
                               std::string(200, 'a')};
  std::set<std::string> seen;
  for (const std::string& name : names) {
    const std::string slug = Slug(name);
    EXPECT_FALSE(slug.empty()) << name;
    EXPECT_LE(slug.size(), 49u) << name;
    EXPECT_EQ(slug.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos)
        << name;
    seen.insert(slug);
  }
  // "" and "\n" both clean to nothing and share a slug; every other name has its own.
  EXPECT_EQ(seen.size(), std::size(names) - 1);
}

class CommandMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("shell-map-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "c" / "Apps" / "My Tools");
    fs::create_directories(root / "bin");
    Touch(root / "c" / "Apps" / "notes.exe", false);
    Touch(root / "c" / "Apps" / "My Tools" / "run.exe", false);
    Touch(root / "bin" / "glintmark", true);
    Touch(root / "bin" / "ombrel", false);  // not executable: not a program
    platform::kernel::SetDriveMap({{2, (root / "c").string()}});
    setenv("GLINTMARK_OMBREL_PROGRAMS", (root / "bin").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("GLINTMARK_OMBREL_PROGRAMS");
    platform::kernel::ResetNameSpace();
    fs::remove_all(root);
  }
  static void Touch(const fs::path& p, bool executable) {
    std::ofstream(p) << "#!/bin/sh\n";
    ::chmod(p.c_str(), executable ? 0755 : 0644);
  }
  fs::path root;
};

TEST_F(CommandMapping, DosCommandLinesBecomeHostCommands) {
  const std::string c = (root / "c").string();
  struct Case {
    std::string dos;
    std::vector<std::string> argv;
  } cases[] = {
      {"C:\\APPS\\NOTES.EXE", {c + "/Apps/notes.exe"}},
      {"c:/apps/notes.exe C:\\APPS plain", {c + "/Apps/notes.exe", c + "/Apps", "plain"}},
      // Long names with spaces: the longest run of words that names a file.
      {"C:\\APPS\\MY TOOLS\\RUN.EXE -x", {c + "/Apps/My Tools/run.exe", "-x"}},
      {"\"C:\\APPS\\MY TOOLS\\RUN.EXE\" \"two words\"",
       {c + "/Apps/My Tools/run.exe", "two words"}},
      // One of this system's programs, wherever the DOS name says it is.
      {"GLINTMARK.EXE", {(root / "bin" / "glintmark").string()}},
      {"D:\\ANY\\Glintmark.exe C:\\APPS", {(root / "bin" / "glintmark").string(), c + "/Apps"}},
      // Not an executable there: an ordinary DOS name.
      {"C:\\OMBREL.EXE", {c + "/OMBREL.EXE"}},
      // A picture still to be made, in folders still to be made: a path on its drive.
      {"GLINTMARK.EXE C:\\NEW\\PIC.ICO",
       {(root / "bin" / "glintmark").string(), c + "/NEW/PIC.ICO"}},
      // Unmapped drive: kept as written.
      {"Q:\\X.EXE", {"Q:\\X.EXE"}},
      {"   ", {}},
  };
  for (const Case& k : cases) EXPECT_EQ(MapDosCommandLine(k.dos), k.argv) << k.dos;
  EXPECT_EQ(DefaultItemName("C:\\APPS\\NOTES.EXE /q"), "NOTES");
  EXPECT_EQ(DefaultItemName("C:\\APPS\\MY TOOLS\\RUN.EXE"), "RUN");
}

}  // namespace
