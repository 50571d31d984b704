// The truth file of a generated job: every value that the program's input
// stage must produce from the files as written, and the lumped model the
// files were made from with its verdict against the rows of the mass fit.
//
// Text, one item per line: KEY, then indices (1-based), then values; reals
// with 17 significant digits. Lines starting with '#' are comments.
//
//   JOB name                     CONTROL file          LISTING i file
//   BODIES n (bodies written)    RETCODE code (0: the input is complete)
//   PARAM NAME value             run parameters after the reader's defaults:
//                                NMASS NEIG KIND NVAR NSTEP NORM FECODE MBSCODE
//                                OBJFUN MODPAR EPS0 MINMASS SAMPLE FORMINV STIFFINV
//   TARGET k value               k = 1..10 (2..4 are 0), 10+j modal mass of vector j
//   REF x y z                    NODENO i number        POS i x y z
//   KROW r v1..vn                row r of the stiffness matrix as printed
//   KMAT r v_r..v_n              packed upper triangle, row r
//   KDIAG r value                OMEGA2 k value         EIGVEC k v1..vn
//   FMAX value   FREQLO value   FREQHI value
//   TRUEBODY i m Jxx Jyy Jzz     MOUNT fraction
//   FEASIBLE 0|1   EPSNEEDED value   VIOLATION text   NOTE text
#pragma once

#include <array>
#include <string>
#include <vector>

#include "fit_check.h"
#include "run_params.h"

namespace genjob {

struct JobTruth {
  std::string job;
  std::string control_file;
  std::vector<std::string> listing;  // file names, 2 or 3
  int bodies = 0;
  int retcode = 0;
  RunParams params;

  std::array<double, 20> target{};  // quantity k at [k-1]
  double ref[3] = {};
  std::vector<int> nodeno;
  std::vector<double> posx, posy, posz;
  std::vector<std::vector<double>> k;  // full rows
  std::vector<double> kmat;            // packed: row r holds K(r, r..n)
  std::vector<double> kdiag;
  std::vector<double> omega2;
  std::vector<std::vector<double>> eigvec;
  double fmax = 0.0, freqlo = 0.0, freqhi = 0.0;

  std::vector<Body> true_bodies;
  double mount = 0.0;
  bool feasible = false;
  double eps_needed = 0.0;
  std::vector<std::string> violations;
  std::vector<std::string> notes;
};

bool write_truth(const std::string& path, const JobTruth& t, std::string* error);
bool read_truth(const std::string& path, JobTruth& t, std::string* error);

// The fit input that the truth describes (node coordinates relative to the
// reference point).
FitInput fit_input(const JobTruth& t);

}  // namespace genjob
