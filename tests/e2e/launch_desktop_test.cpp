// The programs started the way a desktop starts them: with a file named on the command line,
// from the desktop entries that `cmake --install` writes, and from the launcher that the
// editor's program item writes, each run by GLib's launcher (gio launch) on a private X server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "desktop.h"
#include "test_support.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A 32 by 32, 16-colour icon file of the editor's own form: teal, with a red block over
// cells 8 to 15 of rows 8 to 15.
void WriteIcon(const fs::path& path) {
  std::vector<std::uint8_t> b;
  auto word = [&](unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto dword = [&](unsigned v) {
    word(v & 0xFFFF);
    word(v >> 16);
  };
  word(0), word(1), word(1);
  b.insert(b.end(), {32, 32, 16, 0});
  word(1), word(4), dword(40 + 64 + 512 + 128), dword(22);
  dword(40), dword(32), dword(64), word(1), word(4), dword(0), dword(512 + 128);
  dword(0), dword(0), dword(0), dword(0);
  const std::uint32_t colours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                     0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (std::uint32_t c : colours)
    b.insert(b.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                       static_cast<std::uint8_t>(c >> 16), 0});
  for (int row = 31; row >= 0; --row)
    for (int x = 0; x < 32; x += 2) {
      auto at = [&](int col) { return row >= 8 && row < 16 && col >= 8 && col < 16 ? 9 : 14; };
      b.push_back(static_cast<std::uint8_t>((at(x) << 4) | at(x + 1)));
    }
  b.insert(b.end(), 128, 0);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class Launch : public DesktopTest<> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (!Ready()) return;
    fs::create_directories(desk_->DriveC() + "/ICONS");
    fs::create_directories(desk_->DriveC() + "/PICS");
    WriteIcon(desk_->DriveC() + "/ICONS/HALVES.ICO");
    fs::copy_file(std::string(TEST_DATA_DIR) + "/viewer/magick_2.gif",
                  desk_->DriveC() + "/PICS/SUNSET.GIF");
  }

  // Counts the pixels of a colour inside the window on the screen, as Pillow reads a
  // screenshot.
  int CountInWindow(unsigned long window, Rgb rgb) const {
    const Rect r = desk_->Geometry(window);
    const std::string shot = desk_->Screenshot("launch-count");
    const std::string out = desk_->Out(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1])"
        ".convert('RGB').crop(tuple(map(int, sys.argv[2:6]))); want = tuple(map(int, "
        "sys.argv[6:9])); print(sum(1 for p in im.getdata() if p == want))\" " +
        Quote(shot) + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " +
        std::to_string(r.x + r.width) + " " + std::to_string(r.y + r.height) + " " +
        std::to_string(rgb >> 16) + " " + std::to_string((rgb >> 8) & 0xFF) + " " +
        std::to_string(rgb & 0xFF));
    return out.empty() ? -1 : std::stoi(out);
  }

  // Runs a desktop entry as a desktop does, with GLib's launcher.
  void LaunchEntry(const std::string& entry, const std::vector<std::string>& files = {}) const {
    std::string command = "cd " + Quote(desk_->DriveC()) +
                          " && GLINTMARK_OMBREL_HOME=" + Quote(desk_->Dir() + "/home") +
                          " GLINTMARK_OMBREL_DRIVES=" + Quote("C=" + desk_->DriveC() + ";Z=/") +
                          " GLINTMARK_OMBREL_SCALE=1 timeout 10 gio launch " + Quote(entry);
    for (const std::string& f : files) command += " " + Quote(f);
    ASSERT_EQ(desk_->Sh(command + " >> " + Quote(desk_->Dir() + "/gio.log") + " 2>&1"), 0) << entry;
  }
};

TEST_P(Launch, EditorOpensTheIconNamedOnItsCommandLine) {
  ASSERT_GT(desk_->Start(GLINTMARK_EXE, {desk_->DriveC() + "/ICONS/HALVES.ICO"}), 0);
  const unsigned long frame = desk_->WaitWindow("^GLINTMARK! - HALVES\\.ICO$");
  ASSERT_NE(frame, 0u) << "the editor did not open the icon";
  ASSERT_NE(desk_->WaitWindow("^Color Palette$"), 0u);
  // The red block shows on the canvas (8 by 8 cells of 6 by 6 pixels) and in the preview
  // box (8 by 8 pixels); the default image has no red.
  int red = 0;
  WaitUntil(
      [&] {
        red = CountInWindow(frame, 0xFF0000);
        return red >= 48 * 48 + 64;
      },
      5s, 100ms);
  EXPECT_GE(red, 48 * 48 + 64) << "the canvas and the preview do not show the icon";
}

TEST_P(Launch, EditorReportsABadFileNamedOnItsCommandLineAsOpenDoes) {
  std::ofstream(desk_->DriveC() + "/ICONS/TEXT.ICO") << "not an icon";
  // One image announced, and the file ends there.
  std::ofstream(desk_->DriveC() + "/ICONS/CUT.ICO", std::ios::binary)
      << std::string("\0\0\1\0\1\0", 6);
  struct Case {
    std::string arg, caption;
  } cases[] = {
      {"\"C:\\ICONS\\NOTHERE.ICO\"", "^File Open Error$"},
      {desk_->DriveC() + "/ICONS/CUT.ICO", "^file open error\\.\\.\\.$"},
      // Text read as an icon file's header claims many images.
      {desk_->DriveC() + "/ICONS/TEXT.ICO", "^Open \\.ICO file error\\.\\.$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const pid_t pid = desk_->Start(GLINTMARK_EXE, {c.arg});
    ASSERT_GT(pid, 0);
    const unsigned long box = desk_->WaitWindow(c.caption);
    ASSERT_NE(box, 0u) << "no message";
    // The box has the keyboard, with or without a window manager: one Return answers it.
    desk_->Keys("Return");
    const bool gone = desk_->WaitWindowGone(c.caption, 3000);
    ASSERT_TRUE(gone);
    // The editor goes on with an untitled image, as after a failed Open.
    const unsigned long frame = desk_->WaitWindow("^GLINTMARK!$");
    ASSERT_NE(frame, 0u);
    EXPECT_TRUE(desk_->Running(pid));
    desk_->Close(frame);
    int code = -1;
    ASSERT_TRUE(desk_->WaitExit(pid, code));
  }
}

TEST_P(Launch, InstalledDesktopEntriesStartTheProgramsOnAFile) {
  const std::string prefix = desk_->Dir() + "/prefix";
  ASSERT_EQ(desk_->Sh(std::string(CMAKE_COMMAND) + " --install " + Quote(BUILD_DIR) + " --prefix " +
                      Quote(prefix) + " > /dev/null"),
            0);
  LaunchEntry(prefix + "/share/applications/ombrel.desktop",
              {desk_->DriveC() + "/PICS/SUNSET.GIF"});
  const unsigned long viewer = desk_->WaitWindow("^Ombrel \\(SUNSET\\.GIF ");
  EXPECT_NE(viewer, 0u) << "the installed viewer did not open the picture";
  if (viewer) desk_->Close(viewer);
  LaunchEntry(prefix + "/share/applications/glintmark.desktop",
              {desk_->DriveC() + "/ICONS/HALVES.ICO"});
  const unsigned long editor = desk_->WaitWindow("^GLINTMARK! - HALVES\\.ICO$");
  EXPECT_NE(editor, 0u) << "the installed editor did not open the icon";
  if (editor) desk_->Close(editor);
}

TEST_P(Launch, TheLauncherOfAProgramItemOpensItsPicture) {
  const std::string data = desk_->Dir() + "/data", config = desk_->Dir() + "/config";
  const std::string viewer_dir = fs::path(OMBREL_EXE).parent_path().string();
  const pid_t pid = desk_->Start(GLINTMARK_EXE, {"C:\\ICONS\\HALVES.ICO"},
                                 {"XDG_DATA_HOME=" + data, "XDG_CONFIG_HOME=" + config,
                                  "GLINTMARK_OMBREL_PROGRAMS=" + viewer_dir});
  ASSERT_GT(pid, 0);
  const unsigned long frame = desk_->WaitWindow("^GLINTMARK! - HALVES\\.ICO$");
  ASSERT_NE(frame, 0u);
  ASSERT_NE(desk_->WaitWindow("^Tools$"), 0u);
  const Rect f = desk_->Geometry(frame);
  desk_->Click({f.x + f.width - 12, f.y + f.height - 12});  // the frame's own background
  desk_->Keys("alt+f d");
  ASSERT_NE(desk_->WaitWindow("^Add Program Manager Icon$"), 0u);
  desk_->Type("Sunset");
  desk_->Keys("Tab");
  desk_->Type("OMBREL.EXE C:\\PICS\\SUNSET.GIF");
  desk_->Keys("Tab");
  desk_->Type("Pictures");
  desk_->Keys("Return");
  ASSERT_TRUE(desk_->WaitWindowGone("^Add Program Manager Icon$"))
      << "the dialog stayed (a warning?)";
  EXPECT_TRUE(desk_->Windows("^Invalid Path$").empty());

  std::string entry;
  WaitUntil(
      [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(data + "/applications", ec))
          if (e.path().extension() == ".desktop") entry = e.path().string();
        return !entry.empty();
      },
      5s, 100ms);
  ASSERT_FALSE(entry.empty()) << "no launcher was written";
  const std::string text = desk_->Out("cat " + Quote(entry));
  EXPECT_EQ(text.find("C:\\"), std::string::npos) << "a DOS name reached the launcher:\n" << text;

  LaunchEntry(entry);
  const unsigned long viewer = desk_->WaitWindow("^Ombrel \\(SUNSET\\.GIF ");
  EXPECT_NE(viewer, 0u) << "the launcher did not open the picture:\n" << text;
  if (viewer) desk_->Close(viewer);
}

INSTANTIATE_TEST_SUITE_P(X11, Launch, ::testing::Bool(), WmParamName);

}  // namespace
}  // namespace e2e
