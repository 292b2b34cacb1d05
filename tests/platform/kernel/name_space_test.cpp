/*
 * Checks how DOS names turn into host files and back: path forms, case-blind matching, current
 * drive and directory, wildcards and the drive map. The DriveTest cases work on a temporary tree
 * whose root is C:, whose pics folder is D:, and with the host's "/" as Z:, so one host path may
 * lie on several drives. The current drive and the directory of each drive are shared state that
 * the calls change, so the steps within a test depend on their order. The map itself is parsed
 * from text, taken from the environment, WIN.INI or defaults, and read again after ResetNameSpace.
 */
#include "platform/kernel/name_space.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "drive_fixture.h"
#include "platform/kernel.h"
#include "platform/kernel/settings_folder.h"

namespace {

using kernel_test::DriveTest;
namespace kernel = platform::kernel;

// Works on its own copy, because AnsiUpper changes the text in place up to the terminating zero.
std::string Upper(std::string s) {
  AnsiUpper(s.data());
  return s;
}

// A name may resolve without existing: dos is then filled and exists is false, as for a new file
// in a folder that is there. When dos is empty, only error is compared.
struct PathCase {
  std::string name;
  std::string dos;  // expected full DOS path; empty when the name must fail
  bool exists;
  int error;  // DOS error when it fails
};

// The DOS form of a host folder that lies only on Z: ("/").
std::string OnDriveZ(std::string host) {
  // With Z: mapped to "/", the leading slash becomes the root backslash: "/home/ann" gives
  // "Z:\home\ann".
  std::replace(host.begin(), host.end(), '/', '\\');
  return "Z:" + host;
}

TEST_F(DriveTest, PathFormsResolveToOneDosName) {
  const PathCase cases[] = {
      {"C:\\ICONS\\SMILE.ICO", "C:\\Icons\\Smile.ICO", true, 0},
      {"c:/icons/smile.ico", "C:\\Icons\\Smile.ICO", true, 0},
      {"C:\\Icons\\\\Sub\\..\\.\\Smile.ICO", "C:\\Icons\\Smile.ICO", true, 0},
      {"C:\\Icons\\..\\..\\..\\..\\Icons\\Smile.ICO", "C:\\Icons\\Smile.ICO", true, 0},
      {"\\ICONS\\SMILE.ICO", "C:\\Icons\\Smile.ICO", true, 0},
      {"icons\\smile.ico", "C:\\Icons\\Smile.ICO", true, 0},
      {"C:icons/SUB", "C:\\Icons\\Sub", true, 0},
      {"D:SUNSET.BMP", "D:\\Sunset.Bmp", true, 0},
      {"D:\\..\\Icons", "D:\\Icons", false, 0},  // ".." does not climb out of D:
      {"C:\\MIXED CASE FOLDER\\long file name.TXT", "C:\\Mixed Case Folder\\Long File Name.txt",
       true, 0},
      {"C:\\ICONS\\NEW.ICO", "C:\\Icons\\NEW.ICO", false, 0},  // a new name keeps its case
      {"C:\\MIXED\\x", "C:\\Mixed\\x", false, 0},              // the folder, not the file beside it
      {"C:\\", "C:\\", true, 0},
      // Host paths, as typed on a command line, upper-cased by a dialog, or relative.
      {tree.Path("Icons/Smile.ICO"), "C:\\Icons\\Smile.ICO", true, 0},
      {Upper(tree.Path("Icons/Smile.ICO")), "C:\\Icons\\Smile.ICO", true, 0},
      {tree.Path("pics/Sunset.Bmp"), "D:\\Sunset.Bmp", true, 0},  // the closest drive
      {"/", "Z:\\", true, 0},
      {"~/", OnDriveZ(kernel::HomeFolder()), true, 0},
      {"C:\\NOPE\\X.ICO", "", false, kernel::kDosPathNotFound},
      {"C:\\Icons\\Smile.ICO\\X", "", false, kernel::kDosPathNotFound},
      {"Q:\\X.ICO", "", false, kernel::kDosInvalidDrive},
      {"1:\\X.ICO", "", false, kernel::kDosInvalidDrive},
      {"", "", false, kernel::kDosFileNotFound},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    const kernel::Resolution r = kernel::ResolveDosPath(c.name);
    // r.name holds nothing for a failed name, so the row must end before the checks that read
    // through it.
    if (c.dos.empty()) {
      EXPECT_FALSE(r.name);
      EXPECT_EQ(r.dos_error, c.error);
      continue;
    }
    ASSERT_TRUE(r.name);
    EXPECT_EQ(r.name->dos_path, c.dos);
    EXPECT_EQ(r.name->exists, c.exists);
    // A new name has nothing on disk yet. For an existing one, host_path must carry the host's own
    // spelling, or a case-sensitive file system would not find it.
    if (c.exists) {
      EXPECT_TRUE(std::filesystem::exists(r.name->host_path)) << r.name->host_path;
    }
  }
}

TEST_F(DriveTest, CaseVariantsOfOneNameResolveToTheExactOneElseTheFirstInByteOrder) {
  tree.Write("Twins/readme.txt", "lower");
  tree.Write("Twins/README.TXT", "upper");
  tree.Write("Twins/ReadMe.txt", "mixed");
  struct Case {
    const char* name;
    const char* dos;
    const char* contents;
  };
  // Capitals sort before small letters in byte order: README.TXT precedes ReadMe.txt because E
  // (0x45) is less than e (0x65), and readme.txt comes last. An inexact spelling therefore gets
  // README.TXT.
  const Case cases[] = {
      {"C:\\TWINS\\Readme.Txt", "C:\\Twins\\README.TXT", "upper"},  // no exact match
      {"C:\\twins\\readme.TXT", "C:\\Twins\\README.TXT", "upper"},
      {"C:\\TWINS\\readme.txt", "C:\\Twins\\readme.txt", "lower"},  // exact matches win
      {"C:\\TWINS\\ReadMe.txt", "C:\\Twins\\ReadMe.txt", "mixed"},
      {"C:\\TWINS\\README.TXT", "C:\\Twins\\README.TXT", "upper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resolving twice would expose an answer that changes between calls, such as one that follows
    // the order in which the host lists the folder.
    for (int again = 0; again < 2; ++again) {
      const kernel::Resolution r = kernel::ResolveDosPath(c.name);
      ASSERT_TRUE(r.name);
      EXPECT_EQ(r.name->dos_path, c.dos);
      EXPECT_TRUE(r.name->exists);
      // tree.Read takes a path below the root, so the root and its slash are cut off. The contents
      // then prove which of the three files was picked.
      EXPECT_EQ(tree.Read(r.name->host_path.substr(tree.root().size() + 1)), c.contents);
    }
  }
}

TEST_F(DriveTest, CurrentDirectoryPerDrive) {
  char dir[128];
  ASSERT_EQ(DosChangeDirectory("icons\\sub"), 0);
  // Drive 0 means the current one here and A: is 1, so D: is 4 and Q: is 17. DosGetCurrentDisk and
  // DosSelectDisk count A: as 0 instead, which makes C: 2 and D: 3.
  ASSERT_EQ(DosGetCurrentDirectory(0, dir, sizeof dir), 0);
  EXPECT_STREQ(dir, "Icons\\Sub");  // host spelling, no drive, no leading backslash
  EXPECT_EQ(kernel::CurrentDosDirectory(), "C:\\Icons\\Sub");

  // Another drive's directory changes without changing the current drive.
  tree.MakeDir("pics/Old");
  ASSERT_EQ(DosChangeDirectory("D:OLD"), 0);
  EXPECT_EQ(DosGetCurrentDisk(), 2);
  ASSERT_EQ(DosGetCurrentDirectory(4, dir, sizeof dir), 0);
  EXPECT_STREQ(dir, "Old");
  // D:\Old holds no such file, so this is a new name and keeps the case as typed. Through ".." the
  // next one reaches the existing file and takes the host's spelling.
  EXPECT_EQ(kernel::ResolveDosPath("D:sunset.bmp").name->dos_path, "D:\\Old\\sunset.bmp");
  EXPECT_EQ(kernel::ResolveDosPath("D:..\\SUNSET.BMP").name->dos_path, "D:\\Sunset.Bmp");

  // Relative names follow the current directory.
  ASSERT_EQ(DosChangeDirectory(".."), 0);
  EXPECT_EQ(kernel::ResolveDosPath("SMILE.ICO").name->dos_path, "C:\\Icons\\Smile.ICO");
  ASSERT_EQ(DosChangeDirectory("..\\..\\.."), 0);  // stops at the root
  ASSERT_EQ(DosGetCurrentDirectory(3, dir, sizeof dir), 0);
  EXPECT_STREQ(dir, "");

  EXPECT_EQ(DosChangeDirectory("NOPE"), kernel::kDosPathNotFound);
  EXPECT_EQ(DosChangeDirectory("ICONS\\SMILE.ICO"), kernel::kDosPathNotFound);  // a file
  EXPECT_EQ(DosChangeDirectory("Q:\\"), kernel::kDosInvalidDrive);
  EXPECT_EQ(DosGetCurrentDirectory(17, dir, sizeof dir), kernel::kDosInvalidDrive);  // Q:
  // This relative name is found only if the failed changes above left C: at its root.
  ASSERT_EQ(DosChangeDirectory("Mixed Case Folder"), 0);
  // "Mixed Case Folder" needs 18 bytes with its zero, so 5 cannot hold it, and the caller gets an
  // empty string instead of "Mixe".
  EXPECT_EQ(DosGetCurrentDirectory(0, dir, 5), 111);  // too small: no partial text
  EXPECT_STREQ(dir, "");
}

TEST_F(DriveTest, SelectDiskChangesOnlyToMappedDrives) {
  // The result counts letters up to the last mapped drive, not the drives that are mapped, of
  // which there are three. It does not tell whether the change took place, so the tests ask
  // DosGetCurrentDisk.
  EXPECT_EQ(DosSelectDisk(3), 26);  // Z: is the last drive
  EXPECT_EQ(DosGetCurrentDisk(), 3);
  DosSelectDisk(0);  // A: is not mapped
  EXPECT_EQ(DosGetCurrentDisk(), 3);
  // Numbers outside the alphabet are ignored in the same way as an unmapped letter.
  DosSelectDisk(-1);
  DosSelectDisk(99);
  EXPECT_EQ(DosGetCurrentDisk(), 3);
  EXPECT_EQ(kernel::CurrentDosDirectory(), "D:\\");
}

TEST_F(DriveTest, ListsADirectoryWithKinds) {
  const auto entries = kernel::ListDosDirectory("C:\\ICONS");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "Smile.ICO");
  EXPECT_FALSE((*entries)[0].is_directory);
  EXPECT_EQ((*entries)[1].name, "Sub");
  EXPECT_TRUE((*entries)[1].is_directory);
  DosChangeDirectory("\\Icons");
  // An empty name lists the current directory, although ResolveDosPath refuses an empty name.
  EXPECT_EQ(kernel::ListDosDirectory("")->size(), 2u);
  // A file or a missing folder gives no listing at all, which a caller can tell apart from an
  // empty folder.
  EXPECT_FALSE(kernel::ListDosDirectory("C:\\ICONS\\SMILE.ICO"));
  EXPECT_FALSE(kernel::ListDosDirectory("C:\\NOPE"));

  const auto drives = kernel::MappedDrives();
  ASSERT_EQ(drives.size(), 3u);
  // The map is ordered by drive number, so index 0 is C: and index 2 is Z:.
  EXPECT_EQ(drives[0].drive, 2);
  EXPECT_EQ(drives[0].folder, tree.root());
  EXPECT_EQ(drives[2].folder, "/");
}

TEST_F(DriveTest, StartDirectoryBecomesTheCurrentDriveAndDirectory) {
  const auto saved = std::filesystem::current_path();
  // SetDriveMap takes the start directory from the host's working directory, so this has to come
  // before it. Restoring the old one afterwards does not move the DOS directory.
  std::filesystem::current_path(tree.Path("Icons/Sub"));
  // The folder lies under both mapped drives; C: wins over Z: because its folder is the closer
  // one.
  kernel::SetDriveMap({{2, tree.root()}, {25, "/"}});
  std::filesystem::current_path(saved);
  EXPECT_EQ(DosGetCurrentDisk(), 2);
  EXPECT_EQ(kernel::CurrentDosDirectory(), "C:\\Icons\\Sub");
  EXPECT_EQ(kernel::ResolveDosPath("../Smile.ICO").name->dos_path, "C:\\Icons\\Smile.ICO");
}

TEST(DosPatternTest, MatchesLikeADirectoryListing) {
  // Case is ignored for accented letters too. A "?" stands for one character, so PIC?.BMP takes
  // pic1.bmp and not pic10.bmp, while "*.*" also takes names without a dot.
  const struct {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"smile.ico", "*.ICO", true},
      {"SMILE.ICO", "*.ico", true},
      {"smile.icon", "*.ICO", false},
      {"archive.tar.ico", "*.ICO", true},  // long names: the last dot is not special
      {"README", "*.*", true},
      {"a.b", "*.*", true},
      {"README", "READ*.*", true},
      {"Sub", "*.", true},  // no extension
      {"a.b", "*.", false},
      {"pic1.bmp", "PIC?.BMP", true},
      {"pic10.bmp", "PIC?.BMP", false},
      {"pic10.bmp", "P*1*.B?P", true},
      {"", "*", true},
      {"x", "", false},
      {"\xE9t\xE9.gif", "\xC9T\xC9.GIF", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kernel::MatchesDosPattern(c.name, c.pattern), c.matches)
        << c.name << " ~ " << c.pattern;
  }
}

struct MapCase {
  const char* text;
  // Listed by drive, not in the order of the text: the second row names d: first but expects drive
  // 2 before 3.
  std::vector<kernel::DriveMapping> expected;
};

TEST(DriveMapTest, ParsesLettersAndAbsoluteFolders) {
  // If the home folder is "/", adding "/pics" would give "//pics", so it is emptied first.
  const std::string home = kernel::HomeFolder() == "/" ? "" : kernel::HomeFolder();
  // An entry needs a single letter and an absolute folder, or one starting with "~". Bad entries
  // are skipped without failing the rest, so the third row, with five of them, gives an empty map.
  // Folders are tidied: "/x//y/../z" becomes "/x/z".
  const MapCase cases[] = {
      {"C=/home/ann;Z=/", {{2, "/home/ann"}, {25, "/"}}},
      {" d: = /media/usb/ ; c=/x//y/../z", {{2, "/x/z"}, {3, "/media/usb"}}},
      {"C=relative;CC=/x;1=/y;E=;F", {}},
      {"C=/a;C=/b", {{2, "/b"}}},  // the last entry for a drive wins
      {"H=~/pics", {{7, home + "/pics"}}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto map = kernel::ParseDriveMap(c.text);
    // Ends the test on a different size, since the loop below indexes both lists.
    ASSERT_EQ(map.size(), c.expected.size());
    for (std::size_t i = 0; i < map.size(); ++i) {
      EXPECT_EQ(map[i].drive, c.expected[i].drive);
      EXPECT_EQ(map[i].folder, c.expected[i].folder);
    }
  }
}

TEST(DriveMapTest, MapComesFromEnvironmentThenWinIniThenDefaults) {
  kernel_test::TempTree settings;
  // Points the settings at a temporary folder, so the WIN.INI of whoever runs the tests plays no
  // part.
  setenv("GLINTMARK_OMBREL_HOME", settings.root().c_str(), 1);
  settings.Write("WIN.INI", "[drives]\nE=/tmp\n");
  setenv("GLINTMARK_OMBREL_DRIVES", "F=/;G=/usr", 1);
  kernel::ResetNameSpace();
  auto map = kernel::MappedDrives();
  // The environment replaces the WIN.INI map and is not merged with it: F: and G: are there, E: is
  // not.
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].drive, 5);

  unsetenv("GLINTMARK_OMBREL_DRIVES");
  kernel::ResetNameSpace();
  map = kernel::MappedDrives();
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map[0].drive, 4);
  EXPECT_EQ(DosGetCurrentDisk(), 4);  // the only drive

  // Without a [drives] section or the variable, the defaults apply: the home folder as C: and the
  // root as a second drive.
  settings.Write("WIN.INI", "");
  kernel::ResetNameSpace();
  map = kernel::MappedDrives();
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].drive, 2);
  EXPECT_EQ(map[0].folder, kernel::HomeFolder());
  EXPECT_EQ(map[1].folder, "/");
  unsetenv("GLINTMARK_OMBREL_HOME");
  // Drops the map built from this test's settings, so that later tests in the process do not
  // inherit it.
  kernel::ResetNameSpace();
}

}  // namespace
