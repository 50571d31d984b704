/*
 * Judges how well a condensed model keeps the reference frequencies and reports the result as text
 * and as JSON. judge_masters has to run first, because it fills the quality, met and held_hz
 * members that quality_lines and quality_json print.
 */
#include "import/choice_summary.h"

#include <cstdio>

#include "import/job_summary.h"

namespace kavir::importer {

std::vector<std::string> quality_lines(const BuiltMasters& b) {
  std::vector<std::string> l;
  l.push_back("Quality of the masters: lowest elastic frequencies, Hz (" + b.quality.reference +
              " against the condensed model):");
  // condensed_hz must be at least as long as reference_hz. The last column is the signed
  // deviation: 10 Hz against 10.2 Hz gives +2.00 %.
  for (size_t k = 0; k < b.quality.reference_hz.size(); ++k) {
    char buf[160];
    const double f = b.quality.reference_hz[k], c = b.quality.condensed_hz[k];
    // f > 0: the reference's elastic frequencies lie above its rounding.
    std::snprintf(buf, sizeof buf, "  %2zu  %14.6g %14.6g  %+8.2f %%", k + 1, f, c,
                  100.0 * (c - f) / f);
    l.push_back(buf);
  }
  char buf[200];
  // worst and kChoiceTarget are fractions, so a worst of 0.034 prints as 3.40 %.
  std::snprintf(buf, sizeof buf, "  worst deviation %.2f %% (target %.0f %% on the first %d): %s",
                100.0 * b.quality.worst, 100.0 * kChoiceTarget, kComparedModes,
                b.met ? "met" : "not met");
  l.push_back(buf);
  if (b.held_hz > 0.0) {
    std::snprintf(buf, sizeof buf,
                  "  lowest frequency with the masters held: %.6g Hz (the condensed model holds "
                  "up to about half of it)",
                  b.held_hz);
    l.push_back(buf);
  } else {
    l.push_back("  lowest frequency with the masters held: not found");
  }
  return l;
}

// An unknown held frequency becomes null, so the marker -1 does not reach the JSON as a number.
// cards_file is left out.
nlohmann::json quality_json(const BuiltMasters& b) {
  using nlohmann::json;
  return {{"how", b.how},
          {"pool", b.pool},
          {"method", b.quality.method},
          {"reference", b.quality.reference},
          {"reference_hz", b.quality.reference_hz},
          {"condensed_hz", b.quality.condensed_hz},
          {"worst_deviation", b.quality.worst},
          {"target", kChoiceTarget},
          {"met", b.met},
          {"held_hz", b.held_hz > 0.0 ? json(b.held_hz) : json(nullptr)}};
}

// held_lambda is a squared angular frequency; zero or less is stored as -1, the value both reports
// test for.
void judge_masters(BuiltMasters& b, const Eigen::MatrixXd& K, const Eigen::MatrixXd& M,
                   const ChoiceReference& ref, double held_lambda) {
  // The assignment below replaces the whole quality record, so the method, set by the caller, is
  // saved and put back.
  const std::string method = b.quality.method;
  b.quality = judge_condensed(K, M, ref);
  b.quality.method = method;
  // A deviation equal to the target still counts as met.
  b.met = b.quality.worst <= kChoiceTarget;
  b.held_hz = held_lambda > 0.0 ? hz(held_lambda) : -1.0;
}

}  // namespace kavir::importer
