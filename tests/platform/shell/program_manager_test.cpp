// The shell's stand-in as a program meets it on the headless host: found by its class,
// groups as the children of its first child, and execute commands posted in a shareable
// block, exactly as the icon editor posts them, that become desktop menu entries which the
// desktop's own validator accepts.
#include "platform/shell/program_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "platform/kernel/name_space.h"
#include "platform/shell/desktop_entry.h"
#include "platform/shell/menu_store.h"
#include "platform/user/test_session.h"

namespace {
namespace fs = std::filesystem;
using namespace platform::shell;

struct CommandResult {
  // Stays -1 when the pipe cannot be opened, and is set to -1 again when the process ends by a
  // signal, so neither case can pass for exit code 0.
  int status = -1;
  std::string output;
};

CommandResult RunCommand(const std::string& command) {
  CommandResult r;
  // Standard error is folded into the output, so a validator message or a Python traceback ends up
  // in the text the tests compare.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  std::array<char, 512> buffer;
  // Reading runs until fread returns 0, before pclose: closing the pipe early could kill a command
  // that is still writing.
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    r.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Single quotes keep spaces, dollar signs and parentheses from the command shell. This holds for
// paths that contain no single quote themselves.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every regular file under a folder, relative to it.
std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> out;
  // With the error code, a folder that does not exist yields the end iterator instead of an
  // exception, so it reads as an empty set.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) out.insert(fs::relative(it->path(), root).string());
  return out;
}

// A 766-byte, 32 by 32, 16-colour icon file: the top left quarter red, the top right blue,
// the bottom left transparent (mask set, black), the bottom right inverting white (mask
// set, white), which shows black on a white background.
std::vector<std::uint8_t> SampleIcon() {
  std::vector<std::uint8_t> b;
  // Values are written low byte first, as the icon format wants: 744 is 0x02E8 and becomes E8 02
  // 00 00.
  auto u16 = [&](unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
  };
  auto u32 = [&](unsigned v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  u16(0);
  u16(1);
  u16(1);  // directory: one icon
  // Width, height, number of colours and a reserved zero of the single directory entry.
  b.insert(b.end(), {32, 32, 16, 0});
  u16(1);
  u16(4);
  // Size of the image data: 40 header bytes, 64 for the palette, 512 for the pixels (32 rows of 16
  // bytes) and 128 for the mask (32 rows of 4 bytes).
  u32(744);
  // Offset of the image data: 6 bytes of directory header plus one 16-byte entry.
  u32(22);
  u32(40);
  u32(32);
  // The height is doubled because the header counts the colour rows and the mask rows together.
  u32(64);
  u16(1);
  u16(4);
  u32(0);
  u32(640);
  u32(0);
  u32(0);
  u32(16);
  u32(0);
  // Only four colours are used; the other twelve entries are zero-filled but must still be
  // written, since a 4-bit image without a colour count has 16 palette entries.
  const unsigned palette[16] = {0x000000, 0xFF0000, 0x0000FF, 0xFFFFFF};
  for (unsigned c : palette) {
    // Palette entries are stored blue, green, red, zero, so red 0xFF0000 becomes 00 00 FF 00.
    b.push_back(c & 0xFF);
    b.push_back((c >> 8) & 0xFF);
    b.push_back(c >> 16);
    b.push_back(0);
  }
  for (int row = 31; row >= 0; --row)  // bottom-up
    for (int x = 0; x < 32; x += 2) {
      // Row 0 is the top of the picture. Pixel 0 of row 0 gets index 1 (red), pixel 31 of row 0
      // index 2 (blue), pixel 0 of row 31 index 0 and pixel 31 of row 31 index 3.
      auto index = [&](int px) { return row < 16 ? (px < 16 ? 1 : 2) : (px < 16 ? 0 : 3); };
      // Two pixels share a byte with the left one in the high half. The colour changes at column
      // 16, an even column, so both halves are equal, as in 0x11 or 0x22.
      b.push_back(static_cast<std::uint8_t>(index(x) << 4 | index(x + 1)));
    }
  // One mask bit per pixel makes 32 bits a row, which already fills the four-byte row alignment.
  // Set bits cover the lower half, where the colour then decides between transparent and
  // inverting.
  for (int row = 31; row >= 0; --row) u32(row < 16 ? 0x00000000u : 0xFFFFFFFFu);
  return b;
}

// Gives a test its own folders, environment, drive map and client window. The session is a member,
// so it exists before SetUp runs and is still there during TearDown.
class ProgramManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    root = fs::temp_directory_path() / ("shell-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(root);
    for (const char* d : {"data", "config", "c/ICONS", "c/APPS", "home"})
      fs::create_directories(root / d);
    // Only variables that are set get an entry; a missing entry later tells TearDown to unset the
    // variable rather than make it empty.
    for (const char* name : kMovedVariables)
      if (const char* v = std::getenv(name)) saved[name] = v;
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    // Drives count from zero for A, so 2 is drive C and C:\APPS\NOTES.EXE leads to
    // c/APPS/notes.exe in the tree.
    platform::kernel::SetDriveMap({{2, (root / "c").string()}});
    const auto icon = SampleIcon();
    // 22 bytes of directory plus 744 of image data.
    ASSERT_EQ(icon.size(), 766u);
    std::ofstream(root / "c/ICONS/notes.ico", std::ios::binary)
        .write(reinterpret_cast<const char*>(icon.data()),
               static_cast<std::streamsize>(icon.size()));
    std::ofstream(root / "c/APPS/notes.exe") << "x";

    WNDCLASS wc{};
    wc.lpfnWndProc = ClientProc;
    wc.lpszClassName = "ShellTestClient";
    ASSERT_TRUE(RegisterClass(&wc));
    client = CreateWindow("ShellTestClient", "Editor", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0,
                          session.Instance(), nullptr);
    ASSERT_TRUE(client);
    // The list is static and outlives a fixture, so answers from an earlier test in the same
    // process have to be dropped here.
    Acks().clear();
  }
  void TearDown() override {
    platform::kernel::ResetNameSpace();
    fs::remove_all(root);
    for (const char* name : kMovedVariables) {
      auto it = saved.find(name);
      if (it == saved.end())
        unsetenv(name);
      else
        setenv(name, it->second.c_str(), 1);
    }
  }

  // One message received by the client: the window that sent it and its raw lparam, or -1 in
  // lparam for a terminate.
  struct Ack {
    HWND server;
    LPARAM lparam;
  };
  // Static because ClientProc is a plain window procedure without a fixture object to store into.
  static std::vector<Ack>& Acks() {
    static std::vector<Ack> acks;
    return acks;
  }
  static LRESULT ClientProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DDE_ACK || message == WM_DDE_TERMINATE) {
      // The sender's window handle travels in wparam. A terminate has no payload to keep, so -1
      // marks it apart from the acknowledgements.
      Acks().push_back({static_cast<HWND>(wparam), message == WM_DDE_ACK ? lparam : -1});
      return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
  }

  // What the editor does: the command in a new shareable movable block, posted to the
  // window of class "Progman" with the owner window and the block in the high word.
  HGLOBAL Post(const std::string& text, DWORD block_size = 401) {
    HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, block_size);
    char* p = static_cast<char*>(GlobalLock(block));
    EXPECT_NE(p, nullptr);
    // Zeroing the whole block first ends the text with a zero however short it is: 19 characters
    // in a block of 101 bytes leave 82 zeros.
    std::memset(p, 0, block_size);
    // The copy stops one byte before the end, so a text longer than the block is cut and still
    // terminated.
    std::memcpy(p, text.data(), std::min<std::size_t>(text.size(), block_size - 1));
    GlobalUnlock(block);
    HWND progman = FindWindow("Progman", nullptr);
    EXPECT_TRUE(progman);
    EXPECT_TRUE(PostMessage(progman, WM_DDE_EXECUTE, client, MAKELONG(0, block)));
    // Pumping delivers the command and also the answer posted back, so Acks is up to date on
    // return. The shell may have freed the block by then, so callers should treat the handle as a
    // value to compare until they know who owns it.
    session.Pump();
    return block;
  }
  // Posts and returns whether the answer said "carried out".
  bool Execute(const std::string& text) {
    const std::size_t before = Acks().size();
    // The block is sized to the text plus its final zero, so long commands are not cut at the
    // default of 401 bytes.
    HGLOBAL block = Post(text, static_cast<DWORD>(text.size() + 1));
    EXPECT_EQ(Acks().size(), before + 1) << "one answer per execute";
    // EXPECT_EQ does not leave the function, and back() on an empty list would be undefined.
    if (Acks().size() != before + 1) return false;
    // The answer carries the block's handle in its high word, which ties it to this command and
    // not to another one.
    EXPECT_EQ(HIWORD(static_cast<DWORD>(Acks().back().lparam)), block);
    return LOWORD(static_cast<DWORD>(Acks().back().lparam)) == DDE_FACK;
  }

  std::vector<std::string> GroupNames() {
    std::vector<std::string> names;
    HWND progman = FindWindow("Progman", nullptr);
    // The groups are not direct children of the found window but sit one level deeper, under its
    // first child.
    HWND holder = GetWindow(progman, GW_CHILD);
    // Siblings are walked from the front of the stacking order to the back, so the result shows
    // which group is in front as well as which groups exist.
    for (HWND g = GetWindow(holder, GW_CHILD); g; g = GetWindow(g, GW_HWNDNEXT)) {
      char text[100] = {};
      GetWindowText(g, text, sizeof text);
      names.push_back(text);
    }
    return names;
  }

  // The application menu as a desktop builds it from our files (and nothing of the
  // machine's own): one line a submenu or entry, indented by depth.
  std::string MenuTree() {
    // The stream does not create folders, so config/menus must already be there: call this only
    // after a group has been written.
    std::ofstream(root / "config/menus/applications.menu")
        << "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
           "<Menu><Name>Applications</Name><DefaultAppDirs/><DefaultDirectoryDirs/>"
           "<DefaultMergeDirs/></Menu>\n";
    // The root menu's own name is not printed. A group therefore appears unindented as "menu
    // Work", with its items two spaces deeper.
    const std::string script =
        "import os, xdg.Menu\n"
        "def walk(menu, depth):\n"
        "    for e in menu.getEntries():\n"
        "        if isinstance(e, xdg.Menu.Menu):\n"
        "            print('  ' * depth + 'menu ' + e.getName()); walk(e, depth + 1)\n"
        "        elif isinstance(e, xdg.Menu.MenuEntry):\n"
        "            d = e.DesktopEntry\n"
        "            print('  ' * depth + 'entry ' + d.getName() + ' -> ' + d.getExec())\n"
        "walk(xdg.Menu.parse(os.environ['XDG_CONFIG_HOME'] + '/menus/applications.menu'), 0)\n";
    std::ofstream(root / "walk.py") << script;
    // The system-wide search folders point nowhere, while XDG_DATA_HOME and XDG_CONFIG_HOME are
    // inherited from SetUp, so only the test's own files can show up.
    return RunCommand("XDG_DATA_DIRS=/nonexistent XDG_CONFIG_DIRS=/nonexistent /usr/bin/python3 " +
                      Quote(root / "walk.py"))
        .output;
  }

  // Builds a separate store over the same two folders instead of asking the shell for its own, so
  // the checks do not depend on that object.
  MenuStore Store() const { return MenuStore({root / "data", root / "config"}); }
  fs::path Applications() const { return root / "data/applications"; }

  static void ExpectValid(const fs::path& file) {
    CommandResult r = RunCommand("desktop-file-validate " + Quote(file));
    EXPECT_EQ(r.status, 0) << file << "\n" << r.output;
    // The validator can exit with 0 after printing mere warnings, so the exit code alone is not
    // enough.
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("warning:"), std::string::npos) << r.output;
  }

  // SetUp saves and TearDown restores exactly these names; another variable changed by a test has
  // to be added here or it leaks into later tests.
  static constexpr const char* kMovedVariables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"};
  std::map<std::string, std::string> saved;
  fs::path root;
  platform::user::TestSession session;
  HWND client = 0;
};

TEST_F(ProgramManagerTest, FoundByClassHiddenWithTheGroupsOnDiskInOrder) {
  // The groups are written out of order and before the window is first looked up, so the sorted
  // list below cannot come from the order of creation.
  for (const char* g : {"Gamma", "Alpha", "Beta"}) ASSERT_TRUE(Store().WriteGroup(g));
  HWND progman = FindWindow("Progman", nullptr);
  ASSERT_TRUE(progman);
  EXPECT_FALSE(IsWindowVisible(progman));
  EXPECT_EQ(FindWindow("PROGMAN", "Program Manager"), progman) << "the same window, found again";
  // The class matches here, so it is the title alone that rules the window out.
  EXPECT_EQ(FindWindow("Progman", "Something Else"), 0);
  EXPECT_EQ(FindWindow("NoSuchClass", nullptr), 0);
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  // The programs' windows stay in front of it.
  EXPECT_EQ(GetWindow(client, GW_HWNDFIRST), client);
}

TEST_F(ProgramManagerTest, TheEditorsTwoCommandsMakeAValidMenuEntry) {
  const std::string icon_path = "C:\\ICONS\\NOTES.ICO";
  // The two commands go in separate blocks, so the second relies on the shell remembering the
  // group from the first.
  HGLOBAL group_block = Post("[CreateGroup(Work)]", 101);
  HGLOBAL item_block = Post("[AddItem(C:\\APPS\\NOTES.EXE,Notes," + icon_path + ",0)]", 401);
  ASSERT_EQ(Acks().size(), 2u);
  HWND progman = FindWindow("Progman", nullptr);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Acks()[i].server, progman);
    EXPECT_EQ(LOWORD(static_cast<DWORD>(Acks()[i].lparam)), DDE_FACK);
  }
  EXPECT_EQ(HIWORD(static_cast<DWORD>(Acks()[0].lparam)), group_block);
  // The editor hands its blocks over and never frees them: the shell did.
  EXPECT_EQ(GlobalFlags(group_block), GMEM_INVALID_HANDLE);
  // No conversation was opened with WM_DDE_INITIATE here, which is why the blocks belong to the
  // shell; inside a conversation the client keeps them.
  EXPECT_EQ(GlobalFlags(item_block), GMEM_INVALID_HANDLE);
  EXPECT_EQ(GroupNames(), std::vector<std::string>{"Work"});

  const fs::path desktop = Store().DesktopFile("Work", "Notes");
  const fs::path directory = Store().DirectoryFile("Work");
  const fs::path menu = Store().MenuFile("Work");
  const fs::path png = Store().IconFile("Work", "Notes");
  EXPECT_EQ(desktop.parent_path(), Applications());
  EXPECT_EQ(menu.parent_path(), root / "config/menus/applications-merged");
  EXPECT_EQ(directory.parent_path(), root / "data/desktop-directories");
  EXPECT_EQ(png.parent_path(), root / "data/icons/hicolor/32x32/apps");
  ExpectValid(desktop);
  ExpectValid(directory);

  const std::string text = ReadFile(desktop);
  EXPECT_EQ(ReadDesktopEntryKey(text, "Type"), "Application");
  EXPECT_EQ(ReadDesktopEntryKey(text, "Name"), "Notes");
  // The upper-case DOS name has to be resolved to the spelling on disk, notes.exe, because host
  // file names may be case-sensitive.
  EXPECT_EQ(ReadDesktopEntryKey(text, "Exec"), (root / "c/APPS/notes.exe").string());
  // The key holds the icon's bare name without folder or extension, which a desktop looks up in
  // the hicolor theme folders.
  EXPECT_EQ(ReadDesktopEntryKey(text, "Icon"), png.stem().string());
  const std::string category = ReadDesktopEntryKey(text, "Categories");
  // Categories is a list, and its values end with a semicolon even when there is only one.
  EXPECT_EQ(category, MenuStore::Category("Work") + ";");
  // The submenu takes exactly that category and is named by the .directory file.
  const std::string menu_text = ReadFile(menu);
  EXPECT_NE(menu_text.find("<Category>" + MenuStore::Category("Work") + "</Category>"),
            std::string::npos);
  EXPECT_NE(menu_text.find("<Directory>" + directory.filename().string() + "</Directory>"),
            std::string::npos);
  EXPECT_EQ(ReadDesktopEntryKey(ReadFile(directory), "Name"), "Work");
  // A freedesktop menu reader, given a desktop's base menu that merges the usual folders,
  // finds the entry in a submenu named after the group.
  EXPECT_EQ(MenuTree(),
            "menu Work\n  entry Notes -> " + (root / "c/APPS/notes.exe").string() + "\n");

  // Another decoder reads the picture: red and blue opaque, the transparent quarter clear,
  // the inverting quarter as it shows on white.
  CommandResult pixels = RunCommand(
      "/usr/bin/python3 -c \"import sys; from PIL import Image; im = "
      "Image.open(sys.argv[1]).convert('RGBA');"
      "print(im.size, *(im.getpixel(p) for p in [(0, 0), (31, 0), (0, 31), (31, 31)]))\" " +
      Quote(png));
  // One pixel from each quarter. The last one has a white colour and a set mask bit, so it inverts
  // the background and comes out as opaque black.
  EXPECT_EQ(pixels.output,
            "(32, 32) (255, 0, 0, 255) (0, 0, 255, 255) (0, 0, 0, 0) (0, 0, 0, 255)\n");
  // Nothing was written anywhere else.
  EXPECT_EQ(FilesUnder(root / "home"), std::set<std::string>{});
}

TEST_F(ProgramManagerTest, HostileNamesStayInTheirFolderAndAddNoKeys) {
  // The name is quoted so that its space and dots reach the shell unchanged; the group keeps this
  // title while its files get a harmless name.
  ASSERT_TRUE(Execute("[CreateGroup(\"../../Evil Group\")]"));
  const char* descriptions[] = {
      "../../x",
      "..\\..\\..\\x",
      "/etc/passwd",
      "two\nType=Link\nURL=http://example.invalid",
      "cr\r\nExec=rm -rf ~",
      "   ",  // nothing left: named after the program
      "back\\slash %u ; $HOME `id`",
  };
  for (const char* d : descriptions) {
    SCOPED_TRACE(d);
    // Both arguments are quoted, since the parentheses of $(id) would otherwise end the argument
    // list and the newlines and spaces must arrive as given.
    ASSERT_TRUE(Execute(std::string("[AddItem(\"C:\\APPS\\NOTES.EXE $(id) %f\",\"") + d + "\")]"));
  }
  // The scan starts at the root of the whole tree, so a file that landed in home or beside the
  // expected folders is noticed too.
  const std::set<std::string> files = FilesUnder(root);
  std::size_t entries = 0;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const bool known = f.starts_with("data/applications/") ||
                       f.starts_with("data/desktop-directories/") ||
                       f.starts_with("config/menus/applications-merged/") || f.starts_with("c/");
    EXPECT_TRUE(known);
    if (!f.starts_with("data/applications/")) continue;
    ++entries;
    // The prefix test above would also accept a subfolder; comparing the parent makes sure a slash
    // in a name created none.
    EXPECT_EQ(fs::path(f).parent_path(), "data/applications");
    ExpectValid(root / f);
    // Exactly the keys we write, each on one line.
    std::istringstream lines(ReadFile(root / f));
    std::vector<std::string> keys;
    for (std::string line; std::getline(lines, line);)
      if (line != "[Desktop Entry]") keys.push_back(line.substr(0, line.find('=')));
    // A newline that survived in a description would add a Type, URL or second Exec line to this
    // list. There is no Icon key because the commands name no icon.
    EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Version", "Name", "Exec", "Categories"}));
    // The arguments reach the program as written: no substitution, no field codes.
    CommandResult exec = RunCommand(
        "/usr/bin/python3 -c \"import sys,configparser;c=configparser.RawConfigParser();"
        "c.optionxform=str;c.read(sys.argv[1]);print(c['Desktop Entry']['Exec'])\" " +
        Quote(root / f));
    // The raw parser shows the value as stored. $(id) is first quoted as "\$(id)", then escaping
    // the value doubles the backslash; %f becomes %%f and needs no quotes.
    EXPECT_EQ(exec.output, (root / "c/APPS/notes.exe").string() + " \"\\\\$(id)\" %%f\n");
  }
  // Equal counts show that no two descriptions were mapped to the same file, which would have
  // replaced an entry.
  EXPECT_EQ(entries, std::size(descriptions));
  EXPECT_EQ(GroupNames(), std::vector<std::string>{"../../Evil Group"});
  // The newline did not survive into the name: it reads back as one line of text.
  EXPECT_EQ(
      ReadDesktopEntryKey(ReadFile(Store().DesktopFile("../../Evil Group",
                                                       "two Type=Link URL=http://example.invalid")),
                          "Name"),
      "two Type=Link URL=http://example.invalid");
  EXPECT_TRUE(fs::exists(Store().DesktopFile("../../Evil Group", "NOTES")));
  // The desktop's menu shows them all in the one submenu, under the names as given.
  const std::string tree = MenuTree();
  EXPECT_TRUE(tree.starts_with("menu ../../Evil Group\n")) << tree;
  EXPECT_NE(tree.find("  entry /etc/passwd -> "), std::string::npos) << tree;
  std::size_t listed = 0;
  for (std::size_t at = tree.find("  entry "); at != std::string::npos;
       at = tree.find("  entry ", at + 1))
    ++listed;
  // Counting the lines catches an entry that validates as a file but is dropped or merged by the
  // menu reader.
  EXPECT_EQ(listed, std::size(descriptions));
}

TEST_F(ProgramManagerTest, MissingOrBrokenIconsStillMakeTheItemWithoutAPicture) {
  ASSERT_TRUE(Execute("[CreateGroup(Work)]"));
  std::ofstream(root / "c/ICONS/broken.ico") << "not an icon";
  // Opening a pipe for reading waits for a writer, and none ever comes, so the shell must check
  // the file type before it opens the icon or this test hangs.
  ASSERT_EQ(::mkfifo((root / "c/ICONS/pipe.ico").c_str(), 0644), 0);  // reading it would block
  const char* icons[] = {"C:\\ICONS\\MISSING.ICO",
                         "C:\\ICONS\\BROKEN.ICO",
                         "C:\\ICONS\\PIPE.ICO",
                         "C:\\ICONS",
                         "Q:\\NO.ICO",
                         ""};
  int n = 0;
  for (const char* icon : icons) {
    SCOPED_TRACE(icon);
    // A new name for each icon keeps an item from replacing the one before, whose missing picture
    // would then go unchecked.
    const std::string name = "Item" + std::to_string(n++);
    ASSERT_TRUE(Execute("[AddItem(C:\\APPS\\NOTES.EXE," + name + "," + icon + ",0)]"));
    const fs::path desktop = Store().DesktopFile("Work", name);
    ExpectValid(desktop);
    // A key that is absent reads as an empty string, so this covers an entry without an Icon line.
    EXPECT_EQ(ReadDesktopEntryKey(ReadFile(desktop), "Icon"), "");
    EXPECT_FALSE(fs::exists(Store().IconFile("Work", name)));
  }
}

TEST_F(ProgramManagerTest, RepeatedItemsAndGroupsReplaceInsteadOfDuplicating) {
  ASSERT_TRUE(Execute("[CreateGroup(Work)]"));
  ASSERT_TRUE(Execute("[AddItem(C:\\APPS\\NOTES.EXE,Notes,C:\\ICONS\\NOTES.ICO,0)]"));
  // Makes sure there is a picture to lose; without it the check after the replacement would pass
  // for the wrong reason.
  ASSERT_TRUE(fs::exists(Store().IconFile("Work", "Notes")));
  // Same group under another case, same item under another case, a new command, no icon.
  ASSERT_TRUE(Execute("[CreateGroup(WORK)][AddItem(C:\\APPS\\NOTES.EXE /n,NOTES)]"));
  // The group keeps its first spelling although WORK was sent later, whereas the item below takes
  // the newest one, NOTES.
  EXPECT_EQ(GroupNames(), std::vector<std::string>{"Work"});
  const std::set<std::string> entries = FilesUnder(Applications());
  // Checked before begin() is dereferenced, which an empty set would not allow.
  ASSERT_EQ(entries.size(), 1u);
  const std::string text = ReadFile(Applications() / *entries.begin());
  EXPECT_EQ(ReadDesktopEntryKey(text, "Exec"), (root / "c/APPS/notes.exe").string() + " /n");
  EXPECT_EQ(ReadDesktopEntryKey(text, "Name"), "NOTES");
  EXPECT_EQ(ReadDesktopEntryKey(text, "Icon"), "");
  EXPECT_FALSE(fs::exists(Store().IconFile("Work", "Notes"))) << "the old picture went with it";
  EXPECT_EQ(FilesUnder(root / "data/desktop-directories").size(), 1u);
}

TEST_F(ProgramManagerTest, ItemsGoToTheGroupNamedLastAndGroupsCanBeShownAndDeleted) {
  ASSERT_TRUE(Execute("[CreateGroup(Alpha)][CreateGroup(Beta)]"));
  // Groups created in a running session go to the front, unlike groups found on disk at the start,
  // which are listed by name.
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Beta", "Alpha"})) << "the newest in front";
  // Beta was created last, so the item reaches Alpha only because ShowGroup makes its group the
  // current one, here under another case.
  ASSERT_TRUE(Execute("[ShowGroup(alpha,1)][AddItem(C:\\APPS\\NOTES.EXE,Notes)]"));
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_TRUE(fs::exists(Store().DesktopFile("Alpha", "Notes")));
  EXPECT_FALSE(fs::exists(Store().DesktopFile("Beta", "Notes")));

  ASSERT_TRUE(Execute("[DeleteGroup(Alpha)]"));
  EXPECT_EQ(GroupNames(), std::vector<std::string>{"Beta"});
  // Deleting the group takes its item's entry along, not just the menu and directory files.
  EXPECT_EQ(FilesUnder(Applications()), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(Store().MenuFile("Alpha")));
  EXPECT_FALSE(fs::exists(Store().DirectoryFile("Alpha")));
  EXPECT_TRUE(fs::exists(Store().MenuFile("Beta")));
  // A later session finds what is left.
  EXPECT_EQ(Store().Groups(), std::vector<std::string>{"Beta"});
}

TEST_F(ProgramManagerTest, FailingCommandsAreAnsweredNegativelyAndStopTheRest) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"[AddItem(C:\\APPS\\NOTES.EXE,Notes)]", "no group to add to"},
      {"[CreateGroup(Work", "malformed"},
      {"[Frobnicate(Work)]", "unknown command"},
      {"[ShowGroup(Nowhere)][CreateGroup(Late)]", "a missing group; the rest is not carried out"},
      {"[CreateGroup()]", "no name"},
      {"[DeleteGroup(Nowhere)]", "nothing to delete"},
      {"", "no command"},
  };
  // The cases share one session and their order matters: the AddItem case needs that no group
  // exists yet, so no case before it may create one.
  for (const Case& c : cases) EXPECT_FALSE(Execute(c.text)) << c.why;
  // An empty list also proves that CreateGroup(Late) was not carried out after the failed
  // ShowGroup in front of it.
  EXPECT_EQ(GroupNames(), std::vector<std::string>{});
  EXPECT_EQ(FilesUnder(root / "data"), std::set<std::string>{});
  EXPECT_EQ(FilesUnder(root / "config"), std::set<std::string>{});

  // A block without a terminating zero is read only as far as it goes.
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, 19);
  // The text is exactly 19 characters long and fills the block, which leaves no room for a zero.
  std::memcpy(GlobalLock(block), "[CreateGroup(Work)]", 19);
  GlobalUnlock(block);
  ASSERT_TRUE(
      PostMessage(FindWindow("Progman", nullptr), WM_DDE_EXECUTE, client, MAKELONG(0, block)));
  session.Pump();
  EXPECT_EQ(LOWORD(static_cast<DWORD>(Acks().back().lparam)), DDE_FACK);
  // A stale block is answered negatively, and nothing breaks.
  ASSERT_TRUE(
      PostMessage(FindWindow("Progman", nullptr), WM_DDE_EXECUTE, client, MAKELONG(0, block)));
  session.Pump();
  // The handle is stale because the shell freed the block after the first post. A low word of 0 is
  // the refusal, without DDE_FACK.
  EXPECT_EQ(LOWORD(static_cast<DWORD>(Acks().back().lparam)), 0);
}

TEST_F(ProgramManagerTest, AConversationIsAnsweredByTheProtocolAndTheClientKeepsItsBlocks) {
  HWND progman = FindWindow("Progman", nullptr);
  // The low word names the application and the high word the topic. SendMessage returns after the
  // window has handled the message, so the answers can be checked without pumping.
  SendMessage(progman, WM_DDE_INITIATE, client, MAKELONG(AddAtom("Other"), AddAtom("PROGMAN")));
  EXPECT_TRUE(Acks().empty()) << "another service is not us";
  SendMessage(progman, WM_DDE_INITIATE, client, MAKELONG(AddAtom("progman"), AddAtom("PROGMAN")));
  ASSERT_EQ(Acks().size(), 1u);
  EXPECT_EQ(Acks()[0].server, progman);
  char name[32] = {};
  // The acknowledgement of an initiate carries atoms, not a status and a block, so its low word is
  // turned back into a name.
  GetAtomName(LOWORD(static_cast<DWORD>(Acks()[0].lparam)), name, sizeof name);
  EXPECT_STREQ(name, "PROGMAN");

  HGLOBAL block = Post("[CreateGroup(Work)]");
  ASSERT_EQ(Acks().size(), 2u);
  EXPECT_EQ(LOWORD(static_cast<DWORD>(Acks()[1].lparam)), DDE_FACK);
  EXPECT_NE(GlobalFlags(block), GMEM_INVALID_HANDLE) << "in an exchange the client frees it";
  // GlobalFree returns 0 on success, so this also shows that the block was still the client's to
  // free.
  EXPECT_EQ(GlobalFree(block), 0);

  PostMessage(progman, WM_DDE_TERMINATE, client, 0);
  session.Pump();
  ASSERT_EQ(Acks().size(), 3u);
  // ClientProc records -1 for a terminate, so this entry is the shell's own terminate and not one
  // more acknowledgement.
  EXPECT_EQ(Acks()[2].lparam, -1) << "the shell answered the terminate";
}

TEST_F(ProgramManagerTest, AHeadlessSessionWithoutMenuFoldersWritesNothing) {
  // Removed after SetUp has saved them, so TearDown still puts the original values back.
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_FALSE(Execute("[CreateGroup(Work)]"));
  // HOME is still set and points into the tree, so a fallback to the default folders below it
  // would leave files here.
  EXPECT_EQ(FilesUnder(root / "home"), std::set<std::string>{});
}

}  // namespace
