#include "platform/host/x11/frame_requests.h"

namespace platform::host::x11 {

void FrameRequests::Asked(const HostFrame& frame, unsigned long serial) {
  requests_.push_back(Request{frame, serial, false});
  // A window manager that merges or refuses requests leaves some unanswered for good.
  if (requests_.size() > kKept) requests_.erase(requests_.begin());
}

FrameRequests::Answer FrameRequests::Classify(const HostFrame& reported, unsigned long serial,
                                              bool position_known) {
  if (requests_.empty()) return Answer::kOther;
  // Made before the server took the latest request: whoever moved the window then, that
  // request replaces it (a request sets position and size both), and its answer follows.
  if (serial < requests_.back().serial) return Answer::kEarlier;
  // Under a window manager the answers follow our requests, later than the server took
  // them: a report with a frame asked for earlier is the late answer to that request.
  for (std::size_t i = requests_.size(); i-- > 0;) {
    const HostFrame& asked = requests_[i].frame;
    const bool same = asked.width == reported.width && asked.height == reported.height &&
                      (!position_known || (asked.x == reported.x && asked.y == reported.y));
    if (!same) continue;
    requests_.erase(requests_.begin(), requests_.begin() + static_cast<std::ptrdiff_t>(i));
    requests_.front().answered = true;
    return requests_.size() == 1 ? Answer::kLatest : Answer::kEarlier;
  }
  return Answer::kOther;
}

}  // namespace platform::host::x11
