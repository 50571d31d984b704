// The import's summary for the engineer: lines for stdout and the JSON document.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "ccx/import_job.h"
#include "kavir_version.h"

namespace kavir::ccx {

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
  for (const std::string& n : importer::node_number_lines(s.nodes, s.node_ids, "REF NODE"))
    l.push_back(n);
  if (s.built) {
    const BuiltMasters& b = *s.built;
    l.push_back("Masters built by kavir-ccx (" + b.how +
                "): each a node with its neighbours as a " + "rigid patch (ROT NODE new)" +
                (b.pool > 0 ? ", chosen from " + std::to_string(b.pool) + " spread masters by " +
                                  b.quality.method
                            : std::string()));
    for (const Master& m : s.masters) {
      std::string patch;
      for (size_t k = 1; k < m.patch.size(); ++k) patch += " " + std::to_string(m.patch[k]);
      l.push_back("  patch of node " + std::to_string(m.ref_node) + ":" + patch);
    }
    l.push_back("  as *RIGID BODY cards to paste into the deck: " + b.cards_file);
    l.push_back("Quality of the masters: lowest elastic frequencies, Hz (" + b.quality.reference +
                " without patches against the condensed model):");
    for (size_t k = 0; k < b.quality.reference_hz.size(); ++k) {
      char buf[160];
      const double f = b.quality.reference_hz[k], c = b.quality.condensed_hz[k];
      std::snprintf(buf, sizeof buf, "  %2zu  %14.6g %14.6g  %+8.2f %%", k + 1, f, c,
                    100.0 * (c - f) / f);
      l.push_back(buf);
    }
    char buf[200];
    std::snprintf(buf, sizeof buf, "  worst deviation %.2f %% (target %.0f %% on the first %d): %s",
                  100.0 * b.quality.worst, 100.0 * kChoiceTarget, kComparedModes,
                  b.met ? "met" : "not met");
    l.push_back(buf);
    if (b.held_hz > 0.0) {
      std::snprintf(buf, sizeof buf,
                    "  lowest frequency with the masters held: %.6g Hz (the condensed model "
                    "holds up to about half of it)",
                    b.held_hz);
      l.push_back(buf);
    } else {
      l.push_back("  lowest frequency with the masters held: not found");
    }
  }
  if (s.mass_from_matrices)
    l.push_back(
        "Free model: the mass summary is R'M R of the model's mass matrix (R the six "
        "rigid-body motions), exact for a free model; ccx printed none");
  auto add = [&l](const std::vector<std::string>& more) {
    l.insert(l.end(), more.begin(), more.end());
  };
  add(importer::mass_lines(s));
  add(importer::rigid_lines(
      s, "Supported: the deck's boundary conditions hold every rigid-body motion"));
  add(importer::frequency_lines(
      s, "Lowest elastic frequencies, Hz (reduced model against the whole model):", "whole model"));
  add(importer::written_lines(s));
  return l;
}

std::string summary_json(const ImportSummary& s) {
  using nlohmann::json;
  json j;
  j["format"] = "kavir-ccx-summary";
  j["format_version"] = 1;
  j["program"] = {{"name", "kavir-ccx"}, {"version", KAVIR_VERSION}};
  j["deck"] = s.deck;
  json masters = json::array();
  for (const Master& m : s.masters)
    masters.push_back({{"ref_node", m.ref_node},
                       {"rot_node", m.rot_node},
                       {"set", m.set},
                       {"position", {m.pos.x(), m.pos.y(), m.pos.z()}}});
  j["masters"] = masters;
  if (s.built) {
    const BuiltMasters& b = *s.built;
    json patches = json::array();
    for (const Master& m : s.masters) patches.push_back(m.patch);
    json q = {{"reference", b.quality.reference},
              {"reference_hz", b.quality.reference_hz},
              {"condensed_hz", b.quality.condensed_hz},
              {"worst_deviation", b.quality.worst},
              {"target", kChoiceTarget},
              {"met", b.met}};
    j["masters_built"] = {{"how", b.how},
                          {"pool", b.pool},
                          {"method", b.quality.method},
                          {"patches", patches},
                          {"quality", q},
                          {"held_hz", b.held_hz > 0.0 ? json(b.held_hz) : json(nullptr)},
                          {"cards_file", b.cards_file}};
  }
  j["mass_summary_source"] = s.mass_from_matrices ? "matrices" : "dat";
  importer::add_json(j, s);
  return j.dump(2);
}

}  // namespace kavir::ccx
