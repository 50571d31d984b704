// kavir-ccx's whole work on one job: read the CalculiX files of JOB, reduce
// the model onto the masters, solve the reduced eigenproblem, write the three
// FE listings and the control file, and describe what was done.
#pragma once

#include <Eigen/Dense>
#include <optional>
#include <string>
#include <vector>

#include "ccx/mass_summary.h"
#include "ccx/master_choice.h"
#include "ccx/master_request.h"
#include "ccx/masters.h"
#include "import/choice_summary.h"
#include "import/job_files.h"
#include "import/job_name.h"
#include "import/job_summary.h"
#include "import/rigid_decision.h"
#include "run/platform.h"

namespace kavir::ccx {

using importer::hz;
using importer::next_command_argument;
using importer::RigidBodyCheck;
using importer::RunOptions;

struct ImportOptions {
  std::string job;  // JOB: directory and base name, without extension
  // The kavir job's base name (no directory): its files lie beside the deck.
  // Empty: default_job_name(JOB). Never the deck's own name, so that no file
  // of kavir's has the name of one that CalculiX reads or writes.
  std::string name;
  MasterRequest masters;  // --masters: the deck's cards, named nodes or auto
  bool renumber = false;  // --renumber: the job's nodes 1..N whatever the REF NODEs
  RunOptions run;
  // Where CalculiX's files are read and the job's files written (the
  // machine's disk when null).
  Disk* disk = nullptr;
  bool full = true;         // compare with the whole model's frequencies
  int full_limit = 200000;  // ... up to this many degrees of freedom
  // What the user said of the supports (--free, --supported).
  importer::Support support = importer::Support::kFromData;
};

using importer::BuiltMasters;

// What the import did: the shared part, and the CalculiX files and masters.
struct ImportSummary : importer::JobSummary {
  std::string job, deck;
  std::vector<Master> masters;
  std::optional<BuiltMasters> built;
  double seconds_choose = 0;
  double seconds_read = 0, seconds_reduce = 0, seconds_full = 0;
};

// Throws ImportError on any fault; nothing is written then.
ImportSummary import_job(const ImportOptions& opt);

// The summary for the engineer, as lines, and as a JSON document.
std::vector<std::string> summary_lines(const ImportSummary& s);
std::string summary_json(const ImportSummary& s);

}  // namespace kavir::ccx
