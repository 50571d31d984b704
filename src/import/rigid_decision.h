// How many rigid-body modes a model has, decided on the most exact data the
// importer holds, and the refusals when the data show a mechanism, an
// indefinite stiffness, or cannot decide.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

#include "import/zero_modes.h"

namespace kavir::importer {

// What the user said of the supports: nothing (the data decide), --free
// (modes the data cannot decide are rigid-body modes) or --supported (they
// are elastic).
enum class Support { kFromData, kFree, kSupported };

struct RigidDecisionInput {
  std::string model;   // what was decided on, for the summary: "a-set", "condensed model"
  ScaledPairs pairs;   // its lowest eigenpairs with their rounding scales
  Eigen::MatrixXd at;  // the pairs' rows at the nodes below (6 each), one column per pair
  std::vector<Eigen::Vector3d> pos;  // those nodes' positions
  std::vector<int> numbers;          // and their numbers, for messages
  std::string node_word;             // "grid", "master at REF NODE"
  Eigen::MatrixXd admissible;        // 6 x a: the rigid motions the supports allow
  // Added to the refusal of an indefinite stiffness: what likely caused it.
  std::string indefinite_hint;
};

// The outcome, for the summary.
struct RigidDecision {
  int rigid = 0;
  std::string model;
  std::vector<double> lambda, delta;  // the rigid-body modes' eigenvalues and rounding scales
  // The other eigenvalues found, ascending, with their rounding scales: the
  // lowest elastic ones, which tell how exactly the data hold them.
  std::vector<double> elastic_lambda, elastic_delta;
  int uncertain = 0;  // of them, how many the data cannot tell from zero
  // The eigenvectors of all of them (rigid first) at the nodes the decision
  // was taken at, 6 rows each, x' M x = 1 on the model decided on.
  Eigen::MatrixXd at;
  std::string said;  // "--free" or "--supported" when the user decided
};

// Throws ImportError when the pairs could not be found, when an eigenvalue
// lies below zero beyond its rounding scale, when zero modes are no
// rigid-body motions (a mechanism: it names the nodes moved), and when a
// rigid-body motion lies among eigenvalues that are neither zero nor elastic
// and `support` does not say whether the model is free in it.
RigidDecision decide_rigid_modes(const RigidDecisionInput& in, Support support);

}  // namespace kavir::importer
