// Other programs started by a test or a benchmark: each is a child of ours, known by its
// process id, and ended by it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace harness {

// Starts `args` (found on PATH) with `env` ("NAME=value") added to ours. Standard input is
// /dev/null; its output goes to `log` (appended) or to /dev/null; it runs in `cwd` when one
// is given; `keep_fd` stays open in it. Returns its process id, or -1.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
            const std::string& log = "", const std::string& cwd = "", int keep_fd = -1);
// Ends a child politely (SIGTERM), then for sure after a second, and reaps it.
void Stop(pid_t pid);
// Sends `signal` and waits until the child has ended.
void Kill(pid_t pid, int signal);
// True once the child has ended (it is reaped then), with its exit code, or 128 + the signal
// that ended it.
bool Exited(pid_t pid, int* code = nullptr);

// A shell command line with DISPLAY set (and `env`, "NAME=value ..." exported before it):
// its exit status, or what it wrote to its standard output.
int Shell(const std::string& display, const std::string& command, const std::string& env = "");
std::string ShellOutput(const std::string& display, const std::string& command,
                        const std::string& env = "");
// `text` as one word of a shell command line.
std::string Quote(const std::string& text);

}  // namespace harness
