// kavir-ccx JOB: makes a kavir job from a CalculiX model. Reads JOB.inp (the
// masters: rigid bodies with REF NODE and ROT NODE, or nodes with patches
// that the importer builds and chooses), JOB.dat (the mass
// summary), JOB.sti, JOB.mas and JOB.dof (the matrices), condenses the model
// onto the masters and writes the three FE listings and the control file of
// the kavir job JOB_kavir (--job NAME), whose names CalculiX never uses.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ccx/import_error.h"
#include "ccx/import_job.h"
#include "import/command_line.h"
#include "run/fnme.h"

namespace {

std::string usage() {
  // What is this program's own, then the options of the kavir run and the
  // closing lines that both importers share.
  const std::string text =
      "Usage: kavir-ccx [options] [--] JOB\n"
      "\n"
      "Makes a kavir job from the CalculiX model JOB.inp: reads the deck, the mass\n"
      "summary JOB.dat and the matrices JOB.sti, JOB.mas, JOB.dof that ccx -i JOB\n"
      "writes, condenses the model onto the masters (the *RIGID BODY cards with\n"
      "REF NODE and ROT NODE), and writes NAME_m.lis, NAME_n.lis, NAME_e.lis,\n"
      "NAME.fms and the summary JOB_ccx.json. Then kavir NAME runs the fit.\n"
      "\n"
      "  --job NAME       the kavir job's name (default JOB_kavir); never JOB itself,\n"
      "                   whose .dat is CalculiX's\n"
      "  --masters NSET   only the rigid bodies whose REF NODE is in node set NSET\n"
      "  --masters auto[:N]  on a deck without *RIGID BODY cards: choose N masters\n"
      "                   (default: the fewest, at most 50, that keep the first 10\n"
      "                   elastic frequencies within 2 %), each a node with its\n"
      "                   neighbours as a rigid patch; writes them as cards to\n"
      "                   NAME_masters.inp\n"
      "  --masters NODES  the same at the nodes named (ids and ranges, 101,200-210)\n"
      "  --renumber       number the job's nodes 1..N in the masters' order (done\n"
      "                   anyway for a REF NODE above 999999); the summary maps them\n" +
      kavir::importer::run_options_usage(20) +
      "  --no-full        do not compute the whole model's frequencies\n"
      "  --full-limit N   compute them only up to N degrees of freedom (default 200000)\n" +
      kavir::importer::support_usage(20) + kavir::importer::closing_usage(20);
  return text;
}

int bad_usage(const std::string& what) {
  return kavir::importer::usage_fault("kavir-ccx", what);
}

}  // namespace

int main(int argc, char** argv) {
  kavir::ccx::ImportOptions opt;
  std::string job;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (options_end || a.empty() || a[0] != '-' || a == "-") {
      if (!job.empty()) return bad_usage("more than one job name");
      job = a;
      continue;
    }
    if (a == "--") {
      options_end = true;
      continue;
    }
    if (kavir::importer::answer_info_option(a, "kavir-ccx", usage())) return 0;
    if (a == "--no-full") {
      opt.full = false;
      continue;
    }
    std::vector<kavir::importer::IntOption> ints = kavir::importer::run_options(opt.run);
    ints.push_back({"--full-limit", &opt.full_limit, 0, 2000000000});
    std::string fault;
    if (kavir::importer::read_support_option(a, opt.support, fault)) {
      if (!fault.empty()) return bad_usage(fault);
      continue;
    }
    if (kavir::importer::read_int_option(ints, argc, argv, i, fault)) {
      if (!fault.empty()) return bad_usage(fault);
      continue;
    }
    if (a == "--renumber") {
      opt.renumber = true;
      continue;
    }
    if (a == "--masters") {
      if (i + 1 >= argc) return bad_usage("--masters needs a node set, a list of nodes or auto");
      const std::string masters_fault = kavir::ccx::read_master_request(argv[++i], opt.masters);
      if (!masters_fault.empty()) return bad_usage(masters_fault);
      continue;
    }
    if (a == "--job") {
      if (i + 1 >= argc) return bad_usage("--job needs a name");
      opt.name = argv[++i];
      continue;
    }
    return bad_usage("unknown option " + std::string(a));
  }
  if (job.empty()) return bad_usage("no job name");
  // A job given with the deck's extension means the same job.
  if (job.size() > 4 && job.compare(job.size() - 4, 4, ".inp") == 0) job.resize(job.size() - 4);
  opt.job = job;
  try {
    const kavir::ccx::ImportSummary s = kavir::ccx::import_job(opt);
    for (const std::string& l : kavir::ccx::summary_lines(s)) std::printf("%s\n", l.c_str());
    for (const std::string& l : kavir::importer::next_step_lines(s.name, kavir::folder_of(job)))
      std::printf("%s\n", l.c_str());
  } catch (const kavir::ccx::ImportError& e) {
    std::fprintf(stderr, "kavir-ccx: %s: %s\n", job.c_str(), e.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "kavir-ccx: %s: out of memory\n", job.c_str());
    return 1;
  }
  return 0;
}
