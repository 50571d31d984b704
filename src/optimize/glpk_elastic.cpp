// The least-infeasible point for bounds without a feasible point: the
// elastic problem, on a GLPK problem object of its own.
#include <glpk.h>

#include <cmath>
#include <vector>

#include "optimize/glpk_core.h"
#include "optimize/glpk_guard.h"
#include "optimize/glpk_util.h"

namespace kavir {

bool least_infeasible_point(GlpkCore& core, const BoundVec& BL, const BoundVec& BU, ColVec& x,
                            RowVec& act) {
  ++core.stats.elastic;
  if (!core.warm.usable()) return false;
  const int n = core.n, nclin = core.nclin;
  for (int k = 1; k <= n + nclin; ++k)
    if (!usable_pair(BL(k), BU(k))) return false;

  // The elastic problem: columns 1..n are the variables, then one slack per
  // relaxed side. A row with ordered bounds stays one row,
  // lo <= A x + s_lo - s_hi <= hi; a row whose bounds cross becomes two,
  // A x + s_lo >= lo and A x - s_hi <= hi. Variables whose bounds cross are
  // freed and get two such rows of their own. Free sides get no slack.
  std::vector<int> ia(1, 0), ja(1, 0);
  std::vector<double> ar(1, 0.0);
  std::vector<int> lo_row = one_based(nclin, 0), hi_row = lo_row;
  struct ERow {
    int kind;
    double lo, hi;
  };
  std::vector<ERow> rows;
  int ncols = n;
  auto add_row = [&](int kind, double lo, double hi) {
    rows.push_back({kind, lo, hi});
    return static_cast<int>(rows.size());
  };
  auto add_slack = [&](int row, double sign) {
    ++ncols;
    ia.push_back(row);
    ja.push_back(ncols);
    ar.push_back(sign);
  };
  for (int r = 1; r <= nclin; ++r) {
    const double lo = BL(n + r), hi = BU(n + r);
    const int kind = lo <= hi ? bound_kind(lo, hi) : GLP_DB;
    if (kind == GLP_FR) continue;
    if (lo <= hi) {
      const int e = add_row(kind, finite_or_zero(lo), finite_or_zero(hi));
      at(lo_row, r) = at(hi_row, r) = e;
      if (std::isfinite(lo)) add_slack(e, 1.0);
      if (std::isfinite(hi)) add_slack(e, -1.0);
    } else {
      const int el = add_row(GLP_LO, lo, 0.0);
      const int eh = add_row(GLP_UP, 0.0, hi);
      at(lo_row, r) = el;
      at(hi_row, r) = eh;
      add_slack(el, 1.0);
      add_slack(eh, -1.0);
    }
  }
  for (int q = 1; q <= n; ++q) {
    for (int k = at(core.col_start, q); k < at(core.col_start, q + 1); ++k) {
      const int r = at(core.row_index, k);
      if (at(lo_row, r) == 0) continue;
      ia.push_back(at(lo_row, r));
      ja.push_back(q);
      ar.push_back(at(core.value, k));
      if (at(hi_row, r) != at(lo_row, r)) {
        ia.push_back(at(hi_row, r));
        ja.push_back(q);
        ar.push_back(at(core.value, k));
      }
    }
    if (BL(q) > BU(q)) {
      const int el = add_row(GLP_LO, BL(q), 0.0);
      const int eh = add_row(GLP_UP, 0.0, BU(q));
      for (int e : {el, eh}) {
        ia.push_back(e);
        ja.push_back(q);
        ar.push_back(1.0);
      }
      add_slack(el, 1.0);
      add_slack(eh, -1.0);
    }
  }

  quiet_glpk();
  glp_prob* e = glp_create_prob();
  glp_set_obj_dir(e, GLP_MIN);
  if (!rows.empty()) glp_add_rows(e, static_cast<int>(rows.size()));
  glp_add_cols(e, ncols);
  for (size_t k = 0; k < rows.size(); ++k)
    glp_set_row_bnds(e, static_cast<int>(k) + 1, rows[k].kind, rows[k].lo, rows[k].hi);
  for (int q = 1; q <= n; ++q) {
    if (BL(q) > BU(q))
      glp_set_col_bnds(e, q, GLP_FR, 0.0, 0.0);
    else
      glp_set_col_bnds(e, q, bound_kind(BL(q), BU(q)), finite_or_zero(BL(q)),
                       finite_or_zero(BU(q)));
  }
  for (int s = n + 1; s <= ncols; ++s) {
    glp_set_col_bnds(e, s, GLP_LO, 0.0, 0.0);
    glp_set_obj_coef(e, s, 1.0);
  }
  glp_load_matrix(e, static_cast<int>(ia.size()) - 1, ia.data(), ja.data(), ar.data());
  glp_scale_prob(e, GLP_SF_AUTO);
  glp_adv_basis(e, 0);
  glp_smcp parm;
  init_parm(parm, GLP_PRIMAL, core.options);
  const int rc = guarded_simplex(e, &parm);
  if (rc == kGlpkLost) {
    lost_problem();  // frees e too
    return false;
  }
  core.stats.iterations += glp_get_it_cnt(e);
  const bool ok = rc == 0 && glp_get_status(e) == GLP_OPT;
  if (ok) {
    for (int q = 1; q <= n; ++q) x(q) = glp_get_col_prim(e, q);
    activities(core, x, act);
  }
  glp_delete_prob(e);
  return ok;
}

}  // namespace kavir
