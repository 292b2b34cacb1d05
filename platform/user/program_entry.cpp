// main() of the programs: installs the host (the desktop's X11 display, or the headless
// screen when GLINTMARK_OMBREL_HOST=headless), then runs the program's WinMain with the
// command-line arguments joined by spaces (in the platform's code page), and returns its
// exit code. A program ended by a signal ends the way the signal would have ended it, once
// its windows have been told.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/code_page.h"
#include "platform/host/end_by_signal.h"
#include "platform/host/headless/headless_host.h"
#include "platform/user.h"
#include "platform/user/session_end.h"
#include "platform/user/test_session.h"
#ifdef HAVE_X11_HOST
#include "platform/host/x11/x11_host.h"
#endif

namespace {

// After WM_ENDSESSION: the host lets go of the desktop (its windows leave the screen, its
// entries of the shared palette are freed), then the signal takes its own course.
void EndForSignal(int signal_number) {
  platform::host::ReleaseHost();
  std::fflush(nullptr);
  platform::host::EndBySignal(signal_number);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace platform;
  user::SetProgramEnd(EndForSignal);
  const char* mode = std::getenv("GLINTMARK_OMBREL_HOST");
  if (mode && std::strcmp(mode, "headless") == 0) {
    std::unique_ptr<host::HeadlessHost> headless =
        host::CreateHeadlessHost(host::ScreenInfoFromEnvironment());
    user::LetHeadlessHostSeePendingWork(*headless);
    host::InstallHost(std::move(headless));
  } else {
#ifdef HAVE_X11_HOST
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
      std::string error;
      std::unique_ptr<host::Host> x11 = host::CreateX11Host(error);
      if (!x11) {
        // The host's error names the display already.
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
      host::InstallHost(std::move(x11));
    }
#endif
    if (!host::HasHost()) {
      std::fputs("no X11 display: set DISPLAY, or run under xvfb-run\n", stderr);
      return 1;
    }
  }
  // The arguments are the host's UTF-8; the program reads the platform's code page.
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += core::Utf8ToCodePage(argv[i]);
  }
  int code = WinMain(user::ProgramInstance(), 0, command_line.data(), SW_SHOWNORMAL);
  user::ResetWindowManager();
  host::ReleaseHost();
  return code;
}
