/*
 * Starts child programs, polls or ends them by process id, and runs shell lines with DISPLAY
 * exported. Spawn returns the id that Exited, Stop and Kill take, and those three do nothing for
 * an id of zero or less. An Exited that returns true has reaped the child, so a second call for
 * that id returns false.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "tests/support/wait_until.h"

namespace harness {

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& log, const std::string& cwd, int keep_fd) {
  const pid_t pid = fork();
  // The parent leaves here, also with -1 when fork failed; the rest runs in the child.
  if (pid != 0) return pid;
  for (const std::string& e : env) {
    const std::size_t eq = e.find('=');
    if (eq != std::string::npos) setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
  }
  const int null = open("/dev/null", O_RDWR);
  const int out = log.empty() ? null : open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  dup2(null, 0);
  dup2(out, 1);
  dup2(out, 2);
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keep_fd) close(fd);
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // Reached only when execvp failed; _exit skips the exit handlers and stdio buffers copied from
  // the parent.
  _exit(127);
}

bool Exited(pid_t pid, int* code) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, WNOHANG) != pid) return false;
  // A child ended by SIGKILL gives 128 + 9 = 137.
  if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

void Stop(pid_t pid) {
  if (pid <= 0 || Exited(pid)) return;
  kill(pid, SIGTERM);
  if (WaitUntil([&] { return Exited(pid); }, std::chrono::seconds(1),
                std::chrono::milliseconds(25)))
    return;
  Kill(pid, SIGKILL);
}

void Kill(pid_t pid, int signal) {
  if (pid <= 0) return;
  kill(pid, signal);
  int status = 0;
  waitpid(pid, &status, 0);
}

std::string Quote(const std::string& text) {
  std::string q = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the word, adds \' and reopens
  // it: it's becomes 'it'\''s'.
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

namespace {
std::string Line(const std::string& display, const std::string& command, const std::string& env) {
  // Exported rather than prefixed, so the variables reach each program of a compound command.
  return "export DISPLAY=" + display + (env.empty() ? "" : " " + env) + "; " + command;
}
}  // namespace

int Shell(const std::string& display, const std::string& command, const std::string& env) {
  const int status = std::system(Line(display, command, env).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellOutput(const std::string& display, const std::string& command,
                        const std::string& env) {
  std::string out;
  if (FILE* f = popen(Line(display, command, env).c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    pclose(f);
  }
  return out;
}

}  // namespace harness
