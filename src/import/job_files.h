// The job that kavir runs, made from the reduced model: the three FE result
// listings and the control file, each as its lines. Nothing is written here.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

#include "fe_listings/listings.h"
#include "import/mass_props.h"

namespace kavir::importer {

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

// job: the base name; numbers, pos: the masters' node numbers and
// positions; lambda, vectors: the elastic modes to list (unit modal mass);
// titles: the control file's title lines.
JobFiles make_job_files(const std::string& job, const std::vector<int>& numbers,
                        const std::vector<Eigen::Vector3d>& pos, const MassSummary& mass,
                        const Eigen::MatrixXd& k_red, const Eigen::VectorXd& lambda,
                        const Eigen::MatrixXd& vectors, const RunOptions& opt,
                        const std::vector<std::string>& titles);

// Mass properties of the mass summary about its centre of gravity and about
// the origin, in the listing's terms.
listings::MassProps about_cog(const MassSummary& s);
listings::MassProps about_origin(const MassSummary& s);

}  // namespace kavir::importer
