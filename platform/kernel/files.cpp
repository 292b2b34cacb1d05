// Files on small integer handles: OpenFile and the _l calls. Every file opened for
// writing is written to a temporary file beside it and renamed over it at _lclose only
// when every write went through, so a failed save never costs the previous file.
#include "platform/kernel/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include "platform/kernel/name_space.h"

namespace platform::kernel {
namespace {

constexpr HFILE kFirstHandle = 5;  // after the DOS standard handles 0..4
constexpr std::size_t kMaxOpenFiles = 250;
constexpr WORD kDosTooManyFiles = 4;
constexpr WORD kDosInvalidAccess = 12;

struct File {
  int fd = -1;
  bool readable = false;
  bool writable = false;
  bool failed = false;    // a write came up short or failed
  bool modified = false;  // created, truncated or written: the target must be replaced
  std::string target;     // host path the file stands for
  std::string temp;       // temporary file renamed over the target; empty: in place
  bool target_existed = false;
  std::int64_t old_mtime = 0;  // the target's last write before this save
  ~File() {
    if (fd >= 0) close(fd);
    if (!temp.empty()) unlink(temp.c_str());  // never closed: the old file stays
  }
};

struct Files {
  std::map<HFILE, std::unique_ptr<File>> open;
  std::optional<std::uint64_t> write_allowance;
  bool rename_fails = false;
};

Files& TheFiles() {
  static Files files;  // destroyed at exit, which removes unfinished temporary files
  return files;
}

File* FindFile(HFILE h) {
  auto& open = TheFiles().open;
  const auto it = open.find(h);
  return it == open.end() ? nullptr : it->second.get();
}

HFILE AddFile(std::unique_ptr<File> file) {
  auto& open = TheFiles().open;
  if (open.size() >= kMaxOpenFiles) return HFILE_ERROR;
  HFILE h = kFirstHandle;
  while (open.count(h)) ++h;
  open[h] = std::move(file);
  return h;
}

WORD DosErrorOf(int error) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyFiles;
    default:
      return kDosAccessDenied;
  }
}

bool CopyContents(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(to, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the temporary file beside `target`, with the permissions the target has (or a
// new file would get).
int MakeTemporaryBeside(const std::string& target, const struct stat* existing, std::string* temp) {
  const std::string folder = FolderOf(target);
  std::string base = target.substr(target.rfind('/') + 1);
  if (base.size() > 200) base.resize(200);
  *temp = folder + "/." + base + ".XXXXXX";
  const int fd = mkostemp(temp->data(), O_CLOEXEC);
  if (fd < 0) return -1;
  mode_t mode;
  if (existing) {
    mode = existing->st_mode & 07777;
    // Keep the owner too where we may (as the administrator editing a user's file).
    if (fchown(fd, existing->st_uid, existing->st_gid) != 0) {
      // Not permitted for ordinary users: the file becomes theirs, as any new file would.
    }
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  return fd;
}

std::int64_t MtimeOf(const struct stat& st) { return static_cast<std::int64_t>(st.st_mtime); }

struct OpenResult {
  HFILE handle = HFILE_ERROR;
  WORD error = 0;
};

OpenResult Fail(WORD error) { return {HFILE_ERROR, error}; }

OpenResult OpenResolved(const ResolvedName& name, unsigned access, bool create) {
  auto file = std::make_unique<File>();
  file->readable = access != OF_WRITE;
  file->writable = access != OF_READ || create;
  file->target = name.host_path;
  if (name.is_directory) return Fail(kDosAccessDenied);

  struct stat st {};
  const bool exists = stat(name.host_path.c_str(), &st) == 0;
  if (!file->writable) {
    if (!exists) return Fail(kDosFileNotFound);
    file->fd = open(name.host_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file->fd < 0) return Fail(DosErrorOf(errno));
  } else if (exists && !S_ISREG(st.st_mode)) {
    // A device or pipe cannot be replaced: it is written in place.
    file->fd = open(name.host_path.c_str(),
                    (access == OF_WRITE ? O_WRONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY);
    if (file->fd < 0) return Fail(DosErrorOf(errno));
  } else {
    if (!exists && !create) return Fail(kDosFileNotFound);
    // Replace the file a symbolic link points to, not the link.
    if (exists) {
      if (char* real = realpath(name.host_path.c_str(), nullptr)) {
        file->target = real;
        std::free(real);
      }
    }
    file->fd = MakeTemporaryBeside(file->target, exists ? &st : nullptr, &file->temp);
    if (file->fd < 0) {
      file->temp.clear();
      return Fail(DosErrorOf(errno));
    }
    file->target_existed = exists;
    file->modified = create;
    if (exists) file->old_mtime = MtimeOf(st);
    if (exists && !create) {
      const int old = open(file->target.c_str(), O_RDONLY | O_CLOEXEC);
      const bool copied = old >= 0 && CopyContents(old, file->fd);
      if (old >= 0) close(old);
      if (!copied || lseek(file->fd, 0, SEEK_SET) != 0) return Fail(kDosAccessDenied);
    }
  }
  const HFILE h = AddFile(std::move(file));
  if (h == HFILE_ERROR) return Fail(kDosTooManyFiles);
  return {h, 0};
}

void FillRecord(OFSTRUCT* record, const char* path, WORD error) {
  record->cBytes = static_cast<BYTE>(sizeof(OFSTRUCT));
  record->fFixedDisk = 1;
  record->nErrCode = error;
  if (path) {
    std::strncpy(record->szPathName, path, OFS_MAXPATHNAME - 1);
    record->szPathName[OFS_MAXPATHNAME - 1] = '\0';
  }
}

// Moves the new file's stamp past the old one when both fall in the same two seconds, so
// that a program comparing DOS stamps sees that the file changed.
void KeepStampDistinct(const File& f) {
  if (!f.target_existed) return;
  struct stat st {};
  if (fstat(f.fd, &st) != 0) return;
  WORD old_date, old_time, new_date, new_time;
  PackDosDateTime(f.old_mtime, &old_date, &old_time);
  PackDosDateTime(MtimeOf(st), &new_date, &new_time);
  if (old_date != new_date || old_time != new_time) return;
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>((f.old_mtime & ~std::int64_t{1}) + 2);
  times[1].tv_nsec = 0;
  futimens(f.fd, times);
}

HFILE Close(HFILE h) {
  auto& open = TheFiles().open;
  const auto it = open.find(h);
  if (it == open.end()) return HFILE_ERROR;
  std::unique_ptr<File> f = std::move(it->second);
  open.erase(it);
  if (f->temp.empty()) {
    const bool ok = close(f->fd) == 0 && !f->failed;
    f->fd = -1;
    return ok ? 0 : HFILE_ERROR;
  }
  if (!f->modified) {  // opened for writing but never written: the old file stays as it was
    const bool closed = close(f->fd) == 0;
    f->fd = -1;
    return closed && !f->failed ? 0 : HFILE_ERROR;
  }
  bool ok = !f->failed && fsync(f->fd) == 0;
  if (ok) KeepStampDistinct(*f);
  ok = close(f->fd) == 0 && ok;
  f->fd = -1;
  if (ok && !TheFiles().rename_fails)
    ok = rename(f->temp.c_str(), f->target.c_str()) == 0;
  else
    ok = false;
  if (!ok) return HFILE_ERROR;  // ~File removes the temporary file
  f->temp.clear();
  if (const int dir = ::open(FolderOf(f->target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return 0;
}

}  // namespace

void SetWriteFaultAfter(std::optional<std::uint64_t> bytes) { TheFiles().write_allowance = bytes; }
void SetRenameFault(bool fail) { TheFiles().rename_fails = fail; }
std::size_t OpenFileCount() { return TheFiles().open.size(); }

void PackDosDateTime(std::int64_t unix_seconds, WORD* date, WORD* time) {
  const time_t t = static_cast<time_t>(unix_seconds);
  tm local{};
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  if (localtime_r(&t, &local)) {
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec > 59 ? 59 : local.tm_sec;
  }
  if (year < 1980) {
    year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  } else if (year > 2107) {
    year = 2107, month = 12, day = 31, hour = 23, minute = 59, second = 58;
  }
  *date = static_cast<WORD>(((year - 1980) << 9) | (month << 5) | day);
  *time = static_cast<WORD>((hour << 11) | (minute << 5) | (second / 2));
}

}  // namespace platform::kernel

namespace kernel = platform::kernel;

HFILE OpenFile(LPCSTR file_name, OFSTRUCT* record, UINT style) {
  OFSTRUCT scratch{};
  if (!record) record = &scratch;
  std::string name;
  if (style & OF_REOPEN) {
    name.assign(record->szPathName, strnlen(record->szPathName, OFS_MAXPATHNAME));
  } else if (file_name) {
    name = file_name;
  }
  kernel::FillRecord(record, nullptr, 0);
  if (name.empty()) {
    kernel::FillRecord(record, nullptr, kernel::kDosFileNotFound);
    return HFILE_ERROR;
  }
  const kernel::Resolution r = kernel::ResolveDosPath(name);
  if (!r.name) {
    kernel::FillRecord(record, nullptr, static_cast<WORD>(r.dos_error));
    return HFILE_ERROR;
  }
  // A full path that does not fit is reported as given; a wrong (cut) path never is.
  const std::string& full = r.name->dos_path;
  const char* reported = full.size() < OFS_MAXPATHNAME   ? full.c_str()
                         : name.size() < OFS_MAXPATHNAME ? name.c_str()
                                                         : nullptr;
  if (!reported) {
    kernel::FillRecord(record, nullptr, kernel::kDosPathNotFound);
    return HFILE_ERROR;
  }
  kernel::FillRecord(record, reported, 0);
  if (style & OF_PARSE) return 0;

  if (style & OF_DELETE) {
    WORD error = 0;
    if (!r.name->exists)
      error = kernel::kDosFileNotFound;
    else if (r.name->is_directory)
      error = kernel::kDosAccessDenied;
    else if (unlink(r.name->host_path.c_str()) != 0)
      error = kernel::DosErrorOf(errno);
    record->nErrCode = error;
    return error ? HFILE_ERROR : 1;
  }

  const unsigned access = style & 0x3;
  if (access == 0x3) {
    record->nErrCode = kernel::kDosInvalidAccess;
    return HFILE_ERROR;
  }
  if (style & OF_EXIST) {
    const kernel::OpenResult opened = kernel::OpenResolved(*r.name, OF_READ, false);
    record->nErrCode = opened.error;
    if (opened.handle == HFILE_ERROR) return HFILE_ERROR;
    kernel::Close(opened.handle);
    return opened.handle;
  }
  const bool create = (style & OF_CREATE) != 0;
  const kernel::OpenResult opened = kernel::OpenResolved(*r.name, access, create);
  record->nErrCode = opened.error;
  return opened.handle;
}

HFILE _lopen(LPCSTR path, int mode) {
  OFSTRUCT record{};
  return OpenFile(path, &record, static_cast<UINT>(mode) & 0x3);
}

HFILE _lcreat(LPCSTR path, int) {
  OFSTRUCT record{};
  return OpenFile(path, &record, OF_CREATE | OF_READWRITE);
}

UINT _lread(HFILE file, void* buffer, UINT bytes) {
  kernel::File* f = kernel::FindFile(file);
  if (!f || !f->readable || (!buffer && bytes > 0)) return static_cast<UINT>(-1);
  auto* out = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < bytes) {
    const ssize_t n = read(f->fd, out + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done ? done : static_cast<UINT>(-1);
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

UINT _lwrite(HFILE file, const void* buffer, UINT bytes) {
  kernel::File* f = kernel::FindFile(file);
  if (!f || !f->writable || (!buffer && bytes > 0)) return static_cast<UINT>(-1);
  f->modified = true;
  if (bytes == 0) {
    // A write of nothing cuts the file at the current position.
    const off_t here = lseek(f->fd, 0, SEEK_CUR);
    struct stat st {};
    if (here >= 0 && fstat(f->fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(f->fd, here) != 0) {
      f->failed = true;
      return static_cast<UINT>(-1);
    }
    return 0;
  }
  UINT allowed = bytes;
  auto& allowance = kernel::TheFiles().write_allowance;
  if (allowance && *allowance < allowed) allowed = static_cast<UINT>(*allowance);
  const auto* in = static_cast<const char*>(buffer);
  UINT done = 0;
  while (done < allowed) {
    const ssize_t n = write(f->fd, in + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<UINT>(n);
  }
  if (allowance) *allowance -= done;
  if (done < bytes) {
    f->failed = true;
    if (done == 0) return static_cast<UINT>(-1);
  }
  return done;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  kernel::File* f = kernel::FindFile(file);
  if (!f) return -1;
  int whence;
  switch (origin) {
    case 0:
      whence = SEEK_SET;
      break;
    case 1:
      whence = SEEK_CUR;
      break;
    case 2:
      whence = SEEK_END;
      break;
    default:
      return -1;
  }
  const off_t before = lseek(f->fd, 0, SEEK_CUR);
  const off_t pos = lseek(f->fd, offset, whence);
  if (pos < 0) return -1;
  if (pos > INT32_MAX) {  // not reportable: stay where we were
    if (before >= 0) lseek(f->fd, before, SEEK_SET);
    return -1;
  }
  return static_cast<LONG>(pos);
}

HFILE _lclose(HFILE file) { return kernel::Close(file); }

int DosGetFileDateTime(HFILE file, WORD* date, WORD* time) {
  const kernel::File* f = kernel::FindFile(file);
  struct stat st {};
  if (!f || !date || !time || fstat(f->fd, &st) != 0) return 6;
  kernel::PackDosDateTime(static_cast<std::int64_t>(st.st_mtime), date, time);
  return 0;
}
