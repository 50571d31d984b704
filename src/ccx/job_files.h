// The job that kavir runs, made from the reduced model: the three FE result
// listings and the control file, each as its lines. Nothing is written here.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

#include "ccx/mass_summary.h"
#include "ccx/masters.h"
#include "fe_listings/listings.h"

namespace kavir::ccx {

// The control record's values that the user sets.
struct RunOptions {
  int neig = -1;  // -1: min(10, the elastic modes there are)
  int kind = 2;
  int norm = 0;
  int mbscode = -1;
  int nstep = 10;
  int nvar = 0;
};

struct JobFiles {
  std::string mass_name, node_name, mode_name;  // base names (no directory, no extension)
  std::vector<std::string> control, mass, nodes, modes;
  listings::Printed printed;  // the values as a reader of the files gets them
  int neig = 0;               // as written into the control record
};

// job: the base name; deck: the deck's file name for the titles.
// lambda, vectors: the elastic modes to list (unit modal mass).
JobFiles make_job_files(const std::string& job, const std::string& deck,
                        const std::vector<Master>& masters, const MassSummary& mass,
                        const Eigen::MatrixXd& k_red, const Eigen::VectorXd& lambda,
                        const Eigen::MatrixXd& vectors, const RunOptions& opt);

// Mass properties of the mass summary about its centre of gravity and about
// the origin, in the listing's terms.
listings::MassProps about_cog(const MassSummary& s);
listings::MassProps about_origin(const MassSummary& s);

}  // namespace kavir::ccx
