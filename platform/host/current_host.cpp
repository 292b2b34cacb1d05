#include <cstdlib>

#include "platform/host/host.h"

namespace platform::host {
namespace {
std::unique_ptr<Host>& Slot() {
  static std::unique_ptr<Host> host;
  return host;
}
}  // namespace

Host& CurrentHost() {
  if (!Slot()) std::abort();  // the platform is never used before a host is installed
  return *Slot();
}
bool HasHost() { return static_cast<bool>(Slot()); }
void InstallHost(std::unique_ptr<Host> host) { Slot() = std::move(host); }
std::unique_ptr<Host> ReleaseHost() { return std::move(Slot()); }

}  // namespace platform::host
