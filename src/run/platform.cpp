#include "run/platform.h"

#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#endif

namespace kavir {

std::string host_path(std::string_view name) {
  std::string s(name);
#ifndef _WIN32  // Windows takes the backslash, and the slash, as they stand
  for (char& c : s)
    if (c == '\\') c = '/';
#endif
  return s;
}

namespace {

// The platform's line end for every file the program writes.
#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

#ifdef _WIN32
// The console behind a standard handle, or null when it is a file, a pipe or
// the NUL device (where the C library's isatty would say yes).
HANDLE console_handle(DWORD which) {
  HANDLE h = ::GetStdHandle(which);
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && h && ::GetConsoleMode(h, &mode) ? h : nullptr;
}

// Writes TEXT, bytes of CODEPAGE, to the console H as the characters they
// stand for, whatever code page the console shows.
void write_console(HANDLE h, std::string_view text, UINT codepage) {
  if (text.empty()) return;
  const int n =
      ::MultiByteToWideChar(codepage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return;
  std::wstring w(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(codepage, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  DWORD written = 0;
  ::WriteConsoleW(h, w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
}

// One line typed at the console H, as bytes of the ANSI code page in which
// file names are opened. A line that starts with Ctrl+Z is the end of input.
bool read_console_line(HANDLE h, std::string& line) {
  std::wstring w;
  bool any = false;
  wchar_t c = 0;
  DWORD got = 0;
  while (::ReadConsoleW(h, &c, 1, &got, nullptr) && got == 1) {
    if (!any && c == 0x1A) return false;
    any = true;
    if (c == L'\n') break;
    w.push_back(c);
  }
  if (!w.empty() && w.back() == L'\r') w.pop_back();
  const int n = ::WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
  line.assign(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0)
    ::WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), line.data(), n, nullptr,
                          nullptr);
  return any;
}
#endif

// The progress bar: " Optimierung [" + kBarWidth marks + "] 100 %".
constexpr int kBarWidth = 40;
[[maybe_unused]] constexpr int kBarLineWidth = 14 + kBarWidth + 7;

bool stderr_is_terminal() {
#ifdef _WIN32
  return console_handle(STD_ERROR_HANDLE) != nullptr;
#else
  return ::isatty(2) == 1;
#endif
}

class FileReader : public LineReader {
 public:
  explicit FileReader(FILE* f) : f_(f) {}
  ~FileReader() override { std::fclose(f_); }
  // Lines cut from blocks of the file: the first listing has 1.9 MB in
  // 25,000 lines, and a character at a time through the stream cost more
  // than converting its numbers.
  bool read_line(std::string& line) override {
    line.clear();
    bool any = false;
    while (true) {
      if (pos_ == end_ && !refill()) break;
      any = true;
      const char* start = buf_ + pos_;
      const void* nl = std::memchr(start, '\n', end_ - pos_);
      if (nl != nullptr) {
        const size_t len = static_cast<size_t>(static_cast<const char*>(nl) - start);
        line.append(start, len);
        pos_ += len + 1;
        break;
      }
      line.append(start, end_ - pos_);
      pos_ = end_;
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

 private:
  bool refill() {
    pos_ = 0;
    end_ = std::fread(buf_, 1, sizeof buf_, f_);
    return end_ > 0;
  }
  FILE* f_;
  char buf_[1 << 16];
  size_t pos_ = 0, end_ = 0;
};

// The process id that names this process's temporary files.
long process_id() {
#ifdef _WIN32
  return static_cast<long>(::GetCurrentProcessId());
#else
  return static_cast<long>(::getpid());
#endif
}

// True when no process of the id is alive (its temporary files are stale).
bool process_gone(long pid) {
#ifdef _WIN32
  HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!h) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  const bool gone = ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
  ::CloseHandle(h);
  return gone;
#else
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

// Writes every buffered byte of the file to the disk.
bool sync_file(FILE* f) {
#ifdef _WIN32
  return ::_commit(::_fileno(f)) == 0;
#else
  return ::fsync(::fileno(f)) == 0;
#endif
}

// A temporary file created new, for writing: never through a link or into a
// file that something else put at its name (such a thing is removed first;
// unlinking a link leaves the file it points to alone).
FILE* create_new(const std::string& name) {
#ifdef _WIN32
  return std::fopen(name.c_str(), "wb");
#else
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(name.c_str(), flags, 0666);
  if (fd < 0 && errno == EEXIST && ::unlink(name.c_str()) == 0)
    fd = ::open(name.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, "wb");
  if (!f) ::close(fd);
  return f;
#endif
}

// The file under a temporary name beside the one it replaces (target), or,
// when direct, the target itself (a device or a pipe).
class FileWriter : public LineWriter {
 public:
  FileWriter(FILE* f, std::string temp, std::string target, bool direct)
      : f_(f), temp_(std::move(temp)), target_(std::move(target)), direct_(direct) {}
  ~FileWriter() override { discard(); }
  void write_line(std::string_view line) override {
    if (!f_) return;
    if (std::fwrite(line.data(), 1, line.size(), f_) != line.size() ||
        std::fwrite(kLineEnd.data(), 1, kLineEnd.size(), f_) != kLineEnd.size())
      if (!err_) err_ = errno ? errno : EIO;
  }
  bool finish(std::string* error) override {
    if (f_) {
      if (std::fflush(f_) != 0 && !err_) err_ = errno ? errno : EIO;
      // A device or a pipe has nothing to sync.
      if (!direct_ && !err_ && !sync_file(f_)) err_ = errno ? errno : EIO;
      if (std::fclose(f_) != 0 && !err_) err_ = errno ? errno : EIO;
      f_ = nullptr;
    }
    if (err_ && error) *error = std::strerror(err_);
    return err_ == 0;
  }
  bool close(std::string* error) override {
    if (committed_) return true;
    if (!finish(error)) return false;
    if (!direct_) {
      std::error_code ec;
      std::filesystem::rename(std::filesystem::path(temp_), std::filesystem::path(target_), ec);
      if (ec) {
        if (error) *error = ec.message();
        err_ = ec.value() ? ec.value() : EIO;
        return false;
      }
    }
    committed_ = true;
    return true;
  }
  std::unique_ptr<HeldLock> lock_new(std::string* error) override;
  void discard() override {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    if (!direct_ && !committed_ && !discarded_) std::remove(temp_.c_str());
    discarded_ = true;
  }

 private:
  FILE* f_;
  std::string temp_, target_;
  bool direct_;
  int err_ = 0;
  bool committed_ = false, discarded_ = false;
};

#ifdef _WIN32
// A lock far past the end of the file, so that it keeps no reader out (a
// Windows lock would bar reads of the bytes it covers).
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

// Opened for locking: every kind of sharing, so that readers, writers and
// the rename of a new file over it go on.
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
#else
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
#endif

std::unique_ptr<HeldLock> FileWriter::lock_new(std::string* error) {
  if (!f_) {
    if (error) *error = "the file is already complete";
    return nullptr;
  }
#ifdef _WIN32
  // A handle of its own, which stays open (and the lock with it) after the
  // writer's handle is closed and the file renamed.
  HANDLE h = open_to_lock(temp_);
  OVERLAPPED o = far_range();
  if (h == INVALID_HANDLE_VALUE ||
      !::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    if (error) *error = "cannot lock the new file";
    return nullptr;
  }
  return std::make_unique<FileLock>(h);
#else
  // A duplicate of the writer's descriptor shares its open file, whose lock
  // lasts while any descriptor of it is open.
  const int fd = ::fcntl(::fileno(f_), F_DUPFD_CLOEXEC, 0);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (error) *error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return std::make_unique<FileLock>(fd);
#endif
}

}  // namespace

std::unique_ptr<LineReader> RealDisk::open_existing(const std::string& name, std::string* error) {
  std::string path = host_path(name);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    if (error) *error = "not a regular file";
    return nullptr;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FileReader>(f);
}

bool RealDisk::holds_file(const std::string& name) {
  struct stat st;
  return ::stat(host_path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::unique_ptr<LineWriter> RealDisk::create(const std::string& name, std::string* error) {
  namespace fs = std::filesystem;
  const std::string path = host_path(name);
  std::error_code ec;
  const fs::file_status st = fs::status(fs::path(path), ec);
  if (fs::is_directory(st)) {
    if (error) *error = "is a directory";
    return nullptr;
  }
  // A device or a pipe is written as it is: there is no file to replace.
  const bool direct = fs::exists(st) && !fs::is_regular_file(st);
  // A link is replaced at the file it points to, so that the link stays.
  std::string target = path;
  if (!direct && fs::is_symlink(fs::symlink_status(fs::path(path), ec))) {
    const fs::path resolved = fs::weakly_canonical(fs::path(path), ec);
    if (!ec) target = resolved.string();
  }
  const std::string temp =
      direct ? target : target + std::string(kTemporaryMark) + std::to_string(process_id());
  FILE* f = direct ? std::fopen(temp.c_str(), "wb") : create_new(temp);
  if (!f) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FileWriter>(f, temp, target, direct);
}

bool RealDisk::remove(const std::string& name, std::string* error) {
  namespace fs = std::filesystem;
  const fs::path path(host_path(name));
  std::error_code ec;
  // Only a file is removed: a directory of the name stays (it refuses the
  // new file later, with its own message), and so does a link, whose file
  // the new one replaces.
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return true;
  if (fs::remove(path, ec) || !ec) return true;
  if (error) *error = ec.message();
  return false;
}

void RealDisk::remove_stale_temporaries(const std::string& directory) {
  namespace fs = std::filesystem;
  const std::string dir = directory.empty() ? std::string(".") : host_path(directory);
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(dir), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    const size_t mark = file.rfind(kTemporaryMark);
    if (mark == std::string::npos) continue;
    const std::string digits = file.substr(mark + kTemporaryMark.size());
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const long pid = std::stol(digits);
    std::error_code rm;
    if (pid != process_id() && process_gone(pid) && it->is_regular_file(rm))
      fs::remove(it->path(), rm);
  }
}

std::unique_ptr<HeldLock> RealDisk::lock(const std::string& name, const std::function<void()>& busy,
                                         std::string* error) {
  const std::string path = host_path(name);
  bool told = false;
  auto wait = [&] {
    if (!told && busy) busy();
    told = true;
  };
  // Locked, and then the same file at the name: else it was replaced while
  // this run waited (an import puts its new control file in place locked),
  // and the file now at the name is the one to lock.
  for (;;) {
#ifdef _WIN32
    HANDLE h = open_to_lock(path);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = "cannot open the file to lock it";
      return nullptr;
    }
    OVERLAPPED o = far_range();
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) {
      wait();
      o = far_range();
      if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o)) {
        ::CloseHandle(h);
        if (error) *error = "cannot lock the file";
        return nullptr;
      }
    }
    if (same_file(h, path)) return std::make_unique<FileLock>(h);
    ::CloseHandle(h);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (error) *error = std::strerror(errno);
      return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) wait();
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
#endif
  }
}

RealConsole::RealConsole() : tty_(stderr_is_terminal()) {}

void RealConsole::write_line(std::string_view line) {
  if (bar_shown_) progress_end();
#ifdef _WIN32
  // The listing's bytes are Windows-1252 (the report's "ü" is 0xFC); a
  // console shows them rightly whatever its own code page.
  if (HANDLE h = console_handle(STD_OUTPUT_HANDLE)) {
    std::fflush(stdout);
    write_console(h, line, 1252);
    write_console(h, "\n", 1252);
    return;
  }
#endif
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool RealConsole::read_line(std::string& line) {
  line.clear();
#ifdef _WIN32
  if (HANDLE h = console_handle(STD_INPUT_HANDLE)) return read_console_line(h, line);
#endif
  int c;
  bool any = false;
  while ((c = std::getchar()) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

void RealConsole::message(std::string_view text) {
  if (bar_shown_) progress_end();
#ifdef _WIN32
  // Messages name files in the ANSI code page's bytes.
  if (HANDLE h = console_handle(STD_ERROR_HANDLE)) {
    std::fflush(stderr);
    write_console(h, "kavir: ", CP_ACP);
    write_console(h, text, CP_ACP);
    write_console(h, "\n", CP_ACP);
    return;
  }
#endif
  std::fprintf(stderr, "kavir: %.*s\n", static_cast<int>(text.size()), text.data());
}

void RealConsole::progress(double fraction) {
  if (!tty_) return;
  if (!(fraction >= 0.0)) fraction = 0.0;
  if (fraction > 1.0) fraction = 1.0;
  int percent = static_cast<int>(fraction * 100.0 + 0.5);
  if (bar_shown_ && percent == last_percent_) return;
  constexpr int kWidth = kBarWidth;
  int filled = static_cast<int>(fraction * kWidth + 0.5);
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = '\0';
  std::fprintf(stderr, "\r Optimierung [%s] %3d %%", bar, percent);
  std::fflush(stderr);
  bar_shown_ = true;
  last_percent_ = percent;
}

void RealConsole::progress_end() {
  if (!tty_ || !bar_shown_) return;
#ifdef _WIN32
  // Blanks over the bar: a Windows console takes no ANSI sequences unless
  // asked to.
  std::fprintf(stderr, "\r%*s\r", kBarLineWidth, "");
#else
  std::fprintf(stderr, "\r\033[K");
#endif
  std::fflush(stderr);
  bar_shown_ = false;
  last_percent_ = -1;
}

void RealConsole::beep() {
  if (!tty_) return;
  std::fputc('\a', stderr);
  std::fflush(stderr);
}

DateTime SystemClock::now() {
  std::time_t t = std::time(nullptr);
  struct tm tmv;
  bool utc = false;
  if (const char* sde = std::getenv("SOURCE_DATE_EPOCH"); sde && *sde) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(sde, &end, 10);
    if (errno == 0 && end && *end == '\0' && v >= 0) {
      t = static_cast<std::time_t>(v);
      utc = true;
    }
  }
#ifdef _WIN32
  if (utc)
    ::gmtime_s(&tmv, &t);
  else
    ::localtime_s(&tmv, &t);
#else
  if (utc)
    ::gmtime_r(&t, &tmv);
  else
    ::localtime_r(&t, &tmv);
#endif
  DateTime d;
  d.year = tmv.tm_year + 1900;
  d.month = tmv.tm_mon + 1;
  d.day = tmv.tm_mday;
  d.hour = tmv.tm_hour;
  d.minute = tmv.tm_min;
  d.second = tmv.tm_sec;
  return d;
}

}  // namespace kavir
