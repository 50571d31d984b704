#include "optimize/basis_store.h"

#include <algorithm>

namespace kavir {

namespace {

bool same_bounds(const StoredBasis& b, int count, const BoundVec& BL, const BoundVec& BU) {
  if (b.lo.size() != static_cast<size_t>(count)) return false;
  for (int k = 1; k <= count; ++k)
    if (b.lo[static_cast<size_t>(k) - 1] != BL(k) || b.hi[static_cast<size_t>(k) - 1] != BU(k))
      return false;
  return true;
}

}  // namespace

const StoredBasis* find_basis(const BasisStore& store, int count, const BoundVec& BL,
                              const BoundVec& BU) {
  for (const StoredBasis& b : store.entries)
    if (same_bounds(b, count, BL, BU)) return &b;
  return nullptr;
}

void keep_basis(BasisStore& store, int count, const BoundVec& BL, const BoundVec& BU,
                const std::vector<int>& row_stat, const std::vector<int>& col_stat,
                long warm_iterations) {
  auto it = std::find_if(store.entries.begin(), store.entries.end(),
                         [&](const StoredBasis& b) { return same_bounds(b, count, BL, BU); });
  if (it == store.entries.end()) {
    if (store.entries.size() >= kMaxStoredBases) store.entries.erase(store.entries.begin());
    store.entries.emplace_back();
    it = store.entries.end() - 1;
    it->lo.resize(static_cast<size_t>(count));
    it->hi.resize(static_cast<size_t>(count));
    for (int k = 1; k <= count; ++k) {
      it->lo[static_cast<size_t>(k) - 1] = BL(k);
      it->hi[static_cast<size_t>(k) - 1] = BU(k);
    }
  }
  it->row_stat = row_stat;
  it->col_stat = col_stat;
  if (warm_iterations >= 0) it->warm_iterations = warm_iterations;
}

}  // namespace kavir
