#include "import/master_pool.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "import/job_summary.h"

namespace kavir::importer {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

struct Dense {
  MatrixXd K, M;
};

// Static condensation of a dense pair onto the rows kept (in their order);
// false when the rest cannot be held by them.
bool condense(const Dense& in, const std::vector<int>& kept, Dense& out) {
  std::vector<char> is_kept(static_cast<size_t>(in.K.rows()), 0);
  for (int r : kept) is_kept[static_cast<size_t>(r)] = 1;
  std::vector<int> rest;
  for (int r = 0; r < in.K.rows(); ++r)
    if (!is_kept[static_cast<size_t>(r)]) rest.push_back(r);
  const MatrixXd krr = in.K(kept, kept), mrr = in.M(kept, kept);
  if (rest.empty()) {
    out = {krr, mrr};
    return true;
  }
  const MatrixXd kcc = in.K(rest, rest), kcr = in.K(rest, kept), mcc = in.M(rest, rest),
                 mcr = in.M(rest, kept);
  const Eigen::LLT<MatrixXd> llt(kcc);
  if (llt.info() != Eigen::Success) return false;
  const MatrixXd X = llt.solve(kcr);
  out.K = krr - kcr.transpose() * X;
  const MatrixXd mx = mcr.transpose() * X;
  out.M = mrr - mx - mx.transpose() + X.transpose() * (mcc * X);
  out.K = 0.5 * (out.K + out.K.transpose()).eval();
  out.M = 0.5 * (out.M + out.M.transpose()).eval();
  return true;
}

// The pool model with the set's rows tied (each master's to its six
// motions, last, in the set's order) and all else condensed.
bool tied_model(const MasterPool& pool, const std::vector<int>& set, Dense& out) {
  const Eigen::Index n = pool.K.rows();
  std::vector<char> tied(static_cast<size_t>(n), 0);
  std::vector<int> patch_rows;  // the set's patch rows, in the set's order
  for (int p : set)
    for (int r : pool.masters[static_cast<size_t>(p)].rows) {
      tied[static_cast<size_t>(r)] = 1;
      patch_rows.push_back(r);
    }
  std::vector<int> free_rows;
  for (Eigen::Index r = 0; r < n; ++r)
    if (!tied[static_cast<size_t>(r)]) free_rows.push_back(static_cast<int>(r));
  // A: the tied rows' motions from the masters' (block diagonal).
  const Eigen::Index np = static_cast<Eigen::Index>(patch_rows.size());
  MatrixXd A = MatrixXd::Zero(np, 6 * static_cast<Eigen::Index>(set.size()));
  Eigen::Index row = 0;
  for (size_t i = 0; i < set.size(); ++i) {
    const MatrixXd& f = pool.masters[static_cast<size_t>(set[i])].follows;
    A.block(row, 6 * static_cast<Eigen::Index>(i), f.rows(), 6) = f;
    row += f.rows();
  }
  // The tied pair on [free rows, masters], then the free rows condensed.
  const auto tie = [&](const MatrixXd& X) {
    const Eigen::Index nf = static_cast<Eigen::Index>(free_rows.size());
    MatrixXd t(nf + A.cols(), nf + A.cols());
    t.topLeftCorner(nf, nf) = X(free_rows, free_rows);
    t.topRightCorner(nf, A.cols()) = X(free_rows, patch_rows) * A;
    t.bottomLeftCorner(A.cols(), nf) = t.topRightCorner(nf, A.cols()).transpose();
    t.bottomRightCorner(A.cols(), A.cols()) = A.transpose() * X(patch_rows, patch_rows) * A;
    return t;
  };
  const Dense model{tie(pool.K), tie(pool.M)};
  std::vector<int> kept;
  for (Eigen::Index k = 0; k < A.cols(); ++k)
    kept.push_back(static_cast<int>(free_rows.size() + static_cast<size_t>(k)));
  return condense(model, kept, out);
}

// The pool's masters in the order the elimination removes them: each time,
// in the model condensed onto the masters left, the master whose lowest
// eigenvalue with all others held is the highest (stiffest against its
// inertia: the least needed) goes.
std::vector<int> elimination_order(const MasterPool& pool) {
  std::vector<int> alive(pool.masters.size());
  for (size_t p = 0; p < alive.size(); ++p) alive[p] = static_cast<int>(p);
  std::vector<int> order;
  while (alive.size() > 1) {
    Dense now;
    if (!tied_model(pool, alive, now)) break;
    int worst = -1;
    double highest = -std::numeric_limits<double>::infinity();
    for (int p = 0; p < static_cast<int>(alive.size()); ++p) {
      const Eigen::GeneralizedSelfAdjointEigenSolver<MatrixXd> es(
          now.K.block(6 * p, 6 * p, 6, 6), now.M.block(6 * p, 6 * p, 6, 6),
          Eigen::EigenvaluesOnly | Eigen::Ax_lBx);
      // A block without a definite mass cannot be judged: kept to the end.
      const double lowest = es.info() == Eigen::Success ? es.eigenvalues()(0) : -1.0;
      if (lowest > highest) {
        highest = lowest;
        worst = p;
      }
    }
    order.push_back(alive[static_cast<size_t>(worst)]);
    alive.erase(alive.begin() + worst);
  }
  order.insert(order.end(), alive.begin(), alive.end());
  return order;
}

}  // namespace

ChoiceReference reference_of(const ScaledPairs& p, const std::string& name) {
  ChoiceReference r;
  r.name = name;
  std::vector<double> e;
  for (Eigen::Index j = 0; j < p.lambda.size(); ++j) {
    if (p.lambda(j) <= kElasticBand * p.delta(j))
      ++r.rigid;
    else if (static_cast<int>(e.size()) < kComparedModes)
      e.push_back(p.lambda(j));
  }
  r.elastic = Eigen::Map<VectorXd>(e.data(), static_cast<Eigen::Index>(e.size()));
  return r;
}

ChoiceQuality judge_condensed(const MatrixXd& K, const MatrixXd& M, const ChoiceReference& ref) {
  ChoiceQuality q;
  q.reference = ref.name;
  q.rigid = ref.rigid;
  const Eigen::GeneralizedSelfAdjointEigenSolver<MatrixXd> es(K, M, Eigen::EigenvaluesOnly);
  if (es.info() != Eigen::Success) return q;
  const VectorXd& l = es.eigenvalues();
  const Eigen::Index have = l.size() - ref.rigid;
  const Eigen::Index compared = std::min<Eigen::Index>(have, ref.elastic.size());
  q.worst = 0.0;
  for (Eigen::Index k = 0; k < compared; ++k) {
    const double fr = hz(ref.elastic(k)), fc = hz(l(ref.rigid + k));
    q.reference_hz.push_back(fr);
    q.condensed_hz.push_back(fc);
    // fr > 0: the reference's elastic eigenvalues lie above their rounding.
    q.worst = std::max(q.worst, std::abs(fc - fr) / fr);
  }
  // Fewer condensed modes than the reference holds: the missing ones count
  // as lost.
  if (compared < ref.elastic.size() || compared == 0) q.worst = 1.0;
  return q;
}

bool pool_condensed(const MasterPool& pool, const std::vector<int>& set, MatrixXd& K, MatrixXd& M) {
  Dense out;
  if (!tied_model(pool, set, out)) return false;
  K = std::move(out.K);
  M = std::move(out.M);
  return true;
}

PoolChoice choose_from_pool(const MasterPool& pool, const ChoiceReference& ref, int count,
                            int most) {
  const std::vector<int> order = elimination_order(pool);
  const int pool_size = static_cast<int>(pool.masters.size());
  PoolChoice best;
  const int lo = count > 0 ? count : 1;
  const int hi = count > 0 ? std::min(count, pool_size) : std::min(most, pool_size);
  for (int n = lo; n <= hi; ++n) {
    // The last n of the elimination, and the first n of the sampling.
    const std::vector<int> eliminated(order.end() - n, order.end());
    std::vector<int> sampled(static_cast<size_t>(n));
    for (int b = 0; b < n; ++b) sampled[static_cast<size_t>(b)] = b;
    ChoiceQuality q;
    std::vector<int> set;
    for (int k = 0; k < 2; ++k) {
      std::vector<int> blocks = k == 0 ? eliminated : sampled;
      std::sort(blocks.begin(), blocks.end());
      Dense small;
      if (!tied_model(pool, blocks, small)) continue;
      ChoiceQuality qk = judge_condensed(small.K, small.M, ref);
      qk.method = k == 0 ? "elimination" : "sampling";
      if (set.empty() || qk.worst < q.worst) {
        q = qk;
        set = blocks;
      }
    }
    if (set.empty()) continue;
    // The fewest that meet the target, else the best of all.
    const bool enough = count == 0 && q.worst <= kChoiceTarget;
    if (best.set.empty() || q.worst < best.quality.worst || enough) {
      best.quality = q;
      best.set = set;
    }
    if (enough) break;
  }
  best.met = !best.set.empty() && best.quality.worst <= kChoiceTarget;
  return best;
}

std::vector<int> spread_order(const std::vector<Eigen::Vector3d>& x,
                              const std::vector<std::vector<int>>& members, int size) {
  std::vector<int> order;
  if (x.empty()) return order;
  Eigen::Vector3d centre = Eigen::Vector3d::Zero();
  for (const Eigen::Vector3d& p : x) centre += p;
  centre /= static_cast<double>(x.size());
  std::vector<double> nearest(x.size());
  for (size_t i = 0; i < x.size(); ++i) nearest[i] = (x[i] - centre).norm();
  std::vector<char> out(x.size(), 0);
  std::set<int> taken;  // ids of the points taken so far
  while (static_cast<int>(order.size()) < size) {
    size_t best = x.size();
    for (size_t i = 0; i < x.size(); ++i)
      if (!out[i] && (best == x.size() || nearest[i] > nearest[best])) best = i;
    if (best == x.size()) break;
    out[best] = 1;
    if (!members.empty()) {
      bool apart = true;
      for (int id : members[best]) apart = apart && taken.count(id) == 0;
      if (!apart) continue;
      taken.insert(members[best].begin(), members[best].end());
    }
    order.push_back(static_cast<int>(best));
    for (size_t i = 0; i < x.size(); ++i)
      nearest[i] = std::min(nearest[i], (x[i] - x[best]).norm());
  }
  return order;
}

}  // namespace kavir::importer
