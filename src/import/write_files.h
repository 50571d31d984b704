// The importer's files replaced as one set, through the program's file layer
// (the same whole-file replacement, temporary names and lock as kavir):
//   1. every listing written and flushed under a temporary name beside its
//      target (created new, never through a link); a failure here leaves
//      the old job as it was;
//   2. the old control file emptied (kavir then reports an empty control
//      file: no job, never a mix), under its lock, which a kavir run of the
//      job holds while it reads and writes;
//   3. the listings renamed into place, then the new control file.
// A link at a target stays a link: the file it points to is replaced.
// A kavir run thus sees the complete old job, the complete new one, or no job
// with a clear message; an import killed between the steps leaves no job or
// the new one, and its temporaries are removed by the next run.
#pragma once

#include <string>
#include <vector>

#include "run/platform.h"

namespace kavir::importer {

struct OutFile {
  std::string path;
  std::vector<std::string> lines;  // without line ends
};

// Replaces the files, the last of them being the job's control file. Throws
// ImportError (file and reason) when one cannot be written or put in place;
// busy is called when another run holds the control file's lock.
void write_all_or_nothing(Disk& disk, const std::vector<OutFile>& files,
                          const std::function<void()>& busy);

}  // namespace kavir::importer
