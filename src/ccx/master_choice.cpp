#include "ccx/master_choice.h"

#include <Eigen/Dense>
#include <algorithm>
#include <map>

#include "ccx/import_error.h"
#include "ccx/rigid_decision.h"
#include "ccx/tied_patches.h"
#include "import/guyan.h"

namespace kavir::ccx {

namespace {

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

}  // namespace

ChoiceReference reference_for(const FullModel& untied, const Reduced& condensed, bool whole) {
  const double e = importer::relative_rounding(untied.k_digits);
  const importer::ScaledPairs cond = importer::lowest_pairs_dense(
      condensed.K, condensed.M, condensed.bound * e, static_cast<int>(condensed.K.rows()), 3);
  if (whole && cond.fault.empty()) {
    const importer::ScaledPairs p = whole_lowest_pairs(untied, cond);
    if (p.fault.empty()) return importer::reference_of(p, "whole model without the patches");
  }
  return importer::reference_of(cond, "condensed model");
}

namespace {

// The choice with the patches of one rule; ref, when empty, is found from
// this rule's pool and kept for the next.
MasterChoice choose_with(const ChoiceInput& in, const PatchNodes& patches,
                         importer::ChoiceReference& ref) {
  const Deck& deck = *in.deck;
  const FullModel& full = *in.full;
  const std::vector<int> candidates = patch_candidates(deck, patches);
  if (candidates.empty())
    throw ImportError(
        "no node can be a master: none is free, a row of the matrices of its own and joined by "
        "elements to two neighbours off one line (a model of shells or beams alone, whose nodes "
        "ccx expands, needs *RIGID BODY cards)");
  // A pool spread over the model, each patch apart from the others.
  std::vector<int> pool_nodes;
  {
    std::vector<Eigen::Vector3d> x;
    std::vector<std::vector<int>> members;
    for (int n : candidates) {
      x.push_back(deck.nodes.at(n));
      members.push_back(own_patch(deck, patches, n));
    }
    for (int i : importer::spread_order(x, members, std::max(importer::kPoolSize, in.count)))
      pool_nodes.push_back(candidates[static_cast<size_t>(i)]);
  }
  if (in.count > static_cast<int>(pool_nodes.size()))
    throw ImportError("only " + std::to_string(pool_nodes.size()) +
                      " masters with patches apart from each other fit on the model; " +
                      std::to_string(in.count) + " were asked for");

  // The model condensed onto the translations of the pool's patch nodes,
  // untied: every smaller set's model comes from it exactly.
  const std::vector<Master> pool_masters = build_patches(
      deck, full.dofs, patches, pool_nodes, first_free_node(deck, full.dofs), in.dof_name);
  importer::MasterPool pool;
  importer::ScaledPairs cond;
  {
    std::map<std::pair<int, int>, int> row_of;
    for (size_t r = 0; r < full.dofs.size(); ++r)
      row_of[{full.dofs[r].node, full.dofs[r].dir}] = static_cast<int>(r);
    std::vector<int> kept;
    for (const Master& m : pool_masters) {
      importer::PoolMaster pm;
      pm.follows = Eigen::MatrixXd::Zero(3 * static_cast<Eigen::Index>(m.patch.size()), 6);
      for (size_t j = 0; j < m.patch.size(); ++j) {
        for (int d = 1; d <= 3; ++d) {
          pm.rows.push_back(static_cast<int>(kept.size()));
          kept.push_back(row_of.at({m.patch[j], d}));
        }
        pm.follows.block(3 * static_cast<Eigen::Index>(j), 0, 3, 6) =
            patch_follows(deck.nodes.at(m.patch[j]) - m.pos);
      }
      pool.masters.push_back(std::move(pm));
    }
    importer::Condensed c = importer::guyan_condense(
        full.K, full.M, kept,
        [&](int row) {
          return "node " + std::to_string(full.dofs[static_cast<size_t>(row)].node) +
                 " direction " + std::to_string(full.dofs[static_cast<size_t>(row)].dir);
        },
        nullptr, false);
    // These pairs set the whole model's shift, and stand in for it only where
    // its pairs are not computed: the rounding of the condensed terms
    // themselves is bound enough for that.
    const double e = importer::relative_rounding(full.k_digits);
    cond =
        importer::lowest_pairs_dense(c.K, c.M, c.K.cwiseAbs() * e, static_cast<int>(c.K.rows()), 3);
    pool.K = std::move(c.K);
    pool.M = std::move(c.M);
  }
  if (ref.name.empty() && in.whole && cond.fault.empty()) {
    const importer::ScaledPairs whole = whole_lowest_pairs(full, cond);
    if (whole.fault.empty()) ref = importer::reference_of(whole, "whole model without the patches");
  }
  if (ref.name.empty()) {
    if (!cond.fault.empty())
      throw ImportError("the model condensed onto the nodes of " +
                        std::to_string(pool_nodes.size()) +
                        " spread patches has no eigenpairs: " + cond.fault);
    ref = importer::reference_of(cond, "model condensed onto the nodes of " +
                                           std::to_string(pool_nodes.size()) + " spread patches");
  }

  const importer::PoolChoice pick = importer::choose_from_pool(pool, ref, in.count, kMaxMasters);
  if (pick.set.empty()) throw ImportError("no set of masters from the pool holds the structure");
  MasterChoice best;
  best.quality = pick.quality;
  best.met = pick.met;
  best.reference = ref;
  best.pool = static_cast<int>(pool_nodes.size());
  best.rule = patches.rule;
  for (int b : pick.set) best.nodes.push_back(pool_nodes[static_cast<size_t>(b)]);
  std::sort(best.nodes.begin(), best.nodes.end());
  return best;
}

// Whether a is the better choice: for the fewest masters, one that meets
// the target, then fewer masters; else the smaller worst deviation.
bool better(const MasterChoice& a, const MasterChoice& b, bool fewest) {
  if (fewest && a.met != b.met) return a.met;
  if (fewest && a.met && a.nodes.size() != b.nodes.size()) return a.nodes.size() < b.nodes.size();
  return a.quality.worst < b.quality.worst;
}

}  // namespace

MasterChoice choose_masters(const ChoiceInput& in) {
  importer::ChoiceReference ref;
  MasterChoice best;
  bool have = false;
  for (const PatchRule rule : {PatchRule::kNearestRing, PatchRule::kSmallest}) {
    PatchNodes patches = *in.patches;
    patches.rule = rule;
    MasterChoice c = choose_with(in, patches, ref);
    if (!have || better(c, best, in.count == 0)) best = std::move(c);
    have = true;
  }
  return best;
}

}  // namespace kavir::ccx
