// A PDF document of page pictures: every page is one RGB image that fills it, kept
// compressed in memory until the whole document is written out.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace platform::gdi {

class PdfPages {
 public:
  // Fills `rgb` with row `y` of the picture (top row 0): width * 3 bytes, red first.
  using RowSource = std::function<void(int y, std::uint8_t* rgb)>;

  // Adds a page of width by height pixels shown at `dpi` pixels per inch, so the page
  // measures width * 72 / dpi by height * 72 / dpi points. False for a size or resolution
  // below 1, or when the picture cannot be compressed; the document is then unchanged.
  bool AddPage(int width, int height, int dpi, const RowSource& rows);

  int PageCount() const { return static_cast<int>(pages_.size()); }
  void Clear() { pages_.clear(); }

  // Writes the document, one page per added picture in the order added. False when the
  // stream fails.
  bool Write(std::ostream& out) const;

 private:
  struct Page {
    int width = 0;
    int height = 0;
    int dpi = 0;
    std::string deflated;  // the picture's rows, zlib-compressed
  };
  std::vector<Page> pages_;
};

}  // namespace platform::gdi
