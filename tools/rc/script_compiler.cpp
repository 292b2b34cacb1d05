/*
 * Parses a resource script by recursive descent and encodes each resource it declares into bytes.
 * CompileScript builds a Compiler, whose constructor splits the whole text into tokens, and Run
 * then handles one statement after another until the End token. The parsing methods share the
 * cursor pos_ over tokens_, the #define values in defines_ and the growing result_. Pictures go
 * from the loader through ParsePixelArt to an encoder, while menus and dialogs are first gathered
 * into MenuItem and DialogItem values and then written out with ByteWriter. The first error throws
 * a CompileError, so no partial result is returned.
 */
#include "tools/rc/script_compiler.h"

#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/resource_formats.h"
#include "platform/core/resources.h"
#include "tools/rc/byte_writer.h"
#include "tools/rc/compile_error.h"
#include "tools/rc/pixel_art.h"
#include "tools/rc/script_lexer.h"
#include "tools/rc/style_constants.h"

namespace rc {
namespace {

// Window style bits used for defaults. kWsCaption contains the kWsBorder bit, so a caption always
// brings the border with it.
constexpr std::uint32_t kWsChild = 0x40000000, kWsVisible = 0x10000000, kWsBorder = 0x00800000,
                        kWsTabStop = 0x00010000, kWsGroup = 0x00020000, kWsPopup = 0x80000000,
                        kWsSysMenu = 0x00080000, kWsCaption = 0x00C00000;

// The class byte and default style of each control keyword.
struct ControlKind {
  std::string_view keyword;
  platform::core::DialogClass cls;
  std::uint32_t style;  // on top of WS_CHILD | WS_VISIBLE
  // When false, the keyword is followed directly by the control's number, with no quoted text
  // before it.
  bool has_text;
};

using platform::core::DialogClass;
// Control() adds WS_CHILD | WS_VISIBLE (0x50000000) to the style given here: DEFPUSHBUTTON becomes
// 0x50010001 and EDITTEXT 0x50810000. Keywords are compared exactly, so they must be written in
// capitals.
constexpr ControlKind kControlKinds[] = {
    {"LTEXT", DialogClass::Static, 0x0 | kWsGroup, true},
    {"CTEXT", DialogClass::Static, 0x1 | kWsGroup, true},
    {"RTEXT", DialogClass::Static, 0x2 | kWsGroup, true},
    {"PUSHBUTTON", DialogClass::Button, 0x0 | kWsTabStop, true},
    {"DEFPUSHBUTTON", DialogClass::Button, 0x1 | kWsTabStop, true},
    {"CHECKBOX", DialogClass::Button, 0x2 | kWsTabStop, true},
    {"AUTOCHECKBOX", DialogClass::Button, 0x3 | kWsTabStop, true},
    {"RADIOBUTTON", DialogClass::Button, 0x4, true},
    {"AUTORADIOBUTTON", DialogClass::Button, 0x9, true},
    {"GROUPBOX", DialogClass::Button, 0x7, true},
    {"EDITTEXT", DialogClass::Edit, kWsBorder | kWsTabStop, false},
    {"LISTBOX", DialogClass::ListBox, 0x1 | kWsBorder, false},
    {"COMBOBOX", DialogClass::ComboBox, 0, false},
    {"SCROLLBAR", DialogClass::ScrollBar, 0, false},
};

// Class names that a CONTROL line may use for the built-in classes. Keep them in capitals, because
// the name from the script is upper-cased before it is compared.
constexpr std::pair<std::string_view, DialogClass> kClassNames[] = {
    {"BUTTON", DialogClass::Button},       {"EDIT", DialogClass::Edit},
    {"STATIC", DialogClass::Static},       {"LISTBOX", DialogClass::ListBox},
    {"SCROLLBAR", DialogClass::ScrollBar}, {"COMBOBOX", DialogClass::ComboBox},
};

// Changes ASCII letters only, so the result does not depend on the locale and other bytes stay as
// they are.
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Leaves an absolute path alone and adds a slash only where one is lacking: "res" and "art/a.txt"
// give "res/art/a.txt".
std::string JoinPath(const std::string& dir, const std::string& path) {
  if (dir.empty() || (!path.empty() && path[0] == '/')) return path;
  return dir.back() == '/' ? dir + path : dir + "/" + path;
}

// One parsed menu entry. MF_POPUP in flags decides whether children or id is meaningful; a
// separator has neither text nor id.
struct MenuItem {
  std::uint16_t flags = 0;
  std::uint16_t id = 0;
  std::string text;
  std::vector<MenuItem> children;
};

// One parsed control, held back until all are read, because the dialog header carries their count.
struct DialogItem {
  int x = 0, y = 0, cx = 0, cy = 0;
  std::uint16_t id = 0;
  std::uint32_t style = 0;
  // Named means that class_name is written as text; with another value the class is written as one
  // byte and class_name stays empty.
  DialogClass cls = DialogClass::Named;
  std::string class_name;
  // Chooses between text_id (true) and text (false) when the control is written.
  bool text_is_id = false;
  std::uint16_t text_id = 0;
  std::string text;
};

// Holds the state of one compilation. References to tokens stay good while parsing moves on, since
// the cursor moves but the token buffer is not changed.
class Compiler {
 public:
  Compiler(const std::string& text, const std::string& file, const std::string& base_dir,
           const FileLoader& load)
      : file_(file), base_dir_(base_dir), load_(load), tokens_(TokenizeScript(text, file)) {}

  CompileResult Run() {
    while (Peek().kind != TokenKind::End) Statement();
    // Moves the result out, so an instance can be run only once.
    return std::move(result_);
  }

 private:
  // ---- tokens ----
  const Token& Peek(std::size_t ahead = 0) const {
    // Looking past the end gives the last token, which is End, so callers need no bounds check.
    const std::size_t at = std::min(pos_ + ahead, tokens_.size() - 1);
    return tokens_[at];
  }
  const Token& Next() {
    const Token& t = tokens_[pos_];
    // The cursor stays on the End token once it gets there, so repeated calls keep returning End.
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }
  // A line of 0 means the line of the current token. Callers that have already consumed the faulty
  // token must pass its line, because Peek() may by then be on a later one.
  [[noreturn]] void Fail(const std::string& message, int line = 0) const {
    throw CompileError(file_, line ? line : Peek().line, message);
  }
  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case TokenKind::End:
        return "end of file";
      case TokenKind::String:
        return "\"" + t.text + "\"";
      case TokenKind::Directive:
        return "'" + t.text + "'";
      default:
        return "'" + t.text + "'";
    }
  }
  bool IsPunct(const Token& t, char c) const {
    return t.kind == TokenKind::Punct && t.text.size() == 1 && t.text[0] == c;
  }
  bool IsWord(const Token& t, std::string_view w) const {
    return t.kind == TokenKind::Name && t.text == w;
  }
  bool AcceptPunct(char c) {
    if (!IsPunct(Peek(), c)) return false;
    Next();
    return true;
  }
  void ExpectComma() {
    if (!AcceptPunct(',')) Fail("expected ',' but found " + Describe(Peek()));
  }
  std::string ExpectString(const char* what) {
    if (Peek().kind != TokenKind::String)
      Fail(std::string("expected ") + what + " in quotes but found " + Describe(Peek()));
    return Next().text;
  }
  bool AcceptBegin() {
    if (IsWord(Peek(), "BEGIN") || IsPunct(Peek(), '{')) {
      Next();
      return true;
    }
    return false;
  }
  void ExpectBegin() {
    if (!AcceptBegin()) Fail("expected BEGIN but found " + Describe(Peek()));
  }
  bool AcceptEnd() {
    if (IsWord(Peek(), "END") || IsPunct(Peek(), '}')) {
      Next();
      return true;
    }
    return false;
  }

  // ---- numbers ----
  std::int64_t Primary() {
    const Token& t = Peek();
    if (t.kind == TokenKind::Number) return Next().number;
    if (IsPunct(t, '(')) {
      Next();
      const std::int64_t v = Expression();
      if (!AcceptPunct(')')) Fail("expected ')' but found " + Describe(Peek()));
      return v;
    }
    if (IsPunct(t, '-')) {
      Next();
      // The sign binds to the next operand only, so -2 + 3 gives 1.
      return -Primary();
    }
    if (IsPunct(t, '~')) {
      Next();
      // The complement is taken in 32 bits and kept positive: ~0 gives 0xFFFFFFFF, not -1. Id()
      // and Coordinate() therefore reject it as too large.
      return static_cast<std::int64_t>(~static_cast<std::uint32_t>(Primary()));
    }
    if (t.kind == TokenKind::Name) {
      // Script definitions are looked up before the built-in style constants, so a #define of the
      // same name wins.
      if (auto it = defines_.find(t.text); it != defines_.end()) {
        Next();
        return it->second;
      }
      if (auto c = FindStyleConstant(t.text)) {
        Next();
        return *c;
      }
      Fail("unknown name '" + t.text + "'");
    }
    Fail("expected a number but found " + Describe(t));
  }
  std::int64_t Expression() {
    // Operators have no precedence and apply from left to right: 1 | 1 + 1 is (1 | 1) + 1 = 2,
    // where C would give 3. Parentheses change the order. The | operator works on the low 32 bits
    // of both sides, so a negative operand turns into its unsigned bit pattern.
    std::int64_t v = Primary();
    for (;;) {
      if (AcceptPunct('|'))
        v = static_cast<std::uint32_t>(v) | static_cast<std::uint32_t>(Primary());
      else if (AcceptPunct('+'))
        v += Primary();
      else if (AcceptPunct('-'))
        v -= Primary();
      else
        return v;
    }
  }
  int Coordinate() {
    // The line is taken first because Expression() may leave the cursor on a later line. The range
    // is that of the signed 16-bit field the value is written to.
    const int line = Peek().line;
    const std::int64_t v = Expression();
    if (v < -32768 || v > 32767) Fail("coordinate " + std::to_string(v) + " out of range", line);
    return static_cast<int>(v);
  }
  // A control or command number: 16 bits; -1 stands for 0xFFFF.
  std::uint16_t Id() {
    const int line = Peek().line;
    const std::int64_t v = Expression();
    // Accepts both signed and unsigned 16-bit values: -1 and 65535 give the same 0xFFFF, while
    // 65536 is refused.
    if (v < -32768 || v > 0xFFFF)
      Fail("number " + std::to_string(v) + " does not fit 16 bits", line);
    return static_cast<std::uint16_t>(v);
  }
  // Styles: constants joined by |, each may be NOT to remove it from the defaults.
  std::uint32_t Styles(std::uint32_t defaults) {
    // Operands are read with Primary() and not Expression(), which would swallow the | signs and
    // hide a NOT behind them. A sum must therefore stand in parentheses.
    std::uint32_t add = 0, remove = 0;
    do {
      if (IsWord(Peek(), "NOT")) {
        Next();
        remove |= static_cast<std::uint32_t>(Primary());
      } else {
        add |= static_cast<std::uint32_t>(Primary());
      }
    } while (AcceptPunct('|'));
    // Removal comes before adding, so the order in the list does not matter and a bit named both
    // ways ends up set. With defaults 0x50010000, the list NOT 0x10000 | 0x800000 gives
    // 0x50800000.
    return ((defaults & ~remove) | add);
  }

  // ---- statements ----
  void Statement() {
    const Token& t = Peek();
    // Directives are accepted only here, between statements; one inside a menu, dialog or string
    // table is an error there.
    if (t.kind == TokenKind::Directive) {
      Directive(Next());
      return;
    }
    if (IsWord(t, "STRINGTABLE")) {
      Next();
      StringTable();
      return;
    }
    if (t.kind != TokenKind::Name && t.kind != TokenKind::Number && t.kind != TokenKind::String)
      Fail("expected a resource name but found " + Describe(t));
    CompiledResource res;
    res.file = file_;
    // Add() reports a duplicate at this line, long after the cursor has passed the declaration.
    res.line = t.line;
    if (t.kind == TokenKind::Number) {
      if (t.number < 1 || t.number > 0xFFFF) Fail("resource number must be 1 to 65535");
      res.id = static_cast<std::uint16_t>(t.number);
    } else if (auto it = defines_.find(t.text); t.kind == TokenKind::Name && it != defines_.end()) {
      // The value of a #define may be wider than 16 bits, so the range is checked here, where it
      // is used as a number. Only an unquoted name is replaced; a quoted one stays a name even if
      // a #define matches it.
      if (it->second < 1 || it->second > 0xFFFF) Fail("resource number must be 1 to 65535");
      res.id = static_cast<std::uint16_t>(it->second);
    } else {
      if (t.text.empty()) Fail("empty resource name");
      res.name = t.text;
    }
    Next();
    const Token& type = Next();
    if (type.kind != TokenKind::Name)
      Fail("expected a resource type but found " + Describe(type), type.line);
    if (type.text == "ICON") {
      res.type = RT_ICON;
      res.bytes = EncodeIcon(Art(ExpectString("an art file name")));
    } else if (type.text == "CURSOR") {
      res.type = RT_CURSOR;
      const PixelArt art = Art(ExpectString("an art file name"));
      // The art file's own hotspot is the default, and a HOTSPOT clause replaces both coordinates.
      int hx = art.hot_x, hy = art.hot_y;
      if (IsWord(Peek(), "HOTSPOT")) {
        Next();
        const int line = Peek().line;
        hx = Coordinate();
        ExpectComma();
        hy = Coordinate();
        // Valid positions run from 0 to width - 1 and height - 1, so a 32 by 32 cursor accepts 31,
        // 31 but not 32, 0.
        if (hx < 0 || hy < 0 || hx >= art.width || hy >= art.height)
          Fail("hotspot lies outside the picture", line);
      }
      res.bytes = EncodeCursor(art, hx, hy);
    } else if (type.text == "BITMAP") {
      res.type = RT_BITMAP;
      res.bytes = EncodeBitmap(Art(ExpectString("an art file name")));
    } else if (type.text == "RCDATA") {
      res.type = RT_RCDATA;
      const std::string text = Load(ExpectString("a file name"));
      res.bytes.assign(text.begin(), text.end());
    } else if (type.text == "MENU") {
      res.type = RT_MENU;
      res.bytes = Menu();
    } else if (type.text == "DIALOG") {
      res.type = RT_DIALOG;
      res.bytes = Dialog();
    } else {
      Fail("unknown resource type '" + type.text + "'", type.line);
    }
    Add(std::move(res));
  }

  // Every resource enters the result through here, which keeps type and name unique. An icon and a
  // menu may share a name, and a named resource never clashes with a numbered one, whose name is
  // empty.
  void Add(CompiledResource res) {
    for (const CompiledResource& other : result_.resources) {
      const bool same_name = res.name.empty() ? (other.name.empty() && other.id == res.id)
                                              : Upper(other.name) == Upper(res.name);
      if (other.type == res.type && same_name) {
        // Uses the resource's own file and line, since the cursor already stands behind the whole
        // statement.
        throw CompileError(res.file, res.line,
                           "duplicate resource " +
                               (res.name.empty() ? std::to_string(res.id) : res.name) +
                               " (first at line " + std::to_string(other.line) + ")");
      }
    }
    result_.resources.push_back(std::move(res));
  }

  // The lexer hands over the raw line. It is split here into the directive word, the name and the
  // rest, which is tokenized on its own.
  void Directive(const Token& t) {
    std::istringstream in(t.text);
    std::string word, name;
    in >> word;
    if (word != "#define") Fail("unknown directive '" + word + "'", t.line);
    in >> name;
    std::string rest;
    std::getline(in, rest);
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
      Fail("#define needs a name", t.line);
    // The value is an expression of its own line.
    std::vector<Token> saved = std::move(tokens_);
    // The script's tokens are set aside so that Expression() can read the value through the usual
    // cursor. Moving the vector keeps its buffer, so t, which refers into it, stays valid.
    const std::size_t saved_pos = pos_;
    tokens_ = TokenizeScript(rest, file_);
    for (Token& tok : tokens_) tok.line = t.line;
    pos_ = 0;
    if (Peek().kind == TokenKind::End) Fail("#define " + name + " has no value", t.line);
    const std::int64_t value = Expression();
    if (Peek().kind != TokenKind::End)
      Fail("unexpected " + Describe(Peek()) + " after #define value", t.line);
    // Both must be restored together, or the next statement would be read from the wrong place.
    tokens_ = std::move(saved);
    pos_ = saved_pos;
    // The value is computed at once, so it can use only names defined earlier. Defining a name
    // again replaces its value for the statements that follow.
    defines_[name] = value;
  }

  // Each string becomes a resource of its own, so Add() also catches a number used twice, even
  // across several tables.
  void StringTable() {
    ExpectBegin();
    while (!AcceptEnd()) {
      if (Peek().kind == TokenKind::End) Fail("STRINGTABLE has no END");
      CompiledResource res;
      res.file = file_;
      res.line = Peek().line;
      res.type = RT_STRING;
      res.id = Id();
      if (res.id == 0) Fail("string number must not be 0", res.line);
      // The comma between number and string is optional.
      AcceptPunct(',');
      const std::string text = ExpectString("a string");
      res.bytes.assign(text.begin(), text.end());
      // The stored bytes end with a zero: "Hi" takes three bytes.
      res.bytes.push_back(0);
      Add(std::move(res));
    }
  }

  // Joins the path to the script's folder itself, so callers pass the path as written in the
  // script.
  std::string Load(const std::string& path) {
    const std::string full = JoinPath(base_dir_, path);
    auto text = load_(full);
    if (!text) Fail("cannot read '" + full + "'");
    // Recorded only after a successful read. A file used by two resources is listed twice.
    result_.inputs.push_back(full);
    return *text;
  }
  PixelArt Art(const std::string& path) {
    const std::string full = JoinPath(base_dir_, path);
    // Load() gets the unjoined path, or the folder would be added twice. The joined one goes to
    // the art parser.
    const std::string text = Load(path);
    return ParsePixelArt(text, full);
  }

  // ---- menus ----
  std::vector<std::uint8_t> Menu() {
    // Remembered for the message about an empty menu, as the cursor will be past its END by then.
    const int line = Peek().line;
    ExpectBegin();
    std::vector<MenuItem> items = MenuItems(0);
    if (items.empty()) Fail("a menu needs at least one item", line);
    ByteWriter w;
    w.U16(0);  // version
    w.U16(0);  // no header data
    WriteMenuItems(w, items);
    return w.Take();
  }
  // Reads options for as long as commas follow. Options may come in any order, and repeating one
  // changes nothing.
  std::uint16_t MenuOptions() {
    std::uint16_t flags = 0;
    while (AcceptPunct(',')) {
      const Token& t = Next();
      if (IsWord(t, "CHECKED"))
        flags |= MF_CHECKED;
      else if (IsWord(t, "GRAYED"))
        flags |= MF_GRAYED;
      else if (IsWord(t, "INACTIVE"))
        flags |= MF_DISABLED;
      else if (IsWord(t, "MENUBREAK"))
        flags |= MF_MENUBREAK;
      else if (IsWord(t, "MENUBARBREAK"))
        flags |= MF_MENUBARBREAK;
      else if (IsWord(t, "HELP"))
        flags |= MF_HELP;
      else
        Fail("unknown menu option " + Describe(t), t.line);
    }
    return flags;
  }
  // Reads entries up to and including the END that closes this level, calling itself for each
  // popup. The caller has already consumed the BEGIN.
  std::vector<MenuItem> MenuItems(int depth) {
    // The top level is depth 0, so at most kMaxMenuDepth levels can be open, counting the menu
    // itself.
    if (depth >= platform::core::kMaxMenuDepth) Fail("popups nested too deeply");
    std::vector<MenuItem> items;
    while (!AcceptEnd()) {
      const Token& t = Peek();
      MenuItem item;
      if (IsWord(t, "MENUITEM")) {
        Next();
        if (IsWord(Peek(), "SEPARATOR")) {
          Next();
          item.flags = MF_SEPARATOR;
        } else {
          item.text = ExpectString("the item's text");
          ExpectComma();
          item.id = Id();
          item.flags = MenuOptions();
        }
      } else if (IsWord(t, "POPUP")) {
        Next();
        const int line = Peek().line;
        item.text = ExpectString("the popup's text");
        item.flags = static_cast<std::uint16_t>(MenuOptions() | MF_POPUP);
        ExpectBegin();
        item.children = MenuItems(depth + 1);
        // An empty popup could not be encoded: the end of a level is marked on its last entry, and
        // here there would be none.
        if (item.children.empty()) Fail("popup \"" + item.text + "\" has no items", line);
      } else if (t.kind == TokenKind::End) {
        Fail("menu has no END");
      } else {
        Fail("expected MENUITEM, POPUP or END but found " + Describe(t));
      }
      items.push_back(std::move(item));
    }
    return items;
  }
  // Writes the tree depth first, each popup followed at once by its children. No counts are
  // stored; MF_END on the last entry of a level tells a reader where that level stops.
  static void WriteMenuItems(ByteWriter& w, const std::vector<MenuItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const MenuItem& item = items[i];
      std::uint16_t flags = item.flags;
      if (i + 1 == items.size()) flags |= MF_END;
      w.U16(flags);
      // A popup has no number field. A reader must look at MF_POPUP in the flags to know whether
      // two more bytes come before the text.
      if (!(item.flags & MF_POPUP)) w.U16(item.id);
      w.CString(item.text);
      if (item.flags & MF_POPUP) WriteMenuItems(w, item.children);
    }
  }

  // ---- dialogs ----
  std::vector<std::uint8_t> Dialog() {
    // Everything is parsed into locals first and written afterwards, since the binary order is
    // fixed while the script's header lines may come in any order.
    const int x = Coordinate();
    ExpectComma();
    const int y = Coordinate();
    ExpectComma();
    const int cx = Coordinate();
    ExpectComma();
    const int cy = Coordinate();
    bool has_style = false, has_font = false, menu_is_id = false;
    int style_line = 0;
    std::uint32_t style = 0;
    std::string caption, face, menu, cls;
    std::uint16_t points = 0, menu_id = 0;
    // The header lines are all optional. If one is repeated, the later one replaces the earlier;
    // the first other token ends the header.
    for (;;) {
      const Token& t = Peek();
      if (IsWord(t, "STYLE")) {
        style_line = t.line;
        Next();
        style = Styles(0);
        has_style = true;
      } else if (IsWord(t, "CAPTION")) {
        Next();
        caption = ExpectString("the caption");
      } else if (IsWord(t, "FONT")) {
        Next();
        points = Id();
        ExpectComma();
        face = ExpectString("the face name");
        has_font = true;
      } else if (IsWord(t, "MENU")) {
        Next();
        const Token& m = Next();
        if (m.kind == TokenKind::Number) {
          menu_is_id = true;
          menu_id = static_cast<std::uint16_t>(m.number);
        } else if (m.kind == TokenKind::Name || m.kind == TokenKind::String) {
          menu = m.text;
        } else {
          Fail("expected a menu name but found " + Describe(m), m.line);
        }
      } else if (IsWord(t, "CLASS")) {
        Next();
        cls = ExpectString("the class name");
      } else {
        break;
      }
    }
    // Only a dialog without a STYLE line gets these defaults: 0x80880000, or 0x80C80000 with a
    // caption. With a STYLE line, a caption does not add its style bits.
    if (!has_style) style = kWsPopup | kWsBorder | kWsSysMenu | (caption.empty() ? 0 : kWsCaption);
    // The font fields follow the caption exactly when DS_SETFONT is set, so the two go
    // together: FONT sets the style, and the style alone would promise fields never written.
    if ((style & DS_SETFONT) && !has_font) Fail("DS_SETFONT without a FONT line", style_line);
    if (has_font) style |= DS_SETFONT;
    ExpectBegin();
    std::vector<DialogItem> items;
    while (!AcceptEnd()) {
      if (Peek().kind == TokenKind::End) Fail("dialog has no END");
      items.push_back(Control());
      // The count is written as a single byte, so a 256th control would wrap it to 0.
      if (items.size() > 255) Fail("a dialog holds at most 255 controls");
    }
    ByteWriter w;
    w.U32(style);
    w.U8(static_cast<std::uint32_t>(items.size()));
    w.U16(static_cast<std::uint16_t>(x));
    w.U16(static_cast<std::uint16_t>(y));
    w.U16(static_cast<std::uint16_t>(cx));
    w.U16(static_cast<std::uint16_t>(cy));
    // The byte 0xFF announces a 16-bit number in place of a name.
    if (menu_is_id) {
      w.U8(0xFF);
      w.U16(menu_id);
    } else {
      w.CString(menu);
    }
    w.CString(cls);
    w.CString(caption);
    if (has_font) {
      w.U16(points);
      w.CString(face);
    }
    for (const DialogItem& item : items) {
      w.U16(static_cast<std::uint16_t>(item.x));
      w.U16(static_cast<std::uint16_t>(item.y));
      w.U16(static_cast<std::uint16_t>(item.cx));
      w.U16(static_cast<std::uint16_t>(item.cy));
      w.U16(item.id);
      w.U32(item.style);
      // A built-in class is stored as its one-byte code, another class as its name.
      if (item.cls == DialogClass::Named)
        w.CString(item.class_name);
      else
        w.U8(static_cast<std::uint32_t>(item.cls));
      // Same marking as for the menu: 0xFF and a number, or else the text.
      if (item.text_is_id) {
        w.U8(0xFF);
        w.U16(item.text_id);
      } else {
        w.CString(item.text);
      }
      w.U8(0);  // no extra data
    }
    return w.Take();
  }

  void Rectangle(DialogItem& item) {
    item.x = Coordinate();
    ExpectComma();
    item.y = Coordinate();
    ExpectComma();
    item.cx = Coordinate();
    ExpectComma();
    item.cy = Coordinate();
  }

  // Reads one control line in one of three shapes: CONTROL with explicit class and styles, ICON,
  // or a keyword from kControlKinds. A trailing style list modifies the defaults, so NOT can take
  // one of them away.
  DialogItem Control() {
    const Token& t = Next();
    if (t.kind != TokenKind::Name) Fail("expected a control but found " + Describe(t), t.line);
    DialogItem item;
    const std::uint32_t base = kWsChild | kWsVisible;
    if (t.text == "CONTROL") {
      item.text = ExpectString("the control's text");
      ExpectComma();
      item.id = Id();
      ExpectComma();
      const Token& c = Next();
      std::string name = c.text;
      if (c.kind != TokenKind::Name && c.kind != TokenKind::String)
        Fail("expected a class but found " + Describe(c), c.line);
      item.cls = DialogClass::Named;
      // Compared without regard to case, so "Button" and BUTTON both become the built-in class.
      for (const auto& [n, k] : kClassNames) {
        if (Upper(name) == n) item.cls = k;
      }
      if (item.cls == DialogClass::Named) {
        // An unquoted word must be a built-in class, so a misspelt one is reported here; a custom
        // class has to be in quotes.
        if (c.kind != TokenKind::String) Fail("unknown control class '" + name + "'", c.line);
        if (name.empty()) Fail("empty class name", c.line);
        item.class_name = name;
      }
      ExpectComma();
      // CONTROL starts from child and visible only. Tab stop, border and the like must be named,
      // even for a button.
      item.style = Styles(base);
      ExpectComma();
      Rectangle(item);
      return item;
    }
    if (t.text == "ICON") {
      const Token& n = Next();
      if (n.kind == TokenKind::Number) {
        item.text_is_id = true;
        item.text_id = static_cast<std::uint16_t>(n.number);
      } else if (n.kind == TokenKind::String || n.kind == TokenKind::Name) {
        item.text = n.text;
      } else {
        Fail("expected the icon's name but found " + Describe(n), n.line);
      }
      ExpectComma();
      item.id = Id();
      ExpectComma();
      item.x = Coordinate();
      ExpectComma();
      item.y = Coordinate();
      item.cls = DialogClass::Static;
      item.style = base | 0x3;  // SS_ICON
      // Size is optional and stays 0 by 0 when left out. Styles can follow only after a size.
      if (AcceptPunct(',')) {
        item.cx = Coordinate();
        ExpectComma();
        item.cy = Coordinate();
        if (AcceptPunct(',')) item.style = Styles(item.style);
      }
      return item;
    }
    for (const ControlKind& kind : kControlKinds) {
      if (t.text != kind.keyword) continue;
      if (kind.has_text) {
        item.text = ExpectString("the control's text");
        ExpectComma();
      }
      item.id = Id();
      ExpectComma();
      Rectangle(item);
      item.cls = kind.cls;
      item.style = base | kind.style;
      // The kind's defaults go in and the list adjusts them: PUSHBUTTON with NOT 0x10000 goes from
      // 0x50010000 to 0x50000000.
      if (AcceptPunct(',')) item.style = Styles(item.style);
      return item;
    }
    Fail("unknown control '" + t.text + "'", t.line);
  }

  std::string file_;
  std::string base_dir_;
  // Held by reference, so the caller's loader must outlive the compiler; CompileScript keeps its
  // Compiler local for the length of the call.
  const FileLoader& load_;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  std::map<std::string, std::int64_t> defines_;
  CompileResult result_;
};

}  // namespace

CompileResult CompileScript(const std::string& text, const std::string& file_name,
                            const std::string& base_dir, const FileLoader& load) {
  Compiler compiler(text, file_name, base_dir, load);
  return compiler.Run();
}

// Opened in binary so that RCDATA bytes arrive unchanged on hosts that translate line ends. An
// empty file gives an empty string, and only a failed open gives nothing.
std::optional<std::string> LoadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace rc
