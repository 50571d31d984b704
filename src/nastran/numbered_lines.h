// The numbered lines of a bulk data file, read through the program's Disk,
// with the importer's messages for a file that cannot be opened or read and
// for a line too long to be bulk data.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "run/platform.h"

namespace kavir::nastran {

class NumberedLines {
 public:
  // Opens the file; throws ImportError when it cannot be opened. from names
  // the including line for messages ("" for a file named by the user).
  NumberedLines(Disk& disk, const std::string& file, size_t max_line, const std::string& from);

  // The next line without its "\n" and a "\r" before it; false at the end of
  // the file. The text stays valid until the next call. Throws ImportError on
  // a read error and on a line longer than max_line.
  bool next(std::string_view& line);
  int line_number() const { return line_; }

 private:
  std::string file_;
  size_t max_line_;
  std::unique_ptr<LineReader> in_;
  std::string text_;
  int line_ = 0;
};

}  // namespace kavir::nastran
