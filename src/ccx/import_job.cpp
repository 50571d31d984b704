#include "ccx/import_job.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <set>
#include <sstream>

#include "ccx/ccx_output.h"
#include "ccx/deck.h"
#include "ccx/import_error.h"
#include "ccx/job_name.h"
#include "ccx/matrix_files.h"
#include "ccx/reduced_modes.h"
#include "ccx/reduction.h"
#include "ccx/write_files.h"
#include "modal/rigid_modes.h"
#include "kavir_version.h"

namespace kavir::ccx {

double hz(double omega2) {
  return omega2 > 0.0 ? std::sqrt(omega2) / (2.0 * std::numbers::pi) : 0.0;
}

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The six rigid motions of the masters about the origin: translation t and
// rotation theta move a master at x by t + theta x x and turn it by theta.
Eigen::MatrixXd rigid_motions(const std::vector<Master>& masters) {
  const int n = 6 * static_cast<int>(masters.size());
  Eigen::MatrixXd R = Eigen::MatrixXd::Zero(n, 6);
  for (size_t i = 0; i < masters.size(); ++i) {
    const Eigen::Vector3d& x = masters[i].pos;
    const int r = 6 * static_cast<int>(i);
    R.block<3, 3>(r, 0).setIdentity();
    Eigen::Matrix3d cross;  // theta x x = -[x]x theta
    cross << 0, -x.z(), x.y(), x.z(), 0, -x.x(), -x.y(), x.x(), 0;
    R.block<3, 3>(r, 3) = -cross;
    R.block<3, 3>(r + 3, 3).setIdentity();
  }
  return R;
}

// Relative deviation of a from b; the scale is |b|, or 1 for b = 0.
double rel(double a, double b) {
  const double s = std::abs(b) > 0.0 ? std::abs(b) : 1.0;
  return std::abs(a - b) / s;
}

// R'M R of the reduced model (mass, centre of gravity, inertia about it) and
// |K R| / (|K| |R|); the deviations from a mass summary come later.
RigidBodyCheck rigid_body_check(const Reduced& red, const std::vector<Master>& masters) {
  const Eigen::MatrixXd R = rigid_motions(masters);
  const Eigen::MatrixXd G = R.transpose() * red.M * R;
  RigidBodyCheck c;
  c.mass = G(0, 0);
  // The coupling block of translations and rotations is -m [c]x: m cx at
  // (1,2), m cy at (2,0), m cz at (0,1), the negatives mirrored; the mean
  // of both halves.
  const Eigen::Matrix3d B = G.block<3, 3>(0, 3);
  if (c.mass > 0.0)
    c.cog = Eigen::Vector3d(0.5 * (B(1, 2) - B(2, 1)), 0.5 * (B(2, 0) - B(0, 2)),
                            0.5 * (B(0, 1) - B(1, 0))) /
            c.mass;
  // Inertia tensor about the origin, then about the centre of gravity.
  Eigen::Matrix3d J = G.block<3, 3>(3, 3);
  const Eigen::Vector3d& g = c.cog;
  J -= c.mass * (g.squaredNorm() * Eigen::Matrix3d::Identity() - g * g.transpose());
  c.inertia = {J(0, 0), J(1, 1), J(2, 2), J(0, 1), J(0, 2), J(1, 2)};
  const double kn = red.K.norm() * R.norm();
  c.stiffness_rel = kn > 0.0 ? (red.K * R).norm() / kn : 0.0;
  return c;
}

// The check's deviations from the printed mass summary.
void compare_with_summary(RigidBodyCheck& c, const std::vector<Master>& masters,
                          const MassSummary& ms) {
  const InertiaTensor t = inertia_about_cog(ms);
  c.mass_rel = rel(c.mass, ms.mass);
  // Centre of gravity against the size of the model (the masters' spread).
  double size = 0.0;
  for (const Master& m : masters) size = std::max(size, (m.pos - ms.cog).norm());
  c.cog_rel = (c.cog - ms.cog).norm() / (size > 0.0 ? size : 1.0);
  const double jmax = std::max({std::abs(t.jxx), std::abs(t.jyy), std::abs(t.jzz), 1e-300});
  const double dj[6] = {c.inertia.jxx - t.jxx, c.inertia.jyy - t.jyy, c.inertia.jzz - t.jzz,
                        c.inertia.jxy - t.jxy, c.inertia.jxz - t.jxz, c.inertia.jyz - t.jyz};
  for (double d : dj) c.inertia_rel = std::max(c.inertia_rel, std::abs(d) / jmax);
}

}  // namespace

namespace {

// The fixed translations of the model: directions 1-3 that *BOUNDARY holds
// at a node with coordinates, and that ccx has taken out of the matrices
// (absent from JOB.dof).
std::vector<HeldTranslation> held_translations(const Deck& deck, const std::vector<DofId>& dofs) {
  std::set<std::pair<int, int>> in_matrices;
  for (const DofId& d : dofs) in_matrices.emplace(d.node, d.dir);
  std::vector<HeldTranslation> out;
  for (const auto& [node, dir] : deck.held) {
    if (dir < 1 || dir > 3 || in_matrices.count({node, dir}) != 0) continue;
    const auto x = deck.nodes.find(node);
    if (x == deck.nodes.end()) continue;
    out.push_back({x->second, dir - 1});
  }
  return out;
}

// A free model's mass summary from its rigid-body check: R'M R of the
// reduced model equals that of the whole model when K R = 0.
MassSummary summary_from_check(const RigidBodyCheck& c) {
  MassSummary m;
  m.set = "whole model, R'M R";
  m.mass = c.mass;
  m.cog = c.cog;
  // Second moments from the tensor: Jxx = yy + zz, ... so xx = (Jyy + Jzz - Jxx) / 2.
  const InertiaTensor& j = c.inertia;
  m.xx = 0.5 * (j.jyy + j.jzz - j.jxx);
  m.yy = 0.5 * (j.jxx + j.jzz - j.jyy);
  m.zz = 0.5 * (j.jxx + j.jyy - j.jzz);
  m.xy = -j.jxy;
  m.xz = -j.jxz;
  m.yz = -j.jyz;
  return m;
}

}  // namespace

ImportSummary import_job(const ImportOptions& opt) {
  ImportSummary s;
  s.job = opt.job.filename().string();
  s.name = opt.name.empty() ? default_job_name(s.job) : opt.name;
  {
    const std::string fault = job_name_fault(s.name, s.job, opt.job.parent_path());
    if (!fault.empty()) throw ImportError("cannot make the kavir job " + s.name + ": " + fault);
  }
  const auto inp = with_ext(opt.job, ".inp"), sti = with_ext(opt.job, ".sti"),
             mas = with_ext(opt.job, ".mas"), dof = with_ext(opt.job, ".dof");
  s.deck = inp.filename().string();

  auto t0 = Clock::now();
  const Deck deck = read_deck(inp);
  s.masters = select_masters(deck, opt.masters_set);
  check_ccx_output(deck, opt.job, {sti, mas, dof});
  FullModel full;
  {
    // One matrix file in memory at a time besides the model.
    std::vector<DofId> dofs = read_dof_file(dof);
    MatrixFile k = read_matrix_file(sti);
    const MatrixNames names{sti.string(), mas.string(), dof.string()};
    check_order(k, dofs, names.sti, names);
    full.K = upper_matrix(k);
    check_entries(k, full.K, names.sti);
    k = MatrixFile();
    MatrixFile m = read_matrix_file(mas);
    check_order(m, dofs, names.mas, names);
    full.M = upper_matrix(m);
    check_entries(m, full.M, names.mas);
    full.dofs = std::move(dofs);
  }
  s.model_dofs = static_cast<int>(full.dofs.size());
  s.seconds_read = since(t0);

  t0 = Clock::now();
  const Reduced red = guyan_reduce(full, s.masters, dof.string());
  s.slave_dofs = red.slaves;
  std::vector<Eigen::Vector3d> pos;
  for (const Master& m : s.masters) pos.push_back(m.pos);
  const Eigen::MatrixXd admissible =
      admissible_rigid_motions(pos, held_translations(deck, full.dofs));
  s.admissible_rigid = static_cast<int>(admissible.cols());
  const int order = 6 * static_cast<int>(s.masters.size());
  const int want_neig = opt.run.neig;
  const int listed = std::min(order, std::max(10, want_neig));
  const ReducedModes modes = reduced_modes(red, pos, admissible, listed);
  s.rigid_modes = modes.rigid;
  s.rigid_ratio = modes.rigid_ratio;
  s.reduced_lambda = modes.lambda;
  s.seconds_reduce = since(t0);
  const int elastic = static_cast<int>(modes.lambda.size());
  if (want_neig > elastic)
    throw ImportError("--neig " + std::to_string(want_neig) + " asks for more modes than the " +
                      std::to_string(elastic) + " elastic modes of the reduced model");
  std::optional<RigidBodyCheck> check;
  if (modes.rigid == 6) check = rigid_body_check(red, s.masters);
  std::optional<MassSummary> from_matrices;
  if (check) from_matrices = summary_from_check(*check);
  s.mass = choose_mass_summary(deck, opt.job, from_matrices, s.mass_from_matrices);
  if (check && !s.mass_from_matrices) {
    compare_with_summary(*check, s.masters, s.mass);
    s.rigid_check = check;
  }

  JobFiles files = make_job_files(s.name, s.deck, s.masters, s.mass, red.K, modes.lambda,
                                  modes.vectors, opt.run);
  s.neig = files.neig;
  s.printed = files.printed;

  // The whole model's frequencies, for the engineer's judgement of the masters.
  t0 = Clock::now();
  if (!opt.full) {
    s.full_note = "not computed (--no-full)";
  } else if (s.model_dofs > opt.full_limit) {
    s.full_note = "not computed: " + std::to_string(s.model_dofs) +
                  " degrees of freedom, more than " + std::to_string(opt.full_limit) +
                  " (--full-limit)";
  } else if (elastic == 0) {
    s.full_note = "not computed: no elastic mode";
  } else {
    // A shift below every wanted eigenvalue; below zero for a structure with
    // rigid-body modes, so that K - sigma M can be factorised.
    const double sigma = modes.rigid > 0 ? -0.01 * modes.lambda(0) : 0.0;
    const int count = std::min(elastic, 10) + modes.rigid;
    const Eigen::VectorXd all = full_model_eigenvalues(full, count, sigma, modes.lambda(0));
    if (all.size() == count) {
      const Eigen::VectorXd whole = all.tail(count - modes.rigid);
      // Condensation only stiffens: a whole-model eigenvalue above the
      // reduced one (beyond rounding) means the iteration missed a mode.
      for (Eigen::Index k = 0; k < whole.size() && s.full_note.empty(); ++k)
        if (whole(k) > modes.lambda(k) * (1.0 + 1e-9))
          s.full_note = "not shown: the whole model's mode " + std::to_string(k + 1) +
                        " came out above the reduced model's, which condensation cannot give "
                        "(a mode missed by the eigenvalue iteration)";
      if (s.full_note.empty()) s.full_lambda = whole;
    } else {
      s.full_note = "not computed: the eigenvalue iteration of the whole model did not converge";
    }
  }
  s.seconds_full = since(t0);

  const std::filesystem::path dir = opt.job.parent_path();
  auto in_dir = [&](const std::string& name) { return dir / name; };
  std::vector<OutFile> out = {
      {in_dir(files.mass_name + ".lis"), files.mass},
      {in_dir(files.node_name + ".lis"), files.nodes},
      {in_dir(files.mode_name + ".lis"), files.modes},
  };
  const std::filesystem::path control = in_dir(s.name + ".fms");
  for (const OutFile& f : out) s.files.push_back(f.path.string());
  s.files.push_back(with_ext(opt.job, "_ccx.json").string());
  s.files.push_back(control.string());
  // The JSON text line by line, so that each line gets the platform's line end.
  std::vector<std::string> json_lines;
  std::istringstream json_text(summary_json(s));
  for (std::string l; std::getline(json_text, l);) json_lines.push_back(l);
  out.push_back({with_ext(opt.job, "_ccx.json"), json_lines});
  // The control file last: it replaces an earlier one only once its listings are there.
  out.push_back({control, files.control});
  RealDisk real_disk;
  Disk& disk = opt.disk != nullptr ? *opt.disk : real_disk;
  const std::string shown = control.string();
  write_all_or_nothing(disk, out, [&shown] {
    std::fprintf(stderr, "kavir-ccx: waiting for the run of the job to end (%s is locked)\n",
                 shown.c_str());
  });
  return s;
}

}  // namespace kavir::ccx
