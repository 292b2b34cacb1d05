/*
 * Plays the session manager's side of the X session protocol over libSM and libICE, so that a test
 * can log its clients out and see how they answer. The constructor opens the listening sockets and
 * sets address_ to the network ids a client can connect to. Nothing runs in the background:
 * connections are accepted and messages are handled only while WaitFor runs, which calls the
 * callbacks below through IceProcessMessages. The callbacks count what clients do in the
 * SessionManager passed to them as data. Logout and Die only send, so a WaitFor must follow to see
 * the replies.
 */
#include "session_manager.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace e2e {
namespace {

Bool AnyHost(char* /*host*/) { return True; }

SessionManager* Of(SmPointer data) { return static_cast<SessionManager*>(data); }

// The previous id is ignored: a client that brings one still gets a new id. The checkpoint
// requested here also ends in OnSaveDone, so saves_done already counts it before any Logout.
Status OnRegister(SmsConn conn, SmPointer data, char* /*previous*/) {
  char* id = SmsGenerateClientID(conn);
  const Status ok = SmsRegisterClientReply(conn, id);
  std::free(id);
  ++Of(data)->registered;
  // A new client is asked for its first checkpoint, as session managers do.
  SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
  return ok;
}

// Permission is given at once, within the callback, so a client that asks during a logout can show
// its dialog without further steps by the test.
void OnInteractRequest(SmsConn conn, SmPointer data, int /*dialog*/) {
  ++Of(data)->interact_requests;
  SmsInteract(conn);
}

void OnInteractDone(SmsConn /*conn*/, SmPointer data, Bool cancel) {
  Of(data)->interact_cancelled.push_back(cancel != False);
}

void OnSaveRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void OnPhase2(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }
void OnSaveDone(SmsConn /*conn*/, SmPointer data, Bool /*success*/) { ++Of(data)->saves_done; }

// The order matters: Remove and SmsGetIceConnection both need the SmsConn, which SmsCleanUp frees.
// With shutdown negotiation off, the close does not wait for the client's consent.
void OnClose(SmsConn conn, SmPointer data, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  ++Of(data)->closed;
  Of(data)->Remove(conn);
  IceConn ice = SmsGetIceConnection(conn);
  SmsCleanUp(conn);
  IceSetShutdownNegotiation(ice, False);
  IceCloseConnection(ice);
}

// The callback owns what libSM hands it, so each property and then the array is freed. Nothing is
// kept, which is why OnGetProperties answers with none.
void OnSetProperties(SmsConn, SmPointer, int count, SmProp** props) {
  for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
  std::free(props);
}
void OnDeleteProperties(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}
void OnGetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status OnNewClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* cb,
                   char** /*failure*/) {
  *cb = SmsCallbacks{};
  cb->register_client.callback = OnRegister;
  cb->interact_request.callback = OnInteractRequest;
  cb->interact_done.callback = OnInteractDone;
  cb->save_yourself_request.callback = OnSaveRequest;
  cb->save_yourself_phase2_request.callback = OnPhase2;
  cb->save_yourself_done.callback = OnSaveDone;
  cb->close_connection.callback = OnClose;
  cb->set_properties.callback = OnSetProperties;
  cb->delete_properties.callback = OnDeleteProperties;
  cb->get_properties.callback = OnGetProperties;
  cb->register_client.manager_data = cb->interact_request.manager_data =
      cb->interact_done.manager_data = cb->save_yourself_request.manager_data =
          cb->save_yourself_phase2_request.manager_data = cb->save_yourself_done.manager_data =
              cb->close_connection.manager_data = cb->set_properties.manager_data =
                  cb->delete_properties.manager_data = cb->get_properties.manager_data = data;
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
          SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
          SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
  Of(data)->Add(conn);
  return 1;
}

// Returning from this handler lets IceProcessMessages report the error to WaitFor; libICE's
// default handler would exit the whole test process when a client dies.
void IgnoreIoError(IceConn) {}

}  // namespace

SessionManager::SessionManager() {
  // If either step below fails, the constructor returns early and leaves address_ unset.
  IceSetIOErrorHandler(IgnoreIoError);
  char error[256] = {};
  if (!SmsInitialize("e2e", "1", OnNewClient, this, AnyHost, sizeof error, error)) return;
  IceListenObj* objs = nullptr;
  if (!IceListenForConnections(&listen_count_, &objs, sizeof error, error)) return;
  listen_ = reinterpret_cast<void**>(objs);
  for (int i = 0; i < listen_count_; ++i) IceSetHostBasedAuthProc(objs[i], AnyHost);
  if (char* ids = IceComposeNetworkIdList(listen_count_, objs)) {
    address_ = ids;
    std::free(ids);
  }
}

SessionManager::~SessionManager() {
  for (void* c : ice_) {
    IceSetShutdownNegotiation(static_cast<IceConn>(c), False);
    IceCloseConnection(static_cast<IceConn>(c));
  }
  if (listen_) IceFreeListenObjs(listen_count_, reinterpret_cast<IceListenObj*>(listen_));
}

void SessionManager::Add(void* sms) { clients_.push_back(sms); }
void SessionManager::Remove(void* sms) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), sms), clients_.end());
  IceConn ice = SmsGetIceConnection(static_cast<SmsConn>(sms));
  ice_.erase(std::remove(ice_.begin(), ice_.end(), static_cast<void*>(ice)), ice_.end());
}

// Tests the condition before the deadline, so a condition that already holds succeeds even with a
// timeout of 0. The poll lasts at most 20 ms, which bounds how late a change made elsewhere is
// noticed.
bool SessionManager::WaitFor(const std::function<bool()>& done, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  auto* objs = reinterpret_cast<IceListenObj*>(listen_);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::vector<pollfd> fds;
    for (int i = 0; i < listen_count_; ++i)
      fds.push_back({IceGetListenConnectionNumber(objs[i]), POLLIN, 0});
    for (void* c : ice_) fds.push_back({IceConnectionNumber(static_cast<IceConn>(c)), POLLIN, 0});
    poll(fds.data(), fds.size(), 20);
    for (int i = 0; i < listen_count_; ++i) {
      if (!fds[static_cast<std::size_t>(i)].revents) continue;
      IceAcceptStatus status;
      if (IceConn c = IceAcceptConnection(objs[i], &status)) ice_.push_back(c);
    }
    // Handlers may shrink ice_ during the loop, so it walks a copy whose order still matches fds.
    // A connection accepted just now has no fds entry: with 1 listener and 2 older clients, fds
    // has 3 entries and the newcomer's index is 3, so it waits for the next round.
    const std::vector<void*> conns = ice_;
    for (std::size_t k = 0; k < conns.size(); ++k) {
      const std::size_t at = static_cast<std::size_t>(listen_count_) + k;
      if (at >= fds.size() || !fds[at].revents) continue;
      auto* c = static_cast<IceConn>(conns[k]);
      // Compares the pointer only, since a connection no longer in ice_ has been closed.
      if (std::find(ice_.begin(), ice_.end(), conns[k]) == ice_.end()) continue;
      if (IceProcessMessages(c, nullptr, nullptr) == IceProcessMessagesIOError) {
        ice_.erase(std::remove(ice_.begin(), ice_.end(), conns[k]), ice_.end());
        IceSetShutdownNegotiation(c, False);
        IceCloseConnection(c);
      }
    }
  }
}

void SessionManager::Logout(bool interact_any) {
  for (void* c : clients_)
    SmsSaveYourself(static_cast<SmsConn>(c), SmSaveBoth, True,
                    interact_any ? SmInteractStyleAny : SmInteractStyleNone, False);
}

void SessionManager::Die() {
  for (void* c : clients_) SmsDie(static_cast<SmsConn>(c));
}

}  // namespace e2e
