// Several of our programs side by side on one 8-bit screen: the viewer in front shows its
// 256-colour picture as exactly as it does alone, whatever order the programs start in,
// come to the front and end in (closed, terminated or killed), and the ones behind
// approximate theirs from the colours that are left.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "desktop.h"
#include "test_support.h"

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {
namespace {

constexpr int kWidth = 128, kHeight = 64;

// A 256-colour picture: each of its palette entries, a colour of its own chosen by `seed`,
// fills one 4 by 8 block.
struct Picture {
  std::array<Rgb, 256> palette{};
  bool turned = false;  // a half turn: every pixel at (w - 1 - x, h - 1 - y)
  int Index(int x, int y) const {
    if (turned) x = kWidth - 1 - x, y = kHeight - 1 - y;
    return (x / 4 + 32 * (y / 8)) % 256;
  }
  Rgb At(int x, int y) const { return palette[Index(x, y)]; }
};

Picture MakePicture(unsigned seed) {
  Picture p;
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (Rgb& c : p.palette) {
    state = state * 1664525u + 1013904223u;
    c = (state >> 8) & 0xFFFFFF;
  }
  return p;
}

bool WriteBmp(const std::string& path, const Picture& p) {
  std::vector<std::uint8_t> b;
  auto u16 = [&](unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const std::uint32_t bits_at = 14 + 40 + 256 * 4;
  b.push_back('B');
  b.push_back('M');
  u32(bits_at + kWidth * kHeight);
  u32(0);
  u32(bits_at);
  u32(40);
  u32(kWidth);
  u32(kHeight);
  u16(1);
  u16(8);
  u32(0);
  u32(kWidth * kHeight);
  u32(2835);
  u32(2835);
  u32(256);
  u32(0);
  for (Rgb c : p.palette) u32(c);  // blue, green, red, 0
  for (int y = kHeight; y-- > 0;)  // bottom row first
    for (int x = 0; x < kWidth; ++x) b.push_back(static_cast<std::uint8_t>(p.Index(x, y)));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

int ChannelError(Rgb a, Rgb b) {
  int e = 0;
  for (int shift : {0, 8, 16})
    e += std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
  return e;
}

// The screen seen through a connection of the test's own.
class ScreenReader {
 public:
  explicit ScreenReader(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
  ~ScreenReader() {
    if (d_) XCloseDisplay(d_);
  }
  bool Up() const { return d_ != nullptr; }

  // The mean error per pixel and channel of the picture shown with its top-left at `at`;
  // 255 when that part of the screen cannot be read.
  double Error(const Picture& p, Point at) const {
    XImage* image =
        XGetImage(d_, DefaultRootWindow(d_), at.x, at.y, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!image) return 255;
    double total = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        total += ChannelError(static_cast<Rgb>(XGetPixel(image, x, y)) & 0xFFFFFF, p.At(x, y));
    XDestroyImage(image);
    return total / (3.0 * kWidth * kHeight);
  }

  // How many colours a part of the screen shows.
  int Colours(const Rect& r) const {
    XImage* image = XGetImage(d_, DefaultRootWindow(d_), r.x, r.y, static_cast<unsigned>(r.width),
                              static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
    if (!image) return 0;
    std::vector<unsigned long> seen;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) seen.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    std::sort(seen.begin(), seen.end());
    return static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin());
  }

  // The best that can be done with the colours the shared palette holds now: each of the
  // picture's colours shown as the nearest of them.
  double BestFromSharedPalette(const Picture& p) const {
    std::vector<Rgb> colors;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(d_, "_GLINTMARK_OMBREL_PALETTE", False);
    if (XGetWindowProperty(d_, DefaultRootWindow(d_), name, 0, 1024, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        data) {
      for (unsigned long i = 0; i + 2 < std::min(items, 768ul); i += 3)
        colors.push_back(static_cast<Rgb>(data[i]) << 16 | data[i + 1] << 8 | data[i + 2]);
      XFree(data);
    }
    if (colors.empty()) return 255;
    double total = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        int best = 1000;
        for (Rgb c : colors) best = std::min(best, ChannelError(c, p.At(x, y)));
        total += best;
      }
    return total / (3.0 * kWidth * kHeight);
  }

 private:
  Display* d_;
};

// One thing the user does: start a viewer (named by its picture, 'a' to 'd') or the editor
// ('E'), bring one to the front (a click on its picture), or end one.
struct Step {
  enum Kind { Start, Front, Close, Terminate, Kill } kind;
  char who;
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

std::string ToString(const Step& s) {
  static const char* const names[] = {"start", "front", "close", "terminate", "kill"};
  return std::string(names[s.kind]) + " " + s.who;
}

// The programs' desktop, the pictures, and what runs on it.
template <typename Param>
class ScreenFixture : public DesktopTest<Param> {
 protected:
  using DesktopTest<Param>::desk_;

  void SetUp() override {
    DesktopTest<Param>::SetUp();
    if (!this->Ready()) return;
    screen_ = std::make_unique<ScreenReader>(desk_->Name());
    ASSERT_TRUE(screen_->Up());
    for (char who : std::string("abcd")) {
      pictures_[who] = MakePicture(static_cast<unsigned>(who));
      ASSERT_TRUE(WriteBmp(desk_->DriveC() + "/" + who + ".bmp", pictures_[who]));
    }
  }
  struct Program {
    pid_t pid = -1;
    unsigned long window = 0;
  };

  // Where each viewer's window goes: side by side, none over another.
  static Point Slot(char who) {
    switch (who) {
      case 'a':
        return {0, 0};
      case 'b':
        return {330, 0};
      case 'c':
        return {660, 0};
      case 'd':
        return {0, 330};
      default:
        return {600, 400};
    }
  }

  Point ImageAt(char who) const {
    const Rect r = desk_->Geometry(running_.at(who).window);
    return {r.x + offset_.x, r.y + offset_.y};
  }

  // Waits until the window shows its picture within the error; the last error seen.
  double WaitError(char who, double within, int timeout_ms = 5000) const {
    double e = 255;
    WaitUntil(
        [&] {
          e = screen_->Error(pictures_.at(who), ImageAt(who));
          return e <= within;
        },
        std::chrono::milliseconds(timeout_ms), 100ms);
    return e;
  }

  void Do(const Step& step) {
    if (step.kind == Step::Start) {
      Program p;
      if (step.who == 'E') {
        p.pid = desk_->Start(GLINTMARK_EXE);
        p.window = desk_->WaitWindow("^GLINTMARK");
        // Its tool windows go where they cover no viewer.
        for (const auto& [title, where] : {std::pair<const char*, const char*>{"^Tools$", "0 600"},
                                           {"^Color Palette$", "200 690"}})
          if (const unsigned long w = desk_->WaitWindow(title))
            desk_->Sh("timeout 5 xdotool windowmove " + std::to_string(w) + " " + where);
      } else {
        p.pid = desk_->Start(OMBREL_EXE, {std::string(1, step.who) + ".bmp"});
        p.window = desk_->WaitWindow(std::string("^Ombrel \\(") + step.who + "\\.bmp");
      }
      ASSERT_NE(p.window, 0u) << "no window";
      const Point slot = Slot(step.who);
      desk_->Sh("timeout 5 xdotool windowmove " + std::to_string(p.window) + " " +
                std::to_string(slot.x) + " " + std::to_string(slot.y));
      running_[step.who] = p;
      order_.push_back(step.who);
      return;
    }
    ASSERT_TRUE(running_.count(step.who)) << "not running";
    const Program p = running_.at(step.who);
    if (step.kind == Step::Front) {
      if (step.who == 'E') {
        const Rect r = desk_->Geometry(p.window);  // its help line, which takes no drawing
        desk_->Click({r.x + r.width / 2, r.y + r.height - 8});
      } else {
        const Point image = ImageAt(step.who);
        desk_->Click({image.x + kWidth / 2, image.y + kHeight / 2});
      }
      std::erase(order_, step.who);
      order_.push_back(step.who);
      return;
    }
    if (step.kind == Step::Close) desk_->Close(p.window);
    if (step.kind == Step::Terminate) kill(p.pid, SIGTERM);
    if (step.kind == Step::Kill) kill(p.pid, SIGKILL);
    int code = -1;
    ASSERT_TRUE(desk_->WaitExit(p.pid, code)) << "did not end";
    running_.erase(step.who);
    std::erase(order_, step.who);
  }

  // The first viewer, alone, tells where the picture shows in a window, and how well.
  double Calibrate(char first) {
    double alone = 255;
    WaitUntil(
        [&] {
          const Rect r = desk_->Geometry(running_[first].window);
          for (int dy = 0; dy < 100 && alone > 3; ++dy)
            for (int dx = 0; dx < 12 && alone > 3; ++dx) {
              const Point at{r.x + dx, r.y + dy};
              // Cheap test first: the top-left block's colour.
              if (ChannelError(desk_->Pixel(at), pictures_[first].At(0, 0)) > 9) continue;
              alone = screen_->Error(pictures_[first], at);
              offset_ = {dx, dy};
            }
          return alone <= 3;
        },
        5s, 100ms);
    return alone;
  }

  std::unique_ptr<ScreenReader> screen_;
  std::map<char, Picture> pictures_;
  std::map<char, Program> running_;
  std::vector<char> order_;  // the last one is in front
  Point offset_;             // of the picture in a viewer's window
};

class SharedScreen : public ScreenFixture<std::tuple<bool, Sequence>> {};

TEST_P(SharedScreen, TheViewerInFrontShowsItsPictureExactly) {
  const Sequence& sequence = std::get<1>(GetParam());
  ASSERT_EQ(sequence.steps.front().kind, Step::Start);
  ASSERT_NO_FATAL_FAILURE(Do(sequence.steps.front()));
  ASSERT_LE(Calibrate(sequence.steps.front().who), 3.0)
      << "the first viewer alone does not show its picture";

  for (std::size_t i = 1; i < sequence.steps.size(); ++i) {
    const Step& step = sequence.steps[i];
    SCOPED_TRACE("after " + ToString(step));
    ASSERT_NO_FATAL_FAILURE(Do(step));
    const char front = order_.empty() ? 0 : order_.back();
    if (front != 'E') {
      EXPECT_LE(WaitError(front, 3.0), 3.0) << "viewer " << front << " in front";
    }
    // The ones behind follow the change a moment later; each is then waited for, but its
    // target is the best the shared colours allow only once the change is complete.
    usleep(300 * 1000);
    for (const auto& [who, p] : running_) {
      if (who == front || who == 'E') continue;
      const double best = screen_->BestFromSharedPalette(pictures_[who]);
      // A window behind matches the pixels it shows to the new colours: an approximation of
      // an approximation, a little worse than the best; stale colours are far worse.
      const double e = WaitError(who, best + 20, 3000);
      EXPECT_LE(e, best + 20) << "viewer " << who << " behind: the shared colours allow " << best;
    }
  }
}

// What one viewer copies, another pastes: the picture with its palette, or the palette
// alone, every entry of it; other programs are offered the picture as PNG and BMP.
class ClipboardBetweenViewers : public ScreenFixture<bool> {};

TEST_P(ClipboardBetweenViewers, AnotherViewerPastesThePictureAndItsPalette) {
  ASSERT_NO_FATAL_FAILURE(Do({Step::Start, 'a'}));
  ASSERT_LE(Calibrate('a'), 3.0);
  ASSERT_NO_FATAL_FAILURE(Do({Step::Start, 'b'}));
  ASSERT_NO_FATAL_FAILURE(Do({Step::Front, 'a'}));
  ASSERT_LE(WaitError('a', 3.0), 3.0);
  desk_->Keys("alt+o c");  // Copy

  const std::string targets =
      desk_->Out("timeout 5 xclip -selection clipboard -t TARGETS -o 2>/dev/null");
  for (const char* t : {"image/png", "image/bmp", "_GLINTMARK_OMBREL_CF_8",
                        "_GLINTMARK_OMBREL_CF_9", "_GLINTMARK_OMBREL_CF_2"})
    EXPECT_NE(targets.find(t), std::string::npos) << t << " is not offered: " << targets;

  // Paste Palette (the second item from the end): b's picture realized with a's palette
  // puts a's colours on the screen.
  ASSERT_NO_FATAL_FAILURE(Do({Step::Front, 'b'}));
  ASSERT_LE(WaitError('b', 3.0), 3.0);
  desk_->Keys("alt+o Up Up Return");
  ASSERT_NO_FATAL_FAILURE(Do({Step::Front, 'a'}));
  ASSERT_NO_FATAL_FAILURE(Do({Step::Front, 'b'}));
  double best = 255;
  WaitUntil(
      [&] {
        best = screen_->BestFromSharedPalette(pictures_['a']);
        return best <= 3;
      },
      5s, 100ms);
  EXPECT_LE(best, 3.0) << "the pasted palette did not bring the other viewer's colours";

  // Paste DIB: the other viewer's picture, shown as exactly as there.
  desk_->Keys("alt+o p");
  const unsigned long b = running_['b'].window;
  std::string title;
  WaitUntil(
      [&] {
        title = desk_->Out("xdotool getwindowname " + std::to_string(b));
        return title.find("b.bmp") == std::string::npos;
      },
      5s, 100ms);
  EXPECT_EQ(title.find("b.bmp"), std::string::npos) << "nothing was pasted: " << title;
  double e = 255;
  WaitUntil(
      [&] {
        e = screen_->Error(pictures_['a'], ImageAt('b'));
        return e <= 3;
      },
      5s, 100ms);
  EXPECT_LE(e, 3.0) << "the pasted picture";
}

// The commands that no menu item gives, posted by the command-line tool from outside.
class CommandsFromAnotherProgram : public ScreenFixture<bool> {
 protected:
  // The tool's exit code, and what it said.
  int Send(const std::string& arguments, std::string* said = nullptr) const {
    const std::string out = desk_->Out(std::string("timeout 10 '") + SEND_EXE + "' " + arguments +
                                       " 2>&1; echo \"<$?>\"");
    const auto mark = out.rfind('<');
    if (said) *said = out.substr(0, mark);
    return mark == std::string::npos ? -1 : std::atoi(out.c_str() + mark + 1);
  }
  double WaitPicture(const Picture& p, double within, int timeout_ms) const {
    double e = 255;
    WaitUntil(
        [&] {
          e = screen_->Error(p, ImageAt('a'));
          return e <= within;
        },
        std::chrono::milliseconds(timeout_ms), 100ms);
    return e;
  }
};

TEST_P(CommandsFromAnotherProgram, TurnAnimateAndStretchReachTheViewer) {
  ASSERT_NO_FATAL_FAILURE(Do({Step::Start, 'a'}));
  ASSERT_LE(Calibrate('a'), 3.0);
  const unsigned long w = running_['a'].window;

  // 987, to the window named by its title: the FLIP dialog, the message with the choice,
  // then the picture turned by half a turn.
  const std::string title = desk_->Out("xdotool getwindowname " + std::to_string(w));
  ASSERT_EQ(Send("--title '" + title.substr(0, title.find('\n')) + "' 987"), 0);
  ASSERT_NE(desk_->WaitWindow("^FLIP$"), 0u) << "987 opened no FLIP dialog";
  desk_->Keys("Return");
  ASSERT_NE(desk_->WaitWindow("^Error$"), 0u) << "no message naming the choice";
  desk_->Keys("Return");
  Picture turned = pictures_['a'];
  turned.turned = true;
  EXPECT_LE(WaitPicture(turned, 3.0, 5000), 3.0) << "the picture is not turned";

  // 20: the palette turns for 20 ticks of 250 ms, then the colours come back.
  ASSERT_EQ(Send("OMBREL 20"), 0);
  double e = 0;
  WaitUntil(
      [&] {
        e = screen_->Error(turned, ImageAt('a'));
        return e > 20;
      },
      3s, 100ms);
  EXPECT_GT(e, 20) << "the colours did not move";
  EXPECT_LE(WaitPicture(turned, 3.0, 15000), 3.0) << "the colours did not come back";

  // 989: from the next paint on, the picture fills the window.
  desk_->Sh("timeout 5 xdotool windowsize " + std::to_string(w) + " 320 260");
  const Point at = ImageAt('a');
  const Rect right{at.x + kWidth + 20, at.y + 10, 60, 60};
  usleep(500 * 1000);  // time for a wrong stretch to show: none must
  EXPECT_EQ(screen_->Colours(right), 1) << "the picture already covers the window";
  ASSERT_EQ(Send("ombrel 989"), 0);
  desk_->Sh("timeout 5 xdotool windowsize " + std::to_string(w) + " 330 270");
  int colours = 0;
  WaitUntil(
      [&] {
        colours = screen_->Colours(right);
        return colours >= 10;
      },
      5s, 100ms);
  EXPECT_GE(colours, 10) << "the picture is not stretched over the window";
}

TEST_P(CommandsFromAnotherProgram, ACommandForNoWindowIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Do({Step::Start, 'a'}));
  std::string said;
  EXPECT_EQ(Send("NoSuchClass 989", &said), 1);
  EXPECT_NE(said.find("no window of class \"NoSuchClass\""), std::string::npos) << said;
  EXPECT_EQ(Send("--title 'Nothing of that name' 20", &said), 1);
  EXPECT_NE(said.find("no window titled"), std::string::npos) << said;
  EXPECT_EQ(Send("ombrel", &said), 2) << "no number";
  EXPECT_NE(said.find("usage"), std::string::npos) << said;
  EXPECT_EQ(Send("ombrel 70000"), 2) << "not a command number";
}

INSTANTIATE_TEST_SUITE_P(X11, CommandsFromAnotherProgram, ::testing::Values(false, true),
                         WmParamName);

INSTANTIATE_TEST_SUITE_P(X11, ClipboardBetweenViewers, ::testing::Values(false, true), WmParamName);

using S = Step;
const Sequence kSequences[] = {
    {"SecondStartedThenFirstClosed", {{S::Start, 'a'}, {S::Start, 'b'}, {S::Close, 'b'}}},
    {"FrontTerminated", {{S::Start, 'a'}, {S::Start, 'b'}, {S::Terminate, 'b'}}},
    {"FrontKilled", {{S::Start, 'a'}, {S::Start, 'b'}, {S::Kill, 'b'}}},
    {"TakingTurnsThenEnding",
     {{S::Start, 'a'},
      {S::Start, 'b'},
      {S::Start, 'c'},
      {S::Front, 'a'},
      {S::Front, 'b'},
      {S::Kill, 'b'},
      {S::Front, 'c'},
      {S::Terminate, 'c'}}},
    {"FourViewersAndTheEditor",
     {{S::Start, 'a'},
      {S::Start, 'E'},
      {S::Start, 'b'},
      {S::Start, 'c'},
      {S::Start, 'd'},
      {S::Front, 'E'},
      {S::Front, 'b'},
      {S::Close, 'b'},
      {S::Kill, 'd'},
      {S::Front, 'a'},
      {S::Terminate, 'a'}}},
};

INSTANTIATE_TEST_SUITE_P(X11, SharedScreen,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::ValuesIn(kSequences)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, Sequence>>& param) {
                           return WmName(std::get<0>(param.param)) + std::get<1>(param.param).name;
                         });

}  // namespace
}  // namespace e2e
