/*
 * Prints one line per node and appends the number and the coordinates, as read back from their
 * fields, to out. With noise the list gets a heading, repeated after each page break, and one
 * extra node that is printed but not recorded.
 */
#include "fe_listings/fields.h"
#include "fe_listings/listings.h"

namespace listings {

namespace {

// The number stands in columns 3 to 8, and x, y and z start in columns 11, 23 and 35. A null read
// means the printed values are not wanted.
std::string node_line(int number, const Eigen::Vector3d& x, double* read) {
  Line l;
  l.put(3, int_field(number, 6));
  for (int d = 0; d < 3; ++d) {
    const std::string f = real_field(x[d], 12);
    if (read) read[d] = value_of(f);
    l.put(11 + 12 * d, f);
  }
  // The nodal coordinate-system angles, beyond the columns that are read.
  l.put(51, "    0.00     0.00     0.00");
  return l.str();
}

void heading(Printout& p) {
  p.add(Line()
            .put(5, "NODE")
            .put(16, "X")
            .put(28, "Y")
            .put(40, "Z")
            .put(55, "THXY")
            .put(64, "THYZ")
            .put(73, "THZX")
            .str());
}

}  // namespace

// pos needs an entry for each number. The vectors in out are appended to, not cleared, so a second
// call with the same out would add to the first list.
void write_node_listing(const std::vector<int>& numbers, const std::vector<Eigen::Vector3d>& pos,
                        const ExtraNode& extra, Printout& p, Printed& out) {
  if (p.noise()) {
    p.page_break(false);
    p.add(" LIST ALL SELECTED NODES.   DSYS=      0");
    p.add("");
    heading(p);
  }
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (p.page_full()) {
      p.page_break(true);
      heading(p);
    }
    double x[3];
    p.add(node_line(numbers[i], pos[i], x));
    out.nodeno.push_back(numbers[i]);
    out.posx.push_back(x[0]);
    out.posy.push_back(x[1]);
    out.posz.push_back(x[2]);
  }
  if (p.noise()) {
    p.add(node_line(extra.number, extra.pos, nullptr));
    p.add("");
    p.add(" *** END OF NODE LIST ***");
  }
}

}  // namespace listings
