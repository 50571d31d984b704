#include "nastran/numbered_lines.h"

#include "nastran/import_error.h"

namespace kavir::nastran {

NumberedLines::NumberedLines(Disk& disk, const std::string& file, size_t max_line,
                             const std::string& from)
    : file_(file), max_line_(max_line) {
  std::string error;
  in_ = disk.open_existing(file, &error, max_line);
  if (!in_) {
    const std::string at = from.empty() ? std::string() : " (included at " + from + ")";
    throw ImportError("cannot open " + file + ": " + error + at);
  }
}

bool NumberedLines::next(std::string_view& line) {
  if (!in_->read_line(text_)) {
    const std::string error = in_->error();
    if (error.empty()) return false;
    // The disk stops at the first line over the bound, before handing it out.
    const std::string too_long = "a line longer than " + std::to_string(max_line_) + " characters";
    if (max_line_ != 0 && error == too_long)
      fail_at(file_, line_ + 1, too_long + ": not bulk data");
    throw ImportError("cannot read " + file_ + ": " + error);
  }
  ++line_;
  line = text_;
  return true;
}

}  // namespace kavir::nastran
