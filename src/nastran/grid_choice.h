// Masters chosen among the a-set's grids (kavir-nastran --masters auto[:N]):
// a pool of grids spread by farthest-point sampling, the a-set condensed
// onto it once, then the choice from the pool (import/master_pool.h),
// judged by the a-set's own lowest frequencies.
#pragma once

#include <Eigen/Sparse>
#include <string>
#include <vector>

#include "import/master_pool.h"
#include "nastran/aset_model.h"

namespace kavir::nastran {

// Whether the --masters list asks for the choice ("auto", "auto:N" in either
// case); count gets N, 0 for the fewest. Throws ImportError for an N that is
// not a whole number from 1 to 50.
bool auto_masters(const std::string& list, int& count);

struct GridChoice {
  std::vector<int> grids;  // ascending
  importer::ChoiceReference reference;
  importer::ChoiceQuality quality;
  int pool = 0;
  bool met = false;
};

// E: the rounding bound of the a-set's stiffness terms (upper triangle);
// dense_limit: the a-set's order up to which its pairs come from a dense
// solve. Throws ImportError when the a-set has fewer grids than count, or
// when no set of the pool holds it.
GridChoice choose_grids(const ASetModel& aset, const Eigen::SparseMatrix<double>& E, int count,
                        int dense_limit);

}  // namespace kavir::nastran
