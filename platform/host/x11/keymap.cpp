#include "platform/host/x11/keymap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// The typographic marks (dashes, quotation marks...) and the florin are among the publishing
// and technical keysyms.
#define XK_PUBLISHING
#define XK_TECHNICAL
#include <X11/keysym.h>

#include "platform/core/code_page.h"

namespace platform::host::x11 {
namespace {

struct KeyPair {
  unsigned long keysym;
  std::uint16_t vk;
};

// Keys whose code is not a letter, a digit or a function-key number.
constexpr KeyPair kKeys[] = {
    {XK_BackSpace, 0x08},
    {XK_Tab, 0x09},
    {XK_ISO_Left_Tab, 0x09},
    {XK_Clear, 0x0C},
    {XK_Return, 0x0D},
    {XK_KP_Enter, 0x0D},
    {XK_Shift_L, 0x10},
    {XK_Shift_R, 0x10},
    {XK_Control_L, 0x11},
    {XK_Control_R, 0x11},
    {XK_Alt_L, 0x12},
    {XK_Alt_R, 0x12},
    {XK_Meta_L, 0x12},
    {XK_Meta_R, 0x12},
    {XK_ISO_Level3_Shift, 0x12},
    {XK_Pause, 0x13},
    {XK_Caps_Lock, 0x14},
    {XK_Escape, 0x1B},
    {XK_space, 0x20},
    {XK_Prior, 0x21},
    {XK_Next, 0x22},
    {XK_End, 0x23},
    {XK_Home, 0x24},
    {XK_Left, 0x25},
    {XK_Up, 0x26},
    {XK_Right, 0x27},
    {XK_Down, 0x28},
    {XK_Select, 0x29},
    {XK_Print, 0x2C},
    {XK_Execute, 0x2B},
    {XK_Insert, 0x2D},
    {XK_Delete, 0x2E},
    {XK_Help, 0x2F},
    // The keypad with Num Lock off gives the movement keys' codes, as on the platform.
    {XK_KP_Prior, 0x21},
    {XK_KP_Next, 0x22},
    {XK_KP_End, 0x23},
    {XK_KP_Home, 0x24},
    {XK_KP_Left, 0x25},
    {XK_KP_Up, 0x26},
    {XK_KP_Right, 0x27},
    {XK_KP_Down, 0x28},
    {XK_KP_Insert, 0x2D},
    {XK_KP_Delete, 0x2E},
    {XK_KP_Begin, 0x0C},
    {XK_KP_Multiply, 0x6A},
    {XK_KP_Add, 0x6B},
    {XK_KP_Separator, 0x6C},
    {XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F},
    {XK_Num_Lock, 0x90},
    {XK_Scroll_Lock, 0x91},
    {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},
    {XK_comma, 0xBC},
    {XK_minus, 0xBD},
    {XK_period, 0xBE},
    {XK_slash, 0xBF},
    {XK_grave, 0xC0},
    {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_apostrophe, 0xDE},
    // The extra key left of Z on the keyboards of most European countries.
    {XK_less, 0xE2},
};

// Letters that have a key of their own on a European layout, by their small letter, with the
// code that key has there; the capitals share it.
constexpr KeyPair kLetterKeys[] = {
    {XK_udiaeresis, 0xBA}, {XK_odiaeresis, 0xC0}, {XK_adiaeresis, 0xDE}, {XK_ssharp, 0xDB},
    {XK_egrave, 0xBA},     {XK_ograve, 0xC0},     {XK_agrave, 0xDE},     {XK_igrave, 0xDD},
    {XK_ugrave, 0xC0},     {XK_eacute, 0xBF},     {XK_ccedilla, 0xBF},   {XK_ntilde, 0xC0},
    {XK_aring, 0xDD},      {XK_ae, 0xC0},         {XK_oslash, 0xDE},     {XK_twosuperior, 0xDE},
};

// The key for any other character: the code the platform keeps for keys that differ from
// country to country.
constexpr std::uint16_t kOtherCharacterKey = 0xDF;

// Keysyms outside Latin-1 whose characters the code page holds.
struct KeysymChar {
  unsigned long keysym;
  char32_t code;
};
constexpr KeysymChar kKeysymChars[] = {
    {XK_Scaron, 0x0160},
    {XK_scaron, 0x0161},
    {XK_Zcaron, 0x017D},
    {XK_zcaron, 0x017E},
    {XK_OE, 0x0152},
    {XK_oe, 0x0153},
    {XK_Ydiaeresis, 0x0178},
    {XK_function, 0x0192},
    {XK_emdash, 0x2014},
    {XK_endash, 0x2013},
    {XK_ellipsis, 0x2026},
    {XK_trademark, 0x2122},
    {XK_leftsinglequotemark, 0x2018},
    {XK_rightsinglequotemark, 0x2019},
    {XK_leftdoublequotemark, 0x201C},
    {XK_rightdoublequotemark, 0x201D},
    {XK_singlelowquotemark, 0x201A},
    {XK_doublelowquotemark, 0x201E},
    {XK_permille, 0x2030},
    {XK_dagger, 0x2020},
    {XK_doubledagger, 0x2021},
    {XK_enfilledcircbullet, 0x2022},
};

constexpr unsigned long kUnicodeKeysym = 0x1000000;
constexpr char32_t kNoCharacter = 0;
constexpr char32_t kUnnumbered = 0xFFFD;

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

std::uint16_t VirtualKeyFromKeysym(unsigned long keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint16_t>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint16_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint16_t>(keysym);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
    return static_cast<std::uint16_t>(0x60 + (keysym - XK_KP_0));
  if (keysym >= XK_F1 && keysym <= XK_F24)
    return static_cast<std::uint16_t>(0x70 + (keysym - XK_F1));
  for (const KeyPair& k : kKeys)
    if (k.keysym == keysym) return k.vk;
  // Typing tools name a Latin-1 or ASCII character by its Unicode keysym as well.
  if (keysym > kUnicodeKeysym && keysym <= kUnicodeKeysym + 0xFF &&
      !IsControl(static_cast<char32_t>(keysym - kUnicodeKeysym)))
    return VirtualKeyFromKeysym(keysym - kUnicodeKeysym);
  KeySym lower = 0, upper = 0;
  XConvertCase(keysym, &lower, &upper);
  for (const KeyPair& k : kLetterKeys)
    if (k.keysym == lower) return k.vk;
  return UnicodeFromKeysym(keysym) != kNoCharacter ? kOtherCharacterKey : 0;
}

char32_t UnicodeFromKeysym(unsigned long keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    return static_cast<char32_t>(keysym);
  if (keysym >= kUnicodeKeysym && keysym <= kUnicodeKeysym + 0x10FFFF) {
    const auto code = static_cast<char32_t>(keysym - kUnicodeKeysym);
    if (IsControl(code)) return kNoCharacter;
    return code >= 0xD800 && code <= 0xDFFF ? kUnnumbered : code;
  }
  // The currency signs are numbered as their characters.
  if (keysym >= 0x20A0 && keysym <= 0x20AC) return static_cast<char32_t>(keysym);
  for (const KeysymChar& k : kKeysymChars)
    if (k.keysym == keysym) return k.code;
  // The older character sets' keysyms (other Latin alphabets, Greek, Cyrillic, Hebrew,
  // technical and publishing symbols...): characters all the same.
  if ((keysym >= 0x1A1 && keysym <= 0xEFF) || (keysym >= 0x12A1 && keysym <= 0x13FE))
    return kUnnumbered;
  return kNoCharacter;
}

int CodePageCharacterFromKeysym(unsigned long keysym) {
  const char32_t code = UnicodeFromKeysym(keysym);
  if (code == kNoCharacter) return -1;
  if (code != kUnnumbered)
    for (int c = 0x20; c <= 0xFF; ++c)
      if (core::CodePageToUnicode(static_cast<unsigned char>(c)) == code) return c;
  return core::kReplacementMark;
}

}  // namespace platform::host::x11
