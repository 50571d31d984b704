// The operating system's part of the disk on POSIX systems: process ids by
// getpid and kill, files created with O_EXCL | O_NOFOLLOW, fsync, and flock
// locks (on the open file, so a lock travels with a renamed file).
#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "run/os_files.h"

namespace kavir::os {

namespace {

class FileLock : public HeldLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {}
  ~FileLock() override { ::close(fd_); }

 private:
  int fd_;
};

// True when the open file is the one at the path (same device and inode).
bool same_file(int fd, const std::string& path) {
  struct stat a, b;
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace

std::string file_identity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::string();
  return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

long process_id() {
  return static_cast<long>(::getpid());
}

bool process_gone(long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool sync_file(FILE* f) {
  return ::fsync(::fileno(f)) == 0;
}

FILE* create_new(const std::string& path) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0)
    fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, "wb");
  if (!f) ::close(fd);
  return f;
}

std::unique_ptr<HeldLock> lock_path(const std::string& path, const std::function<void()>& wait,
                                    std::string* error) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (error) *error = std::strerror(errno);
      return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK && wait) wait();
      int r;
      while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
      if (r != 0) {
        if (error) *error = std::strerror(errno);
        ::close(fd);
        return nullptr;
      }
    }
    if (same_file(fd, path)) return std::make_unique<FileLock>(fd);
    ::close(fd);
  }
}

std::unique_ptr<HeldLock> lock_written(FILE* f, const std::string& temp, std::string* error) {
  (void)temp;
  // A duplicate of the writer's descriptor shares its open file, whose lock
  // lasts while any descriptor of it is open.
  const int fd = ::fcntl(::fileno(f), F_DUPFD_CLOEXEC, 0);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (error) *error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return std::make_unique<FileLock>(fd);
}

}  // namespace kavir::os

#endif  // !_WIN32
