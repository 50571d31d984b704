#include "ccx/reduction.h"

#include <gtest/gtest.h>

#include <string>

#include "ccx/import_error.h"

namespace kavir::ccx {
namespace {

// One master on nodes 1 (REF NODE) and 2 (ROT NODE) and nothing else: the
// reduced pair is the pair itself. Its uy stiffness is `ky` against 1 for the
// other translations.
std::string reduce_error(double ky, double my) {
  FullModel full;
  for (int node : {1, 2})
    for (int dir = 1; dir <= 3; ++dir) full.dofs.push_back({node, dir});
  full.K.resize(6, 6);
  full.M.resize(6, 6);
  for (int i = 0; i < 6; ++i) {
    full.K.insert(i, i) = i == 1 ? ky : 1.0;
    full.M.insert(i, i) = i == 1 ? my : 1.0;
  }
  Master m;
  m.ref_node = 1;
  m.rot_node = 2;
  m.set = "P1";
  try {
    guyan_reduce(full, {m}, "job.dof");
  } catch (const ImportError& e) {
    return e.what();
  }
  return "";
}

// A degree of freedom carries stiffness or mass unless its diagonal term is
// below 1e-13 of the largest of its kind: cases on both sides of the line.
TEST(GuyanReduce, EmptyDiagonalTermsAtTheThreshold) {
  EXPECT_EQ(reduce_error(3e-13, 1.0), "");
  EXPECT_EQ(reduce_error(1.0, 3e-13), "");
  EXPECT_EQ(reduce_error(3e-14, 1.0),
            "uy of the master at REF NODE 1 (P1) has no stiffness in the reduced model");
  EXPECT_EQ(reduce_error(1.0, 3e-14),
            "uy of the master at REF NODE 1 (P1) has no mass in the reduced model");
}

}  // namespace
}  // namespace kavir::ccx
