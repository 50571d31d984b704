// The cards of Nastran bulk data (and of punch files, which are bulk data):
// lines in small field (8-character fields), large field ("GRID*": 16-character
// fields, continued on lines that start with '*') or free field (commas), joined
// with their continuation lines into one card; '$' comments, INCLUDE of other
// files, and the executive and case control before BEGIN BULK passed over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/platform.h"

namespace kavir::nastran {

// One card with its continuation lines. Field 0 is the card's name; the data
// fields follow in the order of the small-field layout: 1..8 are fields 2-9 of
// the first line, 9..16 fields 2-9 of the first continuation, and so on (a
// large-field line holds four of them). The continuation fields (1 and 10 of
// each line) are not kept. Fields are trimmed; a blank field is empty.
struct Card {
  std::string name;    // upper case, without the '*' of large field
  bool large = false;  // the first line is in large field
  int file = 0;        // index into the list of files read
  int lines = 0;       // lines of the card
  int super = 0;       // the superelement of its BEGIN SUPER section, 0 for the main bulk data

  size_t size() const { return spans_.size(); }
  std::string_view field(size_t i) const {
    return i < spans_.size() ? std::string_view(text_.data() + spans_[i].first, spans_[i].second)
                             : std::string_view();
  }
  // The line where field i stands (the card's last line for a field past
  // its end).
  int line_of(size_t i) const;
  int first_line() const { return starts_.empty() ? 0 : starts_.front().second; }

  // For the reader: starts an empty card, adds a line's fields.
  void clear();
  void begin_line(int line);
  void add_field(std::string_view text);

 private:
  std::string text_;
  std::vector<std::pair<uint32_t, uint32_t>> spans_;  // offset and length in text_
  std::vector<std::pair<size_t, int>> starts_;        // first field of each line, its line
};

// The file names of a reading, by index: the file named first, then the
// files it includes in the order they are met.
using FileList = std::vector<std::string>;

// Longest line a file may have; a longer one is taken for a file that is no
// bulk data (e.g. an INCLUDE of a device or a binary file).
inline constexpr size_t kMaxLine = size_t{1} << 20;
// Deepest nesting of INCLUDE.
inline constexpr int kMaxIncludeDepth = 16;

// Reads the cards of file and of the files it includes, all of them from
// disk, calling handle for each in the order of the text. When the file
// holds a BEGIN BULK line, all before it is passed over; ENDDATA ends the
// reading. A "BEGIN SUPER n" line (also "BEGIN SUPER=n") starts the section
// of superelement n, whose cards carry n. Throws ImportError (file and line)
// on a file that cannot be read or is not a regular file, an overlong line,
// an INCLUDE nested too deep or in a cycle, a continuation line with no card
// before it, a card whose field 10 calls for a continuation that does not
// follow, characters beyond column 80 of a fixed field line, a free-field
// line of too many fields, and any other BEGIN line after the bulk data's
// start (BEGIN SUPER without a number, BEGIN AUXMODEL, ...). The card passed
// to handle is valid during the call.
//
// Blocks of result output in a punch file (VECTOR(PUNCH) and the like:
// headed by comments such as "$EIGENVECTOR" or "$REAL OUTPUT", data lines
// starting with a blank or "-CONT-", up to the next card) are passed over;
// output_lines, when given, gets the count of their data lines.
FileList read_cards(Disk& disk, const std::string& file,
                    const std::function<void(const Card&, const FileList&)>& handle,
                    int* output_lines = nullptr);

}  // namespace kavir::nastran
