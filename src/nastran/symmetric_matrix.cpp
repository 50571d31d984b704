#include "nastran/symmetric_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "nastran/import_error.h"

namespace kavir::nastran {
namespace {

struct Item {
  uint64_t key;    // column (the larger index) above, row below
  uint32_t entry;  // index into the matrix's entries
};

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

std::string dof(int grid, int comp) {
  return std::to_string(grid) + "-" + std::to_string(comp);
}

// Half a unit of the last digit written: how far the printed value may lie
// from the number it was printed from.
double resolution(const DmigEntry& e) {
  return 0.5 * std::pow(10.0, e.last_digit);
}

}  // namespace

Eigen::SparseMatrix<double> symmetric_matrix(const DmigMatrix& m, const FileList& files,
                                             const std::unordered_map<int, int>& grid_index,
                                             Eigen::SparseMatrix<double>* rounding) {
  const auto n = static_cast<int64_t>(6 * grid_index.size());
  std::vector<Item> items;
  items.reserve(m.entries.size());
  int last_grid = 0;
  int64_t last_index = 0;
  const auto index = [&](int grid, int comp) -> int64_t {
    if (grid != last_grid) {
      last_grid = grid;
      last_index = 6 * static_cast<int64_t>(grid_index.at(grid));
    }
    return last_index + comp - 1;
  };
  for (size_t k = 0; k < m.entries.size(); ++k) {
    const DmigEntry& e = m.entries[k];
    const int64_t r = index(e.row_grid, e.row_comp), c = index(e.col_grid, e.col_comp);
    const auto lo = static_cast<uint64_t>(std::min(r, c)),
               hi = static_cast<uint64_t>(std::max(r, c));
    items.push_back(Item{hi << 32 | lo, static_cast<uint32_t>(k)});
  }
  const auto before = [](const Item& a, const Item& b) {
    return a.key < b.key || (a.key == b.key && a.entry < b.entry);
  };
  if (!std::is_sorted(items.begin(), items.end(), before))
    std::sort(items.begin(), items.end(), before);

  // The diagonal, for the scale of the entries off it.
  std::vector<double> diag(static_cast<size_t>(n), 0.0);
  for (const Item& it : items)
    if ((it.key >> 32) == (it.key & 0xffffffffu))
      diag[it.key & 0xffffffffu] = m.entries[it.entry].value;

  const double eps = std::numeric_limits<double>::epsilon();
  const std::string what =
      "DMIG " + m.name + (m.ifo == 6 ? " (IFO 6, symmetric)" : " (IFO 1, square)") + ": ";
  const auto where = [&](const DmigEntry& e) { return at_line(files[e.file], e.line); };

  Eigen::SparseMatrix<double> upper(n, n), upper_res(n, n);
  upper.reserve(static_cast<Eigen::Index>(items.size()));
  if (rounding) upper_res.reserve(static_cast<Eigen::Index>(items.size()));
  int64_t col = -1;
  for (size_t i = 0; i < items.size();) {
    size_t j = i + 1;
    while (j < items.size() && items[j].key == items[i].key) ++j;
    const uint64_t hi = items[i].key >> 32, lo = items[i].key & 0xffffffffu;
    // The smallest and largest of the values given for this place, and
    // whether the upper triangle (row < column) and the lower one hold one.
    const DmigEntry* least = &m.entries[items[i].entry];
    const DmigEntry* most = least;
    double sum = 0.0, res = 0.0, size = 0.0;
    bool upper_side = false, lower_side = false;
    for (size_t k = i; k < j; ++k) {
      const DmigEntry& e = m.entries[items[k].entry];
      if (e.value < least->value) least = &e;
      if (e.value > most->value) most = &e;
      sum += e.value;
      res = std::max(res, resolution(e));
      size = std::max(size, std::abs(e.value));
      (index(e.row_grid, e.row_comp) < index(e.col_grid, e.col_comp) ? upper_side : lower_side) =
          true;
    }
    const double scale = std::max(size, std::sqrt(std::abs(diag[lo] * diag[hi])));
    const double tol = 2.0 * res + 64.0 * static_cast<double>(n) * eps * scale;
    double value = sum / static_cast<double>(j - i);  // j > i
    if (m.ifo == 1 && lo != hi && !(upper_side && lower_side)) {
      // A square matrix with one of the two: the other is zero.
      const DmigEntry& e = m.entries[items[i].entry];
      if (size > tol)
        fail_at(files[e.file], e.line,
                what + "the matrix is not symmetric: row " + dof(e.row_grid, e.row_comp) +
                    ", column " + dof(e.col_grid, e.col_comp) + " is " + number(e.value) +
                    " but row " + dof(e.col_grid, e.col_comp) + ", column " +
                    dof(e.row_grid, e.row_comp) + " has no entry (zero)");
      value = 0.5 * value;
    } else if (most->value - least->value > tol) {
      const bool mirrored = least->row_grid != most->row_grid || least->row_comp != most->row_comp;
      fail_at(files[least->file], least->line,
              what + "row " + dof(least->row_grid, least->row_comp) + ", column " +
                  dof(least->col_grid, least->col_comp) + " is " + number(least->value) +
                  (mirrored ? ", but its mirror image, row " : ", but row ") +
                  dof(most->row_grid, most->row_comp) + ", column " +
                  dof(most->col_grid, most->col_comp) + ", is " + number(most->value) + " at " +
                  where(*most) +
                  (m.ifo == 1 ? ": the matrix is not symmetric"
                              : ": a symmetric matrix takes each entry once, or twice alike"));
    }
    while (col < static_cast<int64_t>(hi)) {
      upper.startVec(++col);
      if (rounding) upper_res.startVec(col);
    }
    upper.insertBack(static_cast<Eigen::Index>(lo), static_cast<Eigen::Index>(hi)) = value;
    if (rounding)
      upper_res.insertBack(static_cast<Eigen::Index>(lo), static_cast<Eigen::Index>(hi)) = res;
    i = j;
  }
  while (col + 1 < n) {
    upper.startVec(++col);
    if (rounding) upper_res.startVec(col);
  }
  upper.finalize();
  if (rounding) {
    upper_res.finalize();
    *rounding = upper_res.selfadjointView<Eigen::Upper>();
  }
  Eigen::SparseMatrix<double> full = upper.selfadjointView<Eigen::Upper>();
  return full;
}

}  // namespace kavir::nastran
