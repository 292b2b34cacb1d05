/*
 * Combines pattern, source and destination pixels under a raster operation code, one row at a
 * time, for solid fills, same-size copies and stretched copies. Fill, Blit and Stretch each ask
 * PickSpan once for a row routine that suits the code and the destination format, then run it over
 * the rows of the rectangle and finish with Touch. Sources of another format first go through a
 * SourceConverter, built beforehand by MakeConverter, and masked patterns go through MaskedSpan.
 * The g_fast switch chooses between specialised routes and the general truth-table one. Clipping
 * is the caller's job: rectangles and source positions must already lie inside the surfaces.
 */
#include "platform/gdi/raster.h"

#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unordered_map>
#include <vector>

#include "platform/gdi/system_palette.h"

namespace platform::gdi::raster {
namespace {

// Read by PickSpan, ClassifyColumns, Blit and Stretch. It is a plain bool with no locking. Turning
// it off does not stop Expand from using AVX2, since ConvertRow calls it on the buffered route as
// well.
bool g_fast = true;

using SpanFn = void (*)(std::uint8_t rop, std::uint8_t* d, const std::uint8_t* s,
                        const std::uint32_t* pat, int n);

// The bits of a stored pixel that carry colour. Inverting operations set the unused top byte of a
// 32-bit pixel, and this clears it again: ~0x00123456 is 0xFFEDCBA9, stored as 0x00EDCBA9.
template <class T>
constexpr std::uint32_t kMask = sizeof(T) == 4 ? 0x00FFFFFFu : 0xFFu;

// The tables below have three entries, so the enumerators must stay within 0 to 2; a new pixel
// format means larger arrays in SpanTables.
int FormatSlot(PixelFormat f) { return static_cast<int>(f); }

// The routine that is always right: every pixel through the truth table.
template <class T>
void GeneralSpan(std::uint8_t rop, std::uint8_t* d8, const std::uint8_t* s8,
                 const std::uint32_t* pat, int n) {
  T* d = reinterpret_cast<T*>(d8);
  const T* s = reinterpret_cast<const T*>(s8);
  for (int i = 0; i < n; ++i) {
    // Fill has no source and passes null, which counts as source pixels of zero.
    std::uint32_t sv = s ? s[i] : 0;
    // The pattern index counts from the start of the span, not from the surface's left edge;
    // PatternRow has already shifted the eight entries to match.
    d[i] = static_cast<T>(EvalRop3(rop, pat[i & 7], sv, d[i]) & kMask<T>);
  }
}

// Fast routines: the code's expression written out, or a plain copy or fill.
template <class T, class Op>
void OpSpan(std::uint8_t, std::uint8_t* d8, const std::uint8_t* s8, const std::uint32_t* pat,
            int n) {
  T* d = reinterpret_cast<T*>(d8);
  const T* s = reinterpret_cast<const T*>(s8);
  Op op;
  // Operations that do not use the source must not touch s, because Fill passes null for it. The
  // choice is made at compile time, so the loop carries no test.
  if constexpr (Op::kUsesSource) {
    for (int i = 0; i < n; ++i) {
      // The operands of 8-bit pixels are promoted to int, so an inversion sets high bits that the
      // mask removes: ~0x0F is 0xFFFFFFF0, stored as 0xF0.
      d[i] = static_cast<T>(op(static_cast<T>(pat[i & 7]), s[i], d[i]) & kMask<T>);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      d[i] = static_cast<T>(op(static_cast<T>(pat[i & 7]), T(0), d[i]) & kMask<T>);
    }
  }
}

// The operation code, pattern and old destination play no part in a plain copy; the unused
// parameters are there to fit SpanFn.
template <class T>
void CopySpan(std::uint8_t, std::uint8_t* d, const std::uint8_t* s, const std::uint32_t*, int n) {
  std::memmove(d, s, static_cast<std::size_t>(n) * sizeof(T));
}

#if defined(__x86_64__) && defined(__GNUC__)
// The target attribute and the processor check below are compiler extensions, so these paths exist
// only where __GNUC__ is defined on x86-64.
#define GDI_HAVE_AVX2_PATHS 1
// Wide-register versions of the two loops that dominate fills and palette expansion,
// used when the processor has them.
bool HasAvx2() {
  // Asked once, on the first call, and remembered for the rest of the run.
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

// The attribute allows AVX2 instructions in this function alone, so the rest of the program still
// runs on older processors. Call it only after HasAvx2 has said yes.
__attribute__((target("avx2"))) void FillWordsAvx2(std::uint32_t* d, std::uint32_t v, int n) {
  // The aligned stores below fault on an address that is not a multiple of 32, so single words are
  // written up to such a boundary. With d 20 bytes past one and n = 50: 3 single words, one block
  // of 32, one store of 8, then 7 single words.
  int i = 0;
  while (i < n && (reinterpret_cast<std::uintptr_t>(d + i) & 31) != 0) d[i++] = v;
  const __m256i vv = _mm256_set1_epi32(static_cast<int>(v));
  for (; i + 32 <= n; i += 32) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), vv);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 8), vv);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 16), vv);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 24), vv);
  }
  for (; i + 8 <= n; i += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), vv);
  for (; i < n; ++i) d[i] = v;
}

// Looks up eight pixels at once: eight index bytes are widened to 32 bits and gathered from the
// table at 4 bytes an entry. The table needs all 256 entries, since no index is checked.
__attribute__((target("avx2"))) void ExpandAvx2(const std::uint8_t* s, std::uint32_t* d,
                                                const std::uint32_t* lut, int n) {
  int i = 0;
  // The load reads exactly eight bytes, so this bound also keeps it from running past the end of
  // the source row.
  for (; i + 8 <= n; i += 8) {
    __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i));
    __m256i index = _mm256_cvtepu8_epi32(bytes);
    __m256i rgb = _mm256_i32gather_epi32(reinterpret_cast<const int*>(lut), index, 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), rgb);
  }
  for (; i < n; ++i) d[i] = lut[s[i]];
}
#endif

// Fills n 32-bit words, 16 bytes a store where the processor has them.
inline void FillWords(std::uint32_t* d, std::uint32_t v, int n) {
#if defined(GDI_HAVE_AVX2_PATHS)
  if (HasAvx2()) {
    FillWordsAvx2(d, v, n);
    return;
  }
#endif
  // The same plan as the AVX2 version with 16-byte alignment. Without SSE2 the last loop does all
  // the work.
  int i = 0;
#if defined(__SSE2__)
  while (i < n && (reinterpret_cast<std::uintptr_t>(d + i) & 15) != 0) d[i++] = v;
  const __m128i vv = _mm_set1_epi32(static_cast<int>(v));
  for (; i + 16 <= n; i += 16) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), vv);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 4), vv);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 8), vv);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 12), vv);
  }
  for (; i + 4 <= n; i += 4) _mm_store_si128(reinterpret_cast<__m128i*>(d + i), vv);
#endif
  for (; i < n; ++i) d[i] = v;
}

// Expands n 8-bit pixels into 32-bit ones through a table.
inline void Expand(const std::uint8_t* s, std::uint32_t* d, const std::uint32_t* lut, int n) {
#if defined(GDI_HAVE_AVX2_PATHS)
  if (HasAvx2()) {
    ExpandAvx2(s, d, lut, n);
    return;
  }
#endif
  for (int i = 0; i < n; ++i) d[i] = lut[s[i]];
}

// Most of the gain is for solid brushes: when all eight pattern entries are equal, the span
// becomes a plain fill. Spans under eight pixels skip that check and go straight to the loop.
template <class T>
void PatCopySpan(std::uint8_t, std::uint8_t* d8, const std::uint8_t*, const std::uint32_t* pat,
                 int n) {
  T* d = reinterpret_cast<T*>(d8);
  if (n >= 8) {
    T row[8];
    // Narrowed to the pixel type before comparing, so only the bits that will be stored decide
    // whether the pattern is solid.
    for (int i = 0; i < 8; ++i) row[i] = static_cast<T>(pat[i]);
    bool same = true;
    for (int i = 1; i < 8; ++i) same = same && row[i] == row[0];
    if (same) {
      // Must be resolved at compile time: FillWords takes 32-bit words and would not compile for
      // byte pixels.
      if constexpr (sizeof(T) == 1) {
        std::memset(d, row[0], static_cast<std::size_t>(n));
      } else {
        FillWords(d, row[0], n);
      }
      return;
    }
  }
  for (int i = 0; i < n; ++i) d[i] = static_cast<T>(pat[i & 7]);
}

// Fills with the one value V, cut to the pixel's colour bits: 0xFFFFFFFF becomes 0xFF in a byte
// pixel and 0x00FFFFFF in a 32-bit one.
template <class T, std::uint32_t V>
void ConstSpan(std::uint8_t, std::uint8_t* d8, const std::uint8_t*, const std::uint32_t*, int n) {
  T* d = reinterpret_cast<T*>(d8);
  if constexpr (sizeof(T) == 1) {
    std::memset(d, static_cast<int>(V & 0xFF), static_cast<std::size_t>(n));
  } else {
    std::fill(d, d + n, static_cast<T>(V & kMask<T>));
  }
}

// Makes a small function object for OpSpan to inline. Pass true for uses_source whenever the
// expression mentions S, or OpSpan will feed it zero. Results come back unmasked; OpSpan masks
// them.
#define GDI_OP(name, uses_source, expr)              \
  struct name {                                      \
    static constexpr bool kUsesSource = uses_source; \
    template <class T>                               \
    std::uint32_t operator()(T P, T S, T D) const {  \
      (void)P;                                       \
      (void)S;                                       \
      (void)D;                                       \
      return static_cast<std::uint32_t>(expr);       \
    }                                                \
  };

// An operation's code is its expression worked out with P = 0xF0, S = 0xCC and D = 0xAA, which
// gives a way to check a new entry in AddFast. For OpPatSelectSrc: D ^ P is 0x5A, & S gives 0x48,
// ^ P gives 0xB8.
GDI_OP(OpSrcInvert, true, S ^ D)
GDI_OP(OpSrcAnd, true, S& D)
GDI_OP(OpSrcPaint, true, S | D)
GDI_OP(OpSrcErase, true, S & ~D)
GDI_OP(OpNotSrcCopy, true, ~S)
GDI_OP(OpNotSrcErase, true, ~(S | D))
GDI_OP(OpMergeCopy, true, P& S)
GDI_OP(OpMergePaint, true, ~S | D)
GDI_OP(OpPatPaint, true, P | ~S | D)
GDI_OP(OpPatInvert, false, P ^ D)
GDI_OP(OpDstInvert, false, ~D)
GDI_OP(OpPatAndDst, false, P& D)
GDI_OP(OpPatOrDst, false, P | D)
GDI_OP(OpNotPatAndDst, false, ~P& D)
GDI_OP(OpNotPatOrDst, false, ~P | D)
GDI_OP(OpNotPatCopy, false, ~P)
GDI_OP(OpNotXorPen, false, ~(P ^ D))
GDI_OP(OpPatSelectSrc, true, ((D ^ P) & S) ^ P)  // 0xB8
GDI_OP(OpSrcSelectPat, true, ((P ^ D) & S) ^ D)  // 0xE2: S ? P : D
GDI_OP(OpPatChooses, true, (P & S) | (~P & D))   // 0xCA: P ? S : D

#undef GDI_OP

template <class T>
void AddFast(std::array<SpanFn, 256>& t) {
  t[0xCC] = &CopySpan<T>;
  t[0xF0] = &PatCopySpan<T>;
  t[0x00] = &ConstSpan<T, 0>;
  t[0xFF] = &ConstSpan<T, 0xFFFFFFFF>;
  // Leaves the destination as it is. It still needs an entry, since a null one would send PickSpan
  // to the general routine, which would rewrite each pixel with its own value.
  t[0xAA] = [](std::uint8_t, std::uint8_t*, const std::uint8_t*, const std::uint32_t*, int) {};
  t[0x66] = &OpSpan<T, OpSrcInvert>;
  t[0x88] = &OpSpan<T, OpSrcAnd>;
  t[0xEE] = &OpSpan<T, OpSrcPaint>;
  t[0x44] = &OpSpan<T, OpSrcErase>;
  t[0x33] = &OpSpan<T, OpNotSrcCopy>;
  t[0x11] = &OpSpan<T, OpNotSrcErase>;
  t[0xC0] = &OpSpan<T, OpMergeCopy>;
  t[0xBB] = &OpSpan<T, OpMergePaint>;
  t[0xFB] = &OpSpan<T, OpPatPaint>;
  t[0x5A] = &OpSpan<T, OpPatInvert>;
  t[0x55] = &OpSpan<T, OpDstInvert>;
  t[0xA0] = &OpSpan<T, OpPatAndDst>;
  t[0xFA] = &OpSpan<T, OpPatOrDst>;
  t[0x0A] = &OpSpan<T, OpNotPatAndDst>;
  t[0xAF] = &OpSpan<T, OpNotPatOrDst>;
  t[0x0F] = &OpSpan<T, OpNotPatCopy>;
  t[0xA5] = &OpSpan<T, OpNotXorPen>;
  t[0xB8] = &OpSpan<T, OpPatSelectSrc>;
  t[0xE2] = &OpSpan<T, OpSrcSelectPat>;
  t[0xCA] = &OpSpan<T, OpPatChooses>;
}

// Entries that AddFast does not set stay null, which PickSpan takes to mean that no fast routine
// exists. Mono and Indexed8 share the byte routines because both hold one byte per pixel here.
struct SpanTables {
  std::array<std::array<SpanFn, 256>, 3> fast{};
  std::array<SpanFn, 3> general{};
  SpanTables() {
    AddFast<std::uint8_t>(fast[FormatSlot(PixelFormat::Mono)]);
    AddFast<std::uint8_t>(fast[FormatSlot(PixelFormat::Indexed8)]);
    AddFast<std::uint32_t>(fast[FormatSlot(PixelFormat::Rgb32)]);
    general[FormatSlot(PixelFormat::Mono)] = &GeneralSpan<std::uint8_t>;
    general[FormatSlot(PixelFormat::Indexed8)] = &GeneralSpan<std::uint8_t>;
    general[FormatSlot(PixelFormat::Rgb32)] = &GeneralSpan<std::uint32_t>;
  }
};

const SpanTables& Tables() {
  // Built on first use, so the tables are ready even when drawing starts during static
  // initialisation.
  static const SpanTables tables;
  return tables;
}

SpanFn PickSpan(std::uint8_t rop, PixelFormat f) {
  const SpanTables& t = Tables();
  if (g_fast) {
    // Codes without a fast routine fall through to the general one, so any of the 256 codes can be
    // drawn.
    if (SpanFn fn = t.fast[FormatSlot(f)][rop]) return fn;
  }
  return t.general[FormatSlot(f)];
}

// The pattern's row for surface row y, starting at surface column x: entry i & 7 is the
// pattern value of column x + i.
void PatternRow(const PlacedPattern& pp, int x, int y, std::uint32_t out[8]) {
  // With no pattern, operations that use one see zeros.
  if (!pp.pattern) {
    for (int i = 0; i < 8; ++i) out[i] = 0;
    return;
  }
  // Masking with 7 wraps correctly for rows above or columns left of the origin too: y = 2 with
  // origin 5 gives -3 & 7 = 5, the sixth pattern row.
  const auto& row = pp.pattern->pixels[(y - pp.origin.y) & 7];
  for (int i = 0; i < 8; ++i) out[i] = row[(x + i - pp.origin.x) & 7];
}

std::uint8_t* PixelAt(Surface& s, int x, int y) {
  return s.Row(y) + static_cast<std::ptrdiff_t>(x) * BytesPerPixel(s.Format());
}
const std::uint8_t* PixelAt(const Surface& s, int x, int y) {
  return s.Row(y) + static_cast<std::ptrdiff_t>(x) * BytesPerPixel(s.Format());
}

// Here x counts pixels, not bytes, and v must already be in format f.
void WritePixel(std::uint8_t* row, int x, PixelFormat f, std::uint32_t v) {
  if (f == PixelFormat::Rgb32) {
    std::memcpy(row + x * 4, &v, 4);
  } else {
    row[x] = static_cast<std::uint8_t>(v);
  }
}

// Converts n source pixels into `out` in the destination format.
void ConvertRow(const SourceConverter& conv, const std::uint8_t* src, int n, std::uint8_t* out) {
  // Rgb32 sources have no table, as MakeConverter fills lut only for byte formats, so each pixel
  // goes through Convert. The output needs four bytes a pixel when the destination is Rgb32.
  if (conv.from == PixelFormat::Rgb32) {
    const auto* s = reinterpret_cast<const std::uint32_t*>(src);
    for (int i = 0; i < n; ++i) WritePixel(out, i, conv.to, conv.Convert(s[i]));
    return;
  }
  if (conv.to == PixelFormat::Rgb32) {
    Expand(src, reinterpret_cast<std::uint32_t*>(out), conv.lut.data(), n);
  } else {
    for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(conv.lut[src[i]]);
  }
}

// How the destination columns of a stretch pick their source columns: every source
// column twice from xmap[0] on (doubling), evenly spaced (a whole-number shrink), or
// anything else (through the table).
struct ColumnPattern {
  // The step field has a meaning only when kind is Step.
  enum Kind { Table, Double, Step } kind = Table;
  int step = 0;
};

ColumnPattern ClassifyColumns(const int* xmap, int w) {
  ColumnPattern c;
  // One column has no neighbour to compare with, and with fast paths off the table route serves
  // every map.
  if (!g_fast || w < 2) return c;
  bool doubling = true;
  // Columns 5 5 6 6 7 count as doubling; 5 6 6 7 do not, because the first source column must
  // appear twice.
  for (int i = 0; i < w && doubling; ++i) doubling = xmap[i] == xmap[0] + i / 2;
  if (doubling) {
    c.kind = ColumnPattern::Double;
    return c;
  }
  int step = xmap[1] - xmap[0];
  // Unscaled (step 1) and mirrored (negative step) maps go through the table; only real shrinks,
  // such as 3 6 9 with step 3, go on to the evenness check.
  if (step <= 1) return c;
  for (int i = 1; i < w; ++i) {
    if (xmap[i] - xmap[i - 1] != step) return c;
  }
  c.kind = ColumnPattern::Step;
  c.step = step;
  return c;
}

// One destination row of a same-format 32-bit stretch.
void SampleRow32(const std::uint32_t* s, const int* xmap, int w, const ColumnPattern& c,
                 std::uint32_t* d) {
  switch (c.kind) {
    case ColumnPattern::Double: {
      const std::uint32_t* from = s + xmap[0];
      int i = 0;
#if defined(__SSE2__)
      // Four source pixels a b c d become a a b b and c c d d. The load ends at from[i / 2 + 3],
      // which is the pixel that column i + 7 needs, so it does not read beyond the mapped columns.
      for (; i + 8 <= w; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i / 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_unpacklo_epi32(v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 4), _mm_unpackhi_epi32(v, v));
      }
#endif
      for (; i < w; ++i) d[i] = from[i / 2];
      return;
    }
    case ColumnPattern::Step: {
      // Since the spacing is even, from[i * step] is the same pixel as s[xmap[i]], without reading
      // the map.
      const std::uint32_t* from = s + xmap[0];
      const int step = c.step;
      int i = 0;
      for (; i + 4 <= w; i += 4) {
        d[i] = from[i * step];
        d[i + 1] = from[(i + 1) * step];
        d[i + 2] = from[(i + 2) * step];
        d[i + 3] = from[(i + 3) * step];
      }
      for (; i < w; ++i) d[i] = from[i * step];
      return;
    }
    case ColumnPattern::Table:
      for (int i = 0; i < w; ++i) d[i] = s[xmap[i]];
      return;
  }
}

// Runs `fn` over one span, keeping the result only where a masked pattern paints.
void MaskedSpan(SpanFn fn, std::uint8_t rop, std::uint8_t* d, const std::uint8_t* s,
                const std::uint32_t* pat, int n, const PlacedPattern& pp, int x, int y, int bpp) {
  // The scratch row starts as a copy of the destination because the operation may read it. Only
  // pixels whose mask entry is set are copied back, so the others keep their old value. The
  // pattern must not be null, which Masked checks for the callers.
  std::vector<std::uint8_t> temp(d, d + static_cast<std::size_t>(n) * bpp);
  fn(rop, temp.data(), s, pat, n);
  const auto& row = pp.pattern->mask[(y - pp.origin.y) & 7];
  for (int i = 0; i < n; ++i) {
    if (row[(x + i - pp.origin.x) & 7]) {
      std::memcpy(d + static_cast<std::ptrdiff_t>(i) * bpp,
                  temp.data() + static_cast<std::ptrdiff_t>(i) * bpp,
                  static_cast<std::size_t>(bpp));
    }
  }
}

bool Masked(const PlacedPattern& pp, std::uint8_t rop) {
  // An operation that ignores the pattern ignores its mask as well and paints the whole span.
  return pp.pattern && pp.pattern->masked && RopUsesPattern(rop);
}

}  // namespace

void SetFastPathsEnabled(bool enabled) { g_fast = enabled; }
bool FastPathsEnabled() { return g_fast; }

std::uint32_t SourceConverter::Convert(std::uint32_t v) const {
  if (identity) return v;
  // For byte sources MakeConverter has already put the answer for each value in the table.
  if (from != PixelFormat::Rgb32) return lut[v & 0xFF];
  // The unused top byte must go before the comparisons below, or two equal colours could look
  // different.
  v &= 0x00FFFFFF;
  switch (to) {
    case PixelFormat::Mono:
      return v == mono_white ? 0xFF : 0x00;
    case PixelFormat::Rgb32:
      return v;
    case PixelFormat::Indexed8: {
      // Few distinct colours reach this (true-colour sources on a palette screen); the
      // last answer is kept.
      static thread_local std::uint32_t last_in = 0xFFFFFFFF, last_out = 0;
      // The remembered answer holds for one colour and one palette, so both are compared. The
      // starting colour 0xFFFFFFFF cannot equal a value masked to 24 bits, so the first call
      // always does the search.
      static thread_local HPALETTE last_palette = 0;
      if (v != last_in || palette != last_palette) {
        last_in = v;
        last_palette = palette;
        // Pixels keep red in bits 16 to 23, while RGB puts it in the low byte: pixel 0x00FF8000 is
        // passed on as 0x000080FF.
        last_out = NearestSystemIndex(
            RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)),
            palette);
      }
      return last_out;
    }
  }
  return v;
}

// Settles the colour rules once per drawing call, so that the row loops need only a table lookup
// where the source has byte pixels.
SourceConverter MakeConverter(const DeviceContext& src_dc, PixelFormat from,
                              const DeviceContext& dst_dc, PixelFormat to) {
  SourceConverter c;
  c.from = from;
  c.to = to;
  c.identity = from == to;
  c.palette = dst_dc.attr.palette;
  if (c.identity) return c;
  // Monochrome to colour takes its colours from the destination context: 0 becomes the text colour
  // and any other value the background colour.
  if (from == PixelFormat::Mono) {
    std::uint32_t fg = ColorToPixel(dst_dc, dst_dc.attr.text_color, to);
    std::uint32_t bg = ColorToPixel(dst_dc, dst_dc.attr.bk_color, to);
    for (int v = 0; v < 256; ++v) c.lut[static_cast<std::size_t>(v)] = v ? bg : fg;
    return c;
  }
  // Colour to monochrome uses the source context instead: pixels equal to its background colour
  // become white, all others black. The comparison value is in the source's format, since Convert
  // and the table compare unconverted pixels.
  if (to == PixelFormat::Mono) {
    std::uint32_t white = ColorToPixel(src_dc, src_dc.attr.bk_color, from);
    c.mono_white = white;
    if (from == PixelFormat::Indexed8) {
      for (int v = 0; v < 256; ++v)
        c.lut[static_cast<std::size_t>(v)] = v == static_cast<int>(white) ? 0xFF : 0x00;
    }
    return c;
  }
  // The table holds the system palette's colours as they are at this call; a converter kept over a
  // palette change would go on using the old ones.
  if (from == PixelFormat::Indexed8) {  // to Rgb32
    const auto& pal = SystemPaletteData().colors;
    for (int v = 0; v < 256; ++v) {
      const auto& e = pal[static_cast<std::size_t>(v)];
      c.lut[static_cast<std::size_t>(v)] = (static_cast<std::uint32_t>(e.red) << 16) |
                                           (static_cast<std::uint32_t>(e.green) << 8) | e.blue;
    }
  }
  // Rgb32 to Indexed8 arrives here with no table filled; Convert finds the nearest index for each
  // colour with the palette stored above.
  return c;
}

void Fill(Surface& dst, const PixelRect& rect, const PlacedPattern& pattern, std::uint8_t rop) {
  // The rectangle must already be clipped to the surface. Builds with NDEBUG drop this check and
  // the loop has none of its own.
  assert(Intersect(rect, dst.Bounds()).Width() == rect.Width() || rect.Empty());
  if (rect.Empty()) return;
  SpanFn fn = PickSpan(rop, dst.Format());
  std::uint32_t pat[8] = {};
  const bool uses_pattern = RopUsesPattern(rop);
  const bool masked = Masked(pattern, rop);
  for (int y = rect.top; y < rect.bottom; ++y) {
    // The pattern row changes with y, so it is fetched again for each row. Operations without a
    // pattern keep the zeros set above.
    if (uses_pattern) PatternRow(pattern, rect.left, y, pat);
    if (masked) {
      MaskedSpan(fn, rop, PixelAt(dst, rect.left, y), nullptr, pat, rect.Width(), pattern,
                 rect.left, y, BytesPerPixel(dst.Format()));
      continue;
    }
    fn(rop, PixelAt(dst, rect.left, y), nullptr, pat, rect.Width());
  }
  dst.Touch(rect);
}

void Blit(Surface& dst, const PixelRect& rect, const Surface& src, int sx, int sy,
          const SourceConverter& conv, const PlacedPattern& pattern, std::uint8_t rop) {
  if (rect.Empty()) return;
  // The source block has the same size as the rectangle and must lie wholly inside src.
  assert(sx >= 0 && sy >= 0 && sx + rect.Width() <= src.Width() &&
         sy + rect.Height() <= src.Height());
  SpanFn fn = PickSpan(rop, dst.Format());
  const int w = rect.Width();
  const bool same = &dst == &src;
  // Overlapping copies within one surface run bottom-up when the block moves down.
  const bool upward = same && rect.top > sy;
  // A converting copy writes the converted pixels straight into the destination.
  const bool convert_direct = g_fast && rop == 0xCC && !conv.identity && !same;
  std::vector<std::uint8_t> buffer;
  // Within one surface, a copy that stays on the same rows could read pixels it has just written:
  // moved right by one, pixel 1 would be overwritten before it is read as the source of pixel 2.
  // Such rows are therefore copied to the buffer first. Rows that need conversion use the buffer
  // too, unless they can be converted in place.
  const bool staged = !convert_direct && (!conv.identity || (same && rect.top == sy));
  // Four bytes a pixel is enough for the widest format, whichever the destination has.
  if (staged) buffer.resize(static_cast<std::size_t>(w) * 4);
  std::uint32_t pat[8] = {};
  const bool uses_pattern = RopUsesPattern(rop);
  const bool masked = Masked(pattern, rop);
  // Equal strides matter because the single copy takes in any padding between rows. The identity
  // converter ensures that both sides have the same pixel format.
  if (g_fast && rop == 0xCC && conv.identity && !same && rect.left == 0 && sx == 0 &&
      w == dst.Width() && w == src.Width() && dst.Stride() == src.Stride()) {
    // Whole rows on both sides: one copy of the block.
    std::memcpy(PixelAt(dst, 0, rect.top), PixelAt(src, 0, sy),
                static_cast<std::size_t>(dst.Stride()) * rect.Height());
    dst.Touch(rect);
    return;
  }
  for (int j = 0; j < rect.Height(); ++j) {
    // Moving rows 10 to 14 down to 12 to 16 has to write row 16 first; going from the top, writing
    // row 12 would destroy the source of row 14.
    int row = upward ? rect.Height() - 1 - j : j;
    int y = rect.top + row;
    const std::uint8_t* s = PixelAt(src, sx, sy + row);
    // Reached only for 0xCC, which needs neither the pattern nor the old destination, so the span
    // routine can be skipped.
    if (convert_direct) {
      ConvertRow(conv, s, w, PixelAt(dst, rect.left, y));
      continue;
    }
    if (staged) {
      if (conv.identity) {
        std::memcpy(buffer.data(), s, static_cast<std::size_t>(w) * BytesPerPixel(src.Format()));
      } else {
        ConvertRow(conv, s, w, buffer.data());
      }
      s = buffer.data();
    }
    if (uses_pattern) PatternRow(pattern, rect.left, y, pat);
    if (masked) {
      MaskedSpan(fn, rop, PixelAt(dst, rect.left, y), s, pat, w, pattern, rect.left, y,
                 BytesPerPixel(dst.Format()));
      continue;
    }
    fn(rop, PixelAt(dst, rect.left, y), s, pat, w);
  }
  dst.Touch(rect);
}

// The maps give the source column and row for each destination column and row, counted from the
// rectangle's top left corner. They need at least Width() and Height() entries, all inside src, as
// nothing here checks them.
void Stretch(Surface& dst, const PixelRect& rect, const Surface& src, const int* xmap,
             const int* ymap, const SourceConverter& conv, const PlacedPattern& pattern,
             std::uint8_t rop) {
  if (rect.Empty()) return;
  const int w = rect.Width();
  const PixelFormat sf = src.Format();
  const PixelFormat df = dst.Format();
  // Sampling straight into the destination is safe only when it is not also the source.
  const bool direct = g_fast && rop == 0xCC && &dst != &src;
  SpanFn fn = PickSpan(rop, df);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(w) * 4);
  std::vector<std::uint8_t> copy;
  const Surface* from = &src;
  Surface snapshot;
  if (&dst == &src) {  // read from an unchanged copy when stretching within one surface
    snapshot = src;
    from = &snapshot;
  }
  std::uint32_t pat[8];
  int last_y = -1;
  const ColumnPattern columns = ClassifyColumns(xmap, w);
  for (int j = 0; j < rect.Height(); ++j) {
    int y = rect.top + j;
    std::uint8_t* out = direct ? PixelAt(dst, rect.left, y) : buffer.data();
    // With source rows 3 3 4, the first row is sampled, the second is copied from the row above it
    // and the third is sampled. The test on j keeps the first row from copying one outside the
    // rectangle. Only direct mode can do this, because otherwise the row above holds the
    // operation's result and not the sampled source.
    if (direct && last_y == ymap[j] && j > 0) {
      // Rows that repeat a source row repeat the destination row just written.
      std::memcpy(out, PixelAt(dst, rect.left, y - 1),
                  static_cast<std::size_t>(w) * BytesPerPixel(df));
      continue;
    }
    last_y = ymap[j];
    const std::uint8_t* s = from->Row(ymap[j]);
    if (sf == PixelFormat::Rgb32) {
      const auto* s32 = reinterpret_cast<const std::uint32_t*>(s);
      if (conv.identity) {
        SampleRow32(s32, xmap, w, columns, reinterpret_cast<std::uint32_t*>(out));
      } else if (df == PixelFormat::Rgb32) {
        auto* d = reinterpret_cast<std::uint32_t*>(out);
        // Pixels of an Rgb32 source are converted one by one, since the converter has no table for
        // them.
        for (int i = 0; i < w; ++i) d[i] = conv.Convert(s32[xmap[i]]);
      } else {
        for (int i = 0; i < w; ++i) out[i] = static_cast<std::uint8_t>(conv.Convert(s32[xmap[i]]));
      }
    } else if (df == PixelFormat::Rgb32) {
      auto* d = reinterpret_cast<std::uint32_t*>(out);
      if (conv.identity) {
        for (int i = 0; i < w; ++i) d[i] = s[xmap[i]];
      } else {
        const auto& lut = conv.lut;
        for (int i = 0; i < w; ++i) d[i] = lut[s[xmap[i]]];
      }
    } else if (conv.identity) {
      for (int i = 0; i < w; ++i) out[i] = s[xmap[i]];
    } else {
      for (int i = 0; i < w; ++i) out[i] = static_cast<std::uint8_t>(conv.lut[s[xmap[i]]]);
    }
    // In buffered mode the sampled row is only the source operand and still has to be combined
    // with pattern and destination.
    if (!direct) {
      // The pattern follows destination coordinates and is not stretched with the image. It is
      // fetched for every row whether or not the operation uses it, which also gives pat its first
      // values.
      PatternRow(pattern, rect.left, y, pat);
      if (Masked(pattern, rop)) {
        MaskedSpan(fn, rop, PixelAt(dst, rect.left, y), buffer.data(), pat, w, pattern, rect.left,
                   y, BytesPerPixel(df));
      } else {
        fn(rop, PixelAt(dst, rect.left, y), buffer.data(), pat, w);
      }
    }
  }
  dst.Touch(rect);
}

}  // namespace platform::gdi::raster
