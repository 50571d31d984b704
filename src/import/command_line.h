// What the importers' command lines share: the whole-number options (--neig,
// --kind, ...) with one reading and one message, the lines of the usage text
// that describe the options of the kavir run, and the message for a wrong
// command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/job_files.h"
#include "import/rigid_decision.h"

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

// The options of the kavir run that both importers take: --neig, --kind,
// --norm, --mbscode, --nstep, --nvar, stored into run.
std::vector<IntOption> run_options(RunOptions& run);

// The usage lines of the run options, and those of --help and --version with
// the exit status: the option names from column 3, what they do from column
// `text` (1-based), each line ended by "\n".
std::string run_options_usage(int text);
std::string closing_usage(int text);

// --free or --supported into support (true), with fault set when the other
// one was given before; false for any other argument.
bool read_support_option(std::string_view argument, Support& support, std::string& fault);

// The usage lines of --free and --supported.
std::string support_usage(int text);

// When the argument asks for help or the version (-h, --help, --version):
// prints the usage text or "PROGRAM VERSION" on stdout and returns true.
bool answer_info_option(std::string_view argument, const char* program, const std::string& usage);

// Tells a person what is wrong with the command line of the program and where
// help is (on stderr); returns the exit status 2.
int usage_fault(const char* program, const std::string& what);

}  // namespace kavir::importer
