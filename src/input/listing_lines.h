// Reading the data lines of a listing: lines that do not read in the layout
// (or fail the caller's value test) are passed over.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "records/layout.h"
#include "run/io.h"

namespace kavir {

// Reads lines of the unit with the layout until one is readable and passes
// the test (no test: every readable line). False when the file ends first.
bool next_readable(Io& io, int unit, const Layout& layout, std::vector<Field>& out,
                   const std::function<bool(const std::vector<Field>&)>& test = nullptr);

// The run's failure note for an input file that ended before its data was
// complete: "the third FE listing NAME ended at line 5 DURING" (or "is
// empty"), with the file's name and the last line read.
void note_ended(Io& io, int unit, const std::string& during);

// The run's failure note for an input file that could not be opened:
// "cannot open the second FE listing NAME: REASON".
void note_not_opened(Io& io, int unit);

}  // namespace kavir
