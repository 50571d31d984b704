// kavir JOB: fits a lumped-mass multibody model to the modal results of a
// finite-element model. Without an argument the job name is asked for.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "driver/exit_status.h"
#include "driver/kavir.h"
#include "kavir_version.h"
#include "optimize/glpk_solver.h"
#include "run/platform.h"

namespace {

void usage() {
  std::printf(
      "Usage: kavir [JOB]\n"
      "\n"
      "Runs the job JOB: reads JOB.fms (or JOB.oma) and the FE result listings it\n"
      "names, fits the lumped bodies and writes the listing JOB.lst, the return\n"
      "code JOB.err and the MBS input files the control record asks for.\n"
      "Without JOB the job name is asked for and the listing goes to the screen.\n"
      "The return code of the run is the last line of the listing and the content\n"
      "of JOB.err. The exit status is 0, unless the environment holds\n"
      "KAVIR_EXIT_STATUS=1: then it is 0 for return code 0, 1 for an input that\n"
      "ends early or counts out of range, 2 for a file that cannot be named,\n"
      "opened or created, and 3 for a failed fit.\n"
      "\n"
      "  -h, --help     show this text\n"
      "      --version  show the program version\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args.size() % 10 != 0) {
    std::string_view a = args[0];
    if (a == "-h" || a == "--help") {
      usage();
      return 0;
    }
    if (a == "--version") {
      std::printf("kavir %s\n", KAVIR_VERSION);
      return 0;
    }
  }
  kavir::RealDisk disk;
  kavir::RealConsole console;
  kavir::SystemClock clock;
  kavir::Platform platform{disk, console, clock, args};
  kavir::GlpkSolver solver;
  const int return_code = kavir::KAVIR(platform, solver);
  // The exit status is 0 unless the environment asks for one that tells
  // failure (KAVIR_EXIT_STATUS=1): the command line's rules stay as they are.
  return kavir::exit_status_wanted(std::getenv("KAVIR_EXIT_STATUS"))
             ? kavir::exit_status(return_code)
             : 0;
}
