#include "nastran/mass_file.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "nastran/import_error.h"
#include "run/fnme.h"

namespace kavir::nastran {

namespace {

bool to_real(std::string t, double& v) {
  for (char& c : t)
    if (c == 'D' || c == 'd') c = 'e';
  std::istringstream in(t);
  in.imbue(std::locale::classic());
  in >> v;
  return in && in.peek() == std::char_traits<char>::eof() && std::isfinite(v);
}

}  // namespace

importer::MassSummary read_mass_file(Disk& disk, const std::string& name) {
  const std::unique_ptr<LineReader> in = disk.open_existing(name, nullptr);
  if (!in) throw ImportError(name + ": cannot open the mass summary");
  const std::map<std::string, size_t> counts = {{"mass", 1}, {"cog", 3}, {"inertia", 6}};
  std::map<std::string, std::vector<double>> got;
  std::string line;
  for (int n = 1; in->read_line(line); ++n) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto want = counts.find(key);
    if (want == counts.end())
      fail_at(name, n, "unknown keyword '" + key + "' (mass, cog or inertia)");
    if (got.count(key) != 0) fail_at(name, n, key + " is given a second time");
    std::vector<double> v;
    for (std::string w; words >> w;) {
      double x = 0.0;
      if (!to_real(w, x)) fail_at(name, n, "'" + w + "' is not a finite real");
      v.push_back(x);
    }
    if (v.size() != want->second)
      fail_at(name, n,
              key + " takes " + std::to_string(want->second) + " number" +
                  (want->second == 1 ? "" : "s") + ", not " + std::to_string(v.size()));
    got[key] = v;
  }
  // A file cut off by a failing read would else pass for one without its
  // last keywords.
  if (const std::string error = in->error(); !error.empty())
    throw ImportError(name + ": cannot read the mass summary: " + error);
  for (const auto& [key, count] : counts)
    if (got.count(key) == 0) throw ImportError(name + ": no " + key + " line");
  importer::MassSummary s;
  s.set = name.substr(directory_part(name).size());
  s.mass = got["mass"][0];
  if (!(s.mass > 0.0)) throw ImportError(name + ": the mass is not above 0");
  const std::vector<double>& c = got["cog"];
  s.cog = Eigen::Vector3d(c[0], c[1], c[2]);
  const std::vector<double>& j = got["inertia"];
  // The file's order Ixx Iyy Izz Ixy Iyz Izx.
  return importer::with_inertia(s, {j[0], j[1], j[2], j[3], j[5], j[4]});
}

}  // namespace kavir::nastran
