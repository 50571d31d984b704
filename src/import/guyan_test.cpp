#include "import/guyan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import_error.h"

namespace kavir::importer {
namespace {

// Springs along a line of four degrees of freedom; the one named free has
// no spring to anything, a mechanism once the masters are held.
Eigen::SparseMatrix<double> springs(int free) {
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(4, 4);
  for (int i = 0; i + 1 < 4; ++i) {
    if (i == free || i + 1 == free) continue;
    K(i, i) += 1e3;
    K(i + 1, i + 1) += 1e3;
    K(i, i + 1) -= 1e3;
  }
  return Eigen::SparseMatrix<double>(K.sparseView());
}

TEST(GuyanCondense, AMechanismAmongTheSlavesIsNamed) {
  struct Case {
    const char* what;
    int free;               // the degree of freedom without stiffness
    std::vector<int> kept;  // masters
  };
  const Case cases[] = {
      {"at the first condensed row", 0, {2, 3}},
      {"at a later condensed row", 1, {0, 3}},
  };
  Eigen::SparseMatrix<double> M(4, 4);
  M.setIdentity();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      guyan_condense(springs(c.free), M, c.kept,
                     [](int row) { return "row " + std::to_string(row); });
      ADD_FAILURE() << "condensed";
    } catch (const ImportError& e) {
      EXPECT_NE(std::string(e.what()).find("a mechanism): row " + std::to_string(c.free) +
                                           " moves freely"),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace kavir::importer
