// The WIN.INI document: a line-preserving model of the file, so that a write changes only
// the lines it must and keeps comments, blank lines, order, unknown lines, duplicate keys
// and line endings exactly as they were. Internal; the profile calls and the fuzz target
// use it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::kernel {

class IniDocument {
 public:
  // Any text parses: lines that are neither a "[section]" header nor a "key=value" entry
  // are kept as they are. Serialise(Parse(t)) == t for every t.
  static IniDocument Parse(std::string_view text);
  std::string Serialise() const;

  // Sections and keys are matched without regard to case (blanks around them ignored);
  // a section that appears more than once is read as one, in file order.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  std::vector<std::string> Keys(std::string_view section) const;
  std::vector<std::string> Sections() const;
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

  // Set changes the first entry of the key, or adds one after the last entry of the
  // section (adding the section at the end when there is none). Returns false when the
  // text could not be read back as written (see IsStorable) and changes nothing.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);
  void DeleteSection(std::string_view section);

  // Whether a section, key and value can be stored as one entry line: no line breaks,
  // no "]" in the section, no "=" in the key, neither empty, and the key does not look
  // like a header or a comment.
  static bool IsStorable(std::string_view section, std::string_view key, std::string_view value);

 private:
  enum class Kind { Header, Entry, Other };
  struct Line {
    Kind kind = Kind::Other;
    std::string text;    // the line without its ending
    std::string ending;  // "\n", "\r\n" or "" for a last line without one
    std::string name;    // Header: section name; Entry: key (both trimmed)
    std::string value;   // Entry: value (trimmed)
  };
  static Line Classify(std::string text, std::string ending);
  // Index of each line's section header (-1 before the first header).
  std::vector<long> SectionOfLines() const;
  bool InSection(const std::vector<long>& owners, std::size_t line, std::string_view section) const;
  void RemoveLines(const std::vector<bool>& drop);

  std::vector<Line> lines_;
  std::string newline_ = "\n";
};

// WIN.INI in the settings folder: nullopt when it exists but cannot be read (an absent
// file is an empty document).
std::optional<IniDocument> LoadWinIni();
// Replaces WIN.INI atomically (temporary file, fsync, rename); false on failure.
bool SaveWinIni(const IniDocument& document);

// Reads WIN.INI, lets `edit` change it and writes it back when it changed, holding the
// settings folder's lock throughout so that two programs editing at once lose neither
// edit. False when the file cannot be read or written, or `edit` refuses.
bool UpdateWinIni(const std::function<bool(IniDocument&)>& edit);

}  // namespace platform::kernel
