/*
 * Keeps one process-wide list of resource tables and searches it by type and by name or number. A
 * lookup turns the caller's name into a key, then scans the tables in list order and stops at the
 * first entry that matches. The list holds bare pointers and results point into the tables, so a
 * table must outlive its registration and the use of what was found in it. There is no locking, so
 * the list must not change while another thread searches it.
 */
#include "platform/core/resources.h"

#include <algorithm>
#include <cstring>

namespace platform::core {
namespace {

// Function-local so that tables registered during static initialisation of other objects
// find it constructed, whatever the order of initialisation between files.
std::vector<const ResourceTable*>& Tables() {
  static std::vector<const ResourceTable*> tables;
  return tables;
}

// Folds ASCII letters only, so matching does not depend on the locale; other bytes must be equal.
char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

}  // namespace

void RegisterResourceTable(const ResourceTable* table) {
  if (table == nullptr) return;
  auto& tables = Tables();
  if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
}

void UnregisterResourceTable(const ResourceTable* table) {
  auto& tables = Tables();
  tables.erase(std::remove(tables.begin(), tables.end(), table), tables.end());
}

// Hands out a copy, so a caller can register or unregister tables while walking the result.
std::vector<const ResourceTable*> RegisteredResourceTables() { return Tables(); }

const ResourceTable* FindResourceTable(std::string_view module) {
  for (const ResourceTable* t : Tables()) {
    if (t->module != nullptr && module == t->module) return t;
  }
  return nullptr;
}

ResourceKey ResourceKeyOf(LPCSTR name) {
  ResourceKey key;
  // Tested before the string is read, because a number packed into a pointer is not a readable
  // address.
  if (IS_INTRESOURCE(name)) {
    key.by_number = true;
    key.id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    return key;
  }
  std::string_view text(name);
  // At most five digits follow the "#", so value cannot overflow. "#65535" becomes number 65535,
  // while "#65536" fails the range test below and stays a name.
  if (text.size() >= 2 && text.size() <= 6 && text[0] == '#') {
    unsigned value = 0;
    bool digits = true;
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') {
        digits = false;
        break;
      }
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if (digits && value <= 0xFFFF) {
      key.by_number = true;
      key.id = static_cast<WORD>(value);
      return key;
    }
  }
  key.name = text;
  return key;
}

bool ResourceMatches(const ResourceData& entry, int type, const ResourceKey& key) {
  if (entry.type != type) return false;
  // Refusing id 0 keeps a null name or "#0" from matching a numbered entry whose id is 0.
  if (key.by_number) return entry.name == nullptr && key.id != 0 && entry.id == key.id;
  return entry.name != nullptr && SameNameIgnoringCase(entry.name, key.name);
}

const ResourceData* FindResourceDataIn(const ResourceTable& table, int type, LPCSTR name) {
  const ResourceKey key = ResourceKeyOf(name);
  for (std::size_t i = 0; i < table.count; ++i) {
    if (ResourceMatches(table.entries[i], type, key)) return &table.entries[i];
  }
  return nullptr;
}

const ResourceData* FindResourceData(int type, LPCSTR name) {
  for (const ResourceTable* t : Tables()) {
    if (const ResourceData* d = FindResourceDataIn(*t, type, name)) return d;
  }
  return nullptr;
}

}  // namespace platform::core
