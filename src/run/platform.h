// The platform layer: everything the program needs from the machine, behind
// small interfaces so that stages can be run on files in memory in tests.
//   Disk     open an existing text file for reading, create or replace one
//   Console  the screen listing (stdout), the keyboard (stdin), messages to a
//            person (stderr), the progress display and the beep
//   Clock    date and time for the report and the MBS file headers
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavir {

// A lock held until the object goes (or the process ends).
class HeldLock {
 public:
  virtual ~HeldLock() = default;
};

class LineReader {
 public:
  virtual ~LineReader() = default;
  // Next line without its line end (LF, or CR LF). False at the end, and
  // when reading failed or a line is longer than the reader's bound: error()
  // then says why.
  virtual bool read_line(std::string& line) = 0;
  // Why read_line returned false before the end of the file; "" at the end.
  virtual std::string error() const { return std::string(); }
  // False when the line last read was the file's last and had no line end: a
  // file cut off while it was written, for readers of files that always end
  // their lines.
  virtual bool line_ended() const { return true; }
};

// What the disk knows of a file without reading it.
struct FileFacts {
  bool regular = false;         // a regular file (also behind a link)
  unsigned long long size = 0;  // bytes
  long long modified = 0;       // time of the last change, in ticks: only for comparing
  std::string identity;         // the same for every name of one file; "" when unknown
};

// A file being written. Its lines go to a temporary file beside the file it
// is to replace ("NAME.kavir-tmp-PID", in the same directory); the old file
// stays as it was until close() renames the complete new one over it. A
// writer dropped before close() (or discarded) leaves no trace, so a run that
// fails or is killed never leaves a file cut short.
class LineWriter {
 public:
  virtual ~LineWriter() = default;
  // Writes the bytes of the line and a line end ("\n").
  virtual void write_line(std::string_view line) = 0;
  // Writes lines that each end in '\n' (the last one too), as write_line
  // would, line by line; a writer may take them in one piece.
  virtual void write_lines(std::string_view text) {
    while (!text.empty()) {
      const size_t end = text.find('\n');
      write_line(text.substr(0, end));
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
  }
  // Completes the new file under its temporary name: every line written,
  // flushed and on the disk. False (and a reason) when a write or the flush
  // failed. The old file is untouched.
  virtual bool finish(std::string* error) = 0;
  // Finishes (when not done yet) and replaces the old file by the new one.
  // False (and a reason) when any step failed; the old file then stays.
  virtual bool close(std::string* error) = 0;
  // Drops the new file; the old one stays as it was.
  virtual void discard() = 0;
  // Locks the new file itself before close() puts it in place, so that a run
  // that opens the name after the replacement finds it locked until the lock
  // goes (a lock belongs to a file, not to its name). Call before finish().
  // Null (and a reason) when it cannot be locked. The in-memory twin has no
  // other processes and hands out a lock that holds nothing.
  virtual std::unique_ptr<HeldLock> lock_new(std::string* error) {
    (void)error;
    return std::make_unique<HeldLock>();
  }
};

class Disk {
 public:
  virtual ~Disk() = default;
  // Null (and a reason) when the name is not a readable regular file.
  // max_line bounds the length of a line (0: no bound): a reader of files
  // that may be anything (a binary file named by mistake) stops at the first
  // longer line with "a line longer than N characters" instead of holding
  // the whole file as one line.
  virtual std::unique_ptr<LineReader> open_existing(const std::string& name, std::string* error,
                                                    size_t max_line = 0) = 0;
  // False when nothing is at the name; else what is there (following links).
  virtual bool facts(const std::string& name, FileFacts& out) = 0;
  // True when the name is a regular file (also behind a link), readable or
  // not: what open_existing could not open for another reason than absence.
  virtual bool holds_file(const std::string& name) = 0;
  // A writer that creates or replaces the file when it is closed. Null (and a
  // reason) when the file cannot be created.
  virtual std::unique_ptr<LineWriter> create(const std::string& name, std::string* error) = 0;
  // Removes the file if it is there. False (and a reason) when it is there
  // and cannot be removed.
  virtual bool remove(const std::string& name, std::string* error) = 0;
  // Removes the temporary files ("*.kavir-tmp-PID") that processes no longer
  // alive left in the directory ("" for the current one).
  virtual void remove_stale_temporaries(const std::string& directory) = 0;
  // Takes the advisory lock of the existing file, waiting while another
  // process holds it; busy is called once before the wait. When the file was
  // replaced while waiting, the lock of the file now at the name is taken
  // instead, so that the lock held is always that of the file at the name.
  // Null (and a reason) when the file cannot be opened or locked.
  virtual std::unique_ptr<HeldLock> lock(const std::string& name, const std::function<void()>& busy,
                                         std::string* error) = 0;
};

class Console {
 public:
  virtual ~Console() = default;
  virtual void write_line(std::string_view line) = 0;  // the screen listing
  virtual bool read_line(std::string& line) = 0;       // keyboard; false at end of input
  virtual void message(std::string_view text) = 0;     // a message to a person
  virtual void progress(double fraction) = 0;          // 0.0 .. 1.0
  virtual void progress_end() = 0;                     // clears the display
  virtual void beep() = 0;
};

struct DateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() = 0;
};

struct Platform {
  Disk& disk;
  Console& console;
  Clock& clock;
  std::vector<std::string> args;  // command-line arguments after the program name
};

// The machine's own implementations.
//
// RealDisk: names as built by the program may carry backslashes (names
// written on Windows); on this host every backslash becomes a slash when a
// file is opened. Only regular files open for reading.
//
// A new file is written under a temporary name beside the old one, flushed to
// the disk (fsync) and renamed over it. A name that is a symbolic link is
// replaced at the file the link points to. A name that is a device or a pipe
// (nothing to replace) is written directly.
// The lock is flock on Linux and LockFileEx on Windows, on the file itself,
// released by the system when the process ends.
class RealDisk : public Disk {
 public:
  std::unique_ptr<LineReader> open_existing(const std::string& name, std::string* error,
                                            size_t max_line = 0) override;
  bool facts(const std::string& name, FileFacts& out) override;
  bool holds_file(const std::string& name) override;
  std::unique_ptr<LineWriter> create(const std::string& name, std::string* error) override;
  bool remove(const std::string& name, std::string* error) override;
  void remove_stale_temporaries(const std::string& directory) override;
  std::unique_ptr<HeldLock> lock(const std::string& name, const std::function<void()>& busy,
                                 std::string* error) override;
};

// RealConsole: stdout, stdin, stderr. The progress bar and the beep appear
// only when stderr is a terminal, never in a file or a pipe.
class RealConsole : public Console {
 public:
  RealConsole();
  void write_line(std::string_view line) override;
  bool read_line(std::string& line) override;
  void message(std::string_view text) override;
  void progress(double fraction) override;
  void progress_end() override;
  void beep() override;

 private:
  bool tty_ = false;
  bool bar_shown_ = false;
  int last_percent_ = -1;
};

// SystemClock: the local clock, or SOURCE_DATE_EPOCH (UTC) when it is set, so
// that runs can be reproduced byte for byte.
class SystemClock : public Clock {
 public:
  DateTime now() override;
};

// The host form of a name built by the program: backslashes become slashes.
std::string host_path(std::string_view name);

// What marks a temporary file: "NAME" + kTemporaryMark + the writer's process id.
inline constexpr std::string_view kTemporaryMark = ".kavir-tmp-";

}  // namespace kavir
