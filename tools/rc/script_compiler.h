// Compiles a resource script into the binary resources of one program.
//
// A script is a list of statements:
//   #define NAME number-expression
//   NAME ICON "art/file.txt"
//   NAME CURSOR "art/file.txt" [HOTSPOT x, y]        (or a hotspot line in the art file)
//   NAME BITMAP "art/file.txt"
//   NAME RCDATA "file"                               (the file's bytes unchanged)
//   NAME MENU BEGIN
//     POPUP "&File" [, options] BEGIN
//       MENUITEM "&New", 100 [, options]             options: CHECKED GRAYED INACTIVE
//       MENUITEM SEPARATOR                                    MENUBREAK MENUBARBREAK HELP
//     END
//   END
//   NAME DIALOG x, y, cx, cy
//     STYLE styles  CAPTION "text"  FONT points, "face"  MENU name  CLASS "name"
//   BEGIN
//     LTEXT/CTEXT/RTEXT/PUSHBUTTON/DEFPUSHBUTTON/RADIOBUTTON/AUTORADIOBUTTON/CHECKBOX/
//     AUTOCHECKBOX/GROUPBOX  "text", id, x, y, cx, cy [, styles]
//     EDITTEXT/LISTBOX/COMBOBOX/SCROLLBAR  id, x, y, cx, cy [, styles]
//     ICON "icon name", id, x, y [, cx, cy [, styles]]
//     CONTROL "text", id, class, styles, x, y, cx, cy
//   END
//   STRINGTABLE BEGIN id, "text" ... END
// NAME is a name (matched at run time without regard to case), a number, or a name given
// by #define, which stands for its number. BEGIN and END may be written { and }. A list of
// styles joins constants with | and may remove one of a control's default styles with NOT.
// Numbers may be decimal or 0x hex and combined with + - | and parentheses.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rc {

struct CompiledResource {
  int type = 0;          // RT_* number
  std::string name;      // empty when numbered
  std::uint16_t id = 0;  // the number when name is empty
  std::vector<std::uint8_t> bytes;
  std::string file;  // where it was declared, for messages
  int line = 0;
};

// Reads a file that the script names (the path as given, joined to the script's folder);
// nothing when it cannot be read.
using FileLoader = std::function<std::optional<std::string>(const std::string& path)>;

struct CompileResult {
  std::vector<CompiledResource> resources;
  std::vector<std::string> inputs;  // every file read, for build dependencies
};

// Throws CompileError at the first error, with the file and line it concerns.
CompileResult CompileScript(const std::string& text, const std::string& file_name,
                            const std::string& base_dir, const FileLoader& load);

// The loader that reads the host's files.
std::optional<std::string> LoadHostFile(const std::string& path);

}  // namespace rc
