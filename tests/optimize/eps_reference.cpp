#include "eps_reference.h"

#include <glpk.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "optimize/limits.h"

namespace kavir {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A bound on the rounding error of a sum of k rounded products whose
// magnitudes add up to s (twice the usual k u / (1 - k u)).
double rounding(size_t k, double s) {
  return static_cast<double>(k + 4) * 2.3e-16 * s;
}

// Every bound b as value(b) + slope(b) eps below the kink of the stiffness
// rows.
struct Forms {
  BoundVec lo, dlo, hi, dhi;
};

bool band_forms(const ModelStore& S, const CommonArea& C, int n, int nclin, Forms& f,
                std::string* problem) {
  const double h = 0.25 / std::max(1.0, C.STIFFINV);
  BoundVec L1, U1, Lm, Um;
  int rows = 0;
  LIMITS(f.lo, f.hi, S.TARGET, 0.0, S.MINMASS, S.NMASS, rows, S.NEIG, S.KIND, C);
  LIMITS(L1, U1, S.TARGET, h, S.MINMASS, S.NMASS, rows, S.NEIG, S.KIND, C);
  LIMITS(Lm, Um, S.TARGET, 0.5 * h, S.MINMASS, S.NMASS, rows, S.NEIG, S.KIND, C);
  if (rows != nclin) {
    *problem = "LIMITS gives " + std::to_string(rows) + " rows, KOMA " + std::to_string(nclin);
    return false;
  }
  auto slope = [&](double v0, double v1, double vm, int b, double& d) {
    d = 0.0;
    if (!std::isfinite(v0)) return true;
    d = (v1 - v0) / h;
    if (std::abs(vm - (v0 + 0.5 * h * d)) <= 1e-12 * (std::abs(v0) + std::abs(v1))) return true;
    *problem = "bound " + std::to_string(b) + " is not linear in eps";
    return false;
  };
  for (int b = 1; b <= n + nclin; ++b) {
    if (!slope(f.lo(b), L1(b), Lm(b), b, f.dlo(b)) || !slope(f.hi(b), U1(b), Um(b), b, f.dhi(b)))
      return false;
    // Bands only widen with eps; a variable bound does not move.
    if (f.dlo(b) > 0.0 || f.dhi(b) < 0.0 || (b <= n && (f.dlo(b) != 0.0 || f.dhi(b) != 0.0))) {
      *problem = "bound " + std::to_string(b) + " narrows with eps";
      return false;
    }
  }
  return true;
}

// l <= sum val z(col) <= u over z = (x(1..n), eps at n + 1).
struct Row {
  std::vector<int> col;
  std::vector<double> val;
  double l = -kInf, u = kInf;
};

struct EpsLp {
  int n = 0;
  std::vector<double> zl, zu;  // 1-based, eps at n + 1
  std::vector<Row> rows;
};

// The LP over (x, eps); with shrink > 0 every bound that does not move with
// eps lies that fraction of its size inside.
EpsLp build(const Forms& f, const LpMatrix& A, int n, int nclin, double shrink) {
  EpsLp lp;
  lp.n = n;
  lp.zl.assign(static_cast<size_t>(n) + 2, 0.0);
  lp.zu.assign(static_cast<size_t>(n) + 2, kInf);
  auto inside = [shrink](double& l, double& u) {
    const double s =
        std::max(std::isfinite(l) ? std::abs(l) : 0.0, std::isfinite(u) ? std::abs(u) : 0.0);
    const double l2 = l + shrink * s, u2 = u - shrink * s;
    if (l2 <= u2) {
      l = l2;
      u = u2;
    }
  };
  for (int q = 1; q <= n; ++q) {
    double l = f.lo(q), u = f.hi(q);
    inside(l, u);
    lp.zl[static_cast<size_t>(q)] = l;
    lp.zu[static_cast<size_t>(q)] = u;
  }
  for (int r = 1; r <= nclin; ++r) {
    const int b = n + r;
    Row row;
    for (int q = 1; q <= n; ++q)
      if (A(r, q) != 0.0) {
        row.col.push_back(q);
        row.val.push_back(A(r, q));
      }
    const bool has_lo = std::isfinite(f.lo(b)), has_hi = std::isfinite(f.hi(b));
    if (f.dlo(b) == 0.0 && f.dhi(b) == 0.0) {
      if (!has_lo && !has_hi) continue;
      row.l = f.lo(b);
      row.u = f.hi(b);
      inside(row.l, row.u);
      lp.rows.push_back(row);
      continue;
    }
    // One row per side: lo + lo' eps <= A x as A x - lo' eps >= lo.
    auto side = [&](bool lower, double v, double d) {
      Row s = row;
      if (d != 0.0) {
        s.col.push_back(n + 1);
        s.val.push_back(-d);
      }
      (lower ? s.l : s.u) = v;
      if (d == 0.0) inside(s.l, s.u);
      lp.rows.push_back(s);
    };
    if (has_lo) side(true, f.lo(b), f.dlo(b));
    if (has_hi) side(false, f.hi(b), f.dhi(b));
  }
  return lp;
}

struct Glp {
  glp_prob* lp = glp_create_prob();
  ~Glp() { glp_delete_prob(lp); }
};

// Powers of two that bring the columns (by their bounds) and then the rows
// (by their largest coefficient) near 1: an exact change of units, so that
// the simplex method's tolerances mean the same in every unit system.
struct Scale {
  std::vector<double> col, row;  // z = col z', row i times row(i)
};

double power_of_two(double v) {
  return v > 0.0 && std::isfinite(v) ? std::ldexp(1.0, std::ilogb(v)) : 1.0;
}

Scale unit_scale(const EpsLp& e) {
  Scale sc;
  sc.col.assign(static_cast<size_t>(e.n) + 2, 1.0);
  for (size_t j = 1; j <= static_cast<size_t>(e.n); ++j)
    sc.col[j] = power_of_two(std::max(std::abs(e.zl[j]), std::abs(e.zu[j])));
  sc.row.assign(e.rows.size() + 1, 1.0);
  for (size_t i = 0; i < e.rows.size(); ++i) {
    double big = 0.0;
    for (size_t k = 0; k < e.rows[i].col.size(); ++k)
      big =
          std::max(big, std::abs(e.rows[i].val[k] * sc.col[static_cast<size_t>(e.rows[i].col[k])]));
    sc.row[i + 1] = 1.0 / power_of_two(big);
  }
  return sc;
}

void load(const EpsLp& e, const Scale& sc, glp_prob* lp) {
  glp_set_obj_dir(lp, GLP_MIN);
  glp_add_cols(lp, e.n + 1);
  for (int j = 1; j <= e.n + 1; ++j) {
    const double c = sc.col[static_cast<size_t>(j)];
    const double l = e.zl[static_cast<size_t>(j)] / c, u = e.zu[static_cast<size_t>(j)] / c;
    glp_set_col_bnds(lp, j, !std::isfinite(u) ? GLP_LO : l == u ? GLP_FX : GLP_DB, l, u);
  }
  glp_set_obj_coef(lp, e.n + 1, sc.col[static_cast<size_t>(e.n) + 1]);
  glp_add_rows(lp, static_cast<int>(e.rows.size()));
  std::vector<int> ind(static_cast<size_t>(e.n) + 2);
  std::vector<double> val(static_cast<size_t>(e.n) + 2);
  for (size_t i = 0; i < e.rows.size(); ++i) {
    const Row& r = e.rows[i];
    const double f = sc.row[i + 1];
    const int type = !std::isfinite(r.l)   ? GLP_UP
                     : !std::isfinite(r.u) ? GLP_LO
                     : r.l == r.u          ? GLP_FX
                                           : GLP_DB;
    glp_set_row_bnds(lp, static_cast<int>(i) + 1, type, r.l * f, r.u * f);
    for (size_t k = 0; k < r.col.size(); ++k) {
      ind[k + 1] = r.col[k];
      val[k + 1] = r.val[k] * f * sc.col[static_cast<size_t>(r.col[k])];
    }
    glp_set_mat_row(lp, static_cast<int>(i) + 1, static_cast<int>(r.col.size()), ind.data(),
                    val.data());
  }
}

int simplex(glp_prob* lp) {
  glp_smcp sm;
  glp_init_smcp(&sm);
  sm.msg_lev = GLP_MSG_OFF;
  sm.presolve = GLP_OFF;
  if (glp_simplex(lp, &sm) != 0) return GLP_UNDEF;
  return glp_get_status(lp);
}

// The LP solved in floating point: status, eps, x(1..n) and the row
// multipliers y(1..rows) in the LP's own units.
struct FloatAnswer {
  int status = GLP_UNDEF;
  double eps = 0.0;
  std::vector<double> x, y;
};

FloatAnswer float_solve(const EpsLp& e) {
  const Scale sc = unit_scale(e);
  Glp g;
  load(e, sc, g.lp);
  FloatAnswer a;
  a.status = simplex(g.lp);
  if (a.status != GLP_OPT) return a;
  a.eps = glp_get_col_prim(g.lp, e.n + 1) * sc.col[static_cast<size_t>(e.n) + 1];
  a.x.assign(static_cast<size_t>(e.n) + 1, 0.0);
  for (int q = 1; q <= e.n; ++q)
    a.x[static_cast<size_t>(q)] = glp_get_col_prim(g.lp, q) * sc.col[static_cast<size_t>(q)];
  a.y.assign(e.rows.size() + 1, 0.0);
  for (size_t i = 1; i < a.y.size(); ++i)
    a.y[i] = glp_get_row_dual(g.lp, static_cast<int>(i)) * sc.row[i];
  return a;
}

// The Lagrangian bound of e for multipliers y(1..rows), eps capped at cap:
// sum_i y_i (l_i or u_i) + sum_j min over [zl_j, zu_j] of (c - R'y)_j z_j,
// less the rounding error of every sum.
double dual_bound(const EpsLp& e, const std::vector<double>& y, double cap) {
  const size_t cols = static_cast<size_t>(e.n) + 2;
  std::vector<double> d(cols, 0.0), dabs(cols, 0.0);
  std::vector<size_t> terms(cols, 1);
  d[static_cast<size_t>(e.n) + 1] = dabs[static_cast<size_t>(e.n) + 1] = 1.0;
  double g = 0.0, gabs = 0.0;
  size_t gterms = 0;
  for (size_t i = 0; i < e.rows.size(); ++i) {
    const Row& r = e.rows[i];
    double yi = y[i + 1];
    if ((yi > 0.0 && !std::isfinite(r.l)) || (yi < 0.0 && !std::isfinite(r.u))) yi = 0.0;
    if (yi == 0.0) continue;
    const double t = yi > 0.0 ? yi * r.l : yi * r.u;
    g += t;
    gabs += std::abs(t);
    ++gterms;
    for (size_t k = 0; k < r.col.size(); ++k) {
      const size_t j = static_cast<size_t>(r.col[k]);
      d[j] -= r.val[k] * yi;
      dabs[j] += std::abs(r.val[k] * yi);
      ++terms[j];
    }
  }
  for (size_t j = 1; j < cols; ++j) {
    const double err = rounding(terms[j], dabs[j]);
    const double zl = e.zl[j], zu = j == cols - 1 ? cap : e.zu[j];
    const double t =
        std::min({(d[j] - err) * zl, (d[j] - err) * zu, (d[j] + err) * zl, (d[j] + err) * zu});
    g += t;
    gabs += std::abs(t);
    ++gterms;
  }
  return g - rounding(gterms, gabs);
}

struct Activity {
  double value = 0.0, err = 0.0;
};

Activity activity(const LpMatrix& A, int r, int n, const std::vector<double>& x) {
  Activity a;
  double s = 0.0;
  for (int q = 1; q <= n; ++q) {
    a.value += A(r, q) * x[static_cast<size_t>(q)];
    s += std::abs(A(r, q) * x[static_cast<size_t>(q)]);
  }
  a.err = rounding(static_cast<size_t>(n), s);
  return a;
}

// Whether x meets every bound of LIMITS(eps), each row activity with its
// rounding error against it; else the first bound it misses.
bool meets(const ModelStore& S, const CommonArea& C, const LpMatrix& A, int n, int nclin,
           const std::vector<double>& x, double eps, std::string* missed) {
  BoundVec BL, BU;
  int rows = 0;
  LIMITS(BL, BU, S.TARGET, eps, S.MINMASS, S.NMASS, rows, S.NEIG, S.KIND, C);
  for (int q = 1; q <= n; ++q) {
    const double v = x[static_cast<size_t>(q)];
    if (!(v >= BL(q) && v <= BU(q))) {
      *missed = "variable " + std::to_string(q);
      return false;
    }
  }
  for (int r = 1; r <= nclin; ++r) {
    const Activity a = activity(A, r, n, x);
    if (!(a.value - a.err >= BL(n + r) && a.value + a.err <= BU(n + r))) {
      *missed = "row " + std::to_string(r);
      return false;
    }
  }
  return true;
}

// The smallest eps at which the point x meets every band that moves with
// eps, rounded up.
double upper_eps(const Forms& f, const LpMatrix& A, int n, int nclin,
                 const std::vector<double>& x) {
  double u = 0.0;
  for (int r = 1; r <= nclin; ++r) {
    const int b = n + r;
    if (f.dlo(b) == 0.0 && f.dhi(b) == 0.0) continue;
    const Activity a = activity(A, r, n, x);
    if (f.dlo(b) < 0.0 && std::isfinite(f.lo(b)))
      u = std::max(u, (f.lo(b) - (a.value - a.err)) / -f.dlo(b));
    if (f.dhi(b) > 0.0 && std::isfinite(f.hi(b)))
      u = std::max(u, (a.value + a.err - f.hi(b)) / f.dhi(b));
  }
  return u * (1.0 + 1e-10);
}

// Time for glp_exact to show that no eps gives a feasible point.
constexpr int kNoEpsMs = 60000;

struct QuietGlpk {
  int before = glp_term_out(GLP_OFF);
  ~QuietGlpk() { glp_term_out(before); }
};

}  // namespace

EpsReference eps_reference(const ModelStore& S, const CommonArea& C, const LpMatrix& A, int n,
                           int nclin, int exact_ms) {
  QuietGlpk quiet;
  EpsReference ref;
  auto f = std::make_unique<Forms>();
  if (!band_forms(S, C, n, nclin, *f, &ref.problem)) return ref;
  const EpsLp plain = build(*f, A, n, nclin, 0.0);

  // False when glp_exact fails; true without an answer when it runs out
  // of time.
  auto solve_exact = [&](int ms) {
    Glp g;
    load(plain, unit_scale(plain), g.lp);
    simplex(g.lp);  // only a starting basis
    glp_smcp sm;
    glp_init_smcp(&sm);
    sm.msg_lev = GLP_MSG_OFF;
    sm.tm_lim = ms;
    const int rc = glp_exact(g.lp, &sm);
    if (rc == GLP_ETMLIM) return true;
    if (rc != 0) return false;
    const int st = glp_get_status(g.lp);
    if (st != GLP_OPT && st != GLP_NOFEAS) return false;
    ref.exact_run = true;
    ref.exact = st == GLP_OPT ? glp_get_col_prim(g.lp, n + 1) : kInf;
    return true;
  };
  if (exact_ms > 0 && !solve_exact(exact_ms)) ref.problem = "glp_exact failed";

  // The multipliers from the LP as it is, the point from the one with the
  // constant bounds moved inside.
  const FloatAnswer as_is = float_solve(plain);
  if (as_is.status == GLP_NOFEAS) {
    // No eps helps: only the exact solver can tell.
    if (!ref.exact_run && !solve_exact(kNoEpsMs)) ref.problem = "glp_exact failed";
    if (ref.exact_run && std::isinf(ref.exact))
      ref.lo = ref.hi = kInf;
    else
      ref.problem = "the simplex method finds no eps, the exact solver finds one";
    return ref;
  }
  if (as_is.status != GLP_OPT) {
    ref.problem = "the simplex method failed on the LP over (x, eps)";
    return ref;
  }
  // eps* at most cap, or above it: either way at least min(cap, bound).
  const double cap = 2.0 * std::max({1.0, as_is.eps, S.EPS0});
  ref.lo = std::max(0.0, std::min(cap, dual_bound(plain, as_is.y, cap)));

  // The point: the closer the bounds, the tighter hi, but the simplex
  // method's point must clear its own rounding.
  std::string missed;
  for (double shrink : {1e-11, 1e-9, 1e-7}) {
    const FloatAnswer inside = float_solve(build(*f, A, n, nclin, shrink));
    if (inside.status != GLP_OPT) continue;
    ref.hi = upper_eps(*f, A, n, nclin, inside.x);
    for (double bump : {1e-12, 1e-9}) {
      if (meets(S, C, A, n, nclin, inside.x, ref.hi + bump * S.EPS0, &missed)) {
        ref.hi += bump * S.EPS0;
        return ref;
      }
    }
  }
  ref.problem = "no point of the simplex method meets the bounds (" + missed + ")";
  return ref;
}

}  // namespace kavir
