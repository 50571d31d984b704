// kavir JOB: fits a lumped-mass multibody model to the modal results of a
// finite-element model. Without an argument the job name is asked for.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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
      "of JOB.err; the process exit status is always 0.\n"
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
  kavir::KAVIR(platform, solver);
  return 0;
}
