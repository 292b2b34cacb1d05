// Ending the process the way a signal would end it, so that whoever waits for it (a shell, a
// session manager) sees "killed by SIGTERM" rather than an ordinary exit.
#pragma once

namespace platform::host {

// Restores the signal's default action, unblocks it and raises it; exits with 128 + signo
// should it return. Uses only calls that are safe in a signal handler.
[[noreturn]] void EndBySignal(int signo);

}  // namespace platform::host
