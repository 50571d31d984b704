// The readers of the three FE result listings. Each takes its data lines in
// order from the listing open on its unit, passing over every line that does
// not read in its layout or fails its value test; each returns false when the
// listing ends before its data is complete (what was read so far stays).
#pragma once

#include <vector>

#include "run/io.h"
#include "run/model_data.h"

namespace kavir {

// First listing, mass summary: M into TARGET(1), the centre of mass into
// REFX, REFY, REFZ, the moments of inertia about it into TARGET(5..7) and the
// products, listed as J_xy, J_yz, J_xz, into TARGET(8), (10), (9).
bool read_mass_summary(Io& io, int unit, Vec<double, kMaxTargets>& TARGET, double& REFX,
                       double& REFY, double& REFZ, bool* mass_found = nullptr);

// First listing, stiffness matrix of order n, printed row by row with four
// (column, value) pairs to a line: the upper triangle goes packed into KMAT;
// when full is given, it receives every row complete (n x n, row after row).
// *at (when given) is the row being read.
bool read_stiffness(Io& io, int unit, int n, Vec<double, kMaxKmat>& KMAT, std::vector<double>* full,
                    int* at = nullptr);

// Second listing: the first N node lines with a node number above 0. *at
// (when given) is the node being read.
bool read_nodes(Io& io, int unit, int N, Vec<int, kMaxBodies>& NODENO,
                Vec<double, kMaxBodies>& POSX, Vec<double, kMaxBodies>& POSY,
                Vec<double, kMaxBodies>& POSZ, int* at = nullptr);

// Third listing, up to the eigenvectors: the frequency marker and the NEIG
// eigenvalues into OMEGA2.
bool read_eigenvalues(Io& io, int unit, int NEIG, Vec<double, kMaxEig>& OMEGA2);

// Third listing, the rest: the vector marker and the NEIG eigenvectors of n
// components into EIGVEC, each followed by one line passed over unread.
// *at (when given) is the eigenvector being read, 0 before the marker.
bool read_eigenvectors(Io& io, int unit, int n, int NEIG, Mat<double, kMaxEig, kMaxDof>& EIGVEC,
                       int* at = nullptr);

// The matrix file: for each row of the full n x n matrix one free-format line
// with its n values, then one empty line.
void write_matrix_file(LineWriter& out, int n, const std::vector<double>& full);

}  // namespace kavir
