// The data of one run: the model store that the run driver owns and hands to
// each stage, and the common area of run-wide values every stage reads and
// writes directly. Both are plain structs of fixed capacity; a run starts
// with both value-initialised (all numbers zero, all texts blank).
#pragma once

#include "records/text_field.h"
#include "run/fixed_array.h"

namespace kavir {

// Capacities.
constexpr int kMaxBodies = 50;
constexpr int kMaxEig = 10;
constexpr int kDofPerNode = 6;
constexpr int kMaxDof = kMaxBodies * kDofPerNode;  // 300
constexpr int kMaxKmat = 46000;                    // packed stiffness values
constexpr int kMaxTargets = 20;                    // 10 global, 10 modal

// File units: they identify the files and enter the return code.
enum Unit : int {
  kUnitControl = 1,
  kUnitList1 = 2,  // first FE listing, later the matrix file
  kUnitList2 = 3,
  kUnitList3 = 4,
  kUnitKeyboard = 5,
  kUnitScreen = 6,
  kUnitListing = 7,
  kUnitReturnCode = 8,
  kUnitMbs = 9,
};

struct ModelStore {
  Vec<double, kMaxTargets> TARGET;              // 1 M, 2-4 S, 5-7 J, 8-10 products, 10+k modal
  Vec<double, kMaxTargets> ACHIEVED;            // same layout, achieved by the lumped model
  Vec<double, kMaxBodies> NODEX, NODEY, NODEZ;  // node of body i relative to the reference
  double REFX = 0, REFY = 0, REFZ = 0;          // centre of mass of the FE model
  Vec<int, kMaxBodies> NODENO;
  Mat<double, kMaxEig, kMaxDof> EIGVEC;  // (k, j): component j of eigenvector k
  Vec<double, 4 * kMaxBodies> BODYPROP;  // 4i-3 m, 4i-2 Jxx, 4i-1 Jyy, 4i Jzz
  Vec<double, kMaxBodies> OFFX, OFFY, OFFZ;
  double EPS0 = 0;
  double EPSEND = 0;
  double DSTEP = 0;
  double PROGRESS = 0;
  double MINMASS = 0;
  int CAUSE = 0;
  int NMASS = 0, NEIG = 0, KIND = 0, NVAR = 0, NSTEP = 0;
  int STATUS = 0;
  int IOUNIT = 0;
  Text120 DIRNAME;
  Text120 FILENAME;
};

// Work of the LP solver over a run, for the machine-readable result: solves,
// simplex iterations, rescues of answers that failed the bound check (again
// with tightened tolerances), exact-arithmetic solves, and solves that ended
// without a usable answer.
struct SolverCounts {
  long solves = 0, iterations = 0, rescues = 0, exact = 0, failures = 0;
};

struct CommonArea {
  int RETCODE = 0;
  int LISTUNIT = 0;
  int NORM = 0, FECODE = 0, MBSCODE = 0, OBJFUN = 0, MODPAR = 0;
  double SAMPLE = 0, FORMINV = 0, STIFFINV = 0;  // shape and stiffness stored as 1/v
  Vec<double, kMaxKmat> KMAT;                    // upper triangle packed by rows
  Vec<double, kMaxDof> KDIAG;
  Vec<double, kMaxEig> OMEGA2;
  double FREQLO = 0, FREQHI = 0;
  Text120 MATNAME;
  // The eps reached by each optimization pass (pass p at PASSEPS(p + 1)),
  // kept for the machine-readable result; NPASS passes ran (NVAR <= 1000).
  int NPASS = 0;
  Vec<double, 1001> PASSEPS;
  // eps* of each pass, the smallest eps at which its LP has a feasible
  // point (same layout); -1 where it is not known.
  Vec<double, 1001> PASSEPSSTAR;
  SolverCounts SOLVER;  // set by the optimization stage
};

// RETCODE 5 during a run: the results are to be checked. The LP pass sets it
// when the first solve of a pass has no feasible point; the optimization
// stage, the report and the run driver (for JOB.json) read it; the report
// clears it after its warning line.
constexpr int kRetcodeReview = 5;

// The shape or stiffness parameter as the control record gave it, from the
// stored inverse (FORMINV, STIFFINV). The input stage stores at least 1.0; a
// store that never saw a control record holds 0, which gives 0.0 rather than
// an infinite value.
inline double from_stored_inverse(double stored) {
  return stored != 0.0 ? 1.0 / stored : 0.0;
}

// The number of bodies a loop over the body arrays may visit: NMASS, but
// never more than the arrays hold and never negative. The input stage stops a
// run with more than 50 bodies, and a count below 1 ends the run in the
// optimization; the clamp keeps a hand-made store from reading past the arrays.
inline int bodies_in_store(int NMASS) {
  return NMASS < 0 ? 0 : (NMASS > kMaxBodies ? kMaxBodies : NMASS);
}

// Index of K(r, c), c >= r, in the packed upper triangle of order n.
inline int packed_index(int n, int r, int c) {
  return (r - 1) * (2 * n - r + 2) / 2 + c - r + 1;
}

}  // namespace kavir
