// Fuzz target: the whole run (input, optimization, report and MBS files) on a
// job with mutated bytes; the seeds are small generated jobs. See job_files.h
// for the packing of the files and the checks.
#include <cstddef>
#include <cstdint>

#include "job_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavir::fuzz::run_and_check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
