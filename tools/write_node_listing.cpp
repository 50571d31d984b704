/*
 * Prints the frame's nodes as a fixed-column table and appends each node's number and coordinates
 * to parallel vectors. The coordinates are read back from the printed fields, so the collected
 * values carry the listing's rounding, not the frame's full precision.
 */
#include "fields.h"
#include "listings.h"

namespace genjob {

namespace {

std::string node_line(int number, const Eigen::Vector3d& x, double* read) {
  Line l;
  l.put(3, int_field(number, 6));
  for (int d = 0; d < 3; ++d) {
    const std::string f = real_field(x[d], 12);
    if (read) read[d] = value_of(f);
    // The three fields start at columns 11, 23 and 35.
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

void write_node_listing(const Frame& f, Printout& p, Printed& out) {
  if (p.noise()) {
    p.page_break(false);
    p.add(" LIST ALL SELECTED NODES.   DSYS=      0");
    p.add("");
    heading(p);
  }
  for (int i = 0; i < f.nodes(); ++i) {
    if (p.page_full()) {
      p.page_break(true);
      heading(p);
    }
    double x[3];
    p.add(node_line(f.node_number[i], f.pos[i], x));
    out.nodeno.push_back(f.node_number[i]);
    out.posx.push_back(x[0]);
    out.posy.push_back(x[1]);
    out.posz.push_back(x[2]);
  }
  if (p.noise()) {
    // This node appears in the text only: the null pointer skips the read-back and nothing is
    // appended to out.
    p.add(node_line(f.unused_node_number, f.unused_node_pos, nullptr));
    p.add("");
    p.add(" *** END OF NODE LIST ***");
  }
}

}  // namespace genjob
