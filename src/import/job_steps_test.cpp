#include "import/job_steps.h"

#include <gtest/gtest.h>

#include <Eigen/Sparse>
#include <algorithm>
#include <string>
#include <vector>

#include "import/guyan.h"

namespace kavir::importer {
namespace {

// A clamped chain of n masses on springs (spring i between mass i-1 and i,
// mass 0 the ground), and, when `local`, a light mass on a soft spring hung
// on mass `at`: its own motion is a low mode that static condensation onto
// masses that leave it out cannot hold. Scaled by unit factors for K and M.
struct Chain {
  Eigen::MatrixXd K, M;
};

Chain chain(int n, bool local, int at, double k_unit, double m_unit) {
  const int dofs = n + (local ? 1 : 0);
  Chain c{Eigen::MatrixXd::Zero(dofs, dofs), Eigen::MatrixXd::Zero(dofs, dofs)};
  auto spring = [&](int a, int b, double k) {  // a < 0: the ground
    c.K(b, b) += k;
    if (a >= 0) {
      c.K(a, a) += k;
      c.K(a, b) -= k;
      c.K(b, a) -= k;
    }
  };
  for (int i = 0; i < n; ++i) {
    spring(i - 1, i, (1000.0 + 100.0 * i) * k_unit);
    c.M(i, i) = (2.0 + 0.3 * i) * m_unit;
  }
  if (local) {
    spring(at, n, 0.5 * k_unit);
    c.M(n, n) = 0.01 * m_unit;
  }
  return c;
}

Eigen::SparseMatrix<double> upper(const Eigen::MatrixXd& A) {
  return Eigen::SparseMatrix<double>(A.triangularView<Eigen::Upper>().toDenseMatrix().sparseView());
}

TEST(CompareWholeModel, NamesTheModesTheCondensedModelMisses) {
  struct Case {
    const char* what;
    bool local;
    double k_unit, m_unit;
  };
  // SI and millimetre-tonne-second (stiffness per mm, mass in t).
  const Case cases[] = {{"chain, SI", false, 1.0, 1.0},
                        {"chain, mm-t-s", false, 1e-3, 1e-3},
                        {"chain and a local mode, SI", true, 1.0, 1.0},
                        {"chain and a local mode, mm-t-s", true, 1e-3, 1e-3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = 12;
    const Chain ch = chain(n, c.local, 5, c.k_unit, c.m_unit);
    // Masters: every second mass of the chain, never the local one.
    std::vector<int> kept;
    for (int i = 1; i < n; i += 2) kept.push_back(i);
    const Condensed red =
        guyan_condense(upper(ch.K), upper(ch.M), kept, [](int row) { return std::to_string(row); });
    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> whole(ch.K, ch.M);
    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> cond(red.K, red.M);
    JobSummary s;
    s.reduced_lambda = cond.eigenvalues();
    s.rigid_modes = 0;
    const WholeEigenpairs pairs = [&](int count, double) {
      WholeModes w;
      w.lambda = whole.eigenvalues().head(count);
      w.at = whole.eigenvectors()(kept, Eigen::seqN(0, count));
      return w;
    };
    compare_whole_model(s, pairs, Eigen::VectorXd(), {&red.K, &red.M});
    ASSERT_TRUE(s.full_lambda) << s.full_note;
    if (c.local) {
      // The local mode is the second (omega^2 50 above the chain's 4.7);
      // the chain's second mode, the whole model's third, is compared with
      // the listed second.
      ASSERT_EQ(s.full_missed.size(), 1u);
      EXPECT_EQ(s.full_missed[0].first, 2);
      EXPECT_DOUBLE_EQ(s.full_missed[0].second, whole.eigenvalues()(1));
      EXPECT_DOUBLE_EQ((*s.full_lambda)(1), whole.eigenvalues()(2));
      EXPECT_EQ(s.full_mode[1], 2);
      const std::vector<std::string> lines = frequency_lines(s, "title", "a-set");
      EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                             [](const std::string& l) {
                               return l.find("  a-set mode 2 ") == 0 &&
                                      l.find(" Hz: not in the condensed model") !=
                                          std::string::npos;
                             }),
                lines.end());
    } else {
      EXPECT_TRUE(s.full_missed.empty());
    }
    // The others against the listed ones in order: condensation only
    // stiffens, and the lowest chain mode is held closely.
    const Eigen::VectorXd& w = *s.full_lambda;
    ASSERT_GE(w.size(), 3);
    for (Eigen::Index k = 0; k < w.size(); ++k)
      EXPECT_LE(w(k), s.reduced_lambda(k) * (1.0 + 1e-9)) << k;
    EXPECT_NEAR(w(0), s.reduced_lambda(0), 0.02 * w(0));
  }
}

}  // namespace
}  // namespace kavir::importer
