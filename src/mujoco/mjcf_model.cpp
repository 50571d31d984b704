#include "mujoco/mjcf_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "modal/mass_matrix.h"
#include "results/text_utf8.h"

namespace kavir {

namespace {

// MuJoCo's least mass and moment of a moving body.
constexpr double kLeast = 1e-15;

// The shortest text that reads back to the same double, so that MuJoCo gets
// the values kavir computed with; 0 for either zero.
void append_num(std::string& s, double v) {
  if (v == 0.0) {
    s += '0';
    return;
  }
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

std::string num(double v) {
  std::string s;
  append_num(s, v);
  return s;
}

std::string vec(const Eigen::Vector3d& v) {
  return num(v.x()) + " " + num(v.y()) + " " + num(v.z());
}

// The job's name as an attribute value: every byte that is not printable
// ASCII an underscore, markup escaped.
std::string attribute(const std::string& s) {
  std::string ascii = s;
  for (char& c : ascii)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '_';
  return xml_escape(ascii);
}

// The job's name in a comment: as an attribute, with a blank between two
// dashes, which may not meet inside a comment.
std::string comment(const std::string& s) {
  std::string out;
  for (const char c : attribute(s)) {
    if (c == '-' && !out.empty() && out.back() == '-') out += ' ';
    out += c;
  }
  return out;
}

const char* const kJointName[6] = {"x", "y", "z", "rx", "ry", "rz"};

}  // namespace

std::string mjcf_fault(const MjcfModel& model) {
  for (size_t i = 0; i < model.bodies.size(); ++i) {
    const MjcfBody& b = model.bodies[i];
    const std::string who =
        "body " + std::to_string(i + 1) + " (node " + std::to_string(b.node) + ")";
    const Eigen::Vector3d& j = b.moments;
    if (!std::isfinite(b.mass) || !(b.mass > kLeast))
      return who + " has the mass " + num(b.mass) + ": MuJoCo takes a moving body of mass above " +
             num(kLeast) + " only";
    if (!j.allFinite() || !(j.minCoeff() > kLeast))
      return who + " has the own moments of inertia " + vec(j) + ": MuJoCo takes moments above " +
             num(kLeast) + " only";
    for (int a = 0; a < 3; ++a)
      if (j[a] > j[(a + 1) % 3] + j[(a + 2) % 3])
        return who + " has the own moments of inertia " + vec(j) + ": " +
               std::string(a == 0   ? "J_xx"
                           : a == 1 ? "J_yy"
                                    : "J_zz") +
               " is larger than the sum of the other two, which no real body has";
  }
  return "";
}

namespace {

// The stiffness matrix as a sum of springs, K = sum over k of d_k u_k u_k',
// from a factorisation K = P' L D L' P with L unit lower triangular: u_k is
// column k of P' L, d_k the k-th pivot. This takes the fewest numbers an
// exact decomposition of a full matrix can (column k of L is zero above row
// k: n(n+1)/2 coefficients, half those of the eigenvectors).
//
// A positive definite K (a supported model) is factored by Cholesky, K = G
// G' (P = I, d_k = G_kk^2, u_k = G(:, k) / G_kk): blocked, and several times
// faster than the LDL' below; backward stable whenever it runs through. A K
// that it refuses (the semidefinite matrix of a free model, whose rigid
// motions are rounding) is factored LDL' with pivoting on the largest
// diagonal, which keeps such a matrix stable: its last pivots are then the
// rounding. Pivots of 0 and below get no spring.
//
// The factor takes the place of the matrix (at 50 bodies a copy is 720 kB
// of fresh memory). Both factorisations read and write the lower triangle
// only, so after a refused Cholesky the upper triangle and the kept
// diagonal give K back.
struct Springs {
  explicit Springs(Eigen::MatrixXd&& K) : factor(std::move(K)) {
    const Eigen::Index n = factor.rows();
    const Eigen::VectorXd diagonal = factor.diagonal();
    {
      const Eigen::LLT<Eigen::Ref<Eigen::MatrixXd>> llt(factor);
      cholesky = n > 0 && llt.info() == Eigen::Success;
    }
    if (cholesky) {
      d = factor.diagonal().cwiseAbs2();
      for (Eigen::Index k = 0; k < n; ++k) factor.col(k).tail(n - k - 1) /= factor(k, k);
      sigma = Eigen::VectorXi::LinSpaced(n, 0, static_cast<int>(n) - 1);
    } else {
      for (Eigen::Index c = 0; c < n; ++c)
        for (Eigen::Index r = c + 1; r < n; ++r) factor(r, c) = factor(c, r);
      factor.diagonal() = diagonal;
      const Eigen::LDLT<Eigen::Ref<Eigen::MatrixXd>> ldlt(factor);
      d = ldlt.vectorD();
      // Row sigma[i] of L belongs to degree of freedom i: (P' v)(i) = v(sigma[i]).
      sigma = ldlt.transpositionsP().transpose() * Eigen::VectorXi::LinSpaced(n, 0, int(n) - 1);
    }
    for (Eigen::Index k = 0; k < n; ++k) {
      if (spring(k)) {
        ++kept;
        top = std::max(top, d[k]);
      } else {
        ++dropped;
        worst = std::max(worst, std::abs(d[k]));
      }
    }
  }
  double pivot(Eigen::Index k) const { return d[k]; }
  bool spring(Eigen::Index k) const { return d[k] > 0.0 && std::isfinite(d[k]); }
  // Coefficient of degree of freedom i in u_k.
  double coef(Eigen::Index i, Eigen::Index k) const {
    const Eigen::Index r = sigma[i];
    return r == k ? 1.0 : r > k ? factor(r, k) : 0.0;
  }

  Eigen::MatrixXd factor;  // L below the diagonal
  Eigen::VectorXd d;
  Eigen::VectorXi sigma;
  bool cholesky = false;
  int kept = 0, dropped = 0;
  double worst = 0.0;  // the largest |d_k| without a spring
  double top = 0.0;    // the largest d_k
};

// The 6 x 6 mass block of a body about its node, as the dynamic check has it.
Block6 mass_block(const MjcfBody& b) {
  return body_block(b.mass, b.moments.x(), b.moments.y(), b.moments.z(), b.com_offset.x(),
                    b.com_offset.y(), b.com_offset.z());
}

// An upper bound of the largest eigenvalue of (K, M), M the bodies' mass
// blocks, never below the true value, so that the time step it gives is
// stable: with D the diagonal of M, the largest absolute row sum of
// D^-1/2 K D^-1/2 (Gershgorin) over the least eigenvalue of the blocks of
// D^-1/2 M D^-1/2. Cheap, and close for bodies whose centre of mass lies
// near the node. 0 without a positive bound.
double highest_eigenvalue_bound(const MjcfModel& model, const Eigen::MatrixXd& K) {
  const size_t n = model.bodies.size();
  const Eigen::Index order = K.rows();
  Eigen::VectorXd scale(order);  // D^-1/2
  double least = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < n; ++i) {
    const Block6 m = mass_block(model.bodies[i]);
    const Eigen::Matrix<double, 6, 1> s = m.diagonal().cwiseSqrt().cwiseInverse();
    scale.segment<6>(static_cast<Eigen::Index>(6 * i)) = s;
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix<double, 6, 6>> eig(
        s.asDiagonal() * m * s.asDiagonal(), Eigen::EigenvaluesOnly);
    least = std::min(least, eig.eigenvalues().minCoeff());
  }
  double rows = 0.0;
  for (Eigen::Index c = 0; c < order; ++c)  // K is symmetric: columns for rows
    rows = std::max(rows, (K.col(c).cwiseAbs().cwiseProduct(scale)).sum() * scale[c]);
  const double bound = rows / least;
  return least > 0.0 && std::isfinite(bound) ? bound : 0.0;
}

}  // namespace

void write_mjcf(MjcfModel model, const std::function<void(std::string_view)>& line,
                const std::function<void(std::string_view)>& lines) {
  const size_t n = model.bodies.size();
  const Eigen::Index order = static_cast<Eigen::Index>(6 * n);
  if (model.K.rows() != order || model.K.cols() != order)
    model.K = Eigen::MatrixXd::Zero(order, order);

  // Twenty steps or more to the period of the highest mode: stable with
  // MuJoCo's Euler integrator (omega h at most 0.31, below its limit of 2),
  // at most 0.4 % off in that mode's period and less in every lower one.
  // Without stiffness MuJoCo's own default. The bound first: the
  // factorisation then takes K's place.
  const double omega_max = std::sqrt(highest_eigenvalue_bound(model, model.K));
  const Springs springs(std::move(model.K));
  const bool stiff = springs.kept > 0 && omega_max > 0.0 && std::isfinite(omega_max);
  const double timestep = stiff ? 2.0 * std::numbers::pi / omega_max / 20.0 : 0.002;

  // A marker a fiftieth of the model's extent across.
  double extent = 0.0;
  for (const MjcfBody& a : model.bodies)
    for (const MjcfBody& b : model.bodies)
      extent = std::max(extent, (a.node_position - b.node_position).norm());
  const double marker = extent > 0.0 ? 0.02 * extent : 0.01;

  line("<!-- kavir " + model.version + ": the lumped model of job " + comment(model.job) +
       " as a MuJoCo model (MJCF) -->");
  for (const char* l :
       {"<!-- Every body: frame at its node, axes parallel to the global ones; an inertial with",
        "     the fitted mass at the fitted centre of mass and the own moments of inertia about",
        "     it; joints x, y, z (slides) and rx, ry, rz (hinges about the global axes through",
        "     the node), the node's six degrees of freedom. The condensed stiffness matrix is a",
        "     sum of springs d u u' (its Cholesky or LDL' factors): each is a fixed tendon of",
        "     stiffness d, rest length 0 and the coefficients u. -->"})
    line(l);
  line("<mujoco model=\"" + attribute(model.job) + "\">");
  line("  <compiler angle=\"radian\" inertiafromgeom=\"false\"/>");
  line("  <!-- Gravity 0: kavir has no units; the model is in the units of the FE model. Set");
  line("       it here, e.g. gravity=\"0 0 -9.81\" in SI or \"0 0 -9810\" in mm, t, s. -->");
  if (stiff) {
    line("  <!-- Time step: a twentieth of the period of the highest mode or less (its frequency");
    line("       is at most " + num(omega_max / (2.0 * std::numbers::pi)) + " Hz). -->");
  }
  line("  <option gravity=\"0 0 0\" timestep=\"" + num(timestep) + "\"/>");
  line("  <worldbody>");
  for (size_t i = 0; i < n; ++i) {
    const MjcfBody& b = model.bodies[i];
    const std::string name = "b" + std::to_string(i + 1);
    line("    <body name=\"" + name + "\" pos=\"" + vec(b.node_position) + "\">");
    line("      <!-- body " + std::to_string(i + 1) + ", node " + std::to_string(b.node) + " -->");
    line("      <inertial pos=\"" + vec(b.com_offset) + "\" mass=\"" + num(b.mass) +
         "\" diaginertia=\"" + vec(b.moments) + "\"/>");
    for (int a = 0; a < 6; ++a)
      line("      <joint name=\"" + name + "_" + kJointName[a] + "\" type=\"" +
           (a < 3 ? "slide" : "hinge") + "\" axis=\"" +
           (a % 3 == 0   ? "1 0 0"
            : a % 3 == 1 ? "0 1 0"
                         : "0 0 1") +
           "\"/>");
    line("      <geom type=\"sphere\" size=\"" + num(marker) +
         "\" contype=\"0\" conaffinity=\"0\" rgba=\"0.23 0.47 0.76 1\"/>");
    line("    </body>");
  }
  line("  </worldbody>");
  std::string note = "  <!-- The stiffness matrix: " + std::to_string(springs.kept) + " springs";
  if (springs.dropped > 0)
    note += "; " + std::to_string(springs.dropped) +
            " pivots of 0 or below without a spring, the largest " + num(springs.worst) +
            " in size (" + num(springs.top > 0.0 ? springs.worst / springs.top : 0.0) +
            " of the largest pivot)";
  line(note + ". -->");
  if (springs.kept > 0) {
    // A tendon at a time, one line of coefficients per body, into one
    // buffer used again for every tendon.
    std::vector<std::string> joint(static_cast<size_t>(order));
    for (Eigen::Index q = 0; q < order; ++q)
      joint[static_cast<size_t>(q)] =
          " <joint joint=\"b" + std::to_string(q / 6 + 1) + "_" + kJointName[q % 6] + "\" coef=\"";
    line("  <tendon>");
    std::string s;
    s.reserve(64 * static_cast<size_t>(order) + 200);
    int t = 0;
    for (Eigen::Index c = 0; c < order; ++c) {
      if (!springs.spring(c)) continue;
      s = "    <fixed name=\"k" + std::to_string(++t) + "\" stiffness=\"";
      append_num(s, springs.pivot(c));
      s += "\">\n";
      for (Eigen::Index b = 0; b < order; b += 6) {
        const size_t start = s.size();
        s += "     ";
        for (Eigen::Index q = b; q < b + 6; ++q) {
          const double v = springs.coef(q, c);
          if (v == 0.0) continue;
          s += joint[static_cast<size_t>(q)];
          append_num(s, v);
          s += "\"/>";
        }
        if (s.size() == start + 5)
          s.resize(start);
        else
          s += '\n';
      }
      s += "    </fixed>\n";
      lines(s);
    }
    line("  </tendon>");
  }
  line("</mujoco>");
}

std::string mjcf_text(const MjcfModel& model) {
  std::string s;
  write_mjcf(
      model,
      [&s](std::string_view l) {
        s.append(l);
        s += '\n';
      },
      [&s](std::string_view text) { s.append(text); });
  return s;
}

}  // namespace kavir
