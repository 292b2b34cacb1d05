// The one error of the resource compiler: a message tied to a file and a line, printed as
// "file:line: message" so that editors and build logs can jump to it.
#pragma once

#include <stdexcept>
#include <string>

namespace rc {

class CompileError : public std::runtime_error {
 public:
  CompileError(const std::string& file, int line, const std::string& message)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + message),
        file_(file),
        line_(line),
        message_(message) {}

  const std::string& File() const { return file_; }
  int Line() const { return line_; }
  const std::string& Message() const { return message_; }

 private:
  std::string file_;
  int line_;
  std::string message_;
};

}  // namespace rc
