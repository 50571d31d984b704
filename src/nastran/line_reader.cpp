#include "nastran/line_reader.h"

#include <cerrno>
#include <cstring>

#include "nastran/import_error.h"

namespace kavir::nastran {

LineReader::LineReader(const std::string& file, size_t max_line, const std::string& from)
    : file_(file), max_line_(max_line), capacity_(4 * max_line) {
  f_.reset(std::fopen(file.c_str(), "rb"));
  if (!f_) {
    const std::string at = from.empty() ? std::string() : " (included at " + from + ")";
    throw ImportError("cannot open " + file + ": " + std::strerror(errno) + at);
  }
  buf_.reset(new char[capacity_]);
}

bool LineReader::next(std::string_view& line) {
  for (;;) {
    const char* const start = buf_.get() + begin_;
    const size_t have = end_ - begin_;
    const void* nl = std::memchr(start, '\n', have);
    size_t len = 0;
    if (nl != nullptr) {
      len = static_cast<size_t>(static_cast<const char*>(nl) - start);
      begin_ += len + 1;
    } else if (eof_) {
      if (have == 0) return false;
      len = have;  // a last line without its line end
      begin_ = end_;
    } else if (have > max_line_) {
      len = have;
    } else {
      // Keep the start of the line and fill the rest of the buffer; the
      // line is at most max_line_ long, so three quarters stay free.
      std::memmove(buf_.get(), start, have);
      begin_ = 0;
      end_ = have;
      const size_t got = std::fread(buf_.get() + end_, 1, capacity_ - end_, f_.get());
      if (got == 0) {
        if (std::ferror(f_.get()))
          throw ImportError("cannot read " + file_ + ": " + std::strerror(errno));
        eof_ = true;
      }
      end_ += got;
      continue;
    }
    ++line_;
    if (len > max_line_)
      fail_at(file_, line_,
              "a line longer than " + std::to_string(max_line_) + " characters: not bulk data");
    if (len > 0 && start[len - 1] == '\r') --len;
    line = std::string_view(start, len);
    return true;
  }
}

}  // namespace kavir::nastran
