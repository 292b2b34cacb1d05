// The local atom table: short names turned into 16-bit numbers, shared by reference count.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel/char_case.h"

namespace {

// Parse sorts a name first: integer atoms are answered on the spot, and only strings reach the
// table, where a slot's index plus 0xC000 is its atom. AddAtom and DeleteAtom move the slot's
// count up and down, and a slot at 0 goes to a later new name, so an atom means something only
// while its name is held. The table takes no lock, so calls must not overlap on several threads.
constexpr ATOM kFirstStringAtom = 0xC000;
constexpr std::size_t kMaxAtomName = 255;

struct Slot {
  std::string name;
  unsigned count = 0;  // 0: the slot is free
};

std::vector<Slot>& Table() {
  static std::vector<Slot> table;
  return table;
}

// What a name stands for: an integer atom, a string to look up, or nothing valid.
struct ParsedName {
  // At most one of the two fields is set; with both left empty the name is invalid.
  ATOM integer = 0;
  const char* text = nullptr;
};

ParsedName Parse(LPCSTR name) {
  const auto value = reinterpret_cast<std::uintptr_t>(name);
  if (value < 0x10000) {  // MAKEINTATOM
    if (value >= 1 && value < kFirstStringAtom) return {static_cast<ATOM>(value), nullptr};
    return {};
  }
  if (name[0] == '#' && name[1] != '\0') {
    std::uint32_t n = 0;
    const char* p = name + 1;
    for (; *p >= '0' && *p <= '9'; ++p) {
      if (n < 0x10000) n = n * 10 + static_cast<unsigned>(*p - '0');  // saturates: no overflow
    }
    // "#123" is all digits and gives atom 123, while "#12ab" stops at the 'a' and goes on below as
    // an ordinary string. "#0" and "#49152" are numbers out of range, so they are invalid, not
    // strings.
    if (*p == '\0') {
      if (n >= 1 && n < kFirstStringAtom) return {static_cast<ATOM>(n), nullptr};
      return {};
    }
  }
  const std::size_t len = std::strlen(name);
  if (len == 0 || len > kMaxAtomName) return {};
  return {0, name};
}

Slot* SlotOf(ATOM atom) {
  if (atom < kFirstStringAtom) return nullptr;
  auto& table = Table();
  const std::size_t index = atom - kFirstStringAtom;
  if (index >= table.size() || table[index].count == 0) return nullptr;
  return &table[index];
}

ATOM Find(const char* text) {
  auto& table = Table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].count && platform::kernel::EqualNoCase(table[i].name, text))
      return static_cast<ATOM>(kFirstStringAtom + i);
  }
  return 0;
}

}  // namespace

ATOM AddAtom(LPCSTR name) {
  const ParsedName parsed = Parse(name);
  if (parsed.integer) return parsed.integer;
  if (!parsed.text) return 0;
  auto& table = Table();
  if (const ATOM existing = Find(parsed.text)) {
    table[existing - kFirstStringAtom].count++;
    return existing;
  }
  std::size_t index = 0;
  while (index < table.size() && table[index].count) ++index;
  // Only 0x4000 slots fit, since 0xC000 + 0x3FFF = 0xFFFF is the last 16-bit atom.
  if (index >= 0x10000u - kFirstStringAtom) return 0;  // table full
  if (index == table.size()) table.emplace_back();
  table[index].name = parsed.text;
  table[index].count = 1;
  return static_cast<ATOM>(kFirstStringAtom + index);
}

ATOM FindAtom(LPCSTR name) {
  const ParsedName parsed = Parse(name);
  if (parsed.integer) return parsed.integer;
  return parsed.text ? Find(parsed.text) : 0;
}

ATOM DeleteAtom(ATOM atom) {
  if (atom >= 1 && atom < kFirstStringAtom) return 0;  // integer atoms are never stored
  Slot* slot = SlotOf(atom);
  if (!slot) return atom;
  // The emptied slot stays in the vector; erasing it would shift the indexes, and with them the
  // atoms, of the slots behind it.
  if (--slot->count == 0) slot->name.clear();
  return 0;
}

UINT GetAtomName(ATOM atom, char* buffer, int size) {
  if (!buffer || size <= 0 || atom == 0) return 0;
  std::string name;
  if (atom < kFirstStringAtom) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "#%u", static_cast<unsigned>(atom));
    name = digits;
  } else if (const Slot* slot = SlotOf(atom)) {
    name = slot->name;
  } else {
    buffer[0] = '\0';
    return 0;
  }
  // One byte is kept for the zero: with size 4, atom 1234 gives "#12" and the result 3.
  const std::size_t n = name.size() < static_cast<std::size_t>(size - 1)
                            ? name.size()
                            : static_cast<std::size_t>(size - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}
