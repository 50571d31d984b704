// In-memory stand-ins for the platform, for tests: files live in a map, the
// console records what is written to it, the clock is fixed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "run/platform.h"

namespace kavir {

// Files in a map, written as on the real disk: under a temporary name
// ("NAME.kavir-tmp-PID", kept in the map while it is written) that is
// renamed over the old file when the writer is closed. Each step can be made
// to fail for a name, as a full disk or a failing device would.
class MemoryDisk : public Disk {
 public:
  // name -> content (bytes, lines ended by "\n" or "\r\n")
  std::map<std::string, std::string> files;
  // names whose file is there but cannot be opened for reading (as a file
  // without read permission)
  std::set<std::string> unreadable;
  // names where something other than a regular file is (a directory, a
  // device): never opened for reading
  std::set<std::string> not_regular;
  // names whose reading fails after the last line (as on a failing device)
  std::set<std::string> fail_read;
  // the time of each file's last change, in ticks; a file closed by a
  // writer gets the next tick, one put into files directly has 0 unless set
  std::map<std::string, long long> modified;
  long long ticks = 0;
  // names that cannot be created (as a read-only directory would refuse them)
  std::set<std::string> read_only;
  // names whose lines cannot be written (as on a full disk): the new file
  // keeps none of the lines, and its finish reports the failure
  std::set<std::string> fail_write;
  // names whose flush fails (the last buffer cannot be written): the lines
  // are kept, the finish reports the failure
  std::set<std::string> fail_flush;
  // names whose new file cannot be renamed over the old one
  std::set<std::string> fail_rename;
  // every name opened or created, in order, for tests of the file sequence
  std::vector<std::string> log;
  // every file replaced ("rename NAME") or removed ("remove NAME"), in order
  std::vector<std::string> replaced;
  // the process id in the temporary names; temporaries of any other id count
  // as left by a process no longer alive
  long pid = 4242;
  // locks taken, by name, and how many runs found the lock held
  std::vector<std::string> locks;
  std::set<std::string> held;  // names locked by someone else: the busy call is made

  std::unique_ptr<LineReader> open_existing(const std::string& name, std::string* error,
                                            size_t max_line = 0) override;
  // Every file of the map is a regular one; its identity is its name.
  bool facts(const std::string& name, FileFacts& out) override;
  // Every file of the map is a regular one; none is unreadable.
  bool holds_file(const std::string& name) override { return files.count(name) > 0; }
  std::unique_ptr<LineWriter> create(const std::string& name, std::string* error) override;
  bool remove(const std::string& name, std::string* error) override;
  void remove_stale_temporaries(const std::string& directory) override;
  std::unique_ptr<HeldLock> lock(const std::string& name, const std::function<void()>& busy,
                                 std::string* error) override;

  // The temporary name of a file written by this disk.
  std::string temporary(const std::string& name) const;
  // True when a temporary file of any process is in the map.
  bool holds_temporaries() const;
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
