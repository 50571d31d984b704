// The machine-readable result of a run (JOB.json): one JSON document for every
// run, successful or not, so that a script reads one file in every case.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "modal/modal_check.h"
#include "optimize/quantity_bands.h"
#include "run/asterisk_fields.h"
#include "run/model_data.h"

namespace kavir {

// Where a run stopped: the stage that failed with its status and unit, and
// the failure in words (the message on the console).
struct RunFailure {
  std::string stage;  // "input", "optimization" or "output"
  int status = 0;
  int unit = 0;
  std::string message = {};  // English; "" gives a text formed from stage, status and unit
  std::string file = {};     // the file at fault; "" when none
  int line = 0;              // the last line read of it when it ended early; 0 when none
  std::string reason = {};   // the system's reason; "" when none
  // Files of the job that this run would have replaced and that are still
  // those of an earlier run.
  std::vector<std::string> earlier_files = {};
};

// A successful run: parameters as used, targets, achieved values with the
// bands the fit allowed them (bands, at EPSEND), the eps of every pass, the
// bodies and the dynamic check. to_check: the optimization marked the
// results for checking (the report's warning heading).
nlohmann::json success_result(const ModelStore& S, const CommonArea& C, const QuantityBands& bands,
                              const DynamicCheck& check, const std::string& job, int return_code,
                              bool to_check);

// A failed run: the return code and the failure, nothing else.
nlohmann::json failure_result(const RunFailure& failure, const std::string& job, int return_code,
                              const SolverCounts& solver = {});

// The output files with fields written as asterisks: per file its name
// (null for the listing on the screen), the line of the first such field,
// what it holds and how many fields there are.
nlohmann::json asterisk_list(const std::vector<AsteriskFields>& files);

// German text of a failed run's return code: what failed, as the README's
// table of return codes says it.
std::string failure_text(int return_code);

// English message of a failure: its own, else one formed from stage, status
// and unit.
std::string failure_message(const RunFailure& failure);

// The document as UTF-8 text (two-space indent, final line end). Never throws.
std::string json_text(const nlohmann::json& result);

}  // namespace kavir
