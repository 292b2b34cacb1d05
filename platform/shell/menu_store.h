// Program groups and items kept as entries of the desktop's application menu, by the
// freedesktop rules:
// - a group is a submenu: a menu file in $XDG_CONFIG_HOME/menus/applications-merged/ that
//   adds a submenu to "Applications" taking every entry of the group's own category, and
//   a .directory file in $XDG_DATA_HOME/desktop-directories/ that names it;
// - an item is a .desktop file in $XDG_DATA_HOME/applications/ with that category, and its
//   picture a PNG in $XDG_DATA_HOME/icons/hicolor/32x32/apps/.
// Every file name is made from a "slug" of the names (lower-case letters and digits, other
// characters as '-', a hash of the exact name appended when that lost anything), so no
// name can reach outside those folders. Names are matched without regard to case, as the
// shell's groups and items always were. Every file is written beside its place and renamed
// over it, so a menu never reads half an entry.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/icon_png.h"

namespace platform::shell {

struct MenuFolders {
  std::filesystem::path data_home;    // $XDG_DATA_HOME, else ~/.local/share
  std::filesystem::path config_home;  // $XDG_CONFIG_HOME, else ~/.config
};

// The folders from the environment. With `explicit_only` both variables must be set to
// absolute folders (a headless session must never write into the user's real menu);
// otherwise the freedesktop defaults under $HOME stand in for unset ones.
std::optional<MenuFolders> MenuFoldersFromEnvironment(bool explicit_only);

// "work" for "Work"; "my-work-1a2b3c4d" for "My Work".
std::string Slug(const std::string& name);

struct MenuItem {
  std::string group;  // 8-bit names, as the programs give them
  std::string description;
  std::vector<std::string> exec_argv;  // host command
  std::optional<MenuIcon> icon;
};

class MenuStore {
 public:
  explicit MenuStore(MenuFolders folders) : folders_(std::move(folders)) {}

  // The names of the groups in the menu, in order of their names (without regard to case).
  std::vector<std::string> Groups() const;
  bool WriteGroup(const std::string& name) const;
  // Removes the group's submenu and every item of it.
  bool DeleteGroup(const std::string& name) const;
  // Writes (or replaces: the same description in the same group is the same item).
  bool WriteItem(const MenuItem& item) const;
  bool DeleteItem(const std::string& group, const std::string& description) const;

  std::filesystem::path MenuFile(const std::string& group) const;
  std::filesystem::path DirectoryFile(const std::string& group) const;
  std::filesystem::path DesktopFile(const std::string& group, const std::string& description) const;
  std::filesystem::path IconFile(const std::string& group, const std::string& description) const;
  // The icon name written as the Icon key (the PNG's file name without ".png").
  static std::string IconName(const std::string& group, const std::string& description);
  // The category that places an item in the group's submenu.
  static std::string Category(const std::string& group);

 private:
  MenuFolders folders_;
};

}  // namespace platform::shell
