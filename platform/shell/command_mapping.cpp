#include "platform/shell/command_mapping.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/kernel/name_space.h"

namespace platform::shell {

namespace fs = std::filesystem;

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Splits at spaces; double quotes keep a run together and are removed.
std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i >= text.size()) break;
    std::string word;
    bool quoted = false;
    while (i < text.size() && (quoted || !IsSpace(text[i]))) {
      if (text[i] == '"') {
        quoted = !quoted;
      } else {
        word += text[i];
      }
      ++i;
    }
    words.push_back(std::move(word));
  }
  return words;
}

bool IsExecutableFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// Folders of a build tree where the build keeps its programs, each in a folder of its own
// (editor/, viewer/shell/, tools/ombrel-convert/): two levels below the tree's top.
void AddBuildTreeFolders(const fs::path& tree, const fs::path& self_dir,
                         std::vector<fs::path>& folders) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(tree, ec)) {
    if (!entry.is_directory(ec) || entry.path().filename() == "CMakeFiles") continue;
    if (entry.path() != self_dir) folders.push_back(entry.path());
    std::error_code inner;
    for (const auto& sub : fs::directory_iterator(entry.path(), inner))
      if (sub.is_directory(inner) && sub.path().filename() != "CMakeFiles" &&
          sub.path() != self_dir)
        folders.push_back(sub.path());
  }
}

std::vector<fs::path> ProgramFolders() {
  std::vector<fs::path> folders;
  if (const char* list = std::getenv("GLINTMARK_OMBREL_PROGRAMS"); list) {
    std::string_view rest = list;
    while (!rest.empty()) {
      std::size_t colon = rest.find(':');
      std::string_view one = rest.substr(0, colon);
      if (!one.empty() && one.front() == '/') folders.emplace_back(std::string(one));
      if (colon == std::string_view::npos) break;
      rest = rest.substr(colon + 1);
    }
  }
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && self.has_parent_path()) {
    // Installed programs lie side by side in the prefix's bin folder.
    fs::path dir = self.parent_path();
    folders.push_back(dir);
    fs::path tree = dir.parent_path();
    // In a build tree (whose top holds CMakeCache.txt) the programs live in folders one or
    // two levels below the top.
    for (int up = 0; up < 2 && !tree.empty(); ++up, tree = tree.parent_path()) {
      if (fs::exists(tree / "CMakeCache.txt", ec)) {
        AddBuildTreeFolders(tree, dir, folders);
        break;
      }
      if (tree == tree.root_path()) break;
    }
  }
#ifdef GLINTMARK_OMBREL_INSTALL_BINDIR
  // The install prefix the build was made for.
  folders.emplace_back(GLINTMARK_OMBREL_INSTALL_BINDIR);
#endif
  return folders;
}

// The file name of a DOS or host path, without its folder.
std::string_view BaseName(std::string_view path) {
  std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string OwnProgram(std::string_view dos_program) {
  std::string name = Lower(BaseName(dos_program));
  for (std::string_view ext : {".exe", ".com"})
    if (name.size() > ext.size() && name.ends_with(ext)) name.resize(name.size() - ext.size());
  if (name.empty() || name == "." || name == "..") return "";
  for (const fs::path& folder : ProgramFolders())
    if (IsExecutableFile(folder / name)) return (folder / name).string();
  return "";
}

bool HasDriveLetter(std::string_view s) {
  return s.size() >= 3 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':' &&
         (s[2] == '\\' || s[2] == '/');
}

// The host path of a DOS name. A name on a mapped drive whose folders do not exist (yet)
// still becomes a path in that drive's folder, as typed; a name on no drive stays as written.
std::string ResolveOrKeep(const std::string& dos_name) {
  kernel::Resolution r = kernel::ResolveDosPath(dos_name);
  if (r.name) return r.name->host_path;
  if (!HasDriveLetter(dos_name)) return dos_name;
  const int drive = std::toupper(static_cast<unsigned char>(dos_name[0])) - 'A';
  const std::optional<std::string> folder = kernel::DriveFolder(drive);
  if (!folder || folder->empty()) return dos_name;
  std::string rest = dos_name.substr(3);
  for (char& c : rest)
    if (c == '\\') c = '/';
  for (std::string_view part : {"/../", "/./"})
    if (("/" + rest + "/").find(part) != std::string::npos) return dos_name;
  return *folder == "/" ? "/" + rest : *folder + "/" + rest;
}

bool NamesExistingFile(const std::string& dos_name) {
  kernel::Resolution r = kernel::ResolveDosPath(dos_name);
  return r.name && r.name->exists && !r.name->is_directory;
}

struct SplitCommand {
  std::string program;
  std::string_view rest;
};

SplitCommand SplitProgram(std::string_view text) {
  std::size_t b = 0;
  while (b < text.size() && IsSpace(text[b])) ++b;
  text = text.substr(b);
  if (text.empty()) return {};
  if (text.front() == '"') {
    std::size_t close = text.find('"', 1);
    if (close == std::string_view::npos) return {std::string(text.substr(1)), {}};
    return {std::string(text.substr(1, close - 1)), text.substr(close + 1)};
  }
  // The longest prefix ending before a space that names an existing file.
  std::size_t first_end = text.size();
  for (std::size_t i = 0; i < text.size(); ++i)
    if (IsSpace(text[i])) {
      first_end = i;
      break;
    }
  std::size_t best = first_end;
  for (std::size_t i = text.size(); i > first_end; --i) {
    if (i < text.size() && !IsSpace(text[i])) continue;
    std::string_view prefix = text.substr(0, i);
    if (IsSpace(prefix.back())) continue;
    if (NamesExistingFile(std::string(prefix))) {
      best = i;
      break;
    }
  }
  return {std::string(text.substr(0, best)), text.substr(best)};
}

}  // namespace

std::vector<std::string> MapDosCommandLine(std::string_view command_line) {
  SplitCommand split = SplitProgram(command_line);
  if (split.program.empty()) return {};
  std::vector<std::string> argv;
  std::string own = OwnProgram(split.program);
  argv.push_back(own.empty() ? ResolveOrKeep(split.program) : own);
  for (std::string& word : SplitWords(split.rest))
    argv.push_back(HasDriveLetter(word) ? ResolveOrKeep(word) : word);
  return argv;
}

bool CommandLineResolves(std::string_view command_line) {
  SplitCommand split = SplitProgram(command_line);
  if (split.program.empty()) return false;
  return !OwnProgram(split.program).empty() || NamesExistingFile(split.program);
}

std::string DefaultItemName(std::string_view command_line) {
  SplitCommand split = SplitProgram(command_line);
  std::string_view name = BaseName(split.program);
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

}  // namespace platform::shell
