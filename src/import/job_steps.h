// The steps of an import after the model is condensed onto the masters,
// which both importers take alike: the modes to list, the comparison with
// the whole model's frequencies, and writing the job's files as one set.
#pragma once

#include <Eigen/Dense>
#include <functional>
#include <string>

#include "import/job_files.h"
#include "import/job_summary.h"
#include "import/reduced_modes.h"
#include "run/platform.h"

namespace kavir::importer {

// The elastic modes of the masters' model to list (its `rigid` lowest modes
// are the rigid-body modes): min(order, max(10,
// want_neig)), into s (rigid modes, their ratios, the eigenvalues). Throws
// ImportError when --neig asks for more modes than there are.
ReducedModes listed_modes(const MastersModel& model, const Eigen::MatrixXd& admissible,
                          int want_neig, int rigid, JobSummary& s);

// The lowest `count` eigenvalues of the whole model about a shift sigma
// (empty when they cannot be computed).
using WholeEigenvalues = std::function<Eigen::VectorXd(int count, double sigma)>;

// s.full_lambda, or s.full_note saying why there is none: the whole model's
// lowest elastic eigenvalues beside the listed ones, refused when one comes
// out above its listed one (condensation only stiffens, so a mode was missed).
// rounding: the rounding scales of the eigenvalues `whole` gives, where
// known (see zero_modes.h): the two may differ by that much either way.
void compare_whole_model(JobSummary& s, const WholeEigenvalues& whole,
                         const Eigen::VectorXd& rounding = Eigen::VectorXd());

// The listed modes as the job's files give them to kavir: for each mode
// the Rayleigh quotient of the printed eigenvector on the printed stiffness
// and the masters' mass matrix M, as a relative change of the frequency
// against the model's (into s.written_shift, one per listed mode).
void check_written_job(JobSummary& s, const JobFiles& files, const Eigen::MatrixXd& M,
                       const Eigen::VectorXd& lambda);

// Writes the listings, the JSON summary (json_text, called once s.files is
// complete) and the control file dir/NAME.fms as one set (write_all_or_nothing);
// program names the importer in the message while a kavir run holds the job.
void write_job(JobSummary& s, const JobFiles& files, const std::string& dir,
               const std::string& json_path, const std::function<std::string()>& json_text,
               Disk* disk, const std::string& program);

}  // namespace kavir::importer
