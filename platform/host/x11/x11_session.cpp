// The signals that end a program: SIGTERM (the desktop's logout after its session manager,
// a service manager, kill) and SIGHUP (the terminal or the session went away). The first one
// reaches the event loop through a pipe and becomes a Terminate event, which the platform
// turns into the end of the session (the windows are told, the editor keeps its unsaved work)
// before the program ends. Nothing may keep the program alive after it: a second signal, or
// a program that has not ended within a few seconds (busy, or stuck where no event is read),
// ends it the way the signal would have ended it without us.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/host/x11/x11_state.h"

namespace platform::host::x11 {
namespace {

// How long the program has, after the first signal, to end by itself.
constexpr unsigned kGraceSeconds = 3;

int g_signal_pipe[2] = {-1, -1};
int g_signal_users = 0;  // hosts alive; the handlers stay while any is
struct sigaction g_old_term {
}, g_old_hup{}, g_old_alarm{};

// The first signal, from its arrival on; 0 before.
volatile sig_atomic_t g_ending_signal = 0;

// Only calls that are safe in a signal handler.
void EndNow(int signo) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(signo, &sa, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signo);
  _exit(128 + signo);
}

void OnGraceOver(int /*signo*/) { EndNow(g_ending_signal ? g_ending_signal : SIGTERM); }

void OnSignal(int signo) {
  if (g_ending_signal) EndNow(signo);
  g_ending_signal = signo;
  struct sigaction sa {};
  sa.sa_handler = OnGraceOver;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGALRM, &sa, nullptr);
  alarm(kGraceSeconds);
  if (g_signal_pipe[1] >= 0) {
    const auto c = static_cast<unsigned char>(signo);
    [[maybe_unused]] ssize_t n = write(g_signal_pipe[1], &c, 1);
  }
}

}  // namespace

void InstallSignalHandlers() {
  if (g_signal_users++ > 0) return;
  if (pipe(g_signal_pipe) != 0) {
    g_signal_pipe[0] = g_signal_pipe[1] = -1;
    return;  // without the pipe the signals keep their own action: they still end us
  }
  for (int fd : g_signal_pipe) {
    fcntl(fd, F_SETFL, O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  g_ending_signal = 0;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaddset(&sa.sa_mask, SIGHUP);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, &g_old_term);
  sigaction(SIGHUP, &sa, &g_old_hup);
  sigaction(SIGALRM, nullptr, &g_old_alarm);
  // A program started with these signals blocked (its parent's mask is inherited) would
  // otherwise never hear them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void RemoveSignalHandlers() {
  if (g_signal_users == 0 || --g_signal_users > 0 || g_signal_pipe[0] < 0) return;
  // A program that is ending because of a signal keeps the handlers and the grace timer to
  // the last: a second signal or a stuck release still ends it.
  if (g_ending_signal) return;
  sigaction(SIGTERM, &g_old_term, nullptr);
  sigaction(SIGHUP, &g_old_hup, nullptr);
  sigaction(SIGALRM, &g_old_alarm, nullptr);
  close(g_signal_pipe[0]);
  close(g_signal_pipe[1]);
  g_signal_pipe[0] = g_signal_pipe[1] = -1;
}

int SignalPipeReadEnd() { return g_signal_pipe[0]; }

int TakeSignal() {
  if (g_signal_pipe[0] < 0) return 0;
  unsigned char buffer[16];
  const ssize_t n = read(g_signal_pipe[0], buffer, sizeof buffer);
  return n > 0 ? buffer[0] : 0;
}

}  // namespace platform::host::x11
