// The signals that end a program: SIGTERM (the desktop's logout after its session manager,
// a service manager, kill) and SIGHUP (the terminal or the session went away). The first one
// reaches the event loop through a pipe and becomes a Terminate event, which the platform
// turns into the end of the session (the windows are told, the editor keeps its unsaved work)
// before the program ends. Nothing may keep the program alive after it: a second signal, or
// a program that has not ended within a few seconds (busy, or stuck where no event is read),
// ends it the way the signal would have ended it without us.
//
// A desktop with a session manager (XSMP) asks first at logout: its save-yourself with a
// shutdown, when it lets the program talk to the user, becomes a SessionEnd event (the
// windows may ask their questions and refuse), and the windows' answer goes back to it; its
// die message ends the program as SIGTERM does.
#include <X11/SM/SMlib.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/end_by_signal.h"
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

void OnGraceOver(int /*signo*/) { EndBySignal(g_ending_signal ? g_ending_signal : SIGTERM); }

void OnSignal(int signo) {
  if (g_ending_signal) EndBySignal(signo);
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

SmcConn Connection(const State& s) { return static_cast<SmcConn>(s.session_manager); }

void OnInteract(SmcConn /*conn*/, SmPointer data) {
  State& s = *static_cast<State*>(data);
  s.session_answer_due = true;
  Event e;
  e.type = EventType::SessionEnd;
  e.time_ms = s.Now();
  s.Queue(e);
}

void OnSaveYourself(SmcConn conn, SmPointer data, int /*save_type*/, Bool shutdown,
                    int interact_style, Bool /*fast*/) {
  // Only the end of the session is the windows' business; their state is not kept between
  // sessions, so a checkpoint is done at once. Without leave to talk to the user, the end
  // comes with the die message, which cannot be refused.
  if (shutdown && interact_style == SmInteractStyleAny &&
      SmcInteractRequest(conn, SmDialogNormal, OnInteract, data))
    return;
  SmcSaveYourselfDone(conn, True);
}

void OnDie(SmcConn /*conn*/, SmPointer data) {
  State& s = *static_cast<State*>(data);
  Event e;
  e.type = EventType::Terminate;
  e.signal_number = SIGTERM;
  e.time_ms = s.Now();
  s.Queue(e);
}

void OnNothing(SmcConn /*conn*/, SmPointer /*data*/) {}

// A session manager that goes away must not end the program (the library's own handler
// would exit): the next read reports it, and the connection is closed.
void OnIceIoError(IceConn /*conn*/) {}

// The properties every client must give: how to start it again, and whose it is.
void SetClientProperties(SmcConn conn) {
  char exe[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string program = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : "glintmark-ombrel";
  std::string user = std::to_string(getuid());
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) user = pw->pw_name;
  char restart_style = SmRestartIfRunning;
  SmPropValue program_value{static_cast<int>(program.size()), program.data()};
  SmPropValue user_value{static_cast<int>(user.size()), user.data()};
  SmPropValue style_value{1, &restart_style};
  char kProgram[] = SmProgram, kRestart[] = SmRestartCommand, kClone[] = SmCloneCommand,
       kUser[] = SmUserID, kStyle[] = SmRestartStyleHint;
  char kArray[] = SmARRAY8, kList[] = SmLISTofARRAY8, kCard[] = SmCARD8;
  SmProp props[] = {{kProgram, kArray, 1, &program_value},
                    {kRestart, kList, 1, &program_value},
                    {kClone, kList, 1, &program_value},
                    {kUser, kArray, 1, &user_value},
                    {kStyle, kCard, 1, &style_value}};
  SmProp* list[] = {&props[0], &props[1], &props[2], &props[3], &props[4]};
  SmcSetProperties(conn, 5, list);
}

}  // namespace

void State::OpenSessionManager() {
  const char* where = std::getenv("SESSION_MANAGER");
  if (!where || !*where || session_manager) return;
  IceSetIOErrorHandler(OnIceIoError);
  SmcCallbacks callbacks{};
  callbacks.save_yourself.callback = OnSaveYourself;
  callbacks.save_yourself.client_data = this;
  callbacks.die.callback = OnDie;
  callbacks.die.client_data = this;
  callbacks.save_complete.callback = OnNothing;
  callbacks.shutdown_cancelled.callback = OnNothing;
  char* client_id = nullptr;
  char error[256] = {};
  SmcConn conn = SmcOpenConnection(nullptr, nullptr, SmProtoMajor, SmProtoMinor,
                                   SmcSaveYourselfProcMask | SmcDieProcMask |
                                       SmcSaveCompleteProcMask | SmcShutdownCancelledProcMask,
                                   &callbacks, nullptr, &client_id, sizeof error, error);
  if (!conn) return;  // no session manager to be had: the signals still end the program
  session_manager = conn;
  SetClientProperties(conn);
  if (client_id) {
    const Atom id = XInternAtom(display, "SM_CLIENT_ID", False);
    XChangeProperty(display, helper, id, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(client_id),
                    static_cast<int>(std::strlen(client_id)));
    XChangeProperty(display, helper, XInternAtom(display, "WM_CLIENT_LEADER", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&helper), 1);
    std::free(client_id);
  }
}

void State::CloseSessionManager() {
  if (!session_manager) return;
  SmcCloseConnection(Connection(*this), 0, nullptr);
  session_manager = nullptr;
  session_answer_due = false;
}

int State::SessionManagerFd() const {
  if (!session_manager) return -1;
  return IceConnectionNumber(SmcGetIceConnection(Connection(*this)));
}

void State::ProcessSessionManager() {
  if (!session_manager) return;
  if (IceProcessMessages(SmcGetIceConnection(Connection(*this)), nullptr, nullptr) ==
      IceProcessMessagesIOError)
    CloseSessionManager();  // it went away: nobody asks any more
}

void X11Host::SessionEndAnswered(bool may_end) {
  State& s = *s_;
  if (!s.session_manager || !s.session_answer_due) return;
  s.session_answer_due = false;
  SmcInteractDone(Connection(s), may_end ? False : True);
  SmcSaveYourselfDone(Connection(s), True);
  IceFlush(SmcGetIceConnection(Connection(s)));
}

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
