// Puts the stand-in's finder in place before the program's WinMain runs. The linker would
// leave this file out of a program that calls nothing of the shell, so the shell's library
// asks for the symbol below on every link that uses it.
#include "platform/shell/program_manager.h"

extern "C" {
int platform_shell_autostart = [] {
  platform::shell::InstallProgramManager();
  return 1;
}();
}
