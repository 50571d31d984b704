// Fields of an output file that were written as asterisks (a value too wide
// for its fixed columns), gathered per file: the run tells each such file in
// one line on the console and lists them in JOB.json.
#pragma once

#include <string>

namespace kavir {

struct AsteriskFields {
  std::string file;      // full name of the file; "" for the listing on the screen
  int fields = 0;        // how many fields of the file
  int first_line = 0;    // the line (from 1) that holds the first of them
  std::string quantity;  // what that field holds, e.g. "node position x_0 of body 3"
  std::string value;     // its value, as a free-format number
  std::string remedy;    // what to do, e.g. "use a larger length unit (e.g. m instead of mm)"
};

}  // namespace kavir
