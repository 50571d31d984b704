// The lowest frequencies of the whole CalculiX model, for the comparison
// with the model condensed onto the masters.
#pragma once

#include <Eigen/Dense>

#include "ccx/reduction.h"
#include "import/reduced_modes.h"

namespace kavir::ccx {

// The lowest `count` eigenvalues omega^2 of the whole model: see
// importer::full_model_eigenvalues.
inline Eigen::VectorXd full_model_eigenvalues(const FullModel& full, int count, double sigma,
                                              double scale) {
  return importer::full_model_eigenvalues(full.K, full.M, count, sigma, scale);
}

}  // namespace kavir::ccx
