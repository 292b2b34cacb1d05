// Printing out of the box with a real print spooler: the test runs its own CUPS scheduler
// (an ordinary process with its configuration, socket and spool in a temporary folder) with
// a cups-pdf queue as the default, starts the viewer with a fresh settings folder, whose
// WIN.INI names no printer, prints from the File menu and reads the PDF that cups-pdf writes
// with pdftoppm.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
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

// A 24-bit BMP of 64 by 32 pixels: red, with its right half blue.
void WriteBmp(const fs::path& path) {
  const int w = 64, h = 32, row = w * 3;
  std::vector<std::uint8_t> b;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put('B' | ('M' << 8), 2), put(54 + row * h, 4), put(0, 4), put(54, 4);
  put(40, 4), put(w, 4), put(h, 4), put(1, 2), put(24, 2), put(0, 4), put(row * h, 4);
  put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put(x < w / 2 ? 0xFF0000 : 0x0000FF, 3);  // stored as B, G, R
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class CupsPrint : public DesktopTest<> {
 protected:
  void SetUp() override {
    for (const char* need :
         {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/lib/cups/backend/cups-pdf"})
      ASSERT_TRUE(fs::exists(need)) << need << " is missing: run tools/ensure-deps test";
    // cupsd starts a backend whose mode is 0700, as cups-pdf's is, only as root.
    if (::geteuid() != 0) GTEST_SKIP() << "the cups-pdf backend runs only under a root scheduler";
    DesktopTest::SetUp();
    if (!Ready()) return;

    // The scheduler's folder: readable by the filters, which run as the "lp" user.
    char templ[] = "/tmp/e2e-cups-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    cups_ = templ;
    ::chmod(cups_.c_str(), 0755);
    for (const char* sub : {"etc", "spool", "cache", "state", "log"})
      fs::create_directories(cups_ / sub);
    fs::create_directories(cups_ / "tmp");
    ::chmod((cups_ / "tmp").c_str(), 01777);
    socket_ = (cups_ / "cups.sock").string();
    std::ofstream(cups_ / "cupsd.conf") << "Listen " << socket_ << "\n"
                                        << "LogLevel info\nBrowsing No\nWebInterface No\n"
                                           "DefaultAuthType None\n"
                                           "<Location />\n  Order allow,deny\n  Allow all\n"
                                           "</Location>\n"
                                           "<Policy default>\n  <Limit All>\n"
                                           "    Order deny,allow\n  </Limit>\n</Policy>\n";
    const std::string c = cups_.string();
    std::ofstream(cups_ / "cups-files.conf")
        << "ServerRoot " << c << "/etc\nRequestRoot " << c << "/spool\nTempDir " << c
        << "/tmp\nCacheDir " << c << "/cache\nStateDir " << c << "/state\nAccessLog " << c
        << "/log/access_log\nErrorLog " << c << "/log/error_log\nPageLog " << c
        << "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
           "SystemGroup root\nSandboxing Relaxed\n";
    cupsd_ = desk_->Start("/usr/sbin/cupsd",
                          {"-f", "-c", c + "/cupsd.conf", "-s", c + "/cups-files.conf"});
    ASSERT_GT(cupsd_, 0);
    const bool up = WaitUntil(
        [&] { return Cups("lpstat -r").find("scheduler is running") != std::string::npos; }, 10s,
        100ms);
    ASSERT_TRUE(up) << "the private scheduler did not start:\n" << Cups("cat log/error_log");

    // A queue of this test's own name, so that its PDF is told apart from any other.
    queue_ = "e2e_pdf_" + std::to_string(::getpid()) + (GetParam() ? "_wm" : "_bare");
    ASSERT_EQ(
        desk_->Sh(Env() + " lpadmin -p " + queue_ +
                  " -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null"),
        0);
    ASSERT_EQ(desk_->Sh(Env() + " lpadmin -d " + queue_), 0);
    ASSERT_EQ(Cups("lpstat -d"), "system default destination: " + queue_ + "\n");
  }

  void TearDown() override {
    SaveShotOnFailure(desk_.get());
    desk_.reset();  // stops the scheduler with the programs
    std::error_code ec;
    if (!out_.empty()) fs::remove(out_, ec);
    if (!cups_.empty()) fs::remove_all(cups_, ec);
  }

  std::string Env() const { return "CUPS_SERVER=" + Quote(socket_); }
  std::string Cups(const std::string& command) const {
    return desk_->Out("cd " + Quote(cups_.string()) + " && " + Env() + " timeout 10 " + command +
                      " 2>&1");
  }

  // Where cups-pdf puts the jobs of the user who printed: the PDF folder in that user's home.
  static fs::path PdfFolder() {
    const passwd* pw = ::getpwuid(::geteuid());
    return fs::path(pw ? pw->pw_dir : "/root") / "PDF";
  }

  fs::path cups_, out_;
  std::string socket_, queue_;
  pid_t cupsd_ = -1;
};

TEST_P(CupsPrint, AFreshSettingsFolderPrintsOnTheDefaultQueue) {
  // A name that only this run's job has: the job's title is the viewer's title.
  const std::string name = "P" + std::to_string(::getpid() % 100000) + (GetParam() ? "W" : "B");
  WriteBmp(desk_->DriveC() + "/" + name + ".BMP");
  ASSERT_FALSE(fs::exists(desk_->Dir() + "/home/WIN.INI")) << "the settings folder is not fresh";
  const pid_t viewer = desk_->Start(OMBREL_EXE, {name + ".BMP"}, {"CUPS_SERVER=" + socket_});
  ASSERT_GT(viewer, 0);
  const unsigned long w = desk_->WaitWindow("^Ombrel \\(" + name + "\\.BMP ");
  ASSERT_NE(w, 0u);
  const Rect r = desk_->Geometry(w);
  desk_->Click({r.x + r.width / 2, r.y + r.height / 2});
  desk_->Keys("alt+f p");

  WaitUntil(
      [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(PdfFolder(), ec))
          if (e.path().filename().string().find(name) != std::string::npos &&
              e.path().extension() == ".pdf")
            out_ = e.path();
        return !out_.empty();
      },
      60s, 200ms);
  ASSERT_FALSE(out_.empty()) << "no PDF arrived in " << PdfFolder() << "; jobs:\n"
                             << Cups("lpstat -W all -o " + queue_)
                             << Cups("tail -20 log/error_log");
  // cups-pdf writes the file while the job runs: wait until the job is done.
  WaitUntil([&] { return Cups("lpstat -o " + queue_).empty(); }, 10s, 100ms);
  // The job leaves the queue as its backend finishes, a moment before the file is closed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // One page (cups-pdf's paper, A4 or letter) at 30 dpi: the picture across the page below
  // a margin, red on the left, blue on the right, white above and below.
  const std::string png = desk_->Dir() + "/page";
  ASSERT_EQ(desk_->Sh("pdftoppm -r 30 -png -singlefile " + Quote(out_.string()) + " " + Quote(png)),
            0);
  int width = 0, height = 0;
  std::vector<std::uint32_t> none;
  ASSERT_TRUE(PictureFile(png + ".png", width, height, {}, none));
  EXPECT_NEAR(width, 250, 10);
  EXPECT_NEAR(height, 340, 15);
  std::vector<std::uint32_t> rgba;
  const std::vector<Point> at = {{width / 4, height / 4},
                                 {width * 3 / 4, height / 4},
                                 {width / 2, height / 30},
                                 {width / 2, height * 7 / 10}};
  ASSERT_TRUE(PictureFile(png + ".png", width, height, at, rgba));
  ASSERT_EQ(rgba.size(), at.size());
  auto near = [](std::uint32_t got, std::uint32_t want) {
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((got >> shift) & 0xFF),
                b = static_cast<int>((want >> shift) & 0xFF);
      if (std::abs(a - b) > 40) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(rgba[0], 0xFF0000)) << "left of the picture: " << Hex(rgba[0] & 0xFFFFFF);
  EXPECT_TRUE(near(rgba[1], 0x0000FF)) << "right of the picture: " << Hex(rgba[1] & 0xFFFFFF);
  EXPECT_TRUE(near(rgba[2], 0xFFFFFF)) << "above the picture: " << Hex(rgba[2] & 0xFFFFFF);
  EXPECT_TRUE(near(rgba[3], 0xFFFFFF)) << "below the picture: " << Hex(rgba[3] & 0xFFFFFF);
  EXPECT_TRUE(desk_->Running(viewer));
}

INSTANTIATE_TEST_SUITE_P(X11, CupsPrint, ::testing::Bool(), WmParamName);

}  // namespace
}  // namespace e2e
