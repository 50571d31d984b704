/*
 * Designs a lumped model whose masses and moments aim to satisfy the mass fit. design_true_model
 * draws the masses once, then tries growing mount values. For each, design_with_mount alternates
 * between solving for the modes and choosing moments, because each depends on the other. The
 * result goes through exact_fit_input to check_fit, whose verdict decides which model is kept.
 */
#include "true_model.h"

#include <algorithm>
#include <cmath>

namespace genjob {

namespace {

constexpr double kHzPerRad = 0.1592356687898089;  // 1/6.28, as the frequency limits use it

// Six entries per body, three translations and three rotations, in the same order as the rows of
// the stiffness matrix.
Eigen::VectorXd mass_diagonal(const std::vector<Body>& b) {
  Eigen::VectorXd d(6 * b.size());
  for (size_t i = 0; i < b.size(); ++i) {
    d.segment<6>(6 * i) << b[i].m, b[i].m, b[i].m, b[i].jxx, b[i].jyy, b[i].jzz;
  }
  return d;
}

// Masses: structure share plus attached equipment, then lifted so that the
// smallest is a safe margin above the smallest admissible share of the total.
std::vector<double> choose_masses(const Frame& f, const RunParams& p, Rng& rng) {
  const int n = f.nodes();
  std::vector<double> raw(n);
  double total = 0.0;
  for (int i = 0; i < n; ++i) {
    raw[i] = f.structural_mass[i] + rng.uniform(2.0, 20.0);
    total += raw[i];
  }
  double share = 1.2 * p.minmass / 100.0;
  // When the shares would use up over 0.9 of the total, all bodies get equal masses: 20 percent
  // and four bodies give 0.24 * 4 = 0.96, so each gets a quarter.
  if (share * n > 0.9) share = 1.0 / n;
  std::vector<double> m(n);
  // The sum stays at total. With four bodies, a share of 0.012 and a total of 100, a raw mass of
  // 10 becomes 100 * (0.012 + 0.952 * 0.1) = 10.72.
  for (int i = 0; i < n; ++i) m[i] = total * (share + (1.0 - n * share) * raw[i] / total);
  return m;
}

// Own moments of body i: each at the geometric middle of its window on the
// node's rotational stiffness, then pulled together so that no two differ by
// more than the shape parameter allows (with margin, which also keeps the
// triangle rows strict), then kept above the smallest admissible moment.
void choose_moments(const Eigen::MatrixXd& k, const RunParams& p, double lambda_max,
                    const MassProps& props, std::vector<Body>& b) {
  const double fmax = std::sqrt(std::max(lambda_max, 0.0)) * kHzPerRad;
  const double flo = 1.5 * fmax, fhi = p.stiffinv * fmax;
  // A forminv of 2 gives 1.8. At 1 the ratio is 1, its logarithm is 0, and the scaling below makes
  // the three moments equal.
  const double ratio = p.forminv > 1.0 ? std::min(0.9 * p.forminv, 1.8) : 1.0;
  const double floor_j[3] = {3e-5 * props.jxx, 3e-5 * props.jyy, 3e-5 * props.jzz};
  for (size_t i = 0; i < b.size(); ++i) {
    double logj[3];
    for (int d = 0; d < 3; ++d) {
      const double kr = k(6 * i + 3 + d, 6 * i + 3 + d);
      // The product of both limits, in place of the square of one, gives the geometric middle. If
      // fhi lies below flo, flo serves for both. Without a frequency the moment is 1 percent of
      // the mass.
      const double j = fmax > 0.0 ? 0.02533 * kr / (flo * std::max(fhi, flo)) : b[i].m * 0.01;
      logj[d] = std::log(std::max(j, floor_j[d]));
    }
    const double mean = (logj[0] + logj[1] + logj[2]) / 3.0;
    const double spread = *std::max_element(logj, logj + 3) - *std::min_element(logj, logj + 3);
    // Shrinking the distances from the mean of the logarithms keeps the geometric mean and the
    // order of the moments while limiting their ratio.
    const double scale = spread > std::log(ratio) ? std::log(ratio) / spread : 1.0;
    double j[3];
    for (int d = 0; d < 3; ++d) j[d] = std::exp(mean + scale * (logj[d] - mean));
    // One common factor lifts all three, so the ratios just set survive.
    double lift = 1.0;
    for (int d = 0; d < 3; ++d) lift = std::max(lift, floor_j[d] / j[d]);
    b[i].jxx = j[0] * lift;
    b[i].jyy = j[1] * lift;
    b[i].jzz = j[2] * lift;
  }
}

TrueModel design_with_mount(const Frame& f, const RunParams& p, int neig,
                            const std::vector<double>& masses, double mount) {
  TrueModel t;
  t.mount = mount;
  t.k = assemble_stiffness(f, mount);
  t.bodies.resize(masses.size());
  for (size_t i = 0; i < masses.size(); ++i) {
    t.bodies[i].m = masses[i];
    // Starting moments must be positive, because the first eigenvalue solution needs a positive
    // definite mass matrix.
    t.bodies[i].jxx = t.bodies[i].jyy = t.bodies[i].jzz = 0.01 * masses[i];
  }
  // The inner call serves only to find the centre of mass. It does not depend on the moments, so
  // the loop can reuse it.
  t.props = mass_props(f.pos, t.bodies, mass_props(f.pos, t.bodies, Eigen::Vector3d::Zero()).com);
  double lambda_max = 0.0;
  for (int it = 0; it < 8; ++it) {
    if (neig > 0) {
      t.modes = lowest_modes(t.k, t.bodies, neig);
      const double next = t.modes.lambda.maxCoeff();
      // Stops when the highest eigenvalue has settled to a relative 1e-9, otherwise after eight
      // rounds.
      if (it > 0 && std::abs(next - lambda_max) <= 1e-9 * next) break;
      lambda_max = next;
    }
    choose_moments(t.k, p, lambda_max, t.props, t.bodies);
    t.props = mass_props(f.pos, t.bodies, t.props.com);
    if (neig == 0) break;
  }
  // The last round may have changed the moments after its modes were computed, so the modes are
  // solved again before the check uses them.
  if (neig > 0) t.modes = lowest_modes(t.k, t.bodies, neig);
  t.check = check_fit(exact_fit_input(p, f, t), t.bodies);
  return t;
}

}  // namespace

// Moves each body's own moments to the point about by the parallel axis rule. Products carry a
// minus sign, and com is measured from the origin whatever about is. The total mass must not be
// zero.
MassProps mass_props(const std::vector<Eigen::Vector3d>& pos, const std::vector<Body>& b,
                     const Eigen::Vector3d& about) {
  MassProps mp;
  Eigen::Vector3d moment = Eigen::Vector3d::Zero();
  for (size_t i = 0; i < b.size(); ++i) {
    mp.mass += b[i].m;
    moment += b[i].m * pos[i];
    const Eigen::Vector3d r = pos[i] - about;
    mp.jxx += b[i].m * (r.y() * r.y() + r.z() * r.z()) + b[i].jxx;
    mp.jyy += b[i].m * (r.z() * r.z() + r.x() * r.x()) + b[i].jyy;
    mp.jzz += b[i].m * (r.x() * r.x() + r.y() * r.y()) + b[i].jzz;
    mp.jxy -= b[i].m * r.x() * r.y();
    mp.jxz -= b[i].m * r.x() * r.z();
    mp.jyz -= b[i].m * r.y() * r.z();
  }
  mp.com = moment / mp.mass;
  return mp;
}

Modes lowest_modes(const Eigen::MatrixXd& k, const std::vector<Body>& b, int count) {
  const Eigen::MatrixXd m = mass_diagonal(b).asDiagonal();
  Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> es(k, m);
  Modes out;
  // Eigen sorts the eigenvalues in ascending order, so the first count are the lowest. count may
  // not exceed six times the number of bodies.
  out.lambda = es.eigenvalues().head(count);
  out.vec = es.eigenvectors().leftCols(count);
  // Unit modal mass, largest component positive.
  const Eigen::VectorXd md = mass_diagonal(b);
  for (int c = 0; c < count; ++c) {
    Eigen::VectorXd v = out.vec.col(c);
    v /= std::sqrt(v.dot(md.cwiseProduct(v)));
    Eigen::Index at;
    v.cwiseAbs().maxCoeff(&at);
    // An eigenvector is fixed only up to its sign, so this makes the choice definite.
    if (v[at] < 0) v = -v;
    out.vec.col(c) = v;
  }
  return out;
}

FitInput exact_fit_input(const RunParams& p, const Frame& f, const TrueModel& t) {
  FitInput in;
  in.params = p;
  const MassProps& mp = t.props;
  in.target[0] = mp.mass;
  in.target[4] = mp.jxx;
  in.target[5] = mp.jyy;
  in.target[6] = mp.jzz;
  // Products go in as Jxy, Jxz, Jyz, not in the listing order Jxy, Jyz, Jxz of Printed.
  in.target[7] = mp.jxy;
  in.target[8] = mp.jxz;
  in.target[9] = mp.jyz;
  for (int i = 0; i < f.nodes(); ++i) {
    in.nodex.push_back(f.pos[i].x() - mp.com.x());
    in.nodey.push_back(f.pos[i].y() - mp.com.y());
    in.nodez.push_back(f.pos[i].z() - mp.com.z());
  }
  const int neig = std::min<int>(p.kind == 0 ? 0 : p.neig, static_cast<int>(t.modes.lambda.size()));
  in.params.neig = neig;
  double fmax = 0.0;
  for (int j = 0; j < neig; ++j) {
    // The pointer range is one whole vector because Eigen stores columns contiguously by default.
    in.eigvec.emplace_back(t.modes.vec.col(j).data(),
                           t.modes.vec.col(j).data() + t.modes.vec.rows());
    // Matches the unit modal mass set in lowest_modes.
    in.target[10 + j] = 1.0;
    // A negative eigenvalue has no real frequency and is left out of the maximum.
    if (t.modes.lambda[j] >= 0) fmax = std::max(fmax, std::sqrt(t.modes.lambda[j]) * kHzPerRad);
  }
  in.freqlo = 1.5 * fmax;
  in.freqhi = p.stiffinv * fmax;
  for (int r = 0; r < t.k.rows(); ++r) in.kdiag.push_back(t.k(r, r));
  return in;
}

TrueModel design_true_model(const Frame& f, const RunParams& p, int neig, Rng& rng) {
  const std::vector<double> masses = choose_masses(f, p, rng);
  TrueModel best;
  bool have = false;
  for (double mount : {0.0, 1e-3, 3e-3, 1e-2, 3e-2, 0.1, 0.3}) {
    TrueModel t = design_with_mount(f, p, neig, masses, mount);
    // The strict comparison keeps the smaller mount on a tie: failure counts of 3, 1, 1 keep the
    // second model.
    if (!have || t.check.failures.size() < best.check.failures.size()) {
      best = std::move(t);
      have = true;
    }
    if (best.check.feasible) break;
  }
  return best;
}

}  // namespace genjob
