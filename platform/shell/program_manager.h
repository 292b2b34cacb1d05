// The desktop shell's stand-in: a hidden top-level window of class "Progman" that programs
// find with FindWindow and talk to with the exchange messages of platform/dde.h, as they
// would to the desktop's program manager. Its first child holds one child window per
// program group, whose window text is the group's name. The execute commands it carries
// out ([CreateGroup(name)], [ShowGroup(name)], [DeleteGroup(name)], [AddItem(command line,
// name, icon file, icon index)], [DeleteItem(name)]) become entries of the desktop's
// application menu (menu_store.h).
//
// The platform makes the stand-in in every program process that looks for it: FindWindow
// for the class "Progman" makes it on first use when no such window exists, so a program
// needs no running shell.
#pragma once

#include <string_view>

#include "platform/user.h"

namespace platform::shell {

inline constexpr char kProgramManagerClass[] = "Progman";
inline constexpr char kGroupHolderClass[] = "ProgmanGroups";
inline constexpr char kGroupClass[] = "ProgmanGroup";

// The stand-in's window, made (hidden) when there is none; 0 without a host, or when the
// program has a "Progman" class of its own.
HWND EnsureProgramManager();

// Makes FindWindow("Progman") call EnsureProgramManager when the program has no window of
// that class. Done once for every program that links the shell; safe to call again.
void InstallProgramManager();

// Carries out an execute string as a WM_DDE_EXECUTE does, in the stand-in (made if needed):
// every command in order, stopping at the first that fails. True when all succeeded.
bool ExecuteShellCommands(std::string_view text);

}  // namespace platform::shell
