/*
 * Works out where the settings live by trying environment variables first and falling back to the
 * user's home folder; nothing is created here.
 */
#include "platform/kernel/settings_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform::kernel {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    return pw->pw_dir;
  return "/";
}

std::string SettingsFolder() {
  if (const char* own = std::getenv("GLINTMARK_OMBREL_HOME"); own && own[0]) return own;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    return std::string(xdg) + "/glintmark-ombrel";
  std::string home = HomeFolder();
  // The root already ends in a slash: "/" gives "/.config/glintmark-ombrel", not a path starting
  // with two slashes.
  if (home != "/") home += "/";
  return home + ".config/glintmark-ombrel";
}

std::string WinIniPath() { return SettingsFolder() + "/WIN.INI"; }

}  // namespace platform::kernel
