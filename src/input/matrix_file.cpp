// The matrix file of the generation-4 model: the full stiffness matrix.
#include <vector>

#include "input/fe_listings.h"
#include "records/free_format.h"

namespace kavir {

// Each row is one free-format line, never continued (the numbers are written
// with the shortest digits that read back to the same double), followed by
// one empty line.
void write_matrix_file(LineWriter& out, int n, const std::vector<double>& full) {
  for (int r = 1; r <= n; ++r) {
    FreeLine line;
    for (int c = 1; c <= n; ++c)
      line.num(
          full[static_cast<size_t>(r - 1) * static_cast<size_t>(n) + static_cast<size_t>(c - 1)]);
    out.write_line(line.str());
    out.write_line("");
  }
}

}  // namespace kavir
