// Names of the fitted quantities, the same in the report's mass table and in
// JOB.json: 1..10 the global mass properties, 10+k the modal mass of
// eigenvector k.
#pragma once

#include <string>
#include <string_view>

namespace kavir {

// The report's four-character cells of the global quantities 1..10; a
// quantity's name is its cell without the blanks.
inline constexpr const char* kGlobalQuantityCell[10] = {" M  ", "S_x ", "S_y ", "S_z ", "J_xx",
                                                        "J_yy", "J_zz", "J_xy", "J_xz", "J_yz"};

// The modal mass of eigenvector k is written "mue(k)".
inline constexpr const char* kModalQuantityOpen = "mue(";
inline constexpr const char* kModalQuantityClose = ")";

// The name of quantity k: "M", "S_x", ..., "J_yz", then "mue(k-10)".
inline std::string quantity_name(int k) {
  if (k >= 1 && k <= 10) {
    std::string_view cell = kGlobalQuantityCell[k - 1];
    const size_t first = cell.find_first_not_of(' ');
    const size_t last = cell.find_last_not_of(' ');
    return std::string(cell.substr(first, last - first + 1));
  }
  return kModalQuantityOpen + std::to_string(k - 10) + kModalQuantityClose;
}

}  // namespace kavir
