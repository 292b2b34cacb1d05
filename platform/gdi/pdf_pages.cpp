// The PDF document of page pictures: objects numbered catalog 1, page tree 2, then three per
// page (page, its drawing instructions, its image), and a cross-reference table at the end.
#include "platform/gdi/pdf_pages.h"

#include <zlib.h>

#include <cstdio>
#include <string_view>

namespace platform::gdi {
namespace {

// A length in points, to four decimals without trailing zeros.
std::string Points(int pixels, int dpi) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(pixels) * 72.0 / dpi);
  std::string s(buf);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// Writes to the stream and keeps the offset that the cross-reference table needs.
class Output {
 public:
  explicit Output(std::ostream& out) : out_(out) {}
  void Put(std::string_view s) {
    out_.write(s.data(), static_cast<std::streamsize>(s.size()));
    at_ += s.size();
  }
  void StartObject(int number) {
    offsets_.push_back(at_);
    Put(std::to_string(number) + " 0 obj\n");
  }
  void Stream(std::string_view dictionary, std::string_view data) {
    Put("<< ");
    Put(dictionary);
    Put(" /Length " + std::to_string(data.size()) + " >>\nstream\n");
    Put(data);
    Put("\nendstream\nendobj\n");
  }
  std::size_t At() const { return at_; }
  const std::vector<std::size_t>& Offsets() const { return offsets_; }

 private:
  std::ostream& out_;
  std::size_t at_ = 0;
  std::vector<std::size_t> offsets_;
};

}  // namespace

bool PdfPages::AddPage(int width, int height, int dpi, const RowSource& rows) {
  if (width < 1 || height < 1 || dpi < 1) return false;
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
  Page page{width, height, dpi, {}};
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  std::uint8_t chunk[64 * 1024];
  bool ok = true;
  for (int y = 0; ok && y <= height; ++y) {
    const bool last = y == height;
    if (!last) {
      rows(y, row.data());
      z.next_in = row.data();
      z.avail_in = static_cast<uInt>(row.size());
    }
    int result;
    do {
      z.next_out = chunk;
      z.avail_out = sizeof chunk;
      result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      if (result == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      page.deflated.append(reinterpret_cast<const char*>(chunk), sizeof chunk - z.avail_out);
    } while (z.avail_out == 0 || (last && result != Z_STREAM_END));
  }
  deflateEnd(&z);
  if (!ok) return false;
  pages_.push_back(std::move(page));
  return true;
}

bool PdfPages::Write(std::ostream& stream) const {
  Output out(stream);
  // The comment's high bytes mark the file as binary for programs that guess.
  out.Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  out.StartObject(1);
  out.Put("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  out.StartObject(2);
  std::string kids;
  for (int i = 0; i < PageCount(); ++i) kids += (i ? " " : "") + std::to_string(3 + 3 * i) + " 0 R";
  out.Put("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(PageCount()) +
          " >>\nendobj\n");
  for (int i = 0; i < PageCount(); ++i) {
    const Page& p = pages_[static_cast<std::size_t>(i)];
    const int number = 3 + 3 * i;
    const std::string w = Points(p.width, p.dpi), h = Points(p.height, p.dpi);
    out.StartObject(number);
    out.Put("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
            "] /Resources << /XObject << /Im0 " + std::to_string(number + 2) +
            " 0 R >> >> /Contents " + std::to_string(number + 1) + " 0 R >>\nendobj\n");
    // The image space is the unit square: scaling it to the page makes the picture fill it.
    out.StartObject(number + 1);
    out.Stream("", "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q");
    out.StartObject(number + 2);
    out.Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(p.width) + " /Height " +
                   std::to_string(p.height) +
                   " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
               p.deflated);
  }
  const std::size_t xref = out.At();
  const std::size_t count = out.Offsets().size() + 1;
  out.Put("xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n");
  for (std::size_t offset : out.Offsets()) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out.Put(entry);
  }
  out.Put("trailer\n<< /Size " + std::to_string(count) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n");
  stream.flush();
  return static_cast<bool>(stream);
}

}  // namespace platform::gdi
