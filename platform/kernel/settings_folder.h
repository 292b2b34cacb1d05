// Where the platform keeps its settings (WIN.INI): $GLINTMARK_OMBREL_HOME, else
// $XDG_CONFIG_HOME/glintmark-ombrel, else ~/.config/glintmark-ombrel.
#pragma once

#include <string>

namespace platform::kernel {

std::string SettingsFolder();
std::string WinIniPath();
// The user's home folder ($HOME, else the password database, else "/").
std::string HomeFolder();

}  // namespace platform::kernel
