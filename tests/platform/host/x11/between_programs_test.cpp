// What the host shares with the desktop and with other running programs of this platform:
// the real screen, windows found by class and title, the system palette.
#include <cstdlib>
#include <future>

#include "host_fixture.h"

// After the test framework, whose names (None, Bool) Xlib defines as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Bool

namespace x11test {
namespace {

using platform::host::ForeignWindowId;
using platform::host::PaletteColor;
using platform::host::SharedPalette;
using platform::host::SystemPalette;

struct ScreenCase {
  const char* name;
  const char* depth;  // GLINTMARK_OMBREL_SCREEN_DEPTH
  const char* scale;  // GLINTMARK_OMBREL_SCALE
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ReadScreenTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ReadScreenTest, RealScreenIsReadInTheScreenFormatAtPlatformResolution) {
  XServer server;
  ASSERT_TRUE(server.Ok());
  setenv("GLINTMARK_OMBREL_SCREEN_DEPTH", GetParam().depth, 1);
  setenv("GLINTMARK_OMBREL_SCALE", GetParam().scale, 1);
  auto host = OpenHost(server);
  unsetenv("GLINTMARK_OMBREL_SCREEN_DEPTH");
  unsetenv("GLINTMARK_OMBREL_SCALE");
  ASSERT_TRUE(host);
  const bool indexed = host->Screen().format == PixelFormat::Indexed8;
  ASSERT_EQ(indexed, std::string(GetParam().depth) == "8");

  // A window whose right half is not a palette colour.
  WindowDesc d;
  d.frame = PixelRect{100, 100, 140, 130};
  const HostWindowId id = host->CreateWindow(d);
  host->ShowWindow(id, true);
  Surface s = Filled(40, 30, PixelFormat::Rgb32, 0xFA0A0A);
  for (int y = 0; y < 30; ++y)
    for (int x = 20; x < 40; ++x) s.Row32(y)[x] = 0x000082;
  host->Present(id, s, s.Bounds());
  Drain(*host);

  Surface out;
  ASSERT_TRUE(host->ReadScreen(PixelRect{90, 95, 150, 110}, out));
  ASSERT_EQ(out.Width(), 60);
  ASSERT_EQ(out.Height(), 15);
  ASSERT_EQ(out.Format(), host->Screen().format);
  auto at = [&](int x, int y) -> std::uint32_t {
    return indexed ? out.Row(y)[x] : out.Row32(y)[x];
  };
  // Nearest system-palette colours on the palette screen: bright red and dark blue.
  EXPECT_EQ(at(15, 10), indexed ? 249u : 0xFA0A0Au);
  EXPECT_EQ(at(35, 10), indexed ? 4u : 0x000082u);
  EXPECT_NE(at(5, 2), at(15, 10));  // the desktop beside the window

  // Partly off the screen: what lies outside reads as zero, the rest as shown.
  d.frame = PixelRect{0, 0, 10, 10};
  const HostWindowId white = host->CreateWindow(d);
  host->ShowWindow(white, true);
  Surface w = Filled(10, 10, PixelFormat::Rgb32, 0xFFFFFF);
  host->Present(white, w, w.Bounds());
  Drain(*host);
  Surface corner;
  ASSERT_TRUE(host->ReadScreen(PixelRect{-4, -4, 4, 4}, corner));
  ASSERT_EQ(corner.Width(), 8);
  EXPECT_EQ(indexed ? corner.Row(0)[0] : corner.Row32(0)[0], 0u);
  EXPECT_EQ(indexed ? corner.Row(5)[5] : corner.Row32(5)[5], indexed ? 255u : 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(X11, ReadScreenTest,
                         ::testing::Values(ScreenCase{"PaletteScreen", "8", "1"},
                                           ScreenCase{"TrueColourScreen", "24", "1"},
                                           ScreenCase{"PaletteScreenScaled", "8", "2"},
                                           ScreenCase{"TrueColourScreenScaled", "24", "2"}),
                         [](const ::testing::TestParamInfo<ScreenCase>& i) {
                           return i.param.name;
                         });

using ForeignWindowTest = WithAndWithoutWm;

TEST_P(ForeignWindowTest, SecondProgramFindsAndRaisesTheFirstsWindows) {
  WindowDesc main;
  main.class_name = "OmbrelWClass";
  main.title = "Ombrel - SUNSET.GIF";
  const HostWindowId viewer = ShownWindow(PixelRect{100, 100, 300, 300}, 0xFF0000, main);
  WindowDesc other;
  other.class_name = "GlintmarkWClass";
  other.title = "Glintmark";
  const HostWindowId editor = ShownWindow(PixelRect{150, 150, 350, 350}, 0x0000FF, other);
  const auto viewer_x = static_cast<ForeignWindowId>(host_->NativeWindow(viewer));
  const auto editor_x = static_cast<ForeignWindowId>(host_->NativeWindow(editor));

  auto second = OpenHost(server_);  // another program: its own connection
  ASSERT_TRUE(second);
  struct Query {
    const char* class_name;
    const char* title;
    ForeignWindowId expected;
  } queries[] = {
      {"OmbrelWClass", "", viewer_x},
      {"ombrelwclass", "OMBREL - sunset.gif", viewer_x},  // case does not matter
      {"OmbrelWClass", "Ombrel - OTHER.GIF", 0},
      {"", "Glintmark", editor_x},
      {"MissingWClass", "", 0},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(std::string(q.class_name) + " / " + q.title);
    EXPECT_EQ(second->FindForeignWindow(q.class_name, q.title), q.expected);
  }
  // A program's own windows are not foreign to it.
  EXPECT_EQ(host_->FindForeignWindow("OmbrelWClass", ""), 0u);

  ASSERT_EQ(server_.Pixel(200, 200), 0x0000FFu);
  EXPECT_TRUE(second->RaiseForeignWindow(viewer_x));
  Settle();
  EXPECT_EQ(server_.Pixel(200, 200), 0xFF0000u);

  host_->DestroyWindow(viewer);
  Settle();
  EXPECT_EQ(second->FindForeignWindow("OmbrelWClass", ""), 0u);
  EXPECT_FALSE(second->RaiseForeignWindow(viewer_x));
  EXPECT_FALSE(second->RaiseForeignWindow(0));
}

// A message posted to another program's window arrives there as an event for that window,
// with its numbers; a window that is gone, or of no program of ours, takes none.
TEST_P(ForeignWindowTest, MessagesReachAnotherProgramsWindow) {
  WindowDesc main;
  main.class_name = "OmbrelWClass";
  main.title = "Ombrel";
  const HostWindowId viewer = ShownWindow(PixelRect{100, 100, 200, 200}, 0xFF0000, main);
  auto second = OpenHost(server_);
  ASSERT_TRUE(second);
  const ForeignWindowId target = second->FindForeignWindow("OmbrelWClass", "");
  ASSERT_NE(target, 0u);
  ASSERT_TRUE(second->PostForeignMessage(target, 0x0111, 989, -7));
  bool heard = false;
  for (const Event& e : Settle()) {
    if (e.type != EventType::ForeignMessage) continue;
    EXPECT_FALSE(heard) << "delivered twice";
    heard = true;
    EXPECT_EQ(e.window, viewer);
    EXPECT_EQ(e.message, 0x0111u);
    EXPECT_EQ(e.wparam, 989u);
    EXPECT_EQ(e.lparam, -7);
  }
  EXPECT_TRUE(heard) << "the message did not arrive";
  for (const Event& e : Drain(*second)) EXPECT_NE(e.type, EventType::ForeignMessage);

  // A window of another kind of program carries no class of ours.
  const unsigned long stranger = server_.Cover(0, 0, 5, 5);
  EXPECT_FALSE(second->PostForeignMessage(static_cast<ForeignWindowId>(stranger), 0x0111, 1, 0));
  server_.Uncover(stranger);
  host_->DestroyWindow(viewer);
  Settle();
  EXPECT_FALSE(second->PostForeignMessage(target, 0x0111, 989, 0));
  EXPECT_FALSE(second->PostForeignMessage(0, 0x0111, 989, 0));
}

// Files handed to another program's window arrive there as a drop on its middle; what any
// client of the display sends that way is read as a drop is, keeping local files only.
TEST_P(ForeignWindowTest, HandedFilesArriveAsADropOfLocalFilesOnly) {
  WindowDesc main;
  main.class_name = "GlintmarkWClass";
  main.title = "Glintmark";
  const HostWindowId editor = ShownWindow(PixelRect{100, 100, 300, 200}, 0xFF0000, main);
  auto second = OpenHost(server_);
  ASSERT_TRUE(second);
  const ForeignWindowId target = second->FindForeignWindow("GlintmarkWClass", "");
  ASSERT_NE(target, 0u);
  PixelRect frame;
  ASSERT_TRUE(host_->WindowFrame(editor, frame));
  auto dropped = [&](int wait_ms) {
    std::vector<std::vector<std::string>> drops;
    for (const Event& e : Drain(*host_, wait_ms)) {
      if (e.type != EventType::FilesDropped) continue;
      EXPECT_EQ(e.window, editor);
      EXPECT_EQ(e.x, (frame.left + frame.right) / 2);
      EXPECT_EQ(e.y, (frame.top + frame.bottom) / 2);
      drops.push_back(e.files);
    }
    return drops;
  };

  // The sender waits until the receiver has taken the files, so it runs beside it.
  const std::vector<std::string> files = {"/tmp/my pics/caf\xC3\xA9 icon.ico", "/tmp/100%.ico"};
  auto handed = std::async(std::launch::async,
                           [&] { return second->HandFilesToForeignWindow(target, files); });
  const auto drops = dropped(1000);
  EXPECT_TRUE(handed.get()) << "the sender did not hear that the files were taken";
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0], files);

  // Another client of the display, speaking the same way.
  Display* d = server_.display();
  const unsigned long stranger = server_.Cover(0, 0, 5, 5);
  const Atom handed_files = server_.InternAtom("_GLINTMARK_OMBREL_FILES");
  struct Case {
    const char* what;
    const char* type;
    std::string list;
    std::vector<std::vector<std::string>> drops;
  } cases[] = {
      {"other schemes and machines left out",
       "text/uri-list",
       "http://example.com/a.ico\r\nfile://elsewhere.example/etc/passwd\r\nfile:///ok.ico\r\n",
       {{"/ok.ico"}}},
      {"nothing local", "text/uri-list", "smb://server/share/a.ico\r\n", {}},
      {"not a uri-list", "STRING", "file:///ok.ico\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XChangeProperty(d, stranger, handed_files, XInternAtom(d, c.type, False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(c.list.data()),
                    static_cast<int>(c.list.size()));
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = static_cast<Window>(target);
    ev.xclient.message_type = handed_files;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(stranger);
    XSendEvent(d, static_cast<Window>(target), False, NoEventMask, &ev);
    XSync(d, False);
    EXPECT_EQ(dropped(300), c.drops);
    std::vector<unsigned char> left;
    EXPECT_FALSE(server_.Property(stranger, "_GLINTMARK_OMBREL_FILES", left))
        << "the list was not taken";
  }
  server_.Uncover(stranger);

  // Only a window of one of our programs is handed anything.
  const unsigned long other = server_.Cover(0, 0, 5, 5);
  EXPECT_FALSE(second->HandFilesToForeignWindow(static_cast<ForeignWindowId>(other), files));
  server_.Uncover(other);
  EXPECT_FALSE(second->HandFilesToForeignWindow(0, files));
  EXPECT_FALSE(second->HandFilesToForeignWindow(target, {}));
}

INSTANTIATE_TEST_SUITE_P(X11, ForeignWindowTest, ::testing::Bool(), WmName);

TEST(SharedPaletteTest, OneProgramsPaletteChangeReachesTheOthers) {
  XServer server;
  ASSERT_TRUE(server.Ok());
  auto first = OpenHost(server);
  auto second = OpenHost(server);
  ASSERT_TRUE(first && second);
  WindowDesc d;
  d.frame = PixelRect{0, 0, 50, 50};
  const HostWindowId id = first->CreateWindow(d);
  first->ShowWindow(id, true);
  Surface s = Filled(50, 50, PixelFormat::Indexed8, 100);
  first->Present(id, s, s.Bounds());
  Drain(*first);
  ASSERT_EQ(server.Pixel(10, 10), 0x000000u);

  // The second program takes entry 100 the way a realization does: under the lock.
  SharedPalette palette;
  second->LockSharedPalette();
  ASSERT_TRUE(second->ReadSharedPalette(palette));
  EXPECT_EQ(palette.holders[100], 0u);
  palette.colors[100] = PaletteColor{0x20, 0xC0, 0x40};
  palette.holders[100] = second->ProgramTag();
  second->WriteSharedPalette(palette, true);
  second->UnlockSharedPalette();
  second->SetSystemPalette(palette.colors);

  // The first hears that the colours are about to change while its screen still shows the
  // old ones (it may hide them), then that they changed.
  Event e;
  ASSERT_TRUE(WaitFor(*first, EventType::PaletteIsChanging, e));
  EXPECT_EQ(server.Pixel(10, 10), 0x000000u) << "new colours shown before the program was told";
  ASSERT_TRUE(first->WaitEvent(e, 3000));
  EXPECT_EQ(e.type, EventType::PaletteChanged);
  SharedPalette seen;
  ASSERT_TRUE(first->ReadSharedPalette(seen));
  EXPECT_EQ(seen.colors[100].green, 0xC0);
  EXPECT_EQ(seen.holders[100], second->ProgramTag());
  EXPECT_NE(first->ProgramTag(), second->ProgramTag());
  EXPECT_EQ(server.Pixel(10, 10), 0x20C040u) << "indexed pixels not repainted";
  // The program that made the change is not told of it again.
  for (const Event& ev : Drain(*second)) EXPECT_NE(ev.type, EventType::PaletteChanged);

  // Handing an entry back without changing its colour changes nothing on screen: nobody
  // is told (a window behind would take the entry and keep the colours it approximated
  // before), and the next realization sees it free.
  second->LockSharedPalette();
  ASSERT_TRUE(second->ReadSharedPalette(palette));
  palette.holders[100] = 0;
  palette.holders[101] = second->ProgramTag();
  second->WriteSharedPalette(palette, true);
  second->UnlockSharedPalette();
  for (const Event& ev : Drain(*first)) {
    EXPECT_NE(ev.type, EventType::PaletteIsChanging) << "no colour changed";
    EXPECT_NE(ev.type, EventType::PaletteChanged) << "no colour changed";
  }
  ASSERT_TRUE(first->ReadSharedPalette(seen));
  EXPECT_EQ(seen.holders[100], 0u);
  EXPECT_EQ(seen.colors[100].green, 0xC0);

  // An animation of the second's own entry shows at once, and the first hears nothing.
  second->LockSharedPalette();
  ASSERT_TRUE(second->ReadSharedPalette(palette));
  palette.colors[100] = PaletteColor{0x90, 0x10, 0xA0};
  second->WriteSharedPalette(palette, false);
  second->UnlockSharedPalette();
  for (const Event& ev : Drain(*first)) {
    EXPECT_NE(ev.type, EventType::PaletteIsChanging) << "an animation was announced";
    EXPECT_NE(ev.type, EventType::PaletteChanged) << "an animation was announced";
  }
  EXPECT_EQ(server.Pixel(10, 10), 0x9010A0u) << "the animated colour is not shown";

  // A program started later joins the palette in use.
  auto third = OpenHost(server);
  ASSERT_TRUE(third);
  SharedPalette joined;
  ASSERT_TRUE(third->ReadSharedPalette(joined));
  EXPECT_EQ(joined.colors[100].red, 0x90);
  EXPECT_EQ(joined.colors[100].blue, 0xA0);
  EXPECT_EQ(joined.holders[101], second->ProgramTag());

  // A program that ends lets go of its entries; one that was killed (its tag names no
  // window any more) holds nothing either.
  const std::uint32_t gone = second->ProgramTag();
  second.reset();
  ASSERT_TRUE(third->ReadSharedPalette(joined));
  EXPECT_EQ(joined.holders[101], 0u);
  EXPECT_EQ(joined.colors[100].green, 0x10) << "the colours stay on screen";
  joined.holders[102] = gone;
  third->LockSharedPalette();
  third->WriteSharedPalette(joined, true);
  third->UnlockSharedPalette();
  ASSERT_TRUE(first->ReadSharedPalette(seen));
  EXPECT_EQ(seen.holders[102], 0u);
}

}  // namespace
}  // namespace x11test
