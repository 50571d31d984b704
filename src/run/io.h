// The open files of a run, by unit number, and the way to the listing.
//
// Unit numbers identify the files (1 control file, 2-4 FE listings, 2 later
// the matrix file, 7 listing file, 8 return-code file, 9 MBS files); a file
// stays open on its unit until it is closed or the run ends.
//
// A file the run writes replaces the old one of its name only when the run
// says so: close_out completes it under its temporary name, replace() puts it
// in place. What is neither replaced nor kept is dropped when the run ends,
// and the old file stays as it was.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "records/text_field.h"
#include "run/asterisk_fields.h"
#include "run/model_data.h"
#include "run/platform.h"

namespace kavir {

// A failure of the run told in words: the message on the console (behind
// the job's name, before the return code) and the facts of the result file.
struct FailureNote {
  std::string message;  // English, e.g. "cannot open the second FE listing beam_n.lis: ..."
  std::string file;     // full name of the file at fault; "" when none
  int line = 0;         // the last line read of that file when it ended early; 0 when none
  std::string reason;   // the system's reason, e.g. "No such file or directory"; "" when none
  bool set() const { return !message.empty(); }
};

// The files whose failure is the run's failure (return code -4 for the
// matrix file, -81 for the MBS files); a failed listing, return-code or
// result file is only reported.
inline bool carries_return_code(int unit) {
  return unit == kUnitList1 || unit == kUnitMbs;
}

// The input files by unit, for messages: "the control file", "the first FE
// listing", ...; "the file" for any other unit.
std::string input_file_what(int unit);

struct Io {
  explicit Io(Platform& p);
  // Drops every file neither replaced nor kept: the old files stay.
  ~Io();

  Platform& platform;
  std::unique_ptr<LineReader> in[10];
  std::unique_ptr<LineWriter> out[10];

  // Opens the existing file named by the field on the unit (any file open on
  // it is closed first). False, with the reason in *error, when it cannot.
  bool open_existing(int unit, const Text120& name, std::string* error = nullptr);
  // Creates or replaces the file named by the field on the unit: the new
  // file is written under a temporary name until it is replaced.
  bool create(int unit, const Text120& name, std::string* error = nullptr);
  // Closes the input file of the unit, if any.
  void close_in(int unit);
  // Completes the output file of the unit under its temporary name, to be
  // replaced later. A failed write or flush drops the new file and is told:
  // on the console ("cannot write NAME: REASON"), or for a file that carries
  // the return code in the run's failure note. False then (true when the
  // file is complete, or nothing was open).
  bool close_out(int unit);
  // Drops the output file of the unit, if any: the old file stays.
  void discard_out(int unit);

  // A file completed elsewhere (the result files, the MuJoCo model), to be
  // replaced with the rest; told as the unit's file when it cannot be (what:
  // "MuJoCo model file").
  void keep(const std::string& name, std::unique_ptr<LineWriter> file, int unit = 0,
            const std::string& what = "");
  // Names of the completed files not yet replaced, in the order they were completed.
  std::vector<std::string> completed() const;
  // Replaces the old file of the name by the completed new one. A failure is
  // told like one of close_out, and the old file stays.
  bool replace(const std::string& name);
  // Before the completed files are put in place: the first whose name now
  // holds a file that kavir did not write (own_file.h; one that came while
  // the run was going) is told like a failed replacement ("cannot replace
  // the WHAT NAME: not written by kavir ..."), and its unit is returned; 0
  // when every completed file may replace the file of its name.
  int check_replacements();
  // Drops every output file not yet replaced, open or completed, except the
  // listing file (unit 7); the old files stay.
  void discard_outputs();
  // Completes every open output file and replaces every completed one, in
  // order (for callers that run single stages).
  void replace_all();

  // The run's failure, told once: the first note is kept; a later one (a
  // second MBS file that fails) goes to the console at once.
  void note(FailureNote n);
  FailureNote failure;

  // The output files with fields written as asterisks, in the order they
  // were written (the listing first); told by the run driver for the files
  // it puts in place.
  std::vector<AsteriskFields> asterisks;

  // The listing: the listing file when LISTUNIT is 7 and it is open, else
  // the screen.
  LineWriter& listing(const CommonArea& C);
  // The screen as a line writer.
  LineWriter& screen();

  // A line source over an input unit, for read_record.
  bool next_line(int unit, std::string& line);

  std::string out_name[10];  // names of the output files, for messages
  std::string out_what[10];  // what they are ("matrix file"); "" when not said
  std::string in_name[10];   // names of the input files
  std::string in_error[10];  // why an input file could not be opened
  int line_no[10] = {};      // lines read so far from each input file

 private:
  struct Completed {
    std::string name, what;
    int unit = 0;
    std::unique_ptr<LineWriter> file;
  };
  // Tells that the file of the unit failed, with the verb ("write", "replace").
  void tell(int unit, const std::string& name, const std::string& what, const std::string& verb,
            const std::string& why);
  std::vector<Completed> completed_;
  std::unique_ptr<LineWriter> screen_;
};

}  // namespace kavir
