#include "optimize/glpk_guard.h"

#include <glpk.h>

#include <csetjmp>

namespace kavir {

namespace {

// Only GLPK's C frames lie between the guard and the hook, so no destructor
// is skipped by the jump.
std::jmp_buf* g_guard = nullptr;

void on_glpk_error(void*) {
  if (g_guard != nullptr) std::longjmp(*g_guard, 1);
}

template <int (*Solve)(glp_prob*, const glp_smcp*)>
int guarded(glp_prob* lp, const glp_smcp* parm) {
  static std::jmp_buf buf;
  if (setjmp(buf) != 0) {
    // The environment is broken: leave it to glp_free_env().
    g_guard = nullptr;
    return kGlpkLost;
  }
  g_guard = &buf;
  glp_error_hook(on_glpk_error, nullptr);
  const int rc = Solve(lp, parm);
  g_guard = nullptr;
  glp_error_hook(nullptr, nullptr);
  return rc;
}

int warm_up(glp_prob* lp, const glp_smcp*) {
  return glp_warm_up(lp);
}

}  // namespace

int guarded_simplex(glp_prob* lp, const glp_smcp* parm) {
  return guarded<glp_simplex>(lp, parm);
}

int guarded_exact(glp_prob* lp, const glp_smcp* parm) {
  return guarded<glp_exact>(lp, parm);
}

int guarded_warm_up(glp_prob* lp) {
  return guarded<warm_up>(lp, nullptr);
}

void quiet_glpk() {
  glp_term_out(GLP_OFF);
}

}  // namespace kavir
