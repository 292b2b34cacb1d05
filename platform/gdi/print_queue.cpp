// The print queues through the spooler's commands, each started directly with an argument
// vector (no shell), its input empty and its output read back or dropped.
#include "platform/gdi/print_queue.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/core/code_page.h"

extern char** environ;

namespace platform::gdi {
namespace {

// How long a command may take before it is stopped: listing the queues is quick, and a job
// handed over is copied to the spooler before `lp` returns.
constexpr int kQueryTimeoutMs = 10'000;
constexpr int kSubmitTimeoutMs = 120'000;
constexpr std::size_t kMaxOutput = 1 << 16;

// True when `name` is an executable file in one of the PATH folders.
bool OnPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest(path);
  while (true) {
    std::size_t colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    if (!folder.empty()) {
      std::string candidate = std::string(folder) + "/" + name;
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0)
        return true;
    }
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// The environment with the messages of the C locale, so that output can be read back.
std::vector<std::string> PlainEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view v(*e);
    if (v.starts_with("LC_ALL=") || v.starts_with("LANGUAGE=")) continue;
    env.emplace_back(v);
  }
  env.emplace_back("LC_ALL=C");
  return env;
}

int MsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Runs the command found on PATH with exactly these arguments and returns its exit status,
// or nothing when it could not start, was killed, or ran out of time. Its standard output is
// kept in `output` when asked for, up to a limit, and dropped otherwise.
std::optional<int> Run(const std::vector<std::string>& args, const std::vector<std::string>* env,
                       std::string* output, int timeout_ms) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (env) {
    for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  // The program's own descriptors (its display connection, open files) stay with it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  int spawned =
      ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return std::nullopt;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int read_fd = pipe_fds[0];
  int status = 0;
  bool exited = false, timed_out = false;
  while (!exited) {
    if (read_fd >= 0) {
      pollfd pfd{read_fd, POLLIN, 0};
      int ready = ::poll(&pfd, 1, std::min(MsLeft(deadline), 50));
      if (ready > 0) {
        char buf[4096];
        ssize_t n = ::read(read_fd, buf, sizeof buf);
        if (n > 0 && output && output->size() < kMaxOutput)
          output->append(buf, static_cast<std::size_t>(n));
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
          ::close(read_fd);
          read_fd = -1;
        }
      }
    } else {
      ::poll(nullptr, 0, std::min(MsLeft(deadline), 20));
    }
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) exited = true;
    if (!exited && MsLeft(deadline) == 0) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      timed_out = exited = true;
    }
  }
  // What the command wrote just before it ended.
  if (read_fd >= 0) {
    char buf[4096];
    ssize_t n;
    ::fcntl(read_fd, F_SETFL, O_NONBLOCK);
    while ((n = ::read(read_fd, buf, sizeof buf)) > 0)
      if (output && output->size() < kMaxOutput) output->append(buf, static_cast<std::size_t>(n));
    ::close(read_fd);
  }
  if (timed_out || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return std::string(s);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The output of an `lpstat` query in the C locale, or nothing when it failed.
std::optional<std::string> Lpstat(const char* option) {
  const std::vector<std::string> env = PlainEnvironment();
  std::string out;
  auto status = Run({"lpstat", option}, &env, &out, kQueryTimeoutMs);
  if (!status || *status != 0) return std::nullopt;
  return out;
}

// The spooler takes job titles as UTF-8 text of one line; the programs' text is in the
// platform's code page.
std::string JobTitle(std::string_view title) {
  std::string line(title);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return core::CodePageToUtf8(line);
}

}  // namespace

std::string FindPrintQueue(const std::string& device) {
  if (!OnPath("lp") || !OnPath("lpstat")) return "";
  // `lpstat -e` names one queue a line.
  if (auto queues = Lpstat("-e"); queues && !Trim(device).empty()) {
    std::istringstream lines(*queues);
    for (std::string line; std::getline(lines, line);) {
      std::string name = Trim(line);
      if (!name.empty() && SameIgnoringCase(name, Trim(device))) return name;
    }
  }
  // "system default destination: NAME", or "no system default destination".
  if (auto answer = Lpstat("-d")) {
    constexpr std::string_view kLead = "system default destination:";
    std::istringstream lines(*answer);
    for (std::string line; std::getline(lines, line);)
      if (std::string_view(line).starts_with(kLead))
        return Trim(std::string_view(line).substr(kLead.size()));
  }
  return "";
}

bool SubmitToPrintQueue(const std::string& queue, const std::string& title,
                        const std::filesystem::path& file) {
  if (queue.empty()) return false;
  // "--" ends the options: the file name is taken as a file whatever it starts with.
  auto status = Run({"lp", "-d", queue, "-t", JobTitle(title), "--", file.string()}, nullptr,
                    nullptr, kSubmitTimeoutMs);
  return status && *status == 0;
}

}  // namespace platform::gdi
