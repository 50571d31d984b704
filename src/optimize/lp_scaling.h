// Unit scaling of the linear program before the simplex solver sees it.
//
// The LP of the mass fit comes in the units of the FE model: in SI, in
// millimetre-tonne-second or in any other system, with own moments from
// 1e-6 to 1e6 times the masses, and one moment column holds coefficients
// from the stiffness rows (near 1e-2) to the modal rows (squared rotations,
// up to 1e6). A simplex solver tests feasibility against an absolute
// tolerance on its own (scaled) problem, so a violation that is large in
// the problem's terms can pass as feasible unless the problem is brought to
// unit scale from its own magnitudes:
//   column q: x(q) = s(q) y(q), s(q) the column's reference value, so that
//     every variable is of order 1;
//   row r: the row times r(r) = 1 / max |A(r,q) s(q)|, so that its largest
//     term is of order 1 and a tolerance on it is relative to its terms.
// The solver works on y; the solution comes back in x and is checked there.
#pragma once

#include <vector>

#include "optimize/lp_fold.h"

namespace kavir {

// Reference value of a variable from its bounds (folded ones included): the
// geometric mean of the two magnitudes when both are finite and positive,
// else the larger finite magnitude, else 1. A variable of the mass fit lies
// between its bounds, which span from 1e-5 to 1 of the target (own moments)
// or 1e-2 to 1 (masses); the geometric mean is the value with the smallest
// worst-case ratio to any point between them.
double bound_reference(double lo, double hi);

// Reference value from a solution: the magnitude of the value, but at least
// kSolutionFloor of its bounds' reference (a variable at 0 keeps a scale).
double solution_reference(double x, double lo, double hi);
constexpr double kSolutionFloor = 1e-6;

// Row factors r(1..rows) (entry 0 unused) of the rows the solver sees: 1 /
// max |A(r,q) s(q)| over the row's coefficients, 1 for a row without any.
// The matrix comes by columns (1-based arrays as in fold_rows) with the
// original row numbers; f maps them to the solver's rows (0: left out).
std::vector<double> row_factors(int n, const std::vector<int>& col_start,
                                const std::vector<int>& row_index, const std::vector<double>& value,
                                const RowFolding& f, const std::vector<double>& col_ref);

}  // namespace kavir
