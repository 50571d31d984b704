/*
 * Prints the mass summary and then the stiffness matrix, and stores in out the numbers read back
 * from the printed text, not the ones passed in. The value lines are written in the same columns
 * with noise on or off; noise adds headings, page headers and figures that are not recorded.
 * Random draws happen just inside the noisy matrix part, one per row.
 */
#include "fe_listings/fields.h"
#include "fe_listings/listings.h"

namespace listings {

namespace {

// Indexed by row modulo 6: the matrix must hold six rows per node in this order.
const char* const kDof[6] = {"UX", "UY", "UZ", "ROTX", "ROTY", "ROTZ"};

// A value as printed in a 12-column field, and the number it reads as.
std::string field12(double v, double* read) {
  // Rounding to the field happens here, so *read can differ from v in the last digits.
  std::string s = real_field(v, 12);
  *read = value_of(s);
  return s;
}

}  // namespace

// k must be square. nodeno is used just for the noisy row headings and then needs one entry for
// every six rows.
void write_mass_listing(const MassProps& cm, const MassProps& o, const Eigen::MatrixXd& k,
                        const std::vector<int>& nodeno, Printout& p, Rng& rng, Printed& out) {
  const bool noise = p.noise();
  if (noise) {
    p.page_break(false);
    p.add("");
    p.add(" *** MASS SUMMARY FOR SELECTED ELEMENTS OF TYPE 3 - NONE SELECTED ***");
    // Same label and columns as the real total below, but its zero is not stored in out.
    p.add(Line().put(3, "TOTAL MASS =").put(15, real_field(0.0, 12)).str());
    p.add("");
    p.add(" *** PRECISE MASS SUMMARY ***");
    p.add("");
  }
  p.add(Line().put(3, "TOTAL MASS =").put(15, field12(cm.mass, &out.total_mass)).str());
  if (noise) {
    p.add("");
    p.add(Line().put(22, "MOM. OF INERTIA").put(50, "MOM. OF INERTIA").str());
    p.add(Line()
              .put(3, "CENTER OF MASS")
              .put(23, "ABOUT ORIGIN")
              .put(50, "ABOUT CENTER OF MASS")
              .str());
  }
  const char* axes[3] = {"X", "Y", "Z"};
  const double cm_j[3] = {cm.jxx, cm.jyy, cm.jzz}, o_j[3] = {o.jxx, o.jyy, o.jzz};
  // The columns are fixed: centre from 8, moment about the origin from 28, moment about the centre
  // of mass from 56, each field 12 wide. The origin figure is printed but not kept.
  for (int d = 0; d < 3; ++d) {
    const std::string ii = std::string("I") + axes[d] + axes[d] + " =";
    double ignored;
    p.add(Line()
              .put(3, std::string(axes[d]) + "C =")
              .put(8, field12(cm.com[d], &out.ref[d]))
              .put(22, ii)
              .put(28, field12(o_j[d], &ignored))
              .put(49, ii)
              .put(56, field12(cm_j[d], &out.moment[d]))
              .str());
  }
  if (noise)
    p.add(Line()
              .put(3, "PRODUCTS OF INERTIA")
              .put(28, "ABOUT ORIGIN")
              .put(57, "ABOUT CENTER OF MASS")
              .str());
  const char* prod[3] = {"IXY =", "IYZ =", "IXZ ="};
  // The order is XY, YZ, XZ, unlike the members of MassProps. Labels and both arrays must stay in
  // step, as out.product takes the same order. The recorded field starts in column 57 here, one to
  // the right of the moments.
  const double cm_p[3] = {cm.jxy, cm.jyz, cm.jxz}, o_p[3] = {o.jxy, o.jyz, o.jxz};
  for (int d = 0; d < 3; ++d) {
    double ignored;
    p.add(Line()
              .put(22, prod[d])
              .put(28, field12(o_p[d], &ignored))
              .put(50, prod[d])
              .put(57, field12(cm_p[d], &out.product[d]))
              .str());
  }

  const int n = static_cast<int>(k.rows());
  if (noise) {
    p.add("");
    p.add(" *** STIFFNESS MATRIX OF THE MASTER DEGREES OF FREEDOM (CONDENSED) ***");
    p.add(Line()
              .put(2, "MATRIX ORDER =")
              .put(17, int_field(n, 5))
              .put(25, "PRINTED BY ROWS, 4 TERMS PER LINE")
              .str());
  }
  // Replaces any earlier matrix and gives it its full size, since the entries below are stored by
  // index.
  out.k.assign(n, std::vector<double>(n, 0.0));
  for (int r = 0; r < n; ++r) {
    // Row index 7 is headed by row number 8, the second node (7 / 6 = 1) and UY (7 % 6 = 1).
    if (noise) {
      p.add("");
      p.add(Line()
                .put(2, "ROW")
                .put(6, int_field(r + 1, 5))
                .put(14, "NODE")
                .put(19, int_field(nodeno[r / 6], 7))
                .put(29, kDof[r % 6])
                .str());
      // Now and then the row number alone: a line with one index only.
      if (rng.chance(0.1)) p.add(int_field(r + 1, 5));
    }
    // Four pairs of 5 + 15 columns make a line of 80. With n = 6 a row takes two lines, columns 1
    // to 4 and 5 to 6.
    for (int c0 = 0; c0 < n; c0 += 4) {
      // Tested before each line of terms, so a page header can fall in the middle of a row.
      if (p.page_full()) p.page_break(true);
      std::string line;
      for (int c = c0; c < c0 + 4 && c < n; ++c) {
        // Both forms are 15 wide, so the choice changes the digits but not the columns.
        const std::string v =
            p.full_digits() ? full_exp_field(k(r, c), 15) : exp_field(k(r, c), 15, 9);
        out.k[r][c] = value_of(v);
        line += int_field(c + 1, 5) + v;
      }
      p.add(line);
    }
  }
  if (noise) {
    p.add("");
    p.add(" *** END OF MATRIX PRINTOUT ***");
  }
}

}  // namespace listings
