// WIN.INI is edited by hand and by other programs, so its parser takes any bytes. This
// target checks that reading and writing back changes nothing, that every entry found
// reads back, and that an edit reads back through the text and leaves the rest alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kernel/char_case.h"
#include "platform/kernel/win_ini.h"

namespace {

using platform::kernel::EqualNoCase;
using platform::kernel::IniDocument;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The entries of every section other than `edited`, before and after an edit.
void CheckOthersUnchanged(const IniDocument& before, const IniDocument& after,
                          const std::string& edited) {
  for (const std::string& section : before.Sections()) {
    if (EqualNoCase(section, edited)) continue;
    Check(before.Entries(section) == after.Entries(section));
  }
}

void CheckEdits(const IniDocument& doc, const std::string& section, const std::string& key) {
  IniDocument set = doc;
  if (!set.Set(section, key, "fuzz value")) return;  // text that cannot be stored is refused
  const IniDocument set_again = IniDocument::Parse(set.Serialise());
  Check(set_again.Get(section, key) == std::optional<std::string>("fuzz value"));
  CheckOthersUnchanged(doc, set_again, section);

  IniDocument removed = set_again;
  removed.DeleteKey(section, key);
  const IniDocument removed_again = IniDocument::Parse(removed.Serialise());
  Check(!removed_again.Get(section, key));
  CheckOthersUnchanged(doc, removed_again, section);

  IniDocument dropped = set_again;
  dropped.DeleteSection(section);
  const IniDocument dropped_again = IniDocument::Parse(dropped.Serialise());
  Check(dropped_again.Keys(section).empty());
  CheckOthersUnchanged(doc, dropped_again, section);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const IniDocument doc = IniDocument::Parse(text);
  Check(doc.Serialise() == text);

  std::string first_section, first_key;
  for (const std::string& section : doc.Sections()) {
    for (const auto& [key, value] : doc.Entries(section)) {
      Check(doc.Get(section, key) == value);
      if (first_key.empty()) {
        first_section = section;
        first_key = key;
      }
    }
  }
  if (!first_key.empty()) CheckEdits(doc, first_section, first_key);
  CheckEdits(doc, "fuzz section", "fuzz key");
  return 0;
}
