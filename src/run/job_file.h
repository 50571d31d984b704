// Creating an output file of the job: the name built from the job's
// directory and a name field with the file's extension, the file created on
// its unit, and a failure told to the person at the console.
#pragma once

#include <string>
#include <string_view>

#include "records/text_field.h"
#include "run/io.h"

namespace kavir {

// Builds the file's name in NAME (FNME with DIRNAME and the extension) and
// creates or replaces the file on the unit. The result has the form of a
// stage's STATUS:
//    0     the file is open on the unit, NAME holds its full name
//   -1     no file name can be built (NAME and DIRNAME unchanged)
//   -unit  the file cannot be created (NAME holds the name that was refused)
// Unit 1 (the control file) is never created, so -1 is never ambiguous.
//
// On failure the console gets "cannot create the WHAT NAME: REASON", with
// AFTER appended when it is not empty (e.g. what the run does instead); for
// a file that carries the return code (matrix and MBS files) the text
// becomes the run's failure note instead, told once at the end of the run.
// Why no file name can be built from the name field (FNME failed): it is
// blank, ends with a directory separator, or is too long for the field. The
// name is quoted.
std::string why_unbuilt(const Text120& DIRNAME, const Text120& NAME);

int create_job_file(Io& io, int unit, Text120& DIRNAME, Text120& NAME, std::string_view extension,
                    std::string_view what, std::string_view after = {});

// Before a matrix or MBS file is created: the name built as create_job_file
// builds it must not hold a file that kavir did not write (own_file.h).
// Returns 0 when the file may be created (also when no name can be built:
// creating it tells that), else -unit, with the failure told as
// create_job_file tells one ("cannot create the WHAT NAME: not written by
// kavir ..."). DIRNAME and NAME are left as they are.
int check_job_file(Io& io, int unit, const Text120& DIRNAME, const Text120& NAME,
                   std::string_view extension, std::string_view what);

}  // namespace kavir
