// The platform's formatter (wsprintf and its relatives): a small, bounded printf with the
// platform's own set of conversions.
#include <cstdint>
#include <cstring>

#include "platform/kernel.h"

namespace {

// The public calls all end in Format, which copies plain characters and reads each conversion into
// a Spec, then passes text straight to Emit and integers through EmitNumber. Only Output writes to
// the caller's buffer, and it drops what does not fit, so the steps before it need no checks for
// room. The result is the number of characters stored, not the length the full text would have
// had.
constexpr int kUnboundedLimit = 1024;  // what wsprintf writes at most, the zero included

// Collects output up to a fixed capacity; everything beyond is dropped.
class Output {
 public:
  // One byte is held back for the closing zero, so a size of 10 stores 9 characters.
  Output(char* out, int size) : out_(out), capacity_(size > 0 ? size - 1 : 0) {}
  void Put(char c) {
    if (length_ < capacity_) out_[length_++] = c;
  }
  void Put(const char* s, int n) {
    for (int i = 0; i < n; ++i) Put(s[i]);
  }
  void Repeat(char c, int n) {
    for (int i = 0; i < n; ++i) Put(c);
  }
  int Finish() {
    if (out_ && capacity_ >= 0) out_[length_] = '\0';
    return length_;
  }

 private:
  char* out_;
  int capacity_;
  int length_ = 0;
};

struct Spec {
  bool left = false;
  bool zero = false;
  bool alternate = false;
  int width = 0;
  int precision = -1;
};

// Moves the caller's pointer past the digits and gives 0 when there are none, so "%.s" has
// precision 0 and prints nothing.
int ReadNumber(const char*& p) {
  int n = 0;
  while (*p >= '0' && *p <= '9') {
    if (n < 10000) n = n * 10 + (*p - '0');  // wider than any output; stops overflow
    ++p;
  }
  return n;
}

// Pads `body` (with an optional sign or prefix in front) to the spec's width.
void Emit(Output& out, const Spec& spec, const char* prefix, const char* body, int body_len,
          bool numeric) {
  const int prefix_len = static_cast<int>(std::strlen(prefix));
  const int pad = spec.width > prefix_len + body_len ? spec.width - prefix_len - body_len : 0;
  if (spec.left) {
    out.Put(prefix, prefix_len);
    out.Put(body, body_len);
    out.Repeat(' ', pad);
  } else if (spec.zero && numeric) {
    // Zeros go between sign and digits: -42 in width 6 becomes "-00042", where spaces would go
    // before the sign.
    out.Put(prefix, prefix_len);
    out.Repeat('0', pad);
    out.Put(body, body_len);
  } else {
    out.Repeat(' ', pad);
    out.Put(prefix, prefix_len);
    out.Put(body, body_len);
  }
}

void EmitNumber(Output& out, const Spec& spec, std::uint32_t magnitude, bool negative,
                unsigned base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char reversed[16];
  int n = 0;
  // Digits come out lowest first and are turned round below; testing at the end makes a value of 0
  // still yield one digit.
  do {
    reversed[n++] = digits[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  // A precision asks for at least that many digits.
  const int min_digits = spec.precision > 64 ? 64 : spec.precision;
  // The cap of 64 on the precision keeps the digits inside these 80 bytes.
  char body[80];
  int len = 0;
  for (int i = n; i < min_digits; ++i) body[len++] = '0';
  while (n > 0) body[len++] = reversed[--n];
  const char* prefix = negative ? "-" : "";
  if (spec.alternate && base == 16) prefix = upper ? "0X" : "0x";
  Spec padded = spec;
  // A precision turns zero padding off: "%08.3d" with 5 gives five spaces and "005".
  if (spec.precision >= 0) padded.zero = false;
  Emit(out, padded, prefix, body, len, true);
}

int Format(char* out, int size, LPCSTR format, va_list args) {
  Output o(out, size);
  if (!out || size <= 0) return 0;
  if (!format) return o.Finish();
  for (const char* p = format; *p;) {
    if (*p != '%') {
      o.Put(*p++);
      continue;
    }
    ++p;
    Spec spec;
    for (;; ++p) {
      if (*p == '-') {
        spec.left = true;
      } else if (*p == '0') {
        // Leading zeros are taken as flags here, so the width starts at the first other digit.
        spec.zero = true;
      } else if (*p == '#') {
        spec.alternate = true;
      } else {
        break;
      }
    }
    spec.width = ReadNumber(p);
    if (*p == '.') {
      ++p;
      spec.precision = ReadNumber(p);
    }
    if (*p == 'l' || *p == 'L') ++p;  // every integer argument is 32 bits already
    const char type = *p;
    if (type == '\0') break;
    ++p;
    switch (type) {
      case 'd':
      case 'i': {
        const std::int32_t v = va_arg(args, std::int32_t);
        // Subtracting in unsigned arithmetic also gives the right magnitude for -2147483648, where
        // negating the signed value would overflow.
        const std::uint32_t magnitude =
            v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
        EmitNumber(o, spec, magnitude, v < 0, 10, false);
        break;
      }
      case 'u':
        EmitNumber(o, spec, va_arg(args, std::uint32_t), false, 10, false);
        break;
      case 'x':
      case 'X':
        EmitNumber(o, spec, va_arg(args, std::uint32_t), false, 16, type == 'X');
        break;
      case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        Spec plain = spec;
        plain.zero = false;
        Emit(o, plain, "", &c, 1, false);
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";
        // With a precision the scan stops at that many bytes, so such an argument needs no closing
        // zero.
        int len = 0;
        while (s[len] && (spec.precision < 0 || len < spec.precision)) ++len;
        Spec plain = spec;
        plain.zero = false;
        Emit(o, plain, "", s, len, false);
        break;
      }
      default:  // "%%" and unknown conversions print the character itself
        o.Put(type);
        break;
    }
  }
  return o.Finish();
}

}  // namespace

int wvsprintfN(LPSTR out, int size, LPCSTR format, va_list args) {
  // Format uses up the copy, which leaves the caller's list where it was.
  va_list copy;
  va_copy(copy, args);
  const int n = Format(out, size, format, copy);
  va_end(copy);
  return n;
}

int wvsprintf(LPSTR out, LPCSTR format, va_list args) {
  // The real buffer size is not known here: the buffer must hold the whole text and its zero, or
  // 1024 bytes.
  return wvsprintfN(out, kUnboundedLimit, format, args);
}

int wsprintfN(LPSTR out, int size, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  const int n = Format(out, size, format, args);
  va_end(args);
  return n;
}

int wsprintf(LPSTR out, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  const int n = Format(out, kUnboundedLimit, format, args);
  va_end(args);
  return n;
}
