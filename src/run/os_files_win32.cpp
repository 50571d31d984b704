// The operating system's part of the disk on Windows: process ids, files
// created by the C library, _commit, and LockFileEx locks far past the end
// of the file (a Windows lock bars reads of the bytes it covers), on
// handles that share everything, so that readers and the rename of a new
// file over a locked one go on.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

#include "run/os_files.h"

namespace kavir::os {

namespace {

class FileLock : public HeldLock {
 public:
  explicit FileLock(HANDLE h) : h_(h) {}
  ~FileLock() override { ::CloseHandle(h_); }

 private:
  HANDLE h_;
};

OVERLAPPED far_range() {
  OVERLAPPED o{};
  o.Offset = 0;
  o.OffsetHigh = 0x7fffffff;
  return o;
}

HANDLE open_to_lock(const std::string& path) {
  return ::CreateFileA(path.c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// True when the open file is the one at the path (same volume and index).
bool same_file(HANDLE h, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION a, b;
  if (!::GetFileInformationByHandle(h, &a)) return false;
  HANDLE p = open_to_lock(path);
  if (p == INVALID_HANDLE_VALUE) return false;
  const bool known = ::GetFileInformationByHandle(p, &b);
  ::CloseHandle(p);
  return known && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

std::string file_identity(const std::string& path) {
  HANDLE h = open_to_lock(path);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  BY_HANDLE_FILE_INFORMATION i;
  const bool known = ::GetFileInformationByHandle(h, &i);
  ::CloseHandle(h);
  if (!known) return std::string();
  return std::to_string(i.dwVolumeSerialNumber) + ":" + std::to_string(i.nFileIndexHigh) + ":" +
         std::to_string(i.nFileIndexLow);
}

long process_id() {
  return static_cast<long>(::GetCurrentProcessId());
}

bool process_gone(long pid) {
  HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!h) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  const bool gone = ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
  ::CloseHandle(h);
  return gone;
}

bool sync_file(FILE* f) {
  return ::_commit(::_fileno(f)) == 0;
}

FILE* create_new(const std::string& path) {
  return std::fopen(path.c_str(), "wb");
}

std::unique_ptr<HeldLock> lock_path(const std::string& path, const std::function<void()>& wait,
                                    std::string* error) {
  for (;;) {
    HANDLE h = open_to_lock(path);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = "cannot open the file to lock it";
      return nullptr;
    }
    OVERLAPPED o = far_range();
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) {
      if (wait) wait();
      o = far_range();
      if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o)) {
        ::CloseHandle(h);
        if (error) *error = "cannot lock the file";
        return nullptr;
      }
    }
    if (same_file(h, path)) return std::make_unique<FileLock>(h);
    ::CloseHandle(h);
  }
}

std::unique_ptr<HeldLock> lock_written(FILE* f, const std::string& temp, std::string* error) {
  (void)f;
  // A handle of its own, which stays open (and the lock with it) after the
  // writer's handle is closed and the file renamed.
  HANDLE h = open_to_lock(temp);
  OVERLAPPED o = far_range();
  if (h == INVALID_HANDLE_VALUE ||
      !::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    if (error) *error = "cannot lock the new file";
    return nullptr;
  }
  return std::make_unique<FileLock>(h);
}

}  // namespace kavir::os

#endif  // _WIN32
