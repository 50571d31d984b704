// kavir-nastran PUNCH BULK...: makes a kavir job from a Nastran model. Reads
// the a-set's stiffness and mass matrices (DMIG cards of the punch file,
// KAAX and MAAX by default) and the grids of the bulk data, condenses the
// a-set onto the masters and writes the three FE listings and the control
// file of the kavir job PUNCH_kavir (--job NAME), whose names Nastran never
// uses.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "import/command_line.h"
#include "import/job_name.h"
#include "nastran/import_error.h"
#include "nastran/import_job.h"
#include "run/fnme.h"

namespace {

std::string usage() {
  // What is this program's own, then the options of the kavir run and the
  // closing lines that both importers share.
  const std::string text =
      "Usage: kavir-nastran [options] [--] PUNCH [BULK...]\n"
      "\n"
      "Makes a kavir job from a Nastran model: reads the a-set's stiffness and mass\n"
      "matrices from the DMIG cards of the punch file PUNCH and the grids and\n"
      "coordinate systems of the bulk data BULK (without BULK, of PUNCH itself, as\n"
      "an external superelement's punch holds them), condenses the a-set onto the\n"
      "masters (grids with their six degrees of freedom), and writes NAME_m.lis,\n"
      "NAME_n.lis, NAME_e.lis, NAME.fms and the summary NAME_nastran.json beside\n"
      "PUNCH. Then kavir NAME runs the fit.\n"
      "\n"
      "  --job NAME          the kavir job's name (default PUNCH_kavir); never the\n"
      "                      name of the Nastran job, whose files kavir's would replace\n"
      "  --matrices K,M      the DMIG matrices to read (default KAAX,MAAX, else the\n"
      "                      one stiffness and mass matrix of a BEGIN SUPER section)\n"
      "  --masters GRIDS     the master grids, e.g. 10,20-25 (default: every grid of\n"
      "                      the a-set, at most 50)\n"
      "  --masters auto[:N]  choose N master grids of the a-set (default: the fewest,\n"
      "                      at most 50, that keep the a-set's first 10 elastic\n"
      "                      frequencies within 2 %)\n"
      "  --renumber          number the job's nodes 1..N in the masters' order (done\n"
      "                      anyway for a grid id above 999999); the summary maps them\n"
      "  --mass-summary FILE the mass summary of a supported model (mass, cog, inertia)\n" +
      kavir::importer::run_options_usage(23) + kavir::importer::support_usage(23) +
      kavir::importer::closing_usage(23);
  return text;
}

int bad_usage(const std::string& what) {
  return kavir::importer::usage_fault("kavir-nastran", what);
}

// "K,M": two matrix names of up to eight characters.
bool matrix_names(std::string_view v, kavir::nastran::MatrixNames& names) {
  const size_t comma = v.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string_view k = v.substr(0, comma), m = v.substr(comma + 1);
  auto name_ok = [](std::string_view n) {
    if (n.empty() || n.size() > 8) return false;
    for (char c : n)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
  };
  if (!name_ok(k) || !name_ok(m)) return false;
  names.stiffness = k;
  names.mass = m;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  kavir::nastran::ImportOptions opt;
  std::vector<std::string> files;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (options_end || a.empty() || a[0] != '-' || a == "-") {
      files.emplace_back(a);
      continue;
    }
    if (a == "--") {
      options_end = true;
      continue;
    }
    if (kavir::importer::answer_info_option(a, "kavir-nastran", usage())) return 0;
    const std::vector<kavir::importer::IntOption> ints = kavir::importer::run_options(opt.run);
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
      if (i + 1 >= argc) return bad_usage("--masters needs a list of grids");
      opt.masters = argv[++i];
      if (opt.masters.empty()) return bad_usage("--masters needs a list of grids");
      continue;
    }
    if (a == "--matrices") {
      if (i + 1 >= argc) return bad_usage("--matrices needs two matrix names, K,M");
      opt.matrices_given = true;
      if (!matrix_names(argv[i + 1], opt.matrices))
        return bad_usage("--matrices takes two matrix names K,M of up to 8 letters, not '" +
                         std::string(argv[i + 1]) + "'");
      ++i;
      continue;
    }
    if (a == "--mass-summary") {
      if (i + 1 >= argc) return bad_usage("--mass-summary needs a file");
      opt.mass_summary = argv[++i];
      continue;
    }
    if (a == "--job") {
      if (i + 1 >= argc) return bad_usage("--job needs a name");
      opt.name = argv[++i];
      continue;
    }
    return bad_usage("unknown option " + std::string(a));
  }
  if (files.empty()) return bad_usage("no punch file");
  opt.punch = files[0];
  opt.bulk.assign(files.begin() + 1, files.end());
  try {
    const kavir::nastran::ImportSummary s = kavir::nastran::import_job(opt);
    for (const std::string& l : kavir::nastran::summary_lines(s)) std::printf("%s\n", l.c_str());
    for (const std::string& l :
         kavir::importer::next_step_lines(s.name, kavir::folder_of(opt.punch)))
      std::printf("%s\n", l.c_str());
  } catch (const kavir::nastran::ImportError& e) {
    // A message that names a file (the punch file with its line, the mass
    // summary) stands as it is; the others are about the punch file's model.
    const std::string what = e.what();
    if (what.rfind(files[0], 0) == 0)
      std::fprintf(stderr, "kavir-nastran: %s\n", what.c_str());
    else
      std::fprintf(stderr, "kavir-nastran: %s: %s\n", files[0].c_str(), what.c_str());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "kavir-nastran: %s: out of memory\n", files[0].c_str());
    return 1;
  }
  return 0;
}
