// The lines of a text file, read in large blocks: no stream per character.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace kavir::nastran {

class LineReader {
 public:
  // Opens the file; throws ImportError when it cannot be opened. from names
  // the including line for messages ("" for a file named by the user).
  LineReader(const std::string& file, size_t max_line, const std::string& from);

  // The next line without its "\n" and a "\r" before it; false at the end of
  // the file. The text stays valid until the next call. Throws ImportError on
  // a read error and on a line longer than max_line.
  bool next(std::string_view& line);
  int line_number() const { return line_; }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string file_;
  size_t max_line_;
  std::unique_ptr<std::FILE, Closer> f_;
  std::unique_ptr<char[]> buf_;
  size_t capacity_, begin_ = 0, end_ = 0;
  bool eof_ = false;
  int line_ = 0;
};

}  // namespace kavir::nastran
