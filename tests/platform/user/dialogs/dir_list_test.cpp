// Directory lists over a temporary tree with mixed-case names mapped as drive C: and D::
// what each attribute lists, patterns matched the DOS way, paths that change the drive and
// directory and leave the pattern, the path shown, the entry handed back, and directories
// that do not exist or vanish.
#include <cstring>

#include "platform/kernel/name_space.h"
#include "tests/platform/kernel/temp_tree.h"
#include "tests/platform/user/dialogs/dialog_test_support.h"

namespace dialog_test {
namespace {

// Runs the directory-list calls on a temporary host tree mapped as drives and checks the lists,
// the path label and the caller's buffer. SetUp fills the tree, maps it and opens a dialog with
// two list boxes, a static and a combo box; List and Select wrap the calls for the list boxes. A
// successful List can change the current drive and directory, and later calls start from there, so
// the order of calls within a test matters.
constexpr BYTE kListBox = 0x83, kStatic = 0x82, kComboBox = 0x85;
constexpr UINT kDirsAndDrives = DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY;

class DirListTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    tree.Write("Smile.ico", "x");
    tree.Write("FROWN.ICO", "x");
    tree.Write("notes.txt", "x");
    tree.Write("README", "x");
    // A host name with a leading dot; no expected listing contains it, although it ends in .ico.
    tree.Write(".hidden.ico", "x");
    tree.Write("Icons/Sub Dir/deep.ico", "x");
    tree.Write("Icons/Happy.Ico", "x");
    tree.MakeDir("Archive.old");
    tree.Write("pics/Sunset.bmp", "x");
    platform::kernel::SetDriveMap({{2, tree.root()}, {3, tree.Path("pics")}});
    DosSelectDisk(2);
    Template t;
    t.items = {
        {5, 5, 60, 80, 1, WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY, kListBox, "",
         ""},
        {70, 5, 60, 80, 2, WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY, kListBox,
         "", ""},
        {5, 88, 150, 8, 3, WS_VISIBLE, kStatic, "", ""},
        {135, 5, 20, 50, 4, WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, kComboBox, "", ""},
    };
    resources.Add("DIRS", t);
    d = Open("DIRS");
    ASSERT_TRUE(IsWindow(d));
  }
  void TearDown() override {
    // SetUp may have stopped before a dialog existed, hence the check. The dialog goes first,
    // while the drives it lists are still mapped.
    if (IsWindow(d)) DestroyWindow(d);
    platform::kernel::ResetNameSpace();
    DialogTest::TearDown();
  }
  // Reads a list back through its messages. The defaults suit a list box; a combo box needs its
  // own pair of messages passed in.
  std::vector<std::string> Items(int id, UINT count = LB_GETCOUNT, UINT get = LB_GETTEXT) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendDlgItemMessage(d, id, count, 0, 0));
    for (int i = 0; i < n; ++i) {
      char buffer[300];
      SendDlgItemMessage(d, id, get, static_cast<WPARAM>(i), PointerParam(buffer));
      out.push_back(buffer);
    }
    return out;
  }
  std::string Shown() {
    char text[200];
    GetDlgItemText(d, 3, text, sizeof text);
    return text;
  }
  int List(const char* spec, int list, UINT attributes, std::string* left = nullptr) {
    // DlgDirList rewrites the specification in place, so it gets a writable copy; left receives
    // what remains of it.
    char buffer[120];
    std::strcpy(buffer, spec);
    int r = DlgDirList(d, buffer, list, 3, attributes);
    if (left) *left = buffer;
    return r;
  }
  std::string Select(int list, int index, BOOL* special) {
    SendDlgItemMessage(d, list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    char buffer[120];
    std::memset(buffer, '#', sizeof buffer);
    *special = DlgDirSelect(d, buffer, list);
    return buffer;
  }

  kernel_test::TempTree tree;
  HWND d = 0;
};

using Names = std::vector<std::string>;

TEST_F(DirListTest, AttributesChooseFilesOrDirectoriesAndDrives) {
  // The pattern filters files only, so directories and drives appear even with "*.ICO".
  // DDL_EXCLUSIVE drops the ordinary files; DDL_DIRECTORY alone keeps them. A pattern that matches
  // nothing still returns TRUE with an empty list.
  struct Case {
    const char* spec;
    UINT attributes;
    Names listed;
  } const table[] = {
      {"*.ICO", 0, {"FROWN.ICO", "SMILE.ICO"}},
      {"*.ico", 0, {"FROWN.ICO", "SMILE.ICO"}},
      {"*.*", 0, {"FROWN.ICO", "NOTES.TXT", "README", "SMILE.ICO"}},
      {"*.", 0, {"README"}},  // names without an extension
      {"S?ILE.*", 0, {"SMILE.ICO"}},
      {"readme", 0, {"README"}},  // a name without a dot matches "name."
      {"*.ICO", kDirsAndDrives, {"[-C-]", "[-D-]", "[ARCHIVE.OLD]", "[ICONS]", "[PICS]"}},
      {"*.ICO", DDL_DIRECTORY, {"[ARCHIVE.OLD]", "[ICONS]", "[PICS]", "FROWN.ICO", "SMILE.ICO"}},
      {"[*", 0, {}},
      {"*.BMP", 0, {}},
  };
  for (const Case& c : table) {
    EXPECT_EQ(List(c.spec, 1, c.attributes), TRUE) << c.spec;
    EXPECT_EQ(Items(1), c.listed) << c.spec << " " << c.attributes;
    EXPECT_EQ(Shown(), "C:\\");
  }
}

TEST_F(DirListTest, PathPartChangesDriveAndDirectoryAndLeavesThePattern) {
  std::string left;
  ASSERT_EQ(List("icons\\*.ico", 1, 0, &left), TRUE);
  EXPECT_EQ(left, "*.ico");
  EXPECT_EQ(Shown(), "C:\\ICONS");
  EXPECT_EQ(Items(1), Names({"HAPPY.ICO"}));
  ASSERT_EQ(List("*.ico", 2, kDirsAndDrives), TRUE);
  // The current directory is now ICONS, so the parent entry appears, which the root listings don't
  // have. The pattern left in the buffer is relative to that directory.
  EXPECT_EQ(Items(2), Names({"[-C-]", "[-D-]", "[..]", "[SUB DIR]"}));
  // A directory chosen from the list, then the parent and a drive.
  ASSERT_EQ(List("Sub Dir\\", 1, 0, &left), TRUE);
  // A path that ends in a backslash has no pattern of its own, and "*.*" is filled in.
  EXPECT_EQ(left, "*.*");
  EXPECT_EQ(Shown(), "C:\\ICONS\\SUB DIR");
  EXPECT_EQ(Items(1), Names({"DEEP.ICO"}));
  // Two levels up from C:\ICONS\SUB DIR is the root.
  ASSERT_EQ(List("..\\..\\", 1, 0), TRUE);
  EXPECT_EQ(Shown(), "C:\\");
  ASSERT_EQ(List("D:", 1, 0, &left), TRUE);
  EXPECT_EQ(DosGetCurrentDisk(), 3);
  EXPECT_EQ(Shown(), "D:\\");
  EXPECT_EQ(Items(1), Names({"SUNSET.BMP"}));
  // A whole directory named without a pattern, and "." for where we are.
  ASSERT_EQ(List("C:\\ICONS", 1, 0), TRUE);
  EXPECT_EQ(Shown(), "C:\\ICONS");
  ASSERT_EQ(List(".", 1, 0), TRUE);
  EXPECT_EQ(Shown(), "C:\\ICONS");
}

TEST_F(DirListTest, MissingDriveOrDirectoryChangesNothing) {
  // Moves away from the root first, so that a failed call which reset the directory would be
  // noticed.
  ASSERT_EQ(List("icons\\*.ico", 1, 0), TRUE);
  struct Case {
    const char* spec;
  } const table[] = {{"Q:*.*"}, {"nowhere\\*.ico"}, {"C:\\nowhere\\deeper\\*.*"}};
  for (const Case& c : table) {
    std::string left;
    EXPECT_EQ(List(c.spec, 1, 0, &left), FALSE) << c.spec;
    EXPECT_EQ(left, c.spec);
    EXPECT_EQ(DosGetCurrentDisk(), 2);
    char dir[64];
    DosGetCurrentDirectory(0, dir, sizeof dir);
    // DosGetCurrentDirectory leaves out the drive and the leading backslash, and keeps the case of
    // the host name, unlike the label.
    EXPECT_STREQ(dir, "Icons");
  }
}

TEST_F(DirListTest, SelectionGivesTheFormAPathIsBuiltFrom) {
  ASSERT_EQ(List("*.ICO", 1, kDirsAndDrives), TRUE);
  ASSERT_EQ(List("*.ICO", 2, 0), TRUE);
  BOOL special = -1;
  // The sorted list holds the two drives, then ARCHIVE.OLD, ICONS and PICS, so index 0 is "[-C-]"
  // and index 3 is "[ICONS]". The brackets go, and a directory gains a backslash so that a file
  // name or pattern can be appended.
  EXPECT_EQ(Select(1, 0, &special), "C:");
  EXPECT_EQ(special, TRUE);
  EXPECT_EQ(Select(1, 3, &special), "ICONS\\");
  EXPECT_EQ(special, TRUE);
  EXPECT_EQ(Select(2, 1, &special), "SMILE.ICO");
  EXPECT_EQ(special, FALSE);
  // Index -1 clears the selection; without one the call returns FALSE and leaves the buffer as it
  // was.
  SendDlgItemMessage(d, 2, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  char buffer[8] = "keep";
  EXPECT_EQ(DlgDirSelect(d, buffer, 2), FALSE);
  EXPECT_STREQ(buffer, "keep");
  // What comes back enters the directory.
  std::string entry = Select(1, 3, &special);
  ASSERT_EQ(List(entry.c_str(), 1, kDirsAndDrives), TRUE);
  EXPECT_EQ(Shown(), "C:\\ICONS");
}

// Host names are UTF-8: the list shows them in the code page, upper-cased there ("é" as
// "É"), and the chosen entry opens the file.
TEST_F(DirListTest, HostNamesInUtf8AreListedInTheCodePage) {
  tree.Write("Accents/\xC3\xA9t\xC3\xA9 caf\xC3\xA9.gif", "cafe");
  tree.Write("Accents/\xC5\x93uvre.gif", "oeuvre");  // an oe ligature, 0x9C in the code page
  ASSERT_EQ(List("ACCENTS\\*.GIF", 1, 0), TRUE);
  EXPECT_EQ(Items(1), Names({"\x8CUVRE.GIF", "\xC9T\xC9 CAF\xC9.GIF"}));
  BOOL special = TRUE;
  const std::string chosen = Select(1, 1, &special);
  EXPECT_FALSE(special);
  OFSTRUCT of{};
  // Opens by bare name, which works because List has made ACCENTS the current directory.
  const HFILE f = OpenFile(chosen.c_str(), &of, OF_READ);
  ASSERT_NE(f, HFILE_ERROR) << chosen;
  char text[8] = {};
  EXPECT_EQ(_lread(f, text, 4), 4u);
  _lclose(f);
  EXPECT_STREQ(text, "cafe");
  // The upper-case name found the file, yet the full path comes back with the host's case,
  // converted to the code page.
  EXPECT_STREQ(of.szPathName, "C:\\Accents\\\xE9t\xE9 caf\xE9.gif");
}

TEST_F(DirListTest, LongNamesAreCutToTheSelectionBuffer) {
  tree.MakeDir(std::string(200, 'L'));
  ASSERT_EQ(List("*.*", 1, DDL_EXCLUSIVE | DDL_DIRECTORY), TRUE);
  const int at = static_cast<int>(
      SendDlgItemMessage(d, 1, LB_FINDSTRING, static_cast<WPARAM>(-1), PointerParam("[LLL")));
  ASSERT_GE(at, 0);
  SendDlgItemMessage(d, 1, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  char buffer[130];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(DlgDirSelect(d, buffer, 1), TRUE);
  // DlgDirSelect takes no buffer size, so the name is cut to a fixed limit: 119 characters and a
  // terminator fill bytes 0 to 119, and byte 120 must keep its filler.
  EXPECT_EQ(std::strlen(buffer), 119u);
  EXPECT_EQ(buffer[120], '#');
}

TEST_F(DirListTest, VanishedDirectoryListsNothing) {
  ASSERT_EQ(List("icons\\sub dir\\*.*", 1, 0), TRUE);
  // Removed behind the program's back while it is the current directory. DlgDirList still succeeds
  // with an empty list, whereas LB_DIR sent directly reports LB_ERR.
  std::filesystem::remove_all(tree.Path("Icons/Sub Dir"));
  EXPECT_EQ(List("*.*", 1, DDL_DIRECTORY), TRUE);
  EXPECT_TRUE(Items(1).empty());
  EXPECT_EQ(SendDlgItemMessage(d, 1, LB_DIR, 0, PointerParam("*.*")), LB_ERR);
}

TEST_F(DirListTest, ComboBoxDirectoryList) {
  char buffer[32] = "*.ICO";
  ASSERT_EQ(DlgDirListComboBox(d, buffer, 4, 3, kDirsAndDrives), TRUE);
  EXPECT_EQ(Items(4, CB_GETCOUNT, CB_GETLBTEXT),
            Names({"[-C-]", "[-D-]", "[ARCHIVE.OLD]", "[ICONS]", "[PICS]"}));
  // Index 1 is "[-D-]", which comes back as "D:".
  SendDlgItemMessage(d, 4, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(DlgDirSelectComboBox(d, buffer, 4), TRUE);
  EXPECT_STREQ(buffer, "D:");
}

}  // namespace
}  // namespace dialog_test
