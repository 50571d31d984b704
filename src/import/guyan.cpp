#include "import/guyan.h"

#include "import/import_error.h"
#include "import/sparse_factor.h"

namespace kavir::importer {

Condensed guyan_condense(const Eigen::SparseMatrix<double>& K, const Eigen::SparseMatrix<double>& M,
                         const std::vector<int>& mrows,
                         const std::function<std::string(int row)>& row_name,
                         const Eigen::SparseMatrix<double>* K_abs, bool with_bound) {
  const int n = static_cast<int>(K.rows());
  const int nm = static_cast<int>(mrows.size());
  // Position of every row among the masters (>= 0) or the slaves (-1 - s).
  std::vector<int> place(n, 0);
  for (int r = 0; r < n; ++r) place[r] = -1;
  for (int i = 0; i < nm; ++i) place[mrows[i]] = i;
  int ns = 0;
  std::vector<int> slave_row;
  for (int r = 0; r < n; ++r)
    if (place[r] == -1) {
      place[r] = -1 - ns++;
      slave_row.push_back(r);
    }

  // Split both matrices into the slave block (upper triangle, sparse), the
  // coupling block (dense, slaves x masters) and the master block.
  auto split = [&](const Eigen::SparseMatrix<double>& A, Eigen::SparseMatrix<double>& ss,
                   Eigen::MatrixXd& sm, Eigen::MatrixXd& mm) {
    std::vector<Eigen::Triplet<double>> t;
    t.reserve(static_cast<size_t>(A.nonZeros()));
    sm = Eigen::MatrixXd::Zero(ns, nm);
    mm = Eigen::MatrixXd::Zero(nm, nm);
    for (int c = 0; c < A.outerSize(); ++c)
      for (Eigen::SparseMatrix<double>::InnerIterator it(A, c); it; ++it) {
        const int r = static_cast<int>(it.row());
        const int pr = place[r], pc = place[c];
        if (pr < 0 && pc < 0) {
          t.emplace_back(-1 - pr, -1 - pc, it.value());  // slave order keeps r <= c
        } else if (pr >= 0 && pc >= 0) {
          mm(pr, pc) = it.value();
          mm(pc, pr) = it.value();
        } else if (pr < 0) {
          sm(-1 - pr, pc) = it.value();
        } else {
          sm(-1 - pc, pr) = it.value();
        }
      }
    ss.resize(ns, ns);
    ss.setFromTriplets(t.begin(), t.end());
  };

  // One matrix at a time, and every block freed once used, to keep the peak
  // of memory low: the factor, K_sm and X = K_ss^-1 K_sm are the big ones
  // (X alone is 8 x slaves x 6 N bytes).
  Condensed red;
  red.slaves = ns;
  Eigen::MatrixXd X;
  {
    Eigen::SparseMatrix<double> kss;
    Eigen::MatrixXd ksm, kmm;
    split(K, kss, ksm, kmm);
    if (ns == 0) {
      red.K = kmm;
      if (K_abs != nullptr) split(*K_abs, kss, ksm, kmm);
      red.bound = kmm.cwiseAbs();
    } else {
      const SparseFactor factor(kss);
      if (factor.bad_column() >= 0)
        throw ImportError(
            "the masters do not hold the structure (a mechanism): " +
            row_name(slave_row[factor.bad_column()]) +
            " moves freely when every master is held; add a master or a support there, or "
            "connect the part");
      X = ksm;
      factor.solve(X);
      red.K = kmm - ksm.transpose() * X;
    }
    if (ns > 0 && with_bound) {
      const Eigen::MatrixXd ax = X.cwiseAbs();
      if (K_abs != nullptr) {
        // The bound's blocks from the given |K| instead of K's own.
        kss.resize(0, 0);
        split(*K_abs, kss, ksm, kmm);
      }
      const Eigen::MatrixXd cross = ksm.cwiseAbs().transpose() * ax;
      const Eigen::SparseMatrix<double> akss = kss.cwiseAbs();
      kss.resize(0, 0);
      const Eigen::MatrixXd inner = ax.transpose() * (akss.selfadjointView<Eigen::Upper>() * ax);
      red.bound = kmm.cwiseAbs() + cross + cross.transpose() + inner;
    }
  }
  {
    Eigen::SparseMatrix<double> mss;
    Eigen::MatrixXd msm, mmm;
    split(M, mss, msm, mmm);
    if (ns == 0) {
      red.M = mmm;
    } else {
      const Eigen::MatrixXd msmTX = msm.transpose() * X;
      msm.resize(0, 0);
      const Eigen::MatrixXd mssX = mss.selfadjointView<Eigen::Upper>() * X;
      red.M = mmm - msmTX - msmTX.transpose() + X.transpose() * mssX;
    }
  }
  red.K = 0.5 * (red.K + red.K.transpose()).eval();
  red.M = 0.5 * (red.M + red.M.transpose()).eval();
  return red;
}

}  // namespace kavir::importer
