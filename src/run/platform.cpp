#include "run/platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kavir {

std::string host_path(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

namespace {

class FileReader : public LineReader {
 public:
  explicit FileReader(FILE* f) : f_(f) {}
  ~FileReader() override { std::fclose(f_); }
  bool read_line(std::string& line) override {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(f_)) != EOF) {
      any = true;
      if (c == '\n') break;
      line.push_back(static_cast<char>(c));
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

 private:
  FILE* f_;
};

class FileWriter : public LineWriter {
 public:
  explicit FileWriter(FILE* f) : f_(f) {}
  ~FileWriter() override {
    if (f_) std::fclose(f_);
  }
  void write_line(std::string_view line) override {
    if (!f_) return;
    if (std::fwrite(line.data(), 1, line.size(), f_) != line.size() || std::fputc('\n', f_) == EOF)
      if (!err_) err_ = errno ? errno : EIO;
  }
  bool close(std::string* error) override {
    if (!f_) return err_ == 0;
    if (std::fclose(f_) != 0 && !err_) err_ = errno ? errno : EIO;
    f_ = nullptr;
    if (err_ && error) *error = std::strerror(err_);
    return err_ == 0;
  }

 private:
  FILE* f_;
  int err_ = 0;
};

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

std::unique_ptr<LineWriter> RealDisk::create(const std::string& name, std::string* error) {
  std::string path = host_path(name);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (error) *error = "is a directory";
    return nullptr;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FileWriter>(f);
}

RealConsole::RealConsole() : tty_(::isatty(2) == 1) {}

void RealConsole::write_line(std::string_view line) {
  if (bar_shown_) progress_end();
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool RealConsole::read_line(std::string& line) {
  line.clear();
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
  std::fprintf(stderr, "kavir: %.*s\n", static_cast<int>(text.size()), text.data());
}

void RealConsole::progress(double fraction) {
  if (!tty_) return;
  if (!(fraction >= 0.0)) fraction = 0.0;
  if (fraction > 1.0) fraction = 1.0;
  int percent = static_cast<int>(fraction * 100.0 + 0.5);
  if (bar_shown_ && percent == last_percent_) return;
  constexpr int kWidth = 40;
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
  std::fprintf(stderr, "\r\033[K");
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
  if (utc)
    ::gmtime_r(&t, &tmv);
  else
    ::localtime_r(&t, &tmv);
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
