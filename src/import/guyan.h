// Static (Guyan) condensation of a model onto some of its degrees of freedom:
//
//   K_red = K_mm - K_ms K_ss^-1 K_sm,  T = [I; -K_ss^-1 K_sm],  M_red = T^T M T
#pragma once

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <functional>
#include <string>
#include <vector>

namespace kavir::importer {

struct Condensed {
  Eigen::MatrixXd K, M;  // symmetric, in the order of the kept rows
  int slaves = 0;        // condensed degrees of freedom
  // |K_mm| + |K_ms| |X| + |X|' |K_sm| + |X|' |K_ss| |X| with X = K_ss^-1 K_sm:
  // for any kept motion x_m with its static extension x = T x_m,
  // |x_m|' bound |x_m| >= |x|' |K| |x|. A relative rounding e of K's terms
  // thus moves x_m' K_red x_m by at most e |x_m|' bound |x_m|.
  Eigen::MatrixXd bound;
};

// K, M: upper triangles; kept: the rows kept, in their order in the result
// (each once). Throws ImportError when K_ss cannot be factorised: the kept
// rows do not hold the structure, and the message names the first free row
// by row_name(row). K_abs: the bound of |K| to carry into `bound` where K's
// terms are sums of the file's (upper triangle; null: |K| itself).
// with_bound false leaves `bound` empty, and spares its three products of
// the slaves' size.
Condensed guyan_condense(const Eigen::SparseMatrix<double>& K, const Eigen::SparseMatrix<double>& M,
                         const std::vector<int>& kept,
                         const std::function<std::string(int row)>& row_name,
                         const Eigen::SparseMatrix<double>* K_abs = nullptr,
                         bool with_bound = true);

}  // namespace kavir::importer
