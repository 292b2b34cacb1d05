// The DOS calls the programs make for drives and directories, over the name space.
#include <cstring>

#include "platform/kernel.h"
#include "platform/kernel/name_space.h"

namespace kernel = platform::kernel;

namespace {
// These calls pass drive and directory questions to the name space and turn its answers into DOS
// results.
constexpr int kDosBufferTooSmall = 111;
}

int DosGetCurrentDisk() { return kernel::CurrentDrive(); }

int DosSelectDisk(int drive) {
  kernel::SelectDrive(drive);
  int last = 0;
  // The result is one past the last drive listed, not a count: drives 2 and 5 give 6. It is the
  // highest drive only if the list is in ascending order.
  for (const kernel::DriveMapping& m : kernel::MappedDrives()) last = m.drive + 1;
  return last;
}

int DosChangeDirectory(LPCSTR path) {
  if (!path) return kernel::kDosPathNotFound;
  return kernel::ChangeDirectory(path);
}

int DosGetCurrentDirectory(int drive, char* buffer, int size) {
  if (!buffer || size <= 0) return kDosBufferTooSmall;
  buffer[0] = '\0';
  // Here 0 means the current drive and 1 means drive 0 of the other calls.
  const int which = drive == 0 ? kernel::CurrentDrive() : drive - 1;
  const auto dir = kernel::CurrentDirectoryOf(which);
  if (!dir) return kernel::kDosInvalidDrive;
  if (dir->size() + 1 > static_cast<std::size_t>(size)) return kDosBufferTooSmall;
  std::memcpy(buffer, dir->c_str(), dir->size() + 1);
  return 0;
}
