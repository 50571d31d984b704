// Reads a generated job back from disk the way the program's input stage
// takes it: the control record, the name lines, and from the three listings
// only the lines that the reader's layouts and value tests accept. Used to
// prove that every noise line is passed over and every data line is taken.
#pragma once

#include <string>

#include "shared_listings.h"
#include "run_params.h"

namespace genjob {

struct Replay {
  int retcode = 0;  // 0 when the input is complete; else the reader's return code
  RunParams params;
  Printed got;
  std::string listing_file[3];  // file names the name lines lead to
};

// Returns false (with a reason) only when a line holds a field that a reader
// might take either way (see FieldRead::Ambiguous): such a file is unfit for
// testing. A file that ends early is not an error here but a return code.
bool replay_job(const std::string& dir, const std::string& job, Replay& out, std::string* error);

// File name that a name line leads to: blanks removed, directory (up to the
// last backslash or slash) and extension (from the first dot) dropped, "lis"
// appended.
std::string listing_file_name(const std::string& name_line);

}  // namespace genjob
