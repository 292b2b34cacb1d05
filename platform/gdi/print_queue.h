// The desktop's print queues (the print spooler's `lp` and `lpstat` commands): which queue a
// printer's documents go to, and handing a document to it.
#pragma once

#include <filesystem>
#include <string>

namespace platform::gdi {

// The queue for the printer a program calls `device`: the queue of that name, letter case
// ignored, else the spooler's default queue. Empty when there is neither, or when the
// spooler's commands are not installed.
std::string FindPrintQueue(const std::string& device);

// Hands `file` to `queue` as a job titled `title` (the programs' Latin-1 text; control
// characters become spaces). The title is passed as one argument of
// its own, never through a shell, so no title can become an option or a command. True when
// the spooler took the job.
bool SubmitToPrintQueue(const std::string& queue, const std::string& title,
                        const std::filesystem::path& file);

}  // namespace platform::gdi
