/*
 * Keeps program groups and items as files in the desktop's menu folders, and the folders are the
 * only record: MenuStore holds nothing but their two roots. Paths are computed from the names
 * through Slug, so writing, finding and deleting agree without an index. An item joins its group
 * through the Category string, which WriteGroup puts in the menu file and WriteItem in the entry.
 * Groups reads the list back from the .directory files, while the write paths go through
 * WriteFileAtomically.
 */
#include "platform/shell/menu_store.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/kernel/settings_folder.h"
#include "platform/shell/desktop_entry.h"

namespace platform::shell {

namespace fs = std::filesystem;

namespace {

// Every file of ours starts with this, so that ours are told apart from other programs'
// entries in the same folders.
constexpr std::string_view kPrefix = "glintmark-ombrel-";
// Between the group's slug and the item's in an item's file name; slugs never hold it.
constexpr char kItemSeparator = '_';
// Keeps file names short: a cut slug is at most 40 + 1 + 8 = 49 characters with its hash, so an
// item's .desktop name is at most 17 + 49 + 1 + 49 + 8 = 124.
constexpr std::size_t kMaxSlugText = 40;

// Changes only A to Z, independent of the locale, so file names do not vary with it; accented
// letters keep their case and compare as different.
std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool SameName(std::string_view a, std::string_view b) { return LowerAscii(a) == LowerAscii(b); }

// The 32-bit FNV-1a hash. Its value becomes part of file names, so a change here would lose track
// of entries already written.
std::uint32_t Fnv1a(std::string_view s) {
  std::uint32_t h = 2166136261u;
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

std::optional<fs::path> AbsoluteFromEnv(const char* name) {
  const char* v = std::getenv(name);
  // A relative or empty value counts as unset.
  if (v && v[0] == '/') return fs::path(v);
  return std::nullopt;
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return false;
  fs::path temp = path;
  // The temporary file sits in the target's own folder because a rename replaces the target in one
  // step only within a file system. The process id keeps two running programs from writing the
  // same temporary file.
  temp += ".new-" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing first brings out errors such as a full disk while the old file is still in place.
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<std::string> ReadSmallFile(const fs::path& path) {
  constexpr std::streamoff kMax = 64 * 1024;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  std::streamoff size = in.tellg();
  if (size < 0 || size > kMax) return std::nullopt;
  in.seekg(0);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), size)) return std::nullopt;
  return text;
}

bool RemoveIfThere(const fs::path& path) {
  std::error_code ec;
  // A file that is not there sets no error, so it counts as removed; only a real failure gives
  // false.
  fs::remove(path, ec);
  return !ec;
}

}  // namespace

std::optional<MenuFolders> MenuFoldersFromEnvironment(bool explicit_only) {
  auto data = AbsoluteFromEnv("XDG_DATA_HOME");
  auto config = AbsoluteFromEnv("XDG_CONFIG_HOME");
  if (explicit_only && (!data || !config)) return std::nullopt;
  const fs::path home = kernel::HomeFolder();
  // The home folder matters only when a variable is missing: with just XDG_DATA_HOME set to /d,
  // the result is /d and .config under the home folder.
  if (!data || !config) {
    if (home == "/") return std::nullopt;  // no home of the user's: nowhere sensible
  }
  return MenuFolders{data ? *data : home / ".local/share", config ? *config : home / ".config"};
}

// "My Work" is lowered to "my work" and becomes "my-work"; since the two differ, the hash of the
// lowered text is appended. "MY WORK" therefore gives the same slug. A name such as "***" leaves
// no letters or digits and is known by its eight hash digits alone.
std::string Slug(const std::string& name) {
  const std::string lower = LowerAscii(CleanDisplayText(name));
  std::string slug;
  for (char c : lower) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep)
      slug += c;
    else if (slug.empty() || slug.back() != '-')
      slug += '-';
  }
  bool lossless = slug == lower && slug.size() <= kMaxSlugText;
  if (slug.size() > kMaxSlugText) slug.resize(kMaxSlugText);
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  while (!slug.empty() && slug.front() == '-') slug.erase(slug.begin());
  if (lossless && !slug.empty()) return slug;
  char hash[12];
  std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(Fnv1a(lower)));
  return slug.empty() ? std::string(hash) : slug + "-" + hash;
}

std::string MenuStore::Category(const std::string& group) {
  return "X-GlintmarkOmbrel-" + Slug(group);
}

std::string MenuStore::IconName(const std::string& group, const std::string& description) {
  return std::string(kPrefix) + Slug(group) + kItemSeparator + Slug(description);
}

fs::path MenuStore::MenuFile(const std::string& group) const {
  return folders_.config_home / "menus" / "applications-merged" /
         (std::string(kPrefix) + Slug(group) + ".menu");
}

fs::path MenuStore::DirectoryFile(const std::string& group) const {
  return folders_.data_home / "desktop-directories" /
         (std::string(kPrefix) + Slug(group) + ".directory");
}

fs::path MenuStore::DesktopFile(const std::string& group, const std::string& description) const {
  return folders_.data_home / "applications" / (IconName(group, description) + ".desktop");
}

fs::path MenuStore::IconFile(const std::string& group, const std::string& description) const {
  return folders_.data_home / "icons" / "hicolor" / "32x32" / "apps" /
         (IconName(group, description) + ".png");
}

std::vector<std::string> MenuStore::Groups() const {
  std::vector<std::string> names;
  std::error_code ec;
  const fs::path dir = folders_.data_home / "desktop-directories";
  // A missing folder sets ec and gives an empty walk, so there are simply no groups.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string file = entry.path().filename().string();
    if (!file.starts_with(kPrefix) || !file.ends_with(".directory")) continue;
    auto text = ReadSmallFile(entry.path());
    if (!text) continue;
    // The name is brought back to the 8-bit form Slug works on; the path check below depends on
    // getting the same bytes.
    std::string name = CleanDisplayText(Utf8ToLatin1(ReadDesktopEntryKey(*text, "Name")));
    // Only a group whose file is where its name puts it (and whose menu file is there)
    // is ours and whole.
    if (name.empty() || DirectoryFile(name).filename() != entry.path().filename()) continue;
    if (!fs::exists(MenuFile(name), ec)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return LowerAscii(a) < LowerAscii(b);
  });
  // unique compares only neighbours, so it relies on the sort above using the same case folding.
  names.erase(std::unique(names.begin(), names.end(), SameName), names.end());
  return names;
}

bool MenuStore::WriteGroup(const std::string& name) const {
  if (CleanDisplayText(name).empty()) return false;
  const std::string slug = Slug(name);
  const std::string directory =
      FormatDesktopEntry({{"Type", "Directory"}, {"Name", Latin1ToUtf8(CleanDisplayText(name))}});
  // Only slug text goes into the XML, which means letters, digits and hyphens, so nothing needs
  // escaping. The name as shown appears only in the .directory file.
  const std::string menu =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
      "<Menu>\n"
      "  <Name>Applications</Name>\n"
      "  <Menu>\n"
      "    <Name>" +
      std::string(kPrefix) + slug +
      "</Name>\n"
      "    <Directory>" +
      DirectoryFile(name).filename().string() +
      "</Directory>\n"
      "    <Include>\n"
      "      <Category>" +
      Category(name) +
      "</Category>\n"
      "    </Include>\n"
      "  </Menu>\n"
      "</Menu>\n";
  // Groups wants both files, so a new group whose menu file could not be written is not listed.
  return WriteFileAtomically(DirectoryFile(name), directory) &&
         WriteFileAtomically(MenuFile(name), menu);
}

bool MenuStore::DeleteGroup(const std::string& name) const {
  // The separator ends the group's part of the name: deleting "work" matches "work_" but not the
  // items of "work-2", whose names go on with "-".
  const std::string items_prefix = std::string(kPrefix) + Slug(name) + kItemSeparator;
  std::error_code ec;
  for (const fs::path& dir : {folders_.data_home / "applications",
                              folders_.data_home / "icons" / "hicolor" / "32x32" / "apps"}) {
    // Paths are gathered first because removing files during a directory walk may or may not
    // affect what the walk still returns.
    std::vector<fs::path> doomed;
    for (const auto& entry : fs::directory_iterator(dir, ec))
      if (entry.path().filename().string().starts_with(items_prefix))
        doomed.push_back(entry.path());
    for (const fs::path& p : doomed) RemoveIfThere(p);
  }
  // Kept in a variable so that both removals are tried; joined directly with && a failure of the
  // first would skip the second. Failures on item files do not change the result.
  const bool menu_gone = RemoveIfThere(MenuFile(name));
  return RemoveIfThere(DirectoryFile(name)) && menu_gone;
}

bool MenuStore::WriteItem(const MenuItem& item) const {
  const std::string name = CleanDisplayText(item.description);
  if (name.empty() || item.exec_argv.empty() || CleanDisplayText(item.group).empty()) return false;
  std::vector<std::string> argv;
  for (const std::string& arg : item.exec_argv) argv.push_back(AsUtf8(arg));

  std::vector<std::pair<std::string, std::string>> keys = {
      {"Type", "Application"},
      {"Version", "1.0"},
      {"Name", Latin1ToUtf8(name)},
      {"Exec", ExecValue(argv)},
  };
  // The picture is written before the entry that names it. If encoding or writing it fails, the
  // item is still written, just without an Icon key.
  const fs::path icon_file = IconFile(item.group, item.description);
  bool icon_written = false;
  if (item.icon) {
    if (auto png = EncodePng(*item.icon)) {
      icon_written = WriteFileAtomically(
          icon_file, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    }
  }
  if (icon_written)
    keys.emplace_back("Icon", IconName(item.group, item.description));
  else
    RemoveIfThere(icon_file);  // a replaced item keeps no picture of its predecessor
  // Lists in desktop entries end each element with a semicolon.
  keys.emplace_back("Categories", Category(item.group) + ";");
  return WriteFileAtomically(DesktopFile(item.group, item.description), FormatDesktopEntry(keys));
}

bool MenuStore::DeleteItem(const std::string& group, const std::string& description) const {
  const fs::path file = DesktopFile(group, description);
  std::error_code ec;
  // A missing item is reported as a failure, unlike in DeleteGroup, where files already gone count
  // as removed.
  if (!fs::exists(file, ec)) return false;
  RemoveIfThere(IconFile(group, description));
  return RemoveIfThere(file);
}

}  // namespace platform::shell
