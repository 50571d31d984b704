#include "free_format.h"

#include <charconv>
#include <cmath>

namespace kavir {

std::string free_real(double v) {
  if (!std::isfinite(v)) return "***";
  if (v == 0.0) return "0.0";  // also for -0.0
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  bool has_point = false, has_exp = false;
  for (char& c : s) {
    if (c == '.') has_point = true;
    if (c == 'e') {
      c = 'E';
      has_exp = true;
    }
  }
  if (!has_point && !has_exp) s += ".0";
  return s;
}

void FreeLine::put_number(const std::string& digits) {
  empty_ = false;
  if (line_.back() != ' ') line_ += ' ';
  line_ += digits;
  after_number_ = true;
}

FreeLine& FreeLine::text(std::string_view piece) {
  empty_ = false;
  if (piece.empty()) return *this;
  if (after_number_ && piece.front() != ' ') line_ += ' ';
  line_ += piece;
  after_number_ = false;
  return *this;
}

FreeLine& FreeLine::num(long long v) {
  put_number(std::to_string(v));
  return *this;
}

FreeLine& FreeLine::num(double v) {
  put_number(free_real(v));
  return *this;
}

}  // namespace kavir
