#include "import/id_ranges.h"

#include <cctype>
#include <charconv>
#include <string_view>

#include "import/import_error.h"

namespace kavir::importer {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int id_of(std::string_view token, std::string_view item, const std::string& word) {
  const std::string_view t = trimmed(token);
  int v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || v < 1)
    throw ImportError("--masters: '" + std::string(item) + "' is not a " + word +
                      " id (a whole number above 0) or a range A-B");
  return v;
}

}  // namespace

std::vector<IdRange> parse_id_ranges(const std::string& list, const std::string& word) {
  std::vector<IdRange> out;
  std::string_view rest = list;
  if (trimmed(rest).empty()) throw ImportError("--masters: the list of " + word + "s is empty");
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view item = trimmed(rest.substr(0, comma));
    if (item.empty()) throw ImportError("--masters: an empty item in '" + list + "'");
    const size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
      const int g = id_of(item, item, word);
      out.push_back({g, g, true});
    } else {
      const int a = id_of(item.substr(0, dash), item, word),
                b = id_of(item.substr(dash + 1), item, word);
      if (b < a)
        throw ImportError("--masters: the range '" + std::string(item) + "' runs backwards");
      out.push_back({a, b, false});
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

bool auto_masters(const std::string& text, int max, int& count, std::string& fault) {
  count = 0;
  fault.clear();
  std::string head;
  for (size_t i = 0; i < text.size() && i < 4; ++i)
    head += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  if (head != "auto" || (text.size() > 4 && text[4] != ':')) return false;
  if (text.size() == 4) return true;
  const std::string n = text.substr(5);
  int v = 0;
  const auto r = std::from_chars(n.data(), n.data() + n.size(), v);
  if (n.empty() || r.ec != std::errc() || r.ptr != n.data() + n.size() || v < 1 || v > max)
    fault = "--masters auto:N needs a whole number N from 1 to " + std::to_string(max) + ", not '" +
            n + "'";
  else
    count = v;
  return true;
}

}  // namespace kavir::importer
