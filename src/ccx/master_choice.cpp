#include "ccx/master_choice.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "ccx/import_error.h"
#include "ccx/rigid_decision.h"
#include "import/guyan.h"
#include "import/job_summary.h"
#include "import/zero_modes.h"

namespace kavir::ccx {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

// Nodes that can carry a patch of their own, ascending.
std::vector<int> patch_candidates(const Deck& deck, const PatchNodes& p) {
  std::vector<int> out;
  for (int n : p.usable) {
    const std::vector<int> patch = own_patch(deck, p, n);
    if (patch.size() < 3) continue;
    std::vector<Eigen::Vector3d> x;
    for (int m : patch) x.push_back(deck.nodes.at(m));
    if (!on_one_line(x)) out.push_back(n);
  }
  return out;
}

// Up to `size` candidates by farthest-point sampling, each one's patch apart
// from those taken before: the first is the farthest from the candidates'
// centroid, each next the farthest from those taken (the lower number on a
// tie).
std::vector<int> spread_pool(const Deck& deck, const PatchNodes& p,
                             const std::vector<int>& candidates, int size) {
  std::vector<int> pool;
  if (candidates.empty()) return pool;
  Eigen::Vector3d centre = Eigen::Vector3d::Zero();
  for (int n : candidates) centre += deck.nodes.at(n);
  centre /= static_cast<double>(candidates.size());
  std::vector<double> nearest(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i)
    nearest[i] = (deck.nodes.at(candidates[i]) - centre).norm();
  std::vector<char> out(candidates.size(), 0);
  std::set<int> taken;  // nodes of the patches so far
  while (static_cast<int>(pool.size()) < size) {
    size_t best = candidates.size();
    for (size_t i = 0; i < candidates.size(); ++i)
      if (!out[i] && (best == candidates.size() || nearest[i] > nearest[best])) best = i;
    if (best == candidates.size()) break;
    out[best] = 1;
    const std::vector<int> patch = own_patch(deck, p, candidates[best]);
    bool apart = true;
    for (int n : patch) apart = apart && taken.count(n) == 0;
    if (!apart) continue;
    taken.insert(patch.begin(), patch.end());
    pool.push_back(candidates[best]);
    const Eigen::Vector3d& x = deck.nodes.at(candidates[best]);
    for (size_t i = 0; i < candidates.size(); ++i)
      nearest[i] = std::min(nearest[i], (deck.nodes.at(candidates[i]) - x).norm());
  }
  return pool;
}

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

// The model condensed onto the translations of every pool patch's nodes,
// untied, and what ties a patch: the pool's rows of its nodes and their
// places against the master node.
struct Pool {
  Dense model;
  std::vector<std::vector<int>> rows;                // per patch: 3 per node, x y z
  std::vector<std::vector<Eigen::Vector3d>> offset;  // per patch: node - master node
};

// The pool model with the patches of the set tied (each to six rows of its
// master, last, in the set's order) and all else condensed: exactly the
// model condensed onto those masters alone. false when they do not hold it.
bool tied_model(const Pool& pool, const std::vector<int>& set, Dense& out) {
  const Eigen::Index n = pool.model.K.rows();
  std::vector<char> tied(static_cast<size_t>(n), 0);
  std::vector<int> patch_rows;  // the set's patch rows, in the set's order
  for (int p : set)
    for (int r : pool.rows[static_cast<size_t>(p)]) {
      tied[static_cast<size_t>(r)] = 1;
      patch_rows.push_back(r);
    }
  std::vector<int> free_rows;
  for (Eigen::Index r = 0; r < n; ++r)
    if (!tied[static_cast<size_t>(r)]) free_rows.push_back(static_cast<int>(r));
  // A: the patch rows' motions from the masters' (block diagonal), u = t + r x a.
  const Eigen::Index np = static_cast<Eigen::Index>(patch_rows.size());
  MatrixXd A = MatrixXd::Zero(np, 6 * static_cast<Eigen::Index>(set.size()));
  Eigen::Index row = 0;
  for (size_t i = 0; i < set.size(); ++i) {
    const size_t p = static_cast<size_t>(set[i]);
    for (const Eigen::Vector3d& a : pool.offset[p]) {
      const Eigen::Matrix3d cross{{0.0, a.z(), -a.y()}, {-a.z(), 0.0, a.x()}, {a.y(), -a.x(), 0.0}};
      A.block(row, 6 * static_cast<Eigen::Index>(i), 3, 3).setIdentity();
      A.block(row, 6 * static_cast<Eigen::Index>(i) + 3, 3, 3) = cross;
      row += 3;
    }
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
  const Dense model{tie(pool.model.K), tie(pool.model.M)};
  std::vector<int> kept;
  for (Eigen::Index k = 0; k < A.cols(); ++k)
    kept.push_back(static_cast<int>(free_rows.size() + static_cast<size_t>(k)));
  return condense(model, kept, out);
}

// The pool's patches in the order the elimination removes them: each time,
// in the model condensed onto the masters left, the master whose lowest
// eigenvalue with all others held is the highest (stiffest against its
// inertia: the least needed) goes.
std::vector<int> elimination_order(const Pool& pool) {
  std::vector<int> alive(pool.rows.size());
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

ChoiceReference reference_of(const importer::ScaledPairs& p, const std::string& name) {
  ChoiceReference r;
  r.name = name;
  std::vector<double> e;
  for (Eigen::Index j = 0; j < p.lambda.size(); ++j) {
    if (p.lambda(j) <= importer::kElasticBand * p.delta(j))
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
    const double fr = importer::hz(ref.elastic(k)), fc = importer::hz(l(ref.rigid + k));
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

ChoiceReference reference_for(const FullModel& untied, const Reduced& condensed, bool whole) {
  const double e = importer::relative_rounding(untied.k_digits);
  const importer::ScaledPairs cond = importer::lowest_pairs_dense(
      condensed.K, condensed.M, condensed.bound * e, static_cast<int>(condensed.K.rows()), 3);
  if (whole && cond.fault.empty()) {
    const importer::ScaledPairs p = whole_lowest_pairs(untied, cond);
    if (p.fault.empty()) return reference_of(p, "whole model");
  }
  return reference_of(cond, "condensed model");
}

MasterChoice choose_masters(const ChoiceInput& in) {
  const Deck& deck = *in.deck;
  const FullModel& full = *in.full;
  const std::vector<int> candidates = patch_candidates(deck, *in.patches);
  if (candidates.empty())
    throw ImportError(
        "no node can be a master: none is free, a row of the matrices of its own and joined by "
        "elements to two neighbours off one line (a model of shells or beams alone, whose nodes "
        "ccx expands, needs *RIGID BODY cards)");
  const int want = in.count > 0 ? in.count : kMaxMasters;
  const std::vector<int> pool_nodes =
      spread_pool(deck, *in.patches, candidates, std::max(kPoolSize, want));
  if (in.count > static_cast<int>(pool_nodes.size()))
    throw ImportError("only " + std::to_string(pool_nodes.size()) +
                      " masters with patches apart from each other fit on the model; " +
                      std::to_string(in.count) + " were asked for");

  // The model condensed onto the translations of the pool's patch nodes,
  // untied: every smaller set's model comes from it exactly.
  const std::vector<Master> pool_masters = build_patches(
      deck, full.dofs, *in.patches, pool_nodes, first_free_node(deck, full.dofs), in.dof_name);
  Pool pool;
  importer::ScaledPairs cond;
  {
    std::map<std::pair<int, int>, int> row_of;
    for (size_t r = 0; r < full.dofs.size(); ++r)
      row_of[{full.dofs[r].node, full.dofs[r].dir}] = static_cast<int>(r);
    std::vector<int> kept;
    for (const Master& m : pool_masters) {
      std::vector<int> rows;
      std::vector<Eigen::Vector3d> offset;
      for (int n : m.patch) {
        for (int d = 1; d <= 3; ++d) {
          rows.push_back(static_cast<int>(kept.size()));
          kept.push_back(row_of.at({n, d}));
        }
        offset.push_back(deck.nodes.at(n) - m.pos);
      }
      pool.rows.push_back(std::move(rows));
      pool.offset.push_back(std::move(offset));
    }
    importer::Condensed c = importer::guyan_condense(full.K, full.M, kept, [&](int row) {
      return "node " + std::to_string(full.dofs[static_cast<size_t>(row)].node) + " direction " +
             std::to_string(full.dofs[static_cast<size_t>(row)].dir);
    });
    const double e = importer::relative_rounding(full.k_digits);
    cond = importer::lowest_pairs_dense(c.K, c.M, c.bound * e, static_cast<int>(c.K.rows()), 3);
    pool.model = {std::move(c.K), std::move(c.M)};
  }
  ChoiceReference ref;
  if (in.whole && cond.fault.empty()) {
    const importer::ScaledPairs whole = whole_lowest_pairs(full, cond);
    if (whole.fault.empty()) ref = reference_of(whole, "whole model");
  }
  if (ref.name.empty()) {
    if (!cond.fault.empty())
      throw ImportError("the model condensed onto the nodes of " +
                        std::to_string(pool_nodes.size()) +
                        " spread patches has no eigenpairs: " + cond.fault);
    ref = reference_of(cond, "model condensed onto the nodes of " +
                                 std::to_string(pool_nodes.size()) + " spread patches");
  }

  const std::vector<int> order = elimination_order(pool);
  const int pool_size = static_cast<int>(pool_nodes.size());
  MasterChoice best;
  best.pool = pool_size;
  const int lo = in.count > 0 ? in.count : 1;
  const int hi = in.count > 0 ? in.count : std::min(kMaxMasters, pool_size);
  std::vector<int> best_set;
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
    const bool enough = in.count == 0 && q.worst <= kChoiceTarget;
    if (best_set.empty() || q.worst < best.quality.worst || enough) {
      best.quality = q;
      best_set = set;
    }
    if (enough) break;
  }
  if (best_set.empty()) throw ImportError("no set of masters from the pool holds the structure");
  best.met = best.quality.worst <= kChoiceTarget;
  best.reference = ref;
  for (int b : best_set) best.nodes.push_back(pool_nodes[static_cast<size_t>(b)]);
  std::sort(best.nodes.begin(), best.nodes.end());
  return best;
}

}  // namespace kavir::ccx
