// Turning a program item's DOS command line ("C:\APPS\NOTES.EXE C:\DOCS\TODAY.TXT") into the
// host command a desktop menu starts.
//
// The program is the longest run of words from the start that names an existing file
// (so a long name with spaces works), else the first word; a program written in double
// quotes is taken as quoted. Then:
// - A program of this system: when the name without its folder, in lower case and without
//   ".EXE" or ".COM", is an executable file in one of the program folders, that executable
//   is started. The program folders are those listed in GLINTMARK_OMBREL_PROGRAMS (separated
//   by ':'), then the folder of the running program (installed programs lie side by side),
//   then, when that folder lies in a build tree (a folder one or two levels up holds
//   CMakeCache.txt), the folders one and two levels below the tree's top, where the build
//   keeps each program, then the bin folder of the install prefix the build was made for.
// - Otherwise the DOS name resolved through the drive map (a name outside every drive
//   stays as written).
// Arguments are split at spaces (double quotes keep a run together); an argument that is a
// DOS path with a drive letter is resolved through the drive map like the program, the
// others pass unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::shell {

// The program and its arguments as host strings; empty for a blank command line.
std::vector<std::string> MapDosCommandLine(std::string_view command_line);

// Whether the command line's program is found: one of this system's programs in a program
// folder, or an existing file named by a DOS name or a host path. Arguments are not looked at.
bool CommandLineResolves(std::string_view command_line);

// The item name the command line suggests when none is given: the program's file name
// without folder and extension ("NOTES" for C:\APPS\NOTES.EXE).
std::string DefaultItemName(std::string_view command_line);

}  // namespace platform::shell
