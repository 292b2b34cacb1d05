// The profile calls over WIN.INI. The file is read afresh on every call, so the two
// programs (and the user's editor) always see each other's changes.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel/default_printer.h"
#include "platform/kernel/name_space.h"
#include "platform/kernel/settings_folder.h"
#include "platform/kernel/win_ini.h"

namespace {

using platform::kernel::IniDocument;

// Needs a size of at least 1, as 0 would wrap to a huge room. The count leaves out the closing
// zero: "printer" in 5 bytes gives "prin" and 4.
int CopyBounded(const std::string& text, char* buffer, int size) {
  const std::size_t room = static_cast<std::size_t>(size - 1);
  const std::size_t n = text.size() < room ? text.size() : room;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Names that fit whole, each followed by a zero, and a closing zero.
int CopyNameList(const std::vector<std::string>& names, char* buffer, int size) {
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  const std::size_t room = static_cast<std::size_t>(size - 1);  // keeps the closing zero
  std::size_t used = 0;
  for (const std::string& name : names) {
    // Stops at the first name that does not fit, even if a later one would. With 10 bytes, "fonts"
    // takes 6 of the 9 available and "colors" needs 7 more, so the result is 6.
    if (used + name.size() + 1 > room) break;
    std::memcpy(buffer + used, name.c_str(), name.size() + 1);
    used += name.size() + 1;
  }
  buffer[used] = '\0';
  // An empty list ends in two zeros like a filled one; the size check at the top makes the second
  // byte available.
  if (used == 0) buffer[1] = '\0';
  return static_cast<int>(used);
}

bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  // Equal only when both ended together, so "win" differs from "windows".
  return *a == *b;
}

platform::kernel::DefaultPrinterSource& PrinterSource() {
  static platform::kernel::DefaultPrinterSource source = nullptr;
  return source;
}

}  // namespace

namespace platform::kernel {

void SetDefaultPrinterSource(DefaultPrinterSource source) { PrinterSource() = source; }

std::string DefaultPrinterDevice() { return PrinterSource() ? PrinterSource()() : std::string(); }

}  // namespace platform::kernel

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const std::string fallback = default_value ? default_value : "";
  const auto doc = platform::kernel::LoadWinIni();
  // A null section asks for the section names and a null key for the keys of a section. The
  // default value plays no part in either list.
  if (!section)
    return CopyNameList(doc ? doc->Sections() : std::vector<std::string>{}, buffer, size);
  if (!key)
    return CopyNameList(doc ? doc->Keys(section) : std::vector<std::string>{}, buffer, size);
  std::optional<std::string> value;
  if (doc) value = doc->Get(section, key);
  // A settings folder without a "device" entry (a fresh one) still has a printer: the
  // desktop's. An entry left empty on purpose keeps meaning "no printer".
  if (!value && SameName(section, "windows") && SameName(key, "device")) {
    if (std::string device = platform::kernel::DefaultPrinterDevice(); !device.empty())
      value = device;
  }
  return CopyBounded(value ? *value : fallback, buffer, size);
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  if (!section) return FALSE;
  // Checked just when a value is to be set; deletions do not pass through it.
  if (key && value && !IniDocument::IsStorable(section, key, value)) return FALSE;
  const bool ok = platform::kernel::UpdateWinIni([&](IniDocument& doc) {
    // A null key removes the whole section, whatever value holds; a null value removes the one
    // key.
    if (!key) {
      doc.DeleteSection(section);
    } else if (!value) {
      doc.DeleteKey(section, key);
    } else {
      return doc.Set(section, key, value);
    }
    return true;
  });
  return ok ? TRUE : FALSE;
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int default_value) {
  if (!section || !key) return static_cast<UINT>(default_value);
  const auto doc = platform::kernel::LoadWinIni();
  const auto value = doc ? doc->Get(section, key) : std::nullopt;
  if (!value) return static_cast<UINT>(default_value);
  const char* p = value->c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  // Unsigned arithmetic makes overflow wrap instead of being undefined. "-5" returns 4294967291,
  // which is -5 again when cast to int. "12abc" gives 12, and text without leading digits gives 0,
  // not the default.
  std::uint32_t n = 0;
  while (*p >= '0' && *p <= '9') n = n * 10u + static_cast<std::uint32_t>(*p++ - '0');
  return static_cast<UINT>(negative ? 0u - n : n);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
  std::error_code ec;
  const std::string folder =
      std::filesystem::absolute(platform::kernel::SettingsFolder(), ec).lexically_normal().string();
  if (ec || folder.empty()) return 0;
  // The folder has to exist before it is resolved, since the components leading to it must be
  // found on disk. The error code is not looked at here because the directory test that follows
  // decides.
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec)) return 0;
  std::string shown = folder;
  const auto resolved = platform::kernel::ResolveDosPath(folder);
  if (resolved.name && resolved.name->drive >= 0) shown = resolved.name->dos_path;
  while (shown.size() > 3 && (shown.back() == '\\' || shown.back() == '/')) shown.pop_back();
  // On failure the result is the size needed with the closing zero, on success the length without
  // it: "C:\WIN" asks for 7 and returns 6. A result below size therefore means the path was
  // copied.
  if (!buffer || shown.size() + 1 > size) {
    if (buffer && size) buffer[0] = '\0';
    return static_cast<UINT>(shown.size() + 1);
  }
  std::memcpy(buffer, shown.c_str(), shown.size() + 1);
  return static_cast<UINT>(shown.size());
}
