#include "import/job_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace kavir::importer {

double hz(double omega2) {
  return omega2 > 0.0 ? std::sqrt(omega2) / (2.0 * std::numbers::pi) : 0.0;
}

namespace {

std::string fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

}  // namespace

std::vector<std::string> mass_lines(const JobSummary& s) {
  const InertiaTensor j = inertia_about_cog(s.mass);
  return {"Mass summary (set " + s.mass.set + "): mass " + fmt("%.9g", s.mass.mass) +
              ", centre of gravity " + fmt("%.9g", s.mass.cog.x()) + " " +
              fmt("%.9g", s.mass.cog.y()) + " " + fmt("%.9g", s.mass.cog.z()),
          "  inertia about it: Jxx " + fmt("%.9g", j.jxx) + ", Jyy " + fmt("%.9g", j.jyy) +
              ", Jzz " + fmt("%.9g", j.jzz) + ", Jxy " + fmt("%.9g", j.jxy) + ", Jxz " +
              fmt("%.9g", j.jxz) + ", Jyz " + fmt("%.9g", j.jyz)};
}

std::vector<std::string> rigid_lines(const JobSummary& s, const std::string& all_held) {
  std::vector<std::string> l;
  if (s.rigid_modes == 0 && s.admissible_rigid == 0)
    l.push_back(all_held);
  else if (s.rigid_modes == 0)
    l.push_back("Supported: the reduced stiffness matrix has no rigid-body mode");
  else
    l.push_back("Rigid-body modes: " + std::to_string(s.rigid_modes) +
                " (zero frequency), left out of the listing");
  const RigidDecision& d = s.rigid_decision;
  if (!d.model.empty()) {
    std::string line = "  decided on the " + d.model;
    double worst = 0.0;
    for (size_t k = 0; k < d.lambda.size(); ++k)
      if (d.delta[k] > 0.0) worst = std::max(worst, std::abs(d.lambda[k]) / d.delta[k]);
    if (!d.lambda.empty())
      line += ": " + std::to_string(d.lambda.size()) + " eigenvalue(s) at zero, within " +
              fmt("%.3g", worst) + " times their rounding scale";
    if (!d.elastic_lambda.empty() && d.elastic_delta.front() > 0.0)  // the ratio's divisor
      line += std::string(d.lambda.empty() ? ": " : "; ") + "the lowest elastic eigenvalue " +
              fmt("%.4g", d.elastic_lambda.front()) + " is " +
              fmt("%.3g", d.elastic_lambda.front() / d.elastic_delta.front()) +
              " times its rounding scale";
    if (!d.said.empty()) line += " (" + d.said + " given)";
    l.push_back(line);
  }
  if (s.rigid_check) {
    const RigidBodyCheck& c = *s.rigid_check;
    l.push_back("Rigid-body check (free model, R'M R of the reduced model against the summary):");
    l.push_back("  mass " + fmt("%.3g", c.mass_rel) + ", centre of gravity " +
                fmt("%.3g", c.cog_rel) + ", inertia " + fmt("%.3g", c.inertia_rel) +
                " relative; K R " + fmt("%.3g", c.stiffness_rel) + " relative");
  }
  return l;
}

std::vector<std::string> frequency_lines(const JobSummary& s, const std::string& title,
                                         const std::string& whole) {
  std::vector<std::string> l{title};
  const int n = static_cast<int>(s.reduced_lambda.size());
  for (int k = 0; k < n; ++k) {
    // A negative eigenvalue shows as the negative of the frequency of its
    // magnitude, never as 0 Hz.
    const double lk = s.reduced_lambda(k);
    std::string line = fmt("  %3.0f", k + 1.0) + fmt("  %14.6g", lk < 0.0 ? -hz(-lk) : hz(lk));
    if (s.full_lambda && k < s.full_lambda->size()) {
      const double f = hz((*s.full_lambda)(k)), r = hz(s.reduced_lambda(k));
      line += fmt("  %14.6g", f);
      if (f > 0.0) line += fmt("  %+8.2f %%", 100.0 * (r - f) / f);  // f = 0: no percentage
    }
    if (k < s.neig) line += "   fitted";
    if (lk < 0.0) line += "   negative eigenvalue";
    const double u = frequency_uncertainty(s, k);
    if (u >= kShownUncertainty) line += "   uncertain: about " + fmt("%.2g", 100.0 * u) + " %";
    l.push_back(line);
  }
  if (!s.full_lambda) l.push_back("  " + whole + ": " + s.full_note);
  for (const auto& [k, lambda] : s.full_missed)
    l.push_back("  " + whole + " mode " + std::to_string(k) + " " + fmt("%.6g", hz(lambda)) +
                " Hz: not in the condensed model");
  return l;
}

double frequency_uncertainty(const JobSummary& s, int k) {
  const RigidDecision& d = s.rigid_decision;
  // The whole model's mode that listed mode k is compared with, when modes
  // of it were missed by the condensed model.
  if (k >= 0 && static_cast<size_t>(k) < s.full_mode.size())
    k = s.full_mode[static_cast<size_t>(k)];
  if (k < 0 || static_cast<size_t>(k) >= d.elastic_lambda.size()) return 0.0;
  const double l = d.elastic_lambda[static_cast<size_t>(k)];
  const double r = d.elastic_delta[static_cast<size_t>(k)];
  // f ~ sqrt(lambda): half the relative change of the eigenvalue; a
  // rounding scale as large as the eigenvalue leaves the frequency unknown.
  return l > 0.0 ? std::min(0.5 * r / l, 1.0) : 1.0;
}

std::vector<std::string> written_lines(const JobSummary& s) {
  std::vector<std::string> l;
  std::string moved;
  for (size_t k = 0; k < s.written_shift.size(); ++k)
    if (std::abs(s.written_shift[k]) > kWrittenShiftShown)
      moved += (moved.empty() ? "" : ", ") + std::string("mode ") + std::to_string(k + 1) + " " +
               fmt("%+.2f", 100.0 * s.written_shift[k]) + " %";
  l.push_back(moved.empty() ? "The job as written keeps every listed frequency within 0.1 %"
                            : "The job as written moves frequencies by more than 0.1 % "
                              "(phi'K phi of the listings' values): " +
                                  moved);
  l.push_back("Written (" + std::to_string(s.neig) + " eigenvectors to fit):");
  for (const std::string& f : s.files) l.push_back("  " + f);
  return l;
}

void add_json(nlohmann::json& j, const JobSummary& s) {
  using nlohmann::json;
  j["model_dofs"] = s.model_dofs;
  j["condensed_dofs"] = s.slave_dofs;
  const InertiaTensor t = inertia_about_cog(s.mass);
  j["mass_summary"] = {{"set", s.mass.set},
                       {"mass", s.mass.mass},
                       {"centre_of_gravity", {s.mass.cog.x(), s.mass.cog.y(), s.mass.cog.z()}},
                       {"inertia", {t.jxx, t.jyy, t.jzz, t.jxy, t.jxz, t.jyz}}};
  j["rigid_body_modes"] = s.rigid_modes;
  {
    const RigidDecision& d = s.rigid_decision;
    j["rigid_body_decision"] = {{"model", d.model},
                                {"rigid_eigenvalues", d.lambda},
                                {"rigid_rounding", d.delta},
                                {"elastic_eigenvalues", d.elastic_lambda},
                                {"elastic_rounding", d.elastic_delta},
                                {"uncertain", d.uncertain},
                                {"said", d.said.empty() ? json(nullptr) : json(d.said)}};
  }
  j["admissible_rigid_motions"] = s.admissible_rigid;
  j["kavir_job"] = s.name;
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
    json m = {
        {"k", k + 1},
        {"reduced_hz", s.reduced_lambda(k) < 0.0 ? json(nullptr) : json(hz(s.reduced_lambda(k)))},
        {"eigenvalue", s.reduced_lambda(k)},
        {"fitted", k < s.neig}};
    m["uncertainty"] = static_cast<size_t>(k) < s.rigid_decision.elastic_lambda.size()
                           ? json(frequency_uncertainty(s, k))
                           : json(nullptr);
    if (s.full_lambda && k < s.full_lambda->size()) {
      const double f = hz((*s.full_lambda)(k));
      m["full_hz"] = f;
      m["rel_diff"] = f > 0.0 ? json((hz(s.reduced_lambda(k)) - f) / f) : json(nullptr);
      m["full_mode"] = static_cast<size_t>(k) < s.full_mode.size()
                           ? s.full_mode[static_cast<size_t>(k)] + 1
                           : k + 1;
    } else {
      m["full_hz"] = nullptr;
      m["rel_diff"] = nullptr;
      m["full_mode"] = nullptr;
    }
    modes.push_back(m);
  }
  j["modes"] = modes;
  j["full_model"] = s.full_lambda ? json("computed") : json(s.full_note);
  json missed = json::array();
  for (const auto& [k, lambda] : s.full_missed)
    missed.push_back({{"k", k}, {"eigenvalue", lambda}, {"hz", hz(lambda)}});
  j["full_missed"] = missed;
  j["written_shift"] = s.written_shift;
  // The job's node numbers against the FE ids, when they differ.
  j["renumbered"] = s.nodes.renumbered;
  if (s.nodes.renumbered) {
    json map = json::array();
    for (size_t i = 0; i < s.node_ids.size() && i < s.nodes.listed.size(); ++i)
      map.push_back({{"node", s.nodes.listed[i]}, {"fe_id", s.node_ids[i]}});
    j["node_map"] = map;
  } else {
    j["node_map"] = nullptr;
  }
  j["neig"] = s.neig;
  j["files"] = s.files;
}

}  // namespace kavir::importer
