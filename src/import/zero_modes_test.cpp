#include "import/zero_modes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame_model.h"
#include "import/import_error.h"
#include "import/reduced_modes.h"
#include "import/rigid_decision.h"

namespace kavir::importer {
namespace {

// A system of units against SI: lengths and forces in SI times these
// factors (millimetre-tonne-second: length 1000, force 1; mass then scales
// with force / length).
struct Units {
  const char* name;
  double length, force;
};
constexpr Units kUnits[] = {{"SI", 1.0, 1.0}, {"mm-t-s", 1000.0, 1.0}};

double round_to(double v, int digits) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*E", digits - 1, v);
  return std::strtod(buf, nullptr);
}

// A model of generator frames side by side (each its own part), in units,
// the stiffness rounded to `digits` as a file would hold it.
struct Model {
  Eigen::MatrixXd K, M, E;
  std::vector<Eigen::Vector3d> pos;
  std::vector<int> numbers;
};

Model frames(int parts, bool free, const Units& u, int digits = 9) {
  std::vector<genjob::Frame> fs;
  int n = 0;
  for (int p = 0; p < parts; ++p) {
    genjob::Rng rng(11u + static_cast<unsigned>(p));
    genjob::Frame f = genjob::build_frame(6, rng);
    if (free) f.support_section = genjob::BeamSection{.e = 0.0, .g = 0.0};
    n += f.nodes();
    fs.push_back(f);
  }
  Model m;
  m.K = Eigen::MatrixXd::Zero(6 * n, 6 * n);
  m.M = Eigen::MatrixXd::Zero(6 * n, 6 * n);
  int at = 0;
  for (size_t p = 0; p < fs.size(); ++p) {
    const Eigen::MatrixXd k = genjob::assemble_stiffness(fs[p], 0.0);
    const int size = static_cast<int>(k.rows());
    for (int i = 0; i < size; ++i)
      for (int j = 0; j < size; ++j) {
        // Translations: force/length; rotations: force x length.
        const int e = (i % 6 < 3 ? -1 : 1) + (j % 6 < 3 ? -1 : 1);
        m.K(at + i, at + j) = round_to(k(i, j) * u.force * std::pow(u.length, 0.5 * e), digits);
      }
    for (int i = 0; i < fs[p].nodes(); ++i) {
      const double mass =
          (fs[p].structural_mass[static_cast<size_t>(i)] + 1.0) * u.force / u.length;
      for (int d = 0; d < 3; ++d) m.M(at + 6 * i + d, at + 6 * i + d) = mass;
      for (int d = 3; d < 6; ++d)
        m.M(at + 6 * i + d, at + 6 * i + d) = mass * 0.01 * u.length * u.length;
      // The parts lie 2 m apart.
      m.pos.push_back(u.length * (fs[p].pos[static_cast<size_t>(i)] +
                                  Eigen::Vector3d(2.0 * static_cast<double>(p), 0.0, 0.0)));
      m.numbers.push_back(100 * static_cast<int>(p + 1) + i + 1);
    }
    at += size;
  }
  m.E = rounding_bound(m.K, digits);
  return m;
}

ZeroModes judge(const Model& m) {
  const ScaledPairs p = lowest_pairs_dense(m.K, m.M, m.E, static_cast<int>(m.K.rows()), 3);
  EXPECT_TRUE(p.fault.empty()) << p.fault;
  ZeroModeInput in;
  in.lambda = p.lambda;
  in.delta = p.delta;
  in.masters = p.vectors;
  in.pos = m.pos;
  in.admissible = Eigen::MatrixXd::Identity(6, 6);
  return zero_modes(in);
}

RigidDecisionInput decision_input(const Model& m) {
  RigidDecisionInput in;
  in.model = "model";
  in.pairs = lowest_pairs_dense(m.K, m.M, m.E, static_cast<int>(m.K.rows()), 3);
  in.at = in.pairs.vectors;
  in.pos = m.pos;
  in.numbers = m.numbers;
  in.node_word = "node";
  in.admissible = Eigen::MatrixXd::Identity(6, 6);
  return in;
}

double total_mass(const Model& m);

// The rounding scale of a rigid translation along x with unit modal mass.
double translation_scale(const Model& m) {
  Eigen::VectorXd x = Eigen::VectorXd::Zero(m.K.rows());
  for (Eigen::Index i = 0; i < x.size(); i += 6) x(i) = 1.0;
  x /= std::sqrt(total_mass(m));
  return rounding_scale(m.E, m.K, x);
}

double total_mass(const Model& m) {
  double t = 0.0;
  for (Eigen::Index i = 0; i < m.M.rows(); i += 6) t += m.M(i, i);
  return t;
}

TEST(ZeroModes, FreeSupportedMechanismIndefiniteInAnyUnits) {
  struct Case {
    const char* name;
    int parts;
    bool free;
    int zero, rigid, mechanisms;
    bool indefinite;
  };
  const Case cases[] = {
      {"free frame", 1, true, 6, 6, 0, false},
      {"supported frame", 1, false, 0, 0, 0, false},
      // Two free parts, nothing between them: the second moves against the first.
      {"two parts apart", 2, true, 12, 6, 6, false},
      {"supported frame made indefinite", 1, false, 0, 0, 0, true},
  };
  for (const Units& u : kUnits)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + u.name);
      Model m = frames(c.parts, c.free, u);
      if (c.indefinite) {
        // Every eigenvalue moved down by 1.1 times the lowest: that one lies
        // below zero by a tenth of itself, far beyond rounding.
        const ScaledPairs p = lowest_pairs_dense(m.K, m.M, m.E, 1);
        m.K -= 1.1 * p.lambda(0) * m.M;
      }
      const ZeroModes z = judge(m);
      if (c.indefinite) {
        EXPECT_GE(z.negative, 0);
        continue;
      }
      EXPECT_EQ(z.negative, -1);
      EXPECT_EQ(z.zero, c.zero);
      EXPECT_EQ(z.rigid, c.rigid);
      EXPECT_EQ(static_cast<int>(z.mechanisms.size()), c.mechanisms);
      EXPECT_EQ(z.rigid_undecided, 0);
      EXPECT_TRUE(z.uncertain.empty());
    }
}

// A free frame on a ground spring in x whose eigenvalue lies ten times above
// its rounding scale: the data cannot tell a spring from rounding, and the
// user decides.
TEST(RigidDecision, AWeakSupportIsTheUsersToCall) {
  for (const Units& u : kUnits) {
    SCOPED_TRACE(u.name);
    Model m = frames(1, true, u);
    const double k = 10.0 * translation_scale(m) * total_mass(m);
    m.K(0, 0) += k;
    m.E(0, 0) += std::abs(k) * 5e-9;
    const ZeroModes z = judge(m);
    EXPECT_EQ(z.rigid, 5);
    EXPECT_EQ(z.rigid_undecided, 1);
    const RigidDecisionInput in = decision_input(m);
    try {
      decide_rigid_modes(in, Support::kFromData);
      ADD_FAILURE() << "no refusal";
    } catch (const ImportError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("cannot tell whether the model is free"), std::string::npos) << what;
      EXPECT_NE(what.find("--free"), std::string::npos) << what;
      EXPECT_NE(what.find("--supported"), std::string::npos) << what;
    }
    EXPECT_EQ(decide_rigid_modes(in, Support::kFree).rigid, 6);
    EXPECT_EQ(decide_rigid_modes(in, Support::kSupported).rigid, 5);
    EXPECT_EQ(decide_rigid_modes(in, Support::kFree).said, "--free");
  }
}

TEST(RigidDecision, RefusalsNameWhatIsWrong) {
  const Model apart = frames(2, true, kUnits[1]);
  try {
    decide_rigid_modes(decision_input(apart), Support::kFromData);
    ADD_FAILURE() << "no refusal";
  } catch (const ImportError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("the masters form a mechanism: the model has 12 motion(s) without "
                        "stiffness"),
              std::string::npos)
        << what;
    EXPECT_NE(what.find("6 of them rigid-body motions; 6 others; the first moves the nodes "),
              std::string::npos)
        << what;
  }
  // Indefinite: below zero far beyond rounding, and so far that no shift
  // reaches it; both name the eigenvalue and the likely cause.
  for (double below : {1.1, 1e6}) {
    SCOPED_TRACE(below);
    Model bent = frames(1, false, kUnits[0]);
    bent.K -= below * lowest_pairs_dense(bent.K, bent.M, bent.E, 1).lambda(0) * bent.M;
    RigidDecisionInput in = decision_input(bent);
    in.indefinite_hint = "; about 5 digits";
    try {
      decide_rigid_modes(in, Support::kFromData);
      ADD_FAILURE() << "no refusal";
    } catch (const ImportError& e) {
      EXPECT_NE(std::string(e.what()).find("is indefinite: its eigenvalue -"), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("about 5 digits"), std::string::npos) << e.what();
    }
  }
}

// The sparse solve of the whole model gives the dense solve's eigenvalues
// and rounding scales.
TEST(ZeroModes, SparseAndDenseAgree) {
  const Model m = frames(1, true, kUnits[1]);
  const ScaledPairs dense = lowest_pairs_dense(m.K, m.M, m.E, 9);
  ASSERT_TRUE(dense.fault.empty());
  const auto upper = [](const Eigen::MatrixXd& A) {
    const Eigen::SparseMatrix<double> s = A.sparseView();
    return Eigen::SparseMatrix<double>(s.triangularView<Eigen::Upper>());
  };
  const Eigen::SparseMatrix<double> K = upper(m.K), M = upper(m.M), E = upper(m.E);
  const double first = dense.lambda(6);
  const ScaledPairs sparse = whole_model_pairs(K, M, &E, 9, -0.01 * first, first);
  ASSERT_TRUE(sparse.fault.empty()) << sparse.fault;
  for (int j = 0; j < 9; ++j) {
    SCOPED_TRACE(j);
    EXPECT_NEAR(sparse.delta(j), dense.delta(j), 1e-6 * dense.delta(j));
    if (j >= 6) {
      EXPECT_NEAR(sparse.lambda(j), dense.lambda(j), 1e-9 * dense.lambda(j));
    } else {
      EXPECT_LE(std::abs(sparse.lambda(j)), kZeroBand * sparse.delta(j));
    }
  }
}

// A mass matrix singular in a mix of two nodes' motions: the masters'
// modes are found all the same; a motion with neither stiffness nor mass is
// named by its node.
TEST(ReducedModes, MasslessMixesAndMotionsWithNeither) {
  for (const Units& u : kUnits) {
    SCOPED_TRACE(u.name);
    Model m = frames(1, false, u);
    // The rotations of nodes 1 and 2 about z carry mass only together:
    // M gets rank one there.
    const int a = 5, b = 11;
    const double j = m.M(a, a);
    m.M(a, a) = m.M(b, b) = 0.5 * j;
    m.M(a, b) = m.M(b, a) = 0.5 * j;
    MastersModel model;
    model.K = m.K;
    model.M = m.M;
    model.pos = m.pos;
    model.numbers = m.numbers;
    const ReducedModes r = reduced_modes(model, Eigen::MatrixXd::Identity(6, 6), 5, 0);
    ASSERT_EQ(r.lambda.size(), 5);
    for (int k = 0; k < 5; ++k) {
      const Eigen::VectorXd x = r.vectors.col(k);
      EXPECT_NEAR(x.dot(m.M * x), 1.0, 1e-9);
      EXPECT_LT((m.K * x - r.lambda(k) * (m.M * x)).norm(),
                1e-7 * r.lambda(k) * (m.M * x).norm() + 1e-9 * (m.K * x).norm());
    }
    // Node 3's rotation about z: neither stiffness nor mass.
    for (int i = 0; i < m.K.rows(); ++i) {
      model.K(17, i) = model.K(i, 17) = 0.0;
      model.M(17, i) = model.M(i, 17) = 0.0;
    }
    try {
      reduced_modes(model, Eigen::MatrixXd::Identity(6, 6), 5, 0);
      ADD_FAILURE() << "no refusal";
    } catch (const ImportError& e) {
      EXPECT_NE(std::string(e.what()).find("1 motion(s) with neither stiffness nor mass, moving "
                                           "most the node " +
                                           std::to_string(m.numbers[2])),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace kavir::importer
