// Menus: the records behind menu handles, their layout (the bar and pop-up lists) and
// their drawing, shared by the calls that change menus and by menu tracking.
#pragma once

#include <string>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/user.h"

namespace platform::user {

struct MenuItem {
  UINT flags = 0;  // MF_ state and kind bits
  UINT id = 0;     // command number (0 for separators and pop-ups)
  HMENU popup = 0;
  std::string text;  // with '&' before the mnemonic, a tab before an accelerator text

  bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
  bool IsPopup() const { return (flags & MF_POPUP) != 0 && popup != 0; }
  bool Inactive() const { return (flags & (MF_GRAYED | MF_DISABLED)) != 0; }
};

struct MenuObject : core::HandleObject {
  static constexpr core::HandleKind kKind = core::HandleKind::Menu;
  bool is_popup = false;
  bool is_system = false;
  std::vector<MenuItem> items;
};

MenuObject* LookupMenu(HMENU menu);

// An item's place: relative to the bar (for the menu bar) or to the pop-up's window.
struct ItemBox {
  RECT rect{};
  int index = 0;
};
std::vector<ItemBox> LayoutMenuBar(HMENU menu, int width);
std::vector<ItemBox> LayoutPopup(HMENU menu, SIZE& size);
void DrawPopupInto(HDC dc, HMENU menu, int highlighted);
// The mnemonic of an item's text, upper-cased (0 when there is none).
char MnemonicOf(const std::string& text);
// A character as mnemonics compare it: any letter of the code page as its capital, so a key
// names the same item whether it types the small letter or the capital.
char MnemonicCase(char c);
int MenuBarHeight(HMENU menu, int width);
void DrawMenuBarInto(HDC dc, HMENU menu, const RECT& bar, int highlighted);

}  // namespace platform::user
