/*
 * Looks up the number behind a style or control name in one fixed table. FindStyleConstant walks
 * the table from the top and returns the first value whose name matches, or an empty optional when
 * none does. Nothing is built or changed at run time, so no set-up call is needed.
 */
#include "tools/rc/style_constants.h"

#include <utility>

namespace rc {
namespace {

// Values are not unique, so a number cannot be turned back into a name: 0x00020000 is both
// WS_GROUP and WS_MINIMIZEBOX. Combined entries are plain numbers and must be kept in step with
// their parts by hand: LBS_STANDARD, 0x00A00003, is LBS_NOTIFY 1, LBS_SORT 2, WS_VSCROLL
// 0x00200000 and WS_BORDER 0x00800000 together.
constexpr std::pair<std::string_view, std::uint32_t> kConstants[] = {
    // Window styles.
    {"WS_OVERLAPPED", 0x00000000},
    {"WS_POPUP", 0x80000000},
    {"WS_CHILD", 0x40000000},
    {"WS_MINIMIZE", 0x20000000},
    {"WS_VISIBLE", 0x10000000},
    {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_CLIPCHILDREN", 0x02000000},
    {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000},
    {"WS_BORDER", 0x00800000},
    {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000},
    {"WS_HSCROLL", 0x00100000},
    {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000},
    {"WS_GROUP", 0x00020000},
    {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000},
    {"WS_MAXIMIZEBOX", 0x00010000},
    {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
    {"WS_POPUPWINDOW", 0x80880000},
    // Dialog styles.
    {"DS_ABSALIGN", 0x01},
    {"DS_SYSMODAL", 0x02},
    {"DS_LOCALEDIT", 0x20},
    {"DS_SETFONT", 0x40},
    {"DS_MODALFRAME", 0x80},
    {"DS_NOIDLEMSG", 0x100},
    // Buttons.
    {"BS_PUSHBUTTON", 0},
    {"BS_DEFPUSHBUTTON", 1},
    {"BS_CHECKBOX", 2},
    {"BS_AUTOCHECKBOX", 3},
    {"BS_RADIOBUTTON", 4},
    {"BS_3STATE", 5},
    {"BS_AUTO3STATE", 6},
    {"BS_GROUPBOX", 7},
    {"BS_USERBUTTON", 8},
    {"BS_AUTORADIOBUTTON", 9},
    {"BS_OWNERDRAW", 0x0B},
    {"BS_LEFTTEXT", 0x20},
    // Static controls.
    {"SS_LEFT", 0},
    {"SS_CENTER", 1},
    {"SS_RIGHT", 2},
    {"SS_ICON", 3},
    {"SS_BLACKRECT", 4},
    {"SS_GRAYRECT", 5},
    {"SS_WHITERECT", 6},
    {"SS_BLACKFRAME", 7},
    {"SS_GRAYFRAME", 8},
    {"SS_WHITEFRAME", 9},
    {"SS_SIMPLE", 0x0B},
    {"SS_LEFTNOWORDWRAP", 0x0C},
    {"SS_NOPREFIX", 0x80},
    // Edit controls.
    {"ES_LEFT", 0},
    {"ES_CENTER", 1},
    {"ES_RIGHT", 2},
    {"ES_MULTILINE", 4},
    {"ES_UPPERCASE", 8},
    {"ES_LOWERCASE", 0x10},
    {"ES_PASSWORD", 0x20},
    {"ES_AUTOVSCROLL", 0x40},
    {"ES_AUTOHSCROLL", 0x80},
    {"ES_NOHIDESEL", 0x100},
    {"ES_OEMCONVERT", 0x400},
    // List boxes.
    {"LBS_NOTIFY", 0x0001},
    {"LBS_SORT", 0x0002},
    {"LBS_NOREDRAW", 0x0004},
    {"LBS_MULTIPLESEL", 0x0008},
    {"LBS_OWNERDRAWFIXED", 0x0010},
    {"LBS_OWNERDRAWVARIABLE", 0x0020},
    {"LBS_HASSTRINGS", 0x0040},
    {"LBS_USETABSTOPS", 0x0080},
    {"LBS_NOINTEGRALHEIGHT", 0x0100},
    {"LBS_MULTICOLUMN", 0x0200},
    {"LBS_WANTKEYBOARDINPUT", 0x0400},
    {"LBS_EXTENDEDSEL", 0x0800},
    {"LBS_STANDARD", 0x00A00003},
    // Combo boxes.
    {"CBS_SIMPLE", 0x0001},
    {"CBS_DROPDOWN", 0x0002},
    {"CBS_DROPDOWNLIST", 0x0003},
    {"CBS_OWNERDRAWFIXED", 0x0010},
    {"CBS_OWNERDRAWVARIABLE", 0x0020},
    {"CBS_AUTOHSCROLL", 0x0040},
    {"CBS_OEMCONVERT", 0x0080},
    {"CBS_SORT", 0x0100},
    {"CBS_HASSTRINGS", 0x0200},
    {"CBS_NOINTEGRALHEIGHT", 0x0400},
    // Scroll bars.
    {"SBS_HORZ", 0},
    {"SBS_VERT", 1},
    // Standard control numbers.
    {"IDOK", 1},
    {"IDCANCEL", 2},
    {"IDABORT", 3},
    {"IDRETRY", 4},
    {"IDIGNORE", 5},
    {"IDYES", 6},
    {"IDNO", 7},
    {"IDC_STATIC", 0xFFFF},
};

}  // namespace

// The match is exact, including case. Zero is a real answer, as for WS_OVERLAPPED or SS_LEFT, so a
// caller must test whether the optional holds a value, not whether the value is nonzero.
std::optional<std::uint32_t> FindStyleConstant(std::string_view name) {
  for (const auto& [n, v] : kConstants) {
    // The names are distinct, so the order of entries does not affect the result; a name entered
    // twice would give its upper value.
    if (n == name) return v;
  }
  return std::nullopt;
}

}  // namespace rc
