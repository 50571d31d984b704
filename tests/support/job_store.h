// Generated test jobs put straight into the model data, as the input stage
// leaves them: run parameters, targets, node coordinates relative to the
// reference point, eigenvectors, stiffness diagonal and frequency limits.
#pragma once

#include <memory>
#include <string>

#include "genjob.h"
#include "job_truth.h"
#include "run/model_data.h"

namespace kavir::testing {

struct StoredJob {
  ModelStore S;
  CommonArea C;
  genjob::JobTruth truth;
};

// Fills S and C from a truth file's values. DSTEP as the run driver sets it.
void fill_store(const genjob::JobTruth& t, ModelStore& S, CommonArea& C);

// Puts the generated job's true lumped model in place of a fit result:
// BODYPROP from the true bodies (centres of mass at the nodes), and KMAT, the
// stiffness matrix as printed, for the checks that use it.
void fill_true_model(const genjob::JobTruth& t, ModelStore& S, CommonArea& C);

// Generates the job into a fresh folder under the test's temporary root and
// loads it. Null (with a reason) when the generator fails.
std::unique_ptr<StoredJob> make_job(const genjob::JobPlan& plan, std::string* error);

}  // namespace kavir::testing
