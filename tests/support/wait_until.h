// Waiting for something to happen, with a deadline: the tests and benchmarks that drive real
// programs ask again and again instead of sleeping for a guessed time.
#pragma once

#include <chrono>
#include <functional>

namespace harness {

// Asks `condition` until it holds or `timeout` has passed, `every` apart; true when it held.
// It is asked at least once, and once more at the deadline.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::microseconds every = std::chrono::milliseconds(20));

}  // namespace harness
