// A temporary folder tree for the kernel tests, removed with everything in it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kernel_test {

// Makes a uniquely named folder on construction and deletes it recursively on destruction, so a
// test's files last as long as the object. The other methods take names relative to that folder
// and go through Path, which joins them to root_ with a slash. Copying is deleted because two
// owners would both remove the same tree.
class TempTree {
 public:
  TempTree() {
    // mkdtemp fills in the six X in place, so the pattern has to be a writable string, not a
    // literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "kernelXXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  ~TempTree() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  void Write(const std::string& relative, const std::string& contents) const {
    const auto path = std::filesystem::path(Path(relative));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
  }
  void MakeDir(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
  }
  std::string Read(const std::string& relative) const {
    std::string text;
    if (std::FILE* f = std::fopen(Path(relative).c_str(), "rb")) {
      char chunk[4096];
      std::size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
      std::fclose(f);
    }
    return text;
  }
  bool Exists(const std::string& relative) const {
    // symlink_status does not follow links, so a dangling link still counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(Path(relative)));
  }
  // Names in a folder, for checks that no temporary file was left behind.
  std::size_t CountEntries(const std::string& relative) const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Path(relative))) ++n;
    return n;
  }

 private:
  std::string root_;
};

}  // namespace kernel_test
