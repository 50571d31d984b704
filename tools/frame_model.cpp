#include "frame_model.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace genjob {

namespace {

struct Tube {
  double d, t;
};
// Common tube sizes, m.
constexpr Tube kTubes[] = {{0.0603, 0.004}, {0.0889, 0.005}, {0.1143, 0.0063}, {0.1397, 0.008}};

struct GridPoint {
  int x, y, z;
};

// Grid cells in snake order: consecutive cells differ in one index by one.
std::vector<GridPoint> snake(int gx, int gy, int gz, int n) {
  std::vector<GridPoint> out;
  int row = 0;
  for (int z = 0; z < gz && static_cast<int>(out.size()) < n; ++z) {
    for (int r = 0; r < gy && static_cast<int>(out.size()) < n; ++r, ++row) {
      const int y = (z % 2 == 0) ? r : gy - 1 - r;
      for (int c = 0; c < gx && static_cast<int>(out.size()) < n; ++c) {
        const int x = (row % 2 == 0) ? c : gx - 1 - c;
        out.push_back({x, y, z});
      }
    }
  }
  return out;
}

}  // namespace

Frame build_frame(int n, Rng& rng) {
  Frame f;
  int g = 1;
  while (g * g * g < n) ++g;
  const int gx = g, gy = g, gz = (n + g * g - 1) / (g * g);
  const std::vector<GridPoint> cells = snake(gx, gy, gz, n);

  const Eigen::Vector3d spacing(rng.uniform(0.6, 0.9), rng.uniform(0.5, 0.8),
                                rng.uniform(0.5, 0.8));
  const Eigen::Vector3d base(rng.uniform(-2.0, 3.0), rng.uniform(-2.0, 3.0), rng.uniform(0.0, 2.0));
  std::map<std::tuple<int, int, int>, int> index;
  for (int i = 0; i < n; ++i) {
    const GridPoint& c = cells[i];
    Eigen::Vector3d p;
    for (int d = 0; d < 3; ++d) {
      const int k = d == 0 ? c.x : (d == 1 ? c.y : c.z);
      p[d] = base[d] + spacing[d] * (k + rng.uniform(-0.12, 0.12));
    }
    f.pos.push_back(p);
    index[{c.x, c.y, c.z}] = i;
  }

  int number = 100 * (1 + rng.below(9)) + 1 + rng.below(20);
  for (int i = 0; i < n; ++i) {
    f.node_number.push_back(number);
    number += 1 + rng.below(3);
  }
  f.unused_node_number = number + rng.below(5);
  f.unused_node_pos = f.pos.back() + Eigen::Vector3d(spacing[0], 0.0, 0.0);

  auto tube = [&]() {
    const Tube& t = kTubes[rng.below(4)];
    return tube_section(t.d, t.t);
  };
  std::map<std::pair<int, int>, bool> linked;
  auto link = [&](int a, int b) {
    if (a > b) std::swap(a, b);
    if (linked[{a, b}]) return;
    linked[{a, b}] = true;
    f.members.push_back({a, b, tube()});
  };
  for (int i = 0; i + 1 < n; ++i) link(i, i + 1);
  for (int i = 0; i < n; ++i) {
    const GridPoint& c = cells[i];
    const GridPoint next[] = {{c.x + 1, c.y, c.z}, {c.x, c.y + 1, c.z}, {c.x, c.y, c.z + 1}};
    for (const GridPoint& q : next) {
      auto it = index.find({q.x, q.y, q.z});
      if (it != index.end() && rng.chance(0.6)) link(i, it->second);
    }
    auto diag = index.find({c.x + 1, c.y + 1, c.z});
    if (diag != index.end() && rng.chance(0.2)) link(i, diag->second);
  }

  // Support: a short heavy tube from node 1 down and away to a clamped point,
  // skew to the axes so that it couples translations and rotations.
  Eigen::Vector3d dir(-1.0 + rng.uniform(-0.2, 0.2), -0.8 + rng.uniform(-0.2, 0.2),
                      -1.2 + rng.uniform(-0.2, 0.2));
  f.support_point = f.pos[0] + 0.35 * dir.normalized();
  f.support_section = tube_section(0.1683, 0.011);

  f.structural_mass.assign(n, 0.0);
  for (const Member& m : f.members) {
    const double mass = m.section.rho * m.section.area * (f.pos[m.b] - f.pos[m.a]).norm();
    f.structural_mass[m.a] += 0.5 * mass;
    f.structural_mass[m.b] += 0.5 * mass;
  }
  return f;
}

Eigen::MatrixXd assemble_stiffness(const Frame& f, double mount) {
  const int n = f.nodes();
  Eigen::MatrixXd k = Eigen::MatrixXd::Zero(6 * n, 6 * n);
  for (const Member& m : f.members) {
    const Matrix12 ke = beam_stiffness(m.section, f.pos[m.a], f.pos[m.b]);
    const int at[2] = {6 * m.a, 6 * m.b};
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) k.block<6, 6>(at[r], at[c]) += ke.block<6, 6>(6 * r, 6 * c);
  }
  if (mount > 0.0) {
    for (int i = 0; i < n; ++i) {
      const double kt =
          std::min({k(6 * i, 6 * i), k(6 * i + 1, 6 * i + 1), k(6 * i + 2, 6 * i + 2)});
      const double kr =
          std::min({k(6 * i + 3, 6 * i + 3), k(6 * i + 4, 6 * i + 4), k(6 * i + 5, 6 * i + 5)});
      for (int d = 0; d < 3; ++d) {
        k(6 * i + d, 6 * i + d) += mount * kt;
        k(6 * i + 3 + d, 6 * i + 3 + d) += mount * kr;
      }
    }
  }
  const Matrix12 ks = beam_stiffness(f.support_section, f.pos[0], f.support_point);
  k.block<6, 6>(0, 0) += ks.block<6, 6>(0, 0);
  return k;
}

}  // namespace genjob
