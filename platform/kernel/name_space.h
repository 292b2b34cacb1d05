// The DOS-style name space: drive letters mapped to host folders, the current drive and
// a current directory per drive, and the case-blind resolution of DOS names to host
// paths. Internal: the file calls, the DOS services and the dialog manager's
// directory lists are built on it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::kernel {

constexpr int kDriveCount = 26;  // A: .. Z:, numbered 0 .. 25

// DOS error codes the name space reports.
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosAccessDenied = 5;
constexpr int kDosInvalidDrive = 15;

struct DriveMapping {
  int drive = 0;       // 0 = A:
  std::string folder;  // absolute host folder, without a trailing "/" (except "/")
};

// The map in force, in drive order. Loaded on first use from GLINTMARK_OMBREL_DRIVES,
// else the [drives] section of WIN.INI, else the defaults (C: home, Z: "/").
std::vector<DriveMapping> MappedDrives();
std::optional<std::string> DriveFolder(int drive);

// Replaces the drive map (tests, settings dialogs). The current drive and directories
// are set afresh from the process's working directory.
void SetDriveMap(std::vector<DriveMapping> map);
// Forgets the map and the current directories; the next use loads them again.
void ResetNameSpace();

// Parses "C=/home/ann;Z=/" into a map; entries that are not a letter and an absolute
// folder (or "~/...") are skipped.
std::vector<DriveMapping> ParseDriveMap(std::string_view text);

// Whether one component of a DOS name is free of the characters DOS forbids in names
// ("*", "?", ":", '"', "<", ">", "|" and control characters).
bool IsValidDosName(std::string_view component);

// Names on the DOS side are in the platform's code page and host names are UTF-8; this
// module maps one to the other (through core/code_page). A host name with characters the
// code page lacks shows them as the replacement mark, and opens as long as no other name
// in its folder looks the same.
struct ResolvedName {
  int drive = -1;         // -1: a host path that lies on no mapped drive
  std::string host_path;  // absolute host path, host case for existing components
  std::string dos_path;   // "C:\ICONS\SMILE.ICO"; the host path when drive is -1
  bool exists = false;    // the last component exists
  bool is_directory = false;
};

struct Resolution {
  std::optional<ResolvedName> name;
  int dos_error = 0;  // when name is empty: kDosPathNotFound, kDosInvalidDrive, ...
};

// Resolves a DOS name (or a plain host path). Every component but the last must exist as
// a directory; the last need not exist.
Resolution ResolveDosPath(std::string_view name);

struct DirectoryEntry {
  std::string name;  // as the host spells it, in the code page
  bool is_directory = false;
};

// The entries of a directory named in DOS form ("C:\ICONS", "." or "" for the current
// directory), without "." and "..", sorted by name; nullopt when it is no directory.
std::optional<std::vector<DirectoryEntry>> ListDosDirectory(std::string_view dos_dir);

// Whether a file name matches a DOS pattern, without regard to case: "*" any run of
// characters, "?" one character; a pattern ending in ".*" also matches names without a
// dot ("*.*" matches everything); a pattern ending in a lone "." matches only names
// without a dot ("*." lists names that have no extension).
bool MatchesDosPattern(std::string_view name, std::string_view pattern);

int CurrentDrive();
// Makes a mapped drive current; false (and no change) for an unmapped one.
bool SelectDrive(int drive);
// The current directory of a drive without drive letter and leading "\" ("ICONS\SUB",
// "" at the root); nullopt for an unmapped drive.
std::optional<std::string> CurrentDirectoryOf(int drive);
// The current drive and directory in full DOS form ("C:\ICONS", "C:\" at a root).
std::string CurrentDosDirectory();
// Makes the directory current on the drive it names; 0 or a DOS error code.
int ChangeDirectory(std::string_view dos_path);

}  // namespace platform::kernel
