// Tokens for pointers carried in the 32-bit second message parameter: a ring of slots,
// each remembering the serial number it was filled with, so that a token can be checked.
#include <array>

#include "platform/user.h"

namespace {
constexpr DWORD kTokenBase = 0x10000000;
constexpr DWORD kSerialLimit = 0x0FFFFFFF;

struct Slot {
  DWORD serial = 0;
  const void* pointer = nullptr;
};
std::array<Slot, 65536>& Slots() {
  static std::array<Slot, 65536> slots;
  return slots;
}
DWORD next_serial = 1;
}  // namespace

LPARAM PointerParam(const void* pointer) {
  if (!pointer) return 0;
  DWORD serial = next_serial;
  next_serial = next_serial >= kSerialLimit ? 1 : next_serial + 1;
  Slots()[serial & 0xFFFF] = Slot{serial, pointer};
  return static_cast<LPARAM>(kTokenBase + serial);
}

void* ParamPointer(LPARAM param) {
  DWORD token = static_cast<DWORD>(param);
  if (token <= kTokenBase || token > kTokenBase + kSerialLimit) return nullptr;
  DWORD serial = token - kTokenBase;
  const Slot& slot = Slots()[serial & 0xFFFF];
  if (slot.serial != serial) return nullptr;
  return const_cast<void*>(slot.pointer);
}
