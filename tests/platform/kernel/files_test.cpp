/*
 * Checks the file calls (OpenFile, _lread, _lwrite, _llseek, _lclose and the DOS time stamp) on a
 * temporary tree mapped as drive C:. A test typically opens a file by its DOS name, works through
 * the handle and then looks at the host's file directly, past the code under test. The central
 * rule is that written data replaces the named file at _lclose and not before, so the result of
 * the close matters as much as that of the write. Fault switches in the kernel code make a write
 * or the final rename fail on demand.
 */
#include "platform/kernel/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "drive_fixture.h"
#include "platform/kernel.h"

namespace {

using kernel_test::DriveTest;
namespace kernel = platform::kernel;

class FilesTest : public DriveTest {
 protected:
  // The fault switches outlive the fixture, so they are cleared here even when an ASSERT ended the
  // test early. The handle count is taken before the base class resets the name space.
  void TearDown() override {
    kernel::SetWriteFaultAfter(std::nullopt);
    kernel::SetRenameFault(false);
    EXPECT_EQ(kernel::OpenFileCount(), 0u) << "a file handle was left open";
    DriveTest::TearDown();
  }
  std::string Smile() const { return tree.Read("Icons/Smile.ICO"); }
};

// The fields of tm count years from 1900 and months from 0, so February 2001 becomes 101 and 1.
// With tm_isdst at -1, mktime works out itself whether summer time applied.
std::int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return static_cast<std::int64_t>(mktime(&t));
}

// UTIME_OMIT leaves the access time as it is. A failed ASSERT returns from this helper only; the
// calling test goes on.
void SetMtime(const std::string& path, std::int64_t seconds) {
  timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// One OpenFile call and what should follow. In rows with an error, the fields from read onwards
// are not looked at; a null `after` in a successful row skips the comparison of Smile.ICO.
struct ModeCase {
  const char* label;
  const char* name;
  UINT style;
  WORD error;            // 0: the open succeeds
  const char* read;      // what a 5-byte read at the start gives; nullptr: reading fails
  const char* write;     // written at the start; nullptr: writing fails
  const char* after;     // the file afterwards
  const char* reported;  // szPathName
};

TEST_F(FilesTest, OpenModes) {
  const ModeCase cases[] = {
      {"read", "C:\\ICONS\\SMILE.ICO", OF_READ, 0, "smile", nullptr, "smile-icon",
       "C:\\Icons\\Smile.ICO"},
      {"write keeps the rest", "icons/smile.ico", OF_WRITE, 0, nullptr, "SMILE", "SMILE-icon",
       "C:\\Icons\\Smile.ICO"},
      {"read and write", "C:\\Icons\\Smile.ICO", OF_READWRITE, 0, "smile", "XX", "XXile-icon",
       "C:\\Icons\\Smile.ICO"},
      {"create truncates", "C:\\ICONS\\SMILE.ICO", OF_CREATE | OF_READWRITE, 0, "", "new", "new",
       "C:\\Icons\\Smile.ICO"},
      {"create write-only", "C:\\ICONS\\SMILE.ICO", OF_CREATE | OF_WRITE, 0, nullptr, "w", "w",
       "C:\\Icons\\Smile.ICO"},
      {"create makes the name as given", "C:\\ICONS\\Fresh.ico", OF_CREATE, 0, "", "fresh", nullptr,
       "C:\\Icons\\Fresh.ico"},
      {"read a missing file", "C:\\ICONS\\NONE.ICO", OF_READ, 2, nullptr, nullptr, nullptr,
       nullptr},
      {"write a missing file", "C:\\ICONS\\NONE.ICO", OF_WRITE, 2, nullptr, nullptr, nullptr,
       nullptr},
      {"read a directory", "C:\\ICONS\\SUB", OF_READ, 5, nullptr, nullptr, nullptr, nullptr},
      {"create in a missing folder", "C:\\NOPE\\A.ICO", OF_CREATE, 3, nullptr, nullptr, nullptr,
       nullptr},
      {"unmapped drive", "Q:\\A.ICO", OF_READ, 15, nullptr, nullptr, nullptr, nullptr},
      {"invalid access", "C:\\ICONS\\SMILE.ICO", 3, 12, nullptr, nullptr, nullptr, nullptr},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Earlier rows overwrite or truncate the file, so each row starts from the same ten bytes.
    tree.Write("Icons/Smile.ICO", "smile-icon");
    OFSTRUCT of{};
    const HFILE f = OpenFile(c.name, &of, c.style);
    EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
    if (c.error) {
      EXPECT_EQ(f, HFILE_ERROR);
      EXPECT_EQ(of.nErrCode, c.error);
      EXPECT_EQ(Smile(), "smile-icon");
      continue;
    }
    ASSERT_GT(f, 0);
    EXPECT_EQ(of.nErrCode, 0);
    EXPECT_STREQ(of.szPathName, c.reported);
    char buffer[8] = {};
    const UINT got = _lread(f, buffer, 5);
    if (c.read) {
      EXPECT_EQ(std::string(buffer, got), c.read);
    } else {
      EXPECT_EQ(got, static_cast<UINT>(-1));
    }
    // Going back to the start makes the write overlay what was read: "XX" over "smile-icon" gives
    // "XXile-icon". The seek must work even on a handle that refused the read.
    EXPECT_EQ(_llseek(f, 0, 0), 0);
    // Rows that must refuse writing still try "zz", and `after` then shows that none of it reached
    // the file.
    const std::string text = c.write ? c.write : "zz";
    const UINT wrote = _lwrite(f, text.data(), static_cast<UINT>(text.size()));
    EXPECT_EQ(wrote, c.write ? text.size() : static_cast<UINT>(-1));
    EXPECT_EQ(_lclose(f), 0);
    if (c.after) {
      EXPECT_EQ(Smile(), c.after);
    }
  }
  // The row that creates Fresh.ico has no `after`, since that field is compared with Smile.ICO;
  // its content is checked here.
  EXPECT_EQ(tree.Read("Icons/Fresh.ico"), "fresh");
}

TEST_F(FilesTest, ExistParseDeleteAndReopen) {
  OFSTRUCT of{};
  const HFILE exist = OpenFile("c:\\icons\\smile.ico", &of, OF_EXIST);
  EXPECT_GT(exist, 0);  // positive: callers tell it from 0 (cancel) and -1 (absent)
  EXPECT_STREQ(of.szPathName, "C:\\Icons\\Smile.ICO");
  // The reserved bytes of the record merely serve as a place to read into.
  EXPECT_EQ(_lread(exist, of.reserved, 1), static_cast<UINT>(-1));  // already closed
  EXPECT_EQ(OpenFile("C:\\ICONS\\NONE.ICO", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, 2);
  // The whole command-line text is tried as one name.
  EXPECT_EQ(OpenFile("C:\\ICONS\\SMILE.ICO /x", &of, OF_EXIST), HFILE_ERROR);

  // OF_PARSE opens nothing and returns 0. The existing folder gets its spelling from the disk
  // ("Icons"), while the absent file keeps the one given.
  EXPECT_EQ(OpenFile("C:\\ICONS\\Later.ICO", &of, OF_PARSE), 0);
  EXPECT_STREQ(of.szPathName, "C:\\Icons\\Later.ICO");
  EXPECT_FALSE(tree.Exists("Icons/Later.ICO"));

  // OF_REOPEN takes the name from the record, which is why a null name works here and fails
  // further down without that flag.
  std::strcpy(of.szPathName, "C:\\ICONS\\SMILE.ICO");
  const HFILE reopened = OpenFile(nullptr, &of, OF_READ | OF_REOPEN);
  ASSERT_GT(reopened, 0);
  EXPECT_EQ(_lclose(reopened), 0);

  // As with OF_EXIST, the positive result needs no close: TearDown would report a handle still
  // open.
  EXPECT_GT(OpenFile("C:\\ICONS\\SMILE.ICO", &of, OF_DELETE), 0);
  EXPECT_FALSE(tree.Exists("Icons/Smile.ICO"));
  EXPECT_EQ(OpenFile("C:\\ICONS\\SMILE.ICO", &of, OF_DELETE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, 2);
  EXPECT_EQ(OpenFile(nullptr, &of, OF_READ), HFILE_ERROR);
  EXPECT_EQ(OpenFile("", nullptr, OF_READ), HFILE_ERROR);  // no record: no crash
}

TEST_F(FilesTest, ReportedPathNeverCut) {
  std::string deep = "Icons";
  while (deep.size() < 140) deep += "/Quite Long Folder Name";
  tree.Write(deep + "/a.txt", "deep");
  // The loop adds 23 characters six times to the first 5, giving 143, so the full path has 152.
  // Making the folder current lets the file be opened by its short name, while the same file by
  // its full path is refused with error 3.
  ASSERT_EQ(DosChangeDirectory(("C:\\" + deep).c_str()), 0);
  OFSTRUCT of{};
  HFILE f = OpenFile("a.txt", &of, OF_READ);
  ASSERT_GT(f, 0);
  EXPECT_STREQ(of.szPathName, "a.txt");  // the full path does not fit: the name as given
  _lclose(f);
  const std::string full = "C:\\" + deep + "\\a.txt";
  EXPECT_EQ(OpenFile(full.c_str(), &of, OF_READ), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, 3);
}

// One _llseek, with origin 0 for the start, 1 for the current position and 2 for the end, followed
// by a read of one byte.
struct SeekCase {
  LONG offset;
  int origin;
  LONG position;  // -1: refused, position unchanged
  const char* next;
};

TEST_F(FilesTest, SeekOriginsAndReads) {
  tree.Write("digits.txt", "0123456789");
  const HFILE f = OpenFile("C:\\DIGITS.TXT", nullptr, OF_READ);
  ASSERT_GT(f, 0);
  // The rows share one handle, so their order matters. Reading "3" leaves the position at 4, and 2
  // further on is 6. The two refused seeks leave it at 10, from where -3 leads to 7. Seeking past
  // the end to 20 is allowed, but the read there gives nothing.
  const SeekCase cases[] = {
      {3, 0, 3, "3"},   {2, 1, 6, "6"}, {-1, 2, 9, "9"}, {0, 2, 10, ""},
      {-11, 2, -1, ""}, {5, 7, -1, ""}, {-3, 1, 7, "7"}, {20, 0, 20, ""},
  };
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset << " from " << c.origin);
    EXPECT_EQ(_llseek(f, c.offset, c.origin), c.position);
    char byte = 0;
    const UINT got = _lread(f, &byte, 1);
    EXPECT_EQ(std::string(&byte, got), c.next);
  }
  _llseek(f, 7, 0);
  char rest[8] = {};
  EXPECT_EQ(_lread(f, rest, 8), 3u);  // a short read gives what there is
  EXPECT_EQ(_lread(f, rest, 0), 0u);
  EXPECT_EQ(_lread(f, nullptr, 4), static_cast<UINT>(-1));
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(_lclose(f), HFILE_ERROR);

  // These are the error value, zero and two numbers that belong to no open file; each call must
  // report failure for them.
  const HFILE bad[] = {HFILE_ERROR, 0, 4, 999};
  char b;
  for (HFILE h : bad) {
    EXPECT_EQ(_lread(h, &b, 1), static_cast<UINT>(-1));
    EXPECT_EQ(_lwrite(h, &b, 1), static_cast<UINT>(-1));
    EXPECT_EQ(_llseek(h, 0, 0), -1);
    EXPECT_EQ(_lclose(h), HFILE_ERROR);
  }
}

TEST_F(FilesTest, OpenForWritingWithoutWritingLeavesTheFileAlone) {
  const std::string path = tree.Path("Icons/Smile.ICO");
  SetMtime(path, LocalTime(2001, 2, 3, 4, 5, 6));
  // The inode number tells an untouched file from a new one renamed into its place, which the
  // content alone could not show.
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  const HFILE f = OpenFile("C:\\ICONS\\SMILE.ICO", nullptr, OF_WRITE);
  ASSERT_GT(f, 0);
  EXPECT_EQ(_lclose(f), 0);  // as when the user declines to overwrite
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, before.st_ino);  // not replaced
  EXPECT_EQ(static_cast<std::int64_t>(st.st_mtime), LocalTime(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(tree.CountEntries("Icons"), 2u);
}

TEST_F(FilesTest, EmptyWriteCutsTheFile) {
  const HFILE f = OpenFile("C:\\ICONS\\SMILE.ICO", nullptr, OF_WRITE);
  ASSERT_GT(f, 0);
  // A write of zero bytes ends the file at the current position, so seeking to 5 first keeps
  // "smile" and drops "-icon".
  _llseek(f, 5, 0);
  EXPECT_EQ(_lwrite(f, "", 0), 0u);
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(Smile(), "smile");
}

TEST_F(FilesTest, SavingReplacesTheFileOnlyAtClose) {
  const HFILE f = _lcreat("C:\\ICONS\\SMILE.ICO", 0);
  ASSERT_GT(f, 0);
  ASSERT_EQ(_lwrite(f, "replaced", 8), 8u);
  EXPECT_EQ(Smile(), "smile-icon");  // still the old file while the save runs
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(Smile(), "replaced");
  EXPECT_EQ(tree.CountEntries("Icons"), 2u);  // Smile.ICO and Sub: no temporary file
}

// The allowance is the number of bytes that can still be written before the fault; nullopt sets no
// limit. With 4, a write of 10 returns 4; with 0 it fails outright; with only the rename failing
// it returns 10, and the trouble first shows at the close.
struct FaultCase {
  const char* label;
  std::optional<std::uint64_t> write_allowance;
  bool rename_fails;
  UINT first_write;  // what writing 10 bytes returns
};

TEST_F(FilesTest, FailedSaveKeepsTheOldFile) {
  const FaultCase cases[] = {
      {"short write", 4, false, 4},
      {"failed write", 0, false, static_cast<UINT>(-1)},
      {"failed rename", std::nullopt, true, 10},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.label);
    // One style starts from an empty file and the other from the old content; a failure must spare
    // the old file in both.
    for (UINT style : {OF_CREATE | OF_READWRITE, UINT{OF_WRITE}}) {
      const HFILE f = OpenFile("C:\\ICONS\\SMILE.ICO", nullptr, style);
      ASSERT_GT(f, 0);
      // The faults are set after the open, so that the open itself succeeds and just the save is
      // hit.
      kernel::SetWriteFaultAfter(c.write_allowance);
      kernel::SetRenameFault(c.rename_fails);
      EXPECT_EQ(_lwrite(f, "0123456789", 10), c.first_write);
      // Even after a short write, which looks like partial success, the close must report failure
      // and drop the four bytes.
      EXPECT_EQ(_lclose(f), HFILE_ERROR);
      kernel::SetWriteFaultAfter(std::nullopt);
      kernel::SetRenameFault(false);
      EXPECT_EQ(Smile(), "smile-icon");
      EXPECT_EQ(tree.CountEntries("Icons"), 2u);
    }
  }
}

TEST_F(FilesTest, FullDeviceReportsTheFailure) {
  // On Linux this device fails writes for lack of space, so the error comes from the system and
  // not from a fault switch.
  const HFILE f = OpenFile("/dev/full", nullptr, OF_WRITE);
  ASSERT_GT(f, 0);
  EXPECT_EQ(_lwrite(f, "data", 4), static_cast<UINT>(-1));
  EXPECT_EQ(_lclose(f), HFILE_ERROR);
}

TEST_F(FilesTest, SaveKeepsPermissionsAndSymbolicLinks) {
  // A mode that a newly created file would not normally get, so it shows whether the save carried
  // the old permissions over.
  ASSERT_EQ(chmod(tree.Path("Icons/Smile.ICO").c_str(), 0640), 0);
  std::filesystem::create_symlink("Smile.ICO", tree.Path("Icons/Link.ICO"));
  const HFILE f = OpenFile("C:\\ICONS\\LINK.ICO", nullptr, OF_CREATE | OF_READWRITE);
  ASSERT_GT(f, 0);
  _lwrite(f, "via link", 8);
  ASSERT_EQ(_lclose(f), 0);
  // A rename onto the link's own name would have put an ordinary file in its place; the save has
  // to go to the link's target.
  EXPECT_TRUE(std::filesystem::is_symlink(tree.Path("Icons/Link.ICO")));
  EXPECT_EQ(Smile(), "via link");
  struct stat st {};
  ASSERT_EQ(stat(tree.Path("Icons/Smile.ICO").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FilesTest, FileDateTimeInDosForm) {
  struct StampCase {
    std::int64_t when;
    WORD date;
    WORD time;
  };
  // The date holds the year since 1980, the month and the day; the time holds hour, minute and
  // half the seconds. For 2001-02-03 04:05:07 the year is 21 and the seconds 7 / 2 = 3. A date
  // before 1980 becomes the very start of 1980, losing its time of day too.
  const StampCase cases[] = {
      {LocalTime(2001, 2, 3, 4, 5, 7), (21 << 9) | (2 << 5) | 3, (4 << 11) | (5 << 5) | 3},
      {LocalTime(1980, 1, 1, 0, 0, 0), (0 << 9) | (1 << 5) | 1, 0},
      {LocalTime(1975, 6, 1, 12, 0, 0), (0 << 9) | (1 << 5) | 1, 0},  // before 1980: clamped
  };
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.when);
    SetMtime(tree.Path("Icons/Smile.ICO"), c.when);
    const HFILE f = OpenFile("C:\\ICONS\\SMILE.ICO", nullptr, OF_READ);
    WORD date = 0, time = 0;
    EXPECT_EQ(DosGetFileDateTime(f, &date, &time), 0);
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
    _lclose(f);
  }
  WORD date, time;
  EXPECT_NE(DosGetFileDateTime(HFILE_ERROR, &date, &time), 0);
}

TEST_F(FilesTest, RewrittenFileGetsANewStamp) {
  // The old stamp lies in this two-second slot, so a save now would share it.
  SetMtime(tree.Path("Icons/Smile.ICO"), std::time(nullptr) & ~std::int64_t{1});
  // Date and time are joined into one number, so a single comparison covers both.
  auto stamp = [] {
    const HFILE f = OpenFile("C:\\ICONS\\SMILE.ICO", nullptr, OF_READ);
    WORD date = 0, time = 0;
    DosGetFileDateTime(f, &date, &time);
    _lclose(f);
    return (DWORD{date} << 16) | time;
  };
  const DWORD before = stamp();
  const HFILE f = OpenFile("C:\\ICONS\\SMILE.ICO", nullptr, OF_CREATE | OF_READWRITE);
  _lwrite(f, "again", 5);
  ASSERT_EQ(_lclose(f), 0);
  EXPECT_NE(stamp(), before);
}

}  // namespace
