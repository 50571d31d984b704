#include "ccx/rigid_cards.h"

#include <cstdio>

namespace kavir::ccx {

std::vector<std::string> rigid_body_cards(const std::vector<Master>& masters,
                                          const std::string& about) {
  std::vector<std::string> l;
  l.push_back(kCardsStamp);
  l.push_back("** " + about);
  l.push_back("** Paste into the model part of the deck, before the first *STEP.");
  l.push_back("** The nodes below are new: each carries its master's rotations.");
  l.push_back("*NODE");
  for (const Master& m : masters) {
    // ccx reads at most 20 characters a number: 14 significant digits fit.
    char buf[128];
    std::snprintf(buf, sizeof buf, "%d, %.14g, %.14g, %.14g", m.rot_node, m.pos.x(), m.pos.y(),
                  m.pos.z());
    l.push_back(buf);
  }
  for (const Master& m : masters) {
    l.push_back("*NSET, NSET=" + m.set);
    // The patch without the master node, which is the REF NODE.
    std::string line;
    int on_line = 0;
    for (size_t k = 1; k < m.patch.size(); ++k) {
      line += (on_line == 0 ? "" : ", ") + std::to_string(m.patch[k]);
      if (++on_line == 8) {
        l.push_back(line);
        line.clear();
        on_line = 0;
      }
    }
    if (!line.empty()) l.push_back(line);
    l.push_back("*RIGID BODY, NSET=" + m.set + ", REF NODE=" + std::to_string(m.ref_node) +
                ", ROT NODE=" + std::to_string(m.rot_node));
  }
  return l;
}

}  // namespace kavir::ccx
