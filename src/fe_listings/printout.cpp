/*
 * Collects the lines of one listing in memory and counts those added since the last page header.
 * Page breaks do not happen by themselves: the writers ask page_full before a line and then call
 * page_break.
 */
#include "fe_listings/printout.h"

#include <cstdio>

#include "fe_listings/fields.h"

namespace listings {

// The stamp is drawn even with noise off, so the shared random source advances by six draws either
// way. Days stay within 1 to 28, which exist in every month.
Printout::Printout(std::string job, bool noise, Rng& rng) : job_(std::move(job)), noise_(noise) {
  static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %2d, %d  %02d:%02d:%02d", months[rng.below(12)],
                1 + rng.below(28), 1996 + rng.below(4), 7 + rng.below(11), rng.below(60),
                rng.below(60));
  stamp_ = buf;
}

void Printout::add(const std::string& line) {
  lines_.push_back(line);
  ++on_page_;
}

void Printout::add_all(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) add(l);
}

// Header lines and their blanks go straight into lines_, so they do not count towards kPageLines.
// The page number rises first: the first break prints page 1.
void Printout::page_break(bool blank_lines) {
  if (!noise_) return;
  ++page_;
  on_page_ = 0;
  if (blank_lines) lines_.push_back("");
  lines_.push_back(
      Line().put(2, "*****  FE ANALYSIS SYSTEM  -  RELEASE 5.4  *****").put(53, stamp_).str());
  lines_.push_back(Line()
                       .put(2, "TITLE:  STEEL FRAME, CONDENSED TO MASTER NODES")
                       .put(60, "PAGE")
                       .put(65, int_field(page_, 5))
                       .put(81, "JOB=" + job_)
                       .str());
  if (blank_lines) lines_.push_back("");
}

}  // namespace listings
