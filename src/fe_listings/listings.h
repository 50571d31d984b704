// The files of a job, line by line: the control file and the three FE result
// listings, in the layouts that the program's input stage reads. Used by the
// CalculiX import and by the test-job generator. Each writer also records the
// values exactly as printed (read back from the text), which is what a reader
// of the files gets.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

#include "fe_listings/printout.h"
#include "fe_listings/rng.h"

namespace listings {

// The control record as written: ten integers and five reals.
struct ControlRecord {
  int nmass = 0, neig = 0, kind = 0, nvar = 0, nstep = 0;
  int norm = 0, fecode = 0, mbscode = 0, objfun = 0, modpar = 0;
  double eps0 = 0.0, minmass = 0.0, sample = 0.0, shape_v = 0.0, stiff_v = 0.0;
};

// Mass, centre of mass and inertia tensor about a point. The off-diagonal
// values are the tensor's elements: jxy = -(sum of m x y), and so on.
struct MassProps {
  double mass = 0.0;
  Eigen::Vector3d com = Eigen::Vector3d::Zero();  // absolute centre of mass
  double jxx = 0, jyy = 0, jzz = 0, jxy = 0, jxz = 0, jyz = 0;
};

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
// the name lines. With titles empty the generator's own title is written;
// every title must hold a letter so that the control-file reader passes over
// it.
std::vector<std::string> control_file(const std::string& job, const ControlRecord& rec,
                                      const std::vector<std::string>& name_lines, bool noise,
                                      Printed& out, const std::vector<std::string>& titles = {});

// Mass summary about the centre of mass (with the moments about the origin
// in the columns that the reader passes over), then the stiffness matrix
// row by row, four (column, value) pairs to a line.
void write_mass_listing(const MassProps& about_com, const MassProps& about_origin,
                        const Eigen::MatrixXd& k, const std::vector<int>& nodeno, Printout& p,
                        Rng& rng, Printed& out);

// A node that the listing shows beside the bodies' nodes (noise only).
struct ExtraNode {
  int number = 0;
  Eigen::Vector3d pos = Eigen::Vector3d::Zero();
};

// One line per node: number, x, y, z; with noise, the extra node at the end.
void write_node_listing(const std::vector<int>& numbers, const std::vector<Eigen::Vector3d>& pos,
                        const ExtraNode& extra, Printout& p, Printed& out);

// Frequency marker, eigenvalues, vector marker, eigenvectors (each followed
// by one separator line).
void write_mode_listing(const Eigen::VectorXd& lambda, const Eigen::MatrixXd& vec,
                        bool unit_modal_mass, const Eigen::VectorXd& mass_diag, Printout& p,
                        Rng& rng, Printed& out);

}  // namespace listings
