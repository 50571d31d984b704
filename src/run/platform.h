// The platform layer: everything the program needs from the machine, behind
// small interfaces so that stages can be run on files in memory in tests.
//   Disk     open an existing text file for reading, create or replace one
//   Console  the screen listing (stdout), the keyboard (stdin), messages to a
//            person (stderr), the progress display and the beep
//   Clock    date and time for the report and the MBS file headers
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavir {

class LineReader {
 public:
  virtual ~LineReader() = default;
  // Next line without its line end (LF, or CR LF). False at the end.
  virtual bool read_line(std::string& line) = 0;
};

class LineWriter {
 public:
  virtual ~LineWriter() = default;
  // Writes the bytes of the line and a line end ("\n").
  virtual void write_line(std::string_view line) = 0;
  // Flushes and closes; false (and a reason) when any write failed.
  virtual bool close(std::string* error) = 0;
};

class Disk {
 public:
  virtual ~Disk() = default;
  // Null (and a reason) when the name is not a readable regular file.
  virtual std::unique_ptr<LineReader> open_existing(const std::string& name,
                                                    std::string* error) = 0;
  // Creates or replaces the file. Null (and a reason) when it cannot.
  virtual std::unique_ptr<LineWriter> create(const std::string& name, std::string* error) = 0;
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
class RealDisk : public Disk {
 public:
  std::unique_ptr<LineReader> open_existing(const std::string& name, std::string* error) override;
  std::unique_ptr<LineWriter> create(const std::string& name, std::string* error) override;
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

}  // namespace kavir
