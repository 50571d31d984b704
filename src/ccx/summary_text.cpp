// The import's summary for the engineer: lines for stdout and the JSON document.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "ccx/import_job.h"
#include "kavir_version.h"

namespace kavir::ccx {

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
  if (s.mass_from_matrices)
    l.push_back(
        "Free model: the mass summary is R'M R of the model's mass matrix (R the six "
        "rigid-body motions), exact for a free model; ccx printed none");
  l.push_back("Mass summary (set " + s.mass.set + "): mass " + fmt("%.9g", s.mass.mass) +
              ", centre of gravity " + fmt("%.9g", s.mass.cog.x()) + " " +
              fmt("%.9g", s.mass.cog.y()) + " " + fmt("%.9g", s.mass.cog.z()));
  l.push_back("  inertia about it: Jxx " + fmt("%.9g", j.jxx) + ", Jyy " + fmt("%.9g", j.jyy) +
              ", Jzz " + fmt("%.9g", j.jzz) + ", Jxy " + fmt("%.9g", j.jxy) + ", Jxz " +
              fmt("%.9g", j.jxz) + ", Jyz " + fmt("%.9g", j.jyz));
  if (s.rigid_modes == 0 && s.admissible_rigid == 0)
    l.push_back("Supported: the deck's boundary conditions hold every rigid-body motion");
  else if (s.rigid_modes == 0)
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
  j["admissible_rigid_motions"] = s.admissible_rigid;
  j["mass_summary_source"] = s.mass_from_matrices ? "matrices" : "dat";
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
