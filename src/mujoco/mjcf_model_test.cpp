// The MuJoCo model's text without MuJoCo: which bodies it refuses, and that
// its tendons add up to the stiffness matrix and its bodies hold the fitted
// values, read back from the text as MuJoCo would read them.
#include "mujoco/mjcf_model.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace kavir {
namespace {

// A chain: body 1 held by springs, body 2 tied to it, every degree of
// freedom of one kind coupled; with free, the rotation rz of body 2 is free
// (a semidefinite K, factored LDL'), else held (positive definite, factored
// by Cholesky).
Eigen::MatrixXd chain_k(bool free = true) {
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(12, 12);
  for (int c = 0; c < 6; ++c) {
    const double k = c < 3 ? 1e5 : 2e8;
    K(c, c) += 2 * k;
    if (c == 5 && free) continue;
    K(c + 6, c + 6) += k;
    K(c, c + 6) -= k;
    K(c + 6, c) -= k;
  }
  return K;
}

MjcfModel two_bodies() {
  MjcfModel m;
  m.job = "beam";
  m.version = "1.1";
  m.bodies = {{10, {0, 0, 0}, {0.1, 0, 0}, 2.0, {1.0, 1.5, 2.0}},
              {20, {1000, 0, 0}, {0, -0.2, 0.05}, 3.0, {0.5, 0.5, 0.75}}};
  m.K = chain_k();
  return m;
}

TEST(MjcfModel, RefusesBodiesMujocoCannotTake) {
  struct Case {
    const char* what;
    double mass;
    Eigen::Vector3d moments;
    const char* fault;  // part of the text, "" for none
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"a real body", 2.0, {1.0, 1.5, 2.0}, ""},
      {"a thin rod (one moment the sum of the others)", 2.0, {1.0, 1.0, 2.0}, ""},
      {"J_zz above J_xx + J_yy",
       2.0,
       {1.0, 1.0, 2.5},
       "body 2 (node 20) has the own moments of inertia 1 1 2.5: J_zz is larger than the sum"},
      {"J_xx above the others", 2.0, {4.0, 1.0, 2.0}, "J_xx is larger"},
      {"no mass", 0.0, {1.0, 1.0, 1.0}, "has the mass 0: MuJoCo takes a moving body of mass above"},
      {"a moment of 0", 2.0, {0.0, 1.0, 1.0}, "MuJoCo takes moments above 1e-15 only"},
      {"no number", nan, {1.0, 1.0, 1.0}, "has the mass nan"},
  };
  for (const Case& c : cases) {
    MjcfModel m = two_bodies();
    m.bodies[1].mass = c.mass;
    m.bodies[1].moments = c.moments;
    const std::string fault = mjcf_fault(m);
    if (std::string(c.fault).empty())
      EXPECT_EQ(fault, "") << c.what;
    else
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
  }
}

TEST(MjcfModel, TendonsAddUpToTheStiffnessMatrix) {
  for (const bool free : {true, false}) {
    SCOPED_TRACE(free ? "semidefinite" : "positive definite");
    MjcfModel m = two_bodies();
    m.K = chain_k(free);
    ASSERT_EQ(mjcf_fault(m), "");
    const std::string text = mjcf_text(m);
    // The joints in the order of the matrix.
    std::vector<std::string> joints;
    const std::regex joint(R"re(<joint name="(b\d+_r?[xyz])" type="(slide|hinge)")re");
    for (std::sregex_iterator it(text.begin(), text.end(), joint), end; it != end; ++it)
      joints.push_back((*it)[1]);
    const std::vector<std::string> expected = {"b1_x", "b1_y", "b1_z", "b1_rx", "b1_ry", "b1_rz",
                                               "b2_x", "b2_y", "b2_z", "b2_rx", "b2_ry", "b2_rz"};
    ASSERT_EQ(joints, expected);
    // Sum of stiffness v v' over the tendons.
    Eigen::MatrixXd K = Eigen::MatrixXd::Zero(12, 12);
    const std::regex fixed(R"re(<fixed name="k\d+" stiffness="([^"]+)">([\s\S]*?)</fixed>)re");
    const std::regex coef(R"re(<joint joint="([^"]+)" coef="([^"]+)"/>)re");
    int tendons = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), fixed), end; it != end; ++it) {
      ++tendons;
      const double k = std::stod((*it)[1]);
      EXPECT_GT(k, 0.0);
      Eigen::VectorXd v = Eigen::VectorXd::Zero(12);
      const std::string body = (*it)[2];
      for (std::sregex_iterator c(body.begin(), body.end(), coef); c != end; ++c) {
        const auto at = std::find(joints.begin(), joints.end(), (*c)[1].str());
        ASSERT_NE(at, joints.end());
        v[at - joints.begin()] = std::stod((*c)[2]);
      }
      K += k * v * v.transpose();
    }
    // A free motion's pivot is 0 and has no tendon.
    EXPECT_EQ(tendons, free ? 11 : 12);
    EXPECT_LT((K - m.K).cwiseAbs().maxCoeff(), 1e-12 * m.K.cwiseAbs().maxCoeff());
    EXPECT_NE(
        text.find(free ? "11 springs; 1 pivots of 0 or below without a spring" : "12 springs. -->"),
        std::string::npos);
    // The bodies with the fitted values and their frames at the nodes.
    EXPECT_NE(text.find("<body name=\"b2\" pos=\"1000 0 0\">"), std::string::npos);
    EXPECT_NE(text.find("<inertial pos=\"0 -0.2 0.05\" mass=\"3\" diaginertia=\"0.5 0.5 0.75\"/>"),
              std::string::npos);
    EXPECT_NE(text.find("<option gravity=\"0 0 0\""), std::string::npos);
    EXPECT_EQ(text.rfind("<!-- kavir 1.1: the lumped model of job beam as a MuJoCo model", 0), 0u);
  }
}

TEST(MjcfModel, TheJobsNameCannotBreakTheFile) {
  MjcfModel m = two_bodies();
  m.job = "a\"<b>&--c\xFC";
  const std::string text = mjcf_text(m);
  EXPECT_NE(text.find("<mujoco model=\"a&quot;&lt;b&gt;&amp;--c_\">"), std::string::npos);
  for (const char c : text) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  // "--" may not stand inside a comment: the name goes there with its dashes
  // kept apart.
  const size_t first_comment_end = text.find("-->");
  EXPECT_EQ(text.substr(0, first_comment_end).find("--", 4), std::string::npos);
}

}  // namespace
}  // namespace kavir
