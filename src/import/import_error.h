// The error of both importers (CalculiX and Nastran): an English message
// that names the file (with its path) and the line where there is one.
#pragma once

#include <stdexcept>

namespace kavir::importer {

struct ImportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace kavir::importer
