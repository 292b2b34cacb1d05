// Dialog templates built in the test in their binary resource form, a session on the
// headless host with an owner window, and helpers that drive controls by mouse and keyboard.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/resources.h"
#include "platform/user.h"
#include "platform/user/test_session.h"

namespace dialog_test {

// One control of a template: class byte 0x80 button, 0x81 edit, 0x82 static, 0x83 list box,
// 0x84 scroll bar, 0x85 combo box; or a class name.
struct Item {
  int x, y, cx, cy;
  WORD id;
  DWORD style;
  BYTE cls;  // 0: class_name is used
  std::string text;
  std::string class_name;
};

struct Template {
  DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE;
  int x = 10, y = 10, cx = 160, cy = 100;
  std::string caption = "Test";
  std::string font;  // with a face, DS_SETFONT and 8 points
  std::vector<Item> items;
};

inline std::vector<BYTE> Build(const Template& t) {
  std::vector<BYTE> b;
  auto u8 = [&](unsigned v) { b.push_back(static_cast<BYTE>(v)); };
  auto u16 = [&](unsigned v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  };
  auto u32 = [&](DWORD v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  auto str = [&](const std::string& s) {
    for (char c : s) u8(static_cast<unsigned char>(c));
    u8(0);
  };
  DWORD style = t.style | (t.font.empty() ? 0 : DS_SETFONT);
  u32(style);
  u8(static_cast<unsigned>(t.items.size()));
  u16(t.x), u16(t.y), u16(t.cx), u16(t.cy);
  str("");  // no menu
  str("");  // the dialog class
  str(t.caption);
  if (!t.font.empty()) {
    u16(8);
    str(t.font);
  }
  for (const Item& i : t.items) {
    u16(i.x), u16(i.y), u16(i.cx), u16(i.cy), u16(i.id);
    u32(i.style);
    if (i.cls)
      u8(i.cls);
    else
      str(i.class_name);
    str(i.text);
    u8(0);
  }
  return b;
}

// Dialog templates registered as RT_DIALOG resources for one test.
class Resources {
 public:
  ~Resources() {
    if (registered_) platform::core::UnregisterResourceTable(&table_);
  }
  void Add(const std::string& name, const Template& t) {
    names_.push_back(std::make_unique<std::string>(name));
    bytes_.push_back(std::make_unique<std::vector<BYTE>>(Build(t)));
    entries_.push_back(platform::core::ResourceData{RT_DIALOG, names_.back()->c_str(), 0,
                                                    bytes_.back()->data(), bytes_.back()->size()});
    if (registered_) platform::core::UnregisterResourceTable(&table_);
    table_ = platform::core::ResourceTable{"dialog-test", entries_.data(), entries_.size()};
    platform::core::RegisterResourceTable(&table_);
    registered_ = true;
  }

 private:
  std::vector<std::unique_ptr<std::string>> names_;
  std::vector<std::unique_ptr<std::vector<BYTE>>> bytes_;
  std::vector<platform::core::ResourceData> entries_;
  platform::core::ResourceTable table_{};
  bool registered_ = false;
};

// What the test dialog procedure saw.
struct Command {
  int id;
  WORD code;
  HWND from;
};

struct Recorder {
  std::vector<Command> commands;
  BOOL init_result = TRUE;
  std::function<void(HWND)> on_init;
  // What a command does beyond being recorded: true ends the dialog with the command number.
  std::function<bool(HWND, int, WORD)> on_command = [](HWND, int id, WORD) {
    return id == IDOK || id == IDCANCEL;
  };
  int Count(int id, WORD code) const {
    int n = 0;
    for (const Command& c : commands) n += c.id == id && c.code == code;
    return n;
  }
};

inline Recorder*& CurrentRecorder() {
  static Recorder* r = nullptr;
  return r;
}

inline BOOL RecordingProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  Recorder* r = CurrentRecorder();
  if (!r) return FALSE;
  if (message == WM_INITDIALOG) {
    if (r->on_init) r->on_init(dialog);
    return r->init_result;
  }
  if (message == WM_COMMAND) {
    const WORD code = HIWORD(static_cast<DWORD>(lparam));
    r->commands.push_back(Command{wparam, code, LOWORD(static_cast<DWORD>(lparam))});
    if (r->on_command && r->on_command(dialog, wparam, code)) EndDialog(dialog, wparam);
    return TRUE;
  }
  return FALSE;
}

inline LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProc(hwnd, message, wparam, lparam);
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentRecorder() = &recorder;
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hbrBackground = COLOR_APPWORKSPACE + 1;
    wc.lpszClassName = "DialogTestOwner";
    RegisterClass(&wc);
    owner = CreateWindow("DialogTestOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600,
                         440, 0, 0, session.Instance(), nullptr);
    session.Pump();
    session.Host().SetIdleHandler([this] {
      if (steps.empty()) return;
      auto step = std::move(steps.front());
      steps.pop_front();
      step();
    });
  }
  void TearDown() override { CurrentRecorder() = nullptr; }

  platform::host::HeadlessHost& host() { return session.Host(); }

  // Delivers everything queued, passing a dialog's messages through IsDialogMessage.
  void Pump(HWND dialog) {
    for (int guard = 0; guard < 10000; ++guard) {
      MSG m;
      if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) return;
      if (m.message == WM_QUIT) return;
      if (dialog && IsWindow(dialog) && IsDialogMessage(dialog, &m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }

  POINT ScreenPoint(HWND control, int x, int y) {
    POINT p{x, y};
    ClientToScreen(control, &p);
    return p;
  }
  POINT ScreenPointOf(HWND hwnd, int x, int y) { return ScreenPoint(hwnd, x, y); }
  POINT Centre(HWND control) {
    RECT r;
    GetClientRect(control, &r);
    return ScreenPoint(control, r.right / 2, r.bottom / 2);
  }
  void Click(HWND control) {
    POINT p = Centre(control);
    host().Click(p.x, p.y);
  }
  void ClickAt(HWND control, int x, int y) {
    POINT p = ScreenPoint(control, x, y);
    host().Click(p.x, p.y);
  }
  // A key that makes a character, as a keyboard sends it.
  void Type(const std::string& text) {
    for (char c : text) {
      host().TypeChar(static_cast<std::uint8_t>(c));
    }
  }
  void Key(WORD vk) { host().Key(vk); }
  void ShiftKey(WORD vk) {
    host().KeyDown(VK_SHIFT);
    host().Key(vk);
    host().KeyUp(VK_SHIFT);
  }

  HWND Open(const char* name) {
    HWND d = CreateDialog(session.Instance(), name, owner, RecordingProc);
    Pump(d);
    return d;
  }

  platform::user::TestSession session;
  Resources resources;
  Recorder recorder;
  HWND owner = 0;
  std::deque<std::function<void()>> steps;
};

}  // namespace dialog_test
