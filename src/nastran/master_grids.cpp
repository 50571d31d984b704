#include "nastran/master_grids.h"

#include <algorithm>

#include "import/id_ranges.h"
#include "nastran/import_error.h"

namespace kavir::nastran {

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
    const std::vector<importer::IdRange> ranges = importer::parse_id_ranges(list, "grid");
    for (const importer::IdRange& r : ranges)
      if (r.single && !std::binary_search(aset_grids.begin(), aset_grids.end(), r.first))
        throw ImportError("grid " + std::to_string(r.first) +
                          " of --masters is not in the a-set of " + punch);
    for (int g : aset_grids)
      for (const importer::IdRange& r : ranges)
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
