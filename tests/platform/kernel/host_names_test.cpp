// Host names in UTF-8 seen as DOS names in the platform's code page, and back: listing,
// case-blind opening, creating, names with characters the code page lacks, and the
// characters DOS forbids, which never reach the host.
#include <gtest/gtest.h>

#include <string>

#include "drive_fixture.h"
#include "platform/core/code_page.h"
#include "platform/kernel.h"
#include "platform/kernel/name_space.h"

namespace {

using kernel_test::DriveTest;
namespace kernel = platform::kernel;

const std::string kMark(1, static_cast<char>(platform::core::kReplacementMark));
const std::string kCafeUtf8 = "\xC3\xA9t\xC3\xA9 caf\xC3\xA9.gif";  // "été café.gif"
const std::string kCafe = "\xE9t\xE9 caf\xE9.gif";                  // the same in the code page
const std::string kNihonUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC.gif";      // two CJK characters

class HostNamesTest : public DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    tree.Write("Accents/" + kCafeUtf8, "cafe");
    tree.Write("Accents/" + kNihonUtf8, "nihon");
    tree.Write("Accents/caf\xE9-latin1.gif", "latin1 bytes on disk");
    tree.Write("Accents/what:ever.gif", "a host name no DOS name can give");
    tree.Write("Twins/\xE6\x97\xA5.gif", "one");
    tree.Write("Twins/\xE4\xB8\xAD.gif", "other");
    tree.MakeDir(
        "\xC3\x9C"
        "ber");  // "Über"
  }
  std::string ReadAll(const std::string& dos_name, std::string* reported = nullptr) {
    OFSTRUCT of{};
    const HFILE f = OpenFile(dos_name.c_str(), &of, OF_READ);
    if (f == HFILE_ERROR) return "<error " + std::to_string(of.nErrCode) + ">";
    char buffer[64] = {};
    const UINT n = _lread(f, buffer, sizeof buffer);
    _lclose(f);
    if (reported) *reported = of.szPathName;
    return std::string(buffer, n > sizeof buffer ? 0 : n);
  }
};

TEST_F(HostNamesTest, ListsHostNamesInTheCodePage) {
  const auto entries = kernel::ListDosDirectory("C:\\ACCENTS");
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  // The Latin-1 byte and the CJK characters show as the mark; "what:ever.gif" is left out.
  const std::vector<std::string> want = {"caf" + kMark + "-latin1.gif", kCafe,
                                         kMark + kMark + ".gif"};
  std::vector<std::string> sorted = want;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(names, sorted);
  // Folders too, and the current directory reports the code page's spelling.
  ASSERT_EQ(DosChangeDirectory("\\\xDC"
                               "BER"),
            0);
  EXPECT_EQ(kernel::CurrentDosDirectory(),
            "C:\\\xDC"
            "ber");
}

TEST_F(HostNamesTest, OpensAndCreatesByTheCodePagesNames) {
  struct Case {
    const char* what;
    std::string name;
    std::string contents;  // or "<error n>"
    std::string reported;
  } cases[] = {
      {"as listed", "C:\\Accents\\" + kCafe, "cafe", "C:\\Accents\\" + kCafe},
      {"upper-cased as a file list shows it", "C:\\ACCENTS\\\xC9T\xC9 CAF\xC9.GIF", "cafe",
       "C:\\Accents\\" + kCafe},
      {"a host path in the code page", tree.Path("Accents/") + kCafe, "cafe",
       "C:\\Accents\\" + kCafe},
      {"a name with the mark, alone in its folder", "C:\\Accents\\" + kMark + kMark + ".GIF",
       "nihon", "C:\\Accents\\" + kMark + kMark + ".gif"},
      {"the mark for a Latin-1 byte", "C:\\Accents\\CAF" + kMark + "-LATIN1.GIF",
       "latin1 bytes on disk", "C:\\Accents\\caf" + kMark + "-latin1.gif"},
      // Two names that look the same open neither, rather than the wrong one.
      {"a mark that fits two names", "C:\\Twins\\" + kMark + ".gif", "<error 2>", ""},
      {"a name that does not exist", "C:\\Accents\\" + kMark + ".gif", "<error 2>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reported;
    EXPECT_EQ(ReadAll(c.name, &reported), c.contents);
    if (!c.reported.empty()) {
      EXPECT_EQ(reported, c.reported);
    }
  }

  // A new name with an accent is made in UTF-8 on the host.
  OFSTRUCT of{};
  HFILE f = OpenFile("C:\\na\xEFve.txt", &of, OF_CREATE | OF_WRITE);
  ASSERT_NE(f, HFILE_ERROR);
  _lwrite(f, "x", 1);
  _lclose(f);
  EXPECT_EQ(tree.Read("na\xC3\xAFve.txt"), "x");
  EXPECT_STREQ(of.szPathName, "C:\\na\xEFve.txt");
  // A new name holding the mark cannot be given to the host.
  const std::size_t before = tree.CountEntries("Accents");
  EXPECT_EQ(OpenFile(("C:\\Accents\\new" + kMark + ".gif").c_str(), &of, OF_CREATE | OF_WRITE),
            HFILE_ERROR);
  EXPECT_EQ(tree.CountEntries("Accents"), before);
}

TEST_F(HostNamesTest, NamesWithCharactersDosForbidsAreRefused) {
  const std::size_t before = tree.CountEntries("");
  for (const char* bad :
       {"a*b.bmp", "a?b.bmp", "a:b.bmp", "a\"b.bmp", "a<b.bmp", "a>b.bmp", "a|b.bmp",
        "a\x01"
        "b.bmp",
        "tab\there.bmp", "ICONS\\a?\\b.bmp"}) {
    SCOPED_TRACE(bad);
    OFSTRUCT of{};
    EXPECT_EQ(OpenFile((std::string("C:\\") + bad).c_str(), &of, OF_CREATE | OF_WRITE),
              HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, kernel::kDosPathNotFound);
    if (!std::string(bad).starts_with("ICONS")) {
      EXPECT_FALSE(kernel::IsValidDosName(bad));
    }
  }
  EXPECT_EQ(tree.CountEntries(""), before);
  // Nor does an existing host name with them open through a DOS name.
  EXPECT_EQ(ReadAll("C:\\Accents\\what:ever.gif"), "<error 3>");
  EXPECT_TRUE(kernel::IsValidDosName("Long name (1), [x] & y.bmp"));
}

}  // namespace
