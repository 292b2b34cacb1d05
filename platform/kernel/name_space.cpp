/*
 * Translates DOS names to host paths and back over one process-wide table of drive folders and
 * current directories, which is built on first use and kept until it is replaced or dropped.
 * ResolveDosPath picks the starting folder, folds "." and ".." as text, and hands the remaining
 * components to Walk, which matches them one after another against the real folders.
 * ListDosDirectory and ChangeDirectory work from that result, and ChangeDirectory stores the
 * spelling it got back in the table. Between these steps a path is a list of components, so
 * separators matter just where text comes in or goes out.
 */
#include "platform/kernel/name_space.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "platform/core/code_page.h"
#include "platform/kernel/char_case.h"
#include "platform/kernel/settings_folder.h"
#include "platform/kernel/win_ini.h"

namespace platform::kernel {
namespace {

using Components = std::vector<std::string>;

// A letter is mapped exactly when its entry in folders holds a value. An empty list in
// current_dirs means the root of that drive.
struct NameSpace {
  std::array<std::optional<std::string>, kDriveCount> folders;  // host paths
  std::array<Components, kDriveCount> current_dirs;             // in DOS form
  int current_drive = 2;
};

// Null means "not loaded": Space then builds the table. Replacing or resetting the slot destroys
// the old table, so a reference obtained from Space must not be kept across SetDriveMap or
// ResetNameSpace.
std::unique_ptr<NameSpace>& Slot() {
  static std::unique_ptr<NameSpace> space;
  return space;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Host names are UTF-8 bytes (or any bytes); DOS names are the platform's code page.
std::string DosFormOf(std::string_view host_name) { return core::Utf8ToCodePage(host_name); }

// True means the conversion from the host name may have lost characters, so the name cannot simply
// be converted back.
bool HoldsMark(std::string_view dos_name) {
  return dos_name.find(static_cast<char>(core::kReplacementMark)) != std::string_view::npos;
}

Components DosFormOf(const Components& host_parts) {
  Components out;
  for (const std::string& p : host_parts) out.push_back(DosFormOf(p));
  return out;
}

// Repeated, leading and trailing separators give no empty components: "\A\\B/" becomes A, B.
// Whether the text began with a separator is lost, so callers that care must look at it first.
Components Split(std::string_view text) {
  Components parts;
  std::string part;
  for (char c : text) {
    if (IsSeparator(c)) {
      if (!part.empty()) parts.push_back(std::move(part));
      // A moved-from string has an unspecified value; clearing it gives the next component a clean
      // start.
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// "." stays, ".." climbs but never above the start.
void Apply(Components& path, const Components& parts) {
  // The climb is purely textual, so "X\..\B" gives B even when X does not exist. From A\B, the
  // parts "..", "..", "..", "C" give C, the third ".." having nothing left to remove.
  for (const std::string& p : parts) {
    if (p == ".") continue;
    if (p == "..") {
      if (!path.empty()) path.pop_back();
      continue;
    }
    path.push_back(p);
  }
}

// Adds a slash just where one is lacking: "/" with "a" gives "/a", and an empty folder without
// parts gives "/".
std::string JoinHost(const std::string& folder, const Components& parts) {
  std::string out = folder;
  for (const std::string& p : parts) {
    if (out.empty() || out.back() != '/') out += '/';
    out += p;
  }
  return out.empty() ? "/" : out;
}

// The prefix is three characters long even at a root ("C:\"), and callers cut it off by that
// length. The drive must be 0 to 25.
std::string JoinDos(int drive, const Components& parts) {
  std::string out(1, static_cast<char>('A' + drive));
  out += ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsDirectory(const std::string& host) {
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat looks at the link itself, so a link whose target is gone still occupies its name.
bool Exists(const std::string& host) {
  struct stat st {};
  return lstat(host.c_str(), &st) == 0;
}

// The host's spelling of the DOS name `name` in the host folder `folder`: the exact name
// when it exists, else the first (in byte order) entry whose DOS form equals it without
// regard to case. Where a directory is wanted, only directories count, so "ICONS" finds
// the folder "Icons" beside a file "ICONS". A name holding the replacement mark stands for
// a host name with characters the code page lacks; it is found only when one entry fits,
// so that two such names never open each other's file.
std::optional<std::string> MatchEntry(const std::string& folder, const std::string& name,
                                      bool want_directory) {
  auto fits = [&](const std::string& entry) {
    const std::string path = JoinHost(folder, {entry});
    return want_directory ? IsDirectory(path) : Exists(path);
  };
  const bool marked = HoldsMark(name);
  // An exact hit saves reading the folder and wins over entries that differ in case. A marked name
  // must go through the scan, because the mark does not tell which host character it replaced.
  if (!marked) {
    const std::string exact = core::CodePageToUtf8(name);
    if (fits(exact)) return exact;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  int found = 0;
  while (const dirent* e = readdir(dir)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (EqualNoCase(DosFormOf(entry), name) && fits(entry)) {
      ++found;
      // readdir gives no fixed order, so the smallest name is kept to make the choice repeatable:
      // "readme" finds "README" before "Readme", since "E" sorts below "e".
      if (!best || entry < *best) best = entry;
    }
  }
  closedir(dir);
  if (marked && found > 1) return std::nullopt;
  return best;
}

// Empty means "not usable", which is what a relative folder gives. "/a/./b/../c/" becomes "/a/c",
// and "/" stays "/".
std::string NormaliseFolder(std::string folder) {
  if (!folder.empty() && folder[0] == '~') folder = HomeFolder() + folder.substr(1);
  if (folder.empty() || folder[0] != '/') return {};
  Components parts;
  Apply(parts, Split(folder));
  return JoinHost("", parts);
}

std::vector<DriveMapping> DefaultMap() { return {{2, NormaliseFolder(HomeFolder())}, {25, "/"}}; }

// The first source with at least one usable entry wins outright; sources are not merged. A
// variable holding nothing but malformed entries therefore falls through to WIN.INI.
std::vector<DriveMapping> ConfiguredMap() {
  if (const char* env = std::getenv("GLINTMARK_OMBREL_DRIVES"); env && env[0]) {
    auto map = ParseDriveMap(env);
    if (!map.empty()) return map;
  }
  if (const auto doc = LoadWinIni()) {
    std::string text;
    for (const auto& [key, value] : doc->Entries("drives")) text += key + "=" + value + ";";
    auto map = ParseDriveMap(text);
    if (!map.empty()) return map;
  }
  return DefaultMap();
}

// How many leading components of `path` lie inside `folder`, or -1 when it is outside.
long ContainedDepth(const Components& folder, const Components& path) {
  // Comparing whole components keeps "/home/an" from seeming to contain "/home/ann". The root has
  // no components, so it contains any path at depth 0.
  if (folder.size() > path.size()) return -1;
  for (std::size_t i = 0; i < folder.size(); ++i)
    if (folder[i] != path[i]) return -1;
  return static_cast<long>(folder.size());
}

// The drive whose folder holds `host` most closely, with the components below it.
std::optional<std::pair<int, Components>> DriveOfHostPath(const NameSpace& ns,
                                                          const std::string& host) {
  const Components path = Split(host);
  // Starting below 0 lets a drive mapped to "/" win when nothing deeper fits.
  long best_depth = -1;
  int best = -1;
  for (int d = 0; d < kDriveCount; ++d) {
    if (!ns.folders[d]) continue;
    // The empty string is a marker for the second round. With D: mapped to a link /data that leads
    // to /mnt/disk, the working directory /mnt/disk/x is recognised just by the real path.
    for (const std::string& form : {*ns.folders[d], std::string()}) {
      std::string folder = form;
      if (folder.empty()) {  // also the folder's real path, for mapped symbolic links
        char* real = realpath(ns.folders[d]->c_str(), nullptr);
        if (!real) continue;
        folder = real;
        std::free(real);
      }
      const long depth = ContainedDepth(Split(folder), path);
      // With C: at /home/ann and Z: at "/", the path /home/ann/icons scores 2 for C: and 0 for Z:,
      // so it becomes C: with "icons" below it. On equal depth the lower letter stays.
      if (depth > best_depth) {
        best_depth = depth;
        best = d;
      }
    }
  }
  if (best < 0) return std::nullopt;
  return std::make_pair(best, Components(path.begin() + best_depth, path.end()));
}

void SetCurrentFromWorkingDirectory(NameSpace& ns) {
  // -1 marks "none found yet" and drives the fallback loop below, which takes the lowest mapped
  // letter when the working directory lies on no drive.
  ns.current_drive = -1;
  if (char* cwd = getcwd(nullptr, 0)) {
    const auto found = DriveOfHostPath(ns, cwd);
    std::free(cwd);
    if (found) {
      ns.current_drive = found->first;
      ns.current_dirs[found->first] = DosFormOf(found->second);
      return;
    }
  }
  for (int d = 0; d < kDriveCount && ns.current_drive < 0; ++d)
    if (ns.folders[d]) ns.current_drive = d;
  if (ns.current_drive < 0) ns.current_drive = 2;
}

std::unique_ptr<NameSpace> Build(const std::vector<DriveMapping>& map) {
  auto ns = std::make_unique<NameSpace>();
  for (const DriveMapping& m : map)
    if (m.drive >= 0 && m.drive < kDriveCount && !m.folder.empty()) ns->folders[m.drive] = m.folder;
  // The folders must be filled in first, since the working directory is looked up among them.
  SetCurrentFromWorkingDirectory(*ns);
  return ns;
}

NameSpace& Space() {
  auto& slot = Slot();
  if (!slot) slot = Build(ConfiguredMap());
  return *slot;
}

// Walks the DOS names `parts` below the host folder `folder`, taking the host's spelling of
// each existing component. Every component but the last must be an existing directory; a
// last one that does not exist must be a name the host can be given as it is.
Resolution Walk(int drive, const std::string& folder, Components parts) {
  // A mapped folder that has since vanished is noticed here, before any component is looked at.
  if (!IsDirectory(folder)) return {std::nullopt, kDosPathNotFound};
  for (const std::string& p : parts)
    if (!IsValidDosName(p)) return {std::nullopt, kDosPathNotFound};
  std::string host = folder;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const auto match = MatchEntry(host, parts[i], !last);
    if (!last && !match) return {std::nullopt, kDosPathNotFound};
    // A marked name that matched nothing, or more than one entry, must not fall through to the
    // conversion below, which would make up a host name containing the mark.
    if (!match && HoldsMark(parts[i])) return {std::nullopt, kDosFileNotFound};
    const std::string host_part = match ? *match : core::CodePageToUtf8(parts[i]);
    // Puts the host's spelling into the reported DOS path. A last component without a match keeps
    // the caller's spelling, ready for creating the file.
    if (match) parts[i] = DosFormOf(*match);
    host = JoinHost(host, {host_part});
  }
  ResolvedName r;
  r.drive = drive;
  r.host_path = host;
  // Without parts the result is the folder itself, already known to be a directory.
  r.exists = parts.empty() || Exists(host);
  r.is_directory = IsDirectory(host);
  r.dos_path = drive >= 0 ? JoinDos(drive, parts) : DosFormOf(host);
  return {std::move(r), 0};
}

}  // namespace

std::vector<DriveMapping> ParseDriveMap(std::string_view text) {
  std::vector<DriveMapping> map;
  while (!text.empty()) {
    const auto end = text.find(';');
    std::string_view entry = text.substr(0, end);
    // The text moves on before any of the "continue" lines below; otherwise a skipped entry would
    // be parsed again for ever.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    const auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view letter = entry.substr(0, eq);
    while (!letter.empty() && (letter.back() == ' ' || letter.back() == ':'))
      letter.remove_suffix(1);
    if (letter.size() != 1) continue;
    const unsigned char up = ToUpperChar(static_cast<unsigned char>(letter[0]));
    if (up < 'A' || up > 'Z') continue;
    std::string_view folder = entry.substr(eq + 1);
    while (!folder.empty() && folder.front() == ' ') folder.remove_prefix(1);
    while (!folder.empty() && folder.back() == ' ') folder.remove_suffix(1);
    std::string normal = NormaliseFolder(std::string(folder));
    if (normal.empty()) continue;
    const int drive = up - 'A';
    // A later entry for the same letter replaces the earlier one: "C=/a;C=/b" leaves C: at /b.
    std::erase_if(map, [drive](const DriveMapping& m) { return m.drive == drive; });
    map.push_back({drive, std::move(normal)});
  }
  std::sort(map.begin(), map.end(),
            [](const DriveMapping& a, const DriveMapping& b) { return a.drive < b.drive; });
  return map;
}

std::vector<DriveMapping> MappedDrives() {
  std::vector<DriveMapping> map;
  const NameSpace& ns = Space();
  for (int d = 0; d < kDriveCount; ++d)
    if (ns.folders[d]) map.push_back({d, *ns.folders[d]});
  return map;
}

std::optional<std::string> DriveFolder(int drive) {
  if (drive < 0 || drive >= kDriveCount) return std::nullopt;
  return Space().folders[drive];
}

void SetDriveMap(std::vector<DriveMapping> map) {
  for (DriveMapping& m : map) m.folder = NormaliseFolder(m.folder);
  // Folders that normalised to nothing are dropped by Build. An empty map leaves all drives
  // unmapped rather than bringing back the defaults, because the slot is no longer null.
  Slot() = Build(map);
}

void ResetNameSpace() { Slot().reset(); }

Resolution ResolveDosPath(std::string_view name) {
  if (name.empty()) return {std::nullopt, kDosFileNotFound};
  if (name.size() >= 2 && name[0] == '~' && IsSeparator(name[1])) {
    // As a shell would.
    const std::string home = DosFormOf(HomeFolder()) + std::string(name.substr(1));
    return ResolveDosPath(home);
  }
  NameSpace& ns = Space();
  // The two slashes differ at the front: "/etc" starts at the host root, "\ETC" at the root of the
  // current drive.
  if (name.front() == '/') {
    // A host path: resolve it from the host root, then report it on its drive.
    Components parts;
    Apply(parts, Split(name));
    Resolution onHost = Walk(-1, "/", parts);
    if (!onHost.name) return onHost;
    // When no drive holds the path, drive stays -1 and dos_path stays the host path in the code
    // page.
    if (const auto found = DriveOfHostPath(ns, onHost.name->host_path)) {
      onHost.name->drive = found->first;
      onHost.name->dos_path = JoinDos(found->first, DosFormOf(found->second));
    }
    return onHost;
  }
  int drive = ns.current_drive;
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':') {
    const unsigned char up = ToUpperChar(static_cast<unsigned char>(name[0]));
    if (up < 'A' || up > 'Z') return {std::nullopt, kDosInvalidDrive};
    drive = up - 'A';
    rest = name.substr(2);
  }
  if (drive < 0 || drive >= kDriveCount || !ns.folders[drive])
    return {std::nullopt, kDosInvalidDrive};
  Components parts;
  // Without a leading separator the name starts from that drive's own current directory, so "D:"
  // alone names it. With ICONS current on C:, "C:..\BMP" gives BMP.
  if (rest.empty() || !IsSeparator(rest.front())) parts = ns.current_dirs[drive];
  Apply(parts, Split(rest));
  return Walk(drive, *ns.folders[drive], parts);
}

std::optional<std::vector<DirectoryEntry>> ListDosDirectory(std::string_view dos_dir) {
  const Resolution r = ResolveDosPath(dos_dir.empty() ? std::string_view(".") : dos_dir);
  if (!r.name || !r.name->is_directory) return std::nullopt;
  DIR* dir = opendir(r.name->host_path.c_str());
  if (!dir) return std::nullopt;
  std::vector<DirectoryEntry> entries;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // A host name that no DOS name can give (one with "*", ":", a back slash, ...) is left
    // out: it could be listed but never opened.
    const std::string dos = DosFormOf(name);
    if (!IsValidDosName(dos) || dos.find('\\') != std::string::npos) continue;
    entries.push_back({dos, IsDirectory(JoinHost(r.name->host_path, {name}))});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

bool IsValidDosName(std::string_view name) {
  for (char ch : name) {
    // char may be signed; without the cast, bytes from 0x80 up would be negative and fail as
    // control characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
      case '*':
      case '?':
      case ':':
      case '"':
      case '<':
      case '>':
      case '|':
        return false;
      default:
        break;
    }
  }
  return true;
}

namespace {

// Plain glob with "*" and "?", case-blind; backtracks to the last "*" only.
bool Glob(std::string_view name, std::string_view pattern) {
  std::size_t n = 0, p = 0;
  // star is the position of the last "*", and resume is where the name continues after the
  // characters that "*" has taken so far.
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || ToLowerChar(static_cast<unsigned char>(pattern[p])) ==
                                         ToLowerChar(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the last "*" take one more character and tries again. For "a.b.c" against "*.c", the
      // first "." fits but "b" is not "c", so the "*" grows until it covers "a.b".
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  const bool has_dot = name.find('.') != std::string_view::npos;
  // The ".*" is cut for names without a dot, so "*.*" is tried as "*" and matches "README".
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && !has_dot)
    return Glob(name, pattern.substr(0, pattern.size() - 2));
  if (!pattern.empty() && pattern.back() == '.' && pattern != "." && pattern != "..") {
    return !has_dot && Glob(name, pattern.substr(0, pattern.size() - 1));
  }
  return Glob(name, pattern);
}

int CurrentDrive() { return Space().current_drive; }

bool SelectDrive(int drive) {
  NameSpace& ns = Space();
  if (drive < 0 || drive >= kDriveCount || !ns.folders[drive]) return false;
  ns.current_drive = drive;
  return true;
}

std::optional<std::string> CurrentDirectoryOf(int drive) {
  const NameSpace& ns = Space();
  if (drive < 0 || drive >= kDriveCount || !ns.folders[drive]) return std::nullopt;
  const std::string full = JoinDos(drive, ns.current_dirs[drive]);
  return full.substr(3);
}

std::string CurrentDosDirectory() {
  const NameSpace& ns = Space();
  const int d = ns.current_drive;
  // With no mapped drive current, callers still get a well-formed path.
  if (d < 0 || d >= kDriveCount || !ns.folders[d]) return std::string(1, char('A' + 2)) + ":\\";
  return JoinDos(d, ns.current_dirs[d]);
}

// Changes the directory of the drive named but not the current drive: "D:\X" given while C: is
// current leaves C: current.
int ChangeDirectory(std::string_view dos_path) {
  const Resolution r = ResolveDosPath(dos_path);
  if (!r.name) return r.dos_error;
  // A folder on no mapped drive has no slot in current_dirs to be stored in.
  if (!r.name->is_directory || r.name->drive < 0) return kDosPathNotFound;
  // The reported DOS form ("X:\A\B") holds the host's spelling of each component.
  Space().current_dirs[r.name->drive] = Split(std::string_view(r.name->dos_path).substr(3));
  return 0;
}

}  // namespace platform::kernel
