/*
 * Keeps a whole disk in one map from name to content, so that a test can set up files, make a
 * chosen step fail and look at what was left. Reading works on a copy of the content taken at
 * opening. Writing fills a second map entry under the temporary name, and closing moves that entry
 * over the old one and gives it a new tick. Names put into the failure sets beforehand decide
 * which step refuses, and the logs record what was tried and what was changed.
 */
#include "run/platform_memory.h"

#include "run/fnme.h"

namespace kavir {
namespace {

class StringReader : public LineReader {
 public:
  StringReader(std::string content, size_t max_line, bool fail_read)
      : s_(std::move(content)), max_line_(max_line), fail_read_(fail_read) {}
  bool read_line(std::string& line) override {
    line.clear();
    // The position is already past an overlong line, so this test alone keeps a stopped reader
    // from going on with the next one.
    if (!error_.empty()) return false;
    if (p_ >= s_.size()) {
      // A failing device reports its error where the end would have been.
      if (fail_read_) error_ = "Input/output error";
      return false;
    }
    size_t e = s_.find('\n', p_);
    // Without a '\n' the rest of the content is the last line: "a\nb" gives "a" ended and "b" not
    // ended, and p_ then lies one past the size, hence the >= above.
    ended_ = e != std::string::npos;
    if (e == std::string::npos) e = s_.size();
    line.assign(s_, p_, e - p_);
    p_ = e + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Measured after the CR is dropped, so "abc\r\n" passes a bound of 3 while "abcd\n" does not.
    if (max_line_ != 0 && line.size() > max_line_) {
      error_ = "a line longer than " + std::to_string(max_line_) + " characters";
      line.clear();
      return false;
    }
    return true;
  }
  std::string error() const override { return error_; }
  bool line_ended() const override { return ended_; }

 private:
  std::string s_;
  bool ended_ = true;
  size_t p_ = 0;
  size_t max_line_;
  bool fail_read_;
  std::string error_;
};

// The failure sets are looked up once, at creation; a name added to them later does not affect
// this writer. The disk must outlive the writer, whose destructor still erases from its map.
class StringWriter : public LineWriter {
 public:
  StringWriter(MemoryDisk& disk, std::string name)
      : d_(disk),
        name_(std::move(name)),
        temp_(disk.temporary(name_)),
        fail_write_(disk.fail_write.count(name_) > 0),
        fail_flush_(disk.fail_flush.count(name_) > 0),
        fail_rename_(disk.fail_rename.count(name_) > 0) {
    // Makes the entry at once, so that a writer closed without any line still yields an empty
    // file.
    d_.files[temp_].clear();
  }
  ~StringWriter() override { discard(); }
  void write_line(std::string_view line) override {
    if (state_ != kOpen) return;
    if (fail_write_) {
      // A failed write is silent here; the reason waits for finish() or close().
      if (error_.empty()) error_ = "No space left on device";
      return;
    }
    std::string& t = d_.files[temp_];
    t.append(line);
    t.push_back('\n');
  }
  bool finish(std::string* error) override {
    if (state_ == kOpen) {
      if (fail_flush_ && error_.empty()) error_ = "Input/output error";
      // Set on failure too: later lines are ignored and a repeated call gives the same answer.
      state_ = kFinished;
    }
    if (!error_.empty() && error) *error = error_;
    return error_.empty();
  }
  bool close(std::string* error) override {
    if (state_ == kCommitted) return true;
    if (!finish(error)) return false;
    if (fail_rename_) {
      // Kept in error_, so a second close() fails as well; the temporary entry stays until the
      // writer is discarded or destroyed.
      error_ = "Device or resource busy";
      if (error) *error = error_;
      return false;
    }
    d_.files[name_] = std::move(d_.files[temp_]);
    d_.files.erase(temp_);
    // Counting up first gives the first closed file tick 1, above the 0 of files placed directly.
    d_.modified[name_] = ++d_.ticks;
    d_.replaced.push_back("rename " + name_);
    state_ = kCommitted;
    return true;
  }
  void discard() override {
    // After a commit nothing is erased, which lets the destructor call this unconditionally.
    if (state_ != kCommitted && state_ != kDiscarded) d_.files.erase(temp_);
    if (state_ != kCommitted) state_ = kDiscarded;
  }

 private:
  enum State { kOpen, kFinished, kCommitted, kDiscarded };
  MemoryDisk& d_;
  // name_ must stay declared before temp_ and the flags, which are initialized from it.
  std::string name_, temp_;
  bool fail_write_, fail_flush_, fail_rename_;
  std::string error_;
  State state_ = kOpen;
};

}  // namespace

std::string MemoryDisk::temporary(const std::string& name) const {
  return name + std::string(kTemporaryMark) + std::to_string(pid);
}

bool MemoryDisk::holds_temporaries() const {
  for (const auto& [name, content] : files)
    if (name.find(kTemporaryMark) != std::string::npos) return true;
  return false;
}

std::unique_ptr<LineReader> MemoryDisk::open_existing(const std::string& name, std::string* error,
                                                      size_t max_line) {
  // Logged before the checks, so refused openings appear too.
  log.push_back("open " + name);
  if (not_regular.count(name)) {
    if (error) *error = "not a regular file";
    return nullptr;
  }
  auto it = files.find(name);
  if (it == files.end()) {
    if (error) *error = "No such file or directory";
    return nullptr;
  }
  if (unreadable.count(name)) {
    if (error) *error = "Permission denied";
    return nullptr;
  }
  return std::make_unique<StringReader>(it->second, max_line, fail_read.count(name) > 0);
}

bool MemoryDisk::facts(const std::string& name, FileFacts& out) {
  out = FileFacts();
  if (not_regular.count(name)) {
    out.identity = name;
    return true;
  }
  const auto it = files.find(name);
  if (it == files.end()) return false;
  out.regular = true;
  out.size = it->second.size();
  const auto t = modified.find(name);
  out.modified = t == modified.end() ? 0 : t->second;
  out.identity = name;
  return true;
}

std::unique_ptr<LineWriter> MemoryDisk::create(const std::string& name, std::string* error) {
  log.push_back("create " + name);
  if (read_only.count(name)) {
    if (error) *error = "Permission denied";
    return nullptr;
  }
  return std::make_unique<StringWriter>(*this, name);
}

bool MemoryDisk::remove(const std::string& name, std::string* error) {
  (void)error;
  // An absent file counts as success and leaves no entry in replaced.
  if (files.count(name) == 0) return true;
  files.erase(name);
  modified.erase(name);
  replaced.push_back("remove " + name);
  return true;
}

void MemoryDisk::remove_stale_temporaries(const std::string& directory) {
  const std::string own = std::string(kTemporaryMark) + std::to_string(pid);
  for (auto it = files.begin(); it != files.end();) {
    const std::string& name = it->first;
    const size_t mark = name.rfind(kTemporaryMark);
    // The whole tail from the last mark is compared: with pid 4242, "a.kavir-tmp-42421" is stale
    // and "a.kavir-tmp-4242" stays.
    const bool stale = mark != std::string::npos && directory_part(name) == directory &&
                       name.compare(mark, std::string::npos, own) != 0;
    it = stale ? files.erase(it) : std::next(it);
  }
}

std::unique_ptr<HeldLock> MemoryDisk::lock(const std::string& name,
                                           const std::function<void()>& busy, std::string* error) {
  if (files.count(name) == 0) {
    if (error) *error = "No such file or directory";
    return nullptr;
  }
  // Nothing waits here: busy is called if given, and the lock is handed out even though the name
  // remains in held.
  if (held.count(name) && busy) busy();
  locks.push_back(name);
  return std::make_unique<HeldLock>();
}

bool MemoryConsole::read_line(std::string& line) {
  if (next_input >= input.size()) return false;
  line = input[next_input++];
  return true;
}

}  // namespace kavir
