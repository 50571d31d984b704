#include "ccx/mass_summary.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ccx/import_error.h"
#include "ccx/text_number.h"

namespace kavir::ccx {
namespace {

enum class Kind { kMass, kCog, kMoments };

struct Heading {
  Kind kind;
  size_t count;  // values on the line that follows
};

// The headings of the block; the moments about the centre of gravity are
// printed with "ofgravity" by CalculiX 2.20, "of gravity" is taken too.
std::optional<Heading> heading_of(std::string_view l) {
  const auto starts = [&](std::string_view p) { return l.substr(0, p.size()) == p; };
  if (starts("total mass for set ")) return Heading{Kind::kMass, 1};
  if (starts("center of gravity for set ")) return Heading{Kind::kCog, 3};
  if (starts("total mass moment of inertia about the center ofgravity") ||
      starts("total mass moment of inertia about the center of gravity"))
    return Heading{Kind::kMoments, 6};
  return std::nullopt;
}

// Set and time of a heading "... for set NAME and time T".
std::pair<std::string, std::string> set_and_time(std::string_view l) {
  const size_t f = l.find(" for set ");
  if (f == std::string_view::npos) return {};
  std::string_view rest = l.substr(f + 9);
  const size_t t = rest.find(" and time");
  if (t == std::string_view::npos) return {std::string(trim(rest)), ""};
  return {std::string(trim(rest.substr(0, t))), std::string(trim(rest.substr(t + 9)))};
}

struct Values {
  std::vector<double> v;
  int line = 0;
};

std::vector<std::string_view> words(std::string_view l) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < l.size()) {
    while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
    const size_t b = i;
    while (i < l.size() && l[i] != ' ' && l[i] != '\t') ++i;
    if (i > b) out.push_back(l.substr(b, i - b));
  }
  return out;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", v);
  return buf;
}

std::string kind_name(Kind k) {
  switch (k) {
    case Kind::kMass:
      return "total mass";
    case Kind::kCog:
      return "center of gravity";
    case Kind::kMoments:
      return "mass moments about the center of gravity";
  }
  return "";
}

}  // namespace

std::optional<MassSummary> find_mass_summary(Disk& disk, const std::string& file,
                                             const std::string& set) {
  std::string error;
  const std::unique_ptr<LineReader> in = disk.open_existing(file, &error);
  if (!in) throw ImportError("cannot open " + file + ": " + error);

  using Key = std::pair<std::string, std::string>;  // set and time
  std::map<Key, Values> mass, cog;
  std::optional<MassSummary> best;
  int best_mass_line = 0;

  std::optional<Heading> pending;  // a heading whose value line is still to come
  Key pending_key;
  int pending_line = 0;
  std::string text;
  int line = 0;
  while (in->read_line(text)) {
    ++line;
    const std::string_view l = trim(text);
    if (l.empty()) continue;
    if (!pending) {
      pending = heading_of(l);
      pending_key = set_and_time(l);
      pending_line = line;
      continue;
    }
    const Heading h = *pending;
    pending.reset();
    Values vals;
    vals.line = line;
    const auto w = words(l);
    if (w.size() != h.count)
      throw ImportError(file + " line " + std::to_string(line) + ": expected " +
                        std::to_string(h.count) + " values of the " + kind_name(h.kind) +
                        " (heading at line " + std::to_string(pending_line) + ")");
    for (auto t : w) {
      double x = 0;
      if (!parse_real(t, x))
        throw ImportError(file + " line " + std::to_string(line) + ": \"" + std::string(t) +
                          "\" is not a finite number");
      vals.v.push_back(x);
    }
    if (h.kind == Kind::kMass) {
      mass[pending_key] = vals;
    } else if (h.kind == Kind::kCog) {
      cog[pending_key] = vals;
    } else {
      if (!set.empty() && upper(pending_key.first) != upper(set)) continue;
      const auto m = mass.find(pending_key);
      const auto c = cog.find(pending_key);
      if (m == mass.end() || c == cog.end()) continue;
      MassSummary s;
      s.set = pending_key.first;
      s.mass = m->second.v[0];
      s.cog = Eigen::Vector3d(c->second.v[0], c->second.v[1], c->second.v[2]);
      s.xx = vals.v[0];
      s.yy = vals.v[1];
      s.zz = vals.v[2];
      s.xy = vals.v[3];
      s.xz = vals.v[4];
      s.yz = vals.v[5];
      best = s;
      best_mass_line = m->second.line;
    }
  }
  if (!in->error().empty()) throw ImportError("cannot read " + file + ": " + in->error());
  if (pending)
    throw ImportError(file + " line " + std::to_string(pending_line) + ": the file ends before " +
                      "the values of the " + kind_name(pending->kind));
  if (!best) return std::nullopt;
  if (!(best->mass > 0))
    throw ImportError(file + " line " + std::to_string(best_mass_line) + ": total mass " +
                      number(best->mass) + " of set " + best->set +
                      " is not above 0 (a *DENSITY missing?)");
  return best;
}

MassSummary read_mass_summary(Disk& disk, const std::string& dat) {
  const std::optional<MassSummary> s = find_mass_summary(disk, dat, "");
  if (!s)
    throw ImportError(
        "no mass summary (total mass, center of gravity and the moments about it) "
        "in " +
        dat + "; add these lines to the deck before the frequency step:\n" + kMassSummaryDeckLines);
  return *s;
}

}  // namespace kavir::ccx
