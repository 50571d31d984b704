// What a model's lowest eigenvalues say about its rigid-body modes and
// mechanisms, judged on the precision of its own data.
//
// A stiffness matrix read from a file holds each term to the digits it was
// written with: term K_ij may lie anywhere within E_ij of the number it was
// printed from. An eigenvalue lambda with the eigenvector x (x' M x = 1)
// then moves by sum_ij dK_ij x_i x_j to first order. The worst case of that
// sum, |x|' E |x|, is far too wide for a model of many terms (the errors of
// rounding are independent and mostly cancel); its size for independent
// errors, delta = sqrt(sum_ij (E_ij x_i x_j)^2), is the eigenvalue's
// rounding scale (about 1.7 standard deviations of the change). A rigid-body
// mode or a mechanism of the exact model comes out of the rounded data as
// |lambda| of the order of delta; an elastic mode well above it. So the
// decision needs no fixed ratio and no units: every eigenvalue is weighed
// against its own delta.
#pragma once

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <string>
#include <vector>

namespace kavir::importer {

// Eigenpairs with the rounding scale of each eigenvalue.
struct ScaledPairs {
  Eigen::VectorXd lambda;   // ascending
  Eigen::VectorXd delta;    // the rounding scale of each eigenvalue (>= 0)
  Eigen::MatrixXd vectors;  // columns, x' M x = 1
  std::string fault;        // empty when the pairs were found
  // With a fault for want of a shift: the row each motion with neither
  // stiffness nor mass moves most (none when K is indefinite instead).
  std::vector<int> null_rows;
};

// "N motion(s) with neither stiffness nor mass, moving most grids 7, 9": the
// nodes of p.null_rows (6 rows each) by their numbers, named as `word`.
std::string null_motions_text(const ScaledPairs& p, const std::vector<int>& numbers,
                              const std::string& word);

// The rounding bound of a stiffness matrix whose terms all carry `digits`
// significant digits: half a unit of the last digit of each term, |K| 0.5
// 10^(1 - digits).
Eigen::MatrixXd rounding_bound(const Eigen::MatrixXd& K, int digits);

// The inverse problem of (K, M) about a shift sigma below its lowest
// eigenvalue: with L L' = K - sigma M, the eigenvalues nu of L^-1 M L^-T are
// 1 / (lambda - sigma) (ascending in es), their vectors y give x = L^-T y.
// The largest nu, the lowest lambda, come out accurate relative to
// themselves; a direction without mass has nu = 0.
struct InverseProblem {
  Eigen::MatrixXd L;
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es;
  bool ok = false;  // the eigen solve converged

  // x = L^-T y for the k-th (0-based, ascending nu) eigenvector y.
  Eigen::VectorXd vector(Eigen::Index k) const;
};

// From the factor of K - sigma M.
InverseProblem inverse_problem(const Eigen::LLT<Eigen::MatrixXd>& llt, const Eigen::MatrixXd& M);

// Half a unit of the last of `digits` significant digits: the relative
// rounding of a term written with them.
double relative_rounding(int digits);

// The rounding scale of an eigenvalue with the eigenvector x (x' M x = 1)
// for the rounding E of the stiffness terms and the stiffness K itself
// (whose terms the solver rounds by a few units of their last bit).
double rounding_scale(const Eigen::MatrixXd& E, const Eigen::MatrixXd& K, const Eigen::VectorXd& x);

// The same for the upper triangles of sparse E and K.
double rounding_scale(const Eigen::SparseMatrix<double>& E, const Eigen::SparseMatrix<double>& K,
                      const Eigen::VectorXd& x);

// The lowest `count` eigenpairs of (K, M) for dense symmetric K and M, M
// positive semidefinite (directions without mass have no finite eigenvalue
// and are left out), with delta from the rounding E (|dK_ij| <= E_ij). Found from the inverse
// problem about a shift below zero that is tried wider until K - sigma M can be factorised, so that
// eigenvalues at rounding level of either sign come out accurate. fault set
// when no shift makes K - sigma M definite (K indefinite far beyond its
// rounding, or a motion with neither stiffness nor mass). With
// stop_after_elastic > 0 the search ends early, once that many clearly
// elastic eigenvalues in a row are found (see kElasticBand).
ScaledPairs lowest_pairs_dense(const Eigen::MatrixXd& K, const Eigen::MatrixXd& M,
                               const Eigen::MatrixXd& E, int count, int stop_after_elastic = 0);

// What the lowest eigenvalues say, and the motions of the masters that the
// decision was taken on.
struct ZeroModeInput {
  Eigen::VectorXd lambda, delta;  // ascending, as ScaledPairs
  // The eigenvectors' rows at the masters: 6 per master (translations,
  // rotations), one column per eigenvalue.
  Eigen::MatrixXd masters;
  std::vector<Eigen::Vector3d> pos;  // the masters' positions
  Eigen::MatrixXd admissible;        // 6 x a: the rigid motions the supports allow
};

struct ZeroModes {
  int zero = 0;   // eigenvalues at zero to the data's rounding
  int rigid = 0;  // of them rigid-body motions
  // Rigid-body motions that only the modes between zero and elastic add:
  // whether the model is free in them the data cannot tell.
  int rigid_undecided = 0;
  // The zero modes that are no rigid-body motion, when a clear gap parts
  // them from the elastic ones (a mechanism): each as the nodes it moves
  // (0-based indices, the largest motion first).
  std::vector<std::vector<int>> mechanisms;
  // Modes taken as elastic though the data cannot tell them from zero, or
  // only just: no rigid-body motion, and no gap above them (a stiffness so
  // badly conditioned that its lowest eigenvalues are within the rounding of
  // its terms). Indices into lambda.
  std::vector<int> uncertain;
  // The most negative eigenvalue beyond its rounding scale, or below zero by
  // more than the lowest elastic eigenvalue lies above it (index into
  // lambda), -1 for none: an indefinite stiffness.
  int negative = -1;
  double first_elastic = 0.0;  // the lowest clearly elastic eigenvalue, 0 for none
};

// An eigenvalue is zero when |lambda| <= kZeroBand delta, elastic when
// lambda > kElasticBand delta; between the two the data cannot decide.
// Measured (rounding scales of the whole model or the a-set): the rigid-body
// modes and mechanisms of real models lie within 1.1 delta, their lowest
// elastic modes from 178 delta up, and a shell whose lowest eigenvalues the
// data hold to about 10 % at 2.9, 14, 56 delta.
inline constexpr double kZeroBand = 3.0;
inline constexpr double kElasticBand = 50.0;

// Sorts the eigenvalues into zero, elastic and undecided, and the zero ones
// into rigid-body motions and mechanisms: the zero modes' span is compared
// with the span of the admissible rigid motions of the masters (principal
// angles, rotations weighed by the masters' size, so without units).
ZeroModes zero_modes(const ZeroModeInput& in);

}  // namespace kavir::importer
