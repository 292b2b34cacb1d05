/*
 * Ends the process by a signal; the default action is set before unblocking, so an instance
 * already pending cannot reach the old handler.
 */
#include "platform/host/end_by_signal.h"

#include <signal.h>
#include <unistd.h>

namespace platform::host {

void EndBySignal(int signo) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signo);
  _exit(128 + signo);
}

}  // namespace platform::host
