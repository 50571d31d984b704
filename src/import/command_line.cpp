/*
 * Reads options one argument at a time and builds the matching usage text. The option readers
 * share a convention: false means the argument is not theirs and the caller can try the next
 * reader, true means it was recognised, and a non-empty fault then says what is wrong. They do not
 * clear fault, so it must be empty on entry.
 */
#include "import/command_line.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "kavir_version.h"

namespace kavir::importer {

namespace {

// The whole text must be a number: "12x", "+5", " 5", an empty string and a value too large for
// int are refused.
bool to_int(std::string_view s, int& v) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}

// "  NAME" padded so that what it does starts in column text.
std::string usage_line(std::string_view name, std::string_view what, int text) {
  // With text = 18, "  --neig N" is 10 characters long and gets 7 blanks, so the description
  // starts in column 18. A name that reaches the column gets a single blank instead.
  std::string line = "  " + std::string(name);
  const size_t at = static_cast<size_t>(text > 1 ? text - 1 : 0);
  line.append(line.size() < at ? at - line.size() : 1, ' ');
  return line + std::string(what) + "\n";
}

}  // namespace

// argv[i] must exist. On a fault neither the target nor i changes.
bool read_int_option(const std::vector<IntOption>& options, int argc, char** argv, int& i,
                     std::string& fault) {
  const std::string_view a = argv[i];
  for (const IntOption& o : options) {
    if (a != o.name) continue;
    if (i + 1 >= argc) {
      fault = std::string(o.name) + " needs a value";
      return true;
    }
    int v = 0;
    // Both bounds are allowed values. The next argument is taken as the value even when it starts
    // with a dash, which lets "--kind -2" work, while "--neig --kind" is reported as a bad number.
    if (!to_int(argv[i + 1], v) || v < o.lo || v > o.hi) {
      fault = std::string(o.name) + " takes a whole number from " + std::to_string(o.lo) + " to " +
              std::to_string(o.hi) + ", not '" + argv[i + 1] + "'";
      return true;
    }
    *o.value = v;
    // i ends on the value itself, so the caller's loop still has to step once more.
    ++i;
    return true;
  }
  return false;
}

// The entries point into run, so run must outlive the list.
std::vector<IntOption> run_options(RunOptions& run) {
  return {
      {"--neig", &run.neig, 0, 10},      {"--kind", &run.kind, -2, 2},
      {"--norm", &run.norm, -999, 9999}, {"--mbscode", &run.mbscode, -999, 9999},
      {"--nstep", &run.nstep, 1, 1000},  {"--nvar", &run.nvar, 0, 1000},
  };
}

std::string run_options_usage(int text) {
  return usage_line("--neig N", "eigenvectors to fit (default: min(10, elastic modes))", text) +
         usage_line("--kind K", "kind of computation, -2..2 (default 2)", text) +
         usage_line("--norm N", "NORM of the control record (default 0: unit modal mass)", text) +
         usage_line("--mbscode C", "MBS input language: 0, 1 or -1 (default -1, both)", text) +
         usage_line("--nstep N", "eps steps per pass (default 10)", text) +
         usage_line("--nvar N", "variation passes (default 0)", text);
}

bool read_support_option(std::string_view argument, Support& support, std::string& fault) {
  Support said;
  if (argument == "--free")
    said = Support::kFree;
  else if (argument == "--supported")
    said = Support::kSupported;
  else
    return false;
  // Giving the same option twice is accepted. On a conflict the later one is still stored, so the
  // caller must look at fault.
  if (support != Support::kFromData && support != said)
    fault = "--free and --supported exclude each other";
  support = said;
  return true;
}

std::string support_usage(int text) {
  return usage_line("--free", "modes the data cannot tell from zero are rigid-body modes", text) +
         usage_line("--supported", "... they are elastic modes", text);
}

// The status 2 named here is what usage_fault returns; the two must agree.
std::string closing_usage(int text) {
  return usage_line("-h, --help", "show this text", text) +
         usage_line("    --version", "show the program version", text) +
         "\n"
         "Exit status: 0 on success, 1 when the model cannot be imported (nothing is\n"
         "written then), 2 for a wrong command line.\n";
}

// Prints but does not end the program; on true the caller has to stop.
bool answer_info_option(std::string_view argument, const char* program, const std::string& usage) {
  if (argument == "-h" || argument == "--help") {
    std::fputs(usage.c_str(), stdout);
    return true;
  }
  if (argument == "--version") {
    std::printf("%s %s\n", program, KAVIR_VERSION);
    return true;
  }
  return false;
}

// Returns the status instead of exiting, so a caller can pass it straight on from main.
int usage_fault(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  std::fprintf(stderr, "Try '%s --help'.\n", program);
  return 2;
}

}  // namespace kavir::importer
