// What an import did, in the terms both importers share, and its pieces of
// the summary for the engineer: lines for stdout and fields of the JSON
// document. Each importer adds what is its own (the FE files, the masters).
#pragma once

#include <Eigen/Dense>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fe_listings/listings.h"
#include "import/mass_props.h"
#include "import/node_numbers.h"
#include "import/rigid_check.h"
#include "import/rigid_decision.h"

namespace kavir::importer {

struct JobSummary {
  std::string name;  // the kavir job written
  int model_dofs = 0, slave_dofs = 0;
  MassSummary mass;
  int rigid_modes = 0;
  RigidDecision rigid_decision;  // what the count was decided on, and its figures
  std::vector<double> rigid_ratio;
  Eigen::VectorXd reduced_lambda;              // elastic, as listed
  std::optional<Eigen::VectorXd> full_lambda;  // elastic, when compared
  std::string full_note;                       // why there is no comparison
  // The whole model's elastic modes (1-based among them) that the condensed
  // model misses, with their eigenvalues; full_lambda holds the others.
  std::vector<std::pair<int, double>> full_missed;
  // Per listed elastic mode compared: the whole model's elastic mode it is
  // compared with (0-based among them).
  std::vector<int> full_mode;
  std::optional<RigidBodyCheck> rigid_check;  // free models with a mass summary of their own
  bool mass_from_matrices = false;            // a free model's mass summary from R'M R
  int admissible_rigid = 6;                   // rigid motions the supports allow
  int massless = 0;                           // masters' degrees of freedom without mass
  int neig = 0;
  // Per listed mode: how far the job as written moves its frequency from
  // the model's, relative (check_written_job).
  std::vector<double> written_shift;
  listings::Printed printed;       // the listings' values as a reader gets them
  std::vector<std::string> files;  // written, full names
  // The masters' FE ids and the node numbers the listings give them.
  std::vector<int> node_ids;
  NodeNumbers nodes;
};

// Frequency in Hz of an eigenvalue omega^2 (0 for a negative one).
double hz(double omega2);

// "Mass summary (set S): mass ..., centre of gravity ..." and the inertia line.
std::vector<std::string> mass_lines(const JobSummary& s);

// The rigid-body modes (or the support) and the rigid-body check.
// all_held: the line for a model whose supports hold every rigid motion.
std::vector<std::string> rigid_lines(const JobSummary& s, const std::string& all_held);

// The listed frequencies against the whole model's: title, then one line per
// mode, then "  whole: NOTE" when there is no comparison.
std::vector<std::string> frequency_lines(const JobSummary& s, const std::string& title,
                                         const std::string& whole);

// How far the rounding of the stiffness terms leaves elastic mode k's
// frequency (0-based) uncertain, relative to it (1: unknown): half its
// eigenvalue's rounding scale against the eigenvalue, from the model the
// rigid-body modes were decided on; 0 where that model gave no such mode.
double frequency_uncertainty(const JobSummary& s, int k);

// An uncertainty from this size up is told beside the frequency: the
// percentages are shown with two decimals.
inline constexpr double kShownUncertainty = 5e-5;

// A written job's frequency that moves by more than this from the model's
// is told in the summary.
inline constexpr double kWrittenShiftShown = 1e-3;

// "Written (N eigenvectors to fit):" and the files.
std::vector<std::string> written_lines(const JobSummary& s);

// The shared fields of the JSON summary: model_dofs, condensed_dofs,
// mass_summary, rigid_body_modes, rigid_body_decision, admissible_rigid_motions, kavir_job,
// rigid_body_ratio, rigid_body_check, modes, full_model, neig, files.
void add_json(nlohmann::json& j, const JobSummary& s);

}  // namespace kavir::importer
