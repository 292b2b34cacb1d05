// The frames the host asked the X server for, one window's, to tell what a ConfigureNotify
// reports: the answer to the latest request, a late answer to an earlier one (a newer
// request is still on its way, so reporting it would undo that request), or a frame the
// user or the window manager chose.
#pragma once

#include <cstddef>
#include <vector>

namespace platform::host::x11 {

// A window's place on the root, in host pixels.
struct HostFrame {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const HostFrame&) const = default;
};

class FrameRequests {
 public:
  enum class Answer {
    kEarlier,  // reflects the window before the latest request: drop it
    kLatest,   // the latest request's own answer
    kOther,    // a frame nobody here asked for (or the window manager's change to one)
  };

  // A request for `frame`, sent as the request numbered `serial`.
  void Asked(const HostFrame& frame, unsigned long serial);

  // Sorts out a reported frame. `serial` is the event's: the number of the last request of
  // ours the server had taken when it made the event. `position_known` is false when the
  // report gives the size alone (a window inside a window manager's frame learns only its
  // place in that frame): the position is then not compared.
  Answer Classify(const HostFrame& reported, unsigned long serial, bool position_known);

  // Whether a request has had no answer yet.
  bool Outstanding() const { return !requests_.empty() && !requests_.back().answered; }

 private:
  struct Request {
    HostFrame frame;
    unsigned long serial = 0;
    bool answered = false;  // kept: a window manager may answer one request twice
  };
  static constexpr std::size_t kKept = 16;
  std::vector<Request> requests_;  // oldest first
};

}  // namespace platform::host::x11
