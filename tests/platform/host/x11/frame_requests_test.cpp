// Telling the server's and the window manager's reports of a window's frame apart: late
// answers to earlier requests, the latest request's answer, and frames chosen by others.
#include "platform/host/x11/frame_requests.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::host::x11::FrameRequests;
using platform::host::x11::HostFrame;
using Answer = FrameRequests::Answer;

// kA, kB and kC differ only in height, and kMoved has kC's size at another position, so a report
// with only the size known can still match one of them. kUser shares neither size nor position
// with the rest.
constexpr HostFrame kA{10, 10, 200, 100}, kB{10, 10, 200, 140}, kC{10, 10, 200, 180},
    kMoved{300, 40, 200, 180}, kUser{50, 60, 320, 240};

struct Step {
  bool ask;  // a request, else a report
  HostFrame frame;
  // For a request, its own X serial; for a report, the last request the server had processed when
  // it sent the event.
  unsigned long serial;
  bool position_known = true;
  Answer want = Answer::kOther;  // for a report
};
Step Ask(HostFrame f, unsigned long serial) { return {true, f, serial}; }
// The expected answer comes before position_known, unlike in Step, so that the flag can be left at
// its default.
Step Report(HostFrame f, unsigned long serial, Answer want, bool position_known = true) {
  return {false, f, serial, position_known, want};
}

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(FrameRequestsTest, ReportsAreSortedIntoLateAnswersLatestAnswersAndOthers) {
  // The serial is weighed first: a report numbered below the latest request is kEarlier whatever
  // its frame, as with kUser at 9 against a request at 10. From that serial on the frame decides,
  // so kA at 14 is still kEarlier when kC was the request made at 14.
  const Case cases[] = {
      {"nothing asked: every report is someone else's",
       {Report(kA, 5, Answer::kOther), Report(kUser, 9, Answer::kOther)}},
      {"bare server: answers to three quick requests come one by one",
       {Ask(kA, 10), Ask(kB, 12), Ask(kC, 14), Report(kA, 10, Answer::kEarlier),
        Report(kB, 12, Answer::kEarlier), Report(kC, 14, Answer::kLatest),
        Report(kC, 15, Answer::kLatest)}},
      {"a user's move the server made before the latest request is replaced by it",
       {Ask(kA, 10), Report(kUser, 9, Answer::kEarlier), Report(kA, 10, Answer::kLatest)}},
      {"a user's move after the latest request reaches the program",
       {Ask(kA, 10), Report(kA, 10, Answer::kLatest), Report(kUser, 11, Answer::kOther)}},
      {"a window manager answers after the server took all three",
       {Ask(kA, 10), Ask(kB, 12), Ask(kC, 14), Report(kA, 14, Answer::kEarlier),
        Report(kA, 14, Answer::kEarlier),  // the same answer twice: real and synthetic
        Report(kB, 14, Answer::kEarlier), Report(kC, 14, Answer::kLatest),
        Report(kC, 14, Answer::kLatest)}},
      {"a manager's answer that is not what was asked is its own choice",
       {Ask(kA, 10), Report(kUser, 10, Answer::kOther), Report(kA, 10, Answer::kLatest)}},
      {"only the size is known inside a manager's frame",
       {Ask(kB, 10), Ask(kMoved, 12), Report({0, 0, 200, 140}, 12, Answer::kEarlier, false),
        Report({0, 0, 200, 180}, 12, Answer::kLatest, false)}},
      {"the same frame asked again: the newest request is the one answered",
       {Ask(kA, 10), Ask(kB, 12), Ask(kA, 14), Report(kA, 10, Answer::kEarlier),
        Report(kB, 12, Answer::kEarlier), Report(kA, 14, Answer::kLatest)}},
      {"after the latest answer, a move back to an earlier frame is the user's",
       {Ask(kA, 10), Ask(kB, 12), Report(kA, 12, Answer::kEarlier), Report(kB, 12, Answer::kLatest),
        Report(kA, 20, Answer::kOther)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh object for each case, because requests and answers already seen change how later
    // reports are sorted.
    FrameRequests requests;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      if (s.ask) {
        requests.Asked(s.frame, s.serial);
        EXPECT_TRUE(requests.Outstanding()) << "step " << i;
      } else {
        // Classifying also updates the state, so the order of steps matters: kA is kEarlier before
        // kB has been answered and kOther afterwards.
        EXPECT_EQ(requests.Classify(s.frame, s.serial, s.position_known), s.want) << "step " << i;
      }
    }
  }
}

TEST(FrameRequestsTest, OutstandingUntilTheLatestRequestIsAnswered) {
  FrameRequests requests;
  EXPECT_FALSE(requests.Outstanding());
  requests.Asked(kA, 1);
  requests.Asked(kB, 2);
  // Called for its effect on the state. Serial 2 shows that the server took both requests, but the
  // frame matches only the first.
  requests.Classify(kA, 2, true);
  EXPECT_TRUE(requests.Outstanding()) << "only an earlier request was answered";
  requests.Classify(kB, 2, true);
  EXPECT_FALSE(requests.Outstanding());
}

// A manager that merges requests never answers some of them: the requests kept are bounded,
// and the latest is still told from the ones it replaced.
TEST(FrameRequestsTest, UnansweredRequestsDoNotPileUp) {
  FrameRequests requests;
  // Request i is 100 + i wide with serial 10 + i, so the last one is 1099 wide with serial 1009.
  for (int i = 0; i < 1000; ++i) requests.Asked(HostFrame{0, 0, 100 + i, 100}, 10 + i);
  EXPECT_EQ(requests.Classify(HostFrame{0, 0, 1098, 100}, 1009, true), Answer::kEarlier);
  // This has to come before the latest answer below, after which an earlier frame would be kOther
  // even if it were still remembered.
  EXPECT_EQ(requests.Classify(HostFrame{0, 0, 100, 100}, 1009, true), Answer::kOther)
      << "the first request is long forgotten";
  EXPECT_EQ(requests.Classify(HostFrame{0, 0, 1099, 100}, 1009, true), Answer::kLatest);
}

}  // namespace
