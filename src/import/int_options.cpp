#include "import/int_options.h"

#include <charconv>
#include <string_view>

namespace kavir::importer {

namespace {

bool to_int(std::string_view s, int& v) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

bool read_int_option(const std::vector<IntOption>& options, int argc, char** argv, int& i,
                     std::string& fault) {
  const std::string_view a = argv[i];
  for (const IntOption& o : options) {
    if (a != o.name) continue;
    if (i + 1 >= argc) {
      fault = std::string(o.name) + " needs a value";
      return true;
    }
    int v = 0;
    if (!to_int(argv[i + 1], v) || v < o.lo || v > o.hi) {
      fault = std::string(o.name) + " takes a whole number from " + std::to_string(o.lo) + " to " +
              std::to_string(o.hi) + ", not '" + argv[i + 1] + "'";
      return true;
    }
    *o.value = v;
    ++i;
    return true;
  }
  return false;
}

}  // namespace kavir::importer
