// The third FE result listing: eigenvalues and eigenvectors.
#include <string>
#include <vector>

#include "input/fe_listings.h"
#include "input/listing_lines.h"
#include "records/layout.h"

namespace kavir {
namespace {

// A marker line: "=" in column 8 and the one-digit number in column 16.
bool next_marker(Io& io, int unit, int number) {
  static const Layout kMarker = must_parse("(7X,A1,7X,I1)");
  std::vector<Field> v;
  return next_readable(io, unit, kMarker, v,
                       [number](const auto& f) { return f[0].s == "=" && f[1].i == number; });
}

// count values, five to a line; an unreadable line is passed over and the
// same values are read from the next one (a blank line gives zeros).
template <class Put>
bool read_values(Io& io, int unit, int count, Put put) {
  static const Layout kValues = must_parse("(1X,5E14.0)");
  std::vector<Field> v;
  for (int first = 1; first <= count; first += 5) {
    if (!next_readable(io, unit, kValues, v)) return false;
    for (int q = 0; q < 5 && first + q <= count; ++q) put(first + q, v[static_cast<size_t>(q)].r);
  }
  return true;
}

}  // namespace

bool read_eigenvalues(Io& io, int unit, int NEIG, Vec<double, kMaxEig>& OMEGA2) {
  if (!next_marker(io, unit, 5)) return false;
  return read_values(io, unit, NEIG, [&](int k, double value) { OMEGA2(k) = value; });
}

bool read_eigenvectors(Io& io, int unit, int n, int NEIG, Mat<double, kMaxEig, kMaxDof>& EIGVEC,
                       int* at) {
  if (at) *at = 0;
  if (!next_marker(io, unit, 9)) return false;
  for (int k = 1; k <= NEIG; ++k) {
    if (at) *at = k;
    if (!read_values(io, unit, n, [&](int j, double value) { EIGVEC(k, j) = value; })) return false;
    // The line after each eigenvector is passed over whatever it holds, so
    // that a separating blank line is not read as data.
    std::string skipped;
    if (!io.next_line(unit, skipped)) return false;
  }
  return true;
}

}  // namespace kavir
