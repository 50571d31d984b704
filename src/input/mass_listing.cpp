// The first FE result listing: mass summary and condensed stiffness matrix.
#include <vector>

#include "input/fe_listings.h"
#include "input/listing_lines.h"
#include "records/layout.h"

namespace kavir {

bool read_mass_summary(Io& io, int unit, Vec<double, kMaxTargets>& TARGET, double& REFX,
                       double& REFY, double& REFZ, bool* mass_found) {
  static const Layout kMass = must_parse("(14X,E12.0)");
  static const Layout kCentre = must_parse("(7X,E12.0,36X,E12.0)");
  static const Layout kProduct = must_parse("(56X,E12.0)");
  std::vector<Field> v;

  // The total mass: the first line whose value is not 0 (a summary of an
  // empty selection prints a zero mass first).
  if (mass_found) *mass_found = false;
  if (!next_readable(io, unit, kMass, v, [](const auto& f) { return f[0].r != 0.0; })) return false;
  if (mass_found) *mass_found = true;
  TARGET(1) = v[0].r;
  // The x line of the centre of mass with J_xx: the first with a value not 0.
  if (!next_readable(io, unit, kCentre, v,
                     [](const auto& f) { return f[0].r != 0.0 || f[1].r != 0.0; }))
    return false;
  REFX = v[0].r;
  TARGET(5) = v[1].r;
  // The y and z lines follow; zeros are accepted.
  if (!next_readable(io, unit, kCentre, v)) return false;
  REFY = v[0].r;
  TARGET(6) = v[1].r;
  if (!next_readable(io, unit, kCentre, v)) return false;
  REFZ = v[0].r;
  TARGET(7) = v[1].r;
  // Products of inertia, in the listing's order J_xy, J_yz, J_xz.
  for (int k : {8, 10, 9}) {
    if (!next_readable(io, unit, kProduct, v)) return false;
    TARGET(k) = v[0].r;
  }
  return true;
}

bool read_stiffness(Io& io, int unit, int n, Vec<double, kMaxKmat>& KMAT, std::vector<double>* full,
                    int* at) {
  static const Layout kPairs = must_parse("(4(I5,E15.0))");
  std::vector<Field> v;
  // A line counts when its first and second column index are not 0; the
  // indices are not otherwise tested.
  const auto counts = [](const std::vector<Field>& f) { return f[0].i != 0 && f[2].i != 0; };
  Vec<double, kMaxDof> row;
  for (int r = 1; r <= n; ++r) {
    if (at) *at = r;
    // Line l of the row holds its entries 4l-3 .. 4l; on the last line of a
    // row of 4L-2 entries the two missing pairs read as 0 and are dropped.
    for (int first = 1; first <= n; first += 4) {
      if (!next_readable(io, unit, kPairs, v, counts)) return false;
      for (int q = 0; q < 4 && first + q <= n; ++q)
        row(first + q) = v[static_cast<size_t>(2 * q + 1)].r;
    }
    for (int c = r; c <= n; ++c) KMAT(packed_index(n, r, c)) = row(c);
    if (full)
      for (int c = 1; c <= n; ++c)
        (*full)[static_cast<size_t>(r - 1) * static_cast<size_t>(n) + static_cast<size_t>(c - 1)] =
            row(c);
  }
  return true;
}

}  // namespace kavir
