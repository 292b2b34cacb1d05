// Printer contexts: the printing escapes, the abort procedure, and pages written as
// picture files that another decoder reads back.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/platform/gdi/gdi_test_support.h"

namespace gdi_test {
namespace {

namespace fs = std::filesystem;

int g_abort_calls = 0;
bool g_abort_answer = true;
int g_stop_at_call = 0;  // the call from which the procedure says stop; 0: never
BOOL TestAbortProc(HDC, int) {
  ++g_abort_calls;
  if (g_stop_at_call && g_abort_calls >= g_stop_at_call) return FALSE;
  return g_abort_answer ? TRUE : FALSE;
}

class PrinterTest : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    dir_ = fs::temp_directory_path() / ("gdi_print_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    setenv("GLINTMARK_OMBREL_PRINT_DIR", dir_.c_str(), 1);
    g_abort_calls = 0;
    g_abort_answer = true;
    g_stop_at_call = 0;
  }
  void TearDown() override {
    unsetenv("GLINTMARK_OMBREL_PRINT_DIR");
    fs::remove_all(dir_);
    GdiTest::TearDown();
  }
  fs::path dir_;
};

TEST_F(PrinterTest, APageGoesOutAsAPictureOnNewFrame) {
  HDC pr = CreateDC("PSCRIPT", "Office Printer", "LPT1:", nullptr);
  ASSERT_NE(pr, 0);
  EXPECT_EQ(GetDeviceCaps(pr, TECHNOLOGY), DT_RASPRINTER);
  const int w = GetDeviceCaps(pr, HORZRES), h = GetDeviceCaps(pr, VERTRES);
  EXPECT_GT(w, 1000);
  EXPECT_GT(h, w);
  EXPECT_EQ(GetDeviceCaps(pr, RASTERCAPS) & RC_PALETTE, 0);

  EXPECT_GT(Escape(pr, SETABORTPROC, 0, reinterpret_cast<LPCSTR>(&TestAbortProc), nullptr), 0);
  EXPECT_GT(Escape(pr, STARTDOC, 9, "Test job!", nullptr), 0);
  // The print path of the viewer: an anisotropic mapping of the picture onto the page.
  SetMapMode(pr, MM_ANISOTROPIC);
  SetViewportOrg(pr, 100, 200);
  SetWindowExt(pr, 10, 10);
  SetViewportExt(pr, 300, 300);
  RECT r{0, 0, 10, 10};
  FillRect(pr, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const int before = g_abort_calls;
  EXPECT_EQ(Escape(pr, NEWFRAME, 0, nullptr, nullptr), 1);
  // Asked between the page's bands, so that the program's cancel box answers throughout.
  EXPECT_GE(g_abort_calls - before, h / 100) << "the abort procedure was asked too seldom";
  EXPECT_GT(Escape(pr, ENDDOC, 0, nullptr, nullptr), 0);
  EXPECT_TRUE(DeleteDC(pr));

  fs::path page = dir_ / "Test_job_-1.bmp";
  ASSERT_TRUE(fs::exists(page));
  // ImageMagick reads the page back: its size, and black where the square was drawn.
  std::string cmd =
      "convert '" + page.string() + "' -format '%w %h %[pixel:p{150,250}] %[pixel:p{50,50}]' info:";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buf[256] = {};
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, pipe);
  pclose(pipe);
  std::string got(buf, n);
  EXPECT_EQ(got, std::to_string(w) + " " + std::to_string(h) + " srgb(0,0,0) srgb(255,255,255)")
      << got;
}

TEST_F(PrinterTest, AnAbortProcedureThatSaysStopEndsTheJobWithoutAPage) {
  // Stopped at the page's first band, and half-way through it: no page file, whole or part.
  for (const int stop_in_page : {1, 10}) {
    SCOPED_TRACE(stop_in_page);
    HDC pr = CreateDC("PSCRIPT", "Office Printer", "LPT1:", nullptr);
    Escape(pr, SETABORTPROC, 0, reinterpret_cast<LPCSTR>(&TestAbortProc), nullptr);
    g_abort_calls = 0;
    EXPECT_GT(Escape(pr, STARTDOC, 3, "job", nullptr), 0);
    EXPECT_EQ(g_abort_calls, 1) << "the program's cancel box is not let paint at the start";
    g_stop_at_call = g_abort_calls + stop_in_page;
    EXPECT_EQ(Escape(pr, NEWFRAME, 0, nullptr, nullptr), SP_APPABORT);
    EXPECT_EQ(g_abort_calls, g_stop_at_call) << "asked again after it said stop";
    EXPECT_EQ(Escape(pr, ENDDOC, 0, nullptr, nullptr), SP_ERROR);  // the job is gone
    EXPECT_GT(Escape(pr, ABORTDOC, 0, nullptr, nullptr), 0);
    EXPECT_TRUE(!fs::exists(dir_) || fs::is_empty(dir_));
    DeleteDC(pr);
    g_stop_at_call = 0;
  }
}

TEST_F(PrinterTest, EscapesOutsideADocumentOrOnTheDisplayAreRefused) {
  HDC pr = CreateDC("PSCRIPT", "Office Printer", "LPT1:", nullptr);
  EXPECT_EQ(Escape(pr, NEWFRAME, 0, nullptr, nullptr), SP_ERROR);
  EXPECT_EQ(Escape(pr, ENDDOC, 0, nullptr, nullptr), SP_ERROR);
  int code = STARTDOC;
  EXPECT_EQ(Escape(pr, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), nullptr), 1);
  code = 4242;
  EXPECT_EQ(Escape(pr, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), nullptr), 0);
  DeleteDC(pr);
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(Escape(display, STARTDOC, 3, "job", nullptr), 0);
  DeleteDC(display);
  EXPECT_EQ(Escape(0, STARTDOC, 3, "job", nullptr), SP_ERROR);
  EXPECT_EQ(CreateDC("", nullptr, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace gdi_test
