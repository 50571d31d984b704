// Writing whole lines to an output file: a free-format line, or the lines a
// layout produced.
#pragma once

#include <string>
#include <vector>

#include "records/free_format.h"
#include "run/platform.h"

namespace kavir {

inline void put(LineWriter& out, const FreeLine& line) {
  out.write_line(line.str());
}

inline void put(LineWriter& out, const std::vector<std::string>& lines) {
  for (const auto& l : lines) out.write_line(l);
}

}  // namespace kavir
