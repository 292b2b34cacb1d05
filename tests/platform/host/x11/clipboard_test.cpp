// The desktop clipboard: images and text offered by us read by other programs (xclip, and
// Pillow to judge the images), theirs read by us, large transfers, owners that never
// answer, malformed data, another program of this platform.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "host_fixture.h"
#include "tests/support/wait_until.h"

// Xlib last: its macros would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace x11test {
namespace {

using platform::host::ClipboardOffer;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kCfText = 1, kCfDib = 8;

// Lowest byte first, so a colour given as 0x00RRGGBB lands in a table as blue, green, red, zero.
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A packed DIB with a 40-byte header; `pixel(x, y)` gives 0x00RRGGBB (24 bits) or an index.
template <typename F>
Bytes MakeDib(int w, int h, int bits, const std::vector<std::uint32_t>& table, F pixel) {
  // `bits` must be 8 or 24: any depth other than 24 is written as one whole byte for each pixel.
  // `pixel` is called with y = 0 for the top row, though the rows are stored from the bottom up.
  Bytes d;
  // Five pixels of 8 bits make 40 bits, and (40 + 31) / 32 * 4 gives a stride of 8.
  const int stride = (w * bits + 31) / 32 * 4;
  Put32(d, 40);
  Put32(d, static_cast<std::uint32_t>(w));
  Put32(d, static_cast<std::uint32_t>(h));
  Put16(d, 1);
  Put16(d, static_cast<std::uint32_t>(bits));
  Put32(d, 0);
  Put32(d, static_cast<std::uint32_t>(stride * h));
  Put32(d, 2835);
  Put32(d, 2835);
  Put32(d, static_cast<std::uint32_t>(table.size()));
  Put32(d, 0);
  for (std::uint32_t c : table) Put32(d, c);
  for (int y = h - 1; y >= 0; --y) {
    const std::size_t start = d.size();
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = pixel(x, y);
      if (bits == 24) {
        d.push_back(static_cast<std::uint8_t>(p));
        d.push_back(static_cast<std::uint8_t>(p >> 8));
        d.push_back(static_cast<std::uint8_t>(p >> 16));
      } else {
        d.push_back(static_cast<std::uint8_t>(p));
      }
    }
    // Fills the row with zeros up to its stride, counted from where this row began; the five-pixel
    // row above gets three.
    d.resize(start + static_cast<std::size_t>(stride), 0);
  }
  return d;
}

// The 0x00RRGGBB pixel (x, y) of a 24-bit bottom-up DIB with a 40-byte header.
std::uint32_t DibPixel24(const Bytes& d, int x, int y) {
  // The caller must know that the DIB is a whole 24-bit image and that (x, y) lies inside it. In a
  // 3 by 2 image the stride is 12, so (0, 1), on the bottom row, is at byte 40 and (0, 0) at byte
  // 52.
  const int w = static_cast<int>(d[4] | d[5] << 8), h = static_cast<int>(d[8] | d[9] << 8);
  const std::size_t stride = static_cast<std::size_t>((w * 24 + 31) / 32 * 4);
  const std::uint8_t* p = d.data() + 40 + static_cast<std::size_t>(h - 1 - y) * stride + 3 * x;
  return static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
}

// Each test gets its own X server, a host connected to it and a temporary directory for the files
// passed to other programs. Whenever another program reads our offer, the test thread has to keep
// the host's event loop turning, which is what WhilePumping is for.
class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Ok());
    host_ = OpenHost(server_);
    ASSERT_TRUE(host_);
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/x11clipXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // The framework calls this even when SetUp stopped early; `dir_` is then still empty and the
  // command names nothing to delete.
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  // Runs a command of another program while our event loop keeps answering requests.
  std::string WhilePumping(const std::string& command) {
    // The command blocks its own thread until our host has answered it, so running it on this one
    // would leave both sides waiting. The zero wait only polls, and the 20 ms limit on WaitEvent
    // lets the loop notice soon that the command has ended. Events read meanwhile are dropped.
    auto result = std::async(std::launch::async, [&] { return server_.Output(command); });
    Event e;
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
      host_->WaitEvent(e, 20);
    return result.get();
  }
  // Pillow's reading of an image file: "W H r,g,b r,g,b ...".
  std::string PillowPixels(const std::string& path) {
    // Converting to RGB lets a palette image be compared with the same text as a true-colour one.
    // Errors go to the same output, so a file Pillow cannot read shows its message in the failed
    // comparison.
    return server_.Output(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "im=Image.open(sys.argv[1]).convert('RGB'); "
        "print(*im.size, *['%d,%d,%d' % p for p in im.getdata()])\" " +
        path + " 2>&1");
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const Bytes& data) const {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the next command opens it.
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
  }
  // Waits until another program owns the clipboard.
  void AwaitForeignOwner() {
    // Running out of time is not reported here; the test fails at its next read instead.
    harness::WaitUntil([&] { return !host_->ForeignClipboardFormats().empty(); },
                       std::chrono::seconds(2));
  }
  // Another program takes the clipboard with a file's bytes as one target; xclip keeps
  // serving it in the background until someone else takes the clipboard.
  void XclipOffers(const std::string& target, const std::string& file) {
    // Without emptying first, a second call in the same test could end its wait on the previous
    // xclip, and the test would read the old data.
    server_.EmptyClipboard();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(server_.Run("xclip -selection clipboard -t " + target + " -i " + file), 0);
    AwaitForeignOwner();
  }

  // Members are destroyed in reverse order, so the host closes its connection while the server
  // still exists. Keep the server declared first.
  XServer server_;
  std::unique_ptr<X11Host> host_;
  std::string dir_;
};

TEST_F(ClipboardTest, OfferedImageIsRenderedOnRequestAndReadByOthersAsPngAndBmp) {
  const std::vector<std::uint32_t> table = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  // The index is (x + y) % 4, so the rows are 0 1 2 3 and 1 2 3 0: black, red, green, blue above
  // red, green, blue, black.
  const Bytes dib = MakeDib(4, 2, 8, table, [](int x, int y) { return (x + y) % 4; });
  int renders = 0;
  ClipboardOffer offer;
  offer.formats = {kCfDib};
  offer.render = [&](std::uint32_t format, Bytes& out) {
    ++renders;
    out = dib;
    return format == kCfDib;
  };
  ASSERT_TRUE(host_->OfferClipboard(offer));
  EXPECT_EQ(renders, 0) << "rendered before anyone asked";

  const std::string targets = WhilePumping("xclip -selection clipboard -t TARGETS -o");
  EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
  EXPECT_NE(targets.find("image/bmp"), std::string::npos) << targets;
  EXPECT_EQ(targets.find("UTF8_STRING"), std::string::npos) << "text offered without any";

  const std::string expected = "4 2 0,0,0 255,0,0 0,255,0 0,0,255 255,0,0 0,255,0 0,0,255 0,0,0";
  WhilePumping("xclip -selection clipboard -t image/png -o > " + Path("out.png"));
  EXPECT_EQ(PillowPixels(Path("out.png")), expected + "\n");
  WhilePumping("xclip -selection clipboard -t image/bmp -o > " + Path("out.bmp"));
  EXPECT_EQ(PillowPixels(Path("out.bmp")), expected + "\n");
  // The PNG and the BMP are both made from the one DIB that the first request rendered.
  EXPECT_EQ(renders, 1) << "each format is rendered once";
}

TEST_F(ClipboardTest, LargeImageGoesOutInPieces) {
  // The stride is 2100, so the DIB has 40 + 2100 * 500 = 1050040 bytes, well over the 262140 that
  // a plain X request can carry.
  const Bytes dib = MakeDib(700, 500, 24, {}, [](int x, int y) {
    return static_cast<std::uint32_t>((x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF));
  });
  ClipboardOffer offer;
  offer.formats = {kCfDib};
  offer.render = [&](std::uint32_t, Bytes& out) {
    out = dib;
    return true;
  };
  ASSERT_TRUE(host_->OfferClipboard(offer));
  WhilePumping("xclip -selection clipboard -t image/bmp -o > " + Path("big.bmp"));
  // Opened at its end, the file gives its size as the read position.
  std::ifstream f(Path("big.bmp"), std::ios::binary | std::ios::ate);
  EXPECT_EQ(static_cast<std::size_t>(f.tellg()), 14 + dib.size());
  const std::string check = server_.Output(
      "/usr/bin/python3 -c \"import sys; from PIL import Image; "
      "im=Image.open(sys.argv[1]).convert('RGB'); "
      "print(*im.size, im.getpixel((300, 200)), im.getpixel((699, 499)))\" " +
      Path("big.bmp"));
  // At (300, 200) red is 300 & 0xFF = 44, green 200 and blue 500 & 0xFF = 244. At (699, 499) the
  // same sums give 187, 243 and 174.
  EXPECT_EQ(check, "700 500 (44, 200, 244) (187, 243, 174)\n");
}

TEST_F(ClipboardTest, OfferedTextIsUtf8ForOthers) {
  ClipboardOffer offer;
  offer.formats = {kCfText};
  offer.render = [](std::uint32_t, Bytes& out) {
    const char text[] = "Caf\xE9 cr\xE8me";
    // `sizeof` counts the terminating zero, so 11 bytes are rendered. The strings expected below
    // have 10 characters, so the zero must not reach other programs.
    out.assign(text, text + sizeof text);  // with its terminating zero
    return true;
  };
  ASSERT_TRUE(host_->OfferClipboard(offer));
  EXPECT_EQ(WhilePumping("xclip -selection clipboard -t UTF8_STRING -o"),
            "Caf\xC3\xA9 cr\xC3\xA8me");
  // STRING is Latin-1, where these accented letters have the same byte values as in the rendered
  // text, so the bytes come out unchanged.
  EXPECT_EQ(WhilePumping("xclip -selection clipboard -t STRING -o"), "Caf\xE9 cr\xE8me");
}

TEST_F(ClipboardTest, AnotherProgramTakingTheClipboardEndsOurOffer) {
  bool lost = false;
  ClipboardOffer offer;
  offer.formats = {kCfText};
  offer.render = [](std::uint32_t, Bytes&) { return false; };
  offer.lost = [&] { lost = true; };
  ASSERT_TRUE(host_->OfferClipboard(offer));
  EXPECT_TRUE(host_->ForeignClipboardFormats().empty()) << "our own offer is not foreign";
  // Plain Run is enough here: taking the clipboard is settled between xclip and the X server and
  // needs no answer from us. The Drain that follows is what lets our host hear of the loss.
  ASSERT_EQ(server_.Run("printf hello | xclip -selection clipboard -i"), 0);
  Drain(*host_);
  EXPECT_TRUE(lost);
  std::vector<std::uint8_t> text;
  ASSERT_TRUE(host_->ReadForeignClipboard(kCfText, text));
  // The explicit length of 6 keeps the final zero in the expected string; built without it, the
  // string would stop at "hello". xclip sent no zero, so the host adds it.
  EXPECT_EQ(std::string(text.begin(), text.end()), std::string("hello\0", 6));
}

TEST_F(ClipboardTest, OthersImagesArePastedAsDibs) {
  // Pillow writes the pictures; xclip offers them.
  ASSERT_EQ(
      server_.Run("/usr/bin/python3 -c \"from PIL import Image; im=Image.new('RGB',(3,2)); "
                  "im.putdata([(255,0,0),(0,255,0),(0,0,255),(10,20,30),(255,255,255),(0,0,0)]); "
                  "im.save('" +
                  Path("in.png") + "'); im.save('" + Path("in.bmp") +
                  "'); "
                  "Image.new('RGBA',(2,1),(0,0,0,0)).save('" +
                  Path("clear.png") + "')\""),
      0);
  struct Source {
    const char* target;
    const char* file;
  } sources[] = {{"image/png", "in.png"}, {"image/bmp", "in.bmp"}};
  for (const Source& src : sources) {
    SCOPED_TRACE(src.target);
    XclipOffers(src.target, Path(src.file));
    const std::vector<std::uint32_t> formats = host_->ForeignClipboardFormats();
    EXPECT_NE(std::find(formats.begin(), formats.end(), kCfDib), formats.end());
    Bytes dib;
    ASSERT_TRUE(host_->ReadForeignClipboard(kCfDib, dib));
    ASSERT_GE(dib.size(), 40u);
    // Bytes 0, 4 and 8 are the low bytes of header size, width and height; byte 14 is that of the
    // depth.
    EXPECT_EQ(dib[0], 40);
    EXPECT_EQ(dib[4], 3);
    EXPECT_EQ(dib[8], 2);
    const int bits = dib[14];
    if (bits == 24) {
      // Red at one end of the top row and blue at the other would show swapped channels or
      // mirrored rows, and 0A141E, which is (10, 20, 30), would be in the wrong row if the image
      // were upside down.
      EXPECT_EQ(DibPixel24(dib, 0, 0), 0xFF0000u);
      EXPECT_EQ(DibPixel24(dib, 2, 0), 0x0000FFu);
      EXPECT_EQ(DibPixel24(dib, 0, 1), 0x0A141Eu);
      EXPECT_EQ(DibPixel24(dib, 1, 1), 0xFFFFFFu);
    } else {
      ADD_FAILURE() << "unexpected depth " << bits;
    }
  }
  // Transparent parts come out over white.
  XclipOffers("image/png", Path("clear.png"));
  Bytes dib;
  ASSERT_TRUE(host_->ReadForeignClipboard(kCfDib, dib));
  // The source pixels are transparent black, so a reader that merely dropped the alpha channel
  // would give 000000.
  EXPECT_EQ(DibPixel24(dib, 1, 0), 0xFFFFFFu);
}

TEST_F(ClipboardTest, LargeImageFromAnotherProgramComesInPieces) {
  // Random pixels hardly compress, so the PNG stays near the 3240000 bytes of its raw data and
  // cannot come over in one small piece.
  ASSERT_EQ(server_.Run("/usr/bin/python3 -c \"import os; from PIL import Image; "
                        "Image.frombytes('RGB',(1200,900),os.urandom(1200*900*3)).save('" +
                        Path("noise.png") + "')\""),
            0);
  XclipOffers("image/png", Path("noise.png"));
  Bytes dib;
  ASSERT_TRUE(host_->ReadForeignClipboard(kCfDib, dib));
  EXPECT_EQ(dib[4] | dib[5] << 8, 1200);
  EXPECT_EQ(dib[8] | dib[9] << 8, 900);
  // 1200 pixels of 3 bytes make 3600, already a multiple of four, so the rows have no padding.
  EXPECT_EQ(dib.size(), 40u + 3600u * 900u);
}

TEST_F(ClipboardTest, OthersTextIsPastedInTheCodePage) {
  // The doubled backslashes leave octal escapes for the shell's printf: C3 AF is the accented i,
  // E2 82 AC the euro sign and F0 9F 99 82 the smiley. The four bytes of the smiley are one
  // character and become one question mark.
  ASSERT_EQ(server_.Run("printf 'na\\303\\257ve \\342\\202\\254 \\360\\237\\231\\202' | "
                        "xclip -selection clipboard -i"),
            0);
  AwaitForeignOwner();
  Bytes text;
  ASSERT_TRUE(host_->ReadForeignClipboard(kCfText, text));
  // The euro sign is in the code page; a smiley is not.
  EXPECT_EQ(std::string(text.begin(), text.end()), std::string("na\xEFve \x80 ?\0", 10));
}

TEST_F(ClipboardTest, MalformedImagesAreRefused) {
  Bytes bmp = {'B', 'M'};
  Put32(bmp, 70);
  Put32(bmp, 0);
  Put32(bmp, 54);
  const Bytes header = MakeDib(1, 1, 24, {}, [](int, int) { return 0u; });
  // Only the 40 header bytes are copied, not the pixel row behind them, so the file is 54 bytes
  // long and its pixel offset points exactly at its end.
  bmp.insert(bmp.end(), header.begin(), header.begin() + 40);
  Bytes huge = bmp;
  // The information header starts at byte 14 of the file, with the width 4 bytes into it and the
  // depth 14.
  huge.at(14 + 4) = 0xFF;  // 65535 pixels wide, with no rows behind it
  huge.at(14 + 5) = 0xFF;
  Bytes depth = bmp;
  depth.at(14 + 14) = 7;  // 7 bits a pixel
  Write("huge.bmp", huge);
  Write("depth.bmp", depth);
  // The first four bytes are those of a real PNG signature and the next four are not, so a check
  // of the letters alone would let this through.
  Write("garbage.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8});
  Bytes png_start;
  {
    std::ignore =
        server_.Run("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB',(64,64)).save('" +
                    Path("whole.png") + "')\"");
    std::ifstream f(Path("whole.png"), std::ios::binary | std::ios::ate);
    png_start.resize(static_cast<std::size_t>(f.tellg()));
    f.seekg(0);
    f.read(reinterpret_cast<char*>(png_start.data()),
           static_cast<std::streamsize>(png_start.size()));
    // Half of a real PNG keeps a valid signature and header, so the fault shows only once the
    // pixel data is read.
    png_start.resize(png_start.size() / 2);
  }
  Write("cut.png", png_start);
  struct Bad {
    const char* target;
    const char* file;
    const char* fault;
  } cases[] = {
      {"image/bmp", "huge.bmp", "rows missing"},
      {"image/bmp", "depth.bmp", "no such depth"},
      {"image/png", "garbage.png", "not a PNG"},
      {"image/png", "cut.png", "cut short"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.fault);
    XclipOffers(c.target, Path(c.file));
    Bytes dib = {1, 2, 3};
    EXPECT_FALSE(host_->ReadForeignClipboard(kCfDib, dib));
  }
}

TEST_F(ClipboardTest, OwnerThatNeverAnswersCostsOnlyTheTimeout) {
  // The test's own connection takes the clipboard and never reads its requests.
  server_.TakeClipboardAndHang();
  // Both calls below have to ask the owner something, the list of formats included, so each would
  // wait this long for an answer that does not come.
  host_->SetClipboardTimeout(300);
  EXPECT_TRUE(host_->ForeignClipboardFormats().empty());
  Bytes data;
  EXPECT_FALSE(host_->ReadForeignClipboard(kCfDib, data));
  // The host is still fine: the next owner is heard.
  ASSERT_EQ(server_.Run("printf again | xclip -selection clipboard -i"), 0);
  AwaitForeignOwner();
  ASSERT_TRUE(host_->ReadForeignClipboard(kCfText, data));
  EXPECT_EQ(std::string(data.begin(), data.end()), std::string("again\0", 6));
}

// A clipboard manager fetching many targets at once (MULTIPLE): each pair is answered, and
// one that cannot be had has its property replaced by None.
TEST_F(ClipboardTest, ManyTargetsAtOnceAreEachAnswered) {
  const Bytes dib = MakeDib(2, 2, 24, {}, [](int, int) { return 0x336699u; });
  ClipboardOffer offer;
  offer.formats = {kCfDib};
  offer.render = [&](std::uint32_t, Bytes& out) {
    out = dib;
    return true;
  };
  ASSERT_TRUE(host_->OfferClipboard(offer));
  // The client runs on its own thread with its own connection, since its request is answered only
  // while this thread pumps the host. It reports in a string, which the test compares at the end.
  auto result = std::async(std::launch::async, [&]() -> std::string {
    Display* d = XOpenDisplay(server_.Name().c_str());
    if (!d) return "no connection";
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    auto atom = [&](const char* name) { return XInternAtom(d, name, False); };
    // The list alternates a target with the property that is to receive it, so entry 5 is the
    // property for the target that does not exist.
    const Atom pairs[] = {atom("TARGETS"),        atom("P1"), atom("image/bmp"), atom("P2"),
                          atom("NO_SUCH_TARGET"), atom("P3")};
    // Xlib takes 32-bit property data as an array of `long`, which is what Atom values are, even
    // where a `long` has 64 bits. The 6 counts items, not bytes.
    XChangeProperty(d, w, atom("PAIRS"), atom("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs), 6);
    XConvertSelection(d, atom("CLIPBOARD"), atom("MULTIPLE"), atom("PAIRS"), w, CurrentTime);
    XFlush(d);
    std::string seen;
    XEvent ev{};
    harness::WaitUntil([&] { return XCheckTypedWindowEvent(d, w, SelectionNotify, &ev); },
                       std::chrono::seconds(2), std::chrono::milliseconds(10));
    // `ev` starts zeroed, so running out of time is caught by the first test. A refused request is
    // announced with a property of None, which the second one catches.
    if (ev.type != SelectionNotify || ev.xselection.property != atom("PAIRS")) return "refused";
    auto read = [&](Atom property, Atom& type, int& format) {
      unsigned long items = 0, after = 0;
      unsigned char* raw = nullptr;
      std::string out;
      if (XGetWindowProperty(d, w, property, 0, 1 << 20, False, AnyPropertyType, &type, &format,
                             &items, &after, &raw) == Success &&
          raw) {
        // Items of format 32 come back as one `long` each, so their size in memory is not four
        // bytes everywhere.
        out.assign(reinterpret_cast<char*>(raw), items * (format == 32 ? sizeof(long) : 1));
        XFree(raw);
      }
      return out;
    };
    Atom type = 0;
    int format = 0;
    const std::string list = read(atom("PAIRS"), type, format);
    const auto* answered = reinterpret_cast<const unsigned long*>(list.data());
    if (list.size() != 6 * sizeof(long)) return "pairs changed size";
    seen += answered[5] == 0 ? "P3 none;" : "P3 kept;";
    read(atom("P1"), type, format);
    seen += type == XA_ATOM ? "P1 atoms;" : "P1 missing;";
    // The 2 by 2 image makes a BMP of only 70 bytes, so it fits in the property whole and its
    // first two letters can be looked at directly.
    seen += read(atom("P2"), type, format).substr(0, 2) == "BM" ? "P2 bmp" : "P2 missing";
    XCloseDisplay(d);
    return seen;
  });
  Event e;
  while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    host_->WaitEvent(e, 20);
  EXPECT_EQ(result.get(), "P3 none;P1 atoms;P2 bmp");
}

// Another program of ours offers a palette: a well-formed one arrives as it was sent, one cut
// short or of another version not at all.
TEST_F(ClipboardTest, PalettesFromAnotherProgramAreChecked) {
  constexpr std::uint32_t kCfPalette = 9;
  struct Case {
    const char* name;
    Bytes sent;
    bool taken;
  } cases[] = {
      {"two entries", {0, 3, 2, 0, 1, 2, 3, 0, 4, 5, 6, 1}, true},
      {"cut short", {0, 3, 3, 0, 1, 2, 3, 0, 4, 5, 6, 1}, false},
      {"another version", {0, 2, 1, 0, 1, 2, 3, 0}, false},
      {"no entries", {0, 3, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("palette", c.sent);
    XclipOffers("_GLINTMARK_OMBREL_CF_9", Path("palette"));
    const auto formats = host_->ForeignClipboardFormats();
    // The format is listed for the bad palettes too: what is offered is known from the target's
    // name, and the bytes are judged only when they are read.
    EXPECT_NE(std::find(formats.begin(), formats.end(), kCfPalette), formats.end());
    Bytes got;
    EXPECT_EQ(host_->ReadForeignClipboard(kCfPalette, got), c.taken);
    if (c.taken) {
      EXPECT_EQ(got, c.sent);
    }
  }
}

TEST_F(ClipboardTest, TwoProgramsOfThePlatformPassTheDibAsItIs) {
  const Bytes dib = MakeDib(5, 3, 8, {0x102030, 0x405060}, [](int x, int) { return x & 1; });
  const pid_t child = fork();
  // The child opens a connection of its own and does not touch the inherited `host_`, whose socket
  // it shares with the parent. It leaves by _exit on every path, so it neither returns into the
  // test framework nor runs TearDown, which would delete the parent's directory.
  if (child == 0) {
    // The other program: its own host, offering until it is told to stop.
    std::string error;
    auto other = X11Host::Open(server_.Name().c_str(), error);
    if (!other) _exit(1);
    ClipboardOffer offer;
    offer.formats = {kCfDib};
    offer.render = [&](std::uint32_t, Bytes& out) {
      out = dib;
      return true;
    };
    if (!other->OfferClipboard(offer)) _exit(2);
    Event e;
    // With nothing to do this lasts 500 times 20 ms, about ten seconds, so the child ends by
    // itself if the parent never stops it.
    for (int i = 0; i < 500; ++i) other->WaitEvent(e, 20);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  std::vector<std::uint32_t> formats;
  harness::WaitUntil(
      [&] {
        formats = host_->ForeignClipboardFormats();
        return !formats.empty();
      },
      std::chrono::seconds(2));
  // From here on the checks are EXPECT, because an ASSERT would return before the child is killed
  // and reaped.
  EXPECT_NE(std::find(formats.begin(), formats.end(), kCfDib), formats.end());
  Bytes got;
  EXPECT_TRUE(host_->ReadForeignClipboard(kCfDib, got));
  // The DIB has 72 bytes: 40 of header, 8 of table and three rows of 8. Had it travelled as a PNG
  // it would come back at 24 bits, with 88 bytes and no table.
  EXPECT_EQ(got, dib) << "the palette-indexed DIB did not arrive unchanged";
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace x11test
