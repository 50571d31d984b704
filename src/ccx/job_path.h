// The parts of JOB, the CalculiX job as the command line names it (folder and
// base name, without extension): its name alone, for messages, and the
// folder where its files and the kavir job's lie.
#pragma once

#include <string>

#include "run/fnme.h"

namespace kavir::ccx {

// JOB without its folder: "model" of "runs/model".
inline std::string job_base(const std::string& job) {
  return job.substr(directory_part(job).size());
}

// The folder of JOB as it is written, without a closing separator: "runs" of
// "runs/model", "" for a job in the current folder. A root keeps its
// separator ("/" of "/model", "C:\" of "C:\model").
inline std::string job_folder(const std::string& job) {
  std::string d = directory_part(job);
  const auto drive_root = [&d] { return d.size() == 3 && d[1] == ':'; };
  while (d.size() > 1 && is_dir_separator(d.back()) && !drive_root()) d.pop_back();
  return d;
}

}  // namespace kavir::ccx
