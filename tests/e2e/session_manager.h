// A session manager of the desktop's kind (XSMP over ICE) for the end-to-end tests: the
// programs started with its Address() in SESSION_MANAGER register with it; the test asks
// them to save themselves at logout, lets them talk to the user, tells them to die, and
// sees what they answered. It runs in the test's own thread: every wait pumps it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace e2e {

class SessionManager {
 public:
  SessionManager();
  ~SessionManager();
  SessionManager(const SessionManager&) = delete;
  SessionManager& operator=(const SessionManager&) = delete;

  bool Ok() const { return !address_.empty(); }
  const std::string& Address() const { return address_; }

  // Handles the clients' messages until `done` is true or the time is over.
  bool WaitFor(const std::function<bool()>& done, int timeout_ms);

  // To every registered client: save yourself at a logout, with interaction allowed
  // (interact_any) or not; then: die.
  void Logout(bool interact_any);
  void Die();

  // What the clients said.
  int registered = 0;
  int interact_requests = 0;
  std::vector<bool> interact_cancelled;  // the shutdown cancelled, per InteractDone
  int saves_done = 0;
  int closed = 0;

  // Internal: the library's callbacks reach these.
  void Add(void* sms);
  void Remove(void* sms);

 private:
  std::string address_;
  int listen_count_ = 0;
  void** listen_ = nullptr;     // IceListenObj
  std::vector<void*> ice_;      // accepted IceConn
  std::vector<void*> clients_;  // SmsConn
};

}  // namespace e2e
