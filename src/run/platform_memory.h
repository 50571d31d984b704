// In-memory stand-ins for the platform, for tests: files live in a map, the
// console records what is written to it, the clock is fixed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "run/platform.h"

namespace kavir {

class MemoryDisk : public Disk {
 public:
  // name -> content (bytes, lines ended by "\n" or "\r\n")
  std::map<std::string, std::string> files;
  // names that cannot be created (as a read-only directory would refuse them)
  std::set<std::string> read_only;
  // names whose lines cannot be written (as on a full disk): the file is
  // created, keeps none of the lines, and its close reports the failure
  std::set<std::string> fail_write;
  // names whose close fails (as when the last buffer cannot be flushed): the
  // lines are kept, the close reports the failure
  std::set<std::string> fail_close;
  // every name opened or created, in order, for tests of the file sequence
  std::vector<std::string> log;

  std::unique_ptr<LineReader> open_existing(const std::string& name, std::string* error) override;
  std::unique_ptr<LineWriter> create(const std::string& name, std::string* error) override;
};

class MemoryConsole : public Console {
 public:
  std::vector<std::string> input;  // lines the keyboard will give
  size_t next_input = 0;
  std::vector<std::string> screen;    // listing lines written to the screen
  std::vector<std::string> messages;  // messages to a person
  std::vector<double> progress_values;
  int beeps = 0;

  void write_line(std::string_view line) override { screen.emplace_back(line); }
  bool read_line(std::string& line) override;
  void message(std::string_view text) override { messages.emplace_back(text); }
  void progress(double fraction) override { progress_values.push_back(fraction); }
  void progress_end() override {}
  void beep() override { ++beeps; }
};

class FixedClock : public Clock {
 public:
  DateTime value;
  DateTime now() override { return value; }
};

}  // namespace kavir
