// The second FE result listing: node numbers and coordinates.
#include <vector>

#include "input/fe_listings.h"
#include "input/listing_lines.h"
#include "records/layout.h"

namespace kavir {

bool read_nodes(Io& io, int unit, int N, Vec<int, kMaxBodies>& NODENO,
                Vec<double, kMaxBodies>& POSX, Vec<double, kMaxBodies>& POSY,
                Vec<double, kMaxBodies>& POSZ, int* at) {
  static const Layout kNode = must_parse("(2X,I6,2X,3E12.0)");
  std::vector<Field> v;
  // The bodies take the nodes in listing order; lines with a node number of
  // 0 or below are passed over.
  for (int i = 1; i <= N; ++i) {
    if (at) *at = i;
    if (!next_readable(io, unit, kNode, v, [](const auto& f) { return f[0].i > 0; })) return false;
    NODENO(i) = static_cast<int>(v[0].i);
    POSX(i) = v[1].r;
    POSY(i) = v[2].r;
    POSZ(i) = v[3].r;
  }
  return true;
}

}  // namespace kavir
