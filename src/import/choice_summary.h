// What the importers say of masters they built or chose: how, and how well
// the model condensed onto them keeps the FE model's lowest frequencies.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "import/master_pool.h"

namespace kavir::importer {

struct BuiltMasters {
  std::string how;  // "--masters auto", "--masters auto:12", "--masters 101,205"
  ChoiceQuality quality;
  double held_hz = -1.0;   // lowest frequency with the masters held, -1 unknown
  int pool = 0;            // masters the choice started from (0: named)
  bool met = false;        // within kChoiceTarget on the compared modes
  std::string cards_file;  // the masters as deck cards, where the importer writes them
};

// The quality figures: the reference's frequencies against the condensed
// model's, the worst deviation against the target, the held frequency.
std::vector<std::string> quality_lines(const BuiltMasters& b);

// The same for the JSON summary.
nlohmann::json quality_json(const BuiltMasters& b);

// The quality figures of a condensed pair (K, M) against the reference, and
// the held frequency (omega^2, <= 0 when unknown), into b.
void judge_masters(BuiltMasters& b, const Eigen::MatrixXd& K, const Eigen::MatrixXd& M,
                   const ChoiceReference& ref, double held_lambda);

}  // namespace kavir::importer
