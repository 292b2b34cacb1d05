/*
 * Edits an INI text as a list of lines and moves it between memory and disk. Parsing cuts the text
 * into lines and classifies each one while keeping its exact bytes, so serialising is plain
 * concatenation. Lookups and edits first work out which header governs each line, then compare
 * trimmed names without regard to case. On disk, an update locks the settings folder, loads, edits
 * and saves through a temporary file that is renamed over the old one; loading or saving alone
 * takes no lock.
 */
#include "platform/kernel/win_ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/kernel/char_case.h"
#include "platform/kernel/settings_folder.h"

namespace platform::kernel {
namespace {

// 64 MiB. A longer file fails to load instead of being cut short, since a cut text could be saved
// over the full one.
constexpr std::size_t kMaxWinIniBytes = std::size_t{64} << 20;

// Blanks around names and values do not count. A stray carriage return counts as a
// blank too: it would otherwise join the line ending once a line is added after it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool HasLineBreak(std::string_view s) {
  return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // One write may take fewer bytes than asked, so each round continues after them; zero counts
    // as failure, which keeps the loop from spinning.
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Creates each level in turn: "/a/b" tries "/a", then "/a/b". An existing plain file also gives
// EEXIST, hence the check at the end.
bool MakeFolders(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      const std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Derives kind, name and value from the text but leaves the text itself untouched. "[ Fonts ] x"
// is a header named "Fonts", and a missing "]" makes the rest of the line the name. "a = b=c"
// splits at the first "=" into "a" and "b=c"; "=x" has no key and stays Other.
IniDocument::Line IniDocument::Classify(std::string text, std::string ending) {
  Line line;
  line.text = std::move(text);
  line.ending = std::move(ending);
  const std::string_view t = Trim(line.text);
  if (!t.empty() && t.front() == '[') {
    std::string_view name = t.substr(1);
    if (const auto close = name.find(']'); close != std::string_view::npos)
      name = name.substr(0, close);
    line.kind = Kind::Header;
    line.name = Trim(name);
  } else if (!t.empty() && t.front() != ';') {
    const auto eq = t.find('=');
    if (eq != std::string_view::npos && !Trim(t.substr(0, eq)).empty()) {
      line.kind = Kind::Entry;
      line.name = Trim(t.substr(0, eq));
      line.value = Trim(t.substr(eq + 1));
    }
  }
  return line;
}

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument doc;
  bool newline_known = false;
  while (!text.empty()) {
    // The last piece may lack a line feed and then gets an empty ending; a text that ends in one
    // yields no extra blank line.
    const auto nl = text.find('\n');
    std::string_view body = nl == std::string_view::npos ? text : text.substr(0, nl);
    std::string_view ending_text;
    if (nl != std::string_view::npos) {
      ending_text = "\n";
      if (!body.empty() && body.back() == '\r') {
        body.remove_suffix(1);
        ending_text = "\r\n";
      }
      text.remove_prefix(nl + 1);
    } else {
      text = {};
    }
    std::string ending(ending_text);
    // The first ending found becomes the one for added lines, so a CRLF file stays CRLF.
    if (!newline_known && !ending.empty()) {
      doc.newline_ = ending;
      newline_known = true;
    }
    doc.lines_.push_back(Classify(std::string(body), std::move(ending)));
  }
  return doc;
}

std::string IniDocument::Serialise() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += line.ending;
  }
  return out;
}

std::vector<long> IniDocument::SectionOfLines() const {
  std::vector<long> owners(lines_.size(), -1);
  long current = -1;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::Header) current = static_cast<long>(i);
    owners[i] = current;
  }
  return owners;
}

bool IniDocument::InSection(const std::vector<long>& owners, std::size_t line,
                            std::string_view section) const {
  const long owner = owners[line];
  // A header owns itself in the table, so it is excluded here.
  return owner >= 0 && static_cast<std::size_t>(owner) != line &&
         EqualNoCase(lines_[static_cast<std::size_t>(owner)].name, Trim(section));
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
  const auto owners = SectionOfLines();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::Entry && InSection(owners, i, section) &&
        EqualNoCase(lines_[i].name, Trim(key)))
      return lines_[i].value;
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> IniDocument::Entries(
    std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  const auto owners = SectionOfLines();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Kind::Entry || !InSection(owners, i, section)) continue;
    bool seen = false;
    for (const auto& e : entries) seen = seen || EqualNoCase(e.first, lines_[i].name);
    if (!seen) entries.emplace_back(lines_[i].name, lines_[i].value);
  }
  return entries;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  for (auto& [key, value] : Entries(section)) keys.push_back(key);
  return keys;
}

std::vector<std::string> IniDocument::Sections() const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    if (line.kind != Kind::Header || line.name.empty()) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || EqualNoCase(n, line.name);
    if (!seen) names.push_back(line.name);
  }
  return names;
}

bool IniDocument::IsStorable(std::string_view section, std::string_view key,
                             std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || key.empty()) return false;
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  if (section.find(']') != std::string_view::npos) return false;
  if (key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';')
    return false;
  return true;
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (!IsStorable(section, key, value)) return false;
  const std::string_view k = Trim(key);
  const std::string_view v = Trim(value);
  const auto owners = SectionOfLines();
  std::optional<std::size_t> header;
  std::optional<std::size_t> last_entry;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::Header && EqualNoCase(lines_[i].name, Trim(section)) && !header)
      header = i;
    if (lines_[i].kind != Kind::Entry || !InSection(owners, i, section)) continue;
    if (EqualNoCase(lines_[i].name, k)) {
      Line& line = lines_[i];
      // Rebuilt with the key's existing spelling and the line's own ending: setting X to 2 turns
      // "x = 1" into "x=2".
      line = Classify(line.name + "=" + std::string(v), line.ending);
      return true;
    }
    // Only entries under the first matching header move the insertion point. In "[A]", "x=1",
    // blank, "[B]" a new key of A goes after "x=1", ahead of the blank line.
    if (header && owners[i] == static_cast<long>(*header)) last_entry = i;
  }
  // A line that will no longer be the last needs an ending of its own.
  auto ensure_ending = [this](std::size_t index) {
    if (lines_[index].ending.empty()) lines_[index].ending = newline_;
  };
  Line entry = Classify(std::string(k) + "=" + std::string(v), newline_);
  if (header) {
    const std::size_t after = last_entry ? *last_entry : *header;
    ensure_ending(after);
    lines_.insert(lines_.begin() + static_cast<long>(after) + 1, std::move(entry));
    return true;
  }
  if (!lines_.empty()) {
    ensure_ending(lines_.size() - 1);
    // A blank line sets the new section apart unless the last line is already blank: "x=1" becomes
    // "x=1", blank, "[A]", "y=2".
    if (!Trim(lines_.back().text).empty()) lines_.push_back(Classify("", newline_));
  }
  lines_.push_back(Classify("[" + std::string(Trim(section)) + "]", newline_));
  lines_.push_back(std::move(entry));
  return true;
}

// Drops every duplicate, in all sections of that name; removing just the first would let Get
// return the next one.
void IniDocument::DeleteKey(std::string_view section, std::string_view key) {
  const auto owners = SectionOfLines();
  std::vector<bool> drop(lines_.size(), false);
  for (std::size_t i = 0; i < lines_.size(); ++i)
    drop[i] = lines_[i].kind == Kind::Entry && InSection(owners, i, section) &&
              EqualNoCase(lines_[i].name, Trim(key));
  RemoveLines(drop);
}

void IniDocument::DeleteSection(std::string_view section) {
  const auto owners = SectionOfLines();
  std::vector<bool> drop(lines_.size(), false);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const long owner = owners[i];
    // The header is its own owner and goes too, along with comments and blank lines up to the next
    // header.
    drop[i] =
        owner >= 0 && EqualNoCase(lines_[static_cast<std::size_t>(owner)].name, Trim(section));
  }
  RemoveLines(drop);
}

// Decisions are made first and lines removed afterwards: a line's section is read
// from its header, which must not have moved yet.
void IniDocument::RemoveLines(const std::vector<bool>& drop) {
  std::vector<Line> kept;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (!drop[i]) kept.push_back(std::move(lines_[i]));
  lines_ = std::move(kept);
}

std::optional<IniDocument> LoadWinIni() {
  const std::string path = WinIniPath();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file or folder counts as empty. Other errors must reach the caller, or an
    // unreadable file could be replaced by a nearly empty one.
    if (errno == ENOENT || errno == ENOTDIR) return IniDocument{};
    return std::nullopt;
  }
  std::string text;
  char chunk[16384];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
    if (text.size() > kMaxWinIniBytes) {
      ok = false;
      break;
    }
  }
  close(fd);
  if (!ok) return std::nullopt;
  return IniDocument::Parse(text);
}

bool SaveWinIni(const IniDocument& document) {
  const std::string folder = SettingsFolder();
  if (!MakeFolders(folder)) return false;
  const std::string path = WinIniPath();
  // A rename cannot cross file systems, hence the same folder. mkstemp fills in the X's in place,
  // so temp then holds the real name for rename and unlink.
  std::string temp = folder + "/.WIN.INI.XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  struct stat old {};
  // mkstemp gives the owner alone access, so the old file's mode is carried over, or 0644 for a
  // new one.
  const mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  // The data must reach the disk before the rename, or a crash could leave WIN.INI naming an
  // incomplete file.
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, document.Serialise()) && fsync(fd) == 0;
  // close comes first in the condition so that it runs even after a failure.
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);  // makes the rename itself durable; a failure here loses nothing
    close(dir);
  }
  return true;
}

// WIN.INI itself could not carry the lock, since each save replaces it with another file. `edit`
// must not call UpdateWinIni: the inner call opens the folder anew and would wait forever for the
// lock the outer one holds.
bool UpdateWinIni(const std::function<bool(IniDocument&)>& edit) {
  const std::string folder = SettingsFolder();
  if (!MakeFolders(folder)) return false;
  // The folder itself carries the lock: no lock file is left behind.
  const int lock = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0) return false;
  while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  bool ok = false;
  if (auto doc = LoadWinIni()) {  // never overwrite a file we could not read
    const std::string before = doc->Serialise();
    if (edit(*doc)) ok = doc->Serialise() == before || SaveWinIni(*doc);
  }
  close(lock);  // releases the lock
  return ok;
}

}  // namespace platform::kernel
