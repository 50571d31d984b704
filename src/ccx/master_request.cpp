/*
 * Tries the auto form first, then refuses an empty text, then takes a leading digit as a node list
 * and whatever remains as a set name.
 */
#include "ccx/master_request.h"

#include <cctype>

#include "ccx/masters.h"
#include "import/id_ranges.h"

namespace kavir::ccx {

std::string read_master_request(const std::string& text, MasterRequest& out) {
  out = MasterRequest();
  std::string fault;
  if (importer::auto_masters(text, kMaxMasters, out.count, fault)) {
    out.kind = MasterRequest::Kind::kAuto;
    return fault;
  }
  if (text.empty()) return "--masters needs a node set, a list of nodes or auto";
  // The cast is needed because std::isdigit is undefined for negative char values.
  if (std::isdigit(static_cast<unsigned char>(text.front()))) {
    out.kind = MasterRequest::Kind::kNodes;
    out.nodes = text;
    return "";
  }
  out.set = text;
  return "";
}

}  // namespace kavir::ccx
