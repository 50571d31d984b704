#include "fit_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace genjob {

namespace {

using Bounds = std::function<std::pair<double, double>(double eps)>;

struct Row {
  std::string name;
  double activity;
  Bounds bounds;
  bool widens;  // an equality at eps = 0 that widens with eps
};

bool holds(const Row& r, double eps) {
  const auto [lo, hi] = r.bounds(eps);
  return lo <= r.activity && r.activity <= hi;
}

// Smallest eps in [0, 1e3] at which the row holds (all bands widen with eps);
// infinity when it fails even there.
double eps_for(const Row& r) {
  if (holds(r, 0.0)) return 0.0;
  double hi = 1e3;
  if (!holds(r, hi)) return std::numeric_limits<double>::infinity();
  double lo = 0.0;
  for (int it = 0; it < 200 && hi - lo > 1e-15 * hi; ++it) {
    const double mid = 0.5 * (lo + hi);
    (holds(r, mid) ? hi : lo) = mid;
  }
  return hi;
}

// Band of a global row r = 2..10. For a target below -1 the two formulas
// would cross; the band is then taken symmetric about the target.
std::pair<double, double> global_band(double t, double eps) {
  const double lo = (1.0 - eps) * t - eps, hi = (1.0 + eps) * t + eps;
  if (lo <= hi) return {lo, hi};
  const double w = eps * (std::abs(t) + 1.0);
  return {t - w, t + w};
}

std::string body_name(const char* what, int i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s body %d", what, i + 1);
  return buf;
}

}  // namespace

FitCheck check_fit(const FitInput& in, const std::vector<Body>& b) {
  const RunParams& p = in.params;
  const int n = static_cast<int>(b.size());
  const int neig = p.kind == 0 ? 0 : p.neig;
  const auto& t = in.target;
  const double f = p.forminv, s = p.stiffinv;
  const double jh = 0.5 * std::max({t[4], t[5], t[6]});
  std::vector<Row> rows;

  // Variable bounds.
  for (int i = 0; i < n; ++i) {
    const double mlo = 0.01 * p.minmass * t[0], mhi = t[0];
    rows.push_back(
        {body_name("mass bound", i), b[i].m, [=](double) { return std::pair(mlo, mhi); }, false});
    const double j[3] = {b[i].jxx, b[i].jyy, b[i].jzz};
    const char* names[3] = {"Jxx bound", "Jyy bound", "Jzz bound"};
    for (int d = 0; d < 3; ++d) {
      const double lo = 1e-5 * t[4 + d], hi = t[4 + d];
      rows.push_back(
          {body_name(names[d], i), j[d], [=](double) { return std::pair(lo, hi); }, false});
    }
  }

  // Global rows.
  if (p.kind == 0 || std::abs(p.kind) == 2) {
    double a[10] = {};
    for (int i = 0; i < n; ++i) {
      const double x = in.nodex[i], y = in.nodey[i], z = in.nodez[i], m = b[i].m;
      a[0] += m;
      a[1] += m * x;
      a[2] += m * y;
      a[3] += m * z;
      a[4] += m * (y * y + z * z) + b[i].jxx;
      a[5] += m * (z * z + x * x) + b[i].jyy;
      a[6] += m * (x * x + y * y) + b[i].jzz;
      a[7] += -m * x * y;
      a[8] += -m * x * z;
      a[9] += -m * y * z;
    }
    const double t0 = t[0];
    rows.push_back({"global row 1 (M)", a[0],
                    [=](double e) { return std::pair((1 - 0.25 * e) * t0, (1 + 0.25 * e) * t0); },
                    true});
    for (int r = 1; r < 10; ++r) {
      const double tr = t[r];
      rows.push_back({"global row " + std::to_string(r + 1), a[r],
                      [=](double e) { return global_band(tr, e); }, true});
    }
  }

  // Triangle and shape rows.
  for (int i = 0; i < n; ++i) {
    const double x = b[i].jxx, y = b[i].jyy, z = b[i].jzz;
    const double tri[3] = {x + y - z, x - y + z, -x + y + z};
    for (int r = 0; r < 3; ++r)
      rows.push_back({body_name(("triangle row " + std::to_string(r + 1)).c_str(), i), tri[r],
                      [=](double) { return std::pair(1e-6 * jh, jh); }, false});
    const double shape[6] = {f * x - y, x - f * y, f * y - z, y - f * z, -x + f * z, -f * x + z};
    for (int r = 0; r < 6; ++r) {
      const bool upper = r % 2 == 0;
      rows.push_back(
          {body_name(("shape row " + std::to_string(r + 1)).c_str(), i), shape[r],
           [=](double) { return upper ? std::pair(0.0, f * jh) : std::pair(-f * jh, 0.0); },
           false});
    }
  }

  FitCheck out;
  // Stiffness rows: with eigenvectors only; without them there is no
  // eigenfrequency for their bounds.
  if (p.kind != 0 && neig == 0) {
    out.notes.push_back("stiffness rows not checked: no eigenvectors, so no frequency limits");
  } else if (p.kind != 0) {
    const double fhi = in.freqhi, flo = in.freqlo;
    auto lower = [=](double e) { return 1e6 * std::max(0.0, 0.02533 * (1 - s * e) / (fhi * fhi)); };
    for (int i = 0; i < n; ++i) {
      const double* kd = &in.kdiag[6 * i];
      const double kmin = std::min({kd[0], kd[1], kd[2]});
      rows.push_back({body_name("stiffness row 1 (mass)", i), 1e6 / kmin * b[i].m,
                      [=](double e) { return std::pair(lower(e), 1e6); }, false});
      const double j[3] = {b[i].jxx, b[i].jyy, b[i].jzz};
      for (int d = 0; d < 3; ++d)
        rows.push_back(
            {body_name(("stiffness row " + std::to_string(d + 2)).c_str(), i),
             1e6 / kd[3 + d] * j[d],
             [=](double e) { return std::pair(lower(e), 25330 * (1 + e) / (flo * flo)); }, false});
    }
  }

  // Modal and coupling rows.
  auto modal_product = [&](int j, int k) {
    double a = 0.0;
    for (int i = 0; i < n; ++i) {
      const double* u = &in.eigvec[j][6 * i];
      const double* v = &in.eigvec[k][6 * i];
      a += b[i].m * (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) + b[i].jxx * u[3] * v[3] +
           b[i].jyy * u[4] * v[4] + b[i].jzz * u[5] * v[5];
    }
    return a;
  };
  for (int j = 0; j < neig; ++j) {
    const double tj = t[10 + j];
    rows.push_back({"modal row " + std::to_string(j + 1), modal_product(j, j),
                    [=](double e) { return std::pair((1 - e) * tj, (1 + e) * tj); }, true});
  }
  if (p.kind > 0)
    for (int j = 0; j < neig; ++j)
      for (int k = j + 1; k < neig; ++k)
        rows.push_back({"coupling row " + std::to_string(j + 1) + "," + std::to_string(k + 1),
                        modal_product(j, k), [](double e) { return std::pair(-e, e); }, true});

  for (const Row& r : rows) {
    const double e = eps_for(r);
    out.eps_needed = std::max(out.eps_needed, e);
    const bool ok = r.widens ? e <= kEqualityEps : e == 0.0;
    if (!ok) {
      out.feasible = false;
      const auto [lo, hi] = r.bounds(r.widens ? kEqualityEps : 0.0);
      char buf[200];
      std::snprintf(buf, sizeof buf, "%s: %.9g not in [%.9g, %.9g]", r.name.c_str(), r.activity, lo,
                    hi);
      out.failures.push_back(buf);
    }
  }
  return out;
}

}  // namespace genjob
