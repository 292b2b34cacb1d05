// Printer contexts with the desktop's print queue: which queue a document goes to, the one
// PDF file handed over, job titles that stay one argument, and jobs that fail or stop. The
// spooler's commands are played by small scripts first on PATH that record what they got.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/kernel.h"
#include "tests/platform/gdi/gdi_test_support.h"
#include "tests/platform/gdi/pdf_check.h"

namespace gdi_test {
namespace {

namespace fs = std::filesystem;

// Keeps an environment variable and puts it back when the test ends.
class SavedEnv {
 public:
  explicit SavedEnv(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) value_ = v;
  }
  ~SavedEnv() {
    if (value_)
      setenv(name_, value_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

int g_abort_calls = 0;
int g_page = 0;          // the page being made
int g_stop_at_page = 0;  // the page during which the abort procedure says stop; 0: never
BOOL StoppingAbortProc(HDC, int) {
  ++g_abort_calls;
  return g_stop_at_page != 0 && g_page == g_stop_at_page ? FALSE : TRUE;
}

class PrintQueueTest : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    root_ = fs::temp_directory_path() / ("gdi_queue_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const char* sub : {"bin", "tmp", "home", "log"}) fs::create_directories(root_ / sub);
    Script("lp", R"sh(printf '%s\0' "$@" > "$log/lp.args"
for file; do :; done
cp -- "$file" "$log/got.pdf"
exit "$(cat "$log/lp.status" 2>/dev/null || echo 0)")sh");
    Script("lpstat", R"sh(echo "$*" >> "$log/lpstat.calls"
case "$1" in
  -e) cat "$log/queues" 2>/dev/null ;;
  -d) if [ -s "$log/default" ]; then echo "system default destination: $(cat "$log/default")"
      else echo "no system default destination"; fi ;;
  *) exit 1 ;;
esac)sh");
    const char* path = std::getenv("PATH");
    setenv("PATH", ((root_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    setenv("GLINTMARK_OMBREL_HOME", (root_ / "home").c_str(), 1);
    unsetenv("GLINTMARK_OMBREL_PRINT_DIR");
    g_abort_calls = 0;
    g_page = 0;
    g_stop_at_page = 0;
  }
  void TearDown() override {
    fs::remove_all(root_);
    GdiTest::TearDown();
  }

  // A fake spooler command: a shell script that knows the folder it records into.
  void Script(const char* name, const std::string& body) {
    fs::path file = root_ / "bin" / name;
    WriteFile(file, "#!/bin/sh\nPATH=/usr/bin:/bin\nlog='" + (root_ / "log").string() + "'\n" +
                        body + "\n");
    fs::permissions(file, fs::perms::owner_all);
  }
  void Queues(const std::string& names, const std::string& default_queue) {
    WriteFile(root_ / "log" / "queues", names);
    WriteFile(root_ / "log" / "default", default_queue);
  }

  // The arguments `lp` was given, one element each; empty when it never ran.
  std::vector<std::string> LpArgs() {
    std::vector<std::string> out;
    const std::string all = ReadFile(root_ / "log" / "lp.args");
    std::size_t at = 0;
    while (at < all.size()) {
      std::size_t end = all.find('\0', at);
      out.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }
  bool LpRan() { return fs::exists(root_ / "log" / "lp.args"); }
  bool TempFolderEmpty() { return fs::is_empty(root_ / "tmp"); }
  fs::path DefaultPageFolder() { return root_ / "home" / "printed"; }

  // A printer for `device` with the abort procedure and a started document titled `title`.
  HDC StartDocument(const char* device, const std::string& title) {
    HDC pr = CreateDC("PSCRIPT", device, "LPT1:", nullptr);
    EXPECT_NE(pr, 0);
    EXPECT_GT(Escape(pr, SETABORTPROC, 0, reinterpret_cast<LPCSTR>(&StoppingAbortProc), nullptr),
              0);
    EXPECT_GT(Escape(pr, STARTDOC, static_cast<int>(title.size()), title.c_str(), nullptr), 0);
    return pr;
  }
  // A page with a filled rectangle (in page pixels), ended with NEWFRAME; its result.
  int Page(HDC pr, RECT r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(pr, &r, brush);
    DeleteObject(brush);
    return Escape(pr, NEWFRAME, 0, nullptr, nullptr);
  }
  // A two-page document; ENDDOC's result.
  int PrintTwoPages(const char* device, const std::string& title) {
    HDC pr = StartDocument(device, title);
    EXPECT_EQ(Page(pr, {100, 200, 400, 500}, RGB(0, 0, 0)), 1);
    EXPECT_EQ(Page(pr, {600, 1000, 900, 1300}, RGB(255, 0, 0)), 1);
    int result = Escape(pr, ENDDOC, 0, nullptr, nullptr);
    DeleteDC(pr);
    return result;
  }

  fs::path root_;
  SavedEnv path_{"PATH"}, tmpdir_{"TMPDIR"}, home_{"GLINTMARK_OMBREL_HOME"},
      print_dir_{"GLINTMARK_OMBREL_PRINT_DIR"};
};

TEST_F(PrintQueueTest, TheDocumentGoesToTheQueueOfTheDeviceElseTheDefaultElseToPageFiles) {
  struct Case {
    const char* what;
    const char* queues;
    const char* default_queue;
    const char* device;
    bool page_folder_chosen;
    bool lp_installed;
    const char* queue;  // the queue `lp` is given; nullptr: page files instead
  } cases[] = {
      {"the device's queue, letter case ignored", "laser\nOffice\n", "laser", "OFFICE", false, true,
       "Office"},
      {"the default when no queue has the name", "laser\nOffice\n", "laser", "Test Printer", false,
       true, "laser"},
      {"no default either: page files", "laser\n", "", "Test Printer", false, true, nullptr},
      {"a chosen page folder keeps page files", "office\n", "office", "office", true, true,
       nullptr},
      {"no spooler installed: page files", "office\n", "office", "office", false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "log");
    fs::create_directories(root_ / "log");
    fs::remove_all(DefaultPageFolder());
    Queues(c.queues, c.default_queue);
    const fs::path chosen = root_ / "chosen";
    if (c.page_folder_chosen) setenv("GLINTMARK_OMBREL_PRINT_DIR", chosen.c_str(), 1);
    // Without the spooler, PATH holds only the fake lpstat: no lp anywhere.
    const std::string path = std::getenv("PATH");
    if (!c.lp_installed) {
      fs::rename(root_ / "bin" / "lp", root_ / "lp.off");
      setenv("PATH", (root_ / "bin").c_str(), 1);
    }

    EXPECT_EQ(PrintTwoPages(c.device, "Report"), 1);

    if (c.queue) {
      std::vector<std::string> args = LpArgs();
      ASSERT_EQ(args.size(), 6u);
      EXPECT_EQ(std::vector<std::string>(args.begin(), args.end() - 1),
                (std::vector<std::string>{"-d", c.queue, "-t", "Report", "--"}));
      const fs::path handed = args.back();
      EXPECT_EQ(handed.parent_path(), root_ / "tmp");
      EXPECT_EQ(handed.extension(), ".pdf");
      EXPECT_FALSE(fs::exists(handed));  // removed once the queue took it
      EXPECT_EQ(PdfInfo(root_ / "log" / "got.pdf").pages, 2);
      EXPECT_FALSE(fs::exists(DefaultPageFolder()));
    } else {
      EXPECT_FALSE(LpRan());
      const fs::path folder = c.page_folder_chosen ? chosen : DefaultPageFolder();
      EXPECT_TRUE(fs::exists(folder / "Report-1.bmp"));
      EXPECT_TRUE(fs::exists(folder / "Report-2.bmp"));
    }
    // A chosen folder is decided on before the spooler is asked anything.
    EXPECT_EQ(fs::exists(root_ / "log" / "lpstat.calls"), !c.page_folder_chosen && c.lp_installed);
    EXPECT_TRUE(TempFolderEmpty());

    unsetenv("GLINTMARK_OMBREL_PRINT_DIR");
    if (!c.lp_installed) {
      fs::rename(root_ / "lp.off", root_ / "bin" / "lp");
      setenv("PATH", path.c_str(), 1);
    }
  }
}

TEST_F(PrintQueueTest, TheQueueGetsOnePdfOfAllPagesAsDrawn) {
  Queues("office\n", "");
  ASSERT_EQ(PrintTwoPages("Office", "Two pages"), 1);
  const fs::path got = root_ / "log" / "got.pdf";
  const PdfSummary info = PdfInfo(got);
  EXPECT_EQ(info.pages, 2) << info.text;
  using Size = std::pair<double, double>;
  EXPECT_EQ(info.sizes, (std::vector<Size>{{612, 792}, {612, 792}})) << info.text;  // letter

  // Rendered at the printer's resolution, each page shows its own rectangle only.
  const RenderedPage first = RenderPdfPage(got, 1), second = RenderPdfPage(got, 2);
  ASSERT_EQ(first.width, 1275);
  ASSERT_EQ(first.height, 1650);
  ASSERT_EQ(second.width, 1275);
  struct Probe {
    const RenderedPage* page;
    int x, y;
    std::uint32_t color;
  } probes[] = {
      {&first, 101, 201, 0x000000},  {&first, 398, 498, 0x000000},   {&first, 99, 199, 0xFFFFFF},
      {&first, 700, 1100, 0xFFFFFF}, {&second, 601, 1001, 0xFF0000}, {&second, 898, 1298, 0xFF0000},
      {&second, 250, 350, 0xFFFFFF}, {&second, 902, 1302, 0xFFFFFF},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(p.page->At(p.x, p.y), p.color)
        << (p.page == &first ? "page 1" : "page 2") << " at " << p.x << "," << p.y;
}

TEST_F(PrintQueueTest, AJobTitleIsOneArgumentThatNoShellEverSees) {
  Queues("", "laser");
  const std::string ran = (root_ / "ran").string();
  struct Case {
    std::string title;
    std::string handed;  // the title `lp` gets
  } cases[] = {
      {"-o evil", "-o evil"},
      {"--", "--"},
      {"$(touch " + ran + "1)", "$(touch " + ran + "1)"},
      {"`touch " + ran + "2`; touch " + ran + "3", "`touch " + ran + "2`; touch " + ran + "3"},
      {"it's \"quoted\" | touch " + ran + "4 &", "it's \"quoted\" | touch " + ran + "4 &"},
      // The programs' Latin-1 text goes as UTF-8, a line break as a space.
      {"Caf\xE9\nmenu", "Caf\xC3\xA9 menu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove(root_ / "log" / "lp.args");
    ASSERT_EQ(PrintTwoPages("Test Printer", c.title), 1);
    std::vector<std::string> args = LpArgs();
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args[2], "-t");
    EXPECT_EQ(args[3], c.handed);
    EXPECT_EQ(args[4], "--");
  }
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(fs::exists(ran + std::to_string(i))) << "ran" << i;
}

TEST_F(PrintQueueTest, AQueueThatRefusesTheJobGivesAnErrorAndLeavesNothingBehind) {
  Queues("office\n", "");
  WriteFile(root_ / "log" / "lp.status", "3");
  EXPECT_EQ(PrintTwoPages("office", "Refused"), SP_ERROR);
  ASSERT_TRUE(LpRan());
  EXPECT_FALSE(fs::exists(LpArgs().back()));
  EXPECT_TRUE(TempFolderEmpty());
  EXPECT_FALSE(fs::exists(DefaultPageFolder()));

  // The printer is ready for the next document, which the queue takes.
  fs::remove(root_ / "log" / "lp.status");
  EXPECT_EQ(PrintTwoPages("office", "Accepted"), 1);
  EXPECT_EQ(LpArgs()[3], "Accepted");
  EXPECT_EQ(PdfInfo(root_ / "log" / "got.pdf").pages, 2);
}

TEST_F(PrintQueueTest, AStoppedOrUnfinishedDocumentSubmitsNothing) {
  Queues("office\n", "");
  struct Case {
    const char* what;
    int stop_at_page;  // the page during which the abort procedure says stop
    bool abort_doc;    // ABORTDOC after the pages
    bool delete_dc;    // the context deleted with the document open
    int pages;
    int end_result;  // ENDDOC's result
  } cases[] = {
      {"the abort procedure stops at the second page", 2, false, false, 2, SP_ERROR},
      {"ABORTDOC after a page", 0, true, false, 1, SP_ERROR},
      {"the context deleted with the document open", 0, false, true, 1, 0},
      {"a document without pages", 0, false, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_abort_calls = 0;
    g_page = 0;
    g_stop_at_page = c.stop_at_page;
    HDC pr = StartDocument("office", "Stopped");
    for (int i = 1; i <= c.pages; ++i) {
      g_page = i;
      EXPECT_EQ(Page(pr, {0, 0, 50, 50}, RGB(0, 0, 0)), i == c.stop_at_page ? SP_APPABORT : 1);
    }
    if (c.abort_doc) {
      EXPECT_GT(Escape(pr, ABORTDOC, 0, nullptr, nullptr), 0);
    }
    if (!c.delete_dc) {
      EXPECT_EQ(Escape(pr, ENDDOC, 0, nullptr, nullptr), c.end_result);
    }
    DeleteDC(pr);
    EXPECT_FALSE(LpRan());
    EXPECT_TRUE(TempFolderEmpty());
    EXPECT_FALSE(fs::exists(DefaultPageFolder()));
  }
}

TEST_F(PrintQueueTest, WithoutADeviceEntryTheDesktopsPrinterIsNamed) {
  SavedEnv dir("GLINTMARK_OMBREL_PRINT_DIR");
  auto device = [] {
    char text[80] = "unchanged";
    GetProfileString("windows", "device", "", text, sizeof text);
    return std::string(text);
  };
  // A fresh settings folder: the spooler's default queue, with a driver and a port so that
  // a program that looks for all three parts finds a printer.
  Queues("office\nlab\n", "office");
  EXPECT_EQ(device(), "office,CUPS,CUPS:");
  char upper[80] = "";
  GetProfileString("WINDOWS", "Device", "", upper, sizeof upper);
  EXPECT_STREQ(upper, "office,CUPS,CUPS:");
  // No default queue (or no spooler): the printer whose pages are picture files.
  Queues("office\n", "");
  EXPECT_EQ(device(), "Page Files,PAGES,FILE:");
  // Pages asked for as files never ask the spooler.
  Queues("office\n", "office");
  setenv("GLINTMARK_OMBREL_PRINT_DIR", (root_ / "pages").c_str(), 1);
  EXPECT_EQ(device(), "Page Files,PAGES,FILE:");
  unsetenv("GLINTMARK_OMBREL_PRINT_DIR");
  // What WIN.INI names is kept, and an entry left empty still means no printer.
  ASSERT_TRUE(WriteProfileString("windows", "device", "Lab Printer,PSCRIPT,LPT1:"));
  EXPECT_EQ(device(), "Lab Printer,PSCRIPT,LPT1:");
  ASSERT_TRUE(WriteProfileString("windows", "device", ""));
  EXPECT_EQ(device(), "");
  // Other entries keep their defaults.
  char other[80] = "";
  GetProfileString("windows", "spooler", "yes", other, sizeof other);
  EXPECT_STREQ(other, "yes");
}

TEST_F(PrintQueueTest, ThePrinterNamedForAFreshFolderPrintsToTheDefaultQueueOrToPageFiles) {
  for (const bool with_queue : {true, false}) {
    SCOPED_TRACE(with_queue ? "default queue" : "no queue");
    fs::remove_all(root_ / "log" / "lp.args");
    Queues("office\n", with_queue ? "office" : "");
    char line[80] = "";
    GetProfileString("windows", "device", "", line, sizeof line);
    // The device, driver and port as a program splits them.
    std::string entry = line;
    const std::size_t first = entry.find(','), second = entry.find(',', first + 1);
    ASSERT_NE(second, std::string::npos) << entry;
    HDC pr = StartDocument(entry.substr(0, first).c_str(), "FRESH");
    ASSERT_NE(pr, 0);
    EXPECT_GT(Escape(pr, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_GT(Escape(pr, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(pr);
    if (with_queue) {
      ASSERT_TRUE(LpRan());
      const auto args = LpArgs();
      ASSERT_GE(args.size(), 2u);
      EXPECT_EQ(args[0], "-d");
      EXPECT_EQ(args[1], "office");
    } else {
      EXPECT_FALSE(LpRan());
      EXPECT_TRUE(fs::exists(DefaultPageFolder() / "FRESH-1.bmp"));
    }
  }
}

}  // namespace
}  // namespace gdi_test
