// The programs' own pictures and dialogs with the platform's fonts and drawing, on a palette
// screen and a true-colour one: every icon resource shows exactly its own pixels, drawn with
// DrawIcon and by an icon control of a dialog (also where a centred title runs under it, as
// in the viewer's About box); and every text, button and list of every dialog template fits
// its rectangle with the platform's fonts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/resource_formats.h"
#include "platform/core/resources.h"
#include "platform/user/test_session.h"
#include "tests/platform/user/dialogs/dialog_test_support.h"

namespace dialog_test {
namespace {

using platform::PixelFormat;
using platform::core::IconImage;

constexpr BYTE kStatic = 0x82;

struct NamedIcon {
  std::string module, name;
  IconImage image;
};

// Every icon resource of both programs, with its 32 by 32 picture as the file holds it.
std::vector<NamedIcon> ProgramIcons() {
  std::vector<NamedIcon> out;
  for (const char* module : {"glintmark", "ombrel"}) {
    const platform::core::ResourceTable* t = platform::core::FindResourceTable(module);
    if (!t) {
      ADD_FAILURE() << "no resource table " << module;
      continue;
    }
    for (std::size_t i = 0; i < t->count; ++i) {
      const platform::core::ResourceData& e = t->entries[i];
      if (e.type != RT_ICON) continue;
      const std::string name = e.name ? e.name : "#" + std::to_string(e.id);
      auto file = platform::core::ParseIconFile(e.bytes, e.size);
      const IconImage* image = file ? platform::core::ChooseIconImage(*file, 32, 32, 4) : nullptr;
      if (!image || image->width != 32 || image->height != 32) {
        ADD_FAILURE() << module << " icon " << name << " has no 32 by 32 picture";
        continue;
      }
      out.push_back({module, name, *image});
    }
  }
  return out;
}

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProc(hwnd, message, wparam, lparam);
}
BOOL SilentDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class ProgramPictures : public ::testing::TestWithParam<PixelFormat> {
 protected:
  static platform::host::ScreenInfo Screen(PixelFormat format) {
    auto info = platform::user::TestSession::DefaultScreen();
    info.format = format;
    return info;
  }
  ProgramPictures() : session(Screen(GetParam())) {}

  // The pixels of a top-level window, as the screen shows them.
  std::vector<std::uint32_t> Pixels(HWND top, int& width) {
    session.Pump();
    std::vector<std::uint32_t> rgb;
    int height = 0;
    EXPECT_TRUE(session.Host().WindowRgb(session.HostWindowOf(top), rgb, width, height));
    return rgb;
  }

  // Compares the 32 by 32 pixels at (x, y) of `after` with the icon drawn over `before`:
  // opaque pixels show the icon's colour, transparent ones the ground (inverted where the
  // icon's colour is white). Returns the number of pixels that differ, reporting the first.
  int Differences(const NamedIcon& icon, const std::vector<std::uint32_t>& before,
                  const std::vector<std::uint32_t>& after, int width, int x, int y) {
    int bad = 0;
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 32; ++c) {
        const std::size_t k = static_cast<std::size_t>(y + r) * width + (x + c);
        if (k >= after.size()) return 32 * 32;
        const std::uint32_t ground = before[k] & 0xFFFFFF, got = after[k] & 0xFFFFFF;
        const DWORD colour = icon.image.XorAt(c, r);
        std::uint32_t want = colour;
        if (icon.image.MaskAt(c, r)) {
          if (colour != 0 && GetParam() == PixelFormat::Indexed8) {
            if (got != ground) continue;  // inverted to the nearest colour of the palette
          }
          want = ground ^ colour;
        }
        if (got != want && bad++ == 0)
          ADD_FAILURE() << icon.module << " " << icon.name << " pixel " << c << "," << r
                        << " shows " << std::hex << got << ", not " << want;
      }
    return bad;
  }

  platform::user::TestSession session;
};

TEST_P(ProgramPictures, DrawIconShowsEveryProgramIconExactly) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = "IconGround";
  RegisterClass(&wc);
  HWND w = CreateWindow("IconGround", "", WS_POPUP | WS_VISIBLE, 0, 0, 48, 48, 0, 0,
                        session.Instance(), nullptr);
  const auto icons = ProgramIcons();
  ASSERT_GE(icons.size(), 20u);
  for (const NamedIcon& icon : icons) {
    HICON h = LoadIcon(session.Instance(), icon.name.c_str());
    ASSERT_NE(h, 0) << icon.name;
    InvalidateRect(w, nullptr, TRUE);
    int width = 0;
    const auto before = Pixels(w, width);
    HDC dc = GetDC(w);
    DrawIcon(dc, 8, 8, h);
    ReleaseDC(w, dc);
    const auto after = Pixels(w, width);
    EXPECT_EQ(Differences(icon, before, after, width, 8, 8), 0) << icon.name;
  }
  DestroyWindow(w);
}

// An icon control shows its icon whole: alone, and with a centred title created after it
// whose rectangle runs under the icon (the About box's layout).
TEST_P(ProgramPictures, IconControlsShowEveryProgramIconExactly) {
  Resources resources;
  const auto icons = ProgramIcons();
  ASSERT_GE(icons.size(), 20u);
  int made = 0;
  for (bool title_under : {false, true}) {
    for (const NamedIcon& icon : icons) {
      SCOPED_TRACE(icon.name + (title_under ? " with a title under it" : ""));
      Template t;
      t.cx = 150;
      t.cy = 60;
      t.font = "Helv";
      t.items = {{4, 5, 0, 0, 0xFFFF, WS_VISIBLE | SS_ICON, kStatic, icon.name, ""}};
      if (title_under) {
        t.items.push_back({0, 5, 148, 8, 0xFFFF, WS_VISIBLE | SS_CENTER, kStatic,
                           "A Title Long Enough To Pass Under", ""});
        t.items.push_back({0, 14, 148, 8, 0xFFFF, WS_VISIBLE | SS_CENTER, kStatic, "Version", ""});
      }
      const std::string name = "ICONBOX" + std::to_string(made++);
      resources.Add(name, t);
      HWND d = CreateDialog(session.Instance(), name.c_str(), 0, SilentDialogProc);
      ASSERT_NE(d, 0);
      HWND control = GetWindow(d, GW_CHILD);
      RECT dr, cr;
      GetWindowRect(d, &dr);
      GetWindowRect(control, &cr);
      EXPECT_EQ(cr.right - cr.left, 32);
      EXPECT_EQ(cr.bottom - cr.top, 32);
      int width = 0;
      const auto after = Pixels(d, width);
      // The ground is the dialog's own, as its client shows it left of the icon.
      POINT left{cr.left - 1, cr.top + 1};
      const std::uint32_t ground =
          after[static_cast<std::size_t>(left.y - dr.top) * width + (left.x - dr.left)];
      const std::vector<std::uint32_t> before(after.size(), ground);
      EXPECT_EQ(Differences(icon, before, after, width, cr.left - dr.left, cr.top - dr.top), 0);
      DestroyWindow(d);
    }
  }
}

// The viewer's About box itself shows its icon whole.
TEST_P(ProgramPictures, AboutBoxOfTheViewerShowsItsIcon) {
  const auto icons = ProgramIcons();
  const NamedIcon* show = nullptr;
  for (const NamedIcon& i : icons)
    if (i.name == "SHOWICON") show = &i;
  ASSERT_NE(show, nullptr);
  HWND d = CreateDialog(session.Instance(), MAKEINTRESOURCE(100), 0, SilentDialogProc);
  ASSERT_NE(d, 0) << "no About box";
  ShowWindow(d, SW_SHOWNORMAL);
  HWND control = 0;
  for (HWND h = GetWindow(d, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if ((GetWindowLong(h, GWL_STYLE) & 0x0F) == SS_ICON) control = h;
  ASSERT_NE(control, 0);
  RECT dr, cr;
  GetWindowRect(d, &dr);
  GetWindowRect(control, &cr);
  int width = 0;
  const auto after = Pixels(d, width);
  const std::uint32_t ground =
      after[static_cast<std::size_t>(cr.top - dr.top) * width + (cr.left - 1 - dr.left)];
  const std::vector<std::uint32_t> before(after.size(), ground);
  EXPECT_EQ(Differences(*show, before, after, width, cr.left - dr.left, cr.top - dr.top), 0);
  DestroyWindow(d);
}

// What of a control's text does not fit its rectangle ("" when all of it does), measured
// with the control's own font as the control lays it out.
std::string Clipped(HWND control) {
  char cls[32] = "", text[512] = "";
  GetClassName(control, cls, sizeof cls);
  const int n = GetWindowText(control, text, sizeof text);
  const DWORD style = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE));
  const DWORD kind = style & 0x0F;
  RECT rc;
  GetClientRect(control, &rc);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0)));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  auto single = [&](int room) {
    RECT m{0, 0, 0, 0};
    DrawText(dc, text, n, &m, DT_SINGLELINE | DT_CALCRECT);
    return m.right <= room;
  };
  std::string why;
  const std::string c = cls;
  if (lstrcmpi(cls, "Static") == 0 && n > 0 && kind <= SS_RIGHT) {
    RECT m{0, 0, rc.right, 0};
    DrawText(
        dc, text, n, &m,
        DT_WORDBREAK | DT_EXPANDTABS | DT_CALCRECT | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
    if (m.right > rc.right || m.bottom > rc.bottom)
      why = "needs " + std::to_string(m.right) + " by " + std::to_string(m.bottom) + " in " +
            std::to_string(rc.right) + " by " + std::to_string(rc.bottom);
  } else if (lstrcmpi(cls, "Static") == 0 && n > 0 &&
             (kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP)) {
    if (!single(rc.right) || tm.tmHeight > rc.bottom) why = "one line does not fit";
  } else if (lstrcmpi(cls, "Button") == 0 && n > 0) {
    if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
      // Inside the black frame (two pixels for the default button) and clear of the raised
      // edge: one light column at the left, two shadow columns at the right.
      const int frame = kind == BS_DEFPUSHBUTTON ? 2 : 1;
      if (!single(rc.right - 2 * frame - 3) || tm.tmHeight > rc.bottom - 2 * frame - 3)
        why = "button text does not fit";
    } else if (kind == BS_GROUPBOX) {
      if (!single(rc.right - 14)) why = "group title does not fit";
    } else if (!single(rc.right - 16) || tm.tmHeight > rc.bottom) {
      why = "text beside the box does not fit";
    }
  } else if (lstrcmpi(cls, "ListBox") == 0 || lstrcmpi(cls, "Edit") == 0 ||
             lstrcmpi(cls, "ComboBox") == 0) {
    if (tm.tmHeight > rc.bottom) why = "not one whole line high";
  }
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return why.empty() ? why : c + " \"" + text + "\": " + why;
}

TEST_P(ProgramPictures, EveryDialogTemplateFitsItsTexts) {
  int dialogs = 0;
  for (const char* module : {"glintmark", "ombrel"}) {
    const platform::core::ResourceTable* t = platform::core::FindResourceTable(module);
    ASSERT_NE(t, nullptr) << module;
    for (std::size_t i = 0; i < t->count; ++i) {
      const platform::core::ResourceData& e = t->entries[i];
      if (e.type != RT_DIALOG) continue;
      const std::string name = e.name ? e.name : "#" + std::to_string(e.id);
      HWND d = CreateDialog(session.Instance(), name.c_str(), 0, SilentDialogProc);
      ASSERT_NE(d, 0) << module << " " << name;
      ++dialogs;
      for (HWND h = GetWindow(d, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        const std::string why = Clipped(h);
        EXPECT_EQ(why, "") << module << " dialog " << name;
      }
      DestroyWindow(d);
    }
  }
  EXPECT_GE(dialogs, 9);
}

INSTANTIATE_TEST_SUITE_P(Depths, ProgramPictures,
                         ::testing::Values(PixelFormat::Indexed8, PixelFormat::Rgb32),
                         [](const ::testing::TestParamInfo<PixelFormat>& p) {
                           return p.param == PixelFormat::Indexed8 ? std::string("Palette")
                                                                   : std::string("TrueColour");
                         });

}  // namespace
}  // namespace dialog_test
