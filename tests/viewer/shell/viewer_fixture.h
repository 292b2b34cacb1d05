// Runs the viewer on the headless host: a fresh folder mapped as drive C: and a fresh
// WIN.INI for every test, the viewer started as its entry starts it, message boxes and
// dialogs answered from the host's idle handler, pixels read from the window and images
// decoded by Pillow as the judge of what is shown and written.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/kernel/name_space.h"
#include "platform/user.h"
#include "platform/user/controls/controls.h"
#include "platform/user/test_session.h"
#include "viewer/shell/commands.h"
#include "viewer/shell/display.h"
#include "viewer/shell/file_dialog.h"
#include "viewer/shell/image_loading.h"
#include "viewer/shell/startup.h"
#include "viewer/shell/viewer_state.h"

namespace viewer_shell_test {

namespace fs = std::filesystem;
using platform::host::MouseButton;

inline fs::path DataFile(const std::string& name) { return fs::path(TEST_DATA_DIR) / name; }

inline fs::path FreshFolder(const std::string& name) {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "ombrel-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    const char* made = mkdtemp(buffer.data());
    return fs::path(made ? made : "/tmp");
  }();
  fs::path folder = root / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// RGB pixels, top row first.
struct Rgb {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The image as ImageMagick decodes it (first frame), or an empty image when it cannot.
// (ImageMagick is the judge of what is shown: the installed Pillow misreads RLE4 runs.)
inline Rgb DecodedPixels(const fs::path& file) {
  Rgb out;
  fs::path ppm = fs::temp_directory_path() / ("ombrel-judge-" + std::to_string(getpid()) + ".ppm");
  std::string command =
      "convert '" + file.string() + "[0]' -strip -depth 8 'ppm:" + ppm.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return out;
  FILE* f = std::fopen(ppm.c_str(), "rb");
  if (!f) return out;
  int maxval = 0;
  if (std::fscanf(f, "P6 %d %d %d", &out.width, &out.height, &maxval) == 3 && maxval == 255) {
    std::fgetc(f);
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (auto& p : out.pixels) {
      unsigned char c[3] = {};
      if (std::fread(c, 1, 3, f) != 3) break;
      p = (static_cast<std::uint32_t>(c[0]) << 16) | (c[1] << 8) | c[2];
    }
  }
  std::fclose(f);
  fs::remove(ppm);
  return out;
}

// The image as Pillow decodes it (first frame): the judge of the files the viewer writes.
inline Rgb PillowPixels(const fs::path& file) {
  Rgb out;
  fs::path raw = fs::temp_directory_path() / ("ombrel-pillow-" + std::to_string(getpid()) + ".raw");
  std::string command =
      "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); "
      "im.seek(0); im=im.convert('RGB'); f=open(sys.argv[2],'wb'); "
      "f.write(('%d %d\\n' % im.size).encode()); f.write(im.tobytes())\" '" +
      file.string() + "' '" + raw.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return out;
  FILE* f = std::fopen(raw.c_str(), "rb");
  if (!f) return out;
  if (std::fscanf(f, "%d %d", &out.width, &out.height) == 2) {
    std::fgetc(f);
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (auto& p : out.pixels) {
      unsigned char c[3] = {};
      if (std::fread(c, 1, 3, f) != 3) break;
      p = (static_cast<std::uint32_t>(c[0]) << 16) | (c[1] << 8) | c[2];
    }
  }
  std::fclose(f);
  fs::remove(raw);
  return out;
}

// The format Pillow reports for a file ("BMP", "GIF") and its mode, or "" when unreadable.
inline std::string PillowFormat(const fs::path& file) {
  std::string command =
      "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); "
      "im.load(); print(im.format, im.mode, im.size[0], im.size[1])\" '" +
      file.string() + "' 2>/dev/null";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, p)) out += line;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

inline std::vector<std::uint8_t> FileBytes(const fs::path& p) {
  std::vector<std::uint8_t> out;
  if (FILE* f = std::fopen(p.c_str(), "rb")) {
    unsigned char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return out;
}

inline void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  FILE* f = std::fopen(p.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline WORD Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<WORD>(b[at] | (b[at + 1] << 8));
}
inline DWORD Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<DWORD>(b[at + 3]) << 24);
}

struct Box {
  std::string text;
};

class ViewerTest : public ::testing::Test {
 protected:
  explicit ViewerTest(platform::PixelFormat format = platform::PixelFormat::Indexed8)
      : session(Screen(format)) {}

  static platform::host::ScreenInfo Screen(platform::PixelFormat format) {
    platform::host::ScreenInfo info = platform::user::TestSession::DefaultScreen();
    info.format = format;
    return info;
  }

  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    folder = FreshFolder(name);
    fs::create_directories(folder / "home");
    fs::create_directories(folder / "printed");
    setenv("GLINTMARK_OMBREL_HOME", (folder / "home").c_str(), 1);
    setenv("GLINTMARK_OMBREL_PRINT_DIR", (folder / "printed").c_str(), 1);
    const std::string drives = "C=" + folder.string() + ";Z=/";
    setenv("GLINTMARK_OMBREL_DRIVES", drives.c_str(), 1);
    platform::kernel::ResetNameSpace();
    DosSelectDisk(2);
    DosChangeDirectory("C:\\");
    session.Host().SetIdleHandler([this] {
      if (steps.empty()) return;
      auto step = std::move(steps.front());
      steps.pop_front();
      step();
    });
    platform::controls::RegisterControlClasses();
  }

  void TearDown() override {
    steps.clear();
    if (IsWindow(window)) DestroyWindow(window);
    session.Pump();
  }

  // Copies a fixture into the test's folder under `as` (its own name by default).
  std::string Put(const std::string& fixture, std::string as = "") {
    if (as.empty()) as = fs::path(fixture).filename().string();
    fs::copy_file(DataFile(fixture), folder / as, fs::copy_options::overwrite_existing);
    return as;
  }

  // Starts the viewer as its entry does, with `command_line` as the image to open.
  void Start(const std::string& command_line = "", HINSTANCE previous = 0) {
    // One process registers the class once; later starts in the test are later instances.
    WNDCLASS known;
    if (!previous && GetClassInfo(session.Instance(), ViewerClassName, &known)) previous = 1;
    std::vector<char> line(command_line.begin(), command_line.end());
    line.push_back(0);
    ASSERT_EQ(StartViewer(session.Instance(), previous, line.data(), SW_SHOWNORMAL), 1);
    window = ViewerState.MainWindow;
    ASSERT_TRUE(IsWindow(window));
    session.Pump();
  }

  // Opens a file as the Open command's dialog would hand it over.
  int Load(const std::string& name) {
    lstrcpy(ViewerState.FileName, name.c_str());
    int ok = LoadImageFile(window);
    session.Pump();
    return ok;
  }

  void Command(WORD command) {
    SendMessage(window, WM_COMMAND, command, 0);
    session.Pump();
  }

  // Queues the answer (a key) to the next message box and records its text.
  void AnswerBox(WORD key = VK_RETURN) {
    steps.push_back([this, key] {
      HWND box = GetActiveWindow();
      Box b;
      char text[256] = "";
      for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        text[0] = 0;
        GetWindowText(child, text, sizeof text);
        if (b.text.size() < std::strlen(text)) b.text = text;
      }
      boxes.push_back(b);
      session.Host().Key(key);
    });
  }
  // Queues a step that runs inside a dialog, the active window then.
  void InDialog(std::function<void(HWND)> step) {
    steps.push_back([this, step] {
      step(GetActiveWindow());
      // An event for the host to hand over, so that a dialog left open waits for the next
      // step instead of hearing that no input will ever come.
      int x = 0, y = 0;
      session.Host().PointerPosition(x, y);
      session.Host().MoveMouse(x, y);
    });
  }
  // Presses a push button or radio button of a dialog as a click would.
 public:
  static void Click(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(2, 2));
    SendMessage(button, WM_LBUTTONUP, 0, MAKELONG(2, 2));
  }

 protected:
  // Client pixel of the main window.
  std::uint32_t Pixel(int x, int y) {
    HDC dc = GetDC(window);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  // Whether the client area shows `image` from its (h, v) pixel on, over w by h pixels.
  void ExpectShows(const Rgb& image, int h = 0, int v = 0, int width = -1, int height = -1) {
    if (width < 0) width = image.width - h;
    if (height < 0) height = image.height - v;
    // A small image's window is narrower than its menu bar, whose rows then take the
    // client area's height: the window is made big enough to show the part looked at.
    RECT client = Client();
    if (client.right < width || client.bottom < height) SizeClient(width + 60, height + 60);
    UpdateWindow(window);
    HDC dc = GetDC(window);
    int wrong = 0;
    for (int y = 0; y < height && wrong < 5; ++y)
      for (int x = 0; x < width && wrong < 5; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        std::uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        if (rgb != image.At(x + h, y + v)) {
          ++wrong;
          ADD_FAILURE() << "client pixel " << x << "," << y << " is " << std::hex << rgb
                        << ", image has " << image.At(x + h, y + v);
        }
      }
    ReleaseDC(window, dc);
  }
  std::string Title() {
    char text[128] = "";
    GetWindowText(window, text, sizeof text);
    return text;
  }
  RECT Client() {
    RECT r;
    GetClientRect(window, &r);
    return r;
  }
  std::string Profile(const char* section, const char* key) {
    char value[128] = "";
    GetProfileString(section, key, "", value, sizeof value);
    return value;
  }
  // Sizes the window so that its client area (without bars) is w by h.
  void SizeClient(int w, int h) {
    RECT r{0, 0, w, h};
    AdjustWindowRect(&r, ViewerState.WindowStyle, TRUE);
    SetWindowPos(window, 0, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    session.Pump();
  }

  platform::user::TestSession session;
  fs::path folder;
  std::deque<std::function<void()>> steps;
  std::vector<Box> boxes;
  HWND window = 0;
};

class TrueColorViewerTest : public ViewerTest {
 protected:
  TrueColorViewerTest() : ViewerTest(platform::PixelFormat::Rgb32) {}
};

}  // namespace viewer_shell_test
