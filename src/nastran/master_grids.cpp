#include "nastran/master_grids.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "nastran/import_error.h"

namespace kavir::nastran {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int grid_id(std::string_view token, std::string_view item) {
  const std::string_view t = trimmed(token);
  int v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || v < 1)
    throw ImportError("--masters: '" + std::string(item) +
                      "' is not a grid id (a whole number above 0) or a range A-B");
  return v;
}

}  // namespace

std::vector<GridRange> parse_master_grids(const std::string& list) {
  std::vector<GridRange> out;
  std::string_view rest = list;
  if (trimmed(rest).empty()) throw ImportError("--masters: the list of grids is empty");
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view item = trimmed(rest.substr(0, comma));
    if (item.empty()) throw ImportError("--masters: an empty item in '" + list + "'");
    const size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
      const int g = grid_id(item, item);
      out.push_back({g, g, true});
    } else {
      const int a = grid_id(item.substr(0, dash), item), b = grid_id(item.substr(dash + 1), item);
      if (b < a)
        throw ImportError("--masters: the range '" + std::string(item) + "' runs backwards");
      out.push_back({a, b, false});
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

std::vector<int> select_master_grids(const std::vector<int>& aset_grids, const std::string& list,
                                     const std::string& punch) {
  std::vector<int> masters;
  if (list.empty()) {
    masters = aset_grids;
    if (masters.size() > static_cast<size_t>(kMaxMasters))
      throw ImportError("the a-set of " + punch + " has " + std::to_string(masters.size()) +
                        " grids, more than the " + std::to_string(kMaxMasters) +
                        " masters kavir takes; choose the masters with --masters GRIDS (e.g. "
                        "--masters 10,20-25)");
  } else {
    const std::vector<GridRange> ranges = parse_master_grids(list);
    for (const GridRange& r : ranges)
      if (r.single && !std::binary_search(aset_grids.begin(), aset_grids.end(), r.first))
        throw ImportError("grid " + std::to_string(r.first) +
                          " of --masters is not in the a-set of " + punch);
    for (int g : aset_grids)
      for (const GridRange& r : ranges)
        if (g >= r.first && g <= r.last) {
          masters.push_back(g);
          break;
        }
    if (masters.empty())
      throw ImportError("--masters " + list + " takes no grid of the a-set of " + punch);
    if (masters.size() > static_cast<size_t>(kMaxMasters))
      throw ImportError("--masters names " + std::to_string(masters.size()) +
                        " grids, more than the " + std::to_string(kMaxMasters) +
                        " masters kavir takes");
  }
  return masters;
}

}  // namespace kavir::nastran
