// The kavir job's name beside an FE model: a name of its own, so that no
// file kavir writes has the name of one that the FE program reads or writes,
// and one that kavir can run.
#pragma once

#include <string>
#include <vector>

namespace kavir::importer {

// The default for the FE job JOB: JOB_kavir, with blanks and dots (which
// kavir's file names cannot hold) made underscores.
std::string default_job_name(const std::string& job);

// The FE job a kavir job must not be named after, for the message: its
// description ("the deck's name") and the program whose files kavir's
// would replace ("CalculiX").
struct FeJob {
  std::string name;
  std::string what;
  std::string program;
};

// Why kavir could not run the job NAME made from the FE job in dir ("" when
// it can): a name kavir would read otherwise (blanks, a dot, a directory
// separator), the FE job's own name (case folded), or file names too long
// for kavir.
std::string job_name_fault(const std::string& name, const FeJob& job, const std::string& dir);

// The argument of "kavir ARG" that runs the job NAME made in dir: dir/NAME,
// or NAME alone when dir is empty or holds blanks (kavir removes blanks from
// its argument; such a job is run from within its folder).
std::string next_command_argument(const std::string& name, const std::string& dir);

// The importer's last lines: where to run kavir when the folder cannot be
// named in its argument, and the command that runs the job NAME made in dir.
std::vector<std::string> next_step_lines(const std::string& name, const std::string& dir);

}  // namespace kavir::importer
