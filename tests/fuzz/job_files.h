// The files of a job packed into one fuzz input, and the checks every run of
// a fuzzed job must pass.
//
// A fuzz input is the control file followed by the three FE listings, each
// part after the first introduced by a separator line "%%%%". The parts become
// job.fms, job_m.lis, job_n.lis and job_e.lis of an in-memory disk; missing
// parts are missing files.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/kavir.h"
#include "optimize/glpk_solver.h"
#include "run/platform_memory.h"

namespace kavir::fuzz {

inline void load_job(std::string_view in, MemoryDisk& disk) {
  static const char* const kNames[] = {"job.fms", "job_m.lis", "job_n.lis", "job_e.lis"};
  static constexpr std::string_view kSeparator = "\n%%%%\n";
  for (const char* name : kNames) {
    size_t end = in.find(kSeparator);
    disk.files[name] = std::string(in.substr(0, end));
    if (end == std::string_view::npos) return;
    in.remove_prefix(end + kSeparator.size());
  }
}

// A return code the run may give: the codes of the driver's table, the counts
// above 10 and the optimization's failures.
inline bool known_return_code(int rc) {
  switch (rc) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case -1:
    case -2:
    case -3:
    case -4:
    case -6:
    case -7:
    case -9:
    case -16:
    case -81:
    case 100:
    case -100:
      return true;
    default:
      return rc > 10;
  }
}

// True when a whitespace-separated word of the text is a NaN or an infinity as
// a number formatter would write it.
inline bool holds_non_finite_number(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r')) ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\n' && text[j] != '\r') ++j;
    std::string w = text.substr(i, j - i);
    if (!w.empty() && (w[0] == '-' || w[0] == '+')) w.erase(0, 1);
    for (char& c : w) c = static_cast<char>(c | 0x20);
    if (w == "nan" || w == "inf" || w == "infinity" || w == "-nan") return true;
    i = j;
  }
  return false;
}

// Runs the whole job and aborts (a fuzz finding) when the run breaks a rule:
// an unknown return code, a return-code file that does not hold it, a listing
// that does not end with the return-code line, or a non-finite number in a
// file the run wrote.
inline void run_and_check(std::string_view in) {
  MemoryDisk disk;
  load_job(in, disk);
  MemoryConsole console;
  FixedClock clock;
  clock.value = DateTime{2026, 12, 16, 12, 0, 0};
  std::vector<std::string> args = {"job"};
  Platform platform{disk, console, clock, args};
  GlpkSolver solver;
  const int rc = KAVIR(platform, solver);
  if (!known_return_code(rc)) std::abort();
  if (disk.files["job.err"] != " " + std::to_string(rc) + "\n") std::abort();
  const std::string& lst = disk.files["job.lst"];
  const std::string tail = std::to_string(rc) + "  )\n";
  if (lst.size() < tail.size() || lst.compare(lst.size() - tail.size(), tail.size(), tail) != 0)
    std::abort();
  for (const char* ext : {"dat", "vpr", "mdl", "_c_"}) {
    auto it = disk.files.find(std::string("job.") + ext);
    if (it != disk.files.end() && holds_non_finite_number(it->second)) std::abort();
  }
}

}  // namespace kavir::fuzz
