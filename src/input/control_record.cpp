#include "input/control_record.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "input/listing_lines.h"
#include "records/layout.h"

namespace kavir {
namespace {

// v above 0 and at most 1 is stored as 1/v; any other value gives the
// default. A v so small that 1/v exceeds the range of a double (a subnormal
// such as 1E-320 in the record) counts as out of range too, so that no
// infinite parameter enters the run.
double inverted(double v, double fallback) {
  if (!(v > 0.0 && v <= 1.0)) return fallback;
  const double inv = 1.0 / v;
  return std::isfinite(inv) ? inv : fallback;
}

}  // namespace

bool read_control_record(Io& io, ModelStore& S, CommonArea& C) {
  static const Layout kRecord = must_parse("(10I4,5E8.0)");
  std::vector<Field> v;
  if (!next_readable(io, kUnitControl, kRecord, v)) return false;
  // Four-column integers always fit an int.
  auto I = [&](int k) { return static_cast<int>(v[static_cast<size_t>(k - 1)].i); };
  auto R = [&](int k) { return v[static_cast<size_t>(10 + k - 1)].r; };
  S.NMASS = I(1);
  S.NEIG = I(2);
  S.KIND = I(3);
  S.NVAR = I(4);
  S.NSTEP = I(5);
  C.NORM = I(6);
  C.FECODE = I(7);
  C.MBSCODE = I(8);
  C.OBJFUN = I(9);
  C.MODPAR = I(10);
  S.EPS0 = R(1);
  S.MINMASS = R(2);
  C.SAMPLE = R(3);
  C.FORMINV = R(4);
  C.STIFFINV = R(5);
  return true;
}

void check_parameters(ModelStore& S, CommonArea& C) {
  if (std::abs(S.KIND) > 2) S.KIND = 0;
  if (S.KIND == 0) S.NEIG = 0;
  if (S.NSTEP < 1 || S.NSTEP > 1000) S.NSTEP = 10;
  if (S.NVAR < 0 || S.NVAR > 1000) S.NVAR = 0;
  if (C.OBJFUN < 0 || C.OBJFUN > 7) C.OBJFUN = 0;
  if (!(S.EPS0 >= 0.001)) S.EPS0 = 1.0;
  if (!(S.MINMASS > 0.0) || !(S.MINMASS < 100.0)) S.MINMASS = 1.0;
  if (C.SAMPLE < 0.0 || !(C.SAMPLE < 1.0)) C.SAMPLE = 0.0;
  C.FORMINV = inverted(C.FORMINV, 2.0);
  C.STIFFINV = inverted(C.STIFFINV, 100.0);
}

}  // namespace kavir
