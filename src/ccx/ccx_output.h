// What ccx left for the importer: the matrix files, there and newer than the
// deck, and the mass summary of the element set the deck asks for. A missing
// output is told apart from a missing request: ccx's failure (with its error
// lines) from the deck's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ccx/deck.h"
#include "ccx/mass_summary.h"
#include "run/platform.h"

namespace kavir::ccx {

// Throws ImportError when the deck asks for no matrices, when an output is
// missing (ccx did not finish) or older than the deck or a file it includes.
// job: the CalculiX job (folder and base name).
void check_ccx_output(Disk& disk, const Deck& deck, const std::string& job,
                      const std::vector<std::string>& outputs);

// The printed mass summary of the set the deck asks for; else free_model (a
// free model's R'M R, from_matrices set) when there is one; else throws
// ImportError saying what the deck lacks or that ccx did not finish.
MassSummary choose_mass_summary(Disk& disk, const Deck& deck, const std::string& job,
                                const std::optional<MassSummary>& free_model, bool& from_matrices);

}  // namespace kavir::ccx
