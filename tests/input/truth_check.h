// The truth file of a generated job compared item by item with what a whole
// run read from the job's files.
#pragma once

#include <filesystem>

#include "job_truth.h"
#include "driver/kavir.h"

namespace kavir::testing {

// Compares every item of the truth with the run data (ADD_FAILURE for each
// difference) and the matrix file, when one was written, with the printed
// rows.
void expect_matches_truth(const RunData& run, const genjob::JobTruth& t,
                          const std::filesystem::path& dir);

}  // namespace kavir::testing
