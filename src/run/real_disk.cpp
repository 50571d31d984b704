// The machine's disk (RealDisk): lines read in blocks, files written whole
// under a temporary name and renamed into place, the clean-up of dead runs'
// temporary files, and the locks. What differs between POSIX and Windows is
// in os_files.h.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "run/os_files.h"
#include "run/platform.h"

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

class FileReader : public LineReader {
 public:
  FileReader(FILE* f, size_t max_line) : f_(f), max_line_(max_line) {}
  ~FileReader() override { std::fclose(f_); }
  // Lines cut from blocks of the file: the first listing has 1.9 MB in
  // 25,000 lines, and a character at a time through the stream cost more
  // than converting its numbers.
  bool read_line(std::string& line) override {
    line.clear();
    if (!error_.empty()) return false;
    bool any = false;
    ended_ = false;
    while (true) {
      if (pos_ == end_ && !refill()) break;
      any = true;
      const char* start = buf_ + pos_;
      const void* nl = std::memchr(start, '\n', end_ - pos_);
      if (nl != nullptr) {
        const size_t len = static_cast<size_t>(static_cast<const char*>(nl) - start);
        line.append(start, len);
        pos_ += len + 1;
        ended_ = true;
        break;
      }
      line.append(start, end_ - pos_);
      pos_ = end_;
      // One more byte may be the CR of a CR LF cut off by the block's end.
      if (max_line_ != 0 && line.size() > max_line_ + 1 && too_long(line)) return false;
    }
    if (!error_.empty()) return false;
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return !too_long(line);
  }
  std::string error() const override { return error_; }
  bool line_ended() const override { return ended_; }

 private:
  bool refill() {
    pos_ = 0;
    end_ = std::fread(buf_, 1, sizeof buf_, f_);
    if (end_ == 0 && std::ferror(f_)) error_ = std::strerror(errno ? errno : EIO);
    return end_ > 0;
  }
  bool too_long(const std::string& line) {
    if (max_line_ == 0 || line.size() <= max_line_) return false;
    error_ = "a line longer than " + std::to_string(max_line_) + " characters";
    return true;
  }
  FILE* f_;
  size_t max_line_;
  std::string error_;
  bool ended_ = true;
  char buf_[1 << 16];
  size_t pos_ = 0, end_ = 0;
};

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
        std::fwrite(os::kLineEnd.data(), 1, os::kLineEnd.size(), f_) != os::kLineEnd.size())
      if (!err_) err_ = errno ? errno : EIO;
  }
  void write_lines(std::string_view text) override {
    // The lines in one piece where the line end is the text's own.
    if (os::kLineEnd != "\n") return LineWriter::write_lines(text);
    if (!f_) return;
    if (std::fwrite(text.data(), 1, text.size(), f_) != text.size())
      if (!err_) err_ = errno ? errno : EIO;
  }
  bool finish(std::string* error) override {
    if (f_) {
      if (std::fflush(f_) != 0 && !err_) err_ = errno ? errno : EIO;
      // A device or a pipe has nothing to sync.
      if (!direct_ && !err_ && !os::sync_file(f_)) err_ = errno ? errno : EIO;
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

std::unique_ptr<HeldLock> FileWriter::lock_new(std::string* error) {
  if (!f_) {
    if (error) *error = "the file is already complete";
    return nullptr;
  }
  return os::lock_written(f_, temp_, error);
}

}  // namespace

std::unique_ptr<LineReader> RealDisk::open_existing(const std::string& name, std::string* error,
                                                    size_t max_line) {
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
  return std::make_unique<FileReader>(f, max_line);
}

bool RealDisk::facts(const std::string& name, FileFacts& out) {
  namespace fs = std::filesystem;
  const fs::path path(host_path(name));
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return false;
  out = FileFacts();
  out.regular = fs::is_regular_file(st);
  if (out.regular) {
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec) out.size = size;
  }
  const fs::file_time_type t = fs::last_write_time(path, ec);
  if (!ec) out.modified = static_cast<long long>(t.time_since_epoch().count());
  out.identity = os::file_identity(path.string());
  return true;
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
      direct ? target : target + std::string(kTemporaryMark) + std::to_string(os::process_id());
  FILE* f = direct ? std::fopen(temp.c_str(), "wb") : os::create_new(temp);
  if (!f) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  // A buffer of 64 kB: a file of megabytes (the MuJoCo model of 50 bodies)
  // then takes a few dozen writes to the system, not hundreds of 4 kB.
  std::setvbuf(f, nullptr, _IOFBF, 64 * 1024);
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
    if (pid != os::process_id() && os::process_gone(pid) && it->is_regular_file(rm))
      fs::remove(it->path(), rm);
  }
}

std::unique_ptr<HeldLock> RealDisk::lock(const std::string& name, const std::function<void()>& busy,
                                         std::string* error) {
  bool told = false;
  const auto wait = [&] {
    if (!told && busy) busy();
    told = true;
  };
  return os::lock_path(host_path(name), wait, error);
}

}  // namespace kavir
