// The files of a job, line by line: the control file and the three FE result
// listings. Each writer also records the values exactly as printed (read back
// from the text), which is what a reader of the files gets.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

#include "frame_model.h"
#include "printout.h"
#include "rng.h"
#include "run_params.h"
#include "true_model.h"

namespace genjob {

struct Printed {
  ControlRecord record;
  double total_mass = 0.0;
  double ref[3] = {};                  // centre of mass
  double moment[3] = {};               // Jxx, Jyy, Jzz about the centre of mass
  double product[3] = {};              // in listing order: Jxy, Jyz, Jxz
  std::vector<std::vector<double>> k;  // full rows
  std::vector<int> nodeno;
  std::vector<double> posx, posy, posz;
  std::vector<double> omega2;
  std::vector<std::vector<double>> eigvec;
};

// Title lines (none of which reads as a record), the record "(10I4,5E8.0)",
// the name lines.
std::vector<std::string> control_file(const std::string& job, const ControlRecord& rec,
                                      const std::vector<std::string>& name_lines, bool noise,
                                      Printed& out);

// Mass summary about the centre of mass (with the moments about the origin
// in the columns that the reader passes over), then the stiffness matrix
// row by row, four (column, value) pairs to a line.
void write_mass_listing(const MassProps& about_com, const MassProps& about_origin,
                        const Eigen::MatrixXd& k, const std::vector<int>& nodeno, Printout& p,
                        Rng& rng, Printed& out);

// One line per node: number, x, y, z; with noise, an unused node at the end.
void write_node_listing(const Frame& f, Printout& p, Printed& out);

// Frequency marker, eigenvalues, vector marker, eigenvectors (each followed
// by one separator line).
void write_mode_listing(const Eigen::VectorXd& lambda, const Eigen::MatrixXd& vec,
                        bool unit_modal_mass, const Eigen::VectorXd& mass_diag, Printout& p,
                        Rng& rng, Printed& out);

}  // namespace genjob
