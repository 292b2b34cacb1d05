// The run-time resource table: the menus, dialog templates, icons, cursors and bitmaps that
// a program carries in its binary, found by type and by name or number.
//
// A program's resources are compiled at build time by tools/rc into a C++ source that holds
// the bytes and registers one ResourceTable before main runs. That source is built as an
// object library, so the linker always keeps it (a static archive would drop it, as nothing
// refers to it by name).
//
// How each type is stored:
//   RT_CURSOR  a whole .CUR file image (directory with the hot spot, then the image);
//              parse it with ParseIconFile (resource_formats.h).
//   RT_ICON    a whole .ICO file image (directory, then the images); ParseIconFile.
//   RT_BITMAP  a packed DIB: BITMAPINFOHEADER, colour table, bottom-up rows, no file header;
//              ParseDibResource.
//   RT_MENU    a menu template in the classic 16-bit form; ParseMenuTemplate.
//   RT_DIALOG  a dialog template in the classic 16-bit form; ParseDialogTemplate.
//   RT_STRING  one zero-terminated string per entry, named by its number.
//   RT_RCDATA  raw bytes.
// There are no separate group entries: an icon or cursor resource is the whole file, so the
// group types are declared only so that a lookup of them fails cleanly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/resource_ids.h"
#include "platform/types.h"

namespace platform::core {

// One resource: its type, its name (nullptr when it is known by number) or number, and its
// bytes, which live for the whole run of the program.
struct ResourceData {
  int type;
  const char* name;  // nullptr for a numbered resource
  WORD id;           // the number when name is nullptr
  const BYTE* bytes;
  std::size_t size;
};

// The resources of one program (or of one test), as written by the resource compiler.
struct ResourceTable {
  const char* module;  // e.g. "glintmark"; lets tests look at one program's table
  const ResourceData* entries;
  std::size_t count;
};

// Adds a table to the process's list. Called by the generated source during static
// initialisation, and by tests for tables of their own. Registering the same table twice
// has no effect. Lookups search the tables in registration order, so the first table that
// holds a name wins, and within a table the first entry does.
void RegisterResourceTable(const ResourceTable* table);

// Removes a table registered before (tests use it to clean up); unknown tables are ignored.
void UnregisterResourceTable(const ResourceTable* table);

// Every registered table, in registration order.
std::vector<const ResourceTable*> RegisteredResourceTables();

// The registered table of a module (exact name), or nullptr.
const ResourceTable* FindResourceTable(std::string_view module);

// How a resource is being asked for: by name (matched without regard to case) or by number.
struct ResourceKey {
  bool by_number = false;
  WORD id = 0;
  std::string_view name;  // valid only while the caller's string lives
};

// Reads a public resource name: a small pointer value is a number, "#123" is number 123
// ("#" followed by anything but decimal digits is a plain name), anything else a name.
// A null pointer is number 0, which matches nothing.
ResourceKey ResourceKeyOf(LPCSTR name);

// True when the entry has the type and is the one the key names.
bool ResourceMatches(const ResourceData& entry, int type, const ResourceKey& key);

// The first resource of the type and name in all registered tables, or nullptr.
const ResourceData* FindResourceData(int type, LPCSTR name);

// The same lookup in one table only.
const ResourceData* FindResourceDataIn(const ResourceTable& table, int type, LPCSTR name);

}  // namespace platform::core
