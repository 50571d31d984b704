#include "job_store.h"

#include <cmath>

#include "temp_dir.h"

namespace kavir::testing {

void fill_store(const genjob::JobTruth& t, ModelStore& S, CommonArea& C) {
  const genjob::RunParams& p = t.params;
  S.NMASS = p.nmass;
  S.NEIG = p.neig;
  S.KIND = p.kind;
  S.NVAR = p.nvar;
  S.NSTEP = p.nstep;
  S.EPS0 = p.eps0;
  S.MINMASS = p.minmass;
  C.NORM = p.norm;
  C.FECODE = p.fecode;
  C.MBSCODE = p.mbscode;
  C.OBJFUN = p.objfun;
  C.MODPAR = p.modpar;
  C.SAMPLE = p.sample;
  C.FORMINV = p.forminv;
  C.STIFFINV = p.stiffinv;
  for (int k = 1; k <= kMaxTargets; ++k) S.TARGET(k) = t.target[static_cast<size_t>(k - 1)];
  const genjob::FitInput in = genjob::fit_input(t);
  for (int i = 1; i <= static_cast<int>(in.nodex.size()) && i <= kMaxBodies; ++i) {
    S.NODEX(i) = in.nodex[static_cast<size_t>(i - 1)];
    S.NODEY(i) = in.nodey[static_cast<size_t>(i - 1)];
    S.NODEZ(i) = in.nodez[static_cast<size_t>(i - 1)];
    S.NODENO(i) = t.nodeno[static_cast<size_t>(i - 1)];
  }
  for (size_t k = 0; k < t.eigvec.size() && k < kMaxEig; ++k)
    for (size_t j = 0; j < t.eigvec[k].size() && j < kMaxDof; ++j)
      S.EIGVEC(static_cast<int>(k) + 1, static_cast<int>(j) + 1) = t.eigvec[k][j];
  for (size_t j = 0; j < t.kdiag.size() && j < kMaxDof; ++j)
    C.KDIAG(static_cast<int>(j) + 1) = t.kdiag[j];
  for (size_t k = 0; k < t.omega2.size() && k < kMaxEig; ++k)
    C.OMEGA2(static_cast<int>(k) + 1) = t.omega2[k];
  C.FREQLO = t.freqlo;
  C.FREQHI = t.freqhi;
  S.REFX = t.ref[0];
  S.REFY = t.ref[1];
  S.REFZ = t.ref[2];
  S.PROGRESS = 0.0;
  S.DSTEP = 1.0 / (S.NSTEP + 1);
  if (S.NVAR >= 1 && std::abs(S.KIND) != 1) S.DSTEP /= (S.NVAR + 1);
}

void fill_true_model(const genjob::JobTruth& t, ModelStore& S, CommonArea& C) {
  for (size_t v = 0; v < t.kmat.size() && v < kMaxKmat; ++v)
    C.KMAT(static_cast<int>(v) + 1) = t.kmat[v];
  for (size_t i = 0; i < t.true_bodies.size() && i < kMaxBodies; ++i) {
    const int b = static_cast<int>(i) + 1;
    S.BODYPROP(4 * b - 3) = t.true_bodies[i].m;
    S.BODYPROP(4 * b - 2) = t.true_bodies[i].jxx;
    S.BODYPROP(4 * b - 1) = t.true_bodies[i].jyy;
    S.BODYPROP(4 * b) = t.true_bodies[i].jzz;
  }
}

std::unique_ptr<StoredJob> make_job(const genjob::JobPlan& plan, std::string* error) {
  const fs::path dir = temp_dir("store");
  if (!genjob::generate_job(plan, dir.string(), error)) return nullptr;
  auto job = std::make_unique<StoredJob>();
  const bool ok = genjob::read_truth((dir / (plan.name + ".truth")).string(), job->truth, error);
  remove_tree(dir);
  if (!ok) return nullptr;
  fill_store(job->truth, job->S, job->C);
  return job;
}

}  // namespace kavir::testing
