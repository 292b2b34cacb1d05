// Posts WM_COMMAND with a command number to a top-level window of a running program of this
// platform, found by window class or by title (either compared without regard to case):
//
//   glintmark-ombrel-send CLASS NUMBER
//   glintmark-ombrel-send --title TITLE NUMBER
//
// Exit codes: 0 posted, 1 no such window (or it could not be reached), 2 bad arguments.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/user.h"

namespace {

int Usage() {
  std::fputs(
      "usage: glintmark-ombrel-send CLASS NUMBER\n"
      "       glintmark-ombrel-send --title TITLE NUMBER\n"
      "Posts the command NUMBER (0 to 65535) to a running program's window.\n",
      stderr);
  return 2;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
  // The platform hands the arguments over joined by spaces: the number is the last word,
  // and a title is everything between --title and it.
  const std::string line = Trim(command_line ? command_line : "");
  const auto split = line.find_last_of(' ');
  if (split == std::string::npos) return Usage();
  const std::string number = line.substr(split + 1);
  std::string target = Trim(line.substr(0, split));
  bool by_title = false;
  if (target.rfind("--title ", 0) == 0 || target.rfind("-t ", 0) == 0) {
    by_title = true;
    target = Trim(target.substr(target.find(' ') + 1));
  }
  if (target.empty() || target[0] == '-' || number.empty() || number.size() > 5) return Usage();
  for (char c : number)
    if (!std::isdigit(static_cast<unsigned char>(c))) return Usage();
  const unsigned long command = std::strtoul(number.c_str(), nullptr, 10);
  if (command > 0xFFFF) return Usage();

  HWND window =
      by_title ? FindWindow(nullptr, target.c_str()) : FindWindow(target.c_str(), nullptr);
  if (!window) {
    std::fprintf(stderr, "glintmark-ombrel-send: no window %s \"%s\" is running\n",
                 by_title ? "titled" : "of class", target.c_str());
    return 1;
  }
  if (!PostMessage(window, WM_COMMAND, static_cast<WPARAM>(command), 0)) {
    std::fprintf(stderr, "glintmark-ombrel-send: the window \"%s\" could not be reached\n",
                 target.c_str());
    return 1;
  }
  return 0;
}
