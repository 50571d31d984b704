/*
 * Prints the eigenvalues after a FREQ marker and the eigenvectors after a VECT marker, both
 * through five_per_line, which also returns the values as they read from the text. Those go to
 * out.omega2 and out.eigvec. Noise puts further markers, headings and page headers around them
 * without changing the columns of the data lines.
 */
#include <cmath>
#include <cstdio>

#include "fe_listings/fields.h"
#include "fe_listings/listings.h"
#include "modal/frequency.h"

namespace listings {

namespace {

// A marker line: "=" in column 8 and one digit in column 16.
std::string marker(const char* word, int digit, const char* text) {
  // digit must be 0 to 9 to stay in one column, and word at most five letters, or "=" overwrites
  // its end.
  return Line().put(3, word).put(8, "=").put(16, std::to_string(digit)).put(20, text).str();
}

// Values five to a line, each in 14 columns after one blank.
std::vector<std::string> five_per_line(const std::vector<double>& v, std::vector<double>& read,
                                       bool full_digits) {
  // Seven values give two lines, of five and two; a full line is 1 + 5 * 14 = 71 columns. No
  // values give no line. read is emptied first, so it ends up matching v in length and order.
  std::vector<std::string> lines;
  read.clear();
  for (size_t i = 0; i < v.size(); i += 5) {
    std::string line = " ";
    for (size_t j = i; j < i + 5 && j < v.size(); ++j) {
      // Eight digits are the most that 14 columns hold in the classic form with a sign:
      // "-1.2345678E+05".
      const std::string f = full_digits ? full_exp_field(v[j], 14) : exp_field(v[j], 14, 8);
      read.push_back(value_of(f));
      line += f;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

// vec needs at least as many columns as lambda has values. mass_diag needs one entry per row of
// vec, and is used just for the modal masses printed with noise.
void write_mode_listing(const Eigen::VectorXd& lambda, const Eigen::MatrixXd& vec,
                        bool unit_modal_mass, const Eigen::VectorXd& mass_diag, Printout& p,
                        Rng& rng, Printed& out) {
  const bool noise = p.noise();
  const int neig = static_cast<int>(lambda.size());
  if (noise) {
    p.page_break(false);
    p.add(" *****  INDEX OF DATA SETS ON RESULTS FILE  *****");
    p.add("");
    // The same word and digit as the real vector marker, but ahead of the FREQ line: with noise
    // on, the first VECT line does not start the vectors.
    p.add(marker("VECT", 9, "(MODE SHAPES FOLLOW THE FREQUENCY TABLE)"));
    p.add(marker("LOAD", 1 + rng.below(4), "STEP 1, MODAL ANALYSIS"));
    p.add("");
  }
  p.add(marker("FREQ", 5, "EIGENVALUES (RAD/SEC)**2, LOWEST FIRST"));
  if (noise) {
    Line h;
    // The labels step by 14 columns like the values: "MODE 1" begins in column 7, above the field
    // in columns 2 to 15. They stop at five, the length of one line.
    for (int j = 0; j < std::min(neig, 5); ++j) h.put(7 + 14 * j, "MODE " + std::to_string(j + 1));
    p.add(h.str());
  }
  p.add_all(five_per_line(std::vector<double>(lambda.data(), lambda.data() + neig), out.omega2,
                          p.full_digits()));
  if (noise) {
    p.add("");
    // unit_modal_mass changes just this line; the vectors are printed as passed, without scaling.
    p.add(marker("NORM", unit_modal_mass ? 2 : 3,
                 unit_modal_mass ? "EIGENVECTORS NORMALIZED TO UNIT MODAL MASS"
                                 : "EIGENVECTORS SCALED TO LARGEST COMPONENT 1"));
  }
  p.add(marker("VECT", 9, "MODE SHAPES, 6 DOF PER MASTER NODE"));
  const int n = static_cast<int>(vec.rows());
  out.eigvec.assign(neig, {});
  for (int j = 0; j < neig; ++j) {
    if (noise) {
      char buf[96];
      std::snprintf(buf, sizeof buf, " VECTOR %3d   FREQUENCY = %12.5f HZ", j + 1,
                    kavir::hz(lambda[j]));
      p.add(buf);
    }
    // Copying n values from data() relies on MatrixXd being stored by columns, which makes a
    // column contiguous.
    std::vector<std::string> lines =
        five_per_line(std::vector<double>(vec.col(j).data(), vec.col(j).data() + n), out.eigvec[j],
                      p.full_digits());
    for (const std::string& l : lines) {
      // The break brings no blank lines, so a blank line among the vectors stays a separator.
      if (p.page_full()) p.page_break(false);
      p.add(l);
    }
    // The separator: blank, or (now and then) the modal mass as a number,
    // which a reader that did not skip the line would take for data.
    if (noise && j % 2 == 1) {
      const Eigen::VectorXd v = vec.col(j);
      p.add(Line()
                .put(2, exp_field(v.dot(mass_diag.cwiseProduct(v)), 14, 8))
                .put(72, "MODAL MASS")
                .str());
    } else {
      p.add("");
    }
  }
  if (noise) {
    p.add(" *** END OF MODE SHAPE PRINTOUT ***");
  }
}

}  // namespace listings
