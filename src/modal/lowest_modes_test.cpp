#include "modal/lowest_modes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame_model.h"
#include "modal/lowest_modes_blocks.h"
#include "modal/lowest_modes_partial.h"
#include "modal/rigid_modes.h"

namespace kavir {
namespace {

// A chain of bodies on springs: positive definite, with the coupling of a
// real frame between neighbours.
Eigen::MatrixXd chain_stiffness(int bodies, unsigned seed) {
  std::srand(seed);
  const int n = 6 * bodies;
  Eigen::MatrixXd k = Eigen::MatrixXd::Zero(n, n);
  for (int b = 0; b < bodies; ++b) {
    Eigen::MatrixXd e = Eigen::MatrixXd::Random(12, 12);
    e = e * e.transpose() * 1e4;
    const int r = 6 * b;
    const int s = std::min(6 * (b + 1), n - 6);
    if (s == r) {
      k.block(r, r, 6, 6) += e.topLeftCorner(6, 6);
    } else {
      k.block(r, r, 6, 6) += e.topLeftCorner(6, 6);
      k.block(s, s, 6, 6) += e.bottomRightCorner(6, 6);
      k.block(r, s, 6, 6) += e.topRightCorner(6, 6);
      k.block(s, r, 6, 6) += e.bottomLeftCorner(6, 6);
    }
  }
  return 0.5 * (k + k.transpose());
}

std::vector<Block6> bodies(int n, bool offsets) {
  std::vector<Block6> b;
  for (int i = 0; i < n; ++i) {
    const double m = 1.0 + 0.3 * i;
    const double d = offsets ? 0.1 * (i % 3) : 0.0;
    b.push_back(body_block(m, 0.1 + 0.01 * i, 0.2, 0.15, d, -d, 0.5 * d));
  }
  return b;
}

TEST(LowestModes, AgreeWithTheFullGeneralizedSolver) {
  struct Case {
    int bodies, count;
    bool offsets;
  };
  for (const Case& c : {Case{1, 6, false}, Case{5, 10, true}, Case{20, 10, true}}) {
    const Eigen::MatrixXd K = chain_stiffness(c.bodies, 7 + c.bodies);
    const std::vector<Block6> B = bodies(c.bodies, c.offsets);
    const Eigen::MatrixXd M = block_diagonal(B);
    const Modes got = lowest_modes(K, B, c.count);
    ASSERT_TRUE(got.ok) << got.fault;
    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> ref(K, M);
    ASSERT_EQ(got.lambda.size(), c.count);
    for (int j = 0; j < c.count; ++j) {
      EXPECT_NEAR(got.lambda(j), ref.eigenvalues()(j), 1e-9 * ref.eigenvalues()(j)) << j;
      const Eigen::VectorXd x = got.vectors.col(j);
      // Unit modal mass and the residual of the eigen equation.
      EXPECT_NEAR(x.dot(M * x), 1.0, 1e-9);
      const Eigen::VectorXd res = K * x - got.lambda(j) * (M * x);
      EXPECT_LT(res.norm(), 1e-7 * (K * x).norm()) << j;
    }
  }
}

TEST(LowestModes, RepeatedEigenvaluesGiveOrthogonalVectors) {
  // Identical, uncoupled bodies: every eigenvalue appears once per body.
  const int nb = 3;
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(6 * nb, 6 * nb);
  const Eigen::MatrixXd one = chain_stiffness(1, 3);
  for (int b = 0; b < nb; ++b) K.block(6 * b, 6 * b, 6, 6) = one;
  std::vector<Block6> B(nb, body_block(2.0, 0.3, 0.3, 0.3, 0.1, 0.0, 0.0));
  const Modes got = lowest_modes(K, B, 9);
  ASSERT_TRUE(got.ok);
  const Eigen::MatrixXd G = got.vectors.transpose() * block_diagonal(B) * got.vectors;
  EXPECT_TRUE(G.isApprox(Eigen::MatrixXd::Identity(9, 9), 1e-8)) << G;
  EXPECT_NEAR(got.lambda(0), got.lambda(2), 1e-9 * got.lambda(0));
}

TEST(LowestModes, RefusesUnusableInput) {
  const Eigen::MatrixXd K = chain_stiffness(2, 1);
  std::vector<Block6> B = bodies(2, false);
  EXPECT_FALSE(lowest_modes(K, {}, 3).ok);
  EXPECT_FALSE(lowest_modes(K, bodies(3, false), 3).ok);  // wrong order
  Eigen::MatrixXd bad = K;
  bad(3, 4) = bad(4, 3) = std::numeric_limits<double>::infinity();
  EXPECT_EQ(lowest_modes(bad, B, 3).fault, "Steifigkeitsmatrix nicht endlich");
  B[1] = body_block(0.0, 1.0, 1.0, 1.0, 0, 0, 0);
  EXPECT_EQ(lowest_modes(K, B, 3).fault, "Massenmatrix von Koerper 2 nicht positiv definit");
  // A value that is not finite passes the factorisation of the block (NaN
  // compares false with 0); it is refused all the same.
  B[1] = body_block(std::nan(""), 1.0, 1.0, 1.0, 0, 0, 0);
  EXPECT_EQ(lowest_modes(K, B, 3).fault, "Massenmatrix von Koerper 2 nicht positiv definit");
  // More modes asked than degrees of freedom: all of them.
  EXPECT_EQ(lowest_modes(K, bodies(2, false), 40).lambda.size(), 12);
}

// A system of units against SI (as the job generator carries a model into
// one): masses times `mass`, lengths times `length`, own moments moved against
// m L^2 by `moment`. A dof with mass factor g (mass for a translation,
// mass length^2 moment for a rotation) changes K and M by D = diag(sqrt g):
// the eigenvalues stay, the unit-mass eigenvectors become D^-1 v.
struct Units {
  const char* name;
  double mass, length, moment;
};
constexpr Units kUnits[] = {{"SI", 1.0, 1.0, 1.0},
                            {"mm-t-s", 1e-3, 1e3, 1.0},
                            {"in-lbf-s", 1.0 / 175.127, 39.3701, 1.0},
                            {"mm-t-s, own moments 1e-6 of m L^2", 1e-3, 1e3, 1e-6},
                            {"SI, own moments 1e6 of m L^2", 1.0, 1.0, 1e6}};

double round9(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.8E", v);
  return std::strtod(buf, nullptr);
}

Eigen::VectorXd dof_scale(int n, const Units& u) {
  Eigen::VectorXd d(n);
  for (int i = 0; i < n; ++i)
    d(i) = std::sqrt(i % 6 < 3 ? u.mass : u.mass * u.length * u.length * u.moment);
  return d;
}

// A lumped model on a generated frame in the given units, K rounded to 9
// significant digits as the listings print it.
struct Model {
  Eigen::MatrixXd K;
  std::vector<Block6> B;
};

// free: the frame's support member without stiffness (six rigid-body modes);
// dense: a small term coupling every body to every other that leaves the rigid
// motions free, as in a condensed stiffness matrix.
Model frame_model(int nodes, unsigned seed, bool free, bool dense, const Units& u) {
  genjob::Rng rng(seed);
  genjob::Frame f = genjob::build_frame(nodes, rng);
  if (free) f.support_section = genjob::BeamSection{.e = 0.0, .g = 0.0};
  Eigen::MatrixXd K = genjob::assemble_stiffness(f, 0.0);
  const int n = 6 * nodes;
  if (dense) {
    const Eigen::MatrixXd R = rigid_motions(f.pos);
    const Eigen::MatrixXd Q =
        Eigen::MatrixXd::Identity(n, n) - R * (R.transpose() * R).ldlt().solve(R.transpose());
    K += 1e-4 * Q * K.diagonal().asDiagonal() * Q;
    K = 0.5 * (K + K.transpose()).eval();
  }
  const Eigen::VectorXd d = dof_scale(n, u);
  Model m;
  m.K = d.asDiagonal() * K * d.asDiagonal();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m.K(i, j) = round9(m.K(i, j));
  for (int i = 0; i < nodes; ++i) {
    const double mass = f.structural_mass[static_cast<size_t>(i)] + 2.0;
    const double r = 0.05 + 0.15 * ((7 * i) % 10) / 9.0;
    const Block6 b = body_block(mass, mass * r * r, 1.3 * mass * r * r, 0.8 * mass * r * r,
                                0.01 * (i % 3 - 1), 0.005 * (i % 2), -0.008 * ((i + 1) % 2));
    const Eigen::Matrix<double, 6, 1> db = d.segment<6>(6 * i);
    m.B.push_back(db.asDiagonal() * b * db.asDiagonal());
  }
  return m;
}

// got against the full generalized decomposition: the first `rigid` modes
// (rigid-body modes) at the rounding level of K and in the span of the
// reference's; every other eigenvalue to 1e-9 relative, its vector with a MAC
// of 1 within 1e-9 against the reference's (against their span where the
// reference has the eigenvalue repeated), at an angle below 1e-8; unit modal
// mass.
void expect_same_modes(const Modes& got, const Eigen::MatrixXd& K, const std::vector<Block6>& B,
                       int count, int rigid) {
  ASSERT_TRUE(got.ok) << got.fault;
  ASSERT_EQ(got.lambda.size(), count);
  ASSERT_EQ(got.vectors.cols(), count);
  const Eigen::MatrixXd M = block_diagonal(B);
  const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> ref(K, M);
  const Eigen::VectorXd& lambda = ref.eigenvalues();
  double s = 0.0;
  for (int i = 0; i < K.rows(); ++i) s = std::max(s, K(i, i) / M(i, i));
  for (int j = 0; j < count; ++j) {
    const Eigen::VectorXd x = got.vectors.col(j);
    EXPECT_NEAR(x.dot(M * x), 1.0, 1e-9) << j;
    // The reference modes of the same eigenvalue.
    int lo = j, hi = j;
    if (j < rigid) {
      lo = 0;
      hi = rigid - 1;
      EXPECT_LT(std::abs(got.lambda(j)), 1e-8 * s) << j;
    } else {
      EXPECT_NEAR(got.lambda(j), lambda(j), 1e-9 * std::abs(lambda(j))) << j;
      while (lo > rigid && std::abs(lambda(lo - 1) - lambda(j)) <= 1e-6 * std::abs(lambda(j))) --lo;
      while (hi + 1 < lambda.size() &&
             std::abs(lambda(hi + 1) - lambda(j)) <= 1e-6 * std::abs(lambda(j)))
        ++hi;
    }
    double mac = 0.0;  // x M-normalised, so this is the MAC against the span
    Eigen::VectorXd outside = x;
    for (int i = lo; i <= hi; ++i) {
      const double a = ref.eigenvectors().col(i).dot(M * x);
      mac += a * a;
      outside -= a * ref.eigenvectors().col(i);
    }
    EXPECT_NEAR(mac, 1.0, 1e-9) << j;
    // The MAC against the reference mode changes with the square of the
    // angle between the two, a MAC against another vector (an FE mode) with
    // the angle itself: the angle, from the part of x outside the span.
    EXPECT_LT(std::sqrt(std::max(outside.dot(M * outside), 0.0)), 1e-8) << j;
  }
}

TEST(LowestModes, PartialAgreesWithTheFullDecompositionInAnyUnits) {
  struct Case {
    const char* what;
    int bodies;
    unsigned seed;
    bool free, dense;
    int count;
    ModesPath path;
    bool blocks;  // K - sigma M factorised over its blocks (else dense)
  };
  const Case cases[] = {
      {"supported frame", 50, 1, false, false, 10, ModesPath::kPartial, true},
      {"free frame", 50, 2, true, false, 16, ModesPath::kPartial, true},
      {"supported frame, dense K", 50, 3, false, true, 10, ModesPath::kPartial, false},
      {"free frame, dense K", 40, 4, true, true, 16, ModesPath::kPartial, false},
      {"one mode", 20, 6, true, false, 1, ModesPath::kPartial, true},
      {"small frame", 9, 5, false, false, 10, ModesPath::kPartial, true},
      // The largest count that the partial way takes at 300 dofs, and the
      // next one.
      {"72 modes of 300", 50, 7, false, false, 72, ModesPath::kPartial, true},
      {"73 modes of 300", 50, 7, false, false, 73, ModesPath::kFull, true},
      {"counts near the order", 8, 8, true, false, 47, ModesPath::kFull, false},
      {"every mode", 8, 9, false, true, 48, ModesPath::kFull, false},
  };
  for (const Case& c : cases)
    for (const Units& u : kUnits) {
      SCOPED_TRACE(::testing::Message() << c.what << ", " << u.name);
      const Model m = frame_model(c.bodies, c.seed, c.free, c.dense, u);
      // Both factorisations are covered: over the blocks for a frame, dense
      // for a K that couples every body to every other.
      EXPECT_EQ(block_path_pays(block_pattern(m.K)), c.blocks);
      const Modes got = lowest_modes(m.K, m.B, c.count);
      EXPECT_EQ(got.path, c.path) << got.fault;
      expect_same_modes(got, m.K, m.B, c.count, c.free ? 6 : 0);
    }
}

TEST(LowestModes, IndefiniteStiffness) {
  // K - c M: the eigenvalues below c turn negative. Slightly below zero (three
  // eigenvalues of the frame, some 1e-6 of the stiffness scale s) the second
  // shift of the partial way lies below them still; far below (c = 1e-3 s) no
  // shift does, and the full reduction takes over.
  for (bool dense : {false, true})
    for (bool far : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (dense ? "dense K" : "frame") << (far ? ", far" : ""));
      Model m = frame_model(30, 11, false, dense, kUnits[1]);
      const Eigen::MatrixXd M = block_diagonal(m.B);
      const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> es(m.K, M,
                                                                         Eigen::EigenvaluesOnly);
      double s = 0.0;
      for (int i = 0; i < m.K.rows(); ++i) s = std::max(s, m.K(i, i) / M(i, i));
      const double c = far ? 1e-3 * s : 0.5 * (es.eigenvalues()(2) + es.eigenvalues()(3));
      if (!far) {
        ASSERT_LT(c, 1e-5 * s);
      }
      for (size_t b = 0; b < m.B.size(); ++b) m.K.block<6, 6>(6 * b, 6 * b) -= c * m.B[b];
      if (far) {
        EXPECT_EQ(partial_modes(m.K, m.B, 10).fault, "K - sigma M not positive definite");
      }
      const Modes got = lowest_modes(m.K, m.B, 10);
      EXPECT_EQ(got.path, far ? ModesPath::kFull : ModesPath::kPartial);
      expect_same_modes(got, m.K, m.B, 10, 0);
      EXPECT_LT(got.lambda(2), 0.0);
    }
}

TEST(LowestModes, WideSpectrum) {
  // Own moments 1e-5 of m r^2 and centres of mass off the nodes: the mass
  // matrix nearly singular in the rotations and a spectrum spanning 6e10. The
  // full reduction is good to about eps lambda_max / lambda (it is off by
  // 1.4e-7 in the lowest eigenvalue here); the partial way stays within 1e-9
  // (3e-11 measured) of a reference in long double.
  using MatrixXl = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
  genjob::Rng rng(12);
  const genjob::Frame f = genjob::build_frame(20, rng);
  const Eigen::MatrixXd K = genjob::assemble_stiffness(f, 0.0);
  std::vector<Block6> B;
  for (int i = 0; i < 20; ++i) {
    const double m = f.structural_mass[static_cast<size_t>(i)] + 2.0, j = 1e-5 * m * 0.01;
    B.push_back(body_block(m, j, 1.2 * j, 0.9 * j, 0.02, -0.01, 0.015));
  }
  const Eigen::MatrixXd M = block_diagonal(B);
  const Eigen::GeneralizedSelfAdjointEigenSolver<MatrixXl> ref(K.cast<long double>(),
                                                               M.cast<long double>());
  const Eigen::VectorXd lambda = ref.eigenvalues().cast<double>();
  ASSERT_GT(lambda(119) / lambda(0), 1e10);
  const Modes got = lowest_modes(K, B, 10);
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(got.path, ModesPath::kPartial);
  for (int j = 0; j < 10; ++j) {
    EXPECT_NEAR(got.lambda(j), lambda(j), 1e-9 * lambda(j)) << j;
    const Eigen::VectorXd x = got.vectors.col(j);
    const Eigen::VectorXd y = ref.eigenvectors().col(j).cast<double>();
    const Eigen::VectorXd outside = x - y.dot(M * x) * y;
    EXPECT_LT(std::sqrt(outside.dot(M * outside)), 1e-8) << j;
  }
}

TEST(LowestModes, AMissedRepeatedEigenvalueIsCaught) {
  // Bodies on their own, the first two alike: the lowest eigenvalue twice. A
  // Lanczos iteration from one start vector finds one mode of it and takes
  // the next mode in the other's place; the lowest modes of the full
  // decomposition pass the test, that set fails it.
  const int nb = 12;
  const Eigen::MatrixXd one = chain_stiffness(1, 3);
  for (bool dense : {false, true}) {
    SCOPED_TRACE(dense ? "dense K" : "uncoupled bodies");
    Eigen::MatrixXd K = Eigen::MatrixXd::Zero(6 * nb, 6 * nb);
    for (int b = 0; b < nb; ++b)
      K.block(6 * b, 6 * b, 6, 6) = (1.0 + 0.1 * std::max(b - 1, 0)) * one;
    if (dense) {  // every body coupled to every other
      const Eigen::VectorXd u = Eigen::VectorXd::LinSpaced(6 * nb, 1.0, 2.0);
      K += 1e-3 * K.diagonal().maxCoeff() * u * u.transpose();
    }
    const std::vector<Block6> B(nb, body_block(2.0, 0.3, 0.4, 0.5, 0.1, 0.0, 0.0));
    const BlockPattern p = block_pattern(K);
    const BlockPattern* pattern = block_path_pays(p) ? &p : nullptr;
    EXPECT_EQ(pattern == nullptr, dense);
    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> ref(K, block_diagonal(B));
    const double sigma = -1e-3 * ref.eigenvalues()(0);
    Modes m;
    m.lambda = ref.eigenvalues().head(8);
    m.vectors = ref.eigenvectors().leftCols(8);
    EXPECT_TRUE(modes_complete(K, B, pattern, m, sigma));
    for (int j = 1; j < 8; ++j) {
      m.lambda(j) = ref.eigenvalues()(j + 1);
      m.vectors.col(j) = ref.eigenvectors().col(j + 1);
    }
    EXPECT_FALSE(modes_complete(K, B, pattern, m, sigma));
    // Whatever the iteration finds, the result is the full one.
    expect_same_modes(lowest_modes(K, B, 8), K, B, 8, 0);
  }
}

// The residual check of a result at its threshold, 1e-8 s: the first mode
// moved along the highest one by a residual of 0.5e-8 s passes, by 2e-8 s it
// fails; the move keeps the vectors M-orthonormal to 1e-16, so the residual
// alone decides. In two unit systems (masses and stiffnesses times 1e3).
TEST(LowestModes, TheResidualCheckHoldsAtItsThreshold) {
  for (double unit : {1.0, 1e3}) {
    const int nb = 8;
    const Eigen::MatrixXd K = unit * chain_stiffness(nb, 5);
    std::vector<Block6> B = bodies(nb, true);
    for (Block6& b : B) b *= unit;
    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> ref(K, block_diagonal(B));
    double s = 0.0;
    for (int i = 0; i < 6 * nb; ++i)
      s = std::max(s, K(i, i) / B[static_cast<size_t>(i / 6)](i % 6, i % 6));
    const int top = 6 * nb - 1;
    const double gap = ref.eigenvalues()(top) - ref.eigenvalues()(0);
    const BlockPattern p = block_pattern(K);
    struct Case {
      double residual;  // times s
      std::string fault;
    };
    for (const Case& c : {Case{0.0, ""}, Case{0.5e-8, ""}, Case{2e-8, "residual too large"}}) {
      Modes m;
      m.lambda = ref.eigenvalues().head(4);
      m.vectors = ref.eigenvectors().leftCols(4);
      m.vectors.col(0) += c.residual * s / gap * ref.eigenvectors().col(top);
      EXPECT_EQ(std::string(modes_check_fault(K, B, &p, s, m)), c.fault)
          << "unit " << unit << ", residual " << c.residual << " s";
      EXPECT_EQ(std::string(modes_check_fault(K, B, nullptr, s, m)), c.fault);
    }
  }
}

}  // namespace
}  // namespace kavir
