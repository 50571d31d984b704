// Lines of one listing with the page layout of an old line-printer listing:
// numbered pages, each opened by a two-line header.
#pragma once

#include <string>
#include <vector>

#include "fe_listings/rng.h"

namespace listings {

class Printout {
 public:
  // noise false: no headers, no page breaks, nothing but what is added.
  Printout(std::string job, bool noise, Rng& rng);

  bool noise() const { return noise_; }
  // Whether the real fields carry every digit they can hold, the exponent
  // as short as it can be ("-1.2345678901E5"), rather than the classic
  // "-1.23456789E+05": a job's data to the last digit a reader takes.
  bool full_digits() const { return full_digits_; }
  void set_full_digits(bool on) { full_digits_ = on; }
  void add(const std::string& line);
  void add_all(const std::vector<std::string>& lines);
  // A page break (when noise is on): optionally a blank line, the two header
  // lines, optionally a blank line. Both header lines begin with letters or
  // asterisks in columns 2 to 6, with nothing in column 1.
  void page_break(bool blank_lines);
  // Whether the page is full enough for a break before the next line.
  bool page_full() const { return noise_ && on_page_ >= kPageLines; }

  const std::vector<std::string>& lines() const { return lines_; }

  static constexpr int kPageLines = 56;

 private:
  std::string job_, stamp_;
  bool noise_;
  bool full_digits_ = false;
  int page_ = 0, on_page_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace listings
