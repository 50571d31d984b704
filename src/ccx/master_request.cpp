#include "ccx/master_request.h"

#include <cctype>

#include "ccx/masters.h"
#include "ccx/text_number.h"

namespace kavir::ccx {

std::string read_master_request(const std::string& text, MasterRequest& out) {
  out = MasterRequest();
  std::string head;
  for (size_t i = 0; i < text.size() && i < 4; ++i)
    head += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  if (head == "auto" && (text.size() == 4 || text[4] == ':')) {
    out.kind = MasterRequest::Kind::kAuto;
    if (text.size() == 4) return "";
    int n = 0;
    if (!parse_int(text.substr(5), n) || n < 1 || n > kMaxMasters)
      return "--masters auto:N needs a whole number N from 1 to " + std::to_string(kMaxMasters) +
             ", not '" + text.substr(5) + "'";
    out.count = n;
    return "";
  }
  if (text.empty()) return "--masters needs a node set, a list of nodes or auto";
  if (std::isdigit(static_cast<unsigned char>(text.front()))) {
    out.kind = MasterRequest::Kind::kNodes;
    out.nodes = text;
    return "";
  }
  out.set = text;
  return "";
}

}  // namespace kavir::ccx
