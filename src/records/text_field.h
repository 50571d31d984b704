// Fixed-length, blank-padded text fields of 120 characters (job, directory and
// file names of a run).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kavir {

struct Text120 {
  static constexpr int kLength = 120;
  std::array<char, kLength> c;

  Text120() { c.fill(' '); }
  explicit Text120(std::string_view s) { set(s); }
  // Sets the field: blank-padded, cut after 120 characters.
  void set(std::string_view s) {
    c.fill(' ');
    for (size_t i = 0; i < s.size() && i < c.size(); ++i) c[i] = s[i];
  }
  // All 120 characters.
  std::string_view all() const { return std::string_view(c.data(), c.size()); }
  // The text without its trailing blanks.
  std::string_view trimmed() const {
    size_t n = c.size();
    while (n > 0 && c[n - 1] == ' ') --n;
    return std::string_view(c.data(), n);
  }
  bool blank() const { return trimmed().empty(); }
};

}  // namespace kavir
