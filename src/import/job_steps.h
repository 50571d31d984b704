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
#include "import/write_files.h"
#include "run/platform.h"

namespace kavir::importer {

// The elastic modes of the masters' model to list (its `rigid` lowest modes
// are the rigid-body modes): min(order, max(10,
// want_neig)), into s (rigid modes, their ratios, the eigenvalues). Throws
// ImportError when --neig asks for more modes than there are.
ReducedModes listed_modes(const MastersModel& model, const Eigen::MatrixXd& admissible,
                          int want_neig, int rigid, JobSummary& s);

// The lowest eigenpairs of the whole model: eigenvalues ascending, and the
// eigenvectors (x' M x = 1) at the masters' degrees of freedom, in the order
// of the condensed model, one column per eigenvalue; no columns when only the
// eigenvalues are known.
struct WholeModes {
  Eigen::VectorXd lambda;
  Eigen::MatrixXd at;
};

// The lowest `count` eigenpairs of the whole model about a shift sigma
// (empty when they cannot be computed).
using WholeEigenpairs = std::function<WholeModes(int count, double sigma)>;

// The condensed model the listed modes are of.
struct CondensedModel {
  const Eigen::MatrixXd* K = nullptr;
  const Eigen::MatrixXd* M = nullptr;
};

// s.full_lambda, or s.full_note saying why there is none: the whole model's
// lowest elastic eigenvalues beside the listed ones, refused when one comes
// out above its listed one (condensation only stiffens, so a mode was missed).
// rounding: the rounding scales of the eigenvalues `whole` gives, where
// known (see zero_modes.h): the two may differ by that much either way.
//
// With the whole model's eigenvectors at the masters, a whole-model mode
// that the condensed model cannot represent (its mass share in the span of
// the condensation's static shapes below a half) goes to s.full_missed and
// the listed modes are compared with the others, in order.
void compare_whole_model(JobSummary& s, const WholeEigenpairs& whole,
                         const Eigen::VectorXd& rounding, const CondensedModel& condensed);

// The share of a whole-model mode (eigenvalue lambda > 0, x' M x = 1, x_m
// its values at the masters) in the span of the condensation T: with
// T' K = [K_red 0], T' M x = K_red x_m / lambda, and the share is
// g' M_red^-1 g for that g (1 for a mode that is a static shape). A negative
// result: not known (lambda not positive, or M_red not positive definite).
double condensed_share(const Eigen::MatrixXd& K_red, const Eigen::LDLT<Eigen::MatrixXd>& M_red,
                       double lambda, const Eigen::VectorXd& x_m);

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
               Disk* disk, const std::string& program, const std::vector<OutFile>& extra = {});

}  // namespace kavir::importer
