// A tiny in-memory host for the GDI tests, memory contexts over bitmaps of any format, and
// pixel helpers that read surfaces directly (not through the calls under test).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/surface.h"
#include "platform/gdi.h"
#include "platform/gdi/surface_dc.h"
#include "platform/host/host.h"

namespace gdi_test {

using platform::PixelFormat;
using platform::PixelRect;
using platform::Surface;

class TinyHost final : public platform::host::Host {
 public:
  explicit TinyHost(PixelFormat format) { info_.format = format; }
  platform::host::ScreenInfo Screen() const override { return info_; }
  platform::host::HostWindowId CreateWindow(const platform::host::WindowDesc&) override {
    return 1;
  }
  void DestroyWindow(platform::host::HostWindowId) override {}
  void ShowWindow(platform::host::HostWindowId, bool) override {}
  void SetWindowFrame(platform::host::HostWindowId, const PixelRect&) override {}
  void SetWindowTitle(platform::host::HostWindowId, const std::string&) override {}
  void RaiseWindow(platform::host::HostWindowId) override {}
  void Present(platform::host::HostWindowId, const Surface&, const PixelRect&) override {}
  void SetSystemPalette(const platform::host::SystemPalette& palette) override {
    palette_ = palette;
    ++palette_updates_;
  }
  // While shared_, the palette is shared with another program (tag 77) that the test plays.
  std::uint32_t ProgramTag() override { return shared_ ? 1 : 0; }
  bool ReadSharedPalette(platform::host::SharedPalette& palette) override {
    if (!shared_) return false;
    palette = shared_palette_;
    return true;
  }
  void WriteSharedPalette(const platform::host::SharedPalette& palette, bool announce) override {
    shared_palette_ = palette;
    ++shared_writes_;
    if (!announce) ++quiet_writes_;
  }
  bool WaitEvent(platform::host::Event&, int) override { return false; }
  std::uint32_t NowMs() override { return 0; }

  platform::host::ScreenInfo info_;
  platform::host::SystemPalette palette_{};
  int palette_updates_ = 0;
  bool shared_ = false;
  platform::host::SharedPalette shared_palette_;
  int shared_writes_ = 0;
  int quiet_writes_ = 0;  // of those, written without telling the other programs
};

// Installs a TinyHost with the given screen format for the test's duration.
class GdiTest : public ::testing::Test {
 protected:
  void InstallScreen(PixelFormat format) {
    auto host = std::make_unique<TinyHost>(format);
    host_ = host.get();
    platform::host::InstallHost(std::move(host));
  }
  void SetUp() override { InstallScreen(PixelFormat::Indexed8); }
  void TearDown() override {
    for (HDC dc : dcs_) DeleteDC(dc);
    for (HBITMAP b : bitmaps_) DeleteObject(b);
    platform::host::ReleaseHost();
  }

  // A memory context drawing into a new bitmap of `format`, filled with `fill`.
  HDC MakeDC(int width, int height, PixelFormat format, std::uint32_t fill = 0) {
    Surface s(width, height, format);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) Put(s, x, y, fill);
    }
    HBITMAP bitmap = platform::gdi::CreateBitmapFromSurface(std::move(s));
    HDC dc = CreateCompatibleDC(0);
    SelectObject(dc, bitmap);
    dcs_.push_back(dc);
    bitmaps_.push_back(bitmap);
    return dc;
  }
  Surface& SurfaceOf(HDC dc) {
    return *platform::gdi::SurfaceOfBitmap(static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP)));
  }

 public:
  static std::uint32_t At(const Surface& s, int x, int y) {
    return s.Format() == PixelFormat::Rgb32 ? s.Row32(y)[x] : s.Row(y)[x];
  }
  static void Put(Surface& s, int x, int y, std::uint32_t v) {
    if (s.Format() == PixelFormat::Rgb32) {
      s.Row32(y)[x] = v & 0x00FFFFFF;
    } else {
      s.Row(y)[x] = static_cast<std::uint8_t>(v);
    }
  }
  // The surface as rows of characters: '.' for `background`, '#' for anything else.
  static std::vector<std::string> Picture(const Surface& s, std::uint32_t background) {
    std::vector<std::string> rows;
    for (int y = 0; y < s.Height(); ++y) {
      std::string row;
      for (int x = 0; x < s.Width(); ++x) row.push_back(At(s, x, y) == background ? '.' : '#');
      rows.push_back(row);
    }
    return rows;
  }
  static void Randomize(Surface& s, std::mt19937& rng) {
    for (int y = 0; y < s.Height(); ++y) {
      for (int x = 0; x < s.Width(); ++x) {
        std::uint32_t v = rng();
        if (s.Format() == PixelFormat::Mono) v = (v & 1) ? 0xFF : 0x00;
        Put(s, x, y, v);
      }
    }
  }

 protected:
  TinyHost* host_ = nullptr;
  std::vector<HDC> dcs_;
  std::vector<HBITMAP> bitmaps_;
};

}  // namespace gdi_test
