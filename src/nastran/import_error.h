// The error of every reader of the Nastran importer: an English message that
// names the file (with its path) and the line where there is one, in the form
// "FILE line N: what".
#pragma once

#include <string>

#include "import/import_error.h"

namespace kavir::nastran {

// The error of both importers.
using ImportError = importer::ImportError;

// "FILE line N", the place of a card or field in messages.
inline std::string at_line(const std::string& file, int line) {
  return file + " line " + std::to_string(line);
}

[[noreturn]] inline void fail_at(const std::string& file, int line, const std::string& what) {
  throw ImportError(at_line(file, line) + ": " + what);
}

}  // namespace kavir::nastran
