// Choosing masters from a pool: the algebra both importers share.
//
// The pool is a model condensed onto the rows of many candidate masters
// (the nodes of their patches, or their own six motions). Static
// condensation is transitive, so the model condensed onto any set of the
// pool's masters (a master's rows tied to its six motions, the others' rows
// free) comes from the pool's exactly, by dense algebra. The sets tried:
//  - iterative elimination in the manner of Henshell and Ong, by whole
//    masters: in the model condensed onto the masters left, the master
//    whose lowest eigenvalue with all others held is the highest (stiffest
//    against its inertia: the least needed) goes;
//  - the pool's first masters, spread by farthest-point sampling.
// Each set is judged by a reference model's lowest elastic frequencies; of
// two sets of a size the better is taken.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

#include "import/zero_modes.h"

namespace kavir::importer {

// The frequencies compared and the deviation allowed to the condensed
// model when the fewest masters are sought.
inline constexpr int kComparedModes = 10;
inline constexpr double kChoiceTarget = 0.02;
// Masters in the pool: room for the most masters a job takes.
inline constexpr int kPoolSize = 50;

// A master of the pool: its rows of the pool model and how they follow its
// six motions (rows x 6: translations, then rotations).
struct PoolMaster {
  std::vector<int> rows;
  Eigen::MatrixXd follows;
};

struct MasterPool {
  Eigen::MatrixXd K, M;  // the pool model, symmetric
  std::vector<PoolMaster> masters;
};

// The frequencies a condensed model is judged by: the lowest elastic
// eigenvalues (at most kComparedModes) of a reference model, and how many
// rigid-body modes lie below them.
struct ChoiceReference {
  Eigen::VectorXd elastic;
  int rigid = 0;
  std::string name;
};

// The reference from a model's lowest pairs: those above their rounding band
// elastic, the others rigid.
ChoiceReference reference_of(const ScaledPairs& p, const std::string& name);

// How well a set of masters condenses the model.
struct ChoiceQuality {
  // The reference's lowest elastic frequencies (Hz) and the condensed
  // model's, pairwise, up to kComparedModes.
  std::vector<double> reference_hz, condensed_hz;
  double worst = 1.0;     // largest relative deviation; 1 when too few modes
  int rigid = 0;          // rigid-body modes left out of both
  std::string reference;  // the reference's name
  std::string method;     // "elimination" or "sampling": the set taken
};

// The condensed pair (K, M) judged against the reference.
ChoiceQuality judge_condensed(const Eigen::MatrixXd& K, const Eigen::MatrixXd& M,
                              const ChoiceReference& ref);

// The model condensed onto the set of the pool's masters (6 rows each, in
// the set's order); false when they do not hold the rest.
bool pool_condensed(const MasterPool& pool, const std::vector<int>& set, Eigen::MatrixXd& K,
                    Eigen::MatrixXd& M);

struct PoolChoice {
  std::vector<int> set;  // indices into the pool, ascending
  ChoiceQuality quality;
  bool met = false;  // quality.worst <= kChoiceTarget
};

// count masters (0: the fewest, at most `most`, that meet kChoiceTarget,
// else the best of all sizes). An empty set when none holds the model.
PoolChoice choose_from_pool(const MasterPool& pool, const ChoiceReference& ref, int count,
                            int most);

// Up to `size` of the points by farthest-point sampling: the first is the
// farthest from their centroid, each next the farthest from those taken
// (the lower index on a tie). members (may be empty): per point the ids it
// occupies; a point whose ids meet those taken before is passed over.
std::vector<int> spread_order(const std::vector<Eigen::Vector3d>& x,
                              const std::vector<std::vector<int>>& members, int size);

}  // namespace kavir::importer
