// Reading the data lines of a listing: lines that do not read in the layout
// (or fail the caller's value test) are passed over.
#pragma once

#include <functional>
#include <vector>

#include "records/layout.h"
#include "run/io.h"

namespace kavir {

// Reads lines of the unit with the layout until one is readable and passes
// the test (no test: every readable line). False when the file ends first.
bool next_readable(Io& io, int unit, const Layout& layout, std::vector<Field>& out,
                   const std::function<bool(const std::vector<Field>&)>& test = nullptr);

}  // namespace kavir
