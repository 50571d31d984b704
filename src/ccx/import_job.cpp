#include "ccx/import_job.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>

#include "ccx/deck.h"
#include "ccx/import_error.h"
#include "ccx/matrix_files.h"
#include "ccx/reduced_modes.h"
#include "ccx/reduction.h"
#include "ccx/write_files.h"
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

std::filesystem::path with_ext(const std::filesystem::path& job, const std::string& ext) {
  std::filesystem::path p = job;
  p += ext;
  return p;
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

RigidBodyCheck rigid_body_check(const Reduced& red, const std::vector<Master>& masters,
                                const MassSummary& ms) {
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
  const double kn = red.K.norm() * R.norm();
  c.stiffness_rel = kn > 0.0 ? (red.K * R).norm() / kn : 0.0;
  return c;
}

}  // namespace

ImportSummary import_job(const ImportOptions& opt) {
  ImportSummary s;
  s.job = opt.job.filename().string();
  const auto inp = with_ext(opt.job, ".inp"), dat = with_ext(opt.job, ".dat"),
             sti = with_ext(opt.job, ".sti"), mas = with_ext(opt.job, ".mas"),
             dof = with_ext(opt.job, ".dof");
  s.deck = inp.filename().string();

  auto t0 = Clock::now();
  const Deck deck = read_deck(inp);
  s.masters = select_masters(deck, opt.masters_set);
  s.mass = read_mass_summary(dat);
  FullModel full;
  {
    // One matrix file in memory at a time besides the model.
    std::vector<DofId> dofs = read_dof_file(dof);
    MatrixFile k = read_matrix_file(sti);
    const MatrixNames names{sti.string(), mas.string(), dof.string()};
    check_order(k, dofs, names.sti, names);
    full.K = upper_matrix(k);
    k = MatrixFile();
    MatrixFile m = read_matrix_file(mas);
    check_order(m, dofs, names.mas, names);
    full.M = upper_matrix(m);
    full.dofs = std::move(dofs);
  }
  s.model_dofs = static_cast<int>(full.dofs.size());
  s.seconds_read = since(t0);

  t0 = Clock::now();
  const Reduced red = guyan_reduce(full, s.masters, dof.string());
  s.slave_dofs = red.slaves;
  std::vector<Eigen::Vector3d> pos;
  for (const Master& m : s.masters) pos.push_back(m.pos);
  const int order = 6 * static_cast<int>(s.masters.size());
  const int want_neig = opt.run.neig;
  const int listed = std::min(order, std::max(10, want_neig));
  const ReducedModes modes = reduced_modes(red, pos, listed);
  s.rigid_modes = modes.rigid;
  s.rigid_ratio = modes.rigid_ratio;
  s.reduced_lambda = modes.lambda;
  s.seconds_reduce = since(t0);
  const int elastic = static_cast<int>(modes.lambda.size());
  if (want_neig > elastic)
    throw ImportError("--neig " + std::to_string(want_neig) + " asks for more modes than the " +
                      std::to_string(elastic) + " elastic modes of the reduced model");
  if (modes.rigid == 6) s.rigid_check = rigid_body_check(red, s.masters, s.mass);

  JobFiles files =
      make_job_files(s.job, s.deck, s.masters, s.mass, red.K, modes.lambda, modes.vectors, opt.run);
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
    const Eigen::VectorXd all = full_model_eigenvalues(full, count, sigma);
    if (all.size() == count)
      s.full_lambda = all.tail(count - modes.rigid);
    else
      s.full_note = "not computed: the eigenvalue iteration of the whole model did not converge";
  }
  s.seconds_full = since(t0);

  const std::filesystem::path dir = opt.job.parent_path();
  auto in_dir = [&](const std::string& name) { return dir / name; };
  std::vector<OutFile> out = {
      {in_dir(files.mass_name + ".lis"), files.mass},
      {in_dir(files.node_name + ".lis"), files.nodes},
      {in_dir(files.mode_name + ".lis"), files.modes},
  };
  for (const OutFile& f : out) s.files.push_back(f.path.string());
  s.files.push_back(with_ext(opt.job, "_ccx.json").string());
  s.files.push_back(with_ext(opt.job, ".fms").string());
  // The JSON text line by line, so that each line gets the platform's line end.
  std::vector<std::string> json_lines;
  std::istringstream json_text(summary_json(s));
  for (std::string l; std::getline(json_text, l);) json_lines.push_back(l);
  out.push_back({with_ext(opt.job, "_ccx.json"), json_lines});
  // The control file last: it replaces an earlier one only once its listings are there.
  out.push_back({with_ext(opt.job, ".fms"), files.control});
  write_all_or_nothing(out);
  return s;
}

namespace {

std::string fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

}  // namespace

std::vector<std::string> summary_lines(const ImportSummary& s) {
  std::vector<std::string> l;
  l.push_back("kavir-ccx " KAVIR_VERSION ": " + s.deck);
  l.push_back("Model: " + std::to_string(s.model_dofs) + " degrees of freedom, " +
              std::to_string(s.slave_dofs) + " condensed, " + std::to_string(6 * s.masters.size()) +
              " kept at " + std::to_string(s.masters.size()) + " masters");
  l.push_back("Masters (REF NODE, ROT NODE, set, position):");
  for (size_t i = 0; i < s.masters.size(); ++i) {
    const Master& m = s.masters[i];
    char buf[256];
    std::snprintf(buf, sizeof buf, "  %3zu  %8d %8d  %-16s %14.6g %14.6g %14.6g", i + 1, m.ref_node,
                  m.rot_node, m.set.c_str(), m.pos.x(), m.pos.y(), m.pos.z());
    l.push_back(buf);
  }
  const InertiaTensor j = inertia_about_cog(s.mass);
  l.push_back("Mass summary (set " + s.mass.set + "): mass " + fmt("%.9g", s.mass.mass) +
              ", centre of gravity " + fmt("%.9g", s.mass.cog.x()) + " " +
              fmt("%.9g", s.mass.cog.y()) + " " + fmt("%.9g", s.mass.cog.z()));
  l.push_back("  inertia about it: Jxx " + fmt("%.9g", j.jxx) + ", Jyy " + fmt("%.9g", j.jyy) +
              ", Jzz " + fmt("%.9g", j.jzz) + ", Jxy " + fmt("%.9g", j.jxy) + ", Jxz " +
              fmt("%.9g", j.jxz) + ", Jyz " + fmt("%.9g", j.jyz));
  if (s.rigid_modes == 0)
    l.push_back("Supported: the reduced stiffness matrix has no rigid-body mode");
  else
    l.push_back("Rigid-body modes: " + std::to_string(s.rigid_modes) +
                " (zero frequency), left out of the listing");
  if (s.rigid_check) {
    const RigidBodyCheck& c = *s.rigid_check;
    l.push_back("Rigid-body check (free model, R'M R of the reduced model against the summary):");
    l.push_back("  mass " + fmt("%.3g", c.mass_rel) + ", centre of gravity " +
                fmt("%.3g", c.cog_rel) + ", inertia " + fmt("%.3g", c.inertia_rel) +
                " relative; K R " + fmt("%.3g", c.stiffness_rel) + " relative");
  }
  l.push_back("Lowest elastic frequencies, Hz (reduced model against the whole model):");
  const int n = static_cast<int>(s.reduced_lambda.size());
  for (int k = 0; k < n; ++k) {
    std::string line = fmt("  %3.0f", k + 1.0) + fmt("  %14.6g", hz(s.reduced_lambda(k)));
    if (s.full_lambda && k < s.full_lambda->size()) {
      const double f = hz((*s.full_lambda)(k)), r = hz(s.reduced_lambda(k));
      line += fmt("  %14.6g", f);
      if (f > 0.0) line += fmt("  %+8.2f %%", 100.0 * (r - f) / f);
    }
    if (k < s.neig) line += "   fitted";
    l.push_back(line);
  }
  if (!s.full_lambda) l.push_back("  whole model: " + s.full_note);
  l.push_back("Written (" + std::to_string(s.neig) + " eigenvectors to fit):");
  for (const std::string& f : s.files) l.push_back("  " + f);
  return l;
}

std::string summary_json(const ImportSummary& s) {
  using nlohmann::json;
  json j;
  j["format"] = "kavir-ccx-summary";
  j["format_version"] = 1;
  j["program"] = {{"name", "kavir-ccx"}, {"version", KAVIR_VERSION}};
  j["deck"] = s.deck;
  j["model_dofs"] = s.model_dofs;
  j["condensed_dofs"] = s.slave_dofs;
  json masters = json::array();
  for (const Master& m : s.masters)
    masters.push_back({{"ref_node", m.ref_node},
                       {"rot_node", m.rot_node},
                       {"set", m.set},
                       {"position", {m.pos.x(), m.pos.y(), m.pos.z()}}});
  j["masters"] = masters;
  const InertiaTensor t = inertia_about_cog(s.mass);
  j["mass_summary"] = {{"set", s.mass.set},
                       {"mass", s.mass.mass},
                       {"centre_of_gravity", {s.mass.cog.x(), s.mass.cog.y(), s.mass.cog.z()}},
                       {"inertia", {t.jxx, t.jyy, t.jzz, t.jxy, t.jxz, t.jyz}}};
  j["rigid_body_modes"] = s.rigid_modes;
  j["rigid_body_ratio"] = s.rigid_ratio;
  if (s.rigid_check) {
    const RigidBodyCheck& c = *s.rigid_check;
    j["rigid_body_check"] = {{"mass", c.mass},
                             {"centre_of_gravity", {c.cog.x(), c.cog.y(), c.cog.z()}},
                             {"inertia",
                              {c.inertia.jxx, c.inertia.jyy, c.inertia.jzz, c.inertia.jxy,
                               c.inertia.jxz, c.inertia.jyz}},
                             {"mass_rel", c.mass_rel},
                             {"centre_of_gravity_rel", c.cog_rel},
                             {"inertia_rel", c.inertia_rel},
                             {"stiffness_rel", c.stiffness_rel}};
  } else {
    j["rigid_body_check"] = nullptr;
  }
  json modes = json::array();
  for (int k = 0; k < s.reduced_lambda.size(); ++k) {
    json m = {{"k", k + 1}, {"reduced_hz", hz(s.reduced_lambda(k))}, {"fitted", k < s.neig}};
    if (s.full_lambda && k < s.full_lambda->size()) {
      const double f = hz((*s.full_lambda)(k));
      m["full_hz"] = f;
      m["rel_diff"] = f > 0.0 ? json((hz(s.reduced_lambda(k)) - f) / f) : json(nullptr);
    } else {
      m["full_hz"] = nullptr;
      m["rel_diff"] = nullptr;
    }
    modes.push_back(m);
  }
  j["modes"] = modes;
  j["full_model"] = s.full_lambda ? json("computed") : json(s.full_note);
  j["neig"] = s.neig;
  j["files"] = s.files;
  return j.dump(2);
}

}  // namespace kavir::ccx
