// All-or-nothing writing of the importer's files: every file is written under
// a temporary name beside its final one and renamed over it only when all of
// them are complete, so a failure never leaves a half-written listing or a
// control file that names listings of another run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kavir::ccx {

struct OutFile {
  std::filesystem::path path;
  std::vector<std::string> lines;  // without line ends
};

// The platform's line end: CR LF on Windows, LF elsewhere.
const char* line_end();

// Throws ImportError (file and reason) when a file cannot be written; the
// files already there are then left as they were.
void write_all_or_nothing(const std::vector<OutFile>& files);

}  // namespace kavir::ccx
