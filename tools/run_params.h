// The control record as written and the run parameters as the program leaves
// them after replacing out-of-range values by their defaults.
#pragma once

#include "shared_listings.h"

namespace genjob {

struct RunParams {
  int nmass = 0, neig = 0, kind = 0, nvar = 0, nstep = 0;
  int norm = 0, fecode = 0, mbscode = 0, objfun = 0, modpar = 0;
  double eps0 = 0.0, minmass = 0.0, sample = 0.0;
  double forminv = 0.0, stiffinv = 0.0;  // f = 1/v and s = 1/v
};

RunParams reader_params(const ControlRecord& r);

// Whether the third listing (eigenvalues and eigenvectors) is read.
inline bool reads_modes(const RunParams& p) {
  return p.neig * p.kind != 0;
}

}  // namespace genjob
