// kavir-nastran's summary for the engineer: lines for stdout and the JSON document.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "kavir_version.h"
#include "nastran/import_job.h"

namespace kavir::nastran {

std::vector<std::string> summary_lines(const ImportSummary& s) {
  std::vector<std::string> l;
  std::string files = s.punch;
  for (const std::string& b : s.bulk) files += ", " + b;
  l.push_back("kavir-nastran " KAVIR_VERSION ": " + files);
  const size_t nm = s.masters.size();
  if (s.matrices_found)
    l.push_back("Matrices: " + s.matrices.stiffness + " and " + s.matrices.mass +
                ", the punch file's only stiffness and mass matrix of a superelement");
  if (s.output_lines > 0)
    l.push_back("Passed over: " + std::to_string(s.output_lines) +
                " lines of result output in the punch file (VECTOR(PUNCH) and the like)");
  l.push_back("Model: " + s.matrices.stiffness + " and " + s.matrices.mass +
              (s.super > 0 ? " of superelement " + std::to_string(s.super) : std::string()) +
              ", a-set of " + std::to_string(s.aset_grids) + " grids, " +
              std::to_string(s.model_dofs) + " degrees of freedom, " +
              std::to_string(s.slave_dofs) + " condensed, " + std::to_string(6 * nm) + " kept at " +
              std::to_string(nm) + " masters");
  l.push_back("Masters (grid, position in basic):");
  for (size_t i = 0; i < nm; ++i) {
    char buf[160];
    const Eigen::Vector3d& x = s.positions[i];
    std::snprintf(buf, sizeof buf, "  %3zu  %8d  %14.6g %14.6g %14.6g", i + 1, s.masters[i], x.x(),
                  x.y(), x.z());
    l.push_back(buf);
  }
  for (const std::string& n : importer::node_number_lines(s.nodes, s.masters, "grid"))
    l.push_back(n);
  if (s.built) {
    l.push_back("Masters chosen by kavir-nastran (" + s.built->how + ") from " +
                std::to_string(s.built->pool) + " grids spread over the a-set, by " +
                s.built->quality.method);
    const std::vector<std::string> q = importer::quality_lines(*s.built);
    l.insert(l.end(), q.begin(), q.end());
  }
  if (s.massless > 0)
    l.push_back("Without mass: " + std::to_string(s.massless) +
                " degrees of freedom of the masters, condensed statically for the eigenvalues");
  if (s.mass_from_matrices)
    l.push_back(
        "Free model: the mass summary is R'M R of the a-set's mass matrix (R the six "
        "rigid-body motions), exact for a free model");
  auto add = [&l](const std::vector<std::string>& more) {
    l.insert(l.end(), more.begin(), more.end());
  };
  add(importer::mass_lines(s));
  add(importer::rigid_lines(s, ""));
  add(importer::frequency_lines(
      s, "Lowest elastic frequencies, Hz (masters' model against the a-set):", "a-set"));
  add(importer::written_lines(s));
  return l;
}

std::string summary_json(const ImportSummary& s) {
  using nlohmann::json;
  json j;
  j["format"] = "kavir-nastran-summary";
  j["format_version"] = 1;
  j["program"] = {{"name", "kavir-nastran"}, {"version", KAVIR_VERSION}};
  j["punch"] = s.punch;
  j["bulk"] = s.bulk;
  j["matrices"] = {s.matrices.stiffness, s.matrices.mass};
  j["superelement"] = s.super > 0 ? nlohmann::json(s.super) : nlohmann::json(nullptr);
  j["matrices_found"] = s.matrices_found;
  if (s.built) j["masters_chosen"] = importer::quality_json(*s.built);
  j["output_lines_passed_over"] = s.output_lines;
  j["aset_grids"] = s.aset_grids;
  json masters = json::array();
  for (size_t i = 0; i < s.masters.size(); ++i) {
    const Eigen::Vector3d& x = s.positions[i];
    masters.push_back({{"grid", s.masters[i]}, {"position", {x.x(), x.y(), x.z()}}});
  }
  j["masters"] = masters;
  j["massless_dofs"] = s.massless;
  j["mass_summary_source"] = s.mass_source;
  importer::add_json(j, s);
  return j.dump(2);
}

}  // namespace kavir::nastran
