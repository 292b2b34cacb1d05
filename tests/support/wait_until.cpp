/*
 * Polls a condition on the steady clock until it holds or time runs out.
 */
#include "tests/support/wait_until.h"

#include <thread>

namespace harness {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::microseconds every) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    // With 5 ms left and 20 ms between checks, it sleeps only 5.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(every, end - now));
  }
}

}  // namespace harness
