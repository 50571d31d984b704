// Free-format lines: a line opens with one blank, text pieces follow one
// another as they are, and each number is set off from its neighbours by a
// blank. A line without items is an empty line.
//
// Numbers: integers in plain decimal digits; reals as the shortest digits that
// read back to the same double, always with a decimal point or an exponent
// ("1.0", "0.001", "1.5E-07", "-12345.678"). A real that is not finite (which
// no stage should ever hand over) is written as "***" so that no NaN or Inf
// text can reach a file. Lines are never continued: one line is one line.
#pragma once

#include <string>
#include <string_view>

namespace kavir {

std::string free_real(double v);

class FreeLine {
 public:
  FreeLine& text(std::string_view piece);
  FreeLine& num(long long v);
  FreeLine& num(int v) { return num(static_cast<long long>(v)); }
  FreeLine& num(double v);
  // The finished line (empty when nothing was added).
  std::string str() const { return empty_ ? std::string() : line_; }

 private:
  void put_number(const std::string& digits);
  std::string line_ = " ";
  bool empty_ = true;
  bool after_number_ = false;
};

}  // namespace kavir
