// program_icon_png: writes a program's own icon, taken from its compiled resources, as the
// PNG files a desktop's icon theme holds.
// Usage: program_icon_png MODULE ICON SIZE OUT.png   (SIZE: 32 or a multiple of it)
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/core/resource_formats.h"
#include "platform/core/resources.h"
#include "platform/shell/icon_png.h"

namespace {

// Compares names without regard to case. The casts to unsigned char matter because std::tolower is
// undefined for the negative values a plain char can hold.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: program_icon_png MODULE ICON SIZE OUT.png\n";
    return 2;
  }
  namespace shell = platform::shell;
  const int size = std::atoi(argv[3]);
  // std::atoi gives 0 for text that is not a number, so the first test refuses that as well as
  // sizes that are too small. The second keeps the later division exact: with a side of 32, 96
  // passes and magnifies by 3, while 48 is refused.
  if (size < shell::kMenuIconSide || size % shell::kMenuIconSide != 0) {
    std::cerr << argv[3] << ": the size must be a multiple of " << shell::kMenuIconSide << "\n";
    return 2;
  }
  const platform::core::ResourceTable* table = platform::core::FindResourceTable(argv[1]);
  if (table == nullptr) {
    std::cerr << "no resource table named " << argv[1] << "\n";
    return 1;
  }
  for (std::size_t i = 0; i < table->count; ++i) {
    const platform::core::ResourceData& r = table->entries[i];
    // The null test must come before SameName, because a string_view cannot be built from a null
    // pointer.
    if (r.type != RT_ICON || r.name == nullptr || !SameName(r.name, argv[2])) continue;
    auto file = platform::core::ParseIconFile(r.bytes, r.size);
    // The first icon of the right name decides the outcome: if it cannot be used the run ends
    // here, without trying later entries.
    if (!file || file->is_cursor || file->images.empty()) {
      std::cerr << argv[2] << ": not an icon\n";
      return 1;
    }
    const shell::MenuIcon icon = shell::MenuIconFrom(*file, -1);
    const auto png =
        shell::EncodePng(shell::Magnify(icon, size / shell::kMenuIconSide), size, size);
    // The picture goes to a neighbouring temporary name first, so a failed encoding or write
    // leaves an existing output file as it was. The inner block closes the stream before the
    // rename.
    const std::string out_path = argv[4], temp = out_path + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!png ||
          !out.write(reinterpret_cast<const char*>(png->data()),
                     static_cast<std::streamsize>(png->size())) ||
          !out.flush()) {
        std::cerr << out_path << ": cannot write\n";
        return 1;
      }
    }
    if (std::rename(temp.c_str(), out_path.c_str()) != 0) {
      std::cerr << out_path << ": cannot write\n";
      return 1;
    }
    return 0;
  }
  std::cerr << argv[1] << " has no icon named " << argv[2] << "\n";
  return 1;
}
