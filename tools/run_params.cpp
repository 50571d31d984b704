/*
 * Turns a control record into usable run parameters, field by field, replacing values outside
 * their range by defaults and passing the others on.
 */
#include "run_params.h"

#include <cmath>
#include <cstdlib>

namespace genjob {

RunParams reader_params(const ControlRecord& r) {
  RunParams p;
  p.nmass = r.nmass;
  p.neig = r.neig;
  p.kind = std::abs(r.kind) > 2 ? 0 : r.kind;
  // Without a KIND no modes are used, so reads_modes is false whatever NEIG says.
  if (p.kind == 0) p.neig = 0;
  p.nstep = (r.nstep < 1 || r.nstep > 1000) ? 10 : r.nstep;
  p.nvar = (r.nvar < 0 || r.nvar > 1000) ? 0 : r.nvar;
  p.objfun = (r.objfun < 0 || r.objfun > 7) ? 0 : r.objfun;
  p.norm = r.norm;
  p.fecode = r.fecode;
  p.mbscode = r.mbscode;
  p.modpar = r.modpar;
  p.eps0 = r.eps0 >= 0.001 ? r.eps0 : 1.0;
  p.minmass = (r.minmass > 0.0 && r.minmass < 100.0) ? r.minmass : 1.0;
  p.sample = (r.sample >= 0.0 && r.sample < 1.0) ? r.sample : 0.0;
  // A v whose reciprocal exceeds the range of a double gets the default too.
  auto inverted = [](double v, double fallback) {
    // An accepted v gives at least 1: 0.5 becomes 2, while 0 or 1.5 takes the fallback.
    return v > 0.0 && v <= 1.0 && std::isfinite(1.0 / v) ? 1.0 / v : fallback;
  };
  p.forminv = inverted(r.shape_v, 2.0);
  p.stiffinv = inverted(r.stiff_v, 100.0);
  return p;
}

}  // namespace genjob
