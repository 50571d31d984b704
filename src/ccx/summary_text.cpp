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
    const std::vector<std::string> q = importer::quality_lines(b);
    l.insert(l.end(), q.begin(), q.end());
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
    json built = importer::quality_json(b);
    built["patches"] = patches;
    built["cards_file"] = b.cards_file;
    j["masters_built"] = built;
  }
  j["mass_summary_source"] = s.mass_from_matrices ? "matrices" : "dat";
  importer::add_json(j, s);
  return j.dump(2);
}

}  // namespace kavir::ccx
