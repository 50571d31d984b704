// kavir-ccx's whole work on one job: read the CalculiX files of JOB, reduce
// the model onto the masters, solve the reduced eigenproblem, write the three
// FE listings and the control file, and describe what was done.
#pragma once

#include <Eigen/Dense>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ccx/job_files.h"
#include "ccx/job_name.h"
#include "ccx/mass_summary.h"
#include "ccx/masters.h"
#include "run/platform.h"

namespace kavir::ccx {

struct ImportOptions {
  std::filesystem::path job;  // JOB: directory and base name, without extension
  // The kavir job's base name (no directory): its files lie beside the deck.
  // Empty: default_job_name(JOB). Never the deck's own name, so that no file
  // of kavir's has the name of one that CalculiX reads or writes.
  std::string name;
  std::string masters_set;  // --masters NSET, empty for all
  RunOptions run;
  // Where the job's files are written (the machine's disk when null).
  Disk* disk = nullptr;
  bool full = true;         // compare with the whole model's frequencies
  int full_limit = 200000;  // ... up to this many degrees of freedom
};

// The rigid-body check of a free model: R^T M_red R against the mass summary.
struct RigidBodyCheck {
  double mass = 0.0;
  Eigen::Vector3d cog = Eigen::Vector3d::Zero();
  InertiaTensor inertia;                                    // about the centre of gravity
  double mass_rel = 0.0, cog_rel = 0.0, inertia_rel = 0.0;  // deviations from the summary
  double stiffness_rel = 0.0;                               // |K_red R| / (|K_red| |R|)
};

struct ImportSummary {
  std::string job, deck;
  std::string name;  // the kavir job written
  int model_dofs = 0, slave_dofs = 0;
  std::vector<Master> masters;
  MassSummary mass;
  int rigid_modes = 0;
  std::vector<double> rigid_ratio;
  Eigen::VectorXd reduced_lambda;              // elastic, as listed
  std::optional<Eigen::VectorXd> full_lambda;  // elastic, when compared
  std::string full_note;                       // why there is no comparison
  std::optional<RigidBodyCheck> rigid_check;   // free models only
  bool mass_from_matrices = false;             // a free model's mass summary from R'M R
  int admissible_rigid = 6;                    // rigid motions the supports allow
  int neig = 0;
  listings::Printed printed;       // the listings' values as a reader gets them
  std::vector<std::string> files;  // written, full names
  double seconds_read = 0, seconds_reduce = 0, seconds_full = 0;
};

// Throws ImportError on any fault; nothing is written then.
ImportSummary import_job(const ImportOptions& opt);

// The summary for the engineer, as lines, and as a JSON document.
std::vector<std::string> summary_lines(const ImportSummary& s);
std::string summary_json(const ImportSummary& s);

// Frequency in Hz of an eigenvalue omega^2 (0 for a negative one).
double hz(double omega2);

}  // namespace kavir::ccx
