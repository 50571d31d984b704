// The whole-number options of the importers' command lines (--neig, --kind,
// ...): one reading and one message for both programs.
#pragma once

#include <string>
#include <vector>

namespace kavir::importer {

struct IntOption {
  const char* name;
  int* value;
  int lo, hi;
};

// When argv[i] names one of the options: its value argv[i + 1] stored and i
// moved past it (true), or fault set to what is wrong with it (true, fault
// not empty). False when argv[i] is none of them.
bool read_int_option(const std::vector<IntOption>& options, int argc, char** argv, int& i,
                     std::string& fault);

}  // namespace kavir::importer
