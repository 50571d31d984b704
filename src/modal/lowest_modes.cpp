#include "modal/lowest_modes.h"

#include <algorithm>
#include <atomic>

#include "modal/lowest_modes_full.h"
#include "modal/lowest_modes_partial.h"

namespace kavir {
namespace {

std::atomic<ModesPath> chosen_path{ModesPath::kPartial};

// Empty when K and the blocks can be used; else the German fault.
std::string input_fault(const Eigen::MatrixXd& K, const std::vector<Block6>& blocks) {
  const int n = 6 * static_cast<int>(blocks.size());
  if (n == 0 || K.rows() != n || K.cols() != n) return "Keine Freiheitsgrade";
  if (!K.allFinite()) return "Steifigkeitsmatrix nicht endlich";
  for (size_t b = 0; b < blocks.size(); ++b) {
    // A block with a value that is not finite can pass the factorisation
    // (NaN compares false with 0), so it is refused first.
    const bool finite = blocks[b].allFinite();
    if (!finite || Eigen::LLT<Block6>(blocks[b]).info() != Eigen::Success)
      return "Massenmatrix von Koerper " + std::to_string(b + 1) + " nicht positiv definit";
  }
  return {};
}

Modes refused(std::string fault) {
  Modes out;
  out.fault = std::move(fault);
  return out;
}

}  // namespace

void set_modes_path(ModesPath path) {
  chosen_path = path;
}

Modes lowest_modes(const Eigen::MatrixXd& K, const std::vector<Block6>& blocks, int count) {
  std::string fault = input_fault(K, blocks);
  if (!fault.empty()) return refused(std::move(fault));
  const int n = static_cast<int>(K.rows());
  count = std::clamp(count, 0, n);
  if (chosen_path == ModesPath::kPartial && partial_pays(n, count)) {
    Modes partial = partial_modes(K, blocks, count);
    if (partial.ok) return partial;
  }
  return full_modes(K, blocks, count);
}

Modes lowest_modes_full(const Eigen::MatrixXd& K, const std::vector<Block6>& blocks, int count) {
  std::string fault = input_fault(K, blocks);
  if (!fault.empty()) return refused(std::move(fault));
  return full_modes(K, blocks, std::clamp(count, 0, static_cast<int>(K.rows())));
}

}  // namespace kavir
