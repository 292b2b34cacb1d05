// Reading printed PDF files back with the poppler tools: what `pdfinfo` says of them, and
// a page rendered by `pdftoppm` at 150 dots per inch as RGB pixels.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace gdi_test {

// The standard output of a shell command line (test-made paths only).
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

// What `pdfinfo` says of a file: its page count and each page's size in points; a page
// count of -1 when it could not read the file.
struct PdfSummary {
  int pages = -1;
  std::vector<std::pair<double, double>> sizes;
  std::string text;  // the whole answer, for messages
};
inline PdfSummary PdfInfo(const std::filesystem::path& pdf) {
  PdfSummary out;
  out.text = CommandOutput("pdfinfo -f 1 -l 99 '" + pdf.string() + "' 2>&1");
  std::size_t at = 0;
  while (at < out.text.size()) {
    std::size_t end = out.text.find('\n', at);
    if (end == std::string::npos) end = out.text.size();
    const std::string line = out.text.substr(at, end - at);
    at = end + 1;
    int n = 0;
    double w = 0, h = 0;
    if (std::sscanf(line.c_str(), "Pages: %d", &n) == 1) out.pages = n;
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &n, &w, &h) == 3)
      out.sizes.emplace_back(w, h);
  }
  return out;
}

struct RenderedPage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
};

// Page `page` (from 1) rendered at 150 dpi; empty when poppler could not render it.
inline RenderedPage RenderPdfPage(const std::filesystem::path& pdf, int page) {
  const std::filesystem::path stem = pdf.parent_path() / ("render-" + std::to_string(page));
  const std::string n = std::to_string(page);
  CommandOutput("pdftoppm -r 150 -png -singlefile -f " + n + " -l " + n + " '" + pdf.string() +
                "' '" + stem.string() + "' 2>&1");
  std::filesystem::path png = stem;
  png += ".png";
  RenderedPage out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, png.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb = std::move(pixels);
  std::filesystem::remove(png);
  return out;
}

}  // namespace gdi_test
