#include "run/platform_memory.h"

namespace kavir {
namespace {

class StringReader : public LineReader {
 public:
  explicit StringReader(std::string content) : s_(std::move(content)) {}
  bool read_line(std::string& line) override {
    if (p_ >= s_.size()) return false;
    size_t e = s_.find('\n', p_);
    if (e == std::string::npos) e = s_.size();
    line.assign(s_, p_, e - p_);
    p_ = e + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

 private:
  std::string s_;
  size_t p_ = 0;
};

class StringWriter : public LineWriter {
 public:
  StringWriter(std::string* target, bool fail_write, bool fail_close)
      : t_(target), fail_write_(fail_write), fail_close_(fail_close) {}
  void write_line(std::string_view line) override {
    if (!t_) return;
    if (fail_write_) {
      if (error_.empty()) error_ = "No space left on device";
      return;
    }
    t_->append(line);
    t_->push_back('\n');
  }
  bool close(std::string* error) override {
    if (t_ && fail_close_ && error_.empty()) error_ = "Input/output error";
    t_ = nullptr;
    if (!error_.empty() && error) *error = error_;
    return error_.empty();
  }

 private:
  std::string* t_;
  bool fail_write_, fail_close_;
  std::string error_;
};

}  // namespace

std::unique_ptr<LineReader> MemoryDisk::open_existing(const std::string& name, std::string* error) {
  log.push_back("open " + name);
  auto it = files.find(name);
  if (it == files.end()) {
    if (error) *error = "No such file or directory";
    return nullptr;
  }
  return std::make_unique<StringReader>(it->second);
}

std::unique_ptr<LineWriter> MemoryDisk::create(const std::string& name, std::string* error) {
  log.push_back("create " + name);
  if (read_only.count(name)) {
    if (error) *error = "Permission denied";
    return nullptr;
  }
  std::string& f = files[name];
  f.clear();
  return std::make_unique<StringWriter>(&f, fail_write.count(name) > 0, fail_close.count(name) > 0);
}

bool MemoryConsole::read_line(std::string& line) {
  if (next_input >= input.size()) return false;
  line = input[next_input++];
  return true;
}

}  // namespace kavir
