// The open files of a run, by unit number, and the way to the listing.
//
// Unit numbers identify the files (1 control file, 2-4 FE listings, 2 later
// the matrix file, 7 listing file, 8 return-code file, 9 MBS files); a file
// stays open on its unit until it is closed or the run ends.
#pragma once

#include <memory>
#include <string>

#include "records/text_field.h"
#include "run/model_data.h"
#include "run/platform.h"

namespace kavir {

struct Io {
  explicit Io(Platform& p);
  ~Io();

  Platform& platform;
  std::unique_ptr<LineReader> in[10];
  std::unique_ptr<LineWriter> out[10];

  // Opens the existing file named by the field on the unit (any file open on
  // it is closed first). False, with the reason in *error, when it cannot.
  bool open_existing(int unit, const Text120& name, std::string* error = nullptr);
  // Creates or replaces the file named by the field on the unit.
  bool create(int unit, const Text120& name, std::string* error = nullptr);
  // Closes the input file of the unit, if any.
  void close_in(int unit);
  // Closes the output file of the unit; a failed write or close is reported
  // to the person at the console with the file's name and gives false (true
  // when the file was written and closed, or nothing was open).
  bool close_out(int unit);

  // The listing: the listing file when LISTUNIT is 7 and it is open, else
  // the screen.
  LineWriter& listing(const CommonArea& C);
  // The screen as a line writer.
  LineWriter& screen();

  // A line source over an input unit, for read_record.
  bool next_line(int unit, std::string& line);

  std::string out_name[10];  // names of the output files, for messages

 private:
  std::unique_ptr<LineWriter> screen_;
};

}  // namespace kavir
