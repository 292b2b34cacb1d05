// Printer contexts: a page in memory at the printer's resolution, the printing escapes,
// and where the pages go: picture files in a folder, or one PDF document for a print queue.
#include "platform/gdi/printer.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/print_queue.h"
#include "platform/kernel/default_printer.h"

namespace platform::gdi {
namespace {

// A letter-size page at 150 dots per inch.
constexpr int kDpi = 150;
constexpr int kPageWidth = 1275;
constexpr int kPageHeight = 1650;

// The device name of the printer that writes picture files, when there is no print queue.
constexpr char kPageFilesPrinter[] = "Page Files";

void ClearPage(Surface& page) {
  for (int y = 0; y < page.Height(); ++y) {
    std::uint32_t* row = page.Row32(y);
    std::fill(row, row + page.Width(), 0x00FFFFFFu);
  }
}

std::filesystem::path FromEnv(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::filesystem::path(v) : std::filesystem::path();
}

std::filesystem::path ChosenPrintFolder() { return FromEnv("GLINTMARK_OMBREL_PRINT_DIR"); }

// GLINTMARK_OMBREL_PRINT_DIR, else "printed" in the platform's settings folder.
std::filesystem::path PrintFolder() {
  if (auto dir = ChosenPrintFolder(); !dir.empty()) return dir;
  if (auto home = FromEnv("GLINTMARK_OMBREL_HOME"); !home.empty()) return home / "printed";
  if (auto xdg = FromEnv("XDG_CONFIG_HOME"); !xdg.empty())
    return xdg / "glintmark-ombrel" / "printed";
  auto home = FromEnv("HOME");
  if (home.empty()) home = "/tmp";
  return home / ".config" / "glintmark-ombrel" / "printed";
}

// The job name made safe as a file name.
std::string FileStem(const std::string& job) {
  std::string out;
  for (char c : job) {
    unsigned char u = static_cast<unsigned char>(c);
    out.push_back((std::isalnum(u) || c == '-' || c == '_' || c == '.') ? c : '_');
  }
  if (out.empty() || out[0] == '.') out.insert(out.begin(), 'p');
  return out.substr(0, 64);
}

// A page goes out in bands of this many rows; the abort procedure runs between them.
constexpr int kBandRows = 64;

// How long the printer takes for each band: GLINTMARK_OMBREL_PRINT_BAND_MS, default 0 (a
// slow printer, to see and try the Cancel Printing box on a fast machine).
int BandMilliseconds() {
  const char* v = std::getenv("GLINTMARK_OMBREL_PRINT_BAND_MS");
  if (!v || !*v) return 0;
  const long ms = std::strtol(v, nullptr, 10);
  return ms > 0 ? static_cast<int>(std::min(ms, 10000L)) : 0;
}

// The page as a bottom-up 24-bit BMP, made band by band.
class PageFile {
 public:
  explicit PageFile(const Surface& page)
      : page_(page),
        row_((page.Width() * 3 + 3) & ~3),
        out_(54 + static_cast<std::size_t>(row_) * static_cast<std::size_t>(page.Height()), 0) {
    const std::uint32_t image =
        static_cast<std::uint32_t>(row_) * static_cast<std::uint32_t>(page.Height());
    auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) out_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    out_[0] = 'B';
    out_[1] = 'M';
    put(2, 54 + image, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(page.Width()), 4);
    put(22, static_cast<std::uint32_t>(page.Height()), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, image, 4);
    put(38, static_cast<std::uint32_t>(kDpi * 10000 / 254), 4);
    put(42, static_cast<std::uint32_t>(kDpi * 10000 / 254), 4);
  }

  void Rows(int top, int bottom) {
    for (int y = top; y < bottom && y < page_.Height(); ++y) {
      std::uint8_t* dst =
          out_.data() + 54 + static_cast<std::size_t>(page_.Height() - 1 - y) * row_;
      const std::uint32_t* src = page_.Row32(y);
      for (int x = 0; x < page_.Width(); ++x) {
        dst[x * 3] = static_cast<std::uint8_t>(src[x]);
        dst[x * 3 + 1] = static_cast<std::uint8_t>(src[x] >> 8);
        dst[x * 3 + 2] = static_cast<std::uint8_t>(src[x] >> 16);
      }
    }
  }

  // A new file beside the old one first: a page is there whole or not at all.
  bool Write(const std::filesystem::path& path) const {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::filesystem::path temp = path;
    temp += ".part";
    {
      std::ofstream f(temp, std::ios::binary | std::ios::trunc);
      if (!f) return false;
      f.write(reinterpret_cast<const char*>(out_.data()),
              static_cast<std::streamsize>(out_.size()));
      if (!f) {
        f.close();
        std::filesystem::remove(temp, ec);
        return false;
      }
    }
    std::filesystem::rename(temp, path, ec);
    return !ec;
  }

 private:
  const Surface& page_;
  int row_;
  std::vector<std::uint8_t> out_;
};

// Runs the abort procedure: false when it says stop. It may delete the context: `p` is then
// null (and the answer false).
bool GoOn(HDC handle, PrinterState*& p) {
  if (!p->abort_proc) return true;
  const bool go_on = p->abort_proc(handle, 0) != FALSE;
  DeviceContext* dc = LookupDC(handle);
  p = dc && dc->printer ? dc->printer.get() : nullptr;
  return go_on && p;
}

// A band takes the printer its time; the program's messages keep flowing meanwhile.
bool WaitForBand(HDC handle, PrinterState*& p, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    ::usleep(10 * 1000);
    if (!GoOn(handle, p)) return false;
  }
  return true;
}

// Keeps the page, red first, for the document that goes to the print queue.
bool SpoolPage(PrinterState& p) {
  const Surface& page = p.page;
  return p.spooled.AddPage(page.Width(), page.Height(), kDpi, [&page](int y, std::uint8_t* rgb) {
    const std::uint32_t* src = page.Row32(y);
    for (int x = 0; x < page.Width(); ++x) {
      rgb[x * 3] = static_cast<std::uint8_t>(src[x] >> 16);
      rgb[x * 3 + 1] = static_cast<std::uint8_t>(src[x] >> 8);
      rgb[x * 3 + 2] = static_cast<std::uint8_t>(src[x]);
    }
  });
}

void DropDocument(PrinterState& p) {
  p.in_document = false;
  p.queue.clear();
  p.spooled.Clear();
  ClearPage(p.page);
}

// Writes the document's pages as one PDF file in the temporary folder, hands it to the queue
// and removes it again: 1 when the queue took it, SP_OUTOFDISK when the file could not be
// written, SP_ERROR when the queue refused it.
int SubmitDocument(const PrinterState& p) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  if (ec) folder = "/tmp";
  std::string name = (folder / "glintmark-ombrel-print-XXXXXX.pdf").string();
  int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return SP_OUTOFDISK;
  ::close(fd);
  bool written;
  {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    written = f && p.spooled.Write(f);
  }
  const bool taken = written && SubmitToPrintQueue(p.queue, p.job, name);
  std::filesystem::remove(name, ec);
  if (!written) return SP_OUTOFDISK;
  return taken ? 1 : SP_ERROR;
}

// The printer offered when WIN.INI names none: the spooler's default queue, else a printer
// whose pages become picture files in the print folder. Its driver and port only need to
// be there for the programs, which look for all three parts.
std::string DefaultDevice() {
  const std::string queue = ChosenPrintFolder().empty() ? FindPrintQueue("") : std::string();
  return queue.empty() ? std::string(kPageFilesPrinter) + ",PAGES,FILE:" : queue + ",CUPS,CUPS:";
}

const bool kDefaultDeviceInstalled = (kernel::SetDefaultPrinterSource(&DefaultDevice), true);

}  // namespace

std::unique_ptr<PrinterState> MakePrinter(const char* device) {
  auto p = std::make_unique<PrinterState>();
  p->device = device ? device : "";
  p->page.Reset(kPageWidth, kPageHeight, PixelFormat::Rgb32);
  ClearPage(p->page);
  p->caps = &PrinterCaps;
  return p;
}

int PrinterCaps(int index) {
  switch (index) {
    case TECHNOLOGY:
      return DT_RASPRINTER;
    case HORZRES:
      return kPageWidth;
    case VERTRES:
      return kPageHeight;
    case HORZSIZE:
      return kPageWidth * 254 / (kDpi * 10);
    case VERTSIZE:
      return kPageHeight * 254 / (kDpi * 10);
    case LOGPIXELSX:
    case LOGPIXELSY:
      return kDpi;
    case BITSPIXEL:
      return 24;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case SIZEPALETTE:
    case NUMRESERVED:
      return 0;
    case COLORRES:
      return 24;
    case ASPECTX:
    case ASPECTY:
      return 10;
    case ASPECTXY:
      return 14;
    default:
      return 0;
  }
}

std::filesystem::path PagePath(const std::string& job, int page) {
  return PrintFolder() / (FileStem(job) + "-" + std::to_string(page) + ".bmp");
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

int Escape(HDC handle, int escape, int in_size, LPCSTR in_data, void* /*out_data*/) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return SP_ERROR;
  PrinterState* p = dc->printer.get();
  if (escape == QUERYESCSUPPORT) {
    if (!p || !in_data || in_size < static_cast<int>(sizeof(int))) return 0;
    int asked = 0;
    std::memcpy(&asked, in_data, sizeof asked);
    switch (asked) {
      case NEWFRAME:
      case ABORTDOC:
      case QUERYESCSUPPORT:
      case SETABORTPROC:
      case STARTDOC:
      case ENDDOC:
        return 1;
      default:
        return 0;
    }
  }
  if (!p) return 0;  // not a printer: escapes are not supported
  switch (escape) {
    case SETABORTPROC:
      // The input data is the procedure itself, as the programs pass it.
      p->abort_proc = reinterpret_cast<ABORTPROC>(const_cast<char*>(in_data));
      return 1;
    case STARTDOC:
      if (p->in_document) return SP_ERROR;
      p->in_document = true;
      p->page_number = 0;
      p->job = in_data
                   ? std::string(in_data, in_size > 0
                                              ? strnlen(in_data, static_cast<std::size_t>(in_size))
                                              : std::strlen(in_data))
                   : std::string("document");
      // A chosen page folder keeps the pages as files; otherwise the printer's queue, if any.
      p->spooled.Clear();
      p->queue = ChosenPrintFolder().empty() ? FindPrintQueue(p->device) : std::string();
      ClearPage(p->page);
      // The program's cancel box is up by now: it paints before the first page is drawn.
      if (!GoOn(handle, p)) {
        if (p) DropDocument(*p);
        return SP_APPABORT;
      }
      return 1;
    case NEWFRAME: {
      if (!p->in_document) return SP_ERROR;
      // The page goes out band by band. Between bands the abort procedure keeps the
      // program's messages flowing (its cancel box paints and answers) and may stop the job:
      // then no page is written.
      const int band_ms = BandMilliseconds();
      const bool to_file = p->queue.empty();
      std::optional<PageFile> file;
      if (to_file) file.emplace(p->page);
      for (int top = 0; top < p->page.Height(); top += kBandRows) {
        if (!GoOn(handle, p) || (band_ms > 0 && !WaitForBand(handle, p, band_ms))) {
          if (!p) return SP_APPABORT;
          DropDocument(*p);
          return SP_APPABORT;
        }
        if (file) file->Rows(top, top + kBandRows);
      }
      ++p->page_number;
      const bool kept = to_file ? file->Write(PagePath(p->job, p->page_number)) : SpoolPage(*p);
      ClearPage(p->page);
      return kept ? 1 : SP_OUTOFDISK;
    }
    case ENDDOC: {
      if (!p->in_document) return SP_ERROR;
      // A document without pages gives the queue nothing to print.
      int result = (!p->queue.empty() && p->spooled.PageCount() > 0) ? SubmitDocument(*p) : 1;
      DropDocument(*p);
      return result;
    }
    case ABORTDOC:
      DropDocument(*p);
      return 1;
    default:
      return 0;
  }
}
